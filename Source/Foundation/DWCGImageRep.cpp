#include "Foundation/DWCGImageRep.h"

#include "Foundation/DWPictureDecoder.h"
#include "Platform/Coding/ClassRegistry.h"
#include "Platform/Coding/Coder.h"
#include "Platform/Geometry/DWGeometry.h"
#include "Platform/Drawing/GraphicsContext.h"
#include "Platform/Drawing/ImageSource.h"
#include "Platform/Core/Log.h"

#include <QImageReader>
#include <QPainter>

#include <cmath>
#include <mutex>
#include <new>

REGISTER_CODING_CLASS(DWCGImageRep);

std::shared_ptr<DWCGImageRep> DWCGImageRep::initByReferencingURL(const QUrl& url)
{
    return _referencingURL<DWCGImageRep>(url);
}

std::shared_ptr<DWCGImageRep> DWCGImageRep::initWithContentsOfURL(const QUrl& url)
{
    auto rep = initByReferencingURL(url);
    rep->_loadImage();
    return rep;
}

std::shared_ptr<DWCGImageRep> DWCGImageRep::initWithSize(Size size, bool flipped)
{
    auto rep = std::make_shared<DWCGImageRep>();
    rep->_pixelSize = size;
    rep->_flipped = flipped;
    const Size dpi = screenDPI();
    rep->_dpiX = dpi.width;
    rep->_dpiY = dpi.height;
    return rep;
}

std::shared_ptr<DWCGImageRep> DWCGImageRep::initWithImage(const QImage& image)
{
    auto rep = std::make_shared<DWCGImageRep>();
    rep->_imageRef = image;
    rep->_pixelSize = Size(float(image.width()), float(image.height()));
    return rep;
}

DWCGImageRep::DWCGImageRep(Coder& coder)
    : DWImageRep(coder)
{
    _decodeURL(coder);
    if (!_url.isEmpty())
        _loadImage();
}

DWCGImageRep::~DWCGImageRep()
{
    // A surface still being drawn into stops being anybody's current context.
    if (_focusPainter) {
        _focusPainter->end();
        GraphicsContext::remove(_focusPainter.get());
    }
    // Releases what the shared tables hold for this representation: its filter image, then the
    // file's picture and image source (other representations of the file reload them).
    setCachedCIImage(FilterImage());
    if (!_url.isEmpty()) {
        setImageRef(QImage());
        imageSourcesCache().removeObjectForKey(_urlKey());
    }
}

void DWCGImageRep::encodeWithCoder(Coder& coder) const
{
    DWImageRep::encodeWithCoder(coder);
    _encodeURL(coder);
}

QString DWCGImageRep::description() const
{
    return QStringLiteral("<%1:0x%2  _imageRef: %3, _url: %4>")
        .arg(className())
        .arg(quintptr(this), 0, 16)
        .arg(_imageRef.isNull() ? QStringLiteral("0x0") : QStringLiteral("0x%1").arg(_imageRef.cacheKey(), 0, 16))
        .arg(_url.toString());
}

std::shared_ptr<ImageSource> DWCGImageRep::imageSource()
{
    if (_url.isEmpty())
        return nullptr;
    std::any entry = imageSourcesCache().objectForKey(_urlKey());
    if (auto* source = std::any_cast<std::shared_ptr<ImageSource>>(&entry))
        return *source;
    return _loadImageSource();
}

std::shared_ptr<ImageSource> DWCGImageRep::_loadImageSource()
{
    // Opening is serialised and the table asked again inside, so that threads opening the same
    // file at once share one source, and with it the lock under which it is decoded once.
    static std::mutex openingLock;
    std::lock_guard<std::mutex> opening(openingLock);
    std::any entry = imageSourcesCache().objectForKey(_urlKey());
    if (auto* cached = std::any_cast<std::shared_ptr<ImageSource>>(&entry))
        return *cached;
    std::shared_ptr<ImageSource> source
        = _url.isLocalFile() ? ImageSource::createWithPath(_url.toLocalFile()) : nullptr;
    if (!source && !_url.isLocalFile())
        logFailure(QStringLiteral("Couldn't open picture %1: not a local file").arg(_url.toString()));
    if (source)
        imageSourcesCache().setObject(source, _urlKey());
    else
        imageSourcesCache().removeObjectForKey(_urlKey());
    return source;
}

