/*
 * Exercises ComicDocument with real files on disk and the shared ResourcesManager. The name tests
 * follow a display name to the document's temporary folder and on to free file names inside it.
 * The copy tests bring outside files into that folder, and the provider tests register such files
 * under a uuid and read them back as pictures, icons and URLs. The image cache folder, the
 * registry and the untitled names in use are shared by the whole process, so tests close or
 * destroy their documents and put back what they move. A display name is set before the folder is
 * first asked for, because the folder is made then and keeps its name.
 */
#include "Documents/AppController.h"
#include "Documents/ComicDocument.h"
#include "DocumentsTestSupport.h"

#include "Foundation/DWImage.h"
#include "Foundation/DWImageRep.h"
#include "Model/Comic.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/UUID.h"
#include "Platform/Runtime/UndoManager.h"
#include "Styles/ResourcesManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Returns the path it was given, so the call can be nested in an argument. No format is passed to
// save, so the path's extension decides it. A failed save is only an EXPECT: the test is marked as
// failed but runs on with the path.
QString writePicture(const QString& path, QColor colour = Qt::red, QSize size = {40, 20})
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    EXPECT_TRUE(image.save(path)) << path.toStdString();
    return path;
}

// A document whose comic answers which pictures it uses.
class UsingDocument : public ComicDocument
{
public:
    // The uuids that count as in use. Changing this set changes what imageResourceMap lists, with
    // no need to place elements in the comic.
    QSet<QString> used;
protected:
    bool _comicIsUsingImage(const QString& uuid) const override { return used.contains(uuid); }
};

}

// ---- Names ----

