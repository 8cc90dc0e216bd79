// Attributed strings, paragraph styles and tab stops: the text values of lettering and balloons.
#include "Platform/Core/Log.h"
#include "Platform/Drawing/AttributedString.h"
#include "Platform/Drawing/Color.h"
#include "Platform/Drawing/Font+DWAdditions.h"
#include "Platform/Drawing/ParagraphStyle.h"

#include <gtest/gtest.h>

#include <random>

using namespace Qt::StringLiterals;

namespace {

// The same text kept as one attribute map per character: the oracle for the run bookkeeping.
struct NaiveText
{
    QString string;
    std::vector<QVariantMap> attributes;
};

// Compares the text with the model character by character, then checks the run list by itself. A
// failing ASSERT leaves only this function, so callers that go on must look at HasFatalFailure().
void expectSame(const AttributedString& text, const NaiveText& naive)
{
    ASSERT_EQ(text.string(), naive.string);
    for (int i = 0; i < text.length(); ++i) {
        TextRange range;
        ASSERT_EQ(text.attributesAtIndex(i, &range), naive.attributes[size_t(i)]) << i;
        // The reported range must contain the index asked for; that it is as long as possible
        // follows from the run checks below.
        ASSERT_TRUE(range.location <= i && i < range.end());
    }
    // Runs cover the text without gaps and are maximal.
    int at = 0;
    const std::vector<AttributedString::Run> runs = text.runs();
    for (size_t r = 0; r < runs.size(); ++r) {
        // at holds the end of the previous run, so equality rules out overlaps as well as gaps.
        ASSERT_EQ(runs[r].range.location, at);
        ASSERT_GT(runs[r].range.length, 0);
        if (r > 0) {
            ASSERT_NE(runs[r].attributes, runs[r - 1].attributes);
        }
        at = runs[r].range.end();
    }
    // For an empty text this holds only with no runs, as a run of length 0 is refused above.
    ASSERT_EQ(at, text.length());
}

// Applies the same random edit to the real text and to the simple model, and compares them after
// each step. Runs split or joined wrongly show up at the step that caused them.
TEST(AttributedString, RandomEditsAgreeWithAPerCharacterModel)
{
    // The fixed seed and the plain modulo in pick() give the same edits with every standard
    // library; the results of the standard distributions may differ between libraries.
    std::mt19937 random(1234);
    const QVariantMap palette[] = {
        {},
        {{ForegroundColorAttributeName, QVariant::fromValue(Color::redColor())}},
        {{ForegroundColorAttributeName, QVariant::fromValue(Color::blueColor())}, {u"NSKern"_s, 1.5}},
        {{ParagraphStyleAttributeName, QVariant::fromValue(ParagraphStyle())}},
    };
    // Gives 0 to n - 1; n must be at least 1, which the + 1 in the calls below ensures for an
    // empty text.
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    AttributedString text;
    NaiveText naive;
    for (int step = 0; step < 2000; ++step) {
        const int length = text.length();
        // The end of the text is a valid location and the count may be 0. With length 10 and
        // location 7, count is 0 to 3, so ranges stay inside the text and empty ones occur too.
        const int location = pick(length + 1);
        const int count = pick(length - location + 1);
        const QVariantMap& attributes = palette[pick(4)];
        switch (pick(6)) {
        case 0: {
            const QString piece = QString(QChar(u'a' + pick(26))).repeated(pick(4) + 1);
            text.appendString(piece, attributes);
            naive.string += piece;
            naive.attributes.insert(naive.attributes.end(), size_t(piece.size()), attributes);
            break;
        }
        case 1: {
            // Zero to two characters; an empty piece turns the replacement into a deletion.
            const QString piece = QString(QChar(u'A' + pick(26))).repeated(pick(3));
            // New characters take the attributes of the first one replaced. A pure insertion takes
            // those of the character before it, or of the first character when inserting at the
            // start. In "ab", inserting at 0 or 1 follows a, and at 2 follows b. This is looked up
            // before the model is changed.
            QVariantMap inherited;
            if (naive.string.isEmpty())
                inherited = {};
            else if (count > 0)
                inherited = naive.attributes[size_t(location)];
            else
                inherited = naive.attributes[size_t(location > 0 ? location - 1 : 0)];
            text.replaceCharactersInRange(TextRange(location, count), piece);
            naive.string.replace(location, count, piece);
            naive.attributes.erase(naive.attributes.begin() + location, naive.attributes.begin() + location + count);
            naive.attributes.insert(naive.attributes.begin() + location, size_t(piece.size()), inherited);
            break;
        }
        case 2:
            text.setAttributes(attributes, TextRange(location, count));
            for (int i = location; i < location + count; ++i)
                naive.attributes[size_t(i)] = attributes;
            break;
        case 3:
            // Some characters already have a kerning of 1.5 from the palette, so this both adds
            // the attribute and overwrites it.
            text.addAttribute(u"NSKern"_s, 2.0, TextRange(location, count));
            for (int i = location; i < location + count; ++i)
                naive.attributes[size_t(i)].insert(u"NSKern"_s, 2.0);
            break;
        case 4:
            // Taking the colour from a red character can leave an empty map. If its neighbour has
            // no attributes either, the two runs must become one.
            text.removeAttribute(ForegroundColorAttributeName, TextRange(location, count));
            for (int i = location; i < location + count; ++i)
                naive.attributes[size_t(i)].remove(ForegroundColorAttributeName);
            break;
        case 5: {
            const AttributedString sub = text.attributedSubstringFromRange(TextRange(location, count));
            NaiveText naiveSub{naive.string.mid(location, count),
                               std::vector<QVariantMap>(naive.attributes.begin() + location,
                                                        naive.attributes.begin() + location + count)};
            expectSame(sub, naiveSub);
            // Appends a piece of the text to itself. When its first run has the attributes of the
            // text's last run, they must join.
            text.appendAttributedString(sub);
            naive.string += naiveSub.string;
            naive.attributes.insert(naive.attributes.end(), naiveSub.attributes.begin(), naiveSub.attributes.end());
            break;
        }
        }
        // Trims the front once the text passes 200 characters, which holds down the cost of the
        // full comparison and also exercises deletion at the start.
        if (text.length() > 200) {
            text.deleteCharactersInRange(TextRange(0, 100));
            naive.string.remove(0, 100);
            naive.attributes.erase(naive.attributes.begin(), naive.attributes.begin() + 100);
        }
        expectSame(text, naive);
        // The ASSERTs return only from expectSame(), so the loop has to stop itself; the step
        // number tells which edit broke the text.
        if (::testing::Test::HasFatalFailure())
            FAIL() << "at step " << step;
    }
}

TEST(AttributedString, EqualityIsByCharactersAndAttributes)
{
    const QVariantMap red{{ForegroundColorAttributeName, QVariant::fromValue(Color::redColor())}};
    AttributedString a(u"ab"_s, red);
    AttributedString b(u"a"_s, red);
    b.appendString(u"b"_s, red);  // the same run, built in two pieces
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.runCount(), 1);
    // Only the second character changes, so the strings stay equal and the difference lies in the
    // attributes alone.
    b.addAttribute(u"NSKern"_s, 1.0, TextRange(1, 1));
    EXPECT_FALSE(a == b);
    EXPECT_FALSE(AttributedString(u"ab"_s) == AttributedString(u"ac"_s));
    // Without characters there is nothing to carry the colour, so it must not be kept.
    EXPECT_EQ(AttributedString(u""_s, red), AttributedString());
}

