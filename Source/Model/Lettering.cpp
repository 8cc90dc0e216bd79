/*
 * Turns text held in parts into stroked and filled glyph outlines. Changes to orientation, font,
 * spacing, baseline or style end in _restyleTextParts, which flags the parts for a glyph rebuild
 * and drops the outline computed from them. Parts work in coordinates relative to the frame's
 * origin, so outline, hit test and glyph drawing each convert between the two systems. Drawing
 * either strokes and fills the united outline or takes the glyphs one after another. During fast
 * redraw the strokes are simplified and a cached rendering outlives requests to drop it, until the
 * next draw after the interaction.
 */
#include "Model/Lettering.h"

#include "Foundation/Object+DWAdditions.h"
#include "Frameworks/BrenkPathKit/BezierPath+dwIntersect.h"
#include "Model/LetteringPart.h"
#include "Model/ScriptableObject.h"
#include "Platform/Coding/Coder.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Drawing/Color.h"
#include "Platform/Drawing/Font+DWAdditions.h"
#include "Platform/Geometry/AffineTransform.h"
#include "Styles/StyleClassRegistry.h"
#include "Styles/StyleDef.h"

#include <QPainter>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString OrientationCodingKey = u"_orientation"_s;

// Flatness while dragging: coarse and quick; otherwise fine.
constexpr float kDraggingFlatness = 5.0f;
constexpr float kDrawingFlatness = 2.0f;

// A missing or unconvertible style value yields the fallback, so stroking has a colour even when
// the style holds none.
Color colorValueOf(const QVariant& value, const Color& otherwise)
{
    return value.canConvert<Color>() ? value.value<Color>() : otherwise;
}

}

// ============================================================================================
// Class values
// ============================================================================================

QStringList Lettering::requiredStyleFragments()
{
    return CompoundElement::requiredStyleFragments()
           << StyleFragmentFill << StyleFragmentStroke << StyleFragmentFont << StyleFragmentShadow
           << StyleFragmentThreeD << StyleFragmentComposite << StyleFragmentReflection << StyleFragmentLettering;
}

void Lettering::adjustDefaultValuesInStyle(StyleDef& style)
{
    // The inherited defaults go in first, so that the two values below override them.
    CompoundElement::adjustDefaultValuesInStyle(style);
    style.setBoolValue(false, StyleShadowEnabled);
    style.setValueForKey(QVariant::fromValue(safeFontWithName(u"Zooom BB"_s, 24)), StyleFontFont);
}

Size Lettering::preferedSizeForBrowser()
{
    return Size(166, 75);
}

QString Lettering::typeName() const
{
    return LocalizedString(u"LetteringTypeName"_s);
}

// ============================================================================================
// Construction and coding
// ============================================================================================

Lettering::Lettering(const Rect& frame, const std::optional<AttributedString>& text, ElementContext* context,
                     const std::shared_ptr<StyleDef>& style)
    : CompoundElement(frame, context, style)
{
    // Only an absent text gets the localised sample; an empty text that was passed in stays empty.
    const AttributedString shown = text ? *text : AttributedString(LocalizedString(u"LetteringText"_s));
    // The part starts at 0,0 and not at the frame's origin, because part coordinates are relative
    // to the element.
    addPart(std::make_shared<LetteringPart>(this, shown, Rect(0, 0, frame.size.width, frame.size.height)));
    setWantsClipping(false);
    setInitialized(true);
    setCachedOutlinePath(BezierPath());
}

Lettering::Lettering(const Rect& frame, ElementContext* context, const std::shared_ptr<StyleDef>& style)
    : Lettering(frame, std::nullopt, context, style)
{
}

Lettering::Lettering(Coder& coder) : CompoundElement(coder)
{
    // Assigned directly instead of through setOrientation, so loading raises no property change.
    _orientation = coder.containsValueForKey(OrientationCodingKey) ? coder.decodeInt32ForKey(OrientationCodingKey) : 0;
    // The parts built their glyphs before the orientation was known.
    for (const std::shared_ptr<LetteringPart>& part : letteringParts())
        part->setCompound(this);
    setInitialized(true);
}

Lettering::~Lettering() = default;

