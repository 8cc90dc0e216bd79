/*
 * Presents the selected objects of a palette as a four-column table model and turns edits of the
 * table back into changes of the selection or of the stacking order. reloadData takes the objects
 * from the palette manager, the array controller puts them in order, and row numbers refer to that
 * order. The containers of the listed elements are observed, and a restacking there leads to one
 * queued _rearrange. A drag travels as encoded row numbers from mimeData to _rowsOfData;
 * validateDrop and acceptDrop both let _targetIndex translate the drop line into a place in the
 * container.
 */
#include "Palettes/MultiSelectionController.h"

#include "Palettes/OrderedElementsArrayController.h"
#include "Palettes/PaletteController.h"
#include "Palettes/SelectionManager.h"
#include "Palettes/SelectionSource.h"
#include "Model/Comic.h"
#include "Model/ElementContext.h"
#include "Model/Sheet.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Runtime/UndoManager.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QHeaderView>
#include <QLabel>
#include <QMetaObject>
#include <QMimeData>

using namespace Qt::StringLiterals;

const QString MultiSelectionController::kRowIndexesPBoardType = u"kRowIndexesPBoardType"_s;

namespace {

// What the table calls an object: its label, else its kind (panels and groups have no label of
// their own), a sheet by its page.
QString nameOf(Object* object)
{
    auto* element = qobject_cast<Element*>(object);
    if (!element)
        return object->objectName();
    if (auto* sheet = qobject_cast<Sheet*>(element)) {
        // A sheet is named by its left page alone; without one, or when that page is not found,
        // the word stands without a number.
        const unsigned page = sheet->leftPage() ? sheet->numberOfPage(sheet->leftPage().get()) : Comic::kPageNotFound;
        return page == Comic::kPageNotFound ? LocalizedString(u"Page"_s) : LocalizedString(u"Page %1"_s).arg(page);
    }
    const QString label = element->label();
    if (!label.isEmpty())
        return label;
    // The first kind that applies wins, so the order of the tests matters for an element that
    // answers yes to several.
    const QString kind = element->isPanel() ? u"Panel"_s
                         : element->isGroup() ? u"Group"_s
                         : element->isImage() ? u"Photo"_s
                                              : u"Element"_s;
    return LocalizedString(kind);
}

// What a drag writes: the process and the table it comes from, so that a drop can tell its own
// rows from another table's, then the rows.
QByteArray encodeRows(const void* table, const QList<int>& rows)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // The table's address is written as a plain number, to be compared and not followed. It
    // identifies a table just within one process, which is why the process id goes with it.
    // _rowsOfData must read the fields in this same order.
    stream << quint64(QCoreApplication::applicationPid()) << quint64(quintptr(table)) << rows;
    return bytes;
}

}

MultiSelectionController::MultiSelectionController(PaletteController* paletteController, DWTableView* tableView,
                                                   QLabel* summary)
    : _paletteController(paletteController), _tableView(tableView), _summary(summary),
      _arrayController(new OrderedElementsArrayController(this))
{
    if (_tableView) {
        // The model goes in before the columns are set up: widths and resize modes address header
        // sections, and those exist only once a model supplies the columns.
        _tableView->setModel(this);
        _tableView->setDragImageDelegate(this);
        _tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
        // One row at a time: validateDrop and acceptDrop act on the first dragged row alone.
        _tableView->setSelectionMode(QAbstractItemView::SingleSelection);
        _tableView->setDragDropMode(QAbstractItemView::DragDrop);
        _tableView->setDefaultDropAction(Qt::MoveAction);
        // In overwrite mode a table view aims drops at the cells themselves; without it the edges
        // of a row stand for the places between rows, the one kind of drop acceptDrop takes.
        _tableView->setDragDropOverwriteMode(false);
        _tableView->setDropIndicatorShown(true);
        _tableView->horizontalHeader()->hide();
        _tableView->verticalHeader()->hide();
        _tableView->verticalHeader()->setDefaultSectionSize(kRowHeight);
        // The style's own minimum could be wider than the narrow box and grip columns, so it is
        // lowered before their widths are set.
        _tableView->horizontalHeader()->setMinimumSectionSize(4);
        _tableView->setColumnWidth(DeselectColumn, 24);
        _tableView->setColumnWidth(ThumbnailColumn, kThumbnailSize + 8);
        _tableView->setColumnWidth(DragColumn, 24);
        _tableView->horizontalHeader()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
        _tableView->setIconSize(QSize(kThumbnailSize, kThumbnailSize));
        _tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The box column is left out, so a quick double click on a box does not also make its row
        // the whole selection.
        connect(_tableView, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
            if (index.column() != DeselectColumn)
                selectOnlyRow(index.row());
        });
    }
    if (PaletteManager* manager = paletteController ? paletteController->paletteManager() : nullptr)
        connect(manager, &PaletteManager::contentChanged, this, &MultiSelectionController::reloadData);
    reloadData();
}

