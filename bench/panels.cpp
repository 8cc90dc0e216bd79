// Reading order of 200 panels (aim: under 1 ms) beside listing them; a 12-megapixel photo drawn
// at 300 x 200 points through the "Sepia" look after its first draw (aim: under 30 ms) beside
// the same photo drawn directly with neutral values.
#include "Model/Comic.h"
#include "Model/Image.h"
#include "Model/Panel.h"
#include "Model/Sheet.h"
#include "Platform/Drawing/PaintingState.h"
#include "Platform/Runtime/UserDefaults.h"
#include "Styles/ResourceRecord.h"
#include "Styles/ResourcesManager.h"
#include "Styles/ResourcesProvider.h"
#include "Styles/StyleDef.h"
#include "Styles/Stylesheet.h"

#include "BenchmarkMain.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <mutex>

using namespace Qt::StringLiterals;

namespace {

// Times two things, each beside a plainer reference: putting a sheet's 200 panels in reading order
// against just listing them, and drawing a large photo through the "Sepia" filter against drawing
// it with a neutral style. Each pair shares one fixture, built on first use by panels() or photo()
// and kept for the rest of the run, so setup stays outside the timed loops. Both fixtures start
// from the style made here, which takes the defaults of every fragment and then switches the
// visible effects off.
std::shared_ptr<StyleDef> fullStyle()
{
    auto style = std::make_shared<StyleDef>();
    for (const QString& fragment : Stylesheet::allStyleFragments())
        Stylesheet::_setDefaultValuesInStyle(*style, fragment);
    // The switches come after the defaults, which could otherwise turn an effect back on.
    style->setBoolValue(false, StyleFillEnabled);
    style->setBoolValue(false, StyleStrokeEnabled);
    style->setBoolValue(false, StyleShadowEnabled);
    style->setBoolValue(false, StyleReflectionEnabled);
    style->setBoolValue(false, StyleThreeDEnabled);
    style->setIntValue(0, StyleCompositeMode);
    style->setFloatValue(1, StyleCompositeOpacity);
    return style;
}

struct TwoHundredPanels
{
    TwoHundredPanels()
    {
        UserDefaults::standardUserDefaults().setFloat(10, u"PanelOrderRowTolerance"_s);
        style = fullStyle();
        sheet = makeModelObject<Sheet>(&comic, Rect(0, 0, 2000, 4000), style);
        sheet->setInitialized(true);
        // A fixed seed, so repeated runs of one build measure the same 200 frames.
        QRandomGenerator random(7);
        for (int i = 0; i < 200; ++i) {
            // The upper bound is exclusive: x runs from -50 to 1899 and y from -50 to 3899. A
            // panel can therefore stick out 50 units at the left or top, but at most it reaches
            // 1999 across and 3979 down, inside the 2000 x 4000 sheet.
            const Rect frame(float(random.bounded(-50, 1900)), float(random.bounded(-50, 3900)), 100, 80);
            sheet->addElement(makeModelObject<Panel>(frame, sheet.get(), style));
        }
    }
    ~TwoHundredPanels() { sheet->clean(); }

