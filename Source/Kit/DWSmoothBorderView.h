// A background view filled with its colour, with soft light bands along its left and right
// edges. The kit's controls placed on it take its colour. Main thread only.
#pragma once

#include "Kit/KitColor.h"

#include <QGradientStops>
#include <QWidget>

class DWSmoothBorderView : public QWidget, public KitColorSource
{
    Q_OBJECT

public:
    explicit DWSmoothBorderView(QWidget* parent = nullptr);

    Color color() const override { return _color; }
    void setColor(const Color& color);
    bool showLeftBorder() const { return _showLeftBorder; }
    void setShowLeftBorder(bool show);
    bool showRightBorder() const { return _showRightBorder; }
    void setShowRightBorder(bool show);
    // Width of each band and how far inside the edge it starts, points.
    qreal borderWidth() const { return _borderWidth; }
    void setBorderWidth(qreal width);
    qreal borderInset() const { return _borderInset; }
    void setBorderInset(qreal inset);

    // The bands' gradient: light at a little distance from the edge, clear at both ends.
    static const QGradientStops& gradient();

    // The fill of the rectangle to redraw and the bands.
    virtual void drawRect(QPainter& painter, const QRectF& dirty) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Color _color;
    bool _showLeftBorder = true;
    bool _showRightBorder = true;
    qreal _borderWidth = 14;
    qreal _borderInset = 0;
};
