// The document's side of the canvas at the size of a busy comic: one step of the rubber band
// over 2,000 top-level elements whose selection changes at every step (beside the bare
// geometry of the catch), and dropping 50 picture files of about 2 MB each onto a sheet (beside
// copying the same files with QFile::copy).
#include <QByteArray>

#include "BenchmarkMain.h"

#include "Canvas/ComicView.h"
#include "Canvas/ElementEditor.h"
#include "Documents/ComicDocument.h"
#include "Model/Comic.h"
#include "Model/Element.h"
#include "Model/Sheet.h"
#include "Platform/Geometry/DWGeometry.h"
#include "Styles/StyleDef.h"
#include "Styles/Stylesheet.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <random>

using namespace Qt::StringLiterals;

namespace {

constexpr int kElements = 2000;
constexpr int kPictures = 50;

struct BandFixture
{
    BandFixture()
    {
        comic = makeModelObject<Comic>();
        auto sheetStyle = comic->stylesheet()->styleWithName(StyleNameDefault, u"Sheet"_s);
        auto style = comic->stylesheet()->styleWithName(StyleNameDefault, u"Element"_s);
        std::mt19937 random(44);
        std::uniform_real_distribution<float> place(0, 560);
        std::uniform_real_distribution<float> turn(-30, 30);
        for (int s = 0; s < 2; ++s) {
            auto sheet = makeModelObject<Sheet>(comic.get(), Rect(0, 0, 612, 792), sheetStyle);
            comic->insertSheet(sheet, s);
            for (int i = 0; i < kElements / 2; ++i) {
                auto element = makeModelObject<Element>(Rect(place(random), place(random), 40, 30), sheet.get(), style);
                element->setInitialized(true);
                element->setAngle(i % 3 == 0 ? turn(random) : 0);
                sheet->addElement(element);
                comic->addElement(element);
            }
            sheets.push_back(sheet);
        }
        view = std::make_unique<ComicView>(nullptr, 72);
        view->resize(800, 600);
        document.setComic(comic);
        document.setComicView(view.get());
        document._connectComicWithDocumentAndView();
        view->adjustBoundsIfNeeded();
        QCoreApplication::processEvents();
        document.deselectAll();
    }
    ~BandFixture()
    {
        if (view->inDragSession())
            view->cancelDragSession();
        document._endEditing();
        document._disconnectComicWithDocumentAndView();
        document.setComicView(nullptr);
        comic->setDocument(nullptr);
        comic->clean();
    }
    std::shared_ptr<Comic> comic;
    std::vector<std::shared_ptr<Sheet>> sheets;
    std::unique_ptr<ComicView> view;
    ComicDocument document;
};

BandFixture* gBand = nullptr;

// The band's corner sweeps across both sheets and back in steps of 6 points, as a drag does:
// each step catches or lets go of a few elements of a selection of hundreds.
Point bandCorner(size_t step)
{
    constexpr int kSteps = 200;
    const int k = int(step % (2 * kSteps));
    const float t = float(k < kSteps ? k : 2 * kSteps - k) / kSteps;
    return Point(100 + t * 1200, 100 + t * 660);
}

void bandSteps(benchmark::State& state)
{
    BandFixture& f = *gBand;
    f.document.deselectAll();
    CanvasEvent press;
    press.type = CanvasEvent::Type::MouseDown;
    press.locationInView = Point(-20, -20);
    f.document._processMouseDownOnSheet(f.sheets.front().get(), f.view.get(), press.locationInView, press);
    CanvasEvent drag = press;
    drag.type = CanvasEvent::Type::MouseDragged;
    size_t step = 0;
    size_t selected = 0;
    for (auto _ : state) {
        drag.locationInView = bandCorner(step++);
        f.document._processMouseDraggedOnSheet(f.sheets.front().get(), f.view.get(), drag.locationInView, drag);
        // What the step left for later in its pass of the event loop runs too.
        QCoreApplication::processEvents();
        selected += f.document.selectedObjects().size();
    }
    f.view->cancelDragSession();
    f.document.deselectAll();
    state.counters["selected per step"] = double(selected) / double(std::max<size_t>(step, 1));
}

// With the window's editor of several elements following the selection and its handles.
void BM_BandStep(benchmark::State& state)
{
    ComicDocument::registerMultiEditor();
    bandSteps(state);
}
BENCHMARK(BM_BandStep)->Unit(benchmark::kMillisecond);

// The document's own share: the editor of several is a plain one that draws nothing.
void BM_BandStepDocumentOnly(benchmark::State& state)
{
    ComicDocument::setMultiEditorMaker({});
    bandSteps(state);
    ComicDocument::registerMultiEditor();
}
BENCHMARK(BM_BandStepDocumentOnly)->Unit(benchmark::kMillisecond);

// The reference: only the catch's geometry over the same elements, and a pass of the loop.
void BM_BandGeometryReference(benchmark::State& state)
{
    BandFixture& f = *gBand;
    size_t step = 0;
    size_t caught = 0;
    for (auto _ : state) {
        const Point p = bandCorner(step++);
        const Rect band(-20, -20, p.x + 20, p.y + 20);
        for (const auto& element : f.comic->elements())
            if (IntersectsRect(DWBoundsOfRotatedRect(f.view->convertElementFrameToView(element.get()), element->angle()),
                               band))
                ++caught;
        QCoreApplication::processEvents();
    }
    benchmark::DoNotOptimize(caught);
}
BENCHMARK(BM_BandGeometryReference)->Unit(benchmark::kMillisecond);

// ---- Dropping pictures ----

struct PictureFiles
{
    PictureFiles()
    {
        // Noise does not compress: about 2 MB of PNG each.
        std::mt19937 random(123);
        for (int i = 0; i < kPictures; ++i) {
            QImage image(820, 820, QImage::Format_RGB32);
            for (int y = 0; y < image.height(); ++y) {
                auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
                for (int x = 0; x < image.width(); ++x)
                    line[x] = 0xFF000000u | (random() & 0xFFFFFFu);
            }
            const QString path = folder.filePath(u"photo-%1.png"_s.arg(i));
            image.save(path);
            paths << path;
            bytes += QFile(path).size();
        }
    }
    QTemporaryDir folder;
    QStringList paths;
    qint64 bytes = 0;
};

// Made when a benchmark first asks, so the band alone starts at once.
PictureFiles& pictures()
{
    static PictureFiles files;
    return files;
}

void BM_DropFiftyPictures(benchmark::State& state)
{
    pictures();  // made before the clock runs
    int added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto comic = makeModelObject<Comic>();
        auto sheetStyle = comic->stylesheet()->styleWithName(StyleNameDefault, u"Sheet"_s);
        auto sheet = makeModelObject<Sheet>(comic.get(), Rect(0, 0, 612, 792), sheetStyle);
        comic->insertSheet(sheet, 0);
        auto document = std::make_unique<ComicDocument>();
        document->setComic(comic);
        document->_connectComicWithDocumentAndView();
        document->tempFolder();
        state.ResumeTiming();
        for (const QString& path : pictures().paths)
            added += document->addImageAtPath(path, Point(300, 400), sheet.get(), false) ? 1 : 0;
        state.PauseTiming();
        document->_endEditing();
        document->_disconnectComicWithDocumentAndView();
        document->close();
        document.reset();
        comic->clean();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["MB"] = double(pictures().bytes) / 1e6;
    state.counters["added"] = double(added) / double(state.iterations());
}
BENCHMARK(BM_DropFiftyPictures)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The reference: the same files copied one by one.
void BM_CopyFiftyPicturesReference(benchmark::State& state)
{
    pictures();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir target;
        state.ResumeTiming();
        for (const QString& path : pictures().paths)
            QFile::copy(path, target.filePath(QFileInfo(path).fileName()));
        state.PauseTiming();
        target.remove();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CopyFiftyPicturesReference)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv)
{
    useOffscreenPlatformUnlessChosen();
    QApplication app(argc, argv);
    ElementEditor::registerEditors();
    ComicDocument::registerMultiEditor();
    BandFixture band;
    gBand = &band;
    const int result = runBenchmarks(argc, argv, /*refuseUnknownOptions=*/true);
    gBand = nullptr;
    return result;
}
