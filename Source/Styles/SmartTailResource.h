// A generated tail: a chain of thought ovals (type 0) or a lightning zigzag (type 1) along the
// tail's spine. The result is neither closed nor reoriented as a whole.
#pragma once

#include "Styles/TailResource.h"

#include <cstdint>
#include <memory>

class SmartTailResource : public TailResource
{
public:
    explicit SmartTailResource(int type);
    static std::shared_ptr<SmartTailResource> smartTailResourceWithType(int type);

    std::optional<BezierPath> tailFrom(Point from, Point to, float size,
                                       const BezierPath* baseLine) const override;

    int tail_type() const { return _tail_type; }

    // Separate ovals along the spine: the first and smallest (diameter 1/4 of the size, at
    // least 1) at the spine's end, the head, each next one further back by the growing step
    // and half as wide as the step, the step growing up to three times the first one. Ovals
    // further from the spine's start than the largest page reaches are left out.
    static BezierPath _thoughtTailOnPath(const BezierPath& spine, float size);
    // The zigzag polygon (half the size across at its base) warped onto the spine.
    static BezierPath _lightningTailOnPath(const BezierPath& spine, float size);
    // The tail of this resource's type on the spine; nothing for an unknown type.
    std::optional<BezierPath> _bezierPathWarpedOnPath(const BezierPath& spine, float size) const;

private:
    const std::int32_t _tail_type;
};
