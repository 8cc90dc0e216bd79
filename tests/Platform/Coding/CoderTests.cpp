// Keyed coding through the in-memory archiver and the class registry.
#include "Platform/Coding/ClassRegistry.h"
#include "Platform/Coding/KeyedArchiver.h"
#include "Platform/Coding/KeyedUnarchiver.h"
#include "Platform/Core/Log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Every kind of key the model writes.
class Sample : public Object
{
    Q_OBJECT
public:
    // Fields keep their in-class defaults here; filledSample() and the tests assign them
    // afterwards.
    Sample() = default;
    // Each field is looked up by the key encodeWithCoder() wrote it under. A new field needs a
    // line in both methods with the same key, or it silently comes back as zero or empty.
    explicit Sample(Coder& coder) : Object(coder)
    {
        flag = coder.decodeBoolForKey(u"flag"_s);
        i = coder.decodeIntForKey(u"i"_s);
        i32 = coder.decodeInt32ForKey(u"i32"_s);
        i64 = coder.decodeInt64ForKey(u"i64"_s);
        f = coder.decodeFloatForKey(u"f"_s);
        d = coder.decodeDoubleForKey(u"d"_s);
        point = coder.decodePointForKey(u"point"_s);
        size = coder.decodeSizeForKey(u"size"_s);
        rect = coder.decodeRectForKey(u"rect"_s);
        bytes = coder.decodeBytesForKey(u"bytes"_s);
        name = coder.decodeStringForKey(u"name"_s);
        settings = coder.decodeMapForKey(u"settings"_s);
        // The template argument makes the result a typed pointer, so it can be assigned to a
        // Sample field without a cast.
        child = coder.decodeObjectOfClassForKey<Sample>(u"child"_s);
        partner = coder.decodeObjectOfClassForKey<Sample>(u"partner"_s);
        children = coder.decodeObjectsForKey<Sample>(u"children"_s);
        // Records whether the key exists at all. Decoding alone can't tell a nil that was written
        // from a key that was never written, since both answer null.
        hadNilKey = coder.containsValueForKey(u"nothing"_s);
        nothing = coder.decodeObjectForKey(u"nothing"_s);
    }
    void encodeWithCoder(Coder& coder) const override
    {
        // The base class goes first, matching the Object(coder) call in the decoding constructor.
        Object::encodeWithCoder(coder);
        coder.encodeBool(flag, u"flag"_s);
        coder.encodeInt(i, u"i"_s);
        coder.encodeInt32(i32, u"i32"_s);
        coder.encodeInt64(i64, u"i64"_s);
        coder.encodeFloat(f, u"f"_s);
        coder.encodeDouble(d, u"d"_s);
        coder.encodePoint(point, u"point"_s);
        coder.encodeSize(size, u"size"_s);
        coder.encodeRect(rect, u"rect"_s);
        coder.encodeBytes(bytes, u"bytes"_s);
        coder.encodeString(name, u"name"_s);
        coder.encodeValue(settings, u"settings"_s);
        coder.encodeObject(child, u"child"_s);
        coder.encodeObject(partner, u"partner"_s);
        coder.encodeObjects(children, u"children"_s);
        // Writes an explicit nil, so that the archive holds the key without an object behind it.
        coder.encodeObject(nullptr, u"nothing"_s);
    }

    bool flag = false;
    int i = 0;
    qint32 i32 = 0;
    qint64 i64 = 0;
    float f = 0;
    double d = 0;
    Point point;
    Size size;
    Rect rect;
    QByteArray bytes;
    QString name;
    QVariantMap settings;
    std::shared_ptr<Sample> child;
    std::shared_ptr<Sample> partner;
    std::vector<std::shared_ptr<Sample>> children;
    std::shared_ptr<Object> nothing;
    bool hadNilKey = false;
};

// Makes the class available by name for reading. Without it a Sample in an archive would be
// refused the way Unlisted is.
REGISTER_CODING_CLASS(Sample);

// Written by the same program but never registered for reading.
class Unlisted : public Object
{
    Q_OBJECT
};

