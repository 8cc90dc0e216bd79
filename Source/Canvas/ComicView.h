// The canvas of a comic window: every sheet of the comic side by side from left to right, tops
// at y = 0, drawn with their elements, then the overlay of the document. The view keeps its
// bounds fitted to the sheets and the spaces around them, and redraws exactly the areas that
// the sheets and elements it observes report as changed.
//
// It knows nothing of the comic itself: sheets, pages, spaces and settings come from its
// delegate, the document (ComicViewDelegate). The same class serves the window, printing, PDF
// output for export, and the rendering of copied elements.
//
// Coordinates: the view's content space is in points, y down. Sheet 0's left edge is at x = 0;
// the bounds begin at (-space left, -space above). A sheet point maps to the view by adding the
// sheet's origin x (its left edge less its frame's x); y is the same in both. Containers (panels,
// groups) have their own spaces, which the model converts to and from the sheet's.
//
// Main thread only. Sheets take their own draw lock while drawing; the canvas holds none.
#pragma once

#include "Canvas/ComicViewDelegate.h"
#include "Canvas/RZZoomView.h"
#include "Platform/Runtime/KeyValueObserving.h"

#include <QByteArray>
#include <QPointer>

#include <memory>
#include <vector>

class Element;
class ElementContext;
class Object;
class Page;
class Part;
class Sheet;

class ComicView : public RZZoomView, public KeyValueObserver
{
    Q_OBJECT

public:
    // Rectangles that change are grown by this many points before they are redrawn.
    static constexpr float kRedrawOutset = 8.0f;
    // Bounds closer than this to the current ones are not set again.
    static constexpr float kBoundsTolerance = 0.1f;
    // How far inside its frame a sheet's background shows its shadow (the sheet's own rule).
    static constexpr float kShadowFreeInset = 2.0f;

    explicit ComicView(QWidget* parent = nullptr, float dpi = 0);
    ~ComicView() override;

    // ---- Delegate and state ----

    ComicViewDelegate* delegate() const { return _delegate; }
    // Not owned. Changing the delegate stops observing the old one.
    void setDelegate(ComicViewDelegate* delegate);
    // Starts observing the delegate's view settings and focus mode (when it is an Object).
    void awakeFromNib();
    // Stops those observations; the document calls it when it closes.
    void stopObservingDelegate();

    bool dragInProgress() const { return _dragInProgress; }
    // Ending a drag adjusts bounds held back during it.
    void setDragInProgress(bool dragInProgress);
    bool adjustBoundsNeeded() const { return _adjustBoundsNeeded; }

    GridSnapper* grid() const;
    SmartGuideLiner* sgl() const;

    // ---- Layout ----

    float _leftEdgeOfSheetAtIndex(qsizetype index) const;
    float _originXOfSheetAtIndex(qsizetype index) const;
    Rect _drawableRectForSheetAtIndex(qsizetype index) const;
    Rect _redrawableRectForSheetAtIndex(qsizetype index, const Rect& drawableRect) const;
    // The page by its index over all pages of the comic; ZeroRect for an unknown page.
    Rect _drawableRectForPageAtIndex(qsizetype pageIndex) const;

    // ---- Bounds ----

    void adjustBoundsIfNeeded();
    // Adjusts at once unless a drag is in progress.
    void setBoundsNeedAdjustment(bool needed = true);
    void setBounds(const Rect& bounds) override;
    // Never smaller than the visible area, whole points.
    Rect _realBoundsForBounds(const Rect& bounds) const;

    // ---- Drawing ----

    void drawRect(QPainter& painter, const Rect& dirtyRect) override;
    // Draws the content inside dirty (content points) with the painter in content coordinates:
    // per sheet background and elements, then the document's overlay on screen only. The
    // shared printing flag is set from toScreen for the duration and restored after.
    void paintContents(QPainter& painter, const Rect& dirty, bool toScreen);
    void _forceSheetRedraw(Sheet* sheet);
    // Whether the sheet rectangle (sheet coordinates) lies in the area being drawn.
    bool shouldRedrawRect(const Rect& rect, Sheet* fromSheet) const;
    // Ending a scroll-bar drag redraws in full each sheet painted from its contents image.
    void setEventTracking(bool tracking) override;
    // Sheets waiting for their full redraw after a quick paint (tests).
    int _pendingFullRedrawCount() const { return int(_quickDrawnSheets.size()); }

    // ---- Observation and invalidation ----

