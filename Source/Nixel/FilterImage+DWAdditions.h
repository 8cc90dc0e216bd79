// Extensions of the imaging layer's image used by the image element, the filter looks and the
// image-editing mode.
#pragma once

#include "Platform/Imaging/FilterImage.h"

// The image extended to an infinite extent by repeating its edge pixels: "CIAffineClamp" with
// the identity transform. Nil for nil.
FilterImage imageWithAffineClamp(const FilterImage& image);

// The image extended to an infinite extent by the mirror filter: the picture repeated without
// end, every other tile mirrored. Nil for nil; an image already infinite, or without extent, is
// answered unchanged.
FilterImage imageWithInfiniteExtent(const FilterImage& image);