MultiSelectionController::~MultiSelectionController()
{
    // Emptying the content first makes _observeContainers remove the old observers and register
    // none, so no container keeps a pointer to this object. The model is taken from the table only
    // if it is still this one.
    _arrayController->setContent({});
    _observeContainers();
    if (_tableView) {
        _tableView->setDragImageDelegate(nullptr);
        if (_tableView->model() == this)
            _tableView->setModel(nullptr);
    }
}

QString MultiSelectionController::columnIdentifier(int column)
{
    switch (column) {
    case DeselectColumn:
        return u"deselect"_s;
    case ThumbnailColumn:
        return u"thumbnail"_s;
    case NameColumn:
        return u"name"_s;
    case DragColumn:
        return u"drag"_s;
    default:
        return QString();
    }
}

void MultiSelectionController::reloadData()
{
    PaletteManager* manager = _paletteController ? _paletteController->paletteManager() : nullptr;
    QWidget* form = _paletteController ? _paletteController->view() : nullptr;
    // A missing manager, a missing form and a hidden form are treated alike: the table is emptied
    // and so no container stays observed.
    const bool shown = manager && form && !form->isHidden();
    // A rearrangement still queued from before is void now, since setContent arranges the new
    // objects anyway; the queued call finds the flag cleared and does nothing.
    _rearrangePending = false;
    beginResetModel();
    _arrayController->setContent(shown ? manager->selectedObjects() : std::vector<Object*>());
    endResetModel();
    _observeContainers();
    _showCount();
}

void MultiSelectionController::_observeContainers()
{
    static const QString elementsKey = u"elements"_s;
    // Containers are held by QPointer, so one destroyed in the meantime reads as null and is
    // passed over.
    for (const QPointer<Object>& container : _observedContainers)
        if (container)
            container->removeObserver(this, elementsKey);
    _observedContainers.clear();
    for (Object* object : _arrayController->arrangedObjects()) {
        auto* element = qobject_cast<Element*>(object);
        // An element that is its own context has no container to be restacked in. Elements sharing
        // a container lead to one registration, so a restacking is reported once and not per
        // listed row.
        Object* container = element && element->context() != element ? element->context() : nullptr;
        if (!container || std::any_of(_observedContainers.begin(), _observedContainers.end(),
                                      [container](const QPointer<Object>& known) { return known == container; }))
            continue;
        container->addObserver(this, elementsKey);
        _observedContainers.emplace_back(container);
    }
}

void MultiSelectionController::observeValueForKeyPath(const QString&, Object*, const ChangeRecord&, void*)
{
    if (_rearrangePending)
        return;
    // The first change of a pass queues the rearrangement and later ones return above, so moving
    // ten elements resets the table once. The queued call runs from the event loop, after the code
    // that is still changing the container has returned, and Qt drops it if this object is
    // destroyed first.
    _rearrangePending = true;
    QMetaObject::invokeMethod(this, [this] {
        if (_rearrangePending)
            _rearrange();
    }, Qt::QueuedConnection);
}

void MultiSelectionController::_rearrange()
{
    // Cleared here too, so that a direct call from acceptDrop also cancels the call its own move
    // has queued.
    _rearrangePending = false;
    beginResetModel();
    _arrayController->rearrangeObjects();
    endResetModel();
}

void MultiSelectionController::_showCount()
{
    if (!_summary)
        return;
    const int count = _arrayController->count();
    _summary->setText(count == 0 ? QString() : LocalizedString(u"%1 objects selected"_s).arg(count));
}

// ---- Rows ----

int MultiSelectionController::numberOfRowsInTableView() const
{
    return _arrayController->count();
}

int MultiSelectionController::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no rows below them.
    return parent.isValid() ? 0 : numberOfRowsInTableView();
}

