/*
 * Registers the application's built-in balloons, outlines, tails, filters, brushes, dashes,
 * pictures and textures during construction, and lets other providers add their own. A record
 * holds a provider ID and a reference, not the resource: a look-up goes from uuid and type to the
 * record, then to the provider, which is asked for the object. The registry is itself the provider
 * of the built-in records and makes many of their objects on first use. One mutex guards the
 * tables and caches, another in the list of a type guards its records, and both are released
 * before observers hear of a change.
 */
#include "Styles/ResourcesManager.h"

#include "BrenkPathKit/DWVectorBrush.h"
#include "Foundation/DWImage.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/UUID.h"
#include "Platform/Threads/MainThread.h"
#include "Styles/BezierPath+DWAdditions.h"
#include "Styles/BubbleShapeResource.h"
#include "Styles/SmartShapeResource.h"
#include "Styles/SmartTailResource.h"
#include "Styles/TailShapeResource.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

using namespace Qt::StringLiterals;

// The type strings double as folder names: _bundleFile and the start-up scan pass them to the
// bundle as the folder to search, so renaming one also means renaming its folder.
const QString kResourceTypeBubble = u"bubble"_s;
const QString kResourceTypeShape = u"shape"_s;
const QString kResourceTypeTail = u"tail"_s;
const QString kResourceTypeFilter = u"filter"_s;
const QString kResourceTypeBrush = u"brush"_s;
const QString kResourceTypeDash = u"dash"_s;
const QString kResourceTypeImage = u"image"_s;
const QString kResourceTypeNixelTexture = u"nixelTexture"_s;
// The four letters "null", not a null QString. It is an ordinary reference and uuid, so it passes
// the emptiness checks in _addResourceWithType.
const QString kNullFillImage = u"null"_s;
const QString kDefaultImage = u"image-default"_s;
const QString kGlobalResourcesProviderID = u"_globals_"_s;

namespace {

// Guards the registry's tables of lists, defaults and providers and the class-wide caches.
// Never held while a provider, a resource or an observer is called.
std::mutex& registryMutex()
{
    // A local static is constructed on first use, so the mutex exists however early the registry
    // is asked for. It is not recursive: a function that locks it must not call another that does,
    // such as resourcesListKeyPathForType or setDefaultResource.
    static std::mutex mutex;
    return mutex;
}

// The class-wide caches of resource objects by reference; never emptied, so every user of one
// reference shares one object. Guarded by registryMutex().
struct Presets
{
    QHash<QString, std::shared_ptr<DWVectorBrush>> brushes;
    // Filled at start-up with the smart shapes; resourceForReference reads this table without a
    // way to make a missing entry.
    QHash<QString, std::shared_ptr<ShapeResource>> shapes;
    // Holds two kinds of entry: smart shapes stored at start-up under keys like "smartShape0", and
    // artwork added on first use under its file name, like "balloon2.svg".
    QHash<QString, std::shared_ptr<ShapeResource>> bubbles;
    QHash<QString, std::shared_ptr<TailResource>> tails;
    QHash<QString, QVariant> filters;
    // Null until the placeholder picture is first loaded. A failed load leaves it null, so the
    // next request tries again.
    std::shared_ptr<DWImage> defaultImage;
    QHash<QString, QString> listKeys;  // list key by type
};

Presets& presets()
{
    static Presets p;
    return p;
}

// %1 takes the index, giving "smartShape0", "smartShape1" and so on. The result serves as
// reference, uuid, cache key and localisation key at once.
const QString kGeneratedShapeKey = u"smartShape%1"_s;
const QString kGeneratedTailKey = u"smartTail%1"_s;
// Must stay equal to the text _makeFilterResource compares with; otherwise the plain filter would
// be searched for as a file in the bundle.
const QString kNoFilter = u"None"_s;

struct DashPreset
{
    const char* name;
    // Room for six lengths and the closing 0, which "Dash 07" uses up: {3, 5, 1, 3, 1, 3, 0}. A
    // longer pattern needs a larger array, because _dashPresetWithPattern reads on until it meets
    // the 0.
    int pattern[7];  // ended by 0
};

// In table order; "Solid" draws without dashes.
constexpr DashPreset kDashPresets[] = {
    {"Solid", {0}},
    {"Dash 01", {3, 3, 0}},
    {"Dash 02", {1, 3, 0}},
    {"Dash 03", {5, 3, 1, 3, 0}},
    {"Dash 04", {6, 3, 0}},
    {"Dash 05", {1, 5, 0}},
    {"Dash 06", {3, 5, 1, 3, 0}},
    {"Dash 07", {3, 5, 1, 3, 1, 3, 0}},
    {"Dash 08", {6, 3, 6, 3, 1, 3, 0}},
    {"Dash 09", {12, 3, 3, 3, 0}},
    {"Dash 10", {12, 3, 3, 3, 3, 3, 0}},
    {"Dash 11", {1, 2, 0}},
    {"Dash 12", {2, 2, 1, 2, 0}},
    {"Dash 13", {2, 2, 1, 2, 1, 2, 0}},
    {"Dash 14", {2, 2, 2, 2, 1, 2, 0}},
    {"Dash 15", {8, 4, 2, 4, 0}},
    {"Dash 16", {8, 4, 2, 4, 2, 4, 0}},
    {"Dash 17", {10, 4, 0}},
    {"Dash 18", {1, 8, 0}},
    {"Dash 19", {10, 6, 1, 6, 0}},
    {"Dash 20", {10, 6, 1, 6, 1, 6, 0}},
    {"Dash 21", {10, 6, 10, 6, 1, 6, 0}},
    {"Dash 22", {20, 6, 6, 6, 12, 6, 0}},
    {"Dash 23", {20, 6, 6, 6, 6, 6, 0}},
};

// Drops the last suffix alone, so "a.b.svg" gives "a.b". The order tables and default names are
// written in this form.
QString baseName(const QString& path)
{
    return QFileInfo(path).completeBaseName();
}

// Looks the reference up in a cache; when absent, makes the object outside the lock and keeps
// the first one stored, so concurrent first uses still share one object.
template <class T, class Make>
std::shared_ptr<T> cachedOrMade(QHash<QString, std::shared_ptr<T>> Presets::*table,
                                const QString& reference, Make&& make)
{
    {
        // The lock covers the search alone. The returned shared_ptr is a copy, so it remains valid
        // after the lock is released.
        std::lock_guard<std::mutex> guard(registryMutex());
        const auto& cache = presets().*table;
        const auto found = cache.constFind(reference);
        if (found != cache.constEnd())
            return found.value();
    }
    // Runs unlocked because making an object may read a file. A null result is not stored, so the
    // next request for the same reference tries again.
    std::shared_ptr<T> made = make();
    if (!made)
        return nullptr;
    // Second look, since another thread may have stored the object meanwhile. If threads A and B
    // both miss and A stores first, B drops its own object and returns A's.
    std::lock_guard<std::mutex> guard(registryMutex());
    auto& cache = presets().*table;
    const auto found = cache.constFind(reference);
    if (found != cache.constEnd())
        return found.value();
    cache.insert(reference, made);
    return made;
}

// Look-up without making: an absent reference gives a null pointer and adds nothing to the table.
template <class T>
std::shared_ptr<T> cached(QHash<QString, std::shared_ptr<T>> Presets::*table, const QString& reference)
{
    std::lock_guard<std::mutex> guard(registryMutex());
    return (presets().*table).value(reference);
}

} // namespace

