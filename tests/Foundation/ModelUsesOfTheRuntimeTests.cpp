// The object runtime used the way the comic model uses it: a style whose edits are announced by
// notifications, styled objects whose style values are keys reached through the undefined-key
// hooks, a comic that records every observed change for undo and keeps its sheets in a to-many
// list, and model classes that read optional keys in their decoding constructors.
#include "Foundation/Object+DWAdditions.h"
#include "Platform/Coding/ClassRegistry.h"
#include "Platform/Coding/Coder.h"
#include "Platform/Geometry/Geometry.h"
#include "Platform/Coding/KeyedArchiver.h"
#include "Platform/Coding/KeyedUnarchiver.h"
#include "Platform/Core/Log.h"
#include "Platform/Runtime/NotificationCenter.h"
#include "Platform/Runtime/UndoManager.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The two notices work as a pair: styled objects open a change on the first and close it on the
// second, so both have to be posted for a store.
const QString WillChange = u"TestStyleValueWillChangeNotification"_s;
const QString Changed = u"TestStyleValueChangedNotification"_s;

// A named set of style values; every store is announced by two notifications.
class TestStyle : public Object
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(QString localizedName READ localizedName)

public:
    TestStyle() = default;
    // Fills the fields directly, without the setters, so decoding posts no notifications. The keys
    // have to match those in encodeWithCoder().
    explicit TestStyle(Coder& coder) : Object(coder)
    {
        _name = coder.decodeStringForKey(u"name"_s);
        _settings = coder.decodeMapForKey(u"settings"_s);
    }
    void encodeWithCoder(Coder& coder) const override
    {
        coder.encodeString(_name, u"name"_s);
        coder.encodeValue(_settings, u"settings"_s);
    }

    QString name() const { return _name; }
    void setName(const QString& name)
    {
        // The guard lives until the end of the setter, so the assignment falls within its scope.
        PropertyChange change(this, u"name"_s);
        _name = name;
    }
    QString localizedName() const { return _name == u"default"_s ? u"Default"_s : _name; }
    QStringList keys() const { return _settings.keys(); }

    // Makes localizedName follow name: it has no setter that could announce it.
    QStringList keyPathsForValuesAffectingValueForKey(const QString& key) const override
    {
        if (key == u"localizedName"_s)
            return {u"name"_s};
        return Object::keyPathsForValuesAffectingValueForKey(key);
    }
    // Style values are not declared properties, so reading a key such as "fill_color" ends here. A
    // missing key gives an invalid value.
    QVariant valueForUndefinedKey(const QString& key) const override { return _settings.value(key); }
    // Both notices carry the same map with the key, the old and the new value. An absent value is
    // put in as the null object: the first store of "fill_color" sends old = null object, new =
    // "white".
    void setValueForUndefinedKey(const QVariant& value, const QString& key) override
    {
        QVariant old = valueForKey(key);
        if (!old.isValid())
            old = nullObject();
        const QVariantMap info{{u"keyPath"_s, key}, {u"old"_s, old},
                               {u"new"_s, value.isValid() ? value : nullObject()}};
        // Posted before the settings change, because observers that open a change now still have
        // to read the old value from the style.
        NotificationCenter::defaultCenter().postNotification(WillChange, this, info);
        // Storing an invalid value or the null object removes the key, so undoing the first store
        // of a key leaves no empty entry behind.
        if (!value.isValid() || isNullObject(value))
            _settings.remove(key);
        else
            _settings.insert(key, value);
        NotificationCenter::defaultCenter().postNotification(Changed, this, info);
    }

private:
    QString _name;
    QVariantMap _settings;
};

