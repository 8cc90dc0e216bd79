// The process-wide resource registry. Styles and elements hold uuid strings, never artwork;
// the registry turns a (uuid, type) pair into the object that draws, and keeps the per-type
// lists of records the resource pickers show (observable under the list keys "bubbles",
// "shapes", "tails", "filters", "brushes", "dashes", "images", "nixelTextures").
//
// The registry provides what ships with the application itself (provider "_globals_"); each
// open document registers its pictures as a second provider and removes them when it closes.
// A uuid without a record resolves to its type's default, except for pictures, which resolve
// to nothing.
//
// What resourceForResourceUUID answers, by type (nil is an invalid QVariant):
//   "bubble", "shape"  std::shared_ptr<ShapeResource>
//   "tail"             std::shared_ptr<TailResource>
//   "brush"            std::shared_ptr<DWVectorBrush> (centred)
//   "dash"             QList<int>: dash and gap lengths in points, alternating
//   "image"            std::shared_ptr<DWImage> (or the Object pointer a document answers)
//   "nixelTexture"     FilterImage
//   "filter"           std::shared_ptr<ImageFilterResource> (ImageFilterResource.h)
//
// Threads: look-ups run on any thread; each type's list has its own lock, and the tables of
// types, providers and defaults and the caches of resource objects are guarded by one registry
// mutex. Registration and removal run on the main thread, where the list observers live:
// calls from other threads are handed over and waited for.
#pragma once

#include "Foundation/DWImage.h"
#include "Platform/Imaging/FilterImage.h"
#include "Platform/Runtime/Object.h"
#include "Styles/ResourceRecord.h"
#include "Styles/ResourcesProvider.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <memory>
#include <mutex>

class DWVectorBrush;
class ShapeResource;
class BezierPath;
class ImageFilterResource;
class QLinearGradient;
class TailResource;

// Resource types.
extern const QString kResourceTypeBubble;        // "bubble"
extern const QString kResourceTypeShape;         // "shape"
extern const QString kResourceTypeTail;          // "tail"
extern const QString kResourceTypeFilter;        // "filter"
extern const QString kResourceTypeBrush;         // "brush"
extern const QString kResourceTypeDash;          // "dash"
extern const QString kResourceTypeImage;         // "image"
extern const QString kResourceTypeNixelTexture;  // "nixelTexture"

// The registry's picture references: an empty 10 x 10 picture, and the placeholder picture.
extern const QString kNullFillImage;             // "null"
extern const QString kDefaultImage;              // "image-default"

// The registry's own provider id.
extern const QString kGlobalResourcesProviderID; // "_globals_"

class ResourcesManager : public Object, public ResourcesProvider
{
    Q_OBJECT
    Q_PROPERTY(float shape_handleX READ shape_handleX)
    Q_PROPERTY(float shape_handleY READ shape_handleY)
    Q_PROPERTY(float shape_insetX READ shape_insetX)
    Q_PROPERTY(float shape_insetY READ shape_insetY)
    Q_PROPERTY(int shape_pointCount READ shape_pointCount)
    Q_PROPERTY(float shape_pointOffset READ shape_pointOffset)
    Q_PROPERTY(ResourceRecordList brushes READ brushes)
    Q_PROPERTY(ResourceRecordList dashes READ dashes)
    Q_PROPERTY(ResourceRecordList images READ images)
    Q_PROPERTY(ResourceRecordList bubbles READ bubbles)
    Q_PROPERTY(ResourceRecordList shapes READ shapes)
    Q_PROPERTY(ResourceRecordList tails READ tails)
    Q_PROPERTY(ResourceRecordList filters READ filters)
    Q_PROPERTY(ResourceRecordList nixelTextures READ nixelTextures)

public:
    // The one registry, made (with its start-up registration) on the first request.
    static ResourcesManager& sharedResourcesManager();

    // ---- Class-wide tables ----

