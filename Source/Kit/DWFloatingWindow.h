// The translucent floating window of the element editors' tool palettes: frameless, dark and
// three-quarters opaque, with a shadow where the desktop draws one, moved by dragging its
// background, and following the window it was opened beside. Main thread only.
#pragma once

#include "Kit/KitColor.h"
#include "Kit/WindowDragging.h"

#include <QRect>
#include <QWidget>

class ChildWindowLink;

class DWFloatingWindow : public QWidget, public KitColorSource
{
    Q_OBJECT

public:
    // A window of that content rectangle (global coordinates); parent is the window it belongs to.
    explicit DWFloatingWindow(const QRect& contentRect = QRect(), QWidget* parent = nullptr);

    // The editor's view becomes the window's content, filling it.
    void setContentView(QWidget* view);
    QWidget* contentView() const { return _contentView; }

    ChildWindowLink* parentLink() const { return _link; }
    Color color() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QWidget* _contentView = nullptr;
    ChildWindowLink* _link;
    Kit::WindowMoveTracker _move;
};
