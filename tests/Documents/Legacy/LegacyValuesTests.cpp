// Values of the older document dialect: number and string sniffing, colours, fonts, style
// strings, styled text and the point-array outlines.
#include "Documents/Legacy/BezierPath+LegacyAdditions.h"
#include "Documents/Legacy/Object+XML.h"
#include "LegacyTestSupport.h"

#include "Foundation/DWXMLArchiver.h"
#include "Foundation/DWXMLFormat.h"
#include "Foundation/DWXMLUnarchiver.h"
#include "Styles/StyleDef.h"

#include "Platform/Core/Log.h"
#include "Platform/Drawing/ParagraphStyle.h"
#include "Platform/Geometry/DWGeometry.h"

#include <QFontDatabase>
#include <QFontInfo>

#include <gtest/gtest.h>

#include <climits>

using namespace Qt::StringLiterals;

namespace {

// A row whose string is null is a number row: checkSniffing then compares number, and compares
// string for the other rows. The type is checked for both kinds.
struct SniffCase
{
    const char* text;
    QMetaType::Type type;
    double number;        // for numbers
    const char* string;   // for strings
};

// The value of <v>text</v>'s text node (an empty element has no text node: its own text).
QVariant valueOfText(const char* text)
{
    // The text is pasted in without escaping, so a row must not hold "<" or "&". ParsedXML keeps
    // whitespace, so the blank of "12 " is still there when the value is sniffed.
    ParsedXML xml(QByteArray("<v>") + text + "</v>");
    const tinyxml2::XMLNode* node = xml.root()->FirstChild();
    return objectFromXMLNode(node ? node : xml.root());
}

// Runs in the process's own locale and again under DecimalCommaLocale, so the table must hold for
// both. The ASSERT inside leaves this function alone: a wrong type ends the table, and the calling
// test goes on with its next line.
void checkSniffing()
{
    // Two questions settle a row. A character that numbers do not use makes it a string, as the
    // comma of "3,5" and the blank of "12 " do. Otherwise a dot makes it a Float and no dot an
    // Int, so "1.5e2" is 150 while "1e3" gives 1. Out of range the two differ: an Int stops at
    // INT_MAX or INT_MIN, a Float becomes 0.
    const SniffCase cases[] = {
        {"12", QMetaType::Int, 12, nullptr},
        {"12.5", QMetaType::Float, 12.5, nullptr},
        {"1e3", QMetaType::Int, 1, nullptr},       // the integer reading stops at "e"
        {"abc", QMetaType::QString, 0, "abc"},
        {"-", QMetaType::Int, 0, nullptr},
        {"", QMetaType::Int, 0, nullptr},          // nothing left after trimming: a number
        {"-7", QMetaType::Int, -7, nullptr},
        {"+7", QMetaType::QString, 0, "+7"},       // "+" is not a number character
        {"1.5e2", QMetaType::Float, 150, nullptr},
        {"-.5", QMetaType::Float, -0.5, nullptr},
        {"2.5e-1", QMetaType::Float, 0.25, nullptr},
        {"e", QMetaType::Int, 0, nullptr},
        {"--3", QMetaType::Int, 0, nullptr},
        {"7-", QMetaType::Int, 7, nullptr},
        {"1.2.3", QMetaType::Float, 1.2, nullptr},
        {"99999999999", QMetaType::Int, INT_MAX, nullptr},
        {"-99999999999", QMetaType::Int, INT_MIN, nullptr},
        {"1e999.", QMetaType::Float, 0, nullptr},   // beyond the float range: 0
        {"3,5", QMetaType::QString, 0, "3,5"},
        {"12 ", QMetaType::QString, 0, "12 "},
        {"Tail 18", QMetaType::QString, 0, "Tail 18"},
    };
    for (const SniffCase& c : cases) {
        const QVariant value = valueOfText(c.text);
        ASSERT_EQ(value.metaType().id(), int(c.type)) << '"' << c.text << '"';
        if (c.string)
            EXPECT_EQ(value.toString(), QString::fromUtf8(c.string)) << c.text;
        else
            EXPECT_FLOAT_EQ(value.toDouble(), c.number) << c.text;
    }
}

Color rgba(float r, float g, float b, float a)
{
    return Color::colorWithCalibratedRed(r, g, b, a);
}

void checkColours()
{
    ParsedXML full(R"(<color r="1" g="0.5" b="0.25" a="0.75"/>)");
    EXPECT_EQ(colorFromXMLNode(full.root()), rgba(1, 0.5f, 0.25f, 0.75f));
    // The general reader has to recognise the element as a colour and wrap the same value in its
    // QVariant.
    EXPECT_EQ(objectFromXMLNode(full.root()).value<Color>(), rgba(1, 0.5f, 0.25f, 0.75f));
    // Channels fail one by one, each to 0: r is missing, b is no number and a overflows, so g
    // alone is left. An alpha lost this way makes the colour fully transparent, not opaque.
    ParsedXML partial(R"(<color g="1" b="junk" a="1e999"/>)");
    EXPECT_EQ(colorFromXMLNode(partial.root()), rgba(0, 1, 0, 0));
    // An element of another name and a null node both give a result that tests false, which keeps
    // "no colour" apart from black.
    ParsedXML other(R"(<colour r="1"/>)");
    EXPECT_FALSE(colorFromXMLNode(other.root()));
    EXPECT_FALSE(colorFromXMLNode(nullptr));

    // Four fields in the order red, green, blue, alpha, with missing ones 0. A field that is no
    // number ends the reading, so "1 x 1 1" keeps its first 1 only, whereas an overflowing field
    // costs just itself: "1e999 1 1 1" still gets its last three. Repeated blanks and a closing
    // semicolon do no harm.
    const struct
    {
        const char* text;
        Color color;
    } strings[] = {
        {"1 0 0 1", rgba(1, 0, 0, 1)},
        {"0.5 0.25 0.125 0.5", rgba(0.5f, 0.25f, 0.125f, 0.5f)},
        {"0.2 0.4", rgba(0.2f, 0.4f, 0, 0)},
        {"  1   1 1 1;", rgba(1, 1, 1, 1)},
        {"1 x 1 1", rgba(1, 0, 0, 0)},
        {"", rgba(0, 0, 0, 0)},
        {"1e999 1 1 1", rgba(0, 1, 1, 1)},
    };
    for (const auto& c : strings)
        EXPECT_EQ(colorFromString(QString::fromUtf8(c.text)), c.color) << c.text;
}

} // namespace

