/*
 * Builds panels, draws them with their children, and finds the child at a point. A layout cell is
 * parsed completely before panelWithDictionary makes its panel, so a bad cell leaves nothing half
 * built. The result of _firstUnclippedElement chooses between _drawSimple and _drawComplex and
 * makes canCache refuse; _expandRedrawRect applies the same test to each child, so the redraw area
 * takes in what is painted beyond the outline. Children use coordinates relative to the panel's
 * origin, so hit testing, frame conversion and clipping shift between that space and the sheet's.
 */
#include "Model/Panel.h"

#include "Foundation/Object+DWAdditions.h"
#include "Model/Comic.h"
#include "Model/EditorServices.h"
#include "Model/Image.h"
#include "Model/ScriptableObject.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/Numbers.h"
#include "Platform/Drawing/Color.h"
#include "Platform/Geometry/AffineTransform+DWAdditions.h"
#include "Platform/Geometry/DWGeometry.h"
#include "Styles/StyleClassRegistry.h"
#include "Styles/StyleDef.h"

#include <QPainter>
#include <QRegularExpression>

#include <array>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Reads the numbers of a point or rectangle text ("{x, y}", "{{x, y}, {w, h}}") strictly in the
// C locale: the braces and commas around them are allowed, anything else is not.
std::optional<std::vector<float>> readNumbers(const QString& text, int count)
{
    // Braces are skipped, not matched: "{{10, 20}, {300, 200}}" and "10 20 300 200" both give four
    // values. An unreadable character, a number that does not fit a finite float, or a count other
    // than the one asked for gives no result at all, never a partial list.
    std::vector<float> values;
    const QStringView view(text);
    qsizetype i = 0;
    const auto skipSeparators = [&] {
        while (i < view.size() && (view[i].isSpace() || view[i] == u'{' || view[i] == u'}' || view[i] == u','))
            ++i;
    };
    skipSeparators();
    while (i < view.size()) {
        double value = 0;
        const qsizetype used = scanNumber(view.mid(i), &value);
        // Also keeps the loop moving: without this exit, a character that starts no number would
        // be tried forever.
        if (used == 0)
            return std::nullopt;
        const std::optional<float> number = finiteFloat(value);
        if (!number)
            return std::nullopt;
        values.push_back(*number);
        i += used;
        skipSeparators();
    }
    if (int(values.size()) != count)
        return std::nullopt;
    return values;
}

// The point slots a layout polygon of n points uses, in outline order.
std::vector<int> polygonSlots(int n)
{
    // Slots 0, 2 and 4 are always used; the others join as n grows. 3 gives 0 2 4, 4 gives 0 2 4
    // 6, 5 gives 0 1 2 4 6, and 8 gives 0 to 7. The list therefore needs more entries than n: a
    // triangle reaches slot 4 and so needs five. An n below 3 acts as 3, and one above 8 as 8.
    std::vector<int> indices{0};
    if (n >= 5)
        indices.push_back(1);
    indices.push_back(2);
    if (n >= 6)
        indices.push_back(3);
    indices.push_back(4);
    if (n >= 7)
        indices.push_back(5);
    if (n >= 4)
        indices.push_back(6);
    if (n >= 8)
        indices.push_back(7);
    return indices;
}

}  // namespace

QStringList Panel::requiredStyleFragments()
{
    return ElementContext::requiredStyleFragments() << StyleFragmentFill << StyleFragmentStroke << StyleFragmentShape
                                                    << StyleFragmentShadow << StyleFragmentThreeD
                                                    << StyleFragmentComposite << StyleFragmentReflection;
}

void Panel::adjustDefaultValuesInStyle(StyleDef& style)
{
    // The base goes first so that the panel's own values win where both set the same key.
    ElementContext::adjustDefaultValuesInStyle(style);
    style.setBoolValue(true, StyleFillEnabled);
    style.setValueForKey(QVariant::fromValue(Color::whiteColor()), StyleFillColor);
    style.setFloatValue(5.0f, StyleStrokeWidth);
    style.setBoolValue(false, StyleShadowEnabled);
}

Size Panel::preferedSizeForPageSize(Size pageSize)
{
    // A 612 x 792 page gives a target of 260.1 x 336.6; the 3:2 rectangle is limited by the width
    // and comes out at 260.1 x 173.4.
    const Size target(float(double(pageSize.width) * 0.425), float(double(pageSize.height) * 0.425));
    return DWFitRectInRect(Rect(0, 0, 300, 200), Rect(ZeroPoint, target), false).size;
}

