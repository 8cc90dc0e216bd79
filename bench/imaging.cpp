// The imaging layer on a 12-megapixel (4000 x 3000) picture: the photo adjustment chain of the
// image element (colour controls, luminance sharpening, exposure) rendered to a QImage, and
// Gaussian blurs of radius 3 and 20. References in the same run: rendering the picture through
// the engine unchanged (conversion in and out only), and the chain on one thread.
//
// Aims on the 32-core machine: the chain under 100 ms, each blur under 150 ms, and peak memory
// during the chain under three times the output picture (reported as the counter
// "peak_per_output": the growth of the peak resident set over the output's bytes).
//
// The built-in blurs, distortions (centred, radius 1500), bloom, mask and white point at their
// defaults on the same picture, beside the Gaussian blur of radius 10 in the same run: each under
// 100 ms and under three times that blur (the counter "per_gaussian_10"). And a render cancelled
// half-way: the counter "ms_after_cancel" is how long it took to return after the cancel (aim:
// under 50 ms). The zoom blur (the slowest) and that Gaussian also run on one thread
// (BM_OnOneThread): their work, less disturbed by a busy machine than the times on all threads.
#include "Platform/Imaging/Filter.h"
#include "Platform/Imaging/FilterImage.h"
#include "Platform/Imaging/RenderContext.h"
#include "Platform/Imaging/RenderControl.h"
#include "Platform/Imaging/RenderEngine.h"

#include "BenchPhoto.h"
#include "BenchmarkMain.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

const QImage& photo()
{
    // A varied opaque picture, made once.
    static const QImage picture = makeBenchPhoto(kWidth, kHeight);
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
BENCHMARK(BM_GaussianBlur)->Arg(3)->Arg(10)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// The reference of the built-in filters below: seconds per render of the Gaussian of radius 10.
double gaussian10Seconds = 0;

double secondsPerRender(const FilterImage& image, int renders)
{
    RenderContext context;
    context.createImage(image, kPicture);  // warm
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < renders; ++i)
        benchmark::DoNotOptimize(context.createImage(image, kPicture).constBits());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / renders;
}

struct BuiltIn
{
    const char* name;
    std::initializer_list<std::pair<const char*, double>> values;
};

const BuiltIn kBuiltIns[] = {
    {"CIMotionBlur", {}},
    {"CIZoomBlur", {}},
    {"CIBumpDistortion", {{"inputRadius", 1500}}},
    {"CIPinchDistortion", {{"inputRadius", 1500}}},
    {"CITwirlDistortion", {{"inputRadius", 1500}}},
    {"CIVortexDistortion", {{"inputRadius", 1500}}},
    {"CIBloom", {}},
    {"CIMaskToAlpha", {}},
    {"CIWhitePointAdjust", {}},
};

void BM_BuiltInFilter(benchmark::State& state)
{
    const BuiltIn& builtIn = kBuiltIns[state.range(0)];
    state.SetLabel(builtIn.name);
    const auto filter = Filter::filterWithName(QString::fromLatin1(builtIn.name));
    filter->setValueForKey(QVariant::fromValue(FilterImage::imageWithQImage(photo())), QStringLiteral("inputImage"));
    for (const auto& [key, value] : builtIn.values)
        filter->setValueForKey(value, QString::fromLatin1(key));
    if (filter->hasInputKey(QStringLiteral("inputCenter")) && filter->hasInputKey(QStringLiteral("inputRadius")))
        filter->setValueForKey(QVariant::fromValue(FilterVector{kWidth / 2.0, kHeight / 2.0}), QStringLiteral("inputCenter"));
    if (filter->name() == QStringLiteral("CIWhitePointAdjust"))
        filter->setValueForKey(QVariant::fromValue(FilterColor(1, 0.9, 0.8, 1)), QStringLiteral("inputColor"));
    const FilterImage image = filter->outputImage();
    if (gaussian10Seconds == 0)
        gaussian10Seconds = secondsPerRender(FilterImage::imageWithQImage(photo()).imageByGaussianBlur(10), 5);
    const auto start = std::chrono::steady_clock::now();
    render(state, image.imageByCroppingToRect(kPicture));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["per_gaussian_10"] = seconds / double(state.iterations()) / gaussian10Seconds;
}
// The CPU column is the whole process's (all threads): steadier than the time on a busy machine.
BENCHMARK(BM_BuiltInFilter)->DenseRange(0, int(std::size(kBuiltIns)) - 1)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// The zoom blur and the Gaussian reference on one thread: their work without the machine's load.
void BM_OnOneThread(benchmark::State& state)
{
    RenderEngine& engine = RenderEngine::shared();
    const int threads = engine.threadCount();
    engine.setThreadCount(1);
    const FilterImage picture = FilterImage::imageWithQImage(photo());
    if (state.range(0) == 0) {
        state.SetLabel("CIGaussianBlur 10");
        render(state, picture.imageByGaussianBlur(10));
    } else {
        state.SetLabel("CIZoomBlur");
        render(state, applied("CIZoomBlur", picture, {}).imageByCroppingToRect(kPicture));
    }
    engine.setThreadCount(threads);
}
BENCHMARK(BM_OnOneThread)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

int64_t nanosecondsNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A 12-megapixel render of the zoom blur (the slowest per tile) cancelled when half its tiles
// are done: the time from the cancel to the return.
void BM_CancelHalfWay(benchmark::State& state)
{
    const auto filter = Filter::filterWithName(QStringLiteral("CIZoomBlur"));
    filter->setValueForKey(QVariant::fromValue(FilterImage::imageWithQImage(photo())), QStringLiteral("inputImage"));
    const FilterImage image = filter->outputImage();
    double worst = 0;
    for (auto _ : state) {
        std::atomic<int64_t> cancelledAt{0};
        std::shared_ptr<RenderControl> control;
        control = std::make_shared<RenderControl>([&](double done) {
            if (done >= 0.5 && !control->isCancelled()) {
                cancelledAt = nanosecondsNow();
                control->cancel();
            }
        });
        const QImage out = RenderContext(control).createImage(image, kPicture);
        const int64_t returned = nanosecondsNow();
        benchmark::DoNotOptimize(out.constBits());
        worst = std::max(worst, double(returned - cancelledAt.load()) * 1e-6);
    }
    state.counters["ms_after_cancel"] = worst;
}
BENCHMARK(BM_CancelHalfWay)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}

int main(int argc, char** argv)
{
    useOffscreenPlatformUnlessChosen();
    QGuiApplication app(argc, argv);
    photo();
    measureChainMemory();
    return runBenchmarks(argc, argv, /*refuseUnknownOptions=*/false);
}
