/*
 * Keeps a column of palettes in step with two selection models. loadPalettes() builds the palettes
 * hidden; after that a change in either selection runs one pass that picks the element or sheet
 * selection, asks the palettes whether they apply, hands the objects to the shared SelectionSource
 * and stacks the applicable views downwards. The pass switches bindings off before the source
 * changes and on after it. clean() ends this for good through _cleaned, which selectionChanged()
 * tests first.
 */
#include "Palettes/PaletteManager.h"

#include "Palettes/PaletteController.h"
#include "Palettes/SelectionSource.h"
#include "Documents/ComicDocument.h"
#include "Documents/ObjectListModel.h"

#include <QItemSelectionModel>
#include <QWidget>

#include <algorithm>

PaletteManager::PaletteManager(QWidget* containerView, ComicDocument* comicDoc)
    : _containerView(containerView), _arrayController(new SelectionSource(this)), _comicDoc(comicDoc)
{
    // Without a document there are no models to follow, and selectionChanged() then works with an
    // empty selection.
    if (comicDoc) {
        _arrayController->setUndoManager(comicDoc->undoManager());
        _observe(comicDoc->elementsController(), comicDoc->sheetsController());
    }
}

PaletteManager::PaletteManager(QWidget* containerView, QItemSelectionModel* elementsController,
                               QItemSelectionModel* sheetsController)
    : _containerView(containerView), _arrayController(new SelectionSource(this))
{
    _observe(elementsController, sheetsController);
}

PaletteManager::~PaletteManager()
{
    // Inside a destructor the virtual call runs this class's clean(), not an override. After an
    // earlier clean() it does nothing.
    clean();
    // The palettes are children of this object, deleted only by QObject's destructor after this
    // body, so the stored pointers can still be used here.
    _cleanPalettes();
}

void PaletteManager::_observe(QItemSelectionModel* elementsController, QItemSelectionModel* sheetsController)
{
    _elementsController = elementsController;
    _sheetsController = sheetsController;
    for (QItemSelectionModel* controller : {elementsController, sheetsController})
        if (controller)
            connect(controller, &QItemSelectionModel::selectionChanged, this, &PaletteManager::selectionChanged);
}

PaletteManager::PaletteFactory PaletteManager::paletteControllerFactory() const
{
    return nullptr;
}

QString PaletteManager::paletteNameOfType(const QString&) const
{
    return QString();
}

QStringList PaletteManager::orderedPaletteNames() const
{
    return {};
}

void PaletteManager::loadPalettes(const QStringList& names)
{
    const PaletteFactory factory = paletteControllerFactory();
    for (const QString& name : names) {
        // The lookup inserts the name even without a factory, so palettesByName() has an entry,
        // perhaps empty, for it. Loading a name again appends to its list.
        std::vector<PaletteController*>& palettes = _palettesByName[name];
        if (!factory)
            continue;
        for (const QString& type : _typesByPaletteName.value(name)) {
            PaletteController* palette = factory(name, type, this);
            if (!palette)
                continue;
            palette->setParent(this);
            palette->load();
            if (QWidget* view = palette->view())
                view->hide();
            // Hidden until a selection shows it: its controls watch nothing meanwhile.
            palette->setBindingsActive(false);
            palettes.push_back(palette);
        }
    }
}

std::vector<Object*> PaletteManager::_selectedObjectsOf(QItemSelectionModel* controller)
{
    std::vector<Object*> objects;
    if (!controller)
        return objects;
    // A model that is no ObjectListModel counts as an empty selection.
    auto* list = qobject_cast<ObjectListModel*>(controller->model());
    if (!list)
        return objects;
    QModelIndexList rows = controller->selectedRows();
    // Selected rows come in no promised order; sorting gives list order, so rows picked as 4, 1
    // are handed on as 1, 4.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    objects.reserve(std::size_t(rows.size()));
    for (const QModelIndex& row : rows)
        if (Object* object = list->objectAt(row.row()))
            objects.push_back(object);
    return objects;
}

