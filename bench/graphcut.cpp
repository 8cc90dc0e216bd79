// The graph cut of the magic mask on grids the size of the stroke-bitmap cap (1032 x 774, about
// 800,000 nodes), filled the way the magic mask fills them: capacities from the colour difference
// of neighbouring pixels of a seeded photo-like picture, a background stroke around the border
// and a foreground stroke inside the subject. Two pictures: a textured background with a
// soft-edged subject, and the same at low contrast.
//
// Goals: filling and solving under 0.15 s; at least 3x faster than libmaxflow 3.0.5 on the same
// grids in the same run ("speedup" of BM_SpeedupOverLibMaxflow); the longest single_iter call
// under 50 ms ("longest_step_ms"). A 2000 x 1500 grid is reported for scaling.
//
// libmaxflow is looked for by CMake for this program only; without it the comparison is skipped
// with a note.
#include "Nixel/BKCutGraph.h"
#include "Platform/Core/RandomGenerator.h"

#include <benchmark/benchmark.h>

#ifdef FRAMBLY_HAVE_LIBMAXFLOW
#include <maxflow.h>
#endif

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

namespace {

struct Pixel
{
    std::uint8_t r, g, b, a;
};

struct Picture
{
    int width = 0;
    int height = 0;
    std::vector<Pixel> pixels;
    // 0 = no stroke, 1 = foreground stroke, 2 = background stroke.
    std::vector<std::uint8_t> strokes;
};

enum PictureKind { kTextured = 0, kLowContrast = 1 };

// Smooth value noise: bilinear interpolation of a seeded lattice with the given cell size.
class ValueNoise
{
public:
    ValueNoise(std::uint32_t seed, int width, int height, int cell)
        : _cell(cell), _columns(width / cell + 2)
    {
        RandomGenerator random(seed);
        _lattice.resize(std::size_t(_columns) * std::size_t(height / cell + 2));
        for (float& value : _lattice)
            value = random.nextFraction() * 2 - 1;
    }

    float at(int x, int y) const
    {
        const float fx = float(x) / float(_cell), fy = float(y) / float(_cell);
        const int ix = int(fx), iy = int(fy);
        const float tx = fx - float(ix), ty = fy - float(iy);
        const auto lattice = [&](int cx, int cy) { return _lattice[std::size_t(cy) * std::size_t(_columns) + std::size_t(cx)]; };
        const float top = lattice(ix, iy) * (1 - tx) + lattice(ix + 1, iy) * tx;
        const float bottom = lattice(ix, iy + 1) * (1 - tx) + lattice(ix + 1, iy + 1) * tx;
        return top * (1 - ty) + bottom * ty;
    }

private:
    int _cell;
    int _columns;
    std::vector<float> _lattice;
};

std::uint8_t channel(float value)
{
    return std::uint8_t(std::clamp(std::lround(value), 0L, 255L));
}

// A background of two noise scales and grain around a wobbly ellipse of another colour whose
// edge fades over a few pixels; strokes: a band along the border (background) and a cross in the
// middle of the subject (foreground).
Picture makePicture(PictureKind kind, int width, int height, std::uint32_t seed)
{
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.resize(std::size_t(width) * std::size_t(height));
    picture.strokes.assign(picture.pixels.size(), 0);

    const bool low = kind == kLowContrast;
    const ValueNoise coarse(seed, width, height, 64);
    const ValueNoise fine(seed + 1, width, height, 6);
    const ValueNoise wobble(seed + 2, 64, 1, 8);
    RandomGenerator grain(seed + 3);

    const float cx = float(width) * 0.5f, cy = float(height) * 0.5f;
    const float rx = float(width) * 0.3f, ry = float(height) * 0.32f;
    const float softness = low ? 10.0f : 5.0f;
    const float background[3] = {110, 130, 90};
    const float subject[3] = {low ? 128.0f : 200.0f, low ? 124.0f : 90.0f, low ? 100.0f : 70.0f};

    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float dx = (float(x) - cx) / rx, dy = (float(y) - cy) / ry;
            const float angle = std::atan2(dy, dx);
            const float radius = 1 + 0.12f * wobble.at(int((angle + 3.1416f) * 8), 0);
            const float outside = (std::sqrt(dx * dx + dy * dy) - radius) * std::min(rx, ry);
            const float inside = std::clamp(0.5f - outside / softness, 0.0f, 1.0f);

            const float texture = 40 * coarse.at(x, y) + (low ? 14.0f : 22.0f) * fine.at(x, y);
            Pixel& pixel = picture.pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
            float rgb[3];
            for (int c = 0; c < 3; ++c) {
                const float noise = (grain.nextFraction() - 0.5f) * (low ? 10.0f : 8.0f);
                rgb[c] = background[c] * (1 - inside) + subject[c] * inside + texture * (1 - 0.6f * inside) + noise;
            }
            pixel = {channel(rgb[0]), channel(rgb[1]), channel(rgb[2]), 255};

            std::uint8_t& stroke = picture.strokes[std::size_t(y) * std::size_t(width) + std::size_t(x)];
            const int border = std::min(std::min(x, width - 1 - x), std::min(y, height - 1 - y));
            if (border >= 4 && border < 12)
                stroke = 2;
            else if ((std::abs(float(x) - cx) < 5 && std::abs(dy) < 0.5f) || (std::abs(float(y) - cy) < 5 && std::abs(dx) < 0.5f))
                stroke = 1;
        }
    }
    return picture;
}

