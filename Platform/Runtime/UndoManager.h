// Undo and redo of registered inverse actions, grouped into steps.
//
// A step (group) is opened automatically by the first registration made while no group is open
// and closed when the handling of the event that made it returns (the outermost delivery of the
// running event loop, as the Application reports it), so everything registered while one event
// is handled undoes as one step, and two events delivered in one batch are two steps. Outside any
// event delivery, or without an Application, the step closes at the next pass of the event loop. Explicit groups (beginUndoGrouping / endUndoGrouping)
// nest inside it; while one is open the automatic group stays open across passes, so an
// interaction spanning several events (a mouse drag) that brackets itself in a group is one step
// together with whatever its first and last events registered outside the bracket.
//
// Undo runs the top step's actions in reverse order of registration; whatever they register meanwhile
// forms the matching redo step, and whatever redo's actions register becomes undoable again.
// A registration made outside undo and redo clears the redo steps.
//
// Main thread only. Actions are not owned objects but callbacks; the target pointer only
// identifies whose actions they are, for removeAllActionsWithTarget.
#pragma once

#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <vector>

class UndoManager : public QObject
{
    Q_OBJECT
public:
    using Action = std::function<void()>;

    explicit UndoManager(QObject* parent = nullptr);
    ~UndoManager() override;

    // Records action as the inverse of a change just made on target. Does nothing while
    // registration is disabled. Without an open group: opens the automatic group, or, when
    // grouping by event is off, logs and drops the registration.
    void registerUndo(const void* target, Action action);

    // Explicit groups; they nest and must be balanced.
    void beginUndoGrouping();
    void endUndoGrouping();
    // Number of open groups, the automatic one included.
    int groupingLevel() const { return int(_openGroups.size()); }
    bool groupsByEvent() const { return _groupsByEvent; }
    void setGroupsByEvent(bool groupsByEvent);

    // Undoes (redoes) the last step. An open automatic group is closed first; with an explicit
    // group open, or while undoing or redoing, nothing happens and a line is logged.
    void undo();
    void redo();
    // Undoes the last closed group. Groups nested in a step merge into it when they close, so
    // that is the last step, as undo has it.
    void undoNestedGroup();
    bool canUndo() const;
    bool canRedo() const;
    bool isUndoing() const { return _isUndoing; }
    bool isRedoing() const { return _isRedoing; }

    // Names the step being built: the open group, the redo step while undoing, the undo step
    // while redoing; with nothing open, the last undo step. Undoing a step passes its name on to
    // the redo step it produces (and back), unless an action names that step itself.
    void setActionName(const QString& actionName);
    QString undoActionName() const;
    QString redoActionName() const;
    // Menu texts: "Undo", or "Undo <name>" when the step has a name; "Redo" likewise.
    QString undoMenuItemTitle() const;
    QString redoMenuItemTitle() const;

    // Counted: registration resumes when every disable has been matched by an enable.
    void disableUndoRegistration();
    void enableUndoRegistration();
    bool isUndoRegistrationEnabled() const { return _disableCount == 0; }

    // Forgets every step, and every action of the open groups and of a step being undone or redone.
    void removeAllActions();
    // Forgets every action registered for target (steps left empty go as well), including the
    // not yet run actions of a step being undone or redone: call it before target goes away.
    void removeAllActionsWithTarget(const void* target);

    // The most steps kept on each stack; 0 (the default) keeps all. The oldest steps go first.
    int levelsOfUndo() const { return _levelsOfUndo; }
    void setLevelsOfUndo(int levels);

    // Number of complete steps on each stack (tests and diagnostics).
    int undoCount() const { return int(_undoStack.size()); }
    int redoCount() const { return int(_redoStack.size()); }

protected:
    // Called before and after every registration, undo, redo, undoNestedGroup, removeAllActions
    // and removeAllActionsWithTarget, whether or not canUndo or canRedo changes, so that a
    // subclass can tell observers of those values around each of them. Calls nest when an
    // action registers while it is undone.
    virtual void willChangeUndoState() {}
    virtual void didChangeUndoState() {}

signals:
    // Whatever a menu shows may have changed: canUndo, canRedo or the action names.
    void changed();
    void didCloseUndoGroup();
    void willUndo();
    void didUndo();
    void willRedo();
    void didRedo();

private:
    struct Entry
    {
        const void* target = nullptr;
        Action action;   // emptied when removed by target while its step is being performed
    };
    struct Group
    {
        std::vector<Entry> entries;
        QString actionName;
        bool automatic = false;   // opened by a registration, closed when its event is handled
    };
    enum class Direction { Undo, Redo };
    // Brackets one operation with the will/did hooks.
    class StateChange
    {
    public:
        explicit StateChange(UndoManager& manager) : _manager(manager) { _manager.willChangeUndoState(); }
        ~StateChange() { _manager.didChangeUndoState(); }
        StateChange(const StateChange&) = delete;
        StateChange& operator=(const StateChange&) = delete;

    private:
        UndoManager& _manager;
    };

    void _perform(Direction direction);
    void _closeTopLevelGroup();
    void _scheduleEventGroupClose();
    void _eventPassEnded();
    void _outermostEventDelivered(int loopLevel);
    void _trim(std::deque<Group>& stack);
    static void _removeTarget(std::vector<Entry>& entries, const void* target, bool keepSlots);

    std::vector<Group> _openGroups;   // [0] is the top-level group
    std::deque<Group> _undoStack;     // back() is the next step to undo
    std::deque<Group> _redoStack;     // back() is the next step to redo
    std::vector<Entry>* _performing = nullptr;   // the step whose actions are running
    int _disableCount = 0;
    int _levelsOfUndo = 0;
    bool _groupsByEvent = true;
    bool _isUndoing = false;
    bool _isRedoing = false;
    bool _closeQueued = false;
    // The loop level whose outermost delivery closes the automatic group; -1 when none waits.
    int _closeLoopLevel = -1;
};
