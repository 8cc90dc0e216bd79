// What the comic canvas asks and tells its document. The canvas keeps no model state of its
// own: every sheet, page, space and setting comes through here, and every event, drop and
// overlay goes back through here. The document implements it; the canvas never includes
// document code.
//
// The canvas also observes the delegate, when it is an Object, for the key paths
// "viewSettings.scale", "viewSettings.gridEnabled", "viewSettings.gridSpacingInterval",
// "viewSettings.horizontalGuides", "viewSettings.verticalGuides" and "focusMode".
#pragma once

#include "Canvas/CanvasEvent.h"
#include "Platform/Geometry/Geometry.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <Qt>

#include <memory>
#include <vector>

class ComicView;
class Element;
class ElementContext;
class GridSnapper;
class KeyValueObserver;
class Page;
class PageSettings;
class Part;
class QDragMoveEvent;
class QItemSelectionModel;
class QPainter;
class Sheet;
class SmartGuideLiner;
class StyleDef;
class StyledObject;
class UndoManager;
class ViewSettings;

class ComicViewDelegate
{
public:
    virtual ~ComicViewDelegate() = default;

    // Gap in points after the sheet (layout, bounds, hit bands).
    virtual float spaceAfterSheet(Sheet* sheet) = 0;
    virtual void updateTrackingAreas() = 0;
    // Answers whether the key was handled; unhandled keys go on to the canvas's parent.
    virtual bool processKeyDownInView(ComicView* view, const CanvasEvent& event) = 0;
    // Points in the canvas's content coordinates; the answers are not used. A press that
    // starts a drag begins a DragSession on the view while it is handled; the session then gets
    // the moves and the release, the two calls below only those of presses without one.
    virtual bool processMouseDownInView(ComicView* view, Point point, const CanvasEvent& event) = 0;
    virtual bool processMouseUpInView(ComicView* view, Point point, const CanvasEvent& event) = 0;
    virtual bool processMouseDraggedInView(ComicView* view, Point point, const CanvasEvent& event) = 0;
    // Sets the canvas's cursors over its areas.
    virtual void addCursorRectsInView(ComicView* view) = 0;
    // The overlay over everything on screen (rubber band, insertion marks); never in output.
    virtual void drawRectAfterElements(QPainter& painter, const Rect& rect, ComicView* view) = 0;
    // A dropped prototype: its frame in the sheet's coordinates, the element under the drop.
    virtual void addElementFromPrototype(const std::shared_ptr<Element>& prototype, const Rect& frame, Sheet* sheet,
                                         Element* overElement) = 0;
    // A dropped photo element with its frame already set.
    virtual void addElement(const std::shared_ptr<Element>& element, Sheet* sheet) = 0;
    virtual void moveElement(Element* element, ElementContext* context, bool warnAboutImages) = 0;
    virtual std::shared_ptr<Sheet> sheetAtIndex(qsizetype index) = 0;
    // -1 when the sheet is not in the comic.
    virtual qsizetype indexOfSheet(const Sheet* sheet) = 0;
    virtual void insertSheetsFromThemeAtIndexes(const QList<int>& indexes, qsizetype proposedIndex) = 0;
    virtual void insertLayoutSheets(const std::vector<std::shared_ptr<Sheet>>& sheets, qsizetype proposedIndex) = 0;
    // A page by its index over all pages of the comic; nil outside.
    virtual Page* pageAtIndex(qsizetype index) = 0;
    // The point (content coordinates) to keep in the middle when the zoom changes.
    virtual Point adjustCenterOfZoom(Point point) = 0;
    virtual void openStyleCarrouselForElement(Element* element) = 0;
    virtual void openResourceCarrouselForElement(Element* element, StyledObject* part, const QString& propertyName,
                                                 const QString& resourcesType) = 0;
    virtual void openResourcePaletteForElement(Element* element, StyledObject* part, const QString& propertyName,
                                               const QString& resourcesType) = 0;
    virtual void addPartToCompoundElement(Element* element) = 0;
    // The resource palette for the shape of one part of a compound element; a document that
    // does not tell parts apart opens the element's.
    virtual void openResourcePaletteForPart(Element* element, Part*, const QString& propertyName,
                                            const QString& resourcesType)
    {
        openResourcePaletteForElement(element, nullptr, propertyName, resourcesType);
    }
    // Dropped files and data; the point in the sheet's coordinates.
    virtual bool addImageAtPath(const QString& path, Point point, Sheet* sheet, bool isProp) = 0;
    virtual bool addImageWithData(const QByteArray& data, Point point, Sheet* sheet, const QString& extension) = 0;
    // A photo dropped on a panel: whether the user accepts it, and which image it replaces.
    virtual bool userAcceptsDropOfImage(Element* element, Element* panel, int* replacedIndex) = 0;
    virtual void style(StyleDef* style, const QString& changedKeyPath, const QVariant& oldValue) = 0;
    // The drop a drag over the canvas would make.
    virtual Qt::DropAction draggingUpdated(QDragMoveEvent* info, Sheet* sheet, Element* overElement) = 0;
    // One drag over the canvas: begun when it enters, ended when it leaves or drops, so what a
    // drag keeps for its feedback never passes to the next one.
    virtual void draggingEntered(QDragMoveEvent* info) { (void)info; }
    virtual void draggingEnded() {}
    virtual float spaceBelowSheets() = 0;
    virtual float spaceRightOfSheets() = 0;
    virtual float spaceAboveSheets() = 0;
    virtual float spaceLeftOfSheets() = 0;
    // The grid and the smart guides of the document's window; nil while it has none.
    virtual GridSnapper* grid() = 0;
    virtual SmartGuideLiner* sgl() = 0;
    virtual std::shared_ptr<ViewSettings> viewSettings() = 0;
    virtual std::shared_ptr<PageSettings> pageSettings() = 0;
    virtual QItemSelectionModel* elementsController() = 0;
    virtual std::shared_ptr<Sheet> selectedSheet() = 0;
    virtual QItemSelectionModel* sheetsController() = 0;
    virtual qsizetype countOfSheets() = 0;
    virtual qsizetype countOfPages() = 0;
    // The document's undo manager: every press and key press is grouped on it; nil for none.
    virtual UndoManager* undoManager() = 0;

    // ---- The selection, as the editor of several elements follows it ----

    // The selected elements, in the comic's order; none by default.
    virtual std::vector<std::shared_ptr<Element>> selectedElements() { return {}; }
    // After every change of the selection the observer hears "selectedObjects" (object nil) with
    // the old and the new selected elements as lists of objects. Nothing by default.
    virtual void addSelectionObserver(KeyValueObserver* observer, void* context)
    {
        (void)observer;
        (void)context;
    }
    // The same notice without the two lists, for an observer that asks the selection itself: a
    // band over hundreds of elements then builds no lists at each step. Like the above by default.
    virtual void addSelectionObserverWithoutValues(KeyValueObserver* observer, void* context)
    {
        addSelectionObserver(observer, context);
    }
    virtual void removeSelectionObserver(KeyValueObserver* observer) { (void)observer; }
    // Whether the selected elements lie in more than one container; NO by default.
    virtual bool selectionSpansContexts() const { return false; }
    // Recomputes what follows from the selection (a lock changed); nothing by default.
    virtual void updateSelectionBasedProperties() {}
};