ResourcesProvider::~ResourcesProvider() = default;

// ---- Class-wide tables ----

ResourcesManager& ResourcesManager::sharedResourcesManager()
{
    // Made once, whichever thread asks first; the start-up registration runs inside.
    static const std::shared_ptr<ResourcesManager> shared = [] {
        // The constructor registers the built-in resources, so nothing it runs may call
        // sharedResourcesManager(): re-entering the initialiser of a local static is undefined
        // behaviour. moveToThread has to be called from the thread the object belongs to, which
        // holds here because this same thread has just created it.
        auto manager = std::make_shared<ResourcesManager>();
        // Observers of the lists live on the main thread.
        if (QCoreApplication* app = QCoreApplication::instance(); app && manager->thread() != app->thread())
            manager->moveToThread(app->thread());
        return manager;
    }();
    return *shared;
}

// Gives the key under which observers are told that the list of a type changed. "bubble" becomes
// "bubbles" and "nixelTexture" becomes "nixelTextures"; brush and dash need "es". The results
// match the names of the list accessors at the end, such as brushes() and tails(). A null type
// gives a null key.
QString ResourcesManager::resourcesListKeyPathForType(const QString& type)
{
    if (type.isNull())
        return QString();
    std::lock_guard<std::mutex> guard(registryMutex());
    QHash<QString, QString>& keys = presets().listKeys;
    const auto found = keys.constFind(type);
    if (found != keys.constEnd())
        return found.value();
    QString key;
    if (type == kResourceTypeBrush)
        key = u"brushes"_s;
    else if (type == kResourceTypeDash)
        key = u"dashes"_s;
    else
        key = type + u's';
    keys.insert(type, key);
    return key;
}

// Copies lengths up to the first value that is not positive: {5, 3, 1, 3, 0} gives [5, 3, 1, 3].
// "Solid" starts with 0 and gives an empty list, as does a null pointer.
QList<int> ResourcesManager::_dashPresetWithPattern(const int* pattern)
{
    QList<int> list;
    for (const int* value = pattern; value && *value > 0; ++value)
        list.append(*value);
    return list;
}

QHash<QString, QList<int>> ResourcesManager::_dashPresets()
{
    static const QHash<QString, QList<int>> dashes = [] {
        QHash<QString, QList<int>> table;
        for (const DashPreset& preset : kDashPresets)
            table.insert(QString::fromLatin1(preset.name), _dashPresetWithPattern(preset.pattern));
        return table;
    }();
    return dashes;
}

// Walks the table rather than the keys of _dashPresets(), because a QHash does not keep insertion
// order and the dashes are registered in the order returned here.
QStringList ResourcesManager::_dashPresetNames()
{
    QStringList names;
    for (const DashPreset& preset : kDashPresets)
        names.append(QString::fromLatin1(preset.name));
    return names;
}

