// The artwork the application ships (written by scripts/generate-artwork.py): every file stays
// inside the SVG subset the readers know, every balloon body and tail is one closed outline
// that fills its frame and stays inside it, tails sit in the tail frame.
#include "Styles/BubbleShapeResource.h"
#include "Styles/ResourcesManager.h"
#include "Styles/TailShapeResource.h"

#include "BrenkPathKit/BezierPath+DWBezier.h"
#include "BrenkPathKit/BezierPath+dwIntersect.h"
#include "BrenkPathKit/DWVectorBrush.h"
#include "Platform/Core/Bundle.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QStringList artwork(const QString& folder)
{
    return Bundle::mainBundle().pathsForResourcesOfType(u"svg"_s, folder);
}

// Root children only "path", "polygon" or "polyline"; fills "#RRGGBB" of the expected colour;
// no transforms, no styles.
void expectInsideTheSubset(const QString& path, const QString& fill)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QXmlStreamReader xml(&file);
    // The depth counts the elements now open: the root is at 1 and its shapes at 2. A shape nested
    // in a group would be at 3 and fail, and the group itself fails by its name.
    int depth = 0;
    int shapes = 0;
    // The pattern is anchored and takes capitals only, so "#0000ff" and "blue" are both refused.
    const QRegularExpression colour(u"^#[0-9A-F]{6}$"_s);
    // Reading also ends at a syntax error, so hasError() after the loop is what tells a broken
    // file from a finished one.
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 1) {
                EXPECT_EQ(xml.name(), u"svg"_s);
                continue;
            }
            EXPECT_EQ(depth, 2) << path.toStdString();
            const QString name = xml.name().toString();
            EXPECT_TRUE(name == u"path"_s || name == u"polygon"_s || name == u"polyline"_s) << name.toStdString();
            const QXmlStreamAttributes attributes = xml.attributes();
            EXPECT_TRUE(colour.match(attributes.value(u"fill"_s).toString()).hasMatch()) << path.toStdString();
            EXPECT_EQ(attributes.value(u"fill"_s).toString(), fill) << path.toStdString();
            EXPECT_FALSE(attributes.hasAttribute(u"transform"_s));
            EXPECT_FALSE(attributes.hasAttribute(u"style"_s));
            ++shapes;
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    EXPECT_FALSE(xml.hasError()) << path.toStdString();
    EXPECT_GE(shapes, 1) << path.toStdString();
}

// Every subpath ends with a close element.
bool everySubpathClosed(const BezierPath& path)
{
    int moves = 0;
    int closes = 0;
    for (int i = 0; i < path.elementCount(); ++i) {
        const BezierPathElement kind = path.elementAtIndex(i);
        moves += kind == BezierPathElement::MoveTo;
        closes += kind == BezierPathElement::ClosePath;
    }
    // An outline such as move, line, close, move, line has two moves and one close and is refused.
    // Without the check for at least one move, an empty path would pass with zero of each.
    return moves > 0 && moves == closes && isClosed(path);
}

struct Coverage
{
    int inside = 0;   // covered pixels inside the frame
    int outside = 0;  // covered pixels more than a pixel outside it
};

// Fills the outline black into a white picture twice the frame's size and counts covered pixels.
Coverage coverage(const BezierPath& outline, const Rect& frame, QSize canvas)
{
    QImage image(canvas, QImage::Format_ARGB32);
    // A new QImage has undefined contents, so it has to be filled before any pixel can count as
    // uncovered.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    outline.fill(painter);
    // The painter must finish before the pixels are read.
    painter.end();
    Coverage c;
    // A negative inset enlarges the rectangle, so that antialiased edge pixels are not counted as
    // outside: a frame at (20, 15) of 200 x 130 becomes one at (19, 14) of 202 x 132.
    const Rect grown = InsetRect(frame, -1, -1);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Black on white gives 255 for an untouched pixel, and a value above 200 means that
            // less than about 22 percent of the pixel is covered. Such faint edges are ignored.
            if (qGray(image.pixel(x, y)) > 200)
                continue;
            // The pixel's centre decides. With a left edge at 19, column 18 is tested at 18.5 and
            // is outside, column 19 at 19.5 and is inside.
            if (PointInRect(Point(x + 0.5f, y + 0.5f), grown))
                ++c.inside;
            else
                ++c.outside;
        }
    return c;
}

} // namespace

TEST(Artwork, TheOrderListsAreComplete)
{
    // Both lists are sorted before they are compared, so a file without an entry, an entry without
    // a file and a duplicate all fail, while the order itself is not checked.
    QStringList bubbles;
    for (const QString& path : artwork(u"bubble"_s))
        bubbles.append(QFileInfo(path).completeBaseName());
    QStringList expected = ResourcesManager::bubbleOrder();
    std::sort(expected.begin(), expected.end());
    std::sort(bubbles.begin(), bubbles.end());
    EXPECT_EQ(bubbles, expected);

    QStringList tails;
    for (const QString& path : artwork(u"tail"_s))
        tails.append(QFileInfo(path).completeBaseName());
    expected = ResourcesManager::tailOrder();
    std::sort(expected.begin(), expected.end());
    std::sort(tails.begin(), tails.end());
    EXPECT_EQ(tails, expected);
}

TEST(Artwork, FilesStayInsideTheSubset)
{
    for (const QString& path : artwork(u"bubble"_s))
        expectInsideTheSubset(path, u"#000000"_s);
    for (const QString& path : artwork(u"tail"_s))
        expectInsideTheSubset(path, u"#0000FF"_s);
    for (const QString& path : artwork(u"brush"_s))
        expectInsideTheSubset(path, u"#000000"_s);
}

