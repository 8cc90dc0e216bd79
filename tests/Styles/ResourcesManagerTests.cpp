/*
 * Checks how the shared registry lists, finds, adds and removes resources, and what it answers
 * when something is unknown. Lookups go by uuid and type to a record, whose provider then supplies
 * the resource; StandInProvider plays a document in that role and ListObserver records the change
 * notices of a list. All tests work on the same registry, so those that add records also remove
 * them, and local observers are taken off before they go out of scope. The threaded tests call the
 * registry from workers while the main thread runs pending calls or changes the lists itself.
 */
#include "Styles/ResourcesManager.h"

#include "BrenkPathKit/DWVectorBrush.h"
#include "Foundation/DWImage.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/UUID.h"
#include "Platform/Threads/MainThread.h"
#include "Styles/ShapeResource.h"
#include "Styles/SmartShapeResource.h"
#include "Styles/SmartTailResource.h"
#include "Styles/TailResource.h"
#include "Styles/BubbleShapeResource.h"
#include "Styles/TailShapeResource.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// Keeps the order of the records, so comparing the result with a list checks order as well as
// content.
QStringList uuidsOf(const ResourceRecordList& records)
{
    QStringList uuids;
    for (const auto& record : records)
        uuids.append(record->uuid());
    return uuids;
}

// A document-like provider of pictures.
class StandInProvider : public ResourcesProvider
{
public:
    explicit StandInProvider(QString id) : _id(std::move(id)) {}
    QString providerID() const override { return _id; }
    QImage iconForReference(const QString&, const QString&) override { return QImage(); }
    // Answers only for pictures. The reference "gone" plays a registered picture whose data cannot
    // be had, which leads the registry to its fallback.
    QVariant resourceForReference(const QString& reference, const QString& type) override
    {
        ++asked;
        if (type != kResourceTypeImage || reference == u"gone"_s)
            return QVariant();
        // The picture is made on first request and kept, so repeated lookups return the same
        // pointer. Its size of 30 x 20 tells it apart from the 10 x 10 picture behind "null".
        auto& image = images[reference];
        if (!image)
            image = std::make_shared<DWImage>(Size(30, 20));
        return QVariant::fromValue(image);
    }
    QUrl resourceURLForReference(const QString& reference, const QString&) override
    {
        return QUrl::fromLocalFile(u"/pictures/"_s + reference);
    }
    void resourceChangedForReference(const QString& reference, const QString&) override
    {
        // Stores the provider's own reference, not the registry's uuid, which lets a test check
        // that the registry translated one into the other.
        changed.append(reference);
    }

    std::atomic<int> asked{0};
    QStringList changed;
    QHash<QString, std::shared_ptr<DWImage>> images;

private:
    QString _id;
};

// Counts the change notices of one list key and the thread they arrive on.
class ListObserver : public KeyValueObserver
{
public:
    void observeValueForKeyPath(const QString& keyPath, Object*, const ChangeRecord&, void*) override
    {
        // One entry per notice, so the length of the list is the number of notices.
        keys.append(keyPath);
        // Once a notice has arrived on another thread the flag stays false, even if later ones
        // arrive on the main thread.
        onMainThread = onMainThread && MainThread::isMainThread();
    }
    QStringList keys;
    bool onMainThread = true;
};

ResourcesManager& registry()
{
    return ResourcesManager::sharedResourcesManager();
}

} // namespace

TEST(ResourcesManager, DefaultsOfTheGeneratedTypes)
{
    EXPECT_EQ(registry().defaultResourceOfType(kResourceTypeShape), u"smartShape0"_s);
    EXPECT_EQ(registry().defaultResourceOfType(kResourceTypeDash), u"Solid"_s);
    EXPECT_EQ(registry().defaultResourceOfType(kResourceTypeFilter), u"None"_s);
    EXPECT_EQ(registry().defaultResourceOfType(kResourceTypeImage), u"null"_s);
    // A type the registry does not know has a null default, so there is nothing to fall back to.
    EXPECT_TRUE(registry().defaultResourceOfType(u"unknownType"_s).isNull());
    EXPECT_EQ(registry().providerID(), u"_globals_"_s);
}

