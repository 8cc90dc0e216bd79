// Groups: grouping and ungrouping (also undone), scaling with rotated members, the redraw
// rectangle, class values and coding.
#include "ElementTestSupport.h"

#include "Model/EditorServices.h"
#include "Model/GroupElement.h"
#include "Platform/Geometry/AffineTransform+DWAdditions.h"
#include "Platform/Geometry/AffineTransform.h"
#include "Platform/Drawing/PaintingState.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

std::shared_ptr<GroupElement> group(SheetFixture& f, const Rect& frame, const ElementList& members)
{
    return makeModelObject<GroupElement>(&f.comic, frame, f.sheet.get(), f.style, members);
}

ElementList childrenOf(const ElementContext& context)
{
    return context.elements();
}

void expectRectNear(const Rect& actual, const Rect& expected, float tolerance = 1e-3f)
{
    EXPECT_NEAR(actual.origin.x, expected.origin.x, tolerance);
    EXPECT_NEAR(actual.origin.y, expected.origin.y, tolerance);
    EXPECT_NEAR(actual.size.width, expected.size.width, tolerance);
    EXPECT_NEAR(actual.size.height, expected.size.height, tolerance);
}

// Where a point of a member's own unrotated frame is drawn on the sheet: turned by the
// member's angle about its centre, then, inside a group, moved by the group's origin and
// turned by the group's angle about the group's centre.
Point drawnOnSheet(const Element& member, Point local, const GroupElement* inGroup)
{
    Point p = transformToRotateByDegrees(member.angle(), member.center()).transformPoint(local);
    if (inGroup) {
        const Point origin = inGroup->frameOrigin();
        p = Point(p.x + origin.x, p.y + origin.y);
        p = transformToRotateByDegrees(inGroup->angle(), inGroup->center()).transformPoint(p);
    }
    return p;
}

}  // namespace

// Members move into the group in the order given and keep their places on the sheet: their
// origins become relative to the group's.
TEST(GroupElement, GroupingMakesOriginsRelative)
{
    SheetFixture f;
    const auto a = f.makeElement(Rect(100, 100, 50, 40));
    const auto behind = f.makeElement(Rect(0, 0, 10, 10));
    const auto b = f.makeElement(Rect(200, 150, 60, 30));
    const auto g = group(f, Rect(100, 100, 160, 80), {a, b});
    f.sheet->addElement(g);

    EXPECT_EQ(childrenOf(*g), (ElementList{a, b}));
    EXPECT_EQ(childrenOf(*f.sheet), (ElementList{behind, g}));
    EXPECT_EQ(a->frame(), Rect(0, 0, 50, 40));
    EXPECT_EQ(b->frame(), Rect(100, 50, 60, 30));
    EXPECT_EQ(a->context(), g.get());
    EXPECT_EQ(g->angle(), 0.0f);
    EXPECT_EQ(a->sheet(), f.sheet.get());
    // Shown where they were: the redraw rectangle is the members' on the sheet.
    EXPECT_EQ(g->redrawRect(), Rect(100, 100, 160, 80));
    EXPECT_FALSE(g->initialized());

    const auto empty = group(f, Rect(5, 6, 7, 8), {});
    EXPECT_EQ(empty->countOfElements(), 0);
    EXPECT_EQ(empty->frame(), Rect(5, 6, 7, 8));
}

// One member keeping its aspect ratio makes the group and every member keep theirs.
TEST(GroupElement, AspectLockIsShared)
{
    SheetFixture f;
    const auto a = f.makeElement(Rect(0, 0, 10, 10));
    const auto b = f.makeElement(Rect(20, 0, 10, 10));
    b->setMaintainAspectRatio(true);
    const auto g = group(f, Rect(0, 0, 30, 10), {a, b});
    EXPECT_TRUE(g->maintainAspectRatio());
    EXPECT_TRUE(a->maintainAspectRatio());
    g->setMaintainAspectRatio(false);
    EXPECT_FALSE(a->maintainAspectRatio());
    EXPECT_FALSE(b->maintainAspectRatio());

    const auto c = f.makeElement(Rect(0, 0, 10, 10));
    const auto d = f.makeElement(Rect(20, 0, 10, 10));
    EXPECT_FALSE(group(f, Rect(0, 0, 30, 10), {c, d})->maintainAspectRatio());
}

