#include "Platform/Imaging/ImageAccumulator.h"

#include "Platform/Imaging/ImageNode.h"
#include "Platform/Imaging/PixelConversion.h"
#include "Platform/Imaging/RenderEngine.h"
#include "Platform/Core/Log.h"

#include <algorithm>
#include <cstring>

namespace {

// Small enough that a paint dab's copy-on-write copies little and that a tile's memory comes
// from the heap rather than fresh pages; large enough that the tile list stays short.
constexpr int kTileSide = 128;

// One tile of pixels, rows bottom to top: uint32 premultiplied ARGB or 4 floats per pixel.
struct Tile
{
    std::vector<uint32_t> bytes;
    std::vector<float> floats;
};

// The parts of r outside cut (up to four rectangles).
std::vector<PixelRect> subtract(const PixelRect& r, const PixelRect& cut)
{
    const PixelRect common = r.intersected(cut);
    if (common.isEmpty())
        return {r};
    std::vector<PixelRect> pieces;
    if (common.y > r.y)
        pieces.emplace_back(r.x, r.y, r.w, common.y - r.y);
    if (common.maxY() < r.maxY())
        pieces.emplace_back(r.x, common.maxY(), r.w, r.maxY() - common.maxY());
    if (common.x > r.x)
        pieces.emplace_back(r.x, common.y, common.x - r.x, common.h);
    if (common.maxX() < r.maxX())
        pieces.emplace_back(common.maxX(), common.y, r.maxX() - common.maxX(), common.h);
    return pieces;
}

}

struct ImageAccumulator::Content
{
    PixelRect rect;
    PixelFormat format = PixelFormat::ARGB8;
    int columns = 0;
    int rows = 0;
    std::vector<std::shared_ptr<const Tile>> tiles;  // null: transparent

    PixelRect tileRect(int column, int row) const
    {
        const int x = rect.x + column * kTileSide;
        const int y = rect.y + row * kTileSide;
        return PixelRect(x, y, std::min(kTileSide, rect.maxX() - x), std::min(kTileSide, rect.maxY() - y));
    }

    // Fills out (inside rect) from the tiles.
    void read(const PixelBuffer& out) const
    {
        const int c0 = (out.rect.x - rect.x) / kTileSide;
        const int c1 = (out.rect.maxX() - 1 - rect.x) / kTileSide;
        const int r0 = (out.rect.y - rect.y) / kTileSide;
        const int r1 = (out.rect.maxY() - 1 - rect.y) / kTileSide;
        for (int row = r0; row <= r1; ++row) {
            for (int column = c0; column <= c1; ++column) {
                const PixelRect t = tileRect(column, row);
                const PixelRect part = t.intersected(out.rect);
                const Tile* tile = tiles[std::size_t(row * columns + column)].get();
                const PixelBuffer dst = out.sub(part);
                if (!tile) {
                    dst.clear();
                    continue;
                }
                for (int y = part.y; y < part.maxY(); ++y) {
                    const std::size_t offset = std::size_t(y - t.y) * std::size_t(t.w) + std::size_t(part.x - t.x);
                    if (format == PixelFormat::RGBAf)
                        std::memcpy(dst.row(y), tile->floats.data() + offset * 4, std::size_t(part.w) * 4 * sizeof(float));
                    else
                        readPixels(QImage::Format_ARGB32_Premultiplied,
                                   reinterpret_cast<const uchar*>(tile->bytes.data() + offset), 0, part.w, dst.row(y));
                }
            }
        }
    }
};

// What the parts of one update share. Once the update is wholly in memory the content is
// published here and the update's image is let go: snapshots that still carry the update read
// those tiles instead of rendering it, and no snapshot keeps older snapshots (and their tiles)
// alive through an update's image, however many updates follow one another.
struct UpdateState
{
    std::mutex mutex;  // guards image and settled
    FilterImage image;
    std::shared_ptr<const ImageAccumulator::Content> settled;
};

struct ImageAccumulator::Pending
{
    Pending(std::vector<PixelRect> r, std::shared_ptr<UpdateState> s) : remaining(std::move(r)), state(std::move(s)) {}
    std::vector<PixelRect> remaining;  // not yet in memory
    std::shared_ptr<UpdateState> state;

    // The update's image, or the content it settled into (exactly one of the two is set).
    void read(FilterImage* image, std::shared_ptr<const Content>* settled) const
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        *image = state->image;
        *settled = state->settled;
    }
};

namespace {

// The snapshot's recipe node: the tiles, with the pending update's image over what of it
// remains.
class AccumulatorNode : public ImageNode
{
public:
    AccumulatorNode(std::shared_ptr<const ImageAccumulator::Content> content,
                    std::shared_ptr<const ImageAccumulator::Pending> pending)
        : _content(std::move(content)), _pending(std::move(pending))
    {
        setExtent(_content->rect.toRect());
    }
    void renderInside(const PixelBuffer& out) const override
    {
        FilterImage image;
        std::shared_ptr<const ImageAccumulator::Content> settled;
        if (_pending)
            _pending->read(&image, &settled);
        if (settled) {
            settled->read(out);
            return;
        }
        _content->read(out);
        if (!image)
            return;
        for (const PixelRect& r : _pending->remaining) {
            const PixelRect part = r.intersected(out.rect);
            if (!part.isEmpty())
                image.node()->render(out.sub(part));
        }
    }
    const std::shared_ptr<const ImageAccumulator::Content>& content() const { return _content; }
    bool hasPending() const { return bool(_pending); }

private:
    const std::shared_ptr<const ImageAccumulator::Content> _content;
    const std::shared_ptr<const ImageAccumulator::Pending> _pending;
};

}

