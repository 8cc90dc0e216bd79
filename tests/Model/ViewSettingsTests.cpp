/*
 * Checks how view settings start out, take changes, tell observers about them and survive
 * archiving. Changes go in through the setters or an archive. The results are read back through
 * the getters, a recorder of key-value notices, captured log lines and the stored user default for
 * the details pane. That default is shared by the whole process, so the tests that set it hold a
 * guard which puts the earlier value back. Several tests also depend on call order, since a setter
 * may judge a new value against the state left by earlier calls.
 */
#include "Model/ViewSettings.h"

#include "ModelTestSupport.h"

#include "Platform/Core/Log.h"
#include "Platform/Runtime/UserDefaults.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Leaves the details-pane default as a test found it.
class DetailsShownDefault
{
public:
    // Reads the value at construction, so the guard has to exist before a test's first write to
    // the default. It is held as the QVariant that came back, not turned into a bool.
    DetailsShownDefault() : _saved(UserDefaults::standardUserDefaults().objectForKey(u"DetailsShown"_s)) {}
    ~DetailsShownDefault() { UserDefaults::standardUserDefaults().setObject(_saved, u"DetailsShown"_s); }
    void set(bool shown) { UserDefaults::standardUserDefaults().setBool(shown, u"DetailsShown"_s); }

private:
    QVariant _saved;
};

}

TEST(ViewSettings, InitialValues)
{
    // Declared outside the loop so that it saves the value from before the first set(); inside,
    // the second pass would save what the first had written.
    DetailsShownDefault detailsShown;
    // Both values are tried because a details pane that started out fixed, ignoring the default,
    // would still pass with one of them.
    for (bool shown : {false, true}) {
        detailsShown.set(shown);
        ViewSettings v;
        EXPECT_EQ(v.scale(), 1.0f);
        EXPECT_EQ(v.zoomMinimum(), 0.2f);
        EXPECT_EQ(v.zoomMaximum(), 4.0f);
        EXPECT_EQ(v.gridSpacingInterval(), 18.0f);
        EXPECT_FALSE(v.gridEnabled());
        EXPECT_FALSE(v.snapEnabled());
        EXPECT_TRUE(v.sglEnabled());
        EXPECT_FALSE(v.manualGuidesLocked());
        EXPECT_TRUE(v.checkSpelling());
        EXPECT_EQ(v.detailsShown(), shown);
        EXPECT_TRUE(v.horizontalGuides().isEmpty());
        EXPECT_TRUE(v.verticalGuides().isEmpty());
    }
}

TEST(ViewSettings, ScaleOutsideTheZoomRangeIsIgnored)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float scale;
        float expected;
    };
    // Both limits, 0.2 and 4.0, belong to the range, while 4.01 and 0.19 fall just outside. NaN
    // compares false with everything, so a test for "below minimum or above maximum" alone would
    // let it through. A refused scale leaves the initial 1.0, which is why each case takes new
    // settings.
    for (const Case c : {Case{4.0f, 4.0f}, Case{0.2f, 0.2f}, Case{2.5f, 2.5f}, Case{4.01f, 1.0f},
                         Case{0.19f, 1.0f}, Case{0.0f, 1.0f}, Case{-1.0f, 1.0f}, Case{nan, 1.0f}}) {
        ViewSettings v;
        ChangeRecorder recorder;
        v.addObserver(&recorder, u"scale"_s, KeyValueObservingOption::New);
        v.setScale(c.scale);
        EXPECT_EQ(v.scale(), c.expected) << c.scale;
        // A refused value must not be announced either. For NaN the comparison of 1.0 with NaN is
        // false, so no notice is expected.
        EXPECT_EQ(recorder.count(u"scale"_s), c.expected == c.scale ? 1 : 0) << c.scale;
        // The recorder is declared after the settings and so is destroyed first; it has to be
        // unregistered while it still exists.
        v.removeObserver(&recorder, u"scale"_s);
    }
}

