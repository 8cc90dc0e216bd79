/*
 * Turns mouse input on item pictures into clicks, double clicks and drags of the enclosing
 * selectable collection, and paints a browser item's picture. In both views a left press on an
 * item notes the point, a move far enough from it starts a drag, and the release ends the
 * tracking. Neither view stores its collection: it is looked up through the parents when needed,
 * and without one, or without a valid index, no click is passed on. DWImageView asks its object
 * for the picture on the first paint, not when the object is set.
 */
#include "Kit/DWImageView.h"

#include "Kit/DWCollectionViews.h"
#include "Kit/DWImageBrowserViews.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace Kit {

// The walk starts at the parent, so a collection view passed in does not find itself. A null view
// gives null.
DWSelectableCollectionView* enclosingSelectableCollectionView(const QWidget* view)
{
    for (QWidget* above = view ? view->parentWidget() : nullptr; above; above = above->parentWidget())
        if (auto* collection = qobject_cast<DWSelectableCollectionView*>(above))
            return collection;
    return nullptr;
}

} // namespace Kit

namespace {

bool modifierHeld(const QMouseEvent* event)
{
    return event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::MetaModifier);
}

bool draggedFar(QPoint from, QPoint to)
{
    // Manhattan length adds both axes: with a start distance of 10, a move of 6 across and 4 down
    // already counts as a drag.
    return (to - from).manhattanLength() >= QApplication::startDragDistance();
}

} // namespace

// ---- Picture of a browser item ----

DWImageView::DWImageView(QWidget* parent)
    : QWidget(parent)
{
}

void DWImageView::setObject(const std::shared_ptr<DWWorkingBrowserObject>& object)
{
    // Setting the same object again keeps the picture and does not repeat the request, even after
    // a failed one.
    if (_object == object)
        return;
    _object = object;
    _image = QImage();
    // Clearing this lets the next paint ask the new object; clearing _failed below keeps the old
    // item's placeholder from showing meanwhile.
    _asked = false;
    _failed = false;
    update();
}

void DWImageView::setImage(const QImage& image)
{
    _image = image;
    _failed = image.isNull();
    update();
}

DWSelectableCollectionView* DWImageView::_enclosingSelectableCollectionView() const
{
    return Kit::enclosingSelectableCollectionView(this);
}

void DWImageView::paintEvent(QPaintEvent* event)
{
    if (event->rect().isEmpty())
        return;
    if (_image.isNull() && !_asked && _object) {
        // Set before the request, so repaints that come while the picture is still being made do
        // not ask again.
        _asked = true;
        _image = _object->imageRepresentation();
        if (_image.isNull()) {
            const QPointer<DWImageView> self(this);
            // The callback may run after the view is gone or shows another item. The guarded
            // pointer covers the first case and the comparison of objects the second; the weak
            // pointer keeps the request from prolonging the object's life.
            const std::weak_ptr<DWWorkingBrowserObject> asked = _object;
            // The size is given in device pixels: a view of 100 by 80 at a ratio of 2 asks for 200
            // by 160.
            _object->generateImageRepresentationForView(
                (QSizeF(size()) * devicePixelRatioF()).toSize(), [self, asked](const QImage& image) {
                    // Only for the item still shown.
                    if (self && !asked.expired() && self->_object == asked.lock())
                        self->setImage(image);
                });
        }
    }
    QPainter painter(this);
    // While a requested picture is still awaited neither branch applies, and the view paints
    // nothing.
    if (!_image.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(DWWorkingImageBrowserItemView::fittedRect(_image.size(), QRectF(rect())), _image);
    } else if (_failed) {
        DWWorkingImageBrowserItemView::drawPlaceholder(painter, QRectF(rect()));
    }
}

void DWImageView::_realMouseDown(bool modifier)
{
    DWSelectableCollectionView* collection = _enclosingSelectableCollectionView();
    if (collection && _itemIndex.isValid())
        collection->singleClickOnItem(_itemIndex, modifier);
}