QImage DWCGImageRep::imageRef()
{
    if (_url.isEmpty() || !_imageRef.isNull())
        return _imageRef;
    std::any entry = imagesCache().objectForKey(_urlKey());
    if (const auto* image = std::any_cast<QImage>(&entry))
        return *image;
    return _loadImage();
}

QImage DWCGImageRep::_loadImage()
{
    std::shared_ptr<ImageSource> source = imageSource();
    if (!source)
        return QImage();
    QImage image;
    {
        std::lock_guard<std::mutex> guard(source->lock());
        std::any entry = imagesCache().objectForKey(_urlKey());
        if (const auto* cached = std::any_cast<QImage>(&entry)) {
            image = *cached;
        } else {
            image = source->createImage();
            if (!image.isNull())
                setImageRef(image);
        }
    }
    if (!image.isNull())
        _pixelSize = Size(float(image.width()), float(image.height()));
    _setDPIFromSource(source);
    return image;
}

void DWCGImageRep::setImageRef(const QImage& image)
{
    _imageRef = QImage();
    if (_url.isEmpty())
        return;
    if (image.isNull())
        imagesCache().removeObjectForKey(_urlKey());
    else
        imagesCache().setObject(image, _urlKey());
}

QString DWCGImageRep::_identityKey() const
{
    return QStringLiteral("rep:%1").arg(quintptr(this), 0, 16);
}

FilterImage DWCGImageRep::cachedCIImage()
{
    std::any entry = imagesCache().objectForKey(_identityKey());
    if (const auto* image = std::any_cast<FilterImage>(&entry))
        return *image;
    const QImage picture = imageRef();
    if (picture.isNull())
        return FilterImage();
    FilterImage image = FilterImage::imageWithQImage(picture);
    setCachedCIImage(image);
    return image;
}

void DWCGImageRep::setCachedCIImage(const FilterImage& image)
{
    if (image.isNull())
        imagesCache().removeObjectForKey(_identityKey());
    else
        imagesCache().setObject(image, _identityKey());
}

void DWCGImageRep::_setDPIFromSource(const std::shared_ptr<ImageSource>& source)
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
}

bool DWCGImageRep::isEmpty()
{
    // A file's picture is judged by its header: asking whether there is a picture must not
    // decode it (a photo takes a tenth of a second and its full size in memory).
    if (_url.isEmpty() || !_imageRef.isNull())
        return _imageRef.isNull();
    const Size pixels = pixelSize();
    if (pixels.width <= 0 || pixels.height <= 0)
        return true;
    // A size beyond what the reader will allocate is refused before any decoding: asking it
    // settles the answer (and logs why) at no cost.
    const int limit = QImageReader::allocationLimit();
    if (limit > 0 && double(pixels.width) * double(pixels.height) * 4 > double(limit) * 1024 * 1024)
        return imageRef().isNull();
    return false;
}

Size DWCGImageRep::pixelSize()
{
    if (_pixelSize.width == 0 && _pixelSize.height == 0 && _imageRef.isNull()) {
        std::shared_ptr<ImageSource> source = imageSource();
        std::any entry = _url.isEmpty() ? std::any() : imagesCache().objectForKey(_urlKey());
        if (const auto* image = std::any_cast<QImage>(&entry)) {
            _pixelSize = Size(float(image->width()), float(image->height()));
        } else if (source) {
            std::lock_guard<std::mutex> guard(source->lock());
            _pixelSize = source->pixelSize();
        }
        _setDPIFromSource(source);
    }
    return _pixelSize;
}

