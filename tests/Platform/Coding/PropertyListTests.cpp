/*
 * Checks that property lists survive writing and reading as XML and as binary, and that unsuitable
 * values and broken data are refused with one log line. The helpers at the top build sample values
 * and also assemble binary lists byte by byte, so that tests can feed the reader structures the
 * writer would not produce, such as loops, deep nesting and heavily shared references. Most
 * failure checks create a LogCapture just before the call and count its lines afterwards, so the
 * capture's scope decides what is counted. A last test covers the text form of UUIDs.
 */
#include "Platform/Core/Log.h"
#include "Platform/Coding/PropertyList.h"
#include "Platform/Core/UUID.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPoint>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <clocale>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

namespace {

// Holds strings, integers, reals, booleans, bytes, a date, and empty as well as nested containers.
// Several tests use it as their known good input.
QVariantMap sample()
{
    QVariantMap inner;
    inner["flag"] = false;
    inner["empty list"] = QVariantList();
    inner["empty map"] = QVariantMap();
    QVariantMap map;
    // Quotes, angle brackets and the ampersand need escaping in XML, and the other characters lie
    // outside ASCII.
    map["name"] = QStringLiteral("Gr\u00fc\u00dfe \u2014 \"quoted\" <tag> & more");
    map["count"] = qlonglong(-42);
    // 2^40 does not fit 32 bits, so a reader or writer that narrows integers would lose it.
    map["big"] = qlonglong(1) << 40;
    map["ratio"] = 2.5;
    map["tiny"] = 1.0e-7;
    map["yes"] = true;
    // The explicit length keeps the leading zero byte, which would otherwise end the string at
    // once.
    map["bytes"] = QByteArray("\x00\x01\xfe\xff", 4);
    map["when"] = QDateTime(QDate(2009, 3, 14), QTime(15, 9, 26), Qt::UTC);
    map["list"] = QVariantList{1, QStringLiteral("two"), 3.25, inner};
    map["nested"] = inner;
    return map;
}

// A binary property list of nested one-element arrays, the innermost empty; with loop, the
// innermost array refers back to the outermost.
QByteArray nestedBinaryArrays(int levels, bool loop)
{
    // The objects follow the 8-byte header directly. With three levels and no loop they start at
    // 8, 11 and 14 and take 3, 3 and 1 bytes, so the offset table starts at 15.
    QByteArray data("bplist00");
    std::vector<int> offsets;
    for (int i = 0; i < levels; ++i) {
        offsets.push_back(int(data.size()));
        const bool last = i == levels - 1;
        if (last && !loop) {
            // In the marker byte the high half A means array and the low half is the element
            // count: A0 is empty, A1 holds one reference.
            data.append(char(0xA0));
        } else {
            const int ref = last ? 0 : i + 1;
            data.append(char(0xA1));
            // References are big-endian and two bytes wide. One byte could not number the 2000
            // objects that the deepest test asks for.
            data.append(char(ref >> 8));
            data.append(char(ref & 0xFF));
        }
    }
    // Must be taken after the last object and before the table is appended, since the trailer
    // points at the table's first byte.
    const int tableOffset = int(data.size());
    for (int offset : offsets) {
        data.append(char(offset >> 8));
        data.append(char(offset & 0xFF));
    }
    // The format ends in a fixed 32-byte trailer with big-endian 8-byte numbers. Only the low two
    // bytes of the object count (8 to 15) and of the table position (24 to 31) are filled, so both
    // must stay below 65536. The top object's index (16 to 23) stays zero, which makes the first
    // array the root.
    QByteArray trailer(32, '\0');
    trailer[6] = 2;  // offset size
    trailer[7] = 2;  // reference size
    trailer[14] = char(levels >> 8);
    trailer[15] = char(levels & 0xFF);
    trailer[30] = char(tableOffset >> 8);
    trailer[31] = char(tableOffset & 0xFF);
    return data + trailer;
}

// A binary property list of the given objects (each its encoded bytes, references two bytes
// wide), the first being the top object.
QByteArray binaryList(const std::vector<QByteArray>& objects)
{
    // Uses the layout of nestedBinaryArrays(), but takes the objects ready made. Nothing checks
    // them, so callers can pass references and payloads of any kind. Offsets and counts are
    // written in two bytes and must stay below 65536.
    QByteArray data("bplist00");
    std::vector<int> offsets;
    for (const QByteArray& object : objects) {
        offsets.push_back(int(data.size()));
        data += object;
    }
    const int tableOffset = int(data.size());
    for (int offset : offsets) {
        data.append(char(offset >> 8));
        data.append(char(offset & 0xFF));
    }
    QByteArray trailer(32, '\0');
    trailer[6] = 2;
    trailer[7] = 2;
    trailer[14] = char(objects.size() >> 8);
    trailer[15] = char(objects.size() & 0xFF);
    trailer[30] = char(tableOffset >> 8);
    trailer[31] = char(tableOffset & 0xFF);
    return data + trailer;
}

// Big-endian, as the format stores it: 300 becomes the bytes 01 2C.
QByteArray twoByteRef(int ref)
{
    return QByteArray(1, char(ref >> 8)) + QByteArray(1, char(ref & 0xFF));
}

// levels arrays, each holding two references to the next; the last one is empty.
QByteArray doublingArrays(int levels)
{
    // Both references of an array name the same next object, so the file grows by a few bytes per
    // level while the expanded tree doubles. Six levels take 78 bytes and unfold to 2^5 = 32 empty
    // arrays.
    std::vector<QByteArray> objects;
    for (int i = 0; i < levels - 1; ++i)
        objects.push_back(QByteArray(1, char(0xA2)) + twoByteRef(i + 1) + twoByteRef(i + 1));
    objects.push_back(QByteArray(1, char(0xA0)));
    return binaryList(objects);
}

// An array holding one binary date: the stored seconds since 2001-01-01.
QByteArray binaryDate(double seconds)
{
    // Copies the double's bit pattern. The shifts below then emit it from the highest byte down,
    // giving the big-endian form whatever the byte order of the machine.
    quint64 bits = 0;
    std::memcpy(&bits, &seconds, sizeof bits);
    // The marker for a date: kind 3, with a payload of 2^3 = 8 bytes.
    QByteArray date(1, char(0x33));
    for (int i = 7; i >= 0; --i)
        date.append(char((bits >> (8 * i)) & 0xFF));
    return binaryList({QByteArray(1, char(0xA1)) + twoByteRef(1), date});
}

// The text goes in unescaped and unchecked, so tests can pass malformed dates as well.
QByteArray xmlDate(const char* text)
{
    return QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><array><date>") + text
           + "</date></array></plist>";
}

QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

} // namespace

