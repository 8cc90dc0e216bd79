// The document's image store: a cached picture looked up from 8 drawing threads at once,
// beside a plain QHash look-up of the same values; and naming a file in the temporary folder
// when 199 files of that name are already there.
#include "Documents/ComicDocument.h"
#include "Foundation/DWImage.h"
#include "Model/Comic.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <memory>

#include "BenchmarkMain.h"

using namespace Qt::StringLiterals;

namespace {

// Both look-up benchmarks wrap their index at this count, so it has to match the number of entries
// the fixture puts in uuids.
constexpr int kPictures = 100;

struct StoreFixture
{
    // Each picture is saved before the next name is requested, so that name is already taken on
    // disk. The document and the hash end up answering for the same uuids with the same values.
    StoreFixture()
    {
        document.setDisplayName(u"Benchmark"_s);
        document.setComic(std::make_shared<Comic>());
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::magenta);
        for (int i = 0; i < kPictures; ++i) {
            const QString path = document.filePathInTempFolder(u"photo.png"_s);
            image.save(path);
            const QString uuid = document.addImageResource(QUrl::fromLocalFile(path));
            uuids.append(uuid);
            // Cached before the run: the benchmark measures the look-up, not the first read.
            reference.insert(uuid, document.resourceForReference(uuid, u"image"_s));
        }
    }

    ComicDocument document;
    QStringList uuids;
    QHash<QString, QVariant> reference;
};

// Registered benchmark functions receive only their state, so the shared fixture reaches them
// through this pointer. main sets it before the run, and the eight threads only look things up
// through it.
StoreFixture* gFixture = nullptr;

void BM_StoreCachedPicture8Threads(benchmark::State& state)
{
    const QString type = u"image"_s;
    // Threads start 7 entries apart, at 0, 7, up to 49 for thread 7, so the first index is below
    // kPictures without a modulo.
    int i = int(state.thread_index()) * 7;
    for (auto _ : state) {
        QVariant picture = gFixture->document.resourceForReference(gFixture->uuids[i], type);
        benchmark::DoNotOptimize(picture);
        i = (i + 1) % kPictures;
    }
}
// Wall-clock time is reported, so waiting between the threads counts too.
BENCHMARK(BM_StoreCachedPicture8Threads)->Threads(8)->UseRealTime();

void BM_QHashLookup8Threads(benchmark::State& state)
{
    int i = int(state.thread_index()) * 7;
    for (auto _ : state) {
        // The value is taken into a QVariant of its own, as in the store's loop, so both pay for
        // that.
        QVariant picture = gFixture->reference.value(gFixture->uuids[i]);
        benchmark::DoNotOptimize(picture);
        i = (i + 1) % kPictures;
    }
}
BENCHMARK(BM_QHashLookup8Threads)->Threads(8)->UseRealTime();

void BM_FilePathInTempFolder200th(benchmark::State& state)
{
    ComicDocument document;
    document.setDisplayName(u"Naming"_s);
    for (int i = 0; i < 199; ++i) {
        // Opening for writing creates the empty file, which makes the next call move on to another
        // name.
        QFile file(document.filePathInTempFolder(u"/photos/photo.jpg"_s));
        file.open(QIODevice::WriteOnly);
    }
    for (auto _ : state) {
        // No file is created here, so every iteration faces the same 199 files.
        QString path = document.filePathInTempFolder(u"/photos/photo.jpg"_s);
        benchmark::DoNotOptimize(path);
    }
    // The first file has no number, so 199 files end at photo-198.jpg and the next name is
    // photo-199.jpg.
    if (!document.filePathInTempFolder(u"/photos/photo.jpg"_s).endsWith(u"/photo-199.jpg"_s))
        state.SkipWithError("unexpected name");
}
BENCHMARK(BM_FilePathInTempFolder200th)->Unit(benchmark::kMicrosecond);

}

int main(int argc, char** argv)
{
    useOffscreenPlatformUnlessChosen();
    QGuiApplication app(argc, argv);
    // Built after the application object and therefore destroyed before it.
    StoreFixture fixture;
    gFixture = &fixture;
    const int result = runBenchmarks(argc, argv, /*refuseUnknownOptions=*/true);
    gFixture = nullptr;
    return result;
}
