// Key-value coding and observing of Object.
#include "Platform/Coding/ClassRegistry.h"
#include "Platform/Geometry/Geometry.h"
#include "Platform/Core/Log.h"
#include "Platform/Runtime/Object.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// A model-like class: plain properties, an owned child, a back pointer, a to-many list, a
// read-only property, style-like keys through the undefined-key hooks, a dependent key with
// manual notification.
class Shape : public Object
{
    Q_OBJECT
    Q_PROPERTY(Rect frame READ frame WRITE setFrame)
    Q_PROPERTY(float width READ width WRITE setWidth)
    Q_PROPERTY(float angle READ angle WRITE setAngle)
    Q_PROPERTY(QString label READ label WRITE setLabel)
    Q_PROPERTY(std::shared_ptr<Shape> child READ child WRITE setChild)
    Q_PROPERTY(Shape* owner READ owner WRITE setOwner)
    Q_PROPERTY(QVariantList items READ items)
    Q_PROPERTY(QVariantMap overrides READ overrides WRITE setOverrides)
    Q_PROPERTY(Rect bounds READ bounds)

public:
    Rect frame() const { return _frame; }
    void setFrame(const Rect& frame)
    {
        PropertyChange change(this, u"frame"_s);
        _frame = frame;
    }
    float width() const { return _frame.size.width; }
    void setWidth(float width)  // announced through "frame" only
    {
        Rect r = _frame;
        r.size.width = width;
        setFrame(r);
    }
    float angle() const { return _angle; }
    void setAngle(float angle)
    {
        PropertyChange change(this, u"angle"_s);
        _angle = angle;
    }
    QString label() const { return _label; }
    void setLabel(const QString& label)
    {
        PropertyChange change(this, u"label"_s);
        _label = label;
    }
    std::shared_ptr<Shape> child() const { return _child; }
    void setChild(const std::shared_ptr<Shape>& child)
    {
        PropertyChange change(this, u"child"_s);
        _child = child;
    }
    Shape* owner() const { return _owner; }
    void setOwner(Shape* owner)
    {
        PropertyChange change(this, u"owner"_s);
        _owner = owner;
    }
    QVariantList items() const { return _items; }
    void insertItem(const QVariant& item, int index)
    {
        willChange(KeyValueChange::Insertion, {index}, u"items"_s);
        _items.insert(index, item);
        didChange(KeyValueChange::Insertion, {index}, u"items"_s);
    }
    void removeItem(int index)
    {
        willChange(KeyValueChange::Removal, {index}, u"items"_s);
        _items.removeAt(index);
        didChange(KeyValueChange::Removal, {index}, u"items"_s);
    }
    QVariantMap overrides() const { return _style; }
    void setOverrides(const QVariantMap& map)
    {
        PropertyChange change(this, u"overrides"_s);
        _style = map;
    }
    Rect bounds() const { return _frame; }

    QVariant valueForUndefinedKey(const QString& key) const override
    {
        if (!key.contains(u'_'))
            return Object::valueForUndefinedKey(key);
        return _style.value(key);
    }
    void setValueForUndefinedKey(const QVariant& value, const QString& key) override
    {
        if (!key.contains(u'_')) {
            Object::setValueForUndefinedKey(value, key);
            return;
        }
        willChangeValueForKey(key);
        _style.insert(key, value);
        didChangeValueForKey(key);
    }
    bool automaticallyNotifiesObserversForKey(const QString& key) const override
    {
        return key != u"width"_s && Object::automaticallyNotifiesObserversForKey(key);
    }
    QStringList keyPathsForValuesAffectingValueForKey(const QString& key) const override
    {
        if (key == u"width"_s)
            return {u"frame"_s};
        if (key == u"summary"_s)
            return {u"label"_s, u"child.label"_s};
        if (key == u"left_edge"_s)  // a cycle of dependencies
            return {u"right_edge"_s};
        if (key == u"right_edge"_s)
            return {u"left_edge"_s};
        return Object::keyPathsForValuesAffectingValueForKey(key);
    }

private:
    Rect _frame;
    float _angle = 0;
    QString _label;
    std::shared_ptr<Shape> _child;
    Shape* _owner = nullptr;
    QVariantList _items;
    QVariantMap _style;
};