// A styled object: its style values read overrides first, then the style. Writing a style key
// announces only the fragment's overridden key itself, like the model's override store.
class TestStyled : public Object
{
    Q_OBJECT
    Q_PROPERTY(Rect frame READ frame WRITE setFrame)
    Q_PROPERTY(float width READ width WRITE setWidth)
    Q_PROPERTY(std::shared_ptr<TestStyle> style READ style WRITE setStyle)
    Q_PROPERTY(QVariantMap styleOverrides READ styleOverrides WRITE setStyleOverrides)
    Q_PROPERTY(bool wantsClipping READ wantsClipping WRITE setWantsClipping)
    Q_PROPERTY(QString shapeID READ shapeID)

public:
    // Going through setStyle() instead of the field also subscribes the new object to the style's
    // notifications.
    explicit TestStyled(const std::shared_ptr<TestStyle>& style = nullptr) { setStyle(style); }
    // Derived values are not recorded for undo: they change through "frame".
    static bool shouldObserve(const QString& key) { return key != u"width"_s; }
    explicit TestStyled(Coder& coder) : Object(coder)
    {
        _frame = coder.decodeRectForKey(u"_frame"_s);
        // As above, the setter is used so that a decoded object listens to its decoded style.
        setStyle(coder.decodeObjectOfClassForKey<TestStyle>(u"_style"_s));
        _styleOverrides = coder.decodeMapForKey(u"_styleOverrides"_s);
        // Archives older than the key clip their contents.
        _wantsClipping = coder.containsValueForKey(u"_wantsClipping"_s)
            ? coder.decodeBoolForKey(u"_wantsClipping"_s) : true;
    }
    // The style handlers capture this, and a shared style can outlive the object, so a later style
    // edit would otherwise call into a destroyed object.
    ~TestStyled() override { NotificationCenter::defaultCenter().removeObserver(this); }

    void encodeWithCoder(Coder& coder) const override
    {
        coder.encodeRect(_frame, u"_frame"_s);
        coder.encodeObject(_style, u"_style"_s);
        coder.encodeValue(_styleOverrides, u"_styleOverrides"_s);
        if (writesClipping)
            coder.encodeBool(_wantsClipping, u"_wantsClipping"_s);
    }

    Rect frame() const { return _frame; }
    void setFrame(const Rect& frame)
    {
        PropertyChange change(this, u"frame"_s);
        _frame = frame;
    }
    float width() const { return _frame.size.width; }
    // Width has no storage of its own: the frame is copied, changed and stored through setFrame().
    // With a frame of (10, 10, 100, 50), a width of 200 stores (10, 10, 200, 50).
    void setWidth(float width)
    {
        PropertyChange change(this, u"width"_s);  // off: observers hear "frame"
        Rect r = _frame;
        r.size.width = width;
        setFrame(r);
    }
    std::shared_ptr<TestStyle> style() const { return _style; }
    void setStyle(const std::shared_ptr<TestStyle>& style)
    {
        PropertyChange change(this, u"style"_s);
        NotificationCenter& center = NotificationCenter::defaultCenter();
        // Has to come before _style is replaced, because the old style's address identifies the
        // sender. Otherwise edits of a style no longer used would still arrive here. Setting the
        // same style again also passes through this, so its handlers are not registered twice.
        if (_style)
            center.removeObserver(this, QString(), _style.get());
        _style = style;
        if (_style) {
            center.addObserver(this, WillChange, _style.get(),
                               [this](const Notification& n) { stylePropertyWillChange(n); });
            center.addObserver(this, Changed, _style.get(),
                               [this](const Notification& n) { stylePropertyChanged(n); });
        }
    }
    QVariantMap styleOverrides() const { return _styleOverrides; }
    void setStyleOverrides(const QVariantMap& overrides)
    {
        PropertyChange change(this, u"styleOverrides"_s);
        _styleOverrides = overrides;
    }
    bool wantsClipping() const { return _wantsClipping; }
    void setWantsClipping(bool wantsClipping)
    {
        PropertyChange change(this, u"wantsClipping"_s);
        _wantsClipping = wantsClipping;
    }
    // "shape_shapeID" is not a declared property, so the value comes from valueForUndefinedKey():
    // the override if there is one, else the style's.
    QString shapeID() const { return valueForKey(u"shape_shapeID"_s).toString(); }

    // Width is announced as a dependent of "frame", so its own automatic notice is turned off.
    bool automaticallyNotifiesObserversForKey(const QString& key) const override
    {
        return key != u"width"_s && Object::automaticallyNotifiesObserversForKey(key);
    }
    // Together with the switch above this lets an observer of width hear of setFrame() too. A
    // dependency may name an undeclared key, as "shapeID" does.
    QStringList keyPathsForValuesAffectingValueForKey(const QString& key) const override
    {
        if (key == u"width"_s)
            return {u"frame"_s};
        if (key == u"shapeID"_s)
            return {u"shape_shapeID"_s};
        return Object::keyPathsForValuesAffectingValueForKey(key);
    }