TEST(Artwork, BubblesAreClosedAndFillTheirFrame)
{
    // In the 240 x 160 picture this frame leaves 20 pixels free at each side and 15 above and
    // below, so that anything drawn outside it has room to show up.
    const Rect frame(20, 15, 200, 130);
    for (const QString& path : artwork(u"bubble"_s)) {
        SCOPED_TRACE(path.toStdString());
        const auto bubble = BubbleShapeResource::BubbleShapeResourceWithPath(path);
        const BezierPath outline = bubble->shapeForObject(nullptr, frame);
        EXPECT_TRUE(everySubpathClosed(outline));
        const Rect b = outline.bounds();
        EXPECT_NEAR(MinX(b), MinX(frame), 0.01);
        EXPECT_NEAR(MaxY(b), MaxY(frame), 0.01);
        // The frame has 26000 pixels, so the share asked for below is more than 11700 covered
        // ones.
        const Coverage c = coverage(outline, frame, QSize(240, 160));
        EXPECT_EQ(c.outside, 0);
        // A balloon body covers most of its frame: text goes inside it.
        EXPECT_GT(c.inside, 0.45 * Width(frame) * Height(frame));
    }
}

TEST(Artwork, TailsSitInTheTailFrame)
{
    for (const QString& path : artwork(u"tail"_s)) {
        SCOPED_TRACE(path.toStdString());
        const auto tail = TailShapeResource::TailShapeResourceWithPath(path);
        const BezierPath base = tail->basePath();
        EXPECT_TRUE(everySubpathClosed(base));
        // The base's ends and the tip are outline points on the frame's marks.
        float distance = 0;
        // The tail frame runs from 0 to 100 across and from -50 to 50 down: the base's two ends
        // are on its left edge and the tip is in the middle of its right edge.
        for (const Point mark : {Point(0, -50), Point(0, 50), Point(100, 0)}) {
            closestPoint(base, mark, &distance);
            EXPECT_LT(distance, 0.05f) << mark.x << "," << mark.y;
        }
        const Rect b = base.bounds();
        EXPECT_GT(MinX(b), -0.05f);
        EXPECT_LT(MaxX(b), 100.05f);
        EXPECT_GT(MinY(b), -50.05f);
        EXPECT_LT(MaxY(b), 50.05f);

        // Along a straight spine the tail is a closed outline inside the strip it spans.
        BezierPath spine;
        // The spine is 200 long at y = 40 and the tail is 40 wide, so it must stay between y = 20
        // and y = 60, the rectangle handed to coverage() below.
        spine.moveToPoint(Point(20, 40));
        spine.lineToPoint(Point(220, 40));
        const std::optional<BezierPath> warped = tail->tailFrom(Point(), Point(), 40, &spine);
        // This has to be an ASSERT, as the optional is dereferenced straight after it.
        ASSERT_TRUE(warped.has_value());
        EXPECT_TRUE(isClosed(*warped));
        EXPECT_GT(area(*warped), 0);
        const Coverage c = coverage(*warped, Rect(20, 20, 200, 40), QSize(240, 80));
        EXPECT_EQ(c.outside, 0);
        // A fifth of the strip is 1600 of 8000 pixels. A plain triangle would cover half, so
        // slender or curved tails still pass.
        EXPECT_GT(c.inside, 0.2 * 200 * 40);
    }
}

TEST(Artwork, BrushesTexturesAndThePlaceholder)
{
    const QStringList brushes = artwork(u"brush"_s);
    EXPECT_EQ(brushes.size(), 2);
    for (const QString& path : brushes) {
        const auto brush = DWVectorBrush::vectorBrushWithSVGFile(path);
        EXPECT_FALSE(brush->paths().empty()) << path.toStdString();
        // A brush stroke must be long and flat: one 100 wide has to be less than 20 high.
        EXPECT_GT(Width(brush->bounds()), 5 * Height(brush->bounds())) << path.toStdString();
    }

    const QStringList textures = Bundle::mainBundle().pathsForResourcesOfType(QString(), u"nixelTexture"_s);
    EXPECT_EQ(textures.size(), 2);
    for (const QString& path : textures) {
        const QImage texture(path);
        ASSERT_FALSE(texture.isNull()) << path.toStdString();
        // Tileable: the last column continues into the first as smoothly as neighbours do.
        auto columnStep = [&](int a, int b) {
            double sum = 0;
            for (int y = 0; y < texture.height(); ++y)
                sum += std::abs(qGray(texture.pixel(a, y)) - qGray(texture.pixel(b, y)));
            // The result is the mean difference in grey level per pixel between the two columns,
            // so it does not depend on the texture's height.
            return sum / texture.height();
        };
        // The largest step between neighbouring columns sets the limit for the seam. If it is 3
        // grey levels, the step from the last column back to the first may be at most 4.
        double inner = 0;
        for (int x = 0; x + 1 < texture.width(); ++x)
            inner = std::max(inner, columnStep(x, x + 1));
        EXPECT_LE(columnStep(texture.width() - 1, 0), inner + 1) << path.toStdString();
    }

    const QImage placeholder(Bundle::mainBundle().pathForResource(u"image-default"_s, u"png"_s, u"images"_s));
    EXPECT_FALSE(placeholder.isNull());
    EXPECT_GT(placeholder.width(), placeholder.height());
}
