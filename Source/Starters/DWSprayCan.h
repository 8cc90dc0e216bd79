// One press's spray can: the pictures of a can, decoded once when the press starts, stamped
// along the pointer's path into a DWCanvas. It decides which picture each stamp shows, how
// large, where around the pointer, how transparent and how turned it is, and when the next
// stamp is due: the pointer's travel (plus what the last moves left over) times the flow rate
// must reach the width of a stamp of the first picture, and one move stamps at most once,
// however long it is, so the stamps follow the distance travelled, not the rate of events.
//
// Points and rectangles are in the canvas's y-up coordinates. Random values are one of a
// hundred steps across their range (Util::randomFloatFrom), drawn from the given generator,
// else from the C library's. Main thread only.
#pragma once

#include "Platform/Geometry/Geometry.h"

#include <QImage>
#include <QStringList>

#include <vector>

class DWCanvas;
class QPainter;
class RandomGenerator;

class DWSprayCan
{
public:
    // Reads the first picture of each file in order; files that cannot be read are skipped (and
    // logged), so a can of unreadable files has no pictures and sprays nothing.
    explicit DWSprayCan(const QStringList& imagePaths);

    // One decoded picture per readable file, premultiplied, at its pixel size.
    const std::vector<QImage>& layers() const { return _layers; }

    float flowRate() const { return _flowRate; }
    void setFlowRate(float value) { _flowRate = value; }
    float scale() const { return _scale; }
    void setScale(float value) { _scale = value; }
    float scaleVariance() const { return _scaleVariance; }
    void setScaleVariance(float value) { _scaleVariance = value; }
    // The stamp centre's random shift, as a fraction of the stamp's size.
    float jitter() const { return _jitter; }
    void setJitter(float value) { _jitter = value; }
    // The range of the random turn, degrees.
    float wobble() const { return _wobble; }
    void setWobble(float value) { _wobble = value; }
    float baseAlpha() const { return _baseAlpha; }
    void setBaseAlpha(float value) { _baseAlpha = value; }
    float alphaVariance() const { return _alphaVariance; }
    void setAlphaVariance(float value) { _alphaVariance = value; }
    float unusedDistance() const { return _unusedDistance; }

    // Not owned; none draws from the C library's generator.
    void setRandomGenerator(RandomGenerator* generator) { _generator = generator; }

    // A stroke starts with nothing carried over.
    void prepareToSpray();
    // One stamp about the point; answers the whole pixels it may cover: its rectangle, or the
    // bounds of the turned stamp (ZeroRect for a can without pictures).
    Rect sprayAtPoint(Point point, DWCanvas& canvas);
    // The spraying rule for a move: no rectangle, or the one stamp made at the new point.
    std::vector<Rect> sprayFromPoint(Point from, Point to, DWCanvas& canvas);

    // The steps of a stamp, in the order they draw their random values.
    int _layerToDraw();
    Size _sizeToSprayForLayer(const QImage& layer);
    Point _pointToSprayAtForSize(Size size, Point originalCenter);
    static Point _convertCenterToOrigin(Point center, Size size);
    // The opacity of the next stamp.
    float _establishAlpha();
    // The turn of the next stamp, degrees (0 without wobble); the stamp turns about the point.
    float _establishRotation();

private:
    float _random(float from, float to);

    std::vector<QImage> _layers;
    float _flowRate = 1.0f;
    float _scale = 1.0f;
    float _scaleVariance = 0.0f;
    float _jitter = 0.0f;
    float _wobble = 0.0f;
    float _baseAlpha = 1.0f;
    float _alphaVariance = 0.0f;
    float _unusedDistance = 0.0f;
    RandomGenerator* _generator = nullptr;
};