    // Writing any key: a value equal to the current one is passed on without a content change.
    void setValueForKey(const QVariant& value, const QString& key) override
    {
        // Compared before the store, while the current value can still be read. When a style edit
        // is passed on by stylePropertyChanged(), the style already holds the new value, so it
        // does not count as a content change here.
        if (!isEqualToValueOfObject(valueForKey(key), value))
            ++contentChanges;
        Object::setValueForKey(value, key);
    }
    // Answers two sorts of key: the computed "...FragmentOverridden" flags and the style values
    // themselves.
    QVariant valueForUndefinedKey(const QString& key) const override
    {
        const qsizetype suffix = key.indexOf(u"FragmentOverridden"_s);
        // "fillFragmentOverridden" gives the fragment "fill", and the flag is true once an
        // override such as "fill_color" begins with it. A key with nothing before the suffix is
        // treated as an ordinary style key.
        if (suffix > 0) {
            const QString fragment = key.left(suffix);
            for (auto it = _styleOverrides.constBegin(); it != _styleOverrides.constEnd(); ++it)
                if (it.key().startsWith(fragment))
                    return true;
            return false;
        }
        // Presence decides, not validity: an override stored as an invalid value still hides the
        // style's value.
        if (_styleOverrides.contains(key))
            return _styleOverrides.value(key);
        return _style ? _style->valueForKey(key) : QVariant();
    }
    // Stores a style key as an override, or drops the override when the value equals the style's
    // own. The notice for the key itself is left to setValueForKey(), which led here.
    void setValueForUndefinedKey(const QVariant& value, const QString& key) override
    {
        const qsizetype separator = key.indexOf(u'_');
        // The fragment is the text before the first underscore, so "fill_color" belongs to "fill".
        // A key without an underscore, or starting with one, is logged and not stored.
        if (separator <= 0) {
            logFailure(u"WARNING : unknown %1 key from unknown fragment"_s.arg(key));
            return;
        }
        const QString overridden = key.left(separator) + u"FragmentOverridden"_s;
        // The flag is computed from the overrides and has no setter, so it is announced by hand.
        // The call has to come before the map changes, or the old value would already be the new
        // one.
        willChangeValueForKey(overridden);
        // Writing the style's value back makes the object follow the style again. Undo relies on
        // it: after "red" over the style's "white", storing "white" leaves no override.
        if (_style && isEqualToValueOfObject(_style->valueForKey(key), value))
            _styleOverrides.remove(key);
        else
            _styleOverrides.insert(key, value);
        didChangeValueForKey(overridden);
    }

    // When false, the clipping key is left out of the archive, and the decoding constructor then
    // falls back to true.
    bool writesClipping = true;
    int contentChanges = 0;

private:
    // An object with its own value for the key does not show the style's, so for it nothing is
    // about to change.
    void stylePropertyWillChange(const Notification& notification)
    {
        const QString key = notification.userInfo.value(u"keyPath"_s).toString();
        if (!_styleOverrides.contains(key))
            willChangeValueForKey(key);
    }
    void stylePropertyChanged(const Notification& notification)
    {
        const QString key = notification.userInfo.value(u"keyPath"_s).toString();
        const QVariant value = notification.userInfo.value(u"new"_s);
        // The same test as in stylePropertyWillChange(), so an opened change is closed, provided
        // the overrides are not altered between the two notices.
        if (!_styleOverrides.contains(key)) {
            didChangeValueForKey(key);
            // The store finds the style already holding this value, so it adds no override. It
            // does give observers a second notice for the key.
            setValueForKey(value, key);
        } else if (isEqualToValueOfObject(_styleOverrides.value(key), value)) {
            // The style has arrived at the object's own value, so the setter drops the override:
            // with an override of 3 and a style going from 2 to 3, the object follows the style
            // from now on.
            setValueForKey(value, key);
        }
    }