TEST(ComicDocumentNames, TempFolderNamesTable)
{
    struct Case { QString display; QString folder; };
    // A slash would split the name into nested folders, so it becomes a colon. One or two dots
    // alone would mean the folder itself or its parent, so they get an underscore in front, while
    // three dots are an ordinary name. In the last row the colons already keep the whole from
    // being a dot name, so no underscore is added.
    const Case cases[] = {
        {u"My Comic.fyn"_s, u"My Comic.fyn"_s},
        {u"a/b/c"_s, u"a:b:c"_s},
        {u"/"_s, u":"_s},
        {u"."_s, u"_."_s},
        {u".."_s, u"_.."_s},
        {u""_s, u"_"_s},
        {u"..."_s, u"..."_s},
        {u"../../etc"_s, u"..:..:etc"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComicDocument::_tempFolderNameForDisplayName(c.display), c.folder) << c.display.toStdString();
}

TEST(ComicDocumentNames, FolderClashesAndDotNames)
{
    RecordingAlerts alerts;
    // All four live to the end of the test: a folder goes with its document, and a clash needs the
    // earlier folders still in place.
    ComicDocument slashed, clash1, clash2, dots;
    slashed.setDisplayName(u"Summer/Winter"_s);
    clash1.setDisplayName(u"Summer:Winter"_s);
    clash2.setDisplayName(u"Summer:Winter"_s);
    dots.setDisplayName(u".."_s);
    const QString cache = AppController::imageCacheFolder();
    // The order of these calls decides the suffixes. Summer/Winter maps to Summer:Winter and takes
    // the plain name, clash1 finds that taken and gets 1, and clash2 gets 2.
    EXPECT_EQ(slashed.tempFolder(), cache + u"/Summer:Winter"_s);
    EXPECT_EQ(clash1.tempFolder(), cache + u"/Summer:Winter 1"_s);
    EXPECT_EQ(clash2.tempFolder(), cache + u"/Summer:Winter 2"_s);
    EXPECT_EQ(dots.tempFolder(), cache + u"/_.."_s);
    EXPECT_EQ(slashed.tempFolder(), cache + u"/Summer:Winter"_s);  // made once
    struct stat info {};
    // lstat does not follow links, so this proves that a real directory stands there and not a
    // link to one.
    ASSERT_EQ(::lstat(QFile::encodeName(dots.tempFolder()).constData(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_TRUE(alerts.requests.isEmpty());

    // A folder goes with its document.
    const QString folder = clash2.tempFolder();
    { ComicDocument gone; gone.setDisplayName(u"Gone"_s); ASSERT_TRUE(QFileInfo(gone.tempFolder()).isDir());
      EXPECT_TRUE(AppController::_documentTempPaths().contains(gone.tempFolder())); }
    EXPECT_FALSE(QFileInfo(cache + u"/Gone"_s).exists());
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST(ComicDocumentNames, UniqueFolderIsExclusiveAndBounded)
{
    QTemporaryDir parent;
    QString error;
    // The bound of 3 counts the names tried: doc, doc 1 and doc 2. This call takes doc, the link
    // blocks doc 1, the next call gets doc 2, and the third finds nothing left and returns an
    // empty path.
    EXPECT_EQ(ComicDocument::_createUniqueFolder(parent.path(), u"doc"_s, 3, &error), parent.filePath(u"doc"_s));
    // An existing file and a link count as taken.
    ASSERT_TRUE(QFile::link(u"/nonexistent-target"_s, parent.filePath(u"doc 1"_s)));
    EXPECT_EQ(ComicDocument::_createUniqueFolder(parent.path(), u"doc"_s, 3, &error), parent.filePath(u"doc 2"_s));
    EXPECT_TRUE(ComicDocument::_createUniqueFolder(parent.path(), u"doc"_s, 3, &error).isEmpty());
    // The message has to name the bound that was reached.
    EXPECT_TRUE(error.contains(u"3"_s));
    // A parent that cannot hold folders ends at once.
    QFile file(parent.filePath(u"plain"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Cleared so that the text checked below can only come from the call on the plain file.
    error.clear();
    EXPECT_TRUE(ComicDocument::_createUniqueFolder(parent.filePath(u"plain"_s), u"doc"_s, 1000, &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

TEST(ComicDocumentNames, UnwritableParentEndsInTheAlert)
{
    // The image cache replaced by a file: no folder can be made under it.
    const QString cache = AppController::imageCacheFolder();
    const QString aside = cache + u".aside"_s;
    // The cache is moved and not deleted, since other documents may have folders in it.
    ASSERT_TRUE(QDir().rename(cache, aside));
    {
        // The file is created by opening it and closed when the block ends. It stays on disk and
        // occupies the cache folder's path.
        QFile blocker(cache);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    RecordingAlerts alerts;
    LogCapture log;
    ComicDocument document;
    document.setDisplayName(u"Blocked"_s);
    // Asked twice on purpose: both answers are empty, but the user is alerted only the first time.
    EXPECT_TRUE(document.tempFolder().isEmpty());
    EXPECT_TRUE(document.tempFolder().isEmpty());
    EXPECT_EQ(alerts.identifiers(), QStringList{u"TempFolderFailed"_s});  // once
    EXPECT_TRUE(alerts.requests.front().informativeText.contains(u"Blocked"_s));
    // Without a folder there is no place for a file, so the answer is an empty path and not a bare
    // file name.
    EXPECT_TRUE(document.filePathInTempFolder(u"/x/photo.jpg"_s).isEmpty());
    EXPECT_TRUE(log.contains(u"Unable to create a temporary folder for Blocked"_s));

    // The blocker has to go first, because the folder cannot take its path back while a file
    // stands there. If this were skipped, later tests would find no cache folder.
    QFile::remove(cache);
    ASSERT_TRUE(QDir().rename(aside, cache));
}

TEST(ComicDocumentNames, UntitledNumbersAndExportName)
{
    // The lowest free number is taken; a document another test still holds may have the lowest.
    auto first = std::make_unique<ComicDocument>();
    const QString firstName = first->displayName();
    ComicDocument second;
    EXPECT_TRUE(firstName == u"Untitled"_s || firstName.startsWith(u"Untitled "_s)) << firstName.toStdString();
    EXPECT_NE(second.displayName(), firstName);
    // The exact second name is known only when the first document got the plain one. Otherwise the
    // numbers depend on documents held elsewhere.
    if (firstName == u"Untitled"_s)
        EXPECT_EQ(second.displayName(), u"Untitled 2"_s);
    // Destroying the document frees its name. The second document keeps its own, so the lowest
    // free name is again the first.
    first.reset();
    ComicDocument third;
    EXPECT_EQ(third.displayName(), firstName);   // the freed number is taken again

    ComicDocument named;
    named.setFileURL(QUrl::fromLocalFile(u"/home/al/My.Comic.fyn"_s));
    EXPECT_EQ(named.displayName(), u"My.Comic.fyn"_s);
    // Only the last extension is cut, so My.Comic.fyn gives My.Comic and not My.
    EXPECT_EQ(named.exportName(), u"My.Comic"_s);
    EXPECT_EQ(third.exportName(), firstName);
    // The only dot is the first character. Cutting there would leave an empty name, so the whole
    // is kept.
    named.setDisplayName(u".hidden"_s);
    EXPECT_EQ(named.exportName(), u".hidden"_s);
}

TEST(ComicDocumentNames, StoreNamesWithAndWithoutExtension)
{
    ComicDocument document;
    document.setDisplayName(u"Store Names"_s);
    const QString folder = document.tempFolder();
    ASSERT_FALSE(folder.isEmpty());
    // Creates the file at the proposed path. filePathInTempFolder only looks for a free name, so
    // without this step the next call would propose the same one again.
    auto take = [&](const QString& path) {
        const QString free = document.filePathInTempFolder(path);
        QFile file(free);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return QFileInfo(free).fileName();
    };
    // Only the last part of the path counts, so photos from /a, from /b and from no folder at all
    // compete for the same name.
    EXPECT_EQ(take(u"/a/photo.jpg"_s), u"photo.jpg"_s);
    EXPECT_EQ(take(u"/b/photo.jpg"_s), u"photo-1.jpg"_s);
    EXPECT_EQ(take(u"photo.jpg"_s), u"photo-2.jpg"_s);
    EXPECT_EQ(take(u"/a/scan"_s), u"scan"_s);
    EXPECT_EQ(take(u"/a/scan"_s), u"scan-1"_s);
    EXPECT_EQ(take(u"/a/archive.tar.gz"_s), u"archive.tar.gz"_s);
    // The number goes before the last dot only, which leaves tar on the left of it.
    EXPECT_EQ(take(u"/a/archive.tar.gz"_s), u"archive.tar-1.gz"_s);
    // A trailing slash, as on the path of a folder, does not make the name empty.
    EXPECT_EQ(take(u"/a/pkg.nixel/"_s), u"pkg.nixel"_s);
    // Two dots get the same underscore as in a folder name, so the path cannot lead out of the
    // temporary folder.
    EXPECT_EQ(take(u"/a/.."_s), u"_.."_s);
    // Nothing is created by asking, and a dangling link counts as taken.
    const QString asked = document.filePathInTempFolder(u"/x/new.png"_s);
    EXPECT_FALSE(QFileInfo::exists(asked));
    ASSERT_TRUE(QFile::link(u"/nonexistent"_s, folder + u"/linked.png"_s));
    EXPECT_EQ(QFileInfo(document.filePathInTempFolder(u"linked.png"_s)).fileName(), u"linked-1.png"_s);
}

// ---- Copying in ----

TEST(ComicDocumentCopy, CopiesFilesAndLinkTargetsUnderTheLinkName)
{
    RecordingAlerts alerts;
    QTemporaryDir source;
    const QString photo = writePicture(source.filePath(u"photo.png"_s));
    ASSERT_TRUE(QFile::link(photo, source.filePath(u"alias.png"_s)));
    ComicDocument document;
    document.setDisplayName(u"Copy In"_s);

    const QString first = document._copyFileToTempFolder(photo);
    // The same source copied again gives a second file under a new name; the earlier copy is
    // neither reused nor overwritten.
    const QString second = document._copyFileToTempFolder(photo);
    const QString viaLink = document._copyFileToTempFolder(source.filePath(u"alias.png"_s));
    EXPECT_EQ(QFileInfo(first).fileName(), u"photo.png"_s);
    EXPECT_EQ(QFileInfo(second).fileName(), u"photo-1.png"_s);
    // The copy has the link's name but the target's contents. A copied link would still depend on
    // the file outside the document's folder.
    EXPECT_EQ(QFileInfo(viaLink).fileName(), u"alias.png"_s);
    EXPECT_FALSE(QFileInfo(viaLink).isSymLink());
    EXPECT_EQ(QImage(viaLink).pixelColor(3, 3), QColor(Qt::red));
    EXPECT_TRUE(alerts.requests.isEmpty());
}

TEST(ComicDocumentCopy, OnlyRegularFilesAreCopied)
{
    QTemporaryDir source;
    const QString pipe = source.filePath(u"pipe.png"_s);
    // Opening a pipe for reading normally waits for a writer, so a copy that did not look at the
    // kind of file first could hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    ComicDocument document;
    document.setDisplayName(u"Copy Refused"_s);
    const QStringList refused{pipe, u"/dev/null"_s, source.filePath(u"missing.png"_s)};
    for (const QString& path : refused) {
        SCOPED_TRACE(path.toStdString());
        // Made anew for each path, so the checks below see one alert and one log only.
        RecordingAlerts alerts;
        LogCapture log;
        EXPECT_TRUE(document._copyFileToTempFolder(path).isEmpty());
        ASSERT_EQ(alerts.identifiers(), QStringList{u"FileCopyFailed"_s});
        EXPECT_TRUE(alerts.requests.front().informativeText.contains(path));
        EXPECT_EQ(alerts.requests.front().window, nullptr);  // application-modal
        EXPECT_TRUE(log.contains(u"failed to save file: %1 in temp file: "_s.arg(path)));
    }
    // QDir::System is needed to list pipes, devices and broken links. Without it such a leftover
    // would go unseen.
    EXPECT_TRUE(QDir(document.tempFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).isEmpty());
}

// ---- Provider ----

class ComicDocumentStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        document = std::make_unique<UsingDocument>();
        document->setDisplayName(u"Provider"_s);
        comic = std::make_shared<Comic>();
        // Pictures are registered under the comic's uuid, so the comic has to be set before
        // addPicture can work.
        document->setComic(comic);
    }
    void TearDown() override
    {
        // Members are destroyed in reverse order, which would let go of the fixture's comic first.
        // Resetting here ends the document while the comic is still held.
        document.reset();
    }

    // Writes the picture straight into the document's own folder and then registers it. The result
    // is the new uuid, and no file name is stored with it.
    QString addPicture(const QString& name, QColor colour = Qt::red)
    {
        const QString path = writePicture(document->filePathInTempFolder(name), colour);
        return document->addImageResource(QUrl::fromLocalFile(path));
    }

    std::unique_ptr<UsingDocument> document;
    std::shared_ptr<Comic> comic;
};

TEST_F(ComicDocumentStore, AddRegistersWithTheRegistry)
{
    const QString uuid = addPicture(u"photo.png"_s);
    ASSERT_TRUE(isUUIDString(uuid));
    EXPECT_EQ(document->providerID(), comic->uuid());
    EXPECT_EQ(document->providerName(), u"document"_s);

    ResourcesManager& registry = ResourcesManager::sharedResourcesManager();
    const auto record = registry._locateResourceWithUUID(uuid, kResourceTypeImage);
    ASSERT_TRUE(record);
    // The record points back in two steps: the comic's uuid finds the provider, and the reference,
    // here the picture's own uuid, tells the provider which picture is meant.
    EXPECT_EQ(record->providerID(), comic->uuid());
    EXPECT_EQ(record->reference(), uuid);
    // No file name was stored, so the record is named by the full path. MapLeavesOutUnusedPictures
    // shows the case with a stored name.
    EXPECT_EQ(record->name(), document->imageStore().urlForEntry(uuid).toLocalFile());
    const std::shared_ptr<DWImage> image = registry.imageForResourceUUID(uuid);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->imageRep()->pixelSize(), Size(40, 20));

    const QVariantMap entry = document->imageStore().entry(uuid);
    EXPECT_EQ(entry.value(kImageCacheURL).toUrl(), document->resourceURLForReference(uuid, u"image"_s));
    EXPECT_TRUE(entry.contains(kImageObject));
    EXPECT_FALSE(entry.contains(kImageName));

    // Closing takes the pictures out of the registry and their files out of the shared caches.
    const QUrl url = document->resourceURLForReference(uuid, u"image"_s);
    // Asking for the pixels gives the shared caches something to hold, so that their emptiness
    // after close() means something. Either cache may have the file, so both are checked
    // afterwards.
    EXPECT_FALSE(image->nsImage().isNull());
    const bool cached = DWImageRep::imagesCache().containsKey(DWImageRep::cacheKeyForURL(url))
                        || DWImageRep::imageSourcesCache().containsKey(DWImageRep::cacheKeyForURL(url));
    EXPECT_TRUE(cached);
    document->close();
    EXPECT_FALSE(DWImageRep::imagesCache().containsKey(DWImageRep::cacheKeyForURL(url)));
    EXPECT_FALSE(DWImageRep::imageSourcesCache().containsKey(DWImageRep::cacheKeyForURL(url)));
    EXPECT_FALSE(registry._locateResourceWithUUID(uuid, kResourceTypeImage));
    EXPECT_FALSE(registry.imageForResourceUUID(uuid));
}

TEST_F(ComicDocumentStore, AnswersByTypeAndUnknownUUID)
{
    const QString uuid = addPicture(u"photo.png"_s);
    const QString unknown = createUUIDString();
    // The type must match exactly: Image with a capital is as unknown as bubble, and so is a null
    // string.
    for (const QString& type : {u"bubble"_s, u"brush"_s, u"Image"_s, QString()}) {
        SCOPED_TRACE(type.toStdString());
        EXPECT_FALSE(document->resourceForReference(uuid, type).isValid());
        EXPECT_TRUE(document->iconForReference(uuid, type).isNull());
        EXPECT_TRUE(document->resourceURLForReference(uuid, type).isEmpty());
        // Returns nothing to check. The picture is asked for again further down, which shows that
        // it is still served after these calls.
        document->resourceChangedForReference(uuid, type);
    }
    EXPECT_FALSE(document->resourceForReference(unknown, u"image"_s).isValid());
    EXPECT_TRUE(document->iconForReference(unknown, u"image"_s).isNull());
    EXPECT_TRUE(document->resourceURLForReference(unknown, u"image"_s).isEmpty());
    document->resourceChangedForReference(unknown, u"image"_s);

    const QVariant resource = document->resourceForReference(uuid, u"image"_s);
    ASSERT_TRUE(resource.isValid());
    const auto image = resource.value<std::shared_ptr<DWImage>>();
    ASSERT_TRUE(image);
    // Made once: the same object until the file changes.
    EXPECT_EQ(document->resourceForReference(uuid, u"image"_s).value<std::shared_ptr<DWImage>>(), image);
    const QImage icon = document->iconForReference(uuid, u"image"_s);
    // Smaller than the icon limit, so the icon keeps the picture's full size and is not scaled up.
    EXPECT_EQ(icon.size(), QSize(40, 20));
    EXPECT_EQ(icon.pixelColor(5, 5), QColor(Qt::red));
}

TEST_F(ComicDocumentStore, ChangedFileGivesANewPictureAndIcon)
{
    const QString uuid = addPicture(u"photo.png"_s, Qt::red);
    // Held until the end of the test. If the old object were freed, the new one could get the same
    // address and the comparison below would be misleading.
    const auto before = document->resourceForReference(uuid, u"image"_s).value<std::shared_ptr<DWImage>>();
    ASSERT_TRUE(before);
    // Pixels and icon are fetched once while the file is red, so the blue results later prove that
    // nothing kept from before is used.
    QImage drawn = before->nsImage();
    EXPECT_EQ(drawn.pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(document->iconForReference(uuid, u"image"_s).pixelColor(5, 5), QColor(Qt::red));

    // The picture is rewritten in place, larger and blue.
    writePicture(document->resourceURLForReference(uuid, u"image"_s).toLocalFile(), Qt::blue, {60, 30});
    // The news goes to the registry and not to the document, so the way from uuid to provider is
    // tested too.
    ResourcesManager::sharedResourcesManager().resourceChangedForResourceUUID(uuid, kResourceTypeImage);

    const auto after = document->resourceForReference(uuid, u"image"_s).value<std::shared_ptr<DWImage>>();
    ASSERT_TRUE(after);
    EXPECT_NE(after, before);
    EXPECT_EQ(after->imageRep()->pixelSize(), Size(60, 30));
    EXPECT_EQ(after->nsImage().pixelColor(5, 5), QColor(Qt::blue));
    EXPECT_EQ(document->iconForReference(uuid, u"image"_s).pixelColor(5, 5), QColor(Qt::blue));
}

TEST_F(ComicDocumentStore, BigPicturesGiveSmallIcons)
{
    const QString path = writePicture(document->filePathInTempFolder(u"big.png"_s), Qt::green, {1200, 600});
    const QString uuid = document->addImageResource(QUrl::fromLocalFile(path));
    const QImage icon = document->iconForReference(uuid, u"image"_s);
    // The longer side comes down to 256 and the shape is kept: 1200 / 256 is 4.6875, and 600 /
    // 4.6875 is 128.
    EXPECT_EQ(icon.size(), QSize(256, 128));
}

TEST_F(ComicDocumentStore, MapLeavesOutUnusedPictures)
{
    const QString used = addPicture(u"used.png"_s);
    const QString unused = addPicture(u"unused.png"_s);
    // This variant takes the uuid and the file name from the caller, where addImageResource finds
    // its own uuid and stores no name.
    const QString restored = document->_addImageResource(
        QUrl::fromLocalFile(writePicture(document->filePathInTempFolder(u"r.png"_s))), createUUIDString(),
        u"r.png"_s);
    ASSERT_FALSE(restored.isEmpty());
    document->used = {used, restored};
    document->imageStore().setNameForEntry(used, u"used.png"_s);

    const QVariantList map = document->imageResourceMap();
    // The unused picture was added between the other two, so the map has to skip it and still keep
    // the order of adding.
    ASSERT_EQ(map.size(), 2);
    EXPECT_EQ(map[0].toMap(), (QVariantMap{{u"uuid"_s, used}, {u"filename"_s, u"used.png"_s}}));
    EXPECT_EQ(map[1].toMap(), (QVariantMap{{u"uuid"_s, restored}, {u"filename"_s, u"r.png"_s}}));
    // A restored picture's record is named by its file name.
    EXPECT_EQ(ResourcesManager::sharedResourcesManager()._locateResourceWithUUID(restored, kResourceTypeImage)->name(),
              u"r.png"_s);

    document->used = {unused};
    const QVariantList nameless = document->imageResourceMap();
    // With no stored name the filename key is left out altogether, not written as an empty string.
    ASSERT_EQ(nameless.size(), 1);
    EXPECT_EQ(nameless[0].toMap(), (QVariantMap{{u"uuid"_s, unused}}));
}

TEST(ComicDocumentStoreWithoutComic, RefusedUntilAComicComesAndThenRegistered)
{
    ComicDocument document;
    document.setDisplayName(u"No Comic"_s);
    const QString path = writePicture(document.filePathInTempFolder(u"early.png"_s));
    {
        LogCapture log;
        // Without a comic there is no provider uuid to register under, so the result is empty and
        // the refusal is logged.
        EXPECT_TRUE(document.addImageResource(QUrl::fromLocalFile(path)).isEmpty());
        EXPECT_TRUE(log.contains(u"refused a resource"_s));
    }
    EXPECT_TRUE(document.imageResourceMap().isEmpty());

    // A picture restored before the comic is set is registered when it comes.
    const QString uuid = createUUIDString();
    // Goes to the store directly, past the refusal above. The entry is there but unknown to the
    // registry until setComic registers it.
    document.imageStore().addEntry(uuid, QUrl::fromLocalFile(path), u"early.png"_s);
    auto comic = std::make_shared<Comic>();
    document.setComic(comic);
    const auto record = ResourcesManager::sharedResourcesManager()._locateResourceWithUUID(uuid, kResourceTypeImage);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->providerID(), comic->uuid());
    // The comic answers for its pictures: one that nothing uses is not listed.
    EXPECT_TRUE(document.imageResourceMap().isEmpty());
    document.close();
}

// ---- Change count ----

TEST(ComicDocumentChanges, ChangeCountFollowsTheUndoManager)
{
    ComicDocument document;
    UndoManager* undo = document.undoManager();
    ASSERT_TRUE(undo);
    int value = 0;
    // Each call registers its own reverse, so run from an undo it registers the redo. The actions
    // hold change and value by reference, and close() empties the stack before these go out of
    // scope; old is copied, since value moves on.
    std::function<void(int)> change = [&](int to) {
        const int old = value;
        value = to;
        undo->registerUndo(&value, [&change, old] { change(old); });
    };
    QList<bool> editedSignals;
    QObject::connect(&document, &Document::documentEditedChanged, [&](bool edited) { editedSignals.append(edited); });

    // The explicit group makes each change one finished undo step, counted as soon as the group
    // ends.
    undo->beginUndoGrouping(); change(1); undo->endUndoGrouping();
    EXPECT_EQ(document.changeCount(), 1);
    undo->beginUndoGrouping(); change(2); undo->endUndoGrouping();
    EXPECT_EQ(document.changeCount(), 2);
    undo->undo();
    EXPECT_EQ(value, 1);
    EXPECT_EQ(document.changeCount(), 1);
    undo->undo();
    EXPECT_EQ(document.changeCount(), 0);
    EXPECT_FALSE(document.isDocumentEdited());
    undo->redo();
    EXPECT_EQ(document.changeCount(), 1);
    // Stands for a save: the count goes from 1 to 0 but the undo stack is kept, so the next undo
    // leads to -1.
    document.updateChangeCount(Document::ChangeCleared);
    EXPECT_FALSE(document.isDocumentEdited());
    undo->undo();   // back past the saved state counts as a change
    EXPECT_EQ(document.changeCount(), -1);
    EXPECT_TRUE(document.isDocumentEdited());
    // The signal comes when the edited state flips, not with each count: 0 to 1 gives true, 1 to 2
    // and back give nothing, 1 to 0 gives false, the redo true, the clearing false, and -1 true.
    EXPECT_EQ(editedSignals, (QList<bool>{true, false, true, false, true}));

    document.close();
    EXPECT_FALSE(undo->canUndo());
    EXPECT_FALSE(undo->canRedo());
}
