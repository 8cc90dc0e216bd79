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

// Search trees a node belongs to. Zero, so that zero-filled storage holds free nodes.
constexpr std::uint8_t kFree = 0;
constexpr std::uint8_t kSourceTree = 1;
constexpr std::uint8_t kSinkTree = 2;

// Parent of a tree node: one of its edge slots (0-3), or one of these.
constexpr std::uint8_t kTerminalParent = 4;
constexpr std::uint8_t kOrphanParent = 5;
constexpr std::uint8_t kNoParent = 6;
constexpr std::uint8_t kWaitingOrphanParent = 7;  // an orphan that found no parent once

bool isOrphan(std::uint8_t parent)
{
    return parent == kOrphanParent || parent == kWaitingOrphanParent;
}

// Work units (nodes scanned, orphans examined, path links walked) after which single_iter
// returns: a millisecond or so on pixel grids, like a step of the preparation.
constexpr long kStepBudget = 1L << 15;

constexpr std::size_t kCacheLine = 64;

std::atomic<BKCutGraph::AllocationHook> allocationHook{nullptr};

// Zero-filled memory straight from the system (pages nobody touches cost nothing); null when
// the system (or the tests' hook) refuses.
void* mapZeroed(std::size_t bytes)
{
    const BKCutGraph::AllocationHook hook = allocationHook.load();
    if (hook && !hook(bytes))
        return nullptr;
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        return nullptr;
    return block;
}

} // namespace

// One node with its edges, as the caller builds the graph. Each edge is listed at both of its
// nodes: the slot at each end holds the other end, the residual capacity leaving this end, and
// (in `sisters`) the slot of the way back at the other end.
struct alignas(kCacheLine) BKCutGraph::Node
{
    std::int32_t neighbour[kMaxEdgesPerNode];
    std::uint32_t residual[kMaxEdgesPerNode];
    std::uint32_t sourceCap;    // residual capacity from the source terminal
    std::uint32_t sinkCap;      // residual capacity to the sink terminal
    std::int32_t nextActive;    // kNone when not queued; its own index at the tail
    std::int32_t nextOrphan;    // kNone at the tail
    std::int32_t orphans;       // the first orphan whose label is this node's index + 1
    std::int32_t label;         // 1 at a root, never below its parent's label in a tree
    std::int32_t stamp;         // the adoption in which its way up was last found sound
    std::uint8_t edgeCount;
    std::uint8_t sisters;       // bits 2k and 2k+1: slot of edge k at its other end
    std::uint8_t tree;
    std::uint8_t parent;
};

// The search's view of the node records.
struct BKCutGraph::Records
{
    Node* nodes;
    int count;

    int size() const { return count; }
    int degree(int u) const { return nodes[u].edgeCount; }
    int neighbour(int u, int k) const { return nodes[u].neighbour[k]; }
    int sister(int u, int k) const { return (nodes[u].sisters >> (2 * k)) & 3; }
    std::uint32_t& residual(int u, int k) { return nodes[u].residual[k]; }
    // The residual capacities as one array of words, and where one of them is in it.
    std::uint32_t* residualWords() const { return reinterpret_cast<std::uint32_t*>(nodes); }
    static std::size_t residualIndex(int u, int k)
    {
        return std::size_t(u) * (sizeof(Node) / 4) + offsetof(Node, residual) / 4 + std::size_t(k);
    }
    std::uint32_t& sourceCap(int u) { return nodes[u].sourceCap; }
    std::uint32_t& sinkCap(int u) { return nodes[u].sinkCap; }
    std::int32_t& nextActive(int u) { return nodes[u].nextActive; }
    std::int32_t& nextOrphan(int u) { return nodes[u].nextOrphan; }
    std::int32_t& orphans(int label) { return nodes[label - 1].orphans; }
    std::int32_t& label(int u) { return nodes[u].label; }
    std::int32_t& stamp(int u) { return nodes[u].stamp; }
    std::uint8_t& tree(int u) { return nodes[u].tree; }
    std::uint8_t& parent(int u) { return nodes[u].parent; }
};

