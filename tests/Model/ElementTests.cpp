/*
 * Exercises an element on a real comic and sheet, checking what it derives from its frame, angle,
 * style and bend: bounds, outline, caches, redraw rectangle and the notices that go with them.
 * Every test builds its own SheetFixture, so elements, styles, undo and selection start fresh,
 * while the rendering cache and the editor factories are reached through statics and must be left
 * as they were found. Tests that count notices or watch caches first run one pass, so that work
 * left over from the set-up is not mistaken for an effect of the step under test. Observers live
 * on the stack and are removed before they go out of scope. Expected rectangles follow from the
 * numbers in makeElementStyle, so changing a default there moves results here.
 */
#include "Model/Element.h"

#include "ElementTestSupport.h"
#include "Model/EditorServices.h"
#include "Model/ViewSettings.h"

#include "Foundation/Object+DWAdditions.h"
#include "Platform/Coding/KeyedArchiver.h"
#include "Platform/Coding/KeyedUnarchiver.h"
#include "Platform/Core/Log.h"
#include "Platform/Geometry/AffineTransform.h"
#include "Styles/ThreeDPathRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// Compares the four components one by one with an absolute tolerance. A NaN makes its comparison
// false, so a rectangle with a broken component fails instead of slipping through.
bool rectNear(const Rect& a, const Rect& b, float tolerance = 0.01f)
{
    return std::fabs(a.origin.x - b.origin.x) <= tolerance && std::fabs(a.origin.y - b.origin.y) <= tolerance
           && std::fabs(a.size.width - b.size.width) <= tolerance
           && std::fabs(a.size.height - b.size.height) <= tolerance;
}

// Stays an open stream expression, so a caller can add its own text after it. On a failure the
// arguments are evaluated a second time for the message, so they must not have side effects.
#define EXPECT_RECT_NEAR(a, b) \
    EXPECT_TRUE(rectNear((a), (b))) << StringFromRect(a).toStdString() << " vs " << StringFromRect(b).toStdString()

}

// The property list is compared in order as well as in content, so adding, removing or moving an
// observed property on Element shows up here and has to be a deliberate choice.
TEST(Element, ObservationSetUp)
{
    // Undo and the canvas follow what a user changes, not derived and per-render values.
    EXPECT_EQ(observableProperties(Element::staticMetaObject),
              (QStringList{u"wantsPopOut"_s, u"wantsClipping"_s, u"bilbedPath"_s, u"initialized"_s,
                           u"maintainAspectRatio"_s, u"label"_s, u"threeDRenderer"_s, u"locked"_s, u"editor"_s,
                           u"context"_s, u"angle"_s}));
    // These keys are computed or belong to one rendering. Observing them would record undo steps
    // or redraws for values that no user set.
    for (const QString& key : {u"smartShapeHasVarieties"_s, u"cachedZoomLevel"_s, u"typeName"_s, u"isPanel"_s,
                               u"panelizable"_s, u"width"_s, u"cachedRepresentation"_s})
        EXPECT_FALSE(Element::shouldObserve(key)) << key.toStdString();

    SheetFixture f;
    auto element = f.makeElement(Rect(0, 0, 100, 50));
    // Width is announced through the frame. If it also announced itself automatically, one
    // setWidth would be heard twice, which the counts below would catch.
    EXPECT_FALSE(element->automaticallyNotifiesObserversForKey(u"width"_s));
    EXPECT_TRUE(element->automaticallyNotifiesObserversForKey(u"angle"_s));

    // Width and height are heard once, through the frame; the shape id through its style key.
    ChangeRecorder recorder;
    for (const QString& key : {u"width"_s, u"height"_s, u"userCenterY"_s, u"frame"_s, u"shapeID"_s})
        element->addObserver(&recorder, key);
    // Only the width is set, yet height, frame and userCenterY must each be heard exactly once,
    // because all of them are derived from the one frame that changed.
    element->setWidth(120);
    EXPECT_EQ(recorder.count(u"width"_s), 1);
    EXPECT_EQ(recorder.count(u"height"_s), 1);
    EXPECT_EQ(recorder.count(u"frame"_s), 1);
    EXPECT_EQ(recorder.count(u"userCenterY"_s), 1);
    element->setShapeID(u"smartShape1"_s);
    EXPECT_EQ(recorder.count(u"shapeID"_s), 1);
    // The recorder is declared after the element and is destroyed first, so it has to be taken off
    // while both still exist.
    for (const QString& key : {u"width"_s, u"height"_s, u"userCenterY"_s, u"frame"_s, u"shapeID"_s})
        element->removeObserver(&recorder, key);
}

// With the lock on, the other side is scaled by new over old: 100 x 50 set to width 200 gives a
// factor of 2 and height 100; set to height 25 it gives a factor of 0.5 and width 50.
TEST(Element, AspectLockTable)
{
    struct Case
    {
        bool locked;
        Size start;
        // Chooses which setter receives the value: setWidth when true, setHeight when false.
        bool setWidth;
        float value;
        Size expected;
    };
    const Case cases[] = {
        {true, Size(100, 50), true, 200, Size(200, 100)},
        {true, Size(100, 50), false, 25, Size(50, 25)},
        {false, Size(100, 50), true, 200, Size(200, 50)},
        {false, Size(100, 50), false, 25, Size(100, 25)},
        // An empty axis is never divided by: the other side stays as it was, nothing is NaN.
        {true, Size(0, 50), true, 80, Size(80, 50)},
        {true, Size(100, 0), false, 40, Size(100, 40)},
        {true, Size(0, 0), true, 10, Size(10, 0)},
    };
    SheetFixture f;
    for (const Case& c : cases) {
        // Each case needs a new element, since the start size and the lock are state that a
        // previous case would have changed. The origin is away from zero so that a resize that
        // also moved the frame would be noticed.
        auto element = f.makeElement(Rect(Point(10, 20), c.start));
        element->setMaintainAspectRatio(c.locked);
        if (c.setWidth)
            element->setWidth(c.value);
        else
            element->setHeight(c.value);
        EXPECT_EQ(element->frame(), Rect(Point(10, 20), c.expected))
            << StringFromRect(element->frame()).toStdString();
        EXPECT_TRUE(std::isfinite(element->width()) && std::isfinite(element->height()));
    }
}

