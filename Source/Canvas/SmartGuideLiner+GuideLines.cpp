// Drawing of the smart guides and the manual guide lines, and dragging of the manual lines.
#include "Canvas/SmartGuideLiner.h"

#include "Canvas/ComicView.h"
#include "Canvas/DragSession.h"
#include "Model/ElementContext.h"
#include "Model/Page.h"
#include "Model/Sheet.h"
#include "Model/ViewSettings.h"
#include "Platform/Drawing/Color.h"
#include "Platform/Drawing/PaintingState.h"
#include "Platform/Geometry/AffineTransform+DWAdditions.h"
#include "Platform/Geometry/DWGeometry.h"

#include <QCursor>
#include <QPainter>
#include <QPainterPath>

namespace {

void fillPieces(QPainter& painter, const Rect* pieces, int count, const QColor& colour)
{
    for (int i = 0; i < count; ++i) {
        // Pieces squeezed to nothing by centres close together or near an end are skipped.
        if (IsEmptyRect(pieces[i]))
            continue;
        painter.fillRect(pieces[i].toQRectF(), colour);
    }
}

QPen guidePen(const QColor& colour, float width)
{
    QPen pen(colour, qreal(width));
    // Flat caps end each stroke exactly at its point, so lines do not reach past the edges they
    // measure; the miter join keeps arrow tips sharp.
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

} // namespace

// ============================================================================================
// Smart guides
// ============================================================================================

void SmartGuideLiner::drawGuideLines(QPainter& painter)
{
    const std::shared_ptr<ViewSettings> settings = _viewSettings();
    ElementContext* ctx = _context.data();
    if (!settings || !settings->sglEnabled() || !ctx || !_view)
        return;
    Sheet* sheet = ctx->sheet();
    if (!sheet)
        return;
    // The translations and the rotation below last until the end of this method; the saver then
    // gives the painter back as it came.
    PaintingStateSaver saver(painter);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const Point drawable = _view->drawableRectForSheet(sheet).origin;
    const Point frameOrigin = sheet->frame().origin;
    // Makes sheet coordinates usable for drawing. With the drawable area at (50, 80) and a frame
    // origin of (10, 0), the shift is (40, 80), so the sheet's corner (10, 0) lands on (50, 80).
    painter.translate(qreal(drawable.x - frameOrigin.x), qreal(drawable.y - frameOrigin.y));
    // In a panel the guides are relative to the panel. The origin moves to its corner first, and
    // the rotation is then combined with that shift, around the centre of the panel's rectangle
    // taken from zero. Swapping the two steps would turn the panel's offset as well.
    if (ctx->isPanel()) {
        const Rect frame = ctx->frame();
        painter.translate(qreal(frame.origin.x), qreal(frame.origin.y));
        if (ctx->angle() != 0)
            painter.setTransform(
                transformToRotateByDegrees(ctx->angle(), DWCenterOfRect(Rect(ZeroPoint, frame.size))).toQTransform(),
                true);
    }

    // One kind of guide per direction: the sheet guide wins over the element guide, and that over
    // the distance pair. The horizontal guides below are chosen the same way and independently, so
    // one of each direction can show together.
    if (_showSheetVerticalGuide)
        painter.fillRect(_sheetVerticalGuide.toQRectF(), Color::purpleColor().toQColor());
    else if (_showElementVerticalGuide)
        _drawVerticalElementGuide(painter);
    else if (_showVerticalDistanceGuide) {
        // Two neighbouring gaps between three rectangles: the middle rectangle's edge ends the
        // first measure and starts the second.
        _drawVerticalDistanceGuideInRect(painter, _verticalDistanceGuide1, _rectRightEdges[0], _rectRightEdges[1]);
        _drawVerticalDistanceGuideInRect(painter, _verticalDistanceGuide2, _rectRightEdges[1], _rectRightEdges[2]);
    }

    if (_showSheetHorizontalGuide)
        painter.fillRect(_sheetHorizontalGuide.toQRectF(), Color::purpleColor().toQColor());
    else if (_showElementHorizontalGuide)
        _drawHorizontalElementGuide(painter);
    else if (_showHorizontalDistanceGuide) {
        _drawHorizontalDistanceGuideInRect(painter, _horizontalDistanceGuide1, _rectBottomEdges[0],
                                           _rectBottomEdges[1]);
        _drawHorizontalDistanceGuideInRect(painter, _horizontalDistanceGuide2, _rectBottomEdges[1],
                                           _rectBottomEdges[2]);
    }
}

void SmartGuideLiner::_drawVerticalElementGuide(QPainter& painter)
{
    const Rect g = _elementVerticalGuide;
    const float c0 = _rectVerticalCenters[0];
    const float c1 = _rectVerticalCenters[1];
    // Splits the guide along x into a 20-long mark around each centre with 10-long gaps beside it.
    // For a guide from 0 to 300 with centres 100 and 200, the pieces are 0 to 80, 90 to 110, 120
    // to 180, 190 to 210 and 220 to 300. The centres are expected in ascending order.
    const Rect pieces[5] = {
        Rect(MinX(g), MinY(g), c0 - 20 - MinX(g), Height(g)),
        Rect(c0 - 10, MinY(g), 20, Height(g)),
        Rect(c0 + 20, MinY(g), c1 - c0 - 40, Height(g)),
        Rect(c1 - 10, MinY(g), 20, Height(g)),
        Rect(c1 + 20, MinY(g), MaxX(g) - (c1 + 20), Height(g)),
    };
    fillPieces(painter, pieces, 5, Color::cyanColor().toQColor());
}

void SmartGuideLiner::_drawHorizontalElementGuide(QPainter& painter)
{
    const Rect g = _elementHorizontalGuide;
    const float c0 = _rectHorizontalCenters[0];
    const float c1 = _rectHorizontalCenters[1];
    // The same pattern along y. For a guide from 50 to 250 with centres 80 and 110, the first
    // piece is 50 to 60, the marks are 70 to 90 and 100 to 120, and the last piece is 130 to 250.
    // The middle piece would be 110 - 80 - 40 = -10 high and is left out.
    const Rect pieces[5] = {
        Rect(MinX(g), MinY(g), Width(g), c0 - 20 - MinY(g)),
        Rect(MinX(g), c0 - 10, Width(g), 20),
        Rect(MinX(g), c0 + 20, Width(g), c1 - c0 - 40),
        Rect(MinX(g), c1 - 10, Width(g), 20),
        Rect(MinX(g), c1 + 20, Width(g), MaxY(g) - (c1 + 20)),
    };
    fillPieces(painter, pieces, 5, Color::cyanColor().toQColor());
}

void SmartGuideLiner::_drawVerticalDistanceGuideInRect(QPainter& painter, const Rect& rect, float topAnchor,
                                                       float bottomAnchor)
{
    const float x = MinX(rect), y = MinY(rect), w = Width(rect), h = Height(rect);
    const float mid = x + w / 2;
    QPainterPath path;
    // The anchors are x positions where the two extension lines start; both run to the right side
    // of the rectangle. With the rectangle at (200, 100), 20 wide and 60 high, and anchors 150 and
    // 180, they go from 150 to 220 at y 100 and from 180 to 220 at y 160, with the dimension line
    // at x 210.
    path.moveTo(topAnchor, y);
    path.lineTo(x + w, y);
    path.moveTo(bottomAnchor, y + h);
    path.lineTo(x + w, y + h);
    path.moveTo(mid, y);
    path.lineTo(mid, y + h);
    // Open arrowheads at both ends of the dimension line.
    path.moveTo(mid - 3, y + 10);
    path.lineTo(mid, y);
    path.lineTo(mid + 3, y + 10);
    // The heads are 10 long whatever the distance, so in a gap under 20 they overlap.
    path.moveTo(mid - 3, y + h - 10);
    path.lineTo(mid, y + h);
    path.lineTo(mid + 3, y + h - 10);
    painter.strokePath(path, guidePen(Color::cyanColor().toQColor(), _lineWidth()));
}

void SmartGuideLiner::_drawHorizontalDistanceGuideInRect(QPainter& painter, const Rect& rect, float leftAnchor,
                                                         float rightAnchor)
{
    const float x = MinX(rect), y = MinY(rect), w = Width(rect), h = Height(rect);
    const float mid = y + h / 2;
    QPainterPath path;
    // Here the anchors are y positions: the extension lines run from them to the bottom of the
    // rectangle at its left and right sides, and the dimension line crosses between them at half
    // height.
    path.moveTo(x, leftAnchor);
    path.lineTo(x, y + h);
    path.moveTo(x + w, rightAnchor);
    path.lineTo(x + w, y + h);
    path.moveTo(x, mid);
    path.lineTo(x + w, mid);
    path.moveTo(x + 10, mid - 3);
    path.lineTo(x, mid);
    path.lineTo(x + 10, mid + 3);
    path.moveTo(x + w - 10, mid - 3);
    path.lineTo(x + w, mid);
    path.lineTo(x + w - 10, mid + 3);
    painter.strokePath(path, guidePen(Color::cyanColor().toQColor(), _lineWidth()));
}

// ============================================================================================
// Manual guide lines
// ============================================================================================

void SmartGuideLiner::drawManualGuidesOnSheet(QPainter& painter, const Sheet* sheet)
{
    if (!sheet)
        return;
    // Unlike drawGuideLines, this sets up no transform and asks no setting. The painter must
    // already work in sheet coordinates, and whether the lines should show is up to the caller.
    const QVariantList horizontal = sheet->horizontalGuides();
    const QVariantList vertical = sheet->verticalGuides();
    if (horizontal.isEmpty() && vertical.isEmpty())
        return;
    PaintingStateSaver saver(painter);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QColor purple = Color::purpleColor().toQColor();
    const Rect f = sheet->frame();
    const float width = _lineWidth();
    // A stored position is the line's top edge, or its left edge for a vertical line: the
    // thickness is added below or to the right, not centred on it.
    for (const QVariant& y : horizontal)
        painter.fillRect(QRectF(qreal(MinX(f)), y.toReal(), qreal(Width(f)), qreal(width)), purple);
    for (const QVariant& x : vertical)
        painter.fillRect(QRectF(x.toReal(), qreal(MinY(f)), qreal(width), qreal(Height(f))), purple);
}

namespace {

// The index of the first position within the tolerance of the value (strictly), else the count.
bool hitGuide(const QVariantList& guides, float value, float tolerance, int* index)
{
    // The first match in list order wins, not the nearest: with guides at 100 and 103, a tolerance
    // of 4 and a value of 102, the result is index 0.
    int i = 0;
    for (const QVariant& guide : guides) {
        const float g = guide.toFloat();
        if (g - tolerance < value && value < g + tolerance) {
            if (index)
                *index = i;
            return true;
        }
        ++i;
    }
    if (index)
        *index = i;
    return false;
}

float hitTolerance(const ViewSettings* settings)
{
    const float scale = settings ? settings->scale() : 1.0f;
    // Dividing by the scale keeps the reach the same on screen: at scale 2 it covers half as many
    // sheet units. Missing settings or a scale of zero or less count as 1, which also avoids
    // dividing by zero.
    return SmartGuideLiner::kManualGuideHitTolerance / (scale > 0 ? scale : 1.0f);
}

} // namespace

bool SmartGuideLiner::_clickOnHorizontalGuide(Point point, int* index)
{
    // The index means something just when the result is true: without a sheet under the point it
    // is 0, and after a miss it is the number of guides.
    if (index)
        *index = 0;
    const std::shared_ptr<Sheet> sheet = _view ? _view->sheetAtPointInView(point) : nullptr;
    if (!sheet)
        return false;
    const Point q = _view->convertPointToSheet(point, sheet.get());
    return hitGuide(sheet->horizontalGuides(), q.y, hitTolerance(_viewSettings().get()), index);
}

bool SmartGuideLiner::_clickOnVerticalGuide(Point point, int* index)
{
    if (index)
        *index = 0;
    const std::shared_ptr<Sheet> sheet = _view ? _view->sheetAtPointInView(point) : nullptr;
    if (!sheet)
        return false;
    const Point q = _view->convertPointToSheet(point, sheet.get());
    return hitGuide(sheet->verticalGuides(), q.x, hitTolerance(_viewSettings().get()), index);
}

bool SmartGuideLiner::pointOnGuideLine(Point point)
{
    const std::shared_ptr<ViewSettings> settings = _viewSettings();
    if (!settings || settings->manualGuidesLocked())
        return false;
    int index = 0;
    return _clickOnHorizontalGuide(point, &index) || _clickOnVerticalGuide(point, &index);
}

bool SmartGuideLiner::processMouseDownAtPoint(Point point, const CanvasEvent*)
{
    const std::shared_ptr<ViewSettings> settings = _viewSettings();
    // A running drag refuses a second press, so _drag keeps describing the line the canvas session
    // is moving.
    if (!settings || settings->manualGuidesLocked() || !_view || _drag)
        return false;
    int index = 0;
    bool horizontal = true;
    // The horizontal lines are tried first, so a press where two lines cross takes the horizontal
    // one.
    if (!_clickOnHorizontalGuide(point, &index)) {
        if (!_clickOnVerticalGuide(point, &index))
            return false;
        horizontal = false;
    }
    auto drag = std::make_unique<GuideDrag>();
    drag->horizontal = horizontal;
    drag->index = index;
    // The sheet of the press is kept for the whole drag, so moves are converted to its coordinates
    // even when the pointer has left it.
    drag->sheet = _view->sheetAtPointInView(point);
    if (!drag->sheet)
        return false;
    _drag = std::move(drag);
    // The canvas hands the session every move and the release until the button goes up; the
    // whole press is one undo step there. Moves store positions; the release stores nothing.
    QPointer<SmartGuideLiner> guard(this);
    // The session belongs to the canvas and may outlast this object, so the callbacks hold a weak
    // pointer and do nothing once it is null. The cursor shows the direction of travel: a
    // horizontal line moves up and down.
    auto session = std::make_unique<FunctionDragSession>(
        [guard](Point at, const CanvasEvent&) {
            if (guard)
                guard->_guideDragMovedTo(at);
        },
        [guard](Point, Qt::KeyboardModifiers, bool) {
            if (guard)
                guard->_guideDragEnded();
        },
        QCursor(horizontal ? Qt::SizeVerCursor : Qt::SizeHorCursor));
    // A refused session will send no release, so the drag is dropped here. Left in place, it would
    // block each later press at the test above.
    if (!_view->beginDragSession(std::move(session))) {
        _drag.reset();
        return false;
    }
    return true;
}

void SmartGuideLiner::_guideDragMovedTo(Point point)
{
    if (!_drag || !_view)
        return;
    const Point onSheet = _view->convertPointToSheet(point, _drag->sheet.get());
    if (_drag->horizontal)
        _dragHorizontalGuide(_drag->index, onSheet, _drag->sheet.get());
    else
        _dragVerticalGuide(_drag->index, onSheet, _drag->sheet.get());
}

void SmartGuideLiner::_guideDragEnded()
{
    _drag.reset();
}

void SmartGuideLiner::_dragHorizontalGuide(int index, Point toPoint, Sheet*)
{
    // The y position is stored as it is; the sheet plays no part, unlike in the vertical case.
    if (const std::shared_ptr<ViewSettings> settings = _viewSettings())
        settings->setHorizontalGuideAtIndex(index, QVariant(toPoint.y));
}

void SmartGuideLiner::_dragVerticalGuide(int index, Point toPoint, Sheet* onSheet)
{
    const std::shared_ptr<ViewSettings> settings = _viewSettings();
    if (!settings)
        return;
    float x = toPoint.x;
    const int count = settings->countOfVerticalGuides();
    // A copy on the right page of a spread stands for the line stored for the left page.
    if (onSheet && onSheet->isTwoPageSpread() && index >= count && count > 0) {
        index -= count;
        const std::shared_ptr<Page> left = onSheet->leftPage();
        x -= left ? left->docFrame().size.width : 0;
    }
    settings->setVerticalGuideAtIndex(index, QVariant(x));
}
