/*
 * Cuts an image down to what a mask lets through. The mask is built from the layer's elements and
 * from hand painting kept in an accumulator: element masks are stacked over black and softened,
 * the paint is laid over them, and the result becomes the alpha that the input is multiplied by.
 * The output is built on demand and cached under a key of everything it depends on, so code that
 * changes paint in place must raise the paint generation. A stroke calls preparePaintImageUndo
 * first and updatePaintImage for each piece, and data and setData store the paint as a PNG with
 * its extent.
 */
#include "Nixel/IFMaskLayer.h"

#include "Foundation/DWImageAccumulator.h"
#include "Nixel/IFDocument.h"
#include "Nixel/IFElement.h"
#include "Nixel/IFLayerView.h"
#include "Nixel/IFToolMaskShape.h"
#include "Nixel/IFToolPaint.h"
#include "Nixel/NixelMode.h"
#include "Platform/Coding/ClassRegistry.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/Numbers.h"
#include "Platform/Drawing/Color.h"
#include "Platform/Imaging/Filter.h"
#include "Platform/Imaging/FilterAttributes.h"
#include "Platform/Imaging/PixelBuffer.h"
#include "Platform/Imaging/RenderContext.h"
#include "Platform/Runtime/UndoManager.h"

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>

#include <cmath>

using namespace Qt::StringLiterals;

REGISTER_OBJECT_TYPE(IFMaskLayer);

// These strings are the layer's name and its keys in the saved map, so changing one makes setData
// miss what earlier documents hold.
const QString IFMaskLayer::kName = QStringLiteral("layerMask");
const QString IFMaskLayer::kPaintKey = QStringLiteral("paint");
const QString IFMaskLayer::kExtentKey = QStringLiteral("extent");

namespace {

const QString kOutputImageKey = u"outputImage"_s;
const QString kImageAccumulatorKey = u"imageAccumulator"_s;

// Stored extents are outside input: "{{x, y}, {w, h}}" with whole, finite numbers and a size
// of at least one pixel, or nothing.
std::optional<Rect> strictRectFromString(const QString& text)
{
    // Each group excludes commas and braces and the lazy match leaves out surrounding blanks, so
    // "{{0, 0}, {640, 480}}" gives 0, 0, 640 and 480. Whether a group is a number is left to
    // parseNumber.
    static const QRegularExpression form(
        uR"(^\s*\{\s*\{\s*([^,{}]+?)\s*,\s*([^,{}]+?)\s*\}\s*,\s*\{\s*([^,{}]+?)\s*,\s*([^,{}]+?)\s*\}\s*\}\s*$)"_s);
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    double v[4];
    for (int i = 0; i < 4; ++i) {
        // Group 0 is the whole match, hence i + 1.
        const std::optional<double> number = parseNumber(match.capturedView(i + 1));
        // The limit comes before the casts: whole numbers up to 1e7 lie below 2^24, so a float
        // holds them exactly and they fit an int. An infinity fails the limit, and a NaN fails the
        // floor test because it differs even from itself.
        if (!number || std::abs(*number) > 1e7 || std::floor(*number) != *number)
            return std::nullopt;
        v[i] = *number;
    }
    if (v[2] < 1 || v[3] < 1)
        return std::nullopt;
    return Rect(float(v[0]), float(v[1]), float(v[2]), float(v[3]));
}

FilterImage croppedIfInfinite(const FilterImage& image, const Rect& extent)
{
    return image.isInfinite() ? image.imageByCroppingToRect(extent) : image;
}

}  // namespace

IFMaskLayer::IFMaskLayer() : IFLayer(kName)
{
    // The tools' panels are registered before any tool is made.
    NixelMode::startUp();
    setToolsShouldCreateElementWhenSelected(true);
    // The magic mask and the chroma key tools come first when they are there.
    addTool(std::make_shared<IFToolMaskShape>(u"toolShape"_s, this));
    auto paint = std::make_shared<IFToolPaint>(u"toolPaint"_s, this);
    paint->setDisplayName(u"toolPaintMask"_s);
    // Black in the mask hides the picture and white shows it, so the two tools are the same class
    // with opposite colours: the brush takes away, the eraser brings back.
    paint->setColor(Color::blackColor());
    addTool(paint);
    auto eraser = std::make_shared<IFToolPaint>(u"toolEraser"_s, this);
    eraser->setDisplayName(u"toolEraserMask"_s);
    eraser->setColor(Color::whiteColor());
    addTool(eraser);

    // These three filters are made once and reused by each _makeOutputImage, which sets their
    // inputs, takes the output and clears the inputs again.
    _blurFilter = Filter::filterWithName(u"CIGaussianBlur"_s);
    _blurFilter->setValueForKey(1.0, u"inputRadius"_s);
    _maskFilter = Filter::filterWithName(u"CIMaskToAlpha"_s);
    // Keeps the input by the mask's alpha (multiplying its every channel by it).
    _composeFilter = Filter::filterWithName(u"CIBlendWithMask"_s);
}

