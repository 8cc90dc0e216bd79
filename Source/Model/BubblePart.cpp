/*
 * Sets a balloon body apart from a plain text part: its shape resource type, its copy offset and
 * its tail width.
 */
#include "Model/BubblePart.h"

#include "Platform/Coding/ClassRegistry.h"
#include "Styles/ResourcesManager.h"
#include "Styles/StyleDef.h"

#include <algorithm>

QString BubblePart::resourceTypeForKey(const QString& key) const
{
    if (key == StyleShapeID)
        return kResourceTypeBubble;
    return TextPart::resourceTypeForKey(key);
}

Point BubblePart::cloneDirection() const
{
    return Point(0.75f, -0.75f);
}

float BubblePart::tailSizeFactor() const
{
    const Rect r = frame();
    // A body of 120 x 60 gives min(120, 60) / 3 = 20.
    return std::min(r.size.width, r.size.height) / 3.0f;
}

[[maybe_unused]] static const bool registeredBubblePart = (ClassRegistry::registerClass<BubblePart>(), true);
