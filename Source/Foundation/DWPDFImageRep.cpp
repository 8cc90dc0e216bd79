#include "Foundation/DWPDFImageRep.h"

#include "Platform/Coding/ClassRegistry.h"
#include "Platform/Coding/Coder.h"
#include "Platform/Core/Log.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfDocument>

#include <cmath>

REGISTER_CODING_CLASS(DWPDFImageRep);

namespace {
// Largest side of a page rendering; a bigger target is drawn from a scaled rendering so that a
// huge zoom or a hostile page size cannot allocate without bound.
constexpr int kMaxRenderSide = 8192;
// Hit tests look at a rendering of one pixel per point, coarser for pages beyond this side.
constexpr int kMaxHitTestSide = 2048;
}

AffineTransform pdfPageGetDrawingTransform(const PDFPageGeometry& page, PDFBox box, const Rect& rect,
                                           int rotation, bool preserveAspectRatio)
{
    Rect b = box == PDFBox::MediaBox ? page.mediaBox : IntersectionRect(page.cropBox, page.mediaBox);
    const Point c(MidX(b), MidY(b));
    int angle = (rotation + page.rotation) % 360;
    if (angle < 0)
        angle += 360;
    if (angle == 90 || angle == 270)
        std::swap(b.size.width, b.size.height);
    float sx = rect.size.width / b.size.width;
    float sy = rect.size.height / b.size.height;
    if (preserveAspectRatio)
        sx = sy = std::min(sx, sy);

    AffineTransform t;
    t.appendTransform(AffineTransform::translation(-c.x, -c.y));
    t.appendTransform(AffineTransform::rotationByRadians(float(-angle * 0.017453292519943295)));
    t.appendTransform(AffineTransform::scaling(sx, sy));
    t.appendTransform(AffineTransform::translation(MidX(rect), MidY(rect)));
    return t;
}

std::shared_ptr<DWPDFImageRep> DWPDFImageRep::initByReferencingURL(const QUrl& url)
{
    return _referencingURL<DWPDFImageRep>(url);
}

std::shared_ptr<DWPDFImageRep> DWPDFImageRep::initWithContentsOfURL(const QUrl& url)
{
    auto rep = initByReferencingURL(url);
    rep->_loadImage();
    return rep;
}

DWPDFImageRep::DWPDFImageRep(Coder& coder)
    : DWImageRep(coder)
{
    _decodeURL(coder);
    if (!_url.isEmpty())
        _loadImage();
}

DWPDFImageRep::~DWPDFImageRep()
{
    // The document stays in the shared table (other representations of the file use it) until
    // it is pushed out or the comic removes its pictures; this representation's own renderings
    // go with it.
    renderingsCache().removeObjectForKey(_renderingKey());
    renderingsCache().removeObjectForKey(_hitTestKey());
}

DWImageCache& DWPDFImageRep::renderingsCache()
{
    // Page renderings have their own places, so that drawing PDF pictures never pushes decoded
    // photos out of the images table (which would decode them again on every redraw).
    static DWImageCache* table = new DWImageCache(4);
    return *table;
}

QString DWPDFImageRep::_renderingKey() const
{
    return QStringLiteral("rendering:%1").arg(quintptr(this), 0, 16);
}

QString DWPDFImageRep::_hitTestKey() const
{
    return QStringLiteral("hittest:%1").arg(quintptr(this), 0, 16);
}

void DWPDFImageRep::encodeWithCoder(Coder& coder) const
{
    DWImageRep::encodeWithCoder(coder);
    _encodeURL(coder);
}

QString DWPDFImageRep::description() const
{
    std::any entry = _url.isEmpty() ? std::any() : imagesCache().objectForKey(_urlKey());
    const auto* document = std::any_cast<std::shared_ptr<QPdfDocument>>(&entry);
    return QStringLiteral("DWPDFImageRep docRef: 0x%1 _url: %2")
        .arg(quintptr(document ? document->get() : nullptr), 0, 16)
        .arg(_url.toString());
}

std::shared_ptr<QPdfDocument> DWPDFImageRep::_loadImage()
{
    const QString path = _url.isLocalFile() ? _url.toLocalFile() : QString();
    QFile file(path);
    // Only regular files: a named pipe would block the reader forever.
    if (path.isEmpty() || !QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        logFailure(QStringLiteral("Couldn't create data provider"));
        return nullptr;
    }
    file.close();
    auto document = std::make_shared<QPdfDocument>();
    if (document->load(path) != QPdfDocument::Error::None || document->pageCount() < 1) {
        logFailure(QStringLiteral("Couldn't create PDF document from data provider"));
        return nullptr;
    }
    _pixelSize = Size(document->pagePointSize(0));
    setDocRef(document);
    return document;
}

std::shared_ptr<QPdfDocument> DWPDFImageRep::docRef()
{
    if (_url.isEmpty())
        return nullptr;
    std::any entry = imagesCache().objectForKey(_urlKey());
    if (auto* document = std::any_cast<std::shared_ptr<QPdfDocument>>(&entry))
        return *document;
    return _loadImage();
}

