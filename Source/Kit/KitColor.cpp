#include "Kit/KitColor.h"

#include <QWidget>

namespace Kit {

Color greyFallback()
{
    return Color::grayColor();
}

Color greenFallback()
{
    return Color::colorWithCalibratedRed(0.0f, 1.0f, 0.0f, 1.0f);
}

Color colorFromView(const QWidget* view, const Color& fallback)
{
    for (const QWidget* w = view; w; w = w->parentWidget()) {
        if (const auto* source = dynamic_cast<const KitColorSource*>(w))
            return source->color();
        // A dialog or pop-up takes no colour from the window that owns it.
        if (w->isWindow())
            break;
    }
    return fallback;
}

Color ancestorColor(const QWidget* view, const Color& fallback)
{
    return view ? colorFromView(view->parentWidget(), fallback) : fallback;
}

} // namespace Kit
