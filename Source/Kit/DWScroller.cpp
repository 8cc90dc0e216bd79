/*
 * Supplies the scroller's colours: the surrounding one is looked up through Kit::ancestorColor on
 * each call, while the gradients are shared ones from KitGradients.
 */
#include "Kit/DWScroller.h"

#include "Kit/KitColor.h"
#include "Kit/KitGradients.h"

DWScroller::DWScroller(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent)
{
}

Color DWScroller::color() const
{
    return Kit::ancestorColor(this, Kit::greenFallback());
}

const QGradientStops& DWScroller::backgroundGradient()
{
    return KitGradients::scrollerBackground();
}

const QGradientStops& DWScroller::knobSlotGradient()
{
    return KitGradients::scrollerKnobSlot();
}
