/*
 * Keeps a model object's frame, base style and own style overrides, and turns changes of them into
 * key-value notices, a new redraw rectangle and stale image caches. Style reads end in
 * _styleValueForKey, where an override wins over the base style; writes enter through
 * setValueForKey, which brackets the store with content notices. A change inside the shared style
 * arrives as a pair of notifications and is passed on for keys that are not overridden. Other
 * threads may read while drawing, so _stateMutex guards the frame, style, overrides, redraw
 * rectangle and outline, and is released before observers or style code run.
 */
#include "Model/StyledObject.h"

#include "Foundation/Object+DWAdditions.h"
#include "Model/Comic.h"
#include "Platform/Coding/Coder.h"
#include "Platform/Coding/KeyedArchiver.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/Numbers.h"
#include "Platform/Core/VariantTypes.h"
#include "Platform/Geometry/AffineTransform.h"
#include "Platform/Threads/DelayedPerform.h"
#include "Platform/Threads/MainThread.h"
#include "Styles/StyleClassRegistry.h"
#include "Styles/StyleDef.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QSet>

#include <algorithm>
#include <limits>
#include <optional>

using namespace Qt::StringLiterals;

// A fragment name followed by this suffix is a derived key: "shadow" gives
// "shadowFragmentOverridden". _styleValueForKey computes its answer from the overrides and stores
// nothing under it.
const QString kFragmentOverriddenSuffix = u"FragmentOverridden"_s;

namespace {

// These strings are the archive format: encodeWithCoder writes them and the decoding constructor
// reads them. Renaming one leaves that value unread in archives already saved, and a change on one
// side alone breaks copy() too.
const QString FrameCodingKey = u"_frame"_s;
const QString StyleCodingKey = u"_style"_s;
const QString StyleOverridesCodingKey = u"_styleOverrides"_s;

const QString ThumbnailKey = u"thumbnail"_s;
const QString FrameKey = u"frame"_s;
// Names under which delayed calls are queued for an object. performOncePerPass is given the name
// with the object, so repeated content changes share one _delayedDidChange.
const QString DelayedDidChangeAction = u"_delayedDidChange"_s;
const QString RecalcRedrawRectAction = u"recalcRedrawRect"_s;

// Keys whose writes move the object, touch caches or derived flags, but leave its look alone.
bool changesNoContent(const QString& key)
{
    // "frame" is absent on purpose: setValueForKey compares sizes for it, because a resize changes
    // the content and a move does not.
    static const QSet<QString> keys{u"frameOrigin"_s, u"redrawRect"_s, u"userCenterX"_s, u"userCenterY"_s,
                                    u"angle"_s, u"frameContentsCache"_s, u"imageToReflect"_s, u"thumbnail"_s,
                                    u"styleOverridden"_s};
    return keys.contains(key) || key.endsWith(kFragmentOverriddenSuffix);
}

// Gives nothing for text, an invalid value or another non-number, so the callers choose their own
// fallback, which is zero in all three typed readers.
std::optional<double> numberOf(const QVariant& value)
{
    // The types style values are stored as, read without a conversion through the meta-type.
    switch (value.typeId()) {
    case QMetaType::Float:
        return double(*static_cast<const float*>(value.constData()));
    case QMetaType::Double:
        return *static_cast<const double*>(value.constData());
    case QMetaType::Int:
        return double(*static_cast<const int*>(value.constData()));
    case QMetaType::Bool:
        return *static_cast<const bool*>(value.constData()) ? 1.0 : 0.0;
    default:
        break;
    }
    // Remaining numeric types, such as a 64-bit integer, take the slower conversion. Testing the
    // type first keeps a string like "12" from being read as a number.
    const QMetaType type = value.metaType();
    if (isIntegerType(type) || isFloatingType(type) || isBooleanType(type))
        return value.toDouble();
    return std::nullopt;
}

QString fragmentOverriddenKey(const QString& fragment)
{
    return fragment + kFragmentOverriddenSuffix;
}

// The notification center gets the sender as a QObject pointer, and converting a StyleDef pointer
// may shift the address. Registration, removal and the comparisons in the handlers all go through
// this cast so that they agree.
const QObject* asSender(const std::shared_ptr<StyleDef>& style)
{
    return static_cast<const QObject*>(style.get());
}

// An observer need not be an Object; one that is not is described by its address in hexadecimal.
QString describeObserver(KeyValueObserver* observer)
{
    if (auto* object = dynamic_cast<Object*>(observer))
        return object->description();
    return u"observer [0x%1]"_s.arg(quintptr(observer), 0, 16);
}

}  // namespace

// ============================================================================================
// Class operations
// ============================================================================================

bool StyledObject::shouldObserve(const QString& key)
{
    // Built once per process: derived values, caches and what is announced otherwise.
    static const QSet<QString> excluded{
        u"drawLock"_s,       u"elements"_s,        u"frameContentsCache"_s, u"imageToReflect"_s,
        u"thumbnail"_s,      u"cachedImageScale"_s, u"width"_s,             u"height"_s,
        u"frameOrigin"_s,    u"userCenterX"_s,     u"userCenterY"_s,        u"redrawRect"_s,
        u"parts"_s,          u"cachedOutlinePath"_s, u"cachedOutlinePathOrigin"_s,
        u"cachedRepresentation"_s, u"styleOverridden"_s};
    // A key not listed counts as observed, so a new cache or derived property has to be added to
    // the set above to stay out.
    return !excluded.contains(key);
}

QStringList StyledObject::requiredStyleFragments()
{
    return {};
}

// Does nothing here: the style is taken with the defaults it came with.
void StyledObject::adjustDefaultValuesInStyle(StyleDef&) {}

