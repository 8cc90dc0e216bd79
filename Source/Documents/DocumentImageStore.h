// A document's image store: the table from picture uuid to the picture's file, with the
// picture object and the icon made from the file on first request. The store is the resource
// provider the registry holds for the document's pictures, so drawing workers, the restore
// worker and the main thread all reach it: it has its own lock, every entry is made or changed
// under it, and a picture or icon made on first request is made once.
//
// The lock is striped for the drawing threads: a reader takes the stripe of its own thread, so
// readers on different threads never touch the same lock; a writer (adding, renaming, a changed
// file) takes every stripe.
//
// Entries keep their order of adding. They are never removed while the document lives; a
// changed file only drops the entry's picture and icon.
#pragma once

#include "Styles/ResourcesProvider.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <array>
#include <memory>
#include <mutex>

class DWImage;

// Keys of an entry's dictionary form.
extern const QString kImageCacheURL;  // "url": the picture's file, as a rule in the temporary folder
extern const QString kImageName;      // "name": its file name in the saved package
extern const QString kImageIcon;      // "icon": QImage, made on first request
extern const QString kImageObject;    // "image": std::shared_ptr<DWImage>, made on first request

class DocumentImageStore : public ResourcesProvider
{
public:
    // The longest side of an icon, in pixels.
    static constexpr int kIconSize = 256;

    DocumentImageStore();
    ~DocumentImageStore() override;

    // The provider's identity: the uuid of the document's comic; "document".
    QString providerID() const override;
    void setProviderID(const QString& providerID);
    static QString providerName();

    // Adds (or replaces) the entry of the uuid with the file.
    void addEntry(const QString& uuid, const QUrl& url, const QString& name = QString());
    // Takes a just-added entry out again (its registration was refused).
    void removeEntry(const QString& uuid);
    bool containsEntry(const QString& uuid) const;
    qsizetype count() const;
    // The uuids in the order they were added.
    QStringList uuids() const;
    // The entry's dictionary form with the keys above that are set; empty for an unknown uuid.
    QVariantMap entry(const QString& uuid) const;
    QUrl urlForEntry(const QString& uuid) const;
    QString nameForEntry(const QString& uuid) const;
    // Sets the entry's package file name; nothing for an unknown uuid.
    void setNameForEntry(const QString& uuid, const QString& name);
    // Every entry's file.
    QList<QUrl> allURLs() const;

    // ResourcesProvider, for the type "image" only (every other type answers nothing).
    // The picture, an icon of it at most kIconSize on its longer side, its file; a change drops
    // the picture and icon and evicts the file from the shared picture caches.
    QImage iconForReference(const QString& reference, const QString& type) override;
    QVariant resourceForReference(const QString& reference, const QString& type) override;
    QUrl resourceURLForReference(const QString& reference, const QString& type) override;
    void resourceChangedForReference(const QString& reference, const QString& type) override;

    // The picture of the uuid (nil when there is no entry or the entry has no file).
    std::shared_ptr<DWImage> imageForReference(const QString& uuid);

private:
    struct Entry;
    std::shared_ptr<Entry> _entry(const QString& uuid) const;
    // Makes the entry's picture; under the entry's makeLock.
    static void _makeImage(Entry& entry);

    static constexpr std::size_t kLockStripes = 16;
    struct alignas(64) Stripe
    {
        std::mutex lock;
    };
    class ReadGuard;
    class WriteGuard;

    // Together they guard _entries, _order, _providerID and the entries' names.
    mutable std::array<Stripe, kLockStripes> _storeLock;
    QHash<QString, std::shared_ptr<Entry>> _entries;
    QStringList _order;
    QString _providerID;
};