void DWPDFImageRep::setDocRef(const std::shared_ptr<QPdfDocument>& document)
{
    if (_url.isEmpty())
        return;
    if (document)
        imagesCache().setObject(document, _urlKey());
    else
        imagesCache().removeObjectForKey(_urlKey());
}

bool DWPDFImageRep::isEmpty()
{
    return !docRef();
}

bool DWPDFImageRep::isVector() const
{
    return true;
}

Size DWPDFImageRep::pixelSize()
{
    // The page size comes from the document, also when another representation of the file
    // loaded it into the shared table.
    if (_pixelSize.width == 0 && _pixelSize.height == 0) {
        if (std::shared_ptr<QPdfDocument> document = docRef())
            _pixelSize = Size(document->pagePointSize(0));
    }
    return _pixelSize;
}

Size DWPDFImageRep::pointSize()
{
    return pixelSize();
}

PDFPageGeometry DWPDFImageRep::pageGeometry()
{
    const Size size = pixelSize();
    PDFPageGeometry geometry;
    geometry.mediaBox = Rect(ZeroPoint, size);
    geometry.cropBox = geometry.mediaBox;
    return geometry;
}

void DWPDFImageRep::drawInRect(QPainter& painter, const Rect& rect)
{
    drawInRect(painter, rect, true);
}

void DWPDFImageRep::drawInRect(QPainter& painter, const Rect& rect, bool)
{
    std::shared_ptr<QPdfDocument> document = docRef();
    if (!document || IsEmptyRect(rect))
        return;
    const PDFPageGeometry page = pageGeometry();
    if (IsEmptyRect(page.cropBox))
        return;
    const AffineTransform m = pdfPageGetDrawingTransform(page, PDFBox::CropBox, rect, 0, false);
    const Rect box = IntersectionRect(page.cropBox, page.mediaBox);

    // The page is rendered at the pixel size the box takes on the device.
    const QTransform toDevice = m.toQTransform() * painter.combinedTransform();
    QSizeF deviceSize = toDevice.mapRect(box.toQRectF()).size();
    if (!(std::isfinite(deviceSize.width()) && std::isfinite(deviceSize.height())))
        return;
    double shrink = std::max(deviceSize.width(), deviceSize.height()) / kMaxRenderSide;
    if (shrink > 1)
        deviceSize /= shrink;
    const QSize pixels(std::max(1, int(std::ceil(deviceSize.width()))),
                       std::max(1, int(std::ceil(deviceSize.height()))));

    // The rendering is kept in the shared images table like a decoded picture, so that the
    // pages of many PDF pictures do not stay in memory all at once.
    QImage rendering;
    std::any entry = renderingsCache().objectForKey(_renderingKey());
    if (const auto* cached = std::any_cast<QImage>(&entry); cached && cached->size() == pixels)
        rendering = *cached;
    if (rendering.isNull()) {
        rendering = document->render(0, pixels);
        if (rendering.isNull()) {
            logFailure(QStringLiteral("Couldn't render PDF page of %1").arg(_url.toString()));
            return;
        }
        renderingsCache().setObject(rendering, _renderingKey());
    }

    // Drawing treats the painter's y-down space as the page's y-up space, as bitmaps are drawn
    // upright: the rendering's first row (the page's top) lands at the rectangle's top.
    painter.save();
    painter.setWorldTransform(m.toQTransform() * painter.worldTransform());
    painter.setClipRect(box.toQRectF(), Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(box.toQRectF(), rendering);
    painter.restore();
}

bool DWPDFImageRep::pointIsInside(Point point)
{
    std::shared_ptr<QPdfDocument> document = docRef();
    const Size size = pixelSize();
    // Checked before any conversion to int: NaN and coordinates beyond the page hit nothing.
    if (!document || !(point.x >= 0 && point.y >= 0 && point.x < size.width && point.y < size.height))
        return false;
    // A rendering at one pixel per point (at most kMaxHitTestSide a side) answers the page's
    // hit tests while the shared table keeps it.
    QImage rendering;
    std::any entry = renderingsCache().objectForKey(_hitTestKey());
    if (const auto* cached = std::any_cast<QImage>(&entry))
        rendering = *cached;
    if (rendering.isNull()) {
        QSizeF pixels(std::max(1.0f, std::ceil(size.width)), std::max(1.0f, std::ceil(size.height)));
        if (pixels.width() > kMaxHitTestSide || pixels.height() > kMaxHitTestSide)
            pixels.scale(kMaxHitTestSide, kMaxHitTestSide, Qt::KeepAspectRatio);
        const QSize whole(std::max(1, int(std::ceil(pixels.width()))), std::max(1, int(std::ceil(pixels.height()))));
        rendering = document->render(0, whole).convertToFormat(QImage::Format_ARGB32);
        if (rendering.isNull())
            return false;
        renderingsCache().setObject(rendering, _hitTestKey());
    }
    const int x = std::clamp(int(point.x * rendering.width() / size.width), 0, rendering.width() - 1);
    const int y = std::clamp(int(point.y * rendering.height() / size.height), 0, rendering.height() - 1);
    return qAlpha(rendering.pixel(x, y)) > 12.75;
}
