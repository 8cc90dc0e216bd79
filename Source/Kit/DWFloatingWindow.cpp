/*
 * Stretches one content view over a frameless window that paints its own translucent background. A
 * press that reaches the window starts a move in _move, mouse moves feed it and the release ends
 * it.
 */
#include "Kit/DWFloatingWindow.h"

#include "Kit/ChildWindowLink.h"

#include <QMouseEvent>
#include <QPainter>

DWFloatingWindow::DWFloatingWindow(const QRect& contentRect, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint), _link(new ChildWindowLink(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    // The default QRect() is not valid and leaves the geometry to Qt.
    if (contentRect.isValid())
        setGeometry(contentRect);
    if (parent)
        _link->attach(parent);
}

Color DWFloatingWindow::color() const
{
    return Color::colorWithCalibratedWhite(0.14f, 0.75f);
}

void DWFloatingWindow::setContentView(QWidget* view)
{
    if (_contentView == view)
        return;
    // The old view is hidden, not deleted, and remains a child; one that has since moved to
    // another parent is left alone.
    if (_contentView && _contentView->parentWidget() == this)
        _contentView->hide();
    _contentView = view;
    if (view) {
        view->setParent(this);
        view->setGeometry(rect());
        // setParent() hides a widget, so it has to be shown again.
        view->show();
    }
}

void DWFloatingWindow::resizeEvent(QResizeEvent* event)
{
    if (_contentView)
        _contentView->setGeometry(rect());
    QWidget::resizeEvent(event);
}

void DWFloatingWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Source mode replaces pixels instead of blending, so the alpha stays 0.75.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), color().toQColor());
}

// Presses that no control inside took reach the window: they move it.
void DWFloatingWindow::mousePressEvent(QMouseEvent* event)
{
    _move.press(this, event);
    event->accept();
}

void DWFloatingWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (!_move.drag(this, event))
        QWidget::mouseMoveEvent(event);
}

void DWFloatingWindow::mouseReleaseEvent(QMouseEvent* event)
{
    _move.release();
    QWidget::mouseReleaseEvent(event);
}
