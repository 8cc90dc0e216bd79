// The document of one comic. This part holds what a document is without its window: the comic
// it owns, its name for exporters, its temporary folder, the answers the model asks of it, and
// its image store, through which it is the resource provider of the comic's pictures.
//
// Temporary folder: made on first use inside the application's "ImageCache" folder, named
// after the display name ("/" becomes ":"; a clash takes "<name> 1", "<name> 2", ...), created
// exclusively so two documents never share one; after kMaxTempFolderAttempts names, or on any
// error other than a clash, the "TempFolderFailed" alert shows and there is no folder (the
// document then cannot take pictures in). It is deleted when the document goes.
//
// Pictures: every picture of the comic is a file in the temporary folder, known by a uuid
// (addImageResource), and is registered with the resource registry as a record of type "image"
// whose provider is this document's store.
//
// Threads: the image-store operations and tempFolder may be called from any thread (drawing
// workers and the picture-restore worker use them); everything else is main thread only.
#pragma once

#include "Model/ElementContext.h"
#include "Canvas/ComicView.h"
#include "Canvas/ComicViewDelegate.h"
#include "Canvas/GridSnapper.h"
#include "Canvas/Overview.h"
#include "Canvas/OverviewDelegate.h"
#include "Canvas/SmartGuideLiner.h"
#include "Documents/Document.h"
#include "Documents/DocumentImageStore.h"
#include "Documents/DocumentLinks.h"
#include "Documents/Pasteboard.h"
#include "Documents/NewPageWithGridDialog.h"
#include "Model/DocumentServices.h"
#include "Platform/Runtime/KeyValueObserving.h"
#include "Styles/ResourcesProvider.h"

#include <QHash>
#include <QAbstractTableModel>
#include <QDialog>
#include <QItemSelectionModel>
#include <QPointer>

#include <QImage>
#include <QPageLayout>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class Comic;
class ComicWindow;
class DWCanvas;
class ComicView;
class DWImage;
class Editor;
class PageLayout;
class PrintOperation;
class NewPageWithGridDialog;
class QDialog;
class QFileDialog;
class QLabel;
class QProgressBar;
class QPageSetupDialog;
class QWidget;
class Element;
class EditorServices;
class MultiEditor;
class ObjectListModel;
class QWidget;
class Operation;
class OperationQueue;
class Sheet;

// The document types, by the names the document controller uses.
extern const QString FYDocumentType;   // "Frambly Nixel Document", package ".fyn"
extern const QString FYTemplateType;   // "Frambly Nixel Template", package ".fyntpl"
extern const QString FY1DocumentType;  // "Frambly Document", the older ".frambly" archive
extern const QString FYDocumentExtension;   // "fyn"
extern const QString FYTemplateExtension;   // "fyntpl"
extern const QString FY1DocumentExtension;  // "frambly"
// Posted 0.1 s after every read and write: the start window refreshes its recent comics.
extern const QString FYUpdateRecentComicsNotification;  // "FYUpdateRecentComicsNotification"

// Enabled state of a menu action and, for switch actions, the check mark it shows.
struct MenuItemValidation
{
    bool enabled = false;
    std::optional<bool> checked;
    // Why a disabled item cannot be chosen, when the user should know (its tool tip).
    QString reason;
};

// The warnings gathered while a document was read, as a table: one row per warning, the
// columns "type" and "description".
class DocumentWarningsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    static const QStringList& columnIdentifiers();  // "type", "description"
    explicit DocumentWarningsModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void setWarnings(const QVariantList& warnings);

private:
    QVariantList _warnings;
};

