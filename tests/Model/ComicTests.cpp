/*
 * Checks a comic on its own, without sheets or elements: the values it starts with, which
 * questions it passes to its document, how observers follow its page settings and when its
 * teardown runs. TestDocument supplies answers that differ from the comic's own, so a changed
 * answer proves that the document was asked. CountingComic counts real teardowns in a counter that
 * outlives the comic. The tests share no objects, but the first one changes a user default and
 * must put it back.
 */
#include "Model/Comic.h"

#include "Model/DocumentServices.h"
#include "Model/PageSettings.h"
#include "Model/ViewSettings.h"
#include "ModelTestSupport.h"

#include "Platform/Core/UUID.h"
#include "Platform/Runtime/UndoManager.h"
#include "Platform/Runtime/UserDefaults.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The three flags start as the opposite of what a comic without a document answers: selected true
// against false, focused false against true, redraw true against false.
class TestDocument : public DocumentServices
{
public:
    UndoManager* undoManager() override { return &undo; }
    bool elementIsSelected(Element*) override { return selected; }
    bool elementIsFocused(Element*) override { return focused; }
    bool shouldRedrawRect(const Rect&, Sheet*) override { return redraw; }

    UndoManager undo;
    bool selected = true;
    bool focused = false;
    bool redraw = true;
};

class CountingComic : public Comic
{
public:
    void clean() override
    {
        // Asked before the base call, because the comic counts as clean afterwards and the
        // teardown would go uncounted.
        if (!isClean())
            ++*cleans;  // the teardown itself, not the asking
        Comic::clean();
    }
    // Shared, so that a test can keep a copy and read the count after the comic is gone.
    std::shared_ptr<int> cleans = std::make_shared<int>(0);
};

}

TEST(Comic, NewComic)
{
    // The default has to be set before the comic is made and is removed right after. The comic
    // still reports 144, so it keeps what it read then. 144 / 72 = 2 turns 100 by 50 into 200 by
    // 100.
    UserDefaults::standardUserDefaults().setInteger(144, u"dpi"_s);
    Comic comic;
    UserDefaults::standardUserDefaults().setObject(QVariant(), u"dpi"_s);

    EXPECT_TRUE(comic.usePageSetup());
    EXPECT_EQ(comic.effectiveDPI(), 144);
    EXPECT_EQ(comic.convertSizeUsingEffectiveDPI(Size(100, 50)), Size(200, 100));
    EXPECT_TRUE(isUUIDString(comic.uuid()));
    EXPECT_NE(comic.uuid(), Comic().uuid());
    ASSERT_TRUE(comic.pageSettings());
    EXPECT_EQ(comic.pageSettings()->pageSize(), Size(612, 792));
    EXPECT_EQ(comic.pageSettings()->leftMargin(), 18.0f);
    ASSERT_TRUE(comic.viewSettings());
    EXPECT_EQ(comic.viewSettings()->scale(), 1.0f);
    EXPECT_TRUE(comic.shouldNotifyAllChanges());
    EXPECT_EQ(comic.scriptingKey(), u"comic"_s);
    EXPECT_EQ(Comic().effectiveDPI(), 72);
}

// Without a document the comic answers for itself; with one, the document answers.
TEST(Comic, QuestionsGoToTheDocument)
{
    // The document outlives the comic, which asks it for its undo manager as it goes.
    TestDocument document;
    Comic comic;
    EXPECT_FALSE(comic.elementIsSelected(nullptr));
    EXPECT_TRUE(comic.elementIsFocused(nullptr));
    EXPECT_FALSE(comic.shouldRedrawRect(Rect(0, 0, 1, 1), nullptr));
    EXPECT_EQ(comic._undoManager(), nullptr);
    EXPECT_FALSE(comic._isUndoing());

    comic.setDocument(&document);
    EXPECT_TRUE(comic.elementIsSelected(nullptr));
    EXPECT_FALSE(comic.elementIsFocused(nullptr));
    EXPECT_TRUE(comic.shouldRedrawRect(Rect(0, 0, 1, 1), nullptr));
    EXPECT_EQ(comic._undoManager(), &document.undo);

    // Undoing and redoing both count.
    bool undoingSeen = false, redoingSeen = false;
    // The inner registration happens during an undo and therefore lands on the redo stack, where
    // redo() finds it.
    document.undo.registerUndo(&comic, [&] {
        undoingSeen = comic._isUndoing();
        document.undo.registerUndo(&comic, [&] { redoingSeen = comic._isUndoing(); });
    });
    document.undo.undo();
    document.undo.redo();
    EXPECT_TRUE(undoingSeen);
    EXPECT_TRUE(redoingSeen);
    EXPECT_FALSE(comic._isUndoing());
}

// Sheets watch "pageSettings.width": giving the comic new settings is a change of the width.
TEST(Comic, NewPageSettingsAreAChangeOfTheirWidth)
{
    Comic comic;
    ChangeRecorder recorder;
    comic.addObserver(&recorder, u"pageSettings.width"_s, KeyValueObservingOption::New);
    auto settings = std::make_shared<PageSettings>();
    // Set before the comic knows these settings, so it causes no notice. Handing them over gives
    // the first notice, with 400, and the later change to 300 gives the second, which shows that
    // the observation follows the new object.
    settings->setWidth(400);
    comic.setPageSettings(settings);
    settings->setWidth(300);
    ASSERT_EQ(recorder.count(u"pageSettings.width"_s), 2);
    EXPECT_EQ(recorder.notices[0].change.newValue.toFloat(), 400.0f);
    EXPECT_EQ(recorder.notices[1].change.newValue.toFloat(), 300.0f);
    // The recorder is destroyed before the comic, so it must stop observing first.
    comic.removeObserver(&recorder, u"pageSettings.width"_s);

    auto views = std::make_shared<ViewSettings>();
    TestDocument document;
    Comic made(settings, views, &document);
    EXPECT_EQ(made.pageSettings(), settings);
    EXPECT_EQ(made.viewSettings(), views);
    EXPECT_EQ(made.document(), &document);
}

TEST(Comic, CleanRunsOnceAndAtTheLastRelease)
{
    auto comic = makeModelObject<CountingComic>();
    const std::shared_ptr<int> cleans = comic->cleans;
    comic->clean();
    comic->clean();
    EXPECT_EQ(*cleans, 1);
    EXPECT_TRUE(comic->isClean());
    comic.reset();  // the release asks again and is turned away
    EXPECT_EQ(*cleans, 1);

    // Nobody calls clean() here. Dropping the first of two owners leaves the count at 0, and
    // dropping the second brings it to 1. The override is reached, so the call comes before the
    // CountingComic part is destroyed.
    auto forgotten = makeModelObject<CountingComic>();
    const std::shared_ptr<int> forgottenCleans = forgotten->cleans;
    std::shared_ptr<CountingComic> secondOwner = forgotten;
    forgotten.reset();
    EXPECT_EQ(*forgottenCleans, 0);
    secondOwner.reset();
    EXPECT_EQ(*forgottenCleans, 1);
}
