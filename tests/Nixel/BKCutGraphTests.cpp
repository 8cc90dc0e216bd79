/*
 * Checks the cut graph's maximum flow and node sides against hand-worked answers and against a
 * second solver, and checks the bit vector's layout and counting. A graph is described once as a
 * list of ties and edges, then poured into either solver by the same template, so both see the
 * same calls in the same order. Random descriptions come from seeded generators, and a failure
 * carries its seed in the trace. Further tests stop a run midway, reset and refill a graph, pass
 * bad indices and refuse memory. The allocation hook belongs to the class and not to one graph, so
 * it has to be taken back after use.
 */
#include "EdmondsKarpGraph.h"

#include "Nixel/BKCutGraph.h"
#include "Nixel/BitVector.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/RandomGenerator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// An undirected pair with a capacity each way: cap limits flow from i to j, rev flow from j to i.
struct Edge
{
    int i, j;
    unsigned cap, rev;
};

// A link between node i and one terminal. Several ties may name the same node and terminal; their
// capacities add up.
struct Tie
{
    int i;
    BKCutGraph::termtype t;
    unsigned cap;
};

struct GraphSpec
{
    int n = 0;
    std::vector<Tie> ties;
    std::vector<Edge> edges;
};

// Keeps the order of the lists. Order matters once a node is full, because the edge that comes too
// late is the one refused.
template<typename Graph>
void fill(Graph& graph, const GraphSpec& spec)
{
    for (const Tie& tie : spec.ties)
        graph.add_weight(tie.i, tie.t, tie.cap);
    for (const Edge& edge : spec.edges)
        graph.add_edge(edge.i, edge.j, edge.cap, edge.rev);
}

// One character a node, '1' for the source side and '0' for the other, so that two cuts compare as
// strings.
template<typename Graph>
std::string segments(const Graph& graph, int n)
{
    std::string answer;
    for (int i = 0; i < n; ++i)
        answer += graph.what_segment(i) ? '1' : '0';
    return answer;
}

// What the links leaving the source side hold: terminal ties of the sink side to the source,
// ties of the source side to the sink, and edges from the source side across.
std::uint64_t cutCapacity(const GraphSpec& spec, const std::string& side)
{
    // Indexed by the terminal constants, which therefore have to be 0 and 1. The totals are 32
    // bits wide and wrap: 0xFFFFFFFF plus 1 gives 0, as the small-graph case on wrapping expects
    // of the graph.
    std::vector<std::uint32_t> terminal[2] = {std::vector<std::uint32_t>(std::size_t(spec.n)),
                                              std::vector<std::uint32_t>(std::size_t(spec.n))};
    for (const Tie& tie : spec.ties)
        terminal[tie.t][std::size_t(tie.i)] += tie.cap;
    // 64 bits, since the sum over many nodes and edges can pass what a single 32-bit tie holds.
    std::uint64_t capacity = 0;
    for (int i = 0; i < spec.n; ++i)
        capacity += side[std::size_t(i)] == '1' ? terminal[BKCutGraph::SINK][std::size_t(i)]
                                                : terminal[BKCutGraph::SOURCE][std::size_t(i)];
    // Only the direction leaving the source side counts. An edge {0, 1, 5, 2} adds 5 for sides
    // "10", 2 for "01" and nothing for "00" or "11".
    for (const Edge& edge : spec.edges) {
        if (side[std::size_t(edge.i)] == '1' && side[std::size_t(edge.j)] == '0')
            capacity += edge.cap;
        else if (side[std::size_t(edge.j)] == '1' && side[std::size_t(edge.i)] == '0')
            capacity += edge.rev;
    }
    return capacity;
}

// Gives 0 to bound - 1; bound must not be 0, as it is the divisor.
unsigned below(RandomGenerator& random, unsigned bound)
{
    return random.nextValue() % bound;
}

// A capacity that is often 0 and otherwise small, so that equal capacities and several minimum
// cuts are common.
unsigned smallCapacity(RandomGenerator& random)
{
    return below(random, 3) == 0 ? 0 : 1 + below(random, 12);
}