class ComicDocument : public Document,
                      public DocumentServices,
                      public ResourcesProvider,
                      public ComicViewDelegate,
                      public OverviewDelegate,
                      public KeyValueObserver,
                      public PasteboardOwner
{
    Q_OBJECT

public:
    static constexpr int kMaxTempFolderAttempts = 1000;

    // An empty image store and no warnings; the comic comes from reading or a template.
    ComicDocument();
    ~ComicDocument() override;

    // ---- The comic ----

    Comic* comic() const { return _comic.get(); }
    const std::shared_ptr<Comic>& sharedComic() const { return _comic; }
    // Takes the comic; the image store answers as provider under its uuid from now on (pictures
    // already registered under an earlier comic's uuid move to the new one).
    void setComic(const std::shared_ptr<Comic>& comic);

    // The display name without its path extension, offered to exporters.
    QString exportName() const;
    // Warnings gathered while reading ({"type", "description"} maps), also those that arrive
    // after the document opened (pictures restored later): each addition is signalled.
    QVariantList documentWarnings() const { return _documentWarningsArray; }
    void addDocumentWarning(const QVariantMap& warning);
    // Tells the user, among the document warnings, that the picture (its file's name or path)
    // could not be read or shown, and why when a reason is given; said once. Main thread.
    void addPictureWarning(const QString& picture, const QString& reason = QString());

    // ---- Temporary folder ----

    // The folder, made on first use; empty when it cannot be made (the alert was shown).
    QString tempFolder();
    // Makes the folder, registers it for clean-up at quit and answers it; on failure the alert
    // shows and the answer is empty.
    QString _createTempFolder();
    // The name the folder is made with: "/" becomes ":", and names the file system reads as
    // "this folder" or "the folder above" ("", ".", "..") become "_", "_." and "_..".
    static QString _tempFolderNameForDisplayName(const QString& displayName);
    // Creates parent/name exclusively (an existing item counts as taken), then
    // "name 1", "name 2", ... up to maxAttempts names in all. Answers the path made; empty
    // when all names are taken or creation fails for another reason (*error tells which).
    static QString _createUniqueFolder(const QString& parent, const QString& name, int maxAttempts,
                                       QString* error = nullptr);

    // ---- Image store ----

    // A new uuid for the picture file, its entry in the store and its record in the registry
    // (named by the file's path). Answers the uuid; empty when the registry refused it (the
    // document has no comic yet) or the URL is not a file.
    QString addImageResource(const QUrl& fileURL);
    // The same for a picture restored from a saved package: its known uuid, the record named by
    // the file name, the entry's package name set.
    QString _addImageResource(const QUrl& fileURL, const QString& uuid, const QString& packageName);
    // A free path in the temporary folder for a file named like the path's last component:
    // "photo.jpg", then "photo-1.jpg", "photo-2.jpg", ... ("scan", "scan-1" without extension).
    // Nothing is created. Empty when there is no temporary folder.
    QString filePathInTempFolder(const QString& path);
    // Copies the picture (a link resolved to its target, kept under the link's own name) into
    // the temporary folder and answers the copy's path. Only regular files and picture packages
    // (folders) are copied; anything else, or a failed copy, shows the "FileCopyFailed" alert,
    // logs "failed to save file: <source> in temp file: <destination>" and answers empty.
    QString _copyFileToTempFolder(const QString& path);
    // {"uuid", "filename"} for every picture of the store the comic uses, in the store's order;
    // a picture without a package name gives {"uuid"} alone.
    QVariantList imageResourceMap() override;

    DocumentImageStore& imageStore() { return *_allMyImages; }
    const std::shared_ptr<DocumentImageStore>& sharedImageStore() const { return _allMyImages; }
    QString providerName() const { return DocumentImageStore::providerName(); }

    // ---- ResourcesProvider (answered by the store) ----

    QString providerID() const override;
    QImage iconForReference(const QString& reference, const QString& type) override;
    QVariant resourceForReference(const QString& reference, const QString& type) override;
    QUrl resourceURLForReference(const QString& reference, const QString& type) override;
    void resourceChangedForReference(const QString& reference, const QString& type) override;

    // ---- DocumentServices ----

    UndoManager* undoManager() override { return Document::undoManager(); }
    QWidget* comicView() override;

    // ---- Model callbacks (ComicDocument+ModelCallbacks.cpp) ----
    //
    // Every change of the comic's sheets, elements and extras reaches the window through these,
    // undo and redo included.

    void comicWillAddSheet(Comic* comic, Sheet* sheet) override;
    void comicDidAddSheet(Comic* comic, Sheet* sheet) override;
    void comicWillRemoveSheet(Comic* comic, Sheet* sheet) override;
    void comicDidRemoveSheet(Comic* comic, Sheet* sheet) override;
    void comicWillAddElement(Comic* comic, Element* element) override;
    void comicDidAddElement(Comic* comic, Element* element) override;
    // An added element becomes the only selection unless it comes back through undo or redo
    // while something else is selected; observe starts watching its "locked".
    void comicDidAddElementObserve(Comic* comic, Element* element, bool observe);
    void comicWillRemoveElement(Comic* comic, Element* element) override;
    void comicDidRemoveElement(Comic* comic, Element* element) override;
    void comicWillAddExtra(Comic* comic, StyledObject* extra) override;
    void comicDidAddExtra(Comic* comic, StyledObject* extra) override;
    void comicWillRemoveExtra(Comic* comic, StyledObject* extra) override;
    void comicDidRemoveExtra(Comic* comic, StyledObject* extra) override;
    // Only for elements of this document's comic: the canvas redraws it, its sheet is dirtied.
    void contextDidReorderElement(ElementContext* context, Element* element) override;
    // The sheet's background contents are made again.
    void _sheetChanged(Sheet* sheet);

    // ---- The window's pieces ----

    ComicView* canvas() const { return _comicView; }
    // Not owned. The canvas gets the document as its delegate; the window's smart guides and
    // grid are made with it.
    void setComicView(ComicView* view);
    // Not owned. The strip gets the document as its delegate.
    void setPageStrip(Overview* strip);
    Overview* pageStrip() const { return _overview; }
    void setStyleBrowser(ExtrasLink* browser) { _styleBrowser = browser; }
    void setEditorLink(std::shared_ptr<EditorLink> link);
    EditorLink& editorLink() { return *_editorLink; }
    void setDelayedCalls(std::shared_ptr<DelayedCalls> calls);
    // Makes the editor of a selection of several elements; the canvas's multi-editor registers
    // here. Without one the selection of several has a plain editor that edits no element.
    using MultiEditorMaker = std::function<std::shared_ptr<EditorServices>(ComicDocument* document)>;
    static void setMultiEditorMaker(MultiEditorMaker maker);

    // ---- The editor of several elements (ComicDocument+MultiEditing.cpp) ----

    // Registers the canvas's multi-editor as the maker.
    static void registerMultiEditor();
    std::vector<std::shared_ptr<Element>> selectedElements() override { return _selectedObjects; }
    void addSelectionObserver(KeyValueObserver* observer, void* context) override;
    void addSelectionObserverWithoutValues(KeyValueObserver* observer, void* context) override;
    void removeSelectionObserver(KeyValueObserver* observer) override;
    // Tells the selection's observers of the change from the old selection to the current one.
    void _tellSelectionObservers(const std::vector<std::shared_ptr<Element>>& old);
    // The current editor when it is the canvas's multi-editor; nil otherwise.
    MultiEditor* multiEditor() const;

    // ---- Selection (ComicDocument+Selection.cpp) ----
    //
    // The elements controller lists the comic's flat element list; its selection is the
    // selection. States: 0 none, 1 one, 2 many. Transitions: 0 clear, 1 select only, 2 keep,
    // 3 add (no element: switch to many over what is selected), 4 remove.

    QItemSelectionModel* elementsController() override { return _elementsController; }
    QItemSelectionModel* sheetsController() override { return _sheetsController; }
    ObjectListModel* elementsList() const { return _elementsList; }
    ObjectListModel* sheetsList() const { return _sheetsList; }
    // The selected sheet; the first sheet when none is selected; nil without sheets.
    std::shared_ptr<Sheet> selectedSheet() override;
    std::shared_ptr<Sheet> sheetAtIndex(qsizetype index) override;
    qsizetype indexOfSheet(const Sheet* sheet) override;
    std::shared_ptr<PageSettings> pageSettings() override;
    qsizetype countOfSheets() override;
    qsizetype countOfPages() override;
    void selectSheet(Sheet* sheet) override;

    // The selected elements in the order of the comic's element list.
    const std::vector<std::shared_ptr<Element>>& selectedObjects() const { return _selectedObjects; }
    unsigned selectedElementCount() const { return unsigned(_selectedObjects.size()); }
    int _currentState() const;
    std::shared_ptr<EditorServices> editor() const { return _editor; }
    bool editorIsMultiEditor() const { return _editor && _editorIsMulti; }
    void _startEditing(Element* element);
    void _startMultiEditing();
    void _endEditing();
    int _changeFromState(int state, int transition, Element* element);
    // Selection controller edits the machine uses.
    void _selectOnly(Element* element);
    void _addToSelection(Element* element);
    void _removeFromSelection(Element* element);
    void _removeAllSelectedObjects();
    void _adjustViewBounds();

    // Any thread: answered from the selection as last published by the main thread.
    bool elementIsSelected(Element* element) override;
    bool elementIsFocused(Element* element) override;

    bool selectionSpansContexts() const override;
    // The class name of the selected elements when all have exactly one class; empty otherwise.
    QString selectedElementClass() const;
    void updateSelectionBasedProperties() override;
    bool elementsAreAlignable() const { return _elementsAreAlignable; }
    void setElementsAreAlignable(bool alignable);
    bool spraying() const { return _spraying; }
    // Also rebuilds the cursor areas; switching on clears the selection.
    void setSpraying(bool spraying);
    bool focusMode() const { return _focusMode; }
    void setFocusMode(bool focusMode);
    // Selects every element of the comic that does not lie inside a panel (those inside groups
    // are included); a comic without such elements clears the selection.
    void selectAllInDocument();
    void deselectAll();

    // ---- Redraw, observation and services (ComicDocument+Services.cpp) ----

    bool shouldRedrawRect(const Rect& rect, Sheet* fromSheet) override;
    void style(StyleDef* style, const QString& changedKeyPath, const QVariant& oldValue) override;
    void _updateAllCachedImages();
    void _updateEditorFrames();
    void observeValueForKeyPath(const QString& keyPath, Object* object, const ChangeRecord& change,
                                void* context) override;
    // The document of the view's window, else the current document.
    static ComicDocument* documentForView(QWidget* view);
    void _connectComicWithDocumentAndView();
    void _disconnectComicWithDocumentAndView();
    bool isObservingLockOf(const Element* element) const { return _lockObserved.contains(element); }
    // The warnings table, filled from the warnings read.
    DocumentWarningsModel* warningsModel();
    void clearAllDocumentWarnings();

    // ---- Menu validation (ComicDocument+Validation.cpp) ----

    // By the action's name ("cut:", "zoomIn:", ...); the first matching rule decides.
    MenuItemValidation validateMenuItem(const QString& action);
    bool _selectionIsComprisedOfElementsInClass(const QString& className) const;
    bool _selectionIsEditableInNixel();
    bool _selectionIsAtOriginalSize() const;
    bool _selectionIsAtOriginalAspectRatio() const;
    bool _isUndoable();
    bool _isRedoable();
    bool selectionCanBeGrouped() const;
    // No two-page spread follows the sheet (also for nil or a sheet not in the comic).
    bool _noTwoPageSpreadAfterSheet(const Sheet* sheet) const;

    // ---- Element commands (ComicDocument+ElementCommands.cpp) ----
    //
    // Actions on the selected elements, each one undo step (the model's setters and mutators
    // record the changes). Menus enable them through validateMenuItem; scripts call them without
    // that check, so each copes with what validation would exclude.

    // The target container: the single selected element when it is a panel, else the container
    // it lies in; with none or several selected, the selected sheet. Nil without sheets.
    ElementContext* selectedContext();
    // The union of the elements' rotated bounds; ZeroRect for none.
    static Rect _rectEnclosingElements(const std::vector<std::shared_ptr<Element>>& elements);
    // The sound named after the element's class ("Caption", "GroupElement"); nothing when the
    // bundle has none.
    void _playNewElementSound(const Element* element);
    // Makes the pictures of an element that came from elsewhere (another document, a file) this
    // document's own: copied into the temporary folder once and registered under a new id. A
    // picture this document already provides is left alone; so is a container's, recursively.
    void _adjustPastedElementContent(Element* element);
    // Selects the element's sheet, adds the element on top of its container and to the comic
    // (which selects it) and plays its class's sound. The element's container must be set.
    void _addElement(const std::shared_ptr<Element>& element);
    // The selected elements of the target container's own list, back to front.
    std::vector<std::shared_ptr<Element>> _selectedElementsInContextOrder();

    // The Delete command (the word itself is taken by the language): removes the unlocked
    // selected elements from their containers and the comic, then plays "delete" (also when all
    // were locked). An element whose container is deleted with it goes with that container.
    void delete_();
    // Converts the font of every selected element through the shared font manager; a lettering
    // whose font keeps its name but changes size is also made one step bigger or smaller.
    void changeFont();
    // Every element of the container of the first selected element (of the selected sheet when
    // nothing is selected).
    void selectAll();
    void focus();
    void unfocus();
    // Undo and redo of the focused text field when one has the focus, else of the document.
    void fyUndo();
    void fyRedo();
    void toggleContinuousSpellChecking();
    // The comic's settings dialog, window-modal over the window; made once and kept.
    void formatComic(QWidget* window = nullptr);
    // Applies the dialog's values (one undo step) and closes it.
    void okFormatComic();
    QDialog* formatComicWindow() const { return _formatComicWindow; }
    // The toolbar's bigger and smaller buttons: a size step through the font manager.
    void toolbarBigger();
    void toolbarSmaller();
    // The menu's Add Part: a copy of the part selected in the single selected compound
    // element's editor (of its first part) beside it; sound "addpart".
    void addPartToSelectedCompoundElement() { addPartToCompoundElement(nullptr); }
    void addElementToExtras();
    void resetElementsToOriginalSize();
    void resetElementsToOriginalAspectRatio();
    void editImageInNixel();
    // Z-order of the unlocked selected elements, one after the other in selection order.
    void bringForward();
    void bringToFront();
    void sendBackward();
    void sendToBack();
    void group();
    void ungroup();
    void lock();
    void unlock();

    // ---- Sheets (ComicDocument+Sheets.cpp) and sheet commands (+SheetCommands.cpp) ----

    // The room values answered to the canvas, from one pass over the comic's elements.
    struct RoomAroundSheets
    {
        float left = 36.0f;
        float above = 36.0f;
        float right = 36.0f;
        float below = 36.0f;
    };
    RoomAroundSheets _roomAroundSheets();
    // The rectangle (canvas coordinates) by which the element asks for room: a selected one its
    // editor's redraw rectangle while editing, else its frame; an unselected one placed on a
    // sheet its frame when it lies wholly outside the sheet; ZeroRect for any other.
    Rect _frameToAddToSpaceForElement(Element* element);
    // Canvas rectangle into the sheet's coordinates (unchanged without a canvas).
    Rect convertRectToSheet(const Rect& rect, Sheet* sheet);
    // The panel frames of a grid on the usable rectangle, rows outer, columns inner; nullopt
    // for fewer than one row or column, more than kMaximumGridCells of either, a negative or
    // non-finite gutter, or panels narrower or lower than the element minimum.
    static constexpr int kMaximumGridCells = 50;
    static std::optional<std::vector<Rect>> gridPanelFrames(const Rect& usable, int rows, int columns, float gutter);
    // Adds a blank page after the selected sheet filled with that grid of default panels; nil
    // (logged, nothing added) when the grid is refused.
    std::shared_ptr<Sheet> addPageWithGrid(int rows, int columns, float gutter);
    // The grid dialog ended: code 1 builds the page from its fields, any other adds nothing.
    void addNewPageWithGridLayoutDidEnd(int returnCode);
    // Inserts after the selected sheet (appends without sheets), selects, reveals, "Sheet".
    void _coreAddSheet(const std::shared_ptr<Sheet>& sheet);
    void addPage();
    void addTwoPageSpread();
    // Opens the grid dialog window-modal over the window (made once; it keeps its values).
    void addPageWithGridLayout(QWidget* window = nullptr);
    void okAddPageWithGridLayoutSheet();
    void cancelAddPageWithGridLayoutSheet();
    NewPageWithGridDialog* newPageWithGridSheet() const { return _newPageWithGridSheet; }
    // A sheet of the comic's template inserted after the selected sheet, unless a spread
    // follows the selected sheet.
    void insertThemeSheet(Sheet* templateSheet);
    // Deletes the selected sheet and selects its neighbour; a one-page sheet with a spread
    // after it is refused with the "UnableToDeletePage" alert.
    void deletePage();

    // ---- ComicViewDelegate ----

    float spaceAfterSheet(Sheet* sheet) override;
    void updateTrackingAreas() override;
    bool processKeyDownInView(ComicView* view, const CanvasEvent& event) override;
    bool processMouseDownInView(ComicView* view, Point point, const CanvasEvent& event) override;
    bool processMouseUpInView(ComicView* view, Point point, const CanvasEvent& event) override;
    bool processMouseDraggedInView(ComicView* view, Point point, const CanvasEvent& event) override;
    void addCursorRectsInView(ComicView* view) override;
    void drawRectAfterElements(QPainter& painter, const Rect& rect, ComicView* view) override;
    void addElementFromPrototype(const std::shared_ptr<Element>& prototype, const Rect& frame, Sheet* sheet,
                                 Element* overElement) override;
    void addElement(const std::shared_ptr<Element>& element, Sheet* sheet) override;
    void moveElement(Element* element, ElementContext* context, bool warnAboutImages) override;
    void insertSheetsFromThemeAtIndexes(const QList<int>& indexes, qsizetype proposedIndex) override;
    void insertLayoutSheets(const std::vector<std::shared_ptr<Sheet>>& sheets, qsizetype proposedIndex) override;
    Page* pageAtIndex(qsizetype index) override;
    Point adjustCenterOfZoom(Point point) override;
    void openStyleCarrouselForElement(Element* element) override;
    void openResourceCarrouselForElement(Element* element, StyledObject* part, const QString& propertyName,
                                         const QString& resourcesType) override;
    void openResourcePaletteForElement(Element* element, StyledObject* part, const QString& propertyName,
                                       const QString& resourcesType) override;
    void addPartToCompoundElement(Element* element) override;
    bool addImageAtPath(const QString& path, Point point, Sheet* sheet, bool isProp) override;
    bool addImageWithData(const QByteArray& data, Point point, Sheet* sheet, const QString& extension) override;
    bool userAcceptsDropOfImage(Element* element, Element* panel, int* replacedIndex) override;
    Qt::DropAction draggingUpdated(QDragMoveEvent* info, Sheet* sheet, Element* overElement) override;
    float spaceBelowSheets() override;
    float spaceRightOfSheets() override;
    float spaceAboveSheets() override;
    float spaceLeftOfSheets() override;
    GridSnapper* grid() override { return _gs.get(); }
    SmartGuideLiner* sgl() override { return _sgl.get(); }
    std::shared_ptr<ViewSettings> viewSettings() override;

    // ---- OverviewDelegate (besides the members shared with the canvas) ----

    void moveSheetAtIndex(qsizetype from, qsizetype to) override;
    void prepareSheetForAddition(Sheet* sheet) override;
    void insertSheet(const std::shared_ptr<Sheet>& sheet, qsizetype index) override;
    void openStyleCarrouselForSheet(Sheet* sheet) override;
    // False while spray-can mode takes the clicks.
    bool dragReorderAllowed() override { return !_spraying; }
    std::vector<std::shared_ptr<Page>> pages() override;

    // ---- Presses, the rubber band, keys and the overlay (ComicDocument+Mouse.cpp) ----
    //
    // A press goes, in this order, to a manual guide line, the current editor's handle or
    // bendable outline (every press in focus mode), the spray can, a revealed handle, the
    // element under the point (or one hanging over from another sheet), else the rubber band.

    bool _processMouseDownInView(ComicView* view, Point point, const CanvasEvent& event);
    // The first editor of the sheet's elements revealing a handle under the canvas point.
    Editor* _editorWithRevealedHandleAtPoint(Point point, Sheet* sheet);
    // The first element of another sheet whose frame on the canvas holds the point.
    Element* _recoverElementAtPoint(Point point, Sheet* underSheet);
    bool _processMouseDownOnSheet(Sheet* sheet, ComicView* view, Point point, const CanvasEvent& event);
    bool _processMouseDraggedOnSheet(Sheet* sheet, ComicView* view, Point point, const CanvasEvent& event);
    bool _processMouseUpOnSheet(Sheet* sheet, ComicView* view, Point point, const CanvasEvent& event);
    // The top-level elements whose turned bounds on the canvas meet the band, with the initial
    // selection when it is kept; the selection becomes them in one change.
    void _selectElementsInBand(const Rect& band, bool keepInitialSelection);
    // Ascending rows of the elements list as ranges of consecutive rows.
    QItemSelection _selectionOfRows(const std::vector<int>& rows) const;
    // The rubber band in canvas coordinates; ZeroRect when none is shown.
    Rect selectionRect() const { return _selectionRect; }
    Point initialPoint() const { return _initialPoint; }
    const std::vector<std::shared_ptr<Element>>& initialSelection() const { return _initialSelection; }
    // The sheet chosen in the sheets controller, editing left as it is (selectSheet ends it).
    void _setSelectedSheet(Sheet* sheet);
    // The current editor as a canvas editor; nil for none (or one of the model's plain editors).
    Editor* _canvasEditor() const;
    // The spray can of the style browser; nil while the window has none.
    void setSprayCanLink(std::shared_ptr<SprayCanLink> link) { _sprayCanLink = std::move(link); }
    SprayCanLink* sprayCanLink() const { return _sprayCanLink.get(); }

    // ---- Drops and pictures (ComicDocument+Drops.cpp) ----

    void draggingEntered(QDragMoveEvent* info) override;
    void draggingEnded() override;
    // The element under the pointer last seen by the drag, its balloon icon and whether the
    // icon shows (tests and the overlay).
    bool dragShowsBalloonIcon() const;
    int dragImageSwitches() const { return _dragImageSwitches; }
    // The balloon's shape icon beside the pointer while a balloon drag is over a balloon.
    void _drawDragFeedback(QPainter& painter);
    // Nil when the user refused the move.
    ComicDocument* _moveElementToContext(Element* element, ElementContext* context, bool warnAboutImages);
    bool addImageWithData(const QByteArray& data, Point point, Sheet* sheet, const QString& extension,
                          bool scaleAndCenter, bool playSound);
    bool addImageWithData(const QByteArray& data, const Rect& frame, Sheet* sheet, const QString& extension,
                          bool scaleAndCenter, bool playSound);
    // A new file in the temporary folder holding the data; empty (alerted, logged) on failure.
    static constexpr int kMaxTempFileAttempts = 10000;
    QString _createTempFileWithData(const QByteArray& data, const QString& extension);
    // Picture data of the older system's type as PDF: empty, as such pictures cannot be read.
    QByteArray _convertPICTDataToPDF(const QByteArray& data);
    bool _doAddImageAtPath(const QString& path, Point point, Sheet* sheet, bool scaleAndCenter, bool playSound,
                           bool isProp);
    bool _doAddImageAtPath(const QString& path, const Rect& frame, Sheet* sheet, bool scaleAndCenter,
                           bool playSound, bool isProp);
    // keepFrame: the frame is the picture's exact place (a sprayed area): it goes into the panel
    // under the point only when it lies wholly inside it, so that it is neither fitted nor cut.
    bool _doAddImage(const QString& uuid, const Rect& frame, Point point, Sheet* sheet, bool scaleAndCenter,
                     bool playSound, bool isProp, bool keepFrame = false);
    // Each path naming a picture file, into the selected sheet's middle.
    void addImagesWithPaths(const QStringList& paths);

    // ---- Carrousels and the resource palette (ComicDocument+Carrousels.cpp) ----

    void setCarrouselLink(std::shared_ptr<CarrouselLink> link) { _carrouselLink = std::move(link); }
    // The link every document without one of its own uses (the shared resource palette
    // installs one at launch); nil for none.
    static void setDefaultCarrouselLink(std::shared_ptr<CarrouselLink> link);
    // The document's own link, else the default one; nil when there is neither.
    CarrouselLink* carrouselLink() const;
    // Places the carrousel window (frame in screen coordinates) on the screen of the view and
    // shows it as a tool window above the view's window.
    void _openStyleCarrousel(QWidget* carrousel, const Rect& frame, QWidget* view);
    // The frame moved onto the visible area: the bottom edge first, then the top; the left edge
    // first, then the right.
    static Rect _frameKeptOnScreen(const Rect& frame, const Rect& visibleFrame);
    // The palette of a part binds to the part and shows around the part.
    void openResourcePaletteForPart(Element* element, Part* part, const QString& propertyName,
                                    const QString& resourcesType) override;
    void _openResourcePalette(Object* object, const Rect& onCanvas, const QString& propertyName,
                              const QString& resourcesType);
    // An object's rectangle on the canvas (or the strip) in screen coordinates.
    static Rect _screenRectOfViewRect(QWidget* view, const Rect& rect);

    // Closing, once: a running picture restore is waited for, undo registration stops, the
    // sheets' background work ends, the registry forgets the pictures and the shared picture
    // caches drop their files.
    void close() override;

    // ---- The package (ComicDocument+Package.cpp) ----
    //
    // A package is a folder: "Contents/PkgInfo", one copy of each used picture, "QuickLook/
    // Thumbnail.tiff", "Thumbnails/Sheet-NNN.tiff" (and "ThemeSheet-NNN.tiff" of the template a
    // comic was built on), "info.plist" with "hasPanels", and "index.xml" written last.
    //
    // Saving is atomic: the whole package is written into a staging folder beside the
    // destination (".<name>.saving-XXXXXX"), flushed to disk, then exchanged with the old package
    // in one step (or, where the file system cannot exchange, the old one is renamed aside, the
    // new one renamed in, the old one deleted). A save that fails or is killed leaves the
    // previous package whole; staging folders are hidden, never valid packages, and swept by the
    // next save to the same place.

    // The type of a file from its extension; empty for an unknown one.
    static QString typeForURL(const QUrl& url);

    // Writes the package; false (with *error telling why, when given) when the URL is not a
    // file, the type is not FYDocumentType, or anything of the package could not be written;
    // the previous package then stays as it was.
    bool writeToURL(const QUrl& url, const QString& type, QString* error = nullptr);
    // Writes, then takes the URL as the document's file and clears the changes.
    bool saveToURL(const QUrl& url, const QString& type, QString* error = nullptr);
    // Reads a package (FYDocumentType), a template (FYTemplateType: a new untitled comic on
    // it) or an older archive (FY1DocumentType); false when nothing usable was read (the old
    // comic then stays).
    bool readFromURL(const QUrl& url, const QString& type, QString* error = nullptr);
    // Sets the file and type and reads it (the type from the extension when empty).
    bool openURL(const QUrl& url, const QString& type = QString());
    // Reads the file again: the comic is replaced, undo is emptied, the changes are cleared.
    bool revertToContentsOfURL(const QUrl& url, const QString& type, QString* error = nullptr);

    // A folder holding a regular file "index.xml" (no link, device or folder) of more than
    // kMinimumIndexSize bytes.
    static constexpr qint64 kMinimumIndexSize = 1024;
    static bool _isValidFYNDocFile(const QString& path);

    // Parts of saving, into the package folder at path.
    // A failure sets *error to the message the user is shown (which file, why).
    bool _copyImagesToPath(const QString& path, QString* error = nullptr);
    // The package's pictures the document could not read go into the new package as they are.
    bool _carryUnreadPictures(const QString& path, QString* error = nullptr);
    bool _writeThumbnail(Sheet* sheet, const QString& path, QString* error = nullptr);
    // Writes the pictures (encoded in parallel); each failure is logged and shown, the others
    // are written all the same. Only a full disk fails the save: *error tells where.
    bool _writeThumbnails(const std::vector<std::pair<QImage, QString>>& thumbnails, QString* error = nullptr);
    bool _addQuickLookThumbnailToPath(const QString& path, QString* error = nullptr);
    bool _writeSheetThumbnailsToPath(const QString& path, QString* error = nullptr);
    bool _writeInfoPlistToPath(const QString& path, QString* error = nullptr);
    // TIFF with LZW compression, through a file that replaces the old one whole.
    static bool _writeTIFF(const QImage& image, const QString& path, QString* error = nullptr);

    // Parts of reading.
    static std::shared_ptr<DWImage> _readThumbnailFromPath(const QString& path);
    bool _readSheetThumbnailsFromPath(const QString& path);
    void _preserveImagesNotUsedByElementsInPath(const QString& path);
    // Queues the restore of the pictures the sheets use on the shared restore queue.
    void _preserveImagesInPath(const QString& path);
    // Warns about the pictures the comic uses that are missing from the package or are no file of it.
    void _warnAboutPicturesMissingFromPath(const QString& path);
    void _dirtyElement(Element* element);
    void _dirtySheet(Sheet* sheet);
    void _postUpdateRecentsNotification();

    // ---- Older ".frambly" archives (ComicDocument+LegacyFileFormats.cpp) ----

    // Imports the older archive: extracts it into a fresh folder of its own inside the
    // temporary folder, builds the comic from its comic data file on the blank template,
    // registers its pictures and sets the sheet thumbnails. False (logged, *error telling why)
    // when the URL is not a file, extraction was cancelled or no comic could be read. readFromURL
    // then makes the document untitled and counts its pictures as loaded.
    virtual bool readLegacyXMLArchiveFromURL(const QUrl& url, QString* error);
    // The extraction folder of the import under way: made on first use with a unique name
    // ("Legacy-XXXXXX") inside the temporary folder; empty when it cannot be made.
    QString tempFile();
    // Reads the extracted folder: the comic from "ComicData.fyc" (else "ComicData~.fyc"), a
    // regular file; its pictures; the thumbnails "Thumbnails/Page_<n>.tif".
    bool loadXMLFileWrapperRepresentation(const QString& folder);
    // Registers every regular file of the folder's "Images" as a picture of the document.
    bool loadImagesFromWrapper(const QString& folder);
    // Turns the old picture file names of the comic's images into the pictures' uuids.
    void reconnectImagesToResources();

    // Whether the pictures of the last read are all in the temporary folder; saving, printing
    // and exporting wait for it.
    bool resourcesLoaded() const { return _resourcesLoaded.load(); }
    void setResourcesLoaded(bool loaded);
    // Blocks (running the calls handed to the main thread) until this document's picture
    // restore has finished.
    void waitForPictureRestore();
    bool convertedFromFY1() const { return _convertedFromFY1; }

    // The page set-up: the default printer's paper, else the locale's (Letter in the US and
    // Canada, A4 elsewhere), portrait, no margins beyond the paper's.
    QPageLayout printInfo() const;
    // An invalid layout (no print info) is ignored. Otherwise it is kept, and a comic that uses
    // the page set-up takes new page settings made from it (ComicDocument+Printing.cpp).
    void setPrintInfo(const QPageLayout& printInfo);

    // ---- Printing and page set-up (ComicDocument+Printing.cpp) ----

    // The print settings kept with the print info (PrintOperation's keys).
    QVariantMap printSettings() const { return _printSettings; }
    // A print job on a fresh canvas (the document is its delegate): the print info is kept
    // centring the printout, the settings are merged into the document's (same keys replaced).
    // Null (logged) while the document cannot be a canvas delegate. error is never set.
    std::unique_ptr<PrintOperation> printOperationWithSettings(const QVariantMap& settings,
                                                               QString* error = nullptr);
    // Prints with the print dialog over the window; false when cancelled or failed.
    bool printDocument(QWidget* window = nullptr);
    // The page set-up dialog for the print info, window-modal over the window (application-modal
    // without one); accepting it ends in documentDidRunModalPageLayout. Answers the open dialog.
    QPageSetupDialog* runPageLayout(QWidget* window = nullptr);
    void documentDidRunModalPageLayout(bool accepted, const QPageLayout& printInfo);
    // The comic's own page-layout dialog, as a sheet on the window; answers it (it deletes
    // itself when it closes).
    PageLayout* runFYPageLayout(QWidget* window = nullptr);
    // Gives the comic a new page geometry as one undoable step: the sheets take the new size and
    // what they hold scales with them, so every page keeps its layout.
    void changePageSettings(const std::shared_ptr<PageSettings>& settings, bool usePageSetup);

    // ---- Clipboard (ComicDocument+Clipboard.cpp) ----
    //
    // Copied elements travel as an archive under FYElementPboardType, written at once; PDF and
    // TIFF of them are promised and rendered from the elements as they are when asked for.
    // Duplicate goes through the process's "FYNDuplicatePasteboard", an option-drag through a
    // pasteboard of its own, so neither touches the user's clipboard.

    void copy();
    // Copy, then delete; the promised pictures are rendered first, while the elements show.
    void cut();
    void paste();
    void pasteAsPlainText();
    void duplicate();
    // Declares the element type, PDF and TIFF with the document as owner and writes the
    // selected elements.
    void copy(Pasteboard& toPasteboard);
    void _writeSelectedElementsToPasteboard(Pasteboard& pasteboard);
    void pasteboardProvideDataForType(PasteboardData& data, const QString& type) override;
    // Elements, else pictures (PDF, TIFF, other picture data, files), else text.
    void paste(Pasteboard& fromPasteboard);
    void _readElementsFromPasteboard(Pasteboard& pasteboard, bool canRandomize, bool isDuplication = false);
    // The option-drag duplicate of the selection (the mouse handling calls it).
    void _duplicateSelectionWithRandomize(bool randomize);
    bool _readImageDataFromPasteboard(Pasteboard& pasteboard);
    bool _readStringDataFromPasteboard(Pasteboard& pasteboard);
    // The elements read from an archive of copied elements; empty for anything else.
    static std::vector<std::shared_ptr<Element>> elementsFromPasteboard(const Pasteboard& pasteboard);
    // Before the document goes: contents of the clipboard it still owns get their promised
    // pictures, and the pictures its elements show move to a folder kept until quit.
    void _handOverPasteboards();
    const std::vector<std::shared_ptr<Element>>& lazyCopyElements() const { return _lazyCopyElements; }
    // The random draws of pastes (values 0 ... 2^31 - 1); nil restores the process's own.
    static void setPasteRandomSource(std::function<std::uint32_t()> source);

    // ---- Templates and quick comic (ComicDocument+Templates.cpp) ----

    // The save dialog over the window, in the user's template folder, named "Untitled";
    // nil when the folder cannot be made (the error was shown).
    QFileDialog* saveDocumentAsTemplate(QWidget* window = nullptr);
    // returnCode 1 saves a copy of the comic as a template at the path; the document keeps its
    // file, name and changes. Whether a template was written.
    bool saveDocumentAsTemplatePanelDidEnd(int returnCode, const QString& path);
    // Builds the comic from the template, one picture per panel, sheets added from the
    // template until every picture is placed. False (logged) when the template cannot be read.
    bool quickComicWithTheme(const QUrl& themeURL, const QStringList& pictures);
    // Next picture index.
    qsizetype _fillPanelsOnSheetAtIndex(qsizetype sheetIndex, const QStringList& pictures, qsizetype startingAtIndex);
    // The template sheet to add at nextSheetIndex: never sheet 0 of a template of several; a
    // spread only at an odd index (nextSheetIndex may move past a blank page put in first).
    qsizetype _randomTemplateSheetForIndex(qsizetype* nextSheetIndex, qsizetype pictureIndex);
    // The remaining-time text of the quick comic's progress window.
    static QString quickComicTimeRemainingText(double secondsElapsed, qsizetype placed, qsizetype remaining);
    QDialog* quickComicProgressWindow() const { return _quickComicProgressWindow; }

    // The busy pulse and the open progress; the window shows them.
    void startBusyAnimation();
    void stopBusyAnimation();
    bool isBusyAnimating() const { return _busyAnimating; }
    void _showOpenProgressWindow();
    void _incrementProgressIndicator();
    void _hideOpenProgressWindow();
    bool openProgressVisible() const { return _openProgressVisible; }
    int openProgressValue() const { return _openProgressValue; }

    // The shared queue pictures are restored on (made on first use, kept for the process).
    static OperationQueue& restoreQueue();
    // Tests: called with the name of each step of a save as it begins.
    static void setSaveStepHookForTesting(std::function<void(const QString& step)> hook);
    // Tests: the disk takes only so many more bytes of the packages written and the pictures
    // copied (none: no limit); the write that reaches the limit fails as on a full disk.
    static void setDiskRoomForTesting(std::optional<qint64> bytes);
    static std::optional<qint64> diskRoomForTesting();

    // ---- Window panes and window events (ComicDocument+Panes.cpp) ----

    // The window showing this document (the canvas's window); nil without one.
    ComicWindow* window() const;
    bool detailsShown() const { return _detailsShown; }
    // Stores the flag and the comic's view setting; the window slides the 235-point details pane
    // in or out (animated with its sound once the window is fully set up, at once before).
    void setDetailsShown(bool shown);
    // Bindable states of the undo and zoom buttons and the new-page button.
    bool undoValid() const { return _undoValid; }
    bool biggerValid() const { return _biggerValid; }
    bool smallerValid() const { return _smallerValid; }
    bool newPageValid() const { return _newPageValid; }
    // Recomputes the four states; each is written (and announced) only when it changes.
    void windowDidUpdate();
    // The window became or stopped being the active one.
    void windowDidBecomeMain();
    void windowDidResignMain();
    // The context the last copy came from (kept until the window stops being the active one).
    ElementContext* copySourceContext() const { return _copySourceContext.get(); }
    void setCopySourceContext(const std::shared_ptr<ElementContext>& context) { _copySourceContext = context; }
    // The palette changed: with a selection the canvas is redrawn so text selections recolour.
    void textSelectionColorChanged();
    // The library's filter bar: nothing to do.
    void _filterBarClicked() {}

    // ---- View and arrangement commands (ComicDocument+ViewCommands.cpp) ----
    //
    // Each switch stores the opposite of its menu item's state (the item shows the current value).

    void enableSmartAlignmentGuides(bool senderState);
    void snapToGrid(bool senderState);
    void showGrid(bool senderState);
    void lockManualGuides(bool senderState);
    // A guide across the middle of the page: at half the page height, or half its width.
    void addHorizontalGuide();
    void addVerticalGuide();
    void clearManualGuides();
    // The grid's settings sheet.
    void configureGrid();
    // Only with several elements selected: the multi-editor arranges them by the selection
    // inspector's options (left/centre/right for the horizontal ones, top/middle/bottom for the
    // vertical ones).
    void spreadHorizontally();
    void spreadVertically();
    void alignVertically();
    void alignHorizontally();
    // The export sheet, through the export host; logged and nothing more without one.
    void exportDocument(QObject* sender = nullptr);
    using ExportSheetOpener = std::function<void(ComicDocument& document, QObject* sender)>;
    static void setExportSheetOpener(ExportSheetOpener opener);
    static bool hasExportSheetOpener();
    // The document's window enters full screen, or leaves it.
    void toggleFullScreenMode();

    // ---- Spray-can mode and the image-editing overlay (ComicDocument+Modes.cpp) ----

    // A transparent canvas of the selected sheet's size for the spray can, with the mode on, the
    // selection cleared and the sheet scrolled into view; nil (mode unchanged) without a sheet or
    // when no canvas can be made.
    std::shared_ptr<DWCanvas> prepForSpraying();
    void cleanupAfterSpraying();
    using SprayCanvasMaker = std::function<std::shared_ptr<DWCanvas>(Size size)>;
    static void setSprayCanvasMaker(SprayCanvasMaker maker);
    // Darkens the window to half while the image-editing mode opens; the half-second fade runs a
    // nested loop that takes no user input, so nothing underneath can be clicked meanwhile.
    void showNixelOverlay();
    void delayedSetOverlayOpacity(double opacity);
    // Fades the overlay out and removes it a second later.
    void hideNixelOverlay();
    QWidget* nixelOverlay() const;
    // The particle burst over the rectangle (canvas coordinates) when editing a picture ends.
    void nixelDoneInRect(const Rect& rect);
    static constexpr int kOverlayFadeInMs = 500;
    static constexpr int kOverlayRemovalDelayMs = 1000;

    // ---- Scripting (ComicDocument+Scripting.cpp) ----
    //
    // The commands scripts send, running the menu actions without their validation: each copes
    // with an empty selection and a comic without sheets.

    void scripterSaysAddPage();
    void scripterSaysDeletePage();
    void scripterSaysAddCaption() {}
    void scripterSaysDeleteComicelement();
    void scripterSaysBringForward();
    void scripterSaysBringToFront();
    void scripterSaysSendBackward();
    void scripterSaysSendToBack();
    void scripterSaysSelectAll();
    void scripterSaysDeselectAll();
    // Makes the sheet the only selected one; false (nothing changed) when it is not a sheet of
    // this comic.
    bool scripterSaysSelectSheet(Sheet* sheet);
    // The same by index; false for an index out of range.
    bool scripterSaysSelectSheetAtIndex(qsizetype index);
    bool scripterSaysValidate();
    // How scripts name the document: its file name among the application's ordered documents.
    struct ObjectSpecifier
    {
        QString containerKey;   // "orderedDocuments"
        QString name;           // the last component of the file name
    };
    ObjectSpecifier objectSpecifier() const;
    // The open document a specifier names; nil when none has that name.
    static ComicDocument* documentForObjectSpecifier(const ObjectSpecifier& specifier);
    QString lastComponentOfFileName() const;

signals:
    void willChangeValueForKey(const QString& key);
    void didChangeValueForKey(const QString& key);
    void busyAnimationStarted();
    void busyAnimationStopped();
    void openProgressShown();
    void openProgressAdvanced(int value);
    void openProgressHidden();
    // The comic was replaced by a revert: the window reconnects its views.
    void documentReverted();
    // A sheet's pictures arrived in the temporary folder (main thread).
    void sheetPicturesRestored(Sheet* sheet);
    // A warning was added to documentWarnings.
    void documentWarningsAdded();
    // Something menu validation reads changed (selection, locks, focus mode, spraying, undo,
    // pictures loaded): actions are validated again.
    void validationInputsChanged();
    void elementsAreAlignableChanged(bool alignable);
    // A feedback sound the document asked for ("lock", "unlock").
    void soundRequested(const QString& name);
    // One of the window's button states changed (undoValid, biggerValid, smallerValid,
    // newPageValid).
    void windowStateChanged(const QString& key, bool value);

private:
    // _createTempFolder without the alert; *error tells why it failed.
    QString _makeTempFolder(QString* error);
    void _alertTempFolderFailed();

protected:
    // Whether the comic uses the picture (its elements, templates or stylesheet).
    virtual bool _comicIsUsingImage(const QString& uuid) const;

private:
    // The comic's page settings and page set-up switch replaced, the sheets following; undone by
    // the same call with the old ones.
    void _replacePageSettings(const std::shared_ptr<PageSettings>& settings, bool usePageSetup);
    bool _writePackage(const QString& staging, QString* error);
    void _replaceComic(const std::shared_ptr<Comic>& comic);
    void _readSheetThumbnails(Comic& comic, const QString& path);
    // Copies a picture of the package into the temporary folder under its own name; answers
    // the copy's path, empty when it was skipped or failed (logged). *why tells why a file of
    // the package could not be read (one missing was told when the comic was read).
    QString _restorePictureFile(const QString& package, const QString& filename, QString* why) const;
    void _registerRestoredPicture(const QString& package, const QString& uuid, const QString& filename,
                                  const QString& copy);
    // A picture of the package came back: copy is empty when it could not be read, problem
    // non-empty when it cannot be shown (the user is warned). Nothing of it is ever dropped.
    void _restoredPicture(const QString& package, const QString& uuid, const QString& filename,
                          const QString& copy, const QString& problem);

    // What identifies a file's contents without reading it.
    struct FileStamp
    {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = -1;
        qint64 modified = 0;
        bool isValid() const { return size >= 0; }
        bool operator==(const FileStamp&) const = default;
    };
    static FileStamp _fileStamp(const QString& path);
    // A picture as it lies in the package last written or read and as its copy in the
    // temporary folder was then.
    struct PackagePicture
    {
        QString package;
        QString name;
        FileStamp packageFile;
        FileStamp copy;
    };
    void _rememberPackagePicture(const QString& uuid, const QString& package, const QString& name, const QString& copy);
    std::optional<QString> _linkUnchangedPicture(const QString& uuid, const QString& fromPath, const QString& staging);

    std::shared_ptr<Comic> _comic;
    std::shared_ptr<DocumentImageStore> _allMyImages;
    QVariantList _documentWarningsArray;
    std::mutex _tempFolderLock;  // guards _tempFolder and its making
    QString _tempFolder;
    bool _tempFolderFailed = false;
    bool _closing = false;
    // The import under way: its extraction folder and old picture names to uuids.
    QString _legacyTempFile;
    QHash<QString, QString> _legacyImageDict;
    std::atomic<bool> _resourcesLoaded = true;
    bool _convertedFromFY1 = false;
    bool _busyAnimating = false;
    bool _openProgressVisible = false;
    int _openProgressValue = 0;
    std::optional<QPageLayout> _printInfo;
    QVariantMap _printSettings;
    // Main thread: the pictures of the package the document was last saved to or read from.
    QHash<QString, PackagePicture> _packagePictures;
    // Main thread: pictures of the package the document could not read, by uuid, with the
    // package that holds them.
    struct UnreadPicture
    {
        QString package;
        QString name;
    };
    QHash<QString, UnreadPicture> _unreadPictures;
    QString _saveDestination;  // while a save runs
    // The restore of the last read, waited for at close.
    std::shared_ptr<Operation> _restoreOperation;

    // Clipboard: the selected elements of the last write (the container is _copySourceContext).
    std::vector<std::shared_ptr<Element>> _lazyCopyElements;
    // Quick comic: its progress window, kept when closed.
    QPointer<QDialog> _quickComicProgressWindow;
    QPointer<QProgressBar> _quickComicProgressIndicator;
    QPointer<QLabel> _quickComicTimeRemainingField;

    // ---- Window, selection and observation ----

    struct SelectionSnapshot;
    void _buildListModels();
    void _selectionDidChange();
    void _publishSelectionSnapshot();
    // Valid until this thread reads again.
    const SelectionSnapshot* _readSnapshot() const;
    void _observeLock(Element* element);
    void _stopObservingLock(Element* element);
    void _stopObservingAllLocks();
    void _observeSettings();
    void _stopObservingSettings();
    void _zoomScaleChanged(float scale);
    void _playSound(const QString& name);
    Rect _roomFrameOfSelected(Element* element);
    Rect _roomFrameOfUnselected(Element* element);
    // While one lives the canvas holds its bounds adjustment back (each change of a bulk
    // command or of an undo step would ask for the room around the sheets again); the last one
    // to go lets the canvas adjust once.
    class BoundsHold
    {
    public:
        explicit BoundsHold(ComicDocument& document);
        ~BoundsHold();
        BoundsHold(const BoundsHold&) = delete;
        BoundsHold& operator=(const BoundsHold&) = delete;

    private:
        QPointer<ComicView> _view;
        bool _wasHeld = false;
    };
    // Undo and redo steps hold the bounds while they run (made on the first step).
    void _holdBoundsDuringUndo();
    std::unique_ptr<BoundsHold> _undoBoundsHold;
    // Makes exactly these elements the selection and runs the machine: one element is edited,
    // several get the multi-editor, none clears.
    void _selectElementsInList(const std::vector<const Element*>& elements);
    void _announceValidationInputs();
    // Main thread: whether the element is in the selection now.
    bool _selectionContains(const Element* element) const;

    void _makeGuides();

    QPointer<ComicView> _comicView;
    QPointer<Overview> _overview;
    std::unique_ptr<SmartGuideLiner> _sgl;
    std::unique_ptr<GridSnapper> _gs;
    ExtrasLink* _styleBrowser = nullptr;
    std::shared_ptr<EditorLink> _editorLink;
    std::shared_ptr<DelayedCalls> _delayedCalls;

    ObjectListModel* _elementsList = nullptr;
    ObjectListModel* _sheetsList = nullptr;
    QItemSelectionModel* _elementsController = nullptr;
    QItemSelectionModel* _sheetsController = nullptr;
    std::vector<std::shared_ptr<Element>> _selectedObjects;
    std::shared_ptr<EditorServices> _editor;
    bool _editorIsMulti = false;
    struct SelectionObserver
    {
        KeyValueObserver* observer = nullptr;
        void* context = nullptr;
        bool wantsValues = true;
    };
    std::vector<SelectionObserver> _selectionObservers;
    bool _elementsAreAlignable = false;
    bool _spraying = false;
    bool _focusMode = false;
    QPointer<QDialog> _formatComicWindow;
    QPointer<NewPageWithGridDialog> _newPageWithGridSheet;

    // Drawing threads read the selection from here: a generation counter they compare with
    // their own copy, and the snapshot itself under a lock they take only when it changed.
    const quint64 _serial;
    std::atomic<quint64> _snapshotGeneration{0};
    mutable std::mutex _snapshotLock;  // guards _snapshot
    std::shared_ptr<const SelectionSnapshot> _snapshot;

    // Elements whose "locked" is observed; the guard tells whether one is still there.
    std::unordered_map<const Element*, QPointer<Object>> _lockObserved;
    Object* _observedComic = nullptr;
    Object* _observedViewSettings = nullptr;
    DocumentWarningsModel _warningsModel;

    // Panes, modes and scripting.
    bool _detailsShown = false;
    bool _undoValid = false;
    bool _biggerValid = false;
    bool _smallerValid = false;
    bool _newPageValid = false;
    std::shared_ptr<ElementContext> _copySourceContext;
    QPointer<QWidget> _overlayView;
    void _arrangeSelection(int command);

    // Presses and the rubber band.
    Rect _selectionRect;
    Point _initialPoint;
    std::vector<std::shared_ptr<Element>> _initialSelection;
    // The editor the band's press lay in, left revealing when the band ends.
    std::shared_ptr<EditorServices> _bandRevealedEditor;
    std::shared_ptr<SprayCanLink> _sprayCanLink;
    std::shared_ptr<CarrouselLink> _carrouselLink;
    // The drag over the canvas, from its entering to its leaving or drop.
    struct DragFeedback;
    std::shared_ptr<DragFeedback> _dragFeedback;
    int _dragImageSwitches = 0;
};
