// One registered resource: its type, its uuid (what styles and elements store), its display
// name, the provider that produces it and the provider's private reference to it, and the icon
// pickers show, drawn on first request.
//
// Everything but the icon is fixed when the record is made, so records can be read from any
// thread while the registry's lists are locked or after they were copied.
#pragma once

#include "Platform/Runtime/Object.h"

#include <QImage>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <mutex>
#include <vector>

// Keys of a record's dictionary form and its properties.
extern const QString kResourceTypeKey;      // "type"
extern const QString kResourceUUIDKey;      // "uuid"
extern const QString kResourceNameKey;      // "name"
extern const QString kResourceProviderKey;  // "providerID"
extern const QString kResourceReferenceKey; // "reference"
extern const QString kResourceIconKey;      // "resourceIcon"

class ResourceRecord : public Object
{
    Q_OBJECT
    Q_PROPERTY(QString type READ type)
    Q_PROPERTY(QString uuid READ uuid)
    Q_PROPERTY(QString name READ name)
    Q_PROPERTY(QString providerID READ providerID)
    Q_PROPERTY(QString reference READ reference)
    Q_PROPERTY(QImage resourceIcon READ resourceIcon)

public:
    ResourceRecord(const QString& type, const QString& name, const QString& providerID,
                   const QString& reference, const QString& uuid);

    const QString& type() const { return _type; }
    const QString& uuid() const { return _uuid; }
    const QString& name() const { return _name; }
    const QString& providerID() const { return _providerID; }
    const QString& reference() const { return _reference; }

    // The cached icon; when there is none, the registry's icon for the record (drawn by its
    // provider), kept for the next request.
    QImage resourceIcon() const;
    // The cached icon alone (null when none), and its removal.
    QImage cachedIcon() const;
    void removeCachedIcon();

    // {"type", "uuid", "name", "providerID", "reference"} and "resourceIcon" when cached.
    QVariantMap toMap() const;

    // Case-insensitive order of the names (-1, 0, 1).
    static int compareResourceName(const ResourceRecord& a, const ResourceRecord& b);

    QString description() const override;

private:
    const QString _type;
    const QString _uuid;
    const QString _name;
    const QString _providerID;
    const QString _reference;
    mutable std::mutex _iconLock;  // guards _icon
    mutable QImage _icon;
};

using ResourceRecordList = std::vector<std::shared_ptr<ResourceRecord>>;
