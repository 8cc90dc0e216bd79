// The document XML writer and reader: the exact text, every value element, references between
// shared objects, warnings, and damaged or hostile input.
#include "Foundation/DWXMLArchiver.h"
#include "Foundation/DWXMLFormat.h"
#include "Foundation/DWXMLUnarchiver.h"

#include "Platform/Coding/ClassRegistry.h"
#include "Platform/Core/Log.h"
#include "Platform/Drawing/AttributedString.h"
#include "Platform/Drawing/Color.h"
#include "Platform/Drawing/Font+DWAdditions.h"
#include "Platform/Drawing/ParagraphStyle.h"
#include "Platform/Geometry/BezierPath.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QLocale>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// A shared style: carries a uuid, so it is written in full once and referred to afterwards.
class XMLTestStyle : public Object
{
    Q_OBJECT
    Q_PROPERTY(QString uuid READ uuid)
public:
    XMLTestStyle() = default;
    explicit XMLTestStyle(QString uuid, QString name) : _uuid(std::move(uuid)), name(std::move(name)) {}
    explicit XMLTestStyle(Coder& coder) : Object(coder)
    {
        _uuid = coder.decodeStringForKey(u"UUID"_s);
        name = coder.decodeStringForKey(u"Name"_s);
        values = coder.decodeMapForKey(u"Values"_s);
        // The parent may come back as a reference to a style read earlier, and is null when the
        // key was written with nil.
        parent = coder.decodeObjectOfClassForKey<XMLTestStyle>(u"Parent"_s);
    }
    void encodeWithCoder(Coder& coder) const override
    {
        coder.encodeString(_uuid, u"UUID"_s);
        coder.encodeString(name, u"Name"_s);
        coder.encodeValue(values, u"Values"_s);
        coder.encodeObject(parent, u"Parent"_s);
    }
    // Equality looks at the uuid alone: two styles with different names but the same uuid are
    // equal. Tests that care about identity compare the shared pointers instead.
    bool isEqual(const Object& other) const override
    {
        auto* style = qobject_cast<const XMLTestStyle*>(&other);
        return style && style->_uuid == _uuid;
    }
    QString uuid() const { return _uuid; }

    QString _uuid;
    QString name;
    QVariantMap values;
    std::shared_ptr<XMLTestStyle> parent;
};
// Registration lets the reader make the class from its element name. XMLTestUnlisted goes without
// it and reads back as null.
REGISTER_CODING_CLASS(XMLTestStyle);

// Every keyed operation the model uses, plus a value of any kind under "value".
class XMLTestItem : public Object
{
    Q_OBJECT
public:
    XMLTestItem() = default;
    explicit XMLTestItem(Coder& coder) : Object(coder)
    {
        flag = coder.decodeBoolForKey(u"flag"_s);
        i = coder.decodeIntForKey(u"i"_s);
        i32 = coder.decodeInt32ForKey(u"i32"_s);
        i64 = coder.decodeInt64ForKey(u"i64"_s);
        f = coder.decodeFloatForKey(u"f"_s);
        d = coder.decodeDoubleForKey(u"d"_s);
        point = coder.decodePointForKey(u"point"_s);
        size = coder.decodeSizeForKey(u"size"_s);
        frame = coder.decodeRectForKey(u"frame"_s);
        value = coder.decodeValueForKey(u"value"_s);
        style = coder.decodeObjectOfClassForKey<XMLTestStyle>(u"style"_s);
        // Asked separately because a missing key and a key written with nil both decode to a null
        // object; containsValueForKey tells them apart.
        hadNothing = coder.containsValueForKey(u"nothing"_s);
        nothing = coder.decodeObjectForKey(u"nothing"_s);
        children = coder.decodeObjectsForKey<XMLTestItem>(u"children"_s);
    }
    // The keys must match those of the decoding constructor letter for letter. Their order here is
    // the order of the elements in the file, which the byte-for-byte test depends on.
    void encodeWithCoder(Coder& coder) const override
    {
        coder.encodeBool(flag, u"flag"_s);
        coder.encodeInt(i, u"i"_s);
        coder.encodeInt32(i32, u"i32"_s);
        coder.encodeInt64(i64, u"i64"_s);
        coder.encodeFloat(f, u"f"_s);
        coder.encodeDouble(d, u"d"_s);
        coder.encodePoint(point, u"point"_s);
        coder.encodeSize(size, u"size"_s);
        coder.encodeRect(frame, u"frame"_s);
        coder.encodeValue(value, u"value"_s);
        coder.encodeObject(style, u"style"_s);
        coder.encodeObject(nullptr, u"nothing"_s);
        // An empty list leaves the key out altogether, so the text expected for a small item has
        // no "children" element.
        if (!children.empty())
            coder.encodeObjects(children, u"children"_s);
        // The XML writer drops this operation; AbsentNilAndForeignKeysReadAsNothing checks that
        // the word "bytes" does not appear in the text.
        coder.encodeBytes(QByteArray("never written"), u"bytes"_s);
    }

    bool flag = false;
    int i = 0;
    qint32 i32 = 0;
    qint64 i64 = 0;
    float f = 0;
    double d = 0;
    Point point;
    Size size;
    Rect frame;
    // Also holds objects wrapped with variantFromObject, which is how the depth tests nest one
    // item in another.
    QVariant value;
    std::shared_ptr<XMLTestStyle> style;
    bool hadNothing = false;
    std::shared_ptr<Object> nothing;
    std::vector<std::shared_ptr<XMLTestItem>> children;
};
REGISTER_CODING_CLASS(XMLTestItem);

// A comic stand-in: its styles in full first, then items that refer to them.
class XMLTestComic : public Object
{
    Q_OBJECT
    Q_PROPERTY(QString uuid READ uuid)
public:
    XMLTestComic() = default;
    explicit XMLTestComic(Coder& coder) : Object(coder)
    {
        _uuid = coder.decodeStringForKey(u"UUID"_s);
        styles = coder.decodeObjectsForKey<XMLTestStyle>(u"Stylesheet"_s);
        items = coder.decodeObjectsForKey<XMLTestItem>(u"Items"_s);
        first = coder.decodeObjectOfClassForKey<XMLTestStyle>(u"First"_s);
        second = coder.decodeObjectOfClassForKey<XMLTestStyle>(u"Second"_s);
    }
    // The stylesheet comes before the items on purpose. The writer turns a style into a reference
    // once it has been written in full, and the reader resolves references only to what it has
    // already read.
    void encodeWithCoder(Coder& coder) const override
    {
        coder.encodeString(_uuid, u"UUID"_s);
        coder.encodeObjects(styles, u"Stylesheet"_s);
        coder.encodeObjects(items, u"Items"_s);
        // These two keys sit outside any list, so with an empty stylesheet they show a style being
        // written in full at its first key and referred to at its second.
        coder.encodeObject(first, u"First"_s);
        coder.encodeObject(second, u"Second"_s);
    }
    QString uuid() const { return _uuid; }

    QString _uuid = u"C0"_s;
    std::vector<std::shared_ptr<XMLTestStyle>> styles;
    std::vector<std::shared_ptr<XMLTestItem>> items;
    std::shared_ptr<XMLTestStyle> first;
    std::shared_ptr<XMLTestStyle> second;
};
REGISTER_CODING_CLASS(XMLTestComic);

// Written by the program but never registered for reading.
class XMLTestUnlisted : public Object
{
    Q_OBJECT
};

