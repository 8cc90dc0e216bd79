// The text attributes as a user sees them: decorations, background, kerning, raised runs and
// shadows, drawn through a QTextLayout into a 72 dpi picture (one pixel a point).
#include "Platform/Drawing/AttributedString+Drawing.h"

#include "Platform/Drawing/Color.h"
#include "Platform/Geometry/Geometry.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTextLine>

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Leaves a margin around the text, so that raised runs, backgrounds and blurred shadows have room
// to show inside the picture.
constexpr QPointF kOrigin(20, 20);

QFont testFont()
{
    QFont font(u"DejaVu Sans"_s);
    font.setPointSizeF(24);
    return font;
}

// A finished picture together with the baseline, which the tests need to tell underlines from
// strike lines.
struct Rendering
{
    QImage image;
    qreal baseline = 0;   // y of the first line's baseline in the picture
};

// Lays out the string as a single line and paints it on white. The format ranges go into the
// layout, while drawTextLayout() also gets the attributed string itself, so both must come from
// the same text.
Rendering render(const AttributedString& string)
{
    Rendering r;
    r.image = QImage(320, 100, QImage::Format_ARGB32_Premultiplied);
    // 2835 dots a metre times 0.0254 is about 72 dpi. The resolution is set before the layout is
    // built, because the layout measures its font against this image.
    r.image.setDotsPerMeterX(2835);
    r.image.setDotsPerMeterY(2835);
    r.image.fill(Qt::white);
    QTextLayout layout(string.string(), testFont(), &r.image);
    layout.setFormats(formatRangesForAttributedString(string, testFont()));
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // Far wider than the 320 pixel picture, so the text is not wrapped; only this one line is
    // created.
    line.setLineWidth(1000);
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    // The line sits at the top of the layout, so its baseline is the drawing origin plus the
    // ascent.
    r.baseline = kOrigin.y() + line.ascent();
    QPainter painter(&r.image);
    painter.setRenderHint(QPainter::Antialiasing);
    drawTextLayout(painter, layout, string, kOrigin);
    return r;
}

AttributedString text(const QString& characters, QVariantMap attributes = {})
{
    // Replaces a foreground colour passed by the caller. A test that wants another text colour has
    // to build the AttributedString itself.
    attributes.insert(ForegroundColorAttributeName, QVariant::fromValue(Color::blackColor()));
    return AttributedString(characters, attributes);
}

bool isDark(QRgb p)
{
    // All three channels must be low, so pure red, green or blue does not count as text, and
    // neither do the pale antialiased edges.
    return qRed(p) < 100 && qGreen(p) < 100 && qBlue(p) < 100;
}

bool isGreenish(QRgb p)
{
    // Green must lead both other channels by more than 40. White, black and the grey edges of the
    // text have equal channels and fail.
    return qGreen(p) > qRed(p) + 40 && qGreen(p) > qBlue(p) + 40;
}

// The bounds of the pixels the test accepts; empty when there are none.
template <class Test>
QRect inkBounds(const QImage& image, Test test)
{
    // A default QRect is empty, and uniting it with the first pixel gives just that pixel. Each
    // pixel is a 1 by 1 rectangle, so right() and bottom() name the last accepted column and row.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (test(image.pixel(x, y)))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

template <class Test>
int countIn(const QImage& image, const QRect& area, Test test)
{
    int n = 0;
    // QRect's bottom() and right() are inclusive, hence the <=. The area is not clipped, so
    // callers must keep it inside the image.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (test(image.pixel(x, y)))
                ++n;
    return n;
}

// The columns between the first and the last ink column without any ink: the gaps between the
// stems of "IIII".
std::vector<int> gapColumns(const QImage& image)
{
    const QRect ink = inkBounds(image, isDark);
    std::vector<int> gaps;
    // Without ink the bounds run from 0 to -1, the loop does not start and the result is empty.
    for (int x = ink.left(); x <= ink.right(); ++x)
        if (countIn(image, QRect(x, 0, 1, image.height()), isDark) == 0)
            gaps.push_back(x);
    return gaps;
}

// Averages the positions of the accepted pixels, each with the same weight however strong its
// colour. The test is a plain function pointer, so a lambda passed here cannot capture anything.
QPointF centroid(const QImage& image, bool (*test)(QRgb))
{
    double sx = 0, sy = 0, n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (test(image.pixel(x, y)))
                sx += x, sy += y, ++n;
    // With no accepted pixel this gives (0, 0) instead of dividing by zero.
    return n > 0 ? QPointF(sx / n, sy / n) : QPointF();
}

} // namespace

