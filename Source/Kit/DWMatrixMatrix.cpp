/*
 * Keeps one chosen tag in step with the DWMatrix widgets inside. Child events, the view's own and
 * those of filtered containers, lead to _watch(), which connects the matrices it finds. A matrix
 * that becomes selected then drives setSelectedTag(), which unselects the old one. No list is
 * kept: matrices are looked up by tag in the widget tree.
 */
#include "Kit/DWMatrixMatrix.h"

#include "Kit/DWMatrix.h"

#include <QChildEvent>
#include <QPointer>

DWMatrixMatrix::DWMatrixMatrix(QWidget* parent)
    : QWidget(parent)
{
}

DWMatrix* DWMatrixMatrix::matrixWithTag(int tag) const
{
    for (DWMatrix* matrix : findChildren<DWMatrix*>())
        if (matrix->tag() == tag)
            return matrix;
    return nullptr;
}

void DWMatrixMatrix::setSelectedTag(int tag)
{
    // The matrix may have arrived after its tag was set, so it is selected even when the tag stays
    // the same; no signal is sent then.
    if (tag == _selectedTag) {
        if (DWMatrix* matrix = matrixWithTag(tag))
            matrix->setSelected(true);
        return;
    }
    const int old = _selectedTag;
    // Stored before either matrix is touched: a selectedChanged(true) coming back then carries the
    // current tag and stops in _matrixSelectedChanged().
    _selectedTag = tag;
    if (DWMatrix* previous = matrixWithTag(old))
        previous->setSelected(false);
    if (DWMatrix* matrix = matrixWithTag(tag))
        matrix->setSelected(true);
    emit selectedTagChanged(tag);
}

void DWMatrixMatrix::_matrixSelectedChanged(bool selected)
{
    auto* matrix = qobject_cast<DWMatrix*>(sender());
    if (matrix && selected && matrix->tag() != _selectedTag)
        setSelectedTag(matrix->tag());
}

void DWMatrixMatrix::_watch(QObject* object)
{
    if (auto* matrix = qobject_cast<DWMatrix*>(object)) {
        // _childAdded() looks at a child twice; without the unique connection one change would
        // call the slot twice.
        connect(matrix, &DWMatrix::selectedChanged, this, &DWMatrixMatrix::_matrixSelectedChanged,
                Qt::UniqueConnection);
        return;
    }
    // A container between the view and its matrices: watch what is put into it too.
    if (object->isWidgetType()) {
        object->installEventFilter(this);
        for (QObject* child : object->children())
            _watch(child);
    }
}

void DWMatrixMatrix::_childAdded(QObject* child)
{
    _watch(child);
    // A child made with its parent given is not yet a whole matrix when it is added; look again
    // once it is.
    QMetaObject::invokeMethod(this, [this, child = QPointer<QObject>(child)] {
        // Null when the child was destroyed before the queued call ran.
        if (child)
            _watch(child);
    }, Qt::QueuedConnection);
}

bool DWMatrixMatrix::event(QEvent* event)
{
    if (event->type() == QEvent::ChildAdded)
        _childAdded(static_cast<QChildEvent*>(event)->child());
    else if (event->type() == QEvent::ChildRemoved)
        disconnect(static_cast<QChildEvent*>(event)->child(), nullptr, this, nullptr);
    return QWidget::event(event);
}

bool DWMatrixMatrix::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ChildAdded)
        _childAdded(static_cast<QChildEvent*>(event)->child());
    else if (event->type() == QEvent::ChildRemoved)
        disconnect(static_cast<QChildEvent*>(event)->child(), nullptr, this, nullptr);
    return QWidget::eventFilter(watched, event);
}
