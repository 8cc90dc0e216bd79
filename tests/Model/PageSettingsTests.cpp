/*
 * Checks how page settings start out, announce changes, and pass through dictionaries, print
 * layouts and keyed archives. Most tests reduce a settings object to a plain Fields value with
 * fieldsOf and compare the whole state at once, while oddSettings supplies an object in which no
 * field has its default. Where the values come from matters: a plain constructor gives usable
 * defaults, but a dictionary or archive gives zero for an absent number. Log captures count the
 * lines written when a stored value cannot be used.
 */
#include "Model/PageSettings.h"

#include "ModelTestSupport.h"

#include "Platform/Coding/KeyedArchiver.h"
#include "Platform/Coding/KeyedUnarchiver.h"
#include "Platform/Core/Log.h"

#include <QPageLayout>
#include <QPageSize>

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

// A snapshot compared member by member. The expected values below are brace lists in this order:
// size, left, right, top, bottom, the four bleeds in the same order, orientation. Reordering the
// floats would still compile but change what each list means.
struct Fields
{
    Size pageSize;
    float left, right, top, bottom, bleedLeft, bleedRight, bleedTop, bleedBottom;
    unsigned orientation;
    bool operator==(const Fields&) const = default;
};

Fields fieldsOf(const PageSettings& s)
{
    return {s.pageSize(),       s.leftMargin(),       s.rightMargin(),      s.topMargin(),
            s.bottomMargin(),   s.bleedLeftMargin(),  s.bleedRightMargin(), s.bleedTopMargin(),
            s.bleedBottomMargin(), s.orientation()};
}

// Each margin and bleed has a different value, so two fields swapped on the way through a
// dictionary or archive show up as a difference.
std::shared_ptr<PageSettings> oddSettings()
{
    auto s = std::make_shared<PageSettings>();
    s->setPageSize(Size(595.5f, 842.25f));
    s->setLeftMargin(1.5f);
    s->setRightMargin(2.5f);
    s->setTopMargin(3.5f);
    s->setBottomMargin(4.5f);
    s->setBleedLeftMargin(9);
    s->setBleedRightMargin(8);
    s->setBleedTopMargin(7);
    s->setBleedBottomMargin(6);
    s->setOrientation(PageSettings::Landscape);
    return s;
}

}

TEST(PageSettings, DefaultsAndDerivedSizes)
{
    PageSettings s;
    EXPECT_EQ(fieldsOf(s), (Fields{Size(612, 792), 18, 18, 18, 18, 0, 0, 0, 0, 0}));
    EXPECT_EQ(s.pageSizeIncludingBleed(), Size(612, 792));

    s.setWidth(595);
    EXPECT_EQ(s.pageSize(), Size(595, 792));
    s.setHeight(700);
    EXPECT_EQ(s.pageSize(), Size(595, 700));

    s.setBleedLeftMargin(9);
    s.setBleedRightMargin(1);
    s.setBleedTopMargin(2);
    s.setBleedBottomMargin(3);
    // The bleeds add to both sides: 595 + 9 + 1 = 605 wide and 700 + 2 + 3 = 705 high.
    EXPECT_EQ(s.pageSizeIncludingBleed(), Size(605, 705));
    EXPECT_EQ(s.description(),
              u"PageSettings 0x%1 -- size: 595.00 x 700.00; margins (t, r, b, l) = 18.00, 18.00, 18.00, 18.00; orientation: 0"_s
                  .arg(quintptr(&s), 0, 16));
}