// Reads its keys with the wrong types.
class Confused : public Object
{
    Q_OBJECT
public:
    Confused() = default;
    // The capture lives only inside this body, so linesLogged counts just the reads below and not
    // what the base constructor might log. The first five reads ask for a type other than the one
    // encodeWithCoder() wrote; the last statement reads a key that was never written.
    explicit Confused(Coder& coder) : Object(coder)
    {
        LogCapture log;
        number = coder.decodeIntForKey(u"text"_s);
        rect = coder.decodeRectForKey(u"text"_s);
        text = coder.decodeStringForKey(u"number"_s);
        object = coder.decodeObjectForKey(u"number"_s);
        flag = coder.decodeBoolForKey(u"rect"_s);
        missing = coder.decodeFloatForKey(u"absent"_s) + coder.decodeIntForKey(u"absent"_s);
        // Must stay the last statement: the count is taken while the capture is still alive and
        // after every read.
        linesLogged = int(log.lines().size());
    }
    void encodeWithCoder(Coder& coder) const override
    {
        coder.encodeString(u"abc"_s, u"text"_s);
        coder.encodeInt(5, u"number"_s);
        coder.encodeRect(Rect(1, 1, 1, 1), u"rect"_s);
    }
    // The fields start at values no failed read answers, such as -1, "x" or true. A decode that
    // left its field alone would therefore show up in the test instead of passing as zero.
    int number = -1;
    Rect rect = Rect(9, 9, 9, 9);
    QString text = u"x"_s;
    std::shared_ptr<Object> object;
    bool flag = true;
    float missing = -1;
    int linesLogged = 0;
};

REGISTER_CODING_CLASS(Confused);

// Sets a distinct value for each plain field. The object links, the list and the map stay empty,
// so that each test can build its own graph on top.
std::shared_ptr<Sample> filledSample()
{
    auto s = std::make_shared<Sample>();
    s->flag = true;
    s->i = -42;
    s->i32 = 2147483647;
    // This is 2^53 + 1. Passing through a double would round it to 9007199254740992, so the round
    // trip shows that 64-bit integers are kept as integers.
    s->i64 = 9007199254740993LL;  // not representable as a double
    s->f = 0.1f;
    // 0.1 has no exact binary form, and its float and double roundings differ. Storing this double
    // as a float would change it and fail the exact comparison.
    s->d = 0.1;
    s->point = Point(-1.5f, 2.25f);
    s->size = Size(640, 480);
    s->rect = Rect(-10, 20, 30.5f, 40);
    // The length is given because the data begins with a zero byte; taken as a C string it would
    // be empty. Three control bytes and six letters make 9.
    s->bytes = QByteArray("\0\1\2binary", 9);
    s->name = u"Grüße"_s;
    return s;
}

} // namespace

TEST(KeyedCoding, ScalarsStringsAndNilRoundTrip)
{
    auto original = filledSample();
    auto copy = copyObjectByArchiving(*original);
    ASSERT_TRUE(copy);
    // Compares pointers: the copy has to be a new object, not the original handed back.
    ASSERT_NE(copy, original);
    EXPECT_EQ(copy->flag, true);
    EXPECT_EQ(copy->i, -42);
    EXPECT_EQ(copy->i32, 2147483647);
    EXPECT_EQ(copy->i64, 9007199254740993LL);
    EXPECT_EQ(copy->f, 0.1f);
    EXPECT_EQ(copy->d, 0.1);
    EXPECT_EQ(copy->point, Point(-1.5f, 2.25f));
    EXPECT_EQ(copy->size, Size(640, 480));
    EXPECT_EQ(copy->rect, Rect(-10, 20, 30.5f, 40));
    EXPECT_EQ(copy->bytes, original->bytes);
    EXPECT_EQ(copy->name, u"Grüße"_s);
    EXPECT_TRUE(copy->hadNilKey);  // a nil object is written and reads back as nil
    EXPECT_EQ(copy->nothing, nullptr);
    // The child was never set, so encodeObject() was given an empty pointer, and that reads back
    // as null too.
    EXPECT_EQ(copy->child, nullptr);
}

