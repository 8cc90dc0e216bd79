// The background of the reshape tool bar: a rounded plate in its colour under a soft gradient,
// lighter at the top and darker at the bottom. The buttons inside take their tint from it.
// Main thread only.
#pragma once

#include "Kit/KitColor.h"
#include "Platform/Drawing/Color.h"

#include <QLinearGradient>
#include <QWidget>

#include <optional>

class ToolbarView : public QWidget, public KitColorSource
{
    Q_OBJECT

public:
    // Corner radius of the plate, points.
    static constexpr qreal kCornerRadius = 6.0;

    explicit ToolbarView(QWidget* parent = nullptr);

    // The colour set, else the application's dark grey.
    Color color() const override;
    // Keeps a copy and redraws.
    void setColor(const Color& color);
    // White at 0.1 on top fading to clear by the middle, black at 0.4 at the bottom; made once.
    // The stops run from 0 to 1; drawRect lays them from the top edge to the bottom edge.
    static const QGradientStops& gradient();
    // The plate and the gradient into the rectangle.
    void drawRect(QPainter& painter, const QRectF& rect) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<Color> _color;
};
