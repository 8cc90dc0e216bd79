// A smooth border view with only the left band and a thin black outline (the zoom control's
// background). Main thread only.
#pragma once

#include "Kit/DWSmoothBorderView.h"

class DWGradientView : public DWSmoothBorderView
{
    Q_OBJECT

public:
    explicit DWGradientView(QWidget* parent = nullptr);

    void drawRect(QPainter& painter, const QRectF& dirty) const override;
};