REGISTER_OBJECT_TYPE(Shape);

class Dial : public Object
{
    Q_OBJECT
    Q_PROPERTY(float angle READ angle WRITE setAngle)

public:
    float angle() const { return _angle; }
    virtual void setAngle(float angle)
    {
        PropertyChange change(this, u"angle"_s);
        _angle = angle;
    }

private:
    float _angle = 0;
};

// Overrides the setter and finishes the change after the base class's setter has run.
class SnappingDial : public Dial
{
    Q_OBJECT

public:
    void setAngle(float angle) override
    {
        PropertyChange change(this, u"angle"_s);
        Dial::setAngle(angle);
        Dial::setAngle(float(qRound(angle / 15) * 15));
    }
};

struct Notice
{
    QString keyPath;
    Object* object;
    ChangeRecord change;
    void* context;
};

// Records what it is told; optionally runs an action inside the notification.
class Recorder : public KeyValueObserver
{
public:
    void observeValueForKeyPath(const QString& keyPath, Object* object, const ChangeRecord& change,
                                void* context) override
    {
        notices.push_back(Notice{keyPath, object, change, context});
        if (action)
            action();
    }
    std::vector<Notice> notices;
    std::function<void()> action;
};

const auto NewOld = KeyValueObservingOption::New | KeyValueObservingOption::Old;

} // namespace

TEST(ObjectKeyValueCoding, ReadsAndWritesPropertiesConvertingValues)
{
    auto shape = std::make_shared<Shape>();
    shape->setValueForKey(QVariant::fromValue(Rect(1, 2, 30, 40)), u"frame"_s);
    shape->setValueForKey(45.5, u"angle"_s);  // a double for a float property
    shape->setValueForKey(u"Balloon 1"_s, u"label"_s);
    EXPECT_EQ(shape->frame(), Rect(1, 2, 30, 40));
    EXPECT_FLOAT_EQ(shape->angle(), 45.5f);
    EXPECT_EQ(shape->valueForKey(u"label"_s).toString(), u"Balloon 1"_s);
    EXPECT_FLOAT_EQ(shape->valueForKey(u"width"_s).toFloat(), 30);

    // Object-valued properties take any object of the right class, boxed either way.
    auto child = std::make_shared<Shape>();
    shape->setValueForKey(variantFromObject(child), u"child"_s);
    EXPECT_EQ(shape->child(), child);
    EXPECT_EQ(objectFromVariant(shape->valueForKey(u"child"_s)), child.get());
    child->setValueForKey(QVariant::fromValue(shape.get()), u"owner"_s);
    EXPECT_EQ(child->owner(), shape.get());
    shape->setValueForKey(QVariant(), u"child"_s);  // nil clears an object property
    EXPECT_EQ(shape->child(), nullptr);
}

TEST(ObjectKeyValueCoding, BadWritesLogOneLineAndChangeNothing)
{
    auto shape = std::make_shared<Shape>();
    shape->setAngle(10);
    shape->setFrame(Rect(0, 0, 5, 5));
    struct Case
    {
        QVariant value;
        QString key;
        QString fragment;
    };
    const std::vector<Case> cases = {
        {QVariant(), u"angle"_s, u"setNilValueForKey"_s},              // nil into a scalar
        {nullObject(), u"angle"_s, u"setNilValueForKey"_s},            // the null object too
        {u"not a number"_s, u"angle"_s, u"cannot be set"_s},           // no conversion
        {QVariant::fromValue(Rect()), u"bounds"_s, u"read-only"_s},    // read-only
        {5, u"nothing"_s, u"setValueForUndefinedKey"_s},               // undefined, no hook
        {variantFromObject(std::make_shared<Object>()), u"child"_s, u"cannot be set"_s},  // wrong class
    };
    for (const Case& c : cases) {
        LogCapture log;
        shape->setValueForKey(c.value, c.key);
        ASSERT_EQ(log.lines().size(), 1) << c.key.toStdString();
        EXPECT_TRUE(log.contains(c.fragment)) << log.lines().join(u'\n').toStdString();
    }
    EXPECT_FLOAT_EQ(shape->angle(), 10);
    EXPECT_EQ(shape->frame(), Rect(0, 0, 5, 5));
}