std::shared_ptr<const ImageAccumulator::Pending> ImageAccumulator::newPending(const FilterImage& image, const PixelRect& region)
{
    auto state = std::make_shared<UpdateState>();
    state->image = image;
    return std::make_shared<const Pending>(std::vector<PixelRect>{region}, std::move(state));
}

ImageAccumulator::ImageAccumulator(const Rect& extent, PixelFormat format)
    : _format(format), _content(std::make_shared<Content>())
{
    if (IsInfiniteRect(extent) || pixelsInside(extent).isEmpty())
        logFailure(QStringLiteral("an image accumulator needs a finite extent, not %1").arg(StringFromRect(extent)));
    else
        _content->rect = pixelsInside(extent);
    _content->format = format;
    _content->columns = (_content->rect.w + kTileSide - 1) / kTileSide;
    _content->rows = (_content->rect.h + kTileSide - 1) / kTileSide;
    _content->tiles.resize(std::size_t(_content->columns) * std::size_t(_content->rows));
}

ImageAccumulator::~ImageAccumulator() = default;

Rect ImageAccumulator::extent() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _content->rect.toRect();
}

FilterImage ImageAccumulator::image() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    // The snapshot keeps its own copy of the tile list; tiles themselves are shared.
    auto snapshot = std::make_shared<Content>(*_content);
    return FilterImage(std::make_shared<AccumulatorNode>(std::move(snapshot), _pending));
}

void ImageAccumulator::setImage(const FilterImage& image)
{
    std::lock_guard<std::mutex> lock(_mutex);
    // Another accumulator's settled snapshot of the same pixels is adopted without rendering.
    if (const auto* node = dynamic_cast<const AccumulatorNode*>(image.node().get())) {
        if (!node->hasPending() && node->content()->rect == _content->rect && node->content()->format == _format) {
            _content->tiles = node->content()->tiles;
            _pending.reset();
            return;
        }
    }
    std::fill(_content->tiles.begin(), _content->tiles.end(), nullptr);
    _pending.reset();
    if (image && !_content->rect.isEmpty())
        _pending = newPending(image, _content->rect);
}

void ImageAccumulator::setImage(const FilterImage& image, const Rect& dirtyRect)
{
    std::lock_guard<std::mutex> lock(_mutex);
    // One pending update at a time keeps snapshots shallow: settle the earlier one first.
    renderPending(_content->rect);
    const PixelRect dirty = IsInfiniteRect(dirtyRect) ? _content->rect : pixelsCovering(dirtyRect).intersected(_content->rect);
    if (dirty.isEmpty())
        return;
    const FilterImage source = image ? image : FilterImage::emptyImage();
    _pending = newPending(source, dirty);
}

void ImageAccumulator::clear()
{
    std::lock_guard<std::mutex> lock(_mutex);
    std::fill(_content->tiles.begin(), _content->tiles.end(), nullptr);
    _pending.reset();
}

void ImageAccumulator::renderToMemory(const Rect& rect)
{
    std::lock_guard<std::mutex> lock(_mutex);
    renderPending(IsInfiniteRect(rect) ? _content->rect : pixelsCovering(rect).intersected(_content->rect));
}

std::shared_ptr<ImageAccumulator> ImageAccumulator::copy() const
{
    auto result = std::make_shared<ImageAccumulator>(extent(), _format);
    result->shareContentOf(*this);
    return result;
}

void ImageAccumulator::shareContentOf(const ImageAccumulator& other)
{
    if (&other == this)
        return;
    if (other.extent() != extent() || other.format() != _format) {
        logFailure(QStringLiteral("an accumulator of %1 takes the picture of one of %2 without sharing its memory")
                       .arg(StringFromRect(extent()), StringFromRect(other.extent())));
        setImage(other.image());
        return;
    }
    std::scoped_lock lock(_mutex, other._mutex);
    // The tile list is this accumulator's own; the tiles and the pending update are shared.
    // Whichever accumulator settles the update first publishes its tiles to the other.
    _content->tiles = other._content->tiles;
    _pending = other._pending;
}

int ImageAccumulator::tilesSharedWith(const ImageAccumulator& other) const
{
    if (&other == this)
        return filledTileCount();
    std::scoped_lock lock(_mutex, other._mutex);
    if (other._content->tiles.size() != _content->tiles.size())
        return 0;
    int shared = 0;
    for (std::size_t i = 0; i < _content->tiles.size(); ++i)
        shared += _content->tiles[i] && _content->tiles[i] == other._content->tiles[i];
    return shared;
}