TEST(ResourcesManager, ListKeys)
{
    const std::pair<QString, QString> cases[] = {
        {u"brush"_s, u"brushes"_s}, {u"dash"_s, u"dashes"_s}, {u"bubble"_s, u"bubbles"_s},
        {u"image"_s, u"images"_s}, {u"nixelTexture"_s, u"nixelTextures"_s}, {u"shape"_s, u"shapes"_s},
        {u"tail"_s, u"tails"_s}, {u"filter"_s, u"filters"_s}};
    for (const auto& [type, key] : cases) {
        EXPECT_EQ(ResourcesManager::resourcesListKeyPathForType(type), key);
        // The key names a property whose value is the type's list.
        const QVariant list = registry().valueForKey(key);
        // Only the lengths are compared because the order may differ: the dashes property is
        // sorted by name, while resourcesOfType keeps the order of registration.
        EXPECT_EQ(uuidsOf(list.value<ResourceRecordList>()).size(),
                  qsizetype(registry().resourcesOfType(type).size())) << key.toStdString();
    }
    EXPECT_TRUE(ResourcesManager::resourcesListKeyPathForType(QString()).isNull());
}

TEST(ResourcesManager, SmartShapesAreBothBubblesAndShapes)
{
    // The list of shapes must be exactly smartShape0 to smartShape25, in numeric order.
    QStringList expected;
    for (int i = 0; i < 26; ++i)
        expected.append(u"smartShape%1"_s.arg(i));
    EXPECT_EQ(uuidsOf(registry().shapes()), expected);
    const QStringList bubbles = uuidsOf(registry().bubbles());
    ASSERT_GE(bubbles.size(), 26);
    // Other bubbles may come first, so only the last 26 are compared. With 32 files ahead of them,
    // mid starts at 58 - 26 = 32.
    EXPECT_EQ(bubbles.mid(bubbles.size() - 26), expected);

    const auto asShape = registry().shapeForResourceUUID(u"smartShape5"_s, kResourceTypeShape);
    const auto asBubble = registry().shapeForResourceUUID(u"smartShape5"_s, kResourceTypeBubble);
    ASSERT_TRUE(asShape);
    // The same pointer: a smart shape is one object reached through two types, so a change made
    // through one is seen through the other.
    EXPECT_EQ(asShape, asBubble);
    const auto smart = std::dynamic_pointer_cast<SmartShapeResource>(asShape);
    ASSERT_TRUE(smart);
    // The number at the end of the uuid is the shape type.
    EXPECT_EQ(smart->shape_type(), 5);

    const auto record = registry()._locateResourceWithUUID(u"smartShape5"_s, kResourceTypeShape);
    ASSERT_TRUE(record);
    // The record belongs to the type it was looked up with, and for generated resources the uuid
    // and the reference are the same text.
    EXPECT_EQ(record->type(), u"shape"_s);
    EXPECT_EQ(record->reference(), u"smartShape5"_s);
    EXPECT_EQ(record->providerID(), u"_globals_"_s);
    EXPECT_EQ(record->toMap().value(kResourceUUIDKey).toString(), u"smartShape5"_s);
}

TEST(ResourcesManager, PreviewValuesOfSmartShapes)
{
    // The registry takes the place of the drawn object in previews, so shapes read their
    // parameters from it under these keys.
    const std::pair<QString, double> cases[] = {
        {u"shape_handleX"_s, 20}, {u"shape_handleY"_s, 20}, {u"shape_insetX"_s, 10},
        {u"shape_insetY"_s, 10}, {u"shape_pointCount"_s, 5}, {u"shape_pointOffset"_s, 40}};
    for (const auto& [key, value] : cases)
        EXPECT_DOUBLE_EQ(registry().valueForKey(key).toDouble(), value) << key.toStdString();
    // The rounded rectangle drawn for the registry takes its radius from shape_insetX.
    const auto rounded = registry().shapeForResourceUUID(u"smartShape10"_s);
    ASSERT_TRUE(rounded);
    // shape_insetX is 10, and it is used as the radius in both directions.
    EXPECT_TRUE(rounded->shapeForObject(&registry(), Rect(0, 0, 120, 80))
                    .hasSameElements(BezierPath::bezierPathWithRoundedRect(Rect(0, 0, 120, 80), 10, 10)));
}