TEST(ObjectKeyValueCoding, UndefinedKeysReachTheHooks)
{
    auto shape = std::make_shared<Shape>();
    LogCapture log;
    shape->setValueForKey(true, u"fill_enabled"_s);
    EXPECT_EQ(shape->valueForKey(u"fill_enabled"_s), QVariant(true));
    EXPECT_FALSE(shape->valueForKey(u"shadow_color"_s).isValid());
    EXPECT_TRUE(log.lines().isEmpty());
    EXPECT_FALSE(shape->valueForKey(u"nonsense"_s).isValid());
    EXPECT_EQ(log.lines().size(), 1);
}

TEST(ObjectKeyValueCoding, KeyPathsThroughObjectsMapsAndNil)
{
    auto shape = std::make_shared<Shape>();
    auto child = std::make_shared<Shape>();
    child->setLabel(u"inner"_s);
    shape->setChild(child);
    shape->setOverrides({{u"fill_color"_s, u"red"_s}});

    EXPECT_EQ(shape->valueForKeyPath(u"child.label"_s).toString(), u"inner"_s);
    EXPECT_EQ(shape->valueForKeyPath(u"overrides.fill_color"_s).toString(), u"red"_s);
    shape->setValueForKeyPath(7.0f, u"child.angle"_s);
    EXPECT_FLOAT_EQ(child->angle(), 7);

    auto lone = std::make_shared<Shape>();
    LogCapture log;
    EXPECT_FALSE(lone->valueForKeyPath(u"child.label"_s).isValid());        // through nil
    EXPECT_FALSE(lone->valueForKeyPath(u"label.length.x"_s).isValid());     // through a string
    lone->setValueForKeyPath(3, u"child.angle"_s);                          // nothing to set on
    EXPECT_EQ(log.lines().size(), 3);
}

TEST(ObjectKeyValueObserving, OldNewPriorInitialAndContextForEachObserver)
{
    auto shape = std::make_shared<Shape>();
    shape->setAngle(1);
    Recorder plain, both, prior;
    int contextA = 0, contextB = 0;
    shape->addObserver(&plain, u"angle"_s);
    shape->addObserver(&both, u"angle"_s, NewOld | KeyValueObservingOption::Initial, &contextA);
    shape->addObserver(&prior, u"angle"_s, KeyValueObservingOption::Old | KeyValueObservingOption::Prior, &contextB);

    ASSERT_EQ(both.notices.size(), 1u);  // the initial notice, new value only
    EXPECT_TRUE(both.notices[0].change.hasNew);
    EXPECT_FALSE(both.notices[0].change.hasOld);
    EXPECT_EQ(both.notices[0].change.newValue.toFloat(), 1);
    both.notices.clear();

    shape->setAngle(2);

    ASSERT_EQ(plain.notices.size(), 1u);
    EXPECT_FALSE(plain.notices[0].change.hasNew);
    EXPECT_FALSE(plain.notices[0].change.hasOld);
    EXPECT_EQ(plain.notices[0].object, shape.get());

    ASSERT_EQ(both.notices.size(), 1u);
    const ChangeRecord& c = both.notices[0].change;
    EXPECT_EQ(c.kind, KeyValueChange::Setting);
    EXPECT_EQ(c.oldValue.toFloat(), 1);
    EXPECT_EQ(c.newValue.toFloat(), 2);
    EXPECT_EQ(both.notices[0].context, &contextA);
    EXPECT_EQ(both.notices[0].keyPath, u"angle"_s);

    ASSERT_EQ(prior.notices.size(), 2u);
    EXPECT_TRUE(prior.notices[0].change.isPrior);
    EXPECT_EQ(prior.notices[0].change.oldValue.toFloat(), 1);
    EXPECT_FALSE(prior.notices[1].change.isPrior);
    EXPECT_EQ(prior.notices[1].change.oldValue.toFloat(), 1);
    EXPECT_FALSE(prior.notices[1].change.hasNew);
    EXPECT_EQ(prior.notices[1].context, &contextB);

    const QVariantMap map = c.toMap();
    EXPECT_EQ(map.value(KeyValueChangeKindKey).toInt(), 1);
    EXPECT_EQ(map.value(KeyValueChangeOldKey).toFloat(), 1);
    EXPECT_EQ(map.value(KeyValueChangeNewKey).toFloat(), 2);
    EXPECT_FALSE(map.contains(KeyValueChangeNotificationIsPriorKey));

    shape->removeObserver(&plain, u"angle"_s);
    shape->removeObserver(&both, u"angle"_s, &contextA);
    shape->removeObserver(&prior, u"angle"_s);
    EXPECT_FALSE(shape->hasObservers());
    shape->setAngle(3);
    EXPECT_EQ(plain.notices.size(), 1u);
}

