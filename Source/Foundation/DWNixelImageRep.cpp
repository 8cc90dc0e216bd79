/*
 * Reads a picture package, a directory whose settings file names a source picture, a result
 * picture and the extent the result covers in the source, in source pixels. The settings are read
 * while the object is built, because no picture is opened before they have been found. Pixels are
 * not held by the object: they are fetched through the shared tables and decoded again after an
 * eviction, while sizes and resolution stay in members once known. Drawing, filter images and hit
 * testing use the result alone, or the source beneath it when pop-out is wanted.
 */
#include "Foundation/DWNixelImageRep.h"

#include "Foundation/DWXMLFormat.h"
#include "Foundation/DWXMLUnarchiver.h"
#include "Platform/Coding/ClassRegistry.h"
#include "Platform/Core/Log.h"
#include "Platform/Drawing/ImageSource.h"
#include "Platform/Geometry/DWGeometry.h"

#include <QDir>
#include <QFile>
#include <QPainter>

#include <algorithm>
#include <any>
#include <cmath>

using namespace Qt::StringLiterals;

const QString DWNixelImageRep::kNixelSettingsFilename = u"nixel.dat"_s;

REGISTER_CODING_CLASS(DWNixelImageRep);

namespace {

const QString kSourceKey = u"source"_s;
const QString kResultKey = u"result"_s;
const QString kExtentKey = u"extent"_s;
const QString kDefaultSource = u"source.tiff"_s;
const QString kDefaultResult = u"result.tiff"_s;

// Accepts a name only if it stays directly inside the package once joined to its directory.
// "../a.png" fails on the slash, and an absolute path is refused because QDir::filePath would
// return it unchanged. The settings file itself cannot be named as a picture.
bool isPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != u"."_s && name != u".."_s && !name.contains(u'/') && !name.contains(u'\\')
           && !name.contains(QChar(0)) && !QDir::isAbsolutePath(name) && name != DWNixelImageRep::kNixelSettingsFilename;
}

// Alpha must lie strictly above this for a pixel to count as hit.
constexpr float kHitAlphaThreshold = 0.05f;

}  // namespace

// What the package's path keys in the images table: the result as a filter image and the
// pop-out composite made from it, dropped together.
struct DWNixelImageRep::FilterImages
{
    FilterImage result;
    // The same image as the result when there is no source picture or the extent is empty.
    FilterImage composite;
};

// The settings are read at once, but no picture is opened or decoded.
std::shared_ptr<DWNixelImageRep> DWNixelImageRep::initByReferencingURL(const QUrl& url)
{
    auto rep = _referencingURL<DWNixelImageRep>(url);
    rep->_readSettings();
    return rep;
}

std::shared_ptr<DWNixelImageRep> DWNixelImageRep::initWithContentsOfURL(const QUrl& url)
{
    auto rep = initByReferencingURL(url);
    // The return value is dropped on purpose: the call fills the images table and sets the pixel
    // size and resolution.
    rep->imageRef();
    return rep;
}

DWNixelImageRep::DWNixelImageRep(Coder& coder) : DWImageRep(coder)
{
    // The order matters: the settings are looked up under the decoded URL, and imageRef opens
    // nothing until they are found. With a refused or absent URL the settings read fails and the
    // picture stays empty.
    _decodeURL(coder);
    _readSettings();
    imageRef();
}

DWNixelImageRep::~DWNixelImageRep() = default;

// Beyond what the base writes, only the URL is archived; the file names and the extent are read
// from the package again on decoding.
void DWNixelImageRep::encodeWithCoder(Coder& coder) const
{
    DWImageRep::encodeWithCoder(coder);
    _encodeURL(coder);
}

QString DWNixelImageRep::description() const
{
    return u"<%1:0x%2: _url: %3>"_s.arg(className()).arg(quintptr(this), 0, 16).arg(_url.toString());
}

