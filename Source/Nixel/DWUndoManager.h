// The undo manager of an image-editing document. Grouping is the platform manager's: one step
// per outermost event delivery, and the canvas brackets each press-drag-release in an explicit
// group, so a drag that registers on every move undoes as one step.
//
// What it adds: observers of "canUndo" and "canRedo" (the editing window's Undo and Redo
// buttons) are told before and after every registration, undo, redo, undoNestedGroup and
// removal of actions, also when neither value changes, so a control bound to them never misses
// a change made by a nested registration.
//
// Main thread only.
#pragma once

#include "Platform/Runtime/UndoManager.h"

#include <QString>

class DWUndoManager : public UndoManager
{
    Q_OBJECT
public:
    static const QString kCanUndoKey;   // "canUndo"
    static const QString kCanRedoKey;   // "canRedo"

    explicit DWUndoManager(QObject* parent = nullptr);
    ~DWUndoManager() override;

signals:
    // key is kCanUndoKey or kCanRedoKey; both are announced around each operation, will for
    // canUndo then canRedo before it, did for both in the same order after it.
    void willChangeValueForKey(const QString& key);
    void didChangeValueForKey(const QString& key);

protected:
    void willChangeUndoState() override;
    void didChangeUndoState() override;
};
