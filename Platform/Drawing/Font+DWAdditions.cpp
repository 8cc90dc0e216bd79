#include "Platform/Drawing/Font+DWAdditions.h"

#include "Platform/Core/Bundle.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/Numbers.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QSet>

#include <cmath>
#include <mutex>

namespace {

QString withoutSpaces(QString text)
{
    text.remove(QLatin1Char(' '));
    return text;
}

// The face QFont picks for the family when nothing but the family is asked for.
QString regularFace(const QString& family)
{
    return QFontInfo(QFont(family)).styleName();
}

void setSize(QFont& font, float size)
{
    // A size of zero or less keeps the font's default size rather than an invalid one.
    if (size > 0 && std::isfinite(size))
        font.setPointSizeF(size);
}

// The generic families ("Sans Serif", "Serif", "Monospace") are listed with the installed ones
// and resolve to installed fonts, but hasFamily does not know them.
bool familyExists(const QString& family)
{
    return QFontDatabase::hasFamily(family)
        || QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

// Missing fonts are reported once per name: fitting text measures the same name many times.
void reportMissingFont(const QString& name)
{
    static std::mutex lock;
    static QSet<QString> reported;
    std::lock_guard<std::mutex> guard(lock);
    if (reported.contains(name))
        return;
    reported.insert(name);
    logFailure(QStringLiteral("Font \"%1\" is not installed; using the user font instead").arg(name));
}

Size measure(const QFont& font, const QString& string)
{
    return Size(pointFontMetrics(font).size(0, string));
}

// The size asked for; a font made in pixels answers the size it resolves to.
float pointSizeOf(const QFont& font)
{
    return font.pointSizeF() > 0 ? float(font.pointSizeF()) : float(QFontInfo(font).pointSizeF());
}

// The font whose size the searches vary: this font's face through its name, as measuring does.
QFont measuringFont(const QFont& font)
{
    return safeFontWithName(fontName(font), pointSizeOf(font));
}

QFont atSize(QFont font, int size)
{
    font.setPointSizeF(size);
    return font;
}

} // namespace

QFontMetricsF pointFontMetrics(const QFont& font)
{
    // A 72 dpi device: one unit of the result is one point, whatever the screen is.
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.setDotsPerMeterX(2835);
        image.setDotsPerMeterY(2835);
        return image;
    }();
    return QFontMetricsF(font, &device);
}

QFont safeFontWithName(const QString& name, float size, bool* found)
{
    if (found)
        *found = true;
    if (!name.isEmpty()) {
        if (familyExists(name)) {
            QFont font(name);
            setSize(font, size);
            return font;
        }
        const qsizetype dash = name.lastIndexOf(QLatin1Char('-'));
        if (dash > 0) {
            const QString family = name.left(dash);
            const QString faceKey = name.mid(dash + 1);
            if (familyExists(family)) {
                // fontName writes the face as the font resolves it, which for some families
                // differs from the database's style name ("Condensed Bold" for "Bold"): the
                // database's names are tried first, then the resolved ones.
                const QStringList styles = QFontDatabase::styles(family);
                for (const bool resolved : {false, true}) {
                    for (const QString& style : styles) {
                        QFont font = QFontDatabase::font(family, style, 12);
                        font.setStyleName(style);
                        const QString spelled = resolved ? QFontInfo(font).styleName() : style;
                        if (withoutSpaces(spelled).compare(faceKey, Qt::CaseInsensitive) == 0) {
                            setSize(font, size);
                            return font;
                        }
                    }
                }
            }
        }
    }
    if (found)
        *found = false;
    reportMissingFont(name);
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    setSize(font, size);
    return font;
}

QString fontName(const QFont& font)
{
    const QFontInfo info(font);
    const QString family = info.family();
    const QString style = info.styleName();
    if (style.isEmpty() || style == regularFace(family))
        return family;
    return family + QLatin1Char('-') + withoutSpaces(style);
}

QString userVisibleName(const QFont& font)
{
    const QFontInfo info(font);
    QString display = info.family();
    const QString style = info.styleName();
    if (!style.isEmpty() && style != regularFace(info.family()))
        display += QLatin1Char(' ') + style;
    return display + QLatin1Char(' ') + formatFixed(pointSizeOf(font), 1);
}

QString face(const QFont& font)
{
    const QString family = QFontInfo(font).family();
    const QString name = fontName(font);
    for (const QString& style : QFontDatabase::styles(family)) {
        QFont member = QFontDatabase::font(family, style, 12);
        member.setStyleName(style);
        if (fontName(member) == name)
            return style;
    }
    return QString();
}

int countOfFacesInFamily(const QFont& font)
{
    return int(QFontDatabase::styles(QFontInfo(font).family()).size());
}

QString localizedFamilyName(const QFont& font)
{
    // The font database already answers family names in the user's language where the font
    // carries translated names.
    return QFontInfo(font).family();
}

Size _sizeOfString(const QFont& font, const QString& string, float pointSize)
{
    return measure(safeFontWithName(fontName(font), pointSize), string);
}

float _decreasePointSizeForString(const QFont& font, const QString& string, const Rect& rect)
{
    const QFont base = measuringFont(font);
    const float current = pointSizeOf(font);
    for (int n = int(current); n > 5; --n) {
        const Size size = measure(atSize(base, n), string);
        if (rect.size.width > size.width && rect.size.height > size.height)
            return float(n);
    }
    return current;
}

float _increasePointSizeForString(const QFont& font, const QString& string, const Rect& rect)
{
    const QFont base = measuringFont(font);
    const float current = pointSizeOf(font);
    for (int n = int(current); n <= int(kMaximumFontPointSize); ++n) {
        const Size size = measure(atSize(base, n), string);
        if (size.width > rect.size.width || size.height > rect.size.height)
            return float(n - 1);
    }
    return current;
}

QFont fitToString(const QFont& font, const QString& string, const Rect& rect)
{
    const float current = pointSizeOf(font);
    const Size size = measure(font, string);
    float answer = current;
    if (size.width > rect.size.width || size.height > rect.size.height)
        answer = _decreasePointSizeForString(font, string, rect);
    else if (rect.size.width > size.width || rect.size.height > size.height)
        answer = _increasePointSizeForString(font, string, rect);
    return safeFontWithName(fontName(font), answer);
}

QString userVisibleCountOfFacesInFamily(const QFont& font)
{
    const int count = countOfFacesInFamily(font);
    const QString word = LocalizedString(count == 1 ? QStringLiteral("Face") : QStringLiteral("Faces"));
    // One pass over the format, so a word containing "%1" stays as it is.
    return LocalizedString(QStringLiteral("FaceFormat")).arg(QString::number(count), word);
}
