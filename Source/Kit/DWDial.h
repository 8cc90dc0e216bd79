// The kit's dial: a full turn from the minimum at the top, the value running clockwise, as
// KitStyle draws it; pressing or dragging sets the value under the pointer (Qt's own dial
// measures its turn from the bottom). Keys and the wheel stay Qt's. Main thread only.
#pragma once

#include <QDial>

class DWDial : public QDial
{
    Q_OBJECT

public:
    explicit DWDial(QWidget* parent = nullptr);

    // The value the pointer at the point (dial coordinates) stands for.
    int valueAtPoint(const QPointF& point) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool _tracking = false;
};
