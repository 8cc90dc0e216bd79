#include "Platform/Runtime/UndoManager.h"

#include "Platform/Core/Log.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Lets the event loop finish the events queued so far and the work they queue in turn.
void endPass()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// A model value whose setter registers its inverse, as the model's observed setters do.
struct Value
{
    UndoManager& undo;
    int value = 0;
    QStringList* log = nullptr;

    void set(int v)
    {
        const int old = value;
        value = v;
        if (log)
            *log << QString::number(v);
        undo.registerUndo(this, [this, old] { set(old); });
    }
};

// Event kinds a canvas-like receiver handles; each registers its change when delivered.
constexpr auto kKey = QEvent::Type(QEvent::User + 1);
constexpr auto kPress = QEvent::Type(QEvent::User + 2);   // opens a drag's explicit group
constexpr auto kMove = QEvent::Type(QEvent::User + 3);
constexpr auto kRelease = QEvent::Type(QEvent::User + 4);   // closes it
constexpr auto kModal = QEvent::Type(QEvent::User + 5);   // runs a nested loop, as exec() does

class Receiver : public QObject
{
public:
    explicit Receiver(Value& v) : value(v) {}
    Value& value;
    // What kModal registers before its loop, and the events it posts to run inside it.
    bool registerBeforeLoop = false;
    int eventsInLoop = 0;

    bool event(QEvent* e) override
    {
        switch (int(e->type())) {
        case kKey:
        case kMove:
            value.set(value.value + 1);
            return true;
        case kPress:
            value.set(value.value + 1);
            value.undo.beginUndoGrouping();
            return true;
        case kRelease:
            value.undo.endUndoGrouping();
            value.set(value.value + 1);
            return true;
        case kModal: {
            if (registerBeforeLoop)
                value.set(value.value + 100);
            QEventLoop loop;
            for (int i = 0; i < eventsInLoop; ++i)
                QCoreApplication::postEvent(this, new QEvent(kKey));
            QTimer::singleShot(0, &loop, &QEventLoop::quit);
            loop.exec();
            return true;
        }
        default:
            return QObject::event(e);
        }
    }
};

void post(QObject* receiver, std::initializer_list<QEvent::Type> types)
{
    for (QEvent::Type type : types)
        QCoreApplication::postEvent(receiver, new QEvent(type));
}

} // namespace

// Events Qt has queued before the first of them registers anything are still one step each:
// the step ends when the handling of its event returns, not at a call queued behind them.
TEST(UndoManager, EventsDeliveredInOneBatchAreSeparateSteps)
{
    UndoManager um;
    Value a{um};
    Receiver receiver(a);
    post(&receiver, {kKey, kKey});
    QCoreApplication::sendPostedEvents(&receiver);
    EXPECT_EQ(a.value, 2);
    EXPECT_EQ(um.groupingLevel(), 0);
    EXPECT_EQ(um.undoCount(), 2);
    um.undo();
    EXPECT_EQ(a.value, 1);
    um.undo();
    EXPECT_EQ(a.value, 0);

    // A drag bracketed in an explicit group stays one step even when all its events and the
    // key press after it arrive in one batch.
    um.removeAllActions();
    post(&receiver, {kPress, kMove, kMove, kRelease, kKey});
    QCoreApplication::sendPostedEvents(&receiver);
    EXPECT_EQ(a.value, 5);
    EXPECT_EQ(um.undoCount(), 2);
    um.undo();
    EXPECT_EQ(a.value, 4);
    um.undo();
    EXPECT_EQ(a.value, 0);
}

// An event loop run inside an event's handler (a modal dialog) delivers its own events as
// steps of their own, unless the event around the loop has already begun a step: then what
// happens in the loop belongs to it.
TEST(UndoManager, NestedEventLoopsDeliverTheirOwnSteps)
{
    UndoManager um;
    Value a{um};
    Receiver receiver(a);
    receiver.eventsInLoop = 2;
    post(&receiver, {kModal});
    endPass();
    EXPECT_EQ(a.value, 2);
    EXPECT_EQ(um.undoCount(), 2);

    receiver.registerBeforeLoop = true;
    post(&receiver, {kModal});
    endPass();
    EXPECT_EQ(a.value, 104);
    EXPECT_EQ(um.groupingLevel(), 0);
    EXPECT_EQ(um.undoCount(), 3);
    um.undo();
    EXPECT_EQ(a.value, 2);
    um.undo();
    EXPECT_EQ(a.value, 1);
}

