// The bitmap representation: a picture file read through an image source, or a picture drawn
// into it between lockFocus and unlockFocus. A file-based representation holds no pixels
// itself: its decoded picture lives in the shared images table and is reloaded whenever the
// table has dropped it.
#pragma once

#include "Foundation/DWImageRep.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QUrl>

#include <memory>

class ImageSource;

class DWCGImageRep : public DWImageRep
{
    Q_OBJECT

public:
    // Refers to the file; loads nothing.
    static std::shared_ptr<DWCGImageRep> initByReferencingURL(const QUrl& url);
    // Refers to the file and loads the picture at once.
    static std::shared_ptr<DWCGImageRep> initWithContentsOfURL(const QUrl& url);
    // A drawable picture of the size, at the main screen's resolution.
    static std::shared_ptr<DWCGImageRep> initWithSize(Size size, bool flipped);
    // A picture already in memory (read from a file of the document), one pixel a point; it
    // keeps its pixels as a drawn picture does.
    static std::shared_ptr<DWCGImageRep> initWithImage(const QImage& image);
    // Reads the URL under "_url" and loads the picture at once.
    explicit DWCGImageRep(Coder& coder);
    DWCGImageRep() = default;
    ~DWCGImageRep() override;

    void encodeWithCoder(Coder& coder) const override;
    QString description() const override;

    using DWImageRep::url;
    using DWImageRep::setURL;

    // The shared image source of the file, opened when the table has none.
    std::shared_ptr<ImageSource> imageSource();
    // The drawn picture, or the file's decoded picture (decoding it when the table has none).
    QImage imageRef() override;
    // Stores a file's picture in the shared table (a null image removes the entry); a drawn
    // picture is dropped.
    void setImageRef(const QImage& image);
    FilterImage cachedCIImage();
    void setCachedCIImage(const FilterImage& image);

    // No picture: nothing drawn, or a file whose header names no pixels (never decodes).
    bool isEmpty() override;
    Size pointSize() override;
    Size pixelSize() override;
    void drawInRect(QPainter& painter, const Rect& rect) override;
    void tileWithRect(QPainter& painter, const Rect& rect) override;
    FilterImage CIImageWithSize(Size size) override;
    bool pointIsInside(Point point) override;

    QPainter* lockFocus() override;
    void unlockFocus() override;

    Size dpi() const { return Size(_dpiX, _dpiY); }

    // The largest bitmap made for drawing into a picture or for a picture's bitmap form: a
    // picture's size comes from its file (a tiny stated resolution or a huge declared pixel
    // size), so a few bytes must not be able to ask for gigabytes.
    static constexpr int kMaxSurfaceSide = 32768;
    static constexpr double kMaxSurfacePixels = double(1 << 28);
    // Whether a surface of w x h points (rounded up to whole pixels) stays within those bounds.
    static bool canCreateSurfaceWithSize(Size size);

    // What a photo still decoding for the canvas shows when nothing of it is decoded yet.
    static constexpr QColor kStandInColor = QColor(0xDD, 0xDD, 0xDD);

    // The drawing surface for a picture of w x h points: whole pixels, at least 1 x 1, rows
    // padded to a multiple of 16 bytes, cleared to transparent. Null beyond the bounds above or
    // when the memory cannot be had.
    static QImage _createFocusContextWithSize(Size size);

private:
    // What drawInRect draws: the picture, or for a JPEG drawn at a half or less of its size,
    // the picture decoded at that fraction (kept in reducedImagesCache). Where the painter may
    // draw later (DWPictureDecoder) and that fraction is not decoded yet, its decode is queued
    // and standIn set: the answer is then whatever size of the picture is decoded, or null.
    QImage _imageForDrawingInRect(const QPainter& painter, const Rect& rect, bool& standIn);
    // The file's picture at whatever size a table holds it, or null.
    static QImage _decodedAtAnySize(const QString& key);
    QImage _loadImage();
    std::shared_ptr<ImageSource> _loadImageSource();
    void _setDPIFromSource(const std::shared_ptr<ImageSource>& source);
    QString _identityKey() const;

    QImage _imageRef;  // only a drawn picture keeps its pixels here
    std::unique_ptr<QImage> _focusContext;
    std::unique_ptr<QPainter> _focusPainter;
    float _dpiX = 72;
    float _dpiY = 72;
};
