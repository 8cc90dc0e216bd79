/*
 * Converts the widget rectangle to points, lets fitToString find the size, and puts that size on a
 * copy of the font.
 */
#include "Palettes/FontFitting.h"

#include "Platform/Drawing/Font+DWAdditions.h"

#include <QWidget>

#include <algorithm>

QFont fontFittedToWidgetRect(const QFont& font, const QString& text, const QRect& rect, const QWidget& widget)
{
    if (rect.isEmpty() || text.isEmpty())
        return font;
    // The widget draws at its own resolution; the fitting measures in points.
    const double toPoints = 72.0 / std::max(1, widget.logicalDpiY());
    // At 96 dpi, a width of 200 pixels becomes 150 points.
    const Rect inPoints(0, 0, float(rect.width() * toPoints), float(rect.height() * toPoints));
    QFont measured = font;
    // A font sized in pixels reports a point size of -1.
    if (measured.pointSizeF() <= 0)
        measured.setPointSizeF(QFont().pointSizeF());
    QFont fitted = font;
    fitted.setPointSizeF(fitToString(measured, text, inPoints).pointSizeF());
    return fitted;
}