class DWXMLCoderTest : public ::testing::Test
{
protected:
    // The prefixes and attributes are static settings shared by all tests. They are set again each
    // time because one test clears the prefixes, and the fixed build date, version and generator
    // make the root element's text predictable.
    void SetUp() override
    {
        DWXMLArchiver::setCustomNamespacePrefix(u"fy"_s, kDWXMLCustomNamespaceURI);
        DWXMLUnarchiver::setCustomNamespacePrefix(u"fy"_s, kDWXMLCustomNamespaceURI);
        DWXMLArchiver::setDocumentAttributesForTesting(
            DWXMLArchiver::DocumentAttributes{u"Nov 17 2009"_s, 1000, u"1.0"_s, u"Frambly Nixel"_s});
    }
    void TearDown() override { DWXMLArchiver::setDocumentAttributesForTesting(std::nullopt); }

    // When profiles is given, it receives the colour profiles used by the document, in the order
    // of their file numbers.
    static QByteArray write(const Object& root, QList<QByteArray>* profiles = nullptr)
    {
        return DWXMLArchiver::archivedDataWithRootObject(&root, profiles);
    }

    // The cast gives null both when nothing was read and when the root is of another class, so one
    // null check covers both. The profiles are keyed by the name used in the document, such as
    // "color-profile-1".
    template <class T>
    static std::shared_ptr<T> read(const QByteArray& data, QVariantList* warnings = nullptr,
                                   const QHash<QString, QByteArray>& profiles = {})
    {
        return std::dynamic_pointer_cast<T>(DWXMLUnarchiver::unarchiveObjectWithData(data, warnings, profiles));
    }

    // The item read back after writing one holding value.
    static QVariant roundTrip(const QVariant& value, QVariantList* warnings = nullptr)
    {
        XMLTestItem item;
        item.value = value;
        auto back = read<XMLTestItem>(write(item), warnings);
        // A failed read answers a marker text instead of an invalid variant, so a comparison with
        // the expected value fails visibly and nothing dereferences null.
        return back ? back->value : QVariant(u"(no object)"_s);
    }

    // Fonts differ between machines, so tests that need a real one take the first family
    // installed. The answer is empty when there is none.
    static QString installedFontName()
    {
        const QStringList families = QFontDatabase::families();
        return families.isEmpty() ? QString() : families.first();
    }
};

TEST_F(DWXMLCoderTest, SmallDocumentIsWrittenByteForByte)
{
    XMLTestComic comic;
    auto style = std::make_shared<XMLTestStyle>(u"S1"_s, u"Plain & simple"_s);
    // The second name has a space, which an XML name cannot hold, so the element becomes
    // line_x0020_width. Inside a map 1.5 is written in its short form, unlike floats and doubles
    // written under a key of their own, which get six decimals.
    style->values = {{u"fill_enabled"_s, true}, {u"line width"_s, 1.5}};
    comic.styles = {style};
    auto item = std::make_shared<XMLTestItem>();
    item->flag = true;
    item->i = -3;
    // Written as 0.100000: the fixed six decimals hide the small error that 0.1 has as a float.
    item->f = 0.1f;
    item->frame = Rect(1, 2, 30.5f, 40);
    // The style was already written in full in the stylesheet, so here it becomes an object-ref
    // carrying its uuid S1.
    item->style = style;
    // The text becomes one tspan, with the attributes in a property map and the characters in a
    // CDATA section. Black is written as a calibrated white of 0 with alpha 1.
    item->value = QVariant::fromValue(AttributedString(u"Hi"_s, {{u"NSColor"_s, QVariant::fromValue(Color::blackColor())}}));
    comic.items = {item};

    const QByteArray expected =
        "<?xml version=\"1.0\"?>\n"
        "<fy:XMLTestComic xmlns:fy=\"http://frambly-nixel.org/namespaces/fy\" xmlns:dw=\"http://frambly-nixel.org/namespaces/dw\" "
        "xmlns:dwa=\"http://frambly-nixel.org/namespaces/dwa\" dw:app_build_date=\"Nov 17 2009\" dw:system-version=\"1000\" "
        "dw:version=\"1.0\" dw:generator=\"Frambly Nixel\">\n"
        "    <fy:UUID>\n"
        "        <dw:string dwa:string=\"C0\" />\n"
        "    </fy:UUID>\n"
        "    <fy:Stylesheet>\n"
        "        <dw:array>\n"
        "            <fy:XMLTestStyle>\n"
        "                <fy:UUID>\n"
        "                    <dw:string dwa:string=\"S1\" />\n"
        "                </fy:UUID>\n"
        "                <fy:Name>\n"
        "                    <dw:string dwa:string=\"Plain%20&amp;%20simple\" />\n"
        "                </fy:Name>\n"
        "                <fy:Values>\n"
        "                    <dw:property-map>\n"
        "                        <fy:fill_enabled>\n"
        "                            <dw:number dwa:number=\"1\" dwa:type=\"c\" />\n"
        "                        </fy:fill_enabled>\n"
        "                        <fy:line_x0020_width>\n"
        "                            <dw:number dwa:number=\"1.5\" dwa:type=\"d\" />\n"
        "                        </fy:line_x0020_width>\n"
        "                    </dw:property-map>\n"
        "                </fy:Values>\n"
        "                <fy:Parent />\n"
        "            </fy:XMLTestStyle>\n"
        "        </dw:array>\n"
        "    </fy:Stylesheet>\n"
        "    <fy:Items>\n"
        "        <dw:array>\n"
        "            <fy:XMLTestItem>\n"
        "                <fy:flag>\n"
        "                    <dw:number dwa:number=\"1\" dwa:type=\"c\" />\n"
        "                </fy:flag>\n"
        "                <fy:i>\n"
        "                    <dw:number dwa:number=\"-3\" dwa:type=\"i\" />\n"
        "                </fy:i>\n"
        "                <fy:i32>\n"
        "                    <dw:number dwa:number=\"0\" dwa:type=\"l\" />\n"
        "                </fy:i32>\n"
        "                <fy:i64>\n"
        "                    <dw:number dwa:number=\"0\" dwa:type=\"q\" />\n"
        "                </fy:i64>\n"
        "                <fy:f>\n"
        "                    <dw:number dwa:number=\"0.100000\" dwa:type=\"f\" />\n"
        "                </fy:f>\n"
        "                <fy:d>\n"
        "                    <dw:number dwa:number=\"0.000000\" dwa:type=\"d\" />\n"
        "                </fy:d>\n"
        "                <fy:point>\n"
        "                    <dw:point dwa:x=\"0.000000\" dwa:y=\"0.000000\" />\n"
        "                </fy:point>\n"
        "                <fy:size>\n"
        "                    <dw:size dwa:w=\"0.000000\" dwa:h=\"0.000000\" />\n"
        "                </fy:size>\n"
        "                <fy:frame>\n"
        "                    <dw:rect dwa:x=\"1.000000\" dwa:y=\"2.000000\" dwa:w=\"30.500000\" dwa:h=\"40.000000\" />\n"
        "                </fy:frame>\n"
        "                <fy:value>\n"
        "                    <dw:text>\n"
        "                        <dw:tspan>\n"
        "                            <dw:property-map>\n"
        "                                <fy:NSColor>\n"
        "                                    <dw:calibrated-white-color-type dwa:w=\"0.000000\" dwa:a=\"1.000000\" />\n"
        "                                </fy:NSColor>\n"
        "                            </dw:property-map>\n"
        "                            <![CDATA[Hi]]>\n"
        "                        </dw:tspan>\n"
        "                    </dw:text>\n"
        "                </fy:value>\n"
        "                <fy:style>\n"
        "                    <dw:object-ref dwa:uuid=\"S1\" />\n"
        "                </fy:style>\n"
        "                <fy:nothing />\n"
        "            </fy:XMLTestItem>\n"
        "        </dw:array>\n"
        "    </fy:Items>\n"
        "    <fy:First />\n"
        "    <fy:Second />\n"
        "</fy:XMLTestComic>\n";
    const QByteArray written = write(comic);
    // Compared as std::string so that a mismatch is printed as readable text.
    EXPECT_EQ(written.toStdString(), expected.toStdString());

    // Without a custom prefix: bare names and no "xmlns:fy"; a reader expecting "fy" makes nothing.
    DWXMLArchiver::setCustomNamespacePrefix(QString(), QString());
    XMLTestStyle bare(u"S2"_s, u"x"_s);
    const QByteArray bareText = write(bare);
    EXPECT_TRUE(bareText.startsWith("<?xml version=\"1.0\"?>\n<XMLTestStyle xmlns:dw="));
    EXPECT_TRUE(bareText.contains("    <UUID>\n"));
    // Only the writer's prefix was cleared so far. The reader still expects "fy", so the bare root
    // name matches no class.
    EXPECT_EQ(read<XMLTestStyle>(bareText), nullptr);
    DWXMLUnarchiver::setCustomNamespacePrefix(QString(), QString());
    ASSERT_NE(read<XMLTestStyle>(bareText), nullptr);
    EXPECT_EQ(read<XMLTestStyle>(bareText)->name, u"x"_s);
}