// The same graph when it is a pixel grid `width` nodes wide (node i at column i % width, row
// i / width): edge slots are the directions left, right, up, down (a missing edge has no
// capacity either way), and the nodes, framed by a border of nodes without edges, are stored in
// tiles of 8 x 8, so that a path up or down stays within few cache lines.
struct BKCutGraph::GridLayout
{
    static constexpr int kTile = 8;

    int width = 0;
    int height = 0;
    int tilesAcross = 0;
    int rowOfTiles = 0;  // positions in one row of tiles
    int positions = 0;

    std::uint32_t* residuals = nullptr;  // four a position
    std::uint32_t* sourceCaps = nullptr;
    std::uint32_t* sinkCaps = nullptr;
    std::int32_t* nextActives = nullptr;
    std::int32_t* nextOrphans = nullptr;
    std::int32_t* orphanLists = nullptr;  // by label
    std::int32_t* labels = nullptr;
    std::int32_t* stamps = nullptr;
    std::uint8_t* trees = nullptr;
    std::uint8_t* parents = nullptr;

    int position(int i) const { return positionAt(i % width, i / width); }
    // The position of the node in column x of row y.
    int positionAt(int x, int y) const
    {
        ++x;
        ++y;
        return ((y / kTile) * tilesAcross + x / kTile) * kTile * kTile + (y % kTile) * kTile + x % kTile;
    }

    int size() const { return positions; }
    static int degree(int) { return 4; }
    // Within a tile the low three bits of a position are the column and the next three the row;
    // stepping out of a tile lands in the next tile across or the next row of tiles. The step
    // for each direction and place in a tile is looked up: the walks along the trees' parents go
    // in every direction, which a branch would mispredict.
    const std::int32_t* steps = nullptr;  // 4 x 64
    int neighbour(int p, int k) const { return p + steps[k * kTile * kTile + (p & (kTile * kTile - 1))]; }
    static int sister(int, int k) { return k ^ 1; }
    std::uint32_t& residual(int p, int k) { return residuals[4 * std::size_t(p) + std::size_t(k)]; }
    std::uint32_t* residualWords() const { return residuals; }
    static std::size_t residualIndex(int p, int k) { return 4 * std::size_t(p) + std::size_t(k); }
    std::uint32_t& sourceCap(int p) { return sourceCaps[p]; }
    std::uint32_t& sinkCap(int p) { return sinkCaps[p]; }
    std::int32_t& nextActive(int p) { return nextActives[p]; }
    std::int32_t& nextOrphan(int p) { return nextOrphans[p]; }
    std::int32_t& orphans(int label) { return orphanLists[label - 1]; }
    std::int32_t& label(int p) { return labels[p]; }
    std::int32_t& stamp(int p) { return stamps[p]; }
    std::uint8_t& tree(int p) { return trees[p]; }
    std::uint8_t& parent(int p) { return parents[p]; }
};

// The layout with the memory it lives in, kept across reset.
struct BKCutGraph::Grid : BKCutGraph::GridLayout
{
    void* block = nullptr;
    std::size_t bytes = 0;
    std::int32_t stepTable[4 * kTile * kTile] = {};

    Grid() { steps = stepTable; }
    Grid(const Grid&) = delete;
    Grid& operator=(const Grid&) = delete;
    ~Grid()
    {
        if (block)
            munmap(block, bytes);
    }

    // Positions of a grid of `width` x `height` nodes with its border, in whole tiles.
    static std::int64_t positionsFor(int gridWidth, int gridHeight)
    {
        const std::int64_t across = (std::int64_t(gridWidth) + 2 + kTile - 1) / kTile;
        const std::int64_t down = (std::int64_t(gridHeight) + 2 + kTile - 1) / kTile;
        return across * down * kTile * kTile;
    }

