/*
 * Lays a square grid over one sheet at a time and uses the same layout both to draw lines and to
 * correct drags. Both paths first ask for a usable spacing, where 0 means no grid, then derive the
 * sheet's grid origin and count whole spacings from there. Drags go in and come out as offsets: a
 * snap returns a changed delta, and a drag that can't be snapped gets its own back. The dialog
 * edits a separate copy of the spacing, which reaches the settings when it finishes with code 1.
 */
#include "Canvas/GridSnapper.h"

#include "Canvas/ComicView.h"
#include "Model/Sheet.h"
#include "Model/ViewSettings.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/Numbers.h"
#include "Platform/Drawing/Color.h"
#include "Platform/Drawing/PaintingState.h"
#include "Platform/Geometry/DWGeometry.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineF>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVarLengthArray>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// One grid line of a sheet, cut to the sheet; calls back with each non-empty segment.
template <class Visit>
void forEachGridLine(const Sheet* sheet, float spacing, Point origin, const Rect& within, Visit visit)
{
    const Rect frame = sheet->frame();
    const float w = frame.size.width;
    const float h = frame.size.height;
    const Rect clip = IntersectionRect(Rect(frame.origin.x, 0, w, h), within);
    if (IsEmptyRect(clip))
        return;
    // The origin lies up to one spacing before the sheet's edge, so a line just as long as the
    // sheet would stop short of the far edge. The clip cuts the surplus.
    const float verticalLength = std::round(h + 2 * spacing) + 0.5f;
    const float horizontalLength = std::round(w + 2 * spacing) + 0.5f;
    // Lines before the visible part are skipped by index rather than tested one by one.
    const float firstX = std::max(0.0f, std::floor((MinX(clip) - origin.x - 1) / spacing));
    // With origin -10, spacing 20 and a clip from 100, the walk starts at floor(109 / 20) = 5, x =
    // 90. That strip ends at 91, outside the clip, so the first segment visited is k = 6 at 110.5.
    // Starting one line early costs little; starting late would lose a line.
    for (float k = firstX;; k += 1) {
        const float x = origin.x + k * spacing;
        // The negated less-than also ends the loop for a position that is no number, for which a
        // plain >= would be false.
        if (!(x < w + 2 * spacing) || x + 0.5f > MaxX(clip))
            break;
        const Rect line = IntersectionRect(Rect(x + 0.5f, origin.y + 0.5f, 0.5f, verticalLength), clip);
        if (!IsEmptyRect(line))
            visit(Point(MinX(line), MinY(line)), Point(MinX(line), MaxY(line)));
    }
    const float firstY = std::max(0.0f, std::floor((MinY(clip) - origin.y - 1) / spacing));
    for (float k = firstY;; k += 1) {
        const float y = origin.y + k * spacing;
        if (!(y < h + 2 * spacing) || y + 0.5f > MaxY(clip))
            break;
        const Rect line = IntersectionRect(Rect(origin.x + 0.5f, y + 0.5f, horizontalLength, 0.5f), clip);
        if (!IsEmptyRect(line))
            visit(Point(MinX(line), MinY(line)), Point(MaxX(line), MinY(line)));
    }
}

// The grid positions around the proposed coordinate on one axis (whole points).
void gridLinesAround(float proposed, float origin, float spacing, float* lo, float* hi)
{
    // With origin -10 and spacing 20, a proposed 47 gives trunc(57 / 20) = 2, so lo is 30 and hi
    // is 50.
    const float k = std::trunc((proposed - origin) / spacing);
    *lo = std::trunc(origin + k * spacing);
    *hi = *lo + spacing;
}

// spacing: whole points, kept as a float so that no spacing overflows an integer.
float snapAxis(float position, float delta, float origin, float spacing)
{
    // The reach is rounded down: at spacing 5 it is 2, and at spacing 1 it is 0, so nothing snaps.
    const float half = std::floor(spacing / 2);
    const float proposed = position + delta;
    float lo = 0, hi = 0;
    gridLinesAround(proposed, origin, spacing, &lo, &hi);
    // The result replaces delta, so it is measured from the old position. From 40 with delta 7,
    // lines at 30 and 50 and a reach of 10, the proposed 47 is 3 from 50 and the result is 10.
    if (std::fabs(proposed - lo) < half)
        return lo - position;
    if (std::fabs(hi - proposed) < half)
        return hi - position;
    return delta;
}

} // namespace

GridSnapper::GridSnapper(ComicView* view, const std::shared_ptr<ViewSettings>& settings)
    : _view(view), _settings(settings)
{
    if (settings)
        _gridSpacingInterval = settings->gridSpacingInterval();
}