TEST(ResourcesManager, DashPresets)
{
    // Lengths alternate between on and off: {5, 3, 1, 3} is 5 on, 3 off, 1 on, 3 off, then again
    // from the start. An empty list is a solid line.
    const std::pair<const char*, QList<int>> table[] = {
        {"Solid", {}},
        {"Dash 01", {3, 3}}, {"Dash 02", {1, 3}}, {"Dash 03", {5, 3, 1, 3}}, {"Dash 04", {6, 3}},
        {"Dash 05", {1, 5}}, {"Dash 06", {3, 5, 1, 3}}, {"Dash 07", {3, 5, 1, 3, 1, 3}},
        {"Dash 08", {6, 3, 6, 3, 1, 3}}, {"Dash 09", {12, 3, 3, 3}}, {"Dash 10", {12, 3, 3, 3, 3, 3}},
        {"Dash 11", {1, 2}}, {"Dash 12", {2, 2, 1, 2}}, {"Dash 13", {2, 2, 1, 2, 1, 2}},
        {"Dash 14", {2, 2, 2, 2, 1, 2}}, {"Dash 15", {8, 4, 2, 4}}, {"Dash 16", {8, 4, 2, 4, 2, 4}},
        {"Dash 17", {10, 4}}, {"Dash 18", {1, 8}}, {"Dash 19", {10, 6, 1, 6}},
        {"Dash 20", {10, 6, 1, 6, 1, 6}}, {"Dash 21", {10, 6, 10, 6, 1, 6}},
        {"Dash 22", {20, 6, 6, 6, 12, 6}}, {"Dash 23", {20, 6, 6, 6, 6, 6}}};
    QStringList names;
    for (const auto& [name, pattern] : table) {
        names.append(QString::fromLatin1(name));
        EXPECT_EQ(registry().dashForResourceUUID(QString::fromLatin1(name)), pattern) << name;
    }
    // Registered in table order; the dashes list is sorted by name.
    EXPECT_EQ(uuidsOf(registry().resourcesOfType(kResourceTypeDash)), names);
    QStringList sorted = names;
    // Sorting by name moves "Solid" from the first place to the last. The two digits in the other
    // names keep "Dash 02" ahead of "Dash 10".
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    EXPECT_EQ(uuidsOf(registry().dashes()), sorted);
    // An unknown dash is the default, solid.
    EXPECT_EQ(registry().dashForResourceUUID(u"Dash 99"_s), QList<int>());

    // A negative number ends the pattern, so the 7 after it is not taken over.
    const int pattern[] = {4, 2, -1, 7};
    EXPECT_EQ(ResourcesManager::_dashPresetWithPattern(pattern), QList<int>({4, 2}));
}

