/*
 * Keeps a list of colour stops with a type, an angle and an offset, fills paths with them through
 * Qt's gradient brushes, and carries them to and from a Coder archive and a property-list
 * dictionary. Stored stops keep their list order and raw offsets: gradient() clamps and sorts a
 * copy, and fillPath spaces that copy out before Qt sees it. Apart from decoding, changes to the
 * list go through insertObject and removeObjectFromColorStopsAtIndex, which check the index and
 * tell observers.
 */
#include "Styles/DWGradient.h"

#include "Platform/Coding/ClassRegistry.h"
#include "Platform/Coding/Coder.h"
#include "Platform/Coding/PropertyList.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/Numbers.h"
#include "Platform/Core/VariantTypes.h"
#include "Platform/Drawing/Color+DWAdditions.h"
#include "Platform/Geometry/BezierPath.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

using namespace Qt::StringLiterals;

// These names are written into gradient files, so changing one makes existing files read as if the
// entry were missing.
const QString kGradientTypeKey = u"GradientType"_s;
const QString kGradientAngleKey = u"GradientAngle"_s;
const QString kGradientOffsetKey = u"GradientOffset"_s;
const QString kGradientColorStopsKey = u"GradientColorStops"_s;
const QString kColorStopOffsetKey = u"ColorStopOffset"_s;
const QString kColorStopColorKey = u"ColorStopColor"_s;

REGISTER_CODING_CLASS(DWGradient);

namespace {

// These shorter names serve both the archive and the change notifications. They match the
// Q_PROPERTY names in the header, so they must change together with those.
const QString kTypeKey = u"type"_s;
const QString kAngleKey = u"angle"_s;
const QString kOffsetKey = u"offset"_s;
const QString kColorStopsKey = u"colorStops"_s;

// A number entry of the property-list form: a number, or a text holding one. Missing entries
// read as 0 silently; entries of another kind read as 0 with one logged line.
double numberEntry(const QVariantMap& dictionary, const QString& key)
{
    const auto it = dictionary.constFind(key);
    if (it == dictionary.constEnd())
        return 0;
    const QVariant& value = *it;
    const QMetaType type = value.metaType();
    // A boolean counts as a number here, so true reads as 1 and false as 0.
    if (isIntegerType(type) || isFloatingType(type) || isBooleanType(type))
        return value.toDouble();
    if (type == QMetaType::fromType<QString>()) {
        // A text that does not parse falls through to the log line below and reads as 0, like an
        // entry of a wrong kind.
        if (const std::optional<double> number = parseNumber(value.toString()))
            return *number;
    }
    logFailure(u"DWGradient: the entry \"%1\" of a gradient is not a number; 0 is used"_s.arg(key));
    return 0;
}

QString stringEntry(const QVariantMap& dictionary, const QString& key)
{
    const auto it = dictionary.constFind(key);
    if (it == dictionary.constEnd())
        return QString();
    if (it->metaType() != QMetaType::fromType<QString>()) {
        logFailure(u"DWGradient: the entry \"%1\" of a gradient is not a text; it is ignored"_s.arg(key));
        return QString();
    }
    return it->toString();
}

float clampedOffset(float offset)
{
    // NaN compares false with both limits, so std::clamp would hand it back unchanged, and it
    // would then break the ordering that the sort in gradient() relies on.
    if (std::isnan(offset))
        return 0;
    return std::clamp(offset, 0.0f, 1.0f);
}

// Qt keeps one stop of several at the same offset, so stops sharing an offset are spread by
// far less than one step of its colour table: the hard edge stays where it was, in list order.
QGradientStops strictlyIncreasing(QGradientStops stops)
{
    constexpr qreal kSpread = 1e-6;
    // The forward pass pushes each stop past the one before it: 0.5, 0.5, 0.5 becomes 0.5,
    // 0.500001, 0.500002. The input must already be sorted, since a smaller offset would be
    // dragged up to its predecessor.
    for (qsizetype i = 1; i < stops.size(); ++i) {
        if (stops[i].first <= stops[i - 1].first)
            stops[i].first = stops[i - 1].first + kSpread;
    }
    // The forward pass can push stops beyond 1, so this one walks back from the end and pulls them
    // under the limit. Two stops at 1 become 1 and 1.000001 above, then 0.999999 and 1 here.
    for (qsizetype i = stops.size() - 1; i >= 0; --i) {
        const qreal limit = i == stops.size() - 1 ? 1.0 : stops[i + 1].first - kSpread;
        if (stops[i].first > limit)
            stops[i].first = std::max<qreal>(0.0, limit);
    }
    return stops;
}

}  // namespace

