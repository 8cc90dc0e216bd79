// Pictures: learning a photo's size without decoding it happens for every picture of a comic
// that opens; drawing a cached photo scaled into a panel happens on every redraw.
#include "Foundation/DWImage.h"

#include "BenchmarkMain.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

namespace {

QTemporaryDir* folder = nullptr;
QString photoPath;

// A 4000 x 3000 JPEG with some structure, written once per run.
const QString& photo()
{
    if (photoPath.isEmpty()) {
        folder = new QTemporaryDir;
        photoPath = folder->filePath("photo.jpg");
        QImage image(4000, 3000, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, 4000, 3000);
        gradient.setColorAt(0, Qt::darkBlue);
        gradient.setColorAt(1, Qt::yellow);
        painter.fillRect(image.rect(), gradient);
        for (int i = 0; i < 200; ++i)
            painter.fillRect(QRect((i * 97) % 3900, (i * 53) % 2900, 100, 100), QColor::fromHsv(i % 360, 200, 220));
        painter.end();
        image.save(photoPath, "jpg", 90);
    }
    return photoPath;
}

void BM_OpenSizeOf12MegapixelJPEG(benchmark::State& state)
{
    const QUrl url = QUrl::fromLocalFile(photo());
    for (auto _ : state) {
        DWImageRep::imageSourcesCache().clear();
        auto image = DWImage::initByReferencingURL(url);
        benchmark::DoNotOptimize(image->size());
    }
}
BENCHMARK(BM_OpenSizeOf12MegapixelJPEG)->Unit(benchmark::kMicrosecond);

// Reference for the one above: decoding the whole picture.
void BM_Decode12MegapixelJPEG(benchmark::State& state)
{
    const QString path = photo();
    for (auto _ : state)
        benchmark::DoNotOptimize(QImage(path));
}
BENCHMARK(BM_Decode12MegapixelJPEG)->Unit(benchmark::kMillisecond);

void BM_DrawCachedPhotoInto1000x750(benchmark::State& state)
{
    auto image = DWImage::initWithContentsOfURL(QUrl::fromLocalFile(photo()));
    QImage target(1000, 750, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&target);
        image->drawInRect(painter, Rect(0, 0, 1000, 750), CompositingOperation::SourceOver, 1);
    }
}
BENCHMARK(BM_DrawCachedPhotoInto1000x750)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    useOffscreenPlatformUnlessChosen();
    QGuiApplication app(argc, argv);
    const int status = runBenchmarks(argc, argv, /*refuseUnknownOptions=*/false);
    delete folder;
    return status;
}