void DWNixelImageRep::_readSettings()
{
    // The defaults come first, so a missing file, an undecodable root or a refused name still
    // leaves usable names.
    _sourceName = kDefaultSource;
    _resultName = kDefaultResult;
    QFile file(settingsURL().toLocalFile());
    if (!_url.isLocalFile() || !file.open(QIODevice::ReadOnly)) {
        logFailure(u"DWNixelImageRep: no settings in %1"_s.arg(_url.toString()));
        return;
    }
    // Set as soon as the file opens, before decoding, so a package with unreadable values is still
    // tried with the default names.
    _hasSettings = true;
    DWXMLUnarchiver::setCustomNamespacePrefix(u"fy"_s, kDWXMLCustomNamespaceURI);
    DWXMLUnarchiver unarchiver(file.readAll());
    const QVariantMap values = unarchiver.decodeRootValue().toMap();
    const QString source = values.value(kSourceKey).toString();
    const QString result = values.value(kResultKey).toString();
    if (isPlainFileName(source))
        _sourceName = source;
    if (isPlainFileName(result))
        _resultName = result;
    const QVariant extent = values.value(kExtentKey);
    if (extent.canConvert<Rect>())
        _extent = extent.value<Rect>();
    // One infinite or NaN component discards the whole extent. An empty extent then means no
    // source beneath the result and no offset in hit testing.
    if (!(std::isfinite(_extent.origin.x) && std::isfinite(_extent.origin.y) && std::isfinite(_extent.size.width)
          && std::isfinite(_extent.size.height)))
        _extent = ZeroRect;
}

// A URL that is not a local file gives an empty URL here and in the two methods below, which
// _imageSource answers with null.
QUrl DWNixelImageRep::settingsURL() const
{
    return _url.isLocalFile() ? QUrl::fromLocalFile(QDir(_url.toLocalFile()).filePath(kNixelSettingsFilename)) : QUrl();
}

QUrl DWNixelImageRep::sourceURL() const
{
    return _url.isLocalFile() ? QUrl::fromLocalFile(QDir(_url.toLocalFile()).filePath(_sourceName)) : QUrl();
}

QUrl DWNixelImageRep::resultURL() const
{
    return _url.isLocalFile() ? QUrl::fromLocalFile(QDir(_url.toLocalFile()).filePath(_resultName)) : QUrl();
}

// ---- Loading ----

std::shared_ptr<ImageSource> DWNixelImageRep::_imageSource(const QUrl& url)
{
    if (!_hasSettings || !url.isLocalFile())
        return nullptr;
    // The result's source is kept under the package's key, so that the package's eviction
    // drops it with the result; the source picture's under its own.
    const QString key = url == resultURL() ? _urlKey() : cacheKeyForURL(url);
    std::any entry = imageSourcesCache().objectForKey(key);
    if (auto* source = std::any_cast<std::shared_ptr<ImageSource>>(&entry))
        return *source;
    // A failure is not stored, so the next call tries the file again.
    std::shared_ptr<ImageSource> source = ImageSource::createWithPath(url.toLocalFile());
    if (source)
        imageSourcesCache().setObject(source, key);
    return source;
}

// Takes the source's own lock, so the caller must not be holding it. A missing source, or one that
// states no resolution, gets the screen's, and that counts as known from then on.
void DWNixelImageRep::_setDPIFromSource(const std::shared_ptr<ImageSource>& source)
{
    std::optional<Size> dpi;
    if (source) {
        std::lock_guard<std::mutex> guard(source->lock());
        dpi = source->dpi();
    }
    if (!dpi)
        dpi = screenDPI();
    _dpiX = dpi->width;
    _dpiY = dpi->height;
    _dpiKnown = true;
}

QImage DWNixelImageRep::_loadImage()
{
    const std::shared_ptr<ImageSource> source = _imageSource(resultURL());
    if (!source)
        return QImage();
    // The image source is shared through the table, so decoding happens under its lock.
    QImage image;
    {
        std::lock_guard<std::mutex> guard(source->lock());
        image = source->createImage();
    }
    if (image.isNull())
        return image;
    _pixelSize = Size(float(image.width()), float(image.height()));
    // The resolution comes from the source picture, not from the result just decoded.
    if (!_dpiKnown)
        _setDPIFromSource(_imageSource(sourceURL()));
    imagesCache().setObject(image, _urlKey());
    return image;
}

QImage DWNixelImageRep::imageRef()
{
    std::any entry = imagesCache().objectForKey(_urlKey());
    if (const auto* image = std::any_cast<QImage>(&entry))
        return *image;
    return _loadImage();
}