// The page size is ignored here, so the answer is the browser size of 100 by 75.
Size StyledObject::preferedSizeForPageSize(Size)
{
    return preferedSizeForBrowser();
}

Size StyledObject::preferedSizeForBrowser()
{
    return Size(100, 75);
}

void StyledObject::drawPlaceholderInRect(QPainter& painter, const Rect& rect)
{
    // The inset leaves a margin of 2 on each side: a 100 by 75 rectangle gives a box of 96 by 71,
    // and the stroke, reaching half a unit beyond its edge, still stays inside the given
    // rectangle.
    const QRectF box = InsetRect(rect, 2, 2).toQRectF();
    QPainterPath path;
    path.addRoundedRect(box, 2, 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, QColor::fromRgbF(0.5f, 0.5f, 0.5f, 1.0f));
    QPen pen(Qt::white, 1.0);
    pen.setDashPattern({3.0, 3.0});  // in units of the line width, which is 1
    pen.setDashOffset(0);
    painter.strokePath(path, pen);
    painter.restore();
}

// ============================================================================================
// Construction and teardown
// ============================================================================================

StyledObject::StyledObject() = default;

// The redraw rectangle is not set here. When the comic wants notices it is worked out by the
// delayed call, after the derived constructors have run; until then redrawRect() gives its initial
// value.
StyledObject::StyledObject(Comic* comic, const Rect& frame, const std::shared_ptr<StyleDef>& style,
                           const QString& scriptingKey)
{
    (void)scriptingKey;  // the comic link decides the key
    _frame = frame;
    _style = style;
    setComic(comic);
    setupForScriptingWithContainer(comic, this->scriptingKey());
    _cachedImageScale = 1.0f;
    // Without a comic that wants all changes the object does not listen to its style, so later
    // edits of the style reach it through reads but raise no notices from it.
    if (comic && comic->shouldNotifyAllChanges()) {
        _registerForStyleNotifications(style);
        DelayedPerform::performAfterDelay(static_cast<QObject*>(this), RecalcRedrawRectAction, QVariant(), 0.1,
                                          [this] { recalcRedrawRect(); });
    }
}

// Rebuilds the state that encodeWithCoder wrote. The fields are set directly, without locks or
// change notices, because no observer or other thread can know the object yet.
StyledObject::StyledObject(Coder& coder) : ScriptableObject(coder)
{
    _frame = coder.decodeRectForKey(FrameCodingKey);
    _style = coder.decodeObjectOfClassForKey<StyleDef>(StyleCodingKey);
    QVariantMap overrides = coder.decodeMapForKey(StyleOverridesCodingKey);
    for (auto it = overrides.begin(); it != overrides.end();) {
        // setValueForUndefinedKey refuses keys without a fragment, so archived ones are dropped
        // too. A key with its separator at index 0 goes the same way; erase() returns the next
        // entry, which is why the loop advances only in the other branch.
        if (_fragmentNameForKey(it.key()).isEmpty())
            it = overrides.erase(it);
        else
            ++it;
    }
    _styleOverrides = overrides;
    _styleOverridden = !_styleOverrides.isEmpty();
    _cachedImageScale = 1.0f;
    // Unlike the other constructor this registers without asking a comic, as none has been passed
    // in. A null style is accepted and registers nothing.
    _registerForStyleNotifications(_style);
    // A provisional value without the shadow. The next recalcRedrawRect() widens it if the style
    // calls for that.
    _redrawRect = _frame;
}

StyledObject::~StyledObject()
{
    // Also when the object was never cleaned: nothing may call back into it. No virtual calls.
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.removeObserver(this);
    // These registrations were made in the observers' names, so removing this object as an
    // observer does not reach them. Their tokens are the way to take them out; a token of 0 means
    // there was none.
    for (const auto& registrations : std::as_const(_propertyObservers))
        for (const PropertyObserverRegistration& registration : registrations)
            if (registration.token)
                center.removeObserver(registration.token);
    DelayedPerform::cancelPreviousPerformRequests(static_cast<const QObject*>(this));
}

// Detaches the object from timers, style notifications and its comic while others may still hold
// it. Later calls return at once. Property observers stay registered until removePropertyObserver
// or the destructor drops them.
void StyledObject::clean()
{
    if (_clean)
        return;
    // Delayed calls go first, so no queued _delayedDidChange or recalcRedrawRect is left to run on
    // an object that has been cleaned.
    DelayedPerform::cancelPreviousPerformRequests(static_cast<const QObject*>(this));
    NotificationCenter::defaultCenter().removeObserver(this);
    setComic(nullptr);
    _clean = true;
}

// Reads through the accessors, each of which copies under the lock. The three values are therefore
// separate snapshots, and a change on another thread between them can mix old and new.
void StyledObject::encodeWithCoder(Coder& coder) const
{
    ScriptableObject::encodeWithCoder(coder);
    coder.encodeRect(frame(), FrameCodingKey);
    coder.encodeObject(style(), StyleCodingKey);
    coder.encodeValue(styleOverrides(), StyleOverridesCodingKey);
}

// The copy is made by a round trip through an archive. A new field must be handled both in
// encodeWithCoder and in the decoding constructor, or the copy silently loses it; the thumbnail
// and outline caches start empty.
std::shared_ptr<StyledObject> StyledObject::copy() const
{
    return copyObjectByArchiving(*this);
}

QString StyledObject::description() const
{
    return u"%1 [0x%2]: frame = %3"_s.arg(className()).arg(quintptr(this), 0, 16).arg(StringFromRect(frame()));
}

// ============================================================================================
// Style and overrides
// ============================================================================================