int ImageAccumulator::filledTileCount() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return int(std::count_if(_content->tiles.begin(), _content->tiles.end(), [](const auto& t) { return bool(t); }));
}

bool ImageAccumulator::hasPendingUpdates() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return bool(_pending);
}

int64_t ImageAccumulator::renderedPixelCount() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _renderedPixels;
}

void ImageAccumulator::renderPending(const PixelRect& region)
{
    if (!_pending || region.isEmpty())
        return;
    const Pending& pending = *_pending;
    FilterImage image;
    std::shared_ptr<const Content> alreadySettled;
    pending.read(&image, &alreadySettled);
    if (!image) {
        // A copy sharing this update settled it already: its tiles are this update's result
        // over the same content (neither copy changes its tiles before settling the update).
        if (alreadySettled)
            _content->tiles = alreadySettled->tiles;
        _pending.reset();
        return;
    }
    // The tiles to write, each with the parts of it to render.
    struct Job
    {
        int index;
        PixelRect tile;
        std::vector<PixelRect> parts;
    };
    std::vector<Job> jobs;
    Content& content = *_content;
    // Only the tiles under what remains to be rendered are looked at.
    PixelRect reach;
    for (const PixelRect& r : pending.remaining) {
        const PixelRect part = r.intersected(region);
        if (!part.isEmpty())
            reach = reach.isEmpty() ? part
                                    : PixelRect(std::min(reach.x, part.x), std::min(reach.y, part.y),
                                                std::max(reach.maxX(), part.maxX()) - std::min(reach.x, part.x),
                                                std::max(reach.maxY(), part.maxY()) - std::min(reach.y, part.y));
    }
    const int firstColumn = reach.isEmpty() ? 0 : (reach.x - content.rect.x) / kTileSide;
    const int lastColumn = reach.isEmpty() ? -1 : (reach.maxX() - 1 - content.rect.x) / kTileSide;
    const int firstRow = reach.isEmpty() ? 0 : (reach.y - content.rect.y) / kTileSide;
    const int lastRow = reach.isEmpty() ? -1 : (reach.maxY() - 1 - content.rect.y) / kTileSide;
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int column = firstColumn; column <= lastColumn; ++column) {
            const PixelRect t = content.tileRect(column, row);
            Job job{row * content.columns + column, t, {}};
            for (const PixelRect& r : pending.remaining) {
                const PixelRect part = r.intersected(region).intersected(t);
                if (!part.isEmpty())
                    job.parts.push_back(part);
            }
            if (!job.parts.empty())
                jobs.push_back(std::move(job));
        }
    }
    const ImageNode& source = *image.node();
    const PixelFormat format = _format;
    // A dab's few thousand pixels are done sooner here than the pool's threads wake up.
    int64_t pixelsToRender = 0;
    for (const Job& job : jobs)
        for (const PixelRect& part : job.parts)
            pixelsToRender += part.area();
    const int lanes = pixelsToRender < 65536 ? 1 : 0;
    std::vector<std::shared_ptr<const Tile>>& tiles = content.tiles;
    const bool done = RenderEngine::shared().parallelFor(int(jobs.size()), [&](int i) {
        const Job& job = jobs[std::size_t(i)];
        // A tile that a snapshot still reads is copied before it changes.
        auto tile = std::make_shared<Tile>();
        const Tile* old = tiles[std::size_t(job.index)].get();
        const std::size_t pixels = std::size_t(job.tile.area());
        if (format == PixelFormat::RGBAf)
            tile->floats = old ? old->floats : std::vector<float>(pixels * 4, 0.0f);
        else
            tile->bytes = old ? old->bytes : std::vector<uint32_t>(pixels, 0u);
        for (const PixelRect& part : job.parts) {
            ScratchBuffer scratch(part);
            source.render(scratch.buffer());
            for (int y = part.y; y < part.maxY(); ++y) {
                const std::size_t offset = std::size_t(y - job.tile.y) * std::size_t(job.tile.w) + std::size_t(part.x - job.tile.x);
                if (format == PixelFormat::RGBAf)
                    std::memcpy(tile->floats.data() + offset * 4, scratch.buffer().row(y), std::size_t(part.w) * 4 * sizeof(float));
                else
                    writePixels(QImage::Format_ARGB32_Premultiplied, reinterpret_cast<uchar*>(tile->bytes.data() + offset), 0,
                                part.w, scratch.buffer().row(y));
            }
        }
        tiles[std::size_t(job.index)] = std::move(tile);
    }, lanes);
    if (!done)
        return;  // logged; the update stays pending
    for (const Job& job : jobs)
        for (const PixelRect& part : job.parts)
            _renderedPixels += part.area();
    std::vector<PixelRect> remaining;
    for (const PixelRect& r : pending.remaining)
        for (const PixelRect& piece : subtract(r, region))
            remaining.push_back(piece);
    if (remaining.empty()) {
        const auto settled = std::make_shared<const Content>(*_content);
        {
            std::lock_guard<std::mutex> lock(pending.state->mutex);
            pending.state->settled = settled;
            pending.state->image = FilterImage();
        }
        _pending.reset();
    } else {
        _pending = std::make_shared<const Pending>(std::move(remaining), pending.state);
    }
}
