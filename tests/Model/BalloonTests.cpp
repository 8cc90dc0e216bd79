// Balloons: a new balloon's parts, connection tails that come with bubbles, the part rules,
// tails following their bubbles and heads (straight and bent), undo and redo to identical XML,
// damaged files, copied tails, and what a user sees: one outline per balloon, text on top.
#include "Model/Balloon.h"
#include "Model/BubblePart.h"
#include "Model/ConnectionTailPart.h"
#include "Model/TailPart.h"
#include "Model/ViewSettings.h"

#include "ElementTestSupport.h"
#include "Foundation/DWXMLArchiver.h"
#include "Foundation/DWXMLFormat.h"
#include "Foundation/DWXMLUnarchiver.h"
#include "Frameworks/BrenkPathKit/BezierPath+DWBezier.h"
#include "Frameworks/BrenkPathKit/BezierPath+dwIntersect.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Drawing/PaintingState.h"
#include "Platform/Geometry/DWGeometry.h"
#include "Foundation/DrawingContext.h"
#include "Styles/BezierPath+DWAdditions.h"
#include "Styles/ResourcesManager.h"
#include "Styles/StyleClassRegistry.h"
#include "Styles/StyleDef.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Builds balloons on a sheet, edits their parts and checks the result by geometry, by archived XML
// and by drawn pixels. BalloonFixture prepares a style with known resources and colours, and its
// make and addBubble supply the objects under test. An edit goes through addPart, deletePart or a
// part's setters, and partDidAdjustFrame then lets the balloon refit its frame. Part positions are
// in the balloon's coordinates, so page positions need frameOrigin added, read after the last edit
// that could move it. The undo tests compare whole XML snapshots instead of single values.
struct BalloonFixture : SheetFixture
{
    BalloonFixture()
    {
        // The prefix is set on both classes rather than on one archive, so writing and reading
        // agree on it. The damaged-file test searches the written text for tags that start with
        // this prefix.
        DWXMLArchiver::setCustomNamespacePrefix(u"fy"_s, kDWXMLCustomNamespaceURI);
        DWXMLUnarchiver::setCustomNamespacePrefix(u"fy"_s, kDWXMLCustomNamespaceURI);
        ResourcesManager& registry = ResourcesManager::sharedResourcesManager();
        // Bubble and tail outlines come from resources named in the style. The defaults are looked
        // up in the registry, so no test depends on a fixed identifier here.
        style->setValueForKey(registry.defaultResourceOfType(kResourceTypeBubble), StyleShapeID);
        style->setValueForKey(registry.defaultResourceOfType(kResourceTypeTail), StyleBalloonTailID);
        style->setValueForKey(QVariant::fromValue(Color::blackColor()), StyleStrokeColor);
        style->setValueForKey(QVariant::fromValue(Color::blackColor()), StyleFontColor);
        style->setIntValue(1, StyleTextVerticalJustification);
        style->setIntValue(1, StyleTextHorizontalJustification);
        style->setIntValue(0, StyleCompositeMode);
        style->setFloatValue(1, StyleCompositeOpacity);
        style->setIntValue(0, StyleStrokeType);
        // The content cache belongs to the class, not to one balloon, so it outlives a single test
        // and is emptied before the next one draws.
        Element::cleanContentCache();
        DrawingContext::sharedDrawingContext()->setState(DrawingContext::NoInteraction);
    }
    std::shared_ptr<Balloon> make(const Rect& frame, bool add = true)
    {
        // With add set to false the balloon still knows its sheet and style but is listed in
        // neither the sheet nor the comic.
        auto balloon = makeModelObject<Balloon>(frame, sheet.get(), style);
        if (add) {
            sheet->addElement(balloon);
            comic.addElement(balloon);
        }
        return balloon;
    }
    // A bubble at the frame, added to the balloon.
    static std::shared_ptr<BubblePart> addBubble(Balloon& balloon, const Rect& frame)
    {
        auto bubble = std::make_shared<BubblePart>(&balloon, AttributedString(u"more"_s), frame);
        // The bubble gets its balloon in the constructor, but it becomes one of the parts here.
        // This call is also what brings the connection tail for a second or later bubble.
        balloon.addPart(bubble);
        return bubble;
    }
    static QByteArray xml(const Object& object) { return DWXMLArchiver::archivedDataWithRootObject(&object); }
    static std::shared_ptr<Balloon> read(const QByteArray& data)
    {
        // The cast gives null when the root object is no Balloon or nothing could be read, so
        // callers assert the result before they use it.
        return std::dynamic_pointer_cast<Balloon>(DWXMLUnarchiver::unarchiveObjectWithData(data, nullptr));
    }
};

template <class T>
std::vector<std::shared_ptr<T>> partsOf(const Balloon& balloon)
{
    // The class must match T exactly, because a derived class has its own meta object. So
    // partsOf<TailPart> lists plain tails alone, even in a balloon that also has connection tails.
    // The result keeps the order of the balloon's parts.
    std::vector<std::shared_ptr<T>> found;
    for (const auto& part : balloon.parts())
        if (part->metaObject() == &T::staticMetaObject)
            found.push_back(std::static_pointer_cast<T>(part));
    return found;
}

void expectPoint(Point actual, Point expected, float tolerance = 0.01f)
{
    // A failure is reported at this line and not at the caller's, so the message prints both
    // points to tell the calls apart.
    EXPECT_TRUE(DWEqualPoints(actual, expected, tolerance))
        << "(" << actual.x << ", " << actual.y << ") != (" << expected.x << ", " << expected.y << ")";
}

