/*
 * Keeps a list of drag segments and plays them into an 8-bit accumulator that starts as a copy of
 * the input. A segment added at the end is painted straight over the accumulated picture; a
 * removal, or an insertion lower down, sets a pending flag and leaves one deferred replay to
 * rebuild the picture from the input. Both routes meet in _paintWithData, which copies the reached
 * pixels to floats, runs the steps there and writes them back. The accumulator exists only while
 * the input has a finite extent with whole pixels in it; without it the input is shown.
 */
#include "Nixel/IFElementSmudge.h"

#include "Nixel/IFDocument.h"
#include "Nixel/IFElementSmudgeEditor.h"
#include "Nixel/IFLayer.h"
#include "Nixel/IFLayerView.h"
#include "Nixel/IFToolSmudge.h"
#include "Platform/Coding/ClassRegistry.h"
#include "Platform/Coding/Coder.h"
#include "Platform/Core/Log.h"
#include "Platform/Imaging/FloatBitmap.h"
#include "Platform/Imaging/ImageAccumulator.h"
#include "Platform/Imaging/PixelBuffer.h"
#include "Platform/Imaging/RenderContext.h"
#include "Platform/Runtime/UndoManager.h"
#include "Platform/Threads/DelayedPerform.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

REGISTER_CODING_CLASS(IFElementSmudge);

// Names both the coded list and the change notices, so another value would no longer find the
// segments in saved documents.
const QString IFElementSmudge::kDataKey = u"data"_s;

namespace {

const QString kOutputImageKey = u"outputImage"_s;
// Scheduling and cancelling must use the same name, or reapply could not withdraw the request it
// makes needless.
const QString kReapplyAction = u"reapply"_s;

// Halves go up, also below zero: 2.5 becomes 3 and -2.5 becomes -2, so a brush keeps its rounding
// across the origin.
Point rounded(Point p)
{
    return Point(std::floor(p.x + 0.5f), std::floor(p.y + 0.5f));
}

// What an 8-bit premultiplied pixel keeps of a value: clamped, colour no more than the
// opacity, to the nearest 1/255.
inline float stored(float v)
{
    // For example 0.5 gives floor(127.5 + 0.5) = 128, kept as 128/255.
    return std::floor(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f) * (1.0f / 255.0f);
}

// A part of the picture in memory, premultiplied RGBA floats, rows from the bottom up (image
// coordinates).
struct Region
{
    PixelRect rect;
    std::vector<float> pixels;

    // The caller must have checked contains: a point outside rect gives an address outside the row
    // or the buffer.
    float* at(int x, int y) { return pixels.data() + (std::size_t(y - rect.y) * std::size_t(rect.w) + std::size_t(x - rect.x)) * 4; }
    bool contains(int x, int y) const { return x >= rect.x && y >= rect.y && x < rect.maxX() && y < rect.maxY(); }