TEST(ResourcesManager, UnknownUUIDsFallBackOnceExceptPictures)
{
    // A shape uuid without a record is the default shape.
    EXPECT_EQ(registry().shapeForResourceUUID(u"no such shape"_s),
              registry().shapeForResourceUUID(u"smartShape0"_s));
    // A missing picture is no picture.
    EXPECT_FALSE(registry().resourceForResourceUUID(u"no such picture"_s, kResourceTypeImage).isValid());
    // Pictures differ from shapes here: an unknown uuid does not lead to the default picture.
    EXPECT_FALSE(registry().imageForResourceUUID(u"no such picture"_s));
    // An unknown type has no records and no default.
    EXPECT_FALSE(registry().resourceForResourceUUID(u"x"_s, u"unknownType"_s).isValid());
    // An empty type finds no record, whatever the uuid.
    EXPECT_FALSE(registry()._locateResourceWithUUID(u"x"_s, QString()));

    // "null" is a new empty picture of 10 x 10 every time.
    const auto first = registry().imageForResourceUUID(u"null"_s);
    const auto second = registry().imageForResourceUUID(u"null"_s);
    ASSERT_TRUE(first && second);
    // Two separate objects, so drawing into or changing one empty picture cannot affect another
    // user of "null".
    EXPECT_NE(first, second);
    EXPECT_EQ(first->size(), Size(10, 10));

    // The registry's own resources have no URL and no provider-side change.
    EXPECT_TRUE(registry().resourceURLForResourceUUID(u"smartShape1"_s, kResourceTypeShape).isEmpty());
    // The registry is the provider of its generated resources. The cast makes both sides pointers
    // to the provider base before they are compared.
    EXPECT_EQ(registry().providerForResourceUUID(u"smartShape1"_s, kResourceTypeShape).get(),
              static_cast<ResourcesProvider*>(&registry()));
}

TEST(ResourcesManager, GeneratedTails)
{
    for (int type : {0, 1}) {
        const auto tail = std::dynamic_pointer_cast<SmartTailResource>(
            registry().tailForResourceUUID(u"smartTail%1"_s.arg(type)));
        // The default tail is a file and not a SmartTailResource, so the cast would fail if the
        // lookup had fallen back to it.
        ASSERT_TRUE(tail);
        EXPECT_EQ(tail->tail_type(), type);
    }
    const QStringList tails = uuidsOf(registry().tails());
    ASSERT_GE(tails.size(), 2);
    // Generated tails close the list, after those that come from files.
    EXPECT_EQ(tails.mid(tails.size() - 2), QStringList({u"smartTail0"_s, u"smartTail1"_s}));
}

TEST(ResourcesManager, SortingByAnOrderList)
{
    // The order list holds base names while the paths carry folder and extension. c, a and b
    // follow the list, and extra.svg, which the list does not name, goes to the end.
    const QStringList paths = {u"/r/b.svg"_s, u"/r/extra.svg"_s, u"/r/a.svg"_s, u"/r/c.svg"_s};
    // Has to exist before the sort runs, since it is to catch the lines logged during the call.
    LogCapture log;
    const QStringList sorted = ResourcesManager::_sortResources(paths, {u"c"_s, u"a"_s, u"missing"_s, u"b"_s});
    EXPECT_EQ(sorted, QStringList({u"/r/c.svg"_s, u"/r/a.svg"_s, u"/r/b.svg"_s, u"/r/extra.svg"_s}));
    EXPECT_TRUE(log.contains(u"automatically adding unexpected resource /r/extra.svg"_s));
    EXPECT_TRUE(log.contains(u"warning: expected resources missing"_s));
    EXPECT_TRUE(log.contains(u"missing"_s));
    // One line for the extra file and one warning for the name without a file.
    EXPECT_EQ(log.lines().size(), 2);
}