TEST(UndoManager, OneEventIsOneStep)
{
    UndoManager um;
    Value a{um};
    // Two events, each making two changes.
    QTimer::singleShot(0, [&] { a.set(1); a.set(2); });
    endPass();
    EXPECT_EQ(um.undoCount(), 1);
    QTimer::singleShot(0, [&] { a.set(3); a.set(4); });
    endPass();
    EXPECT_EQ(um.undoCount(), 2);
    EXPECT_EQ(um.groupingLevel(), 0);

    um.undo();
    EXPECT_EQ(a.value, 2);
    um.undo();
    EXPECT_EQ(a.value, 0);
    EXPECT_FALSE(um.canUndo());
}

TEST(UndoManager, OpenAutomaticGroupIsUndoneAsOneStep)
{
    UndoManager um;
    Value a{um};
    a.set(5);
    a.set(6);
    EXPECT_TRUE(um.canUndo());
    EXPECT_EQ(um.groupingLevel(), 1);
    um.undo();   // closes the pass's group first
    EXPECT_EQ(a.value, 0);
    EXPECT_EQ(um.groupingLevel(), 0);
    EXPECT_EQ(um.redoCount(), 1);
    endPass();
    EXPECT_EQ(um.undoCount(), 0);
}

TEST(UndoManager, NestedGroupsUndoInReverseOrder)
{
    UndoManager um;
    QStringList order;
    um.beginUndoGrouping();
    um.registerUndo(&um, [&] { order << QStringLiteral("A"); });
    um.beginUndoGrouping();
    um.registerUndo(&um, [&] { order << QStringLiteral("B"); });
    um.beginUndoGrouping();
    um.endUndoGrouping();   // an empty inner group leaves no trace
    um.endUndoGrouping();
    um.registerUndo(&um, [&] { order << QStringLiteral("C"); });
    EXPECT_EQ(um.groupingLevel(), 1);
    um.endUndoGrouping();
    EXPECT_EQ(um.groupingLevel(), 0);
    EXPECT_EQ(um.undoCount(), 1);
    endPass();
    EXPECT_EQ(um.undoCount(), 1);
    um.undo();
    EXPECT_EQ(order, QStringList({QStringLiteral("C"), QStringLiteral("B"), QStringLiteral("A")}));
}

// A drag: the press registers, opens a group, moves register over several passes, the release
// closes the group and registers once more. All of it is one step.
TEST(UndoManager, ExplicitGroupKeepsTheEventGroupOpenAcrossPasses)
{
    UndoManager um;
    Value a{um};
    a.set(1);   // press
    um.beginUndoGrouping();
    endPass();
    a.set(2);   // moves
    endPass();
    a.set(3);
    endPass();
    EXPECT_EQ(um.undoCount(), 0);
    EXPECT_EQ(um.groupingLevel(), 2);
    um.endUndoGrouping();   // release
    a.set(4);
    EXPECT_EQ(um.groupingLevel(), 1);
    endPass();
    EXPECT_EQ(um.groupingLevel(), 0);
    EXPECT_EQ(um.undoCount(), 1);
    um.undo();
    EXPECT_EQ(a.value, 0);

    // A top-level explicit group spans passes on its own.
    um.beginUndoGrouping();
    a.set(7);
    endPass();
    a.set(8);
    endPass();
    um.endUndoGrouping();
    EXPECT_EQ(um.undoCount(), 1);
    um.undo();
    EXPECT_EQ(a.value, 0);
}