    Rect _frame;
    std::shared_ptr<TestStyle> _style;
    QVariantMap _styleOverrides;
    bool _wantsClipping = true;
};

// Reading an archive back has to create these classes, so they are registered; both have a
// constructor that takes a Coder.
REGISTER_CODING_CLASS(TestStyle);
REGISTER_CODING_CLASS(TestStyled);
REGISTER_SHOULD_OBSERVE(TestStyled);

// The comic: keeps its sheets in a to-many list and records the inverse of every change it
// observes, so that undo and redo replay key paths.
class TestComic : public Object
{
    Q_OBJECT
    Q_PROPERTY(std::vector<std::shared_ptr<TestStyled>> sheets READ sheets)

public:
    // The undo manager is not owned and has to stay alive for as long as the comic is edited or
    // observes changes.
    explicit TestComic(UndoManager* undoManager) : _undoManager(undoManager) {}
    ~TestComic() override
    {
        // Sheets are shared and can outlive the comic, so it has to be removed as their observer
        // first.
        for (const auto& sheet : _sheets)
            stopObserving(*sheet);
    }

    std::vector<std::shared_ptr<TestStyled>> sheets() const { return _sheets; }

    // Insertion and removal each register the other as their inverse. An undo therefore runs the
    // opposite method, which registers again and so supplies the redo. The index must lie between
    // 0 and the number of sheets.
    void insertObjectInSheetsAtIndex(const std::shared_ptr<TestStyled>& sheet, int index)
    {
        startObserving(*sheet);
        _undoManager->registerUndo(this, [this, index] { removeObjectFromSheetsAtIndex(index); });
        // The kind and the index go with both calls, so observers learn which sheet came in and
        // not just that the list changed.
        willChange(KeyValueChange::Insertion, {index}, u"sheets"_s);
        _sheets.insert(_sheets.begin() + index, sheet);
        didChange(KeyValueChange::Insertion, {index}, u"sheets"_s);
    }
    void removeObjectFromSheetsAtIndex(int index)
    {
        // at() throws on a bad index before anything has been changed or registered. The shared
        // pointer keeps the sheet alive through the erase, and its copy in the undo action keeps
        // it for reinsertion.
        std::shared_ptr<TestStyled> sheet = _sheets.at(size_t(index));
        stopObserving(*sheet);
        _undoManager->registerUndo(this, [this, sheet, index] { insertObjectInSheetsAtIndex(sheet, index); });
        // Comes before the erase, while the sheet that goes to observers as the old value is still
        // in the list.
        willChange(KeyValueChange::Removal, {index}, u"sheets"_s);
        _sheets.erase(_sheets.begin() + index);
        didChange(KeyValueChange::Removal, {index}, u"sheets"_s);
    }

    void startObserving(TestStyled& object)
    {
        const auto options = KeyValueObservingOption::New | KeyValueObservingOption::Old;
        addPropertyObserver(object, this, options, nullptr);
        // Style keys are not declared properties, so they have to be observed by name. The list is
        // taken from the style as it is now, and stopObserving() walks the list as it is then, so
        // the style and its set of keys must not change in between.
        if (object.style())
            for (const QString& key : object.style()->keys())
                object.addObserver(this, key, options, nullptr);
    }
    void stopObserving(TestStyled& object)
    {
        removePropertyObserver(object, this);
        if (object.style())
            for (const QString& key : object.style()->keys())
                object.removeObserver(this, key);
    }
    // Records edits of the style itself, once per edit however many sheets use it. The handler
    // captures this, so whoever calls it has to remove the comic from the notification center
    // before the comic goes away.
    void observeStyle(TestStyle& style)
    {
        NotificationCenter::defaultCenter().addObserver(this, Changed, &style, [this](const Notification& n) {
            auto* changed = static_cast<TestStyle*>(n.object);
            registerChange(changed->shared_from_this(), n.userInfo.value(u"keyPath"_s).toString(),
                           n.userInfo.value(u"old"_s));
        });
    }

