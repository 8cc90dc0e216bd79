/*
 * Wraps one picture representation, chosen by file extension or created for drawing, and adds a
 * size and a flip flag of its own. The drawing calls go through one routine that sets up flip,
 * blend mode and opacity around the representation's own drawing, and builds plus-darker by hand
 * on bitmap targets. Bitmap copies and tinting are built on those same calls. Drawing into an
 * image means lockFocus, painting, then unlockFocus, which hands the pixels to the representation.
 * With no representation, drawing does nothing and queries answer false, zero or null.
 */
#include "Foundation/DWImage.h"

#include "Foundation/DWCGImageRep.h"
#include "Foundation/DWNixelImageRep.h"
#include "Foundation/DWPDFImageRep.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Coding/ClassRegistry.h"
#include "Platform/Coding/Coder.h"
#include "Platform/Core/Log.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QPainter>
#include <QThread>

#include <atomic>
#include <cmath>

REGISTER_CODING_CLASS(DWImage);

// With load false the representation only refers to the file; with load true it reads the contents
// at once. An extension other than the two named ones, or none, falls through to the bitmap
// representation. The casts give both arms of the conditional one pointer type.
std::shared_ptr<DWImageRep> DWImage::_imageRepForURL(const QUrl& url, bool load)
{
    const QString extension = QFileInfo(url.path()).suffix();
    if (extension == QLatin1String("pdf"))
        return load ? std::static_pointer_cast<DWImageRep>(DWPDFImageRep::initWithContentsOfURL(url))
                    : DWPDFImageRep::initByReferencingURL(url);
    if (extension == QLatin1String("nixel"))
        return load ? DWNixelImageRep::initWithContentsOfURL(url) : DWNixelImageRep::initByReferencingURL(url);
    return load ? std::static_pointer_cast<DWImageRep>(DWCGImageRep::initWithContentsOfURL(url))
                : DWCGImageRep::initByReferencingURL(url);
}

std::shared_ptr<DWImage> DWImage::initByReferencingURL(const QUrl& url)
{
    auto image = std::make_shared<DWImage>();
    image->_imageRep = _imageRepForURL(url, false);
    // For a bitmap file, asking the size opens the image source and reads the pixel size and
    // resolution, without decoding the picture. 600 pixels at 144 dpi give 300 points.
    if (image->_imageRep)
        image->_size = image->_imageRep->pointSize();
    return image;
}

std::shared_ptr<DWImage> DWImage::initWithContentsOfURL(const QUrl& url)
{
    auto image = std::make_shared<DWImage>();
    image->_imageRep = _imageRepForURL(url, true);
    if (image->_imageRep)
        image->_size = image->_imageRep->pointSize();
    return image;
}

// There is no representation yet, so the image draws nothing until lockFocus makes one.
DWImage::DWImage(Size size)
    : _size(size)
{
}

DWImage::DWImage(Coder& coder)
    : Object(coder)
{
    _imageRep = coder.decodeObjectOfClassForKey<DWImageRep>(QStringLiteral("_imageRep"));
    _flipped = coder.decodeBoolForKey(QStringLiteral("_flipped"));
    // The size is stored on its own and not asked of the representation again, so an archived
    // image keeps the size it was saved with.
    _size = coder.decodeSizeForKey(QStringLiteral("_size"));
}

void DWImage::encodeWithCoder(Coder& coder) const
{
    Object::encodeWithCoder(coder);
    coder.encodeObject(_imageRep, QStringLiteral("_imageRep"));
    coder.encodeBool(_flipped, QStringLiteral("_flipped"));
    coder.encodeSize(_size, QStringLiteral("_size"));
}

QString DWImage::description() const
{
    return QStringLiteral("<%1:0x%2 _size: %3 _imageRep: %4>")
        .arg(className())
        .arg(quintptr(this), 0, 16)
        .arg(StringFromSize(_size))
        .arg(_imageRep ? _imageRep->description() : QStringLiteral("(null)"));
}

// The folder is the outer loop, so a png in the resources folder wins over a jpeg of the same name
// in "images"; within a folder the order of the extensions decides. Each call loads a new image,
// and null means no file was found.
std::shared_ptr<DWImage> DWImage::imageNamed(const QString& name)
{
    static const char* const extensions[] = {"jpeg", "jpg", "gif", "png", "tiff", "nixel"};
    // The resources folder first, then its "images" folder, where the application's pictures live.
    for (const QString& folder : {QString(), QStringLiteral("images")}) {
        for (const char* extension : extensions) {
            const QString path = pathForResource(name, QString::fromLatin1(extension), folder);
            if (!path.isEmpty())
                return initWithContentsOfURL(QUrl::fromLocalFile(path));
        }
    }
    return nullptr;
}

bool DWImage::isVector() const { return _imageRep && _imageRep->isVector(); }
bool DWImage::canPopOut() const { return _imageRep && _imageRep->canPopOut(); }
bool DWImage::wantsPopOut() const { return _imageRep && _imageRep->wantsPopOut(); }
int DWImage::popOutMode() const { return _imageRep ? _imageRep->popOutMode() : 0; }