IFMaskLayer::~IFMaskLayer()
{
    // Inside a destructor this runs this class's own clean. If the layer was cleaned earlier, the
    // isClean test makes it a no-op.
    clean();
}

void IFMaskLayer::clean()
{
    if (isClean())
        return;
    IFLayer::clean();
    _imageAccumulator.reset();
    _cachedOutput = FilterImage();
    _cachedKey = OutputKey();
}

// Swaps the whole accumulator and announces it. The generation rises as well because the output
// key holds only a raw pointer, and a new accumulator may be allocated at the address of a freed
// one.
void IFMaskLayer::setImageAccumulator(const std::shared_ptr<DWImageAccumulator>& accumulator)
{
    if (accumulator == _imageAccumulator)
        return;
    PropertyChange change(this, kImageAccumulatorKey);
    _imageAccumulator = accumulator;
    ++_paintGeneration;
}

// Paint alone makes the layer non-empty, even with no elements.
bool IFMaskLayer::isEmpty() const
{
    return IFLayer::isEmpty() && !_imageAccumulator;
}

// Ties isEmpty to the accumulator, so observers hear of it when the first stroke creates the paint
// or a reset drops it. The direct swap in preparePaintImageUndo needs no such notice, since it
// replaces one non-null accumulator with another.
QStringList IFMaskLayer::keyPathsForValuesAffectingValueForKey(const QString& key) const
{
    if (key == u"isEmpty"_s)
        return {kImageAccumulatorKey};
    return IFLayer::keyPathsForValuesAffectingValueForKey(key);
}

// ============================================================================================
// The chain
// ============================================================================================

void IFMaskLayer::_updateElementsChainInputImage()
{
    const FilterImage input = inputImage();
    const Rect extent = input.extent();
    // Origin and size both count: paint kept for 640 x 480 is moved to a new accumulator when the
    // input becomes 800 x 600, and also when the input only shifts. This registers no undo step.
    if (_imageAccumulator && input && !IsInfiniteRect(extent) && !pixelsInside(extent).isEmpty()
        && _imageAccumulator->extent() != pixelsInside(extent).toRect()) {
        // The painted mask follows a picture of another size, keeping what was painted where
        // it was.
        auto resized = DWImageAccumulator::imageAccumulatorWithExtent(extent, PixelFormat::ARGB8);
        resized->setImage(_imageAccumulator->image());
        setImageAccumulator(resized);
    }
    if (elements().empty())
        return;
    willChangeValueForKey(kOutputImageKey);
    // Copied: an element's change may reach back into the list while it runs.
    const std::vector<std::shared_ptr<IFElement>> list = elements();
    for (const auto& element : list) {
        const FilterImage given = element->wantsInfiniteInput() ? input : croppedIfInfinite(input, extent);
        // Elements that already hold this input are left alone, so they are not made to react to a
        // change that did not happen.
        if (element->inputImage() != given)
            element->setInputImage(given);
    }
    didChangeValueForKey(kOutputImageKey);
}

// Announcing is enough here: the next outputImage call compares the elements' present masks with
// the cached key and rebuilds if one differs.
void IFMaskLayer::_updateElementsChainInputImageFromElement(IFElement*)
{
    // One element's mask feeds no other element.
    willChangeValueForKey(kOutputImageKey);
    didChangeValueForKey(kOutputImageKey);
}

// Collects what _makeOutputImage reads. A disabled element is entered as a null mask, which
// matches the building step, where disabled elements and null masks are both skipped. The
// generation stands for paint changed in place, which leaves the pointer the same.
IFMaskLayer::OutputKey IFMaskLayer::_outputKey() const
{
    OutputKey key;
    key.input = inputImage();
    for (const auto& element : elements())
        key.masks.push_back(element->isDisabled() ? FilterImage() : element->outputImage());
    key.accumulator = _imageAccumulator.get();
    key.paintGeneration = _paintGeneration;
    key.toDisk = document() && document()->renderToDisk();
    return key;
}

FilterImage IFMaskLayer::outputImage() const
{
    OutputKey key = _outputKey();
    if (!_hasCachedOutput || !(key == _cachedKey)) {
        _cachedKey = std::move(key);
        _cachedOutput = _makeOutputImage();
        _hasCachedOutput = true;
    }
    return _cachedOutput;
}