// The distance of p from the line through a and b (signed by side).
float sideDistance(Point p, Point a, Point b)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    // The cross product divided by the length of the line. For a = (0, 0), b = (10, 0) and p = (5,
    // 3) it is (5 * 0 - 3 * 10) / 10 = -3; a point on the other side gives +3. The points a and b
    // must differ, since their distance is the divisor.
    return ((p.x - a.x) * dy - (p.y - a.y) * dx) / std::hypot(dx, dy);
}

}

TEST(BalloonParts, NewBalloonHasABubbleATailAndTheirFrame)
{
    BalloonFixture f;
    EXPECT_TRUE(StyleClassRegistry::isRegistered(u"Balloon"_s));
    auto balloon = f.make(Rect(0, 0, 200, 100));
    // An assertion that stops the test, because the next lines index both parts: the bubble comes
    // first, the tail second.
    ASSERT_EQ(balloon->parts().size(), 2u);
    auto bubble = std::dynamic_pointer_cast<BubblePart>(balloon->parts()[0]);
    auto tail = std::dynamic_pointer_cast<TailPart>(balloon->parts()[1]);
    ASSERT_TRUE(bubble && tail);
    // Of the 100 points of height the bubble takes the upper 60. The remaining 40 are left to the
    // tail, whose head reaches the lower edge at (40, 100).
    EXPECT_TRUE(DWEqualRects(bubble->frame(), Rect(0, 0, 200, 60), 0.01f));
    EXPECT_EQ(bubble->text().string(), LocalizedString(u"BalloonText"_s));
    // A lookup that merely handed back its key would pass the equality above, so the text must
    // also differ from the key.
    EXPECT_NE(bubble->text().string(), u"BalloonText"_s) << "the strings table names the text";
    expectPoint(tail->head(), Point(40, 100));
    EXPECT_EQ(tail->bubble(), bubble);
    const BezierPath spine = tail->baseLine();
    // The spine starts at the centroid of the bubble's outline and not at its edge. The tail
    // therefore overlaps the bubble, which the joined outline in the pixel test depends on.
    expectPoint(cornerPoints(spine).front(), centroid(bubble->path()));
    // Part bounds are in the balloon's coordinates and the balloon's frame is on the page. They
    // can be compared directly here because the balloon was made at (0, 0).
    const Rect union_ = UnionRect(bubble->boundsOfTransformedFrame(), tail->boundsOfTransformedFrame());
    EXPECT_TRUE(DWEqualRects(balloon->frame(), OffsetRect(union_, 0, 0), 0.01f));
    EXPECT_FALSE(tail->path().isEmpty());
    EXPECT_FALSE(balloon->wantsClipping());
    EXPECT_FALSE(balloon->panelizable());
    EXPECT_EQ(balloon->typeName(), LocalizedString(u"BalloonTypeName"_s));
    EXPECT_EQ(Balloon::preferedSizeForBrowser(), Size(139, 102));
    EXPECT_FLOAT_EQ(BubblePart(nullptr, Rect(0, 0, 90, 60)).tailSizeFactor(), 20);

    // A fresh style is used because the fixture's own style already holds justification 1 and the
    // default bubble, which would hide a default that was not written.
    StyleDef defaults;
    Balloon::adjustDefaultValuesInStyle(defaults);
    EXPECT_EQ(defaults.intValueForKey(StyleTextVerticalJustification), 1);
    EXPECT_EQ(defaults.intValueForKey(StyleTextHorizontalJustification), 1);
    EXPECT_EQ(defaults.valueForKey(StyleShapeID).toString(),
              ResourcesManager::sharedResourcesManager().defaultResourceOfType(kResourceTypeBubble));
    EXPECT_FLOAT_EQ(float(defaults.valueForKey(StyleFontFont).value<QFont>().pointSizeF()), 12);
}

TEST(BalloonParts, EachFurtherBubbleBringsOneConnectionTail)
{
    BalloonFixture f;
    auto balloon = f.make(Rect(100, 100, 200, 100));
    auto b1 = std::static_pointer_cast<BubblePart>(balloon->parts()[0]);
    // This bubble lies above the balloon's upper edge, so the frame must grow upwards and its
    // origin moves. The bounds checks at the end of the test cover that case.
    auto b2 = BalloonFixture::addBubble(*balloon, Rect(220, -60, 120, 70));
    ASSERT_EQ(partsOf<ConnectionTailPart>(*balloon).size(), 1u);
    auto c1 = partsOf<ConnectionTailPart>(*balloon)[0];
    // A connection starts at the newer bubble and ends at the one added before it. The third
    // bubble below therefore connects to the second and not to the first.
    EXPECT_EQ(c1->bubble(), b2);
    EXPECT_EQ(c1->bubble2(), b1);
    EXPECT_EQ(balloon->parts().back(), c1);
    // The head of a connection is no free point: it sits on the centroid of the second bubble, as
    // the spine of a tail starts at the centroid of its first.
    expectPoint(c1->head(), centroid(b1->path()));
    EXPECT_FALSE(c1->path().isEmpty());

    auto b3 = BalloonFixture::addBubble(*balloon, Rect(380, -120, 100, 60));
    const auto connections = partsOf<ConnectionTailPart>(*balloon);
    ASSERT_EQ(connections.size(), 2u);
    EXPECT_EQ(connections[1]->bubble(), b3);
    EXPECT_EQ(connections[1]->bubble2(), b2);
    EXPECT_EQ(partsOf<TailPart>(*balloon).size(), 1u) << "plain tails come only from the user";

    // Bubbles win over tails at the same place; the frame covers every part.
    const Point origin = balloon->frameOrigin();
    const Point inBubble = centroid(b1->path());
    // partUnderPoint takes a page point, hence the added origin. The centroid of b1 is a hard
    // case, as the plain tail starts there and the connection from b2 ends there.
    EXPECT_EQ(balloon->partUnderPoint(Point(inBubble.x + origin.x, inBubble.y + origin.y)), b1);
    const Rect frame = balloon->frame();
    for (const auto& part : balloon->parts()) {
        const Rect b = part->boundsOfTransformedFrame();
        // The lower limits are 0 because bounds are relative to the balloon: after each refit its
        // origin is the top left of the parts, even though two bubbles were added at negative
        // heights.
        EXPECT_GE(MinX(b), -0.01f);
        EXPECT_GE(MinY(b), -0.01f);
        EXPECT_LE(MaxX(b), frame.size.width + 0.01f);
        EXPECT_LE(MaxY(b), frame.size.height + 0.01f);
    }
}

