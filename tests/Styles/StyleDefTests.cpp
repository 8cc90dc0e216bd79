// A style's store and its announcements, typed reads, fragments, and the decoding of styles
// written by older versions.
#include "Styles/StyleDef.h"

#include "Platform/Coding/ClassRegistry.h"
#include "Platform/Coding/Coder.h"
#include "Platform/Coding/KeyedArchiver.h"
#include "Platform/Core/Log.h"
#include "Platform/Drawing/Color.h"
#include "Platform/Runtime/NotificationCenter.h"

#include <QSet>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// Keys and fragments have no promised order, so tests compare them as sets. A duplicate in the
// list would vanish here.
QSet<QString> asSet(const QStringList& list)
{
    return QSet<QString>(list.begin(), list.end());
}

// Records both notifications of one style, with what the style answered for the key at the
// moment each arrived.
struct NotificationLog
{
    struct Entry
    {
        QString name;
        QVariantMap userInfo;
        QVariant valueSeen;
    };

    // The callbacks capture this and the style by reference, so the log must stay where it was
    // built and must not outlive the style. Declaring it after the style gives the right order of
    // destruction.
    explicit NotificationLog(StyleDef& style)
    {
        for (const QString& name : {StyleValueWillChangeNotification, StyleValueChangedNotification}) {
            NotificationCenter::defaultCenter().addObserver(this, name, &style, [this, &style](const Notification& n) {
                // The key comes from the notification itself. The style is asked inside the
                // callback, so valueSeen shows the store as it was before or after the change.
                const QString key = n.userInfo.value(StyleValueChangedNotificationKeyPathKey).toString();
                entries.push_back({n.name, n.userInfo, style.valueForUndefinedKey(key)});
            });
        }
    }
    // Removes both registrations at once; a later store would otherwise call into a destroyed log.
    ~NotificationLog() { NotificationCenter::defaultCenter().removeObserver(this); }

    std::vector<Entry> entries;
};

// Writes a style's keys with a settings value of the caller's choice, under the class name of
// a style, so a test can hand the decoder what a damaged or old file holds.
class StyleWriter : public Object
{
    Q_OBJECT
public:
    QVariant settings;
    // Archiving under this name makes the decoder create a StyleDef from what this class wrote.
    QString classNameForCoder() const override { return u"StyleDef"_s; }
    void encodeWithCoder(Coder& coder) const override
    {
        // The fixed name and UUID let a test see that decoding takes them from the archive and
        // does not make fresh ones.
        coder.encodeString(u"Old"_s, u"name"_s);
        coder.encodeString(u"C0FFEE00-0000-0000-0000-000000000000"_s, u"uuid"_s);
        // The settings go in as any kind of value, a map or not, which a real style's encoder
        // would not allow a test to choose.
        coder.encodeValue(settings, u"settings"_s);
    }
};

std::shared_ptr<StyleDef> decodeStyle(const QVariant& settings)
{
    StyleWriter writer;
    writer.settings = settings;
    // Null if the result is not a StyleDef, so callers assert the pointer before they use it.
    return std::dynamic_pointer_cast<StyleDef>(copyByArchiving(writer));
}

}  // namespace

TEST(StyleDef, NewStyleIsEmptyWithAFreshUUIDAndAnnouncesItsDefaultName)
{
    StyleDef a, b;
    // 32 hexadecimal digits and four hyphens, without braces.
    EXPECT_EQ(a.uuid().size(), 36);
    EXPECT_NE(a.uuid(), b.uuid());
    EXPECT_TRUE(a.name().isEmpty());
    EXPECT_TRUE(a.keys().isEmpty());
    EXPECT_TRUE(a.styleFragments().isEmpty());
    EXPECT_FALSE(a.inUse());

    a.setName(u"UserStyle0003"_s);
    EXPECT_EQ(a.localizedName(), u"UserStyle0003"_s);
    a.setInUse(true);
    EXPECT_TRUE(a.inUse());
    EXPECT_TRUE(a.valueForKey(u"inUse"_s).toBool());

    // The default style counts as in use even after setInUse(false), and its stored name "default"
    // is shown as "Default", while valueForKey() still answers the stored text.
    b.setName(StyleNameDefault);
    b.setInUse(false);
    EXPECT_TRUE(b.inUse());
    EXPECT_EQ(b.localizedName(), u"Default"_s);
    EXPECT_EQ(b.valueForKey(u"name"_s).toString(), u"default"_s);
}

