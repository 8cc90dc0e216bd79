#include "Foundation/ArrayController+DWAdditions.h"

#include <QItemSelectionModel>

#include <algorithm>

namespace {

// Selected rows as indexes of column 0, whether whole rows or single cells are selected.
QModelIndexList selectedRows(const QItemSelectionModel& selection)
{
    QModelIndexList rows;
    for (const QModelIndex& index : selection.selectedIndexes()) {
        const QModelIndex row = index.siblingAtColumn(0);
        if (!rows.contains(row))
            rows.append(row);
    }
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) {
        return a.parent() == b.parent() ? a.row() < b.row() : a.parent() < b.parent();
    });
    return rows;
}

} // namespace

void removeAllSelectedObjects(QItemSelectionModel& selection)
{
    QAbstractItemModel* model = selection.model();
    if (!model)
        return;
    const QModelIndexList rows = selectedRows(selection);
    selection.clearSelection();
    // From the last row up, so the rows still to remove keep their numbers.
    QList<QPersistentModelIndex> persistent(rows.begin(), rows.end());
    for (auto row = persistent.rbegin(); row != persistent.rend(); ++row) {
        if (row->isValid())
            model->removeRow(row->row(), row->parent());
    }
}

void setSelectedObject(QItemSelectionModel& selection, const QModelIndex& object)
{
    if (!object.isValid()) {
        selection.clearSelection();
        return;
    }
    selection.select(object, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    selection.setCurrentIndex(object, QItemSelectionModel::NoUpdate);
}

QModelIndex selectedObject(const QItemSelectionModel& selection)
{
    const QModelIndexList rows = selectedRows(selection);
    return rows.isEmpty() ? QModelIndex() : rows.first();
}