TEST(LegacyValues, NumbersAndStringsAreSniffedByTheirCharacters)
{
    checkSniffing();
}

TEST(LegacyValues, StringReaderAndMissingNodes)
{
    // A null node reads as one blank, while an element without text, further down, reads as the
    // empty string. Callers can tell the two apart, so neither may be changed into the other.
    EXPECT_EQ(stringFromXMLNode(nullptr), u" "_s);
    EXPECT_FALSE(objectFromXMLNode(nullptr).isValid());
    ParsedXML xml("<v>  two words </v>");
    // The text node and the element around it are both accepted and give the same text, outer
    // blanks included.
    EXPECT_EQ(stringFromXMLNode(xml.root()->FirstChild()), u"  two words "_s);
    EXPECT_EQ(stringFromXMLNode(xml.root()), u"  two words "_s);
    ParsedXML empty("<v/>");
    EXPECT_EQ(stringFromXMLNode(empty.root()), u""_s);
    // The number reader has a value even for a null node, unlike objectFromXMLNode, whose result
    // is invalid there.
    EXPECT_EQ(numberFromXMLNode(nullptr).toInt(), 0);
}

TEST(LegacyValues, ColourElementsAndColourStrings)
{
    checkColours();
}

TEST(LegacyValues, SameResultsUnderADecimalCommaLocale)
{
    // Must come before the checks, which run while it lives; its destructor puts both locales back
    // for the tests that follow. A reader relying on the C library's current locale would stop at
    // the dot here and take "12.5" for 12.
    DecimalCommaLocale locale;
    checkSniffing();
    checkColours();
    // The fields are size, font name, style, weight and family. The family comes last and may
    // contain blanks, as it does here.
    const QFont font = fontFromString(u"10.5 DejaVuSans normal normal DejaVu Sans"_s);
    EXPECT_DOUBLE_EQ(font.pointSizeF(), 10.5);
    const QVariantMap attributes = cssToAttributes("letter-spacing: 1.5; tab-stops: 36.5-C");
    EXPECT_FLOAT_EQ(attributes.value(KernAttributeName).toFloat(), 1.5f);
    // Tab positions are fractions too: "36.5-C" is a centred stop at 36.5, the letter after the
    // dash giving the kind.
    const auto paragraph = attributes.value(ParagraphStyleAttributeName).value<ParagraphStyle>();
    ASSERT_EQ(paragraph.tabStops().size(), 1u);
    EXPECT_EQ(paragraph.tabStops()[0], TextTab(TextTabType::Center, 36.5f));
}