void DWImage::setWantsPopOut(bool wants)
{
    if (_imageRep)
        _imageRep->setWantsPopOut(wants);
}

void DWImage::setPopOutMode(int mode)
{
    if (_imageRep)
        _imageRep->setPopOutMode(mode);
}

void DWImage::_configureContextForOperation(QPainter& painter, CompositingOperation operation,
                                            float fraction, const Rect& rect) const
{
    // Mirrors the drawing about the rectangle's own middle, so it stays in place. With origin y 10
    // and height 20, y 10 goes to 30 and y 30 goes to 10.
    if (_flipped) {
        painter.translate(rect.origin.x, rect.origin.y + rect.size.height);
        painter.scale(1, -1);
        painter.translate(-rect.origin.x, -rect.origin.y);
    }
    setBlendMode(painter, blendModeForCompositingOperation(operation));
    // The fraction replaces the context's opacity, as the drawing model's global alpha does.
    painter.setOpacity(fraction > 0 ? std::min(fraction, 1.0f) : 0.0f);
}

// The draw callbacks use _imageRep unchecked and rely on the test made here before they are
// called.
template <typename Draw>
void DWImage::_drawWithOperation(QPainter& painter, const Rect& rect, CompositingOperation operation,
                                 float fraction, Draw&& draw)
{
    if (!_imageRep || !painter.isActive())
        return;
    if (blendModeForCompositingOperation(operation) != BlendMode::PlusDarker) {
        painter.save();
        _configureContextForOperation(painter, operation, fraction, rect);
        draw(painter);
        painter.restore();
        return;
    }

    // QPainter has no plus-darker mode: draw the picture into a layer of the target's size and
    // combine the two by hand. Only bitmap targets allow that; others darken by multiplying.
    auto* target = painter.device() && painter.device()->devType() == QInternal::Image
        ? static_cast<QImage*>(painter.device())
        : nullptr;
    if (!target) {
        // The exchange lets just one caller log the message, even when several threads draw at
        // once.
        static std::atomic<bool> warned{false};
        if (!warned.exchange(true))
            logFailure(QStringLiteral("Plus-darker drawing to a non-bitmap target is drawn as multiply"));
        painter.save();
        _configureContextForOperation(painter, CompositingOperation::SourceOver, fraction, rect);
        // This must follow the configuring call, which sets a blend mode of its own.
        painter.setCompositionMode(QPainter::CompositionMode_Multiply);
        draw(painter);
        painter.restore();
        return;
    }
    QImage layer(target->size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter layerPainter(&layer);
        layerPainter.setRenderHints(painter.renderHints());
        // The layer has the target's pixel size and takes the full transform, so its pixels line
        // up with the target's. The clip path is in the painter's coordinates, so it is set after
        // the transform and before any flip is added.
        layerPainter.setTransform(painter.combinedTransform());
        if (painter.hasClipping())
            layerPainter.setClipPath(painter.clipPath());
        _configureContextForOperation(layerPainter, CompositingOperation::SourceOver, fraction, rect);
        draw(layerPainter);
    }
    // The target's present pixels are the backdrop; the blend is made in this separate image, and
    // the target changes only when the result is drawn back.
    QImage combined = target->convertToFormat(QImage::Format_ARGB32_Premultiplied);
    compositePlusDarker(combined, layer);
    painter.save();
    // The result already covers the whole target in device pixels. Transform, clip, opacity and
    // blending are therefore put aside so that it replaces the old pixels one for one; the clip
    // was applied in the layer.
    painter.resetTransform();
    painter.setClipping(false);
    painter.setOpacity(1);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, combined);
    painter.restore();
}

void DWImage::drawInRect(QPainter& painter, const Rect& rect, CompositingOperation operation, float fraction)
{
    _drawWithOperation(painter, rect, operation, fraction,
                       [&](QPainter& p) { _imageRep->drawInRect(p, rect); });
}

// The source rectangle is ignored: the whole picture is fitted into rect.
void DWImage::drawInRect(QPainter& painter, const Rect& rect, const Rect&, CompositingOperation operation,
                         float fraction)
{
    drawInRect(painter, rect, operation, fraction);
}

// Draws the whole picture at the image's own size, whatever source rectangle is passed.
void DWImage::drawAtPoint(QPainter& painter, Point point, const Rect&, CompositingOperation operation,
                          float fraction)
{
    drawInRect(painter, Rect(point, _size), operation, fraction);
}

void DWImage::drawPopOutInRect(QPainter& painter, const Rect& rect, CompositingOperation operation,
                               float fraction)
{
    _drawWithOperation(painter, rect, operation, fraction,
                       [&](QPainter& p) { _imageRep->drawPopOutInRect(p, rect); });
}

void DWImage::tileWithRect(QPainter& painter, const Rect& rect, CompositingOperation operation, float fraction)
{
    _drawWithOperation(painter, rect, operation, fraction,
                       [&](QPainter& p) { _imageRep->tileWithRect(p, rect); });
}

