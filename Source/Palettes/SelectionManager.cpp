/*
 * Builds the selection column and ties it to the window around it. Both constructors end in
 * _setUp, which makes the header, fills the table of class names for each palette, loads the
 * palettes and takes over as delegate of the enclosing split view. From then on paletteNameOfType
 * finds a class's palette through that table, while requests to select or deselect go to the
 * document or to the selection models. clean() takes the column down in a fixed order, and
 * _cleaned makes later requests and a second clean() do nothing.
 */
#include "Palettes/SelectionManager.h"

#include "Palettes/PaletteView.h"
#include "Palettes/SelectionPaletteController.h"
#include "Palettes/SelectionSource.h"
#include "Palettes/SelectionPaletteForms.h"
#include "Documents/ObjectListModel.h"
#include "Kit/View+DWFullscreen.h"
#include "Model/Balloon.h"
#include "Model/Caption.h"
#include "Model/GroupElement.h"
#include "Model/Image.h"
#include "Model/Lettering.h"
#include "Model/Panel.h"
#include "Model/Sheet.h"
#include "Platform/Core/Bundle.h"

#include <QEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>

using namespace Qt::StringLiterals;

const QString SelectionPaletteNone = u"SelectionPaletteNone"_s;
const QString SelectionPaletteMultiple = u"SelectionPaletteMultiple"_s;
const QString SelectionPaletteMultiSheet = u"SelectionPaletteMultiSheet"_s;
const QString SelectionPaletteGroup = u"SelectionPaletteGroup"_s;
const QString SelectionPaletteElement = u"SelectionPaletteElement"_s;
const QString SelectionPaletteImage = u"SelectionPaletteImage"_s;
const QString SelectionPaletteSheet = u"SelectionPaletteSheet"_s;
const QString SelectionPaletteLettering = u"SelectionPaletteLettering"_s;

namespace {

constexpr int kHeaderHeight = 22;

QString className(const QMetaObject& meta)
{
    return QString::fromLatin1(meta.className());
}

// Keeps the column as wide as the view it sits in (the scroll view's viewport), and its header
// as wide as the column.
class ColumnWidthFollower : public QObject
{
public:
    // The follower belongs to the column and dies with it. It takes the column's parent once,
    // here, so the column has to sit in its scroll view before the manager is made; a later parent
    // would not be followed.
    ColumnWidthFollower(QWidget* column, QWidget* header) : QObject(column), _column(column), _header(header)
    {
        column->installEventFilter(this);
        if (QWidget* parent = column->parentWidget()) {
            parent->installEventFilter(this);
            column->resize(parent->width(), column->height());
        }
        header->resize(column->width(), header->height());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Resize || !_column)
            return false;
        // A resize of the parent sets the column's width, which sends the column its own resize
        // event and so reaches the header through the first branch. The answer is false
        // throughout, so the widgets still get their events.
        if (watched == _column) {
            if (_header)
                _header->resize(_column->width(), _header->height());
        } else {
            _column->resize(static_cast<QWidget*>(watched)->width(), _column->height());
        }
        return false;
    }

private:
    QPointer<QWidget> _column;
    QPointer<QWidget> _header;
};

}

SelectionManager::SelectionManager(QWidget* containerView, ComicDocument* comicDoc)
    : PaletteManager(containerView, comicDoc)
{
    // Called here and not from the base constructor, where calls to the overridden palette
    // functions would not yet reach this class.
    _setUp();
}

SelectionManager::SelectionManager(QWidget* containerView, QItemSelectionModel* elementsController,
                                   QItemSelectionModel* sheetsController, UndoManager* undoManager)
    : PaletteManager(containerView, elementsController, sheetsController)
{
    _arrayController->setUndoManager(undoManager);
    _setUp();
}

SelectionManager::~SelectionManager()
{
    clean();
}

