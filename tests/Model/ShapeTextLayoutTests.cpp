// Text laid out in shapes: every line lies inside its outline (as rectangles and as pixels),
// vertical justification, pointed and too narrow shapes, empty outlines.
#include "Model/DWLayoutManager.h"
#include "Model/DWShapeTextContainer.h"

#include "Platform/Core/Log.h"
#include "Platform/Drawing/Color.h"
#include "Platform/Drawing/ParagraphStyle.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

QString words(int characters)
{
    static const QString source =
        u"Lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor incididunt ut labore et "
        "dolore magna aliqua Ut enim ad minim veniam quis nostrud exercitation ullamco laboris nisi ut aliquip ex "
        "ea commodo consequat Duis aute irure dolor in reprehenderit in voluptate velit esse cillum dolore eu "_s;
    QString text;
    while (text.size() < characters)
        text += source;
    return text.left(characters);
}

AttributedString textOf(int characters, float size = 11)
{
    QFont font(u"DejaVu Sans"_s);
    font.setPointSizeF(size);
    return AttributedString(words(characters), {{FontAttributeName, QVariant::fromValue(font)},
                                                {ForegroundColorAttributeName, QVariant::fromValue(Color::blackColor())}});
}

// Whether the point lies inside the ellipse inscribed in the rectangle, with a tolerance.
bool insideOval(const Rect& oval, Point p, float tolerance)
{
    const double rx = oval.size.width / 2 + tolerance, ry = oval.size.height / 2 + tolerance;
    const double dx = p.x - MidX(oval), dy = p.y - MidY(oval);
    return (dx * dx) / (rx * rx) + (dy * dy) / (ry * ry) <= 1.0;
}

struct Layout
{
    explicit Layout(const std::optional<BezierPath>& shape, const AttributedString& text, int justification = 0,
                    float margin = 0)
    {
        manager.addTextContainer(&container);
        manager.replaceTextStorage(text);
        container.setShape(shape);
        container.setMargin(margin);
        manager.setJustification(justification);
        range = manager.glyphRangeForTextContainer(&container);
    }
    DWShapeTextContainer container;
    DWLayoutManager manager;
    TextRange range;
};

}

TEST(ShapeTextLayout, EveryLineLiesInsideTheOval)
{
    const Rect oval(0, 0, 200, 120);
    for (const int justification : {0, 1, 2}) {
        SCOPED_TRACE(justification);
        Layout layout(BezierPath::bezierPathWithOvalInRect(oval), textOf(300), justification, 4);
        const auto& lines = layout.manager.lineFragments();
        ASSERT_GT(lines.size(), 3u);
        EXPECT_GT(layout.range.length, 50);
        int previousEnd = 0;
        for (const DWLayoutManager::LineFragment& line : lines) {
            // The fragment's four corners lie inside the (flattened) oval.
            const Rect f = line.fragmentRect;
            for (const Point corner : {f.origin, Point(MaxX(f), MinY(f)), Point(MinX(f), MaxY(f)), Point(MaxX(f), MaxY(f))})
                EXPECT_TRUE(insideOval(oval, corner, 1.5f)) << StringFromRect(f).toStdString();
            // The text of the line stays within the fragment less the margins.
            EXPECT_GE(MinX(line.usedRect), MinX(f) + 4 - 0.01f);
            EXPECT_LE(MaxX(line.usedRect), MaxX(f) - 4 + 0.5f);
            EXPECT_GT(f.size.width, kShapeTextContainerMinimumLineWidth);
            // Lines follow each other without gaps in the text.
            EXPECT_EQ(line.characterRange.location, previousEnd);
            previousEnd = line.characterRange.end();
        }
        EXPECT_EQ(previousEnd, layout.range.length);
        EXPECT_LT(layout.range.length, 300);  // 300 characters do not all fit in this oval
    }
}

TEST(ShapeTextLayout, DrawnPixelsStayInsideTheOval)
{
    const Rect oval(0, 0, 200, 120);
    Layout layout(BezierPath::bezierPathWithOvalInRect(oval), textOf(300), 1, 2);
    QImage image(240, 160, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        layout.manager.drawGlyphsForGlyphRange(painter, layout.range, Point(20, 20));
    }
    int dark = 0, outside = 0;
    const Rect placed(20, 20, 200, 120);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) > 128)
                continue;
            ++dark;
            if (!insideOval(placed, Point(x + 0.5f, y + 0.5f), 2.0f))
                ++outside;
        }
    }
    EXPECT_GT(dark, 500);  // the text was drawn
    EXPECT_EQ(outside, 0);
}

