// A small document for the canvas tests: a real comic with its sheets, the layout spaces, and
// the canvas's delegate and model callbacks answered the way a document answers them.
#pragma once

#include "Canvas/ComicView.h"
#include "Canvas/ComicViewDelegate.h"
#include "Model/Comic.h"
#include "Model/DocumentServices.h"
#include "Model/Element.h"
#include "Model/ElementContext.h"
#include "Model/Page.h"
#include "Model/PageSettings.h"
#include "Model/Sheet.h"
#include "Model/ViewSettings.h"
#include "Platform/Runtime/Object.h"

#include <QImage>
#include <QList>

#include <memory>
#include <optional>
#include <vector>

class FakeComicDocument : public Object, public ComicViewDelegate, public DocumentServices
{
    Q_OBJECT
    Q_PROPERTY(std::shared_ptr<ViewSettings> viewSettings READ viewSettings)
    Q_PROPERTY(bool focusMode READ focusMode WRITE setFocusMode)

public:
    FakeComicDocument();
    ~FakeComicDocument() override;

    // ---- Building the comic ----

    // A one-page sheet of the size (or of the page size with bleed), appended.
    std::shared_ptr<Sheet> addSheet(Size size);
    std::shared_ptr<Sheet> addSheet();
    // A two-page spread of the page size with bleed on each side, appended.
    std::shared_ptr<Sheet> addSpread();
    // An initialised element on the container (filled with the colour), told to the canvas.
    std::shared_ptr<Element> addElement(ElementContext* container, const Rect& frame, const QColor& fill);
    std::shared_ptr<StyleDef> style() const { return _style; }

    // ---- Focus mode (observed by the canvas) ----

    bool focusMode() const { return _focusMode; }
    void setFocusMode(bool focusMode);

    // ---- ComicViewDelegate ----

    float spaceAfterSheet(Sheet*) override { return spaceAfter; }
    void updateTrackingAreas() override { ++trackingAreaUpdates; }
    bool processKeyDownInView(ComicView*, const CanvasEvent&) override { return false; }
    // A press on a manual guide line goes to the liner first, as in the document.
    bool processMouseDownInView(ComicView*, Point point, const CanvasEvent& event) override;
    bool processMouseUpInView(ComicView*, Point, const CanvasEvent&) override { return false; }
    bool processMouseDraggedInView(ComicView*, Point, const CanvasEvent&) override { return false; }
    void addCursorRectsInView(ComicView*) override {}
    // Paints a magenta bar over the whole dirty rectangle: output must never show it.
    void drawRectAfterElements(QPainter& painter, const Rect& rect, ComicView* view) override;
    void addElementFromPrototype(const std::shared_ptr<Element>&, const Rect&, Sheet*, Element*) override {}
    void addElement(const std::shared_ptr<Element>&, Sheet*) override {}
    void moveElement(Element* element, ElementContext* context, bool warnAboutImages) override;
    std::shared_ptr<Sheet> sheetAtIndex(qsizetype index) override { return comic.sheetAtIndex(index); }
    qsizetype indexOfSheet(const Sheet* sheet) override { return comic.indexOfSheet(sheet); }
    void insertSheetsFromThemeAtIndexes(const QList<int>&, qsizetype) override {}
    void insertLayoutSheets(const std::vector<std::shared_ptr<Sheet>>&, qsizetype) override {}
    Page* pageAtIndex(qsizetype index) override;
    Point adjustCenterOfZoom(Point point) override { return zoomCentre ? *zoomCentre : point; }
    void openStyleCarrouselForElement(Element*) override {}
    void openResourceCarrouselForElement(Element*, StyledObject*, const QString&, const QString&) override {}
    void openResourcePaletteForElement(Element*, StyledObject*, const QString&, const QString&) override {}
    void addPartToCompoundElement(Element*) override {}
    bool addImageAtPath(const QString&, Point, Sheet*, bool) override { return false; }
    bool addImageWithData(const QByteArray&, Point, Sheet*, const QString&) override { return false; }
    bool userAcceptsDropOfImage(Element*, Element*, int* replacedIndex) override;
    // The answer to a photo dropped into a panel and the z-order index it asks for.
    bool acceptsDrops = true;
    int dropIndex = 3;
    void style(StyleDef*, const QString&, const QVariant&) override {}
    Qt::DropAction draggingUpdated(QDragMoveEvent*, Sheet*, Element*) override { return Qt::IgnoreAction; }
    float spaceBelowSheets() override { return below; }
    float spaceRightOfSheets() override { return right; }
    float spaceAboveSheets() override { return above; }
    float spaceLeftOfSheets() override { return left; }
    GridSnapper* grid() override { return gridSnapper; }
    SmartGuideLiner* sgl() override { return liner; }
    std::shared_ptr<ViewSettings> viewSettings() override { return comic.viewSettings(); }
    std::shared_ptr<PageSettings> pageSettings() override { return comic.pageSettings(); }
    QItemSelectionModel* elementsController() override { return nullptr; }
    std::shared_ptr<Sheet> selectedSheet() override { return selected ? selected : comic.sheetAtIndex(0); }
    QItemSelectionModel* sheetsController() override { return nullptr; }
    qsizetype countOfSheets() override { return comic.countOfSheets(); }
    qsizetype countOfPages() override { return qsizetype(comic.countOfPages()); }
    UndoManager* undoManager() override { return nullptr; }

