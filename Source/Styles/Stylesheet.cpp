/*
 * Builds default styles from one table of built-in values and keeps a comic's styles as ordered
 * lists, one per type. The table also fixes the order of fragments and keys that the vocabulary
 * functions return. Changes to a list end in insertObject or removeObject: each checks its
 * arguments, registers the other as its undo step, changes the list between the will-change and
 * did-change calls, and tells the comic if one is set. Decoding fills the lists directly, so it
 * records no undo and announces no change. Neither path lets a null style into a list, and the
 * loops that call style->name() rely on that.
 */
#include "Styles/Stylesheet.h"

#include "Styles/DWGradient.h"
#include "Styles/ResourcesManager.h"
#include "Styles/StyleClassRegistry.h"
#include "Styles/StylesheetComic.h"

#include "Platform/Coding/ClassRegistry.h"
#include "Platform/Coding/Coder.h"
#include "Platform/Core/Log.h"
#include "Platform/Drawing/Color.h"
#include "Platform/Runtime/NotificationCenter.h"
#include "Platform/Runtime/UndoManager.h"

#include <QFont>
#include <QFontDatabase>
#include <QSet>

using namespace Qt::StringLiterals;

REGISTER_CODING_CLASS(Stylesheet);

namespace {

// The archive keys shared by encodeWithCoder and the decoding constructor. Changing one would
// leave the data in existing archives unread.
const QString kStylesKey = u"Styles"_s;
const QString kNameKey = u"Name"_s;
// The property name given to observers, which must match the Q_PROPERTY in the header. It differs
// from the archive key only in its first letter, so the two are easy to mix up.
const QString kStylesProperty = u"styles"_s;
// Tied to the four-digit padding in _generateStyleName: indexes 0 to 9999 are the ones that fit
// the width.
constexpr int kUserStyleNameCount = 10000;
constexpr float kDefaultFontSize = 13.0f;

// Decides which field of KeyDefault is read and which setter of the style stores the value. A new
// kind needs its own case in _setDefaultValuesInStyle, or its keys get no value.
enum class Kind { Boolean, Integer, Float, Colour, Font, Gradient, Resource };

// One key and its default. The key is held by reference and the resource type by pointer, so both
// must refer to strings that live as long as the table, not to temporaries.
struct KeyDefault
{
    const QString& key;
    Kind kind;
    double number = 0;             // booleans, integers, floats
    // A function rather than a colour, so the colour is made when a default is stored and not when
    // the table is built. It must be set for Kind::Colour, because it is called without a null
    // check.
    Color (*colour)() = nullptr;   // colours
    // Must be set for Kind::Resource, because it is dereferenced without a null check.
    const QString* resourceType = nullptr;
};

struct FragmentDefaults
{
    const QString& fragment;
    std::vector<KeyDefault> keys;
};

// Wraps the opaque black in a function without arguments, the form the table's colour field takes.
Color shadowColor()
{
    return Color::colorWithCalibratedRed(0, 0, 0, 1);
}

// Every key of every fragment with its built-in default, in the fixed order.
const std::vector<FragmentDefaults>& defaultsTable()
{
    // The fields are positional, so colour and resource rows carry a 0, and resource rows a
    // nullptr as well, just to reach their own field. Font and gradient rows hold no value, since
    // theirs is made at the moment of storing. Moving a row changes the order that
    // allStyleFragments or keysInFragment returns.
    static const std::vector<FragmentDefaults> table{
        {StyleFragmentFill,
         {{StyleFillEnabled, Kind::Boolean, 1},
          {StyleFillType, Kind::Integer, 0},
          {StyleFillColor, Kind::Colour, 0, &Color::whiteColor},
          {StyleFillGradient, Kind::Gradient},
          {StyleFillImageID, Kind::Resource, 0, nullptr, &kResourceTypeImage},
          {StyleFillImageMode, Kind::Integer, 0},
          {StyleFillImageTintOpacity, Kind::Float, 0.5}}},
        {StyleFragmentFont,
         {{StyleFontFont, Kind::Font},
          {StyleFontColor, Kind::Colour, 0, &Color::blackColor}}},
        {StyleFragmentText,
         {{StyleTextVerticalJustification, Kind::Integer, 1},
          {StyleTextHorizontalJustification, Kind::Integer, 1},
          {StyleTextMargin, Kind::Float, 0.0}}},
        {StyleFragmentShadow,
         {{StyleShadowEnabled, Kind::Boolean, 0},
          {StyleShadowColor, Kind::Colour, 0, &shadowColor},
          {StyleShadowOpacity, Kind::Float, 1.0},
          {StyleShadowBlurRadius, Kind::Float, 10.0},
          {StyleShadowXOffset, Kind::Float, 0.0},
          {StyleShadowYOffset, Kind::Float, 10.0}}},
        {StyleFragmentStroke,
         {{StyleStrokeEnabled, Kind::Boolean, 1},
          {StyleStrokeType, Kind::Integer, 0},
          {StyleStrokeBrushID, Kind::Resource, 0, nullptr, &kResourceTypeBrush},
          {StyleStrokeDashID, Kind::Resource, 0, nullptr, &kResourceTypeDash},
          {StyleStrokeBrushNoColor, Kind::Boolean, 1},
          {StyleStrokeBrushStart, Kind::Float, 0.0},
          {StyleStrokeColor, Kind::Colour, 0, &Color::blackColor},
          {StyleStrokeWidth, Kind::Float, 1.0},
          {StyleStrokeJoinStyle, Kind::Integer, 0},
          {StyleStrokeCapStyle, Kind::Integer, 0}}},
        {StyleFragmentThreeD,
         {{StyleThreeDEnabled, Kind::Boolean, 0},
          {StyleThreeDColor, Kind::Colour, 0, &Color::redColor},
          {StyleThreeDEdgesColor, Kind::Colour, 0, &Color::blackColor},
          {StyleThreeDShouldShade, Kind::Boolean, 1},
          {StyleThreeDShowEdges, Kind::Boolean, 1},
          {StyleThreeDXOffset, Kind::Float, 20.0},
          {StyleThreeDYOffset, Kind::Float, 20.0},
          {StyleThreeDLightAngle, Kind::Float, 120.0},
          {StyleThreeDPerspective, Kind::Float, 0.0},
          {StyleThreeDDepth, Kind::Float, 0.5}}},
        {StyleFragmentComposite,
         {{StyleCompositeEnabled, Kind::Boolean, 1},
          {StyleCompositeOpacity, Kind::Float, 1.0},
          {StyleCompositeMode, Kind::Integer, 0}}},
        {StyleFragmentReflection,
         {{StyleReflectionEnabled, Kind::Boolean, 0},
          {StyleReflectionOpacity, Kind::Float, 0.5},
          {StyleReflectionOffset, Kind::Integer, 10},
          {StyleReflectionLength, Kind::Float, 0.3}}},
        {StyleFragmentShape,
         {{StyleShapeID, Kind::Resource, 0, nullptr, &kResourceTypeShape},
          {StyleShapeHandleX, Kind::Float, 40.0},
          {StyleShapeHandleY, Kind::Float, 40.0},
          {StyleShapeInsetX, Kind::Float, 10.0},
          {StyleShapeInsetY, Kind::Float, 10.0},
          {StyleShapePointCount, Kind::Integer, 5},
          {StyleShapePointOffset, Kind::Float, 40.0}}},
        {StyleFragmentBalloon,
         {{StyleBalloonTailID, Kind::Resource, 0, nullptr, &kResourceTypeTail}}},
        {StyleFragmentImage,
         {{StyleImageEnabled, Kind::Boolean, 0},
          {StyleImageFilterID, Kind::Resource, 0, nullptr, &kResourceTypeFilter},
          {StyleImageInvert, Kind::Boolean, 0},
          {StyleImageColorize, Kind::Boolean, 0},
          {StyleImageColor, Kind::Colour, 0, &Color::blueColor},
          {StyleImageBrightness, Kind::Float, 0.0},
          {StyleImageContrast, Kind::Float, 1.0},
          {StyleImageSharpness, Kind::Float, 0.0},
          {StyleImageSaturation, Kind::Float, 1.0},
          {StyleImageExposure, Kind::Float, 0.5}}},
        {StyleFragmentLettering,
         {{StyleLetteringJoined, Kind::Boolean, 1},
          {StyleLetteringSpacing, Kind::Float, 0.0},
          {StyleLetteringBaseline, Kind::Float, 0.0},
          {StyleLetteringOutlineCount, Kind::Integer, 2},
          {StyleLetteringOutlineAltColor, Kind::Colour, 0, &Color::redColor}}},
    };
    return table;
}

const FragmentDefaults* defaultsOfFragment(const QString& fragment)
{
    // A linear search is enough for a table this short. The returned pointer stays valid because
    // the table is a static that is not changed after it is built.
    for (const FragmentDefaults& entry : defaultsTable()) {
        if (entry.fragment == fragment)
            return &entry;
    }
    return nullptr;
}

QFont defaultFont()
{
    // Only the size is fixed. The family comes from the system's general font, so the default can
    // differ from one machine to another.
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(kDefaultFontSize);
    return font;
}

}  // namespace

