// Lengths in the user's unit: display and parsing per unit, limits held in points, and fields
// that show again in the new unit without ever writing back what they only showed.
#include "Palettes/Binding.h"
#include "Palettes/TextFieldWithUnits.h"
#include "Palettes/UnitsFormatter.h"

#include "BindingTestSupport.h"
#include "Documents/AppController.h"
#include "Platform/Runtime/UserDefaults.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Sets the unit preference for a test and puts the earlier value back.
struct UnitsFixture : ::testing::Test
{
    UnitsFixture() : _saved(UserDefaults::standardUserDefaults().objectForKey(UnitsPreference)) {}
    ~UnitsFixture() override { UserDefaults::standardUserDefaults().setObject(_saved, UnitsPreference); }
    // Writes the preference itself, as nothing is passed to the formatter. The tests use 0 for
    // inches, 1 for centimetres and 2 for points.
    static void setUnits(int units) { UserDefaults::standardUserDefaults().setInteger(units, UnitsPreference); }

private:
    QVariant _saved;
};

using UnitsFormatterTests = UnitsFixture;

TEST_F(UnitsFormatterTests, DisplayPerUnit)
{
    struct Case
    {
        int units;
        float points;
        const char* shown;
    };
    // A point is 1/72 inch, so 612 points are 8.5 inches or 21.59 cm, and 100 points are 1.3889
    // inches, shown as 1.39. Points are shown without decimals. The values -1 and 7 name no unit
    // and fall back to points.
    const Case cases[] = {
        {0, 72, "1.00 in"},   {1, 72, "2.54 cm"},   {2, 72, "72 pt"},
        {0, 100, "1.39 in"},  {1, 612, "21.59 cm"}, {2, 612.5f, "612 pt"},  // printf rounds half to even
        {2, 613.5f, "614 pt"}, {-1, 72, "72 pt"},   {7, 36, "36 pt"},
        {1, 0, "0.00 cm"},
    };
    // One formatter serves all the cases while the preference changes between them, so it must
    // look the unit up on each call and not keep the one it started with.
    UnitsFormatter formatter;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.shown);
        setUnits(test.units);
        EXPECT_EQ(formatter.stringForObjectValue(test.points), QString::fromLatin1(test.shown));
    }
    EXPECT_TRUE(formatter.stringForObjectValue(QVariant()).isEmpty());
}

TEST_F(UnitsFormatterTests, ParsingPerUnit)
{
    struct Case
    {
        int units;
        const char* typed;
        bool accepted;
        std::optional<float> points;
    };
    // A number without a unit is in the user's unit, so 3 with inches gives 216 points. The label
    // may be in either case and text after it is ignored, but the label of another unit is
    // refused. Empty text or a label alone is accepted and means no value. A number too large for
    // the type is refused.
    const Case cases[] = {
        {1, "2.5 cm", true, 70.86f},   {1, "2.5 CM", true, 70.86f},  {1, "2.5 in", false, {}},
        {0, "3", true, 216.0f},        {0, " \n 3in", true, 216.0f},  {2, "12 pt", true, 12.0f},
        {1, "", true, {}},             {1, "abc", false, {}},         {1, "cm", true, {}},
        {1, "1 cm more", true, 28.34f}, {-3, "10 pt", true, 10.0f},  {-3, "10 cm", false, {}},
        {2, "1e999", false, {}},
    };
    UnitsFormatter formatter;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.typed);
        setUnits(test.units);
        // The text stands in for an old value. Where the input means no value, the formatter has
        // to clear it actively; leaving it alone would fail the check.
        QVariant value = u"untouched"_s;
        EXPECT_EQ(formatter.getObjectValue(&value, QString::fromLatin1(test.typed)), test.accepted);
        if (!test.accepted)
            continue;
        if (test.points) {
            EXPECT_NEAR(value.toFloat(), *test.points, 0.006f);
        } else {
            EXPECT_FALSE(value.isValid());
        }
    }
}

TEST_F(UnitsFormatterTests, LimitsAreHeldAndEnforcedInPoints)
{
    UnitsFormatter formatter;
    // The limits are given while the unit is points and read after a change to inches. The maximum
    // of 100 points then reads as 1.39, rounded as it is displayed.
    setUnits(2);
    formatter.setMaximum(100);
    formatter.setMinimum(0);
    setUnits(0);
    EXPECT_NEAR(formatter.maximum().toFloat(), 1.39f, 1e-5f);

    struct Case
    {
        int units;
        const char* typed;
        bool accepted;
        float points;
    };
    // Typing back the maximum as shown must work although rounding has lifted it: 1.39 inches are
    // 100.08 points and 3.53 cm are 100.06, and both are stored as 100. The next step up, 1.4
    // inches or 100.8 points, is refused.
    const Case cases[] = {
        {0, "1.39", true, 100},   // the maximum as shown: stored as the maximum, not 100.08
        {0, "1.4", false, 0},     {1, "3.53", true, 100}, {1, "3.6", false, 0},
        {2, "100", true, 100},    {2, "101", false, 0},   {2, "-1", false, 0},
        {0, "0.5", true, 36},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.typed);
        setUnits(test.units);
        QVariant value;
        ASSERT_EQ(formatter.getObjectValue(&value, QString::fromLatin1(test.typed)), test.accepted);
        if (test.accepted) {
            // The tolerance in the next check would let a value slightly above 100 through, so the
            // maximum is also tested exactly.
            EXPECT_LE(value.toFloat(), 100.0f);
            EXPECT_NEAR(value.toFloat(), test.points, 0.006f);
        }
    }
}