TEST(UndoManager, RegistrationsDuringUndoLandOnRedoAndBack)
{
    UndoManager um;
    Value a{um};
    a.set(1);
    endPass();
    a.set(2);
    endPass();
    a.set(3);
    endPass();
    ASSERT_EQ(um.undoCount(), 3);

    bool sawUndoing = false;
    um.registerUndo(nullptr, [&] { sawUndoing = um.isUndoing() && !um.isRedoing(); });
    endPass();
    um.undo();
    EXPECT_TRUE(sawUndoing);
    EXPECT_FALSE(um.isUndoing());
    EXPECT_EQ(um.redoCount(), 0);   // that step registered nothing: no redo step

    um.undo();
    EXPECT_EQ(a.value, 2);
    EXPECT_EQ(um.undoCount(), 2);
    EXPECT_EQ(um.redoCount(), 1);
    um.undo();
    EXPECT_EQ(a.value, 1);
    EXPECT_EQ(um.redoCount(), 2);

    um.redo();
    EXPECT_EQ(a.value, 2);
    EXPECT_EQ(um.undoCount(), 2);
    EXPECT_EQ(um.redoCount(), 1);   // redoing does not clear the redo stack
    um.redo();
    EXPECT_EQ(a.value, 3);
    EXPECT_FALSE(um.canRedo());

    um.undo();
    um.undo();
    EXPECT_EQ(a.value, 1);
    a.set(10);   // a new change outside undo and redo drops the redo steps
    EXPECT_FALSE(um.canRedo());
    endPass();
    um.undo();
    EXPECT_EQ(a.value, 1);
    um.redo();
    EXPECT_EQ(a.value, 10);
}

TEST(UndoManager, UndoFromInsideAnUndoOrAnOpenGroupIsRefused)
{
    UndoManager um;
    Value a{um};
    a.set(1);
    endPass();
    a.set(2);
    endPass();
    LogCapture capture;
    um.registerUndo(&um, [&] { um.undo(); });
    endPass();
    um.undo();
    EXPECT_TRUE(capture.contains(QStringLiteral("while undoing")));
    EXPECT_EQ(a.value, 2);

    um.beginUndoGrouping();
    um.undo();
    EXPECT_TRUE(capture.contains(QStringLiteral("inside an open undo group")));
    EXPECT_EQ(a.value, 2);
    um.endUndoGrouping();
}

TEST(UndoManager, ActionNamesFollowTheirStep)
{
    UndoManager um;
    Value a{um};
    EXPECT_EQ(um.undoMenuItemTitle(), QStringLiteral("Undo"));
    a.set(1);
    um.setActionName(QStringLiteral("Move"));
    EXPECT_EQ(um.undoActionName(), QStringLiteral("Move"));
    endPass();
    a.set(2);
    um.setActionName(QStringLiteral("Resize"));
    endPass();
    EXPECT_EQ(um.undoMenuItemTitle(), QStringLiteral("Undo Resize"));
    um.undo();
    EXPECT_EQ(um.undoActionName(), QStringLiteral("Move"));
    EXPECT_EQ(um.redoActionName(), QStringLiteral("Resize"));
    EXPECT_EQ(um.redoMenuItemTitle(), QStringLiteral("Redo Resize"));
    um.redo();
    EXPECT_EQ(um.undoActionName(), QStringLiteral("Resize"));
    EXPECT_EQ(um.redoMenuItemTitle(), QStringLiteral("Redo"));
}

TEST(UndoManager, DisablingIsCounted)
{
    UndoManager um;
    Value a{um};
    um.disableUndoRegistration();
    um.disableUndoRegistration();
    a.set(1);
    um.enableUndoRegistration();
    a.set(2);
    EXPECT_FALSE(um.isUndoRegistrationEnabled());
    EXPECT_FALSE(um.canUndo());
    um.enableUndoRegistration();
    EXPECT_TRUE(um.isUndoRegistrationEnabled());
    a.set(3);
    EXPECT_TRUE(um.canUndo());

    LogCapture capture;
    um.enableUndoRegistration();
    EXPECT_EQ(capture.lines().size(), 1);
    EXPECT_TRUE(um.isUndoRegistrationEnabled());
}