// Sheets watch "width" and "height"; the page-layout dialog and the coders set "pageSize".
TEST(PageSettings, WidthAndHeightAnnounceThemselvesPageSizeOnlyItself)
{
    PageSettings s;
    ChangeRecorder recorder;
    for (const QString& key : {u"width"_s, u"height"_s, u"pageSize"_s})
        s.addObserver(&recorder, key, KeyValueObservingOption::New);

    s.setWidth(100);
    // The order counts: the notice for pageSize comes before the one for width. Prior notices are
    // left out by keyPaths.
    EXPECT_EQ(recorder.keyPaths(), (QStringList{u"pageSize"_s, u"width"_s}));
    recorder.clear();
    s.setHeight(200);
    EXPECT_EQ(recorder.keyPaths(), (QStringList{u"pageSize"_s, u"height"_s}));
    recorder.clear();
    s.setPageSize(Size(1, 2));
    // Width and height both change here, from 100 x 200 to 1 x 2, yet their observers hear
    // nothing; code that needs every size change must watch pageSize.
    EXPECT_EQ(recorder.keyPaths(), (QStringList{u"pageSize"_s}));
    // The recorder is destroyed before the settings, being declared after them, so it has to be
    // removed while it still exists.
    for (const QString& key : {u"width"_s, u"height"_s, u"pageSize"_s})
        s.removeObserver(&recorder, key);
}