TEST_F(UnitsFormatterTests, ConversionsKeepNilAndPointsObjects)
{
    setUnits(2);
    EXPECT_FALSE(UnitsFormatter::convertFromPoints(QVariant()).isValid());
    // With points as the unit there is nothing to convert, and the number comes back equal.
    EXPECT_EQ(UnitsFormatter::convertFromPoints(12.5), QVariant(12.5));
    setUnits(1);
    EXPECT_FLOAT_EQ(UnitsFormatter::convertFromPoints(72.0f).toFloat(), 2.54f);
    EXPECT_FLOAT_EQ(UnitsFormatter::_convertToPoints(2.54f).toFloat(), 72.0f);
    EXPECT_EQ(UnitsFormatter::_unitsLabel(), u"cm"_s);
    EXPECT_EQ(UnitsFormatter::_unitsFormat(), u"%.2f %@"_s);
    // An unknown unit gets the label and the format of points, without decimals.
    setUnits(-1);
    EXPECT_EQ(UnitsFormatter::_unitsFormat(), u"%.0f %@"_s);
    EXPECT_EQ(UnitsFormatter::_unitsLabel(), u"pt"_s);
}

// ---- Fields ----

struct UnitsFieldFixture : UnitsFixture
{
    UnitsFieldFixture()
    {
        source.setUndoManager(&undo);
        source.setObjects({&item});
        field.show();
    }
    void type(const QString& text)
    {
        field.setFocus();
        field.selectAll();
        QTest::keyClicks(&field, text);
        QTest::keyClick(&field, Qt::Key_Return);
    }

    // The order matters: the item holds a pointer to the undo manager, and the field is bound to
    // the source. Members are destroyed from the last to the first, so the field goes before what
    // it depends on.
    UndoManager undo;
    BoundItem item{&undo, 612};
    SelectionSource source;
    TextFieldWithUnits field;
};

TEST_F(UnitsFieldFixture, AValueOnlyShownIsNeverWrittenBack)
{
    // What is shown is rounded, so writing it back could change a length nobody touched: 100
    // points shown as 1.39 inches would come back as 100.08. Only typing may lead to a write.
    setUnits(1);
    Binding::bind(&field, u"value"_s, &source, u"width"_s);
    EXPECT_EQ(field.text(), u"21.59 cm"_s);
    // Focus in and out, Return without typing: nothing is written.
    field.setFocus();
    emit field.editingFinished();
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_EQ(item.writes, 0);
    EXPECT_DOUBLE_EQ(item.width(), 612);
}

TEST_F(UnitsFieldFixture, TypingWritesPointsAndEmptyTextWritesNothing)
{
    setUnits(1);
    Binding::bind(&field, u"value"_s, &source, u"width"_s);
    type(u"2.5"_s);
    EXPECT_NEAR(item.width(), 70.86, 0.01);
    EXPECT_EQ(field.text(), u"2.50 cm"_s);
    // Several keys were typed, but the value is written once, on Return, and makes one undo step.
    EXPECT_EQ(undo.undoCount(), 1);

    field.selectAll();
    QTest::keyClick(&field, Qt::Key_Backspace);
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_NEAR(item.width(), 70.86, 0.01);
    EXPECT_EQ(item.writes, 1);

    QSignalSpy refused(&field, &TextFieldWithUnits::valueRefused);
    // The unit is centimetres, so inches are refused. The field reports this once, writes nothing
    // and shows the last good value again.
    type(u"3 in"_s);
    EXPECT_EQ(refused.count(), 1);
    EXPECT_EQ(item.writes, 1);
    EXPECT_EQ(field.text(), u"2.50 cm"_s);
}

TEST_F(UnitsFieldFixture, AChangeOfUnitRedisplaysBoundFieldsOnly)
{
    setUnits(2);
    Binding::bind(&field, u"value"_s, &source, u"width"_s);
    TextFieldWithUnits unbound;
    // This text is not a length, so it would be lost if the change of unit reformatted every
    // field.
    unbound.setText(u"hello"_s);
    EXPECT_EQ(field.text(), u"612 pt"_s);
    setUnits(1);
    EXPECT_EQ(field.text(), u"21.59 cm"_s);
    EXPECT_EQ(unbound.text(), u"hello"_s);
    EXPECT_DOUBLE_EQ(item.width(), 612);
    EXPECT_EQ(item.writes, 0);
}

TEST_F(UnitsFieldFixture, AMixedSelectionShowsNoValueAndTakesNone)
{
    setUnits(1);
    BoundItem other{&undo, 100};
    // The two widths are 612 and 100, so there is no common value to show. The field stays empty
    // and has a placeholder instead.
    source.setObjects({&item, &other});
    Binding::bind(&field, u"value"_s, &source, u"width"_s);
    EXPECT_TRUE(field.text().isEmpty());
    EXPECT_FALSE(field.objectValue().isValid());
    EXPECT_FALSE(field.placeholderText().isEmpty());
    setUnits(0);  // redisplay of a mixed field stays mixed
    EXPECT_TRUE(field.text().isEmpty());
    EXPECT_EQ(item.writes + other.writes, 0);
}

}
