#include "Nixel/DWSqueezeDistortion.h"

#include <mutex>

using namespace Qt::StringLiterals;

const QString DWSqueezeDistortion::kName = u"DWSqueezeDistortion"_s;

DWSqueezeDistortion::DWSqueezeDistortion() : DWOwnDistortion(kName, u"CIPinchDistortion"_s, kRadiusFactor)
{
    _resetInnerFilter();
}

DWSqueezeDistortion::~DWSqueezeDistortion() = default;

void DWSqueezeDistortion::registerFilter()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Filter::registerFilterName(kName, [] { return std::make_shared<DWSqueezeDistortion>(); }, attributesNamed(kName));
    });
}

void DWSqueezeDistortion::_updateScale(float amount) const
{
    _inner().setValueForKey(amount * kScaleFactor, u"inputScale"_s);
}
