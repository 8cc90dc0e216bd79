#include "Platform/Imaging/Filter.h"

#include "Platform/Drawing/Color.h"
#include "Platform/Imaging/BuiltInFilters.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/Numbers.h"

#include <QPointF>
#include <QRectF>

#include <cmath>
#include <map>
#include <mutex>

namespace {

struct Registration
{
    Filter::Factory factory;
    FilterAttributes attributes;
};

struct Registry
{
    std::mutex mutex;  // guards entries
    std::map<QString, Registration> entries;
};

Registry& registry()
{
    static Registry* shared = [] {
        auto* r = new Registry;  // lives for the process
        for (auto& [name, entry] : builtInFilterRegistrations())
            r->entries[name] = Registration{std::move(entry.first), std::move(entry.second)};
        return r;
    }();
    return *shared;
}

bool isNumberType(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

QString describe(const QVariant& v)
{
    if (!v.isValid())
        return QStringLiteral("nil");
    return QString::fromLatin1(v.metaType().name());
}

}

std::shared_ptr<Filter> Filter::filterWithName(const QString& name)
{
    Factory factory;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        const auto it = r.entries.find(name);
        if (it != r.entries.end())
            factory = it->second.factory;
    }
    if (!factory) {
        logFailure(QStringLiteral("no filter named %1").arg(name));
        return nullptr;
    }
    std::shared_ptr<Filter> filter = factory();
    if (filter)
        filter->setDefaults();
    return filter;
}

QStringList Filter::filterNamesInCategory(const QString& category)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    QStringList names;
    for (const auto& [name, entry] : r.entries)
        if (category.isEmpty() || entry.attributes.categories.contains(category))
            names.append(name);
    return names;
}

void Filter::registerFilterName(const QString& name, Factory factory, const FilterAttributes& attributes)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.entries[name] = Registration{std::move(factory), attributes};
}

const FilterAttributes* Filter::attributesForFilterName(const QString& name)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto it = r.entries.find(name);
    return it == r.entries.end() ? nullptr : &it->second.attributes;
}

Filter::Filter(FilterAttributes attributes)
    : _attributes(std::move(attributes))
{
}

Filter::~Filter() = default;

QStringList Filter::inputKeys() const
{
    QStringList keys;
    for (const FilterInputAttributes& in : _attributes.inputs)
        keys.append(in.key);
    return keys;
}

QStringList Filter::outputKeys() const
{
    return {kCIOutputImageKey};
}

void Filter::setDefaults()
{
    _values.clear();
}

QVariant Filter::valueForKey(const QString& key) const
{
    if (key == kCIOutputImageKey) {
        const FilterImage output = outputImage();
        return output ? QVariant::fromValue(output) : QVariant();
    }
    const FilterInputAttributes* input = _attributes.input(key);
    if (!input) {
        logFailure(QStringLiteral("filter %1 has no input %2").arg(name(), key));
        return QVariant();
    }
    const auto it = _values.constFind(key);
    return it != _values.constEnd() ? *it : input->defaultValue;
}

