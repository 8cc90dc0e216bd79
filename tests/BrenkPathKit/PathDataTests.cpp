// Path-data text (documents store every path this way) and the SVG readers.
#include "BrenkPathKit/BezierPath+dwSVG.h"

#include "Platform/Core/Log.h"
#include "Platform/Core/Numbers.h"

#include "PathTestSupport.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

namespace {

QString decoded(const char* text, bool fullSet, QStringList* logged = nullptr)
{
    LogCapture capture;
    BezierPath path;
    if (fullSet)
        _decodeSVGPathData(path, text);
    else
        _decodeBezierData(path, text);
    if (logged)
        *logged = capture.lines();
    return describe(path);
}

// Runs with Qt's default locale and the C library's locale set to German (comma decimals).
class GermanLocale
{
public:
    GermanLocale()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const char* saved = std::setlocale(LC_ALL, nullptr);
        _saved = saved ? saved : "C";
        std::setlocale(LC_ALL, "de_DE.UTF-8");
    }
    ~GermanLocale()
    {
        std::setlocale(LC_ALL, _saved.c_str());
        QLocale::setDefault(_savedQt);
    }

private:
    QLocale _savedQt;
    std::string _saved;
};

} // namespace

TEST(PathDataText, WritesEveryElementExactly)
{
    GermanLocale german;
    BezierPath path;
    path.moveToPoint(Point(0, 0));
    path.lineToPoint(Point(10, 0));
    path.lineToPoint(Point(10, 5.5f));
    path.lineToPoint(Point(-0.25f, 5.5f));
    path.closePath();
    path.moveToPoint(Point(1, 2));
    path.curveToPoint(Point(7, 8), Point(3, 4), Point(5, 6));
    EXPECT_EQ(stringFromBezierPath(path),
              "M 0.000000 0.000000 L 10.000000 0.000000 L 10.000000 5.500000 L -0.250000 5.500000 Z "
              "M 1.000000 2.000000 C 3.000000 4.000000 5.000000 6.000000 7.000000 8.000000 ");
    EXPECT_EQ(stringFromBezierPath(BezierPath()), "");

    // Read back under the same locale: the same elements.
    const BezierPath back = bezierPathFromString(stringFromBezierPath(path));
    EXPECT_TRUE(back.hasSameElements(path)) << describe(back).toStdString();
}

TEST(PathDataText, ReducedReaderGrammar)
{
    struct Case
    {
        const char* text;
        const char* elements;
        QStringList logged;
    };
    const Case cases[] = {
        // Letters directly after numbers, a minus sign ending the previous number.
        {"M10,20L30-40", "M10,20 L30,-40", {}},
        {"  M 10   20\n L\t30 -40  ", "M10,20 L30,-40", {}},
        {"M1e1 2.5E-1L-.5+.5", "M10,0.25 L-0.5,0.5", {}},
        // A comma right before a letter is a character of its own.
        {"M10,20,L30,40", "M10,20 L30,40", {"Unknown code : ,"}},
        // No implicit repetition: the second pair is read as letters.
        {"M 0 0 L 1 2 3 4", "M0,0 L1,2", {"Unknown code : 3", "Unknown code : 4"}},
        // Missing numbers read as 0: at the end of the text and before the next letter.
        {"M 5", "M5,0", {}},
        {"M 10 L 5 5", "M10,0 L5,5", {}},
        // Relative commands work from the current point; after a close that is the subpath start.
        {"M 10 10 l 5 0 l 0 5 z m 1 1 l 2 0", "M10,10 L15,10 L15,15 Z M11,11 L13,11", {}},
        {"M 10 10 c 1 2 3 4 5 6 C 0 0 1 1 2 2", "M10,10 C11,12 13,14 15,16 C0,0 1,1 2,2", {}},
        // A leading relative move starts from (0, 0).
        {"m 3 4 l 1 1", "M3,4 L4,5", {}},
        // The full set's letters are unknown to the reduced reader.
        {"M 0 0 H 5", "M0,0", {"Unknown code : H", "Unknown code : 5"}},
        {"", "", {}},
        {"   ", "", {}},
    };
    for (const Case& c : cases) {
        QStringList logged;
        EXPECT_EQ(decoded(c.text, false, &logged), QString::fromLatin1(c.elements)) << c.text;
        EXPECT_EQ(logged, c.logged) << c.text;
    }
    BezierPath untouched;
    _decodeBezierData(untouched, nullptr);
    EXPECT_TRUE(untouched.isEmpty());
}