Size DWCGImageRep::pointSize()
{
    const Size pixels = pixelSize();
    return Size(pixels.width * 72 / _dpiX, pixels.height * 72 / _dpiY);
}

QImage DWCGImageRep::_imageForDrawingInRect(const QPainter& painter, const Rect& rect, bool& standIn)
{
    standIn = false;
    if (_url.isEmpty() || !_imageRef.isNull())
        return _imageRef;
    // A JPEG drawn at a half or less of its pixels (a photo in a panel on screen, a sheet's
    // contents image) is decoded at that fraction: a full decode of a camera's photo takes a
    // tenth of a second and 48 MB, the reduced one a few milliseconds. The fraction depends only
    // on the size drawn, never on what a table happens to hold, so a sheet renders the same
    // pixels whenever and wherever it renders.
    std::shared_ptr<ImageSource> source = imageSource();
    const Size pixels = pixelSize();
    int divisor = 1;
    if (source && source->isJPEG()) {
        const QSizeF onDevice = painter.worldTransform().mapRect(rect.toQRectF()).size();
        while (divisor < kMaxReductionDivisor && onDevice.width() * divisor * 2 <= pixels.width
               && onDevice.height() * divisor * 2 <= pixels.height)
            divisor *= 2;
    }
    if (divisor == 1)
        return imageRef();
    const QString key = _urlKey();
    const QString reducedKey = reducedCacheKey(key, divisor);
    std::any entry = reducedImagesCache().objectForKey(reducedKey);
    if (const auto* image = std::any_cast<QImage>(&entry))
        return *image;
    const QSize reduced(int(std::ceil(pixels.width / float(divisor))), int(std::ceil(pixels.height / float(divisor))));
    DWPictureDecoder& decoder = DWPictureDecoder::shared();
    if (DWPictureDecoder::DeferringScope* scope = DWPictureDecoder::DeferringScope::current(painter);
        scope && !decoder.hasFailed(reducedKey)) {
        decoder.decode(source, key, reducedKey, reduced, reducedImagesCache());
        scope->noteStandIn();
        standIn = true;
        return _decodedAtAnySize(key);
    }
    QImage image;
    {
        std::lock_guard<std::mutex> guard(source->lock());
        image = source->createImage(reduced);
    }
    if (image.isNull())
        return imageRef();
    reducedImagesCache().setObject(image, reducedKey);
    return image;
}

QImage DWCGImageRep::_decodedAtAnySize(const QString& key)
{
    std::any entry = imagesCache().objectForKey(key);
    if (const auto* image = std::any_cast<QImage>(&entry))
        return *image;
    for (int divisor = 2; divisor <= kMaxReductionDivisor; divisor *= 2) {
        entry = reducedImagesCache().objectForKey(reducedCacheKey(key, divisor));
        if (const auto* image = std::any_cast<QImage>(&entry))
            return *image;
    }
    return QImage();
}

void DWCGImageRep::drawInRect(QPainter& painter, const Rect& rect)
{
    bool standIn = false;
    const QImage image = _imageForDrawingInRect(painter, rect, standIn);
    if (IsEmptyRect(rect))
        return;
    if (image.isNull()) {
        // A photo still decoding with nothing decoded of it yet: a quiet grey in its place.
        if (standIn)
            painter.fillRect(rect.toQRectF(), kStandInColor);
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect.toQRectF(), image);
    painter.restore();
}

