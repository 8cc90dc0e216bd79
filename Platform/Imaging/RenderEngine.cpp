#include "Platform/Imaging/RenderEngine.h"

#include "Platform/Imaging/RenderControl.h"
#include "Platform/Core/Log.h"

#include <QThread>
#include <QThreadPool>

#include <opencv2/core.hpp>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <unordered_set>
#include <vector>

namespace {

struct Job
{
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    int count = 0;
    int finished = 0;  // guarded by mutex
    const std::function<void(int)>* work = nullptr;
    std::mutex mutex;
    std::condition_variable allDone;
    QString failure;  // guarded by mutex
};

// Runs items until none is left. Only a claimed item touches job.work, and the caller waits
// for every claimed item, so work outlives each use of it.
void runItems(Job& job)
{
    for (;;) {
        const int i = job.next.fetch_add(1);
        if (i >= job.count)
            return;
        if (!job.failed.load(std::memory_order_relaxed)) {
            try {
                (*job.work)(i);
            } catch (const std::bad_alloc&) {
                std::lock_guard<std::mutex> lock(job.mutex);
                if (!job.failed.exchange(true))
                    job.failure = QStringLiteral("not enough memory to render an image");
            } catch (const std::exception& e) {
                std::lock_guard<std::mutex> lock(job.mutex);
                if (!job.failed.exchange(true))
                    job.failure = QStringLiteral("rendering an image failed: %1").arg(QString::fromUtf8(e.what()));
            } catch (...) {
                std::lock_guard<std::mutex> lock(job.mutex);
                if (!job.failed.exchange(true))
                    job.failure = QStringLiteral("rendering an image failed");
            }
        }
        std::lock_guard<std::mutex> lock(job.mutex);
        if (++job.finished == job.count)
            job.allDone.notify_all();
    }
}

// Pixels (floats x 4) a tile may hold in all its buffers at once, and the overhead of regions
// of interest that a smaller tile may add over the largest one.
constexpr int64_t kTileMemoryBudget = 12 * 1024 * 1024 / 16;
constexpr double kAcceptedOverhead = 1.3;
constexpr int kTileSides[] = {512, 256, 128, 64, 32};
// Working memory kept for the next render.
constexpr std::size_t kKeptScratchBytes = std::size_t(64) << 20;
// Working memory all tiles of a render may hold at once.
constexpr int64_t kConcurrentTileBytes = int64_t(1) << 30;

// The pixels of every buffer a tile of r allocates through the recipe, roughly.
int64_t bufferArea(const ImageNode& node, const PixelRect& r, int depth)
{
    if (depth > 64 || r.isEmpty())
        return 0;
    int64_t total = 0;
    const auto& inputs = node.inputs();
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const PixelRect region = node.inputRegion(int(i), r);
        // The main input of a point kernel renders into the output buffer itself.
        const bool inPlace = i == 0 && node.asPointKernelNode();
        if (!inPlace)
            total += region.area();
        total += bufferArea(*inputs[i], region, depth + 1);
    }
    return total;
}

}

RenderEngine& RenderEngine::shared()
{
    static RenderEngine* engine = new RenderEngine;  // lives for the process
    return *engine;
}

RenderEngine::RenderEngine()
    : _pool(new QThreadPool)
{
    _pool->setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
    _pool->setObjectName(QStringLiteral("imaging"));
    // Tiles already run in parallel; OpenCV's own threads would only compete with them.
    cv::setNumThreads(0);
}

int RenderEngine::threadCount() const
{
    return _pool->maxThreadCount();
}

void RenderEngine::setThreadCount(int count)
{
    _pool->setMaxThreadCount(std::max(1, count));
}

bool RenderEngine::parallelFor(int count, const std::function<void(int)>& work, int maxConcurrent)
{
    if (count <= 0)
        return true;
    auto job = std::make_shared<Job>();
    job->count = count;
    job->work = &work;
    // Published with a release that the helpers' first claim acquires: what the caller wrote
    // before the render is then visibly theirs, also to ThreadSanitizer, which cannot see the
    // hand-over inside the (uninstrumented) thread pool.
    job->next.store(0, std::memory_order_release);
    const int lanes = maxConcurrent > 0 ? std::min(maxConcurrent, threadCount()) : threadCount();
    const int helpers = std::min(count, lanes) - 1;
    for (int k = 0; k < helpers; ++k)
        _pool->start([job] { runItems(*job); });
    runItems(*job);
    std::unique_lock<std::mutex> lock(job->mutex);
    job->allDone.wait(lock, [&] { return job->finished == job->count; });
    if (job->failed.load()) {
        logFailure(job->failure);
        return false;
    }
    return true;
}

