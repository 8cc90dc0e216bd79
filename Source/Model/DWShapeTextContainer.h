// A text container whose lines are cut out of an outline instead of a rectangle, with an inner
// margin. Text parts lay their text out in their own outline through it (see DWLayoutManager).
//
// Lines are cut by scanning the outline in 2-point steps: a line's left edge is the first place
// where both its top and bottom corners lie inside the outline, its right edge the last place
// after that where both still do. A span of 10 points or less takes no text, and the proposal
// moves 2 points down until a wider span or the bottom is found. The margin is left free at both
// ends of every line (the line fragment padding) and above the first and below the last line.
//
// Without an outline the container is the rectangle (0, 0, container size).
//
// Not thread-safe: a container belongs to one text part and is used under its sheet's draw lock.
#pragma once

#include "Platform/Geometry/BezierPath.h"
#include "Platform/Geometry/Geometry.h"

#include <QPolygonF>

#include <cfloat>

#include <optional>
#include <vector>

// The directions of the platform's text system, with its values.
enum class LineSweepDirection : int { Left = 0, Right = 1, Down = 2, Up = 3 };
enum class LineMovementDirection : int { DoesntMove = 0, Left = 1, Right = 2, Down = 3, Up = 4 };

// The flatness the outline is flattened with when set.
inline constexpr float kShapeTextContainerFlatness = 2.0f;
// Steps of the line scan, and the narrowest span that takes text.
inline constexpr float kShapeTextContainerScanStep = 2.0f;
inline constexpr float kShapeTextContainerMinimumLineWidth = 10.0f;

class DWShapeTextContainer
{
public:
    // A rectangular container of that size (unbounded by default).
    explicit DWShapeTextContainer(Size containerSize = Size(FLT_MAX, FLT_MAX));

    // ---- Shape and margin ----

    // The outline in container coordinates, flattened at 2.0; none for a rectangle.
    const std::optional<BezierPath>& shape() const { return _shape; }
    // Nothing for the same outline. The container takes the size of the outline's bounds
    // (unbounded without one) and forgets its previous answer when that size changes.
    void setShape(const std::optional<BezierPath>& path);
    bool isSimpleRectangularTextContainer() const { return !_shape.has_value(); }

    float margin() const { return _margin; }
    // Nothing when unchanged; otherwise the padding at both ends of every line becomes the
    // margin and the container takes the size of the outline's bounds.
    void setMargin(float margin);
    float lineFragmentPadding() const { return _lineFragmentPadding; }
    void setLineFragmentPadding(float padding) { _lineFragmentPadding = padding; }

    Size containerSize() const { return _containerSize; }
    // Forgets the previous answer, then stores the size.
    void setContainerSize(Size size);

    // ---- Line cutting ----

    // Whether the point (container coordinates) lies inside the outline. An empty outline
    // answers NO and logs one line per layout pass (see beginLayoutPass).
    bool containsPoint(Point point);
    // The line fragment for a proposed line rectangle (x, y, width, height): the zero rectangle
    // when no further line fits. The remaining rectangle is always the zero rectangle: a line
    // never continues in a second fragment.
    Rect lineFragmentRectForProposedRect(const Rect& proposed, LineSweepDirection sweep,
                                         LineMovementDirection movement, Rect* remainingRect);
    // A new layout pass starts: an empty outline may log once more.
    void beginLayoutPass() { _warnedEmptyShapeThisPass = false; }
    // Counts the changes of outline, margin and size, so a layout knows when it is stale.
    unsigned generation() const { return _generation; }

private:
    Rect _rectangularLineFragment(const Rect& proposed) const;
    Rect _cutLine(const Rect& proposed, float y, const Rect& inner);

    std::optional<BezierPath> _shape;
    std::optional<BezierPath> _sourceShape;  // as given to setShape, before flattening
    float _margin = 0;
    Rect _previousResult;
    Size _containerSize;
    float _lineFragmentPadding = 0;
    // The flattened outline as closed polygons, for the containment tests of the line scan.
    std::vector<QPolygonF> _polygons;
    bool _evenOdd = false;
    bool _warnedEmptyShapeThisPass = false;
    unsigned _generation = 0;
};