// ---- The vocabulary ----

const QStringList& Stylesheet::allStyleFragments()
{
    // Built from the table on the first call and then shared, so a fragment added to the table
    // appears here without further work.
    static const QStringList fragments = [] {
        QStringList list;
        for (const FragmentDefaults& entry : defaultsTable())
            list.append(entry.fragment);
        return list;
    }();
    return fragments;
}

QStringList Stylesheet::keysInFragment(const QString& fragment)
{
    QStringList keys;
    if (const FragmentDefaults* entry = defaultsOfFragment(fragment)) {
        keys.reserve(qsizetype(entry->keys.size()));
        for (const KeyDefault& key : entry->keys)
            keys.append(key.key);
    }
    return keys;
}

QString Stylesheet::fragmentOfKey(const QString& key)
{
    // The search stops at the first separator, so "balloon_tailID" gives "balloon", and any later
    // separator stays in the part that is cut off. A key that begins with the separator gives an
    // empty string.
    const qsizetype separator = key.indexOf(StyleFragmentSeparator);
    return separator < 0 ? key : key.left(separator);
}

// Overwrites whatever the style already holds under the fragment's keys, so it has to run before
// any adjustment that should last.
void Stylesheet::_setDefaultValuesInStyle(StyleDef& style, const QString& fragment)
{
    const FragmentDefaults* entry = defaultsOfFragment(fragment);
    if (!entry)
        return;
    for (const KeyDefault& key : entry->keys) {
        switch (key.kind) {
        case Kind::Boolean:
            style.setBoolValue(key.number != 0, key.key);
            break;
        case Kind::Integer:
            style.setIntValue(int(key.number), key.key);
            break;
        case Kind::Float:
            style.setFloatValue(float(key.number), key.key);
            break;
        case Kind::Colour:
            style.setValueForKey(QVariant::fromValue(key.colour()), key.key);
            break;
        case Kind::Font:
            style.setValueForKey(QVariant::fromValue(defaultFont()), key.key);
            break;
        case Kind::Gradient:
            // Each style gets a gradient object of its own. With a shared one, editing the
            // gradient of one style would show in the others.
            style.setValueForKey(variantFromObject(std::make_shared<DWGradient>()), key.key);
            break;
        case Kind::Resource: {
            // Asked each time: the registry's default may change while the program runs.
            const QString uuid = ResourcesManager::sharedResourcesManager().defaultResourceOfType(*key.resourceType);
            // When there is no default resource, an invalid variant is passed instead of a string.
            // Code that tests for the string type, as isUsingImage does, then passes over it.
            style.setValueForKey(uuid.isNull() ? QVariant() : QVariant(uuid), key.key);
            break;
        }
        }
    }
    const QStringList present = style.keys();
    for (const KeyDefault& key : entry->keys) {
        if (!present.contains(key.key))
            logFailure(u"Missing default value for key %1 of style fragment %2"_s.arg(key.key, fragment));
    }
}