    // The list key of the type: "brushes" for "brush", "dashes" for "dash", the type followed
    // by "s" for any other; a null string for a null type.
    static QString resourcesListKeyPathForType(const QString& type);
    // The integers of a pattern ended by a value of 0 or less.
    static QList<int> _dashPresetWithPattern(const int* pattern);
    // The 24 dash presets by name, and their names in table order ("Solid", "Dash 01", ...).
    static QHash<QString, QList<int>> _dashPresets();
    static QStringList _dashPresetNames();
    // The caches of resource objects by reference (copies of the tables).
    static QHash<QString, std::shared_ptr<DWVectorBrush>> _brushPresets();
    static QHash<QString, std::shared_ptr<ShapeResource>> _shapePresets();
    static QHash<QString, std::shared_ptr<ShapeResource>> _bubblePresets();
    static QHash<QString, std::shared_ptr<TailResource>> _tailPresets();
    static QHash<QString, QVariant> _filterPresets();

    // Order lists of the bundle's bubble and tail artwork (base names).
    static const QStringList& bubbleOrder();
    static const QStringList& tailOrder();
    // The paths ordered by the names (compared with each path's base name); paths not named
    // follow in their order, each logged ("automatically adding unexpected resource %1"); names
    // without a path are logged together ("warning: expected resources missing %1").
    static QStringList _sortResources(const QStringList& paths, const QStringList& names);
    static QStringList _sortBubbles(const QStringList& paths);
    static QStringList _sortTails(const QStringList& paths);

    // ---- Smart-shape values of previews (the registry is the object previews draw for) ----

    float shape_handleX() const { return 20.0f; }
    float shape_handleY() const { return 20.0f; }
    float shape_insetX() const { return 10.0f; }
    float shape_insetY() const { return 10.0f; }
    int shape_pointCount() const { return 5; }
    float shape_pointOffset() const { return 40.0f; }

    // ---- ResourcesProvider ----

    QString providerID() const override;  // "_globals_"
    QImage iconForReference(const QString& reference, const QString& type) override;
    QVariant resourceForReference(const QString& reference, const QString& type) override;
    // The registry's resources have no file of their own: an empty URL.
    QUrl resourceURLForReference(const QString& reference, const QString& type) override;
    // Nothing is dropped: the registry's resources never change.
    void resourceChangedForReference(const QString& reference, const QString& type) override;

    // ---- Registration ----

    // Registers a record with a new uuid / the given uuid and answers the uuid. Every value is
    // required: a null or empty type, uuid or reference, a null name or a provider without an
    // id is refused with a logged line (an empty answer).
    QString addResourceWithType(const QString& type, const QString& name,
                                const std::shared_ptr<ResourcesProvider>& provider,
                                const QString& reference);
    QString addResourceWithType(const QString& type, const QString& name,
                                const std::shared_ptr<ResourcesProvider>& provider,
                                const QString& reference, const QString& uuid);
    // Removes every record of the provider from every list (each list under its lock, with its
    // change announced), then forgets the provider.
    void removeResourcesFromProvider(const ResourcesProvider& provider);

    QString defaultResourceOfType(const QString& type) const;
    void setDefaultResource(const QString& uuid, const QString& type);

    // ---- Look-up ----

    // The record of the uuid in the type's list; when there is none (and the type is not
    // "image"), the record of the type's default uuid. Nil when neither exists.
    std::shared_ptr<ResourceRecord> _locateResourceWithUUID(const QString& uuid,
                                                            const QString& type) const;
    // The resource of the record's provider; when it answers nil, the default record's
    // resource (once).
    QVariant resourceForResourceUUID(const QString& uuid, const QString& type);
    // The record's provider's answers; nothing when no record is found.
    QImage iconForResourceUUID(const QString& uuid, const QString& type);
    QUrl resourceURLForResourceUUID(const QString& uuid, const QString& type);
    std::shared_ptr<ResourcesProvider> providerForResourceUUID(const QString& uuid,
                                                               const QString& type) const;
    // Tells the record's provider and drops the record's cached icon.
    void resourceChangedForResourceUUID(const QString& uuid, const QString& type);

