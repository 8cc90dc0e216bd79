// The page strip under the canvas of a comic window: every sheet of the comic as a small picture
// (its contents image) with its page numbers beneath, side by side in one horizontally
// scrolling row. It marks the selected sheet, lets the user select another one, open the style
// carrousel of the selected one from its handle, and drag sheets by their page numbers to
// reorder them or to copy them into another comic's strip.
//
// Like the canvas it keeps no model state: sheets, the selection and the permission to drag come
// from its delegate, the document (OverviewDelegate), and every change goes back through it.
//
// Coordinates: strip points, y down, no zoom (one point is one pixel). The bounds begin at
// (-8, -8); sheet 0's left edge is at x = 0. Every sheet is scaled by the same factor, the one
// that fits the first sheet's height into the thumbnail height (the strip's height less a line
// of page numbers and 8 points). After sheet i comes a gap of 8 points when the number of its
// last page is odd, 4 when it is even, so facing pages sit closer together.
//
// Dragging: a press on a sheet's page numbers starts a drag carrying the sheet as a keyed archive
// under "FYSheetPboardType"; so does a press on its thumbnail once the pointer has moved the
// platform's drag distance (the press itself selects, as a click does). While a sheet is dragged
// over the strip, the strip paints slots (SheetLayer) over a dark backdrop instead of itself and
// slides them aside to show where the sheet would land. Spreads land only after an odd number of
// pages; single sheets never cross a spread. Dropping moves the sheet (this comic) or inserts a
// copy (another comic).
//
// Main thread only.
#pragma once

#include "Canvas/RZZoomView.h"
#include "Platform/Runtime/KeyValueObserving.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariantAnimation>

#include <memory>
#include <unordered_map>
#include <vector>

class DWImage;
class OverviewDelegate;
class QDrag;
class QItemSelectionModel;
class QMimeData;
class Sheet;
class SheetLayer;

class Overview : public RZZoomView, public KeyValueObserver
{
    Q_OBJECT

public:
    // The private drag type: a keyed archive of one sheet with its elements.
    static const QString FYSheetPboardType;

    // The bounds' origin on both axes.
    static constexpr float kBoundsOrigin = -8.0f;
    // Gaps after a sheet whose last page number is odd / even.
    static constexpr float kOddPageGap = 8.0f;
    static constexpr float kEvenPageGap = 4.0f;
    // Room the bounds keep right of the last sheet.
    static constexpr float kRightRoom = 50.0f;
    // The selection frame lies this far outside the thumbnail, this wide, in 0xD75AA1.
    static constexpr float kSelectionOutset = 4.0f;
    static constexpr float kSelectionLineWidth = 3.0f;
    static constexpr unsigned kSelectionColor = 0xD75AA1;
    // Page numbers begin this far below the thumbnail.
    static constexpr float kPageNumberGap = 3.0f;
    // Each scroll action moves by this share of the visible width.
    static constexpr float kScrollFraction = 0.75f;
    // Edge zones of a drag: so far inside the visible left / right edge the strip scrolls.
    static constexpr float kLeftScrollZone = 25.0f;
    static constexpr float kRightScrollZone = 75.0f;
    // While the pointer rests in an edge zone the strip scrolls again at this interval.
    static constexpr int kEdgeScrollIntervalMs = 150;
    // How long the slots take to slide to a new drop position.
    static constexpr int kSlideDurationMs = 250;
    // The backdrop under the slots during a drag: grey of this whiteness.
    static constexpr float kDragBackdropWhite = 0.14f;
    // The drag picture reaches this far beyond the thumbnail on every side (room for the shadow).
    static constexpr float kDragImageMargin = 5.0f;

    explicit Overview(QWidget* parent = nullptr);
    ~Overview() override;

    // ---- Delegate and set-up ----

    OverviewDelegate* delegate() const { return _delegate; }
    // Not owned. Changing it stops following the old delegate's selection.
    void setDelegate(OverviewDelegate* delegate);
    // The window has loaded: the strip sets itself up once the document is done (next pass).
    void awakeFromNib();
    // Follows the delegate's sheet selection and fits the bounds.
    void delayedAwakeFromNib();
    // Stops following the selection and the sheets; the document calls it when it closes.
    void stopObserving();

    // ---- Quantities ----

    // The height of one line of page numbers ("1" in the strip's font), measured.
    static float pageNumberHeight();
    // The same, measured once per strip (again while it is 0).
    float _pageNumberHeight();
    // The viewport's height less a line of page numbers and 8 points; never negative.
    float thumbnailHeight();
    // Thumbnail height / the first sheet's height; 0 without sheets. Recomputed on each read.
    float scale();

