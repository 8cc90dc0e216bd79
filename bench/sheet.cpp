// A one-page sheet of 30 elements (filled, stroked, a third with a shadow, some turned) rendered
// as its contents image on the shared background queue, from the request to the image set on
// the main thread (aim: under 100 ms), beside the same sheet drawn live on the main thread into
// a picture of its size, which is the work the worker does before scaling to half size.
#include "Foundation/DWImage.h"
#include "Model/Comic.h"
#include "Model/DocumentServices.h"
#include "Model/Element.h"
#include "Model/Page.h"
#include "Model/PageSettings.h"
#include "Model/Sheet.h"
#include "Platform/Drawing/Color.h"
#include "Platform/Drawing/PaintingState.h"
#include "Platform/Threads/MainThread.h"
#include "Styles/StyleDef.h"
#include "Styles/Stylesheet.h"

#include "BenchmarkMain.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QThread>

#include <benchmark/benchmark.h>

namespace {

struct SheetOfThirty
{
    SheetOfThirty()
    {
        comic.setDocument(&document);
        style = std::make_shared<StyleDef>();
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
        sheet = makeModelObject<Sheet>(comic.pageSettings()->pageSizeIncludingBleed(), &comic, style);
        sheet->setLeftPage(std::make_shared<Page>());
        comic.addSheet(sheet);
        const Rect frame = sheet->frame();
        QRandomGenerator random(23);
        for (int i = 0; i < 30; ++i) {
            const Rect elementFrame(frame.origin.x + float(random.bounded(20, 480)), float(random.bounded(20, 680)),
                                    float(random.bounded(40, 120)), float(random.bounded(30, 90)));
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
        }
        // Let the renders the set-up asked for run out.
        settle();
        sheet->cancelAllOperations();
        image = QImage(int(frame.size.width), int(frame.size.height), QImage::Format_ARGB32_Premultiplied);
    }
    ~SheetOfThirty()
    {
        sheet->clean();
        QCoreApplication::processEvents();
        comic.setDocument(nullptr);
    }

    static void settle()
    {
        for (int i = 0; i < 50; ++i) {
            MainThread::runPendingCalls();
            QCoreApplication::processEvents();
            QThread::msleep(4);
        }
    }

    // One request on the queue, waited for until the image is set on the main thread.
    void renderOnWorker()
    {
        const std::shared_ptr<DWImage> before = sheet->frameContentsCacheIfAny();
        sheet->_generateBackgroundFrameContentsCache();
        while (sheet->frameContentsCacheIfAny() == before) {
            MainThread::runPendingCalls();
            QThread::usleep(50);
        }
        benchmark::DoNotOptimize(sheet->frameContentsCacheIfAny().get());
    }

    void drawLive()
    {
        sheet->setFrameContentsCache(nullptr);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        PaintingState::setDrawingToScreen(painter, true);
        painter.translate(-sheet->frame().origin.x, -sheet->frame().origin.y);
        sheet->draw(painter);
        PaintingState::forget(painter);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }

    DocumentServices document;  // asks for every rectangle to be drawn
    Comic comic;
    std::shared_ptr<StyleDef> style;
    std::shared_ptr<Sheet> sheet;
    QImage image;
};

void BM_ContentsImageOnWorker(benchmark::State& state)
{
    SheetOfThirty sheet;
    for (auto _ : state)
        sheet.renderOnWorker();
}
BENCHMARK(BM_ContentsImageOnWorker)->Unit(benchmark::kMillisecond);

// Reference: the same sheet drawn live on the main thread at full size.
void BM_LiveDrawOnMainThread(benchmark::State& state)
{
    SheetOfThirty sheet;
    for (auto _ : state)
        sheet.drawLive();
}
BENCHMARK(BM_LiveDrawOnMainThread)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    useOffscreenPlatformUnlessChosen();
    QGuiApplication app(argc, argv);
    return runBenchmarks(argc, argv, /*refuseUnknownOptions=*/true);
}
