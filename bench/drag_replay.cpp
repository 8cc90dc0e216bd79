// Smoothness of an editor's drag: a recorded drag (tests/fixtures/drag-replay.txt, timed pointer
// positions) replayed as mouse events over a sheet of 30 elements with smart guides and grid on,
// each step timed from the event to the finished repaint of what it dirtied, at zoom 1. Reported:
// the slowest step (aim: under 16 ms) and the 95th percentile (aim: under 8 ms); the reference
// replays the same pointer positions over the canvas without a press. The events are sent the way
// the window delivers them (a hidden canvas has no window for QTest's synthetic input).
#include "Canvas/ComicView.h"
#include "Canvas/ComicViewDelegate.h"
#include "Canvas/Editor.h"
#include "Canvas/GridSnapper.h"
#include "Canvas/SmartGuideLiner.h"
#include "Foundation/DrawingContext.h"
#include "Model/Comic.h"
#include "Model/DocumentServices.h"
#include "Model/Element.h"
#include "Model/ElementContext.h"
#include "Model/Page.h"
#include "Model/PageSettings.h"
#include "Model/Sheet.h"
#include "Model/ViewSettings.h"
#include "Platform/Core/Numbers.h"
#include "Platform/Drawing/Color.h"
#include "Platform/Runtime/UndoManager.h"
#include "Platform/Threads/MainThread.h"
#include "Styles/StyleDef.h"
#include "Styles/Stylesheet.h"

#include "BenchmarkMain.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

class Panel : public ElementContext
{
public:
    using ElementContext::ElementContext;
    bool isPanel() const override { return true; }
};

// The document's side, as little as the canvas needs.
class BenchDocument : public ComicViewDelegate, public DocumentServices
{
public:
    float spaceAfterSheet(Sheet*) override { return 36; }
    void updateTrackingAreas() override {}
    bool processKeyDownInView(ComicView*, const CanvasEvent&) override { return false; }
    bool processMouseDownInView(ComicView*, Point point, const CanvasEvent& event) override
    {
        return currentEditor && currentEditor->processMouseDownAtPoint(point, event);
    }
    bool processMouseUpInView(ComicView*, Point, const CanvasEvent&) override { return false; }
    bool processMouseDraggedInView(ComicView*, Point, const CanvasEvent&) override { return false; }
    void addCursorRectsInView(ComicView*) override
    {
        for (Editor* editor : cursorEditors)
            editor->addCursorRects();
    }
    void drawRectAfterElements(QPainter&, const Rect&, ComicView*) override {}
    void addElementFromPrototype(const std::shared_ptr<Element>&, const Rect&, Sheet*, Element*) override {}
    void addElement(const std::shared_ptr<Element>&, Sheet*) override {}
    void moveElement(Element*, ElementContext*, bool) override {}
    std::shared_ptr<Sheet> sheetAtIndex(qsizetype index) override { return sheets[size_t(index)]; }
    qsizetype indexOfSheet(const Sheet* sheet) override { return comic.indexOfSheet(sheet); }
    void insertSheetsFromThemeAtIndexes(const QList<int>&, qsizetype) override {}
    void insertLayoutSheets(const std::vector<std::shared_ptr<Sheet>>&, qsizetype) override {}
    Page* pageAtIndex(qsizetype) override { return nullptr; }
    Point adjustCenterOfZoom(Point point) override { return point; }
    void openStyleCarrouselForElement(Element*) override {}
    void openResourceCarrouselForElement(Element*, StyledObject*, const QString&, const QString&) override {}
    void openResourcePaletteForElement(Element*, StyledObject*, const QString&, const QString&) override {}
    void addPartToCompoundElement(Element*) override {}
    bool addImageAtPath(const QString&, Point, Sheet*, bool) override { return false; }
    bool addImageWithData(const QByteArray&, Point, Sheet*, const QString&) override { return false; }
    bool userAcceptsDropOfImage(Element*, Element*, int*) override { return false; }
    void style(StyleDef*, const QString&, const QVariant&) override {}
    Qt::DropAction draggingUpdated(QDragMoveEvent*, Sheet*, Element*) override { return Qt::IgnoreAction; }
    float spaceBelowSheets() override { return 36; }
    float spaceRightOfSheets() override { return 36; }
    float spaceAboveSheets() override { return 36; }
    float spaceLeftOfSheets() override { return 36; }
    GridSnapper* grid() override { return gridSnapper.get(); }
    SmartGuideLiner* sgl() override { return liner.get(); }
    std::shared_ptr<ViewSettings> viewSettings() override { return comic.viewSettings(); }
    std::shared_ptr<PageSettings> pageSettings() override { return comic.pageSettings(); }
    QItemSelectionModel* elementsController() override { return nullptr; }
    std::shared_ptr<Sheet> selectedSheet() override { return sheets.empty() ? nullptr : sheets.front(); }
    QItemSelectionModel* sheetsController() override { return nullptr; }
    qsizetype countOfSheets() override { return qsizetype(sheets.size()); }
    qsizetype countOfPages() override { return qsizetype(sheets.size()); }
    UndoManager* undoManager() override { return &undo; }
    bool shouldRedrawRect(const Rect& rect, Sheet* fromSheet) override
    {
        return view ? view->shouldRedrawRect(rect, fromSheet) : true;
    }