TEST(ResourcesManager, RegistrationAndRemovalOfAProvider)
{
    // Two providers, so that removing the records of one can be shown to spare those of the other.
    auto document = std::make_shared<StandInProvider>(u"document-1"_s);
    auto other = std::make_shared<StandInProvider>(u"document-2"_s);
    ListObserver observer;
    registry().addObserver(&observer, u"images"_s);

    const QString picture = registry().addResourceWithType(kResourceTypeImage, u"/pictures/a.jpg"_s,
                                                           document, u"a.jpg"_s);
    // No uuid was passed, so the registry made one. The next call passes its own and gets it back
    // unchanged.
    EXPECT_TRUE(isUUIDString(picture));
    const QString gone = registry().addResourceWithType(kResourceTypeImage, u"/pictures/gone.jpg"_s,
                                                        document, u"gone"_s, u"gone-uuid"_s);
    EXPECT_EQ(gone, u"gone-uuid"_s);
    const QString kept = registry().addResourceWithType(kResourceTypeImage, u"/pictures/b.jpg"_s,
                                                        other, u"b.jpg"_s);
    // One notice for each registration, including the one whose picture cannot be had.
    EXPECT_EQ(observer.keys, QStringList({u"images"_s, u"images"_s, u"images"_s}));

    const auto image = registry().imageForResourceUUID(picture);
    ASSERT_TRUE(image);
    // The same pointer twice, because the provider keeps its picture; "null" would give a new one
    // each time.
    EXPECT_EQ(image, registry().imageForResourceUUID(picture));
    EXPECT_EQ(image->size(), Size(30, 20));
    EXPECT_EQ(registry().resourceURLForResourceUUID(picture, kResourceTypeImage),
              QUrl::fromLocalFile(u"/pictures/a.jpg"_s));
    // A picture whose provider answers nothing falls back to the default record: "null".
    const auto fallback = registry().imageForResourceUUID(gone);
    // This uuid does have a record, unlike an unknown one, and only then does a picture fall back.
    // The size of 10 x 10 shows that "null" answered and not the provider.
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->size(), Size(10, 10));

    registry().resourceChangedForResourceUUID(picture, kResourceTypeImage);
    EXPECT_EQ(document->changed, QStringList({u"a.jpg"_s}));

    // Cleared so that the next comparison sees only the notices caused by the removal.
    observer.keys.clear();
    registry().removeResourcesFromProvider(*document);
    // Two records go but only one notice is sent, for the list as a whole.
    EXPECT_EQ(observer.keys, QStringList({u"images"_s}));
    EXPECT_FALSE(registry().providerForResourceUUID(picture, kResourceTypeImage));
    // With its record gone the uuid counts as unknown, so there is no picture and no fallback
    // either.
    EXPECT_FALSE(registry().imageForResourceUUID(picture));
    const QStringList images = uuidsOf(registry().images());
    EXPECT_FALSE(images.contains(picture));
    EXPECT_FALSE(images.contains(gone));
    EXPECT_TRUE(images.contains(kept));
    EXPECT_TRUE(images.contains(u"null"_s));
    EXPECT_TRUE(images.contains(u"image-default"_s));

    registry().removeResourcesFromProvider(*other);
    EXPECT_FALSE(uuidsOf(registry().images()).contains(kept));
    // The observer lives on this test's stack, so it must be taken off before the test returns.
    registry().removeObserver(&observer, u"images"_s);

    // The registry's own resources stay.
    {
        // The call is turned down with a single logged line; the scope ends the capture right
        // after it.
        LogCapture log;
        registry().removeResourcesFromProvider(registry());
        EXPECT_EQ(log.lines().size(), 1);
    }
    EXPECT_EQ(registry().shapes().size(), 26u);
}

TEST(ResourcesManager, IncompleteRecordsAreRefused)
{
    auto document = std::make_shared<StandInProvider>(u"document-3"_s);
    const size_t before = registry().images().size();
    LogCapture log;
    // Each of these calls lacks one part in turn: type, provider, reference, uuid. Each returns an
    // empty uuid, logs one line and leaves the list as it was.
    EXPECT_TRUE(registry().addResourceWithType(QString(), u"n"_s, document, u"r"_s).isEmpty());
    EXPECT_TRUE(registry().addResourceWithType(kResourceTypeImage, u"n"_s, nullptr, u"r"_s).isEmpty());
    EXPECT_TRUE(registry().addResourceWithType(kResourceTypeImage, u"n"_s, document, QString()).isEmpty());
    // Passing an empty uuid is refused, whereas leaving the argument out makes the registry create
    // one.
    EXPECT_TRUE(registry().addResourceWithType(kResourceTypeImage, u"n"_s, document, u"r"_s, QString()).isEmpty());
    EXPECT_EQ(log.lines().size(), 4);
    EXPECT_EQ(registry().images().size(), before);
}