// The copy is made under the lock, so the caller can walk it while other threads add to the cache.
// The brushes in it are still the shared objects, and those not yet asked for are absent. The
// shape, bubble, tail and filter getters below work the same way.
QHash<QString, std::shared_ptr<DWVectorBrush>> ResourcesManager::_brushPresets()
{
    std::lock_guard<std::mutex> guard(registryMutex());
    return presets().brushes;
}

QHash<QString, std::shared_ptr<ShapeResource>> ResourcesManager::_shapePresets()
{
    std::lock_guard<std::mutex> guard(registryMutex());
    return presets().shapes;
}

QHash<QString, std::shared_ptr<ShapeResource>> ResourcesManager::_bubblePresets()
{
    std::lock_guard<std::mutex> guard(registryMutex());
    return presets().bubbles;
}

QHash<QString, std::shared_ptr<TailResource>> ResourcesManager::_tailPresets()
{
    std::lock_guard<std::mutex> guard(registryMutex());
    return presets().tails;
}

QHash<QString, QVariant> ResourcesManager::_filterPresets()
{
    std::lock_guard<std::mutex> guard(registryMutex());
    return presets().filters;
}

// Base names without a suffix, matched exactly and with regard to case by _sortResources. The
// order here becomes the order of the artwork in the bubble list, which bubbles() returns
// unsorted.
const QStringList& ResourcesManager::bubbleOrder()
{
    static const QStringList order = {
        u"balloon2"_s, u"balloon1"_s, u"Roughly Ellipse"_s, u"Roughly Round"_s, u"balloon5"_s,
        u"balloon3"_s, u"balloon6"_s, u"Lightening Cloud"_s, u"Lightening Puff"_s,
        u"vesk-thought cloud"_s, u"vesk-thought cloud2"_s, u"pop_splot"_s, u"fortis"_s, u"ra"_s,
        u"spiky_tolv"_s, u"splat"_s, u"Two for One"_s, u"You What"_s, u"zappy_zap"_s,
        u"ballheads"_s, u"fire_ball"_s, u"lenis"_s, u"yes_bird_man"_s, u"balloon4"_s,
        u"balloon7"_s, u"Roughly Rectangle"_s, u"Roughly Square"_s, u"Alien thoughts"_s,
        u"Love bite"_s, u"Love Hate"_s, u"Love Power"_s, u"Love Wrong"_s};
    return order;
}

// Works as bubbleOrder() does, for the tail artwork; tails() likewise keeps this order.
const QStringList& ResourcesManager::tailOrder()
{
    static const QStringList order = {
        u"Tail 02"_s, u"Tail 01"_s, u"Tail 03"_s, u"Tail 05"_s, u"Tail 07"_s, u"Tail 10"_s,
        u"Tail 14"_s, u"Tail 15"_s, u"Tail 16"_s, u"Tail 18"_s, u"Tail 19"_s, u"Tail 12"_s,
        u"Tail 21"_s, u"Tail 04"_s, u"Tail 11"_s, u"Tail 22"_s, u"Tail 24"_s, u"Tail 23"_s,
        u"Tail 06"_s, u"Tail 08"_s, u"Tail 09"_s, u"Tail 13"_s, u"Tail 17"_s, u"Tail 20"_s};
    return order;
}

// Puts the paths whose base names are listed first, in the order of the names, then the rest in
// their incoming order. With paths c, a, x and names a, b, c the result is a, c, x; x is logged as
// unexpected and b as missing.
QStringList ResourcesManager::_sortResources(const QStringList& paths, const QStringList& names)
{
    QStringList remaining = paths;
    QStringList missing = names;
    QStringList result;
    // The loops walk the untouched arguments while removals go to the copies, so no container
    // changes under its own iteration. Two paths with the same base name are both kept.
    for (const QString& name : names) {
        for (const QString& path : paths) {
            if (baseName(path) != name)
                continue;
            result.append(path);
            remaining.removeOne(path);
            missing.removeOne(name);
        }
    }
    for (const QString& path : std::as_const(remaining)) {
        logFailure(u"automatically adding unexpected resource %1"_s.arg(path));
        result.append(path);
    }
    // A missing name is merely reported: it gets no entry in the result and so no record.
    if (!missing.isEmpty())
        logFailure(u"warning: expected resources missing (%1)"_s.arg(missing.join(u", "_s)));
    return result;
}

QStringList ResourcesManager::_sortBubbles(const QStringList& paths)
{
    return _sortResources(paths, bubbleOrder());
}

QStringList ResourcesManager::_sortTails(const QStringList& paths)
{
    return _sortResources(paths, tailOrder());
}

// ---- Life ----

ResourcesManager::ResourcesManager()
    : _self(std::shared_ptr<void>(), static_cast<ResourcesProvider*>(this))
{
    // _self was built from an empty owner, so it points at this object without owning it. Storing
    // it in _providers therefore creates no ownership cycle and cannot delete the registry. It has
    // to be set before this call, which registers the built-in resources with it.
    _setupGlobalResources();
}