void DWCGImageRep::tileWithRect(QPainter& painter, const Rect& rect)
{
    const QImage image = imageRef();
    if (image.isNull() || IsEmptyRect(rect))
        return;
    // One copy of the picture per tile, the tile grid anchored at the rectangle's origin.
    QBrush brush(image);
    QTransform placement;
    placement.translate(rect.origin.x, rect.origin.y);
    placement.scale(rect.size.width / image.width(), rect.size.height / image.height());
    brush.setTransform(placement);
    QRectF area;
    if (painter.hasClipping()) {
        area = painter.clipBoundingRect();
    } else if (painter.device()) {
        const QRectF deviceRect(0, 0, painter.device()->width(), painter.device()->height());
        area = painter.worldTransform().inverted().mapRect(deviceRect);
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(area, brush);
    painter.restore();
}

FilterImage DWCGImageRep::CIImageWithSize(Size size)
{
    FilterImage image = cachedCIImage();
    const Size pixels = pixelSize();
    if (image.isNull() || pixels.width <= 0 || pixels.height <= 0)
        return FilterImage();
    return image.imageByApplyingTransform(
        QTransform::fromScale(size.width / pixels.width, size.height / pixels.height));
}

bool DWCGImageRep::pointIsInside(Point point)
{
    const QImage image = imageRef();
    if (image.isNull() || !image.hasAlphaChannel())
        return true;
    const Size pixels = pixelSize();
    // Checked before any conversion to int: NaN and coordinates beyond the int range hit nothing.
    if (!(point.x >= 0 && point.x < pixels.width && point.y >= 0 && point.y < pixels.height))
        return false;
    // The pixel the point lies in; pixelAlpha counts its rows from the bottom.
    const int height = int(pixels.height);
    const int row = std::min(int(point.y), height - 1);
    return pixelAlpha(image, int(pixels.width), height, int(point.x), height - 1 - row) > 0.05f;
}

bool DWCGImageRep::canCreateSurfaceWithSize(Size size)
{
    if (!(std::isfinite(size.width) && std::isfinite(size.height)))
        return false;
    const double width = std::ceil(std::max(1.0f, size.width));
    const double height = std::ceil(std::max(1.0f, size.height));
    return width <= kMaxSurfaceSide && height <= kMaxSurfaceSide && width * height <= kMaxSurfacePixels;
}

QImage DWCGImageRep::_createFocusContextWithSize(Size size)
{
    if (!canCreateSurfaceWithSize(size))
        return QImage();
    const int width = int(std::ceil(std::max(1.0f, size.width)));
    const int height = int(std::ceil(std::max(1.0f, size.height)));
    const qsizetype bytesPerRow = (qsizetype(4) * width + 15) & ~qsizetype(15);
    // The buffer belongs to the image: freed with its last copy. A failed allocation answers a
    // null surface instead of ending the program.
    auto* buffer = new (std::nothrow) uchar[size_t(bytesPerRow) * size_t(height)];
    if (!buffer)
        return QImage();
    QImage context(buffer, width, height, bytesPerRow, QImage::Format_ARGB32_Premultiplied,
                   [](void* data) { delete[] static_cast<uchar*>(data); }, buffer);
    context.fill(Qt::transparent);
    return context;
}

QPainter* DWCGImageRep::lockFocus()
{
    if (_focusPainter)
        return _focusPainter.get();
    QImage surface = _createFocusContextWithSize(_pixelSize);
    if (surface.isNull()) {
        logFailure(QStringLiteral("Couldn't create a drawing surface of %1").arg(StringFromSize(_pixelSize)));
        return nullptr;
    }
    _focusContext = std::make_unique<QImage>(std::move(surface));
    _focusPainter = std::make_unique<QPainter>(_focusContext.get());
    if (!_focusPainter->isActive()) {
        _focusPainter.reset();
        _focusContext.reset();
        return nullptr;
    }
    _focusPainter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform
                                  | QPainter::TextAntialiasing);
    GraphicsContext::push(_focusPainter.get());
    return _focusPainter.get();
}

void DWCGImageRep::unlockFocus()
{
    if (_focusPainter) {
        _focusPainter->end();
        _imageRef = *_focusContext;
        if (!GraphicsContext::remove(_focusPainter.get()))
            logFailure(QStringLiteral("unlockFocus: the drawing surface was not a current context of this thread"));
    }
    _focusPainter.reset();
    _focusContext.reset();
}