TEST(PropertyList, RoundTripsXmlAndBinary)
{
    const QVariantMap original = sample();
    for (PropertyListFormat format : {PropertyListFormat::XML, PropertyListFormat::Binary}) {
        const QByteArray data = PropertyList::dataFromPropertyList(original, format);
        ASSERT_FALSE(data.isEmpty());
        // Starts out as the other format, so the comparison below passes only if the reader really
        // sets it.
        PropertyListFormat found = format == PropertyListFormat::XML ? PropertyListFormat::Binary
                                                                     : PropertyListFormat::XML;
        const QVariant back = PropertyList::propertyListFromData(data, &found);
        EXPECT_EQ(found, format);
        ASSERT_EQ(back.typeId(), QMetaType::QVariantMap);
        const QVariantMap map = back.toMap();
        // Compares key by key so that a failure names the entry. The comparison of the key lists
        // afterwards catches extra keys, which this loop would not notice.
        for (auto it = original.constBegin(); it != original.constEnd(); ++it)
            EXPECT_EQ(map.value(it.key()), it.value()) << it.key().toStdString() << " " << int(format);
        EXPECT_EQ(map.keys(), original.keys());
        // The types are checked apart because QVariant compares numbers by value across number
        // types, so a changed type could pass the comparison above.
        EXPECT_EQ(map["count"].typeId(), QMetaType::LongLong);
        EXPECT_EQ(map["ratio"].typeId(), QMetaType::Double);
        EXPECT_EQ(map["yes"].typeId(), QMetaType::Bool);
        EXPECT_EQ(map["bytes"].typeId(), QMetaType::QByteArray);
        // QDateTime equality compares moments in time. A date read back as local time could be
        // equal and still have the wrong time spec.
        EXPECT_EQ(map["when"].toDateTime().timeSpec(), Qt::UTC);
    }
    // XML dates keep whole seconds; binary ones keep the milliseconds too.
    const QVariantList precise{QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 250), Qt::UTC),
                               QDateTime(QDate(2030, 6, 1), QTime(12, 0, 0, 750), Qt::UTC)};
    EXPECT_EQ(PropertyList::propertyListFromData(
                  PropertyList::dataFromPropertyList(precise, PropertyListFormat::Binary)),
              QVariant(precise));
    const QByteArray xml = PropertyList::dataFromPropertyList(original);
    EXPECT_TRUE(xml.contains("<date>2009-03-14T15:09:26Z</date>"));
    EXPECT_TRUE(xml.contains("<real>2.5"));
}