QImage DWNixelImageRep::_loadOriginalImage()
{
    const std::shared_ptr<ImageSource> source = _imageSource(sourceURL());
    if (!source)
        return QImage();
    // The inner block releases the lock before _setDPIFromSource locks the same object; a
    // std::mutex cannot be taken twice by one thread.
    QImage image;
    {
        std::lock_guard<std::mutex> guard(source->lock());
        image = source->createImage();
    }
    if (!image.isNull())
        imagesCache().setObject(image, cacheKeyForURL(sourceURL()));
    _setDPIFromSource(source);
    return image;
}

QImage DWNixelImageRep::originalImageRef()
{
    std::any entry = imagesCache().objectForKey(cacheKeyForURL(sourceURL()));
    if (const auto* image = std::any_cast<QImage>(&entry))
        return *image;
    return _loadOriginalImage();
}

// Answers the result and the composite as filter images, building both on a miss. An undecodable
// result gives an empty pair that is not stored, so a later call tries again.
DWNixelImageRep::FilterImages DWNixelImageRep::_filterImages()
{
    // The plain path differs from the URL text that imageRef uses as its key, so the decoded
    // bitmap and this pair sit side by side in one table.
    const QString key = _url.toLocalFile();
    std::any entry = imagesCache().objectForKey(key);
    if (const auto* cached = std::any_cast<FilterImages>(&entry))
        return *cached;
    FilterImages made;
    const QImage result = imageRef();
    if (result.isNull())
        return made;
    made.result = FilterImage::imageWithQImage(result);
    // The composite: the source cropped to the result's extent, moved to the origin, the result
    // over it.
    const QImage source = originalImageRef();
    if (!source.isNull() && !IsEmptyRect(_extent)) {
        // With an extent at (100, 50) of 200 by 300, that part of the source is cut out and moved
        // by (-100, -50), so it starts at the origin under the result.
        const FilterImage under = FilterImage::imageWithQImage(source)
                                      .imageByCroppingToRect(_extent)
                                      .imageByApplyingTransform(
                                          AffineTransform(QTransform::fromTranslate(-_extent.origin.x, -_extent.origin.y)));
        made.composite = made.result.imageByCompositingOverImage(under);
    } else {
        made.composite = made.result;
    }
    imagesCache().setObject(made, key);
    return made;
}

// ---- Sizes ----

Size DWNixelImageRep::pixelSize()
{
    // Zero in both dimensions means not known yet. The size is asked of the image source without
    // decoding, and a failure leaves it zero for the next call to retry.
    if (_pixelSize.width == 0 && _pixelSize.height == 0) {
        // The lock ends with this block. If the settings give both pictures the same name, the
        // resolution lookup below can lock this very object.
        if (const std::shared_ptr<ImageSource> source = _imageSource(resultURL())) {
            std::lock_guard<std::mutex> guard(source->lock());
            _pixelSize = source->pixelSize();
        }
        if (!_dpiKnown)
            _setDPIFromSource(_imageSource(sourceURL()));
    }
    return _pixelSize;
}

Size DWNixelImageRep::pointSize()
{
    const Size pixels = pixelSize();
    if (!_dpiKnown)
        _setDPIFromSource(_imageSource(sourceURL()));
    // A point is 1/72 inch: 600 pixels at 144 dpi make 300 points.
    return Size(pixels.width * 72 / _dpiX, pixels.height * 72 / _dpiY);
}

bool DWNixelImageRep::isEmpty()
{
    const Size pixels = pixelSize();
    return pixels.width <= 0 || pixels.height <= 0;
}

// ---- Drawing ----

void DWNixelImageRep::drawPopOutInRect(QPainter& painter, const Rect& rect)
{
    const QImage result = imageRef();
    if (result.isNull() || IsEmptyRect(rect))
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect.toQRectF(), result);
    painter.restore();
}

