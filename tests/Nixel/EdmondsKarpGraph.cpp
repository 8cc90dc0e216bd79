/*
 * Works out a maximum flow and the matching cut for _n nodes plus a source and a sink. Edges
 * become arcs at once, while terminal weights are summed per node and turned into arcs by the
 * first single_iter, so weights have to be added before it. Each single_iter pushes flow along one
 * path and maxflow repeats it until none is left. what_segment then searches the residual arcs
 * from the source and keeps its answers until an edge, a weight, a path or a reset clears them.
 */
#include "EdmondsKarpGraph.h"

#include <algorithm>
#include <climits>
#include <deque>

EdmondsKarpGraph::EdmondsKarpGraph(int n)
    : _n(n)
{
    reset();
}

void EdmondsKarpGraph::reset()
{
    _arcs.clear();
    _out.assign(std::size_t(_n) + 2, {});
    _terminal[0].assign(std::size_t(_n), 0);
    _terminal[1].assign(std::size_t(_n), 0);
    _tied = false;
    _flow = 0;
    _reached.clear();
}

void EdmondsKarpGraph::addArcPair(int from, int to, std::uint64_t cap, std::uint64_t rev_cap)
{
    _reached.clear();
    // The pair is appended in one go, so the forward arc gets an even index k and its partner k +
    // 1, for example 6 and 7; the search relies on this when it flips the lowest bit.
    _out[std::size_t(from)].push_back(int(_arcs.size()));
    _arcs.push_back({to, cap});
    _out[std::size_t(to)].push_back(int(_arcs.size()));
    _arcs.push_back({from, rev_cap});
}

void EdmondsKarpGraph::add_edge(int i, int j, unsigned cap, unsigned rev_cap)
{
    addArcPair(i, j, cap, rev_cap);
}

void EdmondsKarpGraph::add_weight(int i, termtype t, unsigned cap)
{
    _terminal[t][std::size_t(i)] += cap;
    _reached.clear();
}

// The terminal capacities become arcs when the first path is looked for, so that they add up
// (and wrap) like the graph cut's.
void EdmondsKarpGraph::tieTerminals()
{
    if (_tied)
        return;
    _tied = true;
    for (int i = 0; i < _n; ++i) {
        if (_terminal[BKCutGraph::SOURCE][std::size_t(i)])
            addArcPair(_n, i, _terminal[BKCutGraph::SOURCE][std::size_t(i)], 0);
        if (_terminal[BKCutGraph::SINK][std::size_t(i)])
            addArcPair(i, _n + 1, _terminal[BKCutGraph::SINK][std::size_t(i)], 0);
    }
}

bool EdmondsKarpGraph::single_iter()
{
    tieTerminals();
    std::vector<int> via(std::size_t(_n) + 2, -1);  // the arc a node was reached through
    std::deque<int> queue{_n};
    // -2 marks the source as visited though no arc leads to it; with -1 a back arc could enter it
    // again.
    via[std::size_t(_n)] = -2;
    while (!queue.empty() && via[std::size_t(_n) + 1] == -1) {
        const int u = queue.front();
        queue.pop_front();
        for (const int a : _out[std::size_t(u)]) {
            const Arc& arc = _arcs[std::size_t(a)];
            if (arc.residual && via[std::size_t(arc.to)] == -1) {
                via[std::size_t(arc.to)] = a;
                queue.push_back(arc.to);
            }
        }
    }
    if (via[std::size_t(_n) + 1] == -1)
        return false;
    std::uint64_t bottleneck = UINT64_MAX;
    // Walks from the sink back: the partner of the arc that reached v points to the node it came
    // from.
    for (int v = _n + 1; v != _n; v = _arcs[std::size_t(via[std::size_t(v)] ^ 1)].to)
        bottleneck = std::min(bottleneck, _arcs[std::size_t(via[std::size_t(v)])].residual);
    for (int v = _n + 1; v != _n; v = _arcs[std::size_t(via[std::size_t(v)] ^ 1)].to) {
        _arcs[std::size_t(via[std::size_t(v)])].residual -= bottleneck;
        _arcs[std::size_t(via[std::size_t(v)] ^ 1)].residual += bottleneck;
    }
    _flow += bottleneck;
    _reached.clear();
    return true;
}

int EdmondsKarpGraph::maxflow()
{
    while (single_iter()) {
    }
    return int(std::min<std::uint64_t>(_flow, INT_MAX));
}

int EdmondsKarpGraph::what_segment(int i) const
{
    // Until a path has been sought, the source weight alone decides and edges are not followed.
    if (!_tied)
        return _terminal[BKCutGraph::SOURCE][std::size_t(i)] ? 1 : 0;
    if (_reached.empty()) {
        _reached.assign(std::size_t(_n) + 2, 0);
        std::vector<int> stack{_n};
        _reached[std::size_t(_n)] = 1;
        while (!stack.empty()) {
            const int u = stack.back();
            stack.pop_back();
            for (const int a : _out[std::size_t(u)]) {
                const Arc& arc = _arcs[std::size_t(a)];
                if (arc.residual && !_reached[std::size_t(arc.to)]) {
                    _reached[std::size_t(arc.to)] = 1;
                    stack.push_back(arc.to);
                }
            }
        }
    }
    return _reached[std::size_t(i)];
}