TEST(PropertyList, NumbersIgnoreTheUserLocale)
{
    // Copied into a string because the pointer setlocale() returns may be overwritten by the next
    // call.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // German writes a decimal comma, so number formatting that follows the C locale would give
    // 2,25. A failed call leaves the locale as it was, so skipping here needs no restore.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 locale not installed";
    const QByteArray xml = PropertyList::dataFromPropertyList(QVariantList{2.25, 1.0e-7});
    const QVariant back = PropertyList::propertyListFromData(
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><real>2.25</real></array></plist>");
    // The locale belongs to the whole process. It is put back before the checks, once both
    // conversions have run under it.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_FALSE(xml.contains("2,25")) << xml.constData();
    EXPECT_TRUE(xml.contains("2.25")) << xml.constData();
    EXPECT_EQ(back.toList().value(0).toDouble(), 2.25);
}

TEST(PropertyList, FilesAndTheirRootKind)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("site.plist");
    ASSERT_TRUE(PropertyList::writePropertyList(sample(), path, PropertyListFormat::Binary));
    const std::optional<QVariantMap> map = PropertyList::dictionaryWithContentsOfFile(path);
    ASSERT_TRUE(map.has_value());
    EXPECT_EQ(map->value("name"), sample().value("name"));

    // Started only after the successful calls, so the count at the end covers just the three
    // failing ones below.
    LogCapture log;
    // The file itself is readable, but its root is a dictionary. The typed loader answers nothing
    // instead of an empty list.
    EXPECT_FALSE(PropertyList::arrayWithContentsOfFile(path).has_value());
    EXPECT_TRUE(log.contains("not an array"));
    EXPECT_FALSE(PropertyList::dictionaryWithContentsOfFile(dir.filePath("missing.plist")));
    // Missing parent folders are not created; the write fails.
    EXPECT_FALSE(PropertyList::writePropertyList(sample(), dir.filePath("no/such/folder/x.plist")));
    EXPECT_EQ(log.lines().size(), 3);
}

TEST(PropertyList, ValuesWithoutAPropertyListFormAreRefused)
{
    // In order: no value at all, a type without a list form buried two containers deep, a string
    // with a zero character, 2^63 (one more than a signed 64-bit integer holds), and dates just
    // outside the years 1 to 9999.
    const QVariant refused[] = {
        QVariant(),
        QVariantMap{{"a", QVariantList{QVariant::fromValue(QPoint(1, 2))}}},
        QVariant(QStringLiteral("nul") + QChar(0) + QStringLiteral("inside")),
        QVariant(qulonglong(1) << 63),
        QVariant(QDateTime(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC)),
        QVariant(QDateTime(QDate(0, 12, 31), QTime(23, 59), Qt::UTC)),
    };
    for (const QVariant& value : refused) {
        LogCapture log;
        // An empty byte array is the writer's sign of failure. One unsuitable value deep inside
        // refuses the whole list, still with a single line.
        EXPECT_TRUE(PropertyList::dataFromPropertyList(value).isEmpty());
        EXPECT_EQ(log.lines().size(), 1);
    }
}