TEST(StyleDef, FragmentsFollowTheKeysStoredAndAnswerTheValidKeys)
{
    StyleDef style;
    // Asked before anything is stored: the answer must not stay empty once values arrive.
    EXPECT_TRUE(style.styleFragments().isEmpty());
    // A "_valid" key is worked out from the fragments and not looked up. An early answer must not
    // be kept, as the same question is asked again below.
    EXPECT_FALSE(style.valueForKey(u"fill_valid"_s).toBool());

    style.setBoolValue(true, StyleFillEnabled);
    style.setValueForKey(QVariant::fromValue(Color::whiteColor()), StyleFillColor);
    style.setValueForKey(QVariant::fromValue(Color::blackColor()), StyleShadowColor);

    // A fragment is the part of a key before the underscore, so the two fill keys give one entry.
    // The three stores thus make two fragments.
    EXPECT_EQ(asSet(style.styleFragments()), (QSet<QString>{u"fill"_s, u"shadow"_s}));
    EXPECT_TRUE(style.includesFragmentNamed(u"shadow"_s));
    EXPECT_FALSE(style.includesFragmentNamed(u"shape"_s));
    // Asking for "fill_valid" earlier has not stored it as a key.
    EXPECT_EQ(asSet(style.keys()), (QSet<QString>{StyleFillEnabled, StyleFillColor, StyleShadowColor}));

    const QVariant fillValid = style.valueForKey(u"fill_valid"_s);
    const QVariant shapeValid = style.valueForKey(u"shape_valid"_s);
    EXPECT_EQ(fillValid.metaType(), QMetaType::fromType<bool>());
    EXPECT_TRUE(fillValid.toBool());
    // The type is checked because an invalid variant also reads as false; this shows a real false
    // and not a missing value.
    EXPECT_EQ(shapeValid.metaType(), QMetaType::fromType<bool>());
    EXPECT_FALSE(shapeValid.toBool());
    EXPECT_TRUE(style.boolValueForKey(u"shadow_valid"_s));
}

TEST(StyleDef, TypedReadsConvertNumbersAndAnswerZeroForAnythingElse)
{
    StyleDef style;
    style.setFloatValue(2.75f, StyleStrokeWidth);
    style.setIntValue(-3, StyleReflectionOffset);
    style.setBoolValue(true, StyleShadowEnabled);
    style.setValueForKey(QVariant::fromValue(Color::redColor()), StyleStrokeColor);
    // Far above the range of int, to show that the integer read stops at the largest int, while
    // the stored value stays a double.
    style.setValueForKey(QVariant(1.0e12), StyleShadowXOffset);

    EXPECT_FLOAT_EQ(style.floatValueForKey(StyleStrokeWidth), 2.75f);
    EXPECT_EQ(style.intValueForKey(StyleStrokeWidth), 2);   // truncated
    EXPECT_TRUE(style.boolValueForKey(StyleStrokeWidth));
    EXPECT_EQ(style.intValueForKey(StyleReflectionOffset), -3);
    EXPECT_FLOAT_EQ(style.floatValueForKey(StyleReflectionOffset), -3.0f);
    EXPECT_EQ(style.intValueForKey(StyleShadowEnabled), 1);
    EXPECT_EQ(style.intValueForKey(StyleShadowXOffset), std::numeric_limits<int>::max());

    // Stored values keep their kind.
    EXPECT_EQ(style.valueForKey(StyleReflectionOffset).metaType(), QMetaType::fromType<int>());
    EXPECT_EQ(style.valueForKey(StyleStrokeWidth).metaType(), QMetaType::fromType<float>());
    EXPECT_EQ(style.valueForKey(StyleShadowEnabled).metaType(), QMetaType::fromType<bool>());

    // Missing keys and values that are not numbers read as zero, silently.
    LogCapture log;
    // The first key was never stored, the second holds a colour. Both take the zero path, but for
    // different reasons.
    for (const QString& key : {StyleTextMargin, StyleStrokeColor}) {
        EXPECT_EQ(style.intValueForKey(key), 0) << key.toStdString();
        EXPECT_EQ(style.floatValueForKey(key), 0.0f) << key.toStdString();
        EXPECT_FALSE(style.boolValueForKey(key)) << key.toStdString();
    }
    // The untyped read still tells a missing key from a stored zero, which the typed reads cannot.
    EXPECT_FALSE(style.valueForKey(StyleTextMargin).isValid());
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(u"\n"_s).toStdString();
}