ResourcesManager::~ResourcesManager() = default;

// The reference already carries its suffix, as in "balloon2.svg", so no extension is passed.
// Callers treat an empty answer as not found.
QString ResourcesManager::_bundleFile(const QString& reference, const QString& type)
{
    return Bundle::mainBundle().pathForResource(reference, QString(), type);
}

// Makes a record for a file, using its full name as both reference and uuid: "balloon2.svg" is
// shown under the localised form of "balloon2" but found as "balloon2.svg". The default is given
// as a base name and compared that way, so the caller need not know the suffix. If no file
// matches, the default of the type is left as it was.
void ResourcesManager::_addBundleFiles(const QString& type, const QStringList& paths,
                                       const QString& defaultName)
{
    for (const QString& path : paths) {
        const QFileInfo info(path);
        const QString file = info.fileName();
        const QString uuid = _addResourceWithType(type, LocalizedString(info.completeBaseName()),
                                                  _self, file, file);
        if (!defaultName.isEmpty() && info.completeBaseName() == defaultName)
            setDefaultResource(uuid, type);
    }
}

// For resources without a file: the key is reference and uuid alike, and the shown name is its
// localised text.
void ResourcesManager::_addGeneratedResource(const QString& type, const QString& key)
{
    _addResourceWithType(type, LocalizedString(key), _self, key, key);
}

// Order matters, because lists returned unsorted show records as registered here. The records go
// through _addResourceWithType directly, without the hop to the main thread that
// addResourceWithType makes. The first caller may be a worker inside the static initialiser of
// sharedResourcesManager(); waiting there for a main thread that itself waits for the registry
// would deadlock.
void ResourcesManager::_setupGlobalResources()
{
    const Bundle& bundle = Bundle::mainBundle();

    // Balloon bodies: the artwork in its order, then every smart shape, which is also listed
    // as a panel or caption outline under the same uuid and served by the same object.
    _addBundleFiles(kResourceTypeBubble,
                    _sortBubbles(bundle.pathsForResourcesOfType(u"svg"_s, kResourceTypeBubble)),
                    u"balloon2"_s);
    for (int i = 0; i < kSmartShapeTypeCount; ++i) {
        const QString key = kGeneratedShapeKey.arg(i);
        const std::shared_ptr<ShapeResource> shape = SmartShapeResource::smartShapeResourceWithType(i);
        _addGeneratedResource(kResourceTypeBubble, key);
        _addGeneratedResource(kResourceTypeShape, key);
        {
            // The objects must be cached here, since resourceForReference could not make them
            // later: it has no bundle file for a bubble with such a key, and for shapes it reads
            // the cache alone.
            std::lock_guard<std::mutex> guard(registryMutex());
            presets().bubbles.insert(key, shape);
            presets().shapes.insert(key, shape);
        }
        // Smart shape 0 becomes the default panel outline. The default balloon is still the
        // "balloon2" artwork chosen above.
        if (i == 0)
            setDefaultResource(key, kResourceTypeShape);
    }

    // Tails: the artwork in its order, then the thought and lightning tails.
    _addBundleFiles(kResourceTypeTail,
                    _sortTails(bundle.pathsForResourcesOfType(u"svg"_s, kResourceTypeTail)),
                    u"Tail 18"_s);
    for (int i = 0; i < 2; ++i) {
        const QString key = kGeneratedTailKey.arg(i);
        _addGeneratedResource(kResourceTypeTail, key);
        // Taken after _addGeneratedResource has returned, because that call locks the same mutex.
        std::lock_guard<std::mutex> guard(registryMutex());
        presets().tails.insert(key, SmartTailResource::smartTailResourceWithType(i));
    }

    // Filters: the plain filter first, then the bundle's looks.
    _addGeneratedResource(kResourceTypeFilter, kNoFilter);
    setDefaultResource(kNoFilter, kResourceTypeFilter);
    // No default name is passed, so "None" remains the default filter.
    _addBundleFiles(kResourceTypeFilter, bundle.pathsForResourcesOfType(QString(), kResourceTypeFilter),
                    QString());

    _addBundleFiles(kResourceTypeBrush, bundle.pathsForResourcesOfType(u"svg"_s, kResourceTypeBrush),
                    u"marker"_s);

    for (const QString& name : _dashPresetNames())
        _addGeneratedResource(kResourceTypeDash, name);
    setDefaultResource(u"Solid"_s, kResourceTypeDash);

    _addGeneratedResource(kResourceTypeImage, kNullFillImage);
    // Unlike the other types, an unknown picture uuid does not lead to this default. It is used
    // when a picture's record exists but its provider delivers nothing; see
    // resourceForResourceUUID.
    setDefaultResource(kNullFillImage, kResourceTypeImage);
    _addGeneratedResource(kResourceTypeImage, kDefaultImage);

    _addBundleFiles(kResourceTypeNixelTexture,
                    bundle.pathsForResourcesOfType(QString(), kResourceTypeNixelTexture), u"Alien"_s);
}

// ---- Registration ----