TEST(KeyedCoding, ObjectsInsideListsAndMapsAreCopiedAndSharingIsKept)
{
    auto root = filledSample();
    auto shared = filledSample();
    shared->name = u"shared"_s;
    auto other = filledSample();
    other->name = u"other"_s;
    root->child = shared;
    root->partner = shared;  // the same object twice
    root->children = {other, shared};
    root->settings = {{u"fill_gradient"_s, variantFromObject(shared)},
                      {u"fill_enabled"_s, true},
                      {u"nested"_s, QVariantList{variantFromObject(other), 3}},
                      {u"none"_s, nullObject()}};

    const KeyedArchive archive = KeyedArchiver::archivedDataWithRootObject(root.get());
    // Each object is stored once however often it is referred to: root, shared and other. Here
    // shared is reached four times (child, partner, children and the map) and other twice. The
    // map, the nested list and the null object don't add to the count.
    EXPECT_EQ(archive.objectCount(), 3);
    // An archive reads back any number of times, each time into new objects.
    for (int pass = 0; pass < 2; ++pass) {
        // The unarchiver's result is not typed as a Sample, so the cast also checks that the right
        // class was created.
        auto copy = std::dynamic_pointer_cast<Sample>(KeyedUnarchiver::unarchiveObjectWithArchive(archive));
        ASSERT_TRUE(copy);
        ASSERT_TRUE(copy->child);
        EXPECT_NE(copy->child, shared);
        EXPECT_EQ(copy->child->name, u"shared"_s);
        EXPECT_EQ(copy->partner, copy->child);
        ASSERT_EQ(copy->children.size(), 2u);
        EXPECT_EQ(copy->children[0]->name, u"other"_s);
        // Identity is compared within the copy: the places that shared one object before must
        // share one new object now, inside lists and maps as well.
        EXPECT_EQ(copy->children[1], copy->child);
        EXPECT_EQ(objectFromVariant(copy->settings.value(u"fill_gradient"_s)), copy->child.get());
        EXPECT_EQ(copy->settings.value(u"fill_enabled"_s), QVariant(true));
        const QVariantList nested = copy->settings.value(u"nested"_s).toList();
        ASSERT_EQ(nested.size(), 2);
        EXPECT_EQ(objectFromVariant(nested[0]), copy->children[0].get());
        EXPECT_EQ(nested[1], QVariant(3));
        // A null stored in a map stays an entry of its own and is not dropped.
        EXPECT_TRUE(isNullObject(copy->settings.value(u"none"_s)));
    }
}

TEST(KeyedCoding, UnregisteredClassesAreRefusedWhereverTheyAppear)
{
    EXPECT_TRUE(ClassRegistry::isRegistered(u"Sample"_s));
    EXPECT_FALSE(ClassRegistry::isRegistered(u"Unlisted"_s));

    Unlisted stranger;
    {
        LogCapture log;
        // As the root object, an unregistered class makes the whole copy null, and the single log
        // line names the class.
        EXPECT_EQ(copyByArchiving(stranger), nullptr);
        ASSERT_EQ(log.lines().size(), 1);
        EXPECT_TRUE(log.contains(u"Unlisted"_s));
    }

    auto root = filledSample();
    auto strangerPtr = std::make_shared<Unlisted>();
    // The same unregistered object sits in a nested list and directly in the map, so that both
    // kinds of container are tried.
    root->settings = {{u"inside"_s, QVariantList{variantFromObject(strangerPtr), 1}},
                      {u"direct"_s, variantFromObject(strangerPtr)}};
    LogCapture log;
    auto copy = copyObjectByArchiving(*root);
    ASSERT_TRUE(copy);
    // The refused element is taken out of the list and the rest closes up: [stranger, 1] becomes
    // [1]. In the map the whole key disappears. The surrounding Sample still loads.
    EXPECT_EQ(copy->settings.value(u"inside"_s).toList(), QVariantList({1}));
    EXPECT_FALSE(copy->settings.contains(u"direct"_s));
    EXPECT_EQ(log.lines().size(), 1);  // one object, refused once
}

