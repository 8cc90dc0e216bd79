// The element classes that take part in default styles, by type name (the class name a
// stylesheet files its styles under: "Balloon", "Panel", "Sheet", ...). Each such class
// registers the two class operations the stylesheet asks when it builds the type's default
// style:
//
//     class Balloon : public CompoundElement {
//     public:
//         static QStringList requiredStyleFragments();           // in the order they are built
//         static void adjustDefaultValuesInStyle(StyleDef& style);
//     };
//     REGISTER_STYLE_CLASS(Balloon);                             // in Balloon.cpp
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class StyleDef;

struct StyleClassHooks
{
    // The fragments a default style of the class holds, in order.
    std::function<QStringList()> requiredStyleFragments;
    // Changes values of a freshly built default style; may be empty (nothing to change).
    std::function<void(StyleDef& style)> adjustDefaultValuesInStyle;
};

class StyleClassRegistry
{
public:
    // Registers the hooks under the type name; a later registration of the same name replaces
    // the earlier one. Safe from any thread, also during start-up.
    static void registerClass(const QString& typeName, StyleClassHooks hooks);
    template <class T>
    static void registerClass()
    {
        registerClass(QString::fromLatin1(T::staticMetaObject.className()),
                      StyleClassHooks{&T::requiredStyleFragments, &T::adjustDefaultValuesInStyle});
    }
    // Forgets a type (test stand-ins clean up with it).
    static void unregisterClass(const QString& typeName);

    // The hooks of the type; nothing for a name no class registered.
    static std::optional<StyleClassHooks> hooksForType(const QString& typeName);
    static bool isRegistered(const QString& typeName);
};

// Registers a class's style hooks at start-up; put it in the class's source file.
#define REGISTER_STYLE_CLASS(T) \
    [[maybe_unused]] static const bool registeredStyleClass_##T = (StyleClassRegistry::registerClass<T>(), true)
