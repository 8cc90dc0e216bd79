/*
 * Answers font queries from Qt's font database and the application's family lists, behind a
 * replaceable current source. Callers go through FontSource::current(), which prefers an installed
 * source and otherwise uses one static system source. Face names come from the global fontName
 * helper, both when listing members and when naming a single font, so the two agree.
 */
#include "Palettes/FontSource.h"

#include "Documents/AppController.h"
#include "Platform/Drawing/Font+DWAdditions.h"

#include <QFontDatabase>
#include <QFontInfo>

namespace {

std::shared_ptr<FontSource>& installedSource()
{
    static std::shared_ptr<FontSource> source;
    return source;
}

// The face QFont picks for the family when nothing but the family is asked for.
QString regularFace(const QString& family)
{
    return QFontInfo(QFont(family)).styleName();
}

}

FontSource& FontSource::current()
{
    static SystemFontSource system;
    if (const std::shared_ptr<FontSource>& source = installedSource())
        return *source;
    return system;
}

void FontSource::setCurrent(std::shared_ptr<FontSource> source)
{
    // Gives up this holder's share of the previous source, so a reference obtained from current()
    // should not be kept across this call.
    installedSource() = std::move(source);
}

QStringList SystemFontSource::families() const
{
    // Families only the database's private side knows ("Sans Serif" aliases) are not offered.
    QStringList names;
    for (const QString& family : QFontDatabase::families())
        if (!QFontDatabase::isPrivateFamily(family))
            names.append(family);
    return names;
}

QStringList SystemFontSource::membersOfFamily(const QString& family) const
{
    if (family.isEmpty() || !QFontDatabase::hasFamily(family))
        return {};
    QStringList members;
    const QString regular = regularFace(family);
    for (const QString& style : QFontDatabase::styles(family)) {
        QFont member = QFontDatabase::font(family, style, 12);
        // Sets the style explicitly, so that the name is built from the listed style.
        member.setStyleName(style);
        const QString name = ::fontName(member);
        // Different styles can yield the same font name; only the first is kept.
        if (members.contains(name))
            continue;
        // Prepending moves the regular face to the front wherever the database lists it; the other
        // faces keep their order.
        if (style == regular)
            members.prepend(name);
        else
            members.append(name);
    }
    return members;
}

QFont SystemFontSource::fontWithName(const QString& name, float size) const
{
    return safeFontWithName(name, size);
}

QString SystemFontSource::fontName(const QFont& font) const
{
    return ::fontName(font);
}

QString SystemFontSource::familyName(const QFont& font) const
{
    return QFontInfo(font).family();
}

QString SystemFontSource::displayName(const QFont& font) const
{
    const QFontInfo info(font);
    const QString style = info.styleName();
    // The regular face is shown by its family name alone; another face adds its style, as in
    // "DejaVu Sans Bold".
    if (style.isEmpty() || style == regularFace(info.family()))
        return info.family();
    return info.family() + QLatin1Char(' ') + style;
}

QStringList SystemFontSource::familyNamesForTab(int tab) const
{
    switch (tab) {
    case DialogueTab: return AppController::dialogueFontFamilyNames();
    case TitlesTab: return AppController::titleFontFamilyNames();
    case SoundEffectsTab: return AppController::fxFontFamilyNames();
    case OtherTab: return AppController::otherFontFamilyNames();
    default: return {};
    }
}
