/*
 * Fills a page's size, margins, bleeds and orientation from defaults, a printer's layout, a
 * page-format dictionary or a coder, and writes them back as a dictionary or through a coder.
 * Sizes and margins from a dictionary or coder pass through finiteOrZero before they reach a
 * field; those from the printer's layout and the setters are stored as given. The exported keys
 * name dictionary entries and the file-local ones name coder values. Constructors write the fields
 * directly, while each setter holds a PropertyChange around its assignment, and setWidth and
 * setHeight go through setPageSize.
 */
#include "Model/PageSettings.h"

#include "Platform/Coding/ClassRegistry.h"
#include "Platform/Coding/Coder.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/Numbers.h"
#include "Platform/Core/VariantTypes.h"

#include <QPageLayout>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

// The header declares these extern, which gives them external linkage; a const at namespace scope
// would otherwise be private to this file.
const QString PageFormatSizeKey = u"Size"_s;
const QString PageFormatPortraitKey = u"Portrait"_s;
const QString PageFormatLeftMarginKey = u"LeftMargin"_s;
const QString PageFormatRightMarginKey = u"RightMargin"_s;
const QString PageFormatTopMarginKey = u"TopMargin"_s;
const QString PageFormatBottomMarginKey = u"BottomMargin"_s;
const QString PageFormatBleedLeftMarginKey = u"BleedLeftMargin"_s;
const QString PageFormatBleedRightMarginKey = u"BleedRightMargin"_s;
const QString PageFormatBleedTopMarginKey = u"BleedTopMargin"_s;
const QString PageFormatBleedBottomMarginKey = u"BleedBottomMargin"_s;

namespace {

// Used only by the decoding constructor and encodeWithCoder, which must agree on them: after a
// change to one of these texts, values stored under the old key are no longer found.
const QString PageSizeKey = u"PageSize"_s;
const QString OrientationKey = u"Orientation"_s;
const QString LeftMarginKey = u"SheetLeftMargin"_s;
const QString RightMarginKey = u"SheetRightMargin"_s;
const QString TopMarginKey = u"SheetTopMargin"_s;
const QString BottomMarginKey = u"SheetBottomMargin"_s;
const QString BleedLeftMarginKey = u"SheetBleedLeftMargin"_s;
const QString BleedRightMarginKey = u"SheetBleedRightMargin"_s;
const QString BleedTopMarginKey = u"SheetBleedTopMargin"_s;
const QString BleedBottomMarginKey = u"SheetBleedBottomMargin"_s;

// Page geometry from files and page-format lists is outside input: a number that is not finite
// would spread NaN through every sheet and page, so it reads as 0.
float finiteOrZero(double value, const QString& key, const char* source)
{
    // The range test comes before the narrowing: 1e39 is a finite double but lies beyond the
    // largest float (about 3.4e38), so it reads as 0 just as NaN and infinity do.
    if (std::isfinite(value) && std::abs(value) <= double(std::numeric_limits<float>::max()))
        return float(value);
    logFailure(u"page settings: the %1 value of \"%2\" is not a finite number; 0 is used"_s
                   .arg(QLatin1StringView(source), key));
    return 0;
}

float decodeFiniteFloat(Coder& coder, const QString& key)
{
    // A float widened to double is always in range, so only a stored NaN or infinity is replaced
    // here.
    return finiteOrZero(double(coder.decodeFloatForKey(key)), key, "stored");
}

Size decodeFiniteSize(Coder& coder, const QString& key)
{
    const Size size = coder.decodeSizeForKey(key);
    return Size(finiteOrZero(double(size.width), key, "stored"), finiteOrZero(double(size.height), key, "stored"));
}

// A number of a page-format dictionary; 0 when absent, and 0 with one logged line when it is not
// a finite number.
float dictionaryFloat(const QVariantMap& dictionary, const QString& key)
{
    const auto it = dictionary.constFind(key);
    // An entry holding an invalid variant counts as absent: 0 without a logged line.
    if (it == dictionary.constEnd() || !it->isValid())
        return 0;
    const QMetaType type = it->metaType();
    if (!isIntegerType(type) && !isFloatingType(type) && !isBooleanType(type)) {
        logFailure(u"page format: \"%1\" is not a number (%2); 0 is used"_s
                       .arg(key, QLatin1StringView(type.name() ? type.name() : "nil")));
        return 0;
    }
    return finiteOrZero(it->toDouble(), key, "page-format");
}

// The size text "{w, h}"; a size whose numbers are not finite reads as zero with one logged line.
Size dictionarySize(const QVariantMap& dictionary, const QString& key)
{
    const auto it = dictionary.constFind(key);
    if (it == dictionary.constEnd() || !it->isValid())
        return Size();
    if (it->metaType() != QMetaType::fromType<QString>()) {
        logFailure(u"page format: \"%1\" is not a size text; a zero size is used"_s.arg(key));
        return Size();
    }
    const QString text = it->toString();
    // The size parser answers 0 for numbers out of range; find them to say so.
    QStringView view(text);
    double numbers[2] = {0, 0};
    int found = 0;
    // Tries to read a number at each position and steps one character on where none starts, so
    // braces and commas need no check of their own. "{612, 792}" gives 612 and 792; "{612}" gives
    // 612 and leaves the height 0; anything after the second number is ignored.
    for (qsizetype i = 0; i < view.size() && found < 2;) {
        double value = 0;
        const qsizetype used = scanNumber(view.mid(i), &value);
        if (used > 0) {
            numbers[found++] = value;
            i += used;
        } else {
            ++i;
        }
    }
    return Size(finiteOrZero(numbers[0], key, "page-format"), finiteOrZero(numbers[1], key, "page-format"));
}

QString fixed2(float value)
{
    return formatFixed(double(value), 2);
}

}