TEST(ShapeTextLayout, MiddleAndBottomJustificationMoveTheBlockDown)
{
    const Rect box(0, 0, 200, 120);
    Layout top(BezierPath::bezierPathWithRect(box), textOf(40), 0);
    Layout middle(BezierPath::bezierPathWithRect(box), textOf(40), 1);
    Layout bottom(BezierPath::bezierPathWithRect(box), textOf(40), 2);
    EXPECT_EQ(top.manager.yOffset(), 0);
    const Rect used = middle.manager.usedRectForTextContainer(&middle.container);
    const float above = MinY(used), below = 120 - MaxY(used);
    EXPECT_NEAR(above, below, 2.5f);
    const Rect low = bottom.manager.usedRectForTextContainer(&bottom.container);
    EXPECT_GE(120 - MaxY(low), -0.01f);
    EXPECT_LT(120 - MaxY(low), 2.5f);
    EXPECT_EQ(bottom.range.length, 40);
    // A value other than 0, 1 and 2 is for the caller to filter; the manager keeps what it has.
    EXPECT_EQ(middle.manager.justification(), 1);
}

TEST(ShapeTextLayout, BottomJustificationStepsBackUntilTheLastCharacterFits)
{
    // A downward triangle: the lower, the narrower, so a block pushed fully down loses text.
    BezierPath funnel;
    funnel.moveToPoint(Point(0, 0));
    funnel.lineToPoint(Point(200, 0));
    funnel.lineToPoint(Point(100, 150));
    funnel.closePath();
    Layout bottom(funnel, textOf(60), 2);
    EXPECT_EQ(bottom.range.length, 60);
    const float offset = bottom.manager.yOffset();
    EXPECT_GT(offset, 0);
    EXPECT_EQ(offset, std::round(offset));  // stepped in whole points
    // The plain estimate (the slack below the block laid out from the top) loses text here.
    Layout top(funnel, textOf(60), 0);
    const float slack = 150 - top.manager.usedRectForTextContainer(&top.container).size.height;
    EXPECT_LT(offset, std::round(slack));
    // The offset is the lowest at which the last character is still laid out: one point lower
    // and it is not.
    auto lastCharacterFitsAt = [&](float y) {
        bottom.manager.setYOffset(y);
        bottom.manager.textContainerChangedGeometry(&bottom.container);
        return bottom.manager.isGlyphLaidOut(59);
    };
    EXPECT_TRUE(lastCharacterFitsAt(offset));
    EXPECT_FALSE(lastCharacterFitsAt(offset + 1));
}

TEST(ShapeTextLayout, PointedTopPushesTheFirstLineDown)
{
    BezierPath peak;
    peak.moveToPoint(Point(100, 0));
    peak.lineToPoint(Point(200, 100));
    peak.lineToPoint(Point(0, 100));
    peak.closePath();
    Layout layout(peak, textOf(30), 0);
    const auto& lines = layout.manager.lineFragments();
    ASSERT_FALSE(lines.empty());
    const Rect first = lines.front().fragmentRect;
    // The width at the top of the line is twice its depth: the proposal moved down in 2-point
    // steps until the span exceeded 10 points.
    EXPECT_GE(MinY(first), 5);
    EXPECT_LE(MinY(first), 14);
    EXPECT_EQ(int(MinY(first)) % 2, 0);
    EXPECT_GT(first.size.width, kShapeTextContainerMinimumLineWidth);
}

TEST(ShapeTextLayout, NarrowAndEmptyShapesTakeNoLine)
{
    {
        Layout layout(BezierPath::bezierPathWithRect(Rect(0, 0, 9, 200)), textOf(20), 0);
        EXPECT_EQ(layout.range.length, 0);
        EXPECT_TRUE(layout.manager.lineFragments().empty());
        for (float y = 0; y < 190; y += 7)
            EXPECT_TRUE(IsEmptyRect(layout.container.lineFragmentRectForProposedRect(
                Rect(0, y, 9, 12), LineSweepDirection::Right, LineMovementDirection::Down, nullptr)));
    }
    {
        // A flat outline has no inside: every probe fails, one line is logged for the layout.
        BezierPath line;
        line.moveToPoint(Point(0, 0));
        line.lineToPoint(Point(200, 100));
        LogCapture log;
        Layout layout(line, textOf(20), 0);
        EXPECT_EQ(layout.range.length, 0);
        EXPECT_LE(log.lines().size(), 1);
    }
}

TEST(ShapeTextLayout, WithoutShapeTheContainerIsItsRectangle)
{
    Layout layout(std::nullopt, textOf(300), 0);
    layout.container.setContainerSize(Size(150, 40));
    layout.manager.textContainerChangedGeometry(&layout.container);
    const TextRange range = layout.manager.glyphRangeForTextContainer(&layout.container);
    EXPECT_GT(range.length, 10);
    EXPECT_LT(range.length, 300);
    for (const auto& line : layout.manager.lineFragments()) {
        EXPECT_LE(MaxY(line.fragmentRect), 40);
        EXPECT_LE(MaxX(line.usedRect), 150.5f);
    }
}