TEST(BalloonParts, DeletingBubblesMovesOrDropsTheirTails)
{
    BalloonFixture f;
    auto balloon = f.make(Rect(0, 0, 200, 100));
    auto b1 = std::static_pointer_cast<BubblePart>(balloon->parts()[0]);
    auto plain1 = std::static_pointer_cast<TailPart>(balloon->parts()[1]);
    auto b2 = BalloonFixture::addBubble(*balloon, Rect(220, 0, 100, 60));
    auto b3 = BalloonFixture::addBubble(*balloon, Rect(340, 0, 100, 60));
    // The connections are named by their ends: c21 runs from b2 to b1, c32 from b3 to b2. These
    // shared pointers keep removed parts alive, so the later searches compare against objects that
    // still exist.
    auto c21 = partsOf<ConnectionTailPart>(*balloon)[0];
    auto c32 = partsOf<ConnectionTailPart>(*balloon)[1];
    auto plain2 = std::make_shared<TailPart>(balloon.get(), Rect());
    plain2->setBubble(b2);
    plain2->setHead(Point(260, 140));
    // The second plain tail hangs on b2, the bubble about to go, while plain1 hangs on b1 and must
    // not be touched.
    balloon->addPart(plain2);
    const Point head2 = plain2->head();

    // Tails that start at the deleted bubble move on to the next one, and a connection that ends
    // at it is dropped. So c21 changes from b2-b1 to b3-b1, which keeps the chain whole without
    // c32.
    balloon->deletePart(b2);
    const auto& parts = balloon->parts();
    EXPECT_EQ(std::count(parts.begin(), parts.end(), b2), 0);
    EXPECT_EQ(std::count(parts.begin(), parts.end(), c32), 0) << "its second bubble went";
    ASSERT_EQ(std::count(parts.begin(), parts.end(), c21), 1);
    EXPECT_EQ(c21->bubble(), b3);
    EXPECT_EQ(c21->bubble2(), b1);
    EXPECT_EQ(plain2->bubble(), b3);
    // Heads can be compared in the balloon's coordinates because b2 lies between b1 and b3.
    // Removing it leaves the left and upper edges of the balloon where they were.
    expectPoint(plain2->head(), head2, 0.5f);
    EXPECT_EQ(plain1->bubble(), b1);

    // The last bubble takes its plain tails and its connections with it.
    balloon->deletePart(b3);
    EXPECT_EQ(partsOf<ConnectionTailPart>(*balloon).size(), 0u);
    EXPECT_EQ(partsOf<TailPart>(*balloon), std::vector<std::shared_ptr<TailPart>>{plain1});
    EXPECT_EQ(partsOf<BubblePart>(*balloon), std::vector<std::shared_ptr<BubblePart>>{b1});
}

TEST(BalloonParts, RefusedDeletionsChangeNothing)
{
    BalloonFixture f;
    auto balloon = f.make(Rect(0, 0, 200, 100));
    // Comparing the whole XML also catches a refused deletion that changes a frame or a tail while
    // leaving the number of parts alone.
    const auto before = BalloonFixture::xml(*balloon);
    balloon->deletePart(balloon->parts()[0]);  // the only bubble
    // Index 1 still names the plain tail only because the call before was refused and left the
    // list as it was.
    balloon->deletePart(balloon->parts()[1]);  // the only plain tail
    EXPECT_EQ(BalloonFixture::xml(*balloon), before);
    BalloonFixture::addBubble(*balloon, Rect(220, 0, 100, 60));
    const auto withTwo = BalloonFixture::xml(*balloon);
    // A connection cannot be deleted by itself, since it belongs to its two bubbles. The refused
    // call still returns the balloon.
    EXPECT_EQ(balloon->deletePart(partsOf<ConnectionTailPart>(*balloon)[0]), balloon.get());
    EXPECT_EQ(BalloonFixture::xml(*balloon), withTwo);
}

