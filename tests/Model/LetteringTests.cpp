// Lettering: glyphs on an alternating baseline and with spacing, the envelope warp, the nested
// outline strokes (and only the innermost while dragging), joined and unjoined drawing as
// pixels, refused edits, text of spaces only, capped outline counts and the cache drop held
// back during a drag.
#include "Model/Lettering.h"
#include "Model/LetteringPart.h"
#include "Model/ViewSettings.h"

#include "ElementTestSupport.h"
#include "Foundation/DWXMLArchiver.h"
#include "Foundation/DWXMLFormat.h"
#include "Foundation/DWXMLUnarchiver.h"
#include "Foundation/DrawingContext.h"
#include "Frameworks/BrenkPathKit/BezierPath+DWBezier.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Drawing/PaintingState.h"
#include "Platform/Geometry/DWGeometry.h"
#include "Styles/StyleClassRegistry.h"
#include "Styles/StyleDef.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Lettering that records its strokes and fills and can pretend a drag is running.
class RecordingLettering : public Lettering
{
public:
    using Lettering::Lettering;
    // Replaces the base class's own test for a running drag, so a test can switch to drag
    // behaviour and back between two draws by setting one member.
    bool fastRedraw() const override { return dragging; }
    void drawStrokeWithPath(QPainter& painter, BezierPath path, const Color& color, float width) override
    {
        // Recorded first and then handed on to the base class, so drawing goes on as usual and the
        // render tests still get real pixels.
        strokes.emplace_back(width, color);
        Lettering::drawStrokeWithPath(painter, std::move(path), color, width);
    }
    void drawFillWithPath(QPainter& painter, const BezierPath& path) override
    {
        fills.push_back(path.bounds());
        Lettering::drawFillWithPath(painter, path);
    }
    bool dragging = false;
    // Both lists keep growing over all draws of the object. A test that draws more than once
    // clears the list before the draw it wants to measure.
    std::vector<std::pair<float, Color>> strokes;
    std::vector<Rect> fills;
};

const Color kBlue = Color::colorWithCalibratedRed(0, 0, 1, 1);
const Color kGreen = Color::colorWithCalibratedRed(0, 0.8f, 0, 1);

// The style here is shared by every lettering that make() returns. A value set on the style
// reaches all that follow it, while setValueForKey() on a lettering changes that one alone.
struct LetteringFixture : SheetFixture
{
    LetteringFixture()
    {
        // Archiver and unarchiver are given the same prefix and namespace, so that what one writes
        // the other can read back in the orientation test.
        DWXMLArchiver::setCustomNamespacePrefix(u"fy"_s, kDWXMLCustomNamespaceURI);
        DWXMLUnarchiver::setCustomNamespacePrefix(u"fy"_s, kDWXMLCustomNamespaceURI);
        QFont font(u"DejaVu Sans"_s);
        font.setPointSizeF(24);
        font.setBold(true);
        style->setValueForKey(QVariant::fromValue(font), StyleFontFont);
        style->setIntValue(0, StyleCompositeMode);
        style->setFloatValue(1, StyleCompositeOpacity);
        style->setIntValue(0, StyleStrokeType);
        style->setValueForKey(QVariant::fromValue(kBlue), StyleFillColor);
        style->setValueForKey(QVariant::fromValue(kGreen), StyleStrokeColor);
        // Red stands out from the green stroke colour, so the recorded strokes show which of the
        // two colours each one used.
        style->setValueForKey(QVariant::fromValue(Color::redColor()), StyleLetteringOutlineAltColor);
        style->setBoolValue(true, StyleLetteringJoined);
        // Spacing and baseline start at zero, which makes the first measurement in a test the
        // plain layout that later shifts are compared with.
        style->setFloatValue(0, StyleLetteringSpacing);
        style->setFloatValue(0, StyleLetteringBaseline);
        style->setIntValue(2, StyleLetteringOutlineCount);
        // The content cache and the drawing context are shared by the whole program, not owned by
        // the fixture. Both are reset here so that a test does not depend on which one ran before
        // it.
        Element::cleanContentCache();
        DrawingContext::sharedDrawingContext()->setState(DrawingContext::NoInteraction);
    }
    std::shared_ptr<RecordingLettering> make(const QString& text, const Rect& frame = Rect(20, 20, 200, 80))
    {
        auto lettering = makeModelObject<RecordingLettering>(frame, AttributedString(text), sheet.get(), style);
        sheet->addElement(lettering);
        comic.addElement(lettering);
        return lettering;
    }
    QImage render(Element& element, QSize size = QSize(260, 140))
    {
        // With a scale of 1, one point of the sheet is one pixel of the image, so tests can use
        // sheet coordinates to look up pixels.
        comic.viewSettings()->setScale(1);
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        PaintingState::setDrawingToScreen(painter, false);
        {
            // Drawing is done while holding the sheet's draw lock. The inner block releases it as
            // soon as the element is drawn.
            std::lock_guard lock(sheet->drawLock());
            element.draw(painter);
        }
        PaintingState::forget(painter);
        painter.end();
        return image;
    }
};

