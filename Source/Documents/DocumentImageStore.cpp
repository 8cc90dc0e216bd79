/*
 * Keeps a table of shared entries and makes each entry's picture and icon on first request. A call
 * finds the entry under a store stripe, lets the stripe go and does the slow decoding under the
 * entry's own makeLock, so a decode does not hold up the table. The flags hasImage and hasIcon
 * publish the results: the maker writes the value first and stores the flag with release, and a
 * reader that sees the flag with acquire may read the value without makeLock.
 */
#include "Documents/DocumentImageStore.h"

#include "Foundation/DWImage.h"
#include "Foundation/DWImageRep.h"
#include "Styles/ResourcesManager.h"

#include <QFileInfo>
#include <QImageReader>

#include <atomic>
#include <cmath>
#include <mutex>

using namespace Qt::StringLiterals;

const QString kImageCacheURL = u"url"_s;
const QString kImageName = u"name"_s;
const QString kImageIcon = u"icon"_s;
const QString kImageObject = u"image"_s;

// The file is fixed for the entry's life; a changed file gets a fresh entry, so a picture
// being made from the old one never lands in the new one.
struct DocumentImageStore::Entry
{
    explicit Entry(const QUrl& url, const QString& name) : url(url), name(name) {}

    const QUrl url;
    QString name;                    // under the store lock
    std::mutex makeLock;             // one maker of image and icon at a time
    // Also set when the making gave no picture, so a failed file is not tried again until a fresh
    // entry takes this one's place.
    std::atomic<bool> hasImage = false;
    std::atomic<bool> hasIcon = false;
    std::shared_ptr<DWImage> image;  // written once under makeLock, then read freely
    QVariant imageValue;             // the same in the form the registry hands out
    QImage icon;                     // likewise
};

namespace {

// Each thread's stripe, handed out in turn as threads first read.
std::atomic<std::size_t> gNextStripe = 0;
// Constant-initialised, so reading it needs no guard; 0 means not yet handed out.
thread_local std::size_t tStripe = 0;

// Thread numbers start at 1, as 0 means unset. With 16 stripes the first thread gets stripe 1, the
// sixteenth gets 0, and the seventeenth shares stripe 1 with the first. Relaxed order is enough,
// since the numbers only have to differ.
std::size_t ownStripe(std::size_t stripes)
{
    if (tStripe == 0) [[unlikely]]
        tStripe = gNextStripe.fetch_add(1, std::memory_order_relaxed) + 1;
    return tStripe % stripes;
}

}

// One stripe keeps writers out, because a writer needs them all. The mutexes are not recursive, so
// a thread that holds a guard must not call a method that takes another one.
class DocumentImageStore::ReadGuard
{
public:
    explicit ReadGuard(std::array<Stripe, kLockStripes>& stripes)
        : _lock(stripes[ownStripe(kLockStripes)].lock)
    {
        _lock.lock();
    }
    ~ReadGuard() { _lock.unlock(); }
    ReadGuard(const ReadGuard&) = delete;
    ReadGuard& operator=(const ReadGuard&) = delete;

private:
    std::mutex& _lock;
};

class DocumentImageStore::WriteGuard
{
public:
    explicit WriteGuard(std::array<Stripe, kLockStripes>& stripes) : _stripes(stripes)
    {
        // Always in the same order, so two writers never wait for each other's stripes.
        for (Stripe& stripe : _stripes)
            stripe.lock.lock();
    }
    ~WriteGuard()
    {
        for (auto it = _stripes.rbegin(); it != _stripes.rend(); ++it)
            it->lock.unlock();
    }
    WriteGuard(const WriteGuard&) = delete;
    WriteGuard& operator=(const WriteGuard&) = delete;

private:
    std::array<Stripe, kLockStripes>& _stripes;
};

DocumentImageStore::DocumentImageStore() = default;
DocumentImageStore::~DocumentImageStore() = default;

QString DocumentImageStore::providerID() const
{
    ReadGuard guard(_storeLock);
    return _providerID;
}

void DocumentImageStore::setProviderID(const QString& providerID)
{
    WriteGuard guard(_storeLock);
    _providerID = providerID;
}