// The magic mask's colour difference and edge capacity.
float deltaColor(Pixel a, Pixel b)
{
    if (int(a.a) * int(b.a) == 0)
        return 1.0f;
    const double dr = int(a.r) - int(b.r), dg = int(a.g) - int(b.g), db = int(a.b) - int(b.b);
    return float(std::sqrt(dr * dr + dg * dg + db * db) / 765.0);
}

unsigned capacity(Pixel a, Pixel b)
{
    return unsigned(std::max(0.0f, 0.25f / (deltaColor(a, b) + 0.0001f)));
}

// Fills any graph with the magic mask's calls, in its order; `Tie` adds the terminal ties of one
// pixel (0 none, 1 foreground, 2 background), `Edge` one edge.
template<typename Tie, typename Edge>
void fillGrid(const Picture& picture, Tie tie, Edge edge)
{
    const int w = picture.width, h = picture.height;
    for (int i = 0; i < w * h; ++i)
        tie(i, picture.strokes[std::size_t(i)]);
    for (int y = 0; y < h; ++y)
        for (int x = 1; x < w; ++x) {
            const int i = y * w + x;
            const unsigned c = capacity(picture.pixels[std::size_t(i - 1)], picture.pixels[std::size_t(i)]);
            edge(i - 1, i, c);
        }
    for (int y = 0; y + 1 < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int i = y * w + x;
            const unsigned c = capacity(picture.pixels[std::size_t(i)], picture.pixels[std::size_t(i + w)]);
            edge(i, i + w, c);
        }
}

// The capacities are computed once per picture; the benchmarks time the graph calls.
struct GridCalls
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> ties;
    std::vector<std::uint32_t> edges;  // pairs of node index and capacity, in filling order
};

const GridCalls& gridCalls(PictureKind kind, int width, int height)
{
    static std::map<std::array<int, 3>, GridCalls> made;
    const std::array<int, 3> key{kind, width, height};
    if (const auto found = made.find(key); found != made.end())
        return found->second;
    const Picture picture = makePicture(kind, width, height, 20261218u + unsigned(kind));
    GridCalls calls;
    calls.width = width;
    calls.height = height;
    calls.ties.resize(std::size_t(width) * std::size_t(height));
    fillGrid(picture, [&](int i, std::uint8_t stroke) { calls.ties[std::size_t(i)] = stroke; },
             [&](int i, int, unsigned c) {
                 calls.edges.push_back(std::uint32_t(i));
                 calls.edges.push_back(c);
             });
    return made.emplace(key, std::move(calls)).first->second;
}

void fill(BKCutGraph& graph, const GridCalls& calls)
{
    const int w = calls.width, n = calls.width * calls.height;
    for (int i = 0; i < n; ++i) {
        switch (calls.ties[std::size_t(i)]) {
        case 1: graph.add_weight(i, BKCutGraph::SINK, 0xFFFFFFFFu); break;
        case 2: graph.add_weight(i, BKCutGraph::SOURCE, 0xFFFFFFFFu); break;
        default:
            graph.add_weight(i, BKCutGraph::SINK, 0);
            graph.add_weight(i, BKCutGraph::SOURCE, 0);
        }
    }
    const std::size_t horizontal = std::size_t(calls.width - 1) * std::size_t(calls.height);
    for (std::size_t e = 0; e < calls.edges.size() / 2; ++e) {
        const int i = int(calls.edges[2 * e]);
        const unsigned c = calls.edges[2 * e + 1];
        graph.add_edge(i, e < horizontal ? i + 1 : i + w, c, c);
    }
}

int foregroundCount(const BKCutGraph& graph)
{
    int count = 0;
    for (int i = 0; i < graph.nodeCount(); ++i)
        count += graph.what_segment(i) == 0;
    return count;
}

constexpr int kCapWidth = 1032, kCapHeight = 774;

void BM_FillAndSolve(benchmark::State& state)
{
    const GridCalls& calls = gridCalls(PictureKind(state.range(0)), int(state.range(1)), int(state.range(2)));
    int flow = 0, foreground = 0;
    for (auto _ : state) {
        BKCutGraph graph(calls.width * calls.height);
        fill(graph, calls);
        flow = graph.maxflow();
        state.PauseTiming();
        foreground = foregroundCount(graph);
        state.ResumeTiming();
    }
    state.counters["flow"] = flow;
    state.counters["foreground"] = foreground;
}
BENCHMARK(BM_FillAndSolve)
    ->ArgNames({"picture", "w", "h"})
    ->Args({kTextured, kCapWidth, kCapHeight})
    ->Args({kLowContrast, kCapWidth, kCapHeight})
    ->Args({kTextured, 2000, 1500})
    ->Unit(benchmark::kMillisecond);

