/*
 * Builds a filtered version of a picture by passing it through a chain of engine filters: the
 * fixed adjustments, the overridable look, then inversion, tint and flips. The filter objects are
 * made on first use and kept in the resource, so a whole chain is set up under one lock to keep
 * calls from mixing their values. Settings passed to filteredImage stay with that call; the stored
 * ones are read only by the overload without settings and by the accessors.
 */
#include "Styles/ImageFilterResource.h"

#include "Platform/Core/Numbers.h"
#include "Platform/Imaging/Filter.h"
#include "Platform/Imaging/FilterAttributes.h"

#include <QStringList>

namespace {

const QString kColorControlsName = QStringLiteral("CIColorControls");
const QString kSharpenLuminanceName = QStringLiteral("CISharpenLuminance");
const QString kExposureAdjustName = QStringLiteral("CIExposureAdjust");
const QString kColorInvertName = QStringLiteral("CIColorInvert");
const QString kColorMonochromeName = QStringLiteral("CIColorMonochrome");
const QString kAffineTransformName = QStringLiteral("CIAffineTransform");

// The style's exposure at which a picture keeps its light.
constexpr float kNeutralExposure = 0.5f;

// The filter in the slot, made and given its defaults the first time.
Filter* filterInSlot(std::shared_ptr<Filter>& slot, const QString& name)
{
    // When the engine lacks the filter the slot stays empty, so the lookup is tried again on the
    // next call. Defaults are set once only: parameters from an earlier call stay in the filter,
    // so the stages set the values they depend on every time.
    if (!slot) {
        slot = Filter::filterWithName(name);  // logs when the engine lacks it
        if (slot)
            slot->setDefaults();
    }
    return slot.get();
}

// The filter's output for the input; the input itself when there is no filter.
FilterImage outputOf(Filter* filter, const FilterImage& input)
{
    // A filter the engine lacks drops out of the chain and the picture goes on to the next step
    // unchanged.
    if (!filter)
        return input;
    // Parameters must be set before this function is called, since the output is taken straight
    // after the input is put in.
    filter->setValueForKey(QVariant::fromValue(input), kCIInputImageKey);
    return filter->outputImage();
}

void setNumber(Filter* filter, double value, const QString& key)
{
    if (filter)
        filter->setValueForKey(value, key);
}

} // namespace

// Sets only the three values whose neutral is not 0. Settings left as constructed are not neutral:
// their exposure of 0 darkens by half a stop.
ImageFilterSettings ImageFilterSettings::neutral()
{
    ImageFilterSettings s;
    s.saturation = 1;
    s.contrast = 1;
    s.exposure = kNeutralExposure;
    return s;
}

// Judges the values alone, by exact comparison, and any tint colour counts as a change. A look
// added by a subclass is not considered, and filteredImage does not consult this.
bool ImageFilterSettings::isNeutral() const
{
    return !flipped && !horizontallyFlipped && !invert && !color && brightness == 0
        && exposure == kNeutralExposure && sharpness == 0 && saturation == 1 && contrast == 1;
}

ImageFilterResource::ImageFilterResource() = default;

ImageFilterResource::~ImageFilterResource() = default;

FilterImage ImageFilterResource::filteredImage(const FilterImage& image, const ImageFilterSettings& settings)
{
    if (!image)
        return image;
    // The mutex is not recursive and is held through all three stages, so an override of
    // _filterImage must not call settings(), the accessors or filteredImage on the same resource.
    std::lock_guard<std::mutex> lock(_lock);
    return _postfilterImage(_filterImage(_prefilterImage(image, settings)), settings);
}

FilterImage ImageFilterResource::filteredImage(const FilterImage& image)
{
    // settings() takes and releases the lock before the other overload takes it again; holding it
    // across both would deadlock. The call works on that snapshot even if a setter runs in
    // between.
    return filteredImage(image, settings());
}

// All three filters run whatever the values are, each taking the output of the one before, so the
// order affects the result.
FilterImage ImageFilterResource::_prefilterImage(const FilterImage& image, const ImageFilterSettings& settings)
{
    Filter* controls = filterInSlot(_controlFilter, kColorControlsName);
    setNumber(controls, double(settings.brightness), QStringLiteral("inputBrightness"));
    setNumber(controls, double(settings.saturation), QStringLiteral("inputSaturation"));
    setNumber(controls, double(settings.contrast), QStringLiteral("inputContrast"));
    FilterImage result = outputOf(controls, image);

    Filter* sharpen = filterInSlot(_sharpnessFilter, kSharpenLuminanceName);
    setNumber(sharpen, double(settings.sharpness), QStringLiteral("inputSharpness"));
    result = outputOf(sharpen, result);

    // The style's exposure is neutral at 0.5; passed as it is, every adjusted picture would be
    // half a stop brighter than the untouched one.
    Filter* exposure = filterInSlot(_exposureFilter, kExposureAdjustName);
    // A setting of 0.5 gives 0 EV, 1 gives +0.5 EV (about 1.41 times the light) and 0 gives -0.5
    // EV.
    setNumber(exposure, double(settings.exposure) - double(kNeutralExposure), QStringLiteral("inputEV"));
    return outputOf(exposure, result);
}

FilterImage ImageFilterResource::_filterImage(const FilterImage& image)
{
    return image;
}

