// The exact reference for the graph cut's tests: shortest augmenting paths found breadth-first
// (Edmonds and Karp) on plain arc lists, behind the graph cut's interface. Slow and obviously
// right; residual capacities are 64-bit, so nothing saturates.
#pragma once

#include "Nixel/BKCutGraph.h"

#include <cstdint>
#include <vector>

class EdmondsKarpGraph
{
public:
    using termtype = BKCutGraph::termtype;

    explicit EdmondsKarpGraph(int n);

    void add_edge(int i, int j, unsigned cap, unsigned rev_cap);
    void add_arc(int i, int j, unsigned cap) { add_edge(i, j, cap, 0); }
    // Terminal capacities add up as unsigned 32-bit values, as the graph cut's do.
    void add_weight(int i, termtype t, unsigned cap);

    int maxflow();
    // One shortest augmenting path; false when there is none.
    bool single_iter();
    // 1 when node i is reachable from the source through arcs with residual capacity.
    int what_segment(int i) const;
    bool error() const { return false; }
    void reset();

    std::uint64_t flow() const { return _flow; }

private:
    struct Arc
    {
        int to;
        std::uint64_t residual;
    };

    void addArcPair(int from, int to, std::uint64_t cap, std::uint64_t rev_cap);
    void tieTerminals();

    int _n;
    std::vector<Arc> _arcs;              // arc k and k ^ 1 are the two directions of one link
    std::vector<std::vector<int>> _out;  // arcs leaving each node; the source is n, the sink n + 1
    std::vector<std::uint32_t> _terminal[2];
    bool _tied = false;
    std::uint64_t _flow = 0;
    mutable std::vector<int> _reached;  // what_segment's answers, found again after each change
};