QString DocumentImageStore::providerName()
{
    return u"document"_s;
}

void DocumentImageStore::addEntry(const QString& uuid, const QUrl& url, const QString& name)
{
    auto entry = std::make_shared<Entry>(url, name);
    WriteGuard guard(_storeLock);
    // A uuid that is already there keeps its place in the order; only its entry is replaced.
    if (!_entries.contains(uuid))
        _order.append(uuid);
    _entries.insert(uuid, std::move(entry));
}

void DocumentImageStore::removeEntry(const QString& uuid)
{
    WriteGuard guard(_storeLock);
    if (_entries.remove(uuid))
        _order.removeOne(uuid);
}

// The shared pointer keeps the entry alive after the guard is gone, even if it is replaced
// meanwhile. Its url is const and can then be read without the lock; its name cannot, so
// nameForEntry holds the guard while it reads.
std::shared_ptr<DocumentImageStore::Entry> DocumentImageStore::_entry(const QString& uuid) const
{
    ReadGuard guard(_storeLock);
    return _entries.value(uuid);
}

bool DocumentImageStore::containsEntry(const QString& uuid) const
{
    ReadGuard guard(_storeLock);
    return _entries.contains(uuid);
}

qsizetype DocumentImageStore::count() const
{
    ReadGuard guard(_storeLock);
    return _order.size();
}

QStringList DocumentImageStore::uuids() const
{
    ReadGuard guard(_storeLock);
    return _order;
}

QVariantMap DocumentImageStore::entry(const QString& uuid) const
{
    // Reports what has been made so far and starts no decoding.
    ReadGuard guard(_storeLock);
    const std::shared_ptr<Entry> entry = _entries.value(uuid);
    if (!entry)
        return {};
    QVariantMap map{{kImageCacheURL, entry->url}};
    if (!entry->name.isEmpty())
        map.insert(kImageName, entry->name);
    if (entry->hasIcon.load(std::memory_order_acquire))
        map.insert(kImageIcon, entry->icon);
    if (entry->hasImage.load(std::memory_order_acquire) && entry->image)
        map.insert(kImageObject, entry->imageValue);
    return map;
}

QUrl DocumentImageStore::urlForEntry(const QString& uuid) const
{
    const std::shared_ptr<Entry> entry = _entry(uuid);
    return entry ? entry->url : QUrl();
}

QString DocumentImageStore::nameForEntry(const QString& uuid) const
{
    ReadGuard guard(_storeLock);
    const std::shared_ptr<Entry> entry = _entries.value(uuid);
    return entry ? entry->name : QString();
}

void DocumentImageStore::setNameForEntry(const QString& uuid, const QString& name)
{
    WriteGuard guard(_storeLock);
    if (const std::shared_ptr<Entry> entry = _entries.value(uuid))
        entry->name = name;
}

QList<QUrl> DocumentImageStore::allURLs() const
{
    ReadGuard guard(_storeLock);
    QList<QUrl> urls;
    urls.reserve(_order.size());
    // The value is used without a null check because addEntry and removeEntry keep _order and
    // _entries in step under the write guard.
    for (const QString& uuid : _order)
        urls.append(_entries.value(uuid)->url);
    return urls;
}

std::shared_ptr<DWImage> DocumentImageStore::imageForReference(const QString& uuid)
{
    std::shared_ptr<Entry> entry;
    {
        ReadGuard guard(_storeLock);
        auto found = _entries.constFind(uuid);
        if (found == _entries.constEnd())
            return nullptr;
        // The common case, a picture already made, costs one shared lock.
        if (found.value()->hasImage.load(std::memory_order_acquire))
            return found.value()->image;
        entry = found.value();
    }
    std::lock_guard make(entry->makeLock);
    // Looks again under makeLock, as another thread may have made the picture while this one
    // waited. The mutex already orders the two threads, so a relaxed load will do.
    if (!entry->hasImage.load(std::memory_order_relaxed)) {
        if (entry->url.isEmpty())
            return nullptr;
        _makeImage(*entry);
    }
    return entry->image;
}