Panel::Panel(Comic* comic, const Rect& frame, ElementContext* context, const std::shared_ptr<StyleDef>& style)
    : ElementContext(comic, frame, context, style)
{
    setInitialized(true);
}

Panel::Panel(const Rect& frame, ElementContext* context, const std::shared_ptr<StyleDef>& style)
    : ElementContext(frame, context, style)
{
    setInitialized(true);
}

Panel::Panel(Coder& coder) : ElementContext(coder)
{
    setInitialized(true);
}

Panel::~Panel() = default;

std::shared_ptr<Panel> Panel::panelWithDictionary(const QVariantMap& dictionary, ElementContext* context,
                                                  const std::shared_ptr<StyleDef>& style)
{
    Rect frame;
    BezierPath polygon;
    if (dictionary.value(u"Irregular"_s).toBool()) {
        const int n = dictionary.value(u"NumPoints"_s).toInt();
        const QVariantList points = dictionary.value(u"Points"_s).toList();
        for (const int slot : polygonSlots(n)) {
            if (slot >= points.size()) {
                logFailure(u"Panel layout: \"Points\" has %1 entries, fewer than \"NumPoints\" %2 needs; cell skipped"_s
                               .arg(points.size())
                               .arg(n));
                return nullptr;
            }
            const std::optional<std::vector<float>> xy = readNumbers(points.at(slot).toString(), 2);
            if (!xy) {
                logFailure(u"Panel layout: point \"%1\" cannot be read; cell skipped"_s.arg(points.at(slot).toString()));
                return nullptr;
            }
            const Point p((*xy)[0], (*xy)[1]);
            if (polygon.isEmpty())
                polygon.moveToPoint(p);
            else
                polygon.lineToPoint(p);
        }
        polygon.closePath();
        // The frame is derived from the outline, so an irregular cell's "Frame" entry is not read.
        frame = polygon.bounds();
    } else {
        const QString text = dictionary.value(u"Frame"_s).toString();
        const std::optional<std::vector<float>> r = readNumbers(text, 4);
        if (!r) {
            logFailure(u"Panel layout: frame \"%1\" cannot be read; cell skipped"_s.arg(text));
            return nullptr;
        }
        frame = Rect((*r)[0], (*r)[1], (*r)[2], (*r)[3]);
    }
    std::optional<float> degrees;
    if (dictionary.contains(u"Angle"_s)) {
        bool ok = false;
        const QVariant angleValue = dictionary.value(u"Angle"_s);
        double value = angleValue.toDouble(&ok);
        if (angleValue.typeId() == QMetaType::QString) {
            const std::optional<double> parsed = parseNumber(angleValue.toString());
            ok = parsed.has_value();
            value = parsed.value_or(0);
        }
        if (!ok || !finiteFloat(value)) {
            logFailure(u"Panel layout: angle \"%1\" is not a number; cell skipped"_s.arg(angleValue.toString()));
            return nullptr;
        }
        degrees = float(value);
    }

    // Made without its editor: layout previews never edit their panels. Linked to its
    // container only once its values are in, so storing them tells nobody of a change.
    Comic* owner = context ? context->comic() : nullptr;
    // The constructor used here is private and the object needs its own deleter, which rules out
    // make_shared. The 300 x 200 frame is provisional and replaced on the next line.
    std::shared_ptr<Panel> panel(new Panel(owner, Rect(0, 0, 300, 200), nullptr, style, LayoutTag{}),
                                 ModelObjectDeleter<Panel>());
    panel->setFrame(frame);
    if (!polygon.isEmpty())
        panel->setBilbedPath(polygon);
    // Calls Element's version by name, so the override in Panel and its pass over the children's
    // editors do not run.
    if (degrees)
        panel->Element::setAngle(*degrees);
    panel->setContext(context);
    panel->setInitialized(true);
    return panel;
}

Panel::Panel(Comic* comic, const Rect& frame, ElementContext* context, const std::shared_ptr<StyleDef>& style,
             LayoutTag)
    : ElementContext(comic, frame, context, style)
{
}

QString Panel::typeName() const
{
    // A lookup that returns the key itself counts as having no translation, and the name is then
    // empty rather than the raw key.
    const QString key = u"PanelTypeName"_s;
    const QString name = LocalizedString(key);
    return name == key ? QString() : name;
}

