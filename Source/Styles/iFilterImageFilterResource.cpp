/*
 * Builds a chain of filters from a property list once, at construction, and then runs pictures
 * through it. The constructor reads the root dictionary into _dict, _initChain turns its entries
 * into filters with their inputs set, and _filterImage feeds each filter's output to the next. An
 * entry or filter that fails costs a log line and drops out, and the rest of the chain still
 * applies. Filtering writes the current picture into the same filter objects that the name and
 * archive getters read, which is why those getters take _lock.
 */
#include "Styles/iFilterImageFilterResource.h"

#include "Nixel/FilterImage+DWAdditions.h"
#include "Platform/Coding/PropertyList.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/Numbers.h"
#include "Platform/Core/VariantTypes.h"
#include "Platform/Imaging/Filter.h"
#include "Platform/Imaging/FilterAttributes.h"

#include <QFileInfo>
#include <QStringList>

#include <exception>

namespace {

const QString kFiltersKey = QStringLiteral("Filters");
const QString kImageOptionsKey = QStringLiteral("ImageOptions");
const QString kDontUseKey = QStringLiteral("dontUse");

// Booleans count as numbers here, so a stored true reads as 1.0 further on. Text does not count,
// even "1"; callers handle strings themselves.
bool isPlainNumber(const QVariant& value)
{
    const QMetaType type = value.metaType();
    return isIntegerType(type) || isFloatingType(type) || isBooleanType(type);
}

// Whether the entry's "dontUse" reads as the integer 1 (a number, or text starting with 1).
bool isSwitchedOff(const QVariantMap& entry)
{
    // A missing key gives an invalid variant, which fails the type test below, so an entry without
    // image options stays in the chain.
    const QVariant options = entry.value(kImageOptionsKey);
    if (options.metaType().id() != QMetaType::QVariantMap)
        return false;
    const QVariant dontUse = options.toMap().value(kDontUseKey);
    if (isPlainNumber(dontUse))
        return clampedInt64(dontUse.toDouble()) == 1;
    // Spaces around the text are dropped, so " 1 " also switches the entry off, while text that
    // gives no number leaves it in.
    if (dontUse.metaType().id() == QMetaType::QString) {
        const auto number = parseNumber(QStringView(dontUse.toString()).trimmed());
        return number && clampedInt64(*number) == 1;
    }
    return false;
}

// A value that the property list stores as a number or a list of numbers, converted for the
// input; nothing for other kinds.
QVariant convertedPlainValue(const Filter& filter, const QString& key, const QVariant& value)
{
    // Whatever the stored type, the input gets a double: 5 becomes 5.0 and true becomes 1.0.
    if (isPlainNumber(value))
        return value.toDouble();
    if (value.metaType().id() != QMetaType::QVariantList)
        return QVariant();
    std::vector<double> numbers;
    for (const QVariant& item : value.toList()) {
        // One item that is not a number rejects the whole list, since skipping it would shift the
        // later components into the wrong places.
        if (!isPlainNumber(item))
            return QVariant();
        numbers.push_back(item.toDouble());
    }
    // The input's declared class decides what a list means. Where no attributes are found for the
    // key, the list is taken as a vector.
    const FilterInputAttributes* input = filter.attributes().input(key);
    if (input && input->attributeClass == kCIAttributeClassColor) {
        // Three numbers get an alpha of 1: [1, 0.5, 0] becomes the colour (1, 0.5, 0, 1). A list
        // of two or five gives an invalid variant, which the caller logs.
        if (numbers.size() == 3 || numbers.size() == 4)
            return QVariant::fromValue(FilterColor(numbers[0], numbers[1], numbers[2],
                                                   numbers.size() == 4 ? numbers[3] : 1.0));
        return QVariant();
    }
    return QVariant::fromValue(FilterVector(std::move(numbers)));
}

} // namespace

// Only the last extension is removed from the name, so "soft.blue.iFilter" is named "soft.blue".
iFilterImageFilterResource::iFilterImageFilterResource(const QString& path)
    : _name(QFileInfo(path).completeBaseName())
{
    const QVariant plist = PropertyList::propertyListWithContentsOfFile(path);  // logs when broken
    if (plist.metaType().id() == QMetaType::QVariantMap)
        _dict = plist.toMap();
    else if (plist.isValid())
        logFailure(QStringLiteral("the look %1 is not a dictionary; it leaves pictures as they are").arg(path));
    _initChain();
}

iFilterImageFilterResource::~iFilterImageFilterResource() = default;

std::shared_ptr<iFilterImageFilterResource> iFilterImageFilterResource::iFilterImageFilterResourceWithContentsOfFile(const QString& path)
{
    return std::make_shared<iFilterImageFilterResource>(path);
}