// The user's y runs upwards from the bottom of the 792-high sheet and is taken at the centre of
// the element: 792 - (100 + 25) = 667. Setting it to 600 puts the top edge at 792 - 600 - 25 =
// 167.
TEST(Element, UserCentreOnTheSheet)
{
    SheetFixture f;
    auto element = f.makeElement(Rect(30, 100, 60, 50));
    EXPECT_FLOAT_EQ(element->userCenterY(), 667);
    EXPECT_FLOAT_EQ(element->userCenterX(), 60);
    element->setUserCenterY(600);
    EXPECT_FLOAT_EQ(element->frame().origin.y, 167);
    // Setting the first value again must give back the exact starting frame, so getter and setter
    // are true inverses.
    element->setUserCenterY(667);
    EXPECT_EQ(element->frame(), Rect(30, 100, 60, 50));

    // A sheet lying left of x = 0 (one page) measures x from its own origin.
    f.sheet->setFrame(Rect(-612, 0, 612, 792));
    // The centre lands at -612 + 100 = -512 and the left edge half a width further left, at -542.
    // Reading it back subtracts the sheet's origin again and gives 100.
    element->setUserCenterX(100);
    EXPECT_FLOAT_EQ(element->frame().origin.x, -612 + 100 - 30);
    EXPECT_FLOAT_EQ(element->userCenterX(), 100);
}

// The turn is about the frame's centre, here (50, 25). At 90 degrees the 100 x 50 frame covers 50
// x 100, so its origin becomes (50 - 25, 25 - 50) = (25, -25).
TEST(Element, RotatedBoundsAndConversion)
{
    SheetFixture f;
    auto element = f.makeElement(Rect(0, 0, 100, 50));
    EXPECT_EQ(element->boundsOfRotatedFrame(), Rect(0, 0, 100, 50));
    element->setAngle(90);
    EXPECT_RECT_NEAR(element->boundsOfRotatedFrame(), Rect(25, -25, 50, 100));
    EXPECT_RECT_NEAR(element->boundsOfTransformedFrame(), Rect(25, -25, 50, 100));

    // Turned 90 degrees, the frame's top edge stands on its left.
    EXPECT_TRUE(element->containsPoint(Point(50, -20)));
    // The point (90, 5) lies in the unturned frame but outside the turned one, which spans x from
    // 25 to 75. A hit test that ignored the angle would accept it.
    EXPECT_FALSE(element->containsPoint(Point(90, 25 - 20)));
    // The right side stands at x = 75, so the point is 5 away: inside a tolerance of 6, outside
    // one of 2.
    EXPECT_TRUE(element->containsPoint(Point(80, 25), 6));   // within the tolerance of the side
    EXPECT_FALSE(element->containsPoint(Point(80, 25), 2));
    // Turns a sheet point back into the unturned frame. The point is 45 above the centre, so it
    // lands 45 to one side of it at y = 25, well inside the frame.
    const Point inFrame = element->convertPoint(Point(50, -20));
    EXPECT_TRUE(PointInRect(inFrame, element->frame()));
}

// The growth follows from the fixture's style. A reflection adds its offset and half the height
// below: 100 + 3 + 50 = 153. A stroke of width 4 adds 2 on each side. A shadow reaches 6 + 4 to
// the right and 8 + 4 down; its left and top edges, at 6 - 4 and 8 - 4, stay inside the frame, so
// the origin does not move.
TEST(Element, GrownBoundsTable)
{
    // Each style fragment on its own, on a 100 x 100 frame at (0, 0), unturned.
    struct Case
    {
        const char* name;
        QString key;
        Rect expected;
    };
    const Case cases[] = {
        {"none", QString(), Rect(0, 0, 100, 100)},
        {"reflection", StyleReflectionEnabled, Rect(0, 0, 100, 153)},
        {"stroke", StyleStrokeEnabled, Rect(-2, -2, 104, 104)},
        {"shadow", StyleShadowEnabled, Rect(0, 0, 110, 112)},
    };
    SheetFixture f;
    // Bounds grow only for fragments that are both named in the list and enabled in the style.
    // Passing all of them leaves the enabled key of each case as the one difference.
    const QStringList all{StyleFragmentShadow, StyleFragmentStroke, StyleFragmentReflection, StyleFragmentThreeD};
    for (const Case& c : cases) {
        auto element = f.makeElement(Rect(0, 0, 100, 100));
        // The first row has a null key and switches nothing on, which checks that listed but
        // disabled fragments add nothing.
        if (!c.key.isNull())
            element->setBoolValue(true, c.key);
        EXPECT_RECT_NEAR(element->boundsOfUntransformedFrameWithStyles(all), c.expected);
        EXPECT_RECT_NEAR(element->boundsOfTransformedFrameWithStyles(all), c.expected);
        // A fragment that is not listed does not grow anything.
        EXPECT_EQ(element->boundsOfTransformedFrameWithStyles({}), Rect(0, 0, 100, 100)) << c.name;
    }

    // 3-D: the extrusion lies down and to the right of the outline.
    auto solid = f.makeElement(Rect(0, 0, 100, 100));
    // The fixture's style switches 3-D off and sets no offsets or depth, so the element supplies
    // them. The check is a lower bound of 5 beyond the frame, not an exact size.
    solid->setBoolValue(true, StyleThreeDEnabled);
    solid->setFloatValue(20, StyleThreeDXOffset);
    solid->setFloatValue(20, StyleThreeDYOffset);
    solid->setFloatValue(0.5f, StyleThreeDDepth);
    const Rect grown = solid->boundsOfTransformedFrameWithStyles(all);
    EXPECT_GT(MaxX(grown), 105);
    EXPECT_GT(MaxY(grown), 105);

    // The redraw rectangle follows the style once initialised (the shadow grows it once with
    // the fragments and once more for the redraw), and not in a template.
    auto shadowed = f.makeElement(Rect(0, 0, 100, 100));
    // Across, the two rounds of growth give 100 + 10 + 10 = 120; down, 100 + 12 + 12 = 124.
    shadowed->setBoolValue(true, StyleShadowEnabled);
    EXPECT_RECT_NEAR(shadowed->redrawRect(), Rect(0, 0, 120, 124));
    // With the comic marked as a theme, the new frame must leave the old rectangle standing.
    // Working it out again would have given (10, 10, 70, 74).
    f.comic.setIsTheme(true);
    shadowed->setFrame(Rect(10, 10, 50, 50));
    EXPECT_RECT_NEAR(shadowed->redrawRect(), Rect(0, 0, 120, 124));
}

