// A 2-D affine transform with the six matrix entries in single precision, as the drawing code
// computes. A point (x, y) maps to (m11·x + m21·y + tX, m12·x + m22·y + tY).
//
// Order of steps: translateXBy, rotateBy..., scaleBy... put their step in front of the
// transform (the new step acts on a point first), like the platform's transform and like
// QTransform's translate/rotate/scale. appendTransform(t) makes t act after the receiver,
// prependTransform(t) before it.
#pragma once

#include "Platform/Geometry/Geometry.h"

#include <QTransform>

#include <optional>

class BezierPath;
class QPainter;

struct AffineTransform
{
    float m11 = 1;
    float m12 = 0;
    float m21 = 0;
    float m22 = 1;
    float tX = 0;
    float tY = 0;

    // The identity.
    constexpr AffineTransform() = default;
    constexpr AffineTransform(float m11_, float m12_, float m21_, float m22_, float tX_, float tY_)
        : m11(m11_), m12(m12_), m21(m21_), m22(m22_), tX(tX_), tY(tY_) {}
    explicit AffineTransform(const QTransform& t);

    static constexpr AffineTransform transform() { return AffineTransform(); }
    static constexpr AffineTransform translation(float x, float y) { return {1, 0, 0, 1, x, y}; }
    static AffineTransform rotationByDegrees(float degrees);
    static AffineTransform rotationByRadians(float radians);
    static constexpr AffineTransform scaling(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }

    QTransform toQTransform() const;

    bool isIdentity() const;
    friend constexpr bool operator==(const AffineTransform&, const AffineTransform&) = default;

    // Each of these puts its step before the current transform.
    void translateXBy(float x, float y);
    void rotateByDegrees(float degrees);   // positive turns from +x towards +y
    void rotateByRadians(float radians);
    void scaleBy(float scale);
    void scaleXBy(float sx, float sy);

    // The receiver followed by t.
    void appendTransform(const AffineTransform& t);
    // t followed by the receiver.
    void prependTransform(const AffineTransform& t);
    // Replaces the receiver by its inverse. A singular (or non-finite) matrix has none:
    // answers false and leaves the receiver unchanged.
    bool invert();
    // The inverse, or nothing for a singular matrix.
    std::optional<AffineTransform> inverted() const;

    Point transformPoint(Point p) const;
    // Sizes are vectors: the translation does not apply.
    Size transformSize(Size s) const;
    // A new path with every point of the given one transformed.
    BezierPath transformBezierPath(const BezierPath& path) const;

    // Multiplies the painter's transform by the receiver (the receiver acts first).
    void concat(QPainter& painter) const;
    // Replaces the painter's transform by the receiver.
    void set(QPainter& painter) const;
};
