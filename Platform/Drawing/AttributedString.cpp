/*
 * Keeps text together with attribute runs that store just a length; a run's start is the sum of
 * the lengths before it. The lengths add up to the text's length, no run is empty and neighbouring
 * runs differ in attributes. Edits cut their range to the text with clamped, split runs at its
 * borders with splitAt, change the runs between and restore these rules with normalize. Positions
 * count UTF-16 units, as QString does. Measuring lays the text out line by line with the font of
 * each run.
 */
#include "Platform/Drawing/AttributedString.h"

#include "Platform/Core/Log.h"

#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

const QString FontAttributeName = QStringLiteral("NSFont");
const QString ForegroundColorAttributeName = QStringLiteral("NSColor");
const QString ParagraphStyleAttributeName = QStringLiteral("NSParagraphStyle");
const QString KernAttributeName = QStringLiteral("NSKern");
const QString SuperscriptAttributeName = QStringLiteral("NSSuperScript");
const QString UnderlineStyleAttributeName = QStringLiteral("NSUnderline");
const QString StrikethroughStyleAttributeName = QStringLiteral("NSStrikethrough");
const QString BaselineOffsetAttributeName = QStringLiteral("NSBaselineOffset");
const QString BackgroundColorAttributeName = QStringLiteral("NSBackgroundColor");
const QString ShadowOffsetAttributeName = QStringLiteral("FYTextShadowOffset");
const QString ShadowBlurRadiusAttributeName = QStringLiteral("FYTextShadowBlurRadius");
const QString ShadowColorAttributeName = QStringLiteral("FYTextShadowColor");

AttributedString::AttributedString(const QString& string, const QVariantMap& attributes) : _string(string)
{
    // Empty text gets no run, so its attributes are lost.
    if (!string.isEmpty())
        _runs.push_back(StoredRun{int(string.size()), attributes});
}

// Answers the part of the range that lies inside the text and logs when it had to cut. With 10
// characters, {8, 5} becomes {8, 2}, {-2, 5} becomes {0, 3} and {4, -1} becomes {4, 0}. Callers
// can then index without further checks.
TextRange AttributedString::clamped(TextRange range, const char* operation) const
{
    const int size = length();
    // Summed in 64 bits, since a large location plus length would overflow an int.
    const qint64 end = qint64(range.location) + qint64(std::max(range.length, 0));
    if (range.location >= 0 && range.length >= 0 && end <= size)
        return range;
    logFailure(QStringLiteral("%1: the range {%2, %3} reaches outside the text of length %4; it is cut to the text")
                   .arg(QLatin1String(operation)).arg(range.location).arg(range.length).arg(size));
    const int location = std::clamp(range.location, 0, size);
    const int last = int(std::clamp<qint64>(end, location, size));
    return TextRange(location, last - location);
}

// Walks the runs from the start, so the cost grows with their number. The effective range is the
// whole run holding the index. Outside the text, the position just after the last character
// included, the answer is an empty map and a range of length 0.
QVariantMap AttributedString::attributesAtIndex(int index, TextRange* effectiveRange) const
{
    int start = 0;
    if (index >= 0) {
        for (const StoredRun& run : _runs) {
            if (index < start + run.length) {
                if (effectiveRange)
                    *effectiveRange = TextRange(start, run.length);
                return run.attributes;
            }
            start += run.length;
        }
    }
    if (effectiveRange)
        *effectiveRange = TextRange(std::clamp(index, 0, length()), 0);
    return QVariantMap();
}

QVariant AttributedString::attributeAtIndex(const QString& name, int index, TextRange* effectiveRange) const
{
    return attributesAtIndex(index, effectiveRange).value(name);
}

std::vector<AttributedString::Run> AttributedString::runs() const
{
    std::vector<Run> result;
    result.reserve(_runs.size());
    int start = 0;
    for (const StoredRun& run : _runs) {
        result.push_back(Run{TextRange(start, run.length), run.attributes});
        start += run.length;
    }
    return result;
}