PageSettings::PageSettings()
    : _pageSize(612, 792), _leftMargin(18), _rightMargin(18), _topMargin(18), _bottomMargin(18)
{
}

PageSettings::PageSettings(const QPageLayout& printInfo)
{
    _orientation = printInfo.orientation() == QPageLayout::Landscape ? Landscape : Portrait;
    const QRectF paper = printInfo.fullRect(QPageLayout::Point);
    const QRectF bounds = printInfo.paintRect(QPageLayout::Point);
    _pageSize = Size(float(paper.width()), float(paper.height()));
    _leftMargin = float(bounds.x());
    // The layout gives a printable rectangle, not margins, so the far margins are what remains
    // beyond it. With paper 612 x 792 and a printable area at (18, 36) of 576 x 720, right is 612
    // - (18 + 576) = 18 and bottom is 792 - (36 + 720) = 36.
    _rightMargin = float(paper.width() - (bounds.x() + bounds.width()));
    _topMargin = float(bounds.y());
    _bottomMargin = float(paper.height() - (bounds.y() + bounds.height()));
}

PageSettings::PageSettings(const QVariantMap& dictionary)
{
    _pageSize = dictionarySize(dictionary, PageFormatSizeKey);
    _leftMargin = dictionaryFloat(dictionary, PageFormatLeftMarginKey);
    _rightMargin = dictionaryFloat(dictionary, PageFormatRightMarginKey);
    _topMargin = dictionaryFloat(dictionary, PageFormatTopMarginKey);
    _bottomMargin = dictionaryFloat(dictionary, PageFormatBottomMarginKey);
    _orientation = dictionary.value(PageFormatPortraitKey).toBool() ? Portrait : Landscape;
    // The left key decides for all four: a dictionary with only "BleedTopMargin" keeps every bleed
    // at 0, while one with only "BleedLeftMargin" reads the other three as 0.
    if (dictionary.contains(PageFormatBleedLeftMarginKey)) {
        _bleedLeftMargin = dictionaryFloat(dictionary, PageFormatBleedLeftMarginKey);
        _bleedRightMargin = dictionaryFloat(dictionary, PageFormatBleedRightMarginKey);
        _bleedTopMargin = dictionaryFloat(dictionary, PageFormatBleedTopMarginKey);
        _bleedBottomMargin = dictionaryFloat(dictionary, PageFormatBleedBottomMarginKey);
    }
}

PageSettings::PageSettings(Coder& coder) : Object(coder)
{
    _pageSize = decodeFiniteSize(coder, PageSizeKey);
    // Taken as stored, without a range check; dictionaryRepresentation reports any value other
    // than 0 as not portrait.
    _orientation = unsigned(coder.decodeInt32ForKey(OrientationKey));
    _leftMargin = decodeFiniteFloat(coder, LeftMarginKey);
    _rightMargin = decodeFiniteFloat(coder, RightMarginKey);
    _topMargin = decodeFiniteFloat(coder, TopMarginKey);
    _bottomMargin = decodeFiniteFloat(coder, BottomMarginKey);
    _bleedLeftMargin = decodeFiniteFloat(coder, BleedLeftMarginKey);
    _bleedRightMargin = decodeFiniteFloat(coder, BleedRightMarginKey);
    _bleedTopMargin = decodeFiniteFloat(coder, BleedTopMarginKey);
    _bleedBottomMargin = decodeFiniteFloat(coder, BleedBottomMarginKey);
}

// Every key is written: the document XML has no value for an absent number.
void PageSettings::encodeWithCoder(Coder& coder) const
{
    Object::encodeWithCoder(coder);
    coder.encodeSize(_pageSize, PageSizeKey);
    coder.encodeInt32(qint32(_orientation), OrientationKey);
    coder.encodeFloat(leftMargin(), LeftMarginKey);
    coder.encodeFloat(rightMargin(), RightMarginKey);
    coder.encodeFloat(topMargin(), TopMarginKey);
    coder.encodeFloat(bottomMargin(), BottomMarginKey);
    coder.encodeFloat(bleedLeftMargin(), BleedLeftMarginKey);
    coder.encodeFloat(bleedRightMargin(), BleedRightMarginKey);
    coder.encodeFloat(bleedTopMargin(), BleedTopMarginKey);
    coder.encodeFloat(bleedBottomMargin(), BleedBottomMarginKey);
}

