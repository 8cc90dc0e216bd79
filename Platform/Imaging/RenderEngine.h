// Internal: the imaging layer's execution. A render is cut into tiles that run in parallel on a
// thread pool of the layer's own (the calling thread works too, so renders may nest); each tile
// pulls its pixels through the recipe with float buffers just large enough for it.
#pragma once

#include "Platform/Imaging/ImageNode.h"

#include <functional>

class QThreadPool;
class RenderControl;

class RenderEngine
{
public:
    static RenderEngine& shared();

    // Runs work(i) for every i in [0, count) on the pool and the calling thread, at most
    // maxConcurrent at once (0: as many as the pool has threads), and returns when all have run.
    // False when any raised (the first failure is logged once).
    bool parallelFor(int count, const std::function<void(int)>& work, int maxConcurrent = 0);

    int threadCount() const;
    // Limits the pool (benchmarks compare); at least 1.
    void setThreadCount(int count);

    // The side of the square tiles for rendering area of root: as small as keeps the overhead of
    // regions of interest low, and no more memory per tile than a budget.
    // bytesPerTile receives the estimated working memory of one tile.
    static int tileSide(const ImageNode& root, const PixelRect& area, int64_t* bytesPerTile = nullptr);

    // Runs the nodes' one-time preparations (see ImageNode::prepare) for a render of root.
    static void prepare(const ImageNode& root);

    // Renders area of root tile by tile (after preparing root); deliver receives each finished tile (from any thread,
    // several at once). False when rendering failed (out of memory; the reason is logged) or,
    // with a control, when it was cancelled (tiles not yet started are skipped; nothing is logged).
    bool renderTiles(const ImageNode& root, const PixelRect& area,
                     const std::function<void(const PixelBuffer&)>& deliver, RenderControl* control = nullptr);

private:
    RenderEngine();
    static int chooseTileSide(const ImageNode& root, const PixelRect& area);
    QThreadPool* _pool;
};
