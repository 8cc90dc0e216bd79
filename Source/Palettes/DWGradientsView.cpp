/*
 * Draws the preset grid and turns pointer input into choices. The presets are loaded once, in the
 * constructor; painting and choosing both look a cell up through _gradientAtX, so the delegate
 * receives the gradient that is drawn there. A left press starts tracking, moves pass through
 * _choose while it lasts, and the release ends it and tells the delegate. _curPoint keeps the last
 * accepted point, from which the frame is drawn until resetSelection.
 */
#include "Palettes/DWGradientsView.h"

#include "Styles/DWGradient.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Geometry/BezierPath.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace {

// Lies outside the grid, so inCells rejects it and no frame is painted.
const QPointF kNoPoint(-100, -100);

// The gradient of every cell past the last preset, made once.
const std::shared_ptr<DWGradient>& defaultGradient()
{
    static const std::shared_ptr<DWGradient> gradient = std::make_shared<DWGradient>();
    return gradient;
}

bool inCells(const QPointF& point)
{
    // The upper bounds are exclusive: the widget is 211 wide, and its last column, x = 210,
    // carries the closing grid line and belongs to no cell.
    return point.x() >= 0 && point.y() >= 0 && point.x() < DWGradientsView::kColumns * DWGradientsView::kCellSize
        && point.y() < DWGradientsView::kRows * DWGradientsView::kCellSize;
}

}

DWGradientsView::DWGradientsView(QWidget* parent)
    : QWidget(parent), _curPoint(kNoPoint)
{
    setFocusPolicy(Qt::ClickFocus);
    setFixedSize(sizeHint());
    _loadGradients();
}

void DWGradientsView::_loadGradients()
{
    // A preset that cannot be read is left out (its file is named in the log).
    for (const QString& path : Bundle::mainBundle().pathsForResourcesOfType(u"gradient"_s, u"gradients"_s))
        if (std::shared_ptr<DWGradient> gradient = DWGradient::gradientWithContentsOfFile(path))
            _gradients.push_back(std::move(gradient));
}

std::shared_ptr<DWGradient> DWGradientsView::_gradientAtX(int x, int y) const
{
    const int index = x + kColumns * y;
    // Without the test on x, cell (10, 0) would give index 10 and show the preset of cell (0, 1).
    if (x < 0 || y < 0 || x >= kColumns || index >= int(_gradients.size()))
        return defaultGradient();
    return _gradients[size_t(index)];
}

void DWGradientsView::resetSelection()
{
    _curPoint = kNoPoint;
    update();
}

void DWGradientsView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kColumns; ++x)
            _gradientAtX(x, y)->fillPath(painter, BezierPath::bezierPathWithRect(Rect(x * kCellSize, y * kCellSize, kCellSize, kCellSize)));

    QPainterPath grid;
    grid.addRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    for (int k = 0; k < kColumns; ++k) {
        grid.moveTo(kCellSize * k + 0.5, 0);
        grid.lineTo(kCellSize * k + 0.5, height());
    }
    for (int k = 0; k < kRows; ++k) {
        grid.moveTo(0, kCellSize * k + 0.5);
        grid.lineTo(width(), kCellSize * k + 0.5);
    }
    painter.setPen(QPen(Qt::black, 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(grid);

    if (inCells(_curPoint)) {
        // Integer division snaps the point to its cell's corner: x = 47 gives 47 / 21 = 2, hence a
        // left edge of 42.
        const QRectF cell(int(_curPoint.x()) / kCellSize * kCellSize, int(_curPoint.y()) / kCellSize * kCellSize, kCellSize, kCellSize);
        painter.setPen(QPen(Qt::black, 1.0));
        painter.drawRect(cell.adjusted(1.5, 1.5, -1.5, -1.5));
        painter.setPen(QPen(Qt::white, 1.0));
        painter.drawRect(cell.adjusted(2.5, 2.5, -2.5, -2.5));
    }
}

void DWGradientsView::_choose(const QPointF& point)
{
    // A drag that leaves the grid keeps the cell chosen last; tracking goes on, so choosing
    // resumes when the pointer returns.
    if (!inCells(point))
        return;
    _curPoint = point;
    // Called on every accepted move, even within one cell, so a delegate that wants each preset
    // once must filter repeats itself.
    if (_delegate)
        _delegate->gradientsViewDidChooseGradient(this, _gradientAtX(int(point.x()) / kCellSize, int(point.y()) / kCellSize));
    update();
}

void DWGradientsView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    _tracking = true;
    _choose(event->position());
}

void DWGradientsView::mouseMoveEvent(QMouseEvent* event)
{
    if (_tracking)
        _choose(event->position());
}

void DWGradientsView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!_tracking || event->button() != Qt::LeftButton)
        return;
    _tracking = false;
    if (_delegate)
        _delegate->gradientsViewDidMouseUp(this);
}