    // Lays out a grid of `width` x `height` nodes; false without memory. A block of the same
    // size is kept: filling a grid writes every field of its nodes, and the border nodes
    // never change.
    bool make(int gridWidth, int gridHeight)
    {
        if (block && gridWidth == width && gridHeight == height)
            return true;
        if (block)
            munmap(block, bytes);
        block = nullptr;
        width = gridWidth;
        height = gridHeight;
        tilesAcross = (width + 2 + kTile - 1) / kTile;
        rowOfTiles = tilesAcross * kTile * kTile;
        static_assert(kTile == 8);
        const int stepOut[4] = {-57, 57, 56 - rowOfTiles, rowOfTiles - 56};
        static constexpr int kField[4] = {7, 7, 56, 56};  // the column's bits, the row's bits
        static constexpr int kEdge[4] = {0, 7, 0, 56};    // their value at the tile's edge
        static constexpr int kStep[4] = {-1, 1, -8, 8};
        for (int k = 0; k < 4; ++k)
            for (int at = 0; at < kTile * kTile; ++at)
                stepTable[k * kTile * kTile + at] = (at & kField[k]) == kEdge[k] ? stepOut[k] : kStep[k];
        positions = int(positionsFor(width, height));
        const std::size_t count = std::size_t(positions);
        bytes = count * (4 * sizeof(std::uint32_t) + 2 * sizeof(std::uint32_t) + 5 * sizeof(std::int32_t) + 2);
        block = mapZeroed(bytes);
        if (!block)
            return false;
        auto* words = static_cast<std::uint32_t*>(block);
        residuals = words;
        sourceCaps = words + 4 * count;
        sinkCaps = words + 5 * count;
        nextActives = reinterpret_cast<std::int32_t*>(words + 6 * count);
        nextOrphans = nextActives + count;
        orphanLists = nextOrphans + count;
        labels = orphanLists + count;
        stamps = labels + count;
        trees = reinterpret_cast<std::uint8_t*>(stamps + count);
        parents = trees + count;
        return true;
    }
};

// The search: a source tree and a sink tree grown breadth-first from the terminal ties and kept
// between augmentations (Boykov and Kolmogorov). A path is found where the trees meet; after
// pushing its bottleneck, nodes below a saturated link become orphans and look for a new parent
// among their neighbours, lowest label first (see processOrphan).
template<class Store>
class BKCutGraph::Search
{
public:
    Search(Store& store, SearchState& state, std::uint64_t& flow)
        : s(store), q(state), _flow(flow)
    {
    }

    // Both trees start from the terminal ties. Flow that a node can pass straight from the
    // source to the sink is pushed at once; the rest makes it a root of one tree.
    void root(int u)
    {
        const std::uint32_t direct = std::min(s.sourceCap(u), s.sinkCap(u));
        s.sourceCap(u) -= direct;
        s.sinkCap(u) -= direct;
        _flow += direct;
        s.nextActive(u) = kNone;
        s.nextOrphan(u) = kNone;
        s.label(u) = 1;
        s.stamp(u) = 0;
        s.parent(u) = kTerminalParent;
        if (s.sourceCap(u)) {
            s.tree(u) = kSourceTree;
            activate(u);
        } else if (s.sinkCap(u)) {
            s.tree(u) = kSinkTree;
            activate(u);
        } else {
            s.tree(u) = kFree;
            s.parent(u) = kNoParent;
        }
    }

    // One augmentation, or as much of the search as the budget allows; false once no path is
    // left.
    bool step()
    {
        long work = 0;
        if (!adopt(work))
            return true;
        for (;;) {
            int u = q.current;
            q.current = kNone;
            if (u != kNone) {
                s.nextActive(u) = kNone;
                if (s.tree(u) == kFree)
                    u = kNone;
            }
            if (u == kNone)
                u = nextActive();
            if (u == kNone)
                return false;
            const int slot = growFrom(u, work);
            if (slot >= 0) {
                // u may hold further paths: it stays current (and counts as queued meanwhile).
                s.nextActive(u) = u;
                q.current = u;
                if (s.tree(u) == kSourceTree)
                    augment(u, slot, work);
                else
                    augment(s.neighbour(u, slot), s.sister(u, slot), work);
                adopt(work);
                return true;
            }
            if (work >= kStepBudget)
                return true;
        }
    }

    // Empties the lists of orphans by label (before the first root).
    void clearOrphans()
    {
        for (int label = 1; label <= s.size(); ++label)
            s.orphans(label) = kNone;
        q.orphanCount = 0;
        q.lowestOrphanLabel = INT_MAX;
    }

private:
    // A child's label: one more than its parent's, up to the number of nodes (the lists' count).
    std::int32_t childLabel(std::int32_t label) const { return std::min(label + 1, std::int32_t(s.size())); }