GridSnapper::~GridSnapper()
{
    // The dialog's parent is the canvas's window, not this object, so one still open has to be
    // deleted here. One that was closed and has deleted itself leaves the QPointer null.
    if (_sheet)
        delete _sheet.data();
}

float GridSnapper::_usableSpacing() const
{
    const std::shared_ptr<ViewSettings> settings = _settings.lock();
    if (!settings)
        return 0;
    const float spacing = settings->gridSpacingInterval();
    if (spacing >= kMinimumSpacing && spacing <= kMaximumSpacing)
        return spacing;
    // Beyond the largest spacing the dialog offers (a damaged file) the grid's arithmetic loses
    // the sheet's middle line: the largest is used. Below one point, or no number: no grid.
    const bool tooLarge = std::isfinite(spacing) && spacing > kMaximumSpacing;
    // NaN is unequal to itself, so two of them are matched explicitly; otherwise such a spacing
    // would be logged at each draw and each drag step.
    const bool sameAsLogged = _loggedBadSpacing == spacing || (std::isnan(_loggedBadSpacing) && std::isnan(spacing));
    // The flag is needed beside the value, which starts at 0: a first bad spacing of 0 would
    // otherwise pass for already logged.
    if (!_hasLoggedBadSpacing || !sameAsLogged) {
        if (tooLarge)
            logFailure(u"GridSnapper: grid spacing %1 is beyond %2 points; %2 is used"_s.arg(
                formatShortest(spacing), formatShortest(kMaximumSpacing)));
        else
            logFailure(u"GridSnapper: grid spacing %1 is below one point; no grid snapping or drawing"_s.arg(
                formatShortest(spacing)));
        _hasLoggedBadSpacing = true;
        _loggedBadSpacing = spacing;
    }
    // 5000 gives 1000 and 0.4 gives 0. Infinity is not finite, so it gives 0 as well.
    return tooLarge ? kMaximumSpacing : 0;
}

// ============================================================================================
// Layout and drawing
// ============================================================================================

Point GridSnapper::_snapOffsetForSheet(const Sheet* sheet) const
{
    const float spacing = _usableSpacing();
    if (!sheet || spacing <= 0)
        return ZeroPoint;
    const Rect frame = sheet->frame();
    const float w = frame.size.width;
    const float h = frame.size.height;
    // Steps back from the centre by just enough whole spacings to pass the near edge. Width 100 at
    // spacing 20 gives trunc(2.5 + 1) = 3, so the origin is 50 - 60 = -10 and the fourth line, at
    // 50, is the centre. Width 80 gives -20: a line on the edge itself is not the origin, the one
    // before it is.
    return Point(w * 0.5f - std::trunc(w * 0.5f / spacing + 1.0f) * spacing + frame.origin.x,
                 h * 0.5f - std::trunc(h * 0.5f / spacing + 1.0f) * spacing + frame.origin.y);
}

// Uses the view and the sheet unchecked, so callers test both first.
void GridSnapper::_snapFrame(const Sheet* sheet, Point canvasPoint, Point* origin, Point* point) const
{
    // Measured from the sheet's frame origin, so that the whole-point positions snapped to are
    // the same on every sheet wherever its frame lies (truncation goes towards zero).
    const Point frameOrigin = sheet->frame().origin;
    const Point offset = _snapOffsetForSheet(sheet);
    const Point q = _view->convertPointToSheet(canvasPoint, sheet);
    *origin = Point(offset.x - frameOrigin.x, offset.y - frameOrigin.y);
    *point = Point(q.x - frameOrigin.x, q.y - frameOrigin.y);
}

BezierPath GridSnapper::_gridPathForSheet(const Sheet* sheet) const
{
    BezierPath path;
    const float spacing = _usableSpacing();
    if (!sheet || spacing <= 0)
        return path;
    const Rect everything(-1e9f, -1e9f, 2e9f, 2e9f);
    forEachGridLine(sheet, spacing, _snapOffsetForSheet(sheet), everything, [&](Point from, Point to) {
        path.moveToPoint(from);
        path.lineToPoint(to);
    });
    return path;
}