std::shared_ptr<StyleDef> StyledObject::style() const
{
    std::lock_guard lock(_stateMutex);
    return _style;
}

// Replaces the style and drops the object's own values, even when the style is the one it already
// has. setBaseStyle is the variant that keeps the overrides.
void StyledObject::setStyle(const std::shared_ptr<StyleDef>& style)
{
    if (style != this->style()) {
        PropertyChange change(this, u"style"_s);
        // "style" and "baseStyle" name the same stored pointer. The change object covers one name,
        // so the other is announced by hand, around the store.
        willChangeValueForKey(u"baseStyle"_s);
        _updateStyle(style);
        didChangeValueForKey(u"baseStyle"_s);
    }
    // Undo and redo put the style back only: the overrides this dropped come back by a step
    // of their own.
    if (!_isUndoing())
        setStyleOverrides(QVariantMap());
}

// Swaps the style beneath the overrides: a key with an own value keeps it, and the other keys show
// the new style's values.
void StyledObject::setBaseStyle(const std::shared_ptr<StyleDef>& style)
{
    if (style == this->style())
        return;
    PropertyChange change(this, u"baseStyle"_s);
    willChangeValueForKey(u"style"_s);
    _updateStyle(style);
    didChangeValueForKey(u"style"_s);
}

// Shared by setStyle and setBaseStyle. The order matters: stop listening to the old style,
// announce, store, announce again, then listen to the new one, and compute the redraw rectangle
// last, because its shadow is read from the new style.
void StyledObject::_updateStyle(const std::shared_ptr<StyleDef>& newStyle)
{
    StyledObjectDrawLock drawing(*this);
    const std::shared_ptr<StyleDef> oldStyle = style();
    if (oldStyle == newStyle)
        return;
    // Without this, edits of the old style would go on calling the handlers here, and returning to
    // that style later would register them a second time.
    if (oldStyle)
        NotificationCenter::defaultCenter().removeObserver(this, QString(), asSender(oldStyle));
    // The announced keys are the new style's. The list is taken once and used for both loops, so
    // each will-change has its did-change.
    const QStringList keys = newStyle ? newStyle->keys() : QStringList();
    for (const QString& key : keys)
        willChangeValueForKey(key);
    {
        std::lock_guard lock(_stateMutex);
        _style = newStyle;
    }
    // Comes before the did-change notices because observers read the values again in reply. An
    // open StyleReadScope drops what it remembers when the generation moves, and would otherwise
    // hand them the old style's values.
    noteStyleValuesChanged();
    for (const QString& key : keys)
        didChangeValueForKey(key);
    _registerForStyleNotifications(newStyle);
    _movePropertyObserversToStyle(newStyle);
    recalcRedrawRect();
}

// Moves each property observer to the new style in two ways: keys it does not watch yet are added,
// and its direct notification is re-registered with the new style as sender.
void StyledObject::_movePropertyObserversToStyle(const std::shared_ptr<StyleDef>& style)
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    const QStringList keys = style ? style->keys() : QStringList();
    for (auto it = _propertyObservers.begin(); it != _propertyObservers.end(); ++it) {
        KeyValueObserver* observer = it.key();
        for (PropertyObserverRegistration& registration : *it) {
            // Keys the old style had stay observed: they still answer (from overrides or nil).
            for (const QString& key : keys)
                if (!registration.styleKeys.contains(key)) {
                    addObserver(observer, key, registration.options, registration.context);
                    registration.styleKeys.insert(key);
                }
            if (registration.token)
                center.removeObserver(registration.token);
            // Cleared first so that a null style, or an observer that is not a
            // StylePropertyObserver, ends with no token instead of one already removed.
            registration.token = 0;
            auto* receiver = dynamic_cast<StylePropertyObserver*>(observer);
            if (style && receiver)
                registration.token = center.addObserver(
                    observer, StyleValueChangedNotification, asSender(style),
                    [receiver](const Notification& notification) { receiver->stylePropertyChanged(notification); });
        }
    }
}

// The two handlers work as a pair around an edit of the style. Registering the same style again
// without removing it first would run both twice.
void StyledObject::_registerForStyleNotifications(const std::shared_ptr<StyleDef>& style)
{
    if (!style)
        return;
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(this, StyleValueWillChangeNotification, asSender(style),
                       [this](const Notification& notification) { stylePropertyWillChange(notification); });
    center.addObserver(this, StyleValueChangedNotification, asSender(style),
                       [this](const Notification& notification) { stylePropertyChanged(notification); });
}

void StyledObject::revertStyle()
{
    setStyleOverrides(QVariantMap());
}

QVariantMap StyledObject::styleOverrides() const
{
    std::lock_guard lock(_stateMutex);
    return _styleOverrides;
}

// Replaces the whole set at once; an empty map reverts to the pure style. New keys are given to
// the property observers before any will-change, so that those observers hear the complete pair.
void StyledObject::setStyleOverrides(const QVariantMap& overrides)
{
    StyledObjectDrawLock drawing(*this);
    // Observers of the fragment-overridden keys hear this through their dependency on
    // "styleOverrides".
    for (auto it = overrides.keyBegin(); it != overrides.keyEnd(); ++it)
        _observeStyleKeyForPropertyObservers(*it);
    PropertyChange change(this, u"styleOverrides"_s);
    // Old and new keys are both announced, since a key leaving the map changes its value as much
    // as one entering. From {a, b} to {b, c} the will-changes are a, b, b, c and the did-changes
    // b, c, a, b: b is heard twice, but in balance.
    const QVariantMap old = styleOverrides();
    for (auto it = old.keyBegin(); it != old.keyEnd(); ++it)
        willChangeValueForKey(*it);
    for (auto it = overrides.keyBegin(); it != overrides.keyEnd(); ++it)
        willChangeValueForKey(*it);
    {
        std::lock_guard lock(_stateMutex);
        _styleOverrides = overrides;
    }
    noteStyleValuesChanged();
    setStyleOverridden(!overrides.isEmpty());
    for (auto it = overrides.keyBegin(); it != overrides.keyEnd(); ++it)
        didChangeValueForKey(*it);
    for (auto it = old.keyBegin(); it != old.keyEnd(); ++it)
        didChangeValueForKey(*it);
}

