/*
 * Implements a record whose identifying texts are fixed at construction, leaving the icon as its
 * only changing state, guarded by a lock of its own. The icon is fetched from the shared
 * ResourcesManager on first request and kept until it is removed; the dictionary form includes it
 * only if it is already there.
 */
#include "Styles/ResourceRecord.h"

#include "Styles/ResourcesManager.h"

using namespace Qt::StringLiterals;

const QString kResourceTypeKey = u"type"_s;
const QString kResourceUUIDKey = u"uuid"_s;
const QString kResourceNameKey = u"name"_s;
const QString kResourceProviderKey = u"providerID"_s;
const QString kResourceReferenceKey = u"reference"_s;
const QString kResourceIconKey = u"resourceIcon"_s;

namespace {
const bool registered = [] {
    registerObjectType<ResourceRecord>();
    return true;
}();
}

ResourceRecord::ResourceRecord(const QString& type, const QString& name, const QString& providerID,
                               const QString& reference, const QString& uuid)
    : _type(type)
    , _uuid(uuid)
    , _name(name)
    , _providerID(providerID)
    , _reference(reference)
{
    (void)registered;
}

QImage ResourceRecord::resourceIcon() const
{
    {
        std::lock_guard<std::mutex> guard(_iconLock);
        if (!_icon.isNull())
            return _icon;
    }
    // Fetched without the lock, so a slow drawing does not block cachedIcon. Two threads may both
    // fetch; the first to store wins and both return that image. A null result is not remembered,
    // so the next request asks again.
    const QImage icon = ResourcesManager::sharedResourcesManager().iconForResourceUUID(_uuid, _type);
    std::lock_guard<std::mutex> guard(_iconLock);
    if (_icon.isNull())
        _icon = icon;
    return _icon;
}

QImage ResourceRecord::cachedIcon() const
{
    std::lock_guard<std::mutex> guard(_iconLock);
    return _icon;
}

void ResourceRecord::removeCachedIcon()
{
    std::lock_guard<std::mutex> guard(_iconLock);
    _icon = QImage();
}

QVariantMap ResourceRecord::toMap() const
{
    QVariantMap map{{kResourceTypeKey, _type},
                    {kResourceUUIDKey, _uuid},
                    {kResourceNameKey, _name},
                    {kResourceProviderKey, _providerID},
                    {kResourceReferenceKey, _reference}};
    // Uses the cached icon so that making a dictionary never triggers a drawing.
    const QImage icon = cachedIcon();
    if (!icon.isNull())
        map.insert(kResourceIconKey, icon);
    return map;
}

int ResourceRecord::compareResourceName(const ResourceRecord& a, const ResourceRecord& b)
{
    const int order = a._name.compare(b._name, Qt::CaseInsensitive);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

QString ResourceRecord::description() const
{
    return u"ResourceRecord %1 \"%2\" (%3, %4)"_s.arg(_type, _name, _uuid, _providerID);
}