TEST(ShapeTextLayout, ParagraphsKeepTheirOwnAlignment)
{
    // "Left" on the left, "Centred" centred, "Right" on the right, in one text.
    AttributedString text = textOf(0);
    const QVariantMap base = textOf(1).attributesAtIndex(0);
    const std::pair<QString, TextAlignment> paragraphs[] = {
        {u"Left\n"_s, TextAlignment::Left}, {u"Centred\n"_s, TextAlignment::Center}, {u"Right"_s, TextAlignment::Right}};
    for (const auto& [words, alignment] : paragraphs) {
        ParagraphStyle style;
        style.setAlignment(alignment);
        QVariantMap attributes = base;
        attributes.insert(ParagraphStyleAttributeName, QVariant::fromValue(style));
        text.appendString(words, attributes);
    }
    Layout layout(BezierPath::bezierPathWithRect(Rect(0, 0, 200, 100)), text, 0);
    const auto& lines = layout.manager.lineFragments();
    ASSERT_EQ(lines.size(), 3u);
    const float left = MinX(lines[0].usedRect) - MinX(lines[0].fragmentRect);
    const float centreGap = (MidX(lines[1].usedRect) - MidX(lines[1].fragmentRect));
    const float rightGap = MaxX(lines[2].fragmentRect) - MaxX(lines[2].usedRect);
    EXPECT_LT(left, 0.5f);
    EXPECT_NEAR(centreGap, 0, 3);
    EXPECT_LT(rightGap, 6);

    // Drawn, the right paragraph's pixels sit at the right edge.
    QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        layout.manager.drawGlyphsForGlyphRange(painter, layout.range, Point(0, 0));
    }
    int rightmost = 0;
    const int top = int(MinY(lines[2].fragmentRect)), bottom = int(MaxY(lines[2].fragmentRect));
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                rightmost = std::max(rightmost, x);
    EXPECT_GT(rightmost, 190);
}

// A curved outline is kept flattened; given again unchanged (as every repaint of a text part
// does) it must not start the layout again, while any change to it must.
TEST(ShapeTextLayout, TheSameCurvedOutlineKeepsTheLayoutAndAChangedOneLaysOutAgain)
{
    const Rect oval(0, 0, 200, 140);
    Layout layout(BezierPath::bezierPathWithOvalInRect(oval), textOf(300), 1);
    const unsigned kept = layout.container.generation();
    const auto linesBefore = layout.manager.lineFragments();

    layout.container.setShape(BezierPath::bezierPathWithOvalInRect(oval));
    EXPECT_EQ(layout.container.generation(), kept);
    layout.manager.glyphRangeForTextContainer(&layout.container);
    ASSERT_EQ(layout.manager.lineFragments().size(), linesBefore.size());
    for (std::size_t i = 0; i < linesBefore.size(); ++i)
        EXPECT_EQ(layout.manager.lineFragments()[i].fragmentRect, linesBefore[i].fragmentRect);

    const Rect narrower(0, 0, 120, 140);
    layout.container.setShape(BezierPath::bezierPathWithOvalInRect(narrower));
    EXPECT_NE(layout.container.generation(), kept);
    layout.manager.glyphRangeForTextContainer(&layout.container);
    for (const auto& line : layout.manager.lineFragments())
        EXPECT_LE(MaxX(line.fragmentRect), 120.5f);

    const unsigned afterNarrowing = layout.container.generation();
    BezierPath evenOdd = BezierPath::bezierPathWithOvalInRect(narrower);
    evenOdd.setWindingRule(WindingRule::EvenOdd);
    layout.container.setShape(evenOdd);
    EXPECT_NE(layout.container.generation(), afterNarrowing);
}

// Text laid out and drawn on a render thread that has since ended (pooled threads expire when
// idle) is drawn again on this thread: the glyph faces of the ended thread are gone, so what is
// drawn here must be shaped here, and look the same as a layout made here from the start.
TEST(ShapeTextLayout, TextLaidOutOnAnEndedThreadIsDrawnHereAsIfLaidOutHere)
{
    const Rect oval(0, 0, 200, 120);
    auto draw = [](Layout& layout) {
        QImage image(240, 160, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        layout.manager.drawGlyphsForGlyphRange(painter, layout.range, Point(20, 20));
        return image;
    };
    for (const int justification : {0, 1}) {
        SCOPED_TRACE(justification);
        std::unique_ptr<Layout> elsewhere;
        QImage drawnThere;
        std::unique_ptr<QThread> thread(QThread::create([&] {
            // A font of its own size, so that no other test has made its engine on this thread.
            elsewhere = std::make_unique<Layout>(BezierPath::bezierPathWithOvalInRect(oval), textOf(300, 11.5f), justification, 2);
            drawnThere = draw(*elsewhere);
        }));
        thread->start();
        ASSERT_TRUE(thread->wait(30000));
        thread.reset();

        Layout here(BezierPath::bezierPathWithOvalInRect(oval), textOf(300, 11.5f), justification, 2);
        const QImage expected = draw(here);
        EXPECT_EQ(draw(*elsewhere), expected);
        EXPECT_EQ(drawnThere, expected);
        EXPECT_EQ(elsewhere->manager.textLayout().lineCount(), here.manager.textLayout().lineCount());
    }
}
