/*
 * Runs a grid of checkable buttons as one control with two states: which cell is checked, kept by
 * an exclusive button group, and whether the matrix as a whole is selected. Cells let mouse events
 * through, so the matrix itself takes press, move and release and passes each point to _track,
 * which updates both states. The press records the starting state, leaving the matrix restores it,
 * and the release reports what changed. DWButtonMatrixCell looks at its parent matrix at paint
 * time to choose how it is drawn.
 */
#include "Kit/DWMatrix.h"

#include "Kit/KitGradients.h"
#include "Platform/Drawing/Color+DWAdditions.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace

DWMatrix::DWMatrix(QWidget* parent)
    : QWidget(parent)
{
    _grid = new QGridLayout(this);
    _grid->setContentsMargins(0, 0, 0, 0);
    _grid->setSpacing(0);
    _group = new QButtonGroup(this);
    _group->setExclusive(true);
}

void DWMatrix::addCell(QAbstractButton* cell, int row, int column, int id)
{
    cell->setCheckable(true);
    // The matrix tracks presses itself (see the class comment).
    cell->setAttribute(Qt::WA_TransparentForMouseEvents);
    cell->setFocusPolicy(Qt::NoFocus);
    _grid->addWidget(cell, row, column);
    // Has to be read before the button joins the group, which is never empty afterwards. Checking
    // the first cell gives the matrix a selected cell from the start.
    const bool first = _group->buttons().isEmpty();
    _group->addButton(cell, id);
    if (first)
        cell->setChecked(true);
}

QList<QAbstractButton*> DWMatrix::cells() const
{
    return _group->buttons();
}

QAbstractButton* DWMatrix::selectedCell() const
{
    return _group->checkedButton();
}

int DWMatrix::selectedCellId() const
{
    return _group->checkedId();
}

// Moves the check without emitting activated, which is kept for the mouse. An id that no cell has
// changes nothing.
void DWMatrix::selectCellWithId(int id)
{
    if (QAbstractButton* cell = _group->button(id))
        _selectCell(cell);
}

QAbstractButton* DWMatrix::cellAt(const QPoint& point) const
{
    // Hidden cells stay in the group, so they are skipped here. Cell geometry is in the matrix's
    // coordinates, the same as the point.
    for (QAbstractButton* cell : _group->buttons())
        if (cell->isVisibleTo(this) && cell->geometry().contains(point))
            return cell;
    return nullptr;
}

void DWMatrix::setSelected(bool selected)
{
    // An unchanged value emits nothing; mouseReleaseEvent has to work around this after tracking.
    if (selected == _selected)
        return;
    _selected = selected;
    update();
    // The cells choose dimming and title colours by the matrix's state, so they are repainted with
    // it.
    for (QAbstractButton* cell : _group->buttons())
        cell->update();
    emit selectedChanged(selected);
}

void DWMatrix::_selectCell(QAbstractButton* cell)
{
    if (cell) {
        // The exclusive group unchecks the previous cell by itself.
        cell->setChecked(true);
        return;
    }
    // No cell was selected before the press: none is again.
    _group->setExclusive(false);
    // An exclusive group does not let its checked button be unchecked, so this loop works only
    // while exclusivity is off.
    for (QAbstractButton* each : _group->buttons())
        each->setChecked(false);
    _group->setExclusive(true);
}

void DWMatrix::drawPlate(QPainter& painter, const QRectF& bounds) const
{
    if (!_selected)
        return;
    // A plate hanging from above the matrix: grown 4 above and below and raised by 6, so only
    // its lower corners are seen.
    const QRectF r = bounds.adjusted(0, -4, 0, 4).translated(0, -6);
    QPainterPath path;
    // For bounds from 0 to 40 the plate runs from -10 to 38: the clip hides its rounded top, and 2
    // remain below it for the light edge.
    path.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(bounds);
    // Drawn first and 1 lower, so the plate painted over it leaves just a thin light line showing
    // at the bottom.
    painter.fillPath(path.translated(0, 1), Kit::white(0.75));   // the light edge under it
    const QColor grey1 = vestrelGrey1().toQColor();
    painter.fillPath(path, vestrelGrey2().toQColor());
    Kit::drawGradient(painter, path,
                      QGradientStops{{0.0, withAlpha(grey1, 0)}, {0.5, withAlpha(grey1, 0)}, {1.0, withAlpha(grey1, 0.9)}},
                      90);
    Kit::strokeOutline(painter, path);
    painter.restore();
}

void DWMatrix::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawPlate(painter, QRectF(rect()));
}

