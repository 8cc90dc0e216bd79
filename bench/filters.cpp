// Filter resources on a 2000 x 1500 photo, as the image element draws it: every stage on (colour
// controls, luminance sharpening, exposure, the "Dream" look with its blur of radius 4, inversion,
// tint and both flips), from building the recipe to a rendered QImage. Reference in the same
// run: the bare "CIGaussianBlur" of radius 4 over the same picture.
//
// Aims: the look under 3 times the reference and under 150 ms.
//
// Icons: every icon of the registry's own resources drawn once (as the pickers ask for them when
// they open), beside the reference of as many blank icons of the same sizes. Aim: under 300 ms.
#include "Styles/ImageFilterResource.h"
#include "Styles/ResourcesManager.h"
#include "Styles/iFilterImageFilterResource.h"

#include "Platform/Imaging/Filter.h"
#include "Platform/Imaging/FilterImage.h"
#include "Platform/Imaging/RenderContext.h"

#include "BenchPhoto.h"
#include "BenchmarkMain.h"

#include <QGuiApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

constexpr int kWidth = 2000;
constexpr int kHeight = 1500;
const Rect kPicture(0, 0, kWidth, kHeight);

const QImage& photo()
{
    static const QImage picture = makeBenchPhoto(kWidth, kHeight);
    return picture;
}

void BM_BareBlurReference(benchmark::State& state)
{
    const FilterImage input = FilterImage::imageWithQImage(photo());
    RenderContext context;
    for (auto _ : state) {
        const auto blur = Filter::filterWithName(QStringLiteral("CIGaussianBlur"));
        blur->setValueForKey(4.0, QStringLiteral("inputRadius"));
        blur->setValueForKey(QVariant::fromValue(input), QStringLiteral("inputImage"));
        QImage out = context.createImage(blur->outputImage(), kPicture);
        benchmark::DoNotOptimize(out.constBits());
    }
}
BENCHMARK(BM_BareBlurReference)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LookWithEveryStage(benchmark::State& state)
{
    const auto look = iFilterImageFilterResource::iFilterImageFilterResourceWithContentsOfFile(
        QStringLiteral(FRAMBLY_RESOURCES_DIR "/filter/Dream.iFilter"));
    ImageFilterSettings settings;
    settings.brightness = 0.05f;
    settings.saturation = 1.2f;
    settings.contrast = 1.1f;
    settings.exposure = 0.6f;
    settings.sharpness = 0.4f;
    settings.invert = true;
    settings.color = Color::colorWithCalibratedRed(0.6f, 0.45f, 0.3f, 1);
    settings.flipped = true;
    settings.horizontallyFlipped = true;
    const FilterImage input = FilterImage::imageWithQImage(photo());
    RenderContext context;
    for (auto _ : state) {
        QImage out = context.createImage(look->filteredImage(input, settings), kPicture);
        benchmark::DoNotOptimize(out.constBits());
    }
}
BENCHMARK(BM_LookWithEveryStage)->Unit(benchmark::kMillisecond)->UseRealTime();

// The registry's own records of every type.
ResourceRecordList shippedRecords()
{
    ResourcesManager& registry = ResourcesManager::sharedResourcesManager();
    ResourceRecordList records;
    for (const QString& type : {kResourceTypeBubble, kResourceTypeShape, kResourceTypeTail, kResourceTypeFilter,
                                kResourceTypeBrush, kResourceTypeDash, kResourceTypeImage, kResourceTypeNixelTexture})
        for (const auto& record : registry.resourcesOfType(type))
            if (record->providerID() == kGlobalResourcesProviderID)
                records.push_back(record);
    return records;
}

void BM_BlankIconsReference(benchmark::State& state)
{
    ResourcesManager& registry = ResourcesManager::sharedResourcesManager();
    std::vector<QSize> sizes;
    for (const auto& record : shippedRecords())
        sizes.push_back(registry.iconForResourceUUID(record->uuid(), record->type()).size());
    for (auto _ : state) {
        for (const QSize& size : sizes) {
            QImage icon(size, QImage::Format_ARGB32_Premultiplied);
            icon.fill(Qt::transparent);
            benchmark::DoNotOptimize(icon.constBits());
        }
    }
    state.counters["icons"] = double(sizes.size());
}
BENCHMARK(BM_BlankIconsReference)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AllShippedIcons(benchmark::State& state)
{
    ResourcesManager& registry = ResourcesManager::sharedResourcesManager();
    const ResourceRecordList records = shippedRecords();
    for (auto _ : state) {
        for (const auto& record : records) {
            QImage icon = registry.iconForResourceUUID(record->uuid(), record->type());
            benchmark::DoNotOptimize(icon.constBits());
        }
    }
    state.counters["icons"] = double(records.size());
}
BENCHMARK(BM_AllShippedIcons)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    useOffscreenPlatformUnlessChosen();
    QGuiApplication app(argc, argv);
    photo();
    return runBenchmarks(argc, argv, /*refuseUnknownOptions=*/false);
}