TEST(PageSettings, PageFormatDictionaryRoundTripAndAbsentKeys)
{
    // Any settings survive their own dictionary.
    for (const auto& original : {std::make_shared<PageSettings>(), oddSettings()}) {
        // The two originals cover both orientations, the default being portrait and the odd
        // settings landscape. The size is stored as text, the form StringFromSize gives.
        const QVariantMap dictionary = original->dictionaryRepresentation();
        EXPECT_EQ(dictionary.size(), 10);
        EXPECT_EQ(dictionary.value(u"Size"_s).toString(), StringFromSize(original->pageSize()));
        EXPECT_EQ(fieldsOf(PageSettings(dictionary)), fieldsOf(*original));
    }

    struct Case
    {
        const char* name;
        QVariantMap dictionary;
        Fields expected;
    };
    // The base for the cases below, which copy it and add keys. It has no Portrait entry, and
    // mixes whole numbers with a fraction since both must read as floats.
    const QVariantMap margins{{u"Size"_s, u"{500, 600}"_s}, {u"LeftMargin"_s, 1}, {u"RightMargin"_s, 2.5},
                              {u"TopMargin"_s, 3}, {u"BottomMargin"_s, 4}};
    QVariantMap portrait = margins;
    portrait.insert(u"Portrait"_s, true);
    // BleedLeftMargin decides whether the bleeds are read at all: right 5 and top 6 without it
    // give four zeros, while left 7 alone gives 7 and three zeros.
    QVariantMap bleedsWithoutLeft = portrait;
    bleedsWithoutLeft.insert(u"BleedRightMargin"_s, 5);
    bleedsWithoutLeft.insert(u"BleedTopMargin"_s, 6);
    QVariantMap onlyLeftBleed = portrait;
    onlyLeftBleed.insert(u"BleedLeftMargin"_s, 7);
    const Case cases[] = {
        {"no Portrait means landscape", margins, {Size(500, 600), 1, 2.5f, 3, 4, 0, 0, 0, 0, 1}},
        {"portrait", portrait, {Size(500, 600), 1, 2.5f, 3, 4, 0, 0, 0, 0, 0}},
        {"bleeds without BleedLeftMargin are not read", bleedsWithoutLeft, {Size(500, 600), 1, 2.5f, 3, 4, 0, 0, 0, 0, 0}},
        {"BleedLeftMargin alone", onlyLeftBleed, {Size(500, 600), 1, 2.5f, 3, 4, 7, 0, 0, 0, 0}},
        {"empty", {}, {Size(0, 0), 0, 0, 0, 0, 0, 0, 0, 0, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fieldsOf(PageSettings(c.dictionary)), c.expected) << c.name;
}

// Page-format lists come from files the user can edit: numbers that are not finite, or values of
// the wrong kind, read as 0 with a logged line, never as NaN.
TEST(PageSettings, PageFormatValuesThatAreNoNumbersReadAsZero)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // 1e999 is too large even for a double, and 1e300 fits a double but not a float. Only the bad
    // width becomes 0; the height of 300 in the same text is kept.
    const QVariantMap dictionary{{u"Size"_s, u"{1e999, 300}"_s}, {u"Portrait"_s, true},
                                 {u"LeftMargin"_s, nan}, {u"RightMargin"_s, inf},
                                 {u"TopMargin"_s, u"twelve"_s}, {u"BottomMargin"_s, 1e300},
                                 {u"BleedLeftMargin"_s, -inf}};
    LogCapture log;
    const PageSettings s(dictionary);
    EXPECT_EQ(fieldsOf(s), (Fields{Size(0, 300), 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // One line for each bad value: the width, four margins and the left bleed. The other bleeds
    // are absent, which reads as 0 without a line.
    EXPECT_EQ(log.lines().size(), 6) << log.lines().join(u'\n').toStdString();

    // A size given as something other than text is no size.
    LogCapture log2;
    EXPECT_EQ(PageSettings(QVariantMap{{u"Size"_s, 12}}).pageSize(), Size(0, 0));
    EXPECT_EQ(log2.lines().size(), 1);
}

TEST(PageSettings, FromPrintInformation)
{
    const QPageLayout portrait(QPageSize(QSizeF(612, 792), QPageSize::Point), QPageLayout::Portrait,
                               QMarginsF(18, 36, 18, 36), QPageLayout::Point);
    // QMarginsF takes left, top, right, bottom, whereas Fields lists left, right, top, bottom, so
    // 18, 36, 18, 36 becomes 18, 18, 36, 36.
    EXPECT_EQ(fieldsOf(PageSettings(portrait)), (Fields{Size(612, 792), 18, 18, 36, 36, 0, 0, 0, 0, 0}));

    // Unequal margins, turned: the paper is measured as it lies.
    const QPageLayout landscape(QPageSize(QSizeF(612, 792), QPageSize::Point), QPageLayout::Landscape,
                                QMarginsF(10, 20, 30, 40), QPageLayout::Point);
    EXPECT_EQ(fieldsOf(PageSettings(landscape)), (Fields{Size(792, 612), 10, 30, 20, 40, 0, 0, 0, 0, 1}));
}

TEST(PageSettings, CodingRoundTripAndAbsentKeys)
{
    const auto original = oddSettings();
    const auto copy = copyObjectByArchiving(*original);
    ASSERT_TRUE(copy);
    EXPECT_EQ(fieldsOf(*copy), fieldsOf(*original));

    // All ten keys are always written, also when they hold zero.
    KeyListingCoder listing;
    PageSettings(QVariantMap{}).encodeWithCoder(listing);
    // The lists are compared in order, so this fixes the sequence of the keys as well as their
    // names.
    EXPECT_EQ(listing.keys, (QStringList{u"PageSize"_s, u"Orientation"_s, u"SheetLeftMargin"_s, u"SheetRightMargin"_s,
                                         u"SheetTopMargin"_s, u"SheetBottomMargin"_s, u"SheetBleedLeftMargin"_s,
                                         u"SheetBleedRightMargin"_s, u"SheetBleedTopMargin"_s,
                                         u"SheetBleedBottomMargin"_s}));

    // What is absent reads as zero.
    const auto partial = readPartialArchive<PageSettings>(u"PageSettings"_s, [](Coder& coder) {
        coder.encodeSize(Size(100, 200), u"PageSize"_s);
        coder.encodeFloat(5, u"SheetTopMargin"_s);
    });
    ASSERT_TRUE(partial);
    // An absent orientation reads as 0 here, portrait, unlike a dictionary without Portrait, which
    // reads as landscape.
    EXPECT_EQ(fieldsOf(*partial), (Fields{Size(100, 200), 0, 0, 5, 0, 0, 0, 0, 0, 0}));
}

TEST(PageSettings, StoredNumbersThatAreNotFiniteReadAsZero)
{
    auto s = oddSettings();
    s->setLeftMargin(std::numeric_limits<float>::quiet_NaN());
    s->setPageSize(Size(std::numeric_limits<float>::infinity(), 100));
    // Capturing starts after the setters, so the two lines counted below come from the trip
    // through the archive: one for the NaN margin, one for the infinite width.
    LogCapture log;
    const auto copy = copyObjectByArchiving(*s);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->leftMargin(), 0.0f);
    EXPECT_EQ(copy->pageSize(), Size(0, 100));
    EXPECT_EQ(copy->rightMargin(), 2.5f);
    EXPECT_EQ(log.lines().size(), 2);
}
