// Observation of every observable property, class by class, and value equality.
#include "Foundation/Array+DWAdditions.h"
#include "Foundation/Object+DWAdditions.h"
#include "Platform/Coding/ClassRegistry.h"
#include "Platform/Geometry/Geometry.h"
#include "Platform/Runtime/KeyValueBinding.h"
#include "Platform/Core/Log.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class Base : public Object
{
    Q_OBJECT
    Q_PROPERTY(Rect frame READ frame WRITE setFrame)
    Q_PROPERTY(Rect bounds READ bounds)
    Q_PROPERTY(QString label READ label WRITE setLabel)
    Q_PROPERTY(float cache READ cache WRITE setCache)

public:
    static bool shouldObserve(const QString& key) { return key != u"cache"_s; }

    Rect frame() const { return _frame; }
    void setFrame(const Rect& frame)
    {
        PropertyChange change(this, u"frame"_s);
        _frame = frame;
    }
    Rect bounds() const { return _frame; }
    QString label() const { return _label; }
    void setLabel(const QString& label)
    {
        PropertyChange change(this, u"label"_s);
        _label = label;
        ++labelWrites;
    }
    float cache() const { return 0; }
    void setCache(float) {}

    int labelWrites = 0;

private:
    Rect _frame;
    QString _label;
};

// Redeclares "label"; refuses "frame" (declared by Base) and "hidden" (its own).
class Derived : public Base
{
    Q_OBJECT
    Q_PROPERTY(float angle READ angle WRITE setAngle)
    Q_PROPERTY(QString label READ label WRITE setLabel)
    Q_PROPERTY(bool hidden READ hidden WRITE setHidden)

public:
    static bool shouldObserve(const QString& key)
    {
        if (key == u"frame"_s || key == u"hidden"_s)
            return false;
        return Base::shouldObserve(key);
    }
    float angle() const { return _angle; }
    void setAngle(float angle)
    {
        PropertyChange change(this, u"angle"_s);
        _angle = angle;
    }
    bool hidden() const { return false; }
    void setHidden(bool) {}

private:
    float _angle = 0;
};

// No filter of its own: its own keys are filtered by Derived's answer.
class Leaf : public Derived
{
    Q_OBJECT
    Q_PROPERTY(bool hidden READ hidden WRITE setHidden)
    Q_PROPERTY(int depth READ depth WRITE setDepth)

public:
    int depth() const { return 0; }
    void setDepth(int) {}
};

class Other : public Object
{
    Q_OBJECT
    Q_PROPERTY(float width READ width WRITE setWidth)

public:
    float width() const { return _width; }
    void setWidth(float width)
    {
        PropertyChange change(this, u"width"_s);
        _width = width;
    }

private:
    float _width = 0;
};

REGISTER_SHOULD_OBSERVE(Base);
REGISTER_OBJECT_TYPE(Base);
REGISTER_SHOULD_OBSERVE(Derived);

class Counter : public KeyValueObserver
{
public:
    void observeValueForKeyPath(const QString& keyPath, Object*, const ChangeRecord&, void*) override
    {
        keys.append(keyPath);
    }
    QStringList keys;
};

class Doubler : public ValueTransformer
{
public:
    explicit Doubler(bool reverse) : _reverse(reverse) {}
    QVariant transformedValue(const QVariant& value) const override { return value.toDouble() * 2; }
    QVariant reverseTransformedValue(const QVariant& value) const override { return value.toDouble() / 2; }
    bool allowsReverseTransformation() const override { return _reverse; }

private:
    bool _reverse;
};

// A custom control: its value is a Qt property.
class Knob : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariant value MEMBER value)

public:
    QVariant value;
};

} // namespace

