// What a press, a key and the overlay of the canvas mean to the document: which object a press
// is for, the selection a click makes, the rubber band, the delete keys, and what the document
// draws over the elements. Drags run as drag sessions of the canvas, which keeps one undo group
// from the press to the release.
#include "Documents/ComicDocument.h"

#include "Canvas/ComicView.h"
#include "Canvas/Editor.h"
#include "Canvas/ElementEditor.h"
#include "Canvas/SmartGuideLiner.h"
#include "Documents/ObjectListModel.h"
#include "Foundation/DrawingContext.h"
#include "Model/Comic.h"
#include "Model/Element.h"
#include "Model/ElementContext.h"
#include "Model/Sheet.h"
#include "Platform/Core/Log.h"
#include "Platform/Geometry/DWGeometry.h"

#include <QPainter>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// How far beyond the visible canvas an element's handles may reach into it (canvas points).
constexpr float kCursorRectsMargin = 64;

Editor* canvasEditorOf(const Element* element)
{
    return element ? dynamic_cast<Editor*>(element->editor().get()) : nullptr;
}

// The band's area: the dirty rectangle grown by its outline.
Rect bandRedrawRect(const Rect& band)
{
    return InsetRect(band, -2, -2);
}

// Whether the pointer's rectangle test holds: left and top edges in, right and bottom out.
bool mouseInRect(Point point, const Rect& rect)
{
    return point.x >= MinX(rect) && point.x < MaxX(rect) && point.y >= MinY(rect) && point.y < MaxY(rect);
}

}  // namespace

Editor* ComicDocument::_canvasEditor() const
{
    return dynamic_cast<Editor*>(_editor.get());
}

void ComicDocument::_setSelectedSheet(Sheet* sheet)
{
    const int row = sheet ? _sheetsList->indexOf(sheet) : -1;
    if (row < 0)
        return;
    const QModelIndex index = _sheetsList->index(row);
    if (!_sheetsController->isSelected(index) || _sheetsController->selectedRows().size() != 1)
        _sheetsController->select(index, QItemSelectionModel::ClearAndSelect);
}

// ---- Presses ----

bool ComicDocument::processMouseDownInView(ComicView* view, Point point, const CanvasEvent& event)
{
    if (!view)
        return false;
    // Everything the press does may drop the last owner of the editor pressed.
    const std::shared_ptr<EditorServices> keepEditor = _editor;
    Editor* editor = _canvasEditor();
    bool handled = false;
    if (_sgl && _sgl->pointOnGuideLine(point)) {
        handled = _sgl->processMouseDownAtPoint(point, &event);
    } else if ((editor && (editor->pointOnHandle(point) || editor->pointOnBilbablePath(point))) || _focusMode) {
        const bool answer = editor && editor->processMouseDownAtPoint(point, event);
        handled = answer || _focusMode;
    } else {
        handled = _processMouseDownInView(view, point, event);
    }
    if (handled)
        return true;
    // Nothing took the press: its drags and release come here until the button goes up.
    if (!view->inDragSession()) {
        QPointer<ComicDocument> guard(this);
        QPointer<ComicView> viewGuard(view);
        auto session = std::make_unique<FunctionDragSession>(
            [guard, viewGuard](Point at, const CanvasEvent& dragEvent) {
                if (guard && viewGuard)
                    guard->processMouseDraggedInView(viewGuard, at, dragEvent);
            },
            [guard, viewGuard, event](Point at, Qt::KeyboardModifiers modifiers, bool) {
                if (!guard || !viewGuard)
                    return;
                CanvasEvent up = event;
                up.type = CanvasEvent::Type::MouseUp;
                up.locationInView = at;
                up.modifiers = modifiers;
                guard->processMouseUpInView(viewGuard, at, up);
            });
        view->beginDragSession(std::move(session));
    }
    return false;
}

bool ComicDocument::processMouseUpInView(ComicView*, Point, const CanvasEvent&)
{
    return false;
}