TEST(BalloonTails, FollowBubblesAndKeepHeadsOnThePage)
{
    BalloonFixture f;
    auto balloon = f.make(Rect(50, 50, 200, 100));
    auto b1 = std::static_pointer_cast<BubblePart>(balloon->parts()[0]);
    auto tail = std::static_pointer_cast<TailPart>(balloon->parts()[1]);
    auto b2 = BalloonFixture::addBubble(*balloon, Rect(220, 0, 100, 60));
    auto connection = partsOf<ConnectionTailPart>(*balloon)[0];

    // Moving a bubble: the tails follow it, the plain tail's head stays on the page.
    const Point origin = balloon->frameOrigin();
    // The head is stored relative to the balloon, so its page position is the head plus the frame
    // origin. Both must be read at the same moment, as a refit changes the two together.
    const Point headOnPage(tail->head().x + origin.x, tail->head().y + origin.y);
    const BezierPath tailBefore = tail->path();
    const BezierPath connectionBefore = connection->path();
    const Rect r = b1->frame();
    // The bubble is pushed out past the balloon's upper left corner, which forces a new frame
    // origin. A move inside the frame would not show whether the head is corrected for that shift.
    b1->setFrame(Rect(r.origin.x - 30, r.origin.y - 20, r.size.width, r.size.height));
    // setFrame changes the part alone; this call tells the balloon to refit its frame around its
    // parts.
    balloon->partDidAdjustFrame(b1.get());
    EXPECT_NE(tail->path().bounds(), tailBefore.bounds());
    EXPECT_NE(connection->path().bounds(), connectionBefore.bounds());
    const Point newOrigin = balloon->frameOrigin();
    // The stored head may have changed, but the head plus the new origin must give the old page
    // point.
    expectPoint(Point(tail->head().x + newOrigin.x, tail->head().y + newOrigin.y), headOnPage);
    expectPoint(cornerPoints(tail->baseLine()).front(), centroid(b1->path()));
    expectPoint(connection->head(), centroid(b1->path()));

    // Dragging the tail drags its head.
    const Point head = tail->head();
    const Point at = tail->frameOrigin();
    // A tail has no frame of its own to set freely: moving its origin by (5, -3) is taken as
    // moving its head by the same amount.
    tail->setFrameOrigin(Point(at.x + 5, at.y - 3));
    expectPoint(tail->head(), Point(head.x + 5, head.y - 3));
    // The tolerance is wider than for the head because the frame encloses an outline that also
    // reaches back to the bubble, so it need not shift by exactly the dragged distance.
    EXPECT_NEAR(tail->frame().origin.x, at.x + 5, 3.0f);

    // A tail without a bubble has no outline.
    TailPart loose(nullptr, Rect());
    loose.setHead(Point(10, 10));
    EXPECT_TRUE(loose.path().isEmpty());
    (void)b2;
}

TEST(BalloonTails, TailResourceOnTheBalloonOrOnOneTail)
{
    BalloonFixture f;
    auto balloon = f.make(Rect(0, 0, 200, 100));
    auto tail = std::static_pointer_cast<TailPart>(balloon->parts()[1]);
    auto second = std::make_shared<TailPart>(balloon.get(), Rect());
    second->setBubble(std::static_pointer_cast<BubblePart>(balloon->parts()[0]));
    second->setHead(Point(180, 110));
    balloon->addPart(second);
    const QStringList tails = [] {
        QStringList uuids;
        for (const auto& record : ResourcesManager::sharedResourcesManager().tails())
            uuids << record->uuid();
        return uuids;
    }();
    ASSERT_GE(tails.size(), 3);
    // The choice is neither the resource in use nor tails[0], which is kept for the last step. If
    // tails[2] is in use, tails[1] is taken; otherwise tails[2]. Both later changes are then real
    // changes, and three resources are enough.
    const QString other = tails[2] == f.style->valueForKey(StyleBalloonTailID).toString() ? tails[1] : tails[2];

    // On the balloon: every tail takes it.
    const float a = area(tail->path()), b = area(second->path());
    balloon->setValueForKey(other, StyleBalloonTailID);
    EXPECT_NE(area(tail->path()), a);
    EXPECT_NE(area(second->path()), b);

    // On one bent tail: only that tail changes, and it straightens.
    BezierPath bent;
    const Point s = cornerPoints(second->baseLine()).front();
    bent.moveToPoint(s);
    // The end point comes first, followed by the two control points. The curve keeps the tail's
    // own start and head, so only the way between them changes.
    bent.curveToPoint(second->head(), Point(s.x + 40, s.y + 60), Point(second->head().x - 10, second->head().y));
    second->setBilbedPath(bent);
    // Without this check the later test for a straightened tail could pass on a tail that was
    // never bent.
    ASSERT_TRUE(second->isBILBed());
    // Both areas are read again, since the balloon's new resource and the bend have changed them
    // since the first reading.
    const float firstNow = area(tail->path());
    const float secondNow = area(second->path());
    second->setValueForKey(tails[0], StyleBalloonTailID);
    EXPECT_FALSE(second->isBILBed());
    EXPECT_NE(area(second->path()), secondNow);
    // Exact equality is meant here: an override on one tail must leave the other's outline
    // untouched, not merely close.
    EXPECT_EQ(area(tail->path()), firstNow);
    // A bubble takes no tail id.
    balloon->parts()[0]->setValueForKey(tails[0], StyleBalloonTailID);
    EXPECT_FALSE(balloon->parts()[0]->hasOverrideForKey(StyleBalloonTailID));
}