// Doubling the width doubles every member's width and its distance from the left edge.
TEST(GroupElement, ScalingScalesMembers)
{
    SheetFixture f;
    const auto a = f.makeElement(Rect(100, 100, 50, 50));
    const auto b = f.makeElement(Rect(200, 150, 100, 50));
    const auto g = group(f, Rect(100, 100, 200, 100), {a, b});
    g->setFrame(Rect(100, 100, 400, 100));
    EXPECT_EQ(a->frame(), Rect(0, 0, 100, 50));
    EXPECT_EQ(b->frame(), Rect(200, 50, 200, 50));
    EXPECT_EQ(g->frame(), Rect(100, 100, 400, 100));

    g->setFrame(Rect(10, 20, 200, 50));
    EXPECT_EQ(a->frame(), Rect(0, 0, 50, 25));
    EXPECT_EQ(b->frame(), Rect(100, 25, 100, 25));
    EXPECT_EQ(g->frame(), Rect(10, 20, 200, 50));
}

// A member turned by 45 degrees whose turned bounds reach left of and above the group after a
// scale is moved back by that overhang, and the group grows by it. A twin of the member, scaled
// the same way outside any group, shows where the scale alone puts it.
TEST(GroupElement, RotatedMemberOverhang)
{
    SheetFixture f;
    const auto square = f.makeElement(Rect(0, 0, 100, 100));
    const auto twin = f.makeElement(Rect(0, 0, 100, 100));
    const auto g = group(f, Rect(0, 0, 100, 100), {square});
    square->setAngle(45);
    twin->setAngle(45);
    g->setFrame(Rect(0, 0, 200, 100));
    twin->transformElement(AffineTransform::scaling(2, 1));
    const Rect scaled = twin->boundsOfTransformedFrame();
    ASSERT_LT(scaled.origin.x, -1);  // the case measured: it does reach out
    ASSERT_LT(scaled.origin.y, -1);
    expectRectNear(square->frame(), OffsetRect(twin->frame(), -scaled.origin.x, -scaled.origin.y), 0.01f);
    const Rect bounds = square->boundsOfTransformedFrame();
    EXPECT_NEAR(bounds.origin.x, 0, 0.01f);
    EXPECT_NEAR(bounds.origin.y, 0, 0.01f);
    expectRectNear(g->frame(), Rect(0, 0, std::max(200.0f, MaxX(bounds)), std::max(100.0f, MaxY(bounds))), 0.01f);
    EXPECT_GT(g->frame().size.width, 200);
}

// A frame with a side of length 0 has no scale factor: the members stay as they are and the
// group keeps enclosing them.
TEST(GroupElement, ZeroSizeFrameKeepsMembers)
{
    SheetFixture f;
    const auto a = f.makeElement(Rect(10, 10, 20, 20));
    const auto b = f.makeElement(Rect(40, 30, 20, 20));
    const auto g = group(f, Rect(10, 10, 50, 40), {a, b});
    g->setFrame(Rect(10, 10, 0, 80));
    EXPECT_EQ(a->frame(), Rect(0, 0, 20, 40));
    EXPECT_EQ(b->frame(), Rect(30, 40, 20, 40));
    EXPECT_EQ(g->frame(), Rect(10, 10, 50, 80));
    for (const auto& member : {a, b}) {
        const Rect r = member->frame();
        EXPECT_TRUE(std::isfinite(r.origin.x) && std::isfinite(r.size.width));
    }

    // A group that has no size yet takes the frame without scaling anything.
    const auto c = f.makeElement(Rect(0, 0, 20, 20));
    const auto flat = group(f, Rect(0, 0, 0, 0), {c});
    flat->setFrame(Rect(0, 0, 30, 30));
    EXPECT_EQ(c->frame(), Rect(0, 0, 20, 20));
    EXPECT_EQ(flat->frame(), Rect(0, 0, 30, 30));
}

