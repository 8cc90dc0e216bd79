// The carrousels: one animation frame of the ring (the layers laid out again for the pointer
// over a picture, and the ring drawn) with eight pictures, magnified; and opening a style
// carrousel over a balloon with 40 balloon styles, every copy's picture rendered (on all
// cores). The references, in the same run: the eight pictures drawn untransformed onto a cleared
// picture of the ring's size, and the 40 copies made and drawn one after another on the calling
// thread.
#include <QByteArray>

#include "BenchmarkMain.h"

#include "Documents/ComicDocument.h"
#include "Model/Balloon.h"
#include "Model/Comic.h"
#include "Model/Sheet.h"
#include "Palettes/ResourceCarrouselView.h"
#include "Palettes/ResourceCarrouselViewDelegate.h"
#include "Palettes/StyleBrowserComic.h"
#include "Palettes/StyleCarrousel.h"
#include "Platform/Drawing/Color.h"
#include "Styles/StyleDef.h"
#include "Styles/Stylesheet.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace {

// Includes the default style: the set-up adds 39 named ones, so the opening benchmark finds its 40
// copies only together with the default Balloon style the comic brings along.
constexpr int kStyles = 40;

// Balloon-sized pictures of eight colours.
class PictureDelegate : public ResourceCarrouselViewDelegate
{
public:
    // The item is a plain number from 0 to 7. Every call paints afresh and nothing is kept here,
    // so a caller that asks during a frame pays for the painting in that frame.
    QImage imageForResource(const QVariant& item) override
    {
        QImage picture(139, 102, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        // The numbers 0 to 7 give the hues 0 to 315 in steps of 45, all different and below the
        // 360 at which QColor's hue range ends.
        painter.setBrush(QColor::fromHsv(item.toInt() * 45, 200, 230));
        // Two pixels stay free on each side (2 + 135 = 137 of 139, 2 + 98 = 100 of 102), so the
        // smoothed edge is not cut off.
        painter.drawEllipse(QRectF(2, 2, 135, 98));
        return picture;
    }
    // The whole picture counts, its transparent corners included.
    Rect activeAreaForResource(const QVariant&, const QImage& image) override
    {
        return Rect(0, 0, float(image.width()), float(image.height()));
    }
    void close() override {}
};

// The event is sent, not posted: the widget has handled the move when this returns, which is also
// why the event may live on the stack. No button is held, so it is a hover and not a drag.
void sendMove(QWidget& widget, QPoint at)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(at), widget.mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &move);
}

