// Where the font palette learns which fonts there are: the installed families, each family's
// members (faces) in the system's order, fonts by name, and the four family lists of the
// palette's tabs. The system source answers from Qt's font database and the application's
// lists; tests install a fixed source of their own.
//
// Main thread only.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

#include <memory>

class FontSource
{
public:
    // The palette's tabs: the fixed lists, then every installed family.
    enum Tab { DialogueTab = 0, TitlesTab = 1, SoundEffectsTab = 2, OtherTab = 3, AllTab = 4 };

    virtual ~FontSource() = default;

    // Every installed family, in no particular order.
    virtual QStringList families() const = 0;
    // The font names of the family's faces, regular face first where it has one; empty when the
    // family is not installed.
    virtual QStringList membersOfFamily(const QString& family) const = 0;
    // The font of that name (as membersOfFamily gives it) at the size; the user font of that size
    // for a name the source does not know.
    virtual QFont fontWithName(const QString& name, float size) const = 0;
    // The name fontWithName reads back to the font's family and face.
    virtual QString fontName(const QFont& font) const = 0;
    // The family the font belongs to, as families() names it.
    virtual QString familyName(const QFont& font) const = 0;
    // The family and face as a user reads them ("DejaVu Sans Bold").
    virtual QString displayName(const QFont& font) const = 0;
    // The family names of a fixed list (an empty list for the all tab).
    virtual QStringList familyNamesForTab(int tab) const = 0;

    // The source the palettes use; the system's unless one was installed.
    static FontSource& current();
    // Installs a source (nil: the system's again).
    static void setCurrent(std::shared_ptr<FontSource> source);
};

// The installed fonts, through QFontDatabase, and the application's family lists.
class SystemFontSource : public FontSource
{
public:
    QStringList families() const override;
    QStringList membersOfFamily(const QString& family) const override;
    QFont fontWithName(const QString& name, float size) const override;
    QString fontName(const QFont& font) const override;
    QString familyName(const QFont& font) const override;
    QString displayName(const QFont& font) const override;
    QStringList familyNamesForTab(int tab) const override;
};
