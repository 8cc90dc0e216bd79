#include "Nixel/BKCutGraph.h"

#include "Platform/Core/Log.h"

#include <QString>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>

namespace {

constexpr std::int32_t kNone = -1;

// Search trees a node belongs to. Zero, so that a zero-filled record is a free node.
constexpr std::uint8_t kFree = 0;
constexpr std::uint8_t kSourceTree = 1;
constexpr std::uint8_t kSinkTree = 2;

// Parent of a tree node: one of its edge slots (0-3), or one of these.
constexpr std::uint8_t kTerminalParent = 4;
constexpr std::uint8_t kOrphanParent = 5;

constexpr std::int32_t kInfiniteDistance = INT_MAX;

// Work units (nodes scanned, orphans examined, path links walked) after which single_iter
// returns. About a millisecond on pixel grids.
constexpr long kStepBudget = 1L << 15;

std::atomic<BKCutGraph::AllocationHook> allocationHook{nullptr};

constexpr std::size_t kCacheLine = 64;

} // namespace

// One node with its edges. Each edge is listed at both of its nodes: the slot at each end holds
// the other end, the residual capacity leaving this end, and (in `sisters`) the slot of the way
// back at the other end.
struct alignas(kCacheLine) BKCutGraph::Node
{
    std::int32_t neighbour[kMaxEdgesPerNode];
    std::uint32_t residual[kMaxEdgesPerNode];
    std::uint32_t sourceCap;    // residual capacity from the source terminal
    std::uint32_t sinkCap;      // residual capacity to the sink terminal
    std::int32_t nextActive;    // kNone when not queued; its own index at the tail
    std::int32_t nextOrphan;    // kNone at the tail
    std::int32_t stamp;         // time at which `distance` was last known right
    std::int32_t distance;      // links to the terminal, 1 at a root
    std::uint8_t edgeCount;
    std::uint8_t sisters;       // bits 2k and 2k+1: slot of edge k at its other end
    std::uint8_t tree;
    std::uint8_t parent;

    int sister(int slot) const { return (sisters >> (2 * slot)) & 3; }
};

namespace {

void logRefusedIndex(const char* operation, int index, int count)
{
    logFailure(QStringLiteral("BKCutGraph: %1 refused node index %2 (the graph has %3 nodes)")
                   .arg(QString::fromLatin1(operation))
                   .arg(index)
                   .arg(count));
}

} // namespace

void BKCutGraph::setAllocationHook(AllocationHook hook)
{
    allocationHook.store(hook);
}

BKCutGraph::BKCutGraph(int n)
    : _nodeCount(std::max(n, 0))
{
    if (n < 0)
        logFailure(QStringLiteral("BKCutGraph: node count %1 refused, the graph is empty").arg(n));
    allocateNodes();
}

BKCutGraph::~BKCutGraph()
{
    if (_storage)
        munmap(_storage, _storageBytes);
}

bool BKCutGraph::allocateNodes()
{
    static_assert(sizeof(Node) == kCacheLine);
    // One spare record for aligning the calloc'd block to a cache line.
    const std::size_t bytes = (std::size_t(_nodeCount) + 1) * sizeof(Node);
    const AllocationHook hook = allocationHook.load();
    if (!hook || hook(bytes)) {
        void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block != MAP_FAILED) {
            madvise(block, bytes, MADV_HUGEPAGE);
            _storage = block;
            _storageBytes = bytes;
        }
    }
    if (!_storage) {
        _error = true;
        logFailure(QStringLiteral("BKCutGraph: no memory for %1 nodes").arg(_nodeCount));
        return false;
    }
    const auto address = reinterpret_cast<std::uintptr_t>(_storage);
    _nodes = reinterpret_cast<Node*>((address + kCacheLine - 1) & ~std::uintptr_t(kCacheLine - 1));
    return true;
}

void BKCutGraph::reset()
{
    _error = false;
    _flow = 0;
    _phase = Phase::Filling;
    _activeHead = _activeTail = _orphanHead = _orphanTail = _current = kNone;
    _time = 0;
    if (_nodes)
        std::memset(static_cast<void*>(_nodes), 0, std::size_t(_nodeCount) * sizeof(Node));
    else
        allocateNodes();
}

bool BKCutGraph::validIndex(int i, const char* operation) const
{
    if (!_nodes)
        return false;  // the error flag already tells; no line for each call
    if (i >= 0 && i < _nodeCount)
        return true;
    logRefusedIndex(operation, i, _nodeCount);
    return false;
}