void DocumentImageStore::_makeImage(Entry& entry)
{
    entry.image = DWImage::initByReferencingURL(entry.url);
    if (entry.image)
        entry.imageValue = QVariant::fromValue(entry.image);
    // The flag must come last: a reader that sees it set reads image and imageValue without
    // makeLock.
    entry.hasImage.store(true, std::memory_order_release);
}

QVariant DocumentImageStore::resourceForReference(const QString& reference, const QString& type)
{
    if (type != kResourceTypeImage)
        return QVariant();
    {
        // A picture already made costs one uncontended lock and a reference count.
        ReadGuard guard(_storeLock);
        auto found = _entries.constFind(reference);
        if (found == _entries.constEnd())
            return QVariant();
        if (found.value()->hasImage.load(std::memory_order_acquire))
            return found.value()->imageValue;
    }
    // No guard may be held here, as imageForReference takes the same stripe. An entry without a
    // file leaves hasImage unset and so ends in the empty value below.
    imageForReference(reference);
    const std::shared_ptr<Entry> entry = _entry(reference);
    if (!entry || !entry->hasImage.load(std::memory_order_acquire))
        return QVariant();
    return entry->imageValue;
}

QImage DocumentImageStore::iconForReference(const QString& reference, const QString& type)
{
    if (type != kResourceTypeImage)
        return QImage();
    const std::shared_ptr<Entry> entry = _entry(reference);
    if (!entry)
        return QImage();
    if (entry->hasIcon.load(std::memory_order_acquire))
        return entry->icon;
    std::lock_guard make(entry->makeLock);
    if (entry->hasIcon.load(std::memory_order_relaxed))
        return entry->icon;
    if (entry->url.isEmpty())
        return QImage();
    // Pickers show icons small: the file is decoded at icon size when its format allows.
    QImageReader reader(entry->url.toLocalFile());
    reader.setAutoTransform(true);
    // A file of 4000 x 3000 is decoded at 256 x 192, and a smaller one keeps its size. Both sides
    // have the same limit, so a picture turned by its orientation data fits too.
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > kIconSize || size.height() > kIconSize))
        reader.setScaledSize(size.scaled(kIconSize, kIconSize, Qt::KeepAspectRatio));
    QImage icon = reader.read();
    if (icon.isNull() && QFileInfo::exists(entry->url.toLocalFile())) {
        // Pictures Qt cannot decode itself (PDF pages, picture packages) draw through DWImage.
        if (!entry->hasImage.load(std::memory_order_relaxed))
            _makeImage(*entry);
        if (entry->image) {
            const Size pictureSize = entry->image->size();
            if (pictureSize.width > 0 && pictureSize.height > 0) {
                // Shrinks but does not enlarge. For a picture of 2000 x 1 the scale is 0.128,
                // which gives 256 by a rounded 0, and the lower limit lifts that 0 to 1.
                const float scale = std::min(1.0f, float(kIconSize) / std::max(pictureSize.width, pictureSize.height));
                icon = entry->image->nsImageWithSize(Size(std::max(1.0f, std::round(pictureSize.width * scale)),
                                                          std::max(1.0f, std::round(pictureSize.height * scale))));
            }
        }
    }
    entry->icon = icon;
    // An empty icon is stored too, so a file that gives none is not decoded on each request.
    entry->hasIcon.store(true, std::memory_order_release);
    return entry->icon;
}

QUrl DocumentImageStore::resourceURLForReference(const QString& reference, const QString& type)
{
    if (type != kResourceTypeImage)
        return QUrl();
    return urlForEntry(reference);
}

void DocumentImageStore::resourceChangedForReference(const QString& reference, const QString& type)
{
    if (type != kResourceTypeImage)
        return;
    QUrl url;
    {
        WriteGuard guard(_storeLock);
        const std::shared_ptr<Entry> old = _entries.value(reference);
        if (!old)
            return;
        url = old->url;
        // The uuid keeps its place in _order. A maker still busy with the old entry finishes
        // there, as its own pointer keeps that entry alive.
        _entries.insert(reference, std::make_shared<Entry>(old->url, old->name));
    }
    // The next picture reads the changed file, not what the shared caches hold of the old one.
    DWImageRep::removeCachedEntriesForURL(url);
}
