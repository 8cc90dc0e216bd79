// A filter resource: what the image element sends a photo through. Fixed adjustments come first
// (colour controls, luminance sharpening, exposure), then the resource's own look (none here;
// iFilterImageFilterResource reads one from a file), then inversion, a monochrome tint and the
// mirror flips.
//
// The registry keeps one resource per filter and every element naming it shares it, on the main
// thread, the sheet contents queue and the thumbnail queue. So the per-use values travel with
// each call (filteredImage(image, settings)); the values stored on the resource only serve
// filteredImage(image) and whoever reads them back. The filter objects are used under the
// resource's lock while the lazy recipe is built; rendering the answered image needs no lock.
#pragma once

#include "Platform/Drawing/Color.h"
#include "Platform/Imaging/FilterImage.h"

#include <QMetaType>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

class Filter;

// The nine per-use values of a filter resource. Exposure is the style's value, neutral at 0.5:
// the picture is exposed by (exposure - 0.5) EV.
struct ImageFilterSettings
{
    bool flipped = false;              // mirror top to bottom
    bool horizontallyFlipped = false;  // mirror left to right
    bool invert = false;
    std::optional<Color> color;        // monochrome tint; none for no tint
    float brightness = 0;
    float exposure = 0;
    float sharpness = 0;
    float saturation = 0;
    float contrast = 0;

    // The values that leave a picture as it is: brightness 0, saturation 1, contrast 1,
    // exposure 0.5, sharpness 0, no inversion, tint or flip.
    static ImageFilterSettings neutral();
    // Whether these values change a picture at all.
    bool isNeutral() const;
};

class ImageFilterResource
{
public:
    // Both flips and the inversion off, no colour, all five numbers 0 (which makes a flat grey
    // picture: users set the values first).
    ImageFilterResource();
    virtual ~ImageFilterResource();
    ImageFilterResource(const ImageFilterResource&) = delete;
    ImageFilterResource& operator=(const ImageFilterResource&) = delete;

    // The picture through the adjustments, the look and the finishing filters, with the given
    // values; the resource's stored values are neither read nor changed. Safe from any thread.
    // A null image answers a null image.
    FilterImage filteredImage(const FilterImage& image, const ImageFilterSettings& settings);
    // The same with the values stored on the resource.
    FilterImage filteredImage(const FilterImage& image);

    // The stored values, all at once.
    ImageFilterSettings settings() const;
    void setSettings(const ImageFilterSettings& settings);

    bool horizontallyFlipped() const;
    void setHorizontallyFlipped(bool flipped);
    bool flipped() const;
    void setFlipped(bool flipped);
    float contrast() const;
    void setContrast(float contrast);
    float saturation() const;
    void setSaturation(float saturation);
    float sharpness() const;
    void setSharpness(float sharpness);
    float exposure() const;
    void setExposure(float exposure);
    float brightness() const;
    void setBrightness(float brightness);
    std::optional<Color> color() const;
    void setColor(const std::optional<Color>& color);
    bool invert() const;
    void setInvert(bool invert);

    // A debugging text.
    virtual QString description() const;

protected:
    // The three stages; the resource's lock is held while they run.
    FilterImage _prefilterImage(const FilterImage& image, const ImageFilterSettings& settings);
    // The look; this class answers its argument.
    virtual FilterImage _filterImage(const FilterImage& image);
    FilterImage _postfilterImage(const FilterImage& image, const ImageFilterSettings& settings);

    // Guards the stored values and every filter object of the resource (the look's chain too).
    mutable std::mutex _lock;

private:
    ImageFilterSettings _settings;

    std::shared_ptr<Filter> _invertFilter;
    std::shared_ptr<Filter> _colorFilter;
    std::shared_ptr<Filter> _flipFilter;
    std::shared_ptr<Filter> _exposureFilter;
    std::shared_ptr<Filter> _controlFilter;
    std::shared_ptr<Filter> _sharpnessFilter;
};

// The registry hands filter resources out in a QVariant (type "filter").
Q_DECLARE_METATYPE(std::shared_ptr<ImageFilterResource>)
