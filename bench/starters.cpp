// The start window's lists and the photo-library readers: the categories of 60 templates built
// with their thumbnails (each decoded once, at its stored size), the user's category rebuilt
// after a change of its folder, and an album list of 20,000 pictures in 300 albums read. Each
// has its reference in the same run: the thumbnails decoded alone, the album list parsed alone.
#include "Documents/AppController.h"
#include "Documents/BlankTemplate.h"
#include "Documents/ComicDocument.h"
#include "Model/Comic.h"
#include "Platform/Coding/PropertyList.h"
#include "Starters/CameraSource.h"
#include "Starters/ComicChooserController.h"
#include "Starters/FYNPhotosView.h"
#include "Starters/ImageSourceController.h"
#include "Starters/PictureFolderModel.h"
#include "Starters/SheetChooserItem.h"
#include "Starters/ThemeController.h"
#include "Starters/iPhotoAlbumCollectionSource.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QListWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "BenchmarkMain.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kSharedCategories = 5;
constexpr int kTemplatesPerCategory = 10;
constexpr int kUserTemplates = 10;
constexpr int kPictures = 20000;
constexpr int kAlbums = 300;

struct StartersFixture
{
    QTemporaryDir root;
    QString library;
    QStringList thumbnails;

    bool make()
    {
        if (!root.isValid())
            return false;
        qputenv("XDG_DATA_HOME", QFile::encodeName(root.filePath(u"user"_s)));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(root.filePath(u"system"_s)));
        // A page thumbnail of the shipped templates' size.
        QImage page(306, 396, QImage::Format_RGB32);
        page.fill(Qt::white);
        const QString shared = root.filePath(u"system/"_s + kRelativeTemplatesPath);
        const QString user = root.filePath(u"user/"_s + kRelativeTemplatesPath);
        auto add = [&](const QString& folder, const QString& name) {
            const QString quickLook = folder + u'/' + name + u".fyntpl/QuickLook"_s;
            QDir().mkpath(quickLook);
            thumbnails.append(quickLook + u"/Thumbnail.tiff"_s);
            return page.save(thumbnails.back(), "TIFF");
        };
        for (int c = 0; c < kSharedCategories; ++c)
            for (int t = 0; t < kTemplatesPerCategory; ++t)
                if (!add(shared + u"/Category %1"_s.arg(c), u"Template %1"_s.arg(t)))
                    return false;
        for (int t = 0; t < kUserTemplates; ++t)
            if (!add(user, u"Mine %1"_s.arg(t)))
                return false;

        // The photo library: every picture a file, in one album of many.
        library = root.filePath(u"Photos Library"_s);
        const QString pictures = root.filePath(u"Pictures"_s);
        QDir().mkpath(library);
        QDir().mkpath(pictures);
        QVariantMap master;
        QVariantList albums;
        for (int a = 0; a < kAlbums; ++a)
            albums.append(QVariantMap{{u"AlbumName"_s, u"Album %1"_s.arg(a)}, {u"KeyList"_s, QVariantList()}});
        for (int p = 0; p < kPictures; ++p) {
            const QString path = pictures + u"/IMG_%1.jpg"_s.arg(p);
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly))
                return false;
            const QString key = QString::number(p);
            master.insert(key, QVariantMap{{u"ImagePath"_s, path}, {u"Caption"_s, key}});
            QVariantMap album = albums[p % kAlbums].toMap();
            QVariantList keys = album.value(u"KeyList"_s).toList();
            keys.append(key);
            album.insert(u"KeyList"_s, keys);
            albums[p % kAlbums] = album;
        }
        return PropertyList::writePropertyList(
            QVariantMap{{u"Master Image List"_s, master}, {u"List of Albums"_s, albums}}, library + u"/AlbumData.xml"_s);
    }
};

StartersFixture* gFixture = nullptr;
ComicChooserController* gChooser = nullptr;

