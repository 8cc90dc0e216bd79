// Maximum flow and minimum cut on a sparse graph whose nodes have at most four neighbours: the
// pixel grid of the magic mask, where neighbouring pixels are joined by edges whose capacity falls
// with their colour difference and the user's strokes tie pixels to the two terminals.
//
// The solver grows a search tree from each terminal and keeps both between augmentations; nodes
// cut off by a saturated link become orphans and look for a new parent among their neighbours
// (Boykov and Kolmogorov). Tree nodes carry labels that never fall from parent to child, and
// orphans are adopted lowest label first, so that a neighbour labelled below the orphan is known
// to lead to the terminal without a walk up the tree; a way up found sound by a walk is stamped,
// so that later walks of the same adoption stop there. The graph lives in one array of
// fixed-size node records that hold the four neighbour indices and residual capacities. When
// every edge joins neighbours of a pixel grid (as the magic mask fills it), the search runs on a
// copy laid out in tiles with the neighbours implied by the layout; the copy is made once and
// kept across reset. Any other graph is searched in its records.
//
// After the last iteration the nodes still reachable from a source-tied node through links with
// residual capacity form the source side of a minimum cut. That set is the same whichever maximum
// flow was found, so what_segment does not depend on the order of the augmentations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class BKCutGraph
{
public:
    enum termtype { SINK = 0, SOURCE = 1 };

    static constexpr int kMaxEdgesPerNode = 4;

    // n nodes without edges or terminal ties. A count below zero makes an empty graph.
    explicit BKCutGraph(int n);
    virtual ~BKCutGraph();
    BKCutGraph(const BKCutGraph&) = delete;
    BKCutGraph& operator=(const BKCutGraph&) = delete;

    int nodeCount() const { return _nodes ? _nodeCount : 0; }

    // An edge with capacity cap from i to j and rev_cap from j to i. A node that already has four
    // edges refuses it (logged once for each refusing node), and the edge is then listed at
    // neither node. Indices outside 0..n-1 are refused with a logged line.
    void add_edge(int i, int j, unsigned cap, unsigned rev_cap);
    void add_arc(int i, int j, unsigned cap) { add_edge(i, j, cap, 0); }
    // Adds cap to the node's capacity to terminal t (unsigned, wrapping).
    void add_weight(int i, termtype t, unsigned cap);

    // Runs single_iter until it answers false; the total flow, INT_MAX when it does not fit.
    int maxflow();
    // One step of the computation: one augmentation, or as much of the preparation or the search
    // as a small work budget allows, so that a call returns within a few milliseconds. False once
    // the flow is maximal (or nothing can be computed); callers check for cancellation between
    // calls. Edges and ties added between steps are taken into account: the search starts again
    // from the flow found so far.
    bool single_iter();

    // 1 for a node reachable from the source through unsaturated links (the source side of the
    // cut once single_iter has answered false), else 0; 0 for an index outside 0..n-1.
    int what_segment(int i) const;

    // True after an allocation failure since the last reset.
    bool error() const { return _error; }

    // Removes every edge, terminal tie and the flow; keeps the node storage (and makes it again
    // when an earlier allocation failed).
    void reset();

    // Lets tests refuse allocations: the hook is asked before each allocation with its size and
    // answers false to make it fail. Null restores plain allocation.
    using AllocationHook = bool (*)(std::size_t bytes);
    static void setAllocationHook(AllocationHook hook);

private:
    struct Node;
    struct Records;
    struct GridLayout;
    struct Grid;
    template<class Store>
    class Search;

    bool allocateNodes();
    // Called for every edge and tie: the check is inline, the refusal's line is not.
    bool validIndex(int i, const char* operation) const
    {
        return _nodes && unsigned(i) < unsigned(_nodeCount) ? true : refuseIndex(i, operation);
    }
    bool refuseIndex(int i, const char* operation) const;
    void prepareSome();
    void leaveGrid()
    {
        if (_onGrid)
            copyBackFromGrid();
    }
    void copyBackFromGrid();
    static int gridDirection(int step, int column, int width);

    // Before the search, in steps of bounded length: the copy in the grid layout with the roots
    // of the two trees, or (for any other graph) the roots in the node records.
    enum class Phase : std::uint8_t { Filling, CopyingToGrid, Rooting, Searching, Done };

    // The queues of the search and its clock; the queues link through the node storage.
    struct SearchState
    {
        int activeHead = -1;  // active nodes, first in, first out
        int activeTail = -1;
        int orphanCount = 0;  // in lists by label, in the node storage
        std::int32_t lowestOrphanLabel = INT32_MAX;
        int waiting = -1;  // orphans of the lowest label that found no parent, for one more try
        bool adoptedSinceWaiting = false;
        int current = -1;  // the node whose edges were being scanned when a path was found
        std::int32_t time = 1;  // counts the adoptions; a node stamped with it has a sound way up
    };

    void* _storage = nullptr;  // mapped: zero-filled, and untouched pages cost nothing
    std::size_t _storageBytes = 0;
    Node* _nodes = nullptr;    // _storage aligned to whole cache lines
    int _nodeCount = 0;
    // A graph whose edges all join neighbours of a pixel grid is searched in a copy laid out
    // in tiles, where neighbours are found by arithmetic and lie close in memory.
    std::unique_ptr<Grid> _grid;
    bool _onGrid = false;
    Phase _phase = Phase::Filling;
    int _cursor = 0;  // the next node (or grid position) to prepare
    // The grid the edges may fit: the smallest distance of indices beyond 1 across an edge (0
    // while no edge goes further than the next index); a self-loop fits none.
    int _gridWidth = 0;
    bool _gridless = false;
    std::uint64_t _copiedFlow = 0;  // flow pushed straight through nodes while copying
    bool _error = false;
    std::uint64_t _flow = 0;
    SearchState _search;
};
