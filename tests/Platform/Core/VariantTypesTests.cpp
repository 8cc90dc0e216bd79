/*
 * Pins down how the four type predicates sort QMetaType values into integer, floating, boolean and
 * character sets. A table gives the expected answer of each predicate for each listed type, and a
 * loop asks all four about every row. A second test takes the types from live QVariant objects
 * instead, which shows that stored text and empty variants are not classed by their content.
 */
#include "Platform/Geometry/Geometry.h"
#include "Platform/Core/VariantTypes.h"

#include <gtest/gtest.h>

#include <QString>
#include <QVariant>

namespace {

// One row of the table: a type and the answer expected from each predicate. At most one flag is
// true in a row, and rows with none are types that belong to no set.
struct VariantTypeCase
{
    const char* name;
    QMetaType type;
    bool integer;
    bool floating;
    bool boolean;
    bool character;
};

// An enum has an integer underneath, yet its meta type is its own and must not count as an
// integer.
enum class SampleEnum { A, B };

} // namespace

// Every type falls into at most one set, so callers can add up exactly the sets they accept.
TEST(VariantTypes, EachMetaTypeFallsIntoItsOwnSet)
{
    const VariantTypeCase cases[] = {
        {"short", QMetaType::fromType<short>(), true, false, false, false},
        {"unsigned short", QMetaType::fromType<unsigned short>(), true, false, false, false},
        {"int", QMetaType::fromType<int>(), true, false, false, false},
        {"unsigned int", QMetaType::fromType<unsigned int>(), true, false, false, false},
        {"long", QMetaType::fromType<long>(), true, false, false, false},
        {"unsigned long", QMetaType::fromType<unsigned long>(), true, false, false, false},
        {"long long", QMetaType::fromType<long long>(), true, false, false, false},
        {"unsigned long long", QMetaType::fromType<unsigned long long>(), true, false, false, false},
        {"float", QMetaType::fromType<float>(), false, true, false, false},
        {"double", QMetaType::fromType<double>(), false, true, false, false},
        {"bool", QMetaType::fromType<bool>(), false, false, true, false},
        {"char", QMetaType::fromType<char>(), false, false, false, true},
        {"signed char", QMetaType::fromType<signed char>(), false, false, false, true},
        {"unsigned char", QMetaType::fromType<unsigned char>(), false, false, false, true},
        {"char16_t", QMetaType::fromType<char16_t>(), false, false, false, false},
        {"char32_t", QMetaType::fromType<char32_t>(), false, false, false, false},
        {"QChar", QMetaType::fromType<QChar>(), false, false, false, false},
        {"QString", QMetaType::fromType<QString>(), false, false, false, false},
        {"QByteArray", QMetaType::fromType<QByteArray>(), false, false, false, false},
        {"Point", QMetaType::fromType<Point>(), false, false, false, false},
        {"enum", QMetaType::fromType<SampleEnum>(), false, false, false, false},
        {"invalid", QMetaType(), false, false, false, false},
    };
    for (const VariantTypeCase& c : cases) {
        // Names the row in failure messages, since the expectations below read the same for every
        // type.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isIntegerType(c.type), c.integer);
        EXPECT_EQ(isFloatingType(c.type), c.floating);
        EXPECT_EQ(isBooleanType(c.type), c.boolean);
        EXPECT_EQ(isCharacterType(c.type), c.character);
    }
}

// The helpers read the type a variant holds, not what its value converts to.
TEST(VariantTypes, VariantsAnswerByTheTypeTheyHold)
{
    // qint64 is long long in Qt, so this is one of the integer rows above.
    EXPECT_TRUE(isIntegerType(QVariant(qint64(5)).metaType()));
    EXPECT_TRUE(isFloatingType(QVariant(2.5).metaType()));
    EXPECT_TRUE(isBooleanType(QVariant(true).metaType()));
    EXPECT_TRUE(isCharacterType(QVariant::fromValue(char('x')).metaType()));
    // The text would convert to 5, but the variant holds a QString.
    EXPECT_FALSE(isIntegerType(QVariant(QStringLiteral("5")).metaType()));
    EXPECT_FALSE(isFloatingType(QVariant(QStringLiteral("2.5")).metaType()));
    // A default QVariant has an invalid meta type, which must be answered with false.
    EXPECT_FALSE(isBooleanType(QVariant().metaType()));
}