// Seeds as the magic mask ties them (never both on one node), and some small ties to either or
// both terminals.
void addTies(GraphSpec& spec, RandomGenerator& random)
{
    for (int i = 0; i < spec.n; ++i) {
        // Rolls 0 to 4 tie the node and 5 to 19 leave it free, so about three nodes in four have
        // no terminal tie.
        const unsigned roll = below(random, 20);
        if (roll == 0)
            spec.ties.push_back({i, BKCutGraph::SOURCE, 0xFFFFFFFFu});
        else if (roll == 1)
            spec.ties.push_back({i, BKCutGraph::SINK, 0xFFFFFFFFu});
        else if (roll == 2)
            spec.ties.push_back({i, BKCutGraph::SOURCE, 1 + below(random, 20)});
        else if (roll == 3)
            spec.ties.push_back({i, BKCutGraph::SINK, 1 + below(random, 20)});
        else if (roll == 4) {
            // With both ties, flow can pass straight from source to sink through this one node, up
            // to the smaller capacity.
            spec.ties.push_back({i, BKCutGraph::SINK, 1 + below(random, 20)});
            spec.ties.push_back({i, BKCutGraph::SOURCE, 1 + below(random, 20)});
        }
    }
}

// A grid filled in the magic mask's order: ties, then horizontal pairs row by row, then vertical.
GraphSpec randomGrid(std::uint32_t seed)
{
    // The seed alone decides the graph. Adding, dropping or reordering a draw below changes what
    // every seed produces.
    RandomGenerator random(seed);
    const int w = 1 + int(below(random, 24)), h = 1 + int(below(random, 24));
    GraphSpec spec;
    spec.n = w * h;
    addTies(spec, random);
    const bool symmetric = below(random, 2) == 0;
    const auto edge = [&](int i, int j) {
        const unsigned cap = smallCapacity(random);
        // Half of the grids use the same capacity both ways, the others draw the reverse
        // separately. Values in braces are evaluated left to right, so the draws keep a fixed
        // order.
        spec.edges.push_back({i, j, cap, symmetric ? cap : smallCapacity(random)});
    };
    // Node (x, y) has index y * w + x. A grid one node wide gets no horizontal edges, and one node
    // high no vertical ones.
    for (int y = 0; y < h; ++y)
        for (int x = 1; x < w; ++x)
            edge(y * w + x - 1, y * w + x);
    for (int y = 0; y + 1 < h; ++y)
        for (int x = 0; x < w; ++x)
            edge(y * w + x, (y + 1) * w + x);
    return spec;
}

// Any graph of at most four edges a node: random pairs (parallel edges and arcs included).
GraphSpec randomGraph(std::uint32_t seed)
{
    RandomGenerator random(seed);
    GraphSpec spec;
    spec.n = 2 + int(below(random, 300));
    addTies(spec, random);
    std::vector<int> degree(std::size_t(spec.n), 0);
    // 2n is also the most edges that n nodes with four slots each can hold, as an edge takes two
    // slots. Skipped attempts are not made up for, so a graph may end with fewer.
    for (int attempt = 0; attempt < 2 * spec.n; ++attempt) {
        const int i = int(below(random, unsigned(spec.n))), j = int(below(random, unsigned(spec.n)));
        // Keeps each node within four edges. The graph would refuse a fifth and log it, and the
        // comparison with the oracle demands an empty log.
        if (i == j || degree[std::size_t(i)] == 4 || degree[std::size_t(j)] == 4)
            continue;
        ++degree[std::size_t(i)];
        ++degree[std::size_t(j)];
        // The reverse is 0 in about 5 of 9 cases: one third outright, plus a third of the
        // remaining two thirds from smallCapacity. One-way arcs are therefore common.
        spec.edges.push_back({i, j, smallCapacity(random), below(random, 3) == 0 ? 0 : smallCapacity(random)});
    }
    return spec;
}