// Callers pass the result of a test they made on the map. The flag is separate state, so code that
// writes _styleOverrides must also bring it up to date.
void StyledObject::setStyleOverridden(bool overridden)
{
    PropertyChange change(this, u"styleOverridden"_s);
    _styleOverridden = overridden;
}

// Scans key names by prefix: "shadow" is overridden as soon as one own key begins with it. With no
// overrides the answer is false, whatever the fragment.
bool StyledObject::styleOverriddenForFragment(const QString& fragment) const
{
    std::lock_guard lock(_stateMutex);
    for (auto it = _styleOverrides.keyBegin(); it != _styleOverrides.keyEnd(); ++it)
        if (it->startsWith(fragment))
            return true;
    return false;
}

QStringList StyledObject::styleOverridesForFragment(const QString& fragment) const
{
    std::lock_guard lock(_stateMutex);
    // A null fragment asks for all overridden keys; any other one filters by prefix as
    // styleOverriddenForFragment does.
    if (fragment.isNull())
        return _styleOverrides.keys();
    QStringList keys;
    for (auto it = _styleOverrides.keyBegin(); it != _styleOverrides.keyEnd(); ++it)
        if (it->startsWith(fragment))
            keys << *it;
    return keys;
}

QStringList StyledObject::styleFragments() const
{
    const std::shared_ptr<StyleDef> base = style();
    return base ? base->styleFragments() : QStringList();
}

// Lists the base style's keys alone. Own values for keys that the style lacks are found in
// styleOverrides(), so code that needs both must join them, as addPropertyObserver does.
QStringList StyledObject::styleKeys() const
{
    const std::shared_ptr<StyleDef> base = style();
    return base ? base->keys() : QStringList();
}

bool StyledObject::hasStyleKey(const QString& key) const
{
    const std::shared_ptr<StyleDef> base = style();
    return base && base->hasKey(key);
}

bool StyledObject::isKeyOverridden(const QString& key) const
{
    std::lock_guard lock(_stateMutex);
    return _styleOverrides.contains(key);
}

// Returns the text before the first separator, or a null string when there is none. Much depends
// on this test: a name without a fragment is not accepted as a style key.
QString StyledObject::_fragmentNameForKey(const QString& key) const
{
    // An empty text before the separator ("_frame") names no fragment either.
    const qsizetype separator = key.indexOf(StyleFragmentSeparator);
    if (separator <= 0)
        return QString();
    return key.left(separator);
}

// ============================================================================================
// Key-value coding of style values
// ============================================================================================

namespace {
// Per thread, so a scope opened by one renderer is not seen by another and the remembered values
// need no lock.
thread_local StyledObject::StyleReadScope* tInnermostStyleReadScope = nullptr;
}

// Opens a stretch in which repeated reads of this object's style values are answered from memory.
// Scopes form a chain through _outer, so scopes for different objects can be nested.
StyledObject::StyleReadScope::StyleReadScope(const StyledObject& object)
    : _object(&object), _outer(tInnermostStyleReadScope), _generation(styleValuesGeneration())
{
    tInnermostStyleReadScope = this;
}

StyledObject::StyleReadScope::~StyleReadScope()
{
    // Restoring the outer scope is right only if scopes close in reverse order on the thread that
    // opened them, so they belong on the stack.
    tInnermostStyleReadScope = _outer;
}

StyledObject::StyleReadScope* StyledObject::StyleReadScope::current(const StyledObject& object)
{
    // Searches from the innermost scope outward, so a second scope for the same object hides the
    // first until it closes.
    for (StyleReadScope* scope = tInnermostStyleReadScope; scope; scope = scope->_outer)
        if (scope->_object == &object)
            return scope;
    return nullptr;
}

const QVariant* StyledObject::StyleReadScope::find(const QString& key)
{
    const std::uint64_t generation = styleValuesGeneration();
    // Values changed since the last look. The whole memory goes, as the generation does not tell
    // which key or object was touched, and the caller has to read afresh.
    if (generation != _generation) {
        _values.clear();
        _generation = generation;
        return nullptr;
    }
    // The keys are mostly the same shared constants: their text is compared only when needed.
    for (const auto& [read, value] : _values)
        if (read.size() == key.size() && (read.constData() == key.constData() || read == key))
            return &value;
    return nullptr;
}

void StyledObject::StyleReadScope::remember(const QString& key, const QVariant& value)
{
    // The value was read after find() noted the generation. If it has moved since, the value may
    // be from before the change and is not kept; the caller still gets it.
    if (styleValuesGeneration() == _generation)
        _values.append({key, value});
}

// Style reads arrive here as undefined keys. Outside a read scope each one goes to the store;
// inside one, the first read of a key is remembered and an invalid result is remembered like any
// other.
QVariant StyledObject::valueForUndefinedKey(const QString& key) const
{
    StyleReadScope* scope = StyleReadScope::current(*this);
    if (!scope)
        return _styleValueForKey(key);
    if (const QVariant* read = scope->find(key))
        return *read;
    QVariant value = _styleValueForKey(key);
    scope->remember(key, value);
    return value;
}