    // ---- Layout (strip coordinates) ----

    // 8 for an odd page number, 4 for an even one.
    static float _spaceToRightOfPageNumber(unsigned pageNumber);
    float _leftEdgeOfSheetAtIndex(qsizetype index);
    // The integral rectangle (left edge, 0, scaled width, bounds height); ZeroRect outside.
    Rect _drawableRectForSheetAtIndex(qsizetype index);
    // ZeroRect for a sheet not in the comic.
    Rect rectForSheet(const Sheet* sheet);
    // The sheet rectangle grown by 4 on every side.
    Rect _selectedRectForSheetAtIndex(qsizetype index);
    // Everything of the sheet's column below its thumbnail; ZeroRect for nil.
    Rect _pageNumberRectForSheet(const Sheet* sheet);
    // The style handle centred across the rectangle and in its height less the page numbers.
    Rect _handleRectForSheetRect(const Rect& sheetRect);
    // The sheet's size scaled so that its height is the thumbnail height (another comic's).
    Size _sizeOfSheetInOverview(const Sheet* sheet);
    // Whether the sheet is not in this comic.
    bool _isAlienSheet(const Sheet* sheet);
    // The first sheet whose rectangle holds the point's x, both edges included; y is not tested.
    std::shared_ptr<Sheet> _sheetAtPoint(Point point);
    // Fits the bounds to the sheets (and a dragged sheet of another comic); never narrower than
    // the visible width.
    void _adjustBoundsIfNeeded();

    // ---- Drawing ----

    void drawRect(QPainter& painter, const Rect& dirtyRect) override;
    // One sheet in the rectangle (its column at the strip's height): the thumbnail or a dashed
    // placeholder, a veil unless selected, the selection frame, the page numbers and, while the
    // pointer is over the strip, the style handle of the selected sheet.
    void _drawSheet(QPainter& painter, Sheet* sheet, const Rect& rect);
    void _drawPageNumber(QPainter& painter, Sheet* sheet, const Rect& rect);
    // "1", or "2 - 3" for a spread.
    static QString pageNumberText(const Sheet* sheet);

    // ---- Selection, hover and scrolling ----

    Sheet* selectedSheet() const { return _selectedSheet; }
    void setSelectedSheet(Sheet* sheet) { _selectedSheet = sheet; }
    bool mouseOver() const { return _mouseOver; }
    // Redraws the old selection, takes the delegate's, scrolls it into view and redraws it.
    void _updatePageSelection();
    void scrollLeft();
    void scrollRight();
    // Scrolls as little as possible; announces the visibility of the sides when it changes.
    void scrollRectToVisible(const Rect& rect);
    // Whether the visible area holds the point 1 inside the bounds' left (right) edge.
    bool isLeftSideVisible() const;
    bool isRightSideVisible() const;

    // ---- The comic's news (from the document) ----

    void comicDidAddSheet(Sheet* sheet);
    void comicDidAddSheets(const std::vector<std::shared_ptr<Sheet>>& sheets);
    void comicDidDeleteSheet(Sheet* sheet);
    void observeValueForKeyPath(const QString& keyPath, Object* object, const ChangeRecord& change,
                                void* context) override;

    // ---- Dragging ----

    // -1 while no drop position is proposed.
    qsizetype dropZoneIndex() const { return _dropZoneIndex; }
    void setDropZoneIndex(qsizetype index) { _dropZoneIndex = index; }
    // The sheet being dragged over the strip, of this comic or another; held while it flies.
    const std::shared_ptr<Sheet>& sheetInFlight() const { return _sheetInFlight; }
    void setSheetInFlight(const std::shared_ptr<Sheet>& sheet) { _sheetInFlight = sheet; }
    const std::vector<std::shared_ptr<SheetLayer>>& sheetLayers() const { return _sheetLayers; }
    bool _layersShown() const { return _showingLayers; }
    // Whether the strip scrolls by itself while the pointer rests in an edge zone.
    bool isEdgeScrolling() const { return _edgeScrollTimer.isActive(); }

    // The drag data of a sheet: its keyed archive under FYSheetPboardType.
    static QMimeData* pasteboardDataForSheet(const Sheet& sheet);
    // A new sheet read from drag data; nil (one logged line for unreadable data) otherwise.
    static std::shared_ptr<Sheet> sheetFromPasteboardData(const QMimeData* data);