TEST_F(DWXMLCoderTest, KeyedScalarsAndGeometryRoundTrip)
{
    XMLTestItem item;
    item.flag = true;
    // Written as a subtraction because 2147483648 does not fit an int, so the smallest int has no
    // plain literal of type int.
    item.i = -2147483647 - 1;
    item.i32 = 2147483647;
    item.i64 = qint64(1) << 40;
    // This and the other fractions here, such as -3.25 and 30.5, are exact in binary and need
    // fewer than six decimals, so the test can ask for exact equality.
    item.f = 12.5f;
    item.d = -3.25;
    item.point = Point(-1.5f, 2.25f);
    item.size = Size(640, 480);
    item.frame = Rect(-10, 20, 30.5f, 40);
    const QByteArray text = write(item);
    auto back = read<XMLTestItem>(text);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->flag);
    EXPECT_EQ(back->i, item.i);
    EXPECT_EQ(back->i32, item.i32);
    EXPECT_EQ(back->i64, item.i64);
    EXPECT_EQ(back->f, 12.5f);
    EXPECT_EQ(back->d, -3.25);
    EXPECT_EQ(back->point, item.point);
    EXPECT_EQ(back->size, item.size);
    EXPECT_EQ(back->frame, item.frame);
    // 2 to the power 40, too large for 32 bits, so it shows that nothing on the way narrows the
    // number.
    EXPECT_TRUE(text.contains("dwa:number=\"1099511627776\" dwa:type=\"q\""));
    EXPECT_TRUE(text.contains("dwa:number=\"-3.250000\" dwa:type=\"d\""));

    // Fixed notation holds every magnitude: 1e300 takes 300 digits and reads back.
    item.d = 1e300;
    EXPECT_EQ(read<XMLTestItem>(write(item))->d, 1e300);

    // Numbers beyond the float range read as 0 where a float is asked for.
    const QByteArray huge = "<fy:XMLTestItem><fy:f><dw:number dwa:number=\"1e39\" /></fy:f>"
                            "<fy:frame><dw:rect dwa:x=\"-1e40\" dwa:w=\"3\" /></fy:frame></fy:XMLTestItem>";
    // The largest float is about 3.4e38, so 1e39 does not fit and gives 0 instead of infinity.
    EXPECT_EQ(read<XMLTestItem>(huge)->f, 0.0f);
    // The x of -1e40 is out of range and gives 0, the width of 3 is kept, and the missing y and h
    // read as 0: one bad number does not spoil the rest of the rectangle.
    EXPECT_EQ(read<XMLTestItem>(huge)->frame, Rect(0, 0, 3, 0));

    // Six decimals: 1e-7 is written as zero and reads back as zero.
    item.f = 1e-7f;
    EXPECT_TRUE(write(item).contains("dwa:number=\"0.000000\" dwa:type=\"f\""));
    EXPECT_EQ(read<XMLTestItem>(write(item))->f, 0.0f);
}

TEST_F(DWXMLCoderTest, AbsentNilAndForeignKeysReadAsNothing)
{
    // Absent keys, a nil key, a boolean "2", integers without digits, a missing attribute.
    const QByteArray text =
        "<?xml version=\"1.0\"?>\n<fy:XMLTestItem>\n"
        "<fy:flag><dw:number dwa:number=\"2\" dwa:type=\"c\" /></fy:flag>\n"
        "<fy:i><dw:number dwa:number=\"abc\" dwa:type=\"i\" /></fy:i>\n"
        "<fy:i64><dw:number dwa:number=\"  -12x\" /></fy:i64>\n"
        "<fy:frame><dw:rect dwa:x=\"5\" /></fy:frame>\n"
        "<fy:nothing />\n"
        "<fy:unknown><dw:number dwa:number=\"1\" dwa:type=\"i\" /></fy:unknown>\n"
        "</fy:XMLTestItem>\n";
    auto back = read<XMLTestItem>(text);
    ASSERT_NE(back, nullptr);
    // The text "2" is not taken as true, although it is a number other than zero.
    EXPECT_FALSE(back->flag);
    EXPECT_EQ(back->i, 0);
    // Leading spaces are skipped and reading stops at the first character that is not a digit, so
    // "  -12x" gives -12, while "abc" above has no digits and gives 0.
    EXPECT_EQ(back->i64, -12);
    EXPECT_EQ(back->frame, Rect(5, 0, 0, 0));
    EXPECT_EQ(back->d, 0);
    EXPECT_EQ(back->point, ZeroPoint);
    EXPECT_EQ(back->size, ZeroSize);
    // An absent value is an invalid variant, which keeps it apart from a stored 0 or an empty
    // string.
    EXPECT_FALSE(back->value.isValid());
    EXPECT_TRUE(back->hadNothing);
    EXPECT_EQ(back->nothing, nullptr);

    // A key written with nil is there and reads as nil; the bytes key is never written.
    XMLTestItem item;
    const QByteArray written = write(item);
    EXPECT_TRUE(written.contains("<fy:nothing />"));
    EXPECT_FALSE(written.contains("bytes"));
    auto again = read<XMLTestItem>(written);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->hadNothing);
    EXPECT_EQ(again->nothing, nullptr);
}

