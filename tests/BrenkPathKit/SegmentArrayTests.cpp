// Paths read into segment arrays and written back.
#include "BrenkPathKit/BezierPath+DWBezier.h"

#include "PathTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Segments as "from>to" for straight ones and "from~to" for curves.
QString describe(const std::vector<DWBezier>& array)
{
    QStringList parts;
    for (const DWBezier& b : array)
        parts << pointText(b.from()) + (b.isStraight() ? QLatin1Char('>') : QLatin1Char('~')) + pointText(b.to());
    return parts.join(QLatin1Char(' '));
}

} // namespace

TEST(SegmentArrays, ReadsRunsWithTheirClosingSide)
{
    bool closed = false;
    int index = 0;
    // Move, three lines and a close: the fourth side is the closing segment.
    const BezierPath implicitSide = polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    std::vector<DWBezier> segments = bezierArrayWithNextIndex(implicitSide, &index, &closed);
    EXPECT_EQ(describe(segments), "0,0>10,0 10,0>10,10 10,10>0,10 0,10>0,0");
    EXPECT_TRUE(closed);
    EXPECT_EQ(index, 5);
    for (const DWBezier& b : segments)
        EXPECT_TRUE(b.isStraight());
    // A straight segment keeps its control points on the chord at the thirds.
    EXPECT_EQ(segments[0].tanFrom(), Point(10.0f / 3, 0));

    // Drawn back to its start: no extra closing segment.
    const BezierPath explicitSide = polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    EXPECT_EQ(bezierArray(explicitSide).size(), 4u);

    // Within 0.001 of the start counts as back at the start; 0.001 itself does not.
    EXPECT_EQ(bezierArray(polygon({{0, 0}, {10, 0}, {10, 10}, {0.0009f, -0.0009f}})).size(), 3u);
    EXPECT_EQ(bezierArray(polygon({{0, 0}, {10, 0}, {10, 10}, {0.001f, 0}})).size(), 4u);
}

TEST(SegmentArrays, ReadsCurvesAndDropsRepeatedPoints)
{
    BezierPath path;
    path.moveToPoint(Point(0, 0));
    path.lineToPoint(Point(0, 0));
    path.lineToPoint(Point(5, 0));
    path.curveToPoint(Point(5, 0), Point(5, 0), Point(5, 0));
    path.curveToPoint(Point(9, 4), Point(7, 0), Point(9, 2));
    bool closed = true;
    const std::vector<DWBezier> segments = bezierArrayWithNextIndex(path, nullptr, &closed);
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(describe(segments), "0,0>5,0 5,0~9,4");
    EXPECT_EQ(segments[1].tanFrom(), Point(7, 0));
    EXPECT_EQ(segments[1].tanTo(), Point(9, 2));
    EXPECT_FALSE(closed);
}

TEST(SegmentArrays, IteratesRunsWithOneIndex)
{
    BezierPath path = polygon({{0, 0}, {4, 0}, {4, 4}});
    path.appendBezierPath(polygon({{10, 10}, {14, 10}, {14, 14}}));
    int index = 0;
    bool closed = false;
    EXPECT_EQ(describe(bezierArrayWithNextIndex(path, &index, &closed)), "0,0>4,0 4,0>4,4 4,4>0,0");
    EXPECT_TRUE(closed);
    EXPECT_EQ(index, 4);
    EXPECT_EQ(describe(bezierArrayWithNextIndex(path, &index, &closed)), "10,10>14,10 14,10>14,14 14,14>10,10");
    EXPECT_TRUE(closed);
    EXPECT_EQ(index, path.elementCount());
    closed = true;
    EXPECT_TRUE(bezierArrayWithNextIndex(path, &index, &closed).empty());
    EXPECT_FALSE(closed);
    EXPECT_EQ(index, path.elementCount());

    // An open subpath and the next subpath form one run.
    BezierPath openThenClosed = polyline({{0, 0}, {4, 0}});
    openThenClosed.appendBezierPath(polygon({{10, 10}, {14, 10}}));
    index = 0;
    EXPECT_EQ(describe(bezierArrayWithNextIndex(openThenClosed, &index, &closed)),
              "0,0>4,0 10,10>14,10 14,10>10,10");
    EXPECT_TRUE(closed);

    EXPECT_TRUE(bezierArray(BezierPath()).empty());
    EXPECT_FALSE(isClosed(BezierPath()));
}

TEST(SegmentArrays, IsClosedLooksAtTheLastDrawingElement)
{
    BezierPath path = polygon({{0, 0}, {4, 0}, {4, 4}});
    EXPECT_TRUE(isClosed(path));
    path.moveToPoint(Point(9, 9));
    EXPECT_TRUE(isClosed(path));
    path.lineToPoint(Point(10, 9));
    EXPECT_FALSE(isClosed(path));
    EXPECT_FALSE(isClosed(polyline({{0, 0}, {4, 0}, {4, 4}})));
}