// A 96 x 96 grid whose only open way is a serpentine through every node (the other edges have
// no capacity), tied to the source at one end and to the sink at the other: augmenting paths
// thousands of links long.
GraphSpec serpentine(std::uint32_t seed)
{
    RandomGenerator random(seed);
    constexpr int kSide = 96;
    GraphSpec spec;
    spec.n = kSide * kSide;
    spec.ties.push_back({0, BKCutGraph::SOURCE, 0xFFFFFFFFu});
    spec.ties.push_back({spec.n - 1, BKCutGraph::SINK, 0xFFFFFFFFu});
    // Small ties near the two ends: a few more paths, each almost the whole way long.
    for (int tie = 0; tie < 6; ++tie) {
        // At most 49, so the small source ties stay in the first row of 96 and the small sink ties
        // in the last.
        const int along = int(below(random, 50));
        if (tie % 2)
            spec.ties.push_back({spec.n - 1 - along, BKCutGraph::SINK, 1 + below(random, 5)});
        else
            spec.ties.push_back({along, BKCutGraph::SOURCE, 1 + below(random, 5)});
    }
    const auto open = [&] { return 1 + below(random, 9); };
    for (int y = 0; y < kSide; ++y)
        for (int x = 1; x < kSide; ++x)
            spec.edges.push_back({y * kSide + x - 1, y * kSide + x, open(), open()});
    for (int y = 0; y + 1 < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            // Even rows open downwards at the right end and odd rows at the left: row 0 leads to
            // row 1 at x = 95, row 1 to row 2 at x = 0. The closed vertical edges are still added,
            // with capacity 0 both ways.
            const bool turn = x == (y % 2 ? 0 : kSide - 1);
            spec.edges.push_back({y * kSide + x, (y + 1) * kSide + x, turn ? open() : 0, turn ? open() : 0});
        }
    return spec;
}

// Compares flow and sides with the oracle's, then checks the cut without relying on the oracle's
// sides. The description must hold no edge that the graph would refuse, because a single logged
// line fails the check.
void expectSameCutAsOracle(const GraphSpec& spec)
{
    EdmondsKarpGraph oracle(spec.n);
    fill(oracle, spec);
    const int expectedFlow = oracle.maxflow();

    LogCapture log;
    BKCutGraph graph(spec.n);
    fill(graph, spec);
    EXPECT_EQ(graph.maxflow(), expectedFlow);
    // After maxflow() there must be no step left to take.
    EXPECT_FALSE(graph.single_iter());
    const std::string side = segments(graph, spec.n);
    // Several cuts may have the minimum capacity, but the nodes still reachable from the source
    // once the flow is at its maximum are the same for every maximum flow. That is why two
    // different algorithms can be held to identical sides.
    EXPECT_EQ(side, segments(oracle, spec.n));
    // A cut whose capacity equals the flow proves both right: no flow can exceed any cut.
    EXPECT_EQ(cutCapacity(spec, side), std::uint64_t(expectedFlow));
    EXPECT_FALSE(graph.error());
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(u'\n').toStdString();
}

} // namespace