    Comic comic;
    std::vector<std::shared_ptr<Sheet>> sheets;  // the comic's, kept for quick answers
    ComicView* view = nullptr;
    UndoManager undo;
    Editor* currentEditor = nullptr;
    std::vector<Editor*> cursorEditors;
    std::unique_ptr<GridSnapper> gridSnapper;
    std::unique_ptr<SmartGuideLiner> liner;
};

// The editor of an element on a sheet: its frame in the sheet, moved by drags.
class BenchEditor : public Editor
{
public:
    using Editor::Editor;
    using Editor::boundsOfRectFromEditor;
    Rect frame() const override { return element() ? element()->frame() : ZeroRect; }
    Rect contentsBounds() const override { return view() ? view()->convertElementFrameToView(element()) : frame(); }
    Point convertPointToEditor(Point point) const override
    {
        return view() && element() ? view()->convertPointToSheet(point, element()->sheet()) : point;
    }
    Point convertPointFromEditor(Point point) const override
    {
        return view() && element() ? view()->convertPointFromSheet(point, element()->sheet()) : point;
    }
    Rect boundsOfRectFromEditor(const Rect& rect, Point) const override
    {
        return view() && element() ? view()->convertRectFromSheet(rect, element()->sheet()) : rect;
    }
    bool containsPoint(Point point) const override { return PointInRect(point, frame()); }
    void setView(ComicView* view) override
    {
        Editor::setView(view);
        recalcRedrawRect();
    }
    void _moveContentsByDelta(Point delta, std::optional<Point> atPoint) override
    {
        _moveElement(element(), delta, atPoint);
        recalcRedrawRect();
    }
};

[[maybe_unused]] const bool benchEditorsRegistered = [] {
    EditorServices::registerFactory(QStringLiteral("Element"), [](Element* element) -> std::shared_ptr<EditorServices> {
        return std::make_shared<BenchEditor>(element);
    });
    return true;
}();

// A canvas that repaints, like the window, what it was asked to.
class DirtyRecordingView : public ComicView
{
public:
    DirtyRecordingView() : ComicView(nullptr, 72) {}
    void setNeedsDisplayInRect(const Rect& rect) override
    {
        dirty += convertRectToViewport(rect).toQRectF().toAlignedRect();
        ComicView::setNeedsDisplayInRect(rect);
    }
    QRegion dirty;
};

