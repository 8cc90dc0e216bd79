// The editing mode's undo manager tells observers of canUndo and canRedo before and after each
// operation, also when neither changes.
#include "Nixel/DWUndoManager.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// "will canUndo", "did canRedo" ... in the order they came.
struct Announcements
{
    // The connections capture this and have no receiver object to end them, so they have to be cut
    // before the object goes; the loop in the test does that after each step.
    explicit Announcements(DWUndoManager& manager)
    {
        QObject::connect(&manager, &DWUndoManager::willChangeValueForKey, [this](const QString& key) {
            heard << QStringLiteral("will ") + key;
        });
        QObject::connect(&manager, &DWUndoManager::didChangeValueForKey, [this](const QString& key) {
            heard << QStringLiteral("did ") + key;
        });
    }
    QStringList heard;
};

const QStringList kAroundOne = {"will canUndo", "will canRedo", "did canUndo", "did canRedo"};

}  // namespace

TEST(DWUndoManager, ObserversHearWillAndDidAroundEveryOperation)
{
    int value = 0;
    int target = 0;
    DWUndoManager manager;
    // Registers its own inverse, so running an undo action registers the redo one. The old value
    // is captured by copy because the local is gone when the action runs.
    std::function<void(int)> setValue = [&](int v) {
        const int old = value;
        value = v;
        manager.registerUndo(&target, [&, old] { setValue(old); });
    };
    struct Step
    {
        const char* name;
        std::function<void()> run;
        QStringList expected;
    };
    // Undo and redo register their inverse while they run: those announcements nest inside.
    const QStringList aroundNested = kAroundOne.mid(0, 2) + kAroundOne + kAroundOne.mid(2);
    // The steps share one manager and depend on their order: after register, undo and redo there
    // is one group to undo, undoNestedGroup takes it back, and the next undo finds nothing.
    // Grouping calls and the disable and enable pair add no announcements of their own.
    const Step steps[] = {
        {"register", [&] { manager.beginUndoGrouping(); setValue(1); manager.endUndoGrouping(); }, kAroundOne},
        {"undo", [&] { manager.undo(); }, aroundNested},
        {"redo", [&] { manager.redo(); }, aroundNested},
        {"undo nested group", [&] { manager.undoNestedGroup(); }, aroundNested},
        {"undo with nothing to undo", [&] { manager.undo(); }, kAroundOne},
        {"remove actions of a target", [&] { manager.removeAllActionsWithTarget(&target); }, kAroundOne},
        {"remove all, nothing there", [&] { manager.removeAllActions(); }, kAroundOne},
        {"register while disabled", [&] {
             manager.disableUndoRegistration();
             setValue(5);
             manager.enableUndoRegistration();
         }, kAroundOne},
    };
    for (const Step& step : steps) {
        Announcements announcements(manager);
        step.run();
        EXPECT_EQ(announcements.heard, step.expected) << step.name;
        QObject::disconnect(&manager, nullptr, nullptr, nullptr);
    }
    // Removing all actions emptied both stacks, and the registration while disabled stored
    // nothing.
    EXPECT_FALSE(manager.canUndo());
    EXPECT_FALSE(manager.canRedo());
}

TEST(DWUndoManager, ADragBracketedInAGroupIsOneStepAndTwoDragsAreTwo)
{
    DWUndoManager manager;
    int dabs = 0;
    auto stroke = [&](int count) {
        manager.beginUndoGrouping();
        for (int i = 0; i < count; ++i) {
            ++dabs;
            manager.registerUndo(&dabs, [&] { --dabs; });
        }
        manager.endUndoGrouping();
    };
    stroke(20);
    stroke(5);
    EXPECT_EQ(manager.undoCount(), 2);
    // Runs all five actions of the second stroke, so 25 dabs become 20.
    manager.undo();
    EXPECT_EQ(dabs, 20);
    manager.undo();
    EXPECT_EQ(dabs, 0);
}