int MultiSelectionController::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant MultiSelectionController::data(const QModelIndex& index, int role) const
{
    // A row outside the table, or one whose object has been destroyed since it was arranged, gives
    // null and shows blank cells.
    Object* object = _arrayController->objectAtRow(index.row());
    if (!object)
        return QVariant();
    auto* styled = qobject_cast<StyledObject*>(object);
    switch (index.column()) {
    case DeselectColumn:
        // The box stays on: unchecking it deselects the row's object.
        return role == Qt::CheckStateRole ? QVariant(Qt::Checked) : QVariant();
    case ThumbnailColumn:
        if (role == Qt::DecorationRole && styled) {
            // The picture is fitted into the square with its proportions kept: 200 by 100 becomes
            // 24 by 12.
            const QImage thumbnail = styled->thumbnail();
            // Sheets answer a one-pixel stand-in: no picture rather than a grey square.
            return thumbnail.width() < 4 || thumbnail.height() < 4 ? QVariant()
                                      : QVariant(thumbnail.scaled(kThumbnailSize, kThumbnailSize, Qt::KeepAspectRatio,
                                                                  Qt::SmoothTransformation));
        }
        return QVariant();
    case NameColumn:
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return nameOf(object);
        return QVariant();
    case DragColumn:
        if (role == Qt::DecorationRole) {
            static const QImage grip = applicationImageNamed(u"selection-reorder-drag"_s);
            return grip;
        }
        return QVariant();
    default:
        return QVariant();
    }
}

bool MultiSelectionController::setData(const QModelIndex& index, const QVariant&, int role)
{
    // The new value is not looked at: data shows the box as checked for every listed object, so an
    // edit can only mean unchecking. The row is not removed here; the table follows when the
    // manager announces changed content and reloadData runs.
    if (index.column() != DeselectColumn || role != Qt::CheckStateRole || !_arrayController->objectAtRow(index.row()))
        return false;
    deselectRow(index.row());
    return true;
}

Qt::ItemFlags MultiSelectionController::flags(const QModelIndex& index) const
{
    // Rows take no drops onto themselves: only the places between them do.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == DeselectColumn)
        flags |= Qt::ItemIsUserCheckable;
    if (_arrayController->elementAtRow(index.row()))
        flags |= Qt::ItemIsDragEnabled;
    return flags;
}

void MultiSelectionController::selectOnlyRow(int row)
{
    Object* object = _arrayController->objectAtRow(row);
    // Changing the selection takes a SelectionManager; with a manager of another kind, or none,
    // the call has no effect.
    if (auto* manager = _paletteController ? qobject_cast<SelectionManager*>(_paletteController->paletteManager()) : nullptr)
        manager->selectOnlyObject(object);
}

void MultiSelectionController::deselectRow(int row)
{
    Object* object = _arrayController->objectAtRow(row);
    if (auto* manager = _paletteController ? qobject_cast<SelectionManager*>(_paletteController->paletteManager()) : nullptr)
        manager->deselectObject(object);
}

// ---- Dragging ----

QStringList MultiSelectionController::mimeTypes() const
{
    return {kRowIndexesPBoardType};
}

bool MultiSelectionController::writeRowsWithIndexes(const QList<int>& rows, QMimeData* data) const
{
    if (rows.isEmpty() || !data)
        return false;
    // All or nothing: a single row without an element keeps the whole drag from being written.
    for (int row : rows)
        if (!_arrayController->elementAtRow(row))
            return false;
    data->setData(kRowIndexesPBoardType, encodeRows(this, rows));
    return true;
}

QMimeData* MultiSelectionController::mimeData(const QModelIndexList& indexes) const
{
    QList<int> rows;
    // The view passes one index per cell, so a selected row turns up once for each of its columns
    // and must be counted once.
    for (const QModelIndex& index : indexes)
        if (!rows.contains(index.row()))
            rows.append(index.row());
    // Sorted so that the first number is the topmost row, whatever order the indexes came in; the
    // drop methods read that one.
    std::sort(rows.begin(), rows.end());
    auto* data = new QMimeData;
    if (!writeRowsWithIndexes(rows, data)) {
        delete data;
        // A null result keeps the view from starting a drag. Otherwise the caller takes over the
        // returned object.
        return nullptr;
    }
    return data;
}

QImage MultiSelectionController::dragImageForRows(const QModelIndexList& rows, int)
{
    if (rows.isEmpty())
        return QImage();
    int first = rows.first().row();
    // The indexes come in no promised order, so the topmost row is searched for.
    for (const QModelIndex& index : rows)
        first = std::min(first, index.row());
    auto* styled = qobject_cast<StyledObject*>(_arrayController->objectAtRow(first));
    return styled ? styled->thumbnail() : QImage();
}

