// Internal: the warp kernels of the built-in distortions. Each moves the pixels inside a disc
// about a centre and leaves everything outside it alone; the mapping is continuous across the
// disc's edge and keeps the centre in place. Image space (y up), pixel centres at +0.5.
#pragma once

#include "Platform/Imaging/ImageKernel.h"

class RadialDistortionKernel : public WarpKernel
{
public:
    RadialDistortionKernel(Point center, float radius);
    void mapRow(int x, int y, int count, float* sourceX, float* sourceY) const override;
    void mapRowStepped(int x, int y, int count, int step, float* sourceX, float* sourceY) const override;
    // dest, and inside the disc the annular sector its samples can come from: never more than
    // dest grown by the farthest a sample moves, so infinite inputs are asked for finite regions.
    Rect regionOfInterest(const Rect& dest, const Rect& inputExtent) const override;
    // Outside the disc nothing moves.
    bool isIdentityOver(const Rect& r) const override;

protected:
    // Where samples of the offsets at t = distance / radius in [t0, t1] (0 <= t0 <= t1 < 1) lie:
    // their distance from the centre (in radii) and their turn (radians, counter-clockwise).
    struct Reach
    {
        double nearest = 0, farthest = 0;
        double turnLow = 0, turnHigh = 0;
        bool anyDirection = false;  // samples may lie on any side of the centre
    };
    virtual Reach reach(double t0, double t1) const = 0;
    // The offset from the centre to sample at, for the offset (dx, dy) at t < 1 (in place).
    virtual void displace(float t, float* dx, float* dy) const = 0;

    const Point _center;
    const float _radius;
};

// Sample at c + (p - c)(1 - scale (1 - t)^2).
class BumpDistortionKernel : public RadialDistortionKernel
{
public:
    BumpDistortionKernel(Point center, float radius, float scale);

private:
    Reach reach(double t0, double t1) const override;
    void displace(float t, float* dx, float* dy) const override;
    const float _scale;
};

// Sample at distance radius x t^(1 / (1 + scale)) from c, in the same direction.
class PinchDistortionKernel : public RadialDistortionKernel
{
public:
    PinchDistortionKernel(Point center, float radius, float scale);

private:
    Reach reach(double t0, double t1) const override;
    void displace(float t, float* dx, float* dy) const override;
    const float _exponent;
};

// The content turned about c by angle x (1 - t)^power: the twirl (power 2) and the vortex (4).
class TurnDistortionKernel : public RadialDistortionKernel
{
public:
    TurnDistortionKernel(Point center, float radius, float angle, int power);

private:
    Reach reach(double t0, double t1) const override;
    void displace(float t, float* dx, float* dy) const override;
    double turn(double t) const;
    const float _angle;
    const int _power;
};
