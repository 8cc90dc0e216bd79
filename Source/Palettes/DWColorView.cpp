/*
 * Paints a fixed grid of computed colours and turns left-button presses and drags into choices for
 * the delegate. The colours are not stored: painting, choosing and the search for the framed cell
 * all go through _colorAtX, so they agree on what a cell holds. _tracking spans press to release,
 * and _lastCell holds back repeated choices in between.
 */
#include "Palettes/DWColorView.h"

#include "Foundation/Object+DWAdditions.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

// One hue per column.
constexpr float kHueTable[DWColorView::kColumns] = {0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 0.95f,
                                                     0.0f, 0.05f, 0.1f, 0.17f, 0.2f, 0.28f};

}

DWColorView::DWColorView(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::ClickFocus);
    setFixedSize(sizeHint());
}

// Row 0 runs from white at x = 0 to black at x = 11. Rows 1 to 4 keep full saturation and raise
// the brightness from 0.2 to 0.8. Rows 5 to 9 keep full brightness and lower the saturation from
// 1.0 to 0.2, so row 5 is the pure hue.
Color DWColorView::_colorAtX(int x, int y)
{
    if (y == 0)
        return Color::colorWithCalibratedWhite(float(x) / -11.0f + 1.0f, 1.0f);
    const float hue = kHueTable[std::clamp(x, 0, kColumns - 1)];
    if (y <= 4)
        return Color::colorWithCalibratedHue(hue, 1.0f, float(y) / 5.0f, 1.0f);
    return Color::colorWithCalibratedHue(hue, float(y - 5) / -5.0f + 1.0f, 1.0f, 1.0f);
}

bool DWColorView::_colorIsInView(const Color& color, int* x, int* y)
{
    for (int column = 0; column < kColumns; ++column)
        for (int row = 0; row < kRows; ++row)
            if (isEqualToValueOfObject(color, QVariant::fromValue(_colorAtX(column, row)))) {
                if (x)
                    *x = column;
                if (y)
                    *y = row;
                return true;
            }
    return false;
}

std::optional<QPoint> DWColorView::cellAtPoint(const QPointF& point)
{
    // Tested before the division because int() cuts towards zero: x = -7 would otherwise land in
    // column 0. At the far edge x = 180 gives 12 and is refused.
    if (point.x() < 0 || point.y() < 0)
        return std::nullopt;
    const int x = int(point.x() / kCellSize);
    const int y = int(point.y() / kCellSize);
    if (x >= kColumns || y >= kRows)
        return std::nullopt;
    return QPoint(x, y);
}

void DWColorView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    for (int x = 0; x < kColumns; ++x)
        for (int y = 0; y < kRows; ++y)
            painter.fillRect(QRectF(x * kCellSize, y * kCellSize, kCellSize, kCellSize), _colorAtX(x, y).toQColor());
    QPainterPath grid;
    const qreal width = kColumns * kCellSize;
    const qreal height = kRows * kCellSize;
    grid.addRect(QRectF(0.5, 0.5, width, height));
    for (int i = 0; i < kColumns; ++i) {
        grid.moveTo(kCellSize * i + 0.5, 0);
        grid.lineTo(kCellSize * i + 0.5, height + 1);
    }
    for (int j = 0; j < kRows; ++j) {
        grid.moveTo(0, kCellSize * j + 0.5);
        grid.lineTo(width + 1, kCellSize * j + 0.5);
    }
    painter.setPen(QPen(Qt::black, 1.0));
    painter.drawPath(grid);

    const std::optional<Color> selected = _delegate ? _delegate->selectedColorForColorView(this) : std::nullopt;
    int x = 0, y = 0;
    if (selected && _colorIsInView(*selected, &x, &y)) {
        const QRectF cell(x * kCellSize, y * kCellSize, kCellSize, kCellSize);
        painter.setPen(QPen(Qt::black, 1.0));
        // Black outside and white one pixel further in, so the frame shows on dark and pale cells
        // alike.
        painter.drawRect(cell.adjusted(1.5, 1.5, -1.5, -1.5));
        painter.setPen(QPen(Qt::white, 1.0));
        painter.drawRect(cell.adjusted(2.5, 2.5, -2.5, -2.5));
    }
}

void DWColorView::_choose(const QPointF& point)
{
    const std::optional<QPoint> cell = cellAtPoint(point);
    // Leaving the grid keeps _lastCell, so coming back to the same cell does not choose it again.
    if (!cell)
        return;
    // A drag within one cell chooses it once.
    if (_lastCell == cell)
        return;
    _lastCell = cell;
    if (_delegate)
        _delegate->colorViewDidChooseColor(this, _colorAtX(cell->x(), cell->y()));
    update();
}

void DWColorView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    _tracking = true;
    // Forgets the last cell so that a new press on it counts as a choice.
    _lastCell.reset();
    _choose(event->position());
}

void DWColorView::mouseMoveEvent(QMouseEvent* event)
{
    if (_tracking)
        _choose(event->position());
}

void DWColorView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!_tracking || event->button() != Qt::LeftButton)
        return;
    _tracking = false;
    _lastCell.reset();
    // Sent even when the pointer is outside the cells, so a drag that began here still gets its
    // end.
    if (_delegate)
        _delegate->colorViewDidMouseUp(this);
}