std::shared_ptr<ResourcesManager::ResourceList> ResourcesManager::_resourcesOfType(const QString& type)
{
    // A null type gets a detached list that is not stored in the registry, so records added to it
    // would not be found again.
    if (type.isNull())
        return std::make_shared<ResourceList>();
    std::lock_guard<std::mutex> guard(registryMutex());
    // operator[] creates the slot for a new type. The list is handed out as a shared pointer, so
    // callers can work under the list's own lock after the registry lock is gone.
    std::shared_ptr<ResourceList>& list = _allResources[type];
    if (!list)
        list = std::make_shared<ResourceList>();
    return list;
}

// The reading counterpart of _resourcesOfType: an unknown type gives null instead of gaining an
// empty list.
std::shared_ptr<ResourcesManager::ResourceList> ResourcesManager::_existingResourcesOfType(
    const QString& type) const
{
    std::lock_guard<std::mutex> guard(registryMutex());
    return _allResources.value(type);
}

// Checks the input, remembers the provider, then appends a record between the two change notices.
// Returns the uuid, or a null string on refusal. Duplicate uuids are not rejected;
// _locateResourceWithUUID finds the one registered first.
QString ResourcesManager::_addResourceWithType(const QString& type, const QString& name,
                                               const std::shared_ptr<ResourcesProvider>& provider,
                                               const QString& reference, const QString& uuid)
{
    const QString providerID = provider ? provider->providerID() : QString();
    // The name is refused when null but accepted when empty; the other strings must have content.
    if (type.isEmpty() || name.isNull() || providerID.isEmpty() || reference.isEmpty() || uuid.isEmpty()) {
        logFailure(u"ResourcesManager: refused a resource without type, name, provider, reference or uuid (%1, %2, %3, %4)"_s
                       .arg(type, name, reference, uuid));
        return QString();
    }
    {
        std::lock_guard<std::mutex> guard(registryMutex());
        // Replaces a provider stored under the same ID. Records keep just the ID, so those added
        // earlier are answered by the new provider from then on.
        _providers.insert(providerID, provider);
    }
    const std::shared_ptr<ResourceList> list = _resourcesOfType(type);
    auto record = std::make_shared<ResourceRecord>(type, name, providerID, reference, uuid);

    const QString key = resourcesListKeyPathForType(type);
    // The notices bracket the change but lie outside the list's lock, so an observer may call
    // resourcesOfType from them without deadlocking on it.
    willChangeValueForKey(key);
    {
        std::lock_guard<std::mutex> guard(list->lock);
        list->records.push_back(record);
    }
    didChangeValueForKey(key);
    return uuid;
}

QString ResourcesManager::addResourceWithType(const QString& type, const QString& name,
                                              const std::shared_ptr<ResourcesProvider>& provider,
                                              const QString& reference)
{
    // Without a uuid from the caller, a new one is made; the caller must keep the returned value
    // to find the resource again.
    return addResourceWithType(type, name, provider, reference, createUUIDString());
}

QString ResourcesManager::addResourceWithType(const QString& type, const QString& name,
                                              const std::shared_ptr<ResourcesProvider>& provider,
                                              const QString& reference, const QString& uuid)
{
    // The lists' observers (the pickers) live on the main thread.
    QString answer;
    // Capturing by reference works because the call waits: the arguments and answer outlive the
    // lambda.
    MainThread::performAndWait(
        [&] { answer = _addResourceWithType(type, name, provider, reference, uuid); });
    return answer;
}

// Takes the provider's records out of the lists type by type, then forgets the provider.
void ResourcesManager::_removeResourcesFromProvider(const QString& providerID)
{
    QList<QString> types;
    {
        std::lock_guard<std::mutex> guard(registryMutex());
        // A copy of the type names, because the loop calls functions that lock the registry mutex
        // themselves.
        types = _allResources.keys();
    }
    for (const QString& type : std::as_const(types)) {
        const std::shared_ptr<ResourceList> list = _existingResourcesOfType(type);
        if (!list)
            continue;
        auto ofProvider = [&](const std::shared_ptr<ResourceRecord>& record) {
            return record->providerID() == providerID;
        };
        {
            // Lists without a record of this provider are skipped, so their observers get no
            // needless change notice.
            std::lock_guard<std::mutex> guard(list->lock);
            if (std::none_of(list->records.begin(), list->records.end(), ofProvider))
                continue;
        }
        const QString key = resourcesListKeyPathForType(type);
        willChangeValueForKey(key);
        {
            std::lock_guard<std::mutex> guard(list->lock);
            std::erase_if(list->records, ofProvider);
        }
        didChangeValueForKey(key);
    }
    // Done last: while observers hear about one type, the provider's records in the types still to
    // come can be resolved.
    std::lock_guard<std::mutex> guard(registryMutex());
    _providers.remove(providerID);
}

void ResourcesManager::removeResourcesFromProvider(const ResourcesProvider& provider)
{
    // Removal goes by ID and not by object, so records registered through another object with the
    // same ID are removed too.
    const QString providerID = provider.providerID();
    if (providerID == kGlobalResourcesProviderID) {
        logFailure(u"ResourcesManager: the application's own resources cannot be removed"_s);
        return;
    }
    MainThread::performAndWait([&] { _removeResourcesFromProvider(providerID); });
}

