/*
 * Edits the colour stops of a gradient on a strip with the mouse. The widget turns events into
 * calls on _edit, which holds the gradient, the selection, the drag and the geometry, then
 * repaints and signals what changed. A drag runs from _press through _track to the release, framed
 * by editingStarted and editingFinished. Colour flows both ways: selecting a stop shows its colour
 * in the well, and a change in the well recolours the selected stop.
 */
#include "Palettes/DWGradientColorEditor.h"

#include "Palettes/DWColorWell.h"
#include "Kit/DisappearingItem.h"
#include "Styles/DWGradient.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

DWGradientColorEditor::DWGradientColorEditor(QWidget* parent)
    : QWidget(parent)
{
    setMinimumSize(60, 30);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DWGradientColorEditor::setColorWell(DWColorWell* well)
{
    // Without this the former well would go on triggering setColor.
    if (_colorWell)
        disconnect(_colorWell, nullptr, this, nullptr);
    _colorWell = well;
    if (well)
        connect(well, &DWColorWell::colorChanged, this, &DWGradientColorEditor::setColor);
}

void DWGradientColorEditor::setGradient(const std::shared_ptr<DWGradient>& gradient)
{
    _edit.setGradient(gradient);
    _edit.setStripSize(size());
    // A null or empty gradient leaves the well's colour as it was.
    if (_colorWell && gradient && gradient->countOfColorStops() > 0)
        _colorWell->setColorValue(QVariant::fromValue(gradient->colorStops().front()->color()));
    update();
}

void DWGradientColorEditor::setColor()
{
    if (!_colorWell)
        return;
    const std::optional<Color> color = _colorWell->color();
    // A well without a single colour, or a colour that _edit does not take, causes neither a
    // repaint nor a signal.
    if (!color || !_edit.setSelectedColor(*color))
        return;
    update();
    emit gradientChanged();
}

void DWGradientColorEditor::deleteSelectedColorStop()
{
    if (!_edit.deleteSelectedColorStop())
        return;
    update();
    emit gradientChanged();
}

void DWGradientColorEditor::_showSelectedColor()
{
    if (const std::shared_ptr<DWColorStop> stop = _edit.selectedStop(); stop && _colorWell)
        _colorWell->setColorValue(QVariant::fromValue(stop->color()));
}

// ---- Drawing ----

void DWGradientColorEditor::drawColorStop(QPainter& painter, const DWColorStop& stop, bool selected) const
{
    // The half-pixel shift puts a one-pixel outline at whole coordinates onto full pixels instead
    // of smearing it over two.
    const QRectF marker = _edit.rectForColorStop(stop).translated(0.5, 0.5);
    const qreal x = marker.x(), top = marker.y(), w = marker.width(), h = marker.height();
    // A pentagon pointing up at the bar, with a swatch of the stop's colour in its lower part.
    QPainterPath pentagon;
    // For a marker 10 wide and 20 high the tip is at 5 across, the shoulders are 8 down, and the
    // swatch takes the lower 12.
    pentagon.moveTo(x + w / 2, top);
    pentagon.lineTo(x + w, top + 0.4 * h);
    pentagon.lineTo(x + w, top + h);
    pentagon.lineTo(x, top + h);
    pentagon.lineTo(x, top + 0.4 * h);
    pentagon.closeSubpath();
    const QColor dark = Qt::darkGray;
    painter.fillPath(pentagon, selected ? dark : QColor(Qt::white));
    painter.setPen(QPen(dark, 1));
    painter.drawPath(pentagon);
    const QRectF swatch(x, top + 0.4 * h, w, 0.6 * h);
    // White inset by one and colour inset by two leave a white ring, which sets the colour off
    // from the dark fill of a selected marker.
    painter.fillRect(swatch.adjusted(1, 1, -1, -1), Qt::white);
    painter.fillRect(swatch.adjusted(2, 2, -2, -2), stop.color().toQColor());
}

void DWGradientColorEditor::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bar = _edit.barRect();
    if (const std::shared_ptr<DWGradient>& gradient = _edit.gradient()) {
        const QGradientStops stops = gradient->gradient();
        if (!stops.isEmpty()) {
            // Stop positions 0 to 1 span the bar: with edges at 10 and 210, a stop at 0.25 lies at
            // 60.
            QLinearGradient fill(bar.left(), 0, bar.right(), 0);
            fill.setStops(stops);
            painter.fillRect(bar, fill);
        }
    }
    painter.setPen(QPen(Qt::gray, 1));
    painter.setBrush(Qt::NoBrush);
    // Drawn without a gradient too, so an empty editor still shows its frame.
    painter.drawRect(bar.adjusted(0.5, 0.5, -0.5, -0.5));
    if (!_edit.gradient())
        return;
    const DWColorStops& stops = _edit.gradient()->colorStops();
    // Hidden stops are skipped but still counted, because the selection is an index into the full
    // list.
    for (size_t i = 0; i < stops.size(); ++i)
        if (_edit.isColorStopShown(int(i)))
            drawColorStop(painter, *stops[i], int(i) == _edit.selectedColorStop());
}

