/*
 * Exercises a key-value settings store in which values set by the program lie over registered
 * defaults, and reads fall through from the first layer to the second. Values are set and read
 * back through typed getters, and some are written to an INI file and loaded by a second store
 * object on the same path. Other tests register callbacks and record which changes reach them. The
 * last ones look at where the shared store keeps its file and at what happens when a store cannot
 * be written.
 */
#include "Platform/Runtime/UserDefaults.h"

#include "Platform/Core/Log.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <limits>

namespace {
// GoogleTest builds a new fixture object for each test, so each test gets its own temporary
// directory and no stored value carries over. QTemporaryDir deletes the directory when the fixture
// is destroyed.
class UserDefaultsTest : public ::testing::Test
{
protected:
    // Builds the path without creating the file. Within one test it returns the same path each
    // time, which lets two stores in turn use one file.
    QString storeFile() const { return _dir.filePath(QStringLiteral("defaults.ini")); }
    QTemporaryDir _dir;
};
}

TEST_F(UserDefaultsTest, StoredValuesWinOverRegisteredOnes)
{
    UserDefaults defaults(storeFile());
    defaults.registerDefaults({{QStringLiteral("dpi"), 72},
                               {QStringLiteral("PanelOrderRowTolerance"), 10.0},
                               {QStringLiteral("DetailsShown"), false}});
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("dpi")), 72);
    EXPECT_FLOAT_EQ(defaults.floatForKey(QStringLiteral("PanelOrderRowTolerance")), 10.0f);
    EXPECT_FALSE(defaults.boolForKey(QStringLiteral("DetailsShown")));
    // The reads above were answered from the registered layer, and that must not count as a stored
    // value.
    EXPECT_FALSE(defaults.hasStoredValueForKey(QStringLiteral("dpi")));

    defaults.setInteger(144, QStringLiteral("dpi"));
    defaults.setBool(true, QStringLiteral("DetailsShown"));
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("dpi")), 144);
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("DetailsShown")));

    // Registering again changes the default but not the stored value.
    defaults.registerDefaults({{QStringLiteral("dpi"), 96}});
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("dpi")), 144);

    // Removing the stored value lets the default show through.
    defaults.removeObjectForKey(QStringLiteral("dpi"));
    // Gives 96 rather than 72, because the second registration replaced the first default while
    // 144 was hiding it.
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("dpi")), 96);

    // A key nobody registered reads as nothing.
    EXPECT_FALSE(defaults.objectForKey(QStringLiteral("playSounds")).isValid());
    // The typed getters have no way to report a missing key, so they give false, 0 and a null
    // string. Code that must tell a missing key from a stored 0 has to use objectForKey or
    // hasStoredValueForKey.
    EXPECT_FALSE(defaults.boolForKey(QStringLiteral("playSounds")));
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("playSounds")), 0);
    EXPECT_TRUE(defaults.stringForKey(QStringLiteral("playSounds")).isNull());
}

