/*
 * Builds a stylesheet from an older document's XML by looking up each "setting" under its type's
 * table and writing the result to a current style key. stylesheetFromXML starts from default
 * styles, applies the settings placed directly under the root to them, then adds the named styles
 * of the "styles" groups. Both routes, and the functions that update a single container, end in
 * translate, which finds the table entry and reads the value, and apply, which converts and stores
 * it. Settings take effect in document order, and the gradient ones build on what is already
 * stored. A setting that cannot be used is skipped, so the rest of the import goes on.
 */
#include "Documents/Legacy/Stylesheet+XML.h"

#include "Documents/Legacy/Object+XML.h"

#include "Styles/DWGradient.h"
#include "Styles/StyleAccess.h"
#include "Styles/StyleDef.h"

#include "Platform/Core/Log.h"
#include "Platform/Core/Numbers.h"
#include "Platform/Drawing/Color.h"

#include <QFont>
#include <QHash>

#include <tinyxml2.h>

#include <array>
#include <cstring>

using namespace Qt::StringLiterals;

namespace StylesheetXML {

namespace {

// The numbering is shared by types(), the entries of CommonSetting and the translators array, so a
// new type needs a row or column at the same position in each. TypeCount must stay last, as it is
// their size.
enum TypeIndex { Page, Cell, Caption, Bubble, SFX, Image, TypeCount };

struct TypeInfo
{
    const char* word;   // the dialect's type word
    QString className;  // the class its styles belong to
};

// Indexed by TypeIndex, so the rows must keep the enum's order: types()[Bubble] pairs the word
// "Bubble" with the class "Balloon".
const std::array<TypeInfo, TypeCount>& types()
{
    static const std::array<TypeInfo, TypeCount> table{{
        {"Page", u"Sheet"_s},
        {"Cell", u"Panel"_s},
        {"Caption", u"Caption"_s},
        {"Bubble", u"Balloon"_s},
        {"SFX", u"Lettering"_s},
        {"Image", u"Image"_s},
    }};
    return table;
}

// What a value must be for its key.
enum class Kind { Boolean, Integer, Float, Colour, Font };

// Plain and Scaled write to the key held in the entry; the other actions have their target key
// fixed in apply.
enum class Action {
    Plain,          // the value as its key's kind
    Scaled,         // a float: the value times the factor
    ShapeMap,       // "shape_shapeID" from an old frame style number
    GradientOn,     // "fill_type" 1 when the value is true
    GradientAngle,  // the gradient's angle
    GradientColor,  // the gradient's colours
    TailType,       // "balloon_tailID": smartTail1 for 2, else Tail 18
    StraightTail,   // "balloon_tailID": Tail 18
    FilterName,     // "image_filterID": the value and ".iFilter"
};

// One row of a translation table. The key is a pointer to a style key defined elsewhere, and is
// null for the actions that name their own target.
struct Entry
{
    Action action = Action::Plain;
    const QString* key = nullptr;
    Kind kind = Kind::Float;
    // Read only by Action::Scaled.
    float factor = 1;
};

// Keeps the address of the key, not a copy. The tables live until the program ends, so pass a
// lasting key object; a temporary would leave a dangling pointer.
Entry plain(const QString& key, Kind kind)
{
    return {Action::Plain, &key, kind, 1};
}

// As with plain, the key is held by address. A factor of -20 turns 0.25 into -5, so the sign can
// flip a direction as well as scale it.
Entry scaled(const QString& key, float factor)
{
    return {Action::Scaled, &key, Kind::Float, factor};
}

// The key is null here, so an action made this way must not reach a branch of apply that
// dereferences entry.key.
Entry special(Action action)
{
    return {action, nullptr, Kind::Float, 1};
}

using Translator = QHash<QString, Entry>;

// Settings several types share: the suffix and, per type (Page, Cell, Caption, Bubble, SFX,
// Image), what it does; an empty optional means the type has no such setting.
struct CommonSetting
{
    // The part after the dot: "FrameWidth" under Cell becomes the setting name "Cell.FrameWidth".
    const char* suffix;
    std::array<std::optional<Entry>, TypeCount> entries;
};

// Called once, while translator builds its tables; the rows are copied from there into the
// per-type hashes.
std::vector<CommonSetting> commonSettings()
{
    const auto none = std::optional<Entry>();
    // The same entry for the five types after Page, which gets none.
    auto all5 = [&](Entry e) { return std::array<std::optional<Entry>, TypeCount>{none, e, e, e, e, e}; };
    const Entry gradientOn = special(Action::GradientOn);
    const Entry gradientAngle = special(Action::GradientAngle);
    const Entry gradientColor = special(Action::GradientColor);
    const Entry shapeMap = special(Action::ShapeMap);
    const Entry fillColor = plain(StyleFillColor, Kind::Colour);
    const Entry fillEnabled = plain(StyleFillEnabled, Kind::Boolean);
    const Entry shadowX = scaled(StyleShadowXOffset, 20);
    const Entry font = plain(StyleFontFont, Kind::Font);
    const Entry fontColor = plain(StyleFontColor, Kind::Colour);
    // Columns follow TypeIndex: Page, Cell, Caption, Bubble, SFX, Image. The same number can
    // therefore end differently by type: a FrameWidth of 10 is stored as 10 for Cell, 5 for Bubble
    // and 2 for SFX, and a ShadowYOffset of 0.25 becomes 5 for Cell but -5 for Caption.
    return {
        {"DrawFrame", all5(plain(StyleStrokeEnabled, Kind::Boolean))},
        {"FrameColor", all5(plain(StyleStrokeColor, Kind::Colour))},
        {"FrameWidth",
         {none, plain(StyleStrokeWidth, Kind::Float), plain(StyleStrokeWidth, Kind::Float), scaled(StyleStrokeWidth, 0.5f),
          scaled(StyleStrokeWidth, 0.2f), plain(StyleStrokeWidth, Kind::Float)}},
        {"FrameStyle", {none, shapeMap, shapeMap, none, none, none}},
        {"FrameStyleRadius",
         {none, plain(StyleShapeInsetX, Kind::Float), plain(StyleShapeInsetX, Kind::Float), none, none, none}},
        {"DrawBackground", {none, fillEnabled, fillEnabled, none, fillEnabled, none}},
        {"BackgroundColor", {fillColor, fillColor, fillColor, fillColor, fillColor, none}},
        {"DrawGradient", {gradientOn, gradientOn, gradientOn, gradientOn, gradientOn, none}},
        {"GradientAngle", {gradientAngle, gradientAngle, gradientAngle, gradientAngle, gradientAngle, none}},
        {"GradientFillColor", {gradientColor, gradientColor, gradientColor, gradientColor, gradientColor, none}},
        {"DrawShadow", all5(plain(StyleShadowEnabled, Kind::Boolean))},
        {"ShadowColor", all5(plain(StyleShadowColor, Kind::Colour))},
        {"ShadowXOffset", all5(shadowX)},
        {"ShadowYOffset",
         {none, scaled(StyleShadowYOffset, 20), scaled(StyleShadowYOffset, -20), scaled(StyleShadowYOffset, 20),
          scaled(StyleShadowYOffset, -20), scaled(StyleShadowYOffset, -20)}},
        {"ShadowBlurRadius", all5(plain(StyleShadowBlurRadius, Kind::Float))},
        {"Font", {none, none, font, font, font, none}},
        {"FontColor", {none, none, fontColor, fontColor, none, none}},
    };
}

// The lookup table of one type, keyed by the full setting name. The tables are built on the first
// call and do not change afterwards, so references and iterators into them stay valid.
const Translator& translator(TypeIndex type)
{
    static const std::array<Translator, TypeCount> translators = [] {
        std::array<Translator, TypeCount> result;
        for (const CommonSetting& setting : commonSettings()) {
            for (int t = 0; t < TypeCount; ++t) {
                // A type without the setting gets no row, so translate later treats the name as
                // unknown.
                if (setting.entries[size_t(t)])
                    result[size_t(t)].insert(QString::fromLatin1(types()[size_t(t)].word) + u'.'
                                                 + QString::fromLatin1(setting.suffix),
                                             *setting.entries[size_t(t)]);
            }
        }
        // Settings that belong to a single type. TailType and StraightTail both write the
        // balloon's tail, so the later one in the document decides.
        result[Bubble].insert(u"Bubble.TailType"_s, special(Action::TailType));
        result[Bubble].insert(u"Bubble.StraightTail"_s, special(Action::StraightTail));
        result[SFX].insert(u"SFX.MultiStroke"_s, plain(StyleLetteringOutlineCount, Kind::Integer));
        result[SFX].insert(u"SFX.AltColor"_s, plain(StyleLetteringOutlineAltColor, Kind::Colour));
        result[SFX].insert(u"SFX.DrawMerged"_s, plain(StyleLetteringJoined, Kind::Boolean));
        result[Image].insert(u"Image.Filter"_s, special(Action::FilterName));
        result[Image].insert(u"Image.Invert"_s, plain(StyleImageInvert, Kind::Boolean));
        result[Image].insert(u"Image.Colorize"_s, plain(StyleImageColorize, Kind::Boolean));
        result[Image].insert(u"Image.ColorizeColor"_s, plain(StyleImageColor, Kind::Colour));
        return result;
    }();
    return translators[size_t(type)];
}

// Tests the stored type rather than whether QVariant could convert it, since QVariant also
// converts text to numbers. A bool counts as a number.
bool isNumber(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Float:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

// The three numeric kinds accept the same types; apply does the narrowing. A flag has to be
// written as a number: the text "true" is read as a string, because trimming its final "e" leaves
// "tru", and so it fails the Boolean check.
bool hasKind(const QVariant& value, Kind kind)
{
    switch (kind) {
    case Kind::Boolean:
    case Kind::Integer:
    case Kind::Float:
        return isNumber(value);
    case Kind::Colour:
        return value.metaType() == QMetaType::fromType<Color>();
    case Kind::Font:
        return value.metaType() == QMetaType::fromType<QFont>();
    }
    return false;
}

QString kindName(Kind kind)
{
    switch (kind) {
    case Kind::Boolean: return u"boolean"_s;
    case Kind::Integer: return u"whole number"_s;
    case Kind::Float: return u"number"_s;
    case Kind::Colour: return u"colour"_s;
    case Kind::Font: return u"font"_s;
    }
    return QString();
}

QString describe(const QVariant& value)
{
    // Cut to 40 characters to keep the log line short.
    if (value.metaType() == QMetaType::fromType<QString>())
        return u"text \"%1\""_s.arg(value.toString().left(40));
    if (isNumber(value))
        return u"number"_s;
    if (value.metaType() == QMetaType::fromType<Color>())
        return u"colour"_s;
    if (value.metaType() == QMetaType::fromType<QFont>())
        return u"font"_s;
    // Reached by other values, such as the styled text read from a "text" element.
    return QString::fromLatin1(value.typeName());
}

// Whether the value is of the kind; logs the skipped setting when it is not.
bool checkKind(const QVariant& value, Kind kind, const QString& settingName)
{
    if (hasKind(value, kind))
        return true;
    logFailure(u"Older stylesheet: setting %1 holds a %2 where a %3 belongs; it is left out"_s.arg(
        settingName, describe(value), kindName(kind)));
    return false;
}

// Stores through the keyed setter, so observers of a styled object hear the change.
void store(StyleAccess& container, const QVariant& value, const QString& key)
{
    // StyleAccess alone does not promise a keyed setter, so the cast finds out at run time whether
    // the container is also an Object; other containers take the value directly.
    if (Object* object = dynamic_cast<Object*>(&container))
        object->setValueForKey(value, key);
    else
        container.setValueForUndefinedKey(value, key);
}

// A float has its own branch because widening it first would show extra digits: 0.1 held as a
// float becomes 0.10000000149011612 as a double.
QString textOf(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::Float: return formatShortest(value.toFloat());
    case QMetaType::Double: return formatShortest(value.toDouble());
    default: return value.toString();
    }
}

// The container's gradient as a copy of its own, or nil (logged) when it holds none.
std::shared_ptr<DWGradient> gradientCopy(StyleAccess& container, const QString& settingName)
{
    // Callers change the copy and store it back, so the gradient now held, which other styles may
    // share, is not edited in place.
    const std::shared_ptr<DWGradient> gradient = gradientFromVariant(container.valueForUndefinedKey(StyleFillGradient));
    if (!gradient) {
        logFailure(u"Older stylesheet: setting %1 needs a gradient, but the style has none; it is left out"_s.arg(settingName));
        return nullptr;
    }
    return gradient->copy();
}

// Writes one value as its entry says. Where the kind matters, a value of the wrong kind is logged
// and the container keeps what it had; the two tail actions accept a value of any kind.
void apply(StyleAccess& container, const Entry& entry, const QVariant& value, const QString& settingName)
{
    switch (entry.action) {
    case Action::Plain:
        if (!checkKind(value, entry.kind, settingName))
            return;
        switch (entry.kind) {
        // Any number other than 0 is true, so 0.5 and -1 both switch the setting on.
        case Kind::Boolean: container.setBoolValue(value.toDouble() != 0, *entry.key); return;
        case Kind::Integer: container.setIntValue(clampedInt(value.toDouble()), *entry.key); return;
        // When finiteFloat yields nothing, 0 is stored.
        case Kind::Float: container.setFloatValue(finiteFloat(value.toDouble()).value_or(0.0f), *entry.key); return;
        case Kind::Colour:
        case Kind::Font: store(container, value, *entry.key); return;
        }
        // Keeps a kind outside the enumerators from falling through into Scaled.
        return;
    case Action::Scaled:
        // The product is formed in double and checked afterwards, so the range test covers the
        // scaled result, not just the number read.
        if (checkKind(value, Kind::Float, settingName))
            container.setFloatValue(finiteFloat(value.toDouble() * entry.factor).value_or(0.0f), *entry.key);
        return;
    case Action::ShapeMap:
        if (checkKind(value, Kind::Integer, settingName))
            store(container, _mapOldStyleToNewShape(clampedInt(value.toDouble())), StyleShapeID);
        return;
    case Action::GradientOn:
        // Only a true value writes. With 0 the fill type stays as the style already had it.
        if (checkKind(value, Kind::Boolean, settingName) && value.toDouble() != 0)
            container.setIntValue(1, StyleFillType);
        return;
    case Action::GradientAngle:
        if (checkKind(value, Kind::Float, settingName)) {
            if (const std::shared_ptr<DWGradient> gradient = gradientCopy(container, settingName)) {
                gradient->setAngle(finiteFloat(value.toDouble()).value_or(0.0f));
                store(container, variantFromObject(gradient), StyleFillGradient);
            }
        }
        return;
    case Action::GradientColor:
        // Makes the gradient linear and sets its end colour. With two or more stops, the first
        // takes the fill colour stored at this moment: red fill and a blue setting give red to
        // blue. A BackgroundColor that comes later in the document does not alter that first stop.
        // With fewer than two stops, the colour is added as a stop at 1.0 and the fill is not
        // consulted.
        if (checkKind(value, Kind::Colour, settingName)) {
            if (const std::shared_ptr<DWGradient> gradient = gradientCopy(container, settingName)) {
                const Color color = value.value<Color>();
                gradient->setType(DWGradient::Linear);
                if (gradient->countOfColorStops() < 2) {
                    gradient->addColorStopWithColor(color, 1.0f);
                } else {
                    const QVariant fill = container.valueForUndefinedKey(StyleFillColor);
                    if (fill.metaType() == QMetaType::fromType<Color>())
                        gradient->colorStops()[0]->setColor(fill.value<Color>());
                    gradient->colorStops()[1]->setColor(color);
                }
                store(container, variantFromObject(gradient), StyleFillGradient);
            }
        }
        return;
    case Action::TailType:
        // The number 2 gives "smartTail1"; other numbers, and values that are not numbers, give
        // "Tail 18".
        store(container, isNumber(value) && clampedInt64(value.toDouble()) == 2 ? u"smartTail%1"_s.arg(1) : u"Tail 18"_s,
              StyleBalloonTailID);
        return;
    case Action::StraightTail:
        store(container, u"Tail 18"_s, StyleBalloonTailID);
        return;
    case Action::FilterName:
        // A filter is named by text (or, in a file that wrote it so, a number).
        if (value.metaType() != QMetaType::fromType<QString>() && !isNumber(value)) {
            logFailure(u"Older stylesheet: setting %1 holds a %2 where a filter name belongs; it is left out"_s.arg(
                settingName, describe(value)));
            return;
        }
        // The text "Sepia" becomes "Sepia.iFilter" and the number 3 becomes "3.iFilter".
        store(container, u"%1.iFilter"_s.arg(textOf(value)), StyleImageFilterID);
        return;
    }
}

// The common end of all routes: finds the entry by the full setting name, reads the value and
// hands both to apply. An unknown name is passed over without a log line, while a known one
// lacking a value is logged.
void translate(TypeIndex type, StyleAccess& container, const tinyxml2::XMLElement* setting, const QString& settingName)
{
    // Done before the lookup, so a lettering container gets this join style from any setting, even
    // one that is then skipped. A style without settings keeps its default join.
    if (type == SFX)
        container.setIntValue(1, StyleStrokeJoinStyle);
    const auto entry = translator(type).constFind(settingName);
    if (entry == translator(type).constEnd())
        return;
    const QVariant value = valueFromFirstChild(setting, settingName);
    if (!value.isValid()) {
        logFailure(u"Older stylesheet: setting %1 has no value; it is left out"_s.arg(settingName));
        return;
    }
    apply(container, *entry, value, settingName);
}

// A null element or a missing attribute reads as the empty string, so callers need no null check;
// as a setting name it matches no type and no table row.
QString nameAttribute(const tinyxml2::XMLElement* element)
{
    const char* name = element ? element->Attribute("name") : nullptr;
    return name ? QString::fromUtf8(name) : QString(u""_s);
}

// The type whose word the setting name begins with, tested in the dialect's order.
std::optional<TypeIndex> typeOfSetting(const QString& settingName)
{
    // Only the beginning is compared; the full name is checked later in translate. No type word is
    // the start of another, so at most one can match.
    for (int t = 0; t < TypeCount; ++t) {
        if (settingName.startsWith(QLatin1StringView(types()[size_t(t)].word)))
            return TypeIndex(t);
    }
    return std::nullopt;
}

// Adds one style that starts from the default for its class, then applies the element's settings
// over it in document order, the later of two for the same key winning. A null element still adds
// the style, with the default values alone.
void addStyleNamed(TypeIndex type, Stylesheet& stylesheet, const QString& name, const tinyxml2::XMLElement* element)
{
    const QString& className = types()[size_t(type)].className;
    const std::shared_ptr<StyleDef> style = Stylesheet::defaultStyleForType(className);
    style->setName(name);
    stylesheet.addStyle(style, className);
    if (!element)
        return;
    for (const tinyxml2::XMLElement* setting = element->FirstChildElement("setting"); setting;
         setting = setting->NextSiblingElement("setting"))
        translate(type, *style, setting, nameAttribute(setting));
}

// Looks at direct "style" children only. Styles that share a name are each passed to addStyle.
void addStyles(TypeIndex type, Stylesheet& stylesheet, const tinyxml2::XMLElement* element)
{
    if (!element)
        return;
    for (const tinyxml2::XMLElement* style = element->FirstChildElement("style"); style;
         style = style->NextSiblingElement("style"))
        addStyleNamed(type, stylesheet, nameAttribute(style), style);
}

} // namespace

// ---- The stylesheet ----

std::shared_ptr<Stylesheet> stylesheetFromXML(const tinyxml2::XMLElement* element)
{
    // Compares five characters, so "style", "styles" and "stylesheet" are all accepted as the
    // root; otherwise the result is null.
    if (!element || std::strncmp(element->Name(), "style", 5) != 0)
        return nullptr;
    // The six classes match those in types(), which lets updateDefaultStylesFromElement look up a
    // default style for each type word.
    const std::shared_ptr<Stylesheet> stylesheet = Stylesheet::defaultStylesheetForTypes(
        {u"Caption"_s, u"Panel"_s, u"Image"_s, u"Balloon"_s, u"Sheet"_s, u"Lettering"_s});
    updateDefaultStylesFromElement(*stylesheet, element);
    for (const tinyxml2::XMLElement* styles = element->FirstChildElement("styles"); styles;
         styles = styles->NextSiblingElement("styles")) {
        const QString word = nameAttribute(styles);
        for (int t = 0; t < TypeCount; ++t) {
            // A group's name must equal the type word in full, unlike the prefix test for
            // settings. A group with another name adds nothing.
            if (word == QLatin1StringView(types()[size_t(t)].word))
                addStyles(TypeIndex(t), *stylesheet, styles);
        }
    }
    return stylesheet;
}

// Each setting finds its own target from its name, so one list can mix types: "Bubble.FrameWidth"
// of 4 sets the stroke width of the "Balloon" default style to 2. A setting is passed over when
// its type is not recognised or the stylesheet has no default style for that class.
void updateDefaultStylesFromElement(Stylesheet& stylesheet, const tinyxml2::XMLElement* element)
{
    if (!element)
        return;
    for (const tinyxml2::XMLElement* setting = element->FirstChildElement("setting"); setting;
         setting = setting->NextSiblingElement("setting")) {
        const QString settingName = nameAttribute(setting);
        const std::optional<TypeIndex> type = typeOfSetting(settingName);
        if (!type)
            continue;
        if (const std::shared_ptr<StyleDef> style = stylesheet.styleWithName(StyleNameDefault, types()[size_t(*type)].className))
            translate(*type, *style, setting, settingName);
    }
}

// The public names follow the style classes, while the index follows the older words: Panel is
// Cell, Balloon is Bubble and Lettering is SFX.
void addPageStylesFromElement(Stylesheet& stylesheet, const tinyxml2::XMLElement* element) { addStyles(Page, stylesheet, element); }
void addPanelStylesFromElement(Stylesheet& stylesheet, const tinyxml2::XMLElement* element) { addStyles(Cell, stylesheet, element); }
void addCaptionStylesFromElement(Stylesheet& stylesheet, const tinyxml2::XMLElement* element) { addStyles(Caption, stylesheet, element); }
void addBalloonStylesFromElement(Stylesheet& stylesheet, const tinyxml2::XMLElement* element) { addStyles(Bubble, stylesheet, element); }
void addLetteringStylesFromElement(Stylesheet& stylesheet, const tinyxml2::XMLElement* element) { addStyles(SFX, stylesheet, element); }
void addImageStylesFromElement(Stylesheet& stylesheet, const tinyxml2::XMLElement* element) { addStyles(Image, stylesheet, element); }

// The caller supplies the name here, so a "name" attribute on the element is not read; the element
// may be null.
void addPageStyleNamed(Stylesheet& stylesheet, const QString& name, const tinyxml2::XMLElement* element)
{
    addStyleNamed(Page, stylesheet, name, element);
}

void addPanelStyleNamed(Stylesheet& stylesheet, const QString& name, const tinyxml2::XMLElement* element)
{
    addStyleNamed(Cell, stylesheet, name, element);
}

void addCaptionStyleNamed(Stylesheet& stylesheet, const QString& name, const tinyxml2::XMLElement* element)
{
    addStyleNamed(Caption, stylesheet, name, element);
}

void addBalloonStyleNamed(Stylesheet& stylesheet, const QString& name, const tinyxml2::XMLElement* element)
{
    addStyleNamed(Bubble, stylesheet, name, element);
}

void addLetteringStyleNamed(Stylesheet& stylesheet, const QString& name, const tinyxml2::XMLElement* element)
{
    addStyleNamed(SFX, stylesheet, name, element);
}

void addImageStyleNamed(Stylesheet& stylesheet, const QString& name, const tinyxml2::XMLElement* element)
{
    addStyleNamed(Image, stylesheet, name, element);
}

// ---- Translating one setting ----

void updatePageStyleContainer(StyleAccess& container, const tinyxml2::XMLElement* setting, const QString& settingName)
{
    translate(Page, container, setting, settingName);
}

// The caller gives the setting's full name, and it must carry this type's word: "Caption.Font"
// passed here finds no row and changes nothing.
void updatePanelStyleContainer(StyleAccess& container, const tinyxml2::XMLElement* setting, const QString& settingName)
{
    translate(Cell, container, setting, settingName);
}

void updateCaptionStyleContainer(StyleAccess& container, const tinyxml2::XMLElement* setting, const QString& settingName)
{
    translate(Caption, container, setting, settingName);
}

void updateBalloonStyleContainer(StyleAccess& container, const tinyxml2::XMLElement* setting, const QString& settingName)
{
    translate(Bubble, container, setting, settingName);
}

// Also sets the stroke join style, even when the setting name is unknown.
void updateLetteringStyleContainer(StyleAccess& container, const tinyxml2::XMLElement* setting, const QString& settingName)
{
    translate(SFX, container, setting, settingName);
}

void updateImageStyleContainer(StyleAccess& container, const tinyxml2::XMLElement* setting, const QString& settingName)
{
    translate(Image, container, setting, settingName);
}

// Only the first child is read; later siblings are ignored. A null setting or one without children
// gives nil, which translate logs as having no value.
QVariant valueFromFirstChild(const tinyxml2::XMLElement* setting, const QString&)
{
    return setting ? objectFromXMLNode(setting->FirstChild()) : QVariant();
}

// The numbers do not map in sequence: 2 gives "smartShape10", 3 gives "smartShape12" and 4 gives
// "smartShape11". Anything outside 1 to 6, negatives included, gives "smartShape0", so a shape
// name is always returned.
QString _mapOldStyleToNewShape(int oldStyle)
{
    int shape = 0;
    switch (oldStyle) {
    case 1: shape = 1; break;
    case 2: shape = 10; break;
    case 3: shape = 12; break;
    case 4: shape = 11; break;
    case 5: shape = 13; break;
    case 6: shape = 14; break;
    default: shape = 0; break;
    }
    return u"smartShape%1"_s.arg(shape);
}

} // namespace StylesheetXML