TEST(AttributedString, RangesOutsideTheTextAreCut)
{
    AttributedString text(u"abc"_s);
    // Collects the log lines from here to the end of the test, so the reads below count towards
    // the total as well as the edits.
    LogCapture log;
    // 2 to 12 is cut to the single character c, which the next edit moves to index 3.
    text.addAttribute(u"NSKern"_s, 1.0, TextRange(2, 10));
    // The range lies wholly before the text and is cut to an empty one at 0, so X is inserted and
    // nothing is replaced.
    text.replaceCharactersInRange(TextRange(-4, 1), u"X"_s);
    EXPECT_EQ(text.string(), u"Xabc"_s);
    EXPECT_EQ(text.attributesAtIndex(3).value(u"NSKern"_s), QVariant(1.0));
    EXPECT_TRUE(text.attributesAtIndex(7).isEmpty());
    EXPECT_EQ(log.lines().size(), 2);
}

TEST(AttributedString, SizeIsTheWidestLineAndTheLinesHeights)
{
    // Starts from the default QFont, so the test does not depend on a particular font being
    // installed.
    const QFont font = safeFontWithName(fontName(QFont()), 20);
    const QFontMetricsF metrics = pointFontMetrics(font);
    const QVariantMap big{{FontAttributeName, QVariant::fromValue(font)}};
    const Size one = AttributedString(u"Hello"_s, big).size();
    EXPECT_NEAR(one.width, metrics.horizontalAdvance(u"Hello"_s), 1.0);
    EXPECT_NEAR(one.height, metrics.height(), 1.5);
    // The second line is the longer one, so a size that took the first line's width, or the sum of
    // both, would fail.
    const Size two = AttributedString(u"Hello\nHello, Hello"_s, big).size();
    EXPECT_NEAR(two.width, metrics.horizontalAdvance(u"Hello, Hello"_s), 1.0);
    EXPECT_NEAR(two.height, 2 * one.height, 1.5);
    // A run in a smaller font makes its line narrower.
    AttributedString mixed(u"Hello"_s, big);
    mixed.appendString(u" small"_s, {{FontAttributeName, QVariant::fromValue(safeFontWithName(fontName(QFont()), 6))}});
    EXPECT_LT(mixed.size().width, AttributedString(u"Hello small"_s, big).size().width);
    EXPECT_EQ(AttributedString().size().width, 0);
}

TEST(ParagraphStyle, DefaultHasTwelveLeftStopsEvery28Points)
{
    const ParagraphStyle& style = ParagraphStyle::defaultParagraphStyle();
    EXPECT_EQ(style.alignment(), TextAlignment::Natural);
    EXPECT_EQ(style.headIndent(), 0);
    ASSERT_EQ(style.tabStops().size(), 12u);
    // The stops run from 28 for i = 0 to 336 for i = 11.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(style.tabStops()[size_t(i)], TextTab(TextTabType::Left, 28.0f * float(i + 1)));
    // A copy, because style refers to the shared default. The inequality below also shows that the
    // edits did not reach it.
    ParagraphStyle changed = style;
    changed.setTabStops({TextTab(TextTabType::Right, 50), TextTab(TextTabType::Left, 10)});
    changed.addTabStop(TextTab(TextTabType::Center, 30));
    ASSERT_EQ(changed.tabStops().size(), 3u);
    // The stops were given as 50 and 10, then 30 was added. Finding 30 in the middle means the
    // list is ordered by location and not by insertion.
    EXPECT_EQ(changed.tabStops()[1].location(), 30);
    EXPECT_FALSE(changed == style);
    // The alignment is still Natural, copied from the default, and maps to left.
    EXPECT_EQ(changed.qtAlignment(), Qt::AlignLeft);
}

} // namespace