    static Region read(const FilterImage& image, const PixelRect& rect)
    {
        Region region{rect, std::vector<float>(std::size_t(rect.area()) * 4, 0.0f)};
        const FloatBitmap bitmap = RenderContext().createFloatBitmap(image, rect.toRect());
        if (bitmap.width() != rect.w || bitmap.height() != rect.h)
            return region;
        // Bitmap rows run from the top down, so they are turned over: with y = 10 and h = 4, row 0
        // lands at y = 13 and row 3 at y = 10.
        for (int row = 0; row < rect.h; ++row)
            std::copy_n(bitmap.pixel(0, row), std::size_t(rect.w) * 4, region.at(rect.x, rect.maxY() - 1 - row));
        return region;
    }
    FilterImage image() const
    {
        FloatBitmap bitmap(rect.w, rect.h);
        for (int row = 0; row < rect.h; ++row)
            std::copy_n(pixels.data() + std::size_t(rect.maxY() - 1 - row - rect.y) * std::size_t(rect.w) * 4,
                        std::size_t(rect.w) * 4, bitmap.pixel(0, row));
        return FilterImage::imageWithFloatBitmap(std::move(bitmap), Point(float(rect.x), float(rect.y)));
    }
};

// One step: the square of side s around the rounded f, weighted by a soft round brush of
// strength r (centred on the rounded f, fading to nothing at radius s / 2), laid over the
// same square around the rounded t. The patch is read before anything is written, as a
// picture taken of the memory would be.
void smudgeStep(Region& region, std::vector<float>& patch, Point f, Point t, float s, float r)
{
    const Point fr = rounded(f), tr = rounded(t);
    // Both centres are whole numbers, so the two squares round outwards alike, have one size, and
    // differ by a whole pixel offset.
    const Rect source = IntegralRect(Rect(fr.x - s / 2, fr.y - s / 2, s, s));
    const Rect destination = IntegralRect(Rect(tr.x - s / 2, tr.y - s / 2, s, s));
    if (source.size.width <= 0 || destination.size.width <= 0)
        return;
    const int w = int(destination.size.width), h = int(destination.size.height);
    const int x0 = int(destination.origin.x), y0 = int(destination.origin.y);
    const int dx = x0 - int(source.origin.x), dy = y0 - int(source.origin.y);
    // Patch pixels whose source lies outside the region stay fully transparent; with p[3] at 0
    // they leave the destination as it was.
    patch.assign(std::size_t(w) * std::size_t(h) * 4, 0.0f);
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            if (region.contains(x - dx, y - dy))
                std::copy_n(region.at(x - dx, y - dy), 4, patch.data() + (std::size_t(y - y0) * std::size_t(w) + std::size_t(x - x0)) * 4);
    const float radius = s / 2;
    for (int y = y0; y < y0 + h; ++y) {
        const float cy = float(y) + 0.5f - fr.y;
        for (int x = x0; x < x0 + w; ++x) {
            if (!region.contains(x, y))
                continue;
            const float cx = float(x) + 0.5f - fr.x;
            // The weight falls in a straight line: with s = 16 and r = 0.75, a pixel 4 from the
            // centre has reach 0.5 and a = 0.375.
            const float reach = radius > 0 ? std::clamp(std::sqrt(cx * cx + cy * cy) / radius, 0.0f, 1.0f) : 1.0f;
            const float a = r * (1.0f - reach);
            if (a <= 0)
                continue;
            const float* p = patch.data() + (std::size_t(y - y0) * std::size_t(w) + std::size_t(x - x0)) * 4;
            float* d = region.at(x, y);
            // Source-over for premultiplied colour: an opaque patch pixel with a = 0.25 keeps 0.75
            // of what was there.
            const float keep = 1.0f - p[3] * a;
            const float alpha = stored(p[3] * a + d[3] * keep);
            // Colour and opacity are rounded separately, so colour is capped again by the rounded
            // opacity to stay validly premultiplied.
            for (int k = 0; k < 3; ++k)
                d[k] = std::min(stored(p[k] * a + d[k] * keep), alpha);
            d[3] = alpha;
        }
    }
}

}  // namespace

IFElementSmudge::IFElementSmudge(IFTool* tool) : IFElement(tool)
{
    setEditor(std::make_shared<IFElementSmudgeEditor>(this));
}

// Null entries are dropped here and refused on insertion, so the loops over _data can dereference
// each segment unchecked. Nothing is painted until an input arrives.
IFElementSmudge::IFElementSmudge(Coder& coder) : IFElement(coder)
{
    for (const auto& segment : coder.decodeObjectsForKey<IFSmudgeDataElement>(kDataKey))
        if (segment)
            _data.push_back(segment);
    setEditor(std::make_shared<IFElementSmudgeEditor>(this));
}

IFElementSmudge::~IFElementSmudge()
{
    clean();
}

// The deferred replay holds a bare pointer to this element, so it must be cancelled before the
// element goes away; the destructor calls this for that reason.
void IFElementSmudge::clean()
{
    if (isClean())
        return;
    DelayedPerform::cancelPreviousPerformRequests(this);
    _changesPending = false;
    IFElement::clean();
}

void IFElementSmudge::encodeWithCoder(Coder& coder) const
{
    IFElement::encodeWithCoder(coder);
    coder.encodeObjects(_data, kDataKey);
}

// ============================================================================================
// Pictures
// ============================================================================================

