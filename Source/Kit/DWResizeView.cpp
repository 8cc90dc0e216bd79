/*
 * Resizes the top-level window from one corner and shows a grip picture there. A press in the
 * corner square first offers the job to the window system; if that declines, each mouse move
 * applies its own small step to the window's geometry until the release. Entering, leaving and the
 * end of a resize done here are posted as notifications with the view as sender. The resizable
 * flag governs the picture, the cursor and whether presses count.
 */
#include "Kit/DWResizeView.h"

#include "Kit/WindowDragging.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Runtime/NotificationCenter.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

using namespace Qt::StringLiterals;

const QString kMouseEnteredNotification = u"mouseEnteredNotification"_s;
const QString kMouseExitedNotification = u"mouseExitedNotification"_s;

namespace {

constexpr int kGripSize = 16;
// Shared by every grip in the program, not kept per view.
bool systemResizeAllowed = true;

const QString kBlank = u"blank"_s;

Qt::Edges edgesForDirection(int direction)
{
    switch (direction) {
    case 0: return Qt::TopEdge | Qt::LeftEdge;
    case 1: return Qt::TopEdge | Qt::RightEdge;
    case 2: return Qt::BottomEdge | Qt::RightEdge;
    case 3: return Qt::BottomEdge | Qt::LeftEdge;
    default: return {};
    }
}

}

DWResizeView::DWResizeView(QWidget* parent)
    : QWidget(parent)
{
    setMouseTracking(true);
}

void DWResizeView::setSystemResizeAllowed(bool allowed)
{
    systemResizeAllowed = allowed;
}

void DWResizeView::setImageNamed(const QString& name)
{
    _imageName = name;
    const QString path = Bundle::mainBundle().pathForResource(name, u"png"_s, u"images"_s);
    // A name without a file gives a null image, and paintEvent then draws nothing.
    _image = path.isEmpty() ? QImage() : QImage(path);
    update();
}

void DWResizeView::setResizable(bool resizable)
{
    if (_resizable == resizable)
        return;
    _resizable = resizable;
    // The old suffix is cut before a new one is added, so it can't pile up: "grip" becomes
    // "gripblank", and back again. Everything from the first "blank" in the name is dropped.
    if (!_imageName.isEmpty()) {
        QString name = _imageName;
        const qsizetype blank = name.indexOf(kBlank);
        if (blank >= 0)
            name.truncate(blank);
        if (!resizable)
            name += kBlank;
        setImageNamed(name);
    }
    // The mouse may be resting on the grip, with no move event coming to correct the cursor.
    _updateCursor(mapFromGlobal(QCursor::pos()));
}

// A view of 100 × 80 with direction 2 gives the square at (84, 64), 16 wide and high.
QRect DWResizeView::resizableBounds() const
{
    const int w = width(), h = height();
    switch (_resizeDirection) {
    case 0: return QRect(0, 0, kGripSize, kGripSize);
    case 1: return QRect(w - kGripSize, 0, kGripSize, kGripSize);
    case 2: return QRect(w - kGripSize, h - kGripSize, kGripSize, kGripSize);
    default: return QRect(0, h - kGripSize, kGripSize, kGripSize);
    }
}

void DWResizeView::_updateCursor(const QPoint& position)
{
    if (_resizable && resizableBounds().contains(position))
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void DWResizeView::paintEvent(QPaintEvent*)
{
    if (_image.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(rect(), _image);
}

void DWResizeView::mousePressEvent(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    _resizing = event->button() == Qt::LeftButton && _resizable && resizableBounds().contains(position);
    if (!_resizing) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    QWidget* frameWindow = window();
    // The native handle exists only once the window has been created, and startSystemResize
    // returns false where the platform can't do it. Either case falls through to the resize by
    // hand.
    if (systemResizeAllowed && frameWindow->windowHandle()
        && frameWindow->windowHandle()->startSystemResize(edgesForDirection(_resizeDirection))) {
        _resizing = false;  // the window system has it from here
        return;
    }
    _lastGlobal = event->globalPosition().toPoint();
}

void DWResizeView::mouseMoveEvent(QMouseEvent* event)
{
    if (!_resizing) {
        _updateCursor(event->position().toPoint());
        QWidget::mouseMoveEvent(event);
        return;
    }
    // Global coordinates, because the view itself moves with the window's corner and local
    // positions would shift during the drag.
    const QPoint global = event->globalPosition().toPoint();
    const QPoint delta = global - _lastGlobal;
    if (delta.isNull())
        return;
    QWidget* frameWindow = window();
    const QRect frame = frameWindow->geometry();
    // Each step stands alone: one that would go below the minimum is dropped, and the grip
    // slides on under the mouse.
    _lastGlobal = global;
    const QRect resized = Kit::resizedFrame(frame, _resizeDirection, delta, frameWindow->minimumSize());
    if (resized != frame)
        frameWindow->setGeometry(resized);
}

void DWResizeView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!_resizing) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    _resizing = false;
    // Mapped from global again, since the last step may have moved the view. The pointer can also
    // be outside it, for example when the window stopped at its minimum size, so observers are
    // told which of the two holds now.
    const bool inside = rect().contains(mapFromGlobal(event->globalPosition().toPoint()));
    NotificationCenter::defaultCenter().postNotification(inside ? kMouseEnteredNotification : kMouseExitedNotification, this);
}

void DWResizeView::enterEvent(QEnterEvent* event)
{
    NotificationCenter::defaultCenter().postNotification(kMouseEnteredNotification, this);
    QWidget::enterEvent(event);
}

void DWResizeView::leaveEvent(QEvent* event)
{
    NotificationCenter::defaultCenter().postNotification(kMouseExitedNotification, this);
    QWidget::leaveEvent(event);
}
