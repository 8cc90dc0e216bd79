/*
 * Builds a caption around one text part and answers for its shape. The main constructor makes the
 * part in the element's own coordinates, starting at (0, 0), and adds it; a decoded caption takes
 * its parts from the base class instead. _calcOutlinePath later joins the part outlines and moves
 * the result to the element's place, and deletePart makes sure that a part is left to outline.
 */
#include "Model/Caption.h"

#include "Frameworks/BrenkPathKit/BezierPath+dwIntersect.h"
#include "Model/ScriptableObject.h"
#include "Model/TextPart.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Geometry/AffineTransform.h"
#include "Styles/StyleClassRegistry.h"
#include "Styles/StyleDef.h"

using namespace Qt::StringLiterals;

QStringList Caption::requiredStyleFragments()
{
    return CompoundElement::requiredStyleFragments()
           << StyleFragmentFill << StyleFragmentStroke << StyleFragmentShape << StyleFragmentFont
           << StyleFragmentText << StyleFragmentShadow << StyleFragmentThreeD << StyleFragmentComposite
           << StyleFragmentReflection;
}

void Caption::adjustDefaultValuesInStyle(StyleDef& style)
{
    CompoundElement::adjustDefaultValuesInStyle(style);
    style.setIntValue(0, StyleTextVerticalJustification);
    style.setIntValue(0, StyleTextHorizontalJustification);
}

Size Caption::preferedSizeForBrowser()
{
    return Size(158, 19);
}

Caption::Caption(const Rect& frame, const std::optional<AttributedString>& text, ElementContext* context,
                 const std::shared_ptr<StyleDef>& style)
    : CompoundElement(frame, context, style)
{
    const AttributedString shown = text ? *text : AttributedString(LocalizedString(u"CaptionText"_s));
    setWantsClipping(false);
    auto part = std::make_shared<TextPart>(this, _styleText(shown), Rect(0, 0, frame.size.width, frame.size.height));
    addPart(part);
    partDidAdjustFrame(part.get());
    setInitialized(true);
    setCachedOutlinePath(BezierPath());
}

// Passing nullopt selects the localised text in the constructor above.
Caption::Caption(const Rect& frame, ElementContext* context, const std::shared_ptr<StyleDef>& style)
    : Caption(frame, std::nullopt, context, style)
{
}

Caption::Caption(Coder& coder) : CompoundElement(coder)
{
    setInitialized(true);
}

Caption::~Caption() = default;

QString Caption::typeName() const
{
    return LocalizedString(u"CaptionTypeName"_s);
}

CompoundElement* Caption::deletePart(const std::shared_ptr<Part>& part)
{
    // The count decides, not the part passed in: with one part left, nothing is deleted.
    if (parts().size() == 1)
        return this;
    return CompoundElement::deletePart(part);
}

BezierPath Caption::_calcOutlinePath()
{
    std::vector<BezierPath> paths;
    for (const std::shared_ptr<Part>& part : parts()) {
        // Empty paths are left out of the union; with no path left the outline stays empty.
        BezierPath path = part->transformedPath();
        if (!path.isEmpty())
            paths.push_back(std::move(path));
    }
    BezierPath outline;
    if (!paths.empty()) {
        outline = combineBezierPaths(paths);
        const Point origin = frameOrigin();
        // Part paths are relative to the element. A 158 x 19 part in a caption at (20, 30) ends up
        // spanning (20, 30) to (178, 49).
        outline.transformUsingAffineTransform(AffineTransform::translation(origin.x, origin.y));
    }
    setCachedOutlinePath(outline);
    return outline;
}

REGISTER_MODEL_CLASS(Caption);
REGISTER_STYLE_CLASS(Caption);

void Caption::growToFitText()
{
    // Walks a copy of the list, so a resize that touches the parts cannot upset the loop.
    for (const std::shared_ptr<Part>& part : std::vector(parts()))
        if (const auto text = std::dynamic_pointer_cast<TextPart>(part))
            text->resizeToFitLayout();
}