TEST(Element, ShadowFollowsTheSheetNotTheContainer)
{
    // On the sheet, a turned element's shadow still falls along the sheet's axes: its rotated
    // bounds grow by exactly the offset and blur (6 + 4 across, 8 + 4 down).
    SheetFixture f;
    auto straight = f.makeElement(Rect(100, 100, 100, 100));
    straight->setBoolValue(true, StyleShadowEnabled);
    straight->setAngle(30);
    EXPECT_FLOAT_EQ(straight->globalAngle(), 30);
    const Rect rotated = straight->boundsOfRotatedFrame();
    // The already rotated bounds are passed in, so the growth measured here is the shadow's alone.
    // The origin stays put because blur 4 is less than either offset.
    const Rect grown = straight->_expandRedrawRectForShadow(rotated, true);
    EXPECT_RECT_NEAR(grown, Rect(rotated.origin, Size(rotated.size.width + 10, rotated.size.height + 12)));

    // Inside a turned container the shadow is worked out against the container's turn.
    auto container = makeModelObject<ElementContext>(Rect(0, 0, 300, 300), f.sheet.get(), f.style);
    f.sheet->addElement(container);
    // The opposite turns cancel: the inner element's global angle is 30 - 30 = 0, although its
    // angle within the container is still 30.
    container->setAngle(-30);
    auto inner = makeModelObject<Element>(Rect(100, 100, 100, 100), container.get(), f.style);
    container->addElement(inner);
    inner->setAngle(30);
    inner->setBoolValue(true, StyleShadowEnabled);
    EXPECT_FLOAT_EQ(inner->globalAngle(), 0);
    EXPECT_FLOAT_EQ(container->globalAngle(), -30);   // the sheet's own angle is not added
    const Rect innerRotated = inner->boundsOfRotatedFrame();
    // Turned by 30 degrees, the offset (6, 8) becomes about (9.2, 3.9), and 9.2 plus the blur of 4
    // is more than the 10 it takes on the sheet. Turned the wrong way, the part across would be
    // about 1.2 and the check would fail.
    EXPECT_GT(inner->_expandRedrawRectForShadow(innerRotated, true).size.width, innerRotated.size.width + 10);
}

// A bend overrides the shape's outline without erasing its id. That is why the id can be compared
// when a shape is set: an equal one leaves the bend alone, a different one clears it.
TEST(Element, NewShapeDropsTheBend)
{
    SheetFixture f;
    auto element = f.makeElement(Rect(0, 0, 100, 100));
    element->setShapeID(u"smartShape1"_s);
    BezierPath bent;
    bent.moveToPoint(Point(0, 0));
    bent.lineToPoint(Point(100, 0));
    bent.lineToPoint(Point(50, 100));
    bent.closePath();
    element->setBilbedPath(bent);
    // The rest of the test means nothing unless the bend was taken, so it stops here if it was
    // not.
    ASSERT_TRUE(element->isBILBed());
    EXPECT_FALSE(element->hasSmartShape());

    element->setShapeID(u"smartShape1"_s);       // the same shape keeps the bend
    EXPECT_TRUE(element->isBILBed());
    // Set through the style key instead of setShapeID, so the bend must go whichever of the two
    // ways the shape changes.
    element->setValueForKey(u"smartShape2"_s, StyleShapeID);  // a new one drops it
    EXPECT_FALSE(element->isBILBed());
    EXPECT_TRUE(element->hasSmartShape());
    EXPECT_EQ(element->shapeID(), u"smartShape2"_s);
    EXPECT_EQ(element->shapeType(), u"shape"_s);
    EXPECT_TRUE(element->secondaryShapeID().isNull());
    EXPECT_FALSE(element->hasSecondaryShape());
}

// The outline falls back in order: a bend if there is one, otherwise the smart shape fitted to the
// frame, otherwise the plain frame. This test covers the last two.
TEST(Element, OutlineFromBendShapeOrFrame)
{
    SheetFixture f;
    auto element = f.makeElement(Rect(10, 20, 100, 50));
    // No shape: the frame.
    EXPECT_EQ(element->_outlinePath().bounds(), Rect(10, 20, 100, 50));
    // A smart shape (an oval) in the frame.
    element->setShapeID(u"smartShape1"_s);
    const BezierPath oval = element->_outlinePath();
    // The bounds of a curve are allowed half a unit of error, where the plain frame above has to
    // match exactly.
    EXPECT_TRUE(rectNear(oval.bounds(), Rect(10, 20, 100, 50), 0.5f));
    // The point is 2 in from the frame's corner, inside the rectangle but outside the oval, so a
    // fallback to the frame would be caught even though both have the same bounds.
    EXPECT_FALSE(oval.containsPoint(Point(12, 22)));
    // Moved, the outline follows without being made again.
    element->setFrameOrigin(Point(110, 20));
    EXPECT_TRUE(rectNear(element->_outlinePath().bounds(), Rect(110, 20, 100, 50), 0.5f));

    // Varieties (a star) are made anew on each use; others are cached.
    element->setShapeID(u"smartShape15"_s);
    EXPECT_TRUE(element->smartShapeHasVarieties());
    element->setShapeID(u"smartShape1"_s);
    EXPECT_FALSE(element->smartShapeHasVarieties());
    // One element runs through all of these ids in turn after answering false for shape 1, so the
    // answer must follow the current id and not be remembered from an earlier one.
    for (int type : {4, 15, 16, 20, 21, 22, 23}) {
        element->setShapeID(u"smartShape%1"_s.arg(type));
        EXPECT_TRUE(element->smartShapeHasVarieties()) << type;
    }
}

// The 50 x 50 bend is scaled by 2 on both axes to fill the 100 x 100 frame, but only in the
// outline that is returned. Writing the fitted path back would announce a change and add an undo
// step merely because something was drawn.
TEST(Element, BentOutlineIsFittedWithoutWritingBack)
{
    SheetFixture f;
    auto element = f.makeElement(Rect(0, 0, 100, 100));
    BezierPath bent;
    bent.moveToPoint(Point(0, 0));
    bent.lineToPoint(Point(50, 0));
    bent.lineToPoint(Point(25, 50));
    bent.closePath();
    element->setBilbedPath(bent);
    // Lets the work caused by setting the bend finish and empties the undo stack before anyone
    // listens, so whatever is heard later comes from asking for the outline.
    runOnePass();
    f.document.undo.removeAllActions();

    ChangeRecorder recorder;
    element->addObserver(&recorder, u"bilbedPath"_s);
    element->addObserver(&recorder, u"thumbnail"_s);
    const BezierPath outline = element->_outlinePath();
    // A second pass gives deferred notices the chance to arrive; without it the empty recorder
    // below would prove less.
    runOnePass();
    EXPECT_TRUE(rectNear(outline.bounds(), Rect(0, 0, 100, 100), 0.01f));
    // Derived state: the stored bend is untouched, nobody hears anything.
    EXPECT_TRUE(element->bilbedPath().hasSameElements(bent));
    EXPECT_TRUE(recorder.notices.empty());

    // A bent line has no height: that axis is moved, never divided by zero.
    BezierPath flat;
    flat.moveToPoint(Point(0, 5));
    flat.lineToPoint(Point(40, 5));
    element->setBilbedPath(flat);
    const Rect bounds = element->_outlinePath().bounds();
    EXPECT_TRUE(std::isfinite(bounds.size.width) && std::isfinite(bounds.origin.y));
    // The line is 40 wide and is stretched by 2.5 to the frame's 100. Its height of 0 gives no
    // factor, so only its position changes on that axis.
    EXPECT_FLOAT_EQ(bounds.size.width, 100);
    element->removeObserver(&recorder, u"bilbedPath"_s);
    element->removeObserver(&recorder, u"thumbnail"_s);
}

