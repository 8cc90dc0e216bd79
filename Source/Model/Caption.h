// The narration box of a comic: a compound element with a single text part whose outline (a
// rectangle or a smart shape of the type "shape") is the caption's shape. The element drawing
// fills, strokes and shadows it along that outline; the text is drawn on top, laid out inside.
// A caption always keeps its part, which fills the element (solo mode).
#pragma once

#include "Model/CompoundElement.h"

#include <optional>

class Caption : public CompoundElement
{
    Q_OBJECT

public:
    // Base fragments, then "fill", "stroke", "shape", "font", "text", "shadow", "threeD",
    // "composite", "reflection".
    static QStringList requiredStyleFragments();
    // Text at the top left.
    static void adjustDefaultValuesInStyle(StyleDef& style);
    // 158 x 19.
    static Size preferedSizeForBrowser();

    // A caption with the frame and one text part filling it, holding the text (the localised
    // "CaptionText" when none is given). Not clipped by panels.
    Caption(const Rect& frame, const std::optional<AttributedString>& text, ElementContext* context,
            const std::shared_ptr<StyleDef>& style);
    Caption(const Rect& frame, ElementContext* context, const std::shared_ptr<StyleDef>& style);
    explicit Caption(Coder& coder);
    ~Caption() override;

    // The localised "CaptionTypeName".
    QString typeName() const override;
    // The last part stays.
    CompoundElement* deletePart(const std::shared_ptr<Part>& part) override;
    // The union of the parts' outlines, as they are.
    BezierPath _calcOutlinePath() override;
    // Grows the caption until all of its text is laid out (the text parts' resizeToFitLayout),
    // for text or a font that no longer fits.
    void growToFitText();
};
