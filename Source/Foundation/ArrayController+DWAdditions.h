// Selection helpers for lists shown through a selection model: the rows of the model are the
// content, the selected rows the selection.
#pragma once

#include <QModelIndex>

class QItemSelectionModel;

// Removes every selected row from the model.
void removeAllSelectedObjects(QItemSelectionModel& selection);

// Makes the selection exactly that row (the whole row), or empty for an invalid index.
void setSelectedObject(QItemSelectionModel& selection, const QModelIndex& object);

// The first selected row (in the order of the content), or an invalid index.
QModelIndex selectedObject(const QItemSelectionModel& selection);
