// The spray can on a real canvas driven by a real document, each beside a reference measured in
// the same run:
// - a stroke of 500 moves with a can of ten 256-pixel pictures at scale 0.4 (goal: under 0.5 ms
//   a move on average, only the stamps' rectangles redisplayed: the counters give the area
//   redisplayed per move and its ratio to the stamps' own area), beside drawing one such stamp
//   straight into a picture for every move;
// - Done on an A4 sheet sprayed all over: the PNG of the sheet's canvas made (goal: under
//   100 ms), and the whole Done that adds it as a picture element, beside copying the canvas's
//   pixels.
#include "Canvas/ComicView.h"
#include "Canvas/ElementEditor.h"
#include "Documents/ComicDocument.h"
#include "Model/Comic.h"
#include "Model/Sheet.h"
#include "Platform/Coding/PropertyList.h"
#include "Platform/Core/RandomGenerator.h"
#include "Starters/DWCanvas.h"
#include "Starters/SprayCanController.h"
#include "Styles/StyleDef.h"
#include "Styles/Stylesheet.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <cmath>
#include <random>

#include "BenchmarkMain.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kPictures = 10;
constexpr int kPictureSide = 256;
constexpr int kMoves = 500;
constexpr float kScale = 0.4f;
const Size kA4(595.28f, 841.89f);

QImage picture(int seed)
{
    QImage image(kPictureSide, kPictureSide, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    std::mt19937 random{std::uint32_t(seed)};
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor::fromHsv(int(random() % 360), 200, 230));
    painter.setPen(QPen(Qt::black, 6));
    painter.drawEllipse(QRectF(20, 20, 216, 216));
    return image;
}

// Records the areas the canvas is asked to redisplay.
class CountingView : public ComicView
{
public:
    using ComicView::ComicView;
    void setNeedsDisplayInRect(const Rect& rect) override
    {
        redisplayed += double(Width(rect)) * double(Height(rect));
        ComicView::setNeedsDisplayInRect(rect);
    }
    double redisplayed = 0;
};

struct NoBrowser : SprayCanStyleBrowser
{
    void show() override {}
    void hide() override {}
    void returnFromSpraying() override {}
    QWidget* browserParentView() override { return &parent; }
    QWidget parent;
};

// An A4 sheet on a canvas, the can of ten pictures chosen and spraying.
struct SprayBench
{
    SprayBench()
    {
        ElementEditor::registerEditors();
        const QString can = folder.filePath(u"spraycans/Dots"_s);
        QDir().mkpath(can + u"/images"_s);
        PropertyList::writePropertyList(QVariantMap{{u"FlowRate"_s, 1.0}, {u"Wobble"_s, 30.0}, {u"Scale"_s, double(kScale)}},
                                        can + u"/SprayCan.plist"_s);
        picture(0).save(can + u"/preview.png"_s);
        picture(1).scaled(32, 32).save(can + u"/cursor.png"_s);
        for (int i = 0; i < kPictures; ++i)
            picture(i).save(can + u"/images/dot%1.png"_s.arg(i));
        SprayCanController::setSprayCansFolderForTesting(folder.filePath(u"spraycans"_s));
        ComicDocument::setSprayCanvasMaker(&DWCanvas::makeForSpraying);

        comic = makeModelObject<Comic>();
        auto style = comic->stylesheet()->styleWithName(StyleNameDefault, u"Sheet"_s);
        sheet = makeModelObject<Sheet>(comic.get(), Rect(ZeroPoint, kA4), style);
        comic->insertSheet(sheet, 0);
        view = std::make_unique<CountingView>(nullptr, 72);
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->resize(900, 1000);
        view->show();
        document.setComic(comic);
        document.setComicView(view.get());
        document._connectComicWithDocumentAndView();
        view->adjustBoundsIfNeeded();
        QCoreApplication::processEvents();
        document.selectSheet(sheet.get());
        controller = std::make_unique<SprayCanController>(&document, std::make_shared<NoBrowser>());
        controller->setRandomGenerator(&generator);
    }
    ~SprayBench()
    {
        controller->clean();
        controller.reset();
        document._disconnectComicWithDocumentAndView();
        document.setComicView(nullptr);
        comic->setDocument(nullptr);
        comic->clean();
        SprayCanController::setSprayCansFolderForTesting(QString());
        ComicDocument::setSprayCanvasMaker({});
    }
    void choose()
    {
        controller->show();
        DWWorkingImageBrowserView* strip = controller->imageBrowser();
        strip->singleClickOnItem(strip->model()->index(0, 0), false);
    }
    void mouse(QEvent::Type type, Point onSheet, Qt::MouseButtons buttons)
    {
        const Point p = view->convertPointToViewport(view->convertPointFromSheet(onSheet, sheet.get()));
        const QPointF position(p.x, p.y);
        QMouseEvent event(type, position, position, Qt::LeftButton, buttons, {});
        QCoreApplication::sendEvent(view->viewport(), &event);
    }
    // The i-th point of a stroke that zigzags over the sheet, 4 points a move.
    static Point strokePoint(int i)
    {
        const float x = 40 + std::fmod(float(i) * 4.0f, 500.0f);
        const float y = 60 + float(i / 125) * 180 + 20 * std::sin(float(i) * 0.1f);
        return Point(x, y);
    }