TEST(ViewSettings, DetailsShownIsRememberedOnlyWhenItChanges)
{
    DetailsShownDefault detailsShown;
    // Set before the settings are built, so that they start with the pane hidden and the first
    // setDetailsShown(true) is a real change.
    detailsShown.set(false);
    ViewSettings v;
    int writes = 0;
    // The callback holds a reference to the local counter, so the observer is removed before the
    // test returns.
    const auto token = UserDefaults::standardUserDefaults().addObserver(
        &writes, u"DetailsShown"_s, [&](const QString&, const QVariant&) { ++writes; });
    v.setDetailsShown(true);
    // Repeats the current value: the count must stay at 1.
    v.setDetailsShown(true);
    EXPECT_EQ(writes, 1);
    EXPECT_TRUE(UserDefaults::standardUserDefaults().boolForKey(u"DetailsShown"_s));
    EXPECT_TRUE(v.detailsShown());
    UserDefaults::standardUserDefaults().removeObserver(token);
}

TEST(ViewSettings, GuideMutatorsAnnounceEachChangeWithItsIndex)
{
    ViewSettings v;
    ChangeRecorder recorder;
    const auto options = KeyValueObservingOption::New | KeyValueObservingOption::Old;
    v.addObserver(&recorder, u"horizontalGuides"_s, options);
    v.addObserver(&recorder, u"verticalGuides"_s, options);

    v.addHorizontalGuide(10.0f);
    v.addHorizontalGuide(30.0f);
    // Goes between 10 and 30 and pushes 30 to index 2, which is the index the next call replaces
    // with 35.
    v.insertObjectInHorizontalGuidesAtIndex(20.0f, 1);
    v.setHorizontalGuideAtIndex(2, 35.0f);
    v.addVerticalGuide(5.0f);
    v.addVerticalGuide(6.0f);
    EXPECT_EQ(v.horizontalGuides(), (QVariantList{10.0f, 20.0f, 35.0f}));
    EXPECT_EQ(v.verticalGuides(), (QVariantList{5.0f, 6.0f}));

    // One notice for each of the six calls above, in call order, so index 2 is the insertion and
    // index 3 the replacement. ASSERT ends the test here if there are fewer, before the lines
    // below index past the end.
    ASSERT_EQ(recorder.notices.size(), 6u);
    EXPECT_EQ(recorder.notices[2].change.kind, KeyValueChange::Insertion);
    EXPECT_EQ(recorder.notices[2].change.indexes, QList<int>{1});
    EXPECT_EQ(recorder.notices[2].change.newValue.toList(), QVariantList{20.0f});
    EXPECT_EQ(recorder.notices[3].change.kind, KeyValueChange::Replacement);
    EXPECT_EQ(recorder.notices[3].change.oldValue.toList(), QVariantList{30.0f});
    EXPECT_EQ(recorder.notices[3].change.newValue.toList(), QVariantList{35.0f});

    // Three horizontal and two vertical guides: five removals, horizontal ones first, each at 0.
    recorder.clear();
    v.clearManualGuides();
    EXPECT_EQ(recorder.keyPaths(), (QStringList{u"horizontalGuides"_s, u"horizontalGuides"_s, u"horizontalGuides"_s,
                                                u"verticalGuides"_s, u"verticalGuides"_s}));
    for (const auto& notice : recorder.notices) {
        EXPECT_EQ(notice.change.kind, KeyValueChange::Removal);
        EXPECT_EQ(notice.change.indexes, QList<int>{0});
    }
    EXPECT_EQ(recorder.notices[0].change.oldValue.toList(), QVariantList{10.0f});
    // With each removal at index 0 the guides leave in list order: 5 goes in notice 3 and 6 in
    // notice 4.
    EXPECT_EQ(recorder.notices[4].change.oldValue.toList(), QVariantList{6.0f});
    EXPECT_EQ(v.countOfHorizontalGuides() + v.countOfVerticalGuides(), 0);

    // An index outside the list changes nothing and says so.
    recorder.clear();
    LogCapture log;
    // Both lists are empty by now, so index 0 is already past the end for a removal, and 1 is past
    // the end for an insertion.
    v.removeObjectFromVerticalGuidesAtIndex(0);
    v.insertObjectInHorizontalGuidesAtIndex(1.0f, 1);
    v.setVerticalGuideAtIndex(-1, 2.0f);
    EXPECT_EQ(log.lines().size(), 3);
    EXPECT_TRUE(recorder.notices.empty());

    v.removeObserver(&recorder, u"horizontalGuides"_s);
    v.removeObserver(&recorder, u"verticalGuides"_s);
}

