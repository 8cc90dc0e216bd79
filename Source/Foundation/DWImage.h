// The program's picture type: a size in points, a flipped flag and one representation that does
// the real work. A picture made from a file only refers to the file; its representation loads
// pixels or the PDF document lazily through the shared caches, so a comic with hundreds of
// photos does not hold them all in memory.
//
// Orientation: a painter's space is the picture's natural space. An unflipped picture draws
// upright (its first row at the top of the target rectangle); a flipped one is mirrored top to
// bottom within the rectangle, and drawing into a flipped picture goes through a mirrored
// painter, so what is drawn into it shows the same way when it is drawn back.
#pragma once

#include "Foundation/DWImageRep.h"
#include "Platform/Drawing/Color.h"
#include "Platform/Drawing/Compositing.h"
#include "Platform/Geometry/Geometry.h"
#include "Platform/Imaging/FilterImage.h"
#include "Platform/Runtime/Object.h"

#include <QImage>
#include <QUrl>

#include <memory>

class QMimeData;
class QPainter;

class DWImage : public Object
{
    Q_OBJECT
    Q_PROPERTY(bool flipped READ flipped WRITE setFlipped)
    Q_PROPERTY(bool isVector READ isVector)
    Q_PROPERTY(bool canPopOut READ canPopOut)
    Q_PROPERTY(bool wantsPopOut READ wantsPopOut WRITE setWantsPopOut)
    Q_PROPERTY(int popOutMode READ popOutMode WRITE setPopOutMode)

public:
    // Refers to the file; nothing is decoded (the bitmap representation reads only the header
    // to learn the size).
    static std::shared_ptr<DWImage> initByReferencingURL(const QUrl& url);
    // Refers to the file and loads it at once.
    static std::shared_ptr<DWImage> initWithContentsOfURL(const QUrl& url);
    // A picture of the size with no representation until something is drawn into it.
    explicit DWImage(Size size);
    explicit DWImage(Coder& coder);
    DWImage() = default;

    // The resource of that name with the first of the extensions jpeg, jpg, gif, png, tiff,
    // nixel found in the application's resources; nil when there is none.
    static std::shared_ptr<DWImage> imageNamed(const QString& name);

    void encodeWithCoder(Coder& coder) const override;
    QString description() const override;

    const std::shared_ptr<DWImageRep>& imageRep() const { return _imageRep; }
    // Another representation does the picture's work from now on (a picture made in code).
    void setImageRep(const std::shared_ptr<DWImageRep>& rep) { _imageRep = rep; }
    Size size() const { return _size; }
    void setSize(Size size) { _size = size; }
    bool flipped() const { return _flipped; }
    void setFlipped(bool flipped) { _flipped = flipped; }

    bool isVector() const;
    bool canPopOut() const;
    bool wantsPopOut() const;
    void setWantsPopOut(bool wants);
    int popOutMode() const;
    void setPopOutMode(int mode);

    // Drawing into a painter, with a compositing operation and an opacity from 0 to 1.
    void drawInRect(QPainter& painter, const Rect& rect, CompositingOperation operation, float fraction);
    // The source rectangle is not used: the whole picture is drawn.
    void drawInRect(QPainter& painter, const Rect& rect, const Rect& fromRect,
                    CompositingOperation operation, float fraction);
    // Draws at the point with the picture's size; the source rectangle is not used.
    void drawAtPoint(QPainter& painter, Point point, const Rect& fromRect,
                     CompositingOperation operation, float fraction);
    // Only the part of the picture that may leave its panel (nothing unless it can pop out).
    void drawPopOutInRect(QPainter& painter, const Rect& rect, CompositingOperation operation, float fraction);
    // Fills the painter's clip with copies of the picture, the rectangle being one tile.
    void tileWithRect(QPainter& painter, const Rect& rect, CompositingOperation operation, float fraction);

    // Replaces the representation by a new drawable bitmap of the picture's size (the picture
    // no longer refers to a file) and answers the painter that draws into it, also made this
    // thread's current context. Null when no surface can be made.
    QPainter* lockFocus();
    // The drawing becomes the picture; the previous context becomes current again.
    void unlockFocus();

    // The bitmap representation's picture; null for any other representation.
    QImage CGImage() const;
    // A bitmap of the picture at its size / at the given size.
    QImage nsImage();
    QImage nsImageWithSize(Size size);
    // The filter image for the size, rounded up to whole pixels; null for PDF pictures.
    FilterImage CIImageWithSize(Size size);
    FilterImage CIPopOutImageWithSize(Size size);
    // A copy tinted with the colour where this picture is opaque.
    std::shared_ptr<DWImage> colorizeWithColor(const Color& color);

    // Whether the file at the path / URL is a picture the program reads (by its extension).
    static bool isImageFile(const QString& path);
    static bool isImageURL(const QUrl& url);
    // Whether dropped or pasted data offers at least one picture file.
    static bool canCreateFromPasteboardFilenames(const QMimeData* data);
    // Old QuickDraw pictures cannot be read on this system: answers false with a logged line.
    static bool convertPICTResource(const QUrl& source, const QUrl& destination);

    // The representation made for the URL, chosen by its extension (case-sensitive): "pdf",
    // "nixel", anything else a bitmap. Nil (and a logged line) where none can be made.
    static std::shared_ptr<DWImageRep> _imageRepForURL(const QUrl& url, bool load);

private:
    template <typename Draw>
    void _drawWithOperation(QPainter& painter, const Rect& rect, CompositingOperation operation,
                            float fraction, Draw&& draw);
    void _configureContextForOperation(QPainter& painter, CompositingOperation operation,
                                       float fraction, const Rect& rect) const;

    std::shared_ptr<DWImageRep> _imageRep;
    bool _flipped = false;
    Size _size;
};

// One declaration for every file that carries pictures in values and properties.
Q_DECLARE_METATYPE(std::shared_ptr<DWImage>)