TEST(ResourcesManager, RegistrationFromAWorkerRunsOnTheMainThread)
{
    auto document = std::make_shared<StandInProvider>(u"document-4"_s);
    ListObserver observer;
    registry().addObserver(&observer, u"images"_s);
    // Written by the worker and read here only after join, so the two threads do not touch it at
    // once.
    QString uuid;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        uuid = registry().addResourceWithType(kResourceTypeImage, u"w"_s, document, u"w.jpg"_s);
        done = true;
    });
    // The registration is carried out on the main thread, so this loop has to keep running pending
    // calls. Going straight to join could leave both threads waiting for each other.
    while (!done)
        MainThread::runPendingCalls();
    worker.join();
    EXPECT_TRUE(uuidsOf(registry().images()).contains(uuid));
    EXPECT_EQ(observer.keys, QStringList({u"images"_s}));
    // The call came from the worker, yet the observer was told on the main thread.
    EXPECT_TRUE(observer.onMainThread);

    // Reset before the second thread starts; otherwise the loop below would end at once and join
    // would wait without running calls.
    done = false;
    std::thread remover([&] {
        registry().removeResourcesFromProvider(*document);
        done = true;
    });
    while (!done)
        MainThread::runPendingCalls();
    remover.join();
    EXPECT_FALSE(uuidsOf(registry().images()).contains(uuid));
    EXPECT_TRUE(observer.onMainThread);
    registry().removeObserver(&observer, u"images"_s);
}

TEST(ResourcesManager, LookupsWhileTheMainThreadRegistersAndRemoves)
{
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    // Runs on two threads until told to stop. Problems are only counted here and judged once,
    // after both threads have ended.
    auto reader = [&] {
        while (!stop) {
            // The registry's own resources are always there, whatever documents come and go.
            if (!registry().shapeForResourceUUID(u"smartShape3"_s))
                ++failures;
            if (!registry().tailForResourceUUID(u"smartTail1"_s))
                ++failures;
            // Each pass walks its own list, so records that come and go meanwhile do not disturb
            // the loop.
            const ResourceRecordList images = registry().images();
            for (const auto& record : images)
                if (record->uuid().isEmpty() || record->type() != kResourceTypeImage)
                    ++failures;
            // The results of these two calls do not matter; they keep the picture lookup and the
            // path for unknown uuids busy while records change.
            registry().imageForResourceUUID(u"image-default"_s);
            registry().resourceForResourceUUID(u"unknown"_s, kResourceTypeImage);
        }
    };
    std::thread first(reader);
    std::thread second(reader);
    // Adds and removes 5 pictures in each of 200 rounds, 1000 in all, each round under its own
    // provider id.
    for (int round = 0; round < 200; ++round) {
        auto document = std::make_shared<StandInProvider>(u"busy-%1"_s.arg(round));
        QStringList uuids;
        for (int i = 0; i < 5; ++i)
            uuids.append(registry().addResourceWithType(kResourceTypeImage, u"p"_s, document,
                                                        u"p%1"_s.arg(i)));
        for (const QString& uuid : uuids)
            registry().imageForResourceUUID(uuid);
        registry().removeResourcesFromProvider(*document);
    }
    // Set only after the last removal, so the readers overlap with the rounds; both are joined
    // before the count is read.
    stop = true;
    first.join();
    second.join();
    EXPECT_EQ(failures, 0);
    // No record of any round may be left over.
    for (const auto& record : registry().images())
        EXPECT_FALSE(record->providerID().startsWith(u"busy-"_s));
}