FilterImage ImageFilterResource::_postfilterImage(const FilterImage& image, const ImageFilterSettings& settings)
{
    // Taken from the picture as it enters this stage; the flips below use it to place their mirror
    // axes.
    const Rect extent = image.extent();
    FilterImage result = image;

    // With inversion off, a filter left from an earlier call has its input cleared, so it does not
    // keep hold of that call's picture.
    if (settings.invert)
        result = outputOf(filterInSlot(_invertFilter, kColorInvertName), result);
    else if (_invertFilter)
        _invertFilter->setValueForKey(QVariant(), kCIInputImageKey);

    if (settings.color) {
        Filter* tint = filterInSlot(_colorFilter, kColorMonochromeName);
        // Converted first so that the red, green and blue components can be read whatever colour
        // space the tint was given in.
        const Color rgb = settings.color->calibratedRGBColor();
        if (tint)
            tint->setValueForKey(QVariant::fromValue(FilterColor(rgb.redComponent(), rgb.greenComponent(),
                                                                 rgb.blueComponent(), rgb.alphaComponent())),
                                 QStringLiteral("inputColor"));
        result = outputOf(tint, result);
    } else if (_colorFilter) {
        _colorFilter->setValueForKey(QVariant(), kCIInputImageKey);
    }

    if (!settings.flipped && !settings.horizontallyFlipped)
        return result;

    // Mirrored within the picture's own extent, so the flipped picture covers the same pixels.
    AffineTransform transform;
    // The operation added last acts on a point first: move the extent to 0, mirror, move it back.
    // With origin 10 and height 100, y = 10 lands on 110 and y = 110 on 10. Without the moves the
    // picture would be mirrored about 0 and leave its extent.
    if (settings.flipped) {
        transform.translateXBy(0, extent.origin.y + extent.size.height);
        transform.scaleXBy(1, -1);
        transform.translateXBy(0, -extent.origin.y);
    }
    // Both flips collect in the same transform, so one filter handles them; together they amount
    // to a half turn.
    if (settings.horizontallyFlipped) {
        transform.translateXBy(extent.origin.x + extent.size.width, 0);
        transform.scaleXBy(-1, 1);
        transform.translateXBy(-extent.origin.x, 0);
    }
    Filter* flip = filterInSlot(_flipFilter, kAffineTransformName);
    if (flip)
        flip->setValueForKey(QVariant::fromValue(transform), QStringLiteral("inputTransform"));
    return outputOf(flip, result);
}

ImageFilterSettings ImageFilterResource::settings() const
{
    std::lock_guard<std::mutex> lock(_lock);
    return _settings;
}

void ImageFilterResource::setSettings(const ImageFilterSettings& settings)
{
    std::lock_guard<std::mutex> lock(_lock);
    _settings = settings;
}

// Each generated getter and setter locks for its one field only. Several setter calls in a row can
// be seen half done by another thread; setSettings replaces all values in one step.
#define FRAMBLY_SETTING(Type, getter, setter, field) \
    Type ImageFilterResource::getter() const \
    { \
        std::lock_guard<std::mutex> lock(_lock); \
        return _settings.field; \
    } \
    void ImageFilterResource::setter(Type value) \
    { \
        std::lock_guard<std::mutex> lock(_lock); \
        _settings.field = value; \
    }

FRAMBLY_SETTING(bool, horizontallyFlipped, setHorizontallyFlipped, horizontallyFlipped)
FRAMBLY_SETTING(bool, flipped, setFlipped, flipped)
FRAMBLY_SETTING(float, contrast, setContrast, contrast)
FRAMBLY_SETTING(float, saturation, setSaturation, saturation)
FRAMBLY_SETTING(float, sharpness, setSharpness, sharpness)
FRAMBLY_SETTING(float, exposure, setExposure, exposure)
FRAMBLY_SETTING(float, brightness, setBrightness, brightness)
FRAMBLY_SETTING(bool, invert, setInvert, invert)

#undef FRAMBLY_SETTING

std::optional<Color> ImageFilterResource::color() const
{
    std::lock_guard<std::mutex> lock(_lock);
    return _settings.color;
}

void ImageFilterResource::setColor(const std::optional<Color>& color)
{
    std::lock_guard<std::mutex> lock(_lock);
    _settings.color = color;
}

QString ImageFilterResource::description() const
{
    // One snapshot under the lock, so the text does not mix values from before and after a
    // concurrent setSettings.
    const ImageFilterSettings s = settings();
    QStringList parts;
    parts << QStringLiteral("brightness %1").arg(formatShortest(s.brightness))
          << QStringLiteral("exposure %1").arg(formatShortest(s.exposure))
          << QStringLiteral("sharpness %1").arg(formatShortest(s.sharpness))
          << QStringLiteral("saturation %1").arg(formatShortest(s.saturation))
          << QStringLiteral("contrast %1").arg(formatShortest(s.contrast));
    if (s.invert)
        parts << QStringLiteral("inverted");
    if (s.color)
        parts << QStringLiteral("tinted");
    if (s.flipped)
        parts << QStringLiteral("flipped");
    if (s.horizontallyFlipped)
        parts << QStringLiteral("horizontally flipped");
    return QStringLiteral("<ImageFilterResource: %1>").arg(parts.join(QStringLiteral(", ")));
}