AttributedString AttributedString::attributedSubstringFromRange(TextRange range) const
{
    range = clamped(range, "attributedSubstringFromRange");
    AttributedString result;
    result._string = _string.mid(range.location, range.length);
    int start = 0;
    for (const StoredRun& run : _runs) {
        const int from = std::max(start, range.location);
        const int to = std::min(start + run.length, range.end());
        // Runs outside the range give from >= to and are skipped. The slices keep the order and
        // attributes of runs that already differ from their neighbours, so no normalize is needed.
        if (from < to)
            result._runs.push_back(StoredRun{to - from, run.attributes});
        start += run.length;
    }
    return result;
}

void AttributedString::appendAttributedString(const AttributedString& other)
{
    _string += other._string;
    _runs.insert(_runs.end(), other._runs.begin(), other._runs.end());
    normalize();
}

void AttributedString::appendString(const QString& string, const QVariantMap& attributes)
{
    if (string.isEmpty())
        return;
    _string += string;
    _runs.push_back(StoredRun{int(string.size()), attributes});
    // The new run may carry the same attributes as the one before it and is then merged into it.
    normalize();
}

// Plain text takes over attributes from its surroundings: those of the first replaced character,
// or for an insertion those of the character before it. An insertion at the very start uses the
// first character's, and in empty text there are none to take.
void AttributedString::replaceCharactersInRange(TextRange range, const QString& string)
{
    // Must come before the lookup below, which needs a location inside the text.
    range = clamped(range, "replaceCharactersInRange");
    QVariantMap attributes;
    if (range.length > 0 || range.location > 0)
        attributes = attributesAtIndex(range.length > 0 ? range.location : range.location - 1);
    else
        attributes = attributesAtIndex(0);
    replaceCharactersInRange(range, AttributedString(string, attributes));
}

void AttributedString::replaceCharactersInRange(TextRange range, const AttributedString& string)
{
    range = clamped(range, "replaceCharactersInRange");
    // The start is split before the end, because the second split adds a run at or behind the
    // first index and leaves that index valid. In a single run of 10, the range {3, 4} gives runs
    // of 3, 4 and 3 with first = 1 and last = 2; an empty range gives last == first, so nothing is
    // erased.
    const size_t first = splitAt(range.location);
    const size_t last = splitAt(range.end());
    _runs.erase(_runs.begin() + std::ptrdiff_t(first), _runs.begin() + std::ptrdiff_t(last));
    _runs.insert(_runs.begin() + std::ptrdiff_t(first), string._runs.begin(), string._runs.end());
    _string.replace(range.location, range.length, string._string);
    normalize();
}

void AttributedString::deleteCharactersInRange(TextRange range)
{
    replaceCharactersInRange(range, AttributedString());
}

// Makes a run border at the index and answers the position of the run that starts there, or the
// number of runs at the end of the text. An existing border is reused, so no empty run arises. The
// result may leave neighbours with equal attributes, which is why callers finish with normalize.
size_t AttributedString::splitAt(int index)
{
    int start = 0;
    for (size_t i = 0; i < _runs.size(); ++i) {
        if (index == start)
            return i;
        if (index < start + _runs[i].length) {
            StoredRun tail{start + _runs[i].length - index, _runs[i].attributes};
            _runs[i].length = index - start;
            _runs.insert(_runs.begin() + std::ptrdiff_t(i) + 1, std::move(tail));
            return i + 1;
        }
        start += _runs[i].length;
    }
    return _runs.size();
}

// Drops empty runs and joins neighbours with equal attributes, which operator== relies on when it
// compares run by run.
void AttributedString::normalize()
{
    std::vector<StoredRun> runs;
    runs.reserve(_runs.size());
    for (StoredRun& run : _runs) {
        if (run.length <= 0)
            continue;
        if (!runs.empty() && runs.back().attributes == run.attributes)
            runs.back().length += run.length;
        else
            runs.push_back(std::move(run));
    }
    _runs = std::move(runs);
}

