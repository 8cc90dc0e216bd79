// Helpers the path library's tests share: paths built from points, and a compact text form of
// a path's elements for comparing paths in assertions with readable failures.
#pragma once

#include "Platform/Geometry/BezierPath.h"
#include "Platform/Core/Numbers.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <ostream>

// Readable failure output.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// "x,y" in the shortest form that reads back to the same floats.
inline QString pointText(Point q)
{
    return formatShortest(q.x) + QLatin1Char(',') + formatShortest(q.y);
}

// The elements of a path in a compact form: "M10,20 L30,-40 C1,2 3,4 5,6 Z".
inline QString describe(const BezierPath& path)
{
    QStringList parts;
    Point p[3];
    for (int i = 0; i < path.elementCount(); ++i) {
        switch (path.elementAtIndex(i, p)) {
        case BezierPathElement::MoveTo:
            parts << QLatin1Char('M') + pointText(p[0]);
            break;
        case BezierPathElement::LineTo:
            parts << QLatin1Char('L') + pointText(p[0]);
            break;
        case BezierPathElement::CurveTo:
            parts << QLatin1Char('C') + pointText(p[0]) + QLatin1Char(' ') + pointText(p[1]) + QLatin1Char(' ')
                    + pointText(p[2]);
            break;
        case BezierPathElement::ClosePath:
            parts << QStringLiteral("Z");
            break;
        }
    }
    return parts.join(QLatin1Char(' '));
}

// One straight line from a to b.
inline BezierPath line(Point a, Point b)
{
    BezierPath path;
    path.moveToPoint(a);
    path.lineToPoint(b);
    return path;
}

// Straight lines through the points, closed when asked.
inline BezierPath polyline(std::initializer_list<Point> points, bool closed = false)
{
    BezierPath path;
    bool first = true;
    for (Point p : points) {
        if (first)
            path.moveToPoint(p);
        else
            path.lineToPoint(p);
        first = false;
    }
    if (closed)
        path.closePath();
    return path;
}

// The closed polygon through the points.
inline BezierPath polygon(std::initializer_list<Point> points)
{
    return polyline(points, true);
}

// A square as four lines and a close, in the orientation of the rectangle path (area < 0).
inline BezierPath square(float x, float y, float side)
{
    return polygon({{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}});
}

#define EXPECT_POINT_NEAR(p, ex, ey, tol)                                                       \
    do {                                                                                        \
        const Point _p = (p);                                                                   \
        EXPECT_NEAR(_p.x, (ex), (tol));                                                         \
        EXPECT_NEAR(_p.y, (ey), (tol));                                                         \
    } while (0)