TEST(ViewSettings, CodingRoundTrip)
{
    DetailsShownDefault detailsShown;
    ViewSettings v;
    // The order matters: a scale of 6 lies above the initial maximum of 4 and would be ignored if
    // the maximum were not raised to 8 first. Apart from the details pane, whose start depends on
    // the default, each value set here differs from the initial one, so a key lost on the way
    // shows up.
    v.setZoomMinimum(0.5f);
    v.setZoomMaximum(8);
    v.setScale(6);
    v.setGridSpacingInterval(12);
    v.setGridEnabled(true);
    v.setSnapEnabled(true);
    v.setSglEnabled(false);
    v.setManualGuidesLocked(true);
    v.setCheckSpelling(false);
    v.setDetailsShown(true);
    v.addHorizontalGuide(1.5f);
    v.addVerticalGuide(-7.0f);
    v.addVerticalGuide(8.0f);

    KeyListingCoder listing;
    v.encodeWithCoder(listing);
    // List equality also compares order, so this fixes the sequence in which the keys are written
    // as well as their names.
    EXPECT_EQ(listing.keys,
              (QStringList{u"ViewScale"_s, u"ViewZoomMinimum"_s, u"ViewZoomMaximum"_s, u"ViewSnapEnabled"_s,
                           u"ViewGridEnabled"_s, u"ViewGridSpacingInterval"_s, u"ViewSGLEnabled"_s,
                           u"ViewManualGuidesLocked"_s, u"ViewDetailsShown"_s, u"ViewHorizontalGuides"_s,
                           u"ViewVerticalGuides"_s, u"CheckSpelling"_s}));

    LogCapture log;
    const auto copy = copyObjectByArchiving(v);
    ASSERT_TRUE(copy);
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(u'\n').toStdString();
    EXPECT_EQ(copy->scale(), 6.0f);
    EXPECT_EQ(copy->zoomMinimum(), 0.5f);
    EXPECT_EQ(copy->zoomMaximum(), 8.0f);
    EXPECT_EQ(copy->gridSpacingInterval(), 12.0f);
    EXPECT_TRUE(copy->gridEnabled());
    EXPECT_TRUE(copy->snapEnabled());
    EXPECT_FALSE(copy->sglEnabled());
    EXPECT_TRUE(copy->manualGuidesLocked());
    EXPECT_FALSE(copy->checkSpelling());
    EXPECT_TRUE(copy->detailsShown());
    EXPECT_EQ(copy->horizontalGuides(), (QVariantList{1.5f}));
    EXPECT_EQ(copy->verticalGuides(), (QVariantList{-7.0f, 8.0f}));
}