// ---- Fonts ----

TEST(LegacyFonts, UnquotedStringsByNameThenByTwoWordFamily)
{
    // The name wins: the family of two words is used only when no font has the name.
    const QFont byName = fontFromString(u"24 DejaVuSans-Bold normal bold DejaVu Serif"_s);
    // QFontInfo describes the font the system really picked, while QFont::family() would only
    // repeat what was asked for. The DejaVu families must therefore be available to Qt for these
    // tests to pass.
    EXPECT_EQ(QFontInfo(byName).family(), u"DejaVu Sans"_s);
    EXPECT_TRUE(QFontInfo(byName).bold());
    EXPECT_DOUBLE_EQ(byName.pointSizeF(), 24);

    const QFont byPlainName = fontFromString(u"24 DejaVuSans normal bold DejaVu Serif"_s);
    EXPECT_EQ(QFontInfo(byPlainName).family(), u"DejaVu Sans"_s);
    EXPECT_TRUE(QFontInfo(byPlainName).bold());   // the weight word converts the named font

    // No font has this name, so the family decides, with bold taken from the weight word. The
    // blank and line break after the family must not become part of it, or the family would not be
    // found.
    const QFont byFamily = fontFromString(u"20 NoSuchFont-Roman normal bold DejaVu Serif \n"_s);
    EXPECT_EQ(QFontInfo(byFamily).family(), u"DejaVu Serif"_s);
    EXPECT_TRUE(QFontInfo(byFamily).bold());
    EXPECT_FALSE(QFontInfo(byFamily).italic());
    EXPECT_DOUBLE_EQ(byFamily.pointSizeF(), 20);
}

// Quotes let the name, and not only the family, contain blanks. When neither leads to a font, the
// result is the system font at 12 points and exactly one log line.
TEST(LegacyFonts, QuotedStringsAndTheirFallBack)
{
    const QFont italic = fontFromString(u"18 'NoSuchFont-Italic' italic normal 'DejaVu Serif'"_s);
    EXPECT_EQ(QFontInfo(italic).family(), u"DejaVu Serif"_s);
    EXPECT_TRUE(QFontInfo(italic).italic());
    EXPECT_FALSE(QFontInfo(italic).bold());
    EXPECT_DOUBLE_EQ(italic.pointSizeF(), 18);

    // The family does not exist, so this passes only if the quoted name of three words is found
    // first. The weight word still applies to the font found by name.
    const QFont named = fontFromQuotedString(u"11 'DejaVu Sans Mono' normal bold 'Whatever Family'"_s);
    EXPECT_EQ(QFontInfo(named).family(), u"DejaVu Sans Mono"_s);
    EXPECT_TRUE(QFontInfo(named).bold());

    const QString systemFamily = QFontInfo(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).family();
    // In turn: neither name nor family exists, a quote is never closed, the size is no number, and
    // the family is missing. Each gives 12 points, even where 18 was readable.
    for (const QString& bad : {u"18 'NoSuchFont' italic normal 'No Such Family'"_s, u"18 'unterminated"_s,
                               u"x 'DejaVuSans' normal normal 'DejaVu Sans'"_s, u"18 'DejaVuSans' normal"_s}) {
        // Made anew for each string, so the count of one line below belongs to that string alone.
        LogCapture log;
        const QFont font = fontFromString(bad);
        EXPECT_DOUBLE_EQ(font.pointSizeF(), 12) << bad.toStdString();
        EXPECT_EQ(QFontInfo(font).family(), systemFamily) << bad.toStdString();
        ASSERT_EQ(log.lines().size(), 1) << bad.toStdString();
        EXPECT_EQ(log.lines()[0], u"unable to match font: [%1] reverting to 12 point system font"_s.arg(bad));
    }
}