template <class Change>
void AttributedString::changeAttributes(TextRange range, const char* operation, Change change)
{
    // The four attribute setters share this path and differ in the change they apply to each map;
    // operation names the setter in the log line.
    range = clamped(range, operation);
    if (range.length == 0)
        return;
    const size_t first = splitAt(range.location);
    const size_t last = splitAt(range.end());
    for (size_t i = first; i < last; ++i)
        change(_runs[i].attributes);
    // Also joins the split pieces again when the change made no difference, such as removing an
    // attribute that was not there.
    normalize();
}

void AttributedString::setAttributes(const QVariantMap& attributes, TextRange range)
{
    // Replaces the whole map, so attributes that are not in the new one disappear from the range.
    changeAttributes(range, "setAttributes", [&](QVariantMap& map) { map = attributes; });
}

void AttributedString::addAttribute(const QString& name, const QVariant& value, TextRange range)
{
    changeAttributes(range, "addAttribute", [&](QVariantMap& map) { map.insert(name, value); });
}

void AttributedString::addAttributes(const QVariantMap& attributes, TextRange range)
{
    // Where a name exists already, the new value wins; other attributes stay.
    changeAttributes(range, "addAttributes", [&](QVariantMap& map) { map.insert(attributes); });
}

void AttributedString::removeAttribute(const QString& name, TextRange range)
{
    changeAttributes(range, "removeAttribute", [&](QVariantMap& map) { map.remove(name); });
}

// Comparing lengths and maps in step is enough because normalized strings with the same attributes
// have the same runs.
bool operator==(const AttributedString& a, const AttributedString& b)
{
    if (a._string != b._string || a._runs.size() != b._runs.size())
        return false;
    for (size_t i = 0; i < a._runs.size(); ++i)
        if (a._runs[i].length != b._runs[i].length || a._runs[i].attributes != b._runs[i].attributes)
            return false;
    return true;
}

// Measures the text unwrapped: the width is that of the widest line and the height the sum of the
// line heights. Each stretch between line breaks gets a layout of its own.
Size AttributedString::size() const
{
    // A 72 dpi device: one unit of the layout is one point.
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        // 72 dots per inch over 0.0254 metres per inch is 2834.6, rounded to 2835.
        image.setDotsPerMeterX(2835);
        image.setDotsPerMeterY(2835);
        return image;
    }();
    QFont userFont = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    userFont.setPointSizeF(12);
    // Falls back to the 12-point system font where a run has no font, and also for index 0 of
    // empty text.
    auto fontAt = [&](int index) {
        const QVariant font = attributeAtIndex(FontAttributeName, index);
        return font.metaType() == QMetaType::fromType<QFont>() ? font.value<QFont>() : userFont;
    };

    double width = 0, height = 0;
    int start = 0;
    // Runs at least once, so empty text is still one line high. "a\n" measures two lines, the
    // second one empty.
    while (true) {
        qsizetype end = _string.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = _string.size();
        const int length = int(end) - start;
        // An empty line is as high as the font of the line break before it.
        QTextLayout layout(_string.mid(start, length), fontAt(length > 0 ? start : std::max(start - 1, 0)), &device);
        QList<QTextLayout::FormatRange> formats;
        int at = 0;
        for (const StoredRun& run : _runs) {
            // Cuts each run to the current line, since a run may span several. The format's start
            // counts from the line's beginning, not the text's.
            const int from = std::max(at, start), to = std::min(at + run.length, start + length);
            if (from < to) {
                QTextLayout::FormatRange range;
                range.start = from - start;
                range.length = to - from;
                // Other attributes, kerning among them, do not enter the measurement.
                range.format.setFont(fontAt(from));
                formats.append(range);
            }
            at += run.length;
        }
        layout.setFormats(formats);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(1e7);
            line.setPosition(QPointF(0, height));
            width = std::max(width, line.naturalTextWidth());
            height += line.height();
        }
        layout.endLayout();
        if (end >= _string.size())
            break;
        start = int(end) + 1;
    }
    // Rounded up to thousandths, so 12.3451 becomes 12.346.
    return Size(float(std::ceil(width * 1000) / 1000), float(std::ceil(height * 1000) / 1000));
}