DWGradient::DWGradient()
{
    addColorStopWithColor(Color::whiteColor(), 0.0f);
    addColorStopWithColor(Color::blackColor(), 1.0f);
    _type = Radial;
    _angle = 0;
    _offset = Point(0, 0);
}

// Reads the keys that encodeWithCoder writes, with the base class first in both. The stops replace
// the list directly, without insertObject and its notifications.
DWGradient::DWGradient(Coder& coder)
    : Object(coder)
{
    _type = unsigned(coder.decodeIntForKey(kTypeKey));
    _angle = coder.decodeFloatForKey(kAngleKey);
    _offset = coder.decodePointForKey(kOffsetKey);
    _colorStops = coder.decodeObjectsForKey<DWColorStop>(kColorStopsKey);
}

DWGradient::DWGradient(const QVariantMap& dictionary)
{
    // A missing type reads as 0, which is Linear, although a default-made gradient is Radial.
    // Other values are not rejected here; fillPath draws nothing for them.
    _type = unsigned(clampedInt64(numberEntry(dictionary, kGradientTypeKey)));
    _angle = float(numberEntry(dictionary, kGradientAngleKey));
    _offset = PointFromString(stringEntry(dictionary, kGradientOffsetKey));

    const auto stops = dictionary.constFind(kGradientColorStopsKey);
    if (stops == dictionary.constEnd())
        return;
    if (stops->metaType() != QMetaType::fromType<QVariantList>()) {
        logFailure(u"DWGradient: the colour stops of a gradient are not a list; the gradient has none"_s);
        return;
    }
    int skipped = 0;
    // One bad entry costs only itself: a list of two dictionaries and a number gives two stops and
    // one log line with the count 1. A stop dictionary without an offset is kept and sits at 0.
    for (const QVariant& entry : stops->toList()) {
        if (entry.metaType() != QMetaType::fromType<QVariantMap>()) {
            ++skipped;
            continue;
        }
        const QVariantMap stop = entry.toMap();
        addColorStopWithColor(ColorFromString(stringEntry(stop, kColorStopColorKey)),
                              float(numberEntry(stop, kColorStopOffsetKey)));
    }
    if (skipped > 0)
        logFailure(u"DWGradient: %1 colour stops of a gradient are not dictionaries; they are left out"_s.arg(skipped));
}

DWGradient::~DWGradient() = default;

void DWGradient::encodeWithCoder(Coder& coder) const
{
    Object::encodeWithCoder(coder);
    coder.encodeInt(int(_type), kTypeKey);
    coder.encodeFloat(_angle, kAngleKey);
    coder.encodePoint(_offset, kOffsetKey);
    coder.encodeObjects(_colorStops, kColorStopsKey);
}

QString DWGradient::description() const
{
    QStringList stops;
    for (const auto& stop : _colorStops)
        stops.append(formatFixed(stop->offset()) + u": "_s + StringFromColor(stop->color()));
    return Object::description() + u" type %1 angle %2 centre %3 stops (%4)"_s.arg(
               QString::number(_type), formatShortest(_angle), StringFromPoint(_offset), stops.join(u", "_s));
}