TEST(LegacyFonts, FontByDescriptionFallsBackToFamilyThenSystemFont)
{
    // A name the system lacks, found by family with both traits.
    const QFont boldItalic = fontWithFamily(u"DejaVu Serif"_s, u"NoSuchFont-BoldItalic"_s, 15, u"italic"_s, u"bold"_s);
    EXPECT_EQ(QFontInfo(boldItalic).family(), u"DejaVu Serif"_s);
    EXPECT_TRUE(QFontInfo(boldItalic).bold());
    EXPECT_TRUE(QFontInfo(boldItalic).italic());
    EXPECT_DOUBLE_EQ(boldItalic.pointSizeF(), 15);

    // Neither: the system font of the size, with the line.
    LogCapture log;
    // Unlike the fallback of fontFromString with a quoted string, this one keeps the requested
    // size: 17 stays 17 and does not become 12.
    const QFont system = fontWithFamily(u"No Such Family"_s, u"NoSuchFont"_s, 17, u"italic"_s, u"bold"_s);
    EXPECT_EQ(QFontInfo(system).family(), QFontInfo(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).family());
    EXPECT_DOUBLE_EQ(system.pointSizeF(), 17);
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_EQ(log.lines()[0],
              u"unable to match family: No Such Family, size: 17.000000 style: italic weight: bold, reverting to system font"_s);
}

TEST(LegacyFonts, FontElementsAndFieldLimits)
{
    // The name and the other attributes disagree on purpose. The serif italic face must win over
    // the family "DejaVu Sans" and must stay italic although style says normal.
    ParsedXML byName(R"(<font name="DejaVuSerif-Italic" size="13" family="DejaVu Sans" style="normal" weight="normal"/>)");
    const QFont named = objectFromXMLNode(byName.root()).value<QFont>();
    EXPECT_EQ(QFontInfo(named).family(), u"DejaVu Serif"_s);
    EXPECT_TRUE(QFontInfo(named).italic());
    EXPECT_DOUBLE_EQ(named.pointSizeF(), 13);

    ParsedXML byFamily(R"(<font name="Missing-Font" size="16" family="DejaVu Sans" style="italic" weight="bold"/>)");
    const std::optional<QFont> family = fontFromXMLNode(byFamily.root());
    ASSERT_TRUE(family);
    EXPECT_EQ(QFontInfo(*family).family(), u"DejaVu Sans"_s);
    EXPECT_TRUE(QFontInfo(*family).bold());
    EXPECT_TRUE(QFontInfo(*family).italic());
    // The element is closed in its own tag and has no child, so this passes a null node, for which
    // there is no font.
    EXPECT_FALSE(fontFromXMLNode(byName.root()->FirstChild()));

    // An over-long name is cut, and the fields after it still read in place.
    const QString longName = QString(300, u'N');
    LogCapture log;
    // Neither the name of 300 letters nor the family of 200 exists, so the log line shows what was
    // read. The comma straight after 128 letters F proves where the family is cut, and the size,
    // style and weight in the same line prove that the cut name did not shift the later fields.
    const QFont cut = fontFromString(u"14 "_s + longName + u" italic bold "_s + QString(200, u'F'));
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines()[0].startsWith(u"unable to match family: "_s + QString(128, u'F') + u", size: 14.000000 style: italic weight: bold"_s))
        << log.lines()[0].toStdString();
    EXPECT_DOUBLE_EQ(cut.pointSizeF(), 14);
}

// ---- Style strings and styled text ----

