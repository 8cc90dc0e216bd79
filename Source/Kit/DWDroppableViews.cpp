/*
 * Both views run a drag the same way. The enter event asks the delegate for an operation and
 * stores it, moves repeat the stored answer, and a drop goes to the delegate only when that answer
 * was not a refusal. The stored operation is what ties these events together, so the enter has to
 * come first.
 */
#include "Kit/DWDroppableViews.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>

namespace {

// The drag gets the operation, or is refused when it is none.
void answer(QDropEvent* event, Qt::DropAction operation)
{
    if (operation == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    // Not acceptProposedAction(), which would put the source's proposal back in place of this
    // operation.
    event->setDropAction(operation);
    event->accept();
}

} // namespace

DWDroppableCollectionView::DWDroppableCollectionView(QWidget* parent)
    : QListView(parent)
{
    setAcceptDrops(true);
    // Drag events of a scroll area arrive at its viewport, so that widget must accept drops too.
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
}

void DWDroppableCollectionView::dragEnterEvent(QDragEnterEvent* event)
{
    _desiredOperation = Qt::CopyAction;
    _desiredOperation = _delegate ? _delegate->collectionViewValidateDrop(this, event, _desiredOperation)
                                  : Qt::IgnoreAction;
    answer(event, _desiredOperation);
}

void DWDroppableCollectionView::dragMoveEvent(QDragMoveEvent* event)
{
    // The answer given as the drag came in holds while it moves about.
    answer(event, _desiredOperation);
}

void DWDroppableCollectionView::dragLeaveEvent(QDragLeaveEvent* event)
{
    event->accept();
}

void DWDroppableCollectionView::dropEvent(QDropEvent* event)
{
    // The order of the tests keeps a drop refused on entry from reaching the delegate.
    const bool taken = _delegate && _desiredOperation != Qt::IgnoreAction
                       && _delegate->collectionViewAcceptDrop(this, event, _desiredOperation);
    answer(event, taken ? _desiredOperation : Qt::IgnoreAction);
}

DWDroppableImageView::DWDroppableImageView(QWidget* parent)
    : DWHQImageCell(parent)
{
    setAcceptDrops(true);
}

void DWDroppableImageView::dragEnterEvent(QDragEnterEvent* event)
{
    _validated = _delegate ? _delegate->imageViewValidateDrop(this, event) : Qt::IgnoreAction;
    answer(event, _validated);
}

void DWDroppableImageView::dragMoveEvent(QDragMoveEvent* event)
{
    answer(event, _validated);
}

void DWDroppableImageView::dropEvent(QDropEvent* event)
{
    const bool taken = _delegate && _validated != Qt::IgnoreAction && _delegate->imageViewAcceptDrop(this, event);
    answer(event, taken ? _validated : Qt::IgnoreAction);
}