void GridSnapper::drawGridOnSheet(QPainter& painter, const Sheet* sheet, float scale)
{
    // The pen width is divided by the scale further down, so zero, negative and NaN scales are
    // turned away here.
    const std::shared_ptr<ViewSettings> settings = _settings.lock();
    if (!sheet || !settings || !settings->gridEnabled() || !(scale > 0))
        return;
    const float spacing = _usableSpacing();
    if (spacing <= 0)
        return;
    // Only the lines in the area being painted.
    Rect within(-1e9f, -1e9f, 2e9f, 2e9f);
    // Grid lines are in the painter's own coordinates, so without a clip the device's rectangle is
    // mapped back through the inverse transform.
    if (painter.hasClipping())
        within = Rect(painter.clipBoundingRect());
    else if (painter.device())
        within = Rect(painter.transform().inverted().mapRect(QRectF(0, 0, painter.device()->width(),
                                                                    painter.device()->height())));
    QVarLengthArray<QLineF, 512> lines;
    // The area grows by one point on each side to keep lines just outside it whose smoothed edge
    // may still reach in.
    forEachGridLine(sheet, spacing, _snapOffsetForSheet(sheet), InsetRect(within, -1, -1), [&](Point from, Point to) {
        lines.append(QLineF(qreal(from.x), qreal(from.y), qreal(to.x), qreal(to.y)));
    });
    if (lines.isEmpty())
        return;
    PaintingStateSaver saver(painter);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const qreal width = qreal(_gridLineWidth / scale);
    QPen solid(Color::whiteColor().toQColor(), width, Qt::SolidLine, Qt::FlatCap);
    painter.setPen(solid);
    painter.drawLines(lines.constData(), int(lines.size()));
    // A dotted dark line over the white one shows on light and dark backgrounds alike. Dash
    // lengths are in points, so in units of the pen's width here.
    QPen dotted(Color::darkGrayColor().toQColor(), width, Qt::CustomDashLine, Qt::FlatCap);
    // At scale 2 the width is 0.25, so the pattern is 4 and 8 pen widths: one point dark, then two
    // where the white line shows.
    dotted.setDashPattern({1.0 / width, 2.0 / width});
    dotted.setDashOffset(0);
    painter.setPen(dotted);
    painter.drawLines(lines.constData(), int(lines.size()));
}

// ============================================================================================
// Snapping
// ============================================================================================

Point GridSnapper::guideDragOfPoint(Point point, Point delta) const
{
    const std::shared_ptr<ViewSettings> settings = _settings.lock();
    if (!settings || !settings->snapEnabled() || !_view)
        return delta;
    const float spacing = _usableSpacing();
    if (spacing <= 0)
        return delta;
    // The sheet is chosen by where the point is now, not by where the drag would take it.
    const std::shared_ptr<Sheet> sheet = _view->sheetAtPointInView(point);
    if (!sheet)
        return delta;
    const float n = std::trunc(spacing);
    Point origin, q;
    _snapFrame(sheet.get(), point, &origin, &q);
    return Point(snapAxis(q.x, delta.x, origin.x, n), snapAxis(q.y, delta.y, origin.y, n));
}

Point GridSnapper::guideDragOfPoint(Point point, Point delta, Point alongVector) const
{
    const std::shared_ptr<ViewSettings> settings = _settings.lock();
    if (!settings || !settings->snapEnabled() || !_view)
        return delta;
    // A direction along an axis would mean a slope of zero or a division by zero below. Such a
    // drag goes through the plain snapping, which corrects both axes.
    if (alongVector.x == 0 || alongVector.y == 0)
        return guideDragOfPoint(point, delta);
    const float spacing = _usableSpacing();
    if (spacing <= 0)
        return delta;
    const std::shared_ptr<Sheet> sheet = _view->sheetAtPointInView(point);
    if (!sheet)
        return delta;
    const float n = std::trunc(spacing);
    Point origin, q;
    _snapFrame(sheet.get(), point, &origin, &q);
    const Point proposed(q.x + delta.x, q.y + delta.y);
    float loX = 0, hiX = 0, loY = 0, hiY = 0;
    gridLinesAround(proposed.x, origin.x, n, &loX, &hiX);
    gridLinesAround(proposed.y, origin.y, n, &loY, &hiY);
    // The constraint line through the point, and where it crosses the four nearest lines.
    const float m = alongVector.y / alongVector.x;
    const float b = q.y - m * q.x;
    const Point a1(hiX, m * hiX + b), a2(loX, m * loX + b);
    const Point b1((hiY - b) / m, hiY), b2((loY - b) / m, loY);
    // With q (10, 10), direction (1, 2), delta (6, 12), origin -10 and spacing 20, the proposed
    // point is (16, 22) and b is -10. The vertical lines are met at (10, 10) and (30, 50), the
    // horizontal ones at (10, 10) and (20, 30). The last is nearest, so the result is (10, 20),
    // still along the direction.
    const Point a = DWDistanceBetweenPoints(a1, proposed) < DWDistanceBetweenPoints(a2, proposed) ? a1 : a2;
    const Point bb = DWDistanceBetweenPoints(b1, proposed) < DWDistanceBetweenPoints(b2, proposed) ? b1 : b2;
    // Unlike plain snapping there is no reach: the nearest crossing is taken however far away it
    // is.
    const Point target = DWDistanceBetweenPoints(a, proposed) < DWDistanceBetweenPoints(bb, proposed) ? a : bb;
    return Point(target.x - q.x, target.y - q.y);
}