TEST(PropertyObservation, ObservablePropertiesPerClass)
{
    EXPECT_EQ(observableProperties(Base::staticMetaObject), QStringList({u"frame"_s, u"label"_s}));  // not "bounds", not "cache"
    EXPECT_EQ(observableProperties(Derived::staticMetaObject), QStringList({u"angle"_s, u"label"_s}));
    EXPECT_EQ(observableProperties(Leaf::staticMetaObject), QStringList({u"depth"_s}));
    EXPECT_TRUE(observableProperties(Object::staticMetaObject).isEmpty());
    EXPECT_TRUE(shouldObserve(Leaf::staticMetaObject, u"anything"_s));
    EXPECT_FALSE(shouldObserve(Leaf::staticMetaObject, u"frame"_s));
    EXPECT_TRUE(shouldObserve(Other::staticMetaObject, u"frame"_s));
}

TEST(PropertyObservation, AllObservablePropertiesWalkTheClassChainOwnClassFirst)
{
    Leaf leaf;
    EXPECT_EQ(_classHierarchy(leaf), QList<const QMetaObject*>({&Leaf::staticMetaObject, &Derived::staticMetaObject,
                                                                &Base::staticMetaObject, &Object::staticMetaObject}));
    // "frame" stays (Base declares and accepts it); "label" is declared twice and listed twice.
    const QStringList expected = {u"depth"_s, u"angle"_s, u"label"_s, u"frame"_s, u"label"_s};
    EXPECT_EQ(allObservableProperties(leaf), expected);
    EXPECT_EQ(allObservableProperties(leaf), expected);  // the cached answer is the same
}