std::shared_ptr<StyleDef> makeStyle()
{
    auto style = std::make_shared<StyleDef>();
    for (const QString& fragment : Stylesheet::allStyleFragments())
        Stylesheet::_setDefaultValuesInStyle(*style, fragment);
    style->setBoolValue(true, StyleFillEnabled);
    style->setIntValue(0, StyleFillType);
    style->setBoolValue(true, StyleStrokeEnabled);
    style->setIntValue(0, StyleStrokeType);
    style->setFloatValue(3, StyleStrokeWidth);
    style->setBoolValue(false, StyleShadowEnabled);
    style->setBoolValue(false, StyleReflectionEnabled);
    style->setBoolValue(false, StyleThreeDEnabled);
    return style;
}

void settle()
{
    for (int i = 0; i < 30; ++i) {
        MainThread::runPendingCalls();
        QCoreApplication::processEvents();
        QThread::msleep(4);
    }
}

// A canvas over sheets of 1242 x 810, the first with 30 elements; a viewport of 1280 x 860.
struct Canvas
{
    explicit Canvas(int sheetCount, int panelsPerSheet = 0) : style(makeStyle())
    {
        document.comic.setDocument(&document);
        QRandomGenerator random(31);
        for (int s = 0; s < sheetCount; ++s) {
            auto sheet = makeModelObject<Sheet>(Size(1242, 810), &document.comic, style);
            sheet->setLeftPage(std::make_shared<Page>());
            sheet->setInitialized(true);
            document.comic.addSheet(sheet);
            document.sheets.push_back(sheet);
            const Rect frame = sheet->frame();
            for (int p = 0; p < panelsPerSheet; ++p) {
                const Rect panelFrame(frame.origin.x + float((p % 5) * 240 + 10), float((p / 5) * 200 + 10), 220, 180);
                auto panel = makeModelObject<Panel>(&document.comic, panelFrame, sheet.get(), style);
                panel->setInitialized(true);
                panel->setAngle(float(random.bounded(-8, 8)));
                sheet->addElement(panel);
            }
        }
        if (sheetCount > 0 && panelsPerSheet == 0) {
            const std::shared_ptr<Sheet>& sheet = document.sheets.front();
            const Rect frame = sheet->frame();
            for (int i = 0; i < 30; ++i) {
                const Rect elementFrame(frame.origin.x + float(random.bounded(20, 1080)), float(random.bounded(20, 680)),
                                        float(random.bounded(60, 160)), float(random.bounded(40, 120)));
                auto element = makeModelObject<Element>(elementFrame, sheet.get(), style);
                element->setInitialized(true);
                element->setValueForKey(QVariant::fromValue(Color::colorWithCalibratedRed(
                                            float(random.bounded(256)) / 255, float(random.bounded(256)) / 255, 0.6f, 1)),
                                        StyleFillColor);
                if (i % 3 == 0)
                    element->setBoolValue(true, StyleShadowEnabled);
                if (i % 4 == 0)
                    element->setAngle(float(random.bounded(-40, 40)));
                sheet->addElement(element);
                elements.push_back(element);
            }
        }
        view = std::make_unique<DirtyRecordingView>();
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setFrameShape(QFrame::NoFrame);
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->resize(1280, 860);
        view->show();
        view->setDelegate(&document);
        document.view = view.get();
        view->awakeFromNib();
        view->comicDidAddSheets(document.sheets);
        view->comicDidAddElements(elements);
        settle();
        for (const std::shared_ptr<Sheet>& sheet : document.sheets)
            sheet->cancelAllOperations();
        image = QImage(view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    }
    ~Canvas()
    {
        view.reset();
        for (const std::shared_ptr<Sheet>& sheet : document.sheets) {
            sheet->cancelAllOperations();
            sheet->clean();
        }
        QCoreApplication::processEvents();
        document.comic.setDocument(nullptr);
    }

    void zoom(float scale)
    {
        document.comic.viewSettings()->setScale(scale);
        view->scrollPointToCenter(Point(621, 405));
    }

    void repaint(const QRect& area)
    {
        view->viewport()->render(&image, area.topLeft(), QRegion(area));
        benchmark::DoNotOptimize(image.constBits());
    }

    BenchDocument document;
    std::shared_ptr<StyleDef> style;
    std::vector<std::shared_ptr<Element>> elements;
    std::unique_ptr<ComicView> view;
    QImage image;
};

void sendMouse(ComicView& view, QEvent::Type type, QPointF position, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QWidget* vp = view.viewport();
    QMouseEvent event(type, position, vp->mapToGlobal(position), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(vp, &event);
}

struct Sample
{
    QPointF position;
};

std::vector<Sample> recordedDrag()
{
    std::vector<Sample> samples;
    QFile file(QStringLiteral(FRAMBLY_RESOURCES_DIR "/../tests/fixtures/drag-replay.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return samples;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() != 3)
            continue;
        const std::optional<double> x = parseNumber(fields[1]);
        const std::optional<double> y = parseNumber(fields[2]);
        if (x && y)
            samples.push_back({QPointF(*x, *y)});
    }
    return samples;
}

// Arg 1: the drag replayed with the press on an element; arg 0: the same moves without a press.
void BM_DragReplay(benchmark::State& state)
{
    const std::vector<Sample> samples = recordedDrag();
    if (samples.size() < 3) {
        state.SkipWithError("no recorded drag");
        return;
    }
    Canvas canvas(1);
    canvas.zoom(1);
    ComicView& view = *canvas.view;
    auto& recorder = static_cast<DirtyRecordingView&>(view);
    const std::shared_ptr<ViewSettings> settings = canvas.document.comic.viewSettings();
    settings->setGridSpacingInterval(10);
    settings->setSnapEnabled(true);
    canvas.document.gridSnapper = std::make_unique<GridSnapper>(&view, settings);
    canvas.document.liner = std::make_unique<SmartGuideLiner>(&view, settings);
    const QRect all = view.viewport()->rect();
    canvas.repaint(all);
    const bool press = state.range(0) != 0;
    // The set-up is no step of its own: each replay is undone alone.
    QCoreApplication::processEvents();
    canvas.document.undo.removeAllActions();

    // The recording is replayed from the middle of one of the elements.
    const std::shared_ptr<Element>& element = canvas.elements[5];
    canvas.document.currentEditor = dynamic_cast<Editor*>(element->editor().get());

    std::vector<double> steps;
    for (auto _ : state) {
        steps.clear();
        const Rect frameInViewport = view.convertRectToViewport(view.convertElementFrameToView(element.get()));
        const QPointF shift = QPointF(MidX(frameInViewport), MidY(frameInViewport)) - samples.front().position;
        const QPointF start = samples.front().position + shift;
        if (press)
            sendMouse(view, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        if (press && !view.inDragSession()) {
            state.SkipWithError("the press started no drag");
            return;
        }
        QElapsedTimer timer;
        for (size_t i = 1; i + 1 < samples.size(); ++i) {
            timer.start();
            recorder.dirty = QRegion();
            sendMouse(view, QEvent::MouseMove, samples[i].position + shift, Qt::NoButton,
                      press ? Qt::LeftButton : Qt::NoButton);
            const QRegion dirty = recorder.dirty.intersected(all);
            if (!dirty.isEmpty())
                view.viewport()->render(&canvas.image, dirty.boundingRect().topLeft(), dirty);
            benchmark::DoNotOptimize(canvas.image.constBits());
            steps.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        if (press) {
            sendMouse(view, QEvent::MouseButtonRelease, samples.back().position + shift, Qt::LeftButton, Qt::NoButton);
            // Back where it started for the next replay.
            canvas.document.undo.undo();
            // The element's own editor follows its frame; this small one is told.
            canvas.document.currentEditor->recalcRedrawRect();
        }
    }
    std::sort(steps.begin(), steps.end());
    state.counters["slowest_ms"] = steps.back();
    state.counters["p95_ms"] = steps[size_t(double(steps.size() - 1) * 0.95)];
    state.counters["median_ms"] = steps[steps.size() / 2];
    canvas.document.currentEditor = nullptr;
}
BENCHMARK(BM_DragReplay)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    useOffscreenPlatformUnlessChosen();
    QApplication app(argc, argv);
    return runBenchmarks(argc, argv, /*refuseUnknownOptions=*/true);
}