TEST(BalloonTails, BentTailFollowsItsBubble)
{
    BalloonFixture f;
    auto balloon = f.make(Rect(0, 0, 200, 160));
    auto bubble = std::static_pointer_cast<BubblePart>(balloon->parts()[0]);
    auto tail = std::static_pointer_cast<TailPart>(balloon->parts()[1]);
    const Point s = centroid(bubble->path());
    const Point h = tail->head();
    // A spine with one bend corner 25 points to the side of the line.
    const Point mid((s.x + h.x) / 2, (s.y + h.y) / 2);
    const float len = std::hypot(h.x - s.x, h.y - s.y);
    // The offset is the line's direction turned by a right angle and scaled to 25. With s = (0, 0)
    // and h = (30, 40) the length is 50 and mid is (15, 20), so side is (15 + 20, 20 - 15) = (35,
    // 5). sideDistance then gives (35 * 40 - 5 * 30) / 50 = 25.
    const Point side(mid.x + 25 * (h.y - s.y) / len, mid.y - 25 * (h.x - s.x) / len);
    BezierPath spine;
    spine.moveToPoint(s);
    spine.lineToPoint(side);
    spine.lineToPoint(h);
    tail->setBilbedPath(spine);
    // The spine has three points, but corners() leaves out its start at the bubble and its end at
    // the head, which leaves the bend.
    ASSERT_EQ(tail->corners().size(), 1u) << "the ends are no bend handles";
    const float bendBefore = sideDistance(tail->corners()[0], s, h);
    EXPECT_NEAR(std::fabs(bendBefore), 25, 0.1f);

    const Rect r = bubble->frame();
    // partDidAdjustFrame is not called on purpose of the check: the balloon's origin stays put, so
    // old and new positions share one coordinate system, and the spine must follow from the
    // bubble's frame alone.
    bubble->setFrame(Rect(r.origin.x + 40, r.origin.y - 10, r.size.width, r.size.height));
    const Point s2 = centroid(bubble->path());
    const BezierPath followed = tail->baseLine();
    const std::vector<Point> corners = cornerPoints(followed);
    ASSERT_EQ(corners.size(), 3u);
    expectPoint(corners.front(), s2, 0.1f);
    expectPoint(corners.back(), tail->head(), 0.1f);
    // The bend is measured against the new line from s2 to the head. The signed distance shows
    // that it kept both its size and its side while the start of the spine moved.
    EXPECT_NEAR(sideDistance(corners[1], s2, tail->head()), bendBefore, 0.1f) << "the bend keeps its shape";
    EXPECT_FALSE(tail->path().isEmpty());
}

TEST(BalloonUndo, AddingAndDeletingPartsUndoneAndRedoneToIdenticalXML)
{
    BalloonFixture f;
    auto balloon = f.make(Rect(10, 10, 200, 100));
    UndoManager& undo = f.document.undo;
    runOnePass();
    // The steps recorded while making the balloon are dropped, so an undo below can reverse
    // nothing but the edit before it.
    undo.removeAllActions();
    std::shared_ptr<BubblePart> second;
    std::shared_ptr<TailPart> extra;
    // The edits run in this order on one balloon, and later ones use what earlier ones stored in
    // second and extra. As every edit is undone and redone before the next, redo has to put back
    // the same objects, or deleting extra would find nothing.
    const std::vector<std::function<void()>> edits{
        [&] { second = BalloonFixture::addBubble(*balloon, Rect(220, -40, 100, 60)); },
        [&] {
            extra = std::make_shared<TailPart>(balloon.get(), Rect());
            extra->setBubble(second);
            extra->setHead(Point(300, 120));
            balloon->addPart(extra);
        },
        // The first bubble goes: its plain tail moves to the second bubble, the connection goes.
        [&] { balloon->deletePart(balloon->parts()[0]); },
        [&] { balloon->deletePart(extra); },
        [&] {
            // Index 0 is a tail by now. The parts were bubble, tail, second bubble, connection and
            // extra; deleting the first bubble removed it and the connection, and extra went in
            // the step before.
            auto tail = std::static_pointer_cast<TailPart>(balloon->parts()[0]);
            const Point at = tail->frameOrigin();
            tail->setFrameOrigin(Point(at.x + 5, at.y - 3));
            balloon->partDidAdjustFrame(tail.get());
        },
    };
    for (size_t i = 0; i < edits.size(); ++i) {
        SCOPED_TRACE(i);
        const QByteArray before = BalloonFixture::xml(*balloon);
        // One edit can record several steps, such as a bubble and its connection. The group makes
        // them a single undo.
        undo.beginUndoGrouping();
        edits[i]();
        undo.endUndoGrouping();
        const QByteArray after = BalloonFixture::xml(*balloon);
        // An edit without effect would make the two comparisons below meaningless, so the test
        // stops at once.
        ASSERT_NE(before, after);
        undo.undo();
        EXPECT_EQ(BalloonFixture::xml(*balloon), before);
        undo.redo();
        EXPECT_EQ(BalloonFixture::xml(*balloon), after);
    }
}