TEST_F(DWXMLCoderTest, EveryValueElementRoundTrips)
{
    const QString font = installedFontName();
    ASSERT_FALSE(font.isEmpty());
    // Alignment, indent and tab stops all differ from the defaults, so each has to be written out
    // to survive the trip.
    ParagraphStyle centred;
    centred.setAlignment(TextAlignment::Center);
    centred.setHeadIndent(12);
    centred.setTabStops({TextTab(TextTabType::Right, 40), TextTab(TextTabType::Decimal, 90.5f)});
    AttributedString text(u"Hello "_s, {{FontAttributeName, QVariant::fromValue(safeFontWithName(font, 14))},
                                        {ForegroundColorAttributeName, QVariant::fromValue(Color::redColor())}});
    // A second run with other attributes, a letter outside ASCII and a line break: the runs must
    // keep their borders and the text its exact characters.
    text.appendString(u"wörld\nagain"_s, {{ParagraphStyleAttributeName, QVariant::fromValue(centred)}});
    BezierPath path;
    path.moveToPoint(Point(0, 0));
    path.lineToPoint(Point(10, 5.5f));
    path.curveToPoint(Point(20, 20), Point(12, 8), Point(18, 15));
    path.closePath();

    // The map keys are chosen to be awkward as element names: a space, a leading digit, an empty
    // name, a colon, letters outside ASCII and an emoji. "_x0041_" looks like an escape itself,
    // the one for "A", and must come back as those seven characters.
    const QVariant values[] = {
        u"plain"_s,
        u""_s,
        QVariant(true),
        QVariant(false),
        QVariant(int(-7)),
        QVariant::fromValue(long(-123456)),
        QVariant(qlonglong(1) << 40),
        QVariant(0.1f),
        QVariant(0.1),
        QVariant(1e300),
        QVariantList{u"a"_s, 2, QVariantList{}, QVariantMap{{u"k"_s, 3.5}}},
        QVariantMap{{u"one"_s, 1}, {u"two words"_s, u"x"_s}, {u"3d"_s, true}, {u"_x0041_"_s, 1}, {u""_s, 2},
                    {u"_x_"_s, 3}, {u"Grüße"_s, 4}, {u"a:b"_s, 5}, {u"emoji 😀"_s, 6}},
        QVariant::fromValue(Color::colorWithCalibratedRed(0.25f, 0.5f, 0.75f, 0.5f)),
        QVariant::fromValue(Color::colorWithCalibratedWhite(0.5f, 1)),
        QVariant::fromValue(Color::colorWithDeviceCyan(0.1f, 0.2f, 0.3f, 0.4f, 1)),
        QVariant::fromValue(TextTab(TextTabType::Center, 56)),
        QVariant::fromValue(ParagraphStyle()),
        QVariant::fromValue(centred),
        QVariant::fromValue(text),
        QVariant::fromValue(AttributedString()),
        QVariant::fromValue(Point(1.5f, -2)),
        QVariant::fromValue(Size(3, 4)),
        QVariant::fromValue(Rect(1, 2, 3, 4)),
    };
    for (const QVariant& value : values) {
        const QVariant back = roundTrip(value);
        // The type is checked on its own because QVariant compares numbers of different types by
        // value, so an int 1 would equal a double 1.0.
        EXPECT_EQ(back.metaType(), value.metaType()) << value.metaType().name();
        EXPECT_EQ(back, value) << value.metaType().name() << " " << value.toString().toStdString();
    }

    // Values that change kind: a URL comes back as its text, a font by name and size only.
    EXPECT_EQ(roundTrip(QUrl(u"file:///tmp/a b.png"_s)), QVariant(u"file:///tmp/a%20b.png"_s));
    const QFont written = safeFontWithName(font, 17);
    const QFont readFont = roundTrip(QVariant::fromValue(written)).value<QFont>();
    EXPECT_EQ(fontName(readFont), fontName(written));
    // The size must come through as written, since name and size are the whole of what the
    // document keeps of a font.
    EXPECT_EQ(readFont.pointSizeF(), 17);
    const BezierPath readPath = roundTrip(QVariant::fromValue(path)).value<BezierPath>();
    // Paths are compared by their number of elements and their bounds, not point by point.
    EXPECT_EQ(readPath.elementCount(), path.elementCount());
    EXPECT_EQ(readPath.bounds(), path.bounds());
}

TEST_F(DWXMLCoderTest, NumberObjectsKeepTheirTypeLetters)
{
    // readType is the type the number comes back as, which is not the written type for each case:
    // a qint8 returns as bool, and a short or an unsigned int as long long.
    struct Case
    {
        QVariant value;
        const char* text;
        const char* letter;
        QMetaType readType;
    };
    // The long long is one past 2 to the power 53, where a double can no longer hold each whole
    // number. Passing through a double on the way would change its last digit.
    const Case cases[] = {
        {QVariant(true), "1", "c", QMetaType::fromType<bool>()},
        {QVariant::fromValue(qint8(-5)), "-5", "c", QMetaType::fromType<bool>()},
        {QVariant::fromValue(short(-300)), "-300", "s", QMetaType::fromType<qlonglong>()},
        {QVariant(int(42)), "42", "i", QMetaType::fromType<int>()},
        {QVariant::fromValue(long(-9)), "-9", "l", QMetaType::fromType<long>()},
        {QVariant(qlonglong(-9007199254740993LL)), "-9007199254740993", "q", QMetaType::fromType<qlonglong>()},
        {QVariant(uint(7)), "7", "I", QMetaType::fromType<qlonglong>()},
        {QVariant(2.5f), "2.5", "f", QMetaType::fromType<float>()},
        {QVariant(0.1), "0.1", "d", QMetaType::fromType<double>()},
    };
    for (const Case& c : cases) {
        XMLTestItem item;
        item.value = c.value;
        const QByteArray text = write(item);
        EXPECT_TRUE(text.contains(QByteArray("dwa:number=\"") + c.text + "\" dwa:type=\"" + c.letter + "\""))
            << c.letter << "\n" << text.toStdString();
        LogCapture log;
        const QVariant back = read<XMLTestItem>(text)->value;
        EXPECT_EQ(back.metaType(), c.readType) << c.letter;
        // A line is expected for the letters "s" and "I", which are widened to long long. The
        // letter "q" is a long long already, so it is read without one.
        EXPECT_EQ(log.contains(u"as a long long"_s), c.readType == QMetaType::fromType<qlonglong>() && *c.letter != 'q')
            << c.letter;
    }
    EXPECT_EQ(roundTrip(QVariant::fromValue(short(-300))), QVariant(qlonglong(-300)));
}

TEST_F(DWXMLCoderTest, StringsArePercentEscapedUTF8)
{
    // The second column is the text as it stands in the file. A percent sign becomes %25, and 日
    // becomes its three UTF-8 bytes, %E6%97%A5. The ampersand and the apostrophe are not
    // percent-escaped; they become XML entities instead.
    const struct
    {
        QString text;
        QByteArray written;
    } cases[] = {
        {u"100% sure"_s, "100%25%20sure"},
        {u"say \"hi\" <b>"_s, "say%20%22hi%22%20%3Cb%3E"},
        {u"日本"_s, "%E6%97%A5%E6%9C%AC"},
        {u"a&b'c/d?e=f#g~"_s, "a&amp;b&apos;c/d?e=f#g~"},
        {u"tab\tline\n"_s, "tab%09line%0A"},
    };
    for (const auto& c : cases) {
        XMLTestItem item;
        item.value = c.text;
        const QByteArray text = write(item);
        EXPECT_TRUE(text.contains("dwa:string=\"" + c.written + "\"")) << text.toStdString();
        EXPECT_EQ(read<XMLTestItem>(text)->value, QVariant(c.text));
    }
    // A "%" without two hexadecimal digits stays as it is.
    EXPECT_EQ(dwXMLPercentUnescaped("50%-%2"), u"50%-%2"_s);
    // A null pointer is accepted and gives an empty string.
    EXPECT_EQ(dwXMLPercentUnescaped(nullptr), QString());
}

