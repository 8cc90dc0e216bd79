/*
 * Turns XML nodes and style strings into values: numbers, plain strings, colours, fonts and styled
 * text. objectFromXMLNode chooses the reader by element name and otherwise decides between number
 * and string from the characters alone. Styled text is built span by span, with cssToAttributes
 * splitting a span's style and handing its parts to the font and colour string readers. Font
 * requests try an installed face by name, then the family, and end at the system font with a
 * logged line. The only state kept between calls is the two font look-up caches, both guarded by
 * fontCacheLock.
 */
#include "Documents/Legacy/Object+XML.h"

#include "Platform/Core/Log.h"
#include "Platform/Core/Numbers.h"
#include "Platform/Drawing/ParagraphStyle.h"
#include "Platform/Geometry/Geometry.h"

#include <QFontDatabase>
#include <QHash>
#include <QStringList>

#include <tinyxml2.h>

#include <climits>
#include <cstring>
#include <mutex>

using namespace Qt::StringLiterals;

namespace {

// Field limits of unquoted font strings.
constexpr qsizetype kFontNameLimit = 128;
constexpr qsizetype kFontWordLimit = 63;
// The quoted form falls back to this size even when its own size could be read, unlike the
// unquoted form, which keeps the size it read.
constexpr float kQuotedFallbackSize = 12.0f;

// Answers an empty string instead of null for a missing element or attribute, because callers pass
// the result straight to strlen or fromUtf8. A missing numeric attribute therefore reads as 0.
const char* attributeText(const tinyxml2::XMLElement* element, const char* name)
{
    const char* value = element ? element->Attribute(name) : nullptr;
    return value ? value : "";
}

// Only the six ASCII blanks count, so a no-break space stays part of a word in nextWord.
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}

// The leading number of the text after white space, as far as it reads; 0 when there is none
// or when it is not a finite float.
float leadingFloat(QStringView text)
{
    qsizetype start = 0;
    while (start < text.size() && isBlank(text[start]))
        ++start;
    double value = 0;
    // scanNumber answers how many characters it used, and 0 means that no number starts here.
    if (scanNumber(text.sliced(start), &value) == 0)
        return 0;
    return finiteFloat(value).value_or(0.0f);
}

// Looks at no more than the first 64 bytes of the text. The empty string that attributeText gives
// for a missing attribute reads as 0.
float leadingFloat(const char* text)
{
    return leadingFloat(QString::fromLatin1(text, qsizetype(std::min<size_t>(std::strlen(text), 64))));
}

// The leading whole number after white space and an optional sign, clamped to the int range.
int leadingInt(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    // The magnitude is capped at INT_MAX + 1 after each digit, so the next multiplication by 10
    // cannot overflow qint64 however long the digits run. The extra 1 lets "-2147483648" come out
    // exactly, while "2147483648" is brought down to 2147483647 by the final clamp.
    qint64 magnitude = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        magnitude = std::min<qint64>(magnitude * 10 + (text[i].unicode() - u'0'), qint64(INT_MAX) + 1);
    const qint64 value = negative ? -magnitude : magnitude;
    return int(std::clamp<qint64>(value, INT_MIN, INT_MAX));
}

// Tests single characters, not whether they form a number: "1-2" passes throughout and is then
// read as 1. A plus sign is not included, so objectFromXMLNode keeps "+5" as a string.
bool isNumberCharacter(QChar c)
{
    return c == u'-' || c == u'.' || c == u'e' || (c >= u'0' && c <= u'9');
}

// The text of a node: a text node's characters, an element's own text.
QString nodeText(const tinyxml2::XMLNode* node)
{
    if (const tinyxml2::XMLText* text = node->ToText())
        return QString::fromUtf8(text->Value());
    if (const tinyxml2::XMLElement* element = node->ToElement()) {
        // GetText answers null when the element has no text as its first child, and that becomes
        // an empty string here.
        const char* text = element->GetText();
        return text ? QString::fromUtf8(text) : QString(u""_s);
    }
    return QString(u""_s);
}

// The dot alone decides the type inside the QVariant: "2" becomes the int 2 and "2.0" the float 2.
// Empty text becomes the int 0.
QVariant numberFromText(QStringView text)
{
    if (text.contains(u'.'))
        return QVariant(leadingFloat(text));
    return QVariant(leadingInt(text));
}