TEST(BalloonCoding, BentTailReadsBackAndDamagedIndexesAreMended)
{
    BalloonFixture f;
    auto balloon = f.make(Rect(10, 10, 200, 140));
    auto tail = std::static_pointer_cast<TailPart>(balloon->parts()[1]);
    BalloonFixture::addBubble(*balloon, Rect(220, -40, 100, 60));
    const Point s = cornerPoints(tail->baseLine()).front();
    BezierPath spine;
    spine.moveToPoint(s);
    // A curved spine is used because its control points must survive the file too, not just its
    // start and head.
    spine.curveToPoint(tail->head(), Point(s.x + 50, s.y), Point(tail->head().x + 30, tail->head().y - 20));
    tail->setBilbedPath(spine);
    balloon->partDidAdjustFrame(tail.get());

    {
        KeyListingCoder keys;
        tail->encodeWithCoder(keys);
        // A tail's place follows from its bubble and head, which are written, so no angle goes
        // into the file.
        EXPECT_FALSE(keys.keys.contains(u"_angle"_s));
        EXPECT_TRUE(keys.keys.contains(u"_head"_s));
        EXPECT_TRUE(keys.keys.contains(u"_bubble"_s));
    }
    const QByteArray written = BalloonFixture::xml(*balloon);
    auto read = BalloonFixture::read(written);
    ASSERT_TRUE(read);
    // Writing the balloon that was read must give the same bytes, which covers every written value
    // without naming it.
    EXPECT_EQ(BalloonFixture::xml(*read), written);
    ASSERT_EQ(read->parts().size(), balloon->parts().size());
    auto readTail = std::dynamic_pointer_cast<TailPart>(read->parts()[1]);
    ASSERT_TRUE(readTail);
    EXPECT_EQ(readTail->bubble(), read->parts()[0]);
    EXPECT_TRUE(readTail->isBILBed());
    EXPECT_TRUE(DWEqualRects(readTail->path().bounds(), tail->path().bounds(), 0.05f));
    auto readConnection = partsOf<ConnectionTailPart>(*read);
    ASSERT_EQ(readConnection.size(), 1u);
    // The parts are in the order bubble, tail, second bubble, connection, so the connection runs
    // from parts()[2] to parts()[0]. The bubbles are found again from numbers in the file.
    EXPECT_EQ(readConnection[0]->bubble(), read->parts()[2]);
    EXPECT_EQ(readConnection[0]->bubble2(), read->parts()[0]);
    EXPECT_TRUE(DWEqualRects(read->frame(), balloon->frame(), 0.05f));

    // Indexes that name no bubble: the plain tail starts at the first bubble, the connection goes.
    QByteArray damaged = written;
    int replaced = 0;
    // The closing bracket belongs to each key, so the first does not also match the second. The
    // two values cover both kinds of bad index: 17 lies past the end, -4 below the start.
    for (const QByteArray& key : {QByteArray("<fy:_bubble>"), QByteArray("<fy:_bubble2>")}) {
        qsizetype at = 0;
        while ((at = damaged.indexOf(key, at)) >= 0) {
            const QByteArray number = "dwa:number=\"";
            const qsizetype value = damaged.indexOf(number, at) + number.size();
            // Only the digits between the quotes are replaced, so the XML stays well formed and
            // the reader meets a bad value, not a broken file. A number such as "0" becomes "17".
            damaged.replace(value, damaged.indexOf('"', value) - value, key.contains('2') ? "-4" : "17");
            ++replaced;
            at = value;
        }
    }
    // One number comes from the plain tail and two from the connection. Fewer would mean that the
    // search missed the written form, and the test would prove nothing.
    ASSERT_GE(replaced, 3) << written.toStdString();
    auto mended = BalloonFixture::read(damaged);
    ASSERT_TRUE(mended);
    EXPECT_EQ(partsOf<ConnectionTailPart>(*mended).size(), 0u);
    auto mendedTail = partsOf<TailPart>(*mended);
    ASSERT_EQ(mendedTail.size(), 1u);
    EXPECT_EQ(mendedTail[0]->bubble(), mended->parts()[0]);
    EXPECT_FALSE(mendedTail[0]->path().isEmpty());
}

TEST(BalloonParts, CopiedTailStartsAtTheFirstBubble)
{
    BalloonFixture f;
    auto balloon = f.make(Rect(0, 0, 200, 100));
    BalloonFixture::addBubble(*balloon, Rect(220, 0, 100, 60));
    auto copy = std::dynamic_pointer_cast<TailPart>(balloon->parts()[1]->copy());
    ASSERT_TRUE(copy);
    // The copy does not keep the original's bubble, which may belong to another balloon than the
    // one it is added to.
    EXPECT_FALSE(copy->bubble());
    EXPECT_TRUE(copy->path().isEmpty()) << "no bubble, no outline";
    copy->setHead(Point(120, 130));
    // Adding the tail gives it the first bubble when it has none, and with a bubble and a head it
    // gains an outline.
    balloon->addPart(copy);
    EXPECT_EQ(copy->bubble(), balloon->parts()[0]);
    EXPECT_FALSE(copy->path().isEmpty());
    EXPECT_EQ(copy->compound(), balloon.get());
}

// ---- What a user sees ----

namespace {

QImage renderBalloon(BalloonFixture& f, Balloon& balloon, QSize size)
{
    // At scale 1 a page point is one pixel, so the tests can look up pixels by page coordinates.
    f.comic.viewSettings()->setScale(1);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    PaintingState::setDrawingToScreen(painter, false);
    {
        // Drawing happens under the sheet's draw lock, and the inner scope releases it as soon as
        // the balloon is drawn.
        std::lock_guard lock(f.sheet->drawLock());
        balloon.draw(painter);
    }
    // The state was registered for this painter, so it is dropped while the painter still exists.
    PaintingState::forget(painter);
    painter.end();
    return image;
}

bool isDark(QRgb p)
{
    // All three channels must be low, which tells black ink from the fills used here. The yellow
    // fill is about (255, 255, 153) and a pixel half covered by black is near 127, so neither
    // counts as dark.
    return qRed(p) < 110 && qGreen(p) < 110 && qBlue(p) < 110;
}

}