TEST_F(DWXMLCoderTest, NumbersIgnoreTheUsersLocale)
{
    const QLocale previous;
    // German writes 1234.5 with a comma. Qt's default locale and the C library's are separate
    // settings, so both are changed to catch number formatting through either.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const char* cLocale = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because the pointer from setlocale refers to storage that the next setlocale call may
    // overwrite.
    const std::string saved = cLocale ? cLocale : "C";
    // If the machine lacks this locale, the call returns null and changes nothing; then Qt's
    // default alone is German.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    XMLTestItem item;
    item.f = 1234.5f;
    item.d = -0.25;
    item.frame = Rect(0.5f, 1, 2, 3);
    item.value = QVariantList{1.75, 2.5f};
    const QByteArray text = write(item);
    auto back = read<XMLTestItem>(text);
    // Both locales are put back before the checks, because a failing ASSERT returns from the test
    // at once and would leave German set for the tests that follow.
    std::setlocale(LC_NUMERIC, saved.c_str());
    QLocale::setDefault(previous);
    EXPECT_TRUE(text.contains("dwa:number=\"1234.500000\""));
    EXPECT_TRUE(text.contains("dwa:x=\"0.500000\""));
    // The document has no comma of its own, so a single one anywhere would mean a number written
    // the German way.
    EXPECT_FALSE(text.contains(","));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->f, 1234.5f);
    EXPECT_EQ(back->d, -0.25);
    EXPECT_EQ(back->frame, item.frame);
    EXPECT_EQ(back->value, item.value);
}

TEST_F(DWXMLCoderTest, SharedObjectsAreWrittenOnceAndReadAsOne)
{
    XMLTestComic comic;
    auto a = std::make_shared<XMLTestStyle>(u"A"_s, u"first"_s);
    auto b = std::make_shared<XMLTestStyle>(u"B"_s, u"second"_s);
    comic.styles = {a, b};
    for (int i = 0; i < 3; ++i) {
        auto item = std::make_shared<XMLTestItem>();
        // Items 0 and 2 share style a and item 1 has b. With comic.first that makes three
        // references to A.
        item->style = i == 1 ? b : a;
        comic.items.push_back(item);
    }
    comic.first = a;
    const QByteArray text = write(comic);
    EXPECT_EQ(text.count("<fy:XMLTestStyle>"), 2);
    EXPECT_EQ(text.count("<dw:object-ref dwa:uuid=\"A\" />"), 3);
    auto back = read<XMLTestComic>(text);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->styles.size(), 2u);
    ASSERT_EQ(back->items.size(), 3u);
    // Comparing shared pointers compares identity: the item must hold the very object in the
    // stylesheet, not an equal copy.
    EXPECT_EQ(back->items[0]->style, back->styles[0]);
    EXPECT_EQ(back->items[1]->style, back->styles[1]);
    EXPECT_EQ(back->items[2]->style, back->styles[0]);
    EXPECT_EQ(back->first, back->styles[0]);
}

TEST_F(DWXMLCoderTest, ListsWriteInFullAndReferencesLookOnlyBackwards)
{
    // The same style twice in a list: both in full; the later one is the one referred to.
    XMLTestComic comic;
    auto a = std::make_shared<XMLTestStyle>(u"A"_s, u"style"_s);
    comic.styles = {a, a};
    comic.first = a;
    const QByteArray text = write(comic);
    // A list writes its entries in full even when the same object was written just before;
    // references are for single keys.
    EXPECT_EQ(text.count("<fy:XMLTestStyle>"), 2);
    auto back = read<XMLTestComic>(text);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->styles.size(), 2u);
    EXPECT_NE(back->styles[0], back->styles[1]);
    // Both copies carry the uuid A. The one completed later replaces the earlier one in what the
    // reader remembers, so the reference leads to the second.
    EXPECT_EQ(back->first, back->styles[1]);

    // A key whose object was not yet written in full is written in full, then referred to.
    XMLTestComic keyed;
    keyed.first = a;
    keyed.second = a;
    const QByteArray keyedText = write(keyed);
    // The first key holds the full style and the second the reference, so a style needs no
    // stylesheet to be shared.
    EXPECT_EQ(keyedText.count("<fy:XMLTestStyle>"), 1);
    auto keyedBack = read<XMLTestComic>(keyedText);
    ASSERT_NE(keyedBack->first, nullptr);
    EXPECT_EQ(keyedBack->first, keyedBack->second);

    // An attribute holding a double quote is written in single quotes, and still reads back.
    XMLTestComic quoted;
    auto odd = std::make_shared<XMLTestStyle>(u"say \"<&>\""_s, u"odd"_s);
    quoted.first = odd;
    quoted.second = odd;
    const QByteArray quotedText = write(quoted);
    // The uuid of a reference is escaped with XML entities alone: its space stays a space, where a
    // dwa:string would have %20.
    EXPECT_TRUE(quotedText.contains("<dw:object-ref dwa:uuid='say &quot;&lt;&amp;&gt;&quot;' />")) << quotedText.toStdString();
    auto quotedBack = read<XMLTestComic>(quotedText);
    ASSERT_NE(quotedBack->second, nullptr);
    EXPECT_EQ(quotedBack->second, quotedBack->first);

    // A reference before the full form reads as nothing; an object is only remembered once
    // it is complete, so a style whose parent is itself is written in full.
    const QByteArray forward =
        "<fy:XMLTestComic><fy:First><dw:object-ref dwa:uuid=\"A\" /></fy:First>"
        "<fy:Second><fy:XMLTestStyle><fy:UUID><dw:string dwa:string=\"A\" /></fy:UUID></fy:XMLTestStyle></fy:Second>"
        "</fy:XMLTestComic>";
    auto forwardBack = read<XMLTestComic>(forward);
    ASSERT_NE(forwardBack, nullptr);
    // The reader does not come back to fill in a reference once the object turns up later in the
    // document.
    EXPECT_EQ(forwardBack->first, nullptr);
    ASSERT_NE(forwardBack->second, nullptr);
}

TEST_F(DWXMLCoderTest, ObjectsContainingThemselvesAreCutNotLooped)
{
    auto style = std::make_shared<XMLTestStyle>(u"A"_s, u"loop"_s);
    // The map now owns the style that owns the map. Without the clear() below, the two would keep
    // each other alive after the test.
    style->values = {{u"self"_s, variantFromObject(style)}};
    LogCapture log;
    const QByteArray text = write(*style);
    style->values.clear();  // break the cycle of owners
    // The search text has no closing bracket, because the root element carries namespace
    // attributes after its name. One match means the inner occurrence was cut.
    EXPECT_EQ(text.count("<fy:XMLTestStyle"), 1);
    EXPECT_TRUE(log.contains(u"contains itself"_s));
    // What is left after the cut is still a well-formed document that reads back as a style.
    EXPECT_NE(read<XMLTestStyle>(text), nullptr);
}