bool ComicDocument::processMouseDraggedInView(ComicView*, Point, const CanvasEvent&)
{
    return false;
}

bool ComicDocument::_processMouseDownInView(ComicView* view, Point point, const CanvasEvent& event)
{
    const std::shared_ptr<Sheet> sheet = view->sheetAtPointInView(point);

    if (_spraying && _sprayCanLink) {
        // A press on another sheet takes spray-can mode there before the spray begins.
        if (sheet && sheet != selectedSheet()) {
            _sprayCanLink->stopSpraying();
            _setSelectedSheet(sheet.get());
            _sprayCanLink->startSpraying();
        }
        if (_sprayCanLink)
            _sprayCanLink->processMouseDown(point, selectedSheet().get(), view, event);
        return true;
    }

    Element* clicked = nullptr;
    std::shared_ptr<Object> keepClicked;
    if (Editor* revealed = _editorWithRevealedHandleAtPoint(point, sheet.get())) {
        if (auto* elementEditor = qobject_cast<ElementEditor*>(revealed))
            clicked = elementEditor->element();
        else
            logFailure(u"Editor is not ElementEditor - click through not supported yet"_s);
    } else {
        std::shared_ptr<Element> hit;
        if (sheet)
            hit = sheet->elementAtPoint(view->convertPointToSheet(point, sheet.get()));
        Element* hitElement = hit.get();
        if (!hitElement)
            hitElement = _recoverElementAtPoint(point, sheet.get());
        if (!hitElement) {
            // Empty canvas: the band. The editor current at the press is left revealing its
            // handles afterwards when the press lay within it, so they answer the next press.
            _bandRevealedEditor.reset();
            if (Editor* current = _canvasEditor())
                if (mouseInRect(point, current->boundsOfRectFromEditor(current->redrawRect(), current->center())))
                    _bandRevealedEditor = _editor;
            return _processMouseDownOnSheet(sheet.get(), view, point, event);
        }
        keepClicked = hitElement->shared_from_this();
        Editor* hitEditor = canvasEditorOf(hitElement);
        // Editors look the click up among the elements of the hit element's own sheet.
        Sheet* hitSheet = hitElement->sheet();
        const Point sheetPoint = view->convertPointToSheet(point, hitSheet ? hitSheet : sheet.get());
        clicked = hitEditor ? hitEditor->elementSelectedByClickOnPoint(sheetPoint, _canvasEditor(), event) : hitElement;
    }
    if (clicked && !keepClicked)
        keepClicked = clicked->shared_from_this();

    const int state = _currentState();
    const bool additive = event.command() || event.shift();
    const bool duplicate = event.option();

    if (!clicked) {
        _changeFromState(state, 0, nullptr);
        _setSelectedSheet(sheet.get());
        return false;
    }

    int transition = 0;
    if (!_selectionContains(clicked))
        transition = additive ? 3 : 1;
    else
        transition = additive && !duplicate ? 4 : 2;

    if (duplicate) {
        if (transition != 2)
            _changeFromState(state, transition, clicked);
        _duplicateSelectionWithRandomize(false);
        transition = 2;
    } else if (transition == 2) {
        const std::shared_ptr<EditorServices> keep = _editor;
        Editor* current = _canvasEditor();
        return current && current->processMouseDownAtPoint(point, event);
    } else {
        _changeFromState(state, transition, clicked);
    }

    _setSelectedSheet(sheet.get());
    const std::shared_ptr<EditorServices> keep = _editor;
    Editor* current = _canvasEditor();
    if (current && transition != 4)
        return current->processMouseDownAtPoint(point, nullptr, event);
    return false;
}

Editor* ComicDocument::_editorWithRevealedHandleAtPoint(Point point, Sheet* sheet)
{
    if (!sheet)
        return nullptr;
    for (const std::shared_ptr<Element>& element : sheet->elements()) {
        Editor* editor = canvasEditorOf(element.get());
        if (editor && editor->wantsRevealing() && editor->editingState() == Editor::kRevealing
            && editor->isPointOnRevealedHandle(point))
            return editor;
    }
    return nullptr;
}

