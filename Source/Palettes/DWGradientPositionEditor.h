// The gradient panel's picture of the gradient: a square (linear) or a circle (radial) filled
// with it, with an arrow along a linear gradient's angle or a cross at a radial gradient's
// centre. Dragging turns the arrow towards the pointer (Shift: in steps of 15 degrees) or moves
// the centre to it, also outside the circle; a double click points the arrow up again or puts
// the centre back in the middle. Edits the panel's copy in place and says so after every
// change. Main thread only.
#pragma once

#include "Palettes/GradientEdit.h"

#include <QWidget>

class DWGradient;

class DWGradientPositionEditor : public QWidget
{
    Q_OBJECT

public:
    explicit DWGradientPositionEditor(QWidget* parent = nullptr);

    void setGradient(const std::shared_ptr<DWGradient>& gradient);
    const std::shared_ptr<DWGradient>& gradient() const { return _edit.gradient(); }

    QRectF squareWithinBounds() const { return GradientEdit::squareWithinBounds(QRectF(rect())); }
    void drawPositionIndicator(QPainter& painter) const;
    void drawAngleArrow(QPainter& painter) const;

    QSize sizeHint() const override { return QSize(120, 120); }

signals:
    void gradientChanged();
    void editingStarted();
    void editingFinished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void _track(QMouseEvent* event);

    GradientEdit _edit;
    bool _tracking = false;
};