void iFilterImageFilterResource::_initChain()
{
    // Stops without a log line: a file that failed to read has been logged by now, and an empty
    // root dictionary is treated in the same way.
    if (_dict.isEmpty())
        return;
    const QVariant filters = _dict.value(kFiltersKey);
    if (filters.metaType().id() != QMetaType::QVariantList) {
        logFailure(QStringLiteral("the look %1 has no list of filters; it leaves pictures as they are").arg(_name));
        return;
    }
    for (const QVariant& item : filters.toList()) {
        if (item.metaType().id() != QMetaType::QVariantMap) {
            logFailure(QStringLiteral("the look %1 holds an entry that is not a filter; passed over").arg(_name));
            continue;
        }
        const QVariantMap entry = item.toMap();
        if (isSwitchedOff(entry))
            continue;
        // An entry without a name gives an empty string here and goes through the same check as an
        // unknown name.
        const QString filterName = entry.value(kCIAttributeFilterName).toString();
        // Asked first so that an unknown name is logged once, with the look's own line.
        if (!Filter::attributesForFilterName(filterName)) {
            logFailure(QStringLiteral("unable to load filter: %1").arg(filterName));
            continue;
        }
        std::shared_ptr<Filter> filter = Filter::filterWithName(filterName);
        if (!filter) {
            logFailure(QStringLiteral("unable to load filter: %1").arg(filterName));
            continue;
        }
        // Defaults go in before the entry's own values. In the other order they would overwrite
        // them; this way an input that the entry omits, or gives in an unusable form, keeps its
        // default.
        filter->setDefaults();
        // QVariantMap iterates in key order, so inputs are set alphabetically and not in the order
        // the file lists them.
        for (auto it = entry.constBegin(); it != entry.constEnd(); ++it) {
            if (it.key() == kCIAttributeFilterName || it.key() == kImageOptionsKey)
                continue;
            if (it->metaType().id() == QMetaType::QString) {
                filter->setValueFromString(it->toString(), it.key());  // logs what does not read
                continue;
            }
            const QVariant value = convertedPlainValue(*filter, it.key(), *it);
            if (value.isValid())
                filter->setValueForKey(value, it.key());
            else
                logFailure(QStringLiteral("the look %1 gives %2 of %3 a value that is neither text nor numbers; passed over")
                               .arg(_name, it.key(), filterName));
        }
        _chain.push_back(std::move(filter));
    }
}

FilterImage iFilterImageFilterResource::_filterImage(const FilterImage& image)
{
    // Taken before the clamp, because the clamped picture has no finite extent left to crop to.
    const Rect extent = image.extent();
    FilterImage current = imageWithAffineClamp(image);
    for (const std::shared_ptr<Filter>& filter : _chain) {
        // A filter that takes no picture, or answers none, is passed over: the look goes on
        // with the picture as it was.
        QString reason;
        if (!filter->hasInputKey(kCIInputImageKey)) {
            reason = QStringLiteral("%1 takes no input image").arg(filter->name());
        } else {
            // Only a returned picture replaces current. With a chain A, B, C where B throws a
            // std::exception or answers nothing, C works on A's output.
            try {
                filter->setValueForKey(QVariant::fromValue(current), kCIInputImageKey);
                const FilterImage output = filter->outputImage();
                if (output) {
                    current = output;
                    continue;
                }
                reason = QStringLiteral("%1 answered no image").arg(filter->name());
            } catch (const std::exception& e) {
                reason = QStringLiteral("%1: %2").arg(filter->name(), QString::fromUtf8(e.what()));
            }
        }
        logFailure(QStringLiteral("exception occurred during filtering: %1").arg(reason));
    }
    return current.imageByCroppingToRect(extent);
}

QStringList iFilterImageFilterResource::chainFilterNames() const
{
    // A std::mutex cannot be locked twice by one thread, so this must not be called with _lock
    // held. The same goes for chainArchives, and for description, which calls this method.
    std::lock_guard<std::mutex> lock(_lock);
    QStringList names;
    for (const std::shared_ptr<Filter>& filter : _chain)
        names << filter->name();
    return names;
}

QList<QVariantMap> iFilterImageFilterResource::chainArchives() const
{
    std::lock_guard<std::mutex> lock(_lock);
    QList<QVariantMap> archives;
    for (const std::shared_ptr<Filter>& filter : _chain)
        archives << filter->archive();
    return archives;
}

QString iFilterImageFilterResource::description() const
{
    return QStringLiteral("<iFilterImageFilterResource: %1 (%2)>")
        .arg(_name, chainFilterNames().join(QStringLiteral(", ")));
}
