#include "Kit/DWTitlelessKeyWindow.h"

#include "Kit/ChildWindowLink.h"
#include "Foundation/DWSound.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr Qt::WindowFlags kPaletteFlags = Qt::Tool | Qt::FramelessWindowHint;

// The available area of the screen the rectangle lies on (its centre; else the nearest one).
QRect availableGeometryFor(const QRect& rect)
{
    QScreen* screen = QGuiApplication::screenAt(rect.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(rect.topLeft(), QSize(1 << 20, 1 << 20));
}

}

DWTitlelessKeyWindow::DWTitlelessKeyWindow(QWidget* parent)
    : QWidget(parent, kPaletteFlags), _link(new ChildWindowLink(this))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
}

DWTitlelessKeyWindow::~DWTitlelessKeyWindow() = default;

std::shared_ptr<DWSound> DWTitlelessKeyWindow::openSound()
{
    static const std::shared_ptr<DWSound> sound = DWSound::soundNamed(u"chooser_open"_s);
    return sound;
}

Color DWTitlelessKeyWindow::color() const
{
    return _backgroundColor;
}

void DWTitlelessKeyWindow::setBackgroundColor(const Color& color)
{
    _backgroundColor = color;
    update();
}

void DWTitlelessKeyWindow::setVisible(bool visible)
{
    if (visible && !isVisible()) {
        _joinRunningModalDialog();
        if (const std::shared_ptr<DWSound> sound = openSound())
            sound->play();
        emit openSoundPlayed();
    }
    QWidget::setVisible(visible);
}

void DWTitlelessKeyWindow::_joinRunningModalDialog()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == this || isAncestorOf(modal))
        return;
    _setTransientParent(modal);
    _link->attach(modal);
}

void DWTitlelessKeyWindow::_setTransientParent(QWidget* window)
{
    // Above that window and not blocked by it when it is modal, but not owned by it: shared
    // pop-ups outlive the windows they open beside.
    if (!windowHandle())
        create();
    QWindow* parentHandle = window ? window->window()->windowHandle() : nullptr;
    if (windowHandle() && windowHandle()->transientParent() != parentHandle)
        windowHandle()->setTransientParent(parentHandle);
}

void DWTitlelessKeyWindow::orderFront()
{
    show();
    raise();
}

void DWTitlelessKeyWindow::makeKeyAndOrderFront()
{
    orderFront();
    activateWindow();
}

void DWTitlelessKeyWindow::displayNextToView(QWidget* view)
{
    if (!view)
        return;
    const QRect onScreen(view->mapToGlobal(QPoint(0, 0)), view->size());
    displayNextToRect(onScreen, view->window());
}

void DWTitlelessKeyWindow::displayNextToRect(const QRect& screenRect, QWidget* window)
{
    // A child of that window: it stays above it, and follows it below.
    _setTransientParent(window);
    _link->attach(window);
    move(placementNextToRect(screenRect, size(), availableGeometryFor(screenRect)));
    orderFront();
}

QPoint DWTitlelessKeyWindow::placementNextToRect(const QRect& anchor, const QSize& size, const QRect& available)
{
    const int fw = size.width();
    const int fh = size.height();
    // Below the anchor, overlapping its bottom edge by 2 and 2 right of its left edge.
    int x = anchor.x() + 2;
    int y = anchor.y() + anchor.height() - 2;
    if (y + fh > available.y() + available.height()) {
        // No room below: above, overlapping its top edge by 2, when that fits under the top.
        const int above = anchor.y() + 2 - fh;
        if (above >= available.y())
            y = above;
    }
    if (x < available.x())
        x += anchor.width();
    else if (x + fw > available.x() + available.width())
        x -= fw - anchor.width() - 2;
    // Wholly on the available area; a window larger than the screen keeps its top-left corner on it.
    x = std::max(std::min(x, available.x() + available.width() - fw), available.x());
    y = std::max(std::min(y, available.y() + available.height() - fh), available.y());
    return QPoint(x, y);
}

bool DWTitlelessKeyWindow::event(QEvent* event)
{
    if (event->type() == QEvent::WindowDeactivate)
        emit resignedKey();
    return QWidget::event(event);
}

void DWTitlelessKeyWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), color().toQColor());
}
