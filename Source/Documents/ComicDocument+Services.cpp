// Redraw requests of the model and the styles, the document's observation callback (page
// settings, zoom, locks), linking the comic with the window's views, the warnings table, and
// the window pieces' defaults.
#include "Documents/ComicDocument.h"

#include "Canvas/ComicView.h"
#include "Canvas/Editor.h"
#include "Documents/AppController.h"
#include "Documents/ObjectListModel.h"
#include "Foundation/DWSound.h"
#include "Foundation/DrawingContext.h"
#include "Model/Comic.h"
#include "Model/Element.h"
#include "Model/EditorServices.h"
#include "Model/Sheet.h"
#include "Model/ViewSettings.h"
#include "Platform/Threads/DelayedPerform.h"
#include "Styles/StyleDef.h"

#include <QThread>

using namespace Qt::StringLiterals;

namespace {

// Ties the document to its comic, canvas, page strip and editors, and turns model changes into
// redraws, sounds and delayed renders. Connecting a comic fills the list models, registers the
// observers and hands elements and sheets to the views; disconnecting reverses the observers and
// the views while _comic still names that comic. Observed changes arrive in
// observeValueForKeyPath, which sorts them into page settings, locks and zoom. _observedComic and
// _lockObserved record what was registered, so that removal matches it. Editor calls pass through
// EditorLink, and the warnings are copied into a table model on request.
const QString kLockedKey = u"locked"_s;
const QString kPageSettingsKeyPath = u"pageSettings"_s;
const QString kScaleKeyPath = u"viewSettings.scale"_s;
const QString kZoomChangedAction = u"zoomChanged"_s;
// Seconds of rest before elements render for a new zoom. Each further step up restarts the wait,
// so steps at 0, 1 and 2 seconds lead to one render at 5.
constexpr double kZoomRenderDelay = 3.0;

}

// ---- Editor link: properties any editor may declare ----

// ---- Editor link: the canvas's editors ----

void EditorLink::setEditingState(EditorServices& editor, int state)
{
    if (auto* e = dynamic_cast<Editor*>(&editor))
        e->setEditingState(state);
}

int EditorLink::editingState(EditorServices& editor)
{
    return editor.editingState();
}

void EditorLink::editorWillBeReplaced(EditorServices& editor)
{
    if (auto* e = dynamic_cast<Editor*>(&editor))
        e->editorWillBeReplaced();
}

void EditorLink::comicWillRemoveElement(EditorServices& editor)
{
    if (auto* e = dynamic_cast<Editor*>(&editor)) {
        // The editor goes idle while it still has its view, and only then loses it.
        e->setEditingState(Editor::kIdle);
        e->setView(nullptr);
    }
}

Rect EditorLink::canvasBounds(EditorServices& editor)
{
    if (const auto* e = dynamic_cast<const Editor*>(&editor))
        return e->boundsOfRectFromEditor(e->redrawRect(), e->center());
    // An editor without canvas drawing has no area, so redraw requests built from this answer
    // cover nothing.
    return ZeroRect;
}

void EditorLink::setView(EditorServices& editor, ComicView* view)
{
    if (auto* e = dynamic_cast<Editor*>(&editor))
        e->setView(view);
}

void EditorLink::updateFrameFromContents(EditorServices& editor)
{
    editor.updateFrameFromContents();
}

bool EditorLink::canOpenInNixel(EditorServices& editor)
{
    // Only an editor that declares it (the picture's) can open its element for editing.
    if (editor.metaObject()->indexOfMethod("canOpenInNixel()") < 0)
        return false;
    bool can = false;
    QMetaObject::invokeMethod(&editor, "canOpenInNixel", Q_RETURN_ARG(bool, can));
    return can;
}

void EditorLink::clean(EditorServices& editor)
{
    if (!editor.isClean())
        editor.clean();
}

