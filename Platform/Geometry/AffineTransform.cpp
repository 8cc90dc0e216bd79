/*
 * Composes, inverts and applies affine matrices, working in double and storing float. The
 * translate, rotate and scale methods each build a one-step matrix and hand it to
 * prependTransform; that method and appendTransform differ only in the operand order they give
 * multiply. Inversion fills a separate result, so invert can fail without touching the receiver.
 * The remaining methods apply the matrix to points, sizes and paths, or pass it to a painter as a
 * QTransform.
 */
#include "Platform/Geometry/AffineTransform.h"

#include "Platform/Geometry/BezierPath.h"

#include <QPainter>

#include <cmath>
#include <numbers>

namespace {

// Products are formed in double and stored once, so a chain of steps rounds only per step.
AffineTransform multiply(const AffineTransform& a, const AffineTransform& b)
{
    // a then b: row vector [x y 1] · A · B.
    const double m11 = double(a.m11) * b.m11 + double(a.m12) * b.m21;
    const double m12 = double(a.m11) * b.m12 + double(a.m12) * b.m22;
    const double m21 = double(a.m21) * b.m11 + double(a.m22) * b.m21;
    const double m22 = double(a.m21) * b.m12 + double(a.m22) * b.m22;
    const double tX = double(a.tX) * b.m11 + double(a.tY) * b.m21 + b.tX;
    const double tY = double(a.tX) * b.m12 + double(a.tY) * b.m22 + b.tY;
    return AffineTransform(float(m11), float(m12), float(m21), float(m22), float(tX), float(tY));
}

// For a quarter turn s is 1 and c is 0, so the matrix is (0, 1, -1, 0) and (1, 0) goes to (0, 1).
AffineTransform rotation(double radians)
{
    double s = std::sin(radians);
    double c = std::cos(radians);
    // Quarter turns come out exact, so rotated right angles stay right angles.
    if (std::abs(s) < 1e-15)
        s = 0;
    // cos(pi/2) comes out near 6e-17 in double, not 0; without this the tiny rest would stay in
    // the matrix.
    if (std::abs(c) < 1e-15)
        c = 0;
    return AffineTransform(float(c), float(s), float(-s), float(c), 0, 0);
}

} // namespace

// The third column of a QTransform is dropped, so a perspective transform keeps only its affine
// part.
AffineTransform::AffineTransform(const QTransform& t)
    : m11(float(t.m11())), m12(float(t.m12())), m21(float(t.m21())), m22(float(t.m22())),
      tX(float(t.dx())), tY(float(t.dy()))
{
}

AffineTransform AffineTransform::rotationByDegrees(float degrees)
{
    // Reduce first so that multiples of 90 degrees give exact quarter turns.
    const double reduced = std::fmod(double(degrees), 360.0);
    return rotation(reduced * std::numbers::pi / 180.0);
}

// A quarter turn given as a float is off by about 4e-8, too much for the snapping in rotation;
// exact right angles need the degrees version.
AffineTransform AffineTransform::rotationByRadians(float radians)
{
    return rotation(double(radians));
}

QTransform AffineTransform::toQTransform() const
{
    return QTransform(m11, m12, m21, m22, tX, tY);
}

bool AffineTransform::isIdentity() const
{
    return *this == AffineTransform();
}

// After scaleBy(2), translateXBy(3, 0) moves the result by 6, because the new step is scaled too.
void AffineTransform::translateXBy(float x, float y)
{
    prependTransform(translation(x, y));
}

void AffineTransform::rotateByDegrees(float degrees)
{
    prependTransform(rotationByDegrees(degrees));
}

void AffineTransform::rotateByRadians(float radians)
{
    prependTransform(rotationByRadians(radians));
}

void AffineTransform::scaleBy(float scale)
{
    prependTransform(scaling(scale, scale));
}

void AffineTransform::scaleXBy(float sx, float sy)
{
    prependTransform(scaling(sx, sy));
}

void AffineTransform::appendTransform(const AffineTransform& t)
{
    *this = multiply(*this, t);
}

void AffineTransform::prependTransform(const AffineTransform& t)
{
    *this = multiply(t, *this);
}

std::optional<AffineTransform> AffineTransform::inverted() const
{
    const double det = double(m11) * m22 - double(m12) * m21;
    // NaN is not equal to 0, so it needs the isfinite test.
    if (det == 0 || !std::isfinite(det))
        return std::nullopt;
    const double a = m22 / det;
    const double b = -m12 / det;
    const double c = -m21 / det;
    const double d = m11 / det;
    // The inverse must undo the translation in unscaled units: 2x + 6 inverts to 0.5x - 3.
    const double x = -(double(tX) * a + double(tY) * c);
    const double y = -(double(tX) * b + double(tY) * d);
    const AffineTransform result{float(a), float(b), float(c), float(d), float(x), float(y)};
    // A nearly singular matrix can overflow the float range.
    for (float v : {result.m11, result.m12, result.m21, result.m22, result.tX, result.tY})
        if (!std::isfinite(v))
            return std::nullopt;
    return result;
}

bool AffineTransform::invert()
{
    const std::optional<AffineTransform> inverse = inverted();
    if (!inverse)
        return false;
    *this = *inverse;
    return true;
}

Point AffineTransform::transformPoint(Point p) const
{
    return Point(float(double(m11) * p.x + double(m21) * p.y + tX),
                 float(double(m12) * p.x + double(m22) * p.y + tY));
}

Size AffineTransform::transformSize(Size s) const
{
    return Size(float(double(m11) * s.width + double(m21) * s.height),
                float(double(m12) * s.width + double(m22) * s.height));
}

// Working on a copy carries line width, dash and the other attributes over unscaled.
BezierPath AffineTransform::transformBezierPath(const BezierPath& path) const
{
    BezierPath result = path;
    result.transformUsingAffineTransform(*this);
    return result;
}

void AffineTransform::concat(QPainter& painter) const
{
    painter.setTransform(toQTransform(), true);
}

void AffineTransform::set(QPainter& painter) const
{
    painter.setTransform(toQTransform(), false);
}