TEST(BalloonPixels, EachBubbleWithATailIsOneOutlineWithTextOnTop)
{
    BalloonFixture f;
    f.style->setBoolValue(true, StyleStrokeEnabled);
    f.style->setFloatValue(2, StyleStrokeWidth);
    // Smart shapes with points and spikes need their counts.
    f.style->setIntValue(8, StyleShapePointCount);
    f.style->setFloatValue(30, StyleShapePointOffset);
    f.style->setValueForKey(QVariant::fromValue(Color::colorWithCalibratedRed(1, 1, 0.6f, 1)), StyleFillColor);
    const auto bubbles = ResourcesManager::sharedResourcesManager().bubbles();
    ASSERT_GE(bubbles.size(), 20u);
    int checked = 0;
    for (const auto& record : bubbles) {
        SCOPED_TRACE(record->uuid().toStdString());
        // The shape is set before the balloon is made, so its first layout already uses this
        // bubble.
        f.style->setValueForKey(record->uuid(), StyleShapeID);
        auto balloon = f.make(Rect(40, 20, 240, 200));
        auto bubble = std::static_pointer_cast<BubblePart>(balloon->parts()[0]);
        auto tail = std::static_pointer_cast<TailPart>(balloon->parts()[1]);
        // Without text, any dark pixel must come from a stroke.
        bubble->setText(AttributedString(u""_s));
        const Point origin = balloon->frameOrigin();
        const QImage image = renderBalloon(f, *balloon, QSize(340, 280));

        // The union is one outline: where the spine leaves the bubble's own outline, inside the
        // tail, there is fill, no stroke of the bubble.
        QPainterPath body = bubble->transformedPath().toQPainterPath();

        const BezierPath spine = tail->baseLine();
        const Point s = cornerPoints(spine).front();
        const Point h = tail->head();
        if (!body.contains(QPointF(s.x, s.y)))
            continue;  // a body whose centroid lies outside it (split artwork): no single crossing
        // Walks from the centroid towards the head in steps of 1/500 of the way until the point
        // leaves the bubble. Then t is the fraction at which a separate bubble outline would cross
        // the tail.
        float t = 0;
        while (t < 1 && body.contains(QPointF(s.x + t * (h.x - s.x), s.y + t * (h.y - s.y))))
            t += 0.002f;
        // The limit also keeps the samples below away from the tip, where the tail's own stroke is
        // expected: they end at t + 0.02, so before 0.87.
        ASSERT_LT(t, 0.85f) << "the head lies outside the body";
        int dark = 0;
        // Samples a short stretch on both sides of the crossing. On a spine of 150 pixels it
        // reaches 3 pixels each way in steps of 0.3, so a stroke 2 pixels wide could not slip
        // through.
        for (float dt = -0.02f; dt <= 0.02f; dt += 0.002f) {
            const float u = t + dt;
            const int x = int(std::lround(s.x + u * (h.x - s.x) + origin.x));
            const int y = int(std::lround(s.y + u * (h.y - s.y) + origin.y));
            if (isDark(image.pixel(x, y)))
                ++dark;
        }
        EXPECT_EQ(dark, 0) << "a seam between bubble and tail";
        // The head itself is outlined: dark pixels near it.
        int nearHead = 0;
        // A square of 7 by 7 pixels allows for the stroke lying beside the exact head point.
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                nearHead += isDark(image.pixel(int(h.x + origin.x) + dx, int(h.y + origin.y) + dy)) ? 1 : 0;
        EXPECT_GT(nearHead, 0);
        ++checked;
        f.sheet->deleteElement(balloon.get());
        f.comic.deleteElement(balloon.get());
    }
    // Shapes skipped above do not count, so this keeps the test from passing with hardly any shape
    // checked.
    EXPECT_GE(checked, 15);

    // Text on top of the fill: dark pixels inside the bubble only with text.
    f.style->setValueForKey(ResourcesManager::sharedResourcesManager().defaultResourceOfType(kResourceTypeBubble),
                            StyleShapeID);
    // With the stroke off, text is the one thing left that can draw dark pixels.
    f.style->setBoolValue(false, StyleStrokeEnabled);
    auto balloon = f.make(Rect(40, 20, 240, 200));
    auto bubble = std::static_pointer_cast<BubblePart>(balloon->parts()[0]);
    auto countDark = [&](const QImage& image) {
        // The offset (40, 20) is where the balloon was made and turns the bubble's frame into
        // image pixels. The inset leaves 60 pixels free at the left and right and 30 above and
        // below, which keeps the count to the middle of the bubble.
        const Rect r = OffsetRect(InsetRect(bubble->frame(), 60, 30), 40, 20);
        int n = 0;
        for (int y = int(MinY(r)); y < int(MaxY(r)); ++y)
            for (int x = int(MinX(r)); x < int(MaxX(r)); ++x)
                n += isDark(image.pixel(x, y)) ? 1 : 0;
        return n;
    };
    bubble->setText(AttributedString(u""_s));
    // The empty bubble is the control: zero here means that the dark pixels counted next belong to
    // the text.
    EXPECT_EQ(countDark(renderBalloon(f, *balloon, QSize(340, 280))), 0);
    bubble->setText(balloon->_styleText(AttributedString(u"HELLO"_s)));
    EXPECT_GT(countDark(renderBalloon(f, *balloon, QSize(340, 280))), 20);
    f.sheet->deleteElement(balloon.get());
}

