// The kit's gradients and the bezel recipe every gradient-drawn control paints by.
//
// A kit gradient is a list of stops of translucent black and white laid over the control's base
// colour. It is drawn clipped to a path at an angle in degrees: 0° runs from the path's left
// edge to its right edge, 90° from its top edge to its bottom edge (widgets run y down), 180°
// and -90° the other way. Each table is made on first use and kept for the life of the process.
//
// The bezel recipe: the outline is the frame inset by 0.5 so that a 1-pixel stroke falls on whole
// pixels; it is filled with the base colour, the class's gradient is drawn in it, state veils
// (pressed black 0.2, on black 0.3 and the gradient again the other way, disabled white 0.1) are
// laid over the whole outline, and it is stroked in opaque black. Titles are white, or black at
// their own alpha when given a translucent title colour.
#pragma once

#include <QColor>
#include <QGradientStops>
#include <QString>
#include <QPainterPath>
#include <QRectF>

class QPainter;

#include <functional>

namespace KitGradients {

// Background views: soft light bands along their edges.
const QGradientStops& smoothBorder();
// Scroller background, arrows and knob.
const QGradientStops& scrollerBackground();
const QGradientStops& scrollerKnobSlot();
// Slider bar, knob and dial face.
const QGradientStops& sliderBar();
const QGradientStops& sliderKnob();
const QGradientStops& sliderKnobFace();
// Push buttons: vertical and horizontal bezels, and the box of check boxes.
const QGradientStops& buttonBezel();
const QGradientStops& buttonHorizontalBezel();
const QGradientStops& buttonCheck();
const QGradientStops& popUpBezel();
const QGradientStops& textFieldBackground();
const QGradientStops& segmentedBezel();
const QGradientStops& resourceWellBevel();
const QGradientStops& resourceWellFill();
// The colour and gradient wells' bevel around their swatch.
const QGradientStops& swatchWellBevel();
const QGradientStops& imageCellBackground();
const QGradientStops& collectionItem();
const QGradientStops& selectionBackdrop();
// The tab strip's background: the tab view's own base colour down to black 0.4.
QGradientStops tabLabelBackground(const QColor& base);
const QGradientStops& tabSelectedLabel();
// The separator's fade: the base colour to the same colour at alpha 0.
QGradientStops separator(const QColor& base);

} // namespace KitGradients

namespace Kit {

// Black or white at an alpha.
inline QColor black(qreal alpha) { return QColor::fromRgbF(0, 0, 0, float(alpha)); }
inline QColor white(qreal alpha) { return QColor::fromRgbF(1, 1, 1, float(alpha)); }

// The outline of the recipe: the frame inset by 0.5 on every side, as a rounded rectangle
// (radius clamped to half the shorter side) ...
QPainterPath roundedOutline(const QRectF& frame, qreal radius);
// ... or as an oval.
QPainterPath ovalOutline(const QRectF& frame);
// The radius of a button's outline: half its height, at most 20.
qreal buttonRadius(const QRectF& outlineRect);

// Draws the stops clipped to the path at the angle (degrees). A path with an empty or
// non-finite bounding box draws nothing.
void drawGradient(QPainter& painter, const QPainterPath& path, const QGradientStops& stops, qreal angle);
// The same in a rectangle.
void drawGradient(QPainter& painter, const QRectF& rect, const QGradientStops& stops, qreal angle);
// A veil: the whole path filled with a translucent colour.
void fillVeil(QPainter& painter, const QPainterPath& path, const QColor& color);
// The black stroke of the recipe.
void strokeOutline(QPainter& painter, const QPainterPath& path, qreal width = 1.0, const QColor& color = Qt::black);

// The state of a control, as its bezel shows it.
struct BezelState
{
    bool enabled = true;
    bool pressed = false;
    bool on = false;
};

// The whole recipe for the usual case: fill with the base colour, the gradient at the angle,
// pressed and on veils (the on veil draws the gradient again at angle + 180°), the black
// stroke, then the disabled veil.
void paintBezel(QPainter& painter, const QPainterPath& outline, const QColor& base, const QGradientStops& stops,
                qreal angle, const BezelState& state);

// Draws what `draw` paints into a transparent picture of the size (its own coordinates), made
// once per key and kept, at the origin. For pieces that repaint far more often than they change:
// the key must name everything the drawing depends on. Off the main thread it draws directly.
void drawCached(QPainter& painter, const QPoint& origin, const QSize& size, const QString& key,
                const std::function<void(QPainter&)>& draw);
// A key part for a colour.
QString colorKey(const QColor& color);

// The title colour of the recipe: white, unless the title's own colour is more translucent than
// the threshold (1.0 for most controls, 0.5 for recessed buttons): then black at that alpha.
// No title colour given (invalid) means white.
QColor titleColor(const QColor& own, qreal threshold = 1.0);

} // namespace Kit
