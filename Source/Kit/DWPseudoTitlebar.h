// The strip a frameless palette is dragged by: grip lines while the mouse is over it; dragging
// it moves the window, which from then on no longer follows the window it was opened beside.
// Main thread only.
#pragma once

#include "Kit/WindowDragging.h"

#include <QWidget>

class DWPseudoTitlebar : public QWidget
{
    Q_OBJECT

public:
    explicit DWPseudoTitlebar(QWidget* parent = nullptr);

    bool mouseOver() const { return _mouseOver; }
    void setMouseOver(bool mouseOver);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool _mouseOver = false;
    Kit::WindowMoveTracker _move;
};