std::vector<std::shared_ptr<StyledObject>> Panel::subStyledObjects() const
{
    // A new list that shares ownership of the children; changing it does not change the panel's
    // own list.
    return {elements().begin(), elements().end()};
}

std::vector<std::shared_ptr<Image>> Panel::images() const
{
    std::vector<std::shared_ptr<Image>> result;
    for (const std::shared_ptr<Element>& child : elements())
        if (child->isImage())
            result.push_back(std::static_pointer_cast<Image>(child));
    // The static cast in the loop relies on isImage() being true only for Image objects.
    return result;
}

void Panel::setAngle(float degrees)
{
    // The angle is stored first, so the editors work from the new one. Children without an editor,
    // as in layout previews, are skipped.
    ElementContext::setAngle(degrees);
    for (const std::shared_ptr<Element>& child : elements())
        if (const std::shared_ptr<EditorServices> editor = child->editor())
            editor->updateFrameFromContents();
}

std::shared_ptr<Element> Panel::elementAtPoint(Point point) const
{
    auto* self = const_cast<Panel*>(this);
    // Two spaces are in use here: the outline is turned about the panel's centre and tested with
    // the sheet point, while the children are tested with the same point converted to their own
    // space.
    BezierPath outline = self->_outlinePath();
    if (const float degrees = angle(); degrees != 0)
        outline.transformUsingAffineTransform(transformToRotateByDegrees(degrees, center()));
    const Point inside = convertPointFromSheetToContext(point);
    const std::vector<std::shared_ptr<Element>>& children = elements();
    // Children are drawn in list order, so walking backwards meets the top one first. Body and
    // handles are both tested before moving on, so a handle of a front child wins over the body of
    // a child behind it.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        const std::shared_ptr<Element>& child = *it;
        const bool eligible = !child->wantsClipping() || child->wantsPopOut() || outline.containsPoint(point);
        if (!eligible)
            continue;
        if (child->containsPoint(inside))
            return child;
        if (const std::shared_ptr<EditorServices> editor = child->editor();
            editor && editor->isPointOnRevealedHandle(editor->convertPointFromEditor(inside)))
            return child;
    }
    return nullptr;
}

Rect Panel::convertElementFrameToSheet(const Element& element) const
{
    const Rect own = frame();
    const Point childCenter = element.center();
    const Point c(childCenter.x + own.origin.x, childCenter.y + own.origin.y);
    const Point turned = transformToRotateByDegrees(angle(), center()).transformPoint(c);
    const Rect child = element.frame();
    // Only the position follows the rotation; the size stays, and the result is not a bounding box
    // of the turned child. For a panel at (100, 100) with centre (200, 150) turned by 180 degrees,
    // a 20 x 10 child at (0, 0) has its centre at (110, 105), which turns to (290, 195). The shift
    // of (180, 90) puts its frame at (280, 190).
    return Rect(child.origin.x + own.origin.x + (turned.x - c.x), child.origin.y + own.origin.y + (turned.y - c.y),
                child.size.width, child.size.height);
}

bool Panel::_isFocused() const
{
    const Comic* owner = comic();
    if (!owner)
        return false;
    for (const std::shared_ptr<Element>& child : elements())
        if (owner->elementIsFocused(child.get()))
            return true;
    return owner->elementIsFocused(const_cast<Panel*>(this));
}

bool Panel::canCache() const
{
    // The same test sends drawCachableAspects to _drawComplex, so a panel that may be cached is
    // one drawn by _drawSimple.
    if (_firstUnclippedElement())
        return false;
    return Element::canCache();
}

Element* Panel::_firstUnclippedElement() const
{
    for (const std::shared_ptr<Element>& child : elements())
        if (!child->wantsClipping() || child->wantsPopOut())
            return child.get();
    return nullptr;
}

BezierPath Panel::_clipPath(Point roundedOrigin)
{
    BezierPath outline = _outlinePath();
    // The fraction lost in rounding stays in the path. An outline starting at (10.4, 20.6) with
    // origin (10, 21) starts at (0.4, -0.4) here, and the painter's translation by (10, 21) puts
    // it back exactly on the border.
    outline.transformUsingAffineTransform(AffineTransform::translation(-roundedOrigin.x, -roundedOrigin.y));
    return outline;
}

void Panel::drawCachableAspects(QPainter& painter)
{
    // The effect and the fill come before the children, which therefore lie over them.
    draw3DEffect(painter);
    drawFill(painter);
    if (Element* first = _firstUnclippedElement())
        _drawComplex(painter, first);
    else
        _drawSimple(painter);
}