// Applies one pointer position to both states. Inside, the matrix shows as selected and an enabled
// cell under the pointer is checked; outside, both return to what the press found. Dragging out
// therefore cancels, and dragging back in resumes.
void DWMatrix::_track(const QPoint& point)
{
    _lastInside = rect().contains(point);
    if (_lastInside) {
        // Shown as chosen while pressed; observers hear of it only on release.
        if (!_selected) {
            _selected = true;
            update();
        }
        // A point between cells leaves the check and _lastCell as they were.
        if (QAbstractButton* cell = cellAt(point)) {
            _lastCell = cell;
            if (cell->isEnabled())
                cell->setChecked(true);
        }
    } else {
        // Written to the field directly, so no signal goes out for a state that was only shown.
        _selected = _wasSelected;
        _selectCell(_startCell);
        update();
        // With no last cell, a release outside emits no activated.
        _lastCell = nullptr;
    }
    for (QAbstractButton* cell : _group->buttons())
        cell->update();
}

void DWMatrix::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Both starting values must be saved before _track runs, since it changes them at once.
    _wasSelected = _selected;
    _startCell = selectedCell();
    _lastCell = nullptr;
    _track(event->position().toPoint());
}

void DWMatrix::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        _track(event->position().toPoint());
}

void DWMatrix::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Tracks the release point too, so the outcome depends on where the button came up and not on
    // the last move received.
    _track(event->position().toPoint());
    // After a press on an unselected matrix, _track has already set _selected. Without the reset
    // below, setSelected(true) would see no change and return without emitting.
    if (!_wasSelected && _lastInside) {
        _selected = false;   // shown as chosen while tracked; now it is, and observers hear it
        setSelected(true);
    }
    // Releasing on the cell that was checked at the press emits nothing here. When both signals
    // are due, selectedChanged comes before activated.
    if (_lastCell && _lastCell != _startCell)
        emit activated(_group->id(_lastCell));
}

// ---- Cell ----

DWButtonMatrixCell::DWButtonMatrixCell(const QString& title, const QImage& image, QWidget* parent)
    : QAbstractButton(parent), _image(image)
{
    setText(title);
}

void DWButtonMatrixCell::setImage(const QImage& image)
{
    _image = image;
    updateGeometry();
    update();
}

DWMatrix* DWButtonMatrixCell::matrix() const
{
    // Null when the cell's direct parent is not a matrix; the callers test for that.
    return qobject_cast<DWMatrix*>(parentWidget());
}

bool DWButtonMatrixCell::drawsImageDimmed() const
{
    const DWMatrix* owner = matrix();
    // Full strength needs both this cell checked and the matrix selected. A cell outside a matrix
    // is not dimmed.
    return owner && (owner->selectedCell() != this || !owner->isSelected());
}

QSize DWButtonMatrixCell::sizeHint() const
{
    const QFontMetrics metrics(font());
    const QSize title(metrics.horizontalAdvance(text()) + 8, text().isEmpty() ? 0 : metrics.height() + 2);
    // A title 40 wide and 14 high with a 32 by 32 image gives 48 by 52: the wider of 48 and 40,
    // and 16 plus 36.
    return QSize(std::max(title.width(), _image.width() + 8), title.height() + (_image.isNull() ? 4 : _image.height() + 4));
}

void DWButtonMatrixCell::drawInterior(QPainter& painter, const QRectF& frame) const
{
    const QFontMetrics metrics(font());
    const qreal titleHeight = text().isEmpty() ? 0 : metrics.height();
    if (isEnabled() && !_image.isNull()) {
        const QSizeF size = _image.size();
        // The image is centred in the space above the title: in a frame 60 high with a title of
        // 14, an image of 32 starts 7 below the top.
        const QRectF imageRect(frame.center().x() - size.width() / 2,
                               frame.top() + (frame.height() - titleHeight - size.height()) / 2, size.width(),
                               size.height());
        painter.save();
        painter.setOpacity(drawsImageDimmed() ? 0.2 : 1.0);
        painter.drawImage(imageRect, _image);
        painter.restore();
    }
    if (text().isEmpty())
        return;
    const DWMatrix* owner = matrix();
    const bool chosen = owner && owner->isSelected();
    // With no image drawn, which includes a disabled cell, the title is centred in the whole
    // frame; otherwise it takes a strip ending 2 above the bottom.
    const QRectF titleRect = _image.isNull() || !isEnabled()
                                 ? frame
                                 : QRectF(frame.left(), frame.bottom() - titleHeight - 2, frame.width(), titleHeight);
    painter.setFont(font());
    painter.setPen(chosen ? QColor(Qt::black) : Kit::white(0.5));
    // The title is drawn twice, first 1 lower in the contrasting colour, then in place over it,
    // which gives the letters an edge: white over black when the matrix is selected, black over
    // half-clear white when not.
    painter.drawText(titleRect.translated(0, 1), Qt::AlignCenter, text());
    painter.setPen(chosen ? Qt::white : Qt::black);
    painter.drawText(titleRect, Qt::AlignCenter, text());
}

void DWButtonMatrixCell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawInterior(painter, QRectF(rect()));
}
