/*
 * Exercises how font changes are recorded first and applied later. A call to setPanelFont or
 * modifyFont stores what kind of change was made and calls the target, and convertFont then
 * applies that change to whatever font it is given. Fonts passed to convertFont therefore differ
 * on purpose from the panel's, to show which traits survive.
 */
#include "Platform/Drawing/FontManager.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QFont font(const QString& family, float size, bool bold = false)
{
    QFont f(family);
    f.setPointSizeF(size);
    f.setBold(bold);
    return f;
}

}

TEST(FontManager, SizeStepsWalkTheStandardSizes)
{
    struct Row { float size; float up; float down; };
    // Steps go to the nearest size strictly above or below, so 12.5 gives 13 and 12. Below 9 the
    // upward step jumps to 9 while the downward one subtracts 1, stopping at 1. From 288 upward
    // the size stays put, and 400 comes down to 288.
    const Row rows[] = {{12, 13, 11}, {12.5f, 13, 12}, {9, 10, 8}, {4, 9, 3}, {1, 9, 1}, {288, 288, 144}, {400, 400, 288}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.size);
        EXPECT_EQ(FontManager::sizeAbove(row.size), row.up);
        EXPECT_EQ(FontManager::sizeBelow(row.size), row.down);
    }
}

TEST(FontManager, DialogChangesCarryOnlyWhatTheUserChanged)
{
    FontManager manager;
    int told = 0;
    const auto target = [&] { ++told; };
    // This is the baseline for the first panel change. Each later panel font is compared with the
    // one before it, which is why Serif at 18 counts as a family change alone.
    manager.setSelectedFont(font(u"DejaVu Sans"_s, 12));
    // Only the size: other fonts keep their family and face.
    manager.setPanelFont(font(u"DejaVu Sans"_s, 18), target);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(manager.currentFontAction(), FontManager::ViaPanelFontAction);
    QFont converted = manager.convertFont(font(u"DejaVu Serif"_s, 30, true));
    EXPECT_EQ(converted.family(), u"DejaVu Serif"_s);
    EXPECT_TRUE(converted.bold());
    EXPECT_EQ(converted.pointSizeF(), 18);
    // Only the family.
    manager.setPanelFont(font(u"DejaVu Serif"_s, 18), target);
    converted = manager.convertFont(font(u"DejaVu Sans"_s, 30, true));
    EXPECT_EQ(converted.family(), u"DejaVu Serif"_s);
    EXPECT_EQ(converted.pointSizeF(), 30);
    EXPECT_TRUE(converted.bold());
    // The same font again: no change, no call.
    manager.setPanelFont(font(u"DejaVu Serif"_s, 18), target);
    EXPECT_EQ(told, 2);
}

TEST(FontManager, ToolbarTagsStepSizeAndUnknownTagsDoNothing)
{
    FontManager manager;
    int told = 0;
    const auto target = [&] { ++told; };
    manager.modifyFont(FontManager::SizeUpFontAction, target);
    EXPECT_EQ(manager.convertFont(font(u"DejaVu Sans"_s, 12)).pointSizeF(), 13);
    manager.modifyFont(FontManager::SizeDownFontAction, target);
    EXPECT_EQ(manager.convertFont(font(u"DejaVu Sans"_s, 12)).pointSizeF(), 11);
    manager.modifyFont(FontManager::HeavierFontAction, target);
    EXPECT_GT(manager.convertFont(font(u"DejaVu Sans"_s, 12)).weight(), QFont::Normal);
    EXPECT_EQ(told, 3);
    // Neither tag calls the target or replaces the stored action, so the last real change remains
    // current.
    manager.modifyFont(99, target);
    manager.modifyFont(FontManager::NoFontChangeAction, target);
    EXPECT_EQ(told, 3);
    EXPECT_EQ(manager.currentFontAction(), FontManager::HeavierFontAction);
}