void DelayedCalls::performAfterDelay(const void* target, const QString& action, double delaySeconds,
                                     std::function<void()> call)
{
    // Request and cancel both pass an empty argument, so target and action alone tell calls apart.
    DelayedPerform::performAfterDelay(target, action, QVariant(), delaySeconds, std::move(call));
}

void DelayedCalls::cancelPreviousPerformRequests(const void* target, const QString& action)
{
    DelayedPerform::cancelPreviousPerformRequests(target, action, QVariant());
}

// ---- Window pieces ----

QWidget* ComicDocument::comicView()
{
    return _comicView;
}

void ComicDocument::setComicView(ComicView* view)
{
    if (_comicView == view)
        return;
    // The delegate is cleared only while it is still this document; a view that another document
    // has taken over keeps its new delegate.
    if (_comicView && _comicView->delegate() == this)
        _comicView->setDelegate(nullptr);
    _comicView = view;
    _makeGuides();
    if (view)
        view->setDelegate(this);
}

void ComicDocument::_makeGuides()
{
    // The old helpers were built for the previous view or comic, so they go first. Both stay null
    // until there is a canvas and a comic with view settings, and users must check for that.
    _sgl.reset();
    _gs.reset();
    if (_comicView && _comic && _comic->viewSettings()) {
        _sgl = std::make_unique<SmartGuideLiner>(_comicView, _comic->viewSettings());
        _gs = std::make_unique<GridSnapper>(_comicView, _comic->viewSettings());
    }
}

void ComicDocument::setPageStrip(Overview* strip)
{
    if (_overview == strip)
        return;
    if (_overview)
        _overview->setDelegate(nullptr);
    _overview = strip;
    if (strip)
        strip->setDelegate(this);
}

void ComicDocument::setEditorLink(std::shared_ptr<EditorLink> link)
{
    // A null link brings back the default one, because the other methods use _editorLink without a
    // check. setDelayedCalls keeps the same rule.
    _editorLink = link ? std::move(link) : std::make_shared<EditorLink>();
}

void ComicDocument::setDelayedCalls(std::shared_ptr<DelayedCalls> calls)
{
    _delayedCalls = calls ? std::move(calls) : std::make_shared<DelayedCalls>();
}

void ComicDocument::_announceValidationInputs()
{
    emit validationInputsChanged();
}

void ComicDocument::_playSound(const QString& name)
{
    if (const auto sound = DWSound::soundNamed(name))
        sound->play();
    // Emitted even when no sound of that name was found, so listeners hear of each request.
    emit soundRequested(name);
}

// ---- Redraw ----

bool ComicDocument::shouldRedrawRect(const Rect& rect, Sheet* fromSheet)
{
    // Printing and export always draw; the canvas is asked only about the screen, on the main
    // thread (drawing threads must not touch it).
    if (DrawingContext::sharedDrawingContext()->printing())
        return true;
    if (!_comicView || QThread::currentThread() != thread())
        return true;
    return _comicView->shouldRedrawRect(rect, fromSheet);
}

void ComicDocument::style(StyleDef* style, const QString&, const QVariant&)
{
    if (!_comic || !_comicView || !style)
        return;
    // Styles are compared by identity: an equal but separate style object does not cause a redraw.
    for (const auto& element : _comic->elements())
        if (element->style().get() == style)
            _comicView->objectNeedsRedraw(element.get());
    for (const auto& sheet : _comic->sheets())
        if (sheet->style().get() == style)
            _comicView->objectNeedsRedraw(sheet.get());
}

void ComicDocument::_updateAllCachedImages()
{
    if (!_comic)
        return;
    for (const auto& sheet : _comic->sheets())
        _sheetChanged(sheet.get());
}

void ComicDocument::_updateEditorFrames()
{
    if (!_comic)
        return;
    for (const auto& element : _comic->elements())
        if (const auto editor = element->editor())
            _editorLink->updateFrameFromContents(*editor);
    // The editor for several elements belongs to none of them, so the loop above misses it. A
    // single element's editor was already covered there.
    if (_editor && _editorIsMulti)
        _editorLink->updateFrameFromContents(*_editor);
}