TEST(ObjectKeyValueObserving, OnlyTheOutermostSetterAnnounces)
{
    auto dial = std::make_shared<SnappingDial>();
    Recorder recorder;
    dial->addObserver(&recorder, u"angle"_s, NewOld);
    dial->setAngle(40);
    ASSERT_EQ(recorder.notices.size(), 1u);
    EXPECT_EQ(recorder.notices[0].change.oldValue.toFloat(), 0);
    EXPECT_EQ(recorder.notices[0].change.newValue.toFloat(), 45);

    // A change made by an observer while it is told is announced as usual.
    recorder.action = [&] {
        recorder.action = nullptr;
        dial->setAngle(90);
    };
    dial->setAngle(10);
    ASSERT_EQ(recorder.notices.size(), 3u);
    EXPECT_EQ(recorder.notices[2].change.oldValue.toFloat(), 15);
    EXPECT_EQ(recorder.notices[2].change.newValue.toFloat(), 90);
    dial->removeObserver(&recorder, u"angle"_s);
}

TEST(ObjectKeyValueObserving, StyleKeysAnnouncedManuallyCarryOldAndNew)
{
    auto shape = std::make_shared<Shape>();
    Recorder recorder;
    shape->addObserver(&recorder, u"fill_color"_s, NewOld);
    shape->setValueForKey(u"red"_s, u"fill_color"_s);
    shape->setValueForKey(u"blue"_s, u"fill_color"_s);
    ASSERT_EQ(recorder.notices.size(), 2u);
    EXPECT_FALSE(recorder.notices[0].change.oldValue.isValid());  // nil before the first store
    EXPECT_EQ(recorder.notices[0].change.newValue.toString(), u"red"_s);
    EXPECT_EQ(recorder.notices[1].change.oldValue.toString(), u"red"_s);
    EXPECT_EQ(recorder.notices[1].change.newValue.toString(), u"blue"_s);
    shape->removeObserver(&recorder, u"fill_color"_s);
}

TEST(ObjectKeyValueObserving, DependentKeyFollowsFrameWithOwnOldAndNew)
{
    auto shape = std::make_shared<Shape>();
    shape->setFrame(Rect(0, 0, 100, 50));
    Recorder width, frame;
    shape->addObserver(&width, u"width"_s, NewOld);
    shape->addObserver(&frame, u"frame"_s, NewOld);

    shape->setWidth(200);  // no automatic notice of its own: one notice, through "frame"
    ASSERT_EQ(width.notices.size(), 1u);
    EXPECT_FLOAT_EQ(width.notices[0].change.oldValue.toFloat(), 100);
    EXPECT_FLOAT_EQ(width.notices[0].change.newValue.toFloat(), 200);
    ASSERT_EQ(frame.notices.size(), 1u);
    EXPECT_EQ(frame.notices[0].change.newValue.value<Rect>(), Rect(0, 0, 200, 50));

    shape->setFrame(Rect(5, 5, 200, 50));  // width unchanged in value, still announced
    EXPECT_EQ(width.notices.size(), 2u);

    shape->removeObserver(&width, u"width"_s);
    shape->setFrame(Rect(0, 0, 1, 1));
    EXPECT_EQ(width.notices.size(), 2u);
    EXPECT_EQ(frame.notices.size(), 3u);
    shape->removeObserver(&frame, u"frame"_s);
    EXPECT_FALSE(shape->hasObservers());  // the dependency's own registration went with it
}