    // Typed look-ups over resourceForResourceUUID.
    std::shared_ptr<ShapeResource> shapeForResourceUUID(const QString& uuid,
                                                        const QString& type = QStringLiteral("shape"));
    std::shared_ptr<TailResource> tailForResourceUUID(const QString& uuid);
    std::shared_ptr<DWVectorBrush> brushForResourceUUID(const QString& uuid);
    QList<int> dashForResourceUUID(const QString& uuid);
    std::shared_ptr<DWImage> imageForResourceUUID(const QString& uuid);
    FilterImage textureForResourceUUID(const QString& uuid);
    // The shared filter resource (the plain "None" one for a uuid without a record).
    std::shared_ptr<ImageFilterResource> filterForResourceUUID(const QString& uuid);

    // ---- Lists (copies; observe the list keys for changes) ----

    // Records of the type in registration order.
    ResourceRecordList resourcesOfType(const QString& type) const;
    // Sorted by name without regard to case.
    ResourceRecordList brushes() const;
    ResourceRecordList dashes() const;
    ResourceRecordList images() const;
    ResourceRecordList bubbles() const;
    ResourceRecordList shapes() const;
    ResourceRecordList tails() const;
    ResourceRecordList filters() const;
    ResourceRecordList nixelTextures() const;

    ResourcesManager();
    ~ResourcesManager() override;

private:
    struct ResourceList
    {
        mutable std::mutex lock;  // guards records
        ResourceRecordList records;
    };

    // The type's list, made and stored when the type has none (a fresh unstored one for a null
    // type). Takes the registry mutex.
    std::shared_ptr<ResourceList> _resourcesOfType(const QString& type);
    std::shared_ptr<ResourceList> _existingResourcesOfType(const QString& type) const;
    QString _addResourceWithType(const QString& type, const QString& name,
                                 const std::shared_ptr<ResourcesProvider>& provider,
                                 const QString& reference, const QString& uuid);
    void _removeResourcesFromProvider(const QString& providerID);
    void _setupGlobalResources();
    // Registers the files of the bundle folder in the given order; the one whose base name is
    // defaultName becomes the type's default.
    void _addBundleFiles(const QString& type, const QStringList& paths, const QString& defaultName);
    // Registers a generated resource under its key (uuid, reference and name key).
    void _addGeneratedResource(const QString& type, const QString& key);
    std::shared_ptr<ResourcesProvider> _providerWithID(const QString& providerID) const;
    QString _defaultResourceForType(const QString& type) const;
    ResourceRecordList _sortedByName(const QString& type) const;

    // The bundle file of that name in the type's folder; empty when there is none.
    static QString _bundleFile(const QString& reference, const QString& type);
    // A new filter resource for the reference: the plain filter for "None", else the filter of
    // the bundle file of that name; nil when there is none. Filled in by the filter resources.
    static QVariant _makeFilterResource(const QString& reference);

    // ---- Icons ----

    // The previews: an outline drawn for the registry's own smart-shape values in 120 x 80, a
    // tail from (60, 0) to (60, 120) of size 30, a look applied to "image-default" at 120 x 80.
    QImage _shapePreview(const ShapeResource& shape);
    QImage _tailPreview(const TailResource& tail);
    QImage _filterPreview(ImageFilterResource* filter);
    // The path filled dark grey, shaded and stroked black in an icon of its bounds grown by 2.
    static QImage _previewOfPath(const BezierPath& path);
    // The shading of outline and tail previews, white to white at 0.4 down over the bounds.
    static QLinearGradient _fillGradient(const Rect& bounds);

    std::shared_ptr<ResourcesProvider> _self;  // this registry as a provider, not owning
    QHash<QString, std::shared_ptr<ResourceList>> _allResources;  // by type
    QHash<QString, QString> _defaultResources;                     // type to default uuid
    QHash<QString, std::shared_ptr<ResourcesProvider>> _providers; // by providerID
};

// Two plain pointers that move as bytes: a QVariant holds them without a heap allocation.
Q_DECLARE_TYPEINFO(std::shared_ptr<ShapeResource>, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(std::shared_ptr<TailResource>, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(std::shared_ptr<DWVectorBrush>, Q_RELOCATABLE_TYPE);
Q_DECLARE_METATYPE(std::shared_ptr<ShapeResource>)
Q_DECLARE_METATYPE(std::shared_ptr<TailResource>)
Q_DECLARE_METATYPE(std::shared_ptr<DWVectorBrush>)
