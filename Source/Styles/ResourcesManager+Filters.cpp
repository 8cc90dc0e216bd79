// The registry's filter resources: the plain filter "None" and the looks of the bundle folder
// "filter". Made on first use and kept in the filter cache by resourceForReference.
#include "Styles/ResourcesManager.h"

#include "Styles/ImageFilterResource.h"
#include "Styles/iFilterImageFilterResource.h"

namespace {
const QString kNoFilterReference = QStringLiteral("None");
}

QVariant ResourcesManager::_makeFilterResource(const QString& reference)
{
    if (reference == kNoFilterReference)
        return QVariant::fromValue(std::make_shared<ImageFilterResource>());
    const QString file = _bundleFile(reference, kResourceTypeFilter);
    if (file.isEmpty())
        return QVariant();
    const std::shared_ptr<ImageFilterResource> look =
        iFilterImageFilterResource::iFilterImageFilterResourceWithContentsOfFile(file);
    return QVariant::fromValue(look);
}

std::shared_ptr<ImageFilterResource> ResourcesManager::filterForResourceUUID(const QString& uuid)
{
    return resourceForResourceUUID(uuid, kResourceTypeFilter).value<std::shared_ptr<ImageFilterResource>>();
}