TEST(LegacyStyledText, ColourAlignmentAndTabStopsOfEachKind)
{
    LogCapture log;
    // Six stops are written and five arrive. An unknown letter counts as left, so "108-X" is a
    // left stop at 108 and is not logged; "5" has no dash, so it is dropped with a log line and
    // the stops after it are still read.
    const QVariantMap attributes =
        cssToAttributes("color: 1 0 0 1; text-align: center; tab-stops: 36-L 72-C 108-X 5 144-D 180-R; text-indent: 12");
    EXPECT_EQ(attributes.value(ForegroundColorAttributeName).value<Color>(), rgba(1, 0, 0, 1));
    const auto paragraph = attributes.value(ParagraphStyleAttributeName).value<ParagraphStyle>();
    EXPECT_EQ(paragraph.alignment(), TextAlignment::Center);
    // The property text-indent lands in the paragraph's head indent.
    EXPECT_FLOAT_EQ(paragraph.headIndent(), 12);
    const std::vector<TextTab> expected{{TextTabType::Left, 36},    {TextTabType::Center, 72}, {TextTabType::Left, 108},
                                        {TextTabType::Decimal, 144}, {TextTabType::Right, 180}};
    EXPECT_EQ(paragraph.tabStops(), expected);
    EXPECT_EQ(log.lines(), QStringList{u"Unable to read tab-stop: 5"_s});

    // Each alignment word; another word changes nothing and makes no paragraph style.
    const struct
    {
        const char* word;
        TextAlignment alignment;
    } words[] = {{"left", TextAlignment::Left},
                 {"right", TextAlignment::Right},
                 {"center", TextAlignment::Center},
                 {"justify", TextAlignment::Justified}};
    for (const auto& w : words) {
        const QVariantMap a = cssToAttributes(QByteArray("text-align: ") + w.word);
        EXPECT_EQ(a.value(ParagraphStyleAttributeName).value<ParagraphStyle>().alignment(), w.alignment) << w.word;
    }
    // An empty map, not a paragraph style with default alignment: an unknown word has to leave the
    // text without any paragraph attribute.
    EXPECT_TRUE(cssToAttributes("text-align: middle").isEmpty());
    // Tab stops start from the default paragraph's other settings.
    EXPECT_EQ(cssToAttributes("text-indent: 4").value(ParagraphStyleAttributeName).value<ParagraphStyle>().tabStops(),
              ParagraphStyle::defaultTabStops());
}

// A declaration counts only if splitting it gives a property and a value. At the end "color:1 0 0
// 1" gives nothing for want of the blank after its colon, and "letter-spacing: 1: 2" falls into
// three pieces and is passed over as well.
TEST(LegacyStyledText, DecorationAndShadowAttributes)
{
    const QVariantMap attributes = cssToAttributes(
        "text-decoration: underline; letter-spacing: 2.5; text-superscript: 1; baseline-offset: -3; "
        "background-color: 0 0 1 1; text-shadow-offset: {2, -3}; text-shadow-blur: 4; text-shadow-color: 0 1 0 0.5; "
        "font: 16 DejaVuSans-Bold normal bold DejaVu Sans");
    EXPECT_EQ(attributes.value(UnderlineStyleAttributeName).toInt(), 1);
    EXPECT_FALSE(attributes.contains(StrikethroughStyleAttributeName));
    EXPECT_FLOAT_EQ(attributes.value(KernAttributeName).toFloat(), 2.5f);
    EXPECT_FLOAT_EQ(attributes.value(SuperscriptAttributeName).toFloat(), 1);
    EXPECT_FLOAT_EQ(attributes.value(BaselineOffsetAttributeName).toFloat(), -3);
    EXPECT_EQ(attributes.value(BackgroundColorAttributeName).value<Color>(), rgba(0, 0, 1, 1));
    EXPECT_EQ(attributes.value(ShadowOffsetAttributeName).value<Size>(), Size(2, -3));
    EXPECT_FLOAT_EQ(attributes.value(ShadowBlurRadiusAttributeName).toFloat(), 4);
    EXPECT_EQ(attributes.value(ShadowColorAttributeName).value<Color>(), rgba(0, 1, 0, 0.5f));
    EXPECT_DOUBLE_EQ(attributes.value(FontAttributeName).value<QFont>().pointSizeF(), 16);
    // A paragraph style is made only when a paragraph property occurs, and none of the
    // declarations above is one.
    EXPECT_FALSE(attributes.contains(ParagraphStyleAttributeName));

    EXPECT_EQ(cssToAttributes("text-decoration: line-through").value(StrikethroughStyleAttributeName).toInt(), 1);
    EXPECT_TRUE(cssToAttributes("text-decoration: overline").isEmpty());

    // One shadow property makes the whole shadow, with the defaults for the rest.
    const QVariantMap blurOnly = cssToAttributes("text-shadow-blur: 3");
    // The offset was not given and is stored as zero. The shadow colour is filled in likewise,
    // with an alpha of one third.
    EXPECT_EQ(blurOnly.value(ShadowOffsetAttributeName).value<Size>(), Size(0, 0));
    EXPECT_FLOAT_EQ(blurOnly.value(ShadowBlurRadiusAttributeName).toFloat(), 3);
    EXPECT_FLOAT_EQ(blurOnly.value(ShadowColorAttributeName).value<Color>().alphaComponent(), 1.0f / 3.0f);

    // Declarations that do not split in two, unknown properties: passed over.
    EXPECT_TRUE(cssToAttributes("color:1 0 0 1; letter-spacing: 1: 2; margin: 4; ; : ").isEmpty());
    EXPECT_TRUE(cssToAttributes("").isEmpty());
}