int RenderEngine::tileSide(const ImageNode& root, const PixelRect& area, int64_t* bytesPerTile)
{
    const int side = chooseTileSide(root, area);
    if (bytesPerTile) {
        const PixelRect probe(area.x, area.y, side, side);
        *bytesPerTile = (bufferArea(root, probe, 0) + probe.area()) * 16;
    }
    return side;
}

int RenderEngine::chooseTileSide(const ImageNode& root, const PixelRect& area)
{
    auto measure = [&](int side, int64_t* buffers) {
        // A probe tile in the middle of the area stands for all.
        const PixelRect probe(area.x + std::max(0, (area.w - side) / 2),
                              area.y + std::max(0, (area.h - side) / 2), side, side);
        *buffers = bufferArea(root, probe, 0) + probe.area();
        return double(*buffers) / double(probe.area());
    };
    // The largest side within the memory budget...
    std::size_t first = 0;
    double firstOverhead = 1;
    for (; first < std::size(kTileSides); ++first) {
        int64_t buffers = 0;
        firstOverhead = measure(kTileSides[first], &buffers);
        if (buffers <= kTileMemoryBudget)
            break;
    }
    if (first == std::size(kTileSides))
        return kTileSides[std::size(kTileSides) - 1];
    // ...then smaller ones down to 128 while regions of interest cost little more...
    int chosen = kTileSides[first];
    for (std::size_t k = first + 1; k < std::size(kTileSides) && kTileSides[k] >= 128; ++k) {
        int64_t buffers = 0;
        if (measure(kTileSides[k], &buffers) > firstOverhead * kAcceptedOverhead)
            break;
        chosen = kTileSides[k];
    }
    // ...and small enough that every thread gets work.
    const int64_t wanted = 2 * int64_t(shared().threadCount());
    auto tiles = [&](int side) { return int64_t((area.w + side - 1) / side) * ((area.h + side - 1) / side); };
    while (chosen > 128 && tiles(chosen) < wanted)
        chosen /= 2;
    return chosen;
}

void RenderEngine::prepare(const ImageNode& root)
{
    // Each node once, inputs before the nodes that read them.
    std::unordered_set<const ImageNode*> seen;
    std::vector<std::pair<const ImageNode*, bool>> stack{{&root, false}};
    while (!stack.empty()) {
        const auto [node, inputsDone] = stack.back();
        stack.pop_back();
        if (inputsDone) {
            node->prepare();
            continue;
        }
        if (!seen.insert(node).second)
            continue;
        stack.emplace_back(node, true);
        for (const ImageNode::Ref& input : node->inputs())
            stack.emplace_back(input.get(), false);
    }
}

bool RenderEngine::renderTiles(const ImageNode& root, const PixelRect& area,
                               const std::function<void(const PixelBuffer&)>& deliver, RenderControl* control)
{
    if (control && control->isCancelled())
        return false;
    if (area.isEmpty())
        return true;
    prepare(root);
    int64_t bytesPerTile = 0;
    const int side = tileSide(root, area, &bytesPerTile);
    // Tiles that need much memory (very wide blurs) run fewer at a time.
    const int concurrent = int(std::clamp<int64_t>(kConcurrentTileBytes / std::max<int64_t>(bytesPerTile, 1), 1, 1 << 16));
    const int columns = (area.w + side - 1) / side;
    const int rows = (area.h + side - 1) / side;
    const int count = columns * rows;
    std::atomic<int> finished{0};
    if (control)
        control->reportProgress(0, count);
    const bool done = parallelFor(count, [&](int index) {
        // The cancel flag is read between tiles: a cancel waits for the tiles under way only.
        if (control && control->isCancelled())
            return;
        const int tx = area.x + (index % columns) * side;
        const int ty = area.y + (index / columns) * side;
        const PixelRect tile(tx, ty, std::min(side, area.maxX() - tx), std::min(side, area.maxY() - ty));
        ScratchBuffer scratch(tile);
        {
            // The nodes stop part-way through a tile once the render is cancelled.
            const RenderControl::Scope scope(control);
            root.render(scratch.buffer());
        }
        if (control && control->isCancelled())
            return;
        deliver(scratch.buffer());
        if (control)
            control->reportProgress(finished.fetch_add(1) + 1, count);
    }, concurrent);
    ScratchMemory::trim(kKeptScratchBytes);
    return done && !(control && control->isCancelled());
}
