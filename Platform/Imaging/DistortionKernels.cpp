#include "Platform/Imaging/DistortionKernels.h"

#include "Platform/Imaging/FilterImage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

RadialDistortionKernel::RadialDistortionKernel(Point center, float radius)
    : _center(center), _radius(radius)
{
}

void RadialDistortionKernel::mapRow(int x, int y, int count, float* sourceX, float* sourceY) const
{
    mapRowStepped(x, y, count, 1, sourceX, sourceY);
}

void RadialDistortionKernel::mapRowStepped(int x, int y, int count, int step, float* sourceX, float* sourceY) const
{
    const float r2 = _radius * _radius;
    const float inverseRadius = _radius > 0 ? 1.0f / _radius : 0.0f;
    const float dy0 = float(y) + 0.5f - _center.y;
    for (int i = 0; i < count; ++i) {
        float dx = float(x + i * step) + 0.5f - _center.x;
        float dy = dy0;
        const float d2 = dx * dx + dy * dy;
        if (d2 < r2)
            displace(std::sqrt(d2) * inverseRadius, &dx, &dy);
        sourceX[i] = _center.x + dx;
        sourceY[i] = _center.y + dy;
    }
}

bool RadialDistortionKernel::isIdentityOver(const Rect& r) const
{
    if (IsInfiniteRect(r))
        return false;
    if (!(_radius > 0))
        return true;
    // The point of r nearest the centre is no nearer than the radius.
    const double nx = std::clamp(double(_center.x), double(MinX(r)), double(MaxX(r))) - _center.x;
    const double ny = std::clamp(double(_center.y), double(MinY(r)), double(MaxY(r))) - _center.y;
    return nx * nx + ny * ny >= double(_radius) * double(_radius);
}