std::shared_ptr<DWGradient> DWGradient::copy() const
{
    // The default constructor puts in a white and a black stop, which must go before the real ones
    // are added. Otherwise a copy of a three-stop gradient would have five.
    auto copy = std::make_shared<DWGradient>();
    while (copy->countOfColorStops() > 0)
        copy->removeObjectFromColorStopsAtIndex(copy->countOfColorStops() - 1);
    // Each stop is made anew from its colour and offset, so the two gradients share no stop
    // objects.
    for (const auto& stop : _colorStops)
        copy->addColorStopWithColor(stop->color(), stop->offset());
    copy->setAngle(_angle);
    copy->setOffset(_offset);
    copy->setType(_type);
    return copy;
}

void DWGradient::addColorStopWithColor(const Color& color, float offset)
{
    insertObject(std::make_shared<DWColorStop>(color, offset), countOfColorStops());
}

void DWGradient::insertObject(const std::shared_ptr<DWColorStop>& stop, int index)
{
    // An index equal to the count is allowed and appends; this is how addColorStopWithColor adds
    // its stop. The list shares ownership of the given stop rather than copying it.
    if (!stop || index < 0 || index > countOfColorStops()) {
        logFailure(u"DWGradient: cannot insert %1 at index %2 of %3 stops"_s.arg(
            stop ? u"a stop"_s : u"no stop"_s, QString::number(index), QString::number(countOfColorStops())));
        return;
    }
    // Read once and used for both calls, so willChange and didChange stay paired even if the
    // observation info changes between them.
    const bool announce = _observationInfo() != nullptr;
    if (announce)
        willChange(KeyValueChange::Insertion, {index}, kColorStopsKey);
    _colorStops.insert(_colorStops.begin() + index, stop);
    if (announce)
        didChange(KeyValueChange::Insertion, {index}, kColorStopsKey);
}

void DWGradient::removeObjectFromColorStopsAtIndex(int index)
{
    // Unlike insertion, an index equal to the count is refused, because no stop is there to erase.
    if (index < 0 || index >= countOfColorStops()) {
        logFailure(u"DWGradient: cannot remove the stop at index %1 of %2"_s.arg(
            QString::number(index), QString::number(countOfColorStops())));
        return;
    }
    const bool announce = _observationInfo() != nullptr;
    if (announce)
        willChange(KeyValueChange::Removal, {index}, kColorStopsKey);
    _colorStops.erase(_colorStops.begin() + index);
    if (announce)
        didChange(KeyValueChange::Removal, {index}, kColorStopsKey);
}

QGradientStops DWGradient::gradient() const
{
    QGradientStops stops;
    stops.reserve(qsizetype(_colorStops.size()));
    // Offsets are clamped before sorting, so stops beyond an end meet there in list order: 1.4
    // listed before 1.2 gives two stops at 1 with the 1.4 colour first. Colours are converted to
    // RGB before becoming a QColor.
    for (const auto& stop : _colorStops)
        stops.append({clampedOffset(stop->offset()), stop->color().calibratedRGBColor().toQColor()});
    std::stable_sort(stops.begin(), stops.end(),
                     [](const QGradientStop& a, const QGradientStop& b) { return a.first < b.first; });
    return stops;
}