QString withoutSpaces(QString text)
{
    text.remove(u' ');
    return text;
}

// A size that is zero, negative or not finite leaves the font at the size it already has, so a
// missing "size" attribute keeps the size of the font that was found.
void setSize(QFont& font, float size)
{
    if (size > 0 && std::isfinite(size))
        font.setPointSizeF(size);
}

// Installed fonts are looked up once per name: a file names a handful of fonts in every run.
// The look-ups run on the main thread; the lock only keeps a stray caller safe.
std::mutex fontCacheLock;

// The installed family that a family name or its spaceless form ("DejaVuSans") names.
std::optional<QString> installedFamily(const QString& name)
{
    if (name.isEmpty())
        return std::nullopt;
    static QHash<QString, std::optional<QString>> cache;
    // The lock covers both the cache and the family scan, so callers must not hold fontCacheLock
    // when they come here.
    std::lock_guard guard(fontCacheLock);
    const auto cached = cache.constFind(name);
    if (cached != cache.constEnd())
        return *cached;
    std::optional<QString> found;
    const QStringList families = QFontDatabase::families();
    const QString key = withoutSpaces(name);
    for (const QString& family : families) {
        if (family.compare(name, Qt::CaseInsensitive) == 0) {
            found = family;
            break;
        }
    }
    // The spaceless comparison runs only after the full list has failed on the exact name, so a
    // family spelled as asked wins over one that differs in its spaces.
    if (!found) {
        for (const QString& family : families) {
            if (withoutSpaces(family).compare(key, Qt::CaseInsensitive) == 0) {
                found = family;
                break;
            }
        }
    }
    // Misses are stored as well, so an unknown name does not list the installed families again.
    // Entries are never dropped, so a family installed later is not found under a name that has
    // already missed.
    cache.insert(name, found);
    return found;
}

// The face of a font name: a family alone ("DejaVu Sans", "DejaVuSans") is its regular face; a
// PostScript name or our own "Family-Face" name ("DejaVuSans-BoldOblique", "DejaVu Sans-Bold")
// the face of that family whose style name, without spaces, is the part after the last dash.
// The font answered is at 12 points; nothing when no installed face has the name.
std::optional<QFont> installedFontNamed(const QString& name)
{
    if (name.isEmpty())
        return std::nullopt;
    // The whole name is tried as a family before it is split, so a family with a dash in its own
    // name is still found.
    if (const std::optional<QString> family = installedFamily(name))
        return QFont(*family);
    // For "DejaVuSans-BoldOblique" the dash is at 10: the left part finds the family "DejaVu
    // Sans", and "BoldOblique" matches its style "Bold Oblique" once the space is removed. A name
    // without a dash (-1) or with nothing before it (0) has no family part to look up.
    const qsizetype dash = name.lastIndexOf(u'-');
    if (dash <= 0)
        return std::nullopt;
    const std::optional<QString> family = installedFamily(name.left(dash));
    if (!family)
        return std::nullopt;
    const QString faceKey = name.mid(dash + 1);
    for (const QString& style : QFontDatabase::styles(*family)) {
        if (withoutSpaces(style).compare(faceKey, Qt::CaseInsensitive) == 0) {
            QFont font = QFontDatabase::font(*family, style, 12);
            font.setStyleName(style);
            return font;
        }
    }
    return std::nullopt;
}

// Remembers the answer of installedFontNamed for each name, misses included. The font is handed
// out by value, so callers can change its size or traits without touching the cached one.
std::optional<QFont> cachedFontNamed(const QString& name)
{
    static QHash<QString, std::optional<QFont>> cache;
    {
        std::lock_guard guard(fontCacheLock);
        const auto cached = cache.constFind(name);
        if (cached != cache.constEnd())
            return *cached;
    }
    // The look-up must run with the lock released: installedFontNamed reaches installedFamily,
    // which takes the same mutex, and a std::mutex locked twice by one thread can hang it. Two
    // threads may both miss and look up the same name, in which case the later insert replaces the
    // earlier one.
    const std::optional<QFont> font = installedFontNamed(name);
    std::lock_guard guard(fontCacheLock);
    cache.insert(name, font);
    return font;
}

