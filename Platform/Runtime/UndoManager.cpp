/*
 * Collects registered callbacks into groups and replays those groups as undo and redo steps. A
 * registration goes into the innermost open group, nested groups merge outward as they close, and
 * _closeTopLevelGroup moves the finished top-level group onto one of two stacks. _perform pops a
 * step, runs its callbacks backwards and gathers what they register into a new top-level group for
 * the opposite stack. The _isUndoing and _isRedoing flags steer that choice, so they must stay set
 * until the new group is closed. The automatic group is ended by the Application's delivery
 * signal, by a queued call, or by an undo or redo request.
 */
#include "Platform/Runtime/UndoManager.h"

#include "Platform/Core/Log.h"
#include "Platform/Runtime/Application.h"

#include <QThread>

#include <algorithm>

UndoManager::UndoManager(QObject* parent)
    : QObject(parent)
{
    // This signal ends the groups that wait on _closeLoopLevel. It is connected only here, when an
    // Application already exists.
    if (Application* app = Application::instance())
        connect(app, &Application::outermostEventDelivered, this,
                &UndoManager::_outermostEventDelivered);
}

UndoManager::~UndoManager() = default;

void UndoManager::registerUndo(const void* target, Action action)
{
    if (!action) {
        logFailure(QStringLiteral("UndoManager: an empty undo action was not registered"));
        return;
    }
    // Built before the disabled check, so the hooks run even for a registration that is then
    // ignored. The closing hook runs on return, after changed() has been emitted.
    const StateChange announced(*this);
    if (_disableCount > 0)
        return;
    if (_openGroups.empty()) {
        if (!_groupsByEvent) {
            logFailure(QStringLiteral("UndoManager: undo registered outside a group while grouping by event is off"));
            return;
        }
        Group automatic;
        automatic.automatic = true;
        _openGroups.push_back(std::move(automatic));
        _scheduleEventGroupClose();
    }
    bool notify = false;
    // Actions run by _perform register through here too and must not clear this stack: during a
    // redo, the redo steps still waiting remain valid.
    if (!_isUndoing && !_isRedoing && !_redoStack.empty()) {
        _redoStack.clear();
        notify = true;
    }
    auto& entries = _openGroups.back().entries;
    entries.push_back(Entry{target, std::move(action)});
    // The first entry of the automatic group can make canUndo true; later ones change nothing a
    // menu shows. Three registrations in one event emit changed() here once.
    if (_openGroups.size() == 1 && entries.size() == 1)
        notify = true;
    if (notify)
        emit changed();
}

void UndoManager::beginUndoGrouping()
{
    _openGroups.emplace_back();
}

void UndoManager::endUndoGrouping()
{
    if (_openGroups.empty()) {
        logFailure(QStringLiteral("UndoManager: endUndoGrouping without an open group"));
        return;
    }
    // A lone top-level group may be closed by hand only if beginUndoGrouping opened it. Closing
    // the group that _perform collects into would leave later registrations of the same step
    // without it.
    if (_openGroups.size() == 1 && (_openGroups.front().automatic || _isUndoing || _isRedoing)) {
        // The automatic group and the step being undone or redone close themselves.
        logFailure(QStringLiteral("UndoManager: endUndoGrouping without a matching beginUndoGrouping"));
        return;
    }
    if (_openGroups.size() > 1) {
        Group inner = std::move(_openGroups.back());
        _openGroups.pop_back();
        auto& outer = _openGroups.back().entries;
        // Appending keeps the order of registration: an outer group holding A and an inner one
        // holding B, C become A, B, C, which later undo as C, B, A.
        outer.insert(outer.end(), std::make_move_iterator(inner.entries.begin()),
                     std::make_move_iterator(inner.entries.end()));
        // An automatic group kept open by this one now closes at the end of the pass.
        if (_openGroups.size() == 1 && _openGroups.front().automatic)
            _scheduleEventGroupClose();
        return;
    }
    _closeTopLevelGroup();
}

void UndoManager::setGroupsByEvent(bool groupsByEvent)
{
    // An automatic group that is already open is not affected; it still closes on its schedule.
    _groupsByEvent = groupsByEvent;
}

void UndoManager::_scheduleEventGroupClose()
{
    // Inside an event: the step ends when the handling of that event returns, before Qt
    // delivers whatever else it has queued meanwhile.
    Application* app = Application::instance();
    if (app && app->isDeliveringEvent() && QThread::currentThread() == app->thread()) {
        const int level = app->deliveryLoopLevel();
        // The lowest level wins, so the group never outlives the outermost event that contributed
        // to it: with 2 waiting and a request at level 1, it waits for 1.
        _closeLoopLevel = _closeLoopLevel < 0 ? level : std::min(_closeLoopLevel, level);
        return;
    }
    // One queued call is enough, since it closes whichever automatic group is open when it runs.
    if (_closeQueued)
        return;
    _closeQueued = true;
    // Outside any event: the next pass of the event loop ends the step.
    QMetaObject::invokeMethod(this, [this] {
        _closeQueued = false;
        _eventPassEnded();
    }, Qt::QueuedConnection);
}

