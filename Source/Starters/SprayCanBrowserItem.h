// One spray can in the spray-can strip: the files of a can folder ("images/*", "preview.png",
// "cursor.png") and the defaults of its "SprayCan.plist". The strip first shows the placeholder
// every can shares (drawn once per process at the size of the first strip asking), and the
// can's preview once it is read on a worker thread. The cursor is made on the main thread when
// the item is made.
#pragma once

#include "Kit/DWWorkingBrowserObject.h"

#include <QCursor>
#include <QImage>
#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

extern const QString SprayCanImagesKey;         // "images": the picture files, in listing order
extern const QString SprayCanPreviewImageKey;   // "previewImage"
extern const QString SprayCanCursorImageKey;    // "cursorImage"

class SprayCanBrowserItem : public DWWorkingBrowserObject, public std::enable_shared_from_this<SprayCanBrowserItem>
{
public:
    static constexpr int kCursorSide = 48;
    static constexpr int kPlaceholderInset = 5;

    // images: the dictionary of the three keys above (file paths); defaultProperties: the
    // contents of the can's "SprayCan.plist".
    static std::shared_ptr<SprayCanBrowserItem> initWithImages(const QVariantMap& images,
                                                               const QVariantMap& defaultProperties);

    const QStringList& allImageURLs() const { return _allImageURLs; }
    const QCursor& cursor() const { return _cursor; }
    const QVariantMap& defaultProperties() const { return _defaultProperties; }
    const QString& previewImageURL() const { return _previewImageURL; }

    // The preview once read; null before, and when it cannot be read. Any thread.
    QImage imageRepresentation() const override;
    QString imageTitle() const override { return QString(); }
    // The preview when it is in; otherwise the shared placeholder now and the preview when it
    // has been read (asked for once).
    void generateImageRepresentationForView(QSize size, const ImageDelivery& deliver) override;
    // From the request of the preview until it is read (or cannot be).
    bool isWaiting() const { return _waiting.load(); }

    // The picture of the cursor file drawn into 48 x 48, hot spot in the middle; the cross-hair
    // when the file cannot be read.
    static QCursor makeCursor(const QString& path);
    // The shared placeholder: made at the first size asked for, the styled object's placeholder
    // over it inset by 5; later requests get the same picture. Any thread.
    static QImage fastPreviewImageRepresentation(QSize size);

private:
    SprayCanBrowserItem(const QVariantMap& images, const QVariantMap& defaultProperties);
    // Main thread: every strip that asked gets the preview.
    void _updateView(const QImage& preview);

    QStringList _allImageURLs;
    QCursor _cursor;
    QVariantMap _defaultProperties;
    QString _previewImageURL;
    mutable std::mutex _previewMutex;   // guards _preview
    QImage _preview;
    std::vector<ImageDelivery> _deliveries;
    std::atomic<bool> _waiting = false;
    bool _requested = false;
};
