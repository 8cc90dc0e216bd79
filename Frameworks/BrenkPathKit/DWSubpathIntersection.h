// One crossing of two closed subpaths, seen from one of them. Each crossing is recorded on both
// subpaths with the two parameters swapped.
#pragma once

#include <QString>

#include <memory>

class DWBezierSubpath;

class DWSubpathIntersection
{
public:
    // Parameters are subpath parameters: segment index plus the parameter on that segment. They
    // are kept in double precision: in single precision "index + t" rounds up to the next index
    // for t close to 1, which would skip a stretch of the outline.
    DWSubpathIntersection(double param, double otherParam, DWBezierSubpath* otherSubpath);
    static std::shared_ptr<DWSubpathIntersection> pathIntersectionWithParameter(
        double param, double otherParameter, DWBezierSubpath* otherSubpath);

    double param() const { return _param; }
    double otherParam() const { return _otherParam; }
    // Not owned: the merge that made the record keeps every subpath alive.
    DWBezierSubpath* otherSubpath() const { return _otherSubpath; }
    bool visited() const { return _visited; }
    void setVisited(bool visited) { _visited = visited; }

    // -1, 0 or 1 as the receiver's param is smaller than, equal to or larger than the other's.
    int compareWithIntersection(const DWSubpathIntersection& other) const;

    QString description() const;

private:
    double _param;
    double _otherParam;
    DWBezierSubpath* _otherSubpath;
    bool _visited = false;
};
