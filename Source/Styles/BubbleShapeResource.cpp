/*
 * Makes balloon resources from a path and builds their outline from the brush artwork, matching
 * paths to colours by index.
 */
#include "Styles/BubbleShapeResource.h"

std::shared_ptr<BubbleShapeResource> BubbleShapeResource::BubbleShapeResourceWithPath(const QString& path)
{
    return makeWithPath<BubbleShapeResource>(path);
}

void BubbleShapeResource::_initBasePath()
{
    BezierPath base;
    if (const std::shared_ptr<DWVectorBrush> artwork = brush()) {
        const std::vector<BezierPath>& paths = artwork->paths();
        const std::vector<Color>& colors = artwork->colors();
        // Stops at the shorter list, so a path without a colour is left out. With no brush, an
        // empty base path is set.
        for (size_t i = 0; i < paths.size() && i < colors.size(); ++i) {
            const Color& c = colors[i];
            if (c.redComponent() < 0.1f && c.blueComponent() < 0.1f && c.greenComponent() < 0.1f) {
                BezierPath path = paths[i];
                path.closePath();
                base.appendBezierPath(path);
            }
        }
    }
    setBasePath(base);
}
