// The photo element: a picture of the comic's image resources, named by its uuid, shown inside
// the element's outline. The picture can be mirrored either way, adjusted by the style's image
// values (exposure, brightness, contrast, saturation, sharpness, inversion, a tint and a filter
// look), returned to its natural size or aspect ratio and, when it has a cut-out subject, made
// to pop out of its panel: the subject is then drawn a second time over the panel's border.
//
// Pictures are shared: the registry hands every element naming the same uuid the same DWImage,
// and every element naming the same look the same filter resource. So the per-use values travel
// with each filtering call, and the picture's pop-out settings are set and used under a lock of
// that picture, never interleaved with another element's use on another thread.
//
// Threads: changes on the main thread; drawing and the pixel hit test also on the sheet's
// workers, under the sheet's draw lock. The loaded picture is guarded by the element's lock.
#pragma once

#include "Foundation/DWImage.h"
#include "Model/Element.h"

#include <QUrl>

#include <memory>
#include <mutex>

class Image : public Element
{
    Q_OBJECT
    Q_PROPERTY(QString imageID READ imageID WRITE setImageID)
    Q_PROPERTY(int popOutMode READ popOutMode WRITE setPopOutMode)
    Q_PROPERTY(bool panelizable READ panelizable WRITE setPanelizable)
    Q_PROPERTY(bool atOriginalSize READ atOriginalSize WRITE setAtOriginalSize)
    Q_PROPERTY(bool atOriginalAspectRatio READ atOriginalAspectRatio WRITE setAtOriginalAspectRatio)
    Q_PROPERTY(bool horizontallyFlipped READ horizontallyFlipped WRITE setHorizontallyFlipped)
    Q_PROPERTY(bool verticallyFlipped READ verticallyFlipped WRITE setVerticallyFlipped)
    Q_PROPERTY(QUrl imageURL READ imageURL)
    Q_PROPERTY(std::shared_ptr<DWImage> image READ image)

public:
    // How close two aspect ratios count as the same.
    static constexpr double kAspectRatioTolerance = 0.001;
    // The picture resource a photo made without one shows.
    static const QString DefaultImageID;  // "image-default"
    // The picture shown for a uuid that cannot be resolved.
    static const QString MissingImageName;  // "question-mark"

    // Base fragments, then shadow, stroke, 3-D, composite, reflection, image and shape.
    static QStringList requiredStyleFragments();
    // No fill, stroke or shadow.
    static void adjustDefaultValuesInStyle(StyleDef& style);

    // A photo of the picture resource in the frame; the aspect ratio is locked and the flags
    // worked out from the picture.
    Image(const QString& imageID, const Rect& frame, ElementContext* context, const std::shared_ptr<StyleDef>& style);
    Image(Comic* comic, const QString& imageID, const Rect& frame, ElementContext* context,
          const std::shared_ptr<StyleDef>& style);
    // The default picture.
    Image(const Rect& frame, ElementContext* context, const std::shared_ptr<StyleDef>& style);
    // "_imageID", the flips, "_panelizable" (YES when absent), "_wantsPopOut", "_popOutMode" (0
    // when absent) and, in copies, "_imageURL". The picture loads on first use.
    explicit Image(Coder& coder);
    ~Image() override;

    // Writes "_imageURL" (the picture's file) only into copies, never into documents.
    void encodeWithCoder(Coder& coder) const override;

    // ---- Kind ----

    QString typeName() const override;
    bool isImage() const override { return true; }
    bool shouldDelayThumbnail() const override { return true; }
    bool panelizable() const override;
    void setPanelizable(bool panelizable);
    // Leaves "image" out for vector pictures, whose drawing ignores the image values.
    QStringList styleFragments() const override;
    // "filter" for "image_filterID".
    QString resourceTypeForKey(const QString& key) const override;
    QStringList keyPathsForValuesAffectingValueForKey(const QString& key) const override;
    bool isUsingImage(const QString& uuid) const override;
    void collectImagesInUse(QSet<QString>& uuids) const override;

    // ---- Picture ----

    QString imageID() const;
    // Drops the loaded picture and the cached rendering, then works the flags out anew.
    void setImageID(const QString& imageID);
    // The loaded picture (loaded now when needed), or the "question-mark" picture when it
    // cannot be found or is empty; the stand-in is never kept. Any thread.
    std::shared_ptr<DWImage> image() const;
    void setImage(const std::shared_ptr<DWImage>& image);
    QUrl imageURL() const { return _imageURL; }
    // Where the picture's file was when the element was copied (a paste takes it over from
    // there when no open document provides the picture).
    void setImageURL(const QUrl& url) { _imageURL = url; }
    bool canPopOut() const override;
    int popOutMode() const { return _popOutMode; }
    void setPopOutMode(int mode);

    // ---- Size, ratio and mirroring ----

    bool atOriginalSize() const { return _atOriginalSize; }
    void setAtOriginalSize(bool flag);
    bool atOriginalAspectRatio() const { return _atOriginalAspectRatio; }
    void setAtOriginalAspectRatio(bool flag);
    bool horizontallyFlipped() const { return _horizontallyFlipped; }
    void setHorizontallyFlipped(bool flipped);
    bool verticallyFlipped() const { return _verticallyFlipped; }
    void setVerticallyFlipped(bool flipped);
    void setFrame(const Rect& frame) override;
    // The picture's size about the same centre; the aspect ratio is locked.
    void returnToOriginalSize();
    // The largest rectangle of the picture's ratio centred in the frame; the aspect ratio is
    // locked (also for a picture without area).
    void returnToOriginalAspectRatio();
    void _updateSizeAndRatio();

    // ---- Hit testing and drawing ----

    using Element::containsPointInShape;
    // The shape test, then the picture's pixel under the point: clicks on transparent parts
    // fall through.
    bool containsPointInShape(Point point, float tolerance) const override;
    void drawCachableAspects(QPainter& painter) override;
    void drawElementPopOut(QPainter& painter) override;
    // The element itself (NO) or its pop-out part (YES).
    void drawElementUsingPopOut(QPainter& painter, bool popOut);
    // The frame aligned to whole device pixels on the screen; rounded to whole points when
    // printing, exporting or rendering caches.
    Rect _alignedTarget(const QPainter& painter) const;

    void clean() override;

private:
    void _initImage(const QString& imageID);
    std::shared_ptr<DWImage> _loadImage() const;

    QString _imageID;
    QUrl _imageURL;
    mutable std::shared_ptr<DWImage> _image;
    bool _atOriginalAspectRatio = true;
    bool _atOriginalSize = true;
    bool _horizontallyFlipped = false;
    bool _verticallyFlipped = false;
    bool _panelizable = true;
    qint32 _popOutMode = 0;
    mutable std::mutex _imageLock;  // guards _imageID and _image
};
