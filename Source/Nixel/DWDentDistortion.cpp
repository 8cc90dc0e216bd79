/*
 * Drives CIBumpDistortion through the base class with a scale that follows the amount: 0.5 gives
 * an inputScale of -1.
 */
#include "Nixel/DWDentDistortion.h"

#include <mutex>

using namespace Qt::StringLiterals;

const QString DWDentDistortion::kName = u"DWDentDistortion"_s;

DWDentDistortion::DWDentDistortion() : DWOwnDistortion(kName, u"CIBumpDistortion"_s, kRadiusFactor)
{
    // This class overrides no reset, so the inherited one runs here.
    _resetInnerFilter();
}

DWDentDistortion::~DWDentDistortion() = default;

void DWDentDistortion::registerFilter()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Filter::registerFilterName(kName, [] { return std::make_shared<DWDentDistortion>(); }, attributesNamed(kName));
    });
}

void DWDentDistortion::_updateScale(float amount) const
{
    _inner().setValueForKey(amount * kScaleFactor, u"inputScale"_s);
}