// Corners come from whatever outline is in force, so the same calls are repeated for the plain
// frame, a rectangle with a doubled point and a triangle.
TEST(Element, CornersAndStrokedOutline)
{
    SheetFixture f;
    auto element = f.makeElement(Rect(0, 0, 100, 50));
    EXPECT_EQ(element->corners().size(), 4u);
    EXPECT_TRUE(element->bilbCornersCanBeRemoved());
    EXPECT_TRUE(element->bilbCornersCanBeAddedOrRemoved());
    EXPECT_EQ(element->cornersList().size(), 4);

    // A closed outline whose corner list repeats its first point.
    BezierPath repeated;
    repeated.moveToPoint(Point(0, 0));
    repeated.lineToPoint(Point(100, 0));
    repeated.lineToPoint(Point(100, 50));
    repeated.lineToPoint(Point(0, 50));
    repeated.lineToPoint(Point(0, 0));
    repeated.closePath();
    element->setBilbedPath(repeated);
    // Five points were drawn, but the last lies on the first, so four corners are counted.
    // Counting it twice would show two handles on one spot.
    EXPECT_EQ(element->corners().size(), 4u);
    BezierPath triangle;
    triangle.moveToPoint(Point(0, 0));
    triangle.lineToPoint(Point(100, 0));
    triangle.lineToPoint(Point(0, 50));
    triangle.closePath();
    element->setBilbedPath(triangle);
    // A triangle is the smallest closed outline with an area, so none of its three corners may be
    // taken away.
    EXPECT_FALSE(element->bilbCornersCanBeRemoved());

    // An empty path clears the bend, so the stroke below runs along the plain frame again.
    element->setBilbedPath(BezierPath());
    element->setBoolValue(true, StyleStrokeEnabled);
    element->setIntValue(1, StyleStrokeJoinStyle);
    element->setIntValue(2, StyleStrokeCapStyle);
    // The returned path carries the stroke's settings with it: width 4 comes from the fixture's
    // style, while join 1 reads as round and cap 2 as square.
    const BezierPath stroked = element->_strokedOutlinePath();
    EXPECT_FLOAT_EQ(stroked.lineWidth(), 4);
    EXPECT_EQ(stroked.lineJoinStyle(), LineJoinStyle::Round);
    EXPECT_EQ(stroked.lineCapStyle(), LineCapStyle::Square);
    // A dash id without a dash resource leaves the line solid.
    element->setValueForKey(u"no such dash"_s, StyleStrokeDashID);
    EXPECT_TRUE(element->_strokedOutlinePath().lineDash().empty());
}

// The transform applies to the unturned frame, origin included. Scaling by 2 takes (10, 20, 100,
// 50) to (20, 40, 200, 100), not just to a larger size at the same place.
TEST(Element, TransformElementKeepsTheAngle)
{
    SheetFixture f;
    auto element = f.makeElement(Rect(0, 0, 100, 50));
    element->transformElement(AffineTransform::translation(10, 20));
    EXPECT_EQ(element->frame(), Rect(10, 20, 100, 50));
    element->transformElement(AffineTransform::scaling(2, 2));
    EXPECT_RECT_NEAR(element->frame(), Rect(20, 40, 200, 100));
    element->setAngle(90);
    // Had the transform worked on the rotated bounds, width and height would come back exchanged
    // at 90 degrees. The frame keeps 200 x 100 and only its origin moves.
    element->transformElement(AffineTransform::translation(-20, -40));
    EXPECT_RECT_NEAR(element->frame(), Rect(0, 0, 200, 100));
    EXPECT_FLOAT_EQ(element->angle(), 90);
}

// Three archives are read: a full one, one with nothing but a frame, and one whose path key has
// the wrong type. Together they fix the stored keys and the defaults that archives without those
// keys depend on.
TEST(Element, CodingRoundTripsAndAbsentKeys)
{
    SheetFixture f;
    auto element = f.makeElement(Rect(5, 6, 70, 80));
    element->setAngle(12.5f);
    element->setLocked(true);
    // Clipping is stored as false because true is what an absent key gives; a lost key would
    // otherwise go unnoticed.
    element->setWantsClipping(false);
    element->setMaintainAspectRatio(true);
    BezierPath bent = BezierPath::bezierPathWithOvalInRect(Rect(5, 6, 70, 80));
    element->setBilbedPath(bent);

    const auto copy = std::static_pointer_cast<Element>(
        KeyedUnarchiver::unarchiveObjectWithArchive(KeyedArchiver::archivedDataWithRootObject(element.get())));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->frame(), element->frame());
    EXPECT_FLOAT_EQ(copy->angle(), 12.5f);
    EXPECT_TRUE(copy->locked());
    EXPECT_FALSE(copy->wantsClipping());
    EXPECT_TRUE(copy->maintainAspectRatio());
    EXPECT_TRUE(copy->bilbedPath().hasSameElements(bent));
    // The first element made on the sheet was given this label. The copy must bring it along from
    // the archive instead of being numbered anew.
    EXPECT_EQ(copy->_storedLabel(), u"Element 1"_s);
    // Read back: caches stale, not yet initialised, linked later, but with an editor.
    EXPECT_FALSE(copy->initialized());
    // A copy has no context until its container links it, and no rendering of its own, so it must
    // ask for its images to be made. Its editor is there at once and points to the copy, not to
    // the source.
    EXPECT_TRUE(copy->regenerateCachedImagesNeeded());
    EXPECT_EQ(copy->context(), nullptr);
    ASSERT_TRUE(copy->editor());
    EXPECT_EQ(copy->editor()->element(), copy.get());

    KeyListingCoder keys;
    element->encodeWithCoder(keys);
    // Looks at the last six keys only, since those written before them are not the concern here.
    // The order is compared too.
    EXPECT_EQ(keys.keys.mid(keys.keys.size() - 6),
              (QStringList{u"_angle"_s, u"_locked"_s, u"_label"_s, u"_bilbedPath"_s, u"_wantsClipping"_s,
                           u"_maintainAspectRatio"_s}));

    // Nothing but a frame: clipping on, everything else off or empty.
    const auto sparse = readPartialArchive<Element>(u"Element"_s, [](Coder& coder) {
        coder.encodeRect(Rect(1, 2, 3, 4), u"_frame"_s);
    });
    ASSERT_TRUE(sparse);
    EXPECT_EQ(sparse->frame(), Rect(1, 2, 3, 4));
    EXPECT_TRUE(sparse->wantsClipping());
    EXPECT_FALSE(sparse->locked());
    EXPECT_FALSE(sparse->maintainAspectRatio());
    EXPECT_FALSE(sparse->isBILBed());
    EXPECT_FLOAT_EQ(sparse->angle(), 0);
    EXPECT_TRUE(sparse->_storedLabel().isEmpty());

    // A path key holding something else is refused with one line; the outline stays unbent.
    LogCapture log;
    // The log capture has to exist before this read, because the refusal is reported during
    // decoding. The clipping flag that follows the bad key is still read as false, so one bad
    // value does not end the decoding.
    const auto odd = readPartialArchive<Element>(u"Element"_s, [](Coder& coder) {
        coder.encodeRect(Rect(1, 2, 3, 4), u"_frame"_s);
        coder.encodeValue(u"not a path"_s, u"_bilbedPath"_s);
        coder.encodeBool(false, u"_wantsClipping"_s);
    });
    ASSERT_TRUE(odd);
    EXPECT_FALSE(odd->isBILBed());
    EXPECT_FALSE(odd->wantsClipping());
    EXPECT_TRUE(log.contains(u"_bilbedPath"_s));
}

