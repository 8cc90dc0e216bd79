/*
 * Draws the gradient with a mark for its angle or centre and turns mouse input into changes of
 * either. A press opens an edit and applies the first position, moves apply further ones, and the
 * release closes the edit; GradientEdit does the arithmetic and reports whether anything changed.
 * Only a reported change is announced and repainted, and the listening panel passes it on to the
 * well.
 */
#include "Palettes/DWGradientPositionEditor.h"

#include "Styles/DWGradient.h"
#include "Platform/Geometry/BezierPath.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// Marks drawn over the gradient: translucent black with a shadow 2 points below.
const QColor kMarkColor = QColor::fromRgbF(0, 0, 0, 0.5f);
// A third of the mark's opacity, about 0.17.
const QColor kShadowColor = QColor::fromRgbF(0, 0, 0, 0.5f / 3);
constexpr qreal kShadowDrop = 2;

}

DWGradientPositionEditor::DWGradientPositionEditor(QWidget* parent)
    : QWidget(parent)
{
    setMinimumSize(40, 40);
}

void DWGradientPositionEditor::setGradient(const std::shared_ptr<DWGradient>& gradient)
{
    _edit.setGradient(gradient);
    update();
}

void DWGradientPositionEditor::paintEvent(QPaintEvent*)
{
    const std::shared_ptr<DWGradient>& gradient = _edit.gradient();
    if (!gradient)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Rect square(squareWithinBounds());
    const bool radial = gradient->type() == DWGradient::Radial;
    // Any type other than radial is drawn as a square and gets the arrow.
    gradient->fillPath(painter, radial ? BezierPath::bezierPathWithOvalInRect(square) : BezierPath::bezierPathWithRect(square));
    if (radial)
        drawPositionIndicator(painter);
    else
        drawAngleArrow(painter);
}

void DWGradientPositionEditor::drawAngleArrow(QPainter& painter) const
{
    const QRectF square = squareWithinBounds();
    const qreal side = square.width();
    // A tall box around the centre, a tenth of the side wide and six tenths high. With a side of
    // 140 it is 14 by 84, so the shaft is 4 wide below the 20-point head and tapers to a point at
    // the tail.
    const QRectF r = square.adjusted(0.45 * side, 0.2 * side, -0.45 * side, -0.2 * side);
    // An arrow pointing to the top of the square, turned to the gradient's angle.
    QPainterPath arrow;
    arrow.moveTo(r.x() + r.width() / 2, r.y() + r.height());
    arrow.lineTo(r.x() + 5, r.y() + 20);
    arrow.lineTo(r.x(), r.y() + 20);
    arrow.lineTo(r.x() + r.width() / 2, r.y());
    arrow.lineTo(r.x() + r.width(), r.y() + 20);
    arrow.lineTo(r.x() + r.width() - 5, r.y() + 20);
    arrow.closeSubpath();
    QTransform turn;
    turn.translate(square.center().x(), square.center().y());
    // The last transform added acts on the points first: centre to origin, turn, then back. The
    // path points up, and y grows downwards, so an angle of -90 leaves it as it is and 0 turns it
    // to point right.
    turn.rotate(_edit.gradient()->angle() + 90);
    turn.translate(-square.center().x(), -square.center().y());
    const QPainterPath turned = turn.map(arrow);
    painter.save();
    // The drop is applied after the turn, so the shadow falls straight down at every angle.
    painter.fillPath(turned.translated(0, kShadowDrop), kShadowColor);
    painter.fillPath(turned, kMarkColor);
    painter.restore();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.7f));
    painter.drawEllipse(square.center(), 3.5, 3.5);
}

void DWGradientPositionEditor::drawPositionIndicator(QPainter& painter) const
{
    const QRectF square = squareWithinBounds();
    const qreal half = square.width() / 2;
    const Point offset = _edit.gradient()->offset();
    // The offset is measured in half sides from the centre: with a side of 140, an x of 0.5 puts
    // the cross 35 to the right.
    const QPointF p(square.center().x() + offset.x * half, square.center().y() + offset.y * half);
    QPainterPath plus;
    plus.moveTo(p.x(), p.y() - 5);
    plus.lineTo(p.x(), p.y() + 5);
    plus.moveTo(p.x() - 5, p.y());
    plus.lineTo(p.x() + 5, p.y());
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(kShadowColor, 2.0));
    painter.drawPath(plus.translated(0, kShadowDrop));
    painter.setPen(QPen(kMarkColor, 2.0));
    painter.drawPath(plus);
    painter.restore();
}

void DWGradientPositionEditor::_track(QMouseEvent* event)
{
    if (!_edit.movePosition(event->position(), QRectF(rect()), event->modifiers() & Qt::ShiftModifier))
        return;
    emit gradientChanged();
    update();
}

void DWGradientPositionEditor::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !_edit.gradient()) {
        QWidget::mousePressEvent(event);
        return;
    }
    _tracking = true;
    setCursor(Qt::CrossCursor);
    // Announced before the first change, so that the jump to the pressed point belongs to the same
    // edit as the drag.
    emit editingStarted();
    _track(event);
}

void DWGradientPositionEditor::mouseMoveEvent(QMouseEvent* event)
{
    if (_tracking)
        _track(event);
}

void DWGradientPositionEditor::mouseReleaseEvent(QMouseEvent* event)
{
    if (!_tracking || event->button() != Qt::LeftButton)
        return;
    // The release itself moves nothing.
    _tracking = false;
    unsetCursor();
    emit editingFinished();
}

// The second press arrives here instead of in mousePressEvent, so no drag starts, the release
// after it is ignored, and the reset is announced outside an editing pair.
void DWGradientPositionEditor::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !_edit.resetPosition())
        return;
    update();
    emit gradientChanged();
}
