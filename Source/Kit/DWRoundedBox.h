// A box with a rounded 4-pt corner fill in its background colour, an optional border and an
// optional shadow on that border. The kit's controls inside take its background colour. The
// palette windows and the style browser's items are built on such boxes. Main thread only.
#pragma once

#include "Kit/KitColor.h"

#include <QSizeF>
#include <QWidget>

#include <optional>

class DWRoundedBox : public QWidget, public KitColorSource
{
    Q_OBJECT

public:
    static constexpr qreal kCornerRadius = 4.0;

    explicit DWRoundedBox(QWidget* parent = nullptr);

    // Border line width; no border when 0 or less.
    qreal borderWidth() const { return _borderWidth; }
    void setBorderWidth(qreal width);
    Color borderColor() const { return _borderColor; }
    void setBorderColor(const Color& color);
    // The fill; none means the box fills nothing (and gives clear to the controls inside).
    std::optional<Color> backgroundColor() const { return _backgroundColor; }
    void setBackgroundColor(const std::optional<Color>& color);
    // The shadow of the border; none means no shadow.
    std::optional<Color> shadowColor() const { return _shadowColor; }
    void setShadowColor(const std::optional<Color>& color);
    qreal shadowBlurRadius() const { return _shadowBlurRadius; }
    void setShadowBlurRadius(qreal radius);
    // Offset of the shadow in the box's coordinates (x right, y down).
    QSizeF shadowOffset() const { return _shadowOffset; }
    void setShadowOffset(const QSizeF& offset);

    Color color() const override;

    // The rectangle the rounded fill takes: the bounds, inside the border, and with room kept
    // for the shadow on the side it falls.
    QRectF fillRect() const;
    void drawRect(QPainter& painter) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal _borderWidth = 0;
    Color _borderColor = Color::blackColor();
    std::optional<Color> _backgroundColor;
    std::optional<Color> _shadowColor;
    qreal _shadowBlurRadius = 0;
    QSizeF _shadowOffset;
};
