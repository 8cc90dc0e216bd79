// The icons the registry draws for the resources it provides (the pickers show them).
#include "Styles/ResourcesManager.h"

QImage ResourcesManager::iconForReference(const QString&, const QString&)
{
    // Drawn by the resource icon and preview code; until then records show no icon.
    return QImage();
}