void DWImageView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    _pressed = true;
    _pressPoint = event->position().toPoint();
    DWSelectableCollectionView* collection = _enclosingSelectableCollectionView();
    // An unselected item is clicked at once, before any drag can begin. On a selected item the
    // click is held back, so a drag finds the selection as it stood at the press.
    const bool selected = collection && _itemIndex.isValid() && collection->selectionModel()->isSelected(_itemIndex);
    _clickPending = selected;
    // Remembered from the press, so a delayed click uses the keys held then, not those held at the
    // release.
    _pendingModifier = modifierHeld(event);
    if (!selected)
        _realMouseDown(_pendingModifier);
}

void DWImageView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // With both flags cleared, the release that ends the double click sends no further single
    // click, and moving before it starts no drag.
    _pressed = false;
    _clickPending = false;
    DWSelectableCollectionView* collection = _enclosingSelectableCollectionView();
    if (event->button() == Qt::LeftButton && collection && _itemIndex.isValid())
        collection->doubleClickOnItem(_itemIndex);
}

void DWImageView::mouseMoveEvent(QMouseEvent* event)
{
    if (!_pressed || !(event->buttons() & Qt::LeftButton) || !draggedFar(_pressPoint, event->position().toPoint()))
        return;
    // Cleared before the drag starts: later moves cannot start a second one, and the release does
    // not add the pending click.
    _pressed = false;
    _clickPending = false;
    if (DWSelectableCollectionView* collection = _enclosingSelectableCollectionView())
        Kit::dragCollectionSelection(*collection, _image, true);
}

void DWImageView::mouseReleaseEvent(QMouseEvent* event)
{
    // Read before the flags are reset below, since the click is sent only after the tracking has
    // ended.
    const bool pending = _clickPending && event->button() == Qt::LeftButton;
    _pressed = false;
    _clickPending = false;
    if (pending)
        _realMouseDown(_pendingModifier);
}

// ---- Plain picture of a collection item ----

DWDraggableCollectionItemImageView::DWDraggableCollectionItemImageView(QWidget* parent)
    : DWHQImageCell(parent)
{
}

DWSelectableCollectionView* DWDraggableCollectionItemImageView::_enclosingSelectableCollectionView() const
{
    return Kit::enclosingSelectableCollectionView(this);
}

void DWDraggableCollectionItemImageView::mousePressEvent(QMouseEvent* event)
{
    DWSelectableCollectionView* collection = _enclosingSelectableCollectionView();
    // Without a collection or a valid item the press gets the base class's handling, and _pressed
    // stays as it was.
    if (event->button() != Qt::LeftButton || !collection || !_item.isValid()) {
        DWHQImageCell::mousePressEvent(event);
        return;
    }
    // The item becomes selected, then the click is told; moving on from here drags it.
    collection->selectionModel()->select(_item, QItemSelectionModel::Select);
    // The Select flag adds the item without clearing the others, so a selection of several items
    // is still whole at this point.
    collection->singleClickOnItem(_item);
    _pressed = true;
    _pressPoint = event->position().toPoint();
}

// Does not set _pressed, so moving after the second press of a double click starts no drag.
void DWDraggableCollectionItemImageView::mouseDoubleClickEvent(QMouseEvent* event)
{
    DWSelectableCollectionView* collection = _enclosingSelectableCollectionView();
    if (event->button() == Qt::LeftButton && collection && _item.isValid())
        collection->doubleClickOnItem(_item);
}

void DWDraggableCollectionItemImageView::mouseMoveEvent(QMouseEvent* event)
{
    if (!_pressed || !(event->buttons() & Qt::LeftButton) || !draggedFar(_pressPoint, event->position().toPoint()))
        return;
    _pressed = false;
    if (DWSelectableCollectionView* collection = _enclosingSelectableCollectionView())
        Kit::dragCollectionSelection(*collection, image(), false);
}

void DWDraggableCollectionItemImageView::mouseReleaseEvent(QMouseEvent*)
{
    _pressed = false;
}