// With _closeLoopLevel at 1, the end of an event at level 2 leaves the group open; with it at 2, a
// report for level 1 closes the group.
void UndoManager::_outermostEventDelivered(int loopLevel)
{
    // A group waiting for a nested loop's event also ends when the event around that loop does.
    if (_closeLoopLevel < 0 || _closeLoopLevel < loopLevel)
        return;
    _closeLoopLevel = -1;
    _eventPassEnded();
}

// Both the signal and the queued call end here, possibly after undo() has already closed the group
// they were meant for, so the state is checked afresh and a stale call does nothing.
void UndoManager::_eventPassEnded()
{
    // With explicit groups still open the step goes on; their endUndoGrouping schedules again.
    if (_openGroups.size() == 1 && _openGroups.front().automatic && !_isUndoing && !_isRedoing)
        _closeTopLevelGroup();
}

// Takes only the front group and discards any others, so callers must have merged or ruled out
// nested groups first.
void UndoManager::_closeTopLevelGroup()
{
    Group step = std::move(_openGroups.front());
    _openGroups.clear();
    _closeLoopLevel = -1;
    // A group in which nothing was registered, or whose entries were all removed, leaves no step
    // and emits no signal.
    if (step.entries.empty())
        return;
    step.automatic = false;
    // Only an undo fills the redo stack; ordinary edits and the actions of a redo both go to the
    // undo stack.
    auto& stack = _isUndoing ? _redoStack : _undoStack;
    stack.push_back(std::move(step));
    _trim(stack);
    emit didCloseUndoGroup();
    if (!_isUndoing && !_isRedoing)
        emit changed();
}

void UndoManager::_trim(std::deque<Group>& stack)
{
    if (_levelsOfUndo <= 0)
        return;
    // With a limit of 3 and five steps, the two oldest at the front are dropped.
    while (stack.size() > std::size_t(_levelsOfUndo))
        stack.pop_front();
}

void UndoManager::undo()
{
    const StateChange announced(*this);
    _perform(Direction::Undo);
}

void UndoManager::redo()
{
    const StateChange announced(*this);
    _perform(Direction::Redo);
}

void UndoManager::undoNestedGroup()
{
    const StateChange announced(*this);
    _perform(Direction::Undo);
}

void UndoManager::_perform(Direction direction)
{
    const bool undoing = direction == Direction::Undo;
    if (_isUndoing || _isRedoing) {
        logFailure(undoing ? QStringLiteral("UndoManager: undo requested while undoing or redoing")
                           : QStringLiteral("UndoManager: redo requested while undoing or redoing"));
        return;
    }
    // Changes still in the automatic group are the newest step, so they are closed onto the undo
    // stack before a step is chosen.
    if (!_openGroups.empty()) {
        if (_openGroups.size() == 1 && _openGroups.front().automatic) {
            _closeTopLevelGroup();
        } else {
            logFailure(undoing ? QStringLiteral("UndoManager: undo requested inside an open undo group")
                               : QStringLiteral("UndoManager: redo requested inside an open undo group"));
            return;
        }
    }
    auto& stack = undoing ? _undoStack : _redoStack;
    if (stack.empty())
        return;
    // The step is moved out before any signal or action runs, so changes to the stacks meanwhile
    // cannot invalidate it.
    Group step = std::move(stack.back());
    stack.pop_back();

    if (undoing)
        emit willUndo();
    else
        emit willRedo();
    (undoing ? _isUndoing : _isRedoing) = true;
    // What the actions register forms the opposite step; it inherits this step's name.
    Group opposite;
    // Set before the actions run, so that a setActionName call from one of them replaces it.
    opposite.actionName = step.actionName;
    _openGroups.push_back(std::move(opposite));

    // Lets the removal methods reach this local step, which is on neither stack now. It must be
    // reset before the step goes out of scope.
    _performing = &step.entries;
    for (std::size_t i = step.entries.size(); i-- > 0;) {
        // Moved out first: the action may remove its own target's actions while it runs.
        Action action = std::move(step.entries[i].action);
        // A moved-from std::function has an unspecified state, so the slot is emptied explicitly.
        step.entries[i].action = nullptr;
        if (action)
            action();
    }
    _performing = nullptr;

    if (_openGroups.size() > 1) {
        logFailure(QStringLiteral("UndoManager: an undo action left %1 group(s) open")
                       .arg(_openGroups.size() - 1));
        // Merges from the innermost outward, as endUndoGrouping would, so the registrations of the
        // unclosed groups stay in the opposite step.
        while (_openGroups.size() > 1) {
            Group inner = std::move(_openGroups.back());
            _openGroups.pop_back();
            auto& outer = _openGroups.back().entries;
            outer.insert(outer.end(), std::make_move_iterator(inner.entries.begin()),
                         std::make_move_iterator(inner.entries.end()));
        }
    }
    // Must come before the flag is reset: with _isUndoing already false, the redo step would land
    // on the undo stack. If the actions registered nothing, no opposite step appears.
    _closeTopLevelGroup();
    (undoing ? _isUndoing : _isRedoing) = false;
    if (undoing)
        emit didUndo();
    else
        emit didRedo();
    emit changed();
}