void BKCutGraph::add_edge(int i, int j, unsigned cap, unsigned rev_cap)
{
    if (!validIndex(i, "add_edge") || !validIndex(j, "add_edge"))
        return;
    Node& a = _nodes[i];
    Node& b = _nodes[j];
    // A refused edge is listed at neither node.
    const bool aFull = a.edgeCount + (i == j ? 2 : 1) > kMaxEdgesPerNode;
    const bool bFull = i != j && b.edgeCount >= kMaxEdgesPerNode;
    if (aFull || bFull) {
        for (int refusals = int(aFull) + int(bFull); refusals > 0; --refusals)
            logFailure(QStringLiteral("Error : max number of edges reached"));
        return;
    }
    const int slotA = a.edgeCount++;
    const int slotB = b.edgeCount++;
    a.neighbour[slotA] = j;
    a.residual[slotA] = cap;
    a.sisters = std::uint8_t(a.sisters | (slotB << (2 * slotA)));
    b.neighbour[slotB] = i;
    b.residual[slotB] = rev_cap;
    b.sisters = std::uint8_t(b.sisters | (slotA << (2 * slotB)));
    if (_phase != Phase::Filling)
        _phase = Phase::Filling;  // the search trees are rebuilt around the new edge
}

void BKCutGraph::add_weight(int i, termtype t, unsigned cap)
{
    if (!validIndex(i, "add_weight"))
        return;
    Node& node = _nodes[i];
    if (t == SOURCE) {
        node.sourceCap += cap;
        node.tree = node.sourceCap ? kSourceTree : kFree;
    } else {
        node.sinkCap += cap;
    }
    _phase = Phase::Filling;
}

int BKCutGraph::what_segment(int i) const
{
    if (!_nodes || i < 0 || i >= _nodeCount)
        return 0;
    return _nodes[i].tree == kSourceTree ? 1 : 0;
}

int BKCutGraph::maxflow()
{
    while (single_iter()) {
    }
    return int(std::min<std::uint64_t>(_flow, INT_MAX));
}

// Both trees start from the terminal ties. Flow that a node can pass straight from the source to
// the sink is pushed at once; the rest makes it a root of one tree.
void BKCutGraph::prepareSearch()
{
    _activeHead = _activeTail = _orphanHead = _orphanTail = _current = kNone;
    _time = 0;
    for (int u = 0; u < _nodeCount; ++u) {
        Node& node = _nodes[u];
        const std::uint32_t direct = std::min(node.sourceCap, node.sinkCap);
        node.sourceCap -= direct;
        node.sinkCap -= direct;
        _flow += direct;
        node.nextActive = kNone;
        node.nextOrphan = kNone;
        node.stamp = 0;
        node.distance = 1;
        node.parent = kTerminalParent;
        if (node.sourceCap) {
            node.tree = kSourceTree;
            activate(u);
        } else if (node.sinkCap) {
            node.tree = kSinkTree;
            activate(u);
        } else {
            node.tree = kFree;
        }
    }
    _phase = Phase::Searching;
}

// Stamps only need to order the adoption rounds; when the clock would overflow, every stamp
// becomes older than the new time.
void BKCutGraph::restartStamps()
{
    for (int u = 0; u < _nodeCount; ++u)
        _nodes[u].stamp = 0;
    _time = 1;
}

void BKCutGraph::activate(int u)
{
    Node& node = _nodes[u];
    if (node.nextActive != kNone)
        return;
    node.nextActive = u;
    if (_activeTail == kNone)
        _activeHead = u;
    else
        _nodes[_activeTail].nextActive = u;
    _activeTail = u;
}

// The first queued node still in a tree, taken off the queue; kNone when there is none.
int BKCutGraph::nextActive()
{
    while (_activeHead != kNone) {
        const int u = _activeHead;
        Node& node = _nodes[u];
        if (node.nextActive == u)
            _activeHead = _activeTail = kNone;
        else
            _activeHead = node.nextActive;
        node.nextActive = kNone;
        if (node.tree != kFree)
            return u;
    }
    return kNone;
}

void BKCutGraph::pushOrphanFront(int u)
{
    Node& node = _nodes[u];
    node.parent = kOrphanParent;
    node.nextOrphan = _orphanHead;
    _orphanHead = u;
    if (_orphanTail == kNone)
        _orphanTail = u;
}

