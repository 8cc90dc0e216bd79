/*
 * Drives CIBumpDistortion through the base class, writing a fixed scale in the reset rather than
 * one that follows the amount.
 */
#include "Nixel/DWBulgeDistortion.h"

#include <mutex>

using namespace Qt::StringLiterals;

const QString DWBulgeDistortion::kName = u"DWBulgeDistortion"_s;

DWBulgeDistortion::DWBulgeDistortion() : DWOwnDistortion(kName, u"CIBumpDistortion"_s, kRadiusFactor)
{
    // A virtual call from the base constructor would not reach this class's override.
    _resetInnerFilter();
}

DWBulgeDistortion::~DWBulgeDistortion() = default;

void DWBulgeDistortion::registerFilter()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Filter::registerFilterName(kName, [] { return std::make_shared<DWBulgeDistortion>(); }, attributesNamed(kName));
    });
}

void DWBulgeDistortion::_resetInnerFilter()
{
    DWOwnDistortion::_resetInnerFilter();
    _inner().setValueForKey(kScale, u"inputScale"_s);
}