void BM_TemplateCategoriesOf60(benchmark::State& state)
{
    for (auto _ : state)
        gChooser->reloadTemplates();
    state.counters["templates"] = double(gChooser->templateCategoryAtIndex(0).templates.size());
}
BENCHMARK(BM_TemplateCategoriesOf60)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reference: the 60 thumbnails decoded and nothing else.
void BM_ThumbnailsOf60DecodedAlone(benchmark::State& state)
{
    for (auto _ : state)
        for (const QString& path : gFixture->thumbnails)
            benchmark::DoNotOptimize(QImageReader(path).read());
}
BENCHMARK(BM_ThumbnailsOf60DecodedAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UserCategoryRebuiltAfterAChange(benchmark::State& state)
{
    for (auto _ : state)
        gChooser->fileSystemActivityOnPaths({});
    state.counters["templates"] = double(gChooser->templateCategories().back().templates.size());
}
BENCHMARK(BM_UserCategoryRebuiltAfterAChange)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AlbumListOf20000PicturesIn300Albums(benchmark::State& state)
{
    qsizetype pictures = 0;
    for (auto _ : state) {
        const iPhotoAlbumCollectionSource source(gFixture->library);
        pictures = 0;
        for (const auto& collection : source.collections())
            pictures += collection->count();
    }
    state.counters["pictures"] = double(pictures);
}
BENCHMARK(BM_AlbumListOf20000PicturesIn300Albums)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reference: the same file parsed as a property list, nothing else.
void BM_AlbumListParsedAlone(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(PropertyList::propertyListWithContentsOfFile(gFixture->library + u"/AlbumData.xml"_s));
}
BENCHMARK(BM_AlbumListParsedAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// ---- The document window's side panels ----
//
// The theme browser of a 40-sheet template shown with its placeholders (the real thumbnails
// follow in the background and are waited for outside the timing), against 40 icons painted
// by a plain list; one 1280 x 720 camera frame corrected, against one copy of the frame in
// another pixel format; a picture folder of 2,000 files listed and its grid painted (no picture
// decoded on this thread), against the folder's bare listing.
namespace panels {

constexpr int kTemplateSheets = 40;
constexpr int kFolderPictures = 2000;

struct PanelsFixture
{
    QTemporaryDir root;
    QString blank;
    QString pictures;
    std::unique_ptr<ComicDocument> document;

    bool make()
    {
        if (!root.isValid())
            return false;
        blank = root.filePath(u"Blank.fyntpl"_s);
        if (!BlankTemplate::write(blank))
            return false;
        document = std::make_unique<ComicDocument>();
        if (!document->openURL(QUrl::fromLocalFile(blank)))
            return false;
        document->waitForPictureRestore();
        const std::shared_ptr<Comic> theme = document->comic()->theme();
        if (!theme)
            return false;
        while (theme->countOfSheets() < kTemplateSheets)
            theme->addSheet(theme->newBlankOnePageSheet());
        pictures = root.filePath(u"Pictures"_s);
        QDir().mkpath(pictures);
        QImage photo(640, 480, QImage::Format_RGB32);
        photo.fill(QColor(90, 140, 200));
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        photo.save(&buffer, "JPEG", 80);
        for (int i = 0; i < kFolderPictures; ++i) {
            QFile file(pictures + u"/IMG_%1.jpg"_s.arg(i, 4, 10, QChar(u'0')));
            if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size())
                return false;
        }
        return true;
    }
};

// Made on first use; the document closes and the folder goes while the application still
// exists.
PanelsFixture& fixture()
{
    static PanelsFixture* made = [] {
        auto* fixture = new PanelsFixture;
        if (!fixture->make())
            std::abort();
        qAddPostRoutine([] {
            if (made->document)
                made->document->close();
            delete made;
        });
        return fixture;
    }();
    return *made;
}

// The camera benchmark needs no camera.
class NoCameras : public CameraSource
{
public:
    QList<CameraDevice> devices() const override { return {}; }
    bool open(const QString&, QString*) override { return false; }
    bool start(QString*) override { return false; }
    void stop() override {}
    QString openDevice() const override { return QString(); }
};

void BM_ThemeBrowserOf40SheetsShownWithPlaceholders(benchmark::State& state)
{
    PanelsFixture& f = fixture();
    for (auto _ : state) {
        QWidget host;
        host.setLayout(new QVBoxLayout);
        host.resize(kTemplateSheets * 80, 120);
        ThemeController controller(&host, f.document.get());
        benchmark::DoNotOptimize(controller.themeSheetsBrowser()->grab());
        state.PauseTiming();
        SheetChooserItem::thumbnailQueue().waitUntilAllOperationsAreFinished();
        QCoreApplication::processEvents();
        controller.clean();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ThemeBrowserOf40SheetsShownWithPlaceholders)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reference: 40 icons in a plain list, painted once.
void BM_FortyIconsPaintedByAPlainList(benchmark::State& state)
{
    QImage icon(64, 80, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::gray);
    for (auto _ : state) {
        QListWidget list;
        list.setViewMode(QListView::IconMode);
        list.setFlow(QListView::LeftToRight);
        list.setWrapping(false);
        list.setIconSize(icon.size());
        list.resize(kTemplateSheets * 80, 120);
        for (int i = 0; i < kTemplateSheets; ++i)
            list.addItem(new QListWidgetItem(QIcon(QPixmap::fromImage(icon)), QString()));
        benchmark::DoNotOptimize(list.grab());
    }
}
BENCHMARK(BM_FortyIconsPaintedByAPlainList)->Unit(benchmark::kMillisecond)->UseRealTime();

QImage cameraFrame()
{
    QImage frame(1280, 720, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < frame.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(frame.scanLine(y));
        for (int x = 0; x < frame.width(); ++x)
            row[x] = qRgb(x % 256, y % 256, (x + y) % 256);
    }
    return frame;
}

void BM_CameraFrameCorrected(benchmark::State& state)
{
    ImageSourceController controller(nullptr, nullptr, std::make_unique<NoCameras>());
    controller.setBrightness(0.1f);
    controller.setContrast(1.2f);
    controller.setSaturation(1.3f);
    controller.setWhitePoint(0.6f);
    const QImage frame = cameraFrame();
    for (auto _ : state)
        benchmark::DoNotOptimize(controller._doColorCorrection(frame));
}
BENCHMARK(BM_CameraFrameCorrected)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// Reference: the frame copied once into another pixel format.
void BM_CameraFrameConvertedAlone(benchmark::State& state)
{
    const QImage frame = cameraFrame();
    for (auto _ : state)
        benchmark::DoNotOptimize(frame.convertToFormat(QImage::Format_RGBA8888));
}
BENCHMARK(BM_CameraFrameConvertedAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PictureFolderOf2000Listed(benchmark::State& state)
{
    PanelsFixture& f = fixture();
    FYNPhotosView view;
    view.resize(300, 400);
    view.show();
    int decodedHere = 0;
    for (auto _ : state) {
        view.chooseFolder(f.pictures);
        benchmark::DoNotOptimize(view.photoGrid()->viewport()->grab());
        state.PauseTiming();
        if (view.model()->rowCount() != kFolderPictures)
            state.SkipWithError("the folder was not listed whole");
        decodedHere += view.model()->hasThumbnailAtRow(0) ? 1 : 0;
        view.model()->waitForDecodes();
        view.chooseFolder(QString());
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    // Thumbnails come only through the event loop, never during the listing and painting.
    state.counters["thumbnails_at_paint"] = decodedHere;
}
BENCHMARK(BM_PictureFolderOf2000Listed)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reference: the folder's bare listing.
void BM_PictureFolderListingAlone(benchmark::State& state)
{
    PanelsFixture& f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(QDir(f.pictures).entryList(QDir::Files));
}
BENCHMARK(BM_PictureFolderListingAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace panels

int main(int argc, char** argv)
{
    useOffscreenPlatformUnlessChosen();
    QApplication app(argc, argv);
    StartersFixture fixture;
    if (!fixture.make())
        return 1;
    gFixture = &fixture;
    int result = 0;
    {
        ComicChooserController chooser;
        gChooser = &chooser;
        result = runBenchmarks(argc, argv, /*refuseUnknownOptions=*/true);
        gChooser = nullptr;
    }
    gFixture = nullptr;
    return result;
}
