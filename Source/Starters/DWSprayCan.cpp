/*
 * Decodes a can's pictures and blends them into a canvas as the pointer moves. A move adds its
 * length to the distance carried over and, once that is enough, makes one stamp at the new point.
 * A stamp picks its picture, size, centre, opacity and turn in that order, and the order matters
 * because all of them draw from the same random source. Call prepareToSpray at the start of a
 * stroke, or distance left from the last one brings the first stamp forward.
 */
#include "Starters/DWSprayCan.h"

#include "Platform/Core/Log.h"
#include "Platform/Core/Util.h"
#include "Starters/DWCanvas.h"

#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

DWSprayCan::DWSprayCan(const QStringList& imagePaths)
{
    _layers.reserve(size_t(imagePaths.size()));
    for (const QString& path : imagePaths) {
        QImageReader reader(path);
        QImage picture = reader.read();
        if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0) {
            logFailure(u"spray can: unable to read the picture %1 (%2)"_s.arg(path, reader.errorString()));
            continue;
        }
        // Premultiplied once here, so that every stamp is a plain blend.
        _layers.push_back(picture.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
}

void DWSprayCan::prepareToSpray()
{
    _unusedDistance = 0;
}

float DWSprayCan::_random(float from, float to)
{
    return _generator ? Util::randomFloatFrom(*_generator, from, to) : Util::randomFloatFrom(from, to);
}

int DWSprayCan::_layerToDraw()
{
    const int count = int(_layers.size());
    // The cast drops the fraction, so with three pictures a draw of 2.4 gives index 2. A draw at
    // the upper end, 3.0, would index past the last picture; the clamp brings it back to 2.
    const int index = int(_random(0.0f, float(count)));
    return std::clamp(index, 0, count - 1);
}

Size DWSprayCan::_sizeToSprayForLayer(const QImage& layer)
{
    const float s = _scaleVariance == 0 ? _scale : _random(_scale - _scaleVariance, _scale + _scaleVariance);
    return Size(float(layer.width()) * s, float(layer.height()) * s);
}

Point DWSprayCan::_pointToSprayAtForSize(Size size, Point originalCenter)
{
    // Without jitter no random value is drawn, so switching a setting on or off shifts the values
    // that later steps receive from a seeded generator.
    if (_jitter == 0)
        return originalCenter;
    // Half the size to either side: jitter 0.5 on a stamp 40 wide moves the centre by up to 10
    // left or right.
    const float dx = _jitter * size.width * 0.5f;
    const float dy = _jitter * size.height * 0.5f;
    const float x = _random(originalCenter.x - dx, originalCenter.x + dx);
    const float y = _random(originalCenter.y - dy, originalCenter.y + dy);
    return Point(x, y);
}

Point DWSprayCan::_convertCenterToOrigin(Point center, Size size)
{
    return Point(float(double(center.x) - double(size.width) * 0.5), float(double(center.y) - double(size.height) * 0.5));
}

float DWSprayCan::_establishAlpha()
{
    // With base 0.9 and variance 0.4 the headroom is min(0.1, 0.2) = 0.1, so the draw runs from
    // 0.6 to 1.0: what does not fit above the base is added below it.
    if (_alphaVariance > 0) {
        // A band as wide as the variance that never reaches above full opacity.
        const float headroom = std::min(1.0f - _baseAlpha, _alphaVariance * 0.5f);
        return _random(_baseAlpha - (_alphaVariance - headroom), _baseAlpha + headroom);
    }
    return _baseAlpha;
}

float DWSprayCan::_establishRotation()
{
    if (_wobble == 0)
        return 0;
    return _random(-_wobble * 0.5f, _wobble * 0.5f);
}

Rect DWSprayCan::sprayAtPoint(Point point, DWCanvas& canvas)
{
    if (_layers.empty() || canvas.context().isNull())
        return ZeroRect;
    const QImage& layer = _layers[size_t(_layerToDraw())];
    const Size size = _sizeToSprayForLayer(layer);
    const Point center = _pointToSprayAtForSize(size, point);
    const Rect rect = IntegralRect(Rect(_convertCenterToOrigin(center, size), size));
    // Opacity and turn are drawn before the empty check, so a stamp too small to show uses up the
    // same random values as a visible one.
    const float alpha = _establishAlpha();
    const float angle = _establishRotation();
    if (IsEmptyRect(rect))
        return ZeroRect;

    QPainter painter(&canvas.context());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setTransform(canvas.paintTransform());
    painter.setOpacity(std::clamp(double(alpha), 0.0, 1.0));
    Rect covered = rect;
    if (angle != 0) {
        // About the pointer, not the stamp's own (jittered) centre.
        const double radians = double(angle) * 3.141592653589793 / 180.0;
        // Qt applies the last call first: the point moves to the origin, the turn happens there,
        // and the point moves back.
        QTransform turn;
        turn.translate(point.x, point.y);
        turn.rotateRadians(radians);
        turn.translate(-point.x, -point.y);
        painter.setTransform(turn, true);
        // What is redrawn and kept must hold the turned corners too (and the smoothed edge).
        covered = InsetRect(IntegralRect(Rect(turn.mapRect(rect.toQRectF()))), -1, -1);
    }
    // The picture upright in the y-up space: its top row at the rectangle's top edge.
    painter.translate(MinX(rect), MaxY(rect));
    // Undoes the flip in paintTransform for the picture alone, which would otherwise be drawn
    // upside down.
    painter.scale(1, -1);
    painter.drawImage(QRectF(0, 0, Width(rect), Height(rect)), layer);
    return covered;
}

std::vector<Rect> DWSprayCan::sprayFromPoint(Point from, Point to, DWCanvas& canvas)
{
    std::vector<Rect> rects;
    // A can without pictures has no stamp width to reach: it sprays nothing and carries nothing.
    if (_layers.empty())
        return rects;
    // With flow rate 1, scale 1 and a first picture 20 wide, three moves of 8 add up to 8, 16 and
    // 24. The third one stamps and the surplus 4 is dropped, not carried.
    float distance = std::hypot(to.x - from.x, to.y - from.y) + _unusedDistance;
    const float width = float(_layers.front().width());
    if (_flowRate * distance >= _scale * width) {
        const Rect rect = sprayAtPoint(to, canvas);
        if (!IsEmptyRect(rect))
            rects.push_back(rect);
        distance = 0;
    }
    _unusedDistance = distance;
    return rects;
}
