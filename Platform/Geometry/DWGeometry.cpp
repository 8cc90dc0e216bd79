/*
 * Computes new points, rectangles and numbers purely from the arguments, keeping no state between
 * calls. Larger functions build on smaller ones: a curve point comes from repeated interpolation
 * along lines, and bounds about a rectangle's own centre come from the version that takes a pivot.
 * The fitting functions derive one side from the aspect ratio and compare it with the space
 * available to decide which side sets the scale. pixelAlpha stands apart, reading an image
 * directly or through a one-pixel drawing.
 */
#include "Platform/Geometry/DWGeometry.h"

#include "Platform/Geometry/AffineTransform+DWAdditions.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

Rect DWMakeRectFromCenterAndSize(Point center, Size size)
{
    return Rect(center.x - 0.5f * size.width, center.y - 0.5f * size.height, size.width,
                size.height);
}

float DWAngleBetweenPoints(Point p1, Point p2)
{
    const float dx = p1.x - p2.x;
    const float dy = p1.y - p2.y;
    const double angle = std::atan2(double(dy), double(dx));
    // atan2 measures from +x, so a quarter turn is taken off to measure from +y. The added full
    // turn keeps fmod's argument positive, because fmod keeps the sign of a negative one. With p1
    // directly left of p2, atan2 gives π, which becomes 5π/2 and then π/2, or 90 degrees.
    const float turned = float(std::fmod(angle - M_PI / 2 + 2 * M_PI, 2 * M_PI));
    return float(double(turned) * 57.29577951308232);
}

float DWDistanceBetweenPoints(Point p1, Point p2)
{
    const float dx = p1.x - p2.x;
    const float dy = p1.y - p2.y;
    return std::sqrt(dx * dx + dy * dy);
}

Point DWPointAlongLine(Point p1, Point p2, float t)
{
    return Point(p1.x + (p2.x - p1.x) * t, p1.y + (p2.y - p1.y) * t);
}

float DWCalcAspectRatio(const Rect& r)
{
    return r.size.width / r.size.height;
}

Rect DWMakeCenteredRectInRectWithAspectRatio(const Rect& r, float ratio)
{
    const float height = r.size.width / ratio;
    // Full width is tried first. In a 100 x 100 rectangle, ratio 2 needs height 50 and fits, while
    // ratio 0.5 would need 200, so the height binds and the width becomes 50.
    if (height <= r.size.height)
        return Rect(r.origin.x, r.origin.y + 0.5f * (r.size.height - height), r.size.width, height);
    const float width = ratio * r.size.height;
    return Rect(r.origin.x + 0.5f * (r.size.width - width), r.origin.y, width, r.size.height);
}

Rect DWScaleRect(const Rect& r, float factor)
{
    return Rect(r.origin.x * factor, r.origin.y * factor, r.size.width * factor,
                r.size.height * factor);
}

Rect DWRoundRect(const Rect& r)
{
    const float x = std::round(r.origin.x);
    const float y = std::round(r.origin.y);
    // The size takes up what rounding moved the origin by. For x 0.4 and width 10.3 the far edge
    // is 10.7: x becomes 0 and the width round(10.7) = 11, whereas rounding the width alone would
    // give 10 and leave a gap before a neighbour starting at 10.7.
    return Rect(x, y, std::round(r.size.width + (r.origin.x - x)),
                std::round(r.size.height + (r.origin.y - y)));
}

Point DWRoundPoint(Point p)
{
    return Point(std::round(p.x), std::round(p.y));
}

Point DWPointOnBezierCurve(Point start, Point control1, Point control2, Point end, float t)
{
    const Point a = DWPointAlongLine(start, control1, t);
    const Point b = DWPointAlongLine(control1, control2, t);
    const Point c = DWPointAlongLine(control2, end, t);
    const Point d = DWPointAlongLine(a, b, t);
    const Point e = DWPointAlongLine(b, c, t);
    return DWPointAlongLine(d, e, t);
}

Point DWDeltaBetweenPoints(Point p1, Point p2)
{
    return Point(p1.x - p2.x, p1.y - p2.y);
}

bool DWEqualPoints(Point p1, Point p2, float tolerance)
{
    // The comparison is strict, so a tolerance of 0 matches nothing, not even identical points.
    return std::fabs(p1.x - p2.x) < tolerance && std::fabs(p1.y - p2.y) < tolerance;
}

bool DWEqualSizes(Size s1, Size s2, float tolerance)
{
    return std::fabs(s1.width - s2.width) < tolerance
        && std::fabs(s1.height - s2.height) < tolerance;
}

bool DWEqualRects(const Rect& r1, const Rect& r2, float tolerance)
{
    return DWEqualPoints(r1.origin, r2.origin, tolerance)
        && DWEqualSizes(r1.size, r2.size, tolerance);
}

Point DWOffsetPoint(Point p, Point delta)
{
    return Point(p.x + delta.x, p.y + delta.y);
}