Element* ComicDocument::_recoverElementAtPoint(Point point, Sheet* underSheet)
{
    if (!_comic || !_comicView)
        return nullptr;
    for (const std::shared_ptr<Element>& element : _comic->elements()) {
        if (element->sheet() == underSheet)
            continue;
        if (mouseInRect(point, _comicView->convertElementFrameToView(element.get())))
            return element.get();
    }
    return nullptr;
}

// ---- The rubber band ----

bool ComicDocument::_processMouseDownOnSheet(Sheet* sheet, ComicView* view, Point point, const CanvasEvent& event)
{
    _setSelectedSheet(sheet);
    _initialSelection = _selectedObjects;
    _initialPoint = point;
    _processMouseDraggedOnSheet(sheet, view, point, event);

    QPointer<ComicDocument> guard(this);
    QPointer<ComicView> viewGuard(view);
    auto session = std::make_unique<FunctionDragSession>(
        [guard, viewGuard, sheet](Point at, const CanvasEvent& dragEvent) {
            if (guard && viewGuard)
                guard->_processMouseDraggedOnSheet(sheet, viewGuard, at, dragEvent);
        },
        [guard, viewGuard, sheet, event](Point at, Qt::KeyboardModifiers modifiers, bool) {
            if (!guard)
                return;
            CanvasEvent up = event;
            up.type = CanvasEvent::Type::MouseUp;
            up.locationInView = at;
            up.modifiers = modifiers;
            guard->_processMouseUpOnSheet(sheet, viewGuard, at, up);
        });
    if (!view->beginDragSession(std::move(session)))
        _processMouseUpOnSheet(sheet, view, point, event);
    return true;
}

bool ComicDocument::_processMouseDraggedOnSheet(Sheet*, ComicView* view, Point, const CanvasEvent& event)
{
    // The event's own place counts, not the point handed along.
    const Point p = event.locationInView;
    const Point i = _initialPoint;
    const Rect old = _selectionRect;
    _selectionRect = Rect(std::min(p.x, i.x), std::min(p.y, i.y), std::abs(p.x - i.x), std::abs(p.y - i.y));
    _selectElementsInBand(_selectionRect, event.command() || event.shift());
    if (view) {
        view->setNeedsDisplayInRect(bandRedrawRect(old));
        view->setNeedsDisplayInRect(bandRedrawRect(_selectionRect));
    }
    return true;
}