void Panel::_drawSimple(QPainter& painter)
{
    const Point origin = DWRoundPoint(frameOrigin());
    const QPainterPath clip = _clipPath(origin).toQPainterPath();
    painter.save();
    painter.translate(qreal(origin.x), qreal(origin.y));
    // Intersecting keeps a clip the caller has already set, such as a limited redraw area;
    // replacing it would let the children paint outside that.
    painter.setClipPath(clip, Qt::IntersectClip);
    for (const std::shared_ptr<Element>& child : elements())
        child->draw(painter);
    // Must come before the stroke, which is drawn in the panel's own space; under the clip, any
    // part of the border outside the outline would be cut away.
    painter.restore();
    drawStroke(painter);
}

void Panel::_drawComplex(QPainter& painter, Element* first)
{
    const Point origin = DWRoundPoint(frameOrigin());
    const QPainterPath clip = _clipPath(origin).toQPainterPath();
    // A copy: a child's drawing never changes the list, but the list may not be shared by then.
    const std::vector<std::shared_ptr<Element>> children = elements();
    painter.save();
    painter.translate(qreal(origin.x), qreal(origin.y));
    bool borderDrawn = false;
    for (const std::shared_ptr<Element>& child : children) {
        // The clip is saved and restored for each child, so it never reaches an unclipped child or
        // a pop-out drawn later.
        if (child->wantsClipping()) {
            painter.save();
            painter.setClipPath(clip, Qt::IntersectClip);
            child->draw(painter);
            painter.restore();
        }
        // With A clipped, B clipped and popping out, and C clipped, the order is A, B's clipped
        // part, border, B's pop-out, C. The restore and save around the stroke leave the painter's
        // stack as deep as before, so the final restore still matches.
        if (child.get() == first) {
            // The border goes in the panel's own space, between what lies under it and over it.
            painter.restore();
            drawStroke(painter);
            painter.save();
            painter.translate(qreal(origin.x), qreal(origin.y));
            borderDrawn = true;
        }
        if (!child->wantsClipping())
            child->draw(painter);
        if (child->wantsPopOut())
            child->drawPopOut(painter);
    }
    painter.restore();
    // Makes sure the border appears even if first was not met among the children.
    if (!borderDrawn)
        drawStroke(painter);
}

void Panel::drawUncachableAspects(QPainter& painter)
{
    if (dropTarget())
        drawDropTargetDecoration(painter);
}

void Panel::setDropTarget(bool flag)
{
    if (flag == dropTarget())
        return;
    // The first call has to precede the new flag and the second to follow it, so the flag changes
    // between the two.
    willChangeValueForKey(u"redrawRect"_s);
    ElementContext::setDropTarget(flag);
    didChangeValueForKey(u"redrawRect"_s);
}

void Panel::drawDropTargetDecoration(QPainter& painter)
{
    // The highlight is temporary; drawn into a cached rendering, it would remain visible after the
    // flag is cleared.
    if (isGeneratingCaches())
        return;
    painter.save();
    painter.fillPath(_outlinePath().toQPainterPath(), QColor::fromRgbF(1, 1, 0, 0.2f));
    painter.restore();
}

Rect Panel::_expandRedrawRect(const Rect& rect) const
{
    Rect grown = rect;
    for (const std::shared_ptr<Element>& child : elements()) {
        // Such a child is cut off at the outline, so its own redraw rectangle cannot add to the
        // panel's.
        if (child->wantsClipping() && !child->wantsPopOut())
            continue;
        const Rect redraw = child->redrawRect();
        const Point at = convertPointFromContextToSheet(redraw.origin);
        // Growing (100, 100, 200, 100) by a child's (280, 150, 60, 40) gives (100, 100, 240, 100).
        // Element's own expansion is applied last, to the combined rectangle.
        grown = UnionRect(grown, Rect(at, redraw.size));
    }
    return Element::_expandRedrawRect(grown);
}

void Panel::subElementsDidChange()
{
    // Recalculated before the base class handles the change, so that it already finds the new
    // rectangle.
    recalcRedrawRect();
    ElementContext::subElementsDidChange();
}

REGISTER_MODEL_CLASS(Panel);
REGISTER_SHOULD_OBSERVE(Panel);
REGISTER_STYLE_CLASS(Panel);
