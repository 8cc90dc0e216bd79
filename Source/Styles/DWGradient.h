// A gradient fill: linear at an angle or radial about a relative centre, through an ordered
// list of colour stops. The value of the style key "fill_gradient"; exchanged as ".gradient"
// property-list files.
//
// Drawing, in the path's bounds (y runs down):
// - linear (type 0): along the direction `angle` degrees from +x towards +y, the first offset at
//   the bounds' edge behind the centre and the last at the edge ahead of it, so the gradient
//   spans the bounds exactly in that direction;
// - radial (type 1): from a point at the bounds' centre (the first colour) out to a circle
//   centred at the relative centre `offset` (-1...1 of the half width and half height from
//   the bounds' centre, +y down) whose radius reaches the bounds' farthest corner from it
//   (the last colour);
// - any other type draws nothing.
// Stops keep the order they were added in; for drawing they are sorted by offset (stably, so
// two stops at one offset make a hard edge in their list order) and their offsets clamped to
// 0...1.
//
// A gradient is edited on the main thread; a style being drawn gets a new gradient rather than
// an edited one.
#pragma once

#include "Styles/DWColorStop.h"

#include "Platform/Drawing/Color.h"
#include "Platform/Geometry/Geometry.h"
#include "Platform/Runtime/Object.h"

#include <QGradientStops>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <vector>

class BezierPath;
class Coder;
class QPainter;

// Keys of the property-list form.
extern const QString kGradientTypeKey;         // "GradientType": integer
extern const QString kGradientAngleKey;        // "GradientAngle": float, degrees
extern const QString kGradientOffsetKey;       // "GradientOffset": point text "{x, y}"
extern const QString kGradientColorStopsKey;   // "GradientColorStops": array of stop dictionaries
extern const QString kColorStopOffsetKey;      // "ColorStopOffset": float
extern const QString kColorStopColorKey;       // "ColorStopColor": colour text "%f %f %f %f"

using DWColorStops = std::vector<std::shared_ptr<DWColorStop>>;

class DWGradient : public Object
{
    Q_OBJECT
    Q_PROPERTY(DWColorStops colorStops READ colorStops)
    Q_PROPERTY(Point offset READ offset WRITE setOffset)
    Q_PROPERTY(float angle READ angle WRITE setAngle)
    Q_PROPERTY(unsigned type READ type WRITE setType)

public:
    enum : unsigned { Linear = 0, Radial = 1 };

    // The default gradient of a new style: radial, white at 0 and black at 1, angle 0, centred.
    DWGradient();
    // Reads "type", "angle", "offset" and "colorStops".
    explicit DWGradient(Coder& coder);
    // The property-list form; entries that are missing read as 0, the origin or no stops, and
    // entries of the wrong kind likewise with one logged line.
    explicit DWGradient(const QVariantMap& dictionary);
    ~DWGradient() override;

    void encodeWithCoder(Coder& coder) const override;
    QString description() const override;
    // A gradient of its own: same type, angle and centre, and copies of the stops in order.
    std::shared_ptr<DWGradient> copy() const;

    // Appends a new stop; stops are not sorted.
    void addColorStopWithColor(const Color& color, float offset);

    // ---- The indexed "colorStops" (observers see insertions and removals with their index) ----
    int countOfColorStops() const { return int(_colorStops.size()); }
    // An index outside 0...count logs one line and changes nothing; likewise a nil stop.
    void insertObject(const std::shared_ptr<DWColorStop>& stop, int index);
    // An index outside the list logs one line and changes nothing.
    void removeObjectFromColorStopsAtIndex(int index);
    const DWColorStops& colorStops() const { return _colorStops; }

    // ---- Drawing ----

    // The stops as drawn: colours in RGB, offsets clamped to 0...1, sorted stably by offset.
    // Empty when there are no stops.
    QGradientStops gradient() const;
    // Fills the path with the gradient (see the top of this file); nothing without stops.
    void fillPath(QPainter& painter, const BezierPath& path) const;

    // ---- Property-list form and ".gradient" files ----

    QVariantMap dictionary() const;
    // Writes the dictionary as an XML property list, atomically. False (logged) on failure.
    bool writeToFile(const QString& path) const;
    // Nil (logged) when the file cannot be read or is not a dictionary.
    static std::shared_ptr<DWGradient> gradientWithContentsOfFile(const QString& path);

    Point offset() const { return _offset; }
    void setOffset(Point offset);
    float angle() const { return _angle; }
    void setAngle(float angle);
    unsigned type() const { return _type; }
    void setType(unsigned type);

private:
    unsigned _type = Radial;
    float _angle = 0;
    Point _offset;
    DWColorStops _colorStops;
};

// The gradient a value holds (a style's "fill_gradient"); nil for anything else.
std::shared_ptr<DWGradient> gradientFromVariant(const QVariant& value);
