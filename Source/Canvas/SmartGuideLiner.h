// Smart alignment guides and the manual guide lines of a comic window.
//
// While something is dragged, the editors ask the liner to correct each proposed movement so
// that the dragged point or rectangle lines up with something near it, per axis, in this order:
// the container itself (its frame, then a sheet's page safe frames or usable frame, then the
// comic's manual guide lines), the edges and centres of the other unselected elements of the
// container (nearest first), and for rectangles equal spacing between neighbours. The liner
// remembers which guide to show per axis and draws it over the elements.
//
// It also owns the manual guide lines: it draws them on every sheet and lets the user drag them
// unless they are locked.
//
// "Vertical" concerns the y axis (the guide drawn is a horizontal line at the matched y);
// "Horizontal" concerns the x axis (the guide is a vertical line at the matched x).
//
// Snapping works in the coordinates of the container under the pointer (a sheet, or a panel
// with its own origin and rotation). The tolerance is in document points and does not follow
// the zoom; line widths are half a screen point.
//
// One per document window; it keeps the canvas, the view settings and the container of the last
// step without owning them. Main thread only.
#pragma once

#include "Platform/Geometry/Geometry.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

struct CanvasEvent;
class ComicView;
class Element;
class ElementContext;
class QPainter;
class Sheet;
class ViewSettings;

class SmartGuideLiner : public QObject
{
    Q_OBJECT

public:
    // A source and a target closer than this (strictly) snap, in document points.
    static constexpr float kSnapTolerance = 5.0f;
    // Equal-spacing tolerances: dragging the middle of three, and dragging an outer one.
    static constexpr float kMiddleGapTolerance = 10.0f;
    static constexpr float kOuterGapTolerance = 5.0f;
    // Manual lines are hit within this many screen points.
    static constexpr float kManualGuideHitTolerance = 2.0f;

    SmartGuideLiner(ComicView* view, const std::shared_ptr<ViewSettings>& settings);
    ~SmartGuideLiner() override;

    // Forgets the kept container (document revert); shown guides stay set.
    void reset();
    // Point and delta in canvas coordinates; the delta corrected to the guides.
    Point guideDragOfPoint(Point point, Point delta);
    // Rectangle, delta and mouse point in canvas coordinates; the delta corrected to the guides.
    Point guideDragOfRect(const Rect& rect, Point delta, Point usingPoint);
    // Hides every shown guide and redraws what each covered.
    void clearGuideLines();
    // The reference point of the nearest-first order, in the kept container's coordinates.
    Point center() const { return _center; }
    void comicWillRemoveSheet(Sheet* sheet);
    void comicWillRemoveElement(Element* element);
    ElementContext* context() const { return _context.data(); }

    // ---- Drawing ----

    // The shown smart guides of the kept container, painter in canvas coordinates.
    void drawGuideLines(QPainter& painter);
    // The manual lines of one sheet, painter in the sheet's coordinates; whatever the switches.
    void drawManualGuidesOnSheet(QPainter& painter, const Sheet* sheet);

    // ---- Manual guide lines ----

    // Whether a canvas point lies on a manual line that may be dragged.
    bool pointOnGuideLine(Point point);
    // Starts dragging the manual line under the press as the canvas's drag session; YES when
    // there is one. Each drag position is stored at once; the release stores nothing; nothing
    // is selected.
    bool processMouseDownAtPoint(Point point, const CanvasEvent* event = nullptr);
    // Whether a manual line is being dragged.
    bool isDraggingGuide() const { return _drag != nullptr; }
    bool _clickOnHorizontalGuide(Point point, int* index);
    bool _clickOnVerticalGuide(Point point, int* index);
    void _dragHorizontalGuide(int index, Point toPoint, Sheet* onSheet);
    void _dragVerticalGuide(int index, Point toPoint, Sheet* onSheet);
    // Drag steps of a manual line, canvas points.
    void _guideDragMovedTo(Point point);
    void _guideDragEnded();

    // ---- The detector and the tests (one axis each; the delta is that axis's component) ----

    // The first pair (sources outer, targets inner; or pairwise) closer than the tolerance
    // wins: the delta lands the source on the target.
    static bool _detectAlignmentOfEdges(const float* sources, int numSources, const float* targets,
                                        int numTargets, bool allCombinations, float* delta, float* matchingEdge);
    static bool _guideHorizontalDragOfPoint(Point p, const Rect& against, bool allEdges, float* delta, float* edge);
    static bool _guideVerticalDragOfPoint(Point p, const Rect& against, bool allEdges, float* delta, float* edge);
    static bool _guideHorizontalDragOfRect(const Rect& r, const Rect& against, bool allEdges, float* delta,
                                           float* edge);
    static bool _guideVerticalDragOfRect(const Rect& r, const Rect& against, bool allEdges, float* delta,
                                         float* edge);

