#include "Foundation/DWImageRep.h"

#include "Foundation/DWPictureDecoder.h"
#include "Foundation/Screen+DWAdditions.h"
#include "Platform/Coding/Coder.h"

#include <QGuiApplication>
#include <QScreen>

DWImageRep::DWImageRep(Coder& coder)
    : Object(coder)
{
}

void DWImageRep::_decodeURL(Coder& coder)
{
    const QVariant value = coder.decodeValueForKey(QStringLiteral("_url"));
    if (!value.canConvert<QUrl>())
        return;
    // A refused file leaves the picture empty: it draws nothing and reads nothing.
    const QUrl url = value.toUrl();
    if (url.isEmpty() || coder.admitsReferencedFile(url))
        _url = url;
}

void DWImageRep::_encodeURL(Coder& coder) const
{
    coder.encodeValue(_url.isEmpty() ? QVariant() : QVariant(_url), QStringLiteral("_url"));
}

bool DWImageRep::isEmpty() { return false; }
bool DWImageRep::canPopOut() const { return false; }
bool DWImageRep::isVector() const { return false; }
Size DWImageRep::pointSize() { return ZeroSize; }
Size DWImageRep::pixelSize() { return ZeroSize; }
void DWImageRep::drawInRect(QPainter&, const Rect&) {}
void DWImageRep::drawPopOutInRect(QPainter&, const Rect&) {}
void DWImageRep::tileWithRect(QPainter&, const Rect&) {}
FilterImage DWImageRep::CIImageWithSize(Size) { return FilterImage(); }
FilterImage DWImageRep::CIPopOutImageWithSize(Size) { return FilterImage(); }
std::optional<BezierPath> DWImageRep::popOutPathForRect(const Rect&) { return std::nullopt; }
bool DWImageRep::pointIsInside(Point) { return true; }
QImage DWImageRep::imageRef() { return QImage(); }
QPainter* DWImageRep::lockFocus() { return nullptr; }
void DWImageRep::unlockFocus() {}

// Both tables are created on first use from any thread (function-local statics make that safe)
// and kept for the life of the process: they are never destroyed, so nothing they hold outlives
// the libraries it needs at exit.
DWImageCache& DWImageRep::imagesCache()
{
    static DWImageCache* table = new DWImageCache(5);
    return *table;
}

DWImageCache& DWImageRep::imageSourcesCache()
{
    static DWImageCache* table = new DWImageCache(10);
    return *table;
}

DWImageCache& DWImageRep::reducedImagesCache()
{
    // The photos of the sheets a window shows and those around them, bounded by their pixels
    // as well (a photo at half its size is still 12 MB).
    static DWImageCache* table = [] {
        auto* made = new DWImageCache(160);
        made->setTotalCostLimit(kReducedImagesCostLimit, [](const std::any& value) {
            const auto* image = std::any_cast<QImage>(&value);
            return image ? std::size_t(image->sizeInBytes()) : std::size_t(0);
        });
        return made;
    }();
    return *table;
}

QString DWImageRep::reducedCacheKey(const QString& urlKey, int divisor)
{
    return QStringLiteral("%1#1/%2").arg(urlKey).arg(divisor);
}

QString DWImageRep::cacheKeyForURL(const QUrl& url)
{
    return url.toString(QUrl::FullyEncoded);
}

void DWImageRep::removeCachedEntriesForURL(const QUrl& url)
{
    const QString key = cacheKeyForURL(url);
    imagesCache().removeObjectForKey(key);
    imageSourcesCache().removeObjectForKey(key);
    for (int divisor = 2; divisor <= kMaxReductionDivisor; divisor *= 2)
        reducedImagesCache().removeObjectForKey(reducedCacheKey(key, divisor));
    DWPictureDecoder::shared().forgetURL(key);
    if (url.isLocalFile()) {
        const QString path = url.toLocalFile();
        imagesCache().removeObjectForKey(path);
        imageSourcesCache().removeObjectForKey(path);
    }
}

Size DWImageRep::screenDPI()
{
    return dpi(QGuiApplication::primaryScreen());
}