TEST_F(UserDefaultsTest, StoredValuesPersistAndDefaultsAreNeverWritten)
{
    {
        // The inner scope destroys this store before the second one opens the file, so the values
        // read below have to come from disk.
        UserDefaults defaults(storeFile());
        defaults.registerDefaults({{QStringLiteral("dpi"), 72}, {QStringLiteral("Name"), QStringLiteral("x")}});
        defaults.setBool(true, QStringLiteral("playSounds"));
        defaults.setInteger(-3, QStringLiteral("count"));
        defaults.setFloat(0.1f, QStringLiteral("tolerance"));
        defaults.setDouble(2.5e-7, QStringLiteral("precise"));
        // The comma and space must survive the file format and come back as one string, not as a
        // list of two.
        defaults.setString(QStringLiteral("a, b"), QStringLiteral("text"));
        defaults.setObject(QVariantMap{{QStringLiteral("k"), 1}}, QStringLiteral("map"));
        // The explicit length is needed because the first byte is NUL; without it the array would
        // be built as an empty C string.
        defaults.setObject(QByteArray("\x00\x01", 2), QStringLiteral("data"));
        EXPECT_TRUE(defaults.synchronize());
    }
    UserDefaults reread(storeFile());
    // This store registers no defaults of its own, so a valid value here would mean that the first
    // store had written its default to the file.
    EXPECT_FALSE(reread.objectForKey(QStringLiteral("dpi")).isValid());
    EXPECT_FALSE(reread.objectForKey(QStringLiteral("Name")).isValid());
    EXPECT_TRUE(reread.boolForKey(QStringLiteral("playSounds")));
    EXPECT_EQ(reread.integerForKey(QStringLiteral("count")), -3);
    // Compared exactly, without a tolerance, so the saved form must keep enough digits to restore
    // the same float.
    EXPECT_EQ(reread.floatForKey(QStringLiteral("tolerance")), 0.1f);
    EXPECT_EQ(reread.doubleForKey(QStringLiteral("precise")), 2.5e-7);
    EXPECT_EQ(reread.stringForKey(QStringLiteral("text")), QStringLiteral("a, b"));
    EXPECT_EQ(reread.dictionaryForKey(QStringLiteral("map")).value(QStringLiteral("k")).toInt(), 1);
    EXPECT_EQ(reread.dataForKey(QStringLiteral("data")), QByteArray("\x00\x01", 2));
}

