// A font source over a fixed table, for the font palette's tests and benchmarks: each family has
// a name of its own and faces drawn by an installed family (DejaVu, on every Debian desktop),
// so pictures do not depend on the fonts a machine has. A face's font asks for the table's
// family first and falls back to the installed one, as a font missing on a machine would.
#pragma once

#include "Palettes/FontSource.h"

#include <QHash>
#include <QStringList>

#include <array>
#include <vector>

class FakeFontSource : public FontSource
{
public:
    struct Family
    {
        QString name;
        QString drawnBy;    // the installed family its faces are drawn with
        QStringList faces;  // style names, regular first
    };

    FakeFontSource(std::vector<Family> families, std::array<QStringList, 4> lists)
        : _families(std::move(families)), _lists(std::move(lists))
    {
        for (const Family& family : _families)
            _byName.insert(family.name, &family - _families.data());
    }

    QStringList families() const override
    {
        QStringList names;
        for (const Family& family : _families)
            names.append(family.name);
        return names;
    }
    QStringList membersOfFamily(const QString& family) const override
    {
        QStringList members;
        if (const auto found = _byName.constFind(family); found != _byName.constEnd())
            for (const QString& face : _families[size_t(*found)].faces)
                members.append(memberName(family, face));
        return members;
    }
    QFont fontWithName(const QString& name, float size) const override
    {
        const QString family = name.section(u'-', 0, 0);
        const QString face = name.contains(u'-') ? name.section(u'-', 1) : QStringLiteral("Regular");
        QFont font;
        if (const auto found = _byName.constFind(family); found != _byName.constEnd()) {
            const Family& entry = _families[size_t(*found)];
            font.setFamilies({family, entry.drawnBy});
            // The installed family's regular face is the one asked for without a style.
            if (entry.faces.contains(face) && face != QStringLiteral("Regular"))
                font.setStyleName(face);
        } else {
            font.setFamilies({QStringLiteral("DejaVu Sans")});
        }
        font.setPointSizeF(size);
        return font;
    }
    QString fontName(const QFont& font) const override { return memberName(familyName(font), styleOf(font)); }
    QString familyName(const QFont& font) const override { return font.families().value(0); }
    QString displayName(const QFont& font) const override
    {
        const QString face = styleOf(font);
        return face == QStringLiteral("Regular") ? familyName(font) : familyName(font) + u' ' + face;
    }
    QStringList familyNamesForTab(int tab) const override
    {
        return tab >= 0 && tab < 4 ? _lists[size_t(tab)] : QStringList();
    }

    // The font of a family's face, as the palette makes it.
    QFont face(const QString& family, const QString& face, float size) const
    {
        return fontWithName(memberName(family, face), size);
    }

private:
    static QString memberName(const QString& family, const QString& face)
    {
        return face == QStringLiteral("Regular") ? family : family + u'-' + face;
    }
    static QString styleOf(const QFont& font)
    {
        return font.styleName().isEmpty() ? QStringLiteral("Regular") : font.styleName();
    }

    std::vector<Family> _families;
    std::array<QStringList, 4> _lists;
    QHash<QString, qsizetype> _byName;
};