TEST(PropertyList, BrokenInputAnswersNothingAndLogsOneLine)
{
    const QByteArray xml = PropertyList::dataFromPropertyList(sample());
    const QByteArray binary = PropertyList::dataFromPropertyList(sample(), PropertyListFormat::Binary);
    // The arrays are never closed, but the point is the depth: 2000 levels must end in a refusal
    // and not exhaust the stack.
    QString deepXml = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    for (int i = 0; i < 2000; ++i)
        deepXml += "<array>";
    // Covers empty and foreign input, cut-off XML and binary, mismatched tags, a nonsense trailer,
    // deep nesting, an array containing itself, and zero characters in several spellings. The last
    // case swaps three bytes for three, so the offset table still fits and only the string's
    // content is bad.
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("not a plist at all"),
        xml.left(xml.size() / 2),
        QByteArray("<plist version=\"1.0\"><dict><key>a</key><integer>1</dict></plist>"),
        binary.left(binary.size() - 10),
        QByteArray("bplist00") + QByteArray(40, '\xff'),
        deepXml.toUtf8(),
        nestedBinaryArrays(2000, false),
        nestedBinaryArrays(3, true),
        QByteArray("<plist version=\"1.0\"><string>a&#0;b</string></plist>"),
        QByteArray("<plist version=\"1.0\"><string>a&#x00;b</string></plist>"),
        QByteArray("<plist version=\"1.0\"><string>&#X000;</string></plist>"),
        QByteArray("<plist version=\"1.0\"><string>a\0b</string></plist>", 47),
        PropertyList::dataFromPropertyList(QVariantList{QStringLiteral("abc")},
                                           PropertyListFormat::Binary).replace("abc", QByteArray("a\0c", 3)),
    };
    for (const QByteArray& data : cases) {
        // A fresh capture per case keeps the line counts apart.
        LogCapture log;
        EXPECT_FALSE(PropertyList::propertyListFromData(data).isValid()) << data.left(60).constData();
        EXPECT_EQ(log.lines().size(), 1) << log.lines().join('\n').toStdString();
    }
    // Other character references, and text that only looks like one, are read.
    EXPECT_EQ(PropertyList::propertyListFromData("<plist version=\"1.0\"><string>&#48;&#x30;&amp;#0;</string></plist>"),
              QVariant(QStringLiteral("00&#0;")));
    // Nesting within the bound is read.
    EXPECT_TRUE(PropertyList::propertyListFromData(nestedBinaryArrays(100, false)).isValid());

    // Random damage never crashes: each damaged copy is read or refused.
    QRandomGenerator random(1234);
    for (const QByteArray& good : {xml, binary}) {
        for (int round = 0; round < 1500; ++round) {
            QByteArray damaged = good;
            // One to four bytes are overwritten, possibly with the value they already had.
            const int changes = 1 + int(random.bounded(4));
            for (int c = 0; c < changes; ++c)
                damaged[int(random.bounded(int(damaged.size())))] = char(random.bounded(256));
            // Every fifth round also cuts the data, to any length from zero to one byte short.
            // This comes after the overwriting, which needs a size above zero to pick a position.
            if (round % 5 == 0)
                damaged.truncate(int(random.bounded(int(damaged.size()))));
            LogCapture log;
            const QVariant value = PropertyList::propertyListFromData(damaged);
            // Whether the value is valid doesn't matter here, because some damage is harmless.
            // Only the bound of one line per call is checked.
            EXPECT_LE(log.lines().size(), 1);
        }
    }
}