void Lettering::encodeWithCoder(Coder& coder) const
{
    CompoundElement::encodeWithCoder(coder);
    coder.encodeInt32(orientation(), OrientationCodingKey);
}

// ============================================================================================
// Text and parts
// ============================================================================================

void Lettering::setOrientation(int newOrientation)
{
    // An unchanged value returns before the PropertyChange exists, so it causes neither a change
    // record nor a rebuild.
    if (newOrientation == orientation())
        return;
    // Created before the assignment, while the old value is still in place, and alive until the
    // restyle is done.
    PropertyChange change(this, u"orientation"_s);
    _orientation = newOrientation;
    _restyleTextParts();
}

std::vector<std::shared_ptr<LetteringPart>> Lettering::letteringParts() const
{
    // Keeps the order of parts() and skips parts of other types; the shared pointers keep the
    // parts alive while the caller loops.
    std::vector<std::shared_ptr<LetteringPart>> result;
    for (const std::shared_ptr<Part>& part : parts())
        if (auto lettering = std::dynamic_pointer_cast<LetteringPart>(part))
            result.push_back(std::move(lettering));
    return result;
}

bool Lettering::_shapesGlyphs(const QString& key)
{
    return key == StyleLetteringSpacing || key == StyleLetteringBaseline || key.startsWith(u"font_"_s);
}

void Lettering::setValueForKey(const QVariant& value, const QString& key)
{
    // The value is stored before the glyphs are flagged, so a rebuild finds the new one. Old and
    // new are not compared: setting the same font again also restyles.
    CompoundElement::setValueForKey(value, key);
    if (_shapesGlyphs(key))
        _restyleTextParts();
}

void Lettering::setValueForUndefinedKey(const QVariant& value, const QString& key)
{
    CompoundElement::setValueForUndefinedKey(value, key);
    if (_shapesGlyphs(key))
        _restyleTextParts();
}

void Lettering::_updateStyle(const std::shared_ptr<StyleDef>& style)
{
    // A whole style comes without a key to test, so the glyphs are flagged whatever differs in it.
    CompoundElement::_updateStyle(style);
    _restyleTextParts();
}

void Lettering::_restyleTextParts()
{
    for (const std::shared_ptr<LetteringPart>& part : letteringParts())
        part->setNeedsGlyphRebuild(true);
    // The outline is derived from the glyphs; if it were kept, joined drawing would go on stroking
    // the old shapes.
    setCachedOutlinePath(BezierPath());
    dirtyContent();
}

CompoundElement* Lettering::deletePart(const std::shared_ptr<Part>& part)
{
    // Counts parts of whatever type. With one left, nothing is removed and the caller gets this
    // element back.
    if (parts().size() <= 1)
        return this;
    return CompoundElement::deletePart(part);
}

// ============================================================================================
// Outline and hits
// ============================================================================================

BezierPath Lettering::_calcOutlinePath()
{
    std::vector<BezierPath> paths;
    for (const std::shared_ptr<LetteringPart>& part : letteringParts()) {
        BezierPath path = part->transformedPath();
        // Parts without a path are left out before counting, so one drawn part beside a blank one
        // skips the combining step.
        if (!path.isEmpty())
            paths.push_back(std::move(path));
    }
    BezierPath outline;
    if (paths.size() == 1)
        outline = paths.front();
    else if (paths.size() > 1)
        outline = combineBezierPaths(paths);
    if (!outline.isEmpty()) {
        // The shift comes once, after combining: with the origin at (100, 50), a path point (10,
        // 5) ends at (110, 55).
        const Point origin = frameOrigin();
        outline.transformUsingAffineTransform(AffineTransform::translation(origin.x, origin.y));
    }
    setCachedOutlinePath(outline);
    return outline;
}

bool Lettering::containsPoint(Point point, float tolerance) const
{
    const Point inFrame = convertPoint(point);
    const Point origin = frameOrigin();
    // The reverse of the outline's shift: with the origin at (100, 50), a converted point (130,
    // 60) is tested as (30, 10).
    const Point inElement(inFrame.x - origin.x, inFrame.y - origin.y);
    return std::any_of(parts().begin(), parts().end(),
                       [&](const std::shared_ptr<Part>& part) { return part->containsPoint(inElement, tolerance); });
}