std::shared_ptr<LetteringPart> partOf(const Lettering& lettering)
{
    // Takes the first part, so the lettering must have one. The result is null if that part is not
    // a LetteringPart.
    return std::dynamic_pointer_cast<LetteringPart>(lettering.parts().front());
}

// The centre of each glyph's bounds before warping, in text order.
std::vector<Point> glyphCentres(const LetteringPart& part)
{
    std::vector<BezierPath> glyphs = part.transformedGlyphs();
    (void)glyphs;
    std::vector<Point> centres;
    const BezierPath unwarped = part.unwarpedPath();
    // The unwarped path holds the glyphs in order, one closed run or more each; the warped
    // glyphs come last first and give each glyph's run count.
    int index = 0;
    // Turned round into text order, so that the run counts taken from the warped glyphs line up
    // with the unwarped path, which is read from its start.
    std::vector<BezierPath> reversed(glyphs.rbegin(), glyphs.rend());
    for (const BezierPath& warped : reversed) {
        int runs = 0;
        // A run starts with a MoveTo, so counting those gives the runs of a glyph. An A normally
        // has two, its outline and its hole, and a B has three.
        for (int i = 0; i < warped.elementCount(); ++i)
            runs += warped.elementAtIndex(i) == BezierPathElement::MoveTo ? 1 : 0;
        BezierPath one;
        int seen = 0;
        // The index lives outside the outer loop, so each glyph goes on where the last one
        // stopped.
        for (; index < unwarped.elementCount(); ++index) {
            Point p[3];
            const BezierPathElement e = unwarped.elementAtIndex(index, p);
            // The MoveTo that exceeds the count belongs to the next glyph. Breaking here leaves
            // the index on it, so it is read again as that glyph's first run. A glyph with no runs
            // stops at once and stays empty.
            if (e == BezierPathElement::MoveTo && ++seen > runs)
                break;
            switch (e) {
            case BezierPathElement::MoveTo: one.moveToPoint(p[0]); break;
            case BezierPathElement::LineTo: one.lineToPoint(p[0]); break;
            // The element gives the two control points first and the end point last, whereas
            // curveToPoint() takes the end point first, hence the changed order.
            case BezierPathElement::CurveTo: one.curveToPoint(p[2], p[0], p[1]); break;
            case BezierPathElement::ClosePath: one.closePath(); break;
            }
        }
        const Rect b = one.bounds();
        centres.emplace_back(MidX(b), MidY(b));
    }
    return centres;
}

bool isColor(QRgb p, const Color& c, int tolerance = 40)
{
    // The tolerance of 40 per channel accepts pixels that smoothing has slightly mixed, yet keeps
    // blue and green well apart. Alpha is ignored.
    const QColor q = c.toQColor();
    return std::abs(qRed(p) - q.red()) <= tolerance && std::abs(qGreen(p) - q.green()) <= tolerance
           && std::abs(qBlue(p) - q.blue()) <= tolerance;
}

}

