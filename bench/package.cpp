// The document package: a comic of 100 sheets of 30 elements each with 40 pictures of about
// 2 MB, saved whole (pictures, thumbnails, "info.plist", "index.xml", flushed and swapped in)
// beside writing its "index.xml" alone, and opened until every sheet shows its thumbnail (the
// pictures are restored afterwards, outside the timing).
//
// Rendering the 100 thumbnails (the sheets' own work) is timed once apart ("renderThumbnailsMs");
// the first save into a new place, copying every picture, is "firstSaveMs"; the benchmark then
// saves over that package again and again, so pictures unchanged since are linked rather than
// copied.
#include "Documents/Alerts.h"
#include "Documents/ComicDocument.h"
#include "Foundation/DWXMLArchiver.h"
#include "Foundation/DWXMLFormat.h"
#include "Model/Comic.h"
#include "Model/Element.h"
#include "Model/ScriptableObject.h"
#include "Model/Sheet.h"
#include "Styles/StyleDef.h"
#include "Styles/Stylesheet.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cstring>
#include <memory>

#include "BenchmarkMain.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kSheets = 100;
constexpr int kElementsPerSheet = 30;
constexpr int kPictures = 40;

// Answers every alert with its first button, so nothing waits for a person.
class SilentAlerts : public Alerts
{
public:
    int runAlert(const AlertRequest&) override { return 0; }
};

struct PackageFixture
{
    PackageFixture()
    {
        Alerts::setShared(&alerts);
        document.setDisplayName(u"PackageBenchmark"_s);
        comic = makeModelObject<Comic>();
        document.setComic(comic);
        comic->setDocument(&document);

        // Pictures of noise do not compress: about 2 MB each as PNG.
        QRandomGenerator random(29);
        QStringList uuids;
        for (int p = 0; p < kPictures; ++p) {
            QImage noise(820, 820, QImage::Format_RGB888);
            for (int y = 0; y < noise.height(); ++y) {
                uchar* line = noise.scanLine(y);
                for (int x = 0; x < noise.width() * 3; x += 4) {
                    const quint32 value = random.generate();
                    std::memcpy(line + x, &value, std::min(4, noise.width() * 3 - x));
                }
            }
            const QString path = document.filePathInTempFolder(u"photo-%1.png"_s.arg(p));
            noise.save(path, "PNG", 0);
            pictureBytes += QFile(path).size();
            uuids << document.addImageResource(QUrl::fromLocalFile(path));
        }

        auto style = comic->stylesheet()->styleWithName(StyleNameDefault, u"Element"_s);
        for (int s = 0; s < kSheets; ++s) {
            auto sheet = comic->newBlankOnePageSheet();
            comic->insertSheet(sheet, s);
            const Point origin = sheet->frame().origin;
            for (int e = 0; e < kElementsPerSheet; ++e) {
                auto element = makeModelObject<Element>(
                    Rect(origin.x + 20 + (e % 5) * 100, origin.y + 20 + (e / 5) * 120, 90, 110), sheet.get(), style);
                element->setInitialized(true);
                element->setBoolValue(true, StyleFillEnabled);
                element->setIntValue(2, StyleFillType);
                element->setValueForKey(uuids[(s * kElementsPerSheet + e) % kPictures], StyleFillImageID);
                sheet->addElement(element);
                comic->addElement(element);
            }
        }
        package = folder.path() + u"/Benchmark.fyn"_s;
        QElapsedTimer timer;
        timer.start();
        for (const auto& sheet : comic->sheets())
            sheet->realThumbnail();
        thumbnailsMs = double(timer.nsecsElapsed()) / 1e6;
        timer.restart();
        saved = document.writeToURL(QUrl::fromLocalFile(package), FYDocumentType);
        firstSaveMs = double(timer.nsecsElapsed()) / 1e6;
    }
    ~PackageFixture() { Alerts::setShared(nullptr); }

    SilentAlerts alerts;
    QTemporaryDir folder;
    ComicDocument document;
    std::shared_ptr<Comic> comic;
    QString package;
    qint64 pictureBytes = 0;
    bool saved = false;
    double firstSaveMs = 0;
    double thumbnailsMs = 0;
};

PackageFixture* gFixture = nullptr;

void BM_SavePackage(benchmark::State& state)
{
    const QUrl url = QUrl::fromLocalFile(gFixture->package);
    for (auto _ : state) {
        if (!gFixture->document.writeToURL(url, FYDocumentType))
            state.SkipWithError("the save failed");
    }
    state.counters["renderThumbnailsMs"] = gFixture->thumbnailsMs;
    state.counters["firstSaveMs"] = gFixture->firstSaveMs;
    state.counters["pictureMB"] = double(gFixture->pictureBytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_SavePackage)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The reference: the comic's XML alone, written the same way the save writes it.
void BM_WriteIndexOnly(benchmark::State& state)
{
    const QString path = gFixture->folder.path() + u"/index-only.xml"_s;
    DWXMLArchiver::setCustomNamespacePrefix(kDWXMLCustomNamespacePrefix, kDWXMLCustomNamespaceURI);
    for (auto _ : state) {
        if (!DWXMLArchiver::archiveRootObject(gFixture->comic.get(), path))
            state.SkipWithError("the write failed");
    }
}
BENCHMARK(BM_WriteIndexOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// Open until every sheet has its thumbnail; the restore and the close are not timed.
void BM_OpenUntilThumbnails(benchmark::State& state)
{
    const QUrl url = QUrl::fromLocalFile(gFixture->package);
    for (auto _ : state) {
        auto reader = std::make_unique<ComicDocument>();
        if (!reader->openURL(url))
            state.SkipWithError("the open failed");
        for (const auto& sheet : reader->comic()->sheets())
            if (!sheet->hasFrameContentsCache())
                state.SkipWithError("a sheet has no thumbnail");
        state.PauseTiming();
        reader->waitForPictureRestore();
        reader.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenUntilThumbnails)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}

int main(int argc, char** argv)
{
    useOffscreenPlatformUnlessChosen();
    QGuiApplication app(argc, argv);
    PackageFixture fixture;
    if (!fixture.saved)
        return 1;
    gFixture = &fixture;
    const int result = runBenchmarks(argc, argv, /*refuseUnknownOptions=*/true);
    gFixture = nullptr;
    return result;
}