Rect DWMakeRectFromPoints(Point p1, Point p2)
{
    return Rect(std::min(p1.x, p2.x), std::min(p1.y, p2.y), std::fabs(p1.x - p2.x),
                std::fabs(p1.y - p2.y));
}

Point DWCenterOfRect(const Rect& r)
{
    return Point(r.origin.x + 0.5f * r.size.width, r.origin.y + 0.5f * r.size.height);
}

Rect DWBoundsOfRotatedRectAroundPoint(const Rect& r, float degrees, Point pivot)
{
    const AffineTransform transform = transformToRotateByDegrees(degrees, pivot);
    const float x = r.origin.x, y = r.origin.y, w = r.size.width, h = r.size.height;
    const Point corners[4] = {transform.transformPoint(Point(x, y)),
                              transform.transformPoint(Point(x + w, y)),
                              transform.transformPoint(Point(x, y + h)),
                              transform.transformPoint(Point(x + w, y + h))};
    // Starting from a real corner rather than zero keeps the coordinate origin out of the box. A 4
    // x 2 rectangle at (0, 0) turned 90 degrees about its centre gives (1, -1, 2, 4).
    float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (const Point& c : corners) {
        x0 = std::min(x0, c.x);
        x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y);
        y1 = std::max(y1, c.y);
    }
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

Rect DWBoundsOfRotatedRect(const Rect& r, float degrees)
{
    return DWBoundsOfRotatedRectAroundPoint(r, degrees, DWCenterOfRect(r));
}

float DWDistanceBetweenRects(const Rect& a, const Rect& b, bool vertical)
{
    if (vertical) {
        if (MinY(b) > MaxY(a))
            return MinY(b) - MaxY(a);
        if (MinY(a) > MaxY(b))
            return MinY(a) - MaxY(b);
        return FLT_MAX;
    }
    if (MinX(b) > MaxX(a))
        return MinX(b) - MaxX(a);
    if (MinX(a) > MaxX(b))
        return MinX(a) - MaxX(b);
    return FLT_MAX;
}

void DWRectCornersAsPoints(const Rect& r, Point* p1, Point* p2, Point* p3, Point* p4)
{
    *p1 = Point(MinX(r), MinY(r));
    *p2 = Point(MaxX(r), MinY(r));
    *p3 = Point(MinX(r), MaxY(r));
    *p4 = Point(MaxX(r), MaxY(r));
}

Rect DWCenterInRect(const Rect& container, const Rect& r)
{
    const float ratio = r.size.width / r.size.height;
    float width = r.size.width;
    float height = r.size.height;
    if (r.size.height > container.size.height) {
        width = ratio * container.size.height;
        height = container.size.height;
    }
    // This tests the width already reduced above, so both limits hold at the end. A 400 x 200
    // rectangle in a 100 x 80 container first becomes 160 x 80, then 100 x 50.
    if (width > container.size.width) {
        height = container.size.width / ratio;
        width = container.size.width;
    }
    return Rect(container.origin.x + 0.5f * (container.size.width - width),
                container.origin.y + 0.5f * (container.size.height - height), width, height);
}

Rect DWFitRectInRect(const Rect& r, const Rect& target, bool fill)
{
    const float aspect = r.size.width / r.size.height;
    const float heightBoundWidth = aspect * target.size.height;
    // Unlike DWCenterInRect, this also enlarges. For aspect 2 and a 100 x 100 target,
    // heightBoundWidth is 200: fitting lets the width bind and gives 100 x 50, while filling keeps
    // the full height and gives 200 x 100, overhanging 50 on each side.
    const bool widthBinds =
        fill ? target.size.width > heightBoundWidth : heightBoundWidth > target.size.width;
    const float width = widthBinds ? target.size.width : heightBoundWidth;
    const float height = widthBinds ? target.size.width / aspect : target.size.height;
    return Rect(target.origin.x + 0.5f * target.size.width - 0.5f * width,
                target.origin.y + 0.5f * target.size.height - 0.5f * height, width, height);
}

float roundValue(float value, int places)
{
    const float p = float(std::pow(10.0, places));
    return std::round(p * value) / p;
}

float pixelAlpha(const QImage& image, int width, int height, int x, int y)
{
    if (x < 0 || x >= width || y < 0 || y >= height || image.isNull())
        return 0;
    // Rows of a QImage run from the top; y counts from the bottom.
    const int row = height - 1 - y;
    if (image.width() == width && image.height() == height)
        return qAlpha(image.pixel(x, row)) / 255.0f;
    // The image is drawn at another size: draw it so that the wanted pixel covers a one-pixel
    // alpha bitmap, replacing what was there.
    QImage pixel(1, 1, QImage::Format_Alpha8);
    pixel.fill(0);
    {
        // Shifting the image by (-x, -row) brings the wanted pixel to (0, 0). The enclosing block
        // ends the painter before the bitmap is read.
        QPainter painter(&pixel);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QRectF(-x, -row, width, height), image);
    }
    return pixel.constScanLine(0)[0] / 255.0f;
}
