// A balloon body drawn from SVG artwork: only the artwork's black paths make the outline, so
// highlights and decorations in other colours stay out of it.
#pragma once

#include "Styles/SVGShapeResource.h"

class BubbleShapeResource : public SVGShapeResource
{
public:
    static std::shared_ptr<BubbleShapeResource> BubbleShapeResourceWithPath(const QString& path);

protected:
    // Each black path (red, green and blue all below 0.1), closed, appended in order.
    void _initBasePath() override;
};