// Labels are numbered in the order in which the elements are made on the sheet, and the comparison
// functions answer below, equal to or above zero in the manner of a sort callback.
TEST(Element, LabelsKindsAndOrdering)
{
    SheetFixture f;
    auto a = f.makeElement(Rect(0, 0, 10, 10));
    auto b = f.makeElement(Rect(20, 5, 10, 10));
    EXPECT_EQ(a->_storedLabel(), u"Element 1"_s);
    EXPECT_EQ(b->_storedLabel(), u"Element 2"_s);
    EXPECT_EQ(a->typeName(), u"Element"_s);
    EXPECT_FALSE(a->label().isEmpty());
    EXPECT_TRUE(a->description().startsWith(u"Element:[0x"_s));
    EXPECT_TRUE(a->description().endsWith(u"frame = {{0, 0}, {10, 10}}"_s));
    EXPECT_FALSE(a->isElementContext() || a->isPanel() || a->isGroup() || a->isSheet() || a->isImage());
    EXPECT_TRUE(a->panelizable());
    EXPECT_FALSE(a->canPopOut());
    EXPECT_EQ(a->sheet(), f.sheet.get());
    EXPECT_EQ(a->comic(), &f.comic);
    EXPECT_EQ(a->scriptingKey(), u"elements"_s);
    EXPECT_FLOAT_EQ(a->minWidth(), 5);
    EXPECT_FLOAT_EQ(a->maxHeight(), 9999);

    EXPECT_LT(a->compareElementVisibleX(*b), 0);
    EXPECT_LT(a->compareElementVisibleY(*b), 0);
    EXPECT_GT(b->compareElementVisibleY(*a), 0);
    EXPECT_EQ(a->compareElementVisibleX(*a), 0);
    // Visible parts only: a frame reaching left of the sheet compares by its visible edge.
    auto c = f.makeElement(Rect(-50, 0, 60, 10));
    // The frame starts at -50, but the part on the sheet starts at 0, the same edge as the first
    // element's, so the two compare as equal.
    EXPECT_EQ(c->compareElementVisibleX(*a), 0);

    a->setLocked(true);
    EXPECT_EQ(countOfLockedElements({a, b, c}), 1);
    EXPECT_EQ(sortElementsInReverseContextOrder({a, b, c}), (ElementList{c, b, a}));
    EXPECT_TRUE(elementsAreColocatedInSameContext({}));
    EXPECT_TRUE(elementsAreColocatedInSameContext({a, b, c}));
    auto loose = f.makeElement(Rect(0, 0, 5, 5), false);
    loose->setContext(nullptr);
    // An element without a context does not count as being somewhere else, even when it comes
    // first in the list, and the empty list above holds trivially.
    EXPECT_TRUE(elementsAreColocatedInSameContext({loose, a}));
    auto container = makeModelObject<ElementContext>(Rect(0, 0, 100, 100), f.sheet.get(), f.style);
    auto inner = makeModelObject<Element>(Rect(0, 0, 5, 5), container.get(), f.style);
    // Having the container as its context is enough to set the inner element apart; neither it nor
    // the container has been added to a list.
    EXPECT_FALSE(elementsAreColocatedInSameContext({a, inner}));

    // Picture use is the element's own override only.
    EXPECT_FALSE(a->isUsingImage(u"pic"_s));
    a->setValueForKey(u"pic"_s, StyleFillImageID);
    EXPECT_TRUE(a->isUsingImage(u"pic"_s));
    EXPECT_FALSE(a->isUsingImage(u"other"_s));
}

// Only the container is put into the document's set. The inner element's own answer stays false,
// while the questions that climb through its contexts become true, so handles and focus can follow
// a selected parent.
TEST(Element, SelectionComesFromTheDocument)
{
    SheetFixture f;
    auto container = makeModelObject<ElementContext>(Rect(0, 0, 100, 100), f.sheet.get(), f.style);
    f.sheet->addElement(container);
    auto inner = makeModelObject<Element>(Rect(0, 0, 5, 5), container.get(), f.style);
    container->addElement(inner);
    EXPECT_FALSE(inner->isSelfOrContextSelected());
    f.document.selected.insert(container.get());
    EXPECT_FALSE(inner->_isSelected());
    EXPECT_TRUE(inner->isSelfOrContextSelected());
    EXPECT_TRUE(inner->_isFocused());
    EXPECT_EQ(inner->sheet(), f.sheet.get());
}