TEST(ObjectKeyValueObserving, KeyPathFollowsTheIntermediateWhenItChanges)
{
    auto shape = std::make_shared<Shape>();
    auto first = std::make_shared<Shape>();
    auto second = std::make_shared<Shape>();
    first->setLabel(u"first"_s);
    second->setLabel(u"second"_s);
    shape->setChild(first);

    Recorder recorder;
    shape->addObserver(&recorder, u"child.label"_s, NewOld);
    first->setLabel(u"first 2"_s);
    ASSERT_EQ(recorder.notices.size(), 1u);
    EXPECT_EQ(recorder.notices[0].keyPath, u"child.label"_s);
    EXPECT_EQ(recorder.notices[0].object, shape.get());
    EXPECT_EQ(recorder.notices[0].change.oldValue.toString(), u"first"_s);
    EXPECT_EQ(recorder.notices[0].change.newValue.toString(), u"first 2"_s);

    shape->setChild(second);
    ASSERT_EQ(recorder.notices.size(), 2u);
    EXPECT_EQ(recorder.notices[1].change.oldValue.toString(), u"first 2"_s);
    EXPECT_EQ(recorder.notices[1].change.newValue.toString(), u"second"_s);

    first->setLabel(u"ignored"_s);  // no longer on the path
    second->setLabel(u"second 2"_s);
    ASSERT_EQ(recorder.notices.size(), 3u);
    EXPECT_EQ(recorder.notices[2].change.newValue.toString(), u"second 2"_s);
    EXPECT_FALSE(first->hasObservers());

    shape->setChild(nullptr);  // through nil: the value reads nil, nothing breaks
    ASSERT_EQ(recorder.notices.size(), 4u);
    EXPECT_FALSE(recorder.notices[3].change.newValue.isValid());

    shape->removeObserver(&recorder, u"child.label"_s);
    EXPECT_FALSE(shape->hasObservers());
    EXPECT_FALSE(second->hasObservers());
}

TEST(ObjectKeyValueObserving, DependencyThroughAKeyPath)
{
    auto shape = std::make_shared<Shape>();
    auto child = std::make_shared<Shape>();
    shape->setChild(child);
    Recorder recorder;
    LogCapture log;  // "summary" is not a key the class can read: the reads log, nothing else
    shape->addObserver(&recorder, u"summary"_s);
    child->setLabel(u"x"_s);
    shape->setLabel(u"y"_s);
    EXPECT_EQ(recorder.notices.size(), 2u);
    shape->removeObserver(&recorder, u"summary"_s);
    EXPECT_FALSE(child->hasObservers());
}

TEST(ObjectKeyValueObserving, CyclicDependenciesAnnounceEachKeyOnce)
{
    auto shape = std::make_shared<Shape>();
    Recorder left, right;
    shape->addObserver(&left, u"left_edge"_s, NewOld);
    shape->addObserver(&right, u"right_edge"_s, NewOld);
    shape->setValueForKey(3, u"right_edge"_s);
    EXPECT_EQ(right.notices.size(), 1u);
    EXPECT_EQ(left.notices.size(), 1u);
    EXPECT_EQ(right.notices[0].change.newValue.toInt(), 3);
    shape->removeObserver(&left, u"left_edge"_s);
    shape->removeObserver(&right, u"right_edge"_s);
    EXPECT_FALSE(shape->hasObservers());
}

TEST(ObjectKeyValueObserving, ToManyChangesCarryIndexesAndElements)
{
    auto shape = std::make_shared<Shape>();
    shape->insertItem(u"a"_s, 0);
    shape->insertItem(u"c"_s, 1);
    Recorder recorder;
    shape->addObserver(&recorder, u"items"_s, NewOld);
    shape->insertItem(u"b"_s, 1);
    shape->removeItem(0);
    ASSERT_EQ(recorder.notices.size(), 2u);
    const ChangeRecord& insertion = recorder.notices[0].change;
    EXPECT_EQ(insertion.kind, KeyValueChange::Insertion);
    EXPECT_EQ(insertion.indexes, QList<int>({1}));
    EXPECT_EQ(insertion.newValue.toList(), QVariantList({u"b"_s}));
    EXPECT_FALSE(insertion.hasOld);
    const ChangeRecord& removal = recorder.notices[1].change;
    EXPECT_EQ(removal.kind, KeyValueChange::Removal);
    EXPECT_EQ(removal.oldValue.toList(), QVariantList({u"a"_s}));
    EXPECT_FALSE(removal.hasNew);
    EXPECT_EQ(removal.toMap().value(KeyValueChangeIndexesKey).toList(), QVariantList({0}));
    shape->removeObserver(&recorder, u"items"_s);
}