// Steps 2 to 4 of fontWithFamily: by name, else by family; then the traits asked for.
std::optional<QFont> matchFont(const QString& family, const QString& fontName, float size, bool italic, bool bold)
{
    std::optional<QFont> font = cachedFontNamed(fontName);
    if (!font) {
        // Reached only when no face has the name. The traits are then set both ways, on or off,
        // since a bare family says nothing about them.
        const std::optional<QString> installed = installedFamily(family);
        if (!installed)
            return std::nullopt;
        font = QFont(*installed);
        font->setItalic(italic);
        font->setBold(bold);
    } else if (italic || bold) {
        // A style name pins the face and would win over the traits.
        const bool wasItalic = font->italic();
        const bool wasBold = font->bold();
        font->setStyleName(QString());
        // The traits asked for are added to those the face already has: bold asked of
        // "DejaVuSans-Oblique" gives a bold slanted font, and a false argument does not remove a
        // trait.
        font->setItalic(italic || wasItalic);
        font->setBold(bold || wasBold);
    }
    setSize(*font, size);
    return font;
}

QFont systemFontOfSize(float size)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    setSize(font, size);
    return font;
}

// Reads the next blank-separated word from *pos, skipping blanks before it; the word is cut at
// limit characters (the rest of it is skipped).
QString nextWord(QStringView text, qsizetype* pos, qsizetype limit)
{
    qsizetype i = *pos;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    const qsizetype start = i;
    while (i < text.size() && !isBlank(text[i]))
        ++i;
    *pos = i;
    // At the end of the text this is an empty word, so missing trailing fields come out empty.
    // *pos has already moved past the whole word, including what the limit cuts off.
    return text.sliced(start, std::min(i - start, limit)).toString();
}

// Only the first letter counts, and it must be a capital. Anything else, an empty kind included,
// is a left tab.
TextTabType tabTypeFromLetter(QStringView kind)
{
    if (kind.startsWith(u'C'))
        return TextTabType::Center;
    if (kind.startsWith(u'D'))
        return TextTabType::Decimal;
    if (kind.startsWith(u'R'))
        return TextTabType::Right;
    return TextTabType::Left;
}

Color defaultShadowColor()
{
    return Color::colorWithCalibratedWhite(0, 1.0f / 3.0f).calibratedRGBColor();
}

// Collects the shadow properties of one style string. Those the string does not name keep these
// defaults, among them a blur of 0 and black at one third opacity.
struct TextShadow
{
    Size offset;
    float blurRadius = 0;
    Color color = defaultShadowColor();
};

} // namespace

// ---- Value nodes ----

QVariant objectFromXMLNode(const tinyxml2::XMLNode* node)
{
    if (!node)
        return QVariant();
    if (const tinyxml2::XMLElement* element = node->ToElement()) {
        const char* name = element->Name();
        // The dereference relies on the name test just made: fontFromXMLNode answers nothing only
        // for a node that is not a "font" element, and otherwise ends at a fallback font. The
        // colour case below rests on the same rule.
        if (std::strcmp(name, "font") == 0)
            return QVariant::fromValue(*fontFromXMLNode(node));
        if (std::strcmp(name, "color") == 0)
            return QVariant::fromValue(*colorFromXMLNode(node));
        if (std::strcmp(name, "text") == 0)
            return QVariant::fromValue(attributedStringFromXMLNode(node));
    }
    // Number characters are stripped from both ends, and if nothing is left between them the text
    // counts as a number. "-12" gives the int -12 and "2.5" a float, while "12pt" stops at "pt"
    // and "{612, 792}" at its braces, so both stay strings. Empty text also meets in the middle
    // and gives the int 0. Blanks are not number characters, so " 12" stays a string.
    const QString text = nodeText(node);
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isNumberCharacter(text[start]))
        ++start;
    while (end > start && isNumberCharacter(text[end - 1]))
        --end;
    if (start == end)
        return numberFromText(text);
    return QVariant(text);
}

// A null node gives one blank, not an empty string. attributedStringFromXMLNode passes a span's
// first child, so a span without children adds a single space. By default tinyxml2 makes no text
// node for content that is only white space, so a span holding just blanks arrives here as null
// too.
QString stringFromXMLNode(const tinyxml2::XMLNode* node)
{
    return node ? nodeText(node) : u" "_s;
}

