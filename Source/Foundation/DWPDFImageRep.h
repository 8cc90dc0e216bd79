// The PDF representation: page 1 of a PDF file, stretched onto the rectangle it is drawn into.
// The document is shared through the images table like decoded bitmaps. Pages are drawn as
// pixels at the resolution of the target (the printer's when printing).
#pragma once

#include "Foundation/DWImageRep.h"
#include "Platform/Geometry/AffineTransform.h"

#include <QImage>
#include <QUrl>

#include <memory>
#include <mutex>

class QPdfDocument;

// The boxes of a PDF page in page space (y up) and the page's own rotation in degrees.
struct PDFPageGeometry
{
    Rect mediaBox;
    Rect cropBox;
    int rotation = 0;
};

enum class PDFBox { MediaBox, CropBox };

// The transform that puts the page's box (clipped to the media box) onto the rectangle: the
// box's centre lands on the rectangle's centre, the page is turned by -(rotation + the page's
// rotation) and scaled to fill the rectangle (with preserveAspectRatio, by the smaller factor).
AffineTransform pdfPageGetDrawingTransform(const PDFPageGeometry& page, PDFBox box, const Rect& rect,
                                           int rotation, bool preserveAspectRatio);

class DWPDFImageRep : public DWImageRep
{
    Q_OBJECT

public:
    static std::shared_ptr<DWPDFImageRep> initByReferencingURL(const QUrl& url);
    static std::shared_ptr<DWPDFImageRep> initWithContentsOfURL(const QUrl& url);
    explicit DWPDFImageRep(Coder& coder);
    DWPDFImageRep() = default;
    ~DWPDFImageRep() override;

    void encodeWithCoder(Coder& coder) const override;
    QString description() const override;

    using DWImageRep::url;
    using DWImageRep::setURL;

    // The shared document, loaded when the table has none; nil for an unreadable file.
    std::shared_ptr<QPdfDocument> docRef();
    void setDocRef(const std::shared_ptr<QPdfDocument>& document);

    bool isEmpty() override;
    bool isVector() const override;
    Size pointSize() override;
    Size pixelSize() override;
    void drawInRect(QPainter& painter, const Rect& rect) override;
    bool pointIsInside(Point point) override;

    // Draws page 1 with the crop box stretched onto the rectangle, clipped to the page.
    void drawInRect(QPainter& painter, const Rect& rect, bool /*inContext*/);

    // Page renderings (for drawing and for hit tests), keyed by representation: 4 places.
    static DWImageCache& renderingsCache();

    // The page's geometry as the PDF engine reports it: the shown page as one box.
    PDFPageGeometry pageGeometry();

private:
    std::shared_ptr<QPdfDocument> _loadImage();
    // Keys of this representation's page renderings in the shared images table: the last one
    // drawn (reused while the target size stays) and the one hit tests read.
    QString _renderingKey() const;
    QString _hitTestKey() const;
};