    void observeValueForKeyPath(const QString& keyPath, Object* object, const ChangeRecord& change,
                                void*) override
    {
        recorded.append(keyPath);
        // A missing old value is recorded as the null object, which registerChange() turns back
        // into an invalid value on replay.
        QVariant old = change.hasOld ? change.oldValue : QVariant();
        if (!old.isValid())
            old = nullObject();
        auto* styled = qobject_cast<TestStyled*>(object);
        if (!styled)
            return;
        // Skips a key whose value comes from the style, except during an undo. Undoing "red" over
        // "white" removes the override, so the key already looks like the style's own when the
        // notice arrives; without the isUndoing() part nothing would be registered and the redo
        // would be lost.
        if (!styled->styleOverrides().contains(keyPath) && styled->style()
            && styled->style()->keys().contains(keyPath) && !_undoManager->isUndoing())
            return;  // the style's own value: recorded once, from the style's notification
        registerChange(styled->shared_from_this(), keyPath, old);
    }

    QStringList recorded;

private:
    void registerChange(const std::shared_ptr<Object>& object, const QString& keyPath, const QVariant& old)
    {
        // The action holds the object by shared pointer, so it stays valid after the object leaves
        // the comic. Replaying goes through key-value coding, so the comic observes that store as
        // well and registers its inverse.
        _undoManager->registerUndo(this, [object, keyPath, old] {
            object->setValueForKeyPath(isNullObject(old) ? QVariant() : old, keyPath);
        });
    }

    UndoManager* _undoManager;
    std::vector<std::shared_ptr<TestStyled>> _sheets;
};

// The two lists grow together, so the position of a key in one finds its record in the other.
class Recorder : public KeyValueObserver
{
public:
    void observeValueForKeyPath(const QString& keyPath, Object*, const ChangeRecord& change, void*) override
    {
        keys.append(keyPath);
        changes.push_back(change);
    }
    QStringList keys;
    std::vector<ChangeRecord> changes;
};

const auto NewOld = KeyValueObservingOption::New | KeyValueObservingOption::Old;

// Ends the current event: the undo manager closes its automatic group.
void endEvent()
{
    // Without this between two edits, both would fall into one group and be undone together.
    QCoreApplication::processEvents();
}

// Only "name" is a declared property. The other keys go into the settings through the
// undefined-key hook, and their prefixes are the fragments that TestStyled splits off.
std::shared_ptr<TestStyle> makeStyle()
{
    auto style = std::make_shared<TestStyle>();
    style->setName(u"default"_s);
    style->setValueForKey(u"white"_s, u"fill_color"_s);
    style->setValueForKey(1.0f, u"stroke_width"_s);
    style->setValueForKey(u"smart-0"_s, u"shape_shapeID"_s);
    return style;
}

} // namespace

TEST(ModelUsesOfTheRuntime, StyleKeyWrittenThroughKeyValueCodingIsAnnouncedUnderItsKey)
{
    auto element = std::make_shared<TestStyled>(makeStyle());
    Recorder recorder;
    element->addObserver(&recorder, u"fill_color"_s, NewOld);
    element->addObserver(&recorder, u"fillFragmentOverridden"_s, NewOld);
    element->addObserver(&recorder, u"shapeID"_s, NewOld);

    element->setValueForKey(u"red"_s, u"fill_color"_s);
    // The flag comes first because its change is closed inside setValueForUndefinedKey(), while
    // the change of "fill_color" ends only when the outer setter is done.
    ASSERT_EQ(recorder.keys, QStringList({u"fillFragmentOverridden"_s, u"fill_color"_s}));
    EXPECT_EQ(recorder.changes[1].oldValue.toString(), u"white"_s);
    EXPECT_EQ(recorder.changes[1].newValue.toString(), u"red"_s);
    EXPECT_FALSE(recorder.changes[0].oldValue.toBool());
    EXPECT_TRUE(recorder.changes[0].newValue.toBool());

    // A key that depends on a style key follows it.
    recorder.keys.clear();
    recorder.changes.clear();
    element->setValueForKey(u"smart-4"_s, u"shape_shapeID"_s);
    ASSERT_TRUE(recorder.keys.contains(u"shapeID"_s));
    const ChangeRecord& shape = recorder.changes[size_t(recorder.keys.indexOf(u"shapeID"_s))];
    EXPECT_EQ(shape.oldValue.toString(), u"smart-0"_s);
    EXPECT_EQ(shape.newValue.toString(), u"smart-4"_s);
    EXPECT_EQ(recorder.keys.count(u"shapeID"_s), 1);

    // The recorder is destroyed before the element, so it has to be removed as an observer while
    // both exist.
    element->removeObserver(&recorder, u"fill_color"_s);
    element->removeObserver(&recorder, u"fillFragmentOverridden"_s);
    element->removeObserver(&recorder, u"shapeID"_s);
}