// The redraw rectangle follows the members and turns with the group.
TEST(GroupElement, RedrawRectFromMembers)
{
    SheetFixture f;
    const auto a = f.makeElement(Rect(100, 100, 100, 20));
    const auto b = f.makeElement(Rect(100, 160, 100, 40));
    const auto g = group(f, Rect(100, 100, 100, 100), {a, b});
    EXPECT_EQ(g->redrawRect(), Rect(100, 100, 100, 100));
    g->setAngle(90);
    expectRectNear(g->redrawRect(), Rect(100, 100, 100, 100));
    g->setAngle(45);
    const float half = 50 * std::sqrt(2.0f);
    expectRectNear(g->redrawRect(), Rect(150 - half, 150 - half, 2 * half, 2 * half), 0.01f);
}

// Ungrouping a turned group leaves every member drawn where it was, turned by the group's angle
// more than before, frontmost in the container in member order; the group stays, empty.
TEST(GroupElement, UngroupKeepsMembersWhereDrawn)
{
    for (const float groupAngle : {90.0f, 30.0f, -135.0f}) {
        SCOPED_TRACE(groupAngle);
        SheetFixture f;
        const auto a = f.makeElement(Rect(100, 100, 50, 50));
        const auto b = f.makeElement(Rect(220, 140, 80, 30));
        b->setAngle(20);
        const auto g = group(f, Rect(100, 100, 200, 100), {a, b});
        f.sheet->addElement(g);
        const auto other = f.makeElement(Rect(0, 0, 10, 10));
        g->setAngle(groupAngle);

        const Point corners[] = {Point(0, 0), Point(1, 0), Point(0, 1), Point(1, 1)};
        std::vector<Point> before;
        for (const auto& member : {a, b})
            for (const Point c : corners) {
                const Rect r = member->frame();
                before.push_back(drawnOnSheet(*member, Point(r.origin.x + c.x * r.size.width,
                                                             r.origin.y + c.y * r.size.height), g.get()));
            }
        g->ungroup();

        size_t i = 0;
        for (const auto& member : {a, b})
            for (const Point c : corners) {
                const Rect r = member->frame();
                const Point after =
                    drawnOnSheet(*member, Point(r.origin.x + c.x * r.size.width, r.origin.y + c.y * r.size.height),
                                 nullptr);
                EXPECT_NEAR(after.x, before[i].x, 0.01f);
                EXPECT_NEAR(after.y, before[i].y, 0.01f);
                ++i;
            }
        EXPECT_FLOAT_EQ(a->angle(), groupAngle);
        EXPECT_FLOAT_EQ(b->angle(), 20 + groupAngle);
        EXPECT_EQ(childrenOf(*f.sheet), (ElementList{g, other, a, b}));
        EXPECT_EQ(a->context(), f.sheet.get());
        EXPECT_EQ(g->countOfElements(), 0);
        EXPECT_EQ(g->context(), f.sheet.get());
    }
}