FilterImage IFMaskLayer::_makeOutputImage() const
{
    const FilterImage input = inputImage();
    if (!input)
        return input;
    const Rect extent = input.extent();
    // Opaque black is the base under the first element mask, so whatever no element covers is
    // hidden. With one element showing the left half, the right half stays black and drops out of
    // the picture.
    const FilterImage black = FilterImage::imageWithColor(FilterColor(0, 0, 0, 1)).imageByCroppingToRect(extent);
    FilterImage unionMask;
    for (const auto& element : elements()) {
        if (element->isDisabled())
            continue;
        // An element with nothing to show yet (a magic mask before it is computed) removes
        // nothing rather than everything.
        const FilterImage mask = element->outputImage();
        if (!mask)
            continue;
        // Each mask goes over those before it, so list order decides where they overlap. unionMask
        // stays null when every element was skipped, and then only the paint, if there is any,
        // shapes the result.
        unionMask = mask.imageByCompositingOverImage(unionMask ? unionMask : black);
    }
    FilterImage painted;
    if (_imageAccumulator) {
        if (document() && document()->renderToDisk())
            painted = _imageAccumulator->forceRenderingToMemory();
        else
            painted = _imageAccumulator->image();
    }
    FilterImage mask;
    if (unionMask) {
        // The union's edge pixels are repeated beyond the picture before it is softened, so that
        // the softening does not fade the photo's own border.
        const FilterImage clamped = croppedIfInfinite(unionMask, extent).imageByClampingToExtent();
        _blurFilter->setValueForKey(QVariant::fromValue(clamped), kCIInputImageKey);
        // Clamping made the image endless, so the blurred result is cut back to the picture. The
        // output has to be taken before the input is cleared on the next line.
        const FilterImage blurred = _blurFilter->outputImage().imageByCroppingToRect(extent);
        _blurFilter->setValueForKey(QVariant(), kCIInputImageKey);
        // The paint is laid on after the blur, so strokes keep their own edges and override the
        // elements: white paint shows what an element hid.
        mask = painted ? painted.imageByCompositingOverImage(blurred) : blurred;
    } else if (painted) {
        // Without element masks the base is white, so the whole picture shows except where black
        // was painted.
        const FilterImage white = FilterImage::imageWithColor(FilterColor(1, 1, 1, 1)).imageByCroppingToRect(extent);
        mask = painted.imageByCompositingOverImage(white);
    } else {
        return croppedIfInfinite(input, extent);
    }
    _maskFilter->setValueForKey(QVariant::fromValue(mask), kCIInputImageKey);
    const FilterImage alpha = _maskFilter->outputImage();
    _maskFilter->setValueForKey(QVariant(), kCIInputImageKey);
    _composeFilter->setValueForKey(QVariant::fromValue(input), kCIInputImageKey);
    _composeFilter->setValueForKey(QVariant::fromValue(alpha), u"inputMaskImage"_s);
    const FilterImage output = _composeFilter->outputImage();
    // The filters keep no pictures alive between uses.
    _composeFilter->setValueForKey(QVariant(), kCIInputImageKey);
    _composeFilter->setValueForKey(QVariant(), u"inputMaskImage"_s);
    return output.imageByCroppingToRect(extent);
}

// ============================================================================================
// Painting and its undo
// ============================================================================================

void IFMaskLayer::updatePaintImage(const FilterImage& image, const Rect& rect)
{
    // The first stroke creates the accumulator and needs a finite input holding at least one whole
    // pixel; otherwise the stroke is dropped.
    const Rect extent = inputImage().extent();
    if (!_imageAccumulator) {
        if (!inputImage() || IsInfiniteRect(extent) || pixelsInside(extent).isEmpty())
            return;
        setImageAccumulator(DWImageAccumulator::imageAccumulatorWithExtent(extent, PixelFormat::ARGB8));
    }
    _imageAccumulator->updateImage(image, rect);
    // updateImage writes into the same accumulator, bypassing the setter, so without this step
    // outputImage would keep returning the picture from before the stroke.
    ++_paintGeneration;
    // The view counts from the picture's bottom-left corner while rect is in the input's space.
    // With an input origin of (10, 20), a rect at (30, 50) is redrawn at (20, 30).
    if (IFDocument* doc = document())
        if (IFLayerView* view = doc->layerView())
            view->setNeedsDisplayInRect(OffsetRect(rect, -extent.origin.x, -extent.origin.y));
}