TEST(PathDataText, GarbageIsLoggedInBrief)
{
    QStringList logged;
    const QByteArray garbage = "M 1 2 " + QByteArray(10000, 'x') + " L 3 4";
    EXPECT_EQ(decoded(garbage.constData(), false, &logged), "M1,2 L3,4");
    ASSERT_EQ(logged.size(), 51);
    EXPECT_EQ(logged.first(), "Unknown code : x");
    EXPECT_EQ(logged.last(), "Unknown code : 9950 more unknown codes skipped");
}

TEST(PathDataText, AppendsToWhatThePathHolds)
{
    BezierPath path;
    path.moveToPoint(Point(100, 100));
    _decodeBezierData(path, "l 10 0");
    EXPECT_EQ(describe(path), "M100,100 L110,100");
}

TEST(PathDataText, RefusesNumbersThatAreNotUsable)
{
    // Text comes from documents: a huge or infinite coordinate skips its command with a logged
    // line and the rest of the text is still read.
    QStringList logged;
    EXPECT_EQ(decoded("M 0 0 L 1e8 0 L 5 5 C 1 1 2 2 1e999 3 L 6 6", false, &logged), "M0,0 L5,5 L6,6");
    EXPECT_EQ(logged.size(), 2);
    for (const QString& line : logged)
        EXPECT_TRUE(line.startsWith("Path data command")) << line.toStdString();

    // Relative steps that add up beyond the limit are refused too.
    EXPECT_EQ(decoded("M 0 0 l 6e6 0 l 6e6 0 l 1 1", false, &logged), "M0,0 L6000000,0 L6000001,1");
    EXPECT_EQ(logged.size(), 1);

    // A refused first move: drawing starts at (0, 0).
    EXPECT_EQ(decoded("M 2e7 0 L 5 5", false, &logged), "M0,0 L5,5");

    // The words for numbers that are not finite, as the writer prints them for a broken point,
    // are such numbers: their command is refused, instead of drawing to (0, 0) and reporting
    // every letter of the word.
    EXPECT_EQ(decoded("M 0 0 L nan 5 L inf -inf L 1 -Infinity C 1 2 3 4 NAN 6 L 5 5", false, &logged), "M0,0 L5,5");
    EXPECT_EQ(logged.size(), 4);
    for (const QString& line : logged)
        EXPECT_TRUE(line.startsWith("Path data command")) << line.toStdString();
    BezierPath broken;
    broken.moveToPoint(Point(1, 1));
    broken.lineToPoint(Point(std::nanf(""), 2));
    broken.lineToPoint(Point(3, 3));
    LogCapture capture;
    EXPECT_EQ(describe(bezierPathFromString(stringFromBezierPath(broken))), "M1,1 L3,3");
    EXPECT_EQ(capture.lines().size(), 1);
    EXPECT_EQ(describe(bezierPathFromSVGPoints("0 0 nan 1 2 2", false)), "M0,0 L2,2");
    // Other words stay unknown codes.
    EXPECT_EQ(decoded("M 1 1 L 2 2 nap", false, &logged), "M1,1 L2,2");
    EXPECT_EQ(logged, (QStringList{"Unknown code : n", "Unknown code : a", "Unknown code : p"}));
}