    void activate(int u)
    {
        if (s.nextActive(u) != kNone)
            return;
        s.nextActive(u) = u;
        if (q.activeTail == kNone)
            q.activeHead = u;
        else
            s.nextActive(q.activeTail) = u;
        q.activeTail = u;
    }

    // The first queued node still in a tree, taken off the queue; kNone when there is none.
    int nextActive()
    {
        while (q.activeHead != kNone) {
            const int u = q.activeHead;
            if (s.nextActive(u) == u)
                q.activeHead = q.activeTail = kNone;
            else
                q.activeHead = s.nextActive(u);
            s.nextActive(u) = kNone;
            if (s.tree(u) != kFree)
                return u;
        }
        return kNone;
    }

    // Orphans wait in lists by label and are adopted lowest label first.
    void pushOrphan(int u)
    {
        const std::int32_t label = s.label(u);
        s.parent(u) = kOrphanParent;
        s.nextOrphan(u) = s.orphans(label);
        s.orphans(label) = u;
        ++q.orphanCount;
        q.lowestOrphanLabel = std::min(q.lowestOrphanLabel, label);
    }

    // The first orphan of the lowest label's list, which is not empty.
    int popOrphan()
    {
        const int u = s.orphans(q.lowestOrphanLabel);
        s.orphans(q.lowestOrphanLabel) = s.nextOrphan(u);
        s.nextOrphan(u) = kNone;
        --q.orphanCount;
        return u;
    }

    // Scans the edges of u: free neighbours join u's tree, and the first neighbour of the other
    // tree completes a path. Answers the slot of the connecting edge, or -1.
    int growFrom(int u, long& work)
    {
        Store st = s;  // a copy, whose fields stay in registers
        const int count = st.degree(u);
        const std::int32_t label = childLabel(st.label(u));
        ++work;
        const bool source = st.tree(u) == kSourceTree;
        const std::uint8_t other = source ? kSinkTree : kSourceTree;
        const std::uint8_t own = source ? kSourceTree : kSinkTree;
        for (int k = 0; k < count; ++k) {
            const int v = st.neighbour(u, k);
            const int back = st.sister(u, k);
            // The link in the tree's direction: away from u in the source tree, towards it in
            // the sink tree.
            if (!(source ? st.residual(u, k) : st.residual(v, back)))
                continue;
            const std::uint8_t tree = st.tree(v);
            if (tree == other)
                return k;
            if (tree == kFree) {
                st.tree(v) = own;
                activate(v);
            } else if (st.label(v) <= label) {
                continue;
            }
            // A new member, or a shorter way to the root through u (never one of u's own
            // ancestors, whose labels are lower than u's).
            st.parent(v) = std::uint8_t(back);
            st.label(v) = label;
        }
        return -1;
    }

    // Capacity coming back can pass what a 32-bit residual holds only when an edge's two
    // capacities together do; it then stays at the largest value rather than wrapping.
    static void giveBack(std::uint32_t& residual, std::uint32_t amount)
    {
        residual = residual > UINT32_MAX - amount ? UINT32_MAX : residual + amount;
    }

    // One half of a path, from a node up to its tree's root: the nodes and where the residual
    // capacities of their parent links are, gathered as the bottleneck is found, so that the
    // flow is pushed without walking the parents again (each step of that walk waits for the one
    // before). A half longer than the record is walked again from where the record ends.
    struct HalfPath
    {
        static constexpr int kRecorded = 1024;
        int nodes[kRecorded];
        std::size_t forward[kRecorded];   // towards the sink: parent to child in the source tree
        std::size_t backward[kRecorded];  // the way back
        int length = 0;
        int rest = kNone;  // the first node not recorded, or kNone
        int root = kNone;
    };

    // Where the residual capacities of x's link to its parent through slot p are, towards the
    // sink and back; answers the parent.
    static int linkWords(Store& st, int x, int p, bool source, std::size_t& forward, std::size_t& backward)
    {
        const int up = st.neighbour(x, p);
        const std::size_t down = st.residualIndex(up, st.sister(x, p));
        const std::size_t upward = st.residualIndex(x, p);
        forward = source ? down : upward;
        backward = source ? upward : down;
        return up;
    }