    void observeValueForKeyPath(const QString& keyPath, Object* object, const ChangeRecord& change,
                                void* context) override;
    // keyPath empty and change null: the object's whole area.
    void _object_changedValueForKeyPath(Object* object, const QString& keyPath, const ChangeRecord* change);
    Rect _convertRectForRedraw(const Rect& rect, Object* object) const;
    void objectNeedsRedraw(Object* object);
    void elementDidChange(Element* element);

    void comicDidAddSheet(Sheet* sheet);
    void comicDidAddSheets(const std::vector<std::shared_ptr<Sheet>>& sheets);
    void comicDidDeleteSheet(Sheet* sheet);
    void comicDidAddElement(Element* element);
    void comicDidAddElements(const std::vector<std::shared_ptr<Element>>& elements);
    void comicDidDeleteElement(Element* element);

    // ---- Zoom ----

    // Steps the view settings' scale: 0.2 above 1.0, else 0.1; the settings refuse what leaves
    // their range. The point is not used: the zoom follows the settings.
    void zoomWithScrollWheelDelta(float delta, Point centerPoint) override;
    void _zoomScaleChanged();

    // ---- Printing and output ----

    // Pages 1 ... count of pages.
    bool knowsPageRange(int* location, int* length) const;
    // The 1-based page's rectangle; a spread's pages carry bleed on their inner side too.
    Rect rectForPage(int pageNumber) const;
    Rect rectForExportPage(const Page* page) const;
    // PDF of the content inside the rectangle, one page of its size, as output.
    QByteArray dataWithPDFInsideRect(const Rect& rect);
    // Draws the 1-based page's rectangle at the painter's origin, as output.
    void printPage(QPainter& painter, int pageNumber);

    // ---- Converters ----

    Point _convertPointToSheetAtIndex(Point point, qsizetype index) const;
    Point _convertPointFromSheetAtIndex(Point point, qsizetype index) const;
    Rect _convertRectToSheetAtIndex(const Rect& rect, qsizetype index) const;
    Rect _convertRectFromSheetAtIndex(const Rect& rect, qsizetype index) const;
    Point convertPointToSheet(Point point, const Sheet* sheet) const;
    Point convertPointFromSheet(Point point, const Sheet* sheet) const;
    Rect convertRectToSheet(const Rect& rect, const Sheet* sheet) const;
    Rect convertRectFromSheet(const Rect& rect, const Sheet* sheet) const;
    // ZeroRect for nil.
    Rect drawableRectForSheet(const Sheet* sheet) const;
    // Clamped into the bounds, then the last band holding the point; nil without sheets.
    std::shared_ptr<Sheet> sheetAtPointInView(Point point) const;
    Rect _clickableRectForSheetAtIndex(qsizetype index) const;
    // The topmost panel placed on the sheet under the point whose shape holds it, else that
    // sheet; nil without sheets.
    ElementContext* contextAtPointInView(Point point) const;
    Rect convertElementFrameToView(const Element* element) const;
    Rect convertElementRedrawRectToView(const Element* element) const;
    // A part's frame moved by its compound element's frame origin (taken to the sheet when the
    // element lies in a panel or group), then into the view.
    Rect convertPartFrameToView(const Part* part) const;
    // Moves the element into the context (sheet, panel or group) keeping its place on screen.
    void convertElement(Element* element, ElementContext* toContext, Point atPoint);
    bool userAcceptsDropOfImage(Element* element, Element* onPanel, int* replacedIndex);
    // The editors' move loop passes every proposed move through here; unchanged.
    Point adjustProposedDelta(Point delta, const Element* forElement) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    qsizetype _countOfSheets() const;
    std::shared_ptr<Sheet> _sheetAtIndex(qsizetype index) const;
    qsizetype _indexOfSheet(const Sheet* sheet) const;
    Object* _delegateObject() const;
    void _observeSheet(Sheet* sheet);
    void _unobserveSheet(Sheet* sheet);
    void _scheduleFullRedraw(const std::shared_ptr<Sheet>& sheet);
    // The sheet's background inside the rectangle (sheet coordinates), in pieces.
    void _drawSheetBackground(QPainter& painter, Sheet& sheet, const Rect& rect);

    ComicViewDelegate* _delegate = nullptr;
    Object* _observedDelegate = nullptr;
    bool _dragInProgress = false;
    bool _adjustBoundsNeeded = false;
    // Sheets painted from their contents image during event tracking, redrawn once it ends.
    std::vector<std::weak_ptr<Sheet>> _quickDrawnSheets;
};