TEST(LegacyStyledText, RunsWithTheirAttributesAndARunWithoutCharacters)
{
    // Three tspan elements make three runs: "Hi" at 0 to 1, one blank at 2, and "there & back"
    // from 3 on. The element named other adds neither characters nor a run.
    ParsedXML xml(R"(<text><tspan style="color: 1 0 0 1">Hi</tspan><tspan style="text-decoration: underline"/>)"
                  R"(<tspan>there &amp; back</tspan><other>x</other></text>)");
    const AttributedString text = objectFromXMLNode(xml.root()).value<AttributedString>();
    EXPECT_EQ(text.string(), u"Hi there & back"_s);
    const std::vector<AttributedString::Run> runs = text.runs();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].range, TextRange(0, 2));
    EXPECT_EQ(runs[0].attributes.value(ForegroundColorAttributeName).value<Color>(), rgba(1, 0, 0, 1));
    EXPECT_EQ(runs[1].range, TextRange(2, 1));   // the run without characters: one blank
    EXPECT_EQ(runs[1].attributes.value(UnderlineStyleAttributeName).toInt(), 1);
    EXPECT_TRUE(runs[2].attributes.isEmpty());

    // The root's name has to be exactly "text"; "texts" gives an empty string even though it holds
    // a proper tspan.
    ParsedXML notText("<texts><tspan>x</tspan></texts>");
    EXPECT_TRUE(attributedStringFromXMLNode(notText.root()).isEmpty());
}

// ---- Outlines ----

TEST(LegacyOutlines, PointArraysOfEveryCountGiveTheirCornersInOrder)
{
    // Even places are the corners of a square of side 10, odd places lie 2 outside the middle of
    // each side. All eight points differ, so a wrong index shows up as a wrong point.
    const Point p[8] = {{0, 0}, {5, -2}, {10, 0}, {12, 5}, {10, 10}, {5, 12}, {0, 10}, {-2, 5}};
    // From five on, each further point breaks one more side: count 5 adds place 1, count 6 place
    // 3, count 7 place 5, count 8 place 7. The places are fixed, so counts below 4 still use place
    // 4 and count 4 uses place 6. The array passed in must therefore be longer than such a count.
    const std::vector<std::vector<int>> corners = {
        {0, 2, 4}, {0, 2, 4}, {0, 2, 4}, {0, 2, 4},       // counts 0 to 3: the triangle
        {0, 2, 4, 6},                                     // 4: the four sides
        {0, 1, 2, 4, 6}, {0, 1, 2, 3, 4, 6}, {0, 1, 2, 3, 4, 5, 6}, {0, 1, 2, 3, 4, 5, 6, 7},
    };
    for (int count = 0; count <= 8; ++count) {
        const BezierPath path = bezierPathFromLegacyPointArray(p, count);
        const std::vector<int>& expected = corners[size_t(count)];
        // One element for each corner, plus the closing one checked after the loop.
        ASSERT_EQ(path.elementCount(), int(expected.size()) + 1) << count;
        for (size_t i = 0; i < expected.size(); ++i) {
            Point point;
            const BezierPathElement kind = path.elementAtIndex(int(i), &point);
            EXPECT_EQ(kind, i == 0 ? BezierPathElement::MoveTo : BezierPathElement::LineTo) << count;
            EXPECT_EQ(point, p[expected[i]]) << "count " << count << " corner " << i;
        }
        EXPECT_EQ(path.elementAtIndex(path.elementCount() - 1), BezierPathElement::ClosePath) << count;
    }
}