void IFElementSmudge::setInputImage(const FilterImage& image)
{
    if (!image || image == inputImage())
        return;
    willChangeValueForKey(kOutputImageKey);
    // The base must hold the new picture before reapply runs, because reapply copies inputImage()
    // into the accumulator.
    IFElement::setInputImage(image);
    const Rect extent = image.extent();
    if (IsInfiniteRect(extent) || pixelsInside(extent).isEmpty()) {
        logFailure(u"%1: a picture of extent %2 cannot be smudged; it is shown as it is"_s.arg(description(), StringFromRect(extent)));
        _result.reset();
    } else {
        // The accumulator is kept while the whole-pixel extent is the same; reapply overwrites its
        // contents in either case.
        if (!_result || _result->extent() != pixelsInside(extent).toRect())
            _result = std::make_shared<ImageAccumulator>(extent, PixelFormat::ARGB8);
        reapply();
    }
    didChangeValueForKey(kOutputImageKey);
}

// Without an accumulator _outputImage may still be that of an earlier input, so the input is
// returned instead.
FilterImage IFElementSmudge::outputImage() const
{
    if (isDisabled() || !_result)
        return inputImage();
    return _outputImage;
}

// ============================================================================================
// Segments
// ============================================================================================

std::shared_ptr<IFSmudgeDataElement> IFElementSmudge::objectInDataAtIndex(qsizetype index) const
{
    return index >= 0 && index < countOfData() ? _data[size_t(index)] : nullptr;
}

void IFElementSmudge::insertObjectInDataAtIndex(const std::shared_ptr<IFSmudgeDataElement>& segment, qsizetype index)
{
    if (!segment || index < 0 || index > countOfData()) {
        logFailure(u"%1: no smudge inserted at %2 of %3"_s.arg(description()).arg(index).arg(_data.size()));
        return;
    }
    if (UndoManager* undo = layer() ? layer()->undoManager() : nullptr) {
        // The weak reference lets an undo action outlive the element: it then does nothing.
        // Undoing calls the opposite method, which registers its own inverse.
        const std::weak_ptr<IFElementSmudge> self = std::static_pointer_cast<IFElementSmudge>(weak_from_this().lock());
        undo->registerUndo(this, [self, index] {
            if (const auto e = self.lock())
                e->removeObjectFromDataAtIndex(index);
        });
    }
    // The picture must show every earlier segment before this one goes over it.
    if (_changesPending)
        reapply();
    willChange(KeyValueChange::Insertion, {int(index)}, kDataKey);
    _data.insert(_data.begin() + index, segment);
    didChange(KeyValueChange::Insertion, {int(index)}, kDataKey);
    // At the end only the new segment needs painting, as the picture already shows those before
    // it. Inserting at 1 among three puts it under two others, so all four are replayed.
    if (index + 1 == countOfData()) {
        willChangeValueForKey(kOutputImageKey);
        _paintWithData(*segment, true);
        didChangeValueForKey(kOutputImageKey);
    } else {
        // A segment under later ones: they are played again over it.
        _scheduleReapply();
    }
}

void IFElementSmudge::removeObjectFromDataAtIndex(qsizetype index)
{
    if (index < 0 || index >= countOfData()) {
        logFailure(u"%1: no smudge removed at %2 of %3"_s.arg(description()).arg(index).arg(_data.size()));
        return;
    }
    // The undo action shares ownership of the segment, which keeps it alive after it leaves the
    // list.
    const std::shared_ptr<IFSmudgeDataElement> segment = _data[size_t(index)];
    if (UndoManager* undo = layer() ? layer()->undoManager() : nullptr) {
        const std::weak_ptr<IFElementSmudge> self = std::static_pointer_cast<IFElementSmudge>(weak_from_this().lock());
        undo->registerUndo(this, [self, segment, index] {
            if (const auto e = self.lock())
                e->insertObjectInDataAtIndex(segment, index);
        });
    }
    willChange(KeyValueChange::Removal, {int(index)}, kDataKey);
    _data.erase(_data.begin() + index);
    didChange(KeyValueChange::Removal, {int(index)}, kDataKey);
    _scheduleReapply();
}

// The flag folds repeated calls into one request: ten removals in one pass cost a single replay.
// It stays set until reapply or clean clears it.
void IFElementSmudge::_scheduleReapply()
{
    if (_changesPending)
        return;
    _changesPending = true;
    DelayedPerform::performAfterDelay(this, kReapplyAction, QVariant(), 0, [this] { reapply(); });
}