std::shared_ptr<StyleDef> Stylesheet::defaultStyleForType(const QString& type)
{
    auto style = std::make_shared<StyleDef>();
    style->setName(StyleNameDefault);
    const std::optional<StyleClassHooks> hooks = StyleClassRegistry::hooksForType(type);
    if (!hooks) {
        logFailure(u"Stylesheet: no element class \"%1\" takes part in styles; its default style is empty"_s.arg(type));
        return style;
    }
    // Both hooks are optional, so each is tested before it is called.
    if (hooks->requiredStyleFragments) {
        for (const QString& fragment : hooks->requiredStyleFragments())
            _setDefaultValuesInStyle(*style, fragment);
    }
    // Runs after the fragments are filled, so the class's values replace the built-in ones. In the
    // opposite order the built-in values would win.
    if (hooks->adjustDefaultValuesInStyle)
        hooks->adjustDefaultValuesInStyle(*style);
    return style;
}

std::shared_ptr<Stylesheet> Stylesheet::defaultStylesheetForTypes(const QStringList& types)
{
    auto stylesheet = std::make_shared<Stylesheet>();
    // A type that is listed twice ends up with two default styles, because addStyle appends
    // without looking for an existing one. No comic is set yet, so nothing reaches an undo stack.
    for (const QString& type : types)
        stylesheet->addStyle(defaultStyleForType(type), type);
    return stylesheet;
}