TEST(Lettering, ClassValuesAndRefusedEdits)
{
    LetteringFixture f;
    EXPECT_TRUE(StyleClassRegistry::isRegistered(u"Lettering"_s));
    EXPECT_EQ(Lettering::preferedSizeForBrowser(), Size(166, 75));
    StyleDef defaults;
    // Switched on beforehand, so that the check below shows the adjustment turning it off and not
    // merely a value that was never set.
    defaults.setBoolValue(true, StyleShadowEnabled);
    Lettering::adjustDefaultValuesInStyle(defaults);
    EXPECT_FALSE(defaults.boolValueForKey(StyleShadowEnabled));
    EXPECT_FLOAT_EQ(float(defaults.valueForKey(StyleFontFont).value<QFont>().pointSizeF()), 24);

    // This constructor takes no text, so the part starts with the localized default text.
    auto fresh = makeModelObject<Lettering>(Rect(0, 0, 166, 75), f.sheet.get(), f.style);
    EXPECT_EQ(partOf(*fresh)->text().string(), LocalizedString(u"LetteringText"_s));
    EXPECT_FALSE(fresh->wantsClipping());
    EXPECT_TRUE(fresh->isLettering());
    EXPECT_FALSE(fresh->panelizable());
    EXPECT_FALSE(fresh->bilbCornersCanBeAdded());
    EXPECT_EQ(fresh->typeName(), LocalizedString(u"LetteringTypeName"_s));

    auto lettering = f.make(u"BOOM"_s);
    auto part = partOf(*lettering);
    // The edits that follow must all be refused or have no effect. Comparing the archive byte for
    // byte at the end also catches side effects that the single checks would miss.
    const QByteArray before = DWXMLArchiver::archivedDataWithRootObject(lettering.get());
    part->setText(AttributedString(u""_s));
    EXPECT_EQ(part->text().string(), u"BOOM"_s) << "lettering never becomes empty";
    // The part is the only one, and lettering keeps at least that one, so the request is ignored.
    lettering->deletePart(part);
    EXPECT_EQ(lettering->parts().size(), 1u);
    lettering->setOrientation(0);
    EXPECT_FALSE(part->needsGlyphRebuild()) << "the same orientation rebuilds nothing";
    EXPECT_EQ(DWXMLArchiver::archivedDataWithRootObject(lettering.get()), before);

    // Orientation is written and read back.
    lettering->setOrientation(1);
    const QByteArray vertical = DWXMLArchiver::archivedDataWithRootObject(lettering.get());
    auto read = std::dynamic_pointer_cast<Lettering>(DWXMLUnarchiver::unarchiveObjectWithData(vertical, nullptr));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->orientation(), 1);
    // The glyph layout of the lettering read back is compared as well as the number, which shows
    // that the orientation takes effect after reading.
    EXPECT_TRUE(DWEqualRects(partOf(*read)->unwarpedPath().bounds(), part->unwarpedPath().bounds(), 0.01f));
    // Four letters one below the other are far taller than one letter is wide; side by side, the
    // box would be wider than it is high.
    EXPECT_GT(part->unwarpedPath().bounds().size.height, 3 * part->unwarpedPath().bounds().size.width)
        << "stacked downward";
}

TEST(Lettering, AlternatingBaselineAndSpacing)
{
    LetteringFixture f;
    auto lettering = f.make(u"ABCD"_s);
    auto part = partOf(*lettering);
    const std::vector<Point> flat = glyphCentres(*part);
    ASSERT_EQ(flat.size(), 4u);
    lettering->setValueForKey(3.0f, StyleLetteringBaseline);
    // Checked before glyphCentres(), which asks the part for its glyphs and so needs the new
    // layout.
    EXPECT_TRUE(part->needsGlyphRebuild());
    const std::vector<Point> moved = glyphCentres(*part);
    ASSERT_EQ(moved.size(), 4u);
    const float expected[] = {3, -3, 3, -3};  // lower, higher, lower, higher on the page
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(moved[i].y - flat[i].y, expected[i], 0.01f) << i;
        // In horizontal text the baseline value must move glyphs up and down only, so their x
        // stays the same.
        EXPECT_NEAR(moved[i].x - flat[i].x, 0, 0.01f) << i;
    }
    lettering->setOrientation(1);
    // The baseline is still 3 here. The same column is measured again with 0, so the difference
    // between the two is the shift alone.
    const std::vector<Point> stacked = glyphCentres(*part);
    lettering->setValueForKey(0.0f, StyleLetteringBaseline);
    const std::vector<Point> straight = glyphCentres(*part);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(stacked[i].x - straight[i].x, -expected[i], 0.01f) << "left, right, left, right";

    auto five = f.make(u"HHHHH"_s);
    const float narrow = partOf(*five)->unwarpedPath().bounds().size.width;
    five->setValueForKey(10.0f, StyleLetteringSpacing);
    // Five glyphs have four gaps between them, and 4 x 10 makes the text 40 wider. Spacing after
    // the last glyph does not show in the bounds.
    EXPECT_NEAR(partOf(*five)->unwarpedPath().bounds().size.width - narrow, 40, 0.01f);

    // The same change made to the style reaches lettering that follows it.
    auto viaStyle = f.make(u"HHHHH"_s);
    // Still the narrow width, although the lettering above was just spaced out: that value was set
    // on the one lettering and did not reach the shared style.
    ASSERT_NEAR(partOf(*viaStyle)->unwarpedPath().bounds().size.width, narrow, 0.01f);
    f.style->setFloatValue(10, StyleLetteringSpacing);
    EXPECT_NEAR(partOf(*viaStyle)->unwarpedPath().bounds().size.width - narrow, 40, 0.01f);
}