    // Walks from x to its root (towards the source when `source`), recording the half path and
    // lowering the bottleneck to the residual capacities met. The store's view is copied so that
    // its fields stay in registers while the record is written.
    void walkHalf(int x, bool source, HalfPath& half, std::uint32_t& bottleneck, long& work)
    {
        Store st = s;
        const std::uint32_t* words = st.residualWords();
        std::uint32_t least = bottleneck;
        int length = 0;
        long steps = 0;
        for (;;) {
            ++steps;
            const int p = st.parent(x);
            if (p == kTerminalParent) {
                least = std::min(least, source ? st.sourceCap(x) : st.sinkCap(x));
                half.root = x;
                break;
            }
            std::size_t forward, backward;
            const int up = linkWords(st, x, p, source, forward, backward);
            least = std::min(least, words[forward]);
            if (length < HalfPath::kRecorded) {
                half.nodes[length] = x;
                half.forward[length] = forward;
                half.backward[length] = backward;
                ++length;
            } else if (half.rest == kNone) {
                half.rest = x;
            }
            x = up;
        }
        half.length = length;
        bottleneck = least;
        work += steps;
    }

    // Pushes `amount` along a half path; nodes below a link that saturates become orphans.
    void pushHalf(const HalfPath& half, bool source, std::uint32_t amount)
    {
        std::uint32_t* words = s.residualWords();
        for (int n = 0; n < half.length; ++n) {
            std::uint32_t& forward = words[half.forward[n]];
            giveBack(words[half.backward[n]], amount);
            if (!(forward -= amount))
                pushOrphan(half.nodes[n]);
        }
        for (int x = half.rest; x != kNone && x != half.root;) {
            std::size_t forward, backward;
            const int up = linkWords(s, x, s.parent(x), source, forward, backward);
            giveBack(words[backward], amount);
            if (!(words[forward] -= amount))
                pushOrphan(x);
            x = up;
        }
        std::uint32_t& terminal = source ? s.sourceCap(half.root) : s.sinkCap(half.root);
        if (!(terminal -= amount))
            pushOrphan(half.root);
    }

    // A new adoption: stamps of earlier ones no longer tell. Should the count run out, every
    // stamp is cleared.
    void nextAdoption()
    {
        if (q.time == INT32_MAX) {
            for (int u = 0; u < s.size(); ++u)
                s.stamp(u) = 0;
            q.time = 0;
        }
        ++q.time;
    }

    // Pushes the bottleneck along the path source -> ... -> a -> b -> ... -> sink, where `slot`
    // is the edge from a to b. Nodes below a link that saturates become orphans.
    void augment(int a, int slot, long& work)
    {
        const int b = s.neighbour(a, slot);
        std::uint32_t bottleneck = s.residual(a, slot);
        HalfPath sourceHalf, sinkHalf;
        nextAdoption();
        walkHalf(a, true, sourceHalf, bottleneck, work);
        walkHalf(b, false, sinkHalf, bottleneck, work);
        s.residual(a, slot) -= bottleneck;
        giveBack(s.residual(b, s.sister(a, slot)), bottleneck);
        pushHalf(sourceHalf, true, bottleneck);
        pushHalf(sinkHalf, false, bottleneck);
        _flow += bottleneck;
    }

    // Processes orphans until none is left (true) or the budget is spent (false).
    bool adopt(long& work)
    {
        for (;;) {
            if (q.orphanCount == 0 && q.waiting == kNone) {
                q.lowestOrphanLabel = INT_MAX;
                return true;
            }
            if (work >= kStepBudget)
                return false;
            if (q.orphanCount > 0 && s.orphans(q.lowestOrphanLabel) != kNone) {
                processOrphan(popOrphan(), work);
                continue;
            }
            if (q.waiting != kNone) {
                // Every orphan of this label has had its turn. Those that found no parent try
                // once more if others were adopted meanwhile (one of them may be the parent they
                // need); otherwise they leave the tree.
                int u = q.waiting;
                q.waiting = kNone;
                const bool retry = q.adoptedSinceWaiting;
                q.adoptedSinceWaiting = false;
                while (u != kNone) {
                    const int next = s.nextOrphan(u);
                    s.nextOrphan(u) = kNone;
                    if (retry) {
                        s.nextOrphan(u) = s.orphans(s.label(u));
                        s.orphans(s.label(u)) = u;
                        ++q.orphanCount;
                        q.lowestOrphanLabel = std::min(q.lowestOrphanLabel, s.label(u));
                    } else {
                        leaveTree(u);
                    }
                    u = next;
                }
                continue;
            }
            ++q.lowestOrphanLabel;
        }
    }