TEST(BKCutGraph, SmallGraphsGiveTheExpectedFlowAndSides)
{
    constexpr auto SOURCE = BKCutGraph::SOURCE;
    constexpr auto SINK = BKCutGraph::SINK;
    struct Case
    {
        const char* name;
        GraphSpec spec;
        int flow;
        // A node is '1' only if the source still reaches it after the flow. With ties of 7 and 4
        // on one node, 4 flows through, 3 is left over and the side is "1"; with 4 and 7 the
        // source tie is used up and the side is "0".
        std::string sides;
        // Log lines expected from fill(), one for each full node an edge meets. With node 0 full
        // and node 5 not, edge 0-5 logs one line; with both full it logs two.
        int refusals;
    };
    // In the chain case 9, 5, 2 and 9 stand in a row: 2 units pass, the link from 1 to 2 is full,
    // and nodes 0 and 1 stay reachable, hence "110". In the case near the 32-bit limit, sending 10
    // units adds 10 to the room for the way back; 0xFFFFFFFF plus 10 would wrap to 9 in 32 bits.
    const Case cases[] = {
        {"source ties only: what the source reaches is its side",
         {4, {{0, SOURCE, 5}}, {{0, 1, 3, 0}, {1, 2, 2, 2}, {2, 3, 0, 5}}}, 0, "1110", 0},
        {"a node tied to both terminals, more to the source", {1, {{0, SOURCE, 7}, {0, SINK, 4}}, {}}, 4, "1", 0},
        {"a node tied to both terminals, more to the sink", {1, {{0, SOURCE, 4}, {0, SINK, 7}}, {}}, 4, "0", 0},
        {"regions joined only by zero capacities",
         {4, {{0, SOURCE, 9}, {3, SINK, 9}}, {{0, 1, 5, 5}, {1, 2, 0, 0}, {2, 3, 5, 5}}}, 0, "1100", 0},
        {"a zero source weight ties nothing", {2, {{0, SOURCE, 0}, {1, SINK, 9}}, {{0, 1, 5, 5}}}, 0, "00", 0},
        {"source weight added twice adds up",
         {2, {{0, SOURCE, 3}, {0, SOURCE, 3}, {1, SINK, 10}}, {{0, 1, 10, 0}}}, 6, "00", 0},
        {"source weight wrapping to zero unties the node",
         {2, {{0, SOURCE, 0xFFFFFFFFu}, {0, SOURCE, 1}, {1, SINK, 10}}, {{0, 1, 10, 0}}}, 0, "00", 0},
        {"a chain saturates at its narrowest link",
         {3, {{0, SOURCE, 9}, {2, SINK, 9}}, {{0, 1, 5, 5}, {1, 2, 2, 9}}}, 2, "110", 0},
        {"seed ties never saturate",
         {3, {{0, SOURCE, 0xFFFFFFFFu}, {2, SINK, 0xFFFFFFFFu}}, {{0, 1, 2500, 2500}, {1, 2, 7, 7}}}, 7, "110", 0},
        {"capacities near the 32-bit limit do not wrap when flow comes back",
         {2, {{0, SOURCE, 10}, {1, SINK, 10}}, {{0, 1, 0xFFFFFFFFu, 0xFFFFFFFFu}}}, 10, "00", 0},
        {"a self-loop carries nothing", {2, {{0, SOURCE, 9}, {1, SINK, 9}}, {{0, 0, 5, 5}, {0, 1, 3, 3}}}, 3, "10", 0},
        {"parallel edges add up", {2, {{0, SOURCE, 9}, {1, SINK, 9}}, {{0, 1, 2, 2}, {0, 1, 3, 3}}}, 5, "10", 0},
        {"an edge from a row's end to the next row's start is not a grid neighbour",
         {4, {{1, SOURCE, 9}, {2, SINK, 9}}, {{0, 2, 4, 4}, {1, 3, 4, 4}, {1, 2, 3, 3}}}, 3, "0101", 0},
        {"a fifth edge is refused and listed nowhere",
         {6, {{0, SOURCE, 9}, {5, SINK, 9}},
          {{0, 1, 1, 1}, {0, 2, 1, 1}, {0, 3, 1, 1}, {0, 4, 1, 1}, {0, 5, 7, 7}, {5, 1, 0, 0}}},
         0, "111110", 1},
        {"an edge both of whose nodes are full is refused twice",
         {10, {{0, SOURCE, 9}, {5, SINK, 9}},
          {{0, 1, 1, 1}, {0, 2, 1, 1}, {0, 3, 1, 1}, {0, 4, 1, 1},
           {5, 6, 1, 1}, {5, 7, 1, 1}, {5, 8, 1, 1}, {5, 9, 1, 1}, {0, 5, 7, 7}}},
         0, "1111100000", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        BKCutGraph graph(c.spec.n);
        fill(graph, c.spec);
        EXPECT_EQ(graph.maxflow(), c.flow);
        EXPECT_EQ(segments(graph, c.spec.n), c.sides);
        ASSERT_EQ(log.lines().size(), c.refusals) << log.lines().join(u'\n').toStdString();
        for (const QString& line : log.lines())
            EXPECT_EQ(line, QStringLiteral("Error : max number of edges reached"));
        // A refused edge is logged but does not put the graph in error.
        EXPECT_FALSE(graph.error());
    }
}

TEST(BKCutGraph, RandomGridsCutLikeTheExactOracle)
{
    for (std::uint32_t seed = 1; seed <= 400; ++seed) {
        SCOPED_TRACE(seed);
        expectSameCutAsOracle(randomGrid(seed));
        // Ends the run at the first failing seed, which SCOPED_TRACE names, instead of repeating
        // similar output for the rest.
        if (HasFailure())
            return;
    }
}

TEST(BKCutGraph, RandomGraphsCutLikeTheExactOracle)
{
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(seed);
        expectSameCutAsOracle(randomGraph(seed));
        if (HasFailure())
            return;
    }
}

