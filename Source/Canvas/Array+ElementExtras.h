// Questions asked of lists of elements by the canvas.
#pragma once

#include "Platform/Geometry/Geometry.h"

#include <memory>
#include <vector>

class Element;

// Directions of subsetNearRect.
enum NearRectDirection : int {
    NearRectAbove = 0,
    NearRectBelow = 1,
    NearRectLeft = 2,
    NearRectRight = 3,
};

// The elements, in the list's order, whose turned bounds lie wholly on the side of the rectangle
// the direction names (strictly: touching is not beside) and overlap it across (closed: a shared
// edge counts); at most limit of them. Any other direction answers none.
std::vector<std::shared_ptr<Element>> subsetNearRect(const std::vector<std::shared_ptr<Element>>& elements,
                                                     const Rect& rect, int direction, int limit);