    // Whether v's way up its tree reaches a node labelled below `label` (or a root) without
    // meeting an orphan or u. Orphans are adopted lowest label first, so a tree node labelled
    // below the orphan at hand has no orphan above it: its way to the terminal is sound. So is
    // the way of a node stamped earlier in the same adoption: a node becomes an orphan only
    // below an orphan, and that way has none.
    bool soundWay(Store& st, int v, int u, std::int32_t label, long& work)
    {
        const std::int32_t time = q.time;
        for (int j = v;; ) {
            ++work;
            const int p = st.parent(j);
            if (j == u || isOrphan(std::uint8_t(p)))
                return false;
            if (st.label(j) < label || p == kTerminalParent || st.stamp(j) == time) {
                for (int k = v; k != j; k = st.neighbour(k, st.parent(k)))
                    st.stamp(k) = time;
                return true;
            }
            j = st.neighbour(j, p);
        }
    }

    // Looks for a new parent among the neighbours of the orphan's tree that are joined to it by
    // a link with residual capacity in the tree's direction (towards u in the source tree, away
    // from it in the sink tree). A neighbour labelled below u is taken at once, the lowest; its
    // children stay. Otherwise a neighbour whose way up is sound is taken and u takes its label
    // if higher, so that u's children labelled below that become orphans in turn.
    void processOrphan(int u, long& work)
    {
        Store st = s;  // a copy, whose fields stay in registers
        const std::uint8_t tree = st.tree(u);
        const int count = st.degree(u);
        const std::int32_t label = st.label(u);
        int best = -1;
        std::int32_t bestLabel = INT_MAX;
        int others[kMaxEdgesPerNode];
        std::int32_t otherLabels[kMaxEdgesPerNode];
        int otherCount = 0;
        ++work;
        for (int k = 0; k < count; ++k) {
            const int v = st.neighbour(u, k);
            const bool linked = tree == kSourceTree ? st.residual(v, st.sister(u, k)) != 0 : st.residual(u, k) != 0;
            if (!linked || st.tree(v) != tree || isOrphan(st.parent(v)))
                continue;
            const std::int32_t vLabel = st.label(v);
            if (vLabel < label) {
                if (vLabel < bestLabel) {
                    best = k;
                    bestLabel = vLabel;
                }
            } else if (best < 0) {
                // The others, lowest label first: at u's own label u keeps it; higher, u takes
                // the parent's and its children below that become orphans.
                int m = otherCount++;
                for (; m > 0 && vLabel < otherLabels[m - 1]; --m) {
                    others[m] = others[m - 1];
                    otherLabels[m] = otherLabels[m - 1];
                }
                others[m] = k;
                otherLabels[m] = vLabel;
            }
        }
        if (best >= 0) {
            st.parent(u) = std::uint8_t(best);
            q.adoptedSinceWaiting = true;
            return;
        }
        for (int n = 0; n < otherCount; ++n) {
            const int k = others[n];
            if (!soundWay(st, st.neighbour(u, k), u, label, work))
                continue;
            st.parent(u) = std::uint8_t(k);
            q.adoptedSinceWaiting = true;
            const std::int32_t raised = otherLabels[n];
            if (raised == label)
                return;
            st.label(u) = raised;
            for (int c = 0; c < count; ++c) {
                const int child = st.neighbour(u, c);
                if (st.tree(child) == tree && st.parent(child) == st.sister(u, c) && st.label(child) < raised)
                    pushOrphan(child);
            }
            return;
        }

        // No parent for now: u waits for the others of its label, once.
        if (st.parent(u) == kOrphanParent) {
            st.parent(u) = kWaitingOrphanParent;
            st.nextOrphan(u) = q.waiting;
            q.waiting = u;
            return;
        }
        leaveTree(u);
    }