void DWNixelImageRep::drawInRect(QPainter& painter, const Rect& rect)
{
    if (!_wantsPopOut) {
        drawPopOutInRect(painter, rect);
        return;
    }
    // When pop-out is wanted, any mode other than 0 draws nothing here; drawPopOutInRect does not
    // look at the mode.
    if (_popOutMode != 0)
        return;
    const QImage result = imageRef();
    const QImage source = originalImageRef();
    if (result.isNull() || IsEmptyRect(rect))
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The source is drawn whole and reaches beyond the rectangle, so the clip trims it to the
    // extent. Intersecting keeps the clip the caller had set.
    painter.setClipRect(rect.toQRectF(), Qt::IntersectClip);
    if (!source.isNull() && !IsEmptyRect(_extent)) {
        // The extent is in the source's pixels counted from the bottom; the drawing runs y down.
        const double sx = double(rect.size.width) / double(_extent.size.width);
        const double sy = double(rect.size.height) / double(_extent.size.height);
        const double top = double(_extent.origin.y) + double(_extent.size.height);
        // Example: a rectangle at (0, 0) of 100 by 100, an extent at (50, 100) of 200 by 200 and a
        // source 400 high give scales of 0.5 and a top of 300. The source starts at x = -25 and y
        // = (300 - 400) * 0.5 = -50, which puts the extent's upper left corner at (0, 0).
        const QRectF whole(double(rect.origin.x) - double(_extent.origin.x) * sx,
                           double(rect.origin.y) + (top - double(source.height())) * sy, source.width() * sx,
                           source.height() * sy);
        painter.drawImage(whole, source);
    }
    painter.drawImage(rect.toQRectF(), result);
    painter.restore();
}

void DWNixelImageRep::tileWithRect(QPainter& painter, const Rect& rect)
{
    const QImage result = imageRef();
    if (result.isNull() || IsEmptyRect(rect))
        return;
    painter.save();
    painter.drawTiledPixmap(rect.toQRectF(), QPixmap::fromImage(result));
    painter.restore();
}

FilterImage DWNixelImageRep::CIPopOutImageWithSize(Size size)
{
    const FilterImages images = _filterImages();
    const Size pixels = pixelSize();
    if (images.result.isNull() || pixels.width <= 0 || pixels.height <= 0)
        return FilterImage();
    // The axes scale separately, so proportions may change: 400 by 200 pixels asked for at 100 by
    // 100 scale by 0.25 and 0.5.
    return images.result.imageByApplyingTransform(
        AffineTransform(QTransform::fromScale(size.width / pixels.width, size.height / pixels.height)));
}

// Without pop-out the result alone is the whole picture; otherwise the composite is scaled,
// whatever the pop-out mode.
FilterImage DWNixelImageRep::CIImageWithSize(Size size)
{
    if (!_wantsPopOut)
        return CIPopOutImageWithSize(size);
    const FilterImages images = _filterImages();
    const Size pixels = pixelSize();
    if (images.composite.isNull() || pixels.width <= 0 || pixels.height <= 0)
        return FilterImage();
    return images.composite.imageByApplyingTransform(
        AffineTransform(QTransform::fromScale(size.width / pixels.width, size.height / pixels.height)));
}

// ---- Hit testing ----

bool DWNixelImageRep::pointIsInside(Point point)
{
    const QImage result = imageRef();
    if (result.isNull())
        return false;
    const Size pixels = pixelSize();
    // Written as a negated test so that NaN coordinates also count as outside.
    if (!(point.x >= 0 && point.x < pixels.width && point.y >= 0 && point.y < pixels.height))
        return false;
    const int width = int(pixels.width);
    const int height = int(pixels.height);
    // The row counted from the bottom, as pixelAlpha counts.
    const int fromBottom = height - 1 - std::min(int(point.y), height - 1);
    if (_wantsPopOut) {
        const QImage source = originalImageRef();
        if (!source.isNull()) {
            // A source without an alpha channel is opaque, so a point within the picture's bounds
            // hits without a pixel lookup.
            if (!source.hasAlphaChannel())
                return true;
            // Moves the point from the result's pixels to the source's. In a result 300 high with
            // the extent at (100, 50), the point (10, 20) is row 279 from the bottom and becomes
            // column 110, row 329 of the source.
            const int x = int(std::floor(point.x + _extent.origin.x));
            const int y = int(std::floor(float(fromBottom) + _extent.origin.y));
            if (x >= 0 && y >= 0 && x < source.width() && y < source.height()
                && pixelAlpha(source, source.width(), source.height(), x, y) > kHitAlphaThreshold)
                return true;
        }
    }
    // Reached when the source is not wanted, missing or too transparent at the point; the result
    // then decides.
    if (!result.hasAlphaChannel())
        return true;
    return pixelAlpha(result, width, height, int(point.x), fromBottom) > kHitAlphaThreshold;
}