// Renderings live in one cache shared by all elements and keyed by address. An entry that outlived
// its element could be handed to a new one at the same address, which is why the last check
// matters.
TEST(Element, ContentCacheAndZoom)
{
    SheetFixture f;
    ElementContentCache& cache = Element::_elementsContentCache();
    EXPECT_EQ(cache.capacity(), 200);
    QImage rendering(4, 4, QImage::Format_ARGB32_Premultiplied);
    rendering.fill(Qt::red);
    quintptr key = 0;
    {
        auto element = f.makeElement(Rect(0, 0, 100, 100));
        // Kept as a number so that the cache can still be asked after the element is gone, without
        // touching a dead pointer.
        key = quintptr(element.get());
        element->setCachedRepresentation(rendering);
        element->setCachedZoomLevel(1.0f);
        EXPECT_FALSE(element->cachedRepresentation().isNull());

        // A move keeps the rendering; a change of size drops it.
        element->setFrameOrigin(Point(5, 5));
        EXPECT_FALSE(element->cachedRepresentation().isNull());
        // The width goes from 100 to 90, so the picture no longer fits. A move changes where it is
        // drawn but not what it shows.
        element->setWidth(90);
        EXPECT_TRUE(element->cachedRepresentation().isNull());

        // Zooming from 1 to 1.5 needs cache scale 2: the rendering made at 1 goes.
        element->setCachedRepresentation(rendering);
        f.comic.viewSettings()->setScale(1.5f);
        element->zoomChanged();
        EXPECT_TRUE(element->cachedRepresentation().isNull());
        element->setCachedRepresentation(rendering);
        // The cached level now equals the 2 that a zoom of 1.5 asks for, so the same call that
        // dropped the rendering above has to keep it here.
        element->setCachedZoomLevel(2.0f);
        element->zoomChanged();
        EXPECT_FALSE(element->cachedRepresentation().isNull());
        // The cache scale is the zoom rounded up to a whole number and at least 1: 0.3 gives 1,
        // 1.5 gives 2 and 2.2 gives 3. A rendering is therefore shrunk on screen when zoomed, not
        // enlarged.
        EXPECT_FLOAT_EQ(element->_cacheScaleForViewScale(0.3f), 1.0f);
        EXPECT_FLOAT_EQ(element->_cacheScaleForViewScale(2.2f), 3.0f);
        // The sheet's list and the undo stack each hold the element. Both must let go before the
        // local pointer does at the end of the scope, or the element would live on and its entry
        // with it.
        f.sheet->deleteElement(element.get());
        f.document.undo.removeAllActions();   // the removal's inverse held it
    }
    // The entry goes with its element.
    EXPECT_FALSE(cache.containsKey(key));
}

// The renderer is kept by the element and brought up to date when it is asked for. The same object
// comes back each time, but its path follows the frame.
TEST(Element, ThreeDRendererFollowsTheStyle)
{
    SheetFixture f;
    auto element = f.makeElement(Rect(0, 0, 100, 100));
    element->setFloatValue(15, StyleThreeDXOffset);
    element->setFloatValue(-5, StyleThreeDYOffset);
    element->setFloatValue(0.8f, StyleThreeDDepth);
    // The switches are stored as floats and truncated to whole numbers: 1.9 becomes 1 and turns
    // shading on.
    element->setFloatValue(1.9f, StyleThreeDShouldShade);
    element->setFloatValue(0.4f, StyleThreeDShowEdges);
    const auto renderer = element->threeDRenderer();
    ASSERT_TRUE(renderer);
    EXPECT_EQ(renderer, element->threeDRenderer());
    EXPECT_FLOAT_EQ(renderer->dX(), 15);
    EXPECT_FLOAT_EQ(renderer->dY(), -5);
    EXPECT_FLOAT_EQ(renderer->depth(), 0.8f);
    EXPECT_TRUE(renderer->useShading());
    EXPECT_FALSE(renderer->showEdges());   // 0.4 truncates to 0
    ASSERT_TRUE(renderer->path());
    EXPECT_EQ(renderer->path()->bounds(), Rect(0, 0, 100, 100));
    // A new outline is given to it on the next use.
    element->setFrame(Rect(0, 0, 50, 50));
    EXPECT_EQ(element->threeDRenderer()->path()->bounds(), Rect(0, 0, 50, 50));
}

TEST(Element, ChangesReachTheContainerAndTheCanvas)
{
    SheetFixture f;
    auto element = f.makeElement(Rect(0, 0, 100, 100));
    // Notices still pending from making the element would otherwise reach the recorder, or drop
    // the sheet's rendering, after they are set up.
    runOnePass();
    QImage rendering(4, 4, QImage::Format_ARGB32_Premultiplied);
    f.sheet->setCachedRepresentation(rendering);
    ChangeRecorder recorder;
    element->addObserver(&recorder, u"redrawRect"_s);
    // One change in a child has two effects: its redraw rectangle is announced once, and the
    // sheet's rendering is dropped because the child is drawn into it.
    element->dirtyContent();
    EXPECT_EQ(recorder.count(u"redrawRect"_s), 1);
    EXPECT_TRUE(f.sheet->cachedRepresentation().isNull());
    element->removeObserver(&recorder, u"redrawRect"_s);

    // A comic that does not notify: content changes are ignored entirely.
    class QuietComic : public Comic
    {
    public:
        bool shouldNotifyAllChanges() const override { return false; }
    };
    QuietComic quiet;
    auto sheet = makeModelObject<Sheet>(&quiet, Rect(0, 0, 100, 100), f.style);
    auto quietElement = makeModelObject<Element>(Rect(0, 0, 10, 10), sheet.get(), f.style);
    sheet->addElement(quietElement);
    // Adding the element may leave work behind, so it is finished before the rendering is stored.
    // Only the direct call below could then drop it.
    runOnePass();
    sheet->setCachedRepresentation(rendering);
    quietElement->_contentDidChange();
    EXPECT_FALSE(sheet->cachedRepresentation().isNull());
    // The fixture cleans its own sheet and knows nothing of this one, so it is cleaned by hand
    // while its comic still exists.
    sheet->clean();
}