bool Filter::convert(const FilterInputAttributes& input, const QVariant& value, QVariant* converted,
                     QString* problem) const
{
    const QMetaType type = value.metaType();
    const QString& cls = input.attributeClass;
    if (cls == kCIAttributeClassNumber) {
        if (!isNumberType(value)) {
            *problem = QStringLiteral("expects a number, not %1").arg(describe(value));
            return false;
        }
        double v = value.toDouble();
        if (!std::isfinite(v)) {
            *problem = QStringLiteral("expects a finite number");
            return false;
        }
        if (input.minimum.isValid() && v < input.minimum.toDouble()) {
            *problem = QStringLiteral("%1 is below its minimum %2, clamped").arg(formatShortest(v), formatShortest(input.minimum.toDouble()));
            v = input.minimum.toDouble();
        } else if (input.maximum.isValid() && v > input.maximum.toDouble()) {
            *problem = QStringLiteral("%1 is above its maximum %2, clamped").arg(formatShortest(v), formatShortest(input.maximum.toDouble()));
            v = input.maximum.toDouble();
        }
        *converted = v;
        return true;
    }
    if (cls == kCIAttributeClassVector) {
        if (type == QMetaType::fromType<FilterVector>())
            *converted = value;
        else if (type == QMetaType::fromType<Point>())
            *converted = QVariant::fromValue(FilterVector::vectorWithPoint(value.value<Point>()));
        else if (type == QMetaType::fromType<Rect>())
            *converted = QVariant::fromValue(FilterVector::vectorWithRect(value.value<Rect>()));
        else if (type.id() == QMetaType::QPointF || type.id() == QMetaType::QPoint)
            *converted = QVariant::fromValue(FilterVector{value.toPointF().x(), value.toPointF().y()});
        else if (type.id() == QMetaType::QRectF || type.id() == QMetaType::QRect) {
            const QRectF r = value.toRectF();
            *converted = QVariant::fromValue(FilterVector{r.x(), r.y(), r.width(), r.height()});
        } else if (type.id() == QMetaType::QVariantList) {
            std::vector<double> numbers;
            for (const QVariant& item : value.toList()) {
                if (!isNumberType(item)) {
                    *problem = QStringLiteral("expects a vector of numbers");
                    return false;
                }
                numbers.push_back(item.toDouble());
            }
            *converted = QVariant::fromValue(FilterVector(std::move(numbers)));
        } else {
            *problem = QStringLiteral("expects a vector, not %1").arg(describe(value));
            return false;
        }
        // Archives keep vectors as text; a component beyond the float range could not be read
        // back from it.
        const FilterVector vector = converted->value<FilterVector>();
        for (const double v : vector.values()) {
            if (!finiteFloat(v)) {
                *problem = QStringLiteral("expects a vector of finite numbers");
                *converted = QVariant();
                return false;
            }
        }
        return true;
    }
    if (cls == kCIAttributeClassColor) {
        if (type == QMetaType::fromType<FilterColor>())
            *converted = value;
        else if (type.id() == QMetaType::QColor)
            *converted = QVariant::fromValue(FilterColor(value.value<QColor>()));
        else if (type == QMetaType::fromType<Color>()) {
            const Color c = value.value<Color>();
            *converted = QVariant::fromValue(
                FilterColor(c.redComponent(), c.greenComponent(), c.blueComponent(), c.alphaComponent()));
        } else {
            *problem = QStringLiteral("expects a colour, not %1").arg(describe(value));
            return false;
        }
        const FilterColor color = converted->value<FilterColor>();
        for (const double v : {color.red(), color.green(), color.blue(), color.alpha()}) {
            if (!finiteFloat(v)) {
                *problem = QStringLiteral("expects a colour of finite components");
                *converted = QVariant();
                return false;
            }
        }
        return true;
    }
    if (cls == kCIAttributeClassImage) {
        if (type == QMetaType::fromType<FilterImage>()) {
            if (value.value<FilterImage>().isNull()) {
                *converted = QVariant();
                return true;
            }
            *converted = value;
        } else if (type.id() == QMetaType::QImage) {
            const FilterImage image = FilterImage::imageWithQImage(value.value<QImage>());
            *converted = image ? QVariant::fromValue(image) : QVariant();
        } else {
            *problem = QStringLiteral("expects an image, not %1").arg(describe(value));
            return false;
        }
        return true;
    }
    if (cls == kCIAttributeClassTransform) {
        AffineTransform t;
        if (type == QMetaType::fromType<AffineTransform>())
            t = value.value<AffineTransform>();
        else if (type.id() == QMetaType::QTransform)
            t = AffineTransform(value.value<QTransform>());
        else {
            *problem = QStringLiteral("expects a transform, not %1").arg(describe(value));
            return false;
        }
        for (const float m : {t.m11, t.m12, t.m21, t.m22, t.tX, t.tY}) {
            if (!std::isfinite(m)) {
                *problem = QStringLiteral("expects a transform of finite numbers");
                return false;
            }
        }
        *converted = QVariant::fromValue(t);
        return true;
    }
    *converted = value;  // a class of a program's own filter: kept as given
    return true;
}

void Filter::setValueForKey(const QVariant& value, const QString& key)
{
    const FilterInputAttributes* input = _attributes.input(key);
    if (!input) {
        logFailure(QStringLiteral("filter %1 has no input %2").arg(name(), key));
        return;
    }
    if (!value.isValid()) {
        _values.remove(key);
        return;
    }
    QVariant converted;
    QString problem;
    const bool usable = convert(*input, value, &converted, &problem);
    if (!problem.isEmpty())
        logFailure(QStringLiteral("filter %1: %2 %3").arg(name(), key, problem));
    if (!usable)
        return;
    if (converted.isValid())
        _values.insert(key, converted);
    else
        _values.remove(key);
}

