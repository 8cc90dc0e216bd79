// Keeps a top-level palette window beside the window it was opened from: when the parent
// window moves, the child moves by the same amount. A window manager does not do this for
// transient windows, so the link watches the parent's move events. Main thread only.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>

class ChildWindowLink : public QObject
{
    Q_OBJECT

public:
    // The link belongs to the child; it ends when either window goes.
    explicit ChildWindowLink(QWidget* child);

    // Follows parent from now on (nil: follows nothing).
    void attach(QWidget* parent);
    // Stops following: the child stays where it is from now on.
    void detach();
    QWidget* parentWindow() const { return _parent; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> _child;
    QPointer<QWidget> _parent;
    QPoint _lastParentPos;
};