QString ResourcesManager::defaultResourceOfType(const QString& type) const
{
    return _defaultResourceForType(type);
}

// Gives a null string when the type has no default, which the search in _locateResourceWithUUID
// treats as nothing to find.
QString ResourcesManager::_defaultResourceForType(const QString& type) const
{
    std::lock_guard<std::mutex> guard(registryMutex());
    return _defaultResources.value(type);
}

// The uuid is not checked against the list. It is looked up when a default is needed, so it may be
// set before its record is added.
void ResourcesManager::setDefaultResource(const QString& uuid, const QString& type)
{
    std::lock_guard<std::mutex> guard(registryMutex());
    _defaultResources.insert(type, uuid);
}

// The returned pointer keeps the provider alive while it is called outside the lock, even if it is
// removed in the meantime. An unknown ID gives null.
std::shared_ptr<ResourcesProvider> ResourcesManager::_providerWithID(const QString& providerID) const
{
    std::lock_guard<std::mutex> guard(registryMutex());
    return _providers.value(providerID);
}

// ---- Look-up ----

std::shared_ptr<ResourceRecord> ResourcesManager::_locateResourceWithUUID(const QString& uuid,
                                                                          const QString& type) const
{
    if (type.isNull())
        return nullptr;
    const std::shared_ptr<ResourceList> list = _existingResourcesOfType(type);
    if (!list)
        return nullptr;
    // Locks the list for one search at a time. The default uuid below is fetched between searches,
    // so the list lock and the registry mutex are not held together.
    auto find = [&](const QString& wanted) -> std::shared_ptr<ResourceRecord> {
        if (wanted.isNull())
            return nullptr;
        std::lock_guard<std::mutex> guard(list->lock);
        for (const std::shared_ptr<ResourceRecord>& record : list->records)
            if (record->uuid() == wanted)
                return record;
        return nullptr;
    };
    // An unknown uuid falls back to the type's default: a bubble uuid that is not registered
    // yields the record of "balloon2.svg" when that is the default. Callers cannot tell from the
    // result alone that a substitute was returned.
    if (std::shared_ptr<ResourceRecord> record = find(uuid))
        return record;
    // Pictures never stand in for one another.
    if (type == kResourceTypeImage)
        return nullptr;
    return find(_defaultResourceForType(type));
}

// Falls back in two stages. _locateResourceWithUUID replaces an unknown uuid by the default
// record; if the record found has no provider or the provider gives an invalid variant, the
// default is asked for its resource instead.
QVariant ResourcesManager::resourceForResourceUUID(const QString& uuid, const QString& type)
{
    auto resourceOf = [&](const std::shared_ptr<ResourceRecord>& record) -> QVariant {
        if (!record)
            return QVariant();
        const std::shared_ptr<ResourcesProvider> provider = _providerWithID(record->providerID());
        return provider ? provider->resourceForReference(record->reference(), type) : QVariant();
    };
    const std::shared_ptr<ResourceRecord> record = _locateResourceWithUUID(uuid, type);
    if (!record)
        return QVariant();
    QVariant resource = resourceOf(record);
    // Tests for a value, not for content: the empty dash list of "Solid" is a valid variant and is
    // returned as it is.
    if (resource.isValid())
        return resource;
    // For pictures this is the one way to the default. An unknown picture uuid has already
    // returned above, while a registered picture that could not be delivered becomes the "null"
    // picture, unless another default was set.
    return resourceOf(_locateResourceWithUUID(_defaultResourceForType(type), type));
}

// Uses the fallback of the record look-up but not the second stage of resourceForResourceUUID: a
// record whose provider is gone gives a null icon.
QImage ResourcesManager::iconForResourceUUID(const QString& uuid, const QString& type)
{
    const std::shared_ptr<ResourceRecord> record = _locateResourceWithUUID(uuid, type);
    if (!record)
        return QImage();
    const std::shared_ptr<ResourcesProvider> provider = _providerWithID(record->providerID());
    return provider ? provider->iconForReference(record->reference(), type) : QImage();
}

QUrl ResourcesManager::resourceURLForResourceUUID(const QString& uuid, const QString& type)
{
    const std::shared_ptr<ResourceRecord> record = _locateResourceWithUUID(uuid, type);
    if (!record)
        return QUrl();
    const std::shared_ptr<ResourcesProvider> provider = _providerWithID(record->providerID());
    return provider ? provider->resourceURLForReference(record->reference(), type) : QUrl();
}

std::shared_ptr<ResourcesProvider> ResourcesManager::providerForResourceUUID(const QString& uuid,
                                                                             const QString& type) const
{
    const std::shared_ptr<ResourceRecord> record = _locateResourceWithUUID(uuid, type);
    return record ? _providerWithID(record->providerID()) : nullptr;
}