    // No way back to the terminal: u leaves the tree. Its children become orphans, and the
    // linked neighbours are queued so that the growth can claim u again.
    void leaveTree(int u)
    {
        const std::uint8_t tree = s.tree(u);
        const int count = s.degree(u);
        s.tree(u) = kFree;
        s.parent(u) = kNoParent;
        for (int k = 0; k < count; ++k) {
            const int v = s.neighbour(u, k);
            if (s.tree(v) != tree)
                continue;
            if (tree == kSourceTree ? s.residual(v, s.sister(u, k)) != 0 : s.residual(u, k) != 0)
                activate(v);
            if (s.parent(v) == s.sister(u, k))
                pushOrphan(v);
        }
    }

    Store& s;
    SearchState& q;
    std::uint64_t& _flow;
};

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
    const std::size_t bytes = std::max<std::size_t>(std::size_t(_nodeCount), 1) * sizeof(Node);
    _storage = mapZeroed(bytes);
    if (!_storage) {
        _error = true;
        logFailure(QStringLiteral("BKCutGraph: no memory for %1 nodes").arg(_nodeCount));
        return false;
    }
    _storageBytes = bytes;
    _nodes = static_cast<Node*>(_storage);  // mapped memory starts on a page
    return true;
}

void BKCutGraph::reset()
{
    _error = false;
    _flow = 0;
    _phase = Phase::Filling;
    _onGrid = false;
    _gridWidth = 0;
    _gridless = false;
    _search = SearchState();
    if (_nodes)
        std::memset(static_cast<void*>(_nodes), 0, std::size_t(_nodeCount) * sizeof(Node));
    else
        allocateNodes();
}

bool BKCutGraph::refuseIndex(int i, const char* operation) const
{
    if (!_nodes)
        return false;  // the error flag already tells; no line for each call
    logFailure(QStringLiteral("BKCutGraph: %1 refused node index %2 (the graph has %3 nodes)")
                   .arg(QString::fromLatin1(operation))
                   .arg(i)
                   .arg(_nodeCount));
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
    leaveGrid();
    const int step = std::abs(j - i);
    if (step > 1 && (_gridWidth == 0 || step < _gridWidth))
        _gridWidth = step;
    _gridless = _gridless || step == 0;
    const int slotA = a.edgeCount++;
    const int slotB = b.edgeCount++;
    a.neighbour[slotA] = j;
    a.residual[slotA] = cap;
    a.sisters = std::uint8_t(a.sisters | (slotB << (2 * slotA)));
    b.neighbour[slotB] = i;
    b.residual[slotB] = rev_cap;
    b.sisters = std::uint8_t(b.sisters | (slotA << (2 * slotB)));
    _phase = Phase::Filling;  // a running search starts again around the new edge
}

void BKCutGraph::add_weight(int i, termtype t, unsigned cap)
{
    if (!validIndex(i, "add_weight"))
        return;
    leaveGrid();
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
    const std::uint8_t tree = _onGrid ? _grid->trees[_grid->position(i)] : _nodes[i].tree;
    return tree == kSourceTree ? 1 : 0;
}

int BKCutGraph::maxflow()
{
    while (single_iter()) {
    }
    return int(std::min<std::uint64_t>(_flow, INT_MAX));
}

bool BKCutGraph::single_iter()
{
    if (!_nodes || _phase == Phase::Done)
        return false;
    if (_phase == Phase::Filling) {
        _phase = Phase::Rooting;
        // A grid only a few nodes wide or tall would be mostly border and padding: its records
        // are searched in place, as are those of any graph when there is no memory for the copy.
        const int width = _gridWidth ? _gridWidth : _nodeCount;
        const int height = _nodeCount > 0 ? (_nodeCount + width - 1) / width : 0;
        if (_nodeCount > 0 && !_gridless && Grid::positionsFor(width, height) <= 2 * std::int64_t(_nodeCount) + 4096) {
            if (!_grid)
                _grid = std::make_unique<Grid>();
            if (_grid->make(width, height))
                _phase = Phase::CopyingToGrid;
        }
        _cursor = 0;
        _search = SearchState();
    }
    if (_phase != Phase::Searching) {
        prepareSome();
        return true;
    }
    bool more;
    if (_onGrid) {
        Search<GridLayout> search(*_grid, _search, _flow);
        more = search.step();
    } else {
        Records records{_nodes, _nodeCount};
        Search<Records> search(records, _search, _flow);
        more = search.step();
    }
    if (!more)
        _phase = Phase::Done;
    return more;
}