void SelectionManager::_setUp()
{
    SelectionPaletteForms::registerForms();

    // The header of the column.
    auto* header = new QWidget(_containerView);
    header->setObjectName(u"selectionHeader"_s);
    header->resize(_containerView ? _containerView->width() : 240, kHeaderHeight);
    auto* title = new QLabel(LocalizedString(u"Selection"_s), header);
    title->setObjectName(u"selectionTitle"_s);
    title->setGeometry(8, 3, 200, kHeaderHeight - 6);
    header->move(0, 0);
    setManagerView(header);
    if (_containerView)
        new ColumnWidthFollower(_containerView, header);

    // Filled before the palettes are loaded, since paletteNameOfType searches it. Three palettes
    // share the type QString(), so a lookup of that type ends at the first in palette order,
    // SelectionPaletteNone; the other two cannot be reached that way.
    _typesByPaletteName = {
        {SelectionPaletteNone, {QString()}},
        {SelectionPaletteMultiple, {QString()}},
        {SelectionPaletteMultiSheet, {QString()}},
        {SelectionPaletteGroup, {className(GroupElement::staticMetaObject)}},
        {SelectionPaletteElement,
         {className(Balloon::staticMetaObject), className(Caption::staticMetaObject), className(Panel::staticMetaObject)}},
        {SelectionPaletteImage, {className(Image::staticMetaObject)}},
        {SelectionPaletteSheet, {className(Sheet::staticMetaObject)}},
        {SelectionPaletteLettering, {className(Lettering::staticMetaObject)}},
    };
    loadPalettes(orderedPaletteNames());

    if (auto* split = qobject_cast<PaneSplitView*>(_containerView ? enclosingSplitView(_containerView) : nullptr)) {
        _splitView = split;
        // Saved before it is replaced, since the split view handlers pass questions on to it and
        // clean() puts it back. It is a plain pointer, so the earlier delegate has to live until
        // then.
        _previousSplitDelegate = split->delegate();
        split->setDelegate(this);
    }
    selectionChanged();
}