// ---- Observation ----

void ComicDocument::observeValueForKeyPath(const QString& keyPath, Object* object, const ChangeRecord& change,
                                           void*)
{
    // Page settings count only from the comic being observed. Editor frames are updated before the
    // sheets' images.
    if (object == _observedComic && keyPath == kPageSettingsKeyPath) {
        _updateEditorFrames();
        _updateAllCachedImages();
    } else if (keyPath == kLockedKey && dynamic_cast<Element*>(object)) {
        _playSound(change.newValue.toBool() ? u"lock"_s : u"unlock"_s);
        // A lock changes how many selected elements are free to move, so the alignable answer is
        // worked out again, but only if this element is selected.
        if (_selectionContains(static_cast<Element*>(object)))
            updateSelectionBasedProperties();
        _announceValidationInputs();
    } else if (keyPath == kScaleKeyPath) {
        _zoomScaleChanged(change.newValue.toFloat());
    }
}

void ComicDocument::_zoomScaleChanged(float scale)
{
    if (!_comic)
        return;
    for (const auto& element : _comic->elements()) {
        // An image cached at 2.0 is good enough for a scale of 1.5 and is kept; a scale of 3.0
        // schedules a new one.
        if (element->cachedZoomLevel() >= scale)
            continue;
        _delayedCalls->cancelPreviousPerformRequests(element.get(), kZoomChangedAction);
        // The waiting call must not keep a deleted element alive. If the element is gone when the
        // delay ends, nothing happens.
        std::weak_ptr<Element> weak = element;
        _delayedCalls->performAfterDelay(element.get(), kZoomChangedAction, kZoomRenderDelay, [weak] {
            if (const auto e = weak.lock())
                e->zoomChanged();
        });
    }
}

void ComicDocument::_observeLock(Element* element)
{
    // An element is registered at most once, however often this is called, so one removal is
    // enough and a lock change is not reported twice.
    if (!element || _lockObserved.contains(element))
        return;
    element->addObserver(this, kLockedKey, KeyValueObservingOption::New);
    // The plain pointer is just the key. The QPointer beside it turns null when the element is
    // destroyed, which tells the removal code not to touch it.
    _lockObserved.emplace(element, QPointer<Object>(element));
}

void ComicDocument::_stopObservingLock(Element* element)
{
    // Elements never observed (an untitled document's) are skipped.
    const auto found = element ? _lockObserved.find(element) : _lockObserved.end();
    if (found == _lockObserved.end())
        return;
    // A destroyed element has no observer left to remove, so only its entry is dropped.
    if (found->second)
        element->removeObserver(this, kLockedKey);
    _lockObserved.erase(found);
}

void ComicDocument::_stopObservingAllLocks()
{
    for (const auto& [element, guard] : _lockObserved)
        if (guard)
            guard->removeObserver(this, kLockedKey);
    _lockObserved.clear();
}

void ComicDocument::_observeSettings()
{
    // Stopping first makes a repeated call harmless and moves the observers over when _comic has
    // changed.
    _stopObservingSettings();
    if (!_comic)
        return;
    _comic->addObserver(this, kPageSettingsKeyPath, KeyValueObservingOption::New);
    _comic->addObserver(this, kScaleKeyPath, KeyValueObservingOption::New);
    // Kept apart from _comic so that the observers come off the comic they were put on. It is a
    // plain pointer, so observation must stop before that comic is destroyed.
    _observedComic = _comic.get();
}

void ComicDocument::_stopObservingSettings()
{
    if (!_observedComic)
        return;
    _observedComic->removeObserver(this, kPageSettingsKeyPath);
    _observedComic->removeObserver(this, kScaleKeyPath);
    _observedComic = nullptr;
}