TEST_F(DWXMLCoderTest, ParagraphStylesWriteOnlyWhatDiffersFromTheDefault)
{
    XMLTestItem item;
    item.value = QVariant::fromValue(ParagraphStyle());
    const QByteArray text = write(item);
    // A default style still gets its indent and an empty tab-stops element; alignment is left out
    // until it is set to something else.
    EXPECT_TRUE(text.contains("<dw:paragraph-style dwa:indent=\"0.000000\">\n"
                              "            <dw:tab-stops />\n"
                              "        </dw:paragraph-style>"))
        << text.toStdString();

    ParagraphStyle noTabs;
    noTabs.setTabStops({});
    noTabs.setAlignment(TextAlignment::Left);
    // The lambda is called on the spot, so the item is changed and written in one expression and
    // the result can stay const.
    const QByteArray noTabsText = [&] { item.value = QVariant::fromValue(noTabs); return write(item); }();
    EXPECT_TRUE(noTabsText.contains("<dw:paragraph-style dwa:align=\"left\" dwa:indent=\"0.000000\">"));
    const ParagraphStyle back = read<XMLTestItem>(noTabsText)->value.value<ParagraphStyle>();
    EXPECT_EQ(back.alignment(), TextAlignment::Left);
    // An empty list of tab stops does not survive: the style comes back with the default stops.
    EXPECT_EQ(back.tabStops(), ParagraphStyle::defaultTabStops());

    // Readers take only the first letter of the words.
    const QByteArray words =
        "<fy:XMLTestItem><fy:value><dw:paragraph-style dwa:align=\"justified\">"
        "<dw:tab-stops><dw:array><dw:tab-stop dwa:align=\"dot\" dwa:offset=\"9\" /><dw:tab-stop dwa:align=\"x\" />"
        "</dw:array></dw:tab-stops></dw:paragraph-style></fy:value></fy:XMLTestItem>";
    // The local variable is itself called read and hides the fixture's function from here on, even
    // in its own initialiser, hence the qualified call.
    const ParagraphStyle read = DWXMLCoderTest::read<XMLTestItem>(words)->value.value<ParagraphStyle>();
    EXPECT_EQ(read.alignment(), TextAlignment::Justified);
    EXPECT_EQ(read.headIndent(), 0);
    ASSERT_EQ(read.tabStops().size(), 2u);
    // The stops come back in order of offset, so the second one in the file is first here. Its
    // alignment "x" is unknown and reads as left, and its missing offset as 0.
    EXPECT_EQ(read.tabStops()[0], TextTab(TextTabType::Left, 0));
    // "dot" counts as decimal because only its first letter, d, is looked at.
    EXPECT_EQ(read.tabStops()[1], TextTab(TextTabType::Decimal, 9));
}

TEST_F(DWXMLCoderTest, RunTextHoldingTheCDATAEndMarkerIsSplitAndJoined)
{
    AttributedString text(u"a]]>b]]>]]>"_s);
    // This run ends in two brackets directly before the marker that closes its own section, so the
    // reader must not take them for part of that marker.
    text.appendString(u"]]"_s, {{u"NSKern"_s, 2.0}});
    XMLTestItem item;
    item.value = QVariant::fromValue(text);
    const QByteArray written = write(item);
    // The three end markers split the first run into four sections, and the second run adds one
    // more.
    EXPECT_EQ(written.count("<![CDATA["), 5);
    EXPECT_EQ(roundTrip(item.value), item.value);

    // A null character cannot be stored: it alone is left out, the text after it is kept.
    LogCapture log;
    // Built by joining pieces, because a null character inside a plain literal is easily taken for
    // its end.
    const QString withNull = u"before"_s + QChar(0) + u"after"_s;
    EXPECT_EQ(roundTrip(QVariant::fromValue(AttributedString(withNull))).value<AttributedString>().string(), u"beforeafter"_s);
    EXPECT_TRUE(log.contains(u"null characters"_s));
}

TEST_F(DWXMLCoderTest, WarningsForMissingFontProfileAndUndecodableColour)
{
    // Three items, each with one problem: a font that is not installed, a CMYK colour whose
    // profile is not supplied, and a kind of colour the reader cannot decode.
    const QByteArray text =
        "<fy:XMLTestComic>"
        "<fy:Items><dw:array>"
        "<fy:XMLTestItem><fy:value><dw:font dwa:name=\"No%20Such%20Font-Bold\" dwa:size=\"13.000000\" /></fy:value></fy:XMLTestItem>"
        "<fy:XMLTestItem><fy:value><dw:device-cmyk-color-type dwa:c=\"0.1\" dwa:m=\"0.2\" dwa:y=\"0.3\" dwa:k=\"0.4\" dwa:a=\"1\">"
        "<dw:custom-space-color dwa:component-count=\"5\"><dwa:components dwa:component=\"0.9\" />"
        "<dwa:profile-data dw:path=\"color-profile-7\" dwa:version=\"1\" /></dw:custom-space-color>"
        "</dw:device-cmyk-color-type></fy:value></fy:XMLTestItem>"
        "<fy:XMLTestItem><fy:value><dw:pattern-color-type /></fy:value></fy:XMLTestItem>"
        "</dw:array></fy:Items></fy:XMLTestComic>";
    // The list starts with an entry so that the test can tell that the reader appends to it and
    // does not clear it.
    QVariantList warnings{u"earlier"_s};
    LogCapture log;
    auto comic = read<XMLTestComic>(text, &warnings);
    ASSERT_NE(comic, nullptr);
    ASSERT_EQ(comic->items.size(), 3u);
    // The substitute font keeps the size asked for in the document.
    EXPECT_EQ(comic->items[0]->value.value<QFont>().pointSizeF(), 13);
    // The colour is built from the c, m, y, k and a attributes; the component of 0.9 inside the
    // custom element is not used without its profile.
    EXPECT_EQ(comic->items[1]->value.value<Color>(), Color::colorWithDeviceCyan(0.1f, 0.2f, 0.3f, 0.4f, 1));
    EXPECT_EQ(comic->items[2]->value.value<Color>(), Color::whiteColor());
    // The earlier entry plus one for each item, in document order, which the indexes below rely
    // on.
    ASSERT_EQ(warnings.size(), 4);
    EXPECT_EQ(warnings[0], QVariant(u"earlier"_s));
    const QVariantMap font = warnings[1].toMap(), profile = warnings[2].toMap(), colour = warnings[3].toMap();
    EXPECT_EQ(font.value(u"type"_s), QVariant(u"Missing font"_s));
    EXPECT_TRUE(font.value(u"description"_s).toString().contains(u"No Such Font-Bold"_s));
    EXPECT_EQ(profile.value(u"type"_s), QVariant(u"Missing colour profile"_s));
    EXPECT_TRUE(profile.value(u"description"_s).toString().contains(u"color-profile-7"_s));
    EXPECT_EQ(colour.value(u"type"_s), QVariant(u"Unknown colour"_s));
    EXPECT_TRUE(colour.value(u"description"_s).toString().contains(u"dw:pattern-color-type"_s));
    EXPECT_TRUE(log.contains(u"colorspace at path: color-profile-7 not found"_s));
    EXPECT_TRUE(log.contains(u"unable to decode a color - defaulting to white"_s));
}

