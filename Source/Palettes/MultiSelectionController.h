// The table of the palettes for several selected objects: one row per object, front-most
// first, with a box that deselects the row's object, its thumbnail, its name and a grip that
// restacks it by dragging. A row dropped between two rows moves its element directly in front
// of the element listed below the drop line (behind the last one when dropped below it), as
// one undo step; a drop onto a row, a drop of rows dragged from another table (another
// document's) and a drop of an element onto its own place change nothing.
//
// Main thread only.
#pragma once

#include "Kit/DWCollectionViews.h"
#include "Platform/Runtime/KeyValueObserving.h"

#include <QAbstractTableModel>
#include <QPointer>

class DWTableView;
class Element;
class Object;
class OrderedElementsArrayController;
class PaletteController;
class QLabel;

class MultiSelectionController : public QAbstractTableModel, public TableViewDragImageDelegate, public KeyValueObserver
{
    Q_OBJECT

public:
    // The pasteboard type of dragged rows.
    static const QString kRowIndexesPBoardType;  // "kRowIndexesPBoardType"
    enum Column { DeselectColumn, ThumbnailColumn, NameColumn, DragColumn, ColumnCount };
    // Where a drop lands: between rows (a move) or onto one (refused).
    enum class DropOperation { Above, On };
    static constexpr int kRowHeight = 28;
    static constexpr int kThumbnailSize = 24;

    // Fills the table from the palette's column, now and on every change of its selection;
    // makes itself the table's model. Neither is owned; summary (optional) tells how many
    // objects the table lists.
    MultiSelectionController(PaletteController* paletteController, DWTableView* tableView, QLabel* summary = nullptr);
    ~MultiSelectionController() override;

    OrderedElementsArrayController* arrayController() const { return _arrayController; }
    PaletteController* paletteController() const { return _paletteController; }
    DWTableView* tableView() const { return _tableView; }
    // "deselect", "thumbnail", "name", "drag".
    static QString columnIdentifier(int column);

    // Takes the column's objects again (only while the palette shows: a hidden table is
    // refilled when it shows again).
    void reloadData();

    // ---- The table's data source ----

    int numberOfRowsInTableView() const;
    // Answers false (and writes nothing) for no rows or rows outside the table.
    bool writeRowsWithIndexes(const QList<int>& rows, QMimeData* data) const;
    // Whether a drop of the data at the row position (0 above the first row, the row count
    // below the last) may land there.
    bool validateDrop(const QMimeData* data, int row, DropOperation operation) const;
    bool acceptDrop(const QMimeData* data, int row, DropOperation operation);
    // The object of the row leaves the document's selection.
    void deselectRow(int row);
    // The object of the row becomes the whole selection (a double click on the row).
    void selectOnlyRow(int row);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

    // The thumbnail of the first dragged row's object.
    QImage dragImageForRows(const QModelIndexList& rows, int column) override;

    // A container of listed elements restacked them (an undo, a command): the rows follow once
    // the pass is over.
    void observeValueForKeyPath(const QString& keyPath, Object* object, const ChangeRecord& change,
                                void* context) override;

private:
    // The dragged rows, when the data comes from this table; empty otherwise.
    QList<int> _rowsOfData(const QMimeData* data) const;
    // The place in its container the element of the dragged row would end at; -1 when the
    // drop cannot move it there (another container, nothing listed, an object that is no
    // element).
    qsizetype _targetIndex(int draggedRow, int dropRow) const;
    void _showCount();
    // Follows the containers of the listed elements (none after clean-up).
    void _observeContainers();
    void _rearrange();

    QPointer<PaletteController> _paletteController;
    QPointer<DWTableView> _tableView;
    QPointer<QLabel> _summary;
    OrderedElementsArrayController* _arrayController;
    std::vector<QPointer<Object>> _observedContainers;
    bool _rearrangePending = false;
};