TEST(PathDataText, FullReaderKeepsCurrentAndReflectionPoints)
{
    const struct
    {
        const char* text;
        const char* elements;
    } cases[] = {
        {"M 0 0 H 10 V 10 h -5 v -5", "M0,0 L10,0 L10,10 L5,10 L5,5"},
        // S reflects the previous curve's second control point about the current point.
        {"M 0 0 C 0 10 10 10 10 0 S 20 -10 20 0", "M0,0 C0,10 10,10 10,0 C10,-10 20,-10 20,0"},
        {"M 0 0 C 0 10 10 10 10 0 s 10 -10 10 0", "M0,0 C0,10 10,10 10,0 C10,-10 20,-10 20,0"},
        // After a line the reflection point is the current point.
        {"M 0 0 L 10 0 S 20 10 30 0", "M0,0 L10,0 C10,0 20,10 30,0"},
        // After a close, drawing goes on from the closed subpath's start.
        {"M 2 2 L 10 2 L 10 10 Z H 5", "M2,2 L10,2 L10,10 Z M2,2 L5,2"},
        {"M 2 2 L 10 2 z l 1 1", "M2,2 L10,2 Z M2,2 L3,3"},
        {"M10,20L30-40z", "M10,20 L30,-40 Z"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decoded(c.text, true), QString::fromLatin1(c.elements)) << c.text;
}

TEST(PathDataText, RoundTripsLargePathsUnderAnyLocale)
{
    BezierPath path;
    path.moveToPoint(Point(-1234.5f, 0.125f));
    for (int i = 0; i < 200; ++i) {
        const float x = float(i) * 3.25f;
        if (i % 3 == 0)
            path.curveToPoint(Point(x, -x), Point(x + 0.5f, 1), Point(x - 0.75f, 2.5f));
        else
            path.lineToPoint(Point(x, float(i % 7) - 3.5f));
        if (i % 50 == 49) {
            path.closePath();
            path.moveToPoint(Point(x, 7));
        }
    }
    GermanLocale german;
    const QString text = stringFromBezierPath(path);
    EXPECT_FALSE(text.contains(QLatin1Char(',')));
    EXPECT_TRUE(bezierPathFromString(text).hasSameElements(path));
}

TEST(SVGPoints, PairsWithOrWithoutTrailingSeparator)
{
    EXPECT_EQ(describe(bezierPathFromSVGPoints("0,0 10,0 10,10 ", true)), "M0,0 L10,0 L10,10 Z");
    // The final pair that runs to the end of the text is kept.
    EXPECT_EQ(describe(bezierPathFromSVGPoints("0,0 10,0 10,10", true)), "M0,0 L10,0 L10,10 Z");
    EXPECT_EQ(describe(bezierPathFromSVGPoints("0 0,10-5 ,, 3e1 .5", false)), "M0,0 L10,-5 L30,0.5");
    // An odd number at the end and anything that is not a number end the list.
    EXPECT_EQ(describe(bezierPathFromSVGPoints("1 2 3", false)), "M1,2");
    EXPECT_EQ(describe(bezierPathFromSVGPoints("1 2 x 3 4", false)), "M1,2");
    EXPECT_EQ(describe(bezierPathFromSVGPoints("", true)), "");
    EXPECT_EQ(describe(bezierPathFromSVGPoints(nullptr, true)), "");
}

TEST(SVGValues, Colours)
{
    const std::optional<Color> red = colorFromSVGValue("rgb(255,0,0)");
    ASSERT_TRUE(red.has_value());
    EXPECT_EQ(red->colorSpace(), ColorSpace::CalibratedRGB);
    EXPECT_EQ(*red, Color::colorWithCalibratedRed(1, 0, 0, 1));
    EXPECT_EQ(colorFromSVGValue("#ff0000"), red);
    EXPECT_EQ(colorFromSVGValue("#FF0000"), red);
    EXPECT_EQ(colorFromSVGValue("rgb( 255,\t0, 0)"), red);

    const struct
    {
        const char* text;
        float r, g, b;
    } colours[] = {
        // Three hexadecimal digits are one plain number: 0xF00.
        {"#F00", 0, 15 / 255.0f, 0},
        {"#0x00ff80", 0, 1, 128 / 255.0f},
        // Components are not clamped.
        {"rgb(300,-51,0)", 300 / 255.0f, -51 / 255.0f, 0},
    };
    for (const auto& c : colours) {
        const std::optional<Color> colour = colorFromSVGValue(c.text);
        ASSERT_TRUE(colour.has_value()) << c.text;
        EXPECT_FLOAT_EQ(colour->redComponent(), c.r) << c.text;
        EXPECT_FLOAT_EQ(colour->greenComponent(), c.g) << c.text;
        EXPECT_FLOAT_EQ(colour->blueComponent(), c.b) << c.text;
        EXPECT_FLOAT_EQ(colour->alphaComponent(), 1) << c.text;
    }
    for (const char* notColour : {"none", "red", "50%", "#", "#xyz", "rgb(255 ,0,0)", "rgb(1,2)", "", " #ff0000"})
        EXPECT_FALSE(colorFromSVGValue(notColour).has_value()) << notColour;
    EXPECT_FALSE(colorFromSVGValue(nullptr).has_value());
}

TEST(SVGValues, OpacityNumbers)
{
    EXPECT_FLOAT_EQ(numberFromSVGValue("0.5"), 0.5f);
    EXPECT_FLOAT_EQ(numberFromSVGValue(" .8"), 0.8f);
    EXPECT_FLOAT_EQ(numberFromSVGValue("1e-1px"), 0.1f);
    EXPECT_FLOAT_EQ(numberFromSVGValue("abc"), 0);
    EXPECT_FLOAT_EQ(numberFromSVGValue("1e999"), 0);
    EXPECT_FLOAT_EQ(numberFromSVGValue("1e39"), 0);   // finite as a double, not as a float
    EXPECT_FLOAT_EQ(numberFromSVGValue("-1e39"), 0);
    EXPECT_FLOAT_EQ(numberFromSVGValue("3e38"), 3e38f);
    EXPECT_FLOAT_EQ(numberFromSVGValue(nullptr), 0);
}

class SVGFile : public ::testing::Test
{
protected:
    QString write(const QByteArray& content)
    {
        const QString path = _dir.filePath(QStringLiteral("file%1.svg").arg(_count++));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    QString read(const QByteArray& content, QStringList* logged = nullptr)
    {
        LogCapture capture;
        const QString result = describe(bezierPathWithSVGFile(write(content)));
        if (logged)
            *logged = capture.lines();
        return result;
    }

    QTemporaryDir _dir;
    int _count = 0;
};

TEST_F(SVGFile, ReadsTopLevelPathsPolylinesAndPolygons)
{
    EXPECT_EQ(read(R"(<?xml version="1.0"?>
<!-- made for the tests -->
<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">
  <path d="M10,20L30-40" fill="red"/>
  <polyline points="0,0 5,5"/>
  <polygon points="0,0 10,0 10,10 "/>
  <rect x="1" y="1" width="5" height="5"/>
  <Path d="M 99 99"/>
  <path/>
</svg>)"),
              "M10,20 L30,-40 M0,0 L5,5 M0,0 L10,0 L10,10 Z");
}

TEST_F(SVGFile, EveryPathElementStartsAfresh)
{
    // Drawing programs write each path's data on its own, often beginning with a relative move,
    // which starts from the origin whatever the elements before it drew.
    EXPECT_EQ(read(R"(<svg><path d="m 10 10 l 5 0 l 0 5 z"/><path d="m 20 20 l 5 0 l 0 5 z"/></svg>)"),
              "M10,10 L15,10 L15,15 Z M20,20 L25,20 L25,25 Z");
    EXPECT_EQ(read(R"(<svg><polygon points="0,0 10,0 10,10"/><path d="m 1 2 l 3 4"/><path d="l 5 5"/></svg>)"),
              "M0,0 L10,0 L10,10 Z M1,2 L4,6 M0,0 L5,5");
}

TEST_F(SVGFile, IgnoresGroupsAndStopsAtPointlessPolygons)
{
    EXPECT_EQ(read(R"(<svg><g fill="red"><path d="M 1 1 L 2 2"/></g></svg>)"), "");
    // A polygon without points ends the reading with what was read so far.
    EXPECT_EQ(read(R"(<svg><path d="M 1 1 L 2 2"/><polygon/><path d="M 5 5 L 6 6"/></svg>)"), "M1,1 L2,2");
    // No svg root element: nothing.
    EXPECT_EQ(read(R"(<html><path d="M 1 1 L 2 2"/></html>)"), "");
}

TEST_F(SVGFile, UnreadableFilesGiveAnEmptyPathAndOneLine)
{
    QStringList logged;
    EXPECT_EQ(read("<svg><path d='M 1 1'></svg", &logged), "");
    EXPECT_EQ(logged, QStringList{"XML document can't be opened"});

    LogCapture capture;
    EXPECT_TRUE(bezierPathWithSVGFile(_dir.filePath("missing.svg")).isEmpty());
    EXPECT_EQ(capture.lines(), QStringList{"XML document can't be opened"});
}