TEST(Lettering, EnvelopeWarp)
{
    LetteringFixture f;
    auto lettering = f.make(u"WHAM"_s, Rect(10, 10, 200, 80));
    auto part = partOf(*lettering);
    // Unbent: the glyph bounds' corners land on the frame's corners.
    EXPECT_TRUE(DWEqualRects(part->transformedPath().bounds(), part->frame(), 0.5f));
    // The lettering's own outline has to fill the lettering's frame in the same way as the part's
    // does.
    EXPECT_TRUE(DWEqualRects(lettering->_outlinePath().bounds(), lettering->frame(), 0.5f));
    // The envelope test maps points from this rectangle, the bounds of the unwarped glyphs, into
    // the area enclosed by the part's path.
    const Rect from = part->_unbilbedOutlinePath().bounds();
    const std::vector<DWBezier> envelope = bezierArray(part->path());
    // An unbent path is one closed figure of four sides, and each side is one curve of the
    // envelope.
    ASSERT_EQ(envelope.size(), 4u);
    const Rect frame = part->frame();
    const Point corners[][2] = {
        {Point(MinX(from), MinY(from)), Point(MinX(frame), MinY(frame))},
        {Point(MaxX(from), MinY(from)), Point(MaxX(frame), MinY(frame))},
        {Point(MaxX(from), MaxY(from)), Point(MaxX(frame), MaxY(frame))},
        {Point(MinX(from), MaxY(from)), Point(MinX(frame), MaxY(frame))},
    };
    for (const auto& c : corners) {
        // deformPoint() is given the point, the source rectangle and the envelope directly, so the
        // mapping is tested here without any glyphs.
        const Point mapped = LetteringPart::deformPoint(c[0], from, envelope);
        EXPECT_TRUE(DWEqualPoints(mapped, c[1], 0.01f)) << mapped.x << ", " << mapped.y;
    }
    // The middle of the glyphs lands in the middle of the frame: the mapping is linear.
    const Point centre = LetteringPart::deformPoint(Point(MidX(from), MidY(from)), from, envelope);
    EXPECT_TRUE(DWEqualPoints(centre, Point(MidX(frame), MidY(frame)), 0.01f));

    // A bent envelope: the top side bulges up, the glyphs follow it.
    BezierPath bent;
    bent.moveToPoint(Point(0, 0));
    bent.curveToPoint(Point(200, 0), Point(60, -40), Point(140, -40));
    bent.lineToPoint(Point(200, 80));
    bent.lineToPoint(Point(0, 80));
    bent.closePath();
    part->setBilbedPath(bent);
    // The new path is set on the part first and the lettering is told afterwards. The frames and
    // bounds measured below are those after both steps.
    lettering->partDidAdjustFrame(part.get());
    const Rect warped = part->transformedPath().bounds();
    EXPECT_NEAR(warped.size.width, part->frame().size.width, 0.5f);
    // The glyphs must rise with the bulge. If they stayed below the old straight top side, a gap
    // of about 30 would remain above them.
    EXPECT_LT(MinY(part->transformedPath().bounds()) - MinY(part->frame()), 1.0f);
    // With both control points at -40, the middle of the top curve is at 3/4 of that, -30.
    // Together with the 80 below, the frame is about 110 high, where the unbent one was 80.
    EXPECT_GT(part->frame().size.height, 100);

    // Text of spaces only has no glyph area: nothing is drawn and nothing is NaN.
    auto spaces = f.make(u"   "_s);
    const BezierPath outline = spaces->_outlinePath();
    for (int i = 0; i < outline.elementCount(); ++i) {
        Point p[3];
        outline.elementAtIndex(i, p);
        EXPECT_TRUE(std::isfinite(p[0].x) && std::isfinite(p[0].y));
    }
    // No pixels are checked; drawing empty glyphs only has to get through, once joined and once
    // glyph by glyph.
    f.render(*spaces);
    spaces->setValueForKey(false, StyleLetteringJoined);
    f.render(*spaces);
}