// Must run before a stroke's first updatePaintImage, which would otherwise write into the very
// accumulator undo is to restore. With no paint yet, before is null and undo removes the paint
// altogether.
void IFMaskLayer::preparePaintImageUndo()
{
    // The mask before the stroke is what undo restores; the stroke goes on on a copy that
    // shares the untouched memory with it.
    const std::shared_ptr<DWImageAccumulator> before = _imageAccumulator;
    if (UndoManager* undo = undoManager()) {
        // Held weakly, so the undo stack does not keep the layer alive; once the layer is gone the
        // step does nothing.
        const std::weak_ptr<IFMaskLayer> layer = std::static_pointer_cast<IFMaskLayer>(weak_from_this().lock());
        undo->registerUndo(this, [layer, before] {
            if (const auto l = layer.lock())
                l->_changeImageAccumulator(before);
        });
    }
    if (before) {
        _imageAccumulator = before->copy();
        ++_paintGeneration;
    }
}

// Registers the opposite change before swapping, with the accumulator in use until now. Running
// that step comes back here and registers its own opposite, which lets the paint go back and forth
// between the two states.
void IFMaskLayer::_changeImageAccumulator(const std::shared_ptr<DWImageAccumulator>& accumulator)
{
    willChangeValueForKey(kOutputImageKey);
    const std::shared_ptr<DWImageAccumulator> current = _imageAccumulator;
    if (UndoManager* undo = undoManager()) {
        const std::weak_ptr<IFMaskLayer> layer = std::static_pointer_cast<IFMaskLayer>(weak_from_this().lock());
        undo->registerUndo(this, [layer, current] {
            if (const auto l = layer.lock())
                l->_changeImageAccumulator(current);
        });
    }
    setImageAccumulator(accumulator);
    didChangeValueForKey(kOutputImageKey);
}

void IFMaskLayer::resetPaintImage()
{
    // Tested first so that resetting an unpainted layer leaves no undo step.
    if (_imageAccumulator)
        _changeImageAccumulator(nullptr);
}

// ============================================================================================
// Persistence
// ============================================================================================

QVariantMap IFMaskLayer::data() const
{
    QVariantMap result = IFLayer::data();
    if (!_imageAccumulator)
        return result;
    const Rect extent = _imageAccumulator->extent();
    // ARGB32 holds colour not multiplied by alpha, which is also how PNG stores it.
    const QImage picture = RenderContext().createImage(_imageAccumulator->image(), extent, QImage::Format_ARGB32);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (picture.isNull() || !picture.save(&buffer, "PNG")) {
        logFailure(u"%1: the painted mask could not be written as PNG; it is not saved"_s.arg(description()));
        return result;
    }
    // Paint and extent go in together, after the PNG succeeded, so a failed write leaves neither
    // key and the rest of the layer is still saved.
    result.insert(kPaintKey, png);
    result.insert(kExtentKey, StringFromRect(extent));
    return result;
}

void IFMaskLayer::setData(const QVariantMap& data)
{
    IFLayer::setData(data);
    if (!data.contains(kPaintKey))
        return;
    const QString extentText = data.value(kExtentKey).toString();
    const std::optional<Rect> extent = strictRectFromString(extentText);
    if (!extent) {
        logFailure(u"%1: the painted mask's extent \"%2\" does not read; the layer opens without it"_s.arg(description(),
                                                                                                         extentText));
        return;
    }
    const QImage picture = QImage::fromData(data.value(kPaintKey).toByteArray(), "PNG");
    // The pixel size must agree with the stored extent: an extent of 640 x 480 with a PNG of 320 x
    // 240 is refused, as the paint would not cover the area it claims.
    if (picture.isNull() || picture.width() != int(extent->size.width) || picture.height() != int(extent->size.height)) {
        logFailure(u"%1: the painted mask is not a PNG of %2 x %3 pixels; the layer opens without it"_s.arg(description())
                       .arg(int(extent->size.width))
                       .arg(int(extent->size.height)));
        return;
    }
    auto accumulator = DWImageAccumulator::imageAccumulatorWithExtent(*extent, PixelFormat::ARGB8);
    // The PNG knows only its size, so the stored origin puts the paint back where it was.
    accumulator->setImage(FilterImage::imageWithQImage(picture, extent->origin));
    willChangeValueForKey(kOutputImageKey);
    // Uses the plain setter, not _changeImageAccumulator, so that loading registers no undo step.
    // The surrounding calls announce the output, which the setter does not do itself.
    setImageAccumulator(accumulator);
    didChangeValueForKey(kOutputImageKey);
}