TEST(PropertyObservation, RegistersOnEveryNameAndRemovesAgain)
{
    auto derived = std::make_shared<Derived>();
    Counter counter;
    addPropertyObserver(*derived, &counter, KeyValueObservingOption::New | KeyValueObservingOption::Old, nullptr);
    EXPECT_EQ(derived->observerCount(u"label"_s), 2);  // registered twice
    EXPECT_EQ(derived->observerCount(u"frame"_s), 1);
    EXPECT_EQ(derived->observerCount(u"hidden"_s), 0);
    derived->setLabel(u"x"_s);
    derived->setFrame(Rect(1, 1, 1, 1));
    EXPECT_EQ(counter.keys, QStringList({u"label"_s, u"label"_s, u"frame"_s}));

    LogCapture log;
    removePropertyObserver(*derived, &counter);
    EXPECT_FALSE(derived->hasObservers());
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST(PropertyObservation, ArraysRegisterClassGroupByClassGroup)
{
    auto a1 = std::make_shared<Derived>();
    auto b1 = std::make_shared<Other>();
    auto a2 = std::make_shared<Derived>();
    auto leaf = std::make_shared<Leaf>();  // a subclass forms its own group
    const std::vector<std::shared_ptr<Object>> objects = {a1, b1, a2, leaf};
    Counter counter;
    addPropertyObserver(objects, &counter, {}, nullptr);
    EXPECT_EQ(a1->observerCount(u"label"_s), 2);
    EXPECT_EQ(a2->observerCount(u"angle"_s), 1);
    EXPECT_EQ(b1->observerCount(u"width"_s), 1);
    EXPECT_EQ(b1->observerCount(u"label"_s), 0);
    EXPECT_EQ(leaf->observerCount(u"depth"_s), 1);
    EXPECT_EQ(a1->observerCount(u"depth"_s), 0);
    b1->setWidth(3);
    a2->setAngle(4);
    EXPECT_EQ(counter.keys, QStringList({u"width"_s, u"angle"_s}));

    removePropertyObserver(objects, &counter);
    for (const auto& object : objects)
        EXPECT_FALSE(object->hasObservers());

    addPropertyObserver(std::vector<std::shared_ptr<Object>>{}, &counter, {}, nullptr);  // nothing to do
}

TEST(ValueEquality, ByKindOfReceiver)
{
    QFont font(u"DejaVu Sans"_s);
    font.setPointSizeF(12);
    QFont nearly = font;
    nearly.setPointSizeF(12.0001);
    const Color red = Color::colorWithCalibratedRed(1, 0, 0, 1);
    auto object = std::make_shared<Base>();

    struct Case
    {
        const char* name;
        QVariant receiver;
        QVariant other;
        bool equal;
    };
    const std::vector<Case> cases = {
        {"int and double", 1, 1.0, true},
        {"float and double", 0.5f, 0.5, true},
        {"bool and int", true, 1, true},
        {"different numbers", 1, 2, false},
        {"number and string", 1, u"1"_s, false},
        {"string and string", u"a"_s, u"a"_s, true},
        {"same rect", QVariant::fromValue(Rect(1, 2, 3, 4)), QVariant::fromValue(Rect(1, 2, 3, 4)), true},
        {"point and size", QVariant::fromValue(Point(1, 2)), QVariant::fromValue(Size(1, 2)), false},
        {"negative zero", QVariant::fromValue(Point(0, 0)), QVariant::fromValue(Point(-0.0f, 0)), false},
        {"same font", font, font, true},
        {"font size 12.0001", font, nearly, false},
        {"font and string", font, u"DejaVu Sans"_s, false},
        {"same colour", QVariant::fromValue(red), QVariant::fromValue(red), true},
        {"calibrated and device red", QVariant::fromValue(red),
         QVariant::fromValue(Color::colorWithDeviceRed(1, 0, 0, 1)), false},
        {"colour and other opacity", QVariant::fromValue(red),
         QVariant::fromValue(Color::colorWithCalibratedRed(1, 0, 0, 0.5f)), false},
        {"the same object", variantFromObject(object), QVariant::fromValue(object), true},
        {"another object", variantFromObject(object), variantFromObject(std::make_shared<Base>()), false},
        {"null objects", nullObject(), nullObject(), true},
        {"nil receiver", QVariant(), QVariant(), false},
        {"nil other", 0, QVariant(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isEqualToValueOfObject(c.receiver, c.other), c.equal) << c.name;
}

TEST(BoundObjects, PushBackWritesOnlyDifferentValues)
{
    auto model = std::make_shared<Base>();
    model->setLabel(u"same"_s);
    Knob knob;
    knob.value = u"same"_s;
    Counter counter;
    model->addObserver(&counter, u"label"_s);

    notifyBoundObjectForKey(knob, u"value"_s);  // no binding: nothing at all
    EXPECT_EQ(model->labelWrites, 1);

    KeyValueBinding::bind(&knob, u"value"_s, {model.get(), u"label"_s, nullptr, QString()});
    notifyBoundObjectForKey(knob, u"value"_s);  // already equal: no write, no notice
    EXPECT_EQ(model->labelWrites, 1);
    EXPECT_TRUE(counter.keys.isEmpty());

    knob.value = u"changed"_s;
    notifyBoundObjectForKey(knob, u"value"_s);
    EXPECT_EQ(model->label(), u"changed"_s);
    EXPECT_EQ(counter.keys, QStringList({u"label"_s}));
    model->removeObserver(&counter, u"label"_s);
}

TEST(BoundObjects, PushBackGoesThroughTheReverseTransformer)
{
    auto model = std::make_shared<Other>();
    Knob knob;
    knob.value = 10.0;
    ValueTransformer::setValueTransformer(std::make_shared<Doubler>(true), u"Doubler"_s);

    KeyValueBinding::bind(&knob, u"value"_s, {model.get(), u"width"_s, nullptr, u"Doubler"_s});
    notifyBoundObjectForKey(knob, u"value"_s);
    EXPECT_FLOAT_EQ(model->width(), 5);  // by name

    KeyValueBinding::bind(&knob, u"value"_s, {model.get(), u"width"_s, std::make_shared<Doubler>(false), u"Doubler"_s});
    notifyBoundObjectForKey(knob, u"value"_s);
    EXPECT_FLOAT_EQ(model->width(), 10);  // the object wins over the name; it cannot reverse

    // A model object as the receiver: its own key-value value is pushed.
    auto source = std::make_shared<Other>();
    source->setWidth(7);
    KeyValueBinding::bind(source.get(), u"width"_s, {model.get(), u"width"_s, nullptr, QString()});
    notifyBoundObjectForKey(*source, u"width"_s);
    EXPECT_FLOAT_EQ(model->width(), 7);

    // The observed object went away: nothing happens.
    model.reset();
    notifyBoundObjectForKey(*source, u"width"_s);
    ValueTransformer::setValueTransformer(nullptr, u"Doubler"_s);
}

#include "PropertyObservationTests.moc"
