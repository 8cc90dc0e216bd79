/*
 * Paints one puff shape for two uses: a still cursor picture, and a small window that spreads and
 * fades it. The window's animation starts in its constructor and drives the repaints through a
 * progress value from 0 to 1; its end closes the window.
 */
#include "Kit/DisappearingItem.h"

#include <QPainter>
#include <QPixmap>
#include <QVariantAnimation>
#include <QWidget>

namespace {

// A cloud of five round puffs, grey with a dark outline, in a square of the side.
void drawPuff(QPainter& painter, qreal side, qreal spread)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal r = side * 0.2;
    const QPointF centre(side / 2, side / 2);
    const QPointF offsets[] = {{0, 0}, {-1, -0.6}, {1, -0.6}, {-0.8, 0.8}, {0.8, 0.8}};
    painter.setPen(QPen(QColor(60, 60, 60), 1));
    painter.setBrush(QColor(235, 235, 235));
    // With side 24 and spread 1 the radius is 4.8, and the outer circles reach 9.6 from the
    // centre, inside the 12 available. A larger spread moves the circles apart without growing
    // them.
    for (const QPointF& offset : offsets)
        painter.drawEllipse(centre + offset * r * spread, r, r);
}

class PuffWindow : public QWidget
{
public:
    PuffWindow()
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        // Nobody keeps a pointer to the puff, so closing it must also delete it.
        setAttribute(Qt::WA_DeleteOnClose);
        setAttribute(Qt::WA_ShowWithoutActivating);
        resize(48, 48);
        auto* animation = new QVariantAnimation(this);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        animation->setDuration(300);
        connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            _progress = value.toReal();
            update();
        });
        connect(animation, &QVariantAnimation::finished, this, &QWidget::close);
        animation->start();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setOpacity(1.0 - _progress);
        drawPuff(painter, width(), 1.0 + _progress);
    }

private:
    qreal _progress = 0;
};

}

namespace Kit {

QCursor disappearingItemCursor()
{
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    drawPuff(painter, 24, 1.0);
    painter.end();
    // The hot spot is the middle of the puff.
    return QCursor(pixmap, 12, 12);
}

void showDisappearingItemAnimation(const QPoint& globalPosition)
{
    auto* puff = new PuffWindow;
    puff->move(globalPosition - QPoint(puff->width() / 2, puff->height() / 2));
    puff->show();
}

}