// The solve alone, on a graph filled before the timing, and the longest single_iter call.
void BM_SolveBySteps(benchmark::State& state)
{
    const GridCalls& calls = gridCalls(PictureKind(state.range(0)), kCapWidth, kCapHeight);
    double longest = 0;
    long steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        BKCutGraph graph(calls.width * calls.height);
        fill(graph, calls);
        steps = 0;
        state.ResumeTiming();
        for (;;) {
            const auto start = std::chrono::steady_clock::now();
            const bool more = graph.single_iter();
            longest = std::max(longest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            ++steps;
            if (!more)
                break;
        }
    }
    state.counters["longest_step_ms"] = longest;
    state.counters["steps"] = double(steps);
}
BENCHMARK(BM_SolveBySteps)->ArgName("picture")->Arg(kTextured)->Arg(kLowContrast)->Unit(benchmark::kMillisecond);

#ifdef FRAMBLY_HAVE_LIBMAXFLOW

using ReferenceGraph = maxflow::Graph_III;

// Seeds strong enough never to saturate, within the reference's int capacities.
constexpr int kReferenceSeed = 1 << 28;

void fillReference(ReferenceGraph& graph, const GridCalls& calls)
{
    const int w = calls.width, n = calls.width * calls.height;
    graph.add_node(n);
    for (int i = 0; i < n; ++i) {
        switch (calls.ties[std::size_t(i)]) {
        case 1: graph.add_tweights(i, 0, kReferenceSeed); break;
        case 2: graph.add_tweights(i, kReferenceSeed, 0); break;
        default: break;
        }
    }
    const std::size_t horizontal = std::size_t(calls.width - 1) * std::size_t(calls.height);
    for (std::size_t e = 0; e < calls.edges.size() / 2; ++e) {
        const int i = int(calls.edges[2 * e]);
        const int c = int(calls.edges[2 * e + 1]);
        graph.add_edge(i, e < horizontal ? i + 1 : i + w, c, c);
    }
}

void BM_LibMaxflowFillAndSolve(benchmark::State& state)
{
    const GridCalls& calls = gridCalls(PictureKind(state.range(0)), int(state.range(1)), int(state.range(2)));
    const int n = calls.width * calls.height;
    int flow = 0;
    for (auto _ : state) {
        ReferenceGraph graph(n, int(calls.edges.size() / 2));
        fillReference(graph, calls);
        flow = graph.maxflow();
    }
    state.counters["flow"] = flow;
}
BENCHMARK(BM_LibMaxflowFillAndSolve)
    ->ArgNames({"picture", "w", "h"})
    ->Args({kTextured, kCapWidth, kCapHeight})
    ->Args({kLowContrast, kCapWidth, kCapHeight})
    ->Args({kTextured, 2000, 1500})
    ->Unit(benchmark::kMillisecond);

// Both fill and solve the same grid in each iteration; "speedup" is libmaxflow's total time over
// ours, "same_cut" is 1 when both put every node on the same side.
void BM_SpeedupOverLibMaxflow(benchmark::State& state)
{
    const GridCalls& calls = gridCalls(PictureKind(state.range(0)), kCapWidth, kCapHeight);
    const int n = calls.width * calls.height;
    double ours = 0, reference = 0;
    bool sameCut = true;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        BKCutGraph graph(n);
        fill(graph, calls);
        graph.maxflow();
        ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        start = std::chrono::steady_clock::now();
        ReferenceGraph other(n, int(calls.edges.size() / 2));
        fillReference(other, calls);
        other.maxflow();
        reference += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        state.PauseTiming();
        for (int i = 0; i < n && sameCut; ++i)
            sameCut = (graph.what_segment(i) == 1) == (other.what_segment(i, ReferenceGraph::SINK) == ReferenceGraph::SOURCE);
        state.ResumeTiming();
    }
    state.counters["speedup"] = reference / ours;
    state.counters["same_cut"] = sameCut ? 1 : 0;
}
BENCHMARK(BM_SpeedupOverLibMaxflow)->ArgName("picture")->Arg(kTextured)->Arg(kLowContrast)->Unit(benchmark::kMillisecond);

#else

void BM_LibMaxflowSkipped(benchmark::State& state)
{
    state.SkipWithError("libmaxflow (libmaxflow-dev) was not found when this program was built: no comparison");
    for (auto _ : state) {
    }
}
BENCHMARK(BM_LibMaxflowSkipped);

#endif

} // namespace

BENCHMARK_MAIN();
