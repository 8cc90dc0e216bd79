// The image-editing package of a 4000 x 3000 photo: Done writing the whole package (archive,
// the photo's file copied, the result rendered and written as TIFF, swapped into place over the
// earlier package), a cancel during that write, opening the package to its first drawn frame,
// and making the package's picture representation (the archive alone).
//
// Goals: the package written in under 1.5 s; a cancel honoured within 50 ms
// ("cancelLatencyMs"); opened to the first frame in under 300 ms; the representation made in
// under 1 ms.
#include "Foundation/DWNixelImageRep.h"
#include "Nixel/IFDocument.h"
#include "Platform/Imaging/RenderContext.h"
#include "Platform/Imaging/RenderControl.h"
#include "Platform/Runtime/Application.h"

#include "BenchPhoto.h"
#include "BenchmarkMain.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <atomic>

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

struct Fixture
{
    Fixture()
    {
        photo = dir.filePath(QStringLiteral("photo.png"));
        makeBenchPhoto(kWidth, kHeight).save(photo);
        package = dir.filePath(QStringLiteral("nixel.nixel"));
        IFDocument document(photo, QString());
        document.writeToURL(package, IFDocument::kNixelFileType);
    }
    QTemporaryDir dir;
    QString photo;
    QString package;
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_WritePackage(benchmark::State& state)
{
    Fixture& f = fixture();
    IFDocument document(f.photo, QString());
    for (auto _ : state) {
        if (!document.writeToURL(f.package, IFDocument::kNixelFileType))
            state.SkipWithError("the package was not written");
    }
}
BENCHMARK(BM_WritePackage)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CancelDuringWrite(benchmark::State& state)
{
    Fixture& f = fixture();
    IFDocument document(f.photo, QString());
    double worst = 0;
    for (auto _ : state) {
        auto control = std::make_shared<RenderControl>();
        std::atomic<qint64> cancelledAt{0};
        QElapsedTimer clock;
        clock.start();
        QThread* canceller = QThread::create([&] {
            QThread::msleep(100);
            cancelledAt = clock.nsecsElapsed();
            control->cancel();
        });
        canceller->start();
        const bool written = document.writeToURL(f.package, IFDocument::kNixelFileType, nullptr, control);
        const qint64 returned = clock.nsecsElapsed();
        canceller->wait();
        delete canceller;
        if (!written && cancelledAt > 0)
            worst = std::max(worst, double(returned - cancelledAt) / 1e6);
    }
    state.counters["cancelLatencyMs"] = worst;
}
BENCHMARK(BM_CancelDuringWrite)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OpenToFirstFrame(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        IFDocument document(f.package, IFDocument::kNixelFileType);
        // The first frame: the canvas's view of the picture fitted into a window-sized area.
        const FilterImage output = document.outputImage();
        const Rect extent = output.extent();
        const float scale = 1000.0f / extent.size.width;
        QImage frame = RenderContext().createImage(
            output.imageByApplyingTransform(AffineTransform(QTransform::fromScale(scale, scale))),
            Rect(0, 0, extent.size.width * scale, extent.size.height * scale));
        benchmark::DoNotOptimize(frame);
        document.clean();
    }
}
BENCHMARK(BM_OpenToFirstFrame)->Unit(benchmark::kMillisecond);

void BM_MakeRepresentation(benchmark::State& state)
{
    Fixture& f = fixture();
    const QUrl url = QUrl::fromLocalFile(f.package);
    for (auto _ : state)
        benchmark::DoNotOptimize(DWNixelImageRep::initByReferencingURL(url));
}
BENCHMARK(BM_MakeRepresentation)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    useOffscreenPlatformUnlessChosen();
    Application app(argc, argv);
    return runBenchmarks(argc, argv, /*refuseUnknownOptions=*/false);
}