void DWGradient::fillPath(QPainter& painter, const BezierPath& path) const
{
    // The type is an open unsigned, so values other than the two known ones are turned away before
    // any work is done.
    if (_type != Linear && _type != Radial)
        return;
    const QGradientStops stops = strictlyIncreasing(gradient());
    if (stops.isEmpty())
        return;
    const Rect bounds = path.bounds();
    const double width = bounds.size.width, height = bounds.size.height;
    const QPointF centre(bounds.origin.x + width / 2, bounds.origin.y + height / 2);

    if (_type == Linear) {
        // For bounds 200 wide and 100 high, angle 0 gives a reach of 100, angle 90 a reach of 50,
        // and angle 45 about 70.7 + 35.4 = 106.1. The absolute values keep the reach positive
        // whichever way the direction points.
        const double radians = double(_angle) * std::numbers::pi / 180.0;
        const QPointF direction(std::cos(radians), std::sin(radians));
        // Half the extent of the bounds along the direction: the corners' farthest projection.
        const double reach = std::abs(width / 2 * direction.x()) + std::abs(height / 2 * direction.y());
        QLinearGradient linear(centre - direction * reach, centre + direction * reach);
        linear.setStops(stops);
        painter.fillPath(path.toQPainterPath(), QBrush(linear));
        return;
    }

    // The offset counts in half sizes: with bounds of 200 by 100 at the origin, (1, 0) moves this
    // point from (100, 50) to (200, 50). The farthest corners are then 200 across and 50 down, so
    // the radius is about 206.2.
    const QPointF end(centre.x() + double(_offset.x) * width / 2, centre.y() + double(_offset.y) * height / 2);
    double radius = 0;
    for (const QPointF corner : {QPointF(bounds.origin.x, bounds.origin.y),
                                 QPointF(bounds.origin.x + width, bounds.origin.y),
                                 QPointF(bounds.origin.x, bounds.origin.y + height),
                                 QPointF(bounds.origin.x + width, bounds.origin.y + height)})
        radius = std::max(radius, std::hypot(corner.x() - end.x(), corner.y() - end.y()));
    // Stops bounds shrunk to a single point with no offset, and offsets that are not finite. A NaN
    // distance never replaces the 0 in std::max, so it ends here too.
    if (!(radius > 0) || !std::isfinite(radius))
        return;
    // The outer circle lies around the shifted point, while the colours start from the focal point
    // at the bounds' centre. That focal point stays within the circle, because the middle of a
    // rectangle is never farther away than its farthest corner.
    QRadialGradient radial(end, radius, centre, 0);
    radial.setStops(stops);
    painter.fillPath(path.toQPainterPath(), QBrush(radial));
}

// Counterpart of the constructor taking a dictionary. Offsets are written as stored, not clamped,
// so a stop at 1.4 is still 1.4 in the file.
QVariantMap DWGradient::dictionary() const
{
    QVariantList stops;
    stops.reserve(qsizetype(_colorStops.size()));
    for (const auto& stop : _colorStops) {
        stops.append(QVariantMap{{kColorStopOffsetKey, stop->offset()},
                                 {kColorStopColorKey, StringFromColor(stop->color())}});
    }
    return QVariantMap{{kGradientTypeKey, qlonglong(_type)},
                       {kGradientAngleKey, _angle},
                       {kGradientOffsetKey, StringFromPoint(_offset)},
                       {kGradientColorStopsKey, stops}};
}

bool DWGradient::writeToFile(const QString& path) const
{
    return PropertyList::writePropertyList(dictionary(), path, PropertyListFormat::XML, true);
}

std::shared_ptr<DWGradient> DWGradient::gradientWithContentsOfFile(const QString& path)
{
    const std::optional<QVariantMap> dictionary = PropertyList::dictionaryWithContentsOfFile(path);
    // Only an unreadable dictionary gives nil. One without any gradient keys still gives a
    // gradient, of type 0 and without stops.
    if (!dictionary)
        return nullptr;
    return std::make_shared<DWGradient>(*dictionary);
}

void DWGradient::setOffset(Point offset)
{
    // The change object is named so that it lives until the function ends and spans the
    // assignment; a temporary would be gone before it. The other two setters work the same way.
    PropertyChange change(this, kOffsetKey);
    _offset = offset;
}

void DWGradient::setAngle(float angle)
{
    PropertyChange change(this, kAngleKey);
    _angle = angle;
}

void DWGradient::setType(unsigned type)
{
    PropertyChange change(this, kTypeKey);
    _type = type;
}

std::shared_ptr<DWGradient> gradientFromVariant(const QVariant& value)
{
    std::shared_ptr<Object> object = sharedObjectFromVariant(value);
    // The check also accepts subclasses and has to come before the static cast, which verifies
    // nothing itself.
    if (object && object->metaObject()->inherits(&DWGradient::staticMetaObject))
        return std::static_pointer_cast<DWGradient>(object);
    return nullptr;
}