bool Filter::setValueFromString(const QString& text, const QString& key)
{
    const FilterInputAttributes* input = _attributes.input(key);
    if (!input) {
        logFailure(QStringLiteral("filter %1 has no input %2").arg(name(), key));
        return false;
    }
    QVariant value;
    if (input->attributeClass == kCIAttributeClassColor) {
        if (const auto color = FilterColor::colorWithString(text))
            value = QVariant::fromValue(*color);
    } else if (text.trimmed().startsWith(QLatin1Char('['))) {
        if (const auto vector = FilterVector::vectorWithString(text))
            value = QVariant::fromValue(*vector);
    } else if (const auto number = parseNumber(QStringView(text))) {
        value = *number;
    }
    if (!value.isValid()) {
        logFailure(QStringLiteral("filter %1: %2 cannot be read from \"%3\"").arg(name(), key, text));
        return false;
    }
    setValueForKey(value, key);
    return true;
}

QVariantMap Filter::archive() const
{
    QVariantMap archive;
    archive.insert(kCIAttributeFilterName, name());
    for (const FilterInputAttributes& input : _attributes.inputs) {
        const QVariant value = valueForKey(input.key);
        if (!value.isValid() || input.attributeClass == kCIAttributeClassImage)
            continue;
        const QMetaType type = value.metaType();
        if (type == QMetaType::fromType<FilterVector>())
            archive.insert(input.key, value.value<FilterVector>().stringRepresentation());
        else if (type == QMetaType::fromType<FilterColor>())
            archive.insert(input.key, value.value<FilterColor>().stringRepresentation());
        else if (type == QMetaType::fromType<AffineTransform>()) {
            const AffineTransform t = value.value<AffineTransform>();
            archive.insert(input.key, QVariantList{double(t.m11), double(t.m12), double(t.m21), double(t.m22),
                                                   double(t.tX), double(t.tY)});
        } else if (isNumberType(value))
            archive.insert(input.key, value.toDouble());
        else if (type.id() == QMetaType::QString)
            archive.insert(input.key, value);
    }
    return archive;
}

std::shared_ptr<Filter> Filter::filterWithArchive(const QVariantMap& archive)
{
    const QString filterName = archive.value(kCIAttributeFilterName).toString();
    std::shared_ptr<Filter> filter = filterWithName(filterName);
    if (!filter)
        return nullptr;
    for (auto it = archive.constBegin(); it != archive.constEnd(); ++it) {
        if (it.key() == kCIAttributeFilterName)
            continue;
        const FilterInputAttributes* input = filter->attributes().input(it.key());
        if (!input) {
            logFailure(QStringLiteral("filter %1 has no input %2").arg(filterName, it.key()));
            continue;
        }
        if (input->attributeClass == kCIAttributeClassTransform && it->metaType().id() == QMetaType::QVariantList) {
            const QVariantList m = it->toList();
            if (m.size() == 6)
                filter->setValueForKey(QVariant::fromValue(AffineTransform(m[0].toFloat(), m[1].toFloat(), m[2].toFloat(),
                                                                           m[3].toFloat(), m[4].toFloat(), m[5].toFloat())),
                                       it.key());
            else
                logFailure(QStringLiteral("filter %1: %2 is not a transform").arg(filterName, it.key()));
        } else if (it->metaType().id() == QMetaType::QString) {
            filter->setValueFromString(it->toString(), it.key());
        } else {
            filter->setValueForKey(*it, it.key());
        }
    }
    return filter;
}

double Filter::numberForKey(const QString& key) const
{
    return valueForKey(key).toDouble();
}

FilterVector Filter::vectorForKey(const QString& key) const
{
    return valueForKey(key).value<FilterVector>();
}

FilterColor Filter::colorForKey(const QString& key) const
{
    return valueForKey(key).value<FilterColor>();
}

FilterImage Filter::imageForKey(const QString& key) const
{
    return valueForKey(key).value<FilterImage>();
}

AffineTransform Filter::transformForKey(const QString& key) const
{
    const QVariant v = valueForKey(key);
    return v.isValid() ? v.value<AffineTransform>() : AffineTransform();
}
