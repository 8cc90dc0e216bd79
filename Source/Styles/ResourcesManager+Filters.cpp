// The registry's filter resources: the plain filter "None" and the looks of the bundle folder
// "filter". Made on first use and kept in the filter cache by resourceForReference.
#include "Styles/ResourcesManager.h"

QVariant ResourcesManager::_makeFilterResource(const QString&)
{
    // Filter resources come with the filter resource classes; until then no filter has one,
    // and an image element draws its picture unfiltered.
    return QVariant();
}
