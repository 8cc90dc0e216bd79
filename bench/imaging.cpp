// The imaging layer on a 12-megapixel (4000 x 3000) picture: the photo adjustment chain of the
// image element (colour controls, luminance sharpening, exposure) rendered to a QImage, and
// Gaussian blurs of radius 3 and 20. References in the same run: rendering the picture through
// the engine unchanged (conversion in and out only), and the chain on one thread.
//
// Aims on the 32-core machine: the chain under 100 ms, each blur under 150 ms, and peak memory
// during the chain under three times the output picture (reported as the counter
// "peak_per_output": the growth of the peak resident set over the output's bytes).
#include "Platform/Imaging/Filter.h"
#include "Platform/Imaging/FilterImage.h"
#include "Platform/Imaging/RenderContext.h"
#include "Platform/Imaging/RenderEngine.h"

#include "BenchmarkMain.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

const QImage& photo()
{
    // A varied opaque picture, made once.
    static const QImage picture = [] {
        QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < kHeight; ++y) {
            auto* line = reinterpret_cast<uint32_t*>(image.scanLine(y));
            for (int x = 0; x < kWidth; ++x) {
                const uint32_t r = uint32_t((x * 7 + y * 3) & 0xff);
                const uint32_t g = uint32_t((x ^ y) & 0xff);
                const uint32_t b = uint32_t((x * y / 97) & 0xff);
                line[x] = 0xff000000u | (r << 16) | (g << 8) | b;
            }
        }
        return image;
    }();
    return picture;
}

FilterImage applied(const char* name, const FilterImage& input, std::initializer_list<std::pair<const char*, double>> values)
{
    const auto filter = Filter::filterWithName(QString::fromLatin1(name));
    filter->setValueForKey(QVariant::fromValue(input), QStringLiteral("inputImage"));
    for (const auto& [key, value] : values)
        filter->setValueForKey(value, QString::fromLatin1(key));
    return filter->outputImage();
}

FilterImage chain()
{
    FilterImage image = FilterImage::imageWithQImage(photo());
    image = applied("CIColorControls", image, {{"inputSaturation", 1.2}, {"inputBrightness", 0.05}, {"inputContrast", 1.1}});
    image = applied("CISharpenLuminance", image, {{"inputSharpness", 0.4}});
    image = applied("CIExposureAdjust", image, {{"inputEV", 0.3}});
    return image;
}

const Rect kPicture(0, 0, kWidth, kHeight);

// Resident set now and at its peak, in bytes (Linux).
int64_t statusBytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').front().toLongLong() * 1024;
    return 0;
}

void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

void render(benchmark::State& state, const FilterImage& image)
{
    RenderContext context;
    for (auto _ : state) {
        QImage out = context.createImage(image, kPicture);
        benchmark::DoNotOptimize(out.constBits());
    }
    state.counters["megapixels_per_s"] =
        benchmark::Counter(double(kWidth) * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// References: a new picture of the output's size filled (allocation and memory bandwidth),
// and the picture rendered unchanged (conversion in and out), on all threads and on one.
void BM_FillReference(benchmark::State& state)
{
    for (auto _ : state) {
        QImage out(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
        out.fill(0);
        benchmark::DoNotOptimize(out.constBits());
    }
}
BENCHMARK(BM_FillReference)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PassThroughReference(benchmark::State& state)
{
    RenderEngine& engine = RenderEngine::shared();
    const int threads = engine.threadCount();
    if (state.range(0) > 0)
        engine.setThreadCount(int(state.range(0)));
    render(state, FilterImage::imageWithQImage(photo()));
    engine.setThreadCount(threads);
}
BENCHMARK(BM_PassThroughReference)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The growth of the peak resident set during the first render of the chain in the process (so
// that no memory of an earlier render is already resident), over the output's bytes.
double chainPeakPerOutput = 0;

void measureChainMemory()
{
    const FilterImage image = chain();
    RenderContext context;
    const int64_t before = statusBytes("VmRSS:");
    resetPeak();
    QImage out = context.createImage(image, kPicture);
    const int64_t peak = statusBytes("VmHWM:");
    chainPeakPerOutput = double(peak - before) / double(out.sizeInBytes());
}

void BM_AdjustmentChain(benchmark::State& state)
{
    render(state, chain());
    state.counters["peak_per_output"] = chainPeakPerOutput;
}
BENCHMARK(BM_AdjustmentChain)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AdjustmentChainOneThread(benchmark::State& state)
{
    RenderEngine& engine = RenderEngine::shared();
    const int threads = engine.threadCount();
    engine.setThreadCount(1);
    render(state, chain());
    engine.setThreadCount(threads);
}
BENCHMARK(BM_AdjustmentChainOneThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_GaussianBlur(benchmark::State& state)
{
    const FilterImage image = applied("CIGaussianBlur", FilterImage::imageWithQImage(photo()),
                                      {{"inputRadius", double(state.range(0))}});
    render(state, image);
}
BENCHMARK(BM_GaussianBlur)->Arg(3)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

}

int main(int argc, char** argv)
{
    useOffscreenPlatformUnlessChosen();
    QGuiApplication app(argc, argv);
    photo();
    measureChainMemory();
    return runBenchmarks(argc, argv, /*refuseUnknownOptions=*/false);
}
