// The representation of an image-editing package (a folder ending in ".nixel"): draws the
// package's rendered result like any bitmap; for a photo drawn with pop-out, the untouched
// source picture under the result inside the panel, so that a cut-out subject can leave its
// panel while the whole photo stays inside.
//
// Making one reads only the package's archive ("nixel.dat", once): the two file names and
// where the result lies in the source. Pictures load lazily into the shared tables: the
// result's bitmap under the package's URL, the source's under its own URL, and the result's
// filter image together with the pop-out composite under the package's path, so that the
// document's eviction of the package drops all that shows the result. File names from the
// archive are used only when they name plain files inside the package.
#pragma once

#include "Foundation/DWImageRep.h"

#include <QImage>
#include <QUrl>

#include <memory>

class ImageSource;

class DWNixelImageRep : public DWImageRep
{
    Q_OBJECT
    Q_PROPERTY(QUrl url READ url)
    Q_PROPERTY(QUrl resultURL READ resultURL)
    Q_PROPERTY(QUrl sourceURL READ sourceURL)

public:
    static const QString kNixelSettingsFilename;  // "nixel.dat"

    // Reads the archive; loads no pixels.
    static std::shared_ptr<DWNixelImageRep> initByReferencingURL(const QUrl& url);
    // The same, then the result's bitmap at once.
    static std::shared_ptr<DWNixelImageRep> initWithContentsOfURL(const QUrl& url);
    // Reads the package's URL under "_url".
    explicit DWNixelImageRep(Coder& coder);
    DWNixelImageRep() = default;
    ~DWNixelImageRep() override;
    void encodeWithCoder(Coder& coder) const override;
    QString description() const override;

    using DWImageRep::url;
    Rect extent() const { return _extent; }
    QUrl settingsURL() const;
    QUrl sourceURL() const;
    QUrl resultURL() const;

    bool isEmpty() override;
    bool isVector() const override { return false; }
    bool canPopOut() const override { return true; }
    Size pixelSize() override;
    Size pointSize() override;
    void drawInRect(QPainter& painter, const Rect& rect) override;
    void drawPopOutInRect(QPainter& painter, const Rect& rect) override;
    void tileWithRect(QPainter& painter, const Rect& rect) override;
    FilterImage CIImageWithSize(Size size) override;
    FilterImage CIPopOutImageWithSize(Size size) override;
    bool pointIsInside(Point point) override;

    // The result's bitmap and the source's.
    QImage imageRef() override;
    QImage originalImageRef();
    Size dpi() const { return Size(_dpiX, _dpiY); }

private:
    void _readSettings();
    std::shared_ptr<ImageSource> _imageSource(const QUrl& url);
    QImage _loadImage();
    QImage _loadOriginalImage();
    void _setDPIFromSource(const std::shared_ptr<ImageSource>& source);
    struct FilterImages;
    FilterImages _filterImages();

    Rect _extent;
    QString _sourceName;
    QString _resultName;
    float _dpiX = 72;
    float _dpiY = 72;
    bool _dpiKnown = false;
    // A folder without an archive is no package: nothing in it is opened.
    bool _hasSettings = false;
};