// Values of any stored type read through every typed getter.
TEST_F(UserDefaultsTest, TypedGettersConvert)
{
    UserDefaults defaults(storeFile());
    // One stored value and what each getter must make of it. A QString() in asString also matches
    // an empty string, since Qt compares null and empty strings as equal.
    struct Case
    {
        QVariant value;
        bool asBool;
        qint64 asInteger;
        double asDouble;
        QString asString;
    };
    // Doubles are cut toward zero (-2.75 gives -2) and clamped to the qint64 range (1e30 gives the
    // maximum). Text is parsed as a number with surrounding spaces allowed, so " 12.5 " gives 12
    // and 12.5, while "12,5" and the overflowing "1e400" give 0. "YES" and "true" are true as
    // booleans yet 0 as numbers. 2^60 must pass through unrounded.
    const Case cases[] = {
        {QVariant(true), true, 1, 1.0, QString()},
        {QVariant(false), false, 0, 0.0, QString()},
        {QVariant(7), true, 7, 7.0, QStringLiteral("7")},
        {QVariant(-2.75), true, -2, -2.75, QStringLiteral("-2.75")},
        {QVariant(0.0), false, 0, 0.0, QStringLiteral("0")},
        {QVariant(QStringLiteral("YES")), true, 0, 0.0, QStringLiteral("YES")},
        {QVariant(QStringLiteral("true")), true, 0, 0.0, QStringLiteral("true")},
        {QVariant(QStringLiteral("no")), false, 0, 0.0, QStringLiteral("no")},
        {QVariant(QStringLiteral(" 12.5 ")), true, 12, 12.5, QStringLiteral(" 12.5 ")},
        {QVariant(QStringLiteral("0")), false, 0, 0.0, QStringLiteral("0")},
        {QVariant(QStringLiteral("1e400")), false, 0, 0.0, QStringLiteral("1e400")},
        {QVariant(QStringLiteral("12,5")), false, 0, 0.0, QStringLiteral("12,5")},
        {QVariant(1e30), true, std::numeric_limits<qint64>::max(), 1e30, QStringLiteral("1e+30")},
        {QVariant(qint64(1) << 60), true, qint64(1) << 60, double(qint64(1) << 60),
         QStringLiteral("1152921504606846976")},
        {QVariant(QVariantList{1, 2}), false, 0, 0.0, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        // The same key is reused, so each case also replaces a value that may be of another type.
        defaults.setObject(c.value, QStringLiteral("k"));
        EXPECT_EQ(defaults.boolForKey(QStringLiteral("k")), c.asBool);
        EXPECT_EQ(defaults.integerForKey(QStringLiteral("k")), c.asInteger);
        EXPECT_EQ(defaults.doubleForKey(QStringLiteral("k")), c.asDouble);
        EXPECT_EQ(defaults.stringForKey(QStringLiteral("k")), c.asString);
    }
}

TEST_F(UserDefaultsTest, ObserversHearChangesOfTheEffectiveValue)
{
    UserDefaults defaults(storeFile());
    // The addresses of these integers identify the observers; their values are never read.
    int viewSettings = 0, other = 0;
    QVariantList heard;
    defaults.addObserver(&viewSettings, QStringLiteral("DetailsShown"),
                         [&](const QString& key, const QVariant& value) {
                             EXPECT_EQ(key, QStringLiteral("DetailsShown"));
                             heard << value;
                         });
    int otherCalls = 0;
    defaults.addObserver(&other, QStringLiteral("dpi"), [&](const QString&, const QVariant&) { ++otherCalls; });

    defaults.registerDefaults({{QStringLiteral("DetailsShown"), false}});   // nothing -> false
    defaults.setBool(true, QStringLiteral("DetailsShown"));
    defaults.setBool(true, QStringLiteral("DetailsShown"));                 // unchanged: silent
    defaults.registerDefaults({{QStringLiteral("DetailsShown"), true}});    // hidden by the stored value
    defaults.removeObjectForKey(QStringLiteral("DetailsShown"));            // true -> true: silent
    defaults.setBool(false, QStringLiteral("DetailsShown"));
    // An invalid QVariant acts like removeObjectForKey. The default that shows through is the true
    // registered three calls earlier, so observers hear false change to true.
    defaults.setObject(QVariant(), QStringLiteral("DetailsShown"));        // removal -> default true
    EXPECT_EQ(heard, QVariantList({false, true, false, true}));
    EXPECT_EQ(otherCalls, 0);

    defaults.removeObserver(&viewSettings);
    // The effective value does change here, from true to false, so a callback still registered
    // would add a fifth entry.
    defaults.setBool(false, QStringLiteral("DetailsShown"));
    EXPECT_EQ(heard.size(), 4);
}

TEST_F(UserDefaultsTest, ObserverMayRemoveItselfAndWriteDefaults)
{
    UserDefaults defaults(storeFile());
    int first = 0, second = 0;
    int firstCalls = 0, secondCalls = 0;
    // The callback goes on using its captures after removing itself, so the store must keep the
    // callable alive until it returns. Removal in the middle of a notification must also not make
    // the second observer miss this change.
    defaults.addObserver(&first, QStringLiteral("a"), [&](const QString&, const QVariant&) {
        ++firstCalls;
        defaults.removeObserver(&first);
        defaults.setInteger(5, QStringLiteral("b"));   // re-entering the defaults must not deadlock
    });
    defaults.addObserver(&second, QStringLiteral("a"), [&](const QString&, const QVariant&) { ++secondCalls; });
    defaults.setInteger(1, QStringLiteral("a"));
    // A different value from the one before, so it notifies again: the second observer reaches two
    // calls while the removed one stays at one.
    defaults.setInteger(2, QStringLiteral("a"));
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(secondCalls, 2);
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("b")), 5);
}

TEST_F(UserDefaultsTest, StandardDefaultsInTestsUseATemporaryStore)
{
    // Reads the path of the shared instance instead of the fixture's directory, and checks that it
    // lies outside the user's configuration directory, so that running the tests leaves real
    // settings alone.
    const QString path = UserDefaults::standardUserDefaults().storePath();
    EXPECT_TRUE(path.endsWith(QStringLiteral("defaults.ini"))) << path.toStdString();
    EXPECT_FALSE(path.contains(QStringLiteral("/.config/"))) << path.toStdString();
}

TEST_F(UserDefaultsTest, UnwritableStoreIsReported)
{
    // A regular file stands where the store's path needs a directory, so "file/sub" cannot be
    // created. Unlike a read-only directory, this also fails when the tests run as root.
    QFile blocker(_dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    UserDefaults defaults(_dir.filePath(QStringLiteral("file/sub/defaults.ini")));
    defaults.setBool(true, QStringLiteral("x"));
    // Created after the value is set, so the single expected line belongs to the failed
    // synchronize.
    LogCapture capture;
    EXPECT_FALSE(defaults.synchronize());
    EXPECT_EQ(capture.lines().size(), 1);
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("x")));   // the value is kept in memory
}