TEST(AttributedStringDrawing, UnderlineStrikethroughAndBackground)
{
    const Rendering plain = render(text(u"IIII"_s));
    const std::vector<int> gaps = gapColumns(plain.image);
    // Four stems leave three gaps, so this asks for two clear columns a gap on average. Without
    // gaps the loops over them below would check nothing.
    ASSERT_GE(gaps.size(), 6u);
    const int baseline = int(std::lround(plain.baseline));
    const QRect belowBaseline(0, baseline + 1, plain.image.width(), 6);
    EXPECT_EQ(countIn(plain.image, belowBaseline, isDark), 0);

    const Rendering underlined = render(text(u"IIII"_s, {{UnderlineStyleAttributeName, 1}}));
    // A line one pixel thick adds one dark pixel a column, so this asks for a line under at least
    // three quarters of the text's width.
    EXPECT_GT(countIn(underlined.image, belowBaseline, isDark), inkBounds(plain.image, isDark).width() * 3 / 4);

    // The strike line crosses the gaps between the stems, above the baseline.
    const Rendering struck = render(text(u"IIII"_s, {{StrikethroughStyleAttributeName, 1}}));
    // Counts only in columns that are empty in the plain picture, so the stems themselves cannot
    // add to the sum. The rows stop three above the baseline, which keeps an underline out.
    int struckInGaps = 0;
    for (int x : gaps)
        struckInGaps += countIn(struck.image, QRect(x, 0, 1, baseline - 2), isDark);
    EXPECT_GT(struckInGaps, int(gaps.size()) / 2);
    EXPECT_EQ(countIn(struck.image, belowBaseline, isDark), 0);

    // The background fills behind the characters, gaps included, and nowhere far from them.
    const Rendering background =
        render(text(u"IIII"_s, {{BackgroundColorAttributeName, QVariant::fromValue(Color::blueColor())}}));
    auto isBlue = [](QRgb p) { return qBlue(p) > 200 && qRed(p) < 60 && qGreen(p) < 60; };
    for (int x : gaps)
        EXPECT_GT(countIn(background.image, QRect(x, 0, 1, background.image.height()), isBlue), 5) << x;
    const QRect blue = inkBounds(background.image, isBlue);
    const QRect ink = inkBounds(plain.image, isDark);
    // The fill may reach past the ink by the side bearings of the letters, but by no more than 12
    // pixels.
    EXPECT_LE(blue.right(), ink.right() + 12);
    EXPECT_GE(blue.left(), ink.left() - 12);
}

TEST(AttributedStringDrawing, KerningRaisedRunsAndColour)
{
    const QRect plain = inkBounds(render(text(u"IIII"_s)).image, isDark);
    ASSERT_FALSE(plain.isEmpty());

    // Each of the three spaces between the four characters grows by the kerning.
    const QRect kerned = inkBounds(render(text(u"IIII"_s, {{KernAttributeName, 6.0f}})).image, isDark);
    EXPECT_NEAR(kerned.width() - plain.width(), 18, 2);

    const QRect raised = inkBounds(render(text(u"IIII"_s, {{BaselineOffsetAttributeName, 6.0f}})).image, isDark);
    // A positive offset moves text up, and picture rows grow downwards, so the raised top has the
    // smaller number. Top and bottom must move alike, which shows that the glyphs are shifted and
    // not stretched.
    EXPECT_NEAR(plain.top() - raised.top(), 6, 1);
    EXPECT_NEAR(plain.bottom() - raised.bottom(), 6, 1);
    const QRect lowered = inkBounds(render(text(u"IIII"_s, {{BaselineOffsetAttributeName, -4.0f}})).image, isDark);
    EXPECT_NEAR(lowered.bottom() - plain.bottom(), 4, 1);

    const QRect superscript = inkBounds(render(text(u"IIII"_s, {{SuperscriptAttributeName, 1.0f}})).image, isDark);
    // Only the direction and a shift of more than two pixels are fixed here, not the exact rise.
    EXPECT_LT(superscript.bottom(), plain.bottom() - 2);
    const QRect subscript = inkBounds(render(text(u"IIII"_s, {{SuperscriptAttributeName, -1.0f}})).image, isDark);
    EXPECT_GT(subscript.bottom(), plain.bottom() + 2);

    QVariantMap red{{ForegroundColorAttributeName, QVariant::fromValue(Color::redColor())}};
    // Built without text(), which would turn the colour back to black.
    const QImage redImage = render(AttributedString(u"IIII"_s, red)).image;
    auto isRed = [](QRgb p) { return qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60; };
    EXPECT_GT(countIn(redImage, redImage.rect(), isRed), 60);
    // Red blended with white keeps a high red channel, so a dark pixel would mean that some text
    // was drawn in the default colour.
    EXPECT_EQ(countIn(redImage, redImage.rect(), isDark), 0);

    // Values of the wrong kind are passed over.
    const QImage odd = render(text(u"IIII"_s, {{KernAttributeName, u"wide"_s}, {BackgroundColorAttributeName, 3}})).image;
    // The bounds must match exactly: a string as kerning may not move a single glyph.
    EXPECT_EQ(inkBounds(odd, isDark), plain);
}