// The curve does not pass through the given point; its middle lies three quarters of the way there
// from the middle of the chord. For (0,0) to (100,0) through (50,40) the chord's middle is (50,0),
// so the curve's is (50,30). A cubic with both control points on the given point has just this
// middle.
TEST(LegacyOutlines, CurveThroughAPointBendsThreeQuartersOfTheWay)
{
    const struct
    {
        Point from, to, through;
    } cases[] = {{{0, 0}, {100, 0}, {50, 40}}, {{10, 20}, {30, 80}, {0, 0}}, {{0, 0}, {0, 0}, {8, -4}}};
    // The last case starts and ends at one point. Its chord has no length, yet the curve must
    // still bend: the middle expected is (6,-3) for the point (8,-4).
    for (const auto& c : cases) {
        BezierPath path;
        path.moveToPoint(c.from);
        curveToPoint(path, c.to, c.through);
        Point points[3];
        // Element 0 is the move, element 1 the curve. For a curve the call fills three points:
        // both control points, then the end.
        ASSERT_EQ(path.elementAtIndex(1, points), BezierPathElement::CurveTo);
        EXPECT_EQ(points[2], c.to);
        const Point middle = DWPointOnBezierCurve(c.from, points[0], points[1], points[2], 0.5f);
        const Point chordMiddle = DWPointAlongLine(c.from, c.to, 0.5f);
        const Point expected = DWPointAlongLine(chordMiddle, c.through, 0.75f);
        EXPECT_NEAR(middle.x, expected.x, 1e-4);
        EXPECT_NEAR(middle.y, expected.y, 1e-4);
    }
}

// ---- Through the document XML ----

// Styled text read from the older dialect keeps every attribute when the document is saved in
// the current format and read again (a style value carries it here).
TEST(LegacyStyledText, EveryAttributeSurvivesTheDocumentXML)
{
    // The writer and the reader are told the same prefix separately, and both before the archive
    // is made. The calls are static and nothing here takes them back.
    DWXMLArchiver::setCustomNamespacePrefix(u"fy"_s, kDWXMLCustomNamespaceURI);
    DWXMLUnarchiver::setCustomNamespacePrefix(u"fy"_s, kDWXMLCustomNamespaceURI);
    // The attributes are spread over three runs, since one run could not show whether attributes
    // leak into its neighbour. Adjacent literals join without a gap, so the blank at the end of
    // the third piece is what separates two declarations.
    ParsedXML xml(R"(<text><tspan style="color: 1 0 0 1; text-align: justify; tab-stops: 36-R 72-D; text-indent: 5">A</tspan>)"
                  R"(<tspan style="text-decoration: underline; letter-spacing: 2.5; text-superscript: -1; baseline-offset: 3">B</tspan>)"
                  R"(<tspan style="text-decoration: line-through; background-color: 0 0 1 0.5; text-shadow-offset: {2, -3}; )"
                  R"(text-shadow-blur: 4; text-shadow-color: 0 1 0 0.5">C</tspan></text>)");
    const AttributedString text = attributedStringFromXMLNode(xml.root());
    ASSERT_EQ(text.runCount(), 3);

    StyleDef carrier;
    carrier.setValueForKey(QVariant::fromValue(text), u"font_text"_s);
    const QByteArray data = DWXMLArchiver::archivedDataWithRootObject(&carrier);
    QVariantList warnings;
    const auto back = std::dynamic_pointer_cast<StyleDef>(DWXMLUnarchiver::unarchiveObjectWithData(data, &warnings));
    // The cast gives null when nothing was read and also when the root is of another class, so
    // this one check stops the test in both cases.
    ASSERT_TRUE(back);
    EXPECT_TRUE(warnings.isEmpty());
    const AttributedString read = back->valueForUndefinedKey(u"font_text"_s).value<AttributedString>();
    EXPECT_EQ(read.string(), text.string());
    const std::vector<AttributedString::Run> before = text.runs();
    const std::vector<AttributedString::Run> after = read.runs();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i].range, before[i].range);
        // The loop below visits only the attributes that went in, so this comparison is what
        // catches one added on the way. A QVariantMap lists its keys sorted, which makes the two
        // lists comparable.
        EXPECT_EQ(after[i].attributes.keys(), before[i].attributes.keys()) << i;
        for (auto it = before[i].attributes.constBegin(); it != before[i].attributes.constEnd(); ++it)
            EXPECT_EQ(after[i].attributes.value(it.key()), it.value()) << it.key().toStdString();
    }
}