// A null node reads as empty text and so gives the int 0.
QVariant numberFromXMLNode(const tinyxml2::XMLNode* node)
{
    return numberFromText(node ? nodeText(node) : QString());
}

// Answers nothing for anything but a "color" element. A missing component is 0, and that includes
// "a", so a colour without it is fully transparent.
std::optional<Color> colorFromXMLNode(const tinyxml2::XMLNode* node)
{
    const tinyxml2::XMLElement* element = node ? node->ToElement() : nullptr;
    if (!element || std::strcmp(element->Name(), "color") != 0)
        return std::nullopt;
    return Color::colorWithCalibratedRed(leadingFloat(attributeText(element, "r")), leadingFloat(attributeText(element, "g")),
                                         leadingFloat(attributeText(element, "b")), leadingFloat(attributeText(element, "a")));
}

std::optional<QFont> fontFromXMLNode(const tinyxml2::XMLNode* node)
{
    const tinyxml2::XMLElement* element = node ? node->ToElement() : nullptr;
    if (!element || std::strcmp(element->Name(), "font") != 0)
        return std::nullopt;
    const QString name = QString::fromUtf8(attributeText(element, "name"));
    const float size = leadingFloat(attributeText(element, "size"));
    // When the face name is installed, the "family", "style" and "weight" attributes are not
    // consulted at all, because the named face already fixes them.
    if (std::optional<QFont> font = cachedFontNamed(name)) {
        setSize(*font, size);
        return font;
    }
    // The name is passed along although it has just missed; the repeated look-up is answered from
    // the cache, and the name serves there as the first thing to try before the family.
    return fontWithFamily(QString::fromUtf8(attributeText(element, "family")), name, size,
                          QString::fromUtf8(attributeText(element, "style")),
                          QString::fromUtf8(attributeText(element, "weight")));
}

AttributedString attributedStringFromXMLNode(const tinyxml2::XMLNode* node)
{
    AttributedString text;
    const tinyxml2::XMLElement* element = node ? node->ToElement() : nullptr;
    if (!element || std::strcmp(element->Name(), "text") != 0)
        return text;
    // Only "tspan" elements directly under the text element are read; characters standing between
    // them are passed over.
    for (const tinyxml2::XMLElement* span = element->FirstChildElement("tspan"); span;
         span = span->NextSiblingElement("tspan")) {
        const char* style = span->Attribute("style");
        text.appendString(stringFromXMLNode(span->FirstChild()), style ? cssToAttributes(style) : QVariantMap());
    }
    return text;
}

// ---- Style strings ----