void ResourcesManager::resourceChangedForResourceUUID(const QString& uuid, const QString& type)
{
    const std::shared_ptr<ResourceRecord> record = _locateResourceWithUUID(uuid, type);
    if (!record)
        return;
    // The provider is told before the cached icon is dropped, so an icon requested afterwards is
    // drawn from the changed resource. The icon goes even when the provider is no longer
    // registered.
    if (const std::shared_ptr<ResourcesProvider> provider = _providerWithID(record->providerID()))
        provider->resourceChangedForReference(record->reference(), type);
    record->removeCachedIcon();
}

// Serves both bubbles and shapes, depending on the type passed. A variant holding some other type
// gives a null pointer.
std::shared_ptr<ShapeResource> ResourcesManager::shapeForResourceUUID(const QString& uuid,
                                                                      const QString& type)
{
    return resourceForResourceUUID(uuid, type).value<std::shared_ptr<ShapeResource>>();
}

std::shared_ptr<TailResource> ResourcesManager::tailForResourceUUID(const QString& uuid)
{
    return resourceForResourceUUID(uuid, kResourceTypeTail).value<std::shared_ptr<TailResource>>();
}

// The brush is the shared cached object when it comes from the registry, so a width set on it is
// seen by its other users; iconForReference takes a copy for that reason.
std::shared_ptr<DWVectorBrush> ResourcesManager::brushForResourceUUID(const QString& uuid)
{
    return resourceForResourceUUID(uuid, kResourceTypeBrush).value<std::shared_ptr<DWVectorBrush>>();
}

// An empty list can mean either a solid line or that no dash was found.
QList<int> ResourcesManager::dashForResourceUUID(const QString& uuid)
{
    return resourceForResourceUUID(uuid, kResourceTypeDash).value<QList<int>>();
}

std::shared_ptr<DWImage> ResourcesManager::imageForResourceUUID(const QString& uuid)
{
    const QVariant resource = resourceForResourceUUID(uuid, kResourceTypeImage);
    // Requires the exact stored type, so a value that is merely convertible goes to the object
    // route below. There the dynamic cast gives null for an object that is not a DWImage.
    if (resource.canConvert<std::shared_ptr<DWImage>>() && resource.metaType() == QMetaType::fromType<std::shared_ptr<DWImage>>())
        return resource.value<std::shared_ptr<DWImage>>();
    // A document may answer its pictures as objects.
    return std::dynamic_pointer_cast<DWImage>(sharedObjectFromVariant(resource));
}

FilterImage ResourcesManager::textureForResourceUUID(const QString& uuid)
{
    return resourceForResourceUUID(uuid, kResourceTypeNixelTexture).value<FilterImage>();
}

// ---- The registry as provider ----

QString ResourcesManager::providerID() const
{
    // removeResourcesFromProvider compares with this ID to protect the built-in records.
    return kGlobalResourcesProviderID;
}

