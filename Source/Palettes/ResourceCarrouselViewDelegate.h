// What the carrousel's ring asks of its owner: each item's picture and the part of it where a
// click picks the item, and to be closed.
#pragma once

#include "Platform/Geometry/Geometry.h"

#include <QImage>
#include <QVariant>

class ResourceCarrouselViewDelegate
{
public:
    virtual ~ResourceCarrouselViewDelegate() = default;
    // The item's picture; its size in points is its device-independent size.
    virtual QImage imageForResource(const QVariant& item) = 0;
    // Where a click picks the item, in the picture's coordinates.
    virtual Rect activeAreaForResource(const QVariant& item, const QImage& image) = 0;
    // The ring asks its owner to close (a choice was made, or Return or Escape was pressed).
    virtual void close() = 0;
};