void ComicDocument::_selectElementsInBand(const Rect& band, bool keepInitialSelection)
{
    if (!_comic)
        return;
    // Sorted addresses rather than hash sets: a band over hundreds of elements would otherwise
    // allocate a node for each at every step.
    std::vector<const Element*> caught;
    if (keepInitialSelection)
        for (const std::shared_ptr<Element>& element : _initialSelection)
            caught.push_back(element.get());
    // Where each sheet's coordinates begin on the canvas, asked once per step.
    std::vector<std::pair<const ElementContext*, float>> sheetOffsets;
    for (const std::shared_ptr<Sheet>& sheet : _comic->sheets())
        sheetOffsets.emplace_back(sheet.get(),
                                  _comicView ? _comicView->convertPointFromSheet(Point(0, 0), sheet.get()).x : 0.0f);
    for (const std::shared_ptr<Element>& element : _comic->elements()) {
        const ElementContext* context = element->context();
        // Elements inside panels and groups are never caught.
        if (!context || !context->isSheet())
            continue;
        float dx = 0;
        for (const auto& [sheet, offset] : sheetOffsets)
            if (sheet == context) {
                dx = offset;
                break;
            }
        const Rect frame = OffsetRect(element->frame(), dx, 0);
        if (IntersectsRect(DWBoundsOfRotatedRect(frame, element->angle()), band))
            caught.push_back(element.get());
    }
    std::sort(caught.begin(), caught.end());
    caught.erase(std::unique(caught.begin(), caught.end()), caught.end());
    const auto isCaught = [&caught](const Object* object) {
        return std::binary_search(caught.begin(), caught.end(), static_cast<const Element*>(object));
    };
    if (caught.empty()) {
        if (!_selectedObjects.empty())
            deselectAll();
        return;
    }

    // The new selection in the list's order; unchanged, nothing happens.
    const std::vector<Object*>& objects = _elementsList->objects();
    std::vector<int> rows;
    rows.reserve(caught.size());
    for (int row = 0; row < int(objects.size()); ++row)
        if (isCaught(objects[size_t(row)]))
            rows.push_back(row);
    if (rows.size() == _selectedObjects.size()) {
        bool same = true;
        for (size_t k = 0; k < rows.size() && same; ++k)
            same = objects[size_t(rows[k])] == _selectedObjects[k].get();
        if (same)
            return;
    }
    if (rows.empty()) {
        deselectAll();
        return;
    }

    // The machine ends where the per-element removals and additions would have taken it, with
    // the selection changed in one step.
    const int state = _currentState();
    if (rows.size() == 1) {
        auto* element = static_cast<Element*>(objects[size_t(rows.front())]);
        if (state == 1 && _selectionContains(element))
            return;
        _changeFromState(state, 1, element);
        return;
    }
    // The rows selected before, to tell what the change adds and removes.
    std::vector<const Object*> before;
    before.reserve(_selectedObjects.size());
    for (const std::shared_ptr<Element>& element : _selectedObjects)
        before.push_back(element.get());
    std::sort(before.begin(), before.end());
    std::vector<int> added;
    std::vector<int> removed;
    for (int row = 0; row < int(objects.size()); ++row) {
        const bool now = isCaught(objects[size_t(row)]);
        const bool was = std::binary_search(before.begin(), before.end(), objects[size_t(row)]);
        if (now && !was)
            added.push_back(row);
        else if (was && !now)
            removed.push_back(row);
    }
    const QItemSelection selection = _selectionOfRows(rows);
    if (state != 2 || !editorIsMultiEditor())
        _endEditing();
    {
        // The model's own comparison of the old and the new selection grows with the square of
        // their pieces; the change is made in two silent steps and announced once, with what
        // it added and removed.
        const QSignalBlocker silence(_elementsController);
        _elementsController->clearSelection();
        _elementsController->select(selection, QItemSelectionModel::Select);
    }
    emit _elementsController->selectionChanged(_selectionOfRows(added), _selectionOfRows(removed));
    // Adding to or removing from a selection of several keeps its editor, which follows the
    // selection; from one or none the editor of several begins.
    if (state != 2 || !editorIsMultiEditor())
        _startMultiEditing();
}

QItemSelection ComicDocument::_selectionOfRows(const std::vector<int>& rows) const
{
    QItemSelection selection;
    if (rows.empty())
        return selection;
    int first = rows.front();
    int last = first;
    for (size_t k = 1; k <= rows.size(); ++k) {
        if (k < rows.size() && rows[k] == last + 1) {
            last = rows[k];
            continue;
        }
        selection.append(QItemSelectionRange(_elementsList->index(first), _elementsList->index(last)));
        if (k < rows.size())
            first = last = rows[k];
    }
    return selection;
}

bool ComicDocument::_processMouseUpOnSheet(Sheet*, ComicView* view, Point, const CanvasEvent&)
{
    if (view)
        view->setNeedsDisplayInRect(bandRedrawRect(_selectionRect));
    _selectionRect = ZeroRect;
    _initialSelection.clear();
    if (const std::shared_ptr<EditorServices> editor = std::exchange(_bandRevealedEditor, nullptr))
        _editorLink->setEditingState(*editor, Editor::kRevealing);
    return true;
}