    // A press on the sheet's page numbers, or on its thumbnail carried past the drag distance:
    // selects it and drags it (only while allowed).
    void _processMouseDownOnSheetPageNumber(const std::shared_ptr<Sheet>& sheet, Point point);
    // The picture dragged: the thumbnail over a black shadowed rectangle, 5 points of room around.
    QImage _createDragImageForSheet(Sheet* sheet, const Rect& rect);
    void _switchOnLayers();
    // Slots gone, drop position and dragged sheet forgotten; the strip shows itself again.
    void _switchOffLayers();
    // The drop a pointer at the point (strip coordinates) would make; moves the slots.
    Qt::DropAction _draggingUpdatedAtPoint(Point point);
    // The slot under the point by the running ends of the slots; -1 for none.
    qsizetype _layerDestinedAtPoint(Point point) const;
    // The slots with the dragged sheet's slot taken out, hidden and put back at the index.
    std::vector<std::shared_ptr<SheetLayer>> _layersForProposedDropAtIndex(qsizetype index) const;
    bool _acceptableDropZone(qsizetype index, const std::vector<std::shared_ptr<SheetLayer>>& layers);
    // Slides every slot to its place in the slot order.
    void _animateMovingSheets();
    // The slide at a share of its way (one animation frame).
    void _setSlideProgress(float progress);
    bool isSliding() const { return _slide.state() == QAbstractAnimation::Running; }

signals:
    void leftSideVisibleChanged(bool visible);
    void rightSideVisibleChanged(bool visible);

protected:
    // Runs the drag and answers what the drop did; tests play the drag here.
    virtual Qt::DropAction execDrag(QDrag& drag);

    bool viewportEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void mouseEntered();
    void mouseMoved(Point point);
    void mouseExited();
    void _updateCursor(Point point);
    // Redraws the selected sheet's column.
    void _redrawSelectedSheet();
    void _observeSheet(Sheet* sheet);
    void _unobserveSheet(Sheet* sheet);
    void _followSelection(QItemSelectionModel* controller);
    // The sides' visibility before a change, announced after it where it changed.
    void _announceSideVisibility();
    // The drop a drag update may make, remembered for the drop and the edge scrolling.
    Qt::DropAction _updateDragAtViewportPoint(QPointF viewportPoint);
    void _edgeScrollTick();
    // Performs the drop at the drop position; false when there is none.
    bool _performDrop();
    // The sheets' left edges in one walk (and the end of the last gap).
    std::vector<float> _leftEdges(float scale, float* end = nullptr);

    OverviewDelegate* _delegate = nullptr;
    float _cachedPageNumberHeight = 0;
    Sheet* _selectedSheet = nullptr;
    qsizetype _dropZoneIndex = -1;
    std::shared_ptr<Sheet> _sheetInFlight;
    bool _showingLayers = false;
    bool _mouseOver = false;
    Point _pointerPoint{-1e9f, -1e9f};
    std::vector<std::shared_ptr<SheetLayer>> _sheetLayers;
    QVariantAnimation _slide;
    QTimer _edgeScrollTimer;
    QPointF _lastDragViewportPoint;
    Qt::DropAction _lastDragOperation = Qt::IgnoreAction;
    // Set while a drag that started here runs.
    bool _dragStartedHere = false;
    // The sheet whose thumbnail the button went down on (while it is held), and where: the
    // press becomes a drag once the pointer has moved far enough from there.
    std::weak_ptr<Sheet> _pressedSheet;
    QPointF _pressViewportPoint;
    // The contents image of a sheet drawn at its thumbnail's size, veil included, so that a
    // repaint copies it instead of scaling the large image down and blending the veil again.
    // Made again when the sheet's image, the thumbnail's size or the veil changes.
    struct Thumbnail
    {
        std::weak_ptr<DWImage> source;
        QSize pixels;
        bool veiled = false;
        QImage image;
    };
    void _drawThumbnail(QPainter& painter, Sheet* sheet, const std::shared_ptr<DWImage>& image, const Rect& rect,
                        bool veiled);
    std::unordered_map<const Sheet*, Thumbnail> _thumbnails;
    // The sheets whose contents image the strip follows.
    QHash<Sheet*, QPointer<Sheet>> _observedSheets;
    QPointer<QItemSelectionModel> _followedController;
    std::vector<QMetaObject::Connection> _controllerConnections;
    bool _lastLeftVisible = true;
    bool _lastRightVisible = true;
};