    bool _guideHorizontalDragOfPoint(Point p, ElementContext* ctx, float* delta);
    bool _guideVerticalDragOfPoint(Point p, ElementContext* ctx, float* delta);
    bool _guideHorizontalDragOfRect(const Rect& r, ElementContext* ctx, float* delta);
    bool _guideVerticalDragOfRect(const Rect& r, ElementContext* ctx, float* delta);
    bool _guideHorizontalDragOfPoint(Point p, const std::vector<std::shared_ptr<Element>>& elements,
                                     ElementContext* ctx, float* delta);
    bool _guideVerticalDragOfPoint(Point p, const std::vector<std::shared_ptr<Element>>& elements,
                                   ElementContext* ctx, float* delta);
    bool _guideHorizontalDragOfRect(const Rect& r, const std::vector<std::shared_ptr<Element>>& elements,
                                    ElementContext* ctx, float* delta);
    bool _guideVerticalDragOfRect(const Rect& r, const std::vector<std::shared_ptr<Element>>& elements,
                                  ElementContext* ctx, float* delta);
    bool _guideHorizontalSpacingOfRect(const Rect& r, const std::vector<std::shared_ptr<Element>>& elements,
                                       ElementContext* ctx, float* delta);
    bool _guideVerticalSpacingOfRect(const Rect& r, const std::vector<std::shared_ptr<Element>>& elements,
                                     ElementContext* ctx, float* delta);
    bool _testHorizontalGapBetweenRects(const Rect& left, const Rect& middle, const Rect& right,
                                        ElementContext* ctx, float* delta, bool draggingMiddle);
    bool _testVerticalGapBetweenRects(const Rect& top, const Rect& middle, const Rect& bottom,
                                      ElementContext* ctx, float* delta, bool draggingMiddle);

    // ---- Guide state ----

    bool showSheetVerticalGuide() const { return _showSheetVerticalGuide; }
    Rect sheetVerticalGuide() const { return _sheetVerticalGuide; }
    bool showSheetHorizontalGuide() const { return _showSheetHorizontalGuide; }
    Rect sheetHorizontalGuide() const { return _sheetHorizontalGuide; }
    bool showElementVerticalGuide() const { return _showElementVerticalGuide; }
    Rect elementVerticalGuide() const { return _elementVerticalGuide; }
    const float* rectVerticalCenters() const { return _rectVerticalCenters; }
    bool showElementHorizontalGuide() const { return _showElementHorizontalGuide; }
    Rect elementHorizontalGuide() const { return _elementHorizontalGuide; }
    const float* rectHorizontalCenters() const { return _rectHorizontalCenters; }
    bool showVerticalDistanceGuide() const { return _showVerticalDistanceGuide; }
    Rect verticalDistanceGuide1() const { return _verticalDistanceGuide1; }
    Rect verticalDistanceGuide2() const { return _verticalDistanceGuide2; }
    const float* rectRightEdges() const { return _rectRightEdges; }
    bool showHorizontalDistanceGuide() const { return _showHorizontalDistanceGuide; }
    Rect horizontalDistanceGuide1() const { return _horizontalDistanceGuide1; }
    Rect horizontalDistanceGuide2() const { return _horizontalDistanceGuide2; }
    const float* rectBottomEdges() const { return _rectBottomEdges; }
    // Whether any guide is shown.
    bool showsAnyGuide() const;

    void _clearSheetVerticalGuide();
    void _clearSheetHorizontalGuide();
    void _clearElementVerticalGuide();
    void _clearElementHorizontalGuide();
    void _clearVerticalDistanceGuide();
    void _clearHorizontalDistanceGuide();
    Rect _verticalDistanceRedrawRect() const;
    Rect _horizontalDistanceRedrawRect() const;
    // A rectangle of the kept container, redrawn on the canvas.
    void _requestRedrawOfRect(const Rect& rect);
    // Half a screen point.
    float _lineWidth() const;

    void _drawVerticalElementGuide(QPainter& painter);
    void _drawHorizontalElementGuide(QPainter& painter);
    void _drawVerticalDistanceGuideInRect(QPainter& painter, const Rect& rect, float topAnchor, float bottomAnchor);
    void _drawHorizontalDistanceGuideInRect(QPainter& painter, const Rect& rect, float leftAnchor,
                                            float rightAnchor);

private:
    // The container a step works in; nil when the delta stays unchanged.
    ElementContext* _contextForPoint(Point canvasPoint) const;
    // A canvas rectangle in the container's coordinates (origin converted, size kept).
    Rect _rectInContext(const Rect& canvasRect, ElementContext* ctx) const;
    std::shared_ptr<ViewSettings> _viewSettings() const { return _settings.lock(); }

    bool _showSheetVerticalGuide = false;
    Rect _sheetVerticalGuide;
    bool _showSheetHorizontalGuide = false;
    Rect _sheetHorizontalGuide;
    bool _showElementVerticalGuide = false;
    Rect _elementVerticalGuide;
    float _rectVerticalCenters[2] = {0, 0};
    bool _showElementHorizontalGuide = false;
    Rect _elementHorizontalGuide;
    float _rectHorizontalCenters[2] = {0, 0};
    bool _showVerticalDistanceGuide = false;
    Rect _verticalDistanceGuide1;
    Rect _verticalDistanceGuide2;
    float _rectRightEdges[3] = {0, 0, 0};
    bool _showHorizontalDistanceGuide = false;
    Rect _horizontalDistanceGuide1;
    Rect _horizontalDistanceGuide2;
    float _rectBottomEdges[3] = {0, 0, 0};
    QPointer<ComicView> _view;
    Point _center;
    std::weak_ptr<ViewSettings> _settings;
    QPointer<ElementContext> _context;

    // The manual line being dragged.
    struct GuideDrag
    {
        bool horizontal = true;
        int index = 0;
        std::shared_ptr<Sheet> sheet;
    };
    std::unique_ptr<GuideDrag> _drag;
};

// Sorting order of elements: nearest centre to the liner's centre first.
bool proximitySort(const Element* a, const Element* b, const SmartGuideLiner* liner);

// The snapped delta of one drag step: on each axis the smart guides' answer where it changed
// that axis, else the grid's.
Point composeSnappedDelta(Point proposed, Point guided, Point gridded);