// An editor is chosen by walking from the element's class up through its bases to the nearest
// registered factory, and elements without one get the base editor. The element owns its editor
// and cleans it once, however often it is cleaned itself.
TEST(Element, EditorsByElementClass)
{
    // A canvas editor for containers; plain elements keep the base editor.
    class ContainerEditor : public EditorServices
    {
    public:
        using EditorServices::EditorServices;
        void clean() override
        {
            ++*cleans;
            EditorServices::clean();
        }
        bool isPointOnRevealedHandle(Point) const override { return true; }
        // Shared, so that the count can still be read after the editor is gone. The factory
        // replaces it with the test's own counter, which adds up over all the container editors.
        std::shared_ptr<int> cleans = std::make_shared<int>(0);
    };
    auto cleans = std::make_shared<int>(0);
    // Registered before the fixture exists, since its sheet is also expected to have this editor.
    EditorServices::registerFactory<ElementContext>([cleans](Element* element) {
        auto editor = std::make_shared<ContainerEditor>(element);
        editor->cleans = cleans;
        return editor;
    });
    {
        // The inner scope takes the sheet and its editors down before the factory is removed.
        SheetFixture f;
        auto plain = f.makeElement(Rect(0, 0, 10, 10));
        ASSERT_TRUE(plain->editor());
        EXPECT_EQ(plain->editor()->element(), plain.get());
        EXPECT_FALSE(plain->editor()->isPointOnRevealedHandle(Point(0, 0)));
        // The base editor has no coordinate system of its own, so points pass through unchanged,
        // and it reports no handle and no text.
        EXPECT_EQ(plain->editor()->convertPointFromEditor(Point(3, 4)), Point(3, 4));
        EXPECT_FALSE(plain->editor()->isEditingPart(plain.get()));
        EXPECT_TRUE(plain->editor()->liveText().string().isEmpty());

        auto container = makeModelObject<ElementContext>(Rect(0, 0, 100, 100), f.sheet.get(), f.style);
        EXPECT_TRUE(container->editor()->isPointOnRevealedHandle(Point(0, 0)));
        // Sheets are containers: their nearest registered class answers for them.
        EXPECT_TRUE(f.sheet->editor()->isPointOnRevealedHandle(Point(0, 0)));

        // Holding the editor here lets it be questioned after the element has been cleaned.
        const auto editor = plain->editor();
        plain->clean();
        plain->clean();
        EXPECT_TRUE(editor->isClean());
        EXPECT_EQ(editor->element(), nullptr);
        container->clean();
        container->clean();
        // Two calls on the container reach its editor once. The sheet's editor shares this counter
        // but is cleaned later, when the fixture ends, so it does not count yet.
        EXPECT_EQ(*cleans, 1);
    }
    // The registration would outlast this test and give containers in later ones the wrong editor.
    EditorServices::unregisterFactory(u"ElementContext"_s);
    EXPECT_FALSE(EditorServices::hasFactory(u"ElementContext"_s));
}

// Each step changes one input and measures at once, so a kept measurement that missed the change
// would give the old numbers.
TEST(Element, StrokedBoundsFollowOutlineAndStroke)
{
    // The measured stroke is kept between redraws; every change that matters is seen.
    SheetFixture f;
    auto element = f.makeElement(Rect(0, 0, 100, 100));
    element->setBoolValue(true, StyleStrokeEnabled);
    const QStringList stroke{StyleFragmentStroke};
    EXPECT_RECT_NEAR(element->boundsOfUntransformedFrameWithStyles(stroke), Rect(-2, -2, 104, 104));
    // Half of 10 on each side gives -5 and 110. Moved to (50, 60) it starts at (45, 55), and at a
    // size of 20 it measures 20 + 10 = 30.
    element->setFloatValue(10, StyleStrokeWidth);
    EXPECT_RECT_NEAR(element->boundsOfUntransformedFrameWithStyles(stroke), Rect(-5, -5, 110, 110));
    element->setFrameOrigin(Point(50, 60));
    EXPECT_RECT_NEAR(element->boundsOfUntransformedFrameWithStyles(stroke), Rect(45, 55, 110, 110));
    element->setFrame(Rect(50, 60, 20, 20));
    EXPECT_RECT_NEAR(element->boundsOfUntransformedFrameWithStyles(stroke), Rect(45, 55, 30, 30));
    // A sharp corner's mitre reaches beyond half the width.
    element->setShapeID(u"smartShape2"_s);   // a triangle
    // Measured before the join changes, with the fixture's join 0. The frame and width stay the
    // same after it, so the difference in height comes from the corners alone.
    const Rect mitred = element->boundsOfUntransformedFrameWithStyles(stroke);
    element->setIntValue(2, StyleStrokeJoinStyle);   // bevelled
    const Rect bevelled = element->boundsOfUntransformedFrameWithStyles(stroke);
    EXPECT_GT(mitred.size.height, bevelled.size.height);
}

// The edits run in sequence on one element and build on each other, so their order matters: an own
// shadow offset must be in place before the style's value beneath it is changed.
TEST(Element, RedrawRectangleFollowsEveryEditOfItsStyleValues)
{
    // The redraw rectangle reads each style value once while it is worked out: after every
    // edit, of the element's own values or of its style's, it is what the growth functions
    // answer afresh, outside any such reading.
    SheetFixture f;
    auto element = f.makeElement(Rect(40, 50, 100, 80));
    auto other = makeElementStyle();
    other->setBoolValue(true, StyleShadowEnabled);
    other->setFloatValue(-12, StyleShadowXOffset);
    struct Edit
    {
        const char* name;
        std::function<void()> apply;
    };
    // The functions capture by reference and run later in the loop, so the fixture, the element
    // and the second style must all outlive this table.
    const Edit edits[] = {
        {"stroke on", [&] { element->setBoolValue(true, StyleStrokeEnabled); }},
        {"stroke width", [&] { element->setFloatValue(9, StyleStrokeWidth); }},
        {"shadow on", [&] { element->setBoolValue(true, StyleShadowEnabled); }},
        {"shadow offset", [&] { element->setFloatValue(-7, StyleShadowXOffset); }},
        {"style's blur", [&] { f.style->setFloatValue(11, StyleShadowBlurRadius); }},
        {"style's offset under an own one", [&] { f.style->setFloatValue(25, StyleShadowXOffset); }},
        {"reflection on", [&] { element->setBoolValue(true, StyleReflectionEnabled); }},
        {"turned", [&] { element->setAngle(20); }},
        // Replacing the own values announces the keys and leaves the rectangle to whoever
        // shows the element.
        {"own values dropped",
         [&] {
             element->setStyleOverrides({});
             element->recalcRedrawRect();
         }},
        {"another style", [&] { element->setStyle(other); }},
        {"style change undone", [&] { f.document.undo.undo(); }},
    };
    for (const Edit& edit : edits) {
        // Gives each edit its own undo group, so that unrelated edits are not joined into one
        // step.
        f.document.undo.beginUndoGrouping();
        edit.apply();
        f.document.undo.endUndoGrouping();
        // Repeats the work in its two stages, first the bounds with the enabled fragments and then
        // the growth for redrawing, and so serves as the reference for the stored rectangle.
        const Rect fresh = element->_expandRedrawRect(element->boundsOfTransformedFrameWithStyles(element->styleFragments()));
        EXPECT_RECT_NEAR(element->redrawRect(), fresh) << edit.name;
    }
}