// Every membership change of grouping and ungrouping goes through the containers' mutators,
// so each registers its inverse and tells the document: grouping and ungrouping are undone one
// gesture after the other and redone again.
TEST(GroupElement, GroupingAndUngroupingUndoStepByStep)
{
    SheetFixture f;
    UndoManager& undo = f.document.undo;
    runOnePass();  // the set-up's own step (the sheet's label) closes
    undo.setGroupsByEvent(false);
    undo.beginUndoGrouping();
    const auto a = f.makeElement(Rect(100, 100, 50, 50));
    const auto b = f.makeElement(Rect(200, 150, 50, 50));
    const auto c = f.makeElement(Rect(0, 0, 10, 10));
    undo.endUndoGrouping();
    undo.removeAllActions();
    f.document.reorders.clear();

    undo.beginUndoGrouping();
    const auto g = group(f, Rect(100, 100, 150, 100), {a, b});
    f.sheet->addElement(g);
    undo.endUndoGrouping();
    // Two removals from the sheet, two insertions into the group, the group added.
    EXPECT_EQ(f.document.reorders.size(), 5u);

    undo.beginUndoGrouping();
    g->ungroup();
    undo.endUndoGrouping();
    EXPECT_EQ(f.document.reorders.size(), 9u);
    EXPECT_EQ(childrenOf(*f.sheet), (ElementList{c, g, a, b}));

    undo.undo();  // the ungrouping
    EXPECT_EQ(childrenOf(*f.sheet), (ElementList{c, g}));
    EXPECT_EQ(childrenOf(*g), (ElementList{a, b}));
    undo.undo();  // the grouping
    EXPECT_EQ(childrenOf(*f.sheet), (ElementList{a, b, c}));
    EXPECT_EQ(g->countOfElements(), 0);
    undo.redo();
    EXPECT_EQ(childrenOf(*f.sheet), (ElementList{c, g}));
    EXPECT_EQ(childrenOf(*g), (ElementList{a, b}));
    undo.redo();
    EXPECT_EQ(childrenOf(*f.sheet), (ElementList{c, g, a, b}));
    EXPECT_EQ(g->countOfElements(), 0);
}

// The inverses that grouping registers keep the group alive: undoing after the caller let go
// of a group it never placed reaches a living group.
TEST(GroupElement, UndoKeepsTheGroupAlive)
{
    SheetFixture f;
    UndoManager& undo = f.document.undo;
    undo.setGroupsByEvent(false);
    undo.beginUndoGrouping();
    const auto a = f.makeElement(Rect(100, 100, 50, 50));
    const auto b = f.makeElement(Rect(200, 150, 50, 50));
    undo.endUndoGrouping();
    undo.removeAllActions();

    std::weak_ptr<Object> weak;
    undo.beginUndoGrouping();
    {
        const auto g = group(f, Rect(100, 100, 150, 100), {a, b});
        weak = g->weak_from_this();
    }
    undo.endUndoGrouping();
    EXPECT_FALSE(weak.expired());
    undo.undo();
    EXPECT_EQ(childrenOf(*f.sheet), (ElementList{a, b}));
    undo.removeAllActions();
    EXPECT_TRUE(weak.expired());
}

// A group read back keeps the aspect locks as written, its own and its members'.
TEST(GroupElement, ReadingKeepsAspectLocks)
{
    SheetFixture f;
    const auto a = f.makeElement(Rect(0, 0, 10, 10));
    const auto b = f.makeElement(Rect(20, 0, 10, 10));
    b->setMaintainAspectRatio(true);
    const auto g = group(f, Rect(0, 0, 30, 10), {a, b});
    const auto read = std::dynamic_pointer_cast<GroupElement>(
        KeyedUnarchiver::unarchiveObjectWithArchive(KeyedArchiver::archivedDataWithRootObject(g.get())));
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->maintainAspectRatio());
    EXPECT_TRUE(read->elements()[0]->maintainAspectRatio());
    read->clean();
}

TEST(GroupElement, ClassValues)
{
    EXPECT_EQ(GroupElement::requiredStyleFragments(), (QStringList{StyleFragmentShadow, StyleFragmentComposite}));
    StyleDef style;
    style.setBoolValue(true, StyleShadowEnabled);
    style.setBoolValue(true, StyleCompositeEnabled);
    GroupElement::adjustDefaultValuesInStyle(style);
    EXPECT_FALSE(style.boolValueForKey(StyleShadowEnabled));
    EXPECT_FALSE(style.boolValueForKey(StyleCompositeEnabled));

    SheetFixture f;
    const auto g = group(f, Rect(0, 0, 10, 10), {});
    EXPECT_TRUE(g->isGroup());
    EXPECT_TRUE(g->isElementContext());
    EXPECT_FALSE(g->canCache());
    EXPECT_FALSE(g->panelizable());
    EXPECT_EQ(g->typeName(), QString());
    ASSERT_TRUE(g->editor());
    EXPECT_EQ(g->editor()->element(), g.get());
}