void IFElementSmudge::paintFrom(Point from, float fromPressure, Point to, float toPressure)
{
    auto* tool = qobject_cast<IFToolSmudge*>(this->tool());
    const float zoom = layer() ? layer()->zoomFactor() : 1.0f;
    // Dividing by the zoom keeps the brush the same size on screen: 30 at zoom 2 covers 15 units
    // of the picture. A zoom of zero or less counts as 1.
    const float size = (tool ? tool->size() : 15.0f) / (zoom > 0 ? zoom : 1.0f);
    const float rate = tool ? tool->rate() : 0.75f;
    insertObjectInDataAtIndex(IFSmudgeDataElement::smudgeDataElementFrom(from, to, size, rate, fromPressure, toPressure),
                              countOfData());
}

void IFElementSmudge::reapply()
{
    // A direct call also withdraws the deferred one, so the work isn't done twice. The flag is
    // cleared before the early return, or later requests would be ignored for good.
    DelayedPerform::cancelPreviousPerformRequests(this, kReapplyAction, QVariant());
    _changesPending = false;
    if (!_result)
        return;
    willChangeValueForKey(kOutputImageKey);
    ++_reapplyCount;
    _result->setImage(inputImage());
    // Set before the loop because an empty list, or one whose segments all paint nothing, would
    // otherwise leave the old picture showing.
    _outputImage = _result->image();
    for (const auto& segment : _data)
        _paintWithData(*segment, false);
    didChangeValueForKey(kOutputImageKey);
}

// From (0, 0) to (3, 4) makes 5 steps; to (1, 1) the distance 1.41 makes 2. A distance that isn't
// finite gives 0, so nothing is painted.
int IFElementSmudge::stepCount(Point from, Point to)
{
    const Point a = rounded(from), b = rounded(to);
    const float distance = std::hypot(b.x - a.x, b.y - a.y);
    return std::isfinite(distance) ? int(std::ceil(distance)) : 0;
}

void IFElementSmudge::_paintWithData(const IFSmudgeDataElement& segment, bool display)
{
    if (!_result)
        return;
    const Point a = rounded(segment.from()), b = rounded(segment.to());
    const int n = stepCount(a, b);
    const float size = segment.size();
    if (n <= 0 || !(size > 0) || !std::isfinite(size))
        return;
    // Everything the steps read or write, within the picture.
    const float reach = size / 2 + 1;
    const Rect around(std::min(a.x, b.x) - reach, std::min(a.y, b.y) - reach, std::abs(b.x - a.x) + 2 * reach,
                      std::abs(b.y - a.y) + 2 * reach);
    // Clipping to the picture bounds the memory read, however far outside the drag goes; a segment
    // wholly outside ends at the next test.
    const PixelRect region = pixelsCovering(around).intersected(pixelsInside(_result->extent()));
    if (region.isEmpty())
        return;
    Region pixels = Region::read(_result->image(), region);
    std::vector<float> patch;
    Point previous = a;
    // Starts at 1 because each step copies from the previous point. Steps work on the pixels the
    // last one left, which carries colour along the drag, so they can't be reordered.
    for (int i = 1; i <= n; ++i) {
        const float t = float(i) / float(n);
        const Point next(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
        // Pressure runs evenly between the ends: from 0.2 to 1.0 at rate 0.5, the middle step has
        // strength 0.6 * 0.5 = 0.3.
        const float strength = (segment.fromPressure() + (segment.toPressure() - segment.fromPressure()) * t) * segment.rate();
        smudgeStep(pixels, patch, previous, next, size, strength);
        previous = next;
    }
    _result->setImage(pixels.image(), region.toRect());
    _outputImage = _result->image();
    if (!display || !layer())
        return;
    if (IFDocument* document = layer()->document())
        if (IFLayerView* view = document->layerView()) {
            // The view gets the area relative to the input's origin: with origin (10, 20), a
            // region at (30, 50) is passed as (20, 30).
            const Point origin = layer()->inputImage().extent().origin;
            view->setNeedsDisplayInRect(OffsetRect(region.toRect(), -origin.x, -origin.y));
        }
}
