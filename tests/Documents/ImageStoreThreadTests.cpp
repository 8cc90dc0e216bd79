// Drawing workers look pictures up while the main thread and the restore worker add them and
// the files change. Meant to be run under ThreadSanitizer as well.
#include "Documents/ComicDocument.h"

#include "Foundation/DWImage.h"
#include "Model/Comic.h"
#include "Platform/Core/UUID.h"
#include "Platform/Threads/MainThread.h"
#include "Styles/ResourcesManager.h"

#include <QFileInfo>
#include <QImage>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

// Four readers, a restoring worker and the main thread share one document. Readers ask only for
// identifiers published after their picture was added, so a failed lookup means a fault in the
// store and not merely a reader that came too early.
TEST(ImageStoreThreads, WorkersLookUpWhileMainThreadAndRestoreWorkerAdd)
{
    ComicDocument document;
    document.setDisplayName(u"Threads"_s);
    document.setComic(std::make_shared<Comic>());
    ResourcesManager& registry = ResourcesManager::sharedResourcesManager();

    // The pictures exist before the race; adding them is what races.
    constexpr int kPerAdder = 24;
    // The index sets both name and width: the main thread's files are p0 to p23, 8 to 31 pixels
    // wide, and the worker's p100 to p123, 108 to 131 wide. No two pictures are alike.
    auto makeFile = [&](int i) {
        const QString path = document.filePathInTempFolder(u"p%1.png"_s.arg(i));
        QImage image(8 + i, 8, QImage::Format_ARGB32);
        image.fill(Qt::darkCyan);
        EXPECT_TRUE(image.save(path));
        return QUrl::fromLocalFile(path);
    };
    std::vector<QUrl> mainFiles, restoreFiles;
    for (int i = 0; i < kPerAdder; ++i)
        mainFiles.push_back(makeFile(i));
    for (int i = 0; i < kPerAdder; ++i)
        restoreFiles.push_back(makeFile(100 + i));

    std::mutex publishedLock;
    std::vector<QString> published;
    // The lock guards only the list of identifiers. Readers release it before their lookups, so it
    // does not put the store's own calls in sequence and hide a race.
    auto publish = [&](const QString& uuid) {
        std::lock_guard guard(publishedLock);
        published.push_back(uuid);
    };
    std::atomic<bool> done = false;
    std::atomic<int> lookups = 0;
    std::atomic<int> misses = 0;

    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r) {
        readers.emplace_back([&, r] {
            // Each reader starts at a different place in the list and then steps through it;
            // unsigned arithmetic makes a wrap harmless.
            unsigned next = unsigned(r);
            while (!done.load()) {
                QString uuid;
                {
                    std::lock_guard guard(publishedLock);
                    if (!published.empty())
                        uuid = published[next++ % published.size()];
                }
                if (uuid.isEmpty())
                    continue;
                const std::shared_ptr<DWImage> image = registry.imageForResourceUUID(uuid);
                // Odd readers request the icon as well. Even ones get a one-pixel image that is
                // not null, so the check below cannot count a miss for an icon they never
                // requested.
                const QImage icon = (r % 2) ? document.iconForReference(uuid, u"image"_s) : QImage(1, 1, QImage::Format_ARGB32);
                if (!image || icon.isNull() || document.resourceURLForReference(uuid, u"image"_s).isEmpty())
                    misses.fetch_add(1);
                // A fresh identifier belongs to no picture, so finding one counts as an error too.
                if (document.resourceForReference(createUUIDString(), u"image"_s).isValid())
                    misses.fetch_add(1);
                lookups.fetch_add(1);
            }
        });
    }
    std::atomic<bool> restored = false;
    std::thread restorer([&] {
        for (int i = 0; i < kPerAdder; ++i) {
            const QString uuid = document._addImageResource(restoreFiles[i], createUUIDString(),
                                                            u"p%1.png"_s.arg(100 + i));
            // A failed addition is not published; it shows up in the final count of identifiers
            // instead.
            if (!uuid.isEmpty())
                publish(uuid);
        }
        restored = true;
    });

    for (int i = 0; i < kPerAdder; ++i) {
        const QString uuid = document.addImageResource(mainFiles[i]);
        ASSERT_FALSE(uuid.isEmpty());
        publish(uuid);
        // Six of the 24 pictures, at i = 3, 7 and so on to 23, are reported as changed while
        // readers may be using them.
        if (i % 4 == 3)
            document.resourceChangedForReference(uuid, u"image"_s);
        MainThread::runPendingCalls();
    }
    // Keeps serving the main thread's queue until the worker is finished. Simply joining would
    // block for ever if the worker were waiting for a call to run here.
    while (!restored.load())
        MainThread::runPendingCalls();
    // Let the readers see every picture a while.
    while (lookups.load() < 2000)
        std::this_thread::yield();
    done = true;
    for (std::thread& reader : readers)
        reader.join();
    restorer.join();

    // With every thread joined, the results can be read without the lock. Both adders must have
    // succeeded throughout: 2 * 24 = 48 pictures.
    EXPECT_EQ(misses.load(), 0);
    EXPECT_EQ(document.imageStore().count(), 2 * kPerAdder);
    EXPECT_EQ(published.size(), std::size_t(2 * kPerAdder));
    document.close();
}