// Starts a blank bitmap in place of the present representation, even when null is returned because
// no surface could be made. The painter belongs to that representation, so call unlockFocus before
// locking again or dropping the image.
QPainter* DWImage::lockFocus()
{
    _imageRep = DWCGImageRep::initWithSize(_size, _flipped);
    QPainter* painter = _imageRep->lockFocus();
    if (painter && _flipped) {
        // Puts y 0 at the bottom row of the surface. A flipped image is mirrored again when drawn,
        // and the two flips cancel.
        painter->translate(0, _size.height);
        painter->scale(1, -1);
    }
    return painter;
}

void DWImage::unlockFocus()
{
    if (_imageRep)
        _imageRep->unlockFocus();
}

// Null for representations that are not bitmaps. A file's picture may be decoded here, and a drawn
// one appears only after unlockFocus.
QImage DWImage::CGImage() const
{
    auto bitmap = std::dynamic_pointer_cast<DWCGImageRep>(_imageRep);
    return bitmap ? bitmap->imageRef() : QImage();
}

QImage DWImage::nsImage()
{
    return nsImageWithSize(_size);
}

QImage DWImage::nsImageWithSize(Size size)
{
    // Bitmaps may be made on any thread here; the line keeps callers that expect the main
    // thread visible in the log.
    if (QCoreApplication::instance() && QThread::currentThread() != QCoreApplication::instance()->thread())
        logFailure(QStringLiteral("Warning: NSImage on secondary thread"));
    // Tested before the conversions to int, so infinite, NaN and oversized values never reach
    // them.
    if (!DWCGImageRep::canCreateSurfaceWithSize(size)) {
        logFailure(QStringLiteral("Couldn't make a bitmap of %1").arg(StringFromSize(size)));
        return QImage();
    }
    // Sides round up to whole pixels, at least one, while the picture is drawn at the exact size:
    // a width of 10.2 gives 11 pixels, the last only partly covered.
    const int width = int(std::ceil(std::max(1.0f, size.width)));
    const int height = int(std::ceil(std::max(1.0f, size.height)));
    QImage result(width, height, QImage::Format_ARGB32_Premultiplied);
    if (result.isNull()) {
        logFailure(QStringLiteral("Couldn't make a bitmap of %1").arg(StringFromSize(size)));
        return QImage();
    }
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    drawInRect(painter, Rect(0, 0, size.width, size.height), CompositingOperation::SourceOver, 1.0f);
    painter.end();
    return result;
}

FilterImage DWImage::CIImageWithSize(Size size)
{
    if (!_imageRep)
        return FilterImage();
    // Rounded up so the filter image spans whole units: 99.2 becomes 100.
    return _imageRep->CIImageWithSize(Size(std::ceil(size.width), std::ceil(size.height)));
}

FilterImage DWImage::CIPopOutImageWithSize(Size size)
{
    if (!_imageRep)
        return FilterImage();
    return _imageRep->CIPopOutImageWithSize(Size(std::ceil(size.width), std::ceil(size.height)));
}

// Answers a new image and leaves this one's picture unchanged. When no surface can be made, the
// answer is an image with nothing drawn in it.
std::shared_ptr<DWImage> DWImage::colorizeWithColor(const Color& color)
{
    auto tinted = std::make_shared<DWImage>(_size);
    tinted->setFlipped(_flipped);
    QPainter* painter = tinted->lockFocus();
    if (!painter)
        return tinted;
    const Rect bounds(ZeroPoint, _size);
    QColor fill = color.toQColor();
    // Half the colour's alpha is laid down first, so 0.8 becomes 0.4, and the picture then darkens
    // that wash.
    fill.setAlphaF(fill.alphaF() * 0.5f);
    painter->fillRect(bounds.toQRectF(), fill);
    drawInRect(*painter, bounds, CompositingOperation::PlusDarker, 1.0f);
    // The wash fills the whole rectangle, so this last pass scales the result by the picture's
    // alpha and clears it where the picture is transparent. It has to come after the darkening.
    drawInRect(*painter, bounds, CompositingOperation::DestinationIn, 1.0f);
    tinted->unlockFocus();
    return tinted;
}

// Judges by the extension alone, in either case, and does not open the file. The reader's format
// list is fetched once and kept for later calls.
bool DWImage::isImageFile(const QString& path)
{
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension.isEmpty())
        return false;
    if (extension == QLatin1String("pdf"))
        return true;
    static const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    return formats.contains(extension.toLatin1());
}

bool DWImage::isImageURL(const QUrl& url)
{
    return isImageFile(url.path());
}

// One local image file among the URLs is enough; other URLs are passed over.
bool DWImage::canCreateFromPasteboardFilenames(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return false;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && isImageFile(url.toLocalFile()))
            return true;
    return false;
}

bool DWImage::convertPICTResource(const QUrl& source, const QUrl&)
{
    logFailure(QStringLiteral("Couldn't convert QuickDraw picture %1: the format is not supported")
                   .arg(source.toString()));
    return false;
}