// Each shared reference becomes a value of its own: 23 arrays of two references to the next
// (under 200 bytes) would expand to 16.7 million values.
TEST(PropertyList, ExpansionThroughSharedReferencesIsBounded)
{
    // At 40 levels a full expansion would hold 2^39 innermost arrays, so the reader has to stop
    // while expanding and not measure the result afterwards.
    for (int levels : {23, 26, 40}) {
        LogCapture log;
        EXPECT_FALSE(PropertyList::propertyListFromData(doublingArrays(levels)).isValid());
        ASSERT_EQ(log.lines().size(), 1);
        // Makes sure the refusal comes from the expansion bound and not from some other objection
        // to the hand-built data.
        EXPECT_TRUE(log.contains("expands to more than")) << log.lines().join('\n').toStdString();
    }
    // Modest sharing is read, every reference expanded.
    const QVariant small = PropertyList::propertyListFromData(doublingArrays(6));
    ASSERT_TRUE(small.isValid());
    int leaves = 0;
    // A std::function, because the lambda has to call itself by name. It counts the lists without
    // elements, which are the innermost arrays.
    std::function<void(const QVariant&)> count = [&](const QVariant& v) {
        const QVariantList list = v.toList();
        if (list.isEmpty())
            ++leaves;
        for (const QVariant& item : list)
            count(item);
    };
    count(small);
    // Five levels with two references each: 2 * 2 * 2 * 2 * 2 = 32.
    EXPECT_EQ(leaves, 32);
}