TEST(ModelUsesOfTheRuntime, ManualNoticeInsideTheSettersOwnNoticeIsAnnouncedOnce)
{
    // A model class that also announces the style key itself is told once, not twice.
    class Announcing : public TestStyled
    {
    public:
        using TestStyled::TestStyled;
        void setValueForUndefinedKey(const QVariant& value, const QString& key) override
        {
            // setValueForKey() already has a change open for this key, so this pair is nested in
            // it and must not send notices of its own.
            willChangeValueForKey(key);
            TestStyled::setValueForUndefinedKey(value, key);
            didChangeValueForKey(key);
        }
    };
    auto element = std::make_shared<Announcing>(makeStyle());
    Recorder recorder;
    element->addObserver(&recorder, u"fill_color"_s, NewOld | KeyValueObservingOption::Prior);
    element->setValueForKey(u"red"_s, u"fill_color"_s);
    ASSERT_EQ(recorder.changes.size(), 2u);  // the prior notice and the change
    EXPECT_TRUE(recorder.changes[0].isPrior);
    EXPECT_EQ(recorder.changes[1].oldValue.toString(), u"white"_s);
    EXPECT_EQ(recorder.changes[1].newValue.toString(), u"red"_s);
    element->removeObserver(&recorder, u"fill_color"_s);
}

TEST(ModelUsesOfTheRuntime, OverrideChangesUndoAndRedoThroughTheObservingComic)
{
    UndoManager undoManager;
    auto style = makeStyle();
    auto element = std::make_shared<TestStyled>(style);
    // Set before the comic observes the element, so it leaves nothing to undo.
    element->setFrame(Rect(0, 0, 100, 50));
    auto comic = std::make_shared<TestComic>(&undoManager);
    comic->insertObjectInSheetsAtIndex(element, 0);
    endEvent();
    ASSERT_EQ(undoManager.undoCount(), 1);

    element->setValueForKey(u"red"_s, u"fill_color"_s);
    endEvent();
    element->setFrame(Rect(10, 10, 100, 50));
    element->setWidth(200);
    endEvent();
    // Three events, three groups: the insertion, the colour, and the move together with the
    // resize.
    ASSERT_EQ(undoManager.undoCount(), 3);

    undoManager.undo();  // the move and resize of one event
    // The actions of a group run newest first: the width goes back to 100, then the origin to (0,
    // 0).
    EXPECT_EQ(element->frame(), Rect(0, 0, 100, 50));
    EXPECT_EQ(undoManager.redoCount(), 1);
    undoManager.undo();  // the override
    EXPECT_EQ(element->valueForKey(u"fill_color"_s).toString(), u"white"_s);
    // Undo stored the style's own "white", which removes the override instead of keeping an equal
    // one.
    EXPECT_FALSE(element->styleOverrides().contains(u"fill_color"_s));
    EXPECT_EQ(undoManager.redoCount(), 2);

    undoManager.redo();
    EXPECT_EQ(element->valueForKey(u"fill_color"_s).toString(), u"red"_s);
    undoManager.redo();
    EXPECT_EQ(element->frame(), Rect(10, 10, 200, 50));
    EXPECT_EQ(undoManager.undoCount(), 3);
    EXPECT_EQ(undoManager.redoCount(), 0);
}