QVariant StyledObject::_styleValueForKey(const QString& key) const
{
    // For "shadowFragmentOverridden" the suffix starts at index 6, so the first six characters,
    // "shadow", are looked up as the fragment.
    const qsizetype suffix = key.indexOf(kFragmentOverriddenSuffix);
    if (suffix >= 0)
        return styleOverriddenForFragment(key.left(suffix));
    std::shared_ptr<StyleDef> base;
    {
        std::lock_guard lock(_stateMutex);
        const auto it = _styleOverrides.constFind(key);
        if (it != _styleOverrides.constEnd())
            return *it;
        // Taking a shared pointer under the lock keeps the style alive if another thread replaces
        // it, and lets the style be asked after the lock is released.
        base = _style;
    }
    return base ? base->valueForUndefinedKey(key) : QVariant();
}

// Decides whether a written value is kept as an override. With a style value of 2, writing 3
// stores an override and writing 2 removes it, so the object follows the style again. The key must
// name a fragment, or the write is refused with a log line.
void StyledObject::setValueForUndefinedKey(const QVariant& value, const QString& key)
{
    // Nil cannot be an override: it drops the one the key has, so the style's value shows again.
    const bool nil = !value.isValid() || isNullObject(value);
    // The key is compared because a write can set off writes of other keys; those follow the
    // ordinary rule even while a restore is under way.
    const bool restoring = _restoringStyleValue && _restoringStyleValue->first == key;
    const bool restoringOwn = restoring && _restoringStyleValue->second;
    if (!value.isValid() && !restoring)
        logFailure(u"nil value"_s);
    const QString fragment = _fragmentNameForKey(key);
    if (fragment.isEmpty()) {
        logFailure(u"WARNING : unknown %1 key from unknown fragment"_s.arg(key));
        return;
    }
    const QString overriddenKey = fragmentOverriddenKey(fragment);
    willChangeValueForKey(overriddenKey);
    const std::shared_ptr<StyleDef> base = style();
    // The style is asked directly, past the overrides, and before the lock is taken. valueForKey
    // would return the own value and every repeated write would look equal to the style's.
    const QVariant styleValue = base ? base->valueForUndefinedKey(key) : QVariant();
    bool overridden = false;
    {
        std::lock_guard lock(_stateMutex);
        // Undo and redo put back exactly what was: an own value equal to the style's (kept
        // through an edit of the style) too.
        const bool drop = nil || (restoring ? !restoringOwn : isEqualToValueOfObject(value, styleValue));
        if (drop)
            _styleOverrides.remove(key);
        else
            _styleOverrides.insert(key, value);
        overridden = !_styleOverrides.isEmpty();
    }
    // The lock is released by now, as the steps below read style values and take it again. Noting
    // the change comes first, so the shadow values used for the redraw rectangle are the new ones.
    noteStyleValuesChanged();
    recalcRedrawRect();
    setStyleOverridden(overridden);
    didChangeValueForKey(overriddenKey);
}

// True for names with a fragment that are neither derived "FragmentOverridden" keys nor declared
// properties. It does not ask whether the current style has the key; hasStyleKey does that.
bool StyledObject::isStyleKey(const QString& key) const
{
    // QObject's own property has no fragment in its name: the class's table answers the rest.
    return !_fragmentNameForKey(key).isEmpty() && !key.endsWith(kFragmentOverriddenSuffix)
           && !hasPropertyForKey(key);
}

// Used to put back an earlier value. own says whether it was an override: true keeps it even if it
// equals the style's value, false drops the override whatever the value is.
void StyledObject::restoreStyleValue(const QVariant& value, const QString& key, bool own)
{
    // The previous state is saved and put back, so one restore running inside another does not end
    // the outer one early.
    const auto outer = std::exchange(_restoringStyleValue, std::pair(key, own));
    setValueForKey(value, key);
    _restoringStyleValue = outer;
}

// The entry for keyed writes. It works out whether the write alters the look, and if so calls
// _contentWillChange before the store and _contentDidChange after it.
void StyledObject::setValueForKey(const QVariant& value, const QString& key)
{
    StyledObjectDrawLock drawing(*this);
    const bool hasFragment = !_fragmentNameForKey(key).isEmpty();
    const bool derived = key.endsWith(kFragmentOverriddenSuffix);
    // A key with a fragment in its name is never QObject's own property: the class's table
    // answers it without a conversion of the text.
    const bool isProperty = hasFragment ? hasPropertyForKey(key)
                                        : metaObject()->indexOfProperty(key.toUtf8().constData()) >= 0;
    // Must come before the write: a key the style lacks is not observed yet, and its first setting
    // would go unheard.
    if (!isProperty && hasFragment && !derived)
        _observeStyleKeyForPropertyObservers(key);
    const QVariant current = valueForKey(key);
    if (isEqualToValueOfObject(value, current)) {
        // An equal value is still passed on, since the store may have an override to drop or to
        // restore. Only the content notices are skipped.
        ScriptableObject::setValueForKey(value, key);
        return;
    }
    bool contentChanges = true;
    if (!hasFragment && !derived && !isProperty) {
        // Neither a property nor a style key: the write is refused below and changes nothing.
        contentChanges = false;
    } else if (_regenerateCachedImages) {
        // With the caches already marked stale, any accepted write counts as a content change,
        // even one that merely moves the object.
        contentChanges = true;
    } else if (key == FrameKey) {
        // Going from (0, 0, 100, 75) to (10, 0, 100, 75) keeps the size, so the cached images
        // remain usable; a width of 120 would not.
        contentChanges = value.value<Rect>().size != frame().size;
    } else if (changesNoContent(key)) {
        contentChanges = false;
    }
    if (contentChanges)
        _contentWillChange();
    ScriptableObject::setValueForKey(value, key);
    if (contentChanges)
        _contentDidChange();
}