void BM_RingFrameWithEightMagnifiedPictures(benchmark::State& state)
{
    // Declared before the ring, which is handed its address, so that it is destroyed after the
    // ring.
    PictureDelegate delegate;
    ResourceCarrouselView ring;
    ring.setAttribute(Qt::WA_DontShowOnScreen);
    ring.resize(400, 400);
    ring.setDelegate(&delegate);
    ring.show();
    ring.setContent(QVariantList{0, 1, 2, 3, 4, 5, 6, 7});
    ring.appear();
    // Called before the loop, so that the timed frames start from a ring that has already
    // appeared.
    ring.finishAnimations();
    QImage frame(400, 400, QImage::Format_ARGB32_Premultiplied);
    // The pointer moves between the pictures of the left and the lower left: every frame lays
    // the ring out for it and draws it mid-move.
    const QPoint left(24, 200);
    const QPoint lowerLeft(70, 330);
    // Flipped before use, so the first frame goes to the left point. Two frames in a row never
    // share a position; a repeated one could leave the ring nothing to lay out.
    bool toggle = false;
    for (auto _ : state) {
        toggle = !toggle;
        sendMove(ring, toggle ? left : lowerLeft);
        // QWidget::render paints over what the image holds, so the last frame is wiped first. The
        // reference clears its picture too, which keeps the two comparable.
        frame.fill(Qt::transparent);
        ring.render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_RingFrameWithEightMagnifiedPictures)->Unit(benchmark::kMillisecond);

void BM_ReferenceEightPicturesDrawnPlainly(benchmark::State& state)
{
    PictureDelegate delegate;
    std::vector<QImage> pictures;
    // Painted ahead of the loop: only the clearing and the drawing are timed.
    for (int i = 0; i < 8; ++i)
        pictures.push_back(delegate.imageForResource(i));
    QImage frame(400, 400, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        frame.fill(Qt::transparent);
        QPainter painter(&frame);
        // The last picture starts at 230, 230 and ends at 369, 332, so all eight lie inside the
        // 400 x 400 frame and none is clipped.
        for (int i = 0; i < 8; ++i)
            painter.drawImage(QPointF(20 + 30 * i, 20 + 30 * i), pictures[size_t(i)]);
        // Ends the painting before the pixels are looked at.
        painter.end();
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_ReferenceEightPicturesDrawnPlainly)->Unit(benchmark::kMillisecond);

// Built once in main and shared by both style benchmarks. They only read the balloon and the
// stylesheet, so neither changes the other's work.
struct CarrouselBench
{
    CarrouselBench()
    {
        comic = makeModelObject<Comic>();
        document = std::make_unique<ComicDocument>();
        document->setComic(comic);
        document->_connectComicWithDocumentAndView();
        // Starts at 1 because the default style takes the place of number 0.
        for (int i = 1; i < kStyles; ++i) {
            auto style = Stylesheet::defaultStyleForType(u"Balloon"_s);
            style->setName(u"Balloon"_s + QString::number(i));
            // The hue runs from 1/40 = 0.025 to 39/40 = 0.975. It stays below 1, where the colour
            // circle would come back to its start.
            style->setValueForKey(QVariant::fromValue(Color::colorWithCalibratedHue(float(i) / kStyles, 0.6f, 0.9f, 1)),
                                  StyleFillColor);
            comic->stylesheet()->addStyle(style, u"Balloon"_s);
        }
        sheet = comic->newBlankOnePageSheet();
        comic->insertSheet(sheet, 0);
        balloon = makeModelObject<Balloon>(Rect(50, 50, 160, 110), sheet.get(),
                                           comic->stylesheet()->styleWithName(StyleNameDefault, u"Balloon"_s));
        balloon->setInitialized(true);
        // The sheet already belongs to the comic, so the balloon is entered in both.
        sheet->addElement(balloon);
        comic->addElement(balloon);
    }
    ~CarrouselBench()
    {
        // The balloon and the sheet are let go and the document destroyed before the comic is
        // cleaned. The comic itself lives until its own pointer goes with the members.
        balloon.reset();
        sheet.reset();
        document.reset();
        comic->clean();
    }

    std::shared_ptr<Comic> comic;
    std::unique_ptr<ComicDocument> document;
    std::shared_ptr<Sheet> sheet;
    std::shared_ptr<Balloon> balloon;
};

// A benchmark function receives only its state, so the shared set-up reaches it through this
// pointer. It is set just for the duration of the run.
CarrouselBench* gBench = nullptr;

void BM_OpenStyleCarrouselOverBalloonWith40Styles(benchmark::State& state)
{
    for (auto _ : state) {
        // A new controller each round, so every round pays for a complete opening.
        StyleCarrouselController controller(gBench->document.get());
        StyleCarrousel* carrousel = controller.styleCarrouselForObject(gBench->balloon.get(),
                                                                       gBench->comic->stylesheet().get());
        carrousel->window()->setAttribute(Qt::WA_DontShowOnScreen);
        carrousel->show();
        if (carrousel->prototypes().size() != size_t(kStyles))
            state.SkipWithError("not one copy per style");
        // Asked for inside the timed part, so that whatever the last copy's picture still costs is
        // counted.
        benchmark::DoNotOptimize(carrousel->prototypes().back()->realThumbnail().constBits());
        state.PauseTiming();
        controller.clean();
        // No event loop runs between rounds, and Qt keeps deferred deletions until one does or
        // until they are asked for by type. Without this, the objects of every round would pile
        // up.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
// Real time, because the rendering is spread over several threads and the calling thread's
// processor time would leave the others out.
BENCHMARK(BM_OpenStyleCarrouselOverBalloonWith40Styles)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReferenceMakeAndDraw40CopiesSerially(benchmark::State& state)
{
    Stylesheet* stylesheet = gBench->comic->stylesheet().get();
    for (auto _ : state) {
        auto comic = makeModelObject<StyleBrowserComic>();
        for (const auto& style : *stylesheet->stylesForType(u"Balloon"_s)) {
            std::shared_ptr<Sheet> sheet;
            // The copy's own sheet comes back through the last argument and is held here until the
            // copy has been drawn and cleaned.
            auto copy = StyleCarrousel::makePrototype(*gBench->balloon, style, stylesheet, comic.get(), &sheet);
            benchmark::DoNotOptimize(copy->_regenerateCachedImageWithRect(copy->redrawRect()).get());
            copy->clean();
            sheet->clean();
        }
        // Nothing pauses the clock in this loop, so cleaning up and running the pending events
        // count as well.
        comic->clean();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_ReferenceMakeAndDraw40CopiesSerially)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    // The platform has to be chosen before QApplication is constructed, which is when Qt loads it.
    useOffscreenPlatformUnlessChosen();
    QApplication app(argc, argv);
    // Declared after the application, so its document and model objects are gone before the
    // application is.
    CarrouselBench bench;
    gBench = &bench;
    const int status = runBenchmarks(argc, argv, true);
    gBench = nullptr;
    return status;
}