TEST(StyleDef, EveryStoreIsAnnouncedBeforeAndAfterWithTheSameUserInfo)
{
    StyleDef style;
    NotificationLog log(style);

    style.setFloatValue(2.0f, StyleStrokeWidth);       // no value before
    style.setFloatValue(2.0f, StyleStrokeWidth);       // the same value again
    style.setValueForKey(QVariant(), StyleStrokeWidth);  // nil

    // Three stores with two notifications each. Storing an equal value or nil is announced like
    // any other.
    ASSERT_EQ(log.entries.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(log.entries[i].name,
                  i % 2 == 0 ? StyleValueWillChangeNotification : StyleValueChangedNotification);
        EXPECT_EQ(log.entries[i].userInfo.value(u"keyPath"_s).toString(), StyleStrokeWidth);
    }
    // A will-change entry and the changed entry after it must carry equal maps, so an observer may
    // use either for the old and new values.
    for (size_t i = 0; i < 6; i += 2)
        EXPECT_EQ(log.entries[i].userInfo, log.entries[i + 1].userInfo);

    // First store: old is the null object, and the will-change observer still sees nothing.
    EXPECT_TRUE(isNullObject(log.entries[0].userInfo.value(u"old"_s)));
    EXPECT_EQ(log.entries[0].userInfo.value(u"new"_s), QVariant(2.0f));
    EXPECT_FALSE(log.entries[0].valueSeen.isValid());
    EXPECT_EQ(log.entries[1].valueSeen, QVariant(2.0f));
    // Second store: old is the previous number.
    EXPECT_EQ(log.entries[2].userInfo.value(u"old"_s), QVariant(2.0f));
    // Nil is stored as the null object, so undo can put it back and reads answer zero.
    EXPECT_TRUE(isNullObject(log.entries[4].userInfo.value(u"new"_s)));
    EXPECT_EQ(log.entries[4].valueSeen, QVariant(2.0f));
    EXPECT_TRUE(isNullObject(log.entries[5].valueSeen));
    // Storing nil does not remove the key: it stays listed with the null object as its value.
    EXPECT_TRUE(style.keys().contains(StyleStrokeWidth));
    EXPECT_EQ(style.floatValueForKey(StyleStrokeWidth), 0.0f);

    // A "_valid" key answers its computed value as the old one.
    log.entries.clear();
    // No shape key is stored, so the computed answer is false, and that is what the announcement
    // gives as old.
    style.setBoolValue(true, u"shape_valid"_s);
    ASSERT_EQ(log.entries.size(), 2u);
    EXPECT_EQ(log.entries[0].userInfo.value(u"old"_s), QVariant(false));
}

TEST(StyleDef, CopiesKeepNameUUIDAndSettingsButNotInUse)
{
    StyleDef style;
    style.setName(u"UserStyle0001"_s);
    style.setInUse(true);
    style.setFloatValue(3.5f, StyleStrokeWidth);
    // The join style also matters for the comparison of keys below: a decoded stroke width without
    // one is given default join and cap styles, which would add keys to the copy.
    style.setIntValue(1, StyleStrokeJoinStyle);
    style.setIntValue(2, StyleStrokeCapStyle);
    style.setValueForKey(QVariant::fromValue(Color::blueColor()), StyleStrokeColor);

    const auto copy = copyObjectByArchiving(style);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->name(), style.name());
    EXPECT_EQ(copy->uuid(), style.uuid());
    // The original is in use, but that belongs to the object and is not carried into the archive.
    EXPECT_FALSE(copy->inUse());
    EXPECT_EQ(asSet(copy->keys()), asSet(style.keys()));
    EXPECT_EQ(copy->floatValueForKey(StyleStrokeWidth), 3.5f);
    EXPECT_EQ(copy->intValueForKey(StyleStrokeCapStyle), 2);
    EXPECT_EQ(copy->valueForKey(StyleStrokeColor).value<Color>(), Color::blueColor());
    EXPECT_EQ(copy->styleFragments(), QStringList{u"stroke"_s});
}