void BKCutGraph::pushOrphanBack(int u)
{
    Node& node = _nodes[u];
    node.parent = kOrphanParent;
    node.nextOrphan = kNone;
    if (_orphanTail == kNone)
        _orphanHead = u;
    else
        _nodes[_orphanTail].nextOrphan = u;
    _orphanTail = u;
}

bool BKCutGraph::single_iter()
{
    if (!_nodes || _phase == Phase::Done)
        return false;
    if (_phase == Phase::Filling)
        prepareSearch();

    long work = 0;
    if (!adopt(kStepBudget, work))
        return true;
    for (;;) {
        int u = _current;
        _current = kNone;
        if (u != kNone) {
            _nodes[u].nextActive = kNone;
            if (_nodes[u].tree == kFree)
                u = kNone;
        }
        if (u == kNone)
            u = nextActive();
        if (u == kNone) {
            _phase = Phase::Done;
            return false;
        }
        const int slot = growFrom(u, work);
        if (slot >= 0) {
            // u may hold further paths: it stays current (and counts as queued meanwhile).
            _nodes[u].nextActive = u;
            _current = u;
            if (_nodes[u].tree == kSourceTree)
                augment(u, slot, work);
            else
                augment(_nodes[u].neighbour[slot], _nodes[u].sister(slot), work);
            if (_time == INT_MAX)
                restartStamps();
            else
                ++_time;
            adopt(kStepBudget, work);
            return true;
        }
        if (work >= kStepBudget)
            return true;
    }
}

// Scans the edges of u: free neighbours join u's tree, and the first neighbour of the other
// tree completes a path. Answers the slot of the connecting edge, or -1.
int BKCutGraph::growFrom(int u, long& work)
{
    Node& node = _nodes[u];
    const int count = node.edgeCount;
    ++work;
    if (node.tree == kSourceTree) {
        for (int k = 0; k < count; ++k) {
            if (!node.residual[k])
                continue;
            const int v = node.neighbour[k];
            Node& next = _nodes[v];
            if (next.tree == kFree) {
                next.tree = kSourceTree;
                next.parent = std::uint8_t(node.sister(k));
                next.stamp = node.stamp;
                next.distance = node.distance + 1;
                activate(v);
            } else if (next.tree == kSinkTree) {
                return k;
            } else if (next.stamp <= node.stamp && next.distance > node.distance) {
                // A shorter way to the root through u.
                next.parent = std::uint8_t(node.sister(k));
                next.stamp = node.stamp;
                next.distance = node.distance + 1;
            }
        }
    } else {
        for (int k = 0; k < count; ++k) {
            const int v = node.neighbour[k];
            Node& next = _nodes[v];
            const int back = node.sister(k);
            if (!next.residual[back])
                continue;
            if (next.tree == kFree) {
                next.tree = kSinkTree;
                next.parent = std::uint8_t(back);
                next.stamp = node.stamp;
                next.distance = node.distance + 1;
                activate(v);
            } else if (next.tree == kSourceTree) {
                return k;
            } else if (next.stamp <= node.stamp && next.distance > node.distance) {
                next.parent = std::uint8_t(back);
                next.stamp = node.stamp;
                next.distance = node.distance + 1;
            }
        }
    }
    return -1;
}

// Pushes the bottleneck along the path source -> ... -> s -> t -> ... -> sink, where `slot` is
// the edge from s to t. Nodes below a link that saturates become orphans.
void BKCutGraph::augment(int s, int slot, long& work)
{
    const int t = _nodes[s].neighbour[slot];
    std::uint32_t bottleneck = _nodes[s].residual[slot];

    int x = s;
    for (;;) {
        const Node& node = _nodes[x];
        ++work;
        if (node.parent == kTerminalParent) {
            bottleneck = std::min(bottleneck, node.sourceCap);
            break;
        }
        const int parent = node.neighbour[node.parent];
        bottleneck = std::min(bottleneck, _nodes[parent].residual[node.sister(node.parent)]);
        x = parent;
    }
    x = t;
    for (;;) {
        const Node& node = _nodes[x];
        ++work;
        if (node.parent == kTerminalParent) {
            bottleneck = std::min(bottleneck, node.sinkCap);
            break;
        }
        bottleneck = std::min(bottleneck, node.residual[node.parent]);
        x = node.neighbour[node.parent];
    }

    // Capacity coming back can pass what a 32-bit residual holds only when an edge's two
    // capacities together do; it then stays at the largest value rather than wrapping.
    const auto giveBack = [](std::uint32_t& residual, std::uint32_t amount) {
        residual = residual > UINT32_MAX - amount ? UINT32_MAX : residual + amount;
    };

    _nodes[s].residual[slot] -= bottleneck;
    giveBack(_nodes[t].residual[_nodes[s].sister(slot)], bottleneck);

    x = s;
    for (;;) {
        Node& node = _nodes[x];
        if (node.parent == kTerminalParent) {
            node.sourceCap -= bottleneck;
            if (!node.sourceCap)
                pushOrphanFront(x);
            break;
        }
        const int parent = node.neighbour[node.parent];
        std::uint32_t& down = _nodes[parent].residual[node.sister(node.parent)];
        down -= bottleneck;
        giveBack(node.residual[node.parent], bottleneck);
        if (!down)
            pushOrphanFront(x);
        x = parent;
    }
    x = t;
    for (;;) {
        Node& node = _nodes[x];
        if (node.parent == kTerminalParent) {
            node.sinkCap -= bottleneck;
            if (!node.sinkCap)
                pushOrphanFront(x);
            break;
        }
        const int parent = node.neighbour[node.parent];
        std::uint32_t& up = node.residual[node.parent];
        up -= bottleneck;
        giveBack(_nodes[parent].residual[node.sister(node.parent)], bottleneck);
        if (!up)
            pushOrphanFront(x);
        x = parent;
    }
    _flow += bottleneck;
}