int StyledObject::intValueForKey(const QString& key) const
{
    const std::optional<double> number = numberOf(valueForKey(key));
    if (!number)
        return 0;
    // A stored double can lie outside the int range, where a plain cast is undefined, hence the
    // clamping conversion.
    return clampedInt(*number);
}

float StyledObject::floatValueForKey(const QString& key) const
{
    return float(numberOf(valueForKey(key)).value_or(0.0));
}

bool StyledObject::boolValueForKey(const QString& key) const
{
    // Any number other than zero is true, 0.5 included. A missing value or a string is false.
    return numberOf(valueForKey(key)).value_or(0.0) != 0.0;
}

void StyledObject::setIntValue(int value, const QString& key)
{
    setValueForKey(QVariant(value), key);
}

void StyledObject::setFloatValue(float value, const QString& key)
{
    setValueForKey(QVariant(value), key);
}

void StyledObject::setBoolValue(bool value, const QString& key)
{
    setValueForKey(QVariant(value), key);
}

// Tells observers of computed keys which stored key to follow. Without the entry for "center", a
// change of the frame would leave its observers silent.
QStringList StyledObject::keyPathsForValuesAffectingValueForKey(const QString& key) const
{
    if (key.endsWith(kFragmentOverriddenSuffix))
        return {u"styleOverrides"_s};
    if (key == u"center"_s || key == u"boundsOfTransformedFrame"_s)
        return {FrameKey};
    return ScriptableObject::keyPathsForValuesAffectingValueForKey(key);
}

// ============================================================================================
// Observation
// ============================================================================================

void StyledObject::addPropertyObserver(KeyValueObserver* observer, KeyValueObservingOptions options, void* context)
{
    ::addPropertyObserver(*this, observer, options, context);
    // Records what was observed, so removePropertyObserver can undo exactly that even after the
    // style or the overrides have changed.
    PropertyObserverRegistration registration;
    const QStringList keys = styleKeys();
    registration.styleKeys = QSet<QString>(keys.begin(), keys.end());
    // Own values of keys the style lacks are the object's too.
    for (const QString& key : styleOverrides().keys())
        registration.styleKeys.insert(key);
    registration.options = options;
    registration.context = context;
    for (const QString& key : std::as_const(registration.styleKeys))
        addObserver(observer, key, options, context);
    const std::shared_ptr<StyleDef> base = style();
    // Listening to the style directly is optional. An observer without that interface is logged,
    // but it still gets the key-value notices and is recorded like the others.
    if (auto* receiver = dynamic_cast<StylePropertyObserver*>(observer)) {
        if (base)
            registration.token = NotificationCenter::defaultCenter().addObserver(
                observer, StyleValueChangedNotification, asSender(base),
                [receiver](const Notification& notification) { receiver->stylePropertyChanged(notification); });
    } else {
        logFailure(u"warning: %1 does not implement -stylePropertyChanged:"_s.arg(describeObserver(observer)));
    }
    // Appended, not replaced: an observer may register more than once, and each registration needs
    // its own removal.
    _propertyObservers[observer].append(registration);
}

void StyledObject::_observeStyleKeyForPropertyObservers(const QString& key)
{
    // A key the base style lacks becomes the object's own value: its observers hear it from now
    // on, like the style's keys, so the comic records the setting.
    for (auto it = _propertyObservers.begin(); it != _propertyObservers.end(); ++it)
        for (PropertyObserverRegistration& registration : *it)
            if (!registration.styleKeys.contains(key)) {
                addObserver(it.key(), key, registration.options, registration.context);
                registration.styleKeys.insert(key);
            }
}

void StyledObject::removePropertyObserver(KeyValueObserver* observer)
{
    ::removePropertyObserver(*this, observer);
    auto it = _propertyObservers.find(observer);
    if (it == _propertyObservers.end() || it->isEmpty())
        return;
    // Takes the most recent registration, so an observer added twice stays registered once. It is
    // copied out before the list may be erased, because its keys and token are needed afterwards.
    const PropertyObserverRegistration registration = it->takeLast();
    if (it->isEmpty())
        _propertyObservers.erase(it);
    for (const QString& key : registration.styleKeys)
        removeObserver(observer, key);
    if (registration.token)
        NotificationCenter::defaultCenter().removeObserver(registration.token);
}

// First half of the reaction to an edit of the style. It skips under the same conditions as
// stylePropertyChanged, so will-change and did-change stay paired.
void StyledObject::stylePropertyWillChange(const Notification& notification)
{
    if (notification.object != asSender(style()))
        return;
    const QString key = notification.userInfo.value(StyleValueChangedNotificationKeyPathKey).toString();
    if (isKeyOverridden(key))
        return;  // the object's own value does not change
    _contentWillChange();
    willChangeValueForKey(key);
}

void StyledObject::stylePropertyChanged(const Notification& notification)
{
    StyledObjectDrawLock drawing(*this);
    if (notification.object != asSender(style()))
        return;
    const QString key = notification.userInfo.value(StyleValueChangedNotificationKeyPathKey).toString();
    const QVariant newValue = notification.userInfo.value(StyleValueChangedNotificationNewValueKey);
    // The object's own value stays its own, even when the style now has the same value: the
    // user set it, and undoing the style edit must find it still there.
    if (isKeyOverridden(key))
        return;
    // The object's value is already the style's and its observers are told now; the store
    // finds nothing to keep as an override.
    didChangeValueForKey(key);
    // The call still has work to do: it announces the fragment's overridden key, notes the change
    // of values and recalculates the redraw rectangle, as an edited shadow may need more room.
    setValueForUndefinedKey(newValue, key);
    _contentDidChange();
}