TEST(ResourcesManager, ShippedArtwork)
{
    // Defaults are the file names of the named artwork.
    EXPECT_EQ(registry().defaultResourceOfType(kResourceTypeBubble), u"balloon2.svg"_s);
    EXPECT_EQ(registry().defaultResourceOfType(kResourceTypeTail), u"Tail 18.svg"_s);
    EXPECT_EQ(registry().defaultResourceOfType(kResourceTypeBrush), u"marker.svg"_s);
    EXPECT_EQ(registry().defaultResourceOfType(kResourceTypeNixelTexture), u"Alien.png"_s);

    // Bubbles and tails in the order lists' order, generated ones after them.
    QStringList bubbles;
    // The order lists hold base names, while the uuid of a file is its full name, hence the added
    // extension.
    for (const QString& name : ResourcesManager::bubbleOrder())
        bubbles.append(name + u".svg"_s);
    // The first 32 entries are files; the generated smart shapes come after them and are left out
    // here.
    EXPECT_EQ(uuidsOf(registry().bubbles()).mid(0, 32), bubbles);
    QStringList tails;
    for (const QString& name : ResourcesManager::tailOrder())
        tails.append(name + u".svg"_s);
    // Unlike the bubbles, the tails are compared as a whole list, so an extra or missing file
    // fails here.
    tails << u"smartTail0"_s << u"smartTail1"_s;
    EXPECT_EQ(uuidsOf(registry().tails()), tails);

    // Names are the localized base names; records of files refer to their file.
    const auto record = registry()._locateResourceWithUUID(u"balloon2.svg"_s, kResourceTypeBubble);
    ASSERT_TRUE(record);
    // The name is meant for display and differs from the file name, which serves as both uuid and
    // reference.
    EXPECT_EQ(record->name(), u"Speech Oval"_s);
    EXPECT_EQ(record->reference(), u"balloon2.svg"_s);

    // An unknown tail is the default tail, one shared object.
    const auto fallback = registry().tailForResourceUUID(u"no such tail"_s);
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback, registry().tailForResourceUUID(u"Tail 18.svg"_s));
    // The type shows that the default comes from a file; a generated tail would be a
    // SmartTailResource.
    EXPECT_TRUE(std::dynamic_pointer_cast<TailShapeResource>(fallback));

    // Brushes are centred, shared, and listed by name.
    const auto marker = registry().brushForResourceUUID(u"marker.svg"_s);
    ASSERT_TRUE(marker);
    // marker.svg is the default brush, so an unknown uuid returns this very object.
    EXPECT_EQ(marker, registry().brushForResourceUUID(u"no such brush"_s));
    // The outline starts at x 0 and lies evenly above and below y 0, apart from small rounding
    // errors.
    EXPECT_NEAR(MinX(marker->bounds()), 0, 1e-3);
    EXPECT_NEAR(MidY(marker->bounds()), 0, 1e-3);
    EXPECT_EQ(uuidsOf(registry().brushes()), QStringList({u"ink.svg"_s, u"marker.svg"_s}));

    // The same uuid gives different results by type: a bubble here, and the default shape when it
    // is looked up as a shape.
    EXPECT_TRUE(std::dynamic_pointer_cast<BubbleShapeResource>(registry().shapeForResourceUUID(u"splat.svg"_s, kResourceTypeBubble)));
    // A bubble file is no panel outline: the shape list falls back to its default.
    EXPECT_EQ(registry().shapeForResourceUUID(u"splat.svg"_s, kResourceTypeShape),
              registry().shapeForResourceUUID(u"smartShape0"_s, kResourceTypeShape));

    // The placeholder picture is loaded once; textures are new images each time.
    const auto placeholder = registry().imageForResourceUUID(u"image-default"_s);
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder, registry().imageForResourceUUID(u"image-default"_s));
    EXPECT_FALSE(registry().textureForResourceUUID(u"Alien.png"_s).isNull());
    // An unknown texture falls back to the default, so the image is not null, unlike an unknown
    // picture.
    EXPECT_FALSE(registry().textureForResourceUUID(u"no such texture"_s).isNull());
    EXPECT_EQ(uuidsOf(registry().nixelTextures()), QStringList({u"Alien.png"_s, u"Paper.png"_s}));
}