TEST(SegmentArrays, WritesJoinedAndSeparateSubpaths)
{
    const struct
    {
        std::vector<DWBezier> segments;
        bool close;
        const char* elements;
    } cases[] = {
        // Meeting within 0.5: one subpath; the close argument decides the last close.
        {{DWBezier::bezierWithStraightLineFrom({0, 0}, {10, 0}),
          DWBezier::bezierWithStraightLineFrom({10.4f, 0.3f}, {10, 10})},
         false, "M0,0 L10,0 L10,10"},
        {{DWBezier::bezierWithStraightLineFrom({0, 0}, {10, 0}),
          DWBezier::bezierWithStraightLineFrom({10.4f, 0.3f}, {10, 10})},
         true, "M0,0 L10,0 L10,10 Z"},
        // A gap of 0.5 or more closes what was drawn and moves, even with close NO; the gap is
        // measured after rounding to hundredths (10.496 becomes 10.5).
        {{DWBezier::bezierWithStraightLineFrom({0, 0}, {10.004f, 0}),
          DWBezier::bezierWithStraightLineFrom({10.496f, 0}, {10, 10})},
         false, "M0,0 L10,0 Z M10.5,0 L10,10"},
        {{DWBezier::bezierWithStraightLineFrom({0, 0}, {10.004f, 0}),
          DWBezier::bezierWithStraightLineFrom({10.494f, 0}, {10, 10})},
         false, "M0,0 L10,0 L10,10"},
        // End points are snapped to hundredths; control points are kept as they are.
        {{DWBezier::bezierWithPointFrom({0.001f, 0}, {1.2345f, 2.3456f}, {3.0001f, 4}, {10.004f, 3.996f})},
         false, "M0,0 C1.2345,2.3456 3.0001,4 10,4"},
        // Segments of no length are dropped; only such segments leave the path unchanged.
        {{DWBezier::bezierWithStraightLineFrom({0, 0}, {0, 0}),
          DWBezier::bezierWithStraightLineFrom({0, 0}, {5, 0})},
         true, "M0,0 L5,0 Z"},
        {{DWBezier::bezierWithStraightLineFrom({3, 3}, {3, 3})}, true, ""},
        {{}, true, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describe(bezierPathFromBezierArray(c.segments, c.close)), QString::fromLatin1(c.elements))
            << c.elements;

    // Curves that are not marked straight are written as curves, even when they look straight.
    const std::vector<DWBezier> copied = {DWBezier::bezierWithStraightLineFrom({0, 0}, {3, 0}).copy()};
    EXPECT_EQ(describe(bezierPathFromBezierArray(copied)), "M0,0 C1,0 2,0 3,0 Z");

    // setToBezierArray replaces the path's elements; addBezierArray appends a new subpath.
    BezierPath path = polygon({{0, 0}, {1, 1}});
    setToBezierArray(path, bezierArray(polygon({{5, 5}, {6, 5}, {6, 6}})));
    EXPECT_EQ(describe(path), "M5,5 L6,5 L6,6 L5,5 Z");
    addBezierArray(path, bezierArray(polyline({{5, 5}, {6, 5}})), false);
    EXPECT_EQ(describe(path), "M5,5 L6,5 L6,6 L5,5 Z M5,5 L6,5");
}

TEST(SegmentArrays, PointsOnHundredthsAreWrittenUnchanged)
{
    // Snapping to hundredths gives the float nearest to the hundredth, so a path whose points
    // already lie on hundredths comes back exactly, and writing twice changes nothing.
    BezierPath path;
    path.moveToPoint(Point(0.05f, 0.1f));
    path.lineToPoint(Point(10.01f, 0.15f));
    path.lineToPoint(Point(123.45f, -7.77f));
    path.curveToPoint(Point(-1999.93f, 512.03f), Point(3, 4), Point(5, 6));
    path.lineToPoint(Point(0.27f, 99.99f));
    path.lineToPoint(Point(0.05f, 0.1f));
    path.closePath();
    const BezierPath back = bezierPathFromBezierArray(bezierArray(path));
    EXPECT_TRUE(back.hasSameElements(path)) << describe(back).toStdString();

    int moved = 0;
    for (int k = -100000; k <= 100000; k += 7) {
        const float v = float(k) / 100.0f;
        const std::vector<DWBezier> segment = {DWBezier::bezierWithStraightLineFrom({v, -v}, {v + 50, -v})};
        Point points[3];
        bezierPathFromBezierArray(segment, false).elementAtIndex(0, points);
        moved += points[0] != Point(v, -v);
    }
    EXPECT_EQ(moved, 0);
}

TEST(SegmentArrays, CornerPoints)
{
    auto corners = [](const BezierPath& path) {
        QStringList list;
        for (Point p : cornerPoints(path))
            list << pointText(p);
        return list.join(QLatin1Char(' '));
    };
    EXPECT_EQ(corners(polygon({{0, 0}, {4, 0}, {4, 4}})), "0,0 4,0 4,4");
    // Back at the start, repeated points and control points never count.
    BezierPath path = polyline({{0, 0}, {4, 0}, {4, 0}, {4, 4}, {0, 0}});
    path.curveToPoint(Point(8, 8), Point(6, 0), Point(8, 6));
    path.closePath();
    path.moveToPoint(Point(20, 20));
    path.lineToPoint(Point(21, 20));
    EXPECT_EQ(corners(path), "0,0 4,0 4,4 8,8 20,20 21,20");
    EXPECT_TRUE(cornerPoints(BezierPath()).empty());
}

TEST(SegmentArrays, RoundTripOfAPathWithCurves)
{
    BezierPath path;
    path.appendBezierPathWithOvalInRect(Rect(10, 20, 100, 50));
    const std::vector<DWBezier> segments = bezierArray(path);
    EXPECT_EQ(segments.size(), 4u);
    const BezierPath back = bezierPathFromBezierArray(segments);
    EXPECT_EQ(back.elementCount(), path.elementCount());
    EXPECT_TRUE(isClosed(back));
    const std::vector<DWBezier> again = bezierArray(back);
    ASSERT_EQ(again.size(), segments.size());
    for (size_t i = 0; i < again.size(); ++i) {
        EXPECT_NEAR(again[i].to().x, segments[i].to().x, 0.005);
        EXPECT_NEAR(again[i].to().y, segments[i].to().y, 0.005);
        EXPECT_EQ(again[i].tanFrom(), segments[i].tanFrom());
    }
}