TEST(KeyedCoding, WrongTypesAnswerZeroAndLogMissingKeysAreSilent)
{
    auto copy = copyObjectByArchiving(Confused());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->number, 0);
    EXPECT_EQ(copy->rect, ZeroRect);
    EXPECT_EQ(copy->text, QString());
    EXPECT_EQ(copy->object, nullptr);
    EXPECT_FALSE(copy->flag);
    // Two absent reads, a float and an int, add up to zero.
    EXPECT_EQ(copy->missing, 0);
    EXPECT_EQ(copy->linesLogged, 5);  // one per wrongly typed read, none for the absent key
}

namespace {

// Numbers written as one kind and read as a narrower one.
class Wide : public Object
{
    Q_OBJECT
public:
    Wide() = default;
    explicit Wide(Coder& coder) : Object(coder)
    {
        // Every key is read at three widths, so each vector ends up in the order of keys. The list
        // has a default initializer, which has run before this body starts.
        for (const QString& key : keys) {
            ints.push_back(coder.decodeIntForKey(key));
            int32s.push_back(coder.decodeInt32ForKey(key));
            int64s.push_back(coder.decodeInt64ForKey(key));
        }
    }
    void encodeWithCoder(Coder& coder) const override
    {
        // 1e300 lies far outside every integer type, NaN has no integer value, -3.9 has a
        // fraction, and 2^40 fits 64 bits but not 32.
        coder.encodeDouble(1e300, keys[0]);
        coder.encodeDouble(-1e300, keys[1]);
        coder.encodeDouble(std::nan(""), keys[2]);
        coder.encodeFloat(-3.9f, keys[3]);
        coder.encodeInt64(qint64(1) << 40, keys[4]);
    }
    // Shared by writing and reading. The positions matter: encodeWithCoder() indexes this list,
    // and the test's expected vectors follow the same order.
    const QStringList keys{u"huge"_s, u"tiny"_s, u"nan"_s, u"fraction"_s, u"wide"_s};
    // All three hold qint64, even for the narrower reads, so that the results compare with one
    // vector type.
    std::vector<qint64> ints, int32s, int64s;
};
REGISTER_CODING_CLASS(Wide);

} // namespace

TEST(KeyedCoding, NumbersBeyondTheReadTypeClampToItsRange)
{
    auto copy = copyObjectByArchiving(Wide());
    ASSERT_TRUE(copy);
    const qint64 intMax = std::numeric_limits<int>::max();
    const qint64 intMin = std::numeric_limits<int>::min();
    // In the order of keys: too large gives the maximum, too small the minimum, NaN gives 0, and
    // -3.9 loses its fraction toward zero and gives -3, not -4. 2^40 clamps to the maximum for the
    // 32-bit reads and survives only the 64-bit one.
    EXPECT_EQ(copy->ints, (std::vector<qint64>{intMax, intMin, 0, -3, intMax}));
    EXPECT_EQ(copy->int32s, (std::vector<qint64>{intMax, intMin, 0, -3, intMax}));
    EXPECT_EQ(copy->int64s, (std::vector<qint64>{std::numeric_limits<qint64>::max(),
                                                 std::numeric_limits<qint64>::min(), 0, -3, qint64(1) << 40}));
}

TEST(KeyedCoding, EachSideOfACoderRefusesTheOtherSidesCalls)
{
    KeyedArchiver archiver;
    {
        LogCapture log;
        // A decode call on the writing side answers zero or false and logs one line per call.
        EXPECT_EQ(archiver.decodeIntForKey(u"x"_s), 0);
        EXPECT_FALSE(archiver.containsValueForKey(u"x"_s));
        EXPECT_EQ(log.lines().size(), 2);
    }
    // An empty archive has no root, so decodeRootObject() below answers null. That call and the
    // refused encode log one line between them.
    KeyedUnarchiver unarchiver(KeyedArchive{});
    LogCapture log;
    unarchiver.encodeInt(3, u"x"_s);
    EXPECT_EQ(unarchiver.decodeRootObject(), nullptr);
    EXPECT_EQ(log.lines().size(), 1);
}

#include "CoderTests.moc"
