// One body of a balloon: a text part whose outline is a balloon body resource ("bubble").
// Tails start at its centroid and take their width from its size.
#pragma once

#include "Model/TextPart.h"

class BubblePart : public TextPart
{
    Q_OBJECT

public:
    using TextPart::TextPart;

    // "bubble" for "shape_shapeID", otherwise as a text part.
    QString resourceTypeForKey(const QString& key) const override;
    // Copies go up and to the right: (0.75, -0.75).
    Point cloneDirection() const override;
    // The width of a tail's base: a third of the smaller side of the frame.
    float tailSizeFactor() const;
};