// A document that shows the details pane switches the default on; one without the key leaves
// the pane hidden whatever the default says; spell checking is on unless the file says off.
TEST(ViewSettings, ReadingAbsentKeys)
{
    DetailsShownDefault detailsShown;
    // On, so that a hidden pane below can only come from the missing key.
    detailsShown.set(true);
    const auto bare = readPartialArchive<ViewSettings>(u"ViewSettings"_s, [](Coder& coder) {
        coder.encodeFloat(2, u"ViewScale"_s);
        coder.encodeFloat(0.5f, u"ViewZoomMinimum"_s);
        coder.encodeFloat(3, u"ViewZoomMaximum"_s);
        coder.encodeFloat(9, u"ViewGridSpacingInterval"_s);
    });
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->detailsShown());
    EXPECT_TRUE(bare->checkSpelling());
    // Differs from newly built settings, where this flag starts as true: an absent key reads as
    // false.
    EXPECT_FALSE(bare->sglEnabled());
    EXPECT_TRUE(bare->horizontalGuides().isEmpty());
    EXPECT_EQ(bare->scale(), 2.0f);
    EXPECT_EQ(bare->gridSpacingInterval(), 9.0f);

    // Off again, so that the true found at the end must have been written while the archive was
    // read.
    detailsShown.set(false);
    const auto shown = readPartialArchive<ViewSettings>(u"ViewSettings"_s, [](Coder& coder) {
        coder.encodeBool(true, u"ViewDetailsShown"_s);
        coder.encodeBool(false, u"CheckSpelling"_s);
    });
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->detailsShown());
    EXPECT_FALSE(shown->checkSpelling());
    EXPECT_TRUE(UserDefaults::standardUserDefaults().boolForKey(u"DetailsShown"_s));
}

// Files without a usable zoom range, scale or grid spacing would leave the canvas at scale 0.
TEST(ViewSettings, UnusableStoredZoomScaleOrSpacingTakeTheStandardValues)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        float minimum, maximum, scale, spacing;  // NaN-free "keep" expectations below
        float expectedMinimum, expectedMaximum, expectedScale, expectedSpacing;
        bool logs;
    };
    // In "complete" the scale of 7 fits only the stored maximum of 8, so it has to be judged
    // against the stored range, not the standard one. In "range upside down" 4 to 1 is replaced by
    // 0.2 to 4, and the scale of 2 stays because it lies within that.
    const Case cases[] = {
        {"complete", 0.1f, 8, 7, 5, 0.1f, 8, 7, 5, false},
        {"zeros", 0, 0, 0, 0, 0.2f, 4, 1, 18, true},
        {"negative", -1, 4, -2, -3, 0.2f, 4, 1, 18, true},
        {"not numbers", nan, nan, nan, nan, 0.2f, 4, 1, 18, true},
        {"range upside down", 4, 1, 2, 18, 0.2f, 4, 2, 18, true},
    };
    for (const Case& c : cases) {
        LogCapture log;
        const auto v = readPartialArchive<ViewSettings>(u"ViewSettings"_s, [&](Coder& coder) {
            coder.encodeFloat(c.scale, u"ViewScale"_s);
            coder.encodeFloat(c.minimum, u"ViewZoomMinimum"_s);
            coder.encodeFloat(c.maximum, u"ViewZoomMaximum"_s);
            coder.encodeFloat(c.spacing, u"ViewGridSpacingInterval"_s);
        });
        ASSERT_TRUE(v) << c.name;
        EXPECT_EQ(v->zoomMinimum(), c.expectedMinimum) << c.name;
        EXPECT_EQ(v->zoomMaximum(), c.expectedMaximum) << c.name;
        EXPECT_EQ(v->scale(), c.expectedScale) << c.name;
        EXPECT_EQ(v->gridSpacingInterval(), c.expectedSpacing) << c.name;
        // One line for an archive, however many of its values were replaced: "zeros" replaces all
        // four and still logs once.
        EXPECT_EQ(log.lines().size(), c.logs ? 1 : 0) << c.name;
    }

    // Nothing stored at all: the standard values too.
    const auto empty = readPartialArchive<ViewSettings>(u"ViewSettings"_s, [](Coder&) {});
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->scale(), 1.0f);
    EXPECT_EQ(empty->zoomMaximum(), 4.0f);
    EXPECT_EQ(empty->gridSpacingInterval(), 18.0f);
}