// Absurd sizes from a damaged or hostile document: clamped to the largest a font is given, logged;
// sizes in range, and sizes that are not positive finite numbers (left at the font's own), as before.
TEST_F(DWXMLCoderTest, FontSizesBeyondTheLargestAreClampedAndLogged)
{
    struct Case
    {
        const char* size;
        float expected;  // < 0: the font's own size
        bool logged;
    };
    // 998 passes unchanged and 998.5 is clamped, which pins the limit between them. 3.4e38 is just
    // inside the float range, so it reaches the clamp as a finite number.
    const Case cases[] = {
        {"1e30", kMaximumFontPointSize, true},
        {"3.4e38", kMaximumFontPointSize, true},
        {"998.5", kMaximumFontPointSize, true},
        {"998", 998, false},
        {"13", 13, false},
        {"inf", -1, false},
        {"-5", -1, false},
        {"0", -1, false},
    };
    // The size a font of this family has when none is set, which is what an unusable size in the
    // document falls back to.
    const float own = QFont(u"DejaVu Sans"_s).pointSizeF();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const QByteArray text = "<fy:XMLTestItem><fy:value><dw:font dwa:name=\"DejaVu%20Sans\" dwa:size=\""
            + QByteArray(c.size) + "\" /></fy:value></fy:XMLTestItem>";
        LogCapture log;
        auto item = read<XMLTestItem>(text);
        ASSERT_NE(item, nullptr);
        const QFont font = item->value.value<QFont>();
        EXPECT_FLOAT_EQ(float(font.pointSizeF()), c.expected < 0 ? own : c.expected);
        EXPECT_EQ(log.contains(u"larger than fonts can be"_s), c.logged) << log.lines().join(u'\n').toStdString();
    }
}

TEST_F(DWXMLCoderTest, CMYKColoursCarryProfilesNumberedByFirstUse)
{
    ASSERT_FALSE(dwXMLGenericCMYKProfile().isEmpty());
    QByteArray custom = dwXMLGenericCMYKProfile();
    // One changed byte is enough to count as a different profile, so it gets a file number of its
    // own.
    custom[100] = 'x';  // another profile, still a sane one
    const Color plain = Color::colorWithDeviceCyan(0.1f, 0.2f, 0.3f, 0.4f, 0.5f);
    const Color profiled = Color::colorWithDeviceCyan(1, 0, 0, 0, 1).colorWithICCProfile(custom);
    XMLTestItem item;
    // The plain colour comes first and last, so its profile is number 1 and is used twice, while
    // the other colour's is number 2. Two profiles are expected for three colours.
    item.value = QVariantList{QVariant::fromValue(plain), QVariant::fromValue(profiled), QVariant::fromValue(plain)};
    QList<QByteArray> profiles;
    const QByteArray text = write(item, &profiles);
    ASSERT_EQ(profiles.size(), 2);
    // A colour without a profile of its own is written with the generic one.
    EXPECT_EQ(profiles[0], dwXMLGenericCMYKProfile());
    EXPECT_EQ(profiles[1], custom);
    EXPECT_EQ(text.count("dw:path=\"color-profile-1\""), 2);
    EXPECT_EQ(text.count("dw:path=\"color-profile-2\""), 1);
    EXPECT_TRUE(text.contains("<dw:custom-space-color dwa:component-count=\"5\">"));

    // The keys are the names that stand in the dw:path attributes; the reader finds the bytes
    // through them.
    const QHash<QString, QByteArray> files{{u"color-profile-1"_s, profiles[0]}, {u"color-profile-2"_s, profiles[1]}};
    QVariantList warnings;
    auto back = read<XMLTestItem>(text, &warnings, files);
    // The custom profile must be attached again for this to hold, as colour equality is checked on
    // the whole list.
    EXPECT_EQ(back->value, item.value);
    EXPECT_TRUE(warnings.isEmpty());

    // Without the profile files: device CMYK from the attributes, one warning per colour.
    auto without = read<XMLTestItem>(text, &warnings);
    const QVariantList colours = without->value.toList();
    ASSERT_EQ(colours.size(), 3);
    EXPECT_EQ(colours[0].value<Color>(), plain);
    EXPECT_EQ(colours[1].value<Color>(), Color::colorWithDeviceCyan(1, 0, 0, 0, 1));
    // The list was still empty after the first read, so all three come from this one. The two
    // colours that share a missing profile each add a warning.
    EXPECT_EQ(warnings.size(), 3);
}

TEST_F(DWXMLCoderTest, UnregisteredAndUnknownNamesMakeNothing)
{
    XMLTestUnlisted unlisted;
    QVariantList warnings;
    // Writing a class needs no registration, but reading does. The result is null without a
    // warning, because the document itself is not damaged.
    EXPECT_EQ(DWXMLUnarchiver::unarchiveObjectWithData(write(unlisted), &warnings), nullptr);
    EXPECT_TRUE(warnings.isEmpty());

    // List items and map entries that read as nothing are left out, with a logged line.
    const QByteArray text =
        "<fy:XMLTestItem><fy:value><dw:array>"
        "<dw:string dwa:string=\"kept\" /><fy:QObject /><dw:unknown /><dw:object-ref dwa:uuid=\"x\" /><other:Thing />"
        "<dw:property-map><fy:a><dw:number dwa:number=\"1\" dwa:type=\"i\" /></fy:a><fy:b /><fy:c><fy:Nope /></fy:c></dw:property-map>"
        "</dw:array></fy:value></fy:XMLTestItem>";
    LogCapture log;
    auto back = read<XMLTestItem>(text, &warnings);
    ASSERT_NE(back, nullptr);
    // Of the six list entries the text and the map remain. In the map "a" stays, while "b" is
    // empty and "c" holds an unknown class, so both are dropped.
    EXPECT_EQ(back->value, QVariant(QVariantList{u"kept"_s, QVariantMap{{u"a"_s, 1}}}));
    EXPECT_TRUE(warnings.isEmpty());
    EXPECT_TRUE(log.contains(u"left out"_s));
}

TEST_F(DWXMLCoderTest, DamagedFilesGiveNoObjectAndOneWarning)
{
    XMLTestComic comic;
    // The style gives the document a Stylesheet element with content, whose closing tag the second
    // input misspells.
    comic.styles = {std::make_shared<XMLTestStyle>(u"A"_s, u"x"_s)};
    const QByteArray good = write(comic);
    std::string deep;
    // Two elements are opened in each round, so the innermost one lies 120 levels deep.
    for (int i = 0; i < 60; ++i)
        deep += "<fy:XMLTestItem><fy:value>";
    for (int i = 0; i < 60; ++i)
        deep += "</fy:value></fy:XMLTestItem>";
    const QByteArray inputs[] = {
        good.left(good.size() / 2),          // truncated
        QByteArray(good).replace("</fy:Stylesheet>", "</fy:Stylesheat>"),  // mismatched
        QByteArray(),                        // empty
        QByteArray("\xff\xfe garbage"),
        QByteArray::fromStdString(deep),     // nested deeper than the parser reads
    };
    for (const QByteArray& input : inputs) {
        QVariantList warnings;
        LogCapture log;
        EXPECT_EQ(DWXMLUnarchiver::unarchiveObjectWithData(input, &warnings), nullptr);
        // Must hold before the next line reads the first entry.
        ASSERT_EQ(warnings.size(), 1);
        EXPECT_EQ(warnings[0].toMap().value(u"type"_s), QVariant(u"Damaged document"_s));
    }
    QVariantList warnings;
    // A file that cannot be opened is reported in the same way as a damaged one: no object and one
    // warning.
    EXPECT_EQ(DWXMLUnarchiver::unarchiveObjectWithFile(u"/nonexistent/index.xml"_s, &warnings), nullptr);
    EXPECT_EQ(warnings.size(), 1);
}