// From node 0 to node 9215 the open way crosses 95 rows of 96 links each, 9120 links in all, so a
// search that recursed once for each link would go that deep.
TEST(BKCutGraph, PathsThousandsOfLinksLongCutLikeTheExactOracle)
{
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        expectSameCutAsOracle(serpentine(seed));
    }
}

// A computation stopped after some steps and finished later gives the uninterrupted answer; so
// does one whose graph gains capacity and edges in between.
TEST(BKCutGraph, InterruptedRunsFinishWithTheUninterruptedAnswer)
{
    for (std::uint32_t seed = 1; seed <= 150; ++seed) {
        SCOPED_TRACE(seed);
        // Odd seeds give grids and even seeds free graphs, so that both shapes are interrupted.
        const GraphSpec spec = seed % 2 ? randomGrid(seed) : randomGraph(seed);
        BKCutGraph whole(spec.n);
        fill(whole, spec);
        const int flow = whole.maxflow();

        RandomGenerator random(seed);
        BKCutGraph stepped(spec.n);
        fill(stepped, spec);
        // The work is done in the condition: 0 to 39 steps, fewer if single_iter() reports that
        // nothing is left. With 0 steps maxflow() does it all.
        for (unsigned steps = below(random, 40); steps > 0 && stepped.single_iter(); --steps) {
        }
        EXPECT_EQ(stepped.maxflow(), flow);
        EXPECT_EQ(segments(stepped, spec.n), segments(whole, spec.n));

        // More ties and edges after some steps.
        GraphSpec grown = spec;
        BKCutGraph changed(spec.n);
        fill(changed, spec);
        for (unsigned steps = below(random, 40); steps > 0 && changed.single_iter(); --steps) {
        }
        const Tie extraTies[] = {{int(below(random, unsigned(spec.n))), BKCutGraph::SOURCE, 1 + below(random, 30)},
                                 {int(below(random, unsigned(spec.n))), BKCutGraph::SINK, 1 + below(random, 30)}};
        // Each tie goes to the half-finished graph and into the description, so that the oracle
        // can solve the same final graph from scratch.
        for (const Tie& tie : extraTies) {
            changed.add_weight(tie.i, tie.t, tie.cap);
            grown.ties.push_back(tie);
        }
        // With one node, 0 and n - 1 would be the same node.
        if (spec.n > 1) {
            LogCapture refusals;  // the extra edge may find a node full: then neither lists it
            const Edge extra{0, spec.n - 1, 1 + below(random, 30), below(random, 30)};
            changed.add_edge(extra.i, extra.j, extra.cap, extra.rev);
            // The oracle gets the extra edge only if the graph took it; otherwise the two would be
            // solving different graphs.
            if (refusals.lines().isEmpty())
                grown.edges.push_back(extra);
        }
        EdmondsKarpGraph oracle(spec.n);
        fill(oracle, grown);
        EXPECT_EQ(changed.maxflow(), oracle.maxflow());
        EXPECT_EQ(segments(changed, spec.n), segments(oracle, spec.n));
        if (HasFailure())
            return;
    }
}

