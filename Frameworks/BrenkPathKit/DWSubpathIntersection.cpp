#include "BrenkPathKit/DWSubpathIntersection.h"

#include "Platform/Core/Numbers.h"

DWSubpathIntersection::DWSubpathIntersection(double param, double otherParam,
                                             DWBezierSubpath* otherSubpath)
    : _param(param), _otherParam(otherParam), _otherSubpath(otherSubpath)
{
}

std::shared_ptr<DWSubpathIntersection> DWSubpathIntersection::pathIntersectionWithParameter(
    double param, double otherParameter, DWBezierSubpath* otherSubpath)
{
    return std::make_shared<DWSubpathIntersection>(param, otherParameter, otherSubpath);
}

int DWSubpathIntersection::compareWithIntersection(const DWSubpathIntersection& other) const
{
    if (_param < other._param)
        return -1;
    if (_param > other._param)
        return 1;
    return 0;
}

QString DWSubpathIntersection::description() const
{
    return QStringLiteral("<DWSubpathIntersection: 0x%1> parameter on parent: %2 other subpath: 0x%3 other parameter: %4")
        .arg(quintptr(this), 0, 16)
        .arg(formatFixed(_param))
        .arg(quintptr(_otherSubpath), 0, 16)
        .arg(formatFixed(_otherParam));
}
