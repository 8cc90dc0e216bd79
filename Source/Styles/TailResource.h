// What the registry answers for the style key "balloon_tailID": the outline of a balloon's
// tail from the bubble to the speaker's head.
#pragma once

#include "Platform/Geometry/BezierPath.h"
#include "Platform/Geometry/Geometry.h"

#include <optional>

class TailResource
{
public:
    virtual ~TailResource();

    // A new tail outline from the point at the bubble to the point at the speaker's head, of
    // the size (the width of its base), along the baseline when one is given, else along the
    // default spine. Nothing when the resource draws no tail.
    virtual std::optional<BezierPath> tailFrom(Point from, Point to, float size,
                                               const BezierPath* baseLine) const = 0;

    // The spine a tail follows without a baseline: one cubic curve from `from` to `to`, bent
    // sideways by an amount that grows with the size and shrinks as the line gets steep or
    // flat; straight for a vertical or horizontal tail.
    static BezierPath defaultSpine(Point from, Point to, float size);
};