void DWGradientColorEditor::resizeEvent(QResizeEvent* event)
{
    // Painting and hit testing both use the geometry in _edit, so it has to learn the new size
    // before either happens.
    _edit.setStripSize(size());
    QWidget::resizeEvent(event);
}

// ---- Mouse ----

void DWGradientColorEditor::_press(QMouseEvent* event)
{
    // Alt is the platform's copy modifier for drags; many window managers keep Alt-drags for
    // themselves, so Ctrl copies as well.
    const bool copy = event->modifiers() & (Qt::AltModifier | Qt::ControlModifier);
    // A press that takes hold of no stop repaints but starts no edit and sends no signal.
    if (!_edit.pressStop(event->position(), copy)) {
        update();
        return;
    }
    // Sent before _track, which may already report a change, so listeners hear of the start first.
    emit editingStarted();
    _showSelectedColor();
    _track(event->position());
}

void DWGradientColorEditor::_track(const QPointF& point)
{
    const bool changed = _edit.dragTo(point);
    // Chosen anew on every move, since a stop can be dragged off the strip and back again.
    setCursor(_edit.isDraggedOff() ? Kit::disappearingItemCursor() : QCursor(Qt::SizeHorCursor));
    if (changed)
        emit gradientChanged();
    update();
}

void DWGradientColorEditor::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    _press(event);
}

void DWGradientColorEditor::mouseMoveEvent(QMouseEvent* event)
{
    if (_edit.isDragging())
        _track(event->position());
}

void DWGradientColorEditor::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing another button during a drag does not end it.
    if (!_edit.isDragging() || event->button() != Qt::LeftButton)
        return;
    // Moves to the release point first, so that endDrag decides on the final position.
    _track(event->position());
    // True when the drag removed the stop; that change is reported before editingFinished closes
    // the edit.
    if (_edit.endDrag()) {
        Kit::showDisappearingItemAnimation(event->globalPosition().toPoint());
        emit gradientChanged();
    }
    unsetCursor();
    update();
    emit editingFinished();
}

void DWGradientColorEditor::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The second press of a double click on a stop is a press like any other.
    if (_edit.colorStopAtPoint(event->position()) != GradientEdit::kNoSelection) {
        // Qt sends a double click in place of the second press, so without this call no drag could
        // start from it.
        _press(event);
        return;
    }
    // Without a well, or with one that has no single colour, the new stop is black.
    const std::optional<Color> color = _colorWell ? _colorWell->color() : std::nullopt;
    if (!_edit.addColorStopAtPoint(event->position(), color.value_or(Color::blackColor())))
        return;
    _showSelectedColor();
    update();
    emit gradientChanged();
}
