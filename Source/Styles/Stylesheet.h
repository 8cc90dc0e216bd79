// All styles of a comic: for each element type (its class name: "Balloon", "Panel", ...) an
// ordered list of styles, the first of which is the type's built-in style "default".
//
// The class operations answer questions about the style vocabulary (the keys of a fragment, in
// order; the fragment of a key; the fragments a selection shares) and build default styles from
// the built-in values of every key, adjusted by the element class registered for the type
// (StyleClassRegistry).
//
// Adding and removing a style is undoable through the owning comic and reported to it, so the
// comic can start or stop watching the style; observers of "styles" hear a plain change of the
// whole map and re-read it. Main thread only.
#pragma once

#include "Styles/StyleDef.h"

#include "Platform/Runtime/Object.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class Coder;
class StyleAccess;
class StylesheetComic;

using StyleList = std::vector<std::shared_ptr<StyleDef>>;
using StylesByType = QMap<QString, StyleList>;

class Stylesheet : public Object
{
    Q_OBJECT
    Q_PROPERTY(StylesByType styles READ styles)
    Q_PROPERTY(QString name READ name WRITE setName)

public:
    // ---- The vocabulary ----

    // The twelve fragments, in the order default styles are built in.
    static const QStringList& allStyleFragments();
    // The full keys of the fragment in their fixed order; empty for a name that is no fragment.
    static QStringList keysInFragment(const QString& fragment);
    // The text before the key's first "_"; the whole key when it has none.
    static QString fragmentOfKey(const QString& key);

    // Stores the built-in default of every key of the fragment in the style (through the typed
    // setters, so each store is announced), then logs any key of the fragment the style still
    // lacks. A name that is no fragment stores and logs nothing.
    static void _setDefaultValuesInStyle(StyleDef& style, const QString& fragment);
    // A new style named "default" holding the defaults of the type's required fragments,
    // adjusted by its class. A type no class registered gives an empty "default" style and a
    // logged line.
    static std::shared_ptr<StyleDef> defaultStyleForType(const QString& type);
    // A new stylesheet, without a comic, with one default style per type in the order given.
    static std::shared_ptr<Stylesheet> defaultStylesheetForTypes(const QStringList& types);

    // Whether every object holds the fragment (true for no objects).
    static bool _fragmentIsCommonToObjects(const QString& fragment, const std::vector<StyleAccess*>& objects);
    // The fragments of the first object, in its order, that every other object holds too;
    // entries that are the first object itself do not count as others. Empty for no objects.
    static QStringList commonFragmentsForObjects(const std::vector<StyleAccess*>& objects);

    // ---- A comic's stylesheet ----

    Stylesheet();
    // Reads "Styles" (entries that are not lists of styles are dropped with a logged line) and
    // "Name". The comic is set by the comic afterwards.
    explicit Stylesheet(Coder& coder);
    ~Stylesheet() override;

    void encodeWithCoder(Coder& coder) const override;
    // Class name, address and number of types.
    QString description() const override;
    // Leaves the notification centre; later calls do nothing.
    void clean();

    const StylesByType& styles() const { return _styles; }
    QString name() const { return _name; }
    void setName(const QString& name);
    StylesheetComic* comic() const { return _comic; }
    void setComic(StylesheetComic* comic) { _comic = comic; }

    // The type's list; nullptr when the type has none.
    const StyleList* stylesForType(const QString& type) const;
    // The first style of the type's list with that name; nil when none.
    std::shared_ptr<StyleDef> styleWithName(const QString& name, const QString& type) const;
    // Whether any style of any type fills with that image resource.
    bool isUsingImage(const QString& imageUUID) const;

    // Whether any style of any type has that name.
    bool _hasStyleNamed(const QString& name) const;
    // The first "UserStyle%04d" (0 to 9999) no style carries; a null string when all are taken.
    QString _generateStyleName() const;
    // A new empty style with a free user-style name, not yet added; nil when no name is free.
    std::shared_ptr<StyleDef> newUserDefinedStyle() const;

    // Appends the style to the type's list (making the list for a new type), undoably.
    void addStyle(const std::shared_ptr<StyleDef>& style, const QString& type);
    // Removes the style from the type's list, undoably; a style that is not in the list changes
    // nothing and logs a line.
    void removeStyle(const std::shared_ptr<StyleDef>& style, const QString& type);

    // The undoable mutators: register the inverse with the comic (when it records undo),
    // announce "styles", change the list and tell the comic. An index out of range (or, for a
    // removal, an index that does not hold the style) logs a line and changes nothing.
    void insertObject(const std::shared_ptr<StyleDef>& style, const QString& type, int index);
    void removeObject(const std::shared_ptr<StyleDef>& style, const QString& type, int index);

private:
    void _registerUndo(std::function<void(Stylesheet&)> inverse);

    bool _clean = false;
    StylesByType _styles;
    QString _name;
    StylesheetComic* _comic = nullptr;
};
