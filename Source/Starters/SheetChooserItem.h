// One sheet in the theme browser's grids (the template's sheets, the page layouts) and in the
// new-page button's menu. A grid asking for the picture gets, at once, the placeholder every
// item shares (drawn once per process); the real thumbnail is rendered on one operation queue
// shared by all items, at most 256 points on a side, and handed to the main thread, which gives
// it to every grid that asked and to the menu entry (fitted into 64 × 64).
//
// The item refers to its sheet weakly: the template or the prototype comic of a layout
// collection owns it. A sheet gone before its render's turn leaves the placeholder in place,
// and a queued render never keeps a sheet alive; a running one hands its reference back to the
// main thread, so a sheet is never destroyed on a worker.
//
// Main thread, except generateRealThumbnail and what it names as safe from any thread.
#pragma once

#include "Kit/DWWorkingBrowserObject.h"
#include "Platform/Geometry/Geometry.h"

#include <QImage>
#include <QPointer>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class OperationQueue;
class QAction;
class Sheet;

class SheetChooserItem : public DWWorkingBrowserObject, public std::enable_shared_from_this<SheetChooserItem>
{
public:
    static constexpr float kMaxThumbnailSide = 256.0f;
    static constexpr int kMenuImageSide = 64;

    static std::shared_ptr<SheetChooserItem> initWithSheet(const std::shared_ptr<Sheet>& sheet, unsigned index);
    ~SheetChooserItem() override;

    // nullptr once the sheet is gone or the item was cleared. Any thread.
    std::shared_ptr<Sheet> sheet() const;
    void setSheet(const std::shared_ptr<Sheet>& sheet);
    unsigned index() const { return _index; }
    // The new-page menu entry whose picture follows the thumbnail; not owned.
    QAction* menuItem() const { return _menuItem; }
    void setMenuItem(QAction* item) { _menuItem = item; }

    // The real thumbnail once made, else null, so that a grid asks for it. Any thread.
    QImage imageRepresentation() const override;
    // The picture shown now: null before any grid asked, then the placeholder, then the real
    // thumbnail. Any thread.
    QImage thumbnail() const;
    bool hasRealThumbnail() const;
    // From the request of a real thumbnail until it is made (or cannot be).
    bool isWaiting() const { return _waiting.load(); }

    // Delivers the real thumbnail when there is one; otherwise the placeholder now and the real
    // thumbnail when it comes. The render is queued once per item.
    void generateImageRepresentationForView(QSize size, const ImageDelivery& deliver) override;
    // Worker thread: renders the sheet's contents into the thumbnail and asks the main thread to
    // run updateView. Nothing (the placeholder stays) when the sheet is gone.
    void generateRealThumbnail();
    // Main thread: the grids that asked get the real thumbnail, the menu entry its picture.
    void updateView();

    // The shared placeholder: made at the size of the first request, by drawing the styled
    // object's placeholder over a new picture; later requests get the same picture. Any thread.
    static QImage fastFakeThumbnailInRect(const QRect& rect);
    // A sheet's thumbnail size: its own when both sides are at most 256, else fitted into
    // 256 × 256.
    static Size fittedThumbnailSize(Size sheetSize);
    // The picture fitted into 64 × 64, centred, for a menu entry.
    static QImage menuImage(const QImage& thumbnail);
    // The queue all thumbnails render on (as many at once as the machine has cores).
    static OperationQueue& thumbnailQueue();

private:
    SheetChooserItem(const std::shared_ptr<Sheet>& sheet, unsigned index);

    mutable std::mutex _thumbnailMutex;   // guards _sheet, _thumbnail, _realThumbnail, _deliveries
    std::weak_ptr<Sheet> _sheet;
    QImage _thumbnail;
    bool _realThumbnail = false;
    std::vector<ImageDelivery> _deliveries;
    unsigned _index = 0;
    QPointer<QAction> _menuItem;
    std::atomic<bool> _waiting = false;
    bool _requested = false;
};
