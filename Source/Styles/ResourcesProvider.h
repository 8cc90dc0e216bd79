// What can register resources with the registry and produce them: the registry itself for
// what ships with the application, and each open document for the pictures of its comic. Only
// the registry calls these; resourceForReference may be called on any thread.
#pragma once

#include <QImage>
#include <QString>
#include <QUrl>
#include <QVariant>

class ResourcesProvider
{
public:
    virtual ~ResourcesProvider();

    // Unique among the providers.
    virtual QString providerID() const = 0;
    // An icon for the resource; a null image when there is none.
    virtual QImage iconForReference(const QString& reference, const QString& type) = 0;
    // The resource object (see ResourcesManager for what each type answers); nil (an invalid
    // QVariant) when the provider has none.
    virtual QVariant resourceForReference(const QString& reference, const QString& type) = 0;
    // The resource's file; an empty URL when it has none.
    virtual QUrl resourceURLForReference(const QString& reference, const QString& type) = 0;
    // The resource's content changed: drop what is cached for it.
    virtual void resourceChangedForReference(const QString& reference, const QString& type) = 0;
};