int Lettering::_outlineCount() const
{
    // Bounds the stroke loop whatever the style holds: -3 gives 0 and 100 gives 32.
    return std::clamp(intValueForKey(StyleLetteringOutlineCount), 0, kLetteringMaximumOutlineCount);
}

float Lettering::_strokeWidth() const
{
    // Matches the widest stroke drawn by _strokePathOutlines: width 3 and count 2 give 3 * (2 + 2)
    // = 12.
    return floatValueForKey(StyleStrokeWidth) * float(_outlineCount() + 2);
}

// ============================================================================================
// Cached rendering
// ============================================================================================

void Lettering::setCachedRepresentation(const QImage& representation)
{
    // A null image is a request to drop the cache. It is held back only if there is a rendering to
    // keep.
    if (representation.isNull() && fastRedraw() && !cachedRepresentation().isNull()) {
        _cacheDropHeldBack = true;
        return;
    }
    // This drop goes through, so none is left waiting.
    if (representation.isNull())
        _cacheDropHeldBack = false;
    CompoundElement::setCachedRepresentation(representation);
}

void Lettering::drawElementUsingCache(QPainter& painter, bool useCache)
{
    // The interaction is over: the stretched rendering goes now.
    if (_cacheDropHeldBack && !fastRedraw()) {
        _cacheDropHeldBack = false;
        // Done before the base class draws, which would otherwise still find the old rendering.
        CompoundElement::setCachedRepresentation(QImage());
    }
    CompoundElement::drawElementUsingCache(painter, useCache);
}

// ============================================================================================
// Drawing
// ============================================================================================

void Lettering::drawCachableAspects(QPainter& painter)
{
    if (boolValueForKey(StyleLetteringJoined))
        _drawJoinedLettering(painter);
    else
        _drawUnjoinedLettering(painter);
}

void Lettering::drawUncachableAspects(QPainter& painter)
{
    // Names Element rather than the direct base, so CompoundElement's handling is bypassed.
    Element::drawUncachableAspects(painter);
}

void Lettering::_strokePathOutlines(QPainter& painter, BezierPath path)
{
    if (!boolValueForKey(StyleStrokeEnabled))
        return;
    const bool dragging = fastRedraw();
    path.setFlatness(dragging ? kDraggingFlatness : kDrawingFlatness);
    const float w = floatValueForKey(StyleStrokeWidth);
    const int k = _outlineCount();
    const Color strokeColor = colorValueOf(valueForKey(StyleStrokeColor), Color::blackColor());
    const Color altColor = colorValueOf(valueForKey(StyleLetteringOutlineAltColor), Color::redColor());
    // Widest first, so each narrower stroke covers the middle of the one before and leaves a band
    // at its edge. With k = 2 and w = 3: width 12 in the stroke colour, 9 in the alternate, 6 in
    // the stroke colour. The innermost, n = 2, is even and so has the stroke colour for any count.
    for (int n = dragging ? 2 : k + 2; n >= 2; --n)
        drawStrokeWithPath(painter, path, (n % 2 == 1) ? altColor : strokeColor, float(n) * w);
}

void Lettering::_drawJoinedLettering(QPainter& painter)
{
    draw3DEffect(painter);
    _strokePathOutlines(painter, _outlinePath());
    // Filled last, over the inner part of the strokes.
    drawFill(painter);
}

void Lettering::_drawUnjoinedLettering(QPainter& painter)
{
    draw3DEffect(painter);
    const Point origin = frameOrigin();
    const AffineTransform move = AffineTransform::translation(origin.x, origin.y);
    for (const std::shared_ptr<LetteringPart>& part : letteringParts()) {
        for (BezierPath glyph : part->transformedGlyphs()) {
            glyph.transformUsingAffineTransform(move);
            // Each glyph is stroked and filled before the next, so where neighbours overlap, the
            // later glyph's strokes lie on top of the earlier one's fill.
            _strokePathOutlines(painter, glyph);
            drawFillWithPath(painter, glyph);
        }
    }
}

REGISTER_MODEL_CLASS(Lettering);
REGISTER_STYLE_CLASS(Lettering);