// Processes orphans until none is left (true) or the budget is spent (false).
bool BKCutGraph::adopt(long budget, long& work)
{
    while (_orphanHead != kNone) {
        if (work >= budget)
            return false;
        const int u = _orphanHead;
        Node& node = _nodes[u];
        _orphanHead = node.nextOrphan;
        if (_orphanHead == kNone)
            _orphanTail = kNone;
        node.nextOrphan = kNone;
        processOrphan(u, work);
    }
    return true;
}

// The number of links from v to its tree's terminal, kInfiniteDistance when its way ends at an
// orphan. The way is walked only up to a node whose distance was confirmed in this round (its
// stamp is the current time), and the nodes walked get their distance confirmed in turn.
std::int32_t BKCutGraph::confirmedDistance(int v, long& work)
{
    std::int32_t d = 0;
    for (int j = v;;) {
        Node& walked = _nodes[j];
        ++work;
        if (walked.stamp == _time) {
            d += walked.distance;
            break;
        }
        ++d;
        if (walked.parent == kTerminalParent) {
            walked.stamp = _time;
            walked.distance = 1;
            break;
        }
        if (walked.parent == kOrphanParent)
            return kInfiniteDistance;
        j = walked.neighbour[walked.parent];
    }
    std::int32_t distance = d;
    for (int j = v; _nodes[j].stamp != _time;) {
        Node& walked = _nodes[j];
        walked.stamp = _time;
        walked.distance = distance--;
        j = walked.neighbour[walked.parent];
    }
    return d;
}

// Looks for a new parent among the neighbours of the orphan's tree that are joined to it by a
// link with residual capacity in the tree's direction (towards u in the source tree, away from
// it in the sink tree), taking the one closest to the terminal.
void BKCutGraph::processOrphan(int u, long& work)
{
    Node& node = _nodes[u];
    const std::uint8_t tree = node.tree;
    const int count = node.edgeCount;
    const auto linked = [&](int k) {
        return tree == kSourceTree ? _nodes[node.neighbour[k]].residual[node.sister(k)] != 0
                                   : node.residual[k] != 0;
    };
    int best = -1;
    std::int32_t bestDistance = kInfiniteDistance;
    for (int k = 0; k < count; ++k) {
        const Node& candidate = _nodes[node.neighbour[k]];
        if (candidate.tree != tree || candidate.parent == kOrphanParent || !linked(k))
            continue;
        const std::int32_t d = confirmedDistance(node.neighbour[k], work);
        if (d < bestDistance) {
            best = k;
            bestDistance = d;
        }
    }
    if (best >= 0) {
        node.parent = std::uint8_t(best);
        node.stamp = _time;
        node.distance = bestDistance + 1;
        return;
    }

    // No way back to the terminal: u leaves the tree. Its children become orphans, and the
    // linked neighbours are queued so that the growth can claim u again.
    node.tree = kFree;
    for (int k = 0; k < count; ++k) {
        const int v = node.neighbour[k];
        Node& neighbour = _nodes[v];
        if (neighbour.tree != tree)
            continue;
        if (linked(k))
            activate(v);
        if (neighbour.parent == node.sister(k))
            pushOrphanBack(v);
    }
}
