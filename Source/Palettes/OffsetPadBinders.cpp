/*
 * Ties the two values of an offset pad to two style keys of the palette's selection source. The
 * base constructor binds and the destructor unbinds; the subclasses only choose the pair of keys.
 */
#include "Palettes/OffsetPadBinders.h"

#include "Palettes/Binding.h"
#include "Palettes/DWXYOffsetView.h"
#include "Palettes/PaletteController.h"
#include "Palettes/PaletteManager.h"
#include "Styles/StyleDef.h"

using namespace Qt::StringLiterals;

OffsetPadBinder::OffsetPadBinder(DWXYOffsetView* offsetView, PaletteController* controller, const QString& xKey,
                                 const QString& yKey)
    : _offsetView(offsetView), _controller(controller)
{
    // Lacking a pad, a controller or a selection source, the binder exists but binds nothing.
    if (!offsetView || !controller || !controller->arrayController())
        return;
    Binding::bind(offsetView, u"xOffsetValue"_s, controller->arrayController(), xKey);
    Binding::bind(offsetView, u"yOffsetValue"_s, controller->arrayController(), yKey);
}

OffsetPadBinder::~OffsetPadBinder()
{
    // A pad destroyed before the binder reads as null here.
    if (_offsetView) {
        Binding::unbind(_offsetView, u"xOffsetValue"_s);
        Binding::unbind(_offsetView, u"yOffsetValue"_s);
    }
}

ShadowPaletteBinder::ShadowPaletteBinder(DWXYOffsetView* offsetView, PaletteController* controller)
    : OffsetPadBinder(offsetView, controller, StyleShadowXOffset, StyleShadowYOffset)
{
}

ThreeDPaletteBinder::ThreeDPaletteBinder(DWXYOffsetView* offsetView, PaletteController* controller)
    : OffsetPadBinder(offsetView, controller, StyleThreeDXOffset, StyleThreeDYOffset)
{
}
