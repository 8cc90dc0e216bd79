// The kit's picture grid and effects, each beside a reference measured in the same run:
// - a grid of 500 items with their pictures in, scrolled by a page and painted (goal: under
//   8 ms), beside drawing the same visible thumbnails straight into an image;
// - one ripple frame of a 256 × 256 picture (goal: under 4 ms), beside copying the picture;
// - one step of 300 particles (goal: under 0.5 ms), beside copying their states.
#include "Kit/DWImageBrowserViews.h"
#include "Kit/DWParticleLayer.h"
#include "Kit/DWRippleAnimationHelper.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>
#include <QScrollBar>

#include <random>

#include "BenchmarkMain.h"

namespace {

QImage thumbnail(int seed)
{
    QImage image(96, 72, QImage::Format_ARGB32_Premultiplied);
    std::mt19937 random{std::uint32_t(seed)};
    image.fill(QColor::fromHsv(int(random() % 360), 160, 200));
    QPainter painter(&image);
    painter.fillRect(QRect(10, 10, 40, 30), QColor::fromHsv(int(random() % 360), 200, 120));
    return image;
}

struct LoadedItem : DWWorkingBrowserObject
{
    explicit LoadedItem(int i) : picture(thumbnail(i)), title(QStringLiteral("Picture %1").arg(i)) {}
    QImage imageRepresentation() const override { return picture; }
    QString imageTitle() const override { return title; }
    void generateImageRepresentationForView(QSize, const ImageDelivery&) override {}
    QImage picture;
    QString title;
};

struct FiveHundred : ImageBrowserDataSource
{
    FiveHundred()
    {
        for (int i = 0; i < 500; ++i)
            items.push_back(std::make_shared<LoadedItem>(i));
    }
    int numberOfItemsInImageBrowser(DWWorkingImageBrowserView*) override { return 500; }
    std::shared_ptr<DWWorkingBrowserObject> imageBrowserItemAtIndex(DWWorkingImageBrowserView*, int index) override
    {
        return items[size_t(index)];
    }
    std::vector<std::shared_ptr<LoadedItem>> items;
};

void GridScrollAPage500(benchmark::State& state)
{
    FiveHundred source;
    DWWorkingImageBrowserView grid;
    grid.setDelegate(&source);
    grid.resize(800, 600);
    grid.reloadData();
    grid.show();
    QImage target(grid.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    grid.viewport()->render(&target);  // every visible picture in
    QScrollBar* bar = grid.verticalScrollBar();
    for (auto _ : state) {
        bar->setValue(bar->value() + bar->pageStep() > bar->maximum() ? 0 : bar->value() + bar->pageStep());
        grid.viewport()->render(&target);
    }
    grid.setDelegate(nullptr);
}

// Reference: the visible thumbnails and nothing else, drawn at the grid's places.
void DrawThumbnailsAPage(benchmark::State& state)
{
    std::vector<QImage> pictures;
    for (int i = 0; i < 48; ++i)
        pictures.push_back(thumbnail(i));
    QImage target(800, 600, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&target);
        painter.fillRect(target.rect(), Qt::darkGray);
        for (int i = 0; i < 48; ++i)
            painter.drawImage(QPointF((i % 7) * 112 + 4, (i / 7) * 100 + 4), pictures[size_t(i)]);
    }
}

QImage rippled(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.fillRect(QRect(size / 4, size / 4, size / 2, size / 2), QColor(40, 120, 220));
    return image;
}

void RippleFrame256(benchmark::State& state)
{
    const QImage picture = rippled(256);
    QImage frame(picture.size(), QImage::Format_ARGB32_Premultiplied);
    float time = 0.0f;
    for (auto _ : state) {
        time = time >= 1.0f ? 0.05f : time + 0.05f;
        DWRipple::renderFrame(QImage(), picture, time, 5.0f, DWRipple::shadingImage(), frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
}

// Reference: one copy of the picture's pixels.
void CopyPicture256(benchmark::State& state)
{
    const QImage picture = rippled(256);
    for (auto _ : state) {
        QImage copy = picture.copy();
        benchmark::DoNotOptimize(copy.constBits());
    }
}

void ParticleStep300(benchmark::State& state)
{
    double now = 0;
    DWParticleLayer layer;
    layer.setClock([&now] { return now; });
    layer.setBounds(QSizeF(2000, 2000));
    layer.setParticleCount(300);
    layer.setGravity(0);
    layer.setLifeSpan(1e9f);
    layer.setOpacityDelta(0);
    layer.setSourceType(DWParticleLayer::AtPoint);
    layer.setSourceYLocation(1);
    // Still particles: however long the run, none leaves the bounds.
    layer.setXMinVelocity(0);
    layer.setXMaxVelocity(0);
    layer.setYMinVelocity(0);
    layer.setYMaxVelocity(0);
    layer.start();
    layer.runParticleSystem();  // the burst
    for (auto _ : state) {
        now += 1.0 / 30;
        layer.runParticleSystem();
        if (layer.particles().size() != 300) {
            state.SkipWithError("particles were lost");
            break;
        }
    }
}

// Reference: copying the 300 particles' states.
void CopyParticles300(benchmark::State& state)
{
    std::vector<DWParticle> particles(300, DWParticle(25.0f));
    for (auto _ : state) {
        std::vector<DWParticle> copy = particles;
        benchmark::DoNotOptimize(copy.data());
    }
}

} // namespace

BENCHMARK(DrawThumbnailsAPage)->Unit(benchmark::kMillisecond);
BENCHMARK(GridScrollAPage500)->Unit(benchmark::kMillisecond);
BENCHMARK(CopyPicture256)->Unit(benchmark::kMillisecond);
BENCHMARK(RippleFrame256)->Unit(benchmark::kMillisecond);
BENCHMARK(CopyParticles300)->Unit(benchmark::kMicrosecond);
BENCHMARK(ParticleStep300)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    useOffscreenPlatformUnlessChosen();
    QApplication app(argc, argv);
    return runBenchmarks(argc, argv, true);
}