bool Stylesheet::_fragmentIsCommonToObjects(const QString& fragment, const std::vector<StyleAccess*>& objects)
{
    for (const StyleAccess* object : objects) {
        // A null object counts as holding nothing, so a single null makes the answer false for
        // every fragment.
        if (!object || !object->styleFragments().contains(fragment))
            return false;
    }
    return true;
}

QStringList Stylesheet::commonFragmentsForObjects(const std::vector<StyleAccess*>& objects)
{
    if (objects.empty() || !objects.front())
        return {};
    StyleAccess* first = objects.front();
    std::vector<StyleAccess*> others;
    // Objects are compared by address, so repeats of the first one are skipped. If the first holds
    // fill, stroke and text and another holds text and fill, the result is fill and text. A lone
    // object shares all its own fragments.
    for (StyleAccess* object : objects) {
        if (object != first)
            others.push_back(object);
    }
    QStringList common;
    for (const QString& fragment : first->styleFragments()) {
        if (_fragmentIsCommonToObjects(fragment, others))
            common.append(fragment);
    }
    return common;
}

// ---- A comic's stylesheet ----

Stylesheet::Stylesheet() = default;

Stylesheet::Stylesheet(Coder& coder)
    : Object(coder)
{
    const QVariantMap styles = coder.decodeMapForKey(kStylesKey);
    for (auto it = styles.constBegin(); it != styles.constEnd(); ++it) {
        // Tests the exact type, because toList() does not report a mismatch: it can return an
        // empty list, and the loss would go unlogged.
        if (it->metaType() != QMetaType::fromType<QVariantList>()) {
            logFailure(u"Stylesheet: the styles of type \"%1\" are not a list; they are dropped"_s.arg(it.key()));
            continue;
        }
        StyleList list;
        int dropped = 0;
        for (const QVariant& item : it->toList()) {
            if (std::shared_ptr<StyleDef> style = styleFromVariant(item))
                list.push_back(std::move(style));
            else
                ++dropped;
        }
        // Dropped entries are counted first, so a damaged list logs one line per type and not one
        // per entry.
        if (dropped > 0)
            logFailure(u"Stylesheet: %1 entries of the styles of type \"%2\" are not styles; they are dropped"_s
                           .arg(QString::number(dropped), it.key()));
        // The type is kept even if all its entries were dropped. stylesForType then returns an
        // empty list for it, not nullptr.
        _styles.insert(it.key(), std::move(list));
    }
    _name = coder.decodeStringForKey(kNameKey);
}