namespace {

// The column in the window's pane: a scroll view holding the stacked palettes.
std::unique_ptr<WindowPaneController> makeColumn(ComicWindow&, QWidget* host, ComicDocument* document)
{
    if (!host)
        return nullptr;
    auto* scroll = new QScrollArea(host);
    scroll->setObjectName(u"selectionScrollView"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area leaves the column's size alone: ColumnWidthFollower keeps the width equal to
    // the viewport's, which is why no horizontal bar is needed.
    scroll->setWidgetResizable(false);
    auto* column = new PaletteView;
    column->setObjectName(u"selectionColumn"_s);
    scroll->setWidget(column);
    if (host->layout())
        host->layout()->addWidget(scroll);
    return std::make_unique<SelectionManager>(column, document);
}

}

void SelectionManager::registerPane()
{
    ComicWindow::registerPaneFactory(WindowPane::SelectionInspector, makeColumn);
}

void SelectionManager::unregisterPane()
{
    ComicWindow::unregisterPaneFactory(WindowPane::SelectionInspector);
}

PaletteManager::PaletteFactory SelectionManager::paletteControllerFactory() const
{
    return [](const QString& name, const QString& type, PaletteManager* manager) -> PaletteController* {
        return new SelectionPaletteController(name, type, manager);
    };
}

QString SelectionManager::paletteNameOfType(const QString& type) const
{
    // Compares exact class names, so a subclass that is not in the table finds no palette and
    // gives an empty name. Caption, for one, is found under SelectionPaletteElement.
    for (const QString& name : orderedPaletteNames())
        if (_typesByPaletteName.value(name).contains(type))
            return name;
    return QString();
}

QStringList SelectionManager::orderedPaletteNames() const
{
    return {SelectionPaletteNone,    SelectionPaletteMultiple, SelectionPaletteMultiSheet, SelectionPaletteGroup,
            SelectionPaletteElement, SelectionPaletteImage,    SelectionPaletteSheet,      SelectionPaletteLettering};
}

// ---- Alignment ----

void SelectionManager::setAlignOptions(int alignOptions)
{
    // Setting the same cell again sends no signal, so two sides that set each other come to rest.
    if (_alignOptions == alignOptions)
        return;
    _alignOptions = alignOptions;
    emit alignOptionsChanged(alignOptions);
}

int SelectionManager::horizontalAlignmentOptionForCell(int cell)
{
    // The centre is cell 0, so the columns do not follow from a division by three: the left one is
    // 1, 4, 6 and the right one 3, 5, 8. Cell 7 falls to the default here and gives 2 for the
    // vertical option, which is bottom centre.
    switch (cell) {
    case 1:
    case 4:
    case 6:
        return 3;
    case 3:
    case 5:
    case 8:
        return 5;
    default:
        return 4;
    }
}

int SelectionManager::verticalAlignmentOptionForCell(int cell)
{
    switch (cell) {
    case 1:
    case 2:
    case 3:
        return 0;
    case 6:
    case 7:
    case 8:
        return 2;
    default:
        return 1;
    }
}

int SelectionManager::horizontalAlignmentOption() const
{
    return horizontalAlignmentOptionForCell(_alignOptions);
}

int SelectionManager::verticalAlignmentOption() const
{
    return verticalAlignmentOptionForCell(_alignOptions);
}

// ---- Split view ----

int SelectionManager::constrainSplitPosition(const PaneSplitView& splitView, int proposed)
{
    // Divider positions count from the split view's own top.
    const int bottom = splitView.orientation() == Qt::Vertical ? splitView.height() : splitView.width();
    // In a height of 600, 501 jumps to 600 while 500 stays, as the comparison is strict. In a
    // height below 100, every position from 0 on goes to the bottom.
    return proposed > bottom - kCollapseDistance ? bottom : proposed;
}

// The split view keeps the divider between the two limits: a divider that collapses the column
// is held at the bottom by both.
int SelectionManager::constrainMinCoordinate(PaneSplitView& splitView, int proposed, int divider)
{
    const int position = constrainSplitPosition(splitView, proposed);
    if (position != proposed)
        return position;
    return _previousSplitDelegate ? _previousSplitDelegate->constrainMinCoordinate(splitView, proposed, divider) : 0;
}

int SelectionManager::constrainMaxCoordinate(PaneSplitView& splitView, int proposed, int divider)
{
    // In a height of 600, a proposal of 520 becomes 600 and lets the pane after the divider
    // collapse; one of 400 stays as it is and takes that permission back. The permission is
    // therefore set anew on each call.
    const int position = constrainSplitPosition(splitView, proposed);
    // The pane below may go down to nothing only when the divider collapses it.
    splitView.setCollapsible(divider + 1, position != proposed);
    return position;
}

bool SelectionManager::canCollapseSubview(PaneSplitView& splitView, QWidget* subview)
{
    return _previousSplitDelegate ? _previousSplitDelegate->canCollapseSubview(splitView, subview) : true;
}

void SelectionManager::resizeSubviews(PaneSplitView& splitView, const QList<int>& oldSizes, int oldExtent)
{
    if (_previousSplitDelegate)
        _previousSplitDelegate->resizeSubviews(splitView, oldSizes, oldExtent);
}

// ---- Palettes ----

void SelectionManager::selectOnlyObject(Object* object)
{
    if (!object || _cleaned)
        return;
    auto* element = qobject_cast<Element*>(object);
    // A Sheet is an Element too, so the cast alone cannot tell them apart; isSheet() decides which
    // path and which selection model the object gets.
    const bool isElement = element && !element->isSheet();
    if (isElement && _comicDoc) {
        _comicDoc->_changeFromState(_comicDoc->_currentState(), 1, element);
        return;
    }
    if (!isElement && _comicDoc) {
        _comicDoc->selectSheet(static_cast<Sheet*>(element));
        return;
    }
    QItemSelectionModel* controller = isElement ? elementsController() : sheetsController();
    auto* list = controller ? qobject_cast<ObjectListModel*>(controller->model()) : nullptr;
    // Without a document the object is looked up in the model; one that is not listed gives -1 and
    // leaves the selection as it was.
    const int row = list ? list->indexOf(object) : -1;
    if (row >= 0)
        controller->select(list->index(row), QItemSelectionModel::ClearAndSelect);
}

void SelectionManager::deselectObject(Object* object)
{
    if (!object || _cleaned)
        return;
    auto* element = qobject_cast<Element*>(object);
    const bool isElement = element && !element->isSheet();
    if (isElement && _comicDoc) {
        _comicDoc->_changeFromState(_comicDoc->_currentState(), 4, element);
        return;
    }
    // Sheets come here even with a document, unlike in selectOnlyObject: their row is taken out of
    // the sheets' selection model directly, and other selected rows stay selected.
    QItemSelectionModel* controller = isElement ? elementsController() : sheetsController();
    auto* list = controller ? qobject_cast<ObjectListModel*>(controller->model()) : nullptr;
    const int row = list ? list->indexOf(object) : -1;
    if (row >= 0)
        controller->select(list->index(row), QItemSelectionModel::Deselect);
}

PaletteController* SelectionManager::_paletteControllerForView(QWidget* view) const
{
    if (!view)
        return nullptr;
    for (const QString& name : orderedPaletteNames())
        for (PaletteController* palette : _palettesByName.value(name)) {
            QWidget* form = palette->view();
            // The view may also lie around the form: given the whole column, each form inside it
            // fits, and the first in palette order is returned. A palette without a form is passed
            // over.
            if (form && (form == view || form->isAncestorOf(view) || view->isAncestorOf(form)))
                return palette;
        }
    return nullptr;
}

void SelectionManager::clean()
{
    if (_cleaned)
        return;
    // Set before anything is taken down, so that a call coming back during the teardown, to this
    // method or to the selection methods, returns at once.
    _cleaned = true;
    for (PaletteController* palette : _allPalettes())
        palette->clean();
    if (_managerView) {
        removeSubviewBindings(_managerView);
        delete _managerView.data();
    }
    // The earlier delegate returns only while the column still holds the place; a delegate set by
    // someone else since then is left there.
    if (_splitView && _splitView->delegate() == this)
        _splitView->setDelegate(_previousSplitDelegate);
    _splitView = nullptr;
    _previousSplitDelegate = nullptr;
    PaletteManager::clean();
}