QList<int> MultiSelectionController::_rowsOfData(const QMimeData* data) const
{
    if (!data || !data->hasFormat(kRowIndexesPBoardType))
        return {};
    QByteArray bytes = data->data(kRowIndexesPBoardType);
    QDataStream stream(&bytes, QIODevice::ReadOnly);
    quint64 process = 0, table = 0;
    QList<int> rows;
    stream >> process >> table >> rows;
    // Truncated data shows in the stream's status. A matching address counts only together with
    // the matching process id, because another process may have a table at the same address.
    if (stream.status() != QDataStream::Ok || process != quint64(QCoreApplication::applicationPid())
        || table != quint64(quintptr(this)))
        return {};
    // Rows can have changed since the drag began, so they are checked again; one that no longer
    // names an element voids the whole list.
    for (int row : rows)
        if (!_arrayController->elementAtRow(row))
            return {};
    return rows;
}

qsizetype MultiSelectionController::_targetIndex(int draggedRow, int dropRow) const
{
    Element* element = _arrayController->elementAtRow(draggedRow);
    ElementContext* context = element ? element->context() : nullptr;
    const int count = _arrayController->count();
    // The drop row is a gap and not a row, so count itself is valid: it lies below the last row.
    if (!context || context == element || dropRow < 0 || dropRow > count)
        return -1;
    const qsizetype current = context->indexOfElement(element);
    // Dropped on its own upper or lower edge: it stays.
    if (dropRow == draggedRow || dropRow == draggedRow + 1)
        return current;
    // In front of the element listed just below the drop line, or behind the last one.
    const bool behindLast = dropRow == count;
    Element* target = _arrayController->elementAtRow(behindLast ? count - 1 : dropRow);
    // The move restacks within one container, so a neighbour from another container gives no
    // place.
    if (!target || target->context() != context)
        return -1;
    // Higher indexes lie further in front, the reverse of the rows. Take A, B, C, D at 0 to 3,
    // listed as D, C, B, A. Dragging D to gap 2 targets B at 1 and gives 2: A, B, D, C. Dragging A
    // to gap 1 targets C at 2, which drops to 1 once A is out, and gives 2: B, C, A, D. Dragging D
    // to gap 4 targets A and gives 0.
    qsizetype index = context->indexOfElement(target);
    if (index < 0 || current < 0)
        return -1;
    // Taking the element out first moves those in front of it one place back.
    if (current < index)
        --index;
    return behindLast ? index : index + 1;
}

bool MultiSelectionController::validateDrop(const QMimeData* data, int row, DropOperation operation) const
{
    if (operation != DropOperation::Above)
        return false;
    const QList<int> rows = _rowsOfData(data);
    return !rows.isEmpty() && _targetIndex(rows.first(), row) >= 0;
}

bool MultiSelectionController::acceptDrop(const QMimeData* data, int row, DropOperation operation)
{
    // Checking again here also guarantees what follows: the row list is not empty, and a target of
    // 0 or more exists only for an element with a container.
    if (!validateDrop(data, row, operation))
        return false;
    const int dragged = _rowsOfData(data).first();
    Element* element = _arrayController->elementAtRow(dragged);
    ElementContext* context = element->context();
    const qsizetype to = _targetIndex(dragged, row);
    // A drop onto its own place is accepted but moves nothing and leaves no empty undo group.
    if (to != context->indexOfElement(element)) {
        UndoManager* undo = _paletteController && _paletteController->arrayController()
                                ? _paletteController->arrayController()->undoManager()
                                : nullptr;
        if (undo)
            undo->beginUndoGrouping();
        context->moveElement(element, to);
        if (undo)
            undo->endUndoGrouping();
    }
    // Shows the new order at once instead of waiting for the queued rearrangement.
    _rearrange();
    return true;
}

bool MultiSelectionController::canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                                               const QModelIndex& parent) const
{
    if (action != Qt::MoveAction)
        return false;
    if (parent.isValid())
        return validateDrop(data, parent.row(), DropOperation::On);
    // Qt reports a drop on the empty area below the rows as row -1 without a parent; it counts as
    // the gap below the last row. dropMimeData must translate positions in the same way, or the
    // drop would land elsewhere than the indicator promised.
    return validateDrop(data, row < 0 ? numberOfRowsInTableView() : row, DropOperation::Above);
}

bool MultiSelectionController::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                                            const QModelIndex& parent)
{
    if (action != Qt::MoveAction)
        return false;
    if (parent.isValid())
        return acceptDrop(data, parent.row(), DropOperation::On);
    return acceptDrop(data, row < 0 ? numberOfRowsInTableView() : row, DropOperation::Above);
}