void StyledObject::observeValueForKeyPath(const QString& keyPath, Object* object, const ChangeRecord& change,
                                          void*)
{
    // Reacts to changes made on the object itself. Those coming from the style are left out, and
    // so are undo and redo, which restore the follow-up values in steps of their own.
    if (object != static_cast<Object*>(style().get()) && !_isUndoing())
        _performLogicAfterUserChangeFromValue(change.oldValue, keyPath);
}

// ============================================================================================
// Geometry
// ============================================================================================

Rect StyledObject::frame() const
{
    std::lock_guard lock(_stateMutex);
    return _frame;
}

// Moving and resizing take different paths. A move stores the frame and leaves the images alone; a
// resize also adapts the outline and brackets the store with content notices. Both end with a new
// redraw rectangle.
void StyledObject::setFrame(const Rect& newFrame)
{
    StyledObjectDrawLock drawing(*this);
    PropertyChange change(this, FrameKey);
    const Rect old = frame();
    if (newFrame == old)
        return;
    if (newFrame.size == old.size) {
        // The lock covers just the assignment, because recalcRedrawRect() reads the frame and
        // takes the lock again.
        std::lock_guard lock(_stateMutex);
        _frame = newFrame;
    } else {
        // Runs before the store, so frame() still gives the old frame in here; both sizes are
        // passed for that reason.
        resizeCachedOutlinePathFrom(old.size, newFrame.size);
        _contentWillChange();
        {
            std::lock_guard lock(_stateMutex);
            _frame = newFrame;
        }
        _contentDidChange();
    }
    recalcRedrawRect();
}

Point StyledObject::center() const
{
    const Rect r = frame();
    // For a frame at (10, 20) of 100 by 75 this gives (60, 57.5).
    return Point(r.origin.x + r.size.width * 0.5f, r.origin.y + r.size.height * 0.5f);
}

Rect StyledObject::redrawRect() const
{
    std::lock_guard lock(_stateMutex);
    return _redrawRect;
}

void StyledObject::setRedrawRect(const Rect& rect)
{
    // Declared before the lock, so it is destroyed after it: the change is closed with the mutex
    // free, and an observer may read redrawRect() in reply.
    PropertyChange change(this, u"redrawRect"_s);
    std::lock_guard lock(_stateMutex);
    _redrawRect = rect;
}

// Run after changes of frame, style or override. It starts from the styled bounds and adds the
// shadow; the comparison spares observers a notice when nothing moved.
void StyledObject::recalcRedrawRect()
{
    Rect rect = boundsOfTransformedFrameWithStyles(styleFragments());
    rect = _expandRedrawRect(rect);
    if (rect != redrawRect())
        setRedrawRect(rect);
}

// No transformation is known at this level, so this and the two methods below answer with the
// plain frame.
Rect StyledObject::boundsOfTransformedFrame() const
{
    return frame();
}

Rect StyledObject::boundsOfTransformedFrameWithStyles(const QStringList&) const
{
    return frame();
}

Rect StyledObject::boundsOfUntransformedFrameWithStyles(const QStringList&) const
{
    return frame();
}

Rect StyledObject::_expandRedrawRect(const Rect& rect) const
{
    return _expandRedrawRectForShadow(rect);
}

Rect StyledObject::_expandRedrawRectForShadow(const Rect& rect) const
{
    if (!boolValueForKey(StyleShadowEnabled))
        return rect;
    const float blur = floatValueForKey(StyleShadowBlurRadius);
    // The shadow is the rectangle shifted by the offsets and grown by the blur on all sides. For
    // (0, 0, 100, 75), offset (20, 0) and blur 5 it is (15, -5, 110, 85); joined with the object
    // this gives (0, -5, 125, 85).
    Rect shadow = OffsetRect(rect, floatValueForKey(StyleShadowXOffset), floatValueForKey(StyleShadowYOffset));
    shadow = InsetRect(shadow, -blur, -blur);
    return UnionRect(rect, shadow);
}

// ============================================================================================
// Outline
// ============================================================================================

BezierPath StyledObject::_outlinePath()
{
    {
        std::lock_guard lock(_stateMutex);
        if (_cachedOutlinePath) {
            // The fields are read directly, as the lock is already held and frame() would take it
            // again. If the cache was made at (10, 10) and the frame is now at (15, 10), the path
            // is shifted by (5, 0) instead of being rebuilt.
            const Point origin = _frame.origin;
            if (_cachedOutlinePathOrigin == origin)
                return *_cachedOutlinePath;
            // A moved copy replaces the cache; readers holding the old one keep it unchanged.
            auto moved = std::make_shared<BezierPath>(*_cachedOutlinePath);
            moved->transformUsingAffineTransform(AffineTransform::translation(
                origin.x - _cachedOutlinePathOrigin.x, origin.y - _cachedOutlinePathOrigin.y));
            _cachedOutlinePath = moved;
            _cachedOutlinePathOrigin = origin;
            return *moved;
        }
    }
    // Outside the lock, because the calculation calls frame() and setCachedOutlinePath(), which
    // lock for themselves. Two threads may both compute the path; the later store stays.
    return _calcOutlinePath();
}

// The plain outline is the frame's rectangle. It is stored as well as returned, so the next
// _outlinePath() finds it.
BezierPath StyledObject::_calcOutlinePath()
{
    const BezierPath path = BezierPath::bezierPathWithRect(frame());
    setCachedOutlinePath(path);
    return path;
}