QVariantMap PageSettings::dictionaryRepresentation() const
{
    QVariantMap dictionary;
    dictionary.insert(PageFormatSizeKey, StringFromSize(_pageSize));
    dictionary.insert(PageFormatPortraitKey, _orientation == Portrait);
    dictionary.insert(PageFormatLeftMarginKey, _leftMargin);
    dictionary.insert(PageFormatRightMarginKey, _rightMargin);
    dictionary.insert(PageFormatTopMarginKey, _topMargin);
    dictionary.insert(PageFormatBottomMarginKey, _bottomMargin);
    // The bleeds are written even when they are 0, so the left key is present and the dictionary
    // constructor reads all four back.
    dictionary.insert(PageFormatBleedLeftMarginKey, _bleedLeftMargin);
    dictionary.insert(PageFormatBleedRightMarginKey, _bleedRightMargin);
    dictionary.insert(PageFormatBleedTopMarginKey, _bleedTopMargin);
    dictionary.insert(PageFormatBleedBottomMarginKey, _bleedBottomMargin);
    return dictionary;
}

QString PageSettings::description() const
{
    // The address replaces %1 first; the six-text arg then fills %2 to %7 in one pass, and the
    // orientation takes %8. The margins run top, right, bottom, left, unlike the field order, so
    // the arguments must keep this sequence.
    return u"PageSettings 0x%1 -- size: %2 x %3; margins (t, r, b, l) = %4, %5, %6, %7; orientation: %8"_s
        .arg(quintptr(this), 0, 16)
        .arg(fixed2(width()), fixed2(height()), fixed2(_topMargin), fixed2(_rightMargin),
             fixed2(_bottomMargin), fixed2(_leftMargin))
        .arg(_orientation);
}

void PageSettings::setPageSize(Size pageSize)
{
    // The change object must be a named local: it lives until the closing brace, so the assignment
    // falls within its lifetime. The other setters follow the same pattern. None compares old and
    // new values, so setting an equal value also goes through a change.
    PropertyChange change(this, u"pageSize"_s);
    _pageSize = pageSize;
}

void PageSettings::setLeftMargin(float margin)
{
    PropertyChange change(this, u"leftMargin"_s);
    _leftMargin = margin;
}

void PageSettings::setRightMargin(float margin)
{
    PropertyChange change(this, u"rightMargin"_s);
    _rightMargin = margin;
}

void PageSettings::setTopMargin(float margin)
{
    PropertyChange change(this, u"topMargin"_s);
    _topMargin = margin;
}

void PageSettings::setBottomMargin(float margin)
{
    PropertyChange change(this, u"bottomMargin"_s);
    _bottomMargin = margin;
}

void PageSettings::setBleedLeftMargin(float margin)
{
    PropertyChange change(this, u"bleedLeftMargin"_s);
    _bleedLeftMargin = margin;
}

void PageSettings::setBleedRightMargin(float margin)
{
    PropertyChange change(this, u"bleedRightMargin"_s);
    _bleedRightMargin = margin;
}

void PageSettings::setBleedTopMargin(float margin)
{
    PropertyChange change(this, u"bleedTopMargin"_s);
    _bleedTopMargin = margin;
}

void PageSettings::setBleedBottomMargin(float margin)
{
    PropertyChange change(this, u"bleedBottomMargin"_s);
    _bleedBottomMargin = margin;
}

void PageSettings::setOrientation(unsigned orientation)
{
    // Only the flag changes; width and height are not swapped. A 612 x 792 page set to Landscape
    // stays 612 x 792 until its size is set too.
    PropertyChange change(this, u"orientation"_s);
    _orientation = orientation;
}

void PageSettings::setWidth(float width)
{
    // The "width" change encloses the "pageSize" change made by setPageSize, so both are open
    // while the size is stored. On a 612 x 792 page, a width of 500 gives 500 x 792.
    PropertyChange change(this, u"width"_s);
    setPageSize(Size(width, _pageSize.height));
}

void PageSettings::setHeight(float height)
{
    PropertyChange change(this, u"height"_s);
    setPageSize(Size(_pageSize.width, height));
}

Size PageSettings::pageSizeIncludingBleed() const
{
    // Bleeds add to the outside of the page, and the ordinary margins play no part: 612 x 792 with
    // four bleeds of 9 gives 630 x 810.
    return Size(_pageSize.width + _bleedLeftMargin + _bleedRightMargin,
                _pageSize.height + _bleedTopMargin + _bleedBottomMargin);
}

REGISTER_CODING_CLASS(PageSettings);
