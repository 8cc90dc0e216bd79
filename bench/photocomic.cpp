// A comic a user makes (bench/PhotoComic.h: 100 A4 sheets of four or six panels, a photo in
// every panel, four balloons and two captions a sheet), opened through the application into its
// window, the canvas 1600 x 1000 at 100 %:
// - OpenToFirstFrame: from asking for the comic to the first painted canvas (aim: under 0.8 s),
//   beside ReadOnly, the document read without a window;
// - DragStep/balloon|caption|panel: one pointer step of a drag with its repaint (aim: 4 ms);
// - PhotoDrop: a photo dropped into an empty panel, on the main thread (aim: 20 ms);
// - ScrolledToSheetFirstPaint: the first paint of a sheet just scrolled to (aim: 100 ms), with
//   the resident memory after paging through the whole comic (aim: under 1.5 GB);
//   ScrolledToSheetPhotosIn: the same until its photos, decoded in the background, are painted;
// - ReadIndexXML: the document reader on the package's "index.xml" beside tinyxml2's plain parse
//   of the same file, ParseIndexXML (aim: within 10 times).
// FRAMBLY_BENCH_FULL_PHOTOS=1 makes the photos 12 MP (see PhotoComic.h). A profile of the
// benchmarks alone, without the making of the comic: FRAMBLY_BENCH_PERF_CONTROL=<fifo> with
// `perf record -D -1 --control fifo:<fifo>`; the profile starts once the comic is made.
#include "Canvas/ComicView.h"
#include "Documents/Alerts.h"
#include "Documents/AppController.h"
#include "Documents/ComicDocument.h"
#include "Documents/ComicWindow.h"
#include "Foundation/DWPictureDecoder.h"
#include "Foundation/DWXMLFormat.h"
#include "Foundation/DWXMLUnarchiver.h"
#include "Model/Element.h"
#include "Model/Panel.h"
#include "Platform/Runtime/UndoManager.h"

#include "PhotoComic.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTemporaryDir>

#include <tinyxml2.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "BenchmarkMain.h"
#include "WindowBenchSupport.h"

using namespace Qt::StringLiterals;

namespace {

struct Files
{
    Files()
    {
        Alerts::setShared(&alerts);
        AppController::setComicChooserActions([] {}, [] {});
        made = photocomic::buildFromBlank(folder.path());
        std::fprintf(stderr, "photo comic: %d photos of %dx%d, %d elements, index.xml %.1f MB, made in %.1f s\n",
                     made.photoCount, photocomic::photoSize().width(), photocomic::photoSize().height(),
                     made.elementCount, double(made.indexBytes) / 1e6, made.seconds);
    }
    ~Files() { Alerts::setShared(nullptr); }

    SilentAlerts alerts;
    QTemporaryDir folder;
    photocomic::Made made;
};

Files* gFiles = nullptr;

void paintPending()
{
    QCoreApplication::processEvents();
}

// The comic open in its window, the canvas 1600 x 1000 at 100 %.
struct Session
{
    Session()
    {
        AppController& app = AppController::sharedAppController();
        document = app.openDocumentWithContentsOfURL(QUrl::fromLocalFile(gFiles->made.path), true);
        if (!document)
            return;
        window = app.windowForDocument(document);
        view = window->comicView();
        window->zoomToActualSize();
        const QSize chrome = window->size() - view->viewport()->size();
        window->resize(QSize(1600, 1000) + chrome);
        for (int i = 0; i < 10; ++i)
            paintPending();
        document->waitForPictureRestore();
        paintPending();
    }
    ~Session()
    {
        if (document)
            AppController::sharedAppController().terminate(false);
        QCoreApplication::processEvents();
    }
    static std::unique_ptr<Session>& instance()
    {
        static std::unique_ptr<Session> session;
        return session;
    }
    static Session& shared()
    {
        if (!instance())
            instance() = std::make_unique<Session>();
        return *instance();
    }

