#include "Kit/ChildWindowLink.h"

#include <QEvent>

ChildWindowLink::ChildWindowLink(QWidget* child)
    : QObject(child), _child(child)
{
}

void ChildWindowLink::attach(QWidget* parent)
{
    detach();
    _parent = parent ? parent->window() : nullptr;
    if (!_parent)
        return;
    _lastParentPos = _parent->pos();
    _parent->installEventFilter(this);
}

void ChildWindowLink::detach()
{
    if (_parent)
        _parent->removeEventFilter(this);
    _parent = nullptr;
}

bool ChildWindowLink::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _parent && event->type() == QEvent::Move && _child) {
        const QPoint pos = _parent->pos();
        const QPoint delta = pos - _lastParentPos;
        _lastParentPos = pos;
        if (!delta.isNull())
            _child->move(_child->pos() + delta);
    }
    return QObject::eventFilter(watched, event);
}
