/*
 * Checks the filter list of the shared resources manager against the files in the filter resource
 * folder. One test walks the records and resolves each uuid to its look; the other resolves the
 * plain filter and the uuids that fall back to it.
 */
#include "Styles/ResourcesManager.h"

#include "Platform/Core/Bundle.h"
#include "Styles/ImageFilterResource.h"
#include "Styles/iFilterImageFilterResource.h"
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

TEST(FilterResources, TheRegistryListsNoneThenTheLooksByTheirLocalizedNames)
{
    ResourcesManager& registry = ResourcesManager::sharedResourcesManager();
    const ResourceRecordList records = registry.filters();
    const QStringList files = QDir(resourcesPath() + QStringLiteral("/filter")).entryList(QDir::Files, QDir::Name);
    // The extra record is None, which has no file. It comes first, so the loop starts at 1.
    ASSERT_EQ(records.size(), std::size_t(files.size() + 1));
    EXPECT_EQ(records.front()->uuid(), QStringLiteral("None"));
    EXPECT_EQ(records.front()->name(), LocalizedString(QStringLiteral("None")));
    QStringList uuids;
    for (std::size_t i = 1; i < records.size(); ++i) {
        const auto& record = records[i];
        uuids << record->uuid();
        EXPECT_EQ(record->reference(), record->uuid());
        const QString base = QFileInfo(record->uuid()).completeBaseName();
        // Every shipped look has a name in the string table.
        EXPECT_NE(Bundle::mainBundle().localizedStringForKey(base, QStringLiteral("<missing>")), QStringLiteral("<missing>"))
            << base.toStdString();
        // The record shows the localized name, while the look itself keeps the plain base name of
        // the file.
        EXPECT_EQ(record->name(), LocalizedString(base));

        const auto look = std::dynamic_pointer_cast<iFilterImageFilterResource>(registry.filterForResourceUUID(record->uuid()));
        ASSERT_TRUE(look) << record->uuid().toStdString();
        EXPECT_EQ(look->name(), base);
        EXPECT_FALSE(look->chainFilterNames().isEmpty());
        // One shared object per look.
        EXPECT_EQ(registry.filterForResourceUUID(record->uuid()), std::static_pointer_cast<ImageFilterResource>(look));
    }
    // The records need not come in file-name order, so both lists are compared sorted.
    uuids.sort();
    EXPECT_EQ(uuids, files);
}

TEST(FilterResources, NoneIsThePlainResourceAndTheFallback)
{
    ResourcesManager& registry = ResourcesManager::sharedResourcesManager();
    const std::shared_ptr<ImageFilterResource> none = registry.filterForResourceUUID(QStringLiteral("None"));
    ASSERT_TRUE(none);
    // None must be a resource without a filter chain.
    EXPECT_FALSE(std::dynamic_pointer_cast<iFilterImageFilterResource>(none));
    // What an element without a look, or with a look that is gone, compares its filter with.
    EXPECT_EQ(registry.filterForResourceUUID(QString()), none);
    EXPECT_EQ(registry.filterForResourceUUID(QStringLiteral("Gone.iFilter")), none);
    // Looking up by reference does not fall back, so a missing look can still be told from None.
    EXPECT_FALSE(registry.resourceForReference(QStringLiteral("Gone.iFilter"), kResourceTypeFilter).isValid());
}