    // Scrolls the canvas so that the sheet's left part shows.
    void showSheet(Sheet* sheet)
    {
        const Rect frame = view->convertRectFromSheet(sheet->frame(), sheet);
        view->scrollRectToVisible(Rect(frame.origin.x, frame.origin.y, 800, 600));
    }

    void send(QEvent::Type type, QPointF position, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QWidget* viewport = view->viewport();
        QMouseEvent event(type, position, viewport->mapToGlobal(position), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &event);
    }

    ComicDocument* document = nullptr;
    ComicWindow* window = nullptr;
    ComicView* view = nullptr;
};

void BM_OpenToFirstFrame(benchmark::State& state) { openToFirstFrame(state, gFiles->made.path); }
void BM_ReadOnly(benchmark::State& state) { readOnly(state, gFiles->made.path); }
BENCHMARK(BM_OpenToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ReadOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// One step of a drag of an element of the 40th sheet, from the pointer event to the finished
// repaint; the whole drag is undone afterwards.
void dragStep(benchmark::State& state, const QString& kind)
{
    Session& s = Session::shared();
    if (!s.document) {
        state.SkipWithError("the comic did not open");
        return;
    }
    const std::shared_ptr<Sheet> sheet = s.document->comic()->sheetAtIndex(40);
    std::shared_ptr<Element> element;
    for (const std::shared_ptr<Element>& candidate : sheet->elements())
        if (candidate->className() == kind)
            element = candidate;
    if (!element) {
        state.SkipWithError("no such element on the sheet");
        return;
    }
    s.showSheet(sheet.get());
    paintPending();
    const Rect frame = s.view->convertElementFrameToView(element.get());
    const Point grip = s.view->convertPointToViewport(Point(MinX(frame) + 10, MinY(frame) + 10));
    QPointF at(grip.x, grip.y);
    s.send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    paintPending();
    int step = 0;
    for (auto _ : state) {
        ++step;
        at += QPointF(step % 40 < 20 ? 3 : -3, 1.0 - 2.0 * ((step / 7) % 2));
        s.send(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
        paintPending();
    }
    s.send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    paintPending();
    s.document->undoManager()->undo();
    paintPending();
}
void BM_DragStep_balloon(benchmark::State& state) { dragStep(state, u"Balloon"_s); }
void BM_DragStep_caption(benchmark::State& state) { dragStep(state, u"Caption"_s); }
void BM_DragStep_panel(benchmark::State& state) { dragStep(state, u"Panel"_s); }
BENCHMARK(BM_DragStep_balloon)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_DragStep_caption)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_DragStep_panel)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// A photo dropped into an empty panel of a new page at the end, then undone (not timed).
void BM_PhotoDrop(benchmark::State& state)
{
    Session& s = Session::shared();
    if (!s.document) {
        state.SkipWithError("the comic did not open");
        return;
    }
    const std::shared_ptr<Sheet> sheet = s.document->addPageWithGrid(1, 1, 12);
    const Rect panel = sheet->elements().front()->frame();
    s.showSheet(sheet.get());
    paintPending();
    int index = 0;
    for (auto _ : state) {
        const QString photo = gFiles->made.photos[index++ % gFiles->made.photos.size()];
        if (!s.document->addImageAtPath(photo, Point(MidX(panel), MidY(panel)), sheet.get(), false))
            state.SkipWithError("the drop was refused");
        state.PauseTiming();
        paintPending();
        s.document->undoManager()->undo();
        paintPending();
        state.ResumeTiming();
    }
    s.document->undoManager()->undo();
    paintPending();
}
BENCHMARK(BM_PhotoDrop)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// Sheets scrolled to one after another, each timed from the scroll to the end of its first
// paint; the counter is the resident memory once every sheet has been shown.
void BM_ScrolledToSheetFirstPaint(benchmark::State& state)
{
    Session& s = Session::shared();
    if (!s.document) {
        state.SkipWithError("the comic did not open");
        return;
    }
    Comic* comic = s.document->comic();
    const qsizetype count = comic->countOfSheets();
    qsizetype next = 0;
    PaintWatcher watcher;
    s.view->viewport()->installEventFilter(&watcher);
    for (auto _ : state) {
        const std::shared_ptr<Sheet> sheet = comic->sheetAtIndex(next);
        next = (next + 7) % count;
        watcher.paints = 0;
        s.showSheet(sheet.get());
        s.view->viewport()->repaint();
        while (!watcher.paints)
            QCoreApplication::processEvents();
    }
    s.view->viewport()->removeEventFilter(&watcher);
    // Then the rest of the comic, sheet by sheet, as a reader pages through it.
    for (qsizetype i = 0; i < count; ++i) {
        s.showSheet(comic->sheetAtIndex(i).get());
        s.view->viewport()->repaint();
        paintPending();
    }
    state.counters["resident_MB"] = residentMegabytes();
}
BENCHMARK(BM_ScrolledToSheetFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

// The same, timed until the photos of the sheet scrolled to are in: the first paint shows
// stand-ins for photos not yet decoded at the size shown, and the canvas paints again once their
// decodes (in the background) are done. Nothing decoded or rendered before is kept.
void BM_ScrolledToSheetPhotosIn(benchmark::State& state)
{
    Session& s = Session::shared();
    if (!s.document) {
        state.SkipWithError("the comic did not open");
        return;
    }
    Comic* comic = s.document->comic();
    const qsizetype count = comic->countOfSheets();
    qsizetype next = 3;
    for (auto _ : state) {
        state.PauseTiming();
        DWPictureDecoder::shared().waitUntilIdle();
        DWImageRep::imagesCache().clear();
        DWImageRep::reducedImagesCache().clear();
        Element::cleanContentCache();
        state.ResumeTiming();
        const std::shared_ptr<Sheet> sheet = comic->sheetAtIndex(next);
        next = (next + 7) % count;
        s.showSheet(sheet.get());
        s.view->viewport()->repaint();
        DWPictureDecoder::shared().waitUntilIdle();
        // The decodes announce themselves through the event loop; the canvas paints them in.
        QCoreApplication::processEvents();
        s.view->viewport()->repaint();
    }
}
BENCHMARK(BM_ScrolledToSheetPhotosIn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

// The document reader on the comic's own "index.xml".
void BM_ReadIndexXML(benchmark::State& state)
{
    const QString path = gFiles->made.path + u"/index.xml"_s;
    DWXMLUnarchiver::setCustomNamespacePrefix(kDWXMLCustomNamespacePrefix, kDWXMLCustomNamespaceURI);
    for (auto _ : state) {
        auto comic = std::dynamic_pointer_cast<Comic>(DWXMLUnarchiver::unarchiveObjectWithFile(path, nullptr));
        if (!comic || comic->countOfElements() != gFiles->made.elementCount)
            state.SkipWithError("the comic did not read back");
        state.PauseTiming();
        if (comic)
            comic->clean();
        comic.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReadIndexXML)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reference: tinyxml2's parse of the same file into its plain tree.
void BM_ParseIndexXML(benchmark::State& state)
{
    const QByteArray path = QFile::encodeName(gFiles->made.path + u"/index.xml"_s);
    for (auto _ : state) {
        tinyxml2::XMLDocument document;
        if (document.LoadFile(path.constData()) != tinyxml2::XML_SUCCESS)
            state.SkipWithError("the file did not parse");
        benchmark::DoNotOptimize(document.RootElement());
    }
}
BENCHMARK(BM_ParseIndexXML)->Unit(benchmark::kMillisecond)->UseRealTime();

}

int main(int argc, char** argv)
{
    useOffscreenPlatformUnlessChosen();
    QApplication app(argc, argv);
    AppController::initialize();
    Files files;
    if (!files.made.ok)
        return 1;
    gFiles = &files;
    if (const QByteArray control = qgetenv("FRAMBLY_BENCH_PERF_CONTROL"); !control.isEmpty()) {
        std::ofstream fifo(control.constData());
        fifo << "enable" << std::endl;
    }
    const int result = runBenchmarks(argc, argv, /*refuseUnknownOptions=*/true);
    Session::instance().reset();
    gFiles = nullptr;
    return result;
}