Point GridSnapper::guideDragOfRect(const Rect& rect, Point delta) const
{
    const std::shared_ptr<ViewSettings> settings = _settings.lock();
    if (!settings || !settings->snapEnabled())
        return delta;
    Point corners[4];
    DWRectCornersAsPoints(rect, &corners[0], &corners[1], &corners[2], &corners[3]);
    Point best = guideDragOfPoint(corners[0], delta);
    for (int i = 1; i < 4; ++i) {
        const Point snapped = guideDragOfPoint(corners[i], delta);
        // Moves are compared without sign, and x and y may come from different corners. A corner
        // that finds no line returns delta itself and competes too: with delta 7 and corners
        // giving 14, 7 and 4, the move is 4.
        if (std::fabs(snapped.x) <= std::fabs(best.x))
            best.x = snapped.x;
        if (std::fabs(snapped.y) <= std::fabs(best.y))
            best.y = snapped.y;
    }
    return best;
}

// ============================================================================================
// Settings dialog
// ============================================================================================

void GridSnapper::run()
{
    // A closed dialog can still exist until its deferred deletion runs, so a hidden one is passed
    // over and a new one made.
    if (_sheet && _sheet->isVisible()) {
        _sheet->raise();
        return;
    }
    // The spacing in force now, not the one last typed: after a cancel, an undo or a revert
    // the dialog would otherwise offer (and OK write back) a value that is not in force.
    if (const std::shared_ptr<ViewSettings> settings = _settings.lock())
        _gridSpacingInterval = settings->gridSpacingInterval();

    auto* dialog = new QDialog(_view ? _view->window() : nullptr);
    dialog->setObjectName(u"Grid"_s);
    dialog->setWindowTitle(tr("Grid"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);

    auto* field = new QDoubleSpinBox(dialog);
    field->setObjectName(u"gridSpacingInterval"_s);
    field->setRange(double(kMinimumSpacing), double(kMaximumSpacing));
    field->setDecimals(1);
    field->setSingleStep(1.0);
    field->setSuffix(tr(" pt"));
    // The box clamps and rounds to one decimal, so the value is read back: 12.34 becomes 12.3 and
    // 0 becomes 1. Connecting the signal afterwards keeps this first fill from calling the setter.
    field->setValue(double(_gridSpacingInterval));
    _gridSpacingInterval = float(field->value());
    connect(field, &QDoubleSpinBox::valueChanged, this,
            [this](double value) { setGridSpacingInterval(float(value)); });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    connect(buttons, &QDialogButtonBox::accepted, this, &GridSnapper::ok);
    connect(buttons, &QDialogButtonBox::rejected, this, &GridSnapper::cancel);
    // Escape ends in this signal too, with code 0, so it writes nothing.
    connect(dialog, &QDialog::finished, this, &GridSnapper::sheetDidEnd);

    auto* form = new QFormLayout;
    form->addRow(tr("Grid spacing:"), field);
    auto* layout = new QVBoxLayout(dialog);
    layout->addLayout(form);
    layout->addWidget(buttons);

    _sheet = dialog;
    _spacingField = field;
    dialog->open();
}

void GridSnapper::ok()
{
    if (!_sheet)
        return;
    if (_spacingField) {
        // Makes the box evaluate text still being typed before its value is read.
        _spacingField->interpretText();
        _gridSpacingInterval = float(_spacingField->value());
    }
    // Emits finished, which runs sheetDidEnd, so the edited spacing has to be final by now.
    _sheet->done(1);
}

void GridSnapper::cancel()
{
    if (_sheet)
        _sheet->done(0);
}

void GridSnapper::sheetDidEnd(int returnCode)
{
    if (returnCode != 1)
        return;
    const std::shared_ptr<ViewSettings> settings = _settings.lock();
    // The property setter takes values outside the box's range, so the lower limit is tested
    // again.
    if (settings && _gridSpacingInterval >= kMinimumSpacing)
        settings->setGridSpacingInterval(_gridSpacingInterval);
}