// The group's editor comes from the factory registered for groups, when read too.
TEST(GroupElement, EditorFromTheGroupFactory)
{
    struct GroupEditorStandIn : EditorServices
    {
        using EditorServices::EditorServices;
    };
    EditorServices::registerFactory<GroupElement>(
        [](Element* element) { return std::make_shared<GroupEditorStandIn>(element); });
    SheetFixture f;
    const auto member = f.makeElement(Rect(40, 50, 20, 30));
    const auto g = group(f, Rect(40, 50, 20, 30), {member});
    EXPECT_TRUE(std::dynamic_pointer_cast<GroupEditorStandIn>(g->editor()));

    const auto read = std::dynamic_pointer_cast<GroupElement>(
        KeyedUnarchiver::unarchiveObjectWithArchive(KeyedArchiver::archivedDataWithRootObject(g.get())));
    ASSERT_TRUE(read);
    EXPECT_TRUE(std::dynamic_pointer_cast<GroupEditorStandIn>(read->editor()));
    EXPECT_FALSE(std::dynamic_pointer_cast<GroupEditorStandIn>(member->editor()));
    EditorServices::unregisterFactory(u"GroupElement"_s);
    read->clean();
}

// A group written and read back has its members with their frames and angles.
TEST(GroupElement, CodingRoundTrip)
{
    SheetFixture f;
    const auto a = f.makeElement(Rect(100, 100, 50, 40));
    const auto b = f.makeElement(Rect(200, 150, 60, 30));
    b->setAngle(30);
    const auto g = group(f, Rect(100, 100, 160, 80), {a, b});
    g->setAngle(15);
    KeyListingCoder ownKeys;
    g->encodeWithCoder(ownKeys);
    KeyListingCoder containerKeys;
    static_cast<const ElementContext&>(*g).ElementContext::encodeWithCoder(containerKeys);
    EXPECT_EQ(ownKeys.keys, containerKeys.keys);

    const auto read = std::dynamic_pointer_cast<GroupElement>(
        KeyedUnarchiver::unarchiveObjectWithArchive(KeyedArchiver::archivedDataWithRootObject(g.get())));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->frame(), g->frame());
    EXPECT_EQ(read->angle(), 15.0f);
    ASSERT_EQ(read->countOfElements(), 2);
    EXPECT_EQ(read->elements()[0]->frame(), a->frame());
    EXPECT_EQ(read->elements()[1]->frame(), b->frame());
    EXPECT_EQ(read->elements()[1]->angle(), 30.0f);
    read->clean();
}

// The group draws its members (and nothing of its own) moved by its origin rounded to whole
// points.
TEST(GroupElement, DrawsMembersAtTheRoundedOrigin)
{
    SheetFixture f;
    f.style->setValueForKey(QVariant::fromValue(Color::colorWithCalibratedRed(1, 0, 0, 1)), StyleFillColor);
    f.style->setIntValue(0, StyleCompositeMode);
    f.style->setFloatValue(1, StyleCompositeOpacity);
    const auto member = f.makeElement(Rect(10.4f, 20.6f, 20, 20));
    const auto g = group(f, Rect(10.4f, 20.6f, 20, 20), {member});
    f.sheet->addElement(g);
    g->setInitialized(true);
    EXPECT_EQ(member->frame(), Rect(0, 0, 20, 20));

    QImage image(60, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintingState::setDrawingToScreen(painter, false);  // drawn directly, as output is
    g->draw(painter);
    PaintingState::forget(painter);
    painter.end();
    const QColor red(255, 0, 0);
    EXPECT_EQ(image.pixelColor(10, 21), red);
    EXPECT_EQ(image.pixelColor(29, 40), red);
    EXPECT_EQ(image.pixelColor(9, 30), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(30, 30), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(20, 20), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(20, 41), QColor(Qt::white));
}
