// The buttons of the filter bar: a text button (with an optional 12 × 12 icon) that shows a
// recessed plate while selected and a translucent pill while hovered, and the overflow button
// at the bar's right end that carries the menu of the entries the bar has no room for.
// Neither takes the keyboard focus. Main thread only.
#pragma once

#include <QAbstractButton>
#include <QImage>

class YKFilterButton : public QAbstractButton
{
    Q_OBJECT

public:
    // 1 selected, 0 normal, -1 hovered.
    enum State { Hovered = -1, Normal = 0, Selected = 1 };

    explicit YKFilterButton(const QString& title, const QImage& icon = QImage(), QWidget* parent = nullptr);

    int state() const { return _state; }
    // The bar sets 1 or 0; hovering moves between 0 and -1.
    void setState(int state);
    const QImage& icon12() const { return _icon; }

    QSize sizeHint() const override;
    // The title colour of an unselected, unhovered button, for the background around it.
    QColor normalTitleColor() const;

    // The face for the state into the frame; `pressed` adds the pill over the plate.
    void drawWithFrame(QPainter& painter, const QRectF& frame, bool pressed) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QImage _icon;
    int _state = Normal;
};

class YKOverflowButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit YKOverflowButton(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

namespace YKFilterBarArt {
// The hover pill: the frame one point less tall, as a rounded rectangle of radius 8, black 0.2.
void drawHoverPill(QPainter& painter, const QRectF& frame);
// The sunken plate of the selected button.
void drawRecessedPlate(QPainter& painter, const QRectF& frame);
// The short vertical line between segments.
QImage dividerImage();
} // namespace YKFilterBarArt