// Dates over the whole range of the format, not only the 32-bit second count around 2001.
TEST(PropertyList, DatesReadAndWriteOverTheirWholeRange)
{
    // Besides the first and last day, the values straddle the limits of signed 32-bit second
    // counts. Counted from 2001, 1932-12-13 20:45:52 is exactly -2^31 and 2069-01-19 03:14:07 is
    // 2^31 - 1, each listed with its neighbour just outside. The 1901 and 2038 entries lie one
    // second beyond the same limits counted from 1970.
    const QDateTime dates[] = {
        utc(1, 1, 1),
        utc(1850, 6, 1, 12),
        utc(1901, 12, 13, 20, 45, 51),
        utc(1932, 12, 13, 20, 45, 51),
        utc(1932, 12, 13, 20, 45, 52),
        utc(1999, 12, 31, 23, 59, 59),
        utc(2001, 1, 1),
        utc(2038, 1, 19, 3, 14, 8),
        utc(2069, 1, 19, 3, 14, 7),
        utc(2069, 1, 19, 3, 14, 8),
        utc(2100, 1, 1),
        utc(9999, 12, 31, 23, 59, 59),
    };
    for (const QDateTime& when : dates) {
        for (PropertyListFormat format : {PropertyListFormat::XML, PropertyListFormat::Binary}) {
            const QByteArray data = PropertyList::dataFromPropertyList(QVariantList{when}, format);
            ASSERT_FALSE(data.isEmpty()) << when.toString(Qt::ISODate).toStdString();
            EXPECT_EQ(PropertyList::propertyListFromData(data).toList().value(0).toDateTime(), when)
                << when.toString(Qt::ISODate).toStdString() << " " << int(format);
        }
        // Formatted by Qt and not by the writer, so that writing and reading are each checked
        // against an outside form. An error made the same way in both directions would pass the
        // round trip above.
        const QByteArray text = when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")).toLatin1();
        EXPECT_TRUE(PropertyList::dataFromPropertyList(QVariantList{when}).contains(text)) << text.constData();
        EXPECT_EQ(PropertyList::propertyListFromData(xmlDate(text.constData())).toList().value(0), when)
            << text.constData();
        // Binary dates count seconds from 2001-01-01 UTC, negative before it: 1932-12-13 20:45:51
        // becomes -2147483649.
        const double seconds = double(when.toMSecsSinceEpoch() - utc(2001, 1, 1).toMSecsSinceEpoch()) / 1000;
        EXPECT_EQ(PropertyList::propertyListFromData(binaryDate(seconds)).toList().value(0), when)
            << text.constData();
    }

    // Fractions: binary lists keep the milliseconds, at the range's ends too; XML lists write
    // the second the date lies in, before 2001 as after.
    const QDateTime precise[] = {
        utc(1, 1, 1, 0, 0, 0, 1),      utc(1850, 1, 1, 0, 0, 0, 999), utc(1999, 12, 31, 23, 59, 59, 250),
        utc(2000, 12, 31, 23, 59, 59, 999), utc(2001, 1, 1, 0, 0, 0, 1), utc(2030, 6, 1, 12, 0, 0, 750),
        utc(2500, 3, 3, 3, 3, 3, 3),   utc(9999, 12, 31, 23, 59, 59, 999),
    };
    for (const QDateTime& when : precise) {
        const QByteArray binary = PropertyList::dataFromPropertyList(QVariantList{when}, PropertyListFormat::Binary);
        EXPECT_EQ(PropertyList::propertyListFromData(binary).toList().value(0).toDateTime(), when)
            << when.toString(Qt::ISODateWithMs).toStdString();
        const QByteArray xml = PropertyList::dataFromPropertyList(QVariantList{when});
        // Taking off the milliseconds always goes back in time. For 2000-12-31 23:59:59.999, which
        // is -0.001 seconds from 2001, the expected second is 23:59:59; cutting the negative count
        // toward zero would give 2001-01-01 instead.
        const QDateTime whole = when.addMSecs(-when.time().msec());
        EXPECT_TRUE(xml.contains(whole.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")).toLatin1()))
            << xml.constData();
        EXPECT_EQ(PropertyList::propertyListFromData(xml).toList().value(0).toDateTime(), whole);
    }
    // Reading accepts a fraction in XML although the writer leaves it out.
    EXPECT_EQ(PropertyList::propertyListFromData(xmlDate("1999-12-31T23:59:59.250Z")).toList().value(0),
              utc(1999, 12, 31, 23, 59, 59, 250));

    // A date this system cannot hold is refused with one line, never read as another date.
    const QByteArray unreadable[] = {
        xmlDate("10000-01-01T00:00:00Z"),
        xmlDate("0000-12-31T00:00:00Z"),
        xmlDate("2001-02-30T00:00:00Z"),
        xmlDate("2001-01-01 00:00:00"),
        xmlDate(""),
        QByteArray("<plist version=\"1.0\"><array><date/></array></plist>"),
        binaryDate(1e300),
        binaryDate(-1e12),
        binaryDate(std::numeric_limits<double>::quiet_NaN()),
        binaryDate(std::numeric_limits<double>::infinity()),
    };
    for (const QByteArray& data : unreadable) {
        LogCapture log;
        // Each bad date sits inside an array, and the whole list is refused; it does not come back
        // with a gap.
        EXPECT_FALSE(PropertyList::propertyListFromData(data).isValid()) << data.constData();
        EXPECT_EQ(log.lines().size(), 1);
    }
    // Text that only looks like a date is left alone.
    const QVariantList strings{QStringLiteral("<date>x</date>")};
    EXPECT_EQ(PropertyList::propertyListFromData(PropertyList::dataFromPropertyList(strings)), QVariant(strings));
    // The date-like text stands in a comment, a processing instruction and a CDATA section. The
    // first two add no element, so the string is item 0.
    EXPECT_EQ(PropertyList::propertyListFromData(QByteArray(
                  "<plist version=\"1.0\"><array><!-- <date>bad</date> --><?note <date>bad</date> ?>"
                  "<string><![CDATA[<date>1</date>]]></string>"
                  "</array></plist>")).toList().value(0),
              QVariant(QStringLiteral("<date>1</date>")));
}

TEST(UUID, TextForm)
{
    const QString a = createUUIDString();
    const QString b = createUUIDString();
    EXPECT_NE(a, b);
    // Created identifiers use upper-case hex digits, whereas isUUIDString() accepts lower case as
    // well.
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                    .match(a)
                    .hasMatch())
        << a.toStdString();
    EXPECT_TRUE(isUUIDString(a));
    EXPECT_TRUE(isUUIDString(u"1f0c3a52-7b1e-4d2a-9c3b-0123456789ab"));
    // One digit short, a plus sign in place of a dash, and a letter that is not a hex digit.
    EXPECT_FALSE(isUUIDString(u"1F0C3A52-7B1E-4D2A-9C3B-0123456789A"));
    EXPECT_FALSE(isUUIDString(u"1F0C3A52+7B1E-4D2A-9C3B-0123456789AB"));
    EXPECT_FALSE(isUUIDString(u"1F0C3A52-7B1E-4D2A-9C3B-0123456789AG"));
}