TEST_F(DWXMLCoderTest, TheWriterRefusesTreesTooDeepToReadBack)
{
    // Builds the given number of items, each holding the next as its value. A depth of 1 is the
    // root alone.
    auto chain = [](int depth) {
        auto root = std::make_shared<XMLTestItem>();
        auto item = root;
        for (int i = 1; i < depth; ++i) {
            auto child = std::make_shared<XMLTestItem>();
            item->value = variantFromObject(child);
            item = child;
        }
        return root;
    };
    // Each item adds two levels (its key element and itself) and holds 14 more key elements
    // with a value element each.
    for (int depth = 40; depth <= 60; ++depth) {
        LogCapture log;
        auto root = chain(depth);
        const QByteArray text = write(*root);
        // The writer answers empty data when it refuses. The loop walks up to the first refused
        // depth, so the test does not depend on the exact limit.
        if (text.isEmpty()) {
            EXPECT_TRUE(log.contains(u"nested more than"_s));
            // The last depth written still reads back whole.
            auto back = read<XMLTestItem>(write(*chain(depth - 1)));
            // Depth less one is the deepest tree the writer accepts, and it has to be within what
            // the reader can take.
            ASSERT_NE(back, nullptr);
            // Saving it fails and keeps the file that was there.
            QTemporaryDir dir;
            const QString path = dir.filePath(u"index.xml"_s);
            EXPECT_FALSE(DWXMLArchiver::archiveRootObject(root.get(), path));
            // A refused save leaves no empty or partial file behind.
            EXPECT_FALSE(QFile::exists(path));
            XMLTestItem small;
            // A number to recognise this document by after the refused save over it.
            small.i = 7;
            ASSERT_TRUE(DWXMLArchiver::archiveRootObject(&small, path));
            EXPECT_FALSE(DWXMLArchiver::archiveRootObject(root.get(), path));
            auto kept = std::dynamic_pointer_cast<XMLTestItem>(DWXMLUnarchiver::unarchiveObjectWithFile(path, nullptr));
            ASSERT_NE(kept, nullptr);
            EXPECT_EQ(kept->i, 7);
            // The first refusal ends the test, so the failure below is reached if all the depths
            // from 40 to 60 were written.
            return;
        }
        QVariantList warnings;
        // Whatever the writer accepts must read back without a warning; otherwise a document could
        // be saved and then not opened.
        ASSERT_NE(read<XMLTestItem>(text, &warnings), nullptr) << depth;
        ASSERT_TRUE(warnings.isEmpty()) << depth;
    }
    FAIL() << "no depth was refused";
}

TEST_F(DWXMLCoderTest, FilesAreWrittenAtomicallyWithTheirProfiles)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"index.xml"_s);
    XMLTestItem item;
    // A CMYK colour is used because it brings a profile, so saving has to write a second file
    // beside index.xml.
    item.value = QVariant::fromValue(Color::colorWithDeviceCyan(0, 1, 0, 0, 1));
    ASSERT_TRUE(DWXMLArchiver::archiveRootObject(&item, path));
    EXPECT_TRUE(QFile::exists(dir.filePath(u"color-profile-1"_s)));
    QVariantList warnings;
    auto back = std::dynamic_pointer_cast<XMLTestItem>(DWXMLUnarchiver::unarchiveObjectWithFile(path, &warnings));
    ASSERT_NE(back, nullptr);
    // No profiles are passed in here: reading from a path finds them in the document's own folder.
    EXPECT_EQ(back->value, item.value);
    EXPECT_TRUE(warnings.isEmpty());

    // A profile file that cannot be written makes the save answer false; the text is written.
    const QString profilePath = dir.filePath(u"color-profile-1"_s);
    QFile::remove(profilePath);
    // A folder now has the profile's name, so a file of that name cannot be written there,
    // whatever rights the user running the test has.
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"color-profile-1"_s));
    {
        LogCapture log;
        EXPECT_FALSE(DWXMLArchiver::archiveRootObject(&item, path));
    }
    // Takes the blocking folder away again, so that the last case can fail for its own reason
    // alone.
    QDir(profilePath).removeRecursively();

    // A folder that cannot be written: false, and no file.
    const QString missing = dir.filePath(u"no/such/folder/index.xml"_s);
    LogCapture log;
    EXPECT_FALSE(DWXMLArchiver::archiveRootObject(&item, missing));
    // The missing folders are not created on the way.
    EXPECT_FALSE(QFile::exists(missing));

}

TEST_F(DWXMLCoderTest, OnlySaneRegularProfileFilesAreLoaded)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"index.xml"_s);
    XMLTestItem item;
    const Color colour = Color::colorWithDeviceCyan(0.5f, 0, 0, 0, 1);
    item.value = QVariant::fromValue(colour);
    ASSERT_TRUE(DWXMLArchiver::archiveRootObject(&item, path));
    const QString profile = dir.filePath(u"color-profile-1"_s);
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath(u"real.icc"_s);
    // Moves the real profile out of the document's folder, which frees its name for the
    // substitutes and keeps a good copy for the first and last cases.
    ASSERT_TRUE(QFile::rename(profile, outside));

    // Puts one kind of profile file in place, reads the document and answers the number of
    // warnings. The document itself must load in each case.
    auto warningsFor = [&](const std::function<void()>& prepare) {
        // Linking and copying both fail when the target exists, so what the previous case left has
        // to go first. For a link this removes the link and not the file it points to.
        QFile::remove(profile);
        prepare();
        QVariantList warnings;
        LogCapture log;
        auto back = std::dynamic_pointer_cast<XMLTestItem>(DWXMLUnarchiver::unarchiveObjectWithFile(path, &warnings));
        EXPECT_NE(back, nullptr);
        if (back) {
            EXPECT_EQ(back->value.value<Color>(), colour);  // from the attributes
        }
        return warnings.size();
    };
    // The link leads to the genuine profile, so the warning is due to its being a link and not to
    // its content.
    EXPECT_EQ(warningsFor([&] { QFile::link(outside, profile); }), 1);  // a link
    EXPECT_EQ(warningsFor([&] {
                  // The file is closed and flushed when this local object goes at the end of the
                  // lambda, before the document is read.
                  QFile f(profile);
                  f.open(QIODevice::WriteOnly);
                  // One byte over the largest size accepted.
                  f.write(QByteArray(int(kDWXMLMaxColorProfileSize) + 1, 'x'));
              }), 1);  // too large
    EXPECT_EQ(warningsFor([&] {
                  QFile f(profile);
                  f.open(QIODevice::WriteOnly);
                  f.write(QByteArray(200, '\0'));
              }), 1);  // no ICC header
    // The counterpart to the cases above: an ordinary copy of the same profile loads without a
    // warning, so their warnings come from the files they put in place.
    EXPECT_EQ(warningsFor([&] { QFile::copy(outside, profile); }), 0);
}

TEST_F(DWXMLCoderTest, VersionsComeFromTheClass)
{
    DWXMLUnarchiver reader(QByteArray("<fy:XMLTestItem />"));
    // A registered class that declares no version of its own has version 0, and so has a name that
    // no class goes by.
    EXPECT_EQ(reader.versionForClassName(u"XMLTestItem"_s), 0);
    EXPECT_EQ(reader.versionForClassName(u"NoSuchClass"_s), 0);
}

} // namespace

#include "DWXMLCoderTests.moc"