// Refilling after reset, with a graph of another shape and with the same grid less some edges
// (whose copy in the grid layout is reused), matches a fresh graph.
TEST(BKCutGraph, ResetAndRefillingMatchesAFreshGraph)
{
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        const GraphSpec first = randomGrid(seed);
        GraphSpec thinned = first;
        thinned.edges.clear();
        // Drops edges 0, 3, 6 and so on, keeping two of every three in their old order.
        for (std::size_t e = 0; e < first.edges.size(); ++e)
            if (e % 3)
                thinned.edges.push_back(first.edges[e]);
        for (GraphSpec second : {randomGrid(seed + 1000), thinned}) {
            // Large enough for both fillings, since one graph object takes them in turn. Nodes
            // beyond the smaller one have no links and come out as '0'.
            const int n = std::max(first.n, second.n);
            second.n = n;
            BKCutGraph fresh(n);
            fill(fresh, second);
            const int flow = fresh.maxflow();

            LogCapture log;
            BKCutGraph reused(n);
            fill(reused, first);
            // Run to the end so that reset() has a finished flow and its sides to wipe, not just a
            // filled graph.
            reused.maxflow();
            reused.reset();
            EXPECT_EQ(segments(reused, n), std::string(std::size_t(n), '0'));
            fill(reused, second);
            EXPECT_EQ(reused.maxflow(), flow);
            EXPECT_EQ(segments(reused, n), segments(fresh, n));
            EXPECT_TRUE(log.lines().isEmpty());  // no edge of the first filling is left to fill a slot
        }
    }
}

TEST(BKCutGraph, IndicesOutsideTheGraphAreRefusedWithALoggedLine)
{
    const GraphSpec spec{3, {{0, BKCutGraph::SOURCE, 9}, {2, BKCutGraph::SINK, 9}}, {{0, 1, 4, 4}, {1, 2, 3, 3}}};
    LogCapture log;
    BKCutGraph graph(3);
    fill(graph, spec);
    graph.add_edge(-1, 0, 100, 100);
    graph.add_edge(2, 3, 100, 100);
    graph.add_arc(3, 0, 100);
    graph.add_weight(-1, BKCutGraph::SOURCE, 100);
    graph.add_weight(3, BKCutGraph::SINK, 100);
    // One line for each of the five refused calls; the three-node graph accepts indices 0 to 2.
    EXPECT_EQ(log.lines().size(), 5);
    EXPECT_TRUE(log.contains(QStringLiteral("add_edge refused node index -1")));
    EXPECT_TRUE(log.contains(QStringLiteral("add_weight refused node index 3")));

    // The answer of the chain 9, 4, 3, 9 alone: none of the refused capacities of 100 has left a
    // trace.
    EXPECT_EQ(graph.maxflow(), 3);
    EXPECT_EQ(segments(graph, 3), "110");
    EXPECT_EQ(graph.what_segment(-1), 0);
    EXPECT_EQ(graph.what_segment(3), 0);
    EXPECT_FALSE(graph.error());

    // A negative node count gives an empty graph, not an error.
    BKCutGraph empty(-4);
    EXPECT_EQ(empty.nodeCount(), 0);
    EXPECT_EQ(empty.maxflow(), 0);
    EXPECT_FALSE(empty.error());
}