TEST(Lettering, NestedOutlineStrokes)
{
    LetteringFixture f;
    f.style->setBoolValue(true, StyleStrokeEnabled);
    f.style->setFloatValue(1, StyleStrokeWidth);
    auto lettering = f.make(u"POW"_s);
    // The total is the stroke width times the outline count plus 2, so 1 x (2 + 2) = 4, the same
    // as the widest stroke recorded below.
    EXPECT_FLOAT_EQ(lettering->_strokeWidth(), 4);
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    {
        // The block ends the painter before the next one opens on the same image, as an image can
        // have only one active painter. Its pixels are not read; only the recorded strokes matter.
        QPainter painter(&image);
        lettering->drawCachableAspects(painter);
    }
    // An outline count of 2 gives three strokes, the two extra ones and the innermost. They are
    // drawn widest first, so each narrower one leaves a band of the one before it visible: 4 and 3
    // differ by 0.5 on either side.
    ASSERT_EQ(lettering->strokes.size(), 3u);
    EXPECT_FLOAT_EQ(lettering->strokes[0].first, 4);
    EXPECT_FLOAT_EQ(lettering->strokes[1].first, 3);
    EXPECT_FLOAT_EQ(lettering->strokes[2].first, 2);
    EXPECT_EQ(lettering->strokes[0].second, kGreen);
    EXPECT_EQ(lettering->strokes[1].second, Color::redColor());
    EXPECT_EQ(lettering->strokes[2].second, kGreen);

    lettering->strokes.clear();
    lettering->dragging = true;
    {
        QPainter painter(&image);
        lettering->drawCachableAspects(painter);
    }
    ASSERT_EQ(lettering->strokes.size(), 1u);
    // The stroke kept during a drag is the last of the three above, with width 2.
    EXPECT_FLOAT_EQ(lettering->strokes[0].first, 2);

    // A damaged count cannot ask for thousands of strokes.
    lettering->dragging = false;
    lettering->strokes.clear();
    lettering->setValueForKey(100000, StyleLetteringOutlineCount);
    {
        QPainter painter(&image);
        lettering->drawCachableAspects(painter);
    }
    // The capped count follows the same rule as the small one: one stroke more than the count.
    EXPECT_EQ(lettering->strokes.size(), size_t(kLetteringMaximumOutlineCount + 1));
    // The width uses the capped count too, so bounds that depend on it cannot become huge either.
    EXPECT_FLOAT_EQ(lettering->_strokeWidth(), float(kLetteringMaximumOutlineCount + 2));
}