TEST(UndoManager, RemoveAllActionsWithTarget)
{
    UndoManager um;
    Value a{um}, b{um};
    a.set(1);
    endPass();
    a.set(2);
    b.set(1);
    endPass();
    b.set(2);   // still open
    um.removeAllActionsWithTarget(&b);
    EXPECT_EQ(um.undoCount(), 2);
    endPass();
    EXPECT_EQ(um.undoCount(), 2);   // the open group was left empty and vanished
    um.undo();
    EXPECT_EQ(a.value, 1);
    EXPECT_EQ(b.value, 2);          // b's inverses are gone
    um.removeAllActionsWithTarget(&a);
    EXPECT_FALSE(um.canUndo());
    EXPECT_FALSE(um.canRedo());     // the redo step held only a's action
}

// A target removed by an earlier action of the step being undone must not be called any more.
TEST(UndoManager, TargetRemovedWhileItsStepIsUndone)
{
    UndoManager um;
    int doomed = 0;
    bool doomedCalled = false;
    bool otherCalled = false;
    um.registerUndo(&doomed, [&] { doomedCalled = true; });
    um.registerUndo(&otherCalled, [&] { otherCalled = true; });
    um.registerUndo(&um, [&] { um.removeAllActionsWithTarget(&doomed); });
    endPass();
    um.undo();
    EXPECT_FALSE(doomedCalled);
    EXPECT_TRUE(otherCalled);
}

TEST(UndoManager, RemoveAllActions)
{
    UndoManager um;
    Value a{um};
    a.set(1);
    endPass();
    a.set(2);
    endPass();
    um.undo();
    a.set(3);
    um.removeAllActions();
    EXPECT_FALSE(um.canUndo());
    EXPECT_FALSE(um.canRedo());
    endPass();
    EXPECT_FALSE(um.canUndo());
}

TEST(UndoManager, LevelsOfUndoDropsTheOldestSteps)
{
    UndoManager um;
    Value a{um};
    um.setLevelsOfUndo(2);
    for (int v = 1; v <= 4; ++v) {
        a.set(v);
        endPass();
    }
    EXPECT_EQ(um.undoCount(), 2);
    um.undo();
    um.undo();
    um.undo();   // nothing left
    EXPECT_EQ(a.value, 2);
    EXPECT_EQ(um.redoCount(), 2);
    um.setLevelsOfUndo(1);
    EXPECT_EQ(um.redoCount(), 1);
    um.redo();
    EXPECT_EQ(a.value, 3);
}

TEST(UndoManager, WithoutGroupingByEventRegistrationNeedsAGroup)
{
    UndoManager um;
    um.setGroupsByEvent(false);
    Value a{um};
    LogCapture capture;
    a.set(1);
    EXPECT_FALSE(um.canUndo());
    EXPECT_EQ(capture.lines().size(), 1);
    um.beginUndoGrouping();
    a.set(2);
    endPass();
    EXPECT_EQ(um.groupingLevel(), 1);
    um.endUndoGrouping();
    um.undo();
    EXPECT_EQ(a.value, 1);
}

TEST(UndoManager, UnbalancedEndIsLoggedAndIgnored)
{
    UndoManager um;
    Value a{um};
    LogCapture capture;
    um.endUndoGrouping();
    a.set(1);
    um.endUndoGrouping();   // would close the automatic group
    EXPECT_EQ(capture.lines().size(), 2);
    EXPECT_EQ(um.groupingLevel(), 1);
    endPass();
    EXPECT_EQ(um.undoCount(), 1);
}

TEST(UndoManager, ChangedSignalForMenus)
{
    UndoManager um;
    Value a{um};
    int changes = 0;
    QObject::connect(&um, &UndoManager::changed, [&] { ++changes; });
    a.set(1);
    EXPECT_GE(changes, 1);   // canUndo turned true
    const int afterFirst = changes;
    a.set(2);
    EXPECT_EQ(changes, afterFirst);   // nothing a menu shows changed
    endPass();
    changes = 0;
    um.undo();
    EXPECT_GE(changes, 1);
    changes = 0;
    a.set(5);   // clears the redo stack
    EXPECT_GE(changes, 1);
}