bool UndoManager::canUndo() const
{
    if (!_undoStack.empty())
        return true;
    // Pending entries in the automatic group count, because undo() closes that group first and
    // then undoes it.
    return _openGroups.size() == 1 && _openGroups.front().automatic
        && !_openGroups.front().entries.empty();
}

bool UndoManager::canRedo() const
{
    return !_redoStack.empty();
}

void UndoManager::setActionName(const QString& actionName)
{
    // Names go to the top-level group even from inside nested ones, because inner groups lose
    // their identity when they merge.
    if (!_openGroups.empty())
        _openGroups.front().actionName = actionName;
    else if (!_undoStack.empty())
        _undoStack.back().actionName = actionName;
    else
        return;
    emit changed();
}

QString UndoManager::undoActionName() const
{
    // The same condition as in canUndo, so the name belongs to the step that undo() would take
    // next.
    if (_openGroups.size() == 1 && _openGroups.front().automatic
        && !_openGroups.front().entries.empty())
        return _openGroups.front().actionName;
    return _undoStack.empty() ? QString() : _undoStack.back().actionName;
}

QString UndoManager::redoActionName() const
{
    return _redoStack.empty() ? QString() : _redoStack.back().actionName;
}

QString UndoManager::undoMenuItemTitle() const
{
    const QString name = undoActionName();
    return name.isEmpty() ? tr("Undo") : tr("Undo %1").arg(name);
}

QString UndoManager::redoMenuItemTitle() const
{
    const QString name = redoActionName();
    return name.isEmpty() ? tr("Redo") : tr("Redo %1").arg(name);
}

void UndoManager::disableUndoRegistration()
{
    // This also silences actions run by _perform: an undo with registration disabled throughout
    // produces no redo step.
    ++_disableCount;
}

void UndoManager::enableUndoRegistration()
{
    if (_disableCount == 0) {
        logFailure(QStringLiteral("UndoManager: enableUndoRegistration without a matching disable"));
        return;
    }
    --_disableCount;
}

void UndoManager::removeAllActions()
{
    const StateChange announced(*this);
    _undoStack.clear();
    _redoStack.clear();
    // The groups themselves stay open, so that the endUndoGrouping calls still to come find their
    // match.
    for (auto& group : _openGroups)
        group.entries.clear();
    // The slots are emptied, not erased, because the loop in _perform is still indexing this
    // vector.
    if (_performing) {
        for (auto& entry : *_performing)
            entry.action = nullptr;
    }
    emit changed();
}

void UndoManager::_removeTarget(std::vector<Entry>& entries, const void* target, bool keepSlots)
{
    // keepSlots is for the step being performed, where erasing would shift the entries under the
    // running loop.
    if (keepSlots) {
        for (auto& entry : entries) {
            if (entry.target == target)
                entry.action = nullptr;
        }
    } else {
        std::erase_if(entries, [target](const Entry& e) { return e.target == target; });
    }
}

void UndoManager::removeAllActionsWithTarget(const void* target)
{
    const StateChange announced(*this);
    for (auto* stack : {&_undoStack, &_redoStack}) {
        for (auto& group : *stack)
            _removeTarget(group.entries, target, false);
        // A step without entries would make canUndo or canRedo true although undoing or redoing it
        // does nothing.
        std::erase_if(*stack, [](const Group& g) { return g.entries.empty(); });
    }
    for (auto& group : _openGroups)
        _removeTarget(group.entries, target, false);
    if (_performing)
        _removeTarget(*_performing, target, true);
    emit changed();
}

void UndoManager::setLevelsOfUndo(int levels)
{
    // Negative limits become 0, which _trim takes as unlimited. A lower limit applies to the
    // existing steps at once.
    _levelsOfUndo = std::max(0, levels);
    _trim(_undoStack);
    _trim(_redoStack);
    emit changed();
}