TEST(Lettering, JoinedAndUnjoinedAsPixels)
{
    LetteringFixture f;
    f.style->setBoolValue(true, StyleStrokeEnabled);
    f.style->setFloatValue(1.5f, StyleStrokeWidth);
    f.style->setIntValue(0, StyleLetteringOutlineCount);
    f.style->setFloatValue(-10, StyleLetteringSpacing);  // A and B overlap
    auto lettering = f.make(u"AB"_s, Rect(20, 20, 200, 100));
    auto part = partOf(*lettering);
    const std::vector<BezierPath> glyphs = part->transformedGlyphs();
    // The glyphs come last first, so entry 0 is B and entry 1 is A.
    ASSERT_EQ(glyphs.size(), 2u);
    const QPainterPath b = glyphs[0].toQPainterPath();
    const QPainterPath a = glyphs[1].toQPainterPath();
    ASSERT_LT(MinX(glyphs[0].bounds()), MaxX(glyphs[1].bounds())) << "the glyphs overlap";

    // Points of A's outline well inside B: joined, they are fill (one outline); unjoined, A's
    // own outline lies over B.
    std::vector<QPointF> probes;
    // Walks along A's outline in about 500 steps and keeps the points that suit the comparison.
    for (qreal t = 0; t <= 1.0; t += 0.002) {
        const QPointF p = a.pointAtPercent(t);
        // A point counts as deep only if it and a grid of 5 x 5 points around it, up to 4 away,
        // all lie in B. This keeps the probes clear of B's own stroke, which would be green in
        // either drawing.
        bool deep = b.contains(p);
        for (qreal dx = -4; dx <= 4 && deep; dx += 2)
            for (qreal dy = -4; dy <= 4 && deep; dy += 2)
                deep = b.contains(p + QPointF(dx, dy));
        // Glyph paths are relative to the lettering's origin. Its frame starts at (20, 20) and the
        // scale is 1, so adding 20 gives the image pixel.
        if (deep)
            probes.push_back(p + QPointF(20, 20));
    }
    // With no probes, both limits below would be 0 and the test would pass without checking
    // anything.
    ASSERT_GE(probes.size(), 5u);
    const QImage joined = f.render(*lettering);
    lettering->setValueForKey(false, StyleLetteringJoined);
    // Drops the fill recorded by the joined drawing, so that the order checked at the end is that
    // of the unjoined drawing alone.
    lettering->fills.clear();
    const QImage unjoined = f.render(*lettering);
    int joinedFill = 0, unjoinedStroke = 0;
    for (const QPointF& p : probes) {
        joinedFill += isColor(joined.pixel(int(p.x()), int(p.y())), kBlue) ? 1 : 0;
        // Counts whatever is not blue, because smoothed edge pixels of the stroke are mixed
        // colours and not pure green.
        unjoinedStroke += isColor(unjoined.pixel(int(p.x()), int(p.y())), kBlue) ? 0 : 1;
    }
    // The limits are shares in whole numbers: of 20 probes, 18 must be fill when joined and 14
    // must be stroke when unjoined. The rest allows for smoothing and for points rounded to
    // pixels.
    EXPECT_GE(joinedFill, int(probes.size() * 9 / 10));
    EXPECT_GE(unjoinedStroke, int(probes.size() * 7 / 10));
    // B is filled first, A last, over it.
    ASSERT_EQ(lettering->fills.size(), 2u);
    // B stands to the right of A, so the first recorded fill must start further right than the
    // second.
    EXPECT_GT(MinX(lettering->fills[0]), MinX(lettering->fills[1]));
}

TEST(Lettering, CacheDropHeldBackWhileDraggingIsMadeAfterwards)
{
    LetteringFixture f;
    auto lettering = f.make(u"ZAP"_s);
    // A size of 4 x 4 cannot be mistaken for a real rendering of this lettering, so the size alone
    // shows later whether the image is still there.
    QImage stretched(4, 4, QImage::Format_ARGB32_Premultiplied);
    stretched.fill(Qt::red);
    lettering->setCachedRepresentation(stretched);
    ASSERT_FALSE(lettering->cachedRepresentation().isNull());
    lettering->dragging = true;
    // An empty image is a request to drop the cache. While dragging, the request is only noted and
    // the old image stays.
    lettering->setCachedRepresentation(QImage());
    EXPECT_FALSE(lettering->cachedRepresentation().isNull()) << "the drag redraws from the cache";
    EXPECT_TRUE(lettering->_hasHeldBackCacheDrop());
    lettering->dragging = false;
    QImage image(300, 200, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&image);
        // Drawing from the cache is done under the draw lock, as in render(). The lock is declared
        // after the painter, so it is released before the painter ends.
        std::lock_guard lock(f.sheet->drawLock());
        // The first draw after the drag carries out the drop that was held back, so the flag must
        // be clear once it returns.
        lettering->drawElementUsingCache(painter, true);
    }
    EXPECT_FALSE(lettering->_hasHeldBackCacheDrop());
    EXPECT_NE(lettering->cachedRepresentation().size(), stretched.size()) << "the stretched rendering went";
}
