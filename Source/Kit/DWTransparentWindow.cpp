/*
 * Keeps clear tool windows tied to another window. The panel does this through a link object,
 * which it detaches before closing. The overlay leaves that link unattached and instead filters
 * the events of its parent's top-level window, so each move or resize there runs the placement
 * again.
 */
#include "Kit/DWTransparentWindow.h"

#include "Kit/ChildWindowLink.h"

#include <QEvent>

DWTransparentWindow::DWTransparentWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint), _link(new ChildWindowLink(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    if (parent)
        _link->attach(parent);
}

bool DWTransparentWindow::close()
{
    _link->detach();
    return QWidget::close();
}

DWOverlayWindow::DWOverlayWindow(QWidget* parent)
    : DWTransparentWindow(nullptr)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setWindowFlag(Qt::WindowTransparentForInput);
    setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    setParentWindow(parent);
}

DWOverlayWindow::~DWOverlayWindow()
{
    setParentWindow(nullptr);
}

void DWOverlayWindow::setParentWindow(QWidget* parent)
{
    QWidget* window = parent ? parent->window() : nullptr;
    if (_parentWindow == window)
        return;
    if (_parentWindow) {
        _parentWindow->removeEventFilter(this);
        // Drops the old destroyed handler; otherwise the former parent's death would later clear
        // the pointer to the new one.
        disconnect(_parentWindow, &QObject::destroyed, this, nullptr);
    }
    _parentWindow = window;
    if (!window)
        return;
    window->installEventFilter(this);
    connect(window, &QObject::destroyed, this, [this] { _parentWindow = nullptr; });
    windowDidResize();
}

void DWOverlayWindow::windowDidResize()
{
    if (!_parentWindow)
        return;
    const QRect parent = _parentWindow->frameGeometry();
    // A parent at x 100, 800 wide, puts a 200-wide overlay at x 700.
    move(parent.x() + parent.width() - width(), parent.y());
}

bool DWOverlayWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _parentWindow && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        windowDidResize();
    return DWTransparentWindow::eventFilter(watched, event);
}
