// The grid of a comic window: draws a square grid over each sheet, snaps dragged points and
// rectangles to it, and runs the dialog in which the user sets its spacing.
//
// The grid is laid out per sheet so that a line runs through the sheet's centre on each axis.
// Drawing uses the view settings' spacing as given; snapping uses it truncated to whole points
// and lands on whole-point positions. A point snaps to a line nearer than half the spacing
// (strictly). Drawing (gridEnabled) and snapping (snapEnabled) are independent switches.
//
// A spacing below one point (a script, a damaged file) turns snapping and drawing off with one
// logged line, instead of dividing by zero or drawing without end.
//
// One per document window; keeps the canvas and the view settings without owning them. Main
// thread only.
#pragma once

#include "Platform/Geometry/BezierPath.h"
#include "Platform/Geometry/Geometry.h"

#include <QDialog>
#include <QDoubleSpinBox>
#include <QObject>
#include <QPointer>

#include <memory>

class ComicView;
class QPainter;
class Sheet;
class ViewSettings;

class GridSnapper : public QObject
{
    Q_OBJECT
    Q_PROPERTY(float gridSpacingInterval READ gridSpacingInterval WRITE setGridSpacingInterval)

public:
    // Width of the grid lines on screen, in screen points.
    static constexpr float kGridLineWidth = 0.5f;
    // The smallest spacing the dialog accepts and snapping and drawing work with.
    static constexpr float kMinimumSpacing = 1.0f;
    static constexpr float kMaximumSpacing = 1000.0f;

    GridSnapper(ComicView* view, const std::shared_ptr<ViewSettings>& settings);
    ~GridSnapper() override;

    // Nothing to forget (the document sends it on revert).
    void reset() {}

    // The spacing the dialog edits.
    float gridSpacingInterval() const { return _gridSpacingInterval; }
    void setGridSpacingInterval(float interval) { _gridSpacingInterval = interval; }

    // ---- Settings dialog ----

    // Opens the dialog over the canvas's window (modal for that window only), showing the
    // spacing now in force.
    void run();
    void ok();
    void cancel();
    // Return code 1 writes the edited spacing to the view settings; anything else nothing.
    void sheetDidEnd(int returnCode);
    QDialog* dialog() const { return _sheet.data(); }
    QDoubleSpinBox* spacingField() const { return _spacingField.data(); }

    // ---- Drawing ----

    // The grid of one sheet, painter in the sheet's coordinates, for the zoom scale.
    void drawGridOnSheet(QPainter& painter, const Sheet* sheet, float scale);
    // The grid lines of a sheet, half a point past the grid positions, cut to the sheet.
    BezierPath _gridPathForSheet(const Sheet* sheet) const;

    // ---- Snapping (canvas coordinates) ----

    // The grid origin of a sheet: the line just before its edge on each axis.
    Point _snapOffsetForSheet(const Sheet* sheet) const;
    Point guideDragOfPoint(Point point, Point delta) const;
    // For a point that may move only along the direction (a handle keeping the aspect ratio).
    Point guideDragOfPoint(Point point, Point delta, Point alongVector) const;
    // The corners snapped; per axis the smallest move wins (the later corner on a tie).
    Point guideDragOfRect(const Rect& rect, Point delta) const;

private:
    // The spacing of the view settings; 0 (after one logged line per bad value) below a point.
    float _usableSpacing() const;
    // The grid origin and the canvas point, both relative to the sheet's frame origin.
    void _snapFrame(const Sheet* sheet, Point canvasPoint, Point* origin, Point* point) const;

    QPointer<QDialog> _sheet;
    QPointer<QDoubleSpinBox> _spacingField;
    float _gridSpacingInterval = 0;
    float _gridLineWidth = kGridLineWidth;
    QPointer<ComicView> _view;
    std::weak_ptr<ViewSettings> _settings;
    // The bad spacing last logged, so that each is logged once.
    mutable bool _hasLoggedBadSpacing = false;
    mutable float _loggedBadSpacing = 0;
};