// The worker and the main thread may both be the first to need the folder, yet must get the same
// one. The worker's path also shows that only the last component of the given name is kept.
TEST(ImageStoreThreads, FolderMadeOnceWhicheverThreadAsksFirst)
{
    ComicDocument document;
    document.setDisplayName(u"Raced Folder"_s);
    QString fromWorker;
    std::thread worker([&] { fromWorker = document.filePathInTempFolder(u"/x/photo.jpg"_s); });
    const QString fromMain = document.tempFolder();
    worker.join();
    EXPECT_FALSE(fromMain.isEmpty());
    EXPECT_EQ(fromWorker, fromMain + u"/photo.jpg"_s);
    EXPECT_EQ(document.tempFolder(), fromMain);
}

TEST(ImageStoreThreads, FirstRequestsFromManyThreadsMakeOnePicture)
{
    ComicDocument document;
    document.setDisplayName(u"Made Once"_s);
    document.setComic(std::make_shared<Comic>());
    const QString path = document.filePathInTempFolder(u"once.png"_s);
    QImage image(12, 12, QImage::Format_ARGB32);
    image.fill(Qt::yellow);
    ASSERT_TRUE(image.save(path));
    const QString uuid = document.addImageResource(QUrl::fromLocalFile(path));
    ASSERT_FALSE(uuid.isEmpty());

    constexpr int kThreads = 8;
    std::vector<std::shared_ptr<DWImage>> pictures(kThreads);
    std::vector<QImage> icons(kThreads);
    std::atomic<int> ready = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Every thread waits until all eight have started, so that their first requests fall
            // as close together as possible.
            ready.fetch_add(1);
            while (ready.load() < kThreads)
                std::this_thread::yield();
            // Each thread writes only its own slot in vectors sized beforehand, so the results
            // need no lock.
            pictures[t] = document.resourceForReference(uuid, u"image"_s).value<std::shared_ptr<DWImage>>();
            icons[t] = document.iconForReference(uuid, u"image"_s);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_TRUE(pictures[t]);
        EXPECT_EQ(pictures[t], pictures[0]);
        // Copies of one made icon share its pixels.
        EXPECT_EQ(icons[t].cacheKey(), icons[0].cacheKey());
    }
    document.close();
}

// The document was never given a name, so the worker's folder must be named from the same display
// name that the main thread reads meanwhile.
TEST(ImageStoreThreads, UntitledFolderNamedOnAWorker)
{
    ComicDocument document;
    QString folder;
    std::thread worker([&] { folder = document.tempFolder(); });
    const QString name = document.displayName();
    worker.join();
    EXPECT_EQ(QFileInfo(folder).fileName(), ComicDocument::_tempFolderNameForDisplayName(name));
}