QVariantMap cssToAttributes(QByteArrayView style)
{
    QVariantMap attributes;
    std::optional<ParagraphStyle> paragraph;
    std::optional<TextShadow> shadow;
    // The paragraph style and the shadow are created by the first declaration that needs them. A
    // string without such a declaration therefore yields no paragraph or shadow attribute, instead
    // of one filled with defaults.
    auto paragraphStyle = [&]() -> ParagraphStyle& {
        if (!paragraph)
            paragraph = ParagraphStyle::defaultParagraphStyle();
        return *paragraph;
    };
    auto textShadow = [&]() -> TextShadow& {
        if (!shadow)
            shadow = TextShadow();
        return *shadow;
    };

    qsizetype pos = 0;
    // Declarations are parted by a semicolon and a blank together. In "text-align: center;
    // letter-spacing: 2" (37 characters) the first separator is at 18, so the next declaration
    // starts at 20; the second search finds none, next becomes 37 and pos 39, which ends the loop.
    // A string ending in the separator gives one last empty declaration, skipped below for lack of
    // a colon.
    while (pos <= style.size()) {
        qsizetype next = style.indexOf("; ", pos);
        if (next < 0)
            next = style.size();
        const QByteArrayView declaration = style.sliced(pos, next - pos);
        pos = next + 2;

        const qsizetype colon = declaration.indexOf(": ");
        // A declaration must hold exactly one colon followed by a blank. Others are skipped
        // without a log line, and the rest of the string is still read.
        if (colon < 0 || declaration.indexOf(": ", colon + 2) >= 0)
            continue;
        const QByteArrayView property = declaration.first(colon);
        const QByteArrayView valueBytes = declaration.sliced(colon + 2);
        const QString value = QString::fromUtf8(valueBytes);

        if (property == "font") {
            attributes.insert(FontAttributeName, QVariant::fromValue(fontFromString(value)));
        } else if (property == "text-align") {
            if (valueBytes == "left")
                paragraphStyle().setAlignment(TextAlignment::Left);
            else if (valueBytes == "right")
                paragraphStyle().setAlignment(TextAlignment::Right);
            else if (valueBytes == "center")
                paragraphStyle().setAlignment(TextAlignment::Center);
            else if (valueBytes == "justify")
                paragraphStyle().setAlignment(TextAlignment::Justified);
        } else if (property == "letter-spacing") {
            attributes.insert(KernAttributeName, QVariant(leadingFloat(value)));
        } else if (property == "text-superscript") {
            attributes.insert(SuperscriptAttributeName, QVariant(leadingFloat(value)));
        } else if (property == "text-decoration") {
            // Each decoration sets its own attribute, so two declarations, one for each value,
            // give text that is both underlined and struck through.
            if (valueBytes == "underline")
                attributes.insert(UnderlineStyleAttributeName, QVariant(1));
            else if (valueBytes == "line-through")
                attributes.insert(StrikethroughStyleAttributeName, QVariant(1));
        } else if (property == "baseline-offset") {
            attributes.insert(BaselineOffsetAttributeName, QVariant(leadingFloat(value)));
        } else if (property == "background-color") {
            attributes.insert(BackgroundColorAttributeName, QVariant::fromValue(colorFromString(value)));
        } else if (property == "color") {
            attributes.insert(ForegroundColorAttributeName, QVariant::fromValue(colorFromString(value)));
        } else if (property == "text-indent") {
            paragraphStyle().setHeadIndent(leadingFloat(value));
        } else if (property == "text-shadow-offset") {
            textShadow().offset = SizeFromString(value);
        } else if (property == "text-shadow-blur") {
            textShadow().blurRadius = leadingFloat(value);
        } else if (property == "text-shadow-color") {
            textShadow().color = colorFromString(value);
        } else if (property == "tab-stops") {
            ParagraphStyle& paragraphRef = paragraphStyle();
            // Clears the stops of the default paragraph style, so only those listed here remain. A
            // second "tab-stops" declaration replaces the first in the same way.
            paragraphRef.setTabStops({});
            for (const QStringView entry : QStringView(value).split(u' ', Qt::SkipEmptyParts)) {
                // An entry is a position, a dash and a letter: "72-R" is a right tab at 72. Since
                // the dash is the separator, a negative position such as "-5-L" splits into three
                // pieces and is logged and left out.
                const QList<QStringView> pieces = entry.split(u'-');
                if (pieces.size() != 2) {
                    logFailure(u"Unable to read tab-stop: %1"_s.arg(entry));
                    continue;
                }
                paragraphRef.addTabStop(TextTab(tabTypeFromLetter(pieces[1]), leadingFloat(pieces[0])));
            }
        }
    }
    // Stored only after the loop, so alignment, indent and tab stops, or the parts of a shadow,
    // may come in any order and still end up in one value.
    if (paragraph)
        attributes.insert(ParagraphStyleAttributeName, QVariant::fromValue(*paragraph));
    if (shadow) {
        attributes.insert(ShadowOffsetAttributeName, QVariant::fromValue(shadow->offset));
        attributes.insert(ShadowBlurRadiusAttributeName, QVariant(shadow->blurRadius));
        attributes.insert(ShadowColorAttributeName, QVariant::fromValue(shadow->color));
    }
    return attributes;
}

// ---- Fonts ----

QFont fontWithFamily(const QString& family, const QString& fontName, float size, const QString& style,
                     const QString& weight)
{
    // The comparison is exact, so "Italic" or "oblique" asks for no trait.
    const bool italic = style == u"italic"_s;
    const bool bold = weight == u"bold"_s;
    if (std::optional<QFont> font = matchFont(family, fontName, size, italic, bold))
        return *font;
    logFailure(u"unable to match family: %1, size: %2 style: %3 weight: %4, reverting to system font"_s.arg(
        family, formatFixed(size), style, weight));
    return systemFontOfSize(size);
}