ComicDocument* ComicDocument::documentForView(QWidget* view)
{
    // Climbs from the view to its window, looking at each level for a canvas in the widget itself
    // and then among all its descendants. A button in a side pane thus finds the canvas once the
    // climb reaches a parent they share. A null view, or one with no such canvas, gives the
    // current document.
    for (QWidget* widget = view; widget; widget = widget->parentWidget()) {
        if (auto* canvas = qobject_cast<ComicView*>(widget))
            if (auto* document = dynamic_cast<ComicDocument*>(canvas->delegate()))
                return document;
        for (ComicView* canvas : widget->findChildren<ComicView*>())
            if (auto* document = dynamic_cast<ComicDocument*>(canvas->delegate()))
                return document;
    }
    return AppController::sharedAppController().currentDocument();
}

void ComicDocument::_connectComicWithDocumentAndView()
{
    if (!_comic)
        return;
    // The comic knows its document and the lists are filled before the views hear of its elements,
    // so views that ask back find both ready.
    _comic->setDocument(this);
    _buildListModels();
    _observeSettings();
    // Locks are watched only once the document has a file URL. _stopObservingLock accepts elements
    // that were never watched, so removal needs no such test.
    if (fileURL().isValid())
        for (const auto& element : _comic->elements())
            _observeLock(element.get());
    const auto sheets = _comic->sheets();
    if (_comicView) {
        _comicView->comicDidAddElements(_comic->elements());
        _comicView->comicDidAddSheets(sheets);
    }
    if (_overview)
        _overview->comicDidAddSheets(sheets);
    _announceValidationInputs();
}

void ComicDocument::_disconnectComicWithDocumentAndView()
{
    // Both stops work from their own records, so they run even when _comic is already null.
    _stopObservingAllLocks();
    _stopObservingSettings();
    if (!_comic)
        return;
    if (_comicView)
        for (const auto& element : _comic->elements())
            _comicView->comicDidDeleteElement(element.get());
    for (const auto& sheet : _comic->sheets()) {
        if (_comicView)
            _comicView->comicDidDeleteSheet(sheet.get());
        if (_overview)
            _overview->comicDidDeleteSheet(sheet.get());
    }
}

// ---- Warnings ----

const QStringList& DocumentWarningsModel::columnIdentifiers()
{
    static const QStringList identifiers{u"type"_s, u"description"_s};
    return identifiers;
}

int DocumentWarningsModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: rows have no children, so a valid parent has none to report.
    return parent.isValid() ? 0 : int(_warnings.size());
}

int DocumentWarningsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columnIdentifiers().size());
}

QVariant DocumentWarningsModel::data(const QModelIndex& index, int role) const
{
    // A valid index has no negative row or column, so only the upper ends are tested.
    if (!index.isValid() || role != Qt::DisplayRole || index.row() >= _warnings.size()
        || index.column() >= columnIdentifiers().size())
        return {};
    // The column's identifier is the key into the warning's map: column 0 reads "type", column 1
    // "description". A warning without that key gives an empty value.
    return _warnings.at(index.row()).toMap().value(columnIdentifiers().at(index.column()));
}

QVariant DocumentWarningsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0
        || section >= columnIdentifiers().size())
        return {};
    return columnIdentifiers().at(section);
}

void DocumentWarningsModel::setWarnings(const QVariantList& warnings)
{
    // The list must change between the two reset calls, so that attached views drop their old
    // indexes before they read the new rows.
    beginResetModel();
    _warnings = warnings;
    endResetModel();
}

DocumentWarningsModel* ComicDocument::warningsModel()
{
    // The model holds a copy, so later changes to the array show only after the next call here.
    // Each call resets the model, and the document keeps ownership of it.
    _warningsModel.setWarnings(_documentWarningsArray);
    return &_warningsModel;
}

void ComicDocument::clearAllDocumentWarnings()
{
    _documentWarningsArray.clear();
    // The model has its own copy, so clearing the array alone would leave the old rows on screen.
    _warningsModel.setWarnings({});
}
