// The kit's scroller: a scroll bar in the colour of the view it sits in (pure green when none
// answers, so that a missing background shows), with both arrows together at its end and a
// pill-shaped slot and knob. KitStyle paints it; Qt keeps its behaviour. Main thread only.
#pragma once

#include "Platform/Drawing/Color.h"

#include <QGradientStops>
#include <QScrollBar>

class DWScroller : public QScrollBar
{
    Q_OBJECT

public:
    explicit DWScroller(Qt::Orientation orientation, QWidget* parent = nullptr);

    // The colour of the view around the scroller, green when none answers.
    Color color() const;
    // Horizontal when wider than high.
    bool isHorizontal() const { return width() > height(); }

    static const QGradientStops& backgroundGradient();
    static const QGradientStops& knobSlotGradient();
    // The knob is drawn with the background's gradient.
    static const QGradientStops& knobGradient() { return backgroundGradient(); }
};
