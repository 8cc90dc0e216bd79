// Two more kinds of matrix cell. Both are checkable buttons meant for a DWMatrix (or any
// exclusive button group); "selected" below is being the checked one. Main thread only.
#pragma once

#include <QAbstractButton>

// A cell whose title runs upwards (turned by 90°), for narrow vertical tabs. The title is white;
// a disabled cell, or one given a translucent title colour (KitStyle::setTitleColor), draws
// none.
class DWRotatedTextButtonCell : public QAbstractButton
{
    Q_OBJECT

public:
    explicit DWRotatedTextButtonCell(const QString& title = QString(), QWidget* parent = nullptr);

    // Draws the title turned into the frame; answers the rectangle drawn in (before turning),
    // or the frame when nothing was drawn.
    QRectF drawTitle(QPainter& painter, const QRectF& frame) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A matte tab: a dark plate with rounded upper corners, the selected one in the lighter slate
// grey, and a 13-pt title, white when selected and grey otherwise, with a soft drop shadow.
class DWMatteRoundedButtonCell : public QAbstractButton
{
    Q_OBJECT

public:
    explicit DWMatteRoundedButtonCell(const QString& title = QString(), QWidget* parent = nullptr);

    void drawBezel(QPainter& painter, const QRectF& frame) const;
    void drawTitle(QPainter& painter, const QRectF& frame) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