Stylesheet::~Stylesheet()
{
    clean();
}

void Stylesheet::encodeWithCoder(Coder& coder) const
{
    Object::encodeWithCoder(coder);
    QVariantMap styles;
    // Types with empty lists are written too, so they survive a round trip. The comic pointer is
    // not archived.
    for (auto it = _styles.constBegin(); it != _styles.constEnd(); ++it) {
        QVariantList list;
        list.reserve(qsizetype(it->size()));
        for (const auto& style : *it)
            list.append(variantFromObject(style));
        styles.insert(it.key(), list);
    }
    coder.encodeValue(QVariant(styles), kStylesKey);
    coder.encodeString(_name, kNameKey);
}

QString Stylesheet::description() const
{
    return Object::description() + u" %1 types"_s.arg(_styles.size());
}

void Stylesheet::clean()
{
    // The destructor calls this as well, so the flag keeps an earlier explicit call from being
    // repeated.
    if (_clean)
        return;
    _clean = true;
    NotificationCenter::defaultCenter().removeObserver(this);
}

void Stylesheet::setName(const QString& name)
{
    // Lives until the function returns, so the assignment falls between its construction and its
    // destruction. Unlike changes to the styles, a new name registers no undo step.
    PropertyChange change(this, u"name"_s);
    _name = name;
}

const StyleList* Stylesheet::stylesForType(const QString& type) const
{
    auto it = _styles.constFind(type);
    // Points into _styles, so a caller must not keep it across an insertion or removal. An empty
    // list still gives a non-null pointer.
    return it == _styles.constEnd() ? nullptr : &*it;
}

std::shared_ptr<StyleDef> Stylesheet::styleWithName(const QString& name, const QString& type) const
{
    if (const StyleList* list = stylesForType(type)) {
        // Nothing in this class forces names to be unique within a type, so with duplicates the
        // earlier style wins.
        for (const auto& style : *list) {
            if (style->name() == name)
                return style;
        }
    }
    return nullptr;
}

bool Stylesheet::isUsingImage(const QString& imageUUID) const
{
    for (const StyleList& list : _styles) {
        for (const auto& style : list) {
            const QVariant value = style->valueForUndefinedKey(StyleFillImageID);
            // The type is tested first, so that an unset value or one of another type is not
            // converted to a string and compared.
            if (value.metaType() == QMetaType::fromType<QString>() && value.toString() == imageUUID)
                return true;
        }
    }
    return false;
}

bool Stylesheet::_hasStyleNamed(const QString& name) const
{
    for (const StyleList& list : _styles) {
        for (const auto& style : list) {
            if (style->name() == name)
                return true;
        }
    }
    return false;
}

QString Stylesheet::_generateStyleName() const
{
    // Names are collected across all types in one pass, which avoids walking every style again for
    // each candidate.
    QSet<QString> taken;
    for (const StyleList& list : _styles) {
        for (const auto& style : list)
            taken.insert(style->name());
    }
    for (int i = 0; i < kUserStyleNameCount; ++i) {
        // Pads to four digits, so 7 gives "UserStyle0007". Gaps are filled: with 0000 and 0002
        // taken, the result is "UserStyle0001".
        const QString name = u"UserStyle%1"_s.arg(i, 4, 10, QLatin1Char('0'));
        if (!taken.contains(name))
            return name;
    }
    return QString();
}

std::shared_ptr<StyleDef> Stylesheet::newUserDefinedStyle() const
{
    // The name is not reserved. Two calls without adding the first style in between return two
    // styles with the same name.
    const QString name = _generateStyleName();
    if (name.isNull()) {
        logFailure(u"Stylesheet: every user style name is taken; no new style is made"_s);
        return nullptr;
    }
    auto style = std::make_shared<StyleDef>();
    style->setName(name);
    return style;
}

