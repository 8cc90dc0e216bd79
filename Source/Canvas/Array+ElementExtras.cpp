/*
 * Walks the list once, tests each element's rotated bounds against the rectangle and stops as soon
 * as the limit is reached, so earlier elements win over nearer ones.
 */
#include "Canvas/Array+ElementExtras.h"

#include "Model/Element.h"

std::vector<std::shared_ptr<Element>> subsetNearRect(const std::vector<std::shared_ptr<Element>>& elements,
                                                     const Rect& rect, int direction, int limit)
{
    std::vector<std::shared_ptr<Element>> subset;
    // A limit of zero or less has to leave here: cast to size_t below, -1 would be a huge number.
    if (direction < NearRectAbove || direction > NearRectRight || limit <= 0)
        return subset;
    subset.reserve(size_t(limit));
    for (const std::shared_ptr<Element>& element : elements) {
        if (!element)
            continue;
        const Rect b = element->boundsOfRotatedFrame();
        bool beside = false;
        switch (direction) {
        case NearRectAbove:
            // With rect at x 0 to 10, y 20 to 30 and bounds at x 10 to 15, y 5 to 19, 10 >= 10
            // holds across and 19 < 20 puts them above.
            beside = MaxX(b) >= MinX(rect) && MaxX(rect) >= MinX(b) && MaxY(b) < MinY(rect);
            break;
        case NearRectBelow:
            beside = MaxX(b) >= MinX(rect) && MaxX(rect) >= MinX(b) && MinY(b) > MaxY(rect);
            break;
        case NearRectLeft:
            beside = MaxY(b) >= MinY(rect) && MaxY(rect) >= MinY(b) && MaxX(b) < MinX(rect);
            break;
        case NearRectRight:
            beside = MaxY(b) >= MinY(rect) && MaxY(rect) >= MinY(b) && MinX(b) > MaxX(rect);
            break;
        default:
            break;
        }
        if (!beside)
            continue;
        subset.push_back(element);
        if (int(subset.size()) >= limit)
            break;
    }
    return subset;
}