QFont fontFromString(const QString& string)
{
    // A single apostrophe anywhere in the string selects the quoted form.
    if (string.contains(u'\''))
        return fontFromQuotedString(string);
    const QStringView text(string);
    qsizetype pos = 0;
    // The family comes last because it may hold blanks. "12 DejaVuSans-Bold normal bold DejaVu
    // Sans" gives size 12, the name "DejaVuSans-Bold", style "normal" and weight "bold", and all
    // that remains is the family "DejaVu Sans". A face name with blanks needs the quoted form.
    const float size = leadingFloat(nextWord(text, &pos, text.size()));
    const QString name = nextWord(text, &pos, kFontNameLimit);
    const QString style = nextWord(text, &pos, kFontWordLimit);
    const QString weight = nextWord(text, &pos, kFontWordLimit);
    while (pos < text.size() && isBlank(text[pos]))
        ++pos;
    // Blanks after the family (a line end of the file) are no part of its name.
    const QString family = text.sliced(pos).left(kFontNameLimit).trimmed().toString();
    return fontWithFamily(family, name, size, style, weight);
}

// Reads a form such as "12 'DejaVu Sans-Bold' normal bold 'DejaVu Sans'", where the apostrophes
// let the face name hold blanks.
QFont fontFromQuotedString(const QString& string)
{
    const QStringView text(string);
    qsizetype pos = 0;
    auto skipBlanks = [&] {
        while (pos < text.size() && isBlank(text[pos]))
            ++pos;
    };
    // Scans up to the stop text (not taking it); fails when that scans nothing.
    auto scanUpTo = [&](QStringView stop, QString* out) {
        skipBlanks();
        // When the stop text does not occur, the rest of the string is taken, so the closing
        // apostrophe of the family may be missing.
        qsizetype end = text.indexOf(stop, pos);
        if (end < 0)
            end = text.size();
        if (end == pos)
            return false;
        *out = text.sliced(pos, end - pos).toString();
        pos = end;
        return true;
    };
    auto scanApostrophe = [&] {
        skipBlanks();
        if (pos < text.size() && text[pos] == u'\'') {
            ++pos;
            return true;
        }
        return false;
    };

    double sizeValue = 0;
    QString name, style, weight, family;
    skipBlanks();
    const qsizetype used = scanNumber(text.sliced(pos), &sizeValue);
    pos += used;
    const std::optional<float> size = finiteFloat(sizeValue);
    // The order of these terms is the grammar: each scan moves pos on for the next, and the first
    // failure stops the chain. Rearranging them would change what is accepted.
    const bool scanned = used > 0 && size && scanApostrophe() && scanUpTo(u"'", &name) && scanApostrophe()
                      && scanUpTo(u" ", &style) && scanUpTo(u" '", &weight) && scanApostrophe()
                      && scanUpTo(u"'", &family);
    if (scanned) {
        // Calls matchFont directly, not fontWithFamily, so that a font that cannot be matched ends
        // at the 12 point fallback below and is logged with the whole string.
        if (std::optional<QFont> font = matchFont(family, name, *size, style == u"italic"_s, weight == u"bold"_s))
            return *font;
    }
    logFailure(u"unable to match font: [%1] reverting to 12 point system font"_s.arg(string));
    return systemFontOfSize(kQuotedFallbackSize);
}

// ---- Colours ----

Color colorFromString(QStringView string)
{
    // Components that are not read stay 0, alpha included: "1 0.5 0 1" is opaque, while "1 0.5 0"
    // is fully transparent.
    float components[4] = {0, 0, 0, 0};
    qsizetype pos = 0;
    for (float& component : components) {
        while (pos < string.size() && isBlank(string[pos]))
            ++pos;
        double value = 0;
        const qsizetype used = scanNumber(string.sliced(pos), &value);
        // The first text that is no number ends the reading, and the components before it are
        // kept. A number too large for a float becomes 0, but reading goes on after it.
        if (used == 0)
            break;
        pos += used;
        component = finiteFloat(value).value_or(0.0f);
    }
    return Color::colorWithCalibratedRed(components[0], components[1], components[2], components[3]);
}