// Makes or finds a built-in resource by type. An invalid variant means an unknown type or
// reference, or a failed load, and lets resourceForResourceUUID try the default.
QVariant ResourcesManager::resourceForReference(const QString& reference, const QString& type)
{
    if (type == kResourceTypeBubble) {
        // Held as the base pointer on purpose: shapeForResourceUUID extracts
        // std::shared_ptr<ShapeResource>, and a variant holding a pointer to the derived class
        // would not match that type. The same goes for tails.
        const std::shared_ptr<ShapeResource> bubble =
            cachedOrMade(&Presets::bubbles, reference, [&]() -> std::shared_ptr<ShapeResource> {
                const QString file = _bundleFile(reference, type);
                if (file.isEmpty())
                    return nullptr;
                return BubbleShapeResource::BubbleShapeResourceWithPath(file);
            });
        return bubble ? QVariant::fromValue(bubble) : QVariant();
    }
    if (type == kResourceTypeShape) {
        // Outlines come from the start-up entries alone; there is no attempt to read a file.
        const std::shared_ptr<ShapeResource> shape = cached(&Presets::shapes, reference);
        return shape ? QVariant::fromValue(shape) : QVariant();
    }
    if (type == kResourceTypeTail) {
        const std::shared_ptr<TailResource> tail =
            cachedOrMade(&Presets::tails, reference, [&]() -> std::shared_ptr<TailResource> {
                const QString file = _bundleFile(reference, type);
                if (file.isEmpty())
                    return nullptr;
                return TailShapeResource::TailShapeResourceWithPath(file);
            });
        return tail ? QVariant::fromValue(tail) : QVariant();
    }
    if (type == kResourceTypeBrush) {
        const std::shared_ptr<DWVectorBrush> brush =
            cachedOrMade(&Presets::brushes, reference, [&]() -> std::shared_ptr<DWVectorBrush> {
                const QString file = _bundleFile(reference, type);
                if (file.isEmpty())
                    return nullptr;
                std::shared_ptr<DWVectorBrush> made = DWVectorBrush::vectorBrushWithSVGFile(file);
                // Centred before the brush enters the cache, so other threads see it in its
                // finished state and it is centred once.
                made->center();
                return made;
            });
        return brush ? QVariant::fromValue(brush) : QVariant();
    }
    if (type == kResourceTypeDash) {
        // Being const, the table can be read from several threads without a lock once the static
        // is initialised.
        static const QHash<QString, QList<int>> dashes = _dashPresets();
        const auto found = dashes.constFind(reference);
        return found != dashes.constEnd() ? QVariant::fromValue(found.value()) : QVariant();
    }
    if (type == kResourceTypeImage) {
        // A new 10 by 10 picture on each request; unlike the placeholder below, it is neither
        // cached nor shared.
        if (reference == kNullFillImage)
            return QVariant::fromValue(std::make_shared<DWImage>(Size(10, 10)));
        if (reference != kDefaultImage)
            return QVariant();
        std::shared_ptr<DWImage> image;
        {
            // The lock is released before loading, so two threads may both load the picture. The
            // check before storing keeps the first one, and both return that object.
            std::lock_guard<std::mutex> guard(registryMutex());
            image = presets().defaultImage;
        }
        if (!image) {
            // The application's pictures live in its "images" folder.
            std::shared_ptr<DWImage> loaded = DWImage::imageNamed(kDefaultImage);
            const QString file = Bundle::mainBundle().pathForResource(kDefaultImage, u"png"_s, u"images"_s);
            if (!loaded && !file.isEmpty())
                loaded = DWImage::initWithContentsOfURL(QUrl::fromLocalFile(file));
            if (!loaded) {
                logFailure(u"ResourcesManager: the placeholder picture \"%1\" is missing"_s.arg(kDefaultImage));
                return QVariant();
            }
            std::lock_guard<std::mutex> guard(registryMutex());
            if (!presets().defaultImage)
                presets().defaultImage = loaded;
            image = presets().defaultImage;
        }
        return QVariant::fromValue(image);
    }
    if (type == kResourceTypeNixelTexture) {
        const QString file = _bundleFile(reference, type);
        if (file.isEmpty())
            return QVariant();
        // Textures are not cached: the file is read again on each request. A file QImage cannot
        // decode gives a null image, which is logged and answered as invalid.
        const QImage picture(file);
        if (picture.isNull()) {
            logFailure(u"ResourcesManager: cannot read the texture %1"_s.arg(file));
            return QVariant();
        }
        return QVariant::fromValue(FilterImage::imageWithQImage(picture));
    }
    if (type == kResourceTypeFilter) {
        {
            // Follows the pattern of cachedOrMade, written out because this table holds variants
            // rather than shared pointers: search, make unlocked, search again, store.
            std::lock_guard<std::mutex> guard(registryMutex());
            const auto found = presets().filters.constFind(reference);
            if (found != presets().filters.constEnd())
                return found.value();
        }
        const QVariant made = _makeFilterResource(reference);
        if (!made.isValid())
            return QVariant();
        std::lock_guard<std::mutex> guard(registryMutex());
        const auto found = presets().filters.constFind(reference);
        if (found != presets().filters.constEnd())
            return found.value();
        presets().filters.insert(reference, made);
        return made;
    }
    return QVariant();
}

// The built-in resources report no URL, even those that are read from bundle files.
QUrl ResourcesManager::resourceURLForReference(const QString&, const QString&)
{
    return QUrl();
}

// Nothing to refresh here: the cached objects stay in use, and resourceChangedForResourceUUID
// drops the record's icon itself.
void ResourcesManager::resourceChangedForReference(const QString&, const QString&)
{
}

// ---- Lists ----

ResourceRecordList ResourcesManager::resourcesOfType(const QString& type) const
{
    const std::shared_ptr<ResourceList> list = _existingResourcesOfType(type);
    if (!list)
        return {};
    // The caller gets a copy of the list, unaffected by later additions or removals, though the
    // records in it are shared. An unknown type gives an empty list.
    std::lock_guard<std::mutex> guard(list->lock);
    return list->records;
}

ResourceRecordList ResourcesManager::_sortedByName(const QString& type) const
{
    ResourceRecordList records = resourcesOfType(type);
    // Sorts the copy, so the registered order is untouched. The stable sort leaves records whose
    // names compare equal in the order they were added.
    std::stable_sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
        return ResourceRecord::compareResourceName(*a, *b) < 0;
    });
    return records;
}

// Brushes and dashes are sorted by name; the lists below keep registration order, so the artwork
// order set at start-up reaches the caller.
ResourceRecordList ResourcesManager::brushes() const { return _sortedByName(kResourceTypeBrush); }
ResourceRecordList ResourcesManager::dashes() const { return _sortedByName(kResourceTypeDash); }
ResourceRecordList ResourcesManager::images() const { return resourcesOfType(kResourceTypeImage); }
ResourceRecordList ResourcesManager::bubbles() const { return resourcesOfType(kResourceTypeBubble); }
ResourceRecordList ResourcesManager::shapes() const { return resourcesOfType(kResourceTypeShape); }
ResourceRecordList ResourcesManager::tails() const { return resourcesOfType(kResourceTypeTail); }
ResourceRecordList ResourcesManager::filters() const { return resourcesOfType(kResourceTypeFilter); }
ResourceRecordList ResourcesManager::nixelTextures() const { return resourcesOfType(kResourceTypeNixelTexture); }