TEST(StyleDef, DecodingBringsOlderStylesUpToDateThroughTheNormalStore)
{
    // The observer has no name and no object, so it hears all notifications and filters by name.
    // The style does not exist before decoding, so it could not be named here.
    int notifications = 0;
    const auto token = NotificationCenter::defaultCenter().addObserver(
        nullptr, QString(), nullptr, [&](const Notification& n) {
            if (n.name == StyleValueWillChangeNotification || n.name == StyleValueChangedNotification)
                ++notifications;
        });

    // A handle without insetX gains both insets as 10, and a stroke width without a join style
    // gains join and cap as 0. The varieties key is dropped.
    const auto old = decodeStyle(QVariantMap{{StyleShapeHandleX, 30.0f},
                                             {StyleStrokeWidth, 2.0f},
                                             {u"smartShapeHasVarieties"_s, true}});
    ASSERT_TRUE(old);
    EXPECT_EQ(old->name(), u"Old"_s);
    EXPECT_EQ(old->uuid(), u"C0FFEE00-0000-0000-0000-000000000000"_s);
    EXPECT_EQ(old->floatValueForKey(StyleShapeInsetX), 10.0f);
    EXPECT_EQ(old->floatValueForKey(StyleShapeInsetY), 10.0f);
    EXPECT_EQ(old->valueForKey(StyleStrokeJoinStyle), QVariant(0));
    EXPECT_EQ(old->valueForKey(StyleStrokeCapStyle), QVariant(0));
    EXPECT_FALSE(old->keys().contains(u"smartShapeHasVarieties"_s));
    EXPECT_EQ(asSet(old->styleFragments()), (QSet<QString>{u"shape"_s, u"stroke"_s}));
    // Four values are added, two notifications each. Loading the map and dropping the old key are
    // not announced.
    EXPECT_EQ(notifications, 8);

    // A style that already has the newer keys is read as it is.
    notifications = 0;
    // Having insetX and the join style is enough to leave the style alone: the missing insetY and
    // cap style are not filled in.
    const auto current = decodeStyle(QVariantMap{{StyleShapeHandleX, 30.0f},
                                                 {StyleShapeInsetX, 4.0f},
                                                 {StyleStrokeWidth, 2.0f},
                                                 {StyleStrokeJoinStyle, 1}});
    ASSERT_TRUE(current);
    EXPECT_EQ(current->floatValueForKey(StyleShapeInsetX), 4.0f);
    EXPECT_FALSE(current->keys().contains(StyleShapeInsetY));
    EXPECT_FALSE(current->keys().contains(StyleStrokeCapStyle));
    EXPECT_EQ(notifications, 0);
    // The callback writes to a local variable, so it must be gone before the test returns.
    NotificationCenter::defaultCenter().removeObserver(token);
}

TEST(StyleDef, SettingsThatAreNotAMapAreDroppedWithALoggedLine)
{
    LogCapture log;
    const auto style = decodeStyle(QVariant(u"fill_enabled"_s));
    // A string in place of the map costs the style its settings, not its existence: decoding still
    // returns an object, empty and usable.
    ASSERT_TRUE(style);
    EXPECT_TRUE(style->keys().isEmpty());
    EXPECT_TRUE(style->styleFragments().isEmpty());
    EXPECT_EQ(log.lines().size(), 1) << log.lines().join(u"\n"_s).toStdString();
}

TEST(StyleDef, DrawingThreadsReadWhileTheMainThreadStores)
{
    StyleDef style;
    // Both values are stored before the readers start, so a reader that finds one missing has seen
    // a fault and not an early moment.
    style.setFloatValue(1.0f, StyleStrokeWidth);
    style.setValueForKey(QVariant::fromValue(Color::blackColor()), StyleStrokeColor);
    std::atomic<bool> stop = false;
    std::atomic<int> badReads = 0;
    std::vector<std::thread> readers;
    for (int t = 0; t < 2; ++t) {
        readers.emplace_back([&] {
            while (!stop) {
                const float width = style.floatValueForKey(StyleStrokeWidth);
                // The writer stores 1 to 401. A missing value would read as 0 and so fall below
                // the range.
                if (width < 1.0f || width > 1000.0f)
                    ++badReads;
                // The colour is never rewritten, but it must stay readable while other keys are
                // added around it.
                if (!style.valueForUndefinedKey(StyleStrokeColor).canConvert<Color>())
                    ++badReads;
                (void)style.styleFragments();
            }
        });
    }
    // New keys rebuild the map and the fragment list; existing keys replace values.
    for (int i = 1; i <= 400; ++i) {
        // Replaces the value of a key that exists already, with i = 400 giving 401.
        style.setFloatValue(float(i % 1000 + 1), StyleStrokeWidth);
        // The first 50 rounds add 50 different keys and with them 50 new fragments; the other 350
        // replace values.
        style.setIntValue(i, u"extra%1_value"_s.arg(i % 50));
    }
    // Set before the joins, as the readers loop until they see it and a join would otherwise wait
    // for ever.
    stop = true;
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(badReads, 0);
    // The fragments "extra0" to "extra49" and "stroke": none was lost while the readers asked for
    // the list.
    EXPECT_EQ(style.styleFragments().size(), 51);
}

#include "StyleDefTests.moc"