bool PaletteManager::elementsMode() const
{
    // Elements win when both models have a selection.
    if (_elementsController && _elementsController->hasSelection())
        return true;
    return !(_sheetsController && _sheetsController->hasSelection());
}

void PaletteManager::selectionChanged()
{
    if (_cleaned)
        return;
    const std::vector<Object*> selected = _selectedObjectsOf(elementsMode() ? _elementsController : _sheetsController);
    // Palettes that will not show stop watching before the new objects are observed, so that
    // a large selection is observed only for the keys the shown palettes show.
    std::vector<std::pair<PaletteController*, bool>> shown;
    for (const QString& name : orderedPaletteNames())
        for (PaletteController* palette : _palettesByName.value(name))
            if (palette->view()) {
                // The palette must judge by the argument, since the source still holds the former
                // objects here. The answer is kept so that it is asked once per pass.
                shown.emplace_back(palette, palette->shouldShowPaletteForObjects(selected));
                if (!shown.back().second)
                    palette->setBindingsActive(false);
            }
    _arrayController->setObjects(selected);

    // With a header of 30 and two shown palettes of 100 and 50, y goes 30, 130, 180 and the
    // container becomes 180 high.
    float y = managerViewHeight();
    for (const auto& [palette, show] : shown) {
        if (show)
            y = addPalette(palette, y, _containerView);
        else
            palette->view()->hide();
    }
    if (_containerView)
        _containerView->resize(_containerView->width(), int(y));
    emit contentChanged();
}

float PaletteManager::addPalette(PaletteController* palette, float y, QWidget* view)
{
    QWidget* paletteView = palette ? palette->view() : nullptr;
    if (!paletteView)
        return y;
    // A palette hangs 10 points left of the column's edge.
    if (view && paletteView->parentWidget() != view)
        paletteView->setParent(view);
    paletteView->move(-10, int(y));
    // Setting a new parent hides a widget, so showing it has to come after.
    paletteView->show();
    palette->setBindingsActive(true);
    return y + palette->height();
}

std::vector<Object*> PaletteManager::selectedObjects() const
{
    return _arrayController->objects();
}

std::vector<Object*> PaletteManager::styledObjects() const
{
    return _arrayController->objects();
}

float PaletteManager::managerViewHeight() const
{
    return _managerView ? float(_managerView->height()) : 0.0f;
}

void PaletteManager::objectChanged(Object*)
{
}

void PaletteManager::setComicDoc(ComicDocument* comicDoc)
{
    // The selection models stay those given at construction; only the document and its undo
    // manager change.
    _comicDoc = comicDoc;
    _arrayController->setUndoManager(comicDoc ? comicDoc->undoManager() : nullptr);
}

std::vector<PaletteController*> PaletteManager::_allPalettes() const
{
    std::vector<PaletteController*> all;
    // Palettes loaded under a name that orderedPaletteNames() leaves out are not in this list.
    for (const QString& name : orderedPaletteNames())
        for (PaletteController* palette : _palettesByName.value(name))
            all.push_back(palette);
    return all;
}

void PaletteManager::_cleanPalettes()
{
    // Walks the hash itself, so palettes outside the stacking order are cleaned too, in no
    // particular order.
    for (auto it = _palettesByName.begin(); it != _palettesByName.end(); ++it)
        for (PaletteController* palette : *it)
            palette->clean();
}

void PaletteManager::clean()
{
    if (_cleaned)
        return;
    // Set before the source is emptied, so that a selection change arriving during the steps below
    // cannot refill it.
    _cleaned = true;
    _arrayController->setObjects({});
    _arrayController->setUndoManager(nullptr);
    for (QItemSelectionModel* controller : {_elementsController.data(), _sheetsController.data()})
        if (controller)
            disconnect(controller, nullptr, this, nullptr);
    _elementsController = nullptr;
    _sheetsController = nullptr;
    _comicDoc = nullptr;
}