TEST(BalloonUndo, SeededEditingSessionUndoneAndRedoneToIdenticalXML)
{
    BalloonFixture f;
    auto balloon = f.make(Rect(60, 80, 200, 110));
    UndoManager& undo = f.document.undo;
    runOnePass();
    undo.removeAllActions();
    const QStringList tailIDs = [] {
        QStringList uuids;
        for (const auto& record : ResourcesManager::sharedResourcesManager().tails())
            uuids << record->uuid();
        return uuids;
    }();
    // The fixed seed gives the same sequence in every run, so a failing step can be repeated.
    QRandomGenerator random(26);
    auto any = [&](int n) { return int(random.bounded(n)); };
    // Holds the XML after each edit that changed something, with the starting state first. One
    // undo group must lie between two neighbours, which is what lets the loops at the end walk the
    // list.
    std::vector<QByteArray> states{BalloonFixture::xml(*balloon)};
    for (int step = 0; step < 40; ++step) {
        SCOPED_TRACE(step);
        // Counted before the group opens, so a higher count afterwards means that this step left
        // something to undo.
        const int groups = undo.undoCount();
        undo.beginUndoGrouping();
        const std::vector<std::shared_ptr<BubblePart>> bubbles = balloon->bubbles();
        const std::vector<std::shared_ptr<TailPart>> tails = partsOf<TailPart>(*balloon);
        // Six equally likely edits: add a bubble, add a tail, delete a part, move a part, bend a
        // tail, and, for the value 5, change the tail resource.
        switch (any(6)) {
        case 0:
            BalloonFixture::addBubble(*balloon, Rect(float(any(300)) - 100, float(any(200)) - 100, 80, 50));
            break;
        case 1: {
            auto tail = std::make_shared<TailPart>(balloon.get(), Rect());
            tail->setBubble(bubbles[size_t(any(int(bubbles.size())))]);
            tail->setHead(Point(float(any(300)), float(any(200)) + 120));
            balloon->addPart(tail);
            break;
        }
        case 2:
            // Any part may be picked, including ones the balloon refuses to delete; the checks
            // after the switch handle that outcome.
            balloon->deletePart(balloon->parts()[size_t(any(int(balloon->parts().size())))]);
            break;
        case 3: {
            const auto& part = balloon->parts()[size_t(any(int(balloon->parts().size())))];
            const Point at = part->frameOrigin();
            // The random shift runs from -20 to 19 in each direction, so parts also cross the
            // balloon's edges and make it refit.
            part->setFrameOrigin(Point(at.x + float(any(40)) - 20, at.y + float(any(40)) - 20));
            balloon->partDidAdjustFrame(part.get());
            break;
        }
        case 4: {
            // There must be a plain tail to pick from, which the rule against deleting the only
            // one supports.
            auto tail = tails[size_t(any(int(tails.size())))];
            const std::vector<Point> ends = cornerPoints(tail->baseLine());
            BezierPath spine;
            spine.moveToPoint(ends.front());
            spine.curveToPoint(ends.back(), Point(ends.front().x + 30, ends.front().y + 10),
                               Point(ends.back().x - 20, ends.back().y - 30));
            tail->setBilbedPath(spine);
            balloon->partDidAdjustFrame(tail.get());
            break;
        }
        default:
            balloon->setValueForKey(tailIDs[any(int(tailIDs.size()))], StyleBalloonTailID);
            break;
        }
        undo.endUndoGrouping();
        runOnePass();
        const QByteArray now = BalloonFixture::xml(*balloon);
        // A changed state must have left a new undo group. If nothing changed but a group was
        // recorded, it is undone at once, or it would sit between two stored states and put the
        // final walk out of step.
        if (now != states.back()) {
            ASSERT_GT(undo.undoCount(), groups) << "a change without its undo";
            states.push_back(now);
        } else if (undo.undoCount() > groups) {
            undo.undo();  // a refused edit: its group changes nothing
            ASSERT_EQ(BalloonFixture::xml(*balloon), states.back());
        }
    }
    // At least 20 of the 40 steps must have changed the balloon, or the walk would be too short to
    // say much.
    ASSERT_GT(states.size(), 20u);
    // Each undo must land exactly on the state before it. The loop stops at 1 because states[0],
    // the starting state, has no group of its own.
    for (size_t i = states.size() - 1; i > 0; --i) {
        undo.undo();
        ASSERT_EQ(BalloonFixture::xml(*balloon), states[i - 1]) << "undo to state " << i - 1;
    }
    for (size_t i = 1; i < states.size(); ++i) {
        undo.redo();
        ASSERT_EQ(BalloonFixture::xml(*balloon), states[i]) << "redo to state " << i;
    }
}

TEST(BalloonPixels, ReadBackDrawsTheSame)
{
    BalloonFixture f;
    f.style->setBoolValue(true, StyleStrokeEnabled);
    f.style->setFloatValue(2, StyleStrokeWidth);
    f.style->setValueForKey(QVariant::fromValue(Color::colorWithCalibratedRed(1, 1, 0.6f, 1)), StyleFillColor);
    auto balloon = f.make(Rect(30, 60, 180, 110));
    // The second bubble brings a connection, so the comparison covers a bent tail and a connection
    // together.
    BalloonFixture::addBubble(*balloon, Rect(170, -50, 110, 60));
    auto tail = std::static_pointer_cast<TailPart>(balloon->parts()[1]);
    const std::vector<Point> ends = cornerPoints(tail->baseLine());
    BezierPath spine;
    spine.moveToPoint(ends.front());
    spine.curveToPoint(ends.back(), Point(ends.front().x + 60, ends.front().y + 20),
                       Point(ends.back().x + 40, ends.back().y - 30));
    tail->setBilbedPath(spine);
    balloon->partDidAdjustFrame(tail.get());
    const QImage drawn = renderBalloon(f, *balloon, QSize(340, 260));

    auto read = BalloonFixture::read(BalloonFixture::xml(*balloon));
    ASSERT_TRUE(read);
    // The balloon that was read joins the sheet before it is drawn. The first balloon does not
    // show in the new image, as renderBalloon draws just the one it is given.
    f.sheet->addElement(read);
    const QImage again = renderBalloon(f, *read, QSize(340, 260));
    int differing = 0, inked = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const QRgb p = drawn.pixel(x, y), q = again.pixel(x, y);
            inked += p != qRgb(255, 255, 255) ? 1 : 0;
            // A pixel differs when any channel is off by more than 8, which lets rounding of
            // coordinates in the file pass. Up to 5 such pixels are accepted.
            differing += (std::abs(qRed(p) - qRed(q)) > 8 || std::abs(qGreen(p) - qGreen(q)) > 8
                          || std::abs(qBlue(p) - qBlue(q)) > 8)
                             ? 1
                             : 0;
        }
    // Two blank images would match perfectly, so a good part of the image must be other than
    // white.
    EXPECT_GT(inked, 5000);
    EXPECT_LE(differing, 5);
    f.sheet->deleteElement(read.get());
}
