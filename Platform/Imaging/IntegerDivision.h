// Internal: whole-number division rounding down or up, for pixel rectangles whose origins may be
// negative (C++ division rounds towards zero).
#pragma once

inline int floorDivide(int a, int b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

inline int ceilDivide(int a, int b)
{
    return -floorDivide(-a, b);
}
