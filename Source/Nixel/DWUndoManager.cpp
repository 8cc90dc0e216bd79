#include "Nixel/DWUndoManager.h"

using namespace Qt::StringLiterals;

const QString DWUndoManager::kCanUndoKey = u"canUndo"_s;
const QString DWUndoManager::kCanRedoKey = u"canRedo"_s;

DWUndoManager::DWUndoManager(QObject* parent) : UndoManager(parent)
{
}

DWUndoManager::~DWUndoManager() = default;

void DWUndoManager::willChangeUndoState()
{
    emit willChangeValueForKey(kCanUndoKey);
    emit willChangeValueForKey(kCanRedoKey);
}

void DWUndoManager::didChangeUndoState()
{
    emit didChangeValueForKey(kCanUndoKey);
    emit didChangeValueForKey(kCanRedoKey);
}