TEST(ModelUsesOfTheRuntime, StyleEditsReachEveryObjectAndUndoOnce)
{
    UndoManager undoManager;
    auto style = makeStyle();
    auto comic = std::make_shared<TestComic>(&undoManager);
    comic->observeStyle(*style);
    std::vector<std::shared_ptr<TestStyled>> elements;
    for (int i = 0; i < 3; ++i) {
        elements.push_back(std::make_shared<TestStyled>(style));
        comic->insertObjectInSheetsAtIndex(elements.back(), i);
    }
    // The third element now has an override, so the style edit below must pass it by.
    elements[2]->setValueForKey(3.0f, u"stroke_width"_s);  // its own value
    endEvent();
    // Clears the insertions and the override, so the count below is about the style edit alone.
    undoManager.removeAllActions();

    Recorder canvas;
    for (const auto& element : elements)
        element->addObserver(&canvas, u"stroke_width"_s, NewOld);
    // The first two elements follow the style and get two notices each, which makes four; the
    // third gets none.
    style->setValueForKey(2.0f, u"stroke_width"_s);
    endEvent();
    EXPECT_FLOAT_EQ(elements[0]->valueForKey(u"stroke_width"_s).toFloat(), 2);
    EXPECT_FLOAT_EQ(elements[2]->valueForKey(u"stroke_width"_s).toFloat(), 3);
    // Two notices (the style's did-change, then the store through the setter) per following object;
    // the first one carries the value before the edit.
    ASSERT_EQ(canvas.changes.size(), 4u);
    EXPECT_FLOAT_EQ(canvas.changes[0].oldValue.toFloat(), 1);
    EXPECT_FLOAT_EQ(canvas.changes[0].newValue.toFloat(), 2);
    ASSERT_EQ(undoManager.undoCount(), 1);

    // Stores 1 in the style, and its notifications carry the value on to the elements that follow
    // it.
    undoManager.undo();
    EXPECT_FLOAT_EQ(style->valueForKey(u"stroke_width"_s).toFloat(), 1);
    EXPECT_FLOAT_EQ(elements[1]->valueForKey(u"stroke_width"_s).toFloat(), 1);
    EXPECT_FLOAT_EQ(elements[2]->valueForKey(u"stroke_width"_s).toFloat(), 3);
    EXPECT_TRUE(undoManager.canRedo());
    undoManager.redo();
    EXPECT_FLOAT_EQ(elements[0]->valueForKey(u"stroke_width"_s).toFloat(), 2);
    for (const auto& element : elements)
        element->removeObserver(&canvas, u"stroke_width"_s);
    // Ends the subscription made by observeStyle(), whose handler would otherwise still point to
    // the comic after the test.
    NotificationCenter::defaultCenter().removeObserver(comic.get());
}

TEST(ModelUsesOfTheRuntime, SheetInsertionsAndRemovalsCarryIndexesAndTheSheets)
{
    UndoManager undoManager;
    auto comic = std::make_shared<TestComic>(&undoManager);
    auto first = std::make_shared<TestStyled>();
    auto second = std::make_shared<TestStyled>();
    comic->insertObjectInSheetsAtIndex(first, 0);
    endEvent();

    Recorder strip;
    // Added after the first insertion, so the first record belongs to the second sheet.
    comic->addObserver(&strip, u"sheets"_s, NewOld);
    comic->insertObjectInSheetsAtIndex(second, 0);
    endEvent();
    ASSERT_EQ(strip.changes.size(), 1u);
    // A reference into the recorder's vector, used only up to the undo below: another record may
    // make the vector move its elements.
    const ChangeRecord& insertion = strip.changes[0];
    EXPECT_EQ(insertion.kind, KeyValueChange::Insertion);
    EXPECT_EQ(insertion.indexes, QList<int>({0}));
    // The new value holds just the inserted sheet and not the whole list.
    ASSERT_EQ(insertion.newValue.toList().size(), 1);
    EXPECT_EQ(objectFromVariant(insertion.newValue.toList().at(0)), second.get());

    undoManager.undo();
    ASSERT_EQ(strip.changes.size(), 2u);
    const ChangeRecord& removal = strip.changes[1];
    EXPECT_EQ(removal.kind, KeyValueChange::Removal);
    EXPECT_EQ(removal.indexes, QList<int>({0}));
    ASSERT_EQ(removal.oldValue.toList().size(), 1);
    EXPECT_EQ(objectFromVariant(removal.oldValue.toList().at(0)), second.get());
    ASSERT_EQ(comic->sheets().size(), 1u);

    undoManager.redo();
    ASSERT_EQ(comic->sheets().size(), 2u);
    EXPECT_EQ(comic->sheets().front(), second);
    comic->removeObserver(&strip, u"sheets"_s);
}

