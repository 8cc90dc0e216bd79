// The start window's lists and the photo-library readers: the categories of 60 templates built
// with their thumbnails (each decoded once, at its stored size), the user's category rebuilt
// after a change of its folder, and an album list of 20,000 pictures in 300 albums read. Each
// has its reference in the same run: the thumbnails decoded alone, the album list parsed alone.
#include "Documents/AppController.h"
#include "Platform/Coding/PropertyList.h"
#include "Starters/ComicChooserController.h"
#include "Starters/iPhotoAlbumCollectionSource.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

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