    QTemporaryDir folder;
    RandomGenerator generator{5};
    std::shared_ptr<Comic> comic;
    std::shared_ptr<Sheet> sheet;
    ComicDocument document;
    std::unique_ptr<CountingView> view;
    std::unique_ptr<SprayCanController> controller;
};

void SprayStroke500Moves(benchmark::State& state)
{
    SprayBench bench;
    bench.choose();
    double moves = 0, redisplayed = 0;
    for (auto _ : state) {
        bench.mouse(QEvent::MouseButtonPress, SprayBench::strokePoint(0), Qt::LeftButton);
        bench.view->redisplayed = 0;
        for (int i = 1; i <= kMoves; ++i)
            bench.mouse(QEvent::MouseMove, SprayBench::strokePoint(i), Qt::LeftButton);
        redisplayed += bench.view->redisplayed;
        bench.mouse(QEvent::MouseButtonRelease, SprayBench::strokePoint(kMoves), Qt::NoButton);
        moves += kMoves;
        state.PauseTiming();
        bench.controller->stopSpraying(SprayCanController::Sender::Controller);
        bench.document.undoManager()->removeAllActions();
        bench.choose();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    // Seconds a move (the time of a stroke over its moves), and the area asked to be redrawn a
    // move beside one unturned stamp's (a stamp is 256 x 0.4 x 0.5 points on a side; about one
    // stamp in six moves is due, each redrawn as its whole-pixel bounds).
    state.counters["s/move"] = benchmark::Counter(moves, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    const double side = kPictureSide * kScale * 0.5;
    state.counters["redisplayed/move/stamp"] = redisplayed / std::max(1.0, moves) / (side * side);
}

// Reference: one stamp's picture drawn scaled into a picture, once for every move.
void DrawStamp500Times(benchmark::State& state)
{
    const QImage stamp = picture(3).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage target(600, 850, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    const qreal side = kPictureSide * kScale * 0.5;
    for (auto _ : state) {
        QPainter painter(&target);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        for (int i = 1; i <= kMoves; ++i) {
            const Point p = SprayBench::strokePoint(i);
            painter.drawImage(QRectF(p.x - side / 2, p.y - side / 2, side, side), stamp);
        }
    }
}

// Sprays the whole sheet (a dense zigzag), so that Done has a full A4 picture to make.
void sprayAllOver(SprayBench& bench)
{
    bench.mouse(QEvent::MouseButtonPress, Point(10, 10), Qt::LeftButton);
    for (float y = 10; y < kA4.height; y += 40)
        for (float x = 10; x < kA4.width; x += 8)
            bench.mouse(QEvent::MouseMove, Point(int(y / 40) % 2 ? kA4.width - x : x, y), Qt::LeftButton);
    bench.mouse(QEvent::MouseButtonRelease, Point(10, 830), Qt::NoButton);
}

void DonePNGOfA4(benchmark::State& state)
{
    SprayBench bench;
    bench.choose();
    sprayAllOver(bench);
    DWCanvas* canvas = bench.controller->canvas();
    for (auto _ : state) {
        const QByteArray png = canvas->pngImageDataForRect(Rect(0, 0, float(canvas->width()), float(canvas->height())));
        benchmark::DoNotOptimize(png.data());
    }
}

void DoneOnA4(benchmark::State& state)
{
    SprayBench bench;
    for (auto _ : state) {
        state.PauseTiming();
        bench.choose();
        sprayAllOver(bench);
        state.ResumeTiming();
        bench.controller->stopSpraying(SprayCanController::Sender::DoneButton);
    }
}

// Reference: copying the A4 canvas's pixels.
void CopyA4Canvas(benchmark::State& state)
{
    DWCanvas canvas(kA4);
    canvas.context().fill(Qt::red);
    for (auto _ : state) {
        QImage copy = canvas.imageForRect(Rect(0, 0, float(canvas.width()), float(canvas.height())));
        benchmark::DoNotOptimize(copy.constBits());
    }
}

} // namespace

BENCHMARK(DrawStamp500Times)->Unit(benchmark::kMillisecond);
BENCHMARK(SprayStroke500Moves)->Unit(benchmark::kMillisecond);
BENCHMARK(CopyA4Canvas)->Unit(benchmark::kMillisecond);
BENCHMARK(DonePNGOfA4)->Unit(benchmark::kMillisecond);
BENCHMARK(DoneOnA4)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv)
{
    useOffscreenPlatformUnlessChosen();
    QApplication app(argc, argv);
    return runBenchmarks(argc, argv, true);
}