TEST(ModelUsesOfTheRuntime, DecodingConstructorsReadOptionalKeysAndKeepSharedStyles)
{
    auto style = makeStyle();
    auto element = std::make_shared<TestStyled>(style);
    element->setFrame(Rect(1, 2, 3, 4));
    element->setWantsClipping(false);
    element->setValueForKey(u"red"_s, u"fill_color"_s);

    // The copy is written to an archive and read back, so the style is copied along with it. That
    // is why the copy's style is a different object with the same values.
    auto copy = copyObjectByArchiving(*element);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->frame(), Rect(1, 2, 3, 4));
    EXPECT_FALSE(copy->wantsClipping());  // the written value wins
    EXPECT_EQ(copy->valueForKey(u"fill_color"_s).toString(), u"red"_s);
    ASSERT_TRUE(copy->style());
    EXPECT_NE(copy->style(), style);
    EXPECT_EQ(copy->style()->valueForKey(u"stroke_width"_s).toFloat(), 1.0f);

    element->writesClipping = false;  // an archive from before the key existed
    copy = copyObjectByArchiving(*element);
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->wantsClipping());

    // A nil style is written as a present key that reads nil.
    auto bare = std::make_shared<TestStyled>();
    KeyedArchive archive = KeyedArchiver::archivedDataWithRootObject(bare.get());
    {
        // Read with a reader of its own, so the result comes from the archive alone.
        KeyedUnarchiver reader(archive);
        auto read = std::dynamic_pointer_cast<TestStyled>(reader.decodeRootObject());
        ASSERT_TRUE(read);
        EXPECT_FALSE(read->style());
    }

    // Two objects that share a style are written with one style.
    class Holder : public Object
    {
    public:
        std::vector<std::shared_ptr<TestStyled>> items;
        void encodeWithCoder(Coder& coder) const override { coder.encodeObjects(items, u"items"_s); }
    } holder;
    holder.items = {std::make_shared<TestStyled>(style), std::make_shared<TestStyled>(style)};
    KeyedArchiver archiver;
    archiver.encodeRootObject(&holder);
    KeyedArchive both = archiver.finishEncoding();
    EXPECT_EQ(both.objectCount(), 4);  // the holder, two objects, one style
}

// A base class that reads its own keys while it is being made (as a styled object does when it
// is decoded) must not hide the properties of the class being made from key-value coding.
class ReadsWhileMade : public Object
{
    Q_OBJECT
    Q_PROPERTY(float angle READ angle WRITE setAngle)

public:
    // While this constructor runs, the object is still a ReadsWhileMade, even when a MadeOnTop is
    // being made. A property list remembered from this read under the final class would lack
    // "label". The field initialisers have already run, so the value read is 5.
    ReadsWhileMade() { readDuringConstruction = valueForKey(u"angle"_s); }
    float angle() const { return _angle; }
    void setAngle(float angle) { _angle = angle; }
    QVariant readDuringConstruction;

private:
    float _angle = 5;
};

class MadeOnTop : public ReadsWhileMade
{
    Q_OBJECT
    Q_PROPERTY(QString label READ label WRITE setLabel)

public:
    QString label() const { return _label; }
    void setLabel(const QString& label) { _label = label; }

private:
    QString _label = u"top"_s;
};

TEST(ModelUsesOfTheRuntime, KeysReadByABaseConstructorDoNotHideTheSubclassProperties)
{
    auto object = std::make_shared<MadeOnTop>();
    EXPECT_FLOAT_EQ(object->readDuringConstruction.toFloat(), 5);
    // Capture starts after construction, so the empty log at the end speaks only for the reads and
    // writes of "label".
    LogCapture log;
    EXPECT_EQ(object->valueForKey(u"label"_s).toString(), u"top"_s);
    object->setValueForKey(u"changed"_s, u"label"_s);
    EXPECT_EQ(object->label(), u"changed"_s);
    EXPECT_TRUE(log.lines().isEmpty());
}

#include "ModelUsesOfTheRuntimeTests.moc"