    Comic comic;
    std::shared_ptr<StyleDef> style;
    std::shared_ptr<Sheet> sheet;
};

TwoHundredPanels& panels()
{
    // Made on the first call, which comes from a benchmark and so after main has its application
    // object. It is never deleted, so nothing here is torn down after that object is gone.
    static TwoHundredPanels* made = new TwoHundredPanels;
    return *made;
}

void BM_PanelsInReadOrder(benchmark::State& state)
{
    // Fetched before the loop, so building the panels is not timed.
    Sheet& sheet = *panels().sheet;
    for (auto _ : state)
        benchmark::DoNotOptimize(sheet.panelsInReadOrder());
}
BENCHMARK(BM_PanelsInReadOrder)->Unit(benchmark::kMicrosecond);

void BM_PanelsListedReference(benchmark::State& state)
{
    Sheet& sheet = *panels().sheet;
    for (auto _ : state)
        benchmark::DoNotOptimize(sheet.panels());
}
BENCHMARK(BM_PanelsListedReference)->Unit(benchmark::kMicrosecond);

// ---- The photo ----

class OnePicture : public ResourcesProvider
{
public:
    explicit OnePicture(std::shared_ptr<DWImage> picture) : _picture(std::move(picture)) {}
    QString providerID() const override { return u"bench-photo"_s; }
    QImage iconForReference(const QString&, const QString&) override { return QImage(); }
    // Ignores the reference and hands out the one picture for every image request. Any other type
    // gets an invalid QVariant.
    QVariant resourceForReference(const QString&, const QString& type) override
    {
        return type == kResourceTypeImage ? QVariant::fromValue(_picture) : QVariant();
    }
    QUrl resourceURLForReference(const QString&, const QString&) override { return QUrl(); }
    void resourceChangedForReference(const QString&, const QString&) override {}

private:
    std::shared_ptr<DWImage> _picture;
};

struct BigPhoto
{
    BigPhoto()
    {
        // A new QImage holds undefined pixels, and the gradient below covers all 12 million of
        // them.
        QImage pixels(4000, 3000, QImage::Format_RGB32);
        QPainter painter(&pixels);
        QLinearGradient gradient(0, 0, 4000, 3000);
        gradient.setColorAt(0, Qt::darkBlue);
        gradient.setColorAt(1, Qt::yellow);
        painter.fillRect(pixels.rect(), gradient);
        painter.setPen(QPen(Qt::red, 40));
        painter.drawEllipse(QRect(500, 500, 3000, 2000));
        // Painting must be finished before the image is saved.
        painter.end();
        const QString path = dir.filePath(u"big.png"_s);
        pixels.save(path);
        auto picture = DWImage::initWithContentsOfURL(QUrl::fromLocalFile(path));
        provider = std::make_shared<OnePicture>(picture);
        uuid = ResourcesManager::sharedResourcesManager().addResourceWithType(kResourceTypeImage, u"big"_s, provider,
                                                                              u"big"_s);
        // sepia stays empty if no filter has this name, and the benchmark that needs it checks for
        // that.
        for (const auto& record : ResourcesManager::sharedResourcesManager().resourcesOfType(u"filter"_s))
            if (record->name() == u"Sepia"_s)
                sepia = record->uuid();

        neutral = fullStyle();
        look = fullStyle();
        look->setValueForKey(sepia, StyleImageFilterID);
        sheet = makeModelObject<Sheet>(&comic, Rect(0, 0, 600, 400), neutral);
        sheet->setInitialized(true);
        // Both images have the same picture, frame and sheet and differ only in style, so the gap
        // between the two timings is the cost of the look.
        filtered = makeModelObject<Image>(uuid, Rect(20, 20, 300, 200), sheet.get(), look);
        direct = makeModelObject<Image>(uuid, Rect(20, 20, 300, 200), sheet.get(), neutral);
        sheet->addElement(filtered);
        sheet->addElement(direct);
        // One pixel to a point for the 600 x 400 sheet, so the 4000 x 3000 photo is shrunk to 300
        // x 200 pixels.
        target = QImage(600, 400, QImage::Format_ARGB32_Premultiplied);
    }

    void draw(Image& photo)
    {
        target.fill(Qt::white);
        QPainter painter(&target);
        // Tied to this painter, which lasts for a single draw, so it is forgotten again below
        // while the painter still exists.
        PaintingState::setDrawingToScreen(painter, false);
        photo.draw(painter);
        PaintingState::forget(painter);
        painter.end();
        // Keeps the drawing from being optimised away. constBits is used because bits could detach
        // and copy the image.
        benchmark::DoNotOptimize(target.constBits());
    }

    QTemporaryDir dir;
    Comic comic;
    std::shared_ptr<OnePicture> provider;
    QString uuid;
    QString sepia;
    std::shared_ptr<StyleDef> neutral;
    std::shared_ptr<StyleDef> look;
    std::shared_ptr<Sheet> sheet;
    std::shared_ptr<Image> filtered;
    std::shared_ptr<Image> direct;
    QImage target;
};

BigPhoto& photo()
{
    // The initialiser runs once, so both images have been drawn before either benchmark starts its
    // loop, and whichever runs first does not pay for the decoding.
    static BigPhoto* made = [] {
        auto* p = new BigPhoto;
        // The first draws decode the picture and fill the caches.
        p->draw(*p->filtered);
        p->draw(*p->direct);
        return p;
    }();
    return *made;
}

void BM_PhotoThroughALook(benchmark::State& state)
{
    BigPhoto& p = photo();
    // After SkipWithError the loop below does not run its body, so a missing look is reported as
    // an error and not as a fast time.
    if (p.sepia.isEmpty())
        state.SkipWithError("no Sepia look registered");
    for (auto _ : state)
        p.draw(*p.filtered);
}
BENCHMARK(BM_PhotoThroughALook)->Unit(benchmark::kMillisecond);

void BM_PhotoDirectReference(benchmark::State& state)
{
    // Takes the same path through draw(), with its white fill and new painter, so that overhead is
    // equal on both sides.
    BigPhoto& p = photo();
    for (auto _ : state)
        p.draw(*p.direct);
}
BENCHMARK(BM_PhotoDirectReference)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Must precede the application object, because Qt chooses its platform plugin during that
    // construction.
    useOffscreenPlatformUnlessChosen();
    QGuiApplication app(argc, argv);
    return runBenchmarks(argc, argv, true);
}
