// The representations behind DWImage: they know a picture's pixel and point size, draw it, tile
// it, hit-test it and hand out filter images of it. The base shares two process-wide LRU tables
// through which decoded pictures, PDF documents and image sources are shared between every
// representation of the same file and bounded in number.
#pragma once

#include "Foundation/DWLRUTable.h"
#include "Platform/Geometry/BezierPath.h"
#include "Platform/Geometry/Geometry.h"
#include "Platform/Imaging/FilterImage.h"
#include "Platform/Runtime/Object.h"

#include <QString>
#include <QUrl>

#include <any>
#include <memory>
#include <optional>

class QPainter;

// Entries of the shared tables: a decoded QImage, a PDF document (std::shared_ptr<QPdfDocument>)
// or a filter image; keyed by a file URL's text, a path, or a representation's identity.
using DWImageCache = DWLRUTable<QString, std::any>;

class DWImageRep : public Object
{
    Q_OBJECT

public:
    DWImageRep() = default;
    explicit DWImageRep(Coder& coder);

    virtual bool isEmpty();
    virtual bool canPopOut() const;
    virtual bool isVector() const;
    virtual Size pointSize();
    virtual Size pixelSize();
    virtual void drawInRect(QPainter& painter, const Rect& rect);
    virtual void drawPopOutInRect(QPainter& painter, const Rect& rect);
    virtual void tileWithRect(QPainter& painter, const Rect& rect);
    virtual FilterImage CIImageWithSize(Size size);
    virtual FilterImage CIPopOutImageWithSize(Size size);
    virtual std::optional<BezierPath> popOutPathForRect(const Rect& rect);
    // A point in pixels with y counted from the top.
    virtual bool pointIsInside(Point point);

    // The decoded bitmap, for the representations that have one; null otherwise.
    virtual QImage imageRef();
    // Drawing into the picture; only a drawable bitmap representation can.
    virtual QPainter* lockFocus();
    virtual void unlockFocus();

    int popOutMode() const { return _popOutMode; }
    void setPopOutMode(int mode) { _popOutMode = mode; }
    bool wantsPopOut() const { return _wantsPopOut; }
    void setWantsPopOut(bool wants) { _wantsPopOut = wants; }

    // Decoded pictures, PDF documents and filter images: 5 places together.
    static DWImageCache& imagesCache();
    // Image sources: 10 places.
    static DWImageCache& imageSourcesCache();
    // Pictures decoded at a fraction of their size for drawing them small (see
    // DWCGImageRep::drawInRect), keyed by the URL's key and the fraction.
    static DWImageCache& reducedImagesCache();
    static QString reducedCacheKey(const QString& urlKey, int divisor);
    static constexpr int kMaxReductionDivisor = 8;
    static constexpr std::size_t kReducedImagesCostLimit = std::size_t(256) << 20;
    // The key of a file URL in both tables.
    static QString cacheKeyForURL(const QUrl& url);
    // Removes what both tables hold for the file, under its URL and under its path, so that the
    // next use reads the file again (a picture that was rewritten on disk).
    static void removeCachedEntriesForURL(const QUrl& url);

    // The resolution of the main screen, the fallback for pictures that state none.
    static Size screenDPI();

protected:
    // The file a representation reads its picture from, kept under "_url" in archives (empty
    // for a drawn picture). The representations of files make url() and setURL public.
    const QUrl& url() const { return _url; }
    void setURL(const QUrl& url) { _url = url; }
    QString _urlKey() const { return cacheKeyForURL(_url); }
    // Reads "_url" when it holds a URL.
    void _decodeURL(Coder& coder);
    // Writes "_url"; an empty URL is written as no value.
    void _encodeURL(Coder& coder) const;
    // A new representation referring to the file; it loads nothing.
    template <class Rep>
    static std::shared_ptr<Rep> _referencingURL(const QUrl& url)
    {
        auto rep = std::make_shared<Rep>();
        rep->_url = url;
        return rep;
    }

    QUrl _url;
    Size _pixelSize;
    bool _flipped = false;
    bool _wantsPopOut = false;
    int _popOutMode = 0;
};