// The direction (0 left, 1 right, 2 up, 3 down) of the node `step` indices from a node in the
// given column of a grid `width` nodes wide, or -1 when the two are not neighbours there.
int BKCutGraph::gridDirection(int step, int column, int width)
{
    if (step == width)
        return 3;
    if (step == -width)
        return 2;
    if (step == 1 && column != width - 1)
        return 1;
    if (step == -1 && column != 0)
        return 0;
    return -1;
}

// One bounded piece of the preparation. The copy to the grid is given up (and the records are
// searched instead) at the first edge that does not join neighbours of the grid, or that joins a
// node to the same neighbour as another edge.
void BKCutGraph::prepareSome()
{
    constexpr int kNodesAStep = 1 << 16;
    if (_phase == Phase::CopyingToGrid) {
        Grid& grid = *_grid;
        Search<GridLayout> search(grid, _search, _copiedFlow);
        if (_cursor == 0) {
            _copiedFlow = 0;
            search.clearOrphans();
        }
        const int end = std::min(_cursor + kNodesAStep, _nodeCount);
        // Column and row counted along, rather than divided out of each index.
        int x = _cursor % grid.width, y = _cursor / grid.width;
        for (int i = _cursor; i < end; ++i, ++x) {
            if (x == grid.width) {
                x = 0;
                ++y;
            }
            const Node& node = _nodes[i];
            std::uint32_t residuals[4] = {0, 0, 0, 0};
            unsigned seen = 0;
            for (int k = 0; k < node.edgeCount; ++k) {
                const int direction = gridDirection(node.neighbour[k] - i, x, grid.width);
                if (direction < 0 || (seen & (1u << direction))) {
                    _phase = Phase::Rooting;
                    _cursor = 0;
                    _search = SearchState();
                    return;
                }
                seen |= 1u << direction;
                residuals[direction] = node.residual[k];
            }
            const int p = grid.positionAt(x, y);
            for (int direction = 0; direction < 4; ++direction)
                grid.residual(p, direction) = residuals[direction];
            grid.sourceCaps[p] = node.sourceCap;
            grid.sinkCaps[p] = node.sinkCap;
            search.root(p);
        }
        _cursor = end;
        if (_cursor == _nodeCount) {
            _onGrid = true;
            _flow += _copiedFlow;
            _phase = Phase::Searching;
        }
        return;
    }
    if (_phase == Phase::Rooting) {
        Records records{_nodes, _nodeCount};
        Search<Records> search(records, _search, _flow);
        if (_cursor == 0)
            search.clearOrphans();
        const int end = std::min(_cursor + kNodesAStep, _nodeCount);
        for (int i = _cursor; i < end; ++i)
            search.root(i);
        _cursor = end;
        if (_cursor == _nodeCount)
            _phase = Phase::Searching;
    }
}

// Before the graph changes, the residual capacities of a search on the grid go back to the node
// records, which the next search starts from.
void BKCutGraph::copyBackFromGrid()
{
    const Grid& grid = *_grid;
    for (int i = 0; i < _nodeCount; ++i) {
        Node& node = _nodes[i];
        const int p = grid.position(i);
        for (int k = 0; k < node.edgeCount; ++k)
            node.residual[k] = grid.residuals[4 * std::size_t(p) + std::size_t(gridDirection(node.neighbour[k] - i, i % grid.width, grid.width))];
        node.sourceCap = grid.sourceCaps[p];
        node.sinkCap = grid.sinkCaps[p];
        node.tree = grid.trees[p];
    }
    _onGrid = false;
}