    // ---- DocumentServices: the comic's news goes to the canvas ----

    void comicDidAddSheet(Comic*, Sheet* sheet) override;
    void comicDidRemoveSheet(Comic*, Sheet* sheet) override;
    bool shouldRedrawRect(const Rect& rect, Sheet* fromSheet) override;

    float spaceAfter = 36;
    float left = 36;
    float right = 36;
    float above = 36;
    float below = 36;
    ComicView* view = nullptr;
    // The window's grid and smart guides, when a test gives it some (not owned).
    GridSnapper* gridSnapper = nullptr;
    SmartGuideLiner* liner = nullptr;
    std::shared_ptr<Sheet> selected;
    bool paintOverlay = true;
    std::optional<Point> zoomCentre;  // the point the document keeps centred, when set
    int overlayDraws = 0;
    int trackingAreaUpdates = 0;
    int acceptedDrops = 0;
    std::vector<std::pair<Element*, ElementContext*>> moves;
    Comic comic;

private:
    std::shared_ptr<StyleDef> _style;
    bool _focusMode = false;
};

// A container that answers as a panel.
class TestPanel : public ElementContext
{
public:
    using ElementContext::ElementContext;
    bool isPanel() const override { return true; }
};

// A canvas that records the rectangles it is asked to redraw.
class RecordingComicView : public ComicView
{
public:
    explicit RecordingComicView(float dpi = 72) : ComicView(nullptr, dpi) {}
    void setNeedsDisplayInRect(const Rect& rect) override
    {
        invalidated.push_back(rect);
        ComicView::setNeedsDisplayInRect(rect);
    }
    std::vector<Rect> invalidated;
};

// The canvas shown off screen at the viewport size, without scroll bars or frame, awake and
// with the document as its delegate: how every canvas fixture sets its view up.
void hostCanvas(ComicView& view, FakeComicDocument& document, QSize viewport);

// A document with a canvas of the given viewport size at dpi 72, without scroll bars, observing.
struct CanvasFixture
{
    explicit CanvasFixture(QSize viewport = QSize(400, 300));
    ~CanvasFixture();

    // The viewport as the user sees it, through the paint event.
    QImage grab();

    FakeComicDocument document;
    RecordingComicView view;
};

// Number of pixels whose channels differ from the other picture's by more than the tolerance.
int countDifferingPixels(const QImage& a, const QImage& b, int tolerance);
// Pixels of the picture close to the colour.
int countPixelsNear(const QImage& image, const QColor& colour, int tolerance, const QRect& area = QRect());
