/*
 * Maps an x and y value pair to a point in the pad and back, and edits the pair by dragging.
 * coordinate and valueAt are inverse mappings over the same inset area, so the cross lands under
 * the pointer while the pointer stays within the limits. A left press emits editingStarted, then
 * each step goes through _track and the public setters, which repaint and signal; the release
 * emits editingFinished. Mixed flags hide the value cross until both axes have a value again.
 */
#include "Palettes/DWXYOffsetView.h"

#include "Kit/KitGradients.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

// Margin on each side of the pad that the value range does not use; both mapping directions must
// apply the same one.
constexpr float kInset = 2.0f;
constexpr float kArm = 4.0f;

const QGradientStops& bezelGradient()
{
    static const QGradientStops stops{{0.0, QColor::fromRgbF(0, 0, 0, 0.2f)}, {1.0, QColor::fromRgbF(1, 1, 1, 0)}};
    return stops;
}

// The pad coordinate of a value on one axis; the middle when the limits are equal.
float coordinate(float value, float minimum, float maximum, float extent)
{
    // Equal limits would divide by zero below. Otherwise, with limits -100 to 100 and an extent of
    // 100, value 50 maps to 2 + 150 * 0.5 = 77.
    const float range = maximum - minimum;
    if (range == 0.0f)
        return kInset + extent / 2;
    return kInset + (value - minimum) * (extent / range);
}

// The value under a pad coordinate, clamped; `current` when the limits are equal.
float valueAt(float position, float minimum, float maximum, float extent, float current)
{
    const float range = maximum - minimum;
    if (range == 0.0f || extent <= 0.0f)
        return current;
    // The inverse of coordinate: position 77 with limits -100 to 100 and extent 100 gives 75 / 0.5
    // - 100 = 50.
    const float value = (position - kInset) / (extent / range) + minimum;
    // Limits may be given in reverse order, which makes the range negative; std::clamp needs its
    // lower bound first, hence the min and max.
    return std::clamp(value, std::min(minimum, maximum), std::max(minimum, maximum));
}

}

DWXYOffsetView::DWXYOffsetView(QWidget* parent)
    : QWidget(parent)
{
}

// Changing a limit leaves the stored value as it is, even if it now falls outside; only values
// read from a pointer position are clamped.
#define DW_OFFSET_SETTER(name, field, signal)                                                      \
    void DWXYOffsetView::name(float value)                                                         \
    {                                                                                              \
        field = value;                                                                             \
        update();                                                                                  \
        emit signal();                                                                             \
    }
DW_OFFSET_SETTER(setXOffsetMinimumValue, _xOffsetMinimumValue, limitsChanged)
DW_OFFSET_SETTER(setYOffsetMinimumValue, _yOffsetMinimumValue, limitsChanged)
DW_OFFSET_SETTER(setXOffsetMaximumValue, _xOffsetMaximumValue, limitsChanged)
DW_OFFSET_SETTER(setYOffsetMaximumValue, _yOffsetMaximumValue, limitsChanged)
#undef DW_OFFSET_SETTER

void DWXYOffsetView::setXOffsetValue(float value)
{
    _xOffsetValue = value;
    // A definite value ends the mixed state, and does so before the signal, so listeners already
    // see the new state.
    _xMixed = false;
    update();
    emit xOffsetValueChanged();
}

void DWXYOffsetView::setYOffsetValue(float value)
{
    _yOffsetValue = value;
    _yMixed = false;
    update();
    emit yOffsetValueChanged();
}

void DWXYOffsetView::setXOffsetValueMixed(bool mixed)
{
    _xMixed = mixed;
    update();
}

void DWXYOffsetView::setYOffsetValueMixed(bool mixed)
{
    _yMixed = mixed;
    update();
}

QPointF DWXYOffsetView::pointForValues(float x, float y) const
{
    const float w = float(width()) - 2 * kInset;
    const float h = float(height()) - 2 * kInset;
    return QPointF(coordinate(x, _xOffsetMinimumValue, _xOffsetMaximumValue, w),
                   coordinate(y, _yOffsetMinimumValue, _yOffsetMaximumValue, h));
}

QPointF DWXYOffsetView::valuesForPoint(const QPointF& point) const
{
    const float w = float(width()) - 2 * kInset;
    const float h = float(height()) - 2 * kInset;
    return QPointF(valueAt(float(point.x()), _xOffsetMinimumValue, _xOffsetMaximumValue, w, _xOffsetValue),
                   valueAt(float(point.y()), _yOffsetMinimumValue, _yOffsetMaximumValue, h, _yOffsetValue));
}

Color DWXYOffsetView::color() const
{
    return Kit::ancestorColor(this);
}

void DWXYOffsetView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath pad = Kit::roundedOutline(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 2.0);
    painter.fillPath(pad, color().toQColor());
    Kit::drawGradient(painter, pad, bezelGradient(), 90);

    auto cross = [&painter](const QPointF& at, const QColor& colour) {
        painter.setPen(QPen(colour, 2.0));
        painter.drawLine(QPointF(at.x() - kArm, at.y()), QPointF(at.x() + kArm, at.y()));
        painter.drawLine(QPointF(at.x(), at.y() - kArm), QPointF(at.x(), at.y() + kArm));
    };
    // One mixed axis is enough to hide the cross, since it needs both coordinates. The zero cross
    // is painted afterwards and covers this one where they meet.
    if (!_xMixed && !_yMixed)
        cross(pointForValues(_xOffsetValue, _yOffsetValue), Qt::gray);
    // Zero, even outside the limits.
    cross(pointForValues(0, 0), Qt::black);
    painter.setPen(QPen(Qt::black, 1.0));
    painter.drawPath(pad);
}

void DWXYOffsetView::_track(const QPointF& point)
{
    // Both values are computed before either is stored: the first setter emits a signal, and a
    // listener that changed the limits or the y value could otherwise alter the second result.
    const QPointF values = valuesForPoint(point);
    setXOffsetValue(float(values.x()));
    setYOffsetValue(float(values.y()));
}

void DWXYOffsetView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    _dragging = true;
    // Comes before the first value change, so that the press itself falls inside the edit.
    emit editingStarted();
    _track(event->position());
}

void DWXYOffsetView::mouseMoveEvent(QMouseEvent* event)
{
    if (_dragging)
        _track(event->position());
}

void DWXYOffsetView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!_dragging || event->button() != Qt::LeftButton)
        return;
    _dragging = false;
    emit editingFinished();
}