TEST(BKCutGraph, AllocationFailureSetsTheErrorAndLeavesAGraphThatResetCanRepair)
{
    // Static, so that the lambda below can read it without capturing anything.
    static bool refuse = false;
    BKCutGraph::setAllocationHook([](std::size_t) { return !refuse; });
    struct RestoreHook
    {
        // Runs however the test ends. The hook is shared by all graphs and refuse is still true at
        // the end, so without this later tests would get no memory.
        ~RestoreHook() { BKCutGraph::setAllocationHook(nullptr); }
    } restore;
    const GraphSpec spec{3, {{0, BKCutGraph::SOURCE, 9}, {2, BKCutGraph::SINK, 9}}, {{0, 1, 4, 4}, {1, 2, 3, 3}}};

    LogCapture log;
    refuse = true;
    BKCutGraph graph(3);
    EXPECT_TRUE(graph.error());
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("BKCutGraph: no memory for 3 nodes")});
    fill(graph, spec);  // refused without a line for each call
    EXPECT_FALSE(graph.single_iter());
    EXPECT_EQ(graph.maxflow(), 0);
    EXPECT_EQ(graph.what_segment(0), 0);
    // reset() tries the allocation again, so the error lasts only as long as memory is refused.
    graph.reset();
    EXPECT_TRUE(graph.error());  // still no memory

    refuse = false;
    graph.reset();
    EXPECT_FALSE(graph.error());
    // The size asked for is remembered through the failure, so the caller need not give it again.
    EXPECT_EQ(graph.nodeCount(), 3);
    fill(graph, spec);
    EXPECT_EQ(graph.maxflow(), 3);
    EXPECT_EQ(segments(graph, 3), "110");

    // Without memory for the grid's copy, the node records are searched: nothing is lost.
    BKCutGraph grid(3);
    fill(grid, spec);
    // Refused only after construction and filling, so that what fails is an allocation made by
    // maxflow().
    refuse = true;
    EXPECT_EQ(grid.maxflow(), 3);
    EXPECT_EQ(segments(grid, 3), "110");
    EXPECT_FALSE(grid.error());
}

TEST(BitVector, BytesHoldTheBitsMostSignificantFirst)
{
    // Bits are rounded up to whole bytes: 8 bits need one byte and 9 need two. A negative size
    // counts as empty.
    const struct
    {
        int bits, bytes;
    } sizes[] = {{-3, 0}, {0, 0}, {1, 1}, {8, 1}, {9, 2}, {17, 3}, {(1 << 24) + 1, (1 << 21) + 1}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.bits);
        const BitVector bits(size.bits);
        EXPECT_EQ(bits.byteCount(), size.bytes);
        EXPECT_EQ(bits.setBitCount(), 0);
    }

    BitVector bits(20);
    bits.set(0);
    bits.set(7);
    bits.set(9);
    bits.set(19);
    // Bit i lies in byte i / 8 under the mask 0x80 >> (i % 8). Bits 0 and 7 give 0x80 + 0x01 =
    // 0x81, bit 9 gives 0x40 in byte 1, and bit 19 gives 0x10 in byte 2.
    EXPECT_EQ(bits.bytes()[0], 0x81);
    EXPECT_EQ(bits.bytes()[1], 0x40);
    EXPECT_EQ(bits.bytes()[2], 0x10);
    EXPECT_EQ(bits.setBitCount(), 4);
    EXPECT_TRUE(bits.isSet(9));
    EXPECT_FALSE(bits.isSet(8));
}

TEST(BitVector, TheSetCountChangesOnlyWhenABitDoes)
{
    BitVector bits(12);
    bits.set(3);
    bits.set(3);
    EXPECT_EQ(bits.setBitCount(), 1);
    bits.clear(4);
    EXPECT_EQ(bits.setBitCount(), 1);
    bits.set(-1);
    // Twelve bits take two bytes, so position 12 exists in storage but not in the vector; the
    // limit is the bit count, not the byte count.
    bits.set(12);
    bits.clear(12);
    EXPECT_EQ(bits.setBitCount(), 1);
    EXPECT_FALSE(bits.isSet(12));
    bits.clear(3);
    EXPECT_EQ(bits.setBitCount(), 0);
    // Bit 11 sits in byte 1, so the check of that byte at the end shows that clearAll() wipes the
    // storage and not only the count.
    bits.set(11);
    bits.clearAll();
    EXPECT_EQ(bits.setBitCount(), 0);
    EXPECT_EQ(bits.bytes()[1], 0);
}