TEST(AttributedStringDrawing, ShadowsMoveByTheirOffsetAndBlur)
{
    // A blur radius of 0 keeps the shadow's edges hard, so its place can be checked to within a
    // pixel.
    const QVariantMap sharp{{ShadowColorAttributeName, QVariant::fromValue(Color::greenColor())},
                            {ShadowOffsetAttributeName, QVariant::fromValue(Size(8, -5))},
                            {ShadowBlurRadiusAttributeName, 0.0f}};
    const Rendering plain = render(text(u"IIII"_s));
    const QRect ink = inkBounds(plain.image, isDark);
    const Rendering shadowed = render(text(u"IIII"_s, sharp));
    // The height runs up: -5 moves the shadow down the picture.
    const QRect shadow = inkBounds(shadowed.image, isGreenish);
    ASSERT_FALSE(shadow.isEmpty());
    // The right and bottom edges are compared because the shadow sticks out there; towards the
    // upper left the black text covers parts of it.
    EXPECT_NEAR(shadow.right(), ink.right() + 8, 1);
    EXPECT_NEAR(shadow.bottom(), ink.bottom() + 5, 1);
    // The text is drawn over its shadow.
    EXPECT_EQ(inkBounds(shadowed.image, isDark), ink);

    // Blurred: spread out, about the same centre.
    QVariantMap soft = sharp;
    soft.insert(ShadowBlurRadiusAttributeName, 8.0f);
    // Blurring thins the green out, so a lead of 8 is enough here where isGreenish asks for more
    // than 40.
    auto isTinted = [](QRgb p) { return qGreen(p) > qRed(p) + 8; };
    const QImage blurred = render(text(u"IIII"_s, soft)).image;
    const QRect spread = inkBounds(blurred, isTinted);
    EXPECT_GT(spread.height(), shadow.height() + 4);
    EXPECT_GT(spread.width(), shadow.width() + 4);
    const QPointF sharpCentre = centroid(shadowed.image, isGreenish);
    const QPointF softCentre = centroid(blurred, [](QRgb p) { return qGreen(p) > qRed(p) + 8; });
    // The text hides a different share of each shadow, which shifts the visible centres a little,
    // hence the margin of three pixels.
    EXPECT_NEAR(softCentre.x(), sharpCentre.x(), 3);
    EXPECT_NEAR(softCentre.y(), sharpCentre.y(), 3);

    // Only the runs that have a shadow cast one.
    AttributedString mixed = text(u"II"_s);
    // Gives one string with two runs: the first two letters plain, the last two with a shadow.
    mixed.appendAttributedString(text(u"II"_s, sharp));
    const Rendering partly = render(mixed);
    const QRect partial = inkBounds(partly.image, isGreenish);
    ASSERT_FALSE(partial.isEmpty());
    // A shadow under the first two letters would start about 8 pixels from the left edge of the
    // ink, well before its middle.
    EXPECT_GT(partial.left(), ink.left() + ink.width() / 2);
    EXPECT_NEAR(partial.right(), ink.right() + 8, 1);
}