BezierPath StyledObject::cachedOutlinePath() const
{
    std::lock_guard lock(_stateMutex);
    return _cachedOutlinePath ? *_cachedOutlinePath : BezierPath();
}

void StyledObject::setCachedOutlinePath(const BezierPath& path)
{
    // Renderers on other threads fill the outline lazily: observers hear only main-thread changes.
    std::optional<PropertyChange> change;
    if (MainThread::isMainThread())
        change.emplace(this, u"cachedOutlinePath"_s);
    // An empty path is kept as null, which makes _outlinePath() calculate again. The new path is
    // allocated before locking, and after the swap the old one is released once the lock is gone.
    std::shared_ptr<const BezierPath> kept = path.isEmpty() ? nullptr : std::make_shared<const BezierPath>(path);
    std::lock_guard lock(_stateMutex);
    _cachedOutlinePath.swap(kept);
    // Records where the path belongs, so that a later move can be answered by shifting it.
    _cachedOutlinePathOrigin = _frame.origin;
}

Point StyledObject::cachedOutlinePathOrigin() const
{
    std::lock_guard lock(_stateMutex);
    return _cachedOutlinePathOrigin;
}

void StyledObject::setCachedOutlinePathOrigin(Point origin)
{
    PropertyChange change(this, u"cachedOutlinePathOrigin"_s);
    std::lock_guard lock(_stateMutex);
    _cachedOutlinePathOrigin = origin;
}

// The sizes are ignored here: the outline is dropped and calculated for the new frame when next
// asked for.
void StyledObject::resizeCachedOutlinePathFrom(Size, Size)
{
    setCachedOutlinePath(BezierPath());
}

// ============================================================================================
// Comic, caches, change hooks
// ============================================================================================

void StyledObject::setComic(Comic* comic)
{
    PropertyChange change(this, u"comic"_s);
    // A plain pointer that does not keep the comic alive; clean() sets it to null. Users of
    // comic() here test for null first.
    _comic = comic;
}

std::vector<std::shared_ptr<StyledObject>> StyledObject::subStyledObjects() const
{
    return {};
}

void StyledObject::setThumbnail(const QImage& thumbnail)
{
    PropertyChange change(this, ThumbnailKey);
    _thumbnail = thumbnail;
}

void StyledObject::setImageToReflect(const std::shared_ptr<DWImage>& image)
{
    PropertyChange change(this, u"imageToReflect"_s);
    // This image has a mutex of its own, so storing it does not hold up readers of the frame and
    // style.
    std::lock_guard lock(_imageToReflectMutex);
    _imageToReflect = image;
}

void StyledObject::setCachedImageScale(float scale)
{
    PropertyChange change(this, u"cachedImageScale"_s);
    _cachedImageScale = scale;
}

// Announces the thumbnail around the marking. Where the will-change has already gone out,
// _delayedDidChange marks the caches directly instead, to avoid a second pair.
void StyledObject::invalidateCachedImage()
{
    willChangeValueForKey(ThumbnailKey);
    _markCachedImagesStale();
    didChangeValueForKey(ThumbnailKey);
}

void StyledObject::_markCachedImagesStale()
{
    // While this is set, setValueForKey treats writes as content changes and _contentWillChange
    // sends no early notice.
    _regenerateCachedImages = true;
    _thumbnail = QImage();
}

bool StyledObject::isGeneratingCaches() const
{
    return _generatingFrameContentsCache || _generatingImageToReflect || _generatingThumbnail;
}

void StyledObject::draw(QPainter&) {}

// Announces the coming thumbnail change once, and only for a comic that wants all changes. In the
// other cases _delayedDidChange sends both halves itself.
void StyledObject::_contentWillChange()
{
    // One will-change per pass: the did-change that answers it comes once, at the next pass.
    if (_thumbnailChangeAnnounced || _regenerateCachedImages)
        return;
    const Comic* owner = comic();
    if (owner && owner->shouldNotifyAllChanges()) {
        _thumbnailChangeAnnounced = true;
        willChangeValueForKey(ThumbnailKey);
    }
}

void StyledObject::_contentDidChange()
{
    // Many writes in one pass end in a single thumbnail notice. The outline and dirtyContent() are
    // not deferred, so drawing before the delayed call does not use the old outline.
    DelayedPerform::performOncePerPass(static_cast<QObject*>(this), DelayedDidChangeAction,
                                       [this] { _delayedDidChange(); });
    setCachedOutlinePath(BezierPath());
    dirtyContent();
}

void StyledObject::_delayedDidChange()
{
    // The flag is cleared before anyone is told, so an observer that changes the content in reply
    // can start a new announcement.
    if (std::exchange(_thumbnailChangeAnnounced, false)) {
        // The will-change of the pass's first change is answered here, with the caches marked
        // stale inside it: observers hear one notice per pass.
        _markCachedImagesStale();
        didChangeValueForKey(ThumbnailKey);
    } else {
        invalidateCachedImage();
    }
    dirtyContent();
}

void StyledObject::dirtyContent() {}

void StyledObject::_performLogicAfterUserChangeFromValue(const QVariant&, const QString&) {}

// An object without a comic has no undo to ask about and counts as not undoing, so setStyle clears
// its overrides.
bool StyledObject::_isUndoing() const
{
    const Comic* owner = comic();
    return owner && owner->_isUndoing();
}

REGISTER_MODEL_CLASS(StyledObject);
REGISTER_SHOULD_OBSERVE(StyledObject);
REGISTER_STYLE_CLASS(StyledObject);