void Stylesheet::addStyle(const std::shared_ptr<StyleDef>& style, const QString& type)
{
    if (!style) {
        logFailure(u"Stylesheet: no style to add to the type \"%1\""_s.arg(type));
        return;
    }
    auto it = _styles.find(type);
    if (it == _styles.end())
        it = _styles.insert(type, StyleList());
    // The current size is the append position: with three styles the index is 3, the highest that
    // insertObject accepts.
    insertObject(style, type, int(it->size()));
}

void Stylesheet::removeStyle(const std::shared_ptr<StyleDef>& style, const QString& type)
{
    if (const StyleList* list = stylesForType(type)) {
        for (size_t i = 0; i < list->size(); ++i) {
            // Compares pointers, so an equal style or one with the same name does not match. If
            // the same style is listed twice, only its first entry goes.
            if ((*list)[i] == style) {
                removeObject(style, type, int(i));
                return;
            }
        }
    }
    logFailure(u"Stylesheet: %1 is not a style of the type \"%2\"; nothing is removed"_s
                   .arg(style ? style->description() : u"nil"_s, type));
}

void Stylesheet::insertObject(const std::shared_ptr<StyleDef>& style, const QString& type, int index)
{
    auto it = _styles.find(type);
    // A type without a list counts as empty, so 0 is the only index accepted for it.
    const int count = it == _styles.end() ? 0 : int(it->size());
    if (!style || index < 0 || index > count) {
        logFailure(u"Stylesheet: cannot insert %1 at index %2 of the %3 styles of the type \"%4\""_s
                       .arg(style ? u"a style"_s : u"no style"_s, QString::number(index), QString::number(count), type));
        return;
    }
    // The closure holds its own reference to the style, which keeps it alive on the undo stack.
    // Undoing runs removeObject, which registers an insertion in turn.
    _registerUndo([style, type, index](Stylesheet& stylesheet) { stylesheet.removeObject(style, type, index); });
    willChangeValueForKey(kStylesProperty);
    if (it == _styles.end())
        it = _styles.insert(type, StyleList());
    it->insert(it->begin() + index, style);
    // The list already contains the style here, and observers have not yet been told that the
    // change is complete.
    if (_comic)
        _comic->stylesheetDidAddStyle(style);
    didChangeValueForKey(kStylesProperty);
}

void Stylesheet::removeObject(const std::shared_ptr<StyleDef>& style, const QString& type, int index)
{
    auto it = _styles.find(type);
    // The slot must hold this very style. An inverse whose index no longer fits the list therefore
    // logs a line and does not remove a different style.
    if (it == _styles.end() || index < 0 || index >= int(it->size()) || (*it)[size_t(index)] != style) {
        logFailure(u"Stylesheet: index %1 of the styles of the type \"%2\" does not hold %3; nothing is removed"_s
                       .arg(QString::number(index), type, style ? style->description() : u"nil"_s));
        return;
    }
    _registerUndo([style, type, index](Stylesheet& stylesheet) { stylesheet.insertObject(style, type, index); });
    willChangeValueForKey(kStylesProperty);
    // The type stays in the map when its last style goes, so the number of types in description()
    // does not drop.
    it->erase(it->begin() + index);
    if (_comic)
        _comic->stylesheetDidRemoveStyle(style);
    didChangeValueForKey(kStylesProperty);
}

void Stylesheet::_registerUndo(std::function<void(Stylesheet&)> inverse)
{
    if (!_comic)
        return;
    UndoManager* undoManager = _comic->prepareUndoWithInvocationTarget(this);
    if (!undoManager)
        return;
    // The undo stack may outlive the stylesheet: an inverse of a stylesheet that is gone does
    // nothing.
    std::weak_ptr<Object> weak = weak_from_this();
    // lock() yields an Object, while the inverse needs a Stylesheet, hence the raw pointer. It is
    // dereferenced only while self keeps the object alive. A stylesheet not owned by a shared_ptr
    // has an empty weak pointer, so its inverses do nothing.
    Stylesheet* raw = this;
    undoManager->registerUndo(this, [weak, raw, inverse = std::move(inverse)] {
        if (std::shared_ptr<Object> self = weak.lock())
            inverse(*raw);
    });
}