Rect RadialDistortionKernel::regionOfInterest(const Rect& dest, const Rect&) const
{
    if (IsInfiniteRect(dest) || IsEmptyRect(dest) || !(_radius > 0))
        return dest;
    const double cx = _center.x, cy = _center.y, radius = _radius;
    const double x0 = MinX(dest), y0 = MinY(dest), x1 = MaxX(dest), y1 = MaxY(dest);
    // The nearest and farthest points of dest from the centre.
    const double nx = std::clamp(cx, x0, x1) - cx, ny = std::clamp(cy, y0, y1) - cy;
    const double fx = std::max(std::abs(x0 - cx), std::abs(x1 - cx));
    const double fy = std::max(std::abs(y0 - cy), std::abs(y1 - cy));
    const double nearest = std::hypot(nx, ny);
    const double farthest = std::hypot(fx, fy);
    if (nearest >= radius)
        return dest;  // all outside the disc: unchanged
    const Reach r = reach(nearest / radius, std::min(farthest / radius, 1.0));

    // The directions dest covers as seen from the centre (all of them when it holds the centre),
    // widened by the turn.
    constexpr double kFullTurn = 2 * std::numbers::pi;
    bool allDirections = r.anyDirection || nearest == 0;
    double from = 0, to = 0;
    if (!allDirections) {
        const double corners[4][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
        const double reference = std::atan2(corners[0][1] - cy, corners[0][0] - cx);
        double low = 0, high = 0;
        for (const auto& corner : corners) {
            double a = std::atan2(corner[1] - cy, corner[0] - cx) - reference;
            a = std::remainder(a, kFullTurn);
            low = std::min(low, a);
            high = std::max(high, a);
        }
        from = reference + low + r.turnLow;
        to = reference + high + r.turnHigh;
        allDirections = to - from >= kFullTurn;
    }
    const double inner = r.nearest * radius, outer = r.farthest * radius;
    double left = cx - outer, right = cx + outer, bottom = cy - outer, top = cy + outer;
    if (!allDirections) {
        // The bounding box of the annular sector: its four corners, and the outer arc's points
        // that lie straight right, up, left or down of the centre.
        left = right = cx + inner * std::cos(from);
        bottom = top = cy + inner * std::sin(from);
        auto add = [&](double distance, double angle) {
            const double px = cx + distance * std::cos(angle), py = cy + distance * std::sin(angle);
            left = std::min(left, px);
            right = std::max(right, px);
            bottom = std::min(bottom, py);
            top = std::max(top, py);
        };
        add(inner, to);
        add(outer, from);
        add(outer, to);
        for (double axis = std::ceil(from / (kFullTurn / 4)) * (kFullTurn / 4); axis < to; axis += kFullTurn / 4)
            add(outer, axis);
    }
    Rect region(float(left), float(bottom), float(right - left), float(top - bottom));
    if (farthest > radius)
        region = UnionRect(region, dest);  // the part outside the disc samples itself
    return InsetRect(region, -1, -1);  // bilinear neighbours
}

// ---------------------------------------------------------------- bump

BumpDistortionKernel::BumpDistortionKernel(Point center, float radius, float scale)
    : RadialDistortionKernel(center, radius), _scale(scale)
{
}

void BumpDistortionKernel::displace(float t, float* dx, float* dy) const
{
    const float u = 1.0f - t;
    const float factor = 1.0f - _scale * u * u;
    *dx *= factor;
    *dy *= factor;
}

RadialDistortionKernel::Reach BumpDistortionKernel::reach(double t0, double t1) const
{
    // t (1 - s (1 - t)^2) grows with t, and stays positive, for -3 < s <= 1 (its derivative is
    // 1 - s (1 - t)(1 - 3t), and (1 - t)(1 - 3t) lies within [-1/3, 1]).
    const double s = _scale;
    Reach r;
    if (s > -3 && s <= 1) {
        r.nearest = t0 * (1 - s * (1 - t0) * (1 - t0));
        r.farthest = t1 * (1 - s * (1 - t1) * (1 - t1));
        return r;
    }
    r.anyDirection = true;
    r.farthest = t1 * (1 + std::abs(s));
    return r;
}

// ---------------------------------------------------------------- pinch

PinchDistortionKernel::PinchDistortionKernel(Point center, float radius, float scale)
    : RadialDistortionKernel(center, radius), _exponent(1.0f / (1.0f + std::max(scale, 0.0f)))
{
}

void PinchDistortionKernel::displace(float t, float* dx, float* dy) const
{
    // From distance t x radius to radius x t^e, in the same direction.
    const float factor = t > 0 ? std::pow(t, _exponent - 1.0f) : 0.0f;
    *dx *= factor;
    *dy *= factor;
}

RadialDistortionKernel::Reach PinchDistortionKernel::reach(double t0, double t1) const
{
    Reach r;
    r.nearest = std::pow(t0, double(_exponent));
    r.farthest = std::pow(t1, double(_exponent));
    return r;
}

// ---------------------------------------------------------------- twirl and vortex

TurnDistortionKernel::TurnDistortionKernel(Point center, float radius, float angle, int power)
    : RadialDistortionKernel(center, radius), _angle(angle), _power(power)
{
}

double TurnDistortionKernel::turn(double t) const
{
    return double(_angle) * std::pow(1 - t, _power);
}

void TurnDistortionKernel::displace(float t, float* dx, float* dy) const
{
    float u = 1.0f - t;
    u *= u;
    if (_power == 4)
        u *= u;
    // The content turns by the angle: sample where the turn came from.
    const float a = -_angle * u;
    const float c = std::cos(a), s = std::sin(a);
    const float x = *dx, y = *dy;
    *dx = c * x - s * y;
    *dy = s * x + c * y;
}

RadialDistortionKernel::Reach TurnDistortionKernel::reach(double t0, double t1) const
{
    Reach r;
    r.nearest = t0;
    r.farthest = t1;
    // Samples are turned back by the turn, which shrinks from t0 to t1.
    const double a = -turn(t0), b = -turn(t1);
    r.turnLow = std::min(a, b);
    r.turnHigh = std::max(a, b);
    return r;
}