// ---- Keys ----

bool ComicDocument::processKeyDownInView(ComicView*, const CanvasEvent& event)
{
    const std::shared_ptr<EditorServices> keep = _editor;
    if (Editor* editor = _canvasEditor(); editor && editor->processKeyDown(event))
        return true;
    for (const QChar character : event.characters) {
        const char16_t code = character.unicode();
        if (code == CanvasEvent::DeleteFunctionKey || code == CanvasEvent::DeleteLineFunctionKey
            || code == CanvasEvent::DeleteCharFunctionKey) {
            delete_();
            return true;
        }
    }
    return false;
}

// ---- Over the elements ----

void ComicDocument::drawRectAfterElements(QPainter& painter, const Rect& rect, ComicView* view)
{
    if (_openProgressVisible) {
        // The first drawing ends the opening; the window tells the warnings of the read then.
        QTimer::singleShot(0, this, [this] { _hideOpenProgressWindow(); });
    }

    if (DrawingContext::sharedDrawingContext()->state() == DrawingContext::NoInteraction) {
        if (Editor* editor = _canvasEditor(); editor && !editor->isElementEditor()) {
            if (IntersectsRect(rect, editor->boundsOfRectFromEditor(editor->redrawRect(), editor->center()))) {
                painter.save();
                editor->draw(painter);
                painter.restore();
            }
        }
    }

    if (DrawingContext::sharedDrawingContext()->printing())
        return;
    if (!IsEmptyRect(_selectionRect)) {
        painter.save();
        const QRectF band(_selectionRect.origin.x, _selectionRect.origin.y, _selectionRect.size.width,
                          _selectionRect.size.height);
        painter.fillRect(band, QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.25f));
        // One pixel on screen whatever the zoom.
        QPen pen(Qt::white);
        pen.setCosmetic(true);
        pen.setWidthF(1.0);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(band);
        painter.restore();
    }
    if (_sgl) {
        painter.save();
        _sgl->drawGuideLines(painter);
        painter.restore();
    }
    _drawDragFeedback(painter);
    if (_spraying && _sprayCanLink && view) {
        if (const std::shared_ptr<Sheet> sheet = selectedSheet()) {
            const Rect frame = view->convertRectFromSheet(sheet->frame(), sheet.get());
            if (IntersectsRect(frame, rect)) {
                painter.save();
                _sprayCanLink->drawCanvasInRect(painter, frame);
                painter.restore();
            }
        }
    }
}

// ---- Cursors and tracking areas ----

void ComicDocument::addCursorRectsInView(ComicView* view)
{
    if (_spraying && _sprayCanLink) {
        _sprayCanLink->addCursorRectsInView(_comicView ? _comicView.data() : view);
        return;
    }
    Editor* current = _canvasEditor();
    if (current && !current->isElementEditor()) {
        current->addCursorRects();
        return;
    }
    if (!_comic || !view)
        return;
    // Only what can be under the pointer: the elements whose handles may show in the visible
    // part of the canvas (a comic of a hundred sheets has thousands of elements).
    const Rect visible = InsetRect(view->documentVisibleRect(), -kCursorRectsMargin, -kCursorRectsMargin);
    for (const std::shared_ptr<Element>& element : _comic->elements())
        if (elementIsFocused(element.get()) && IntersectsRect(view->convertElementRedrawRectToView(element.get()), visible))
            if (Editor* editor = canvasEditorOf(element.get()))
                editor->addCursorRects();
}

void ComicDocument::updateTrackingAreas()
{
    if (_comic)
        for (const std::shared_ptr<Element>& element : _comic->elements())
            if (Editor* editor = canvasEditorOf(element.get()))
                editor->updateTrackingArea();
    if (Editor* current = _canvasEditor(); current && !current->isElementEditor())
        current->updateTrackingArea();
    // What the areas cover changed; so may the cursors over them.
    if (_comicView)
        _comicView->invalidateCursorRects();
}