TEST(Element, StyleValuesReadOnceAreForgottenWhenAnyIsStored)
{
    SheetFixture f;
    auto element = f.makeElement(Rect(0, 0, 100, 100));
    auto other = makeElementStyle();
    other->setFloatValue(2, StyleShadowBlurRadius);
    other->setBoolValue(true, StyleShadowEnabled);
    // While this scope is open, values once read are kept. It stays open to the end of the test,
    // so each store below must make the kept values be forgotten or the next read returns the old
    // one.
    StyledObject::StyleReadScope reading(*element);
    EXPECT_FLOAT_EQ(element->floatValueForKey(StyleShadowXOffset), 6);
    element->setFloatValue(10, StyleShadowXOffset);   // the element's own value
    EXPECT_FLOAT_EQ(element->floatValueForKey(StyleShadowXOffset), 10);
    // Reads the blur before the style changes it, so that there is an old 4 to be forgotten when
    // the style stores 3.
    EXPECT_FLOAT_EQ(element->floatValueForKey(StyleShadowBlurRadius), 4);
    f.style->setFloatValue(3, StyleShadowBlurRadius);   // the style's
    EXPECT_FLOAT_EQ(element->floatValueForKey(StyleShadowBlurRadius), 3);
    // Without its own 10, the element falls back to the style's offset of 6.
    element->setStyleOverrides({});
    EXPECT_FLOAT_EQ(element->floatValueForKey(StyleShadowXOffset), 6);
    element->setStyle(other);
    EXPECT_FLOAT_EQ(element->floatValueForKey(StyleShadowBlurRadius), 2);
    EXPECT_FALSE(element->boolValueForKey(u"shadowFragmentOverridden"_s));
    element->setBoolValue(false, StyleShadowEnabled);
    EXPECT_TRUE(element->boolValueForKey(u"shadowFragmentOverridden"_s));
    // The second style has its shadow on, so false differs from it and counts as an override,
    // while true matches it and removes the override instead of storing a copy.
    element->setBoolValue(true, StyleShadowEnabled);   // the style's value: no longer its own
    EXPECT_FALSE(element->boolValueForKey(u"shadowFragmentOverridden"_s));

    // An observer that stores a value while the redraw rectangle is worked out reads it back.
    struct StoringObserver : KeyValueObserver
    {
        Element* element = nullptr;
        float seen = 0;
        void observeValueForKeyPath(const QString&, Object*, const ChangeRecord&, void*) override
        {
            // Storing an offset changes the rectangle and calls this observer again. By then the
            // value is 30, so the test for 8 ends the recursion after one store.
            if (element->floatValueForKey(StyleShadowYOffset) == 8) {
                element->setFloatValue(30, StyleShadowYOffset);
                seen = element->floatValueForKey(StyleShadowYOffset);
            }
        }
    } observer;
    observer.element = element.get();
    element->addObserver(&observer, u"redrawRect"_s);
    // The current style has its shadow on, so moving the offset from 6 to 5 changes the redraw
    // rectangle and wakes the observer in the middle of the work.
    element->setFloatValue(5, StyleShadowXOffset);
    element->removeObserver(&observer, u"redrawRect"_s);
    EXPECT_FLOAT_EQ(observer.seen, 30);
    // The nested store changed the offset while the outer calculation was under way. The final
    // rectangle must include the 30 and not be overwritten with a result from before it.
    const Rect fresh = element->_expandRedrawRect(element->boundsOfTransformedFrameWithStyles(element->styleFragments()));
    EXPECT_RECT_NEAR(element->redrawRect(), fresh);
}

// An element has no draw lock of its own; it takes the one on its sheet, so elements on one sheet
// are not drawn from two threads at once.
TEST(Element, DrawLockIsTheSheets)
{
    SheetFixture f;
    auto element = f.makeElement(Rect(0, 0, 10, 10));
    element->_lock();
    element->_lock();   // recursive: children drawn inside their container
    bool lockedElsewhere = true;
    // The attempt has to come from another thread, since a recursive lock would let the owning
    // thread in again. If it does succeed, that same thread must release it.
    std::thread([&] {
        lockedElsewhere = !f.sheet->drawLock().try_lock();
        if (!lockedElsewhere)
            f.sheet->drawLock().unlock();
    }).join();
    EXPECT_TRUE(lockedElsewhere);
    // Two locks need two unlocks; after the first the sheet would still be held.
    element->_unlock();
    element->_unlock();
    std::thread([&] {
        lockedElsewhere = !f.sheet->drawLock().try_lock();
        if (!lockedElsewhere)
            f.sheet->drawLock().unlock();
    }).join();
    EXPECT_FALSE(lockedElsewhere);
}

// The copy takes over frame, angle and shape but gets an editor of its own that points to it.
// Later changes to the copy must not reach the original through shared style values.
TEST(Element, CopyIsIndependent)
{
    SheetFixture f;
    auto element = f.makeElement(Rect(0, 0, 100, 50));
    element->setAngle(20);
    element->setShapeID(u"smartShape3"_s);
    const auto copy = std::dynamic_pointer_cast<Element>(element->copy());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), element.get());
    EXPECT_EQ(copy->frame(), element->frame());
    EXPECT_FLOAT_EQ(copy->angle(), 20);
    EXPECT_EQ(copy->shapeID(), u"smartShape3"_s);
    ASSERT_TRUE(copy->editor());
    EXPECT_NE(copy->editor(), element->editor());
    EXPECT_EQ(copy->editor()->element(), copy.get());
    copy->setAngle(45);
    copy->setShapeID(u"smartShape4"_s);
    EXPECT_FLOAT_EQ(element->angle(), 20);
    EXPECT_EQ(element->shapeID(), u"smartShape3"_s);
}

// The lock that was taken is remembered with the element. Looking the sheet up again on release
// would go to the new sheet and leave the first one locked for good.
TEST(Element, DrawLockReleasedWhereItWasTaken)
{
    // Moved to another sheet while its lock is held, the element still releases the first
    // sheet's lock; an unlock without a lock only logs.
    SheetFixture f;
    auto other = makeModelObject<Sheet>(&f.comic, Rect(0, 0, 100, 100), f.style);
    auto element = f.makeElement(Rect(0, 0, 10, 10));
    element->_lock();
    element->setContext(other.get());
    element->_unlock();
    bool free = false;
    std::thread([&] {
        free = f.sheet->drawLock().try_lock();
        if (free)
            f.sheet->drawLock().unlock();
    }).join();
    EXPECT_TRUE(free);
    // Started after the matching unlock, so the single line it holds comes from the extra one.
    LogCapture log;
    element->_unlock();
    EXPECT_EQ(log.lines().size(), 1);
    other->clean();
}