TEST(ObjectKeyValueObserving, RemovingAnUnknownObserverIsALoggedNoOp)
{
    auto shape = std::make_shared<Shape>();
    Recorder recorder, other;
    int context = 0;
    LogCapture log;
    shape->removeObserver(&recorder, u"angle"_s);  // never observed at all
    shape->addObserver(&recorder, u"angle"_s, {}, &context);
    shape->removeObserver(&other, u"angle"_s);              // another observer
    shape->removeObserver(&recorder, u"label"_s);           // another key
    shape->removeObserver(&recorder, u"angle"_s, nullptr);  // another context
    EXPECT_EQ(log.lines().size(), 4);
    shape->setAngle(4);
    EXPECT_EQ(recorder.notices.size(), 1u);
    shape->removeObserver(&recorder, u"angle"_s, &context);
    EXPECT_EQ(log.lines().size(), 4);
}

TEST(ObjectKeyValueObserving, ObserversMayRemoveThemselvesAndOthersWhileNotified)
{
    auto shape = std::make_shared<Shape>();
    Recorder first, second, third;
    shape->addObserver(&first, u"angle"_s);
    shape->addObserver(&second, u"angle"_s);
    shape->addObserver(&third, u"angle"_s);
    first.action = [&] {
        shape->removeObserver(&first, u"angle"_s);
        shape->removeObserver(&second, u"angle"_s);
        shape->addObserver(&second, u"label"_s);
    };
    shape->setAngle(1);
    EXPECT_EQ(first.notices.size(), 1u);
    EXPECT_EQ(second.notices.size(), 0u);  // removed before its turn
    EXPECT_EQ(third.notices.size(), 1u);
    shape->setAngle(2);
    EXPECT_EQ(first.notices.size(), 1u);
    EXPECT_EQ(third.notices.size(), 2u);
    EXPECT_EQ(shape->observerCount(u"angle"_s), 1);
    EXPECT_EQ(shape->observerCount(u"label"_s), 1);
}

TEST(ObjectKeyValueObserving, DestroyedObserversAndObjectsLeaveNothingDangling)
{
    auto shape = std::make_shared<Shape>();
    auto child = std::make_shared<Shape>();
    shape->setChild(child);
    {
        Recorder shortLived;
        shape->addObserver(&shortLived, u"angle"_s, NewOld);
        shape->addObserver(&shortLived, u"child.label"_s, NewOld);
    }
    EXPECT_FALSE(shape->hasObservers());
    EXPECT_FALSE(child->hasObservers());
    shape->setAngle(5);
    child->setLabel(u"still fine"_s);

    Recorder recorder;
    {
        auto doomed = std::make_shared<Shape>();
        doomed->addObserver(&recorder, u"angle"_s);
        doomed->addObserver(&recorder, u"child.label"_s);
        doomed->setChild(child);
        EXPECT_TRUE(child->hasObservers());
    }
    EXPECT_FALSE(child->hasObservers());
    child->setLabel(u"again"_s);
    recorder.notices.clear();
    shape->addObserver(&recorder, u"angle"_s);  // the recorder's bookkeeping is sound
    shape->setAngle(6);
    EXPECT_EQ(recorder.notices.size(), 1u);
}

TEST(ObjectKeyValueObserving, BackPointerPropertiesCanBeObservedAndFollowed)
{
    auto owner = std::make_shared<Shape>();
    owner->setLabel(u"owner"_s);
    auto shape = std::make_shared<Shape>();
    Recorder recorder;
    shape->addObserver(&recorder, u"owner.label"_s, NewOld);
    shape->setOwner(owner.get());
    owner->setLabel(u"renamed"_s);
    ASSERT_EQ(recorder.notices.size(), 2u);
    EXPECT_FALSE(recorder.notices[0].change.oldValue.isValid());
    EXPECT_EQ(recorder.notices[0].change.newValue.toString(), u"owner"_s);
    EXPECT_EQ(recorder.notices[1].change.newValue.toString(), u"renamed"_s);
    shape->setOwner(nullptr);
    shape->removeObserver(&recorder, u"owner.label"_s);
    EXPECT_FALSE(owner->hasObservers());
}

#include "ObjectTests.moc"
