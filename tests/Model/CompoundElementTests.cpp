// Compound elements and their parts: refits (solo mode, unions that keep size or place, the
// anchor of a turned element), scaling, the override chain, drop points, hit tests, undo and
// redo to identical XML, part coding.
#include "Model/CompoundElement.h"
#include "Model/Part.h"
#include "Model/SimpleComic.h"
#include "Model/TextPart.h"

#include "ElementTestSupport.h"
#include "Foundation/DWXMLArchiver.h"
#include "Foundation/DWXMLFormat.h"
#include "Foundation/DWXMLUnarchiver.h"
#include "Foundation/Object+DWAdditions.h"
#include "Platform/Geometry/AffineTransform+DWAdditions.h"
#include "Platform/Geometry/DWGeometry.h"
#include "Styles/StyleDef.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// A part that cannot rotate, as tails are.
class FixedPart : public Part
{
    Q_OBJECT
public:
    FixedPart(CompoundElement* element, const Rect& frame) : Part(element, frame) {}
    // The angle is dropped in this constructor's body because, while the Part constructor runs, a
    // virtual call such as canRotate() still reaches Part's version and not the override below. An
    // archive that carries an angle therefore still gives an unturned part.
    explicit FixedPart(Coder& coder) : Part(coder) { _discardAngle(); }
    bool canRotate() const override { return false; }
};

// An element with a second outline key, as balloons have for their tails.
class TwoShapeElement : public CompoundElement
{
    Q_OBJECT
public:
    using CompoundElement::CompoundElement;
    // Names the tail id as a key that belongs to the second outline. A plain part of such an
    // element must then refuse it, which ShapeKeysOfTheOtherKindAndBending checks.
    QString secondaryShapePropertyName() const override { return StyleBalloonTailID; }
};

namespace {

// Registers the class during static initialisation, before a test runs, so the coding test can
// read it back by name. The comma expression only serves to turn the call into an initial value;
// the variable itself is not read.
[[maybe_unused]] const bool registeredFixedPart = (ClassRegistry::registerClass<FixedPart>(), true);

// Builds compound elements on the fixture's sheet, with the helpers to compare them. What make()
// returns is not yet in the sheet's or the comic's list; a test that needs recorded changes adds
// it itself.
struct CompoundFixture : SheetFixture
{
    CompoundFixture()
    {
        // The prefix is set through static functions on both writer and reader, so it holds for
        // the whole process and not just for this fixture. Both sides need the same pair of prefix
        // and namespace.
        DWXMLArchiver::setCustomNamespacePrefix(u"fy"_s, kDWXMLCustomNamespaceURI);
        DWXMLUnarchiver::setCustomNamespacePrefix(u"fy"_s, kDWXMLCustomNamespaceURI);
    }
    // Parts are given in element space, the frame in sheet space. The frame asked for is only a
    // starting point: the element is fitted to the union of its parts. For example, frame (100,
    // 100, 50, 40) with one part at (5, 7, 30, 20) ends as (105, 107, 30, 20), with the part at
    // (0, 0).
    std::shared_ptr<CompoundElement> make(const Rect& frame, const std::vector<Rect>& partFrames, float angle = 0)
    {
        auto element = makeModelObject<CompoundElement>(frame, sheet.get(), style);
        element->setAngle(angle);
        // Each part is made with a raw pointer to the element, so the element has to exist first
        // and outlive the use of that pointer.
        for (const Rect& r : partFrames)
            element->addPart(std::make_shared<Part>(element.get(), r));
        // Set last, once angle and parts are in place, so the element counts as initialised only
        // when it is complete.
        element->setInitialized(true);
        return element;
    }
    // The part's centre on the sheet: in element space, moved to the frame, turned with the element.
    static Point onSheet(const CompoundElement& element, const Part& part)
    {
        // For an element at (200, 200, 100, 50) turned by 20 degrees, a part at (0, 0, 40, 20) has
        // its centre at (20, 10). Adding the frame's origin gives (220, 210), which is then turned
        // by 20 degrees about the element's centre (250, 225). The shift must come before the
        // turn, as that centre is in sheet space.
        const Point c = part.center();
        const Point o = element.frameOrigin();
        return transformToRotateByDegrees(element.angle(), element.center()).transformPoint(Point(c.x + o.x, c.y + o.y));
    }
    // Comparing the XML of two moments covers everything the element writes out, without a list of
    // properties to keep up to date.
    static QByteArray xml(const Object& object) { return DWXMLArchiver::archivedDataWithRootObject(&object); }
};

// Compares within a tolerance because refits and turns leave rounding errors, and prints both
// rectangles on a failure.
void expectRect(const Rect& actual, const Rect& expected, float tolerance = 0.01f)
{
    EXPECT_TRUE(DWEqualRects(actual, expected, tolerance))
        << StringFromRect(actual).toStdString() << " != " << StringFromRect(expected).toStdString();
}

}

TEST(CompoundElementRefit, SoloModeHandsThePartsAngleToTheElement)
{
    CompoundFixture f;
    auto element = f.make(Rect(100, 100, 50, 40), {Rect(5, 7, 30, 20)}, 10);
    Part& part = *element->parts().front();
    EXPECT_EQ(part.frameOrigin(), Point(0, 0));
    expectRect(element->frame(), Rect(105, 107, 30, 20));
    // A lone part's angle is added to the element's: 10 + 30 = 40. The part is then set back to 0,
    // otherwise it would be drawn turned twice.
    part.setAngle(30);
    element->partDidAdjustFrame(&part);
    EXPECT_FLOAT_EQ(element->angle(), 40);
    EXPECT_FLOAT_EQ(part.angle(), 0);
    EXPECT_EQ(part.frameOrigin(), Point(0, 0));
    EXPECT_EQ(element->frame().size, part.frame().size);
}

TEST(CompoundElementRefit, UnionsThatKeepSizeOrPlace)
{
    // One move of the second part and the frames expected after the refit. For "grows up" the
    // second part goes to (-10, -5, 40, 20), so the union runs from -10 to 100 across and from -5
    // to 20 down: 110 by 25. Everything shifts by (10, 5) to start at zero again, so the first
    // part lands on (10, 5), and the element's origin goes back by the same amount, from (10, 10)
    // to (0, 5).
    struct Case
    {
        const char* name;
        Rect moveSecondTo;
        Rect expectedFirst;
        Rect expectedElement;
    };
    // Two parts (0, 0, 100, 20) and (60, 30, 40, 20): the element is (10, 10, 100, 50).
    const Case cases[] = {
        // The second part moves within the union: nothing is re-originated.
        {"keeps size and place", Rect(20, 30, 40, 20), Rect(0, 0, 100, 20), Rect(10, 10, 100, 50)},
        // The union grows downward.
        {"grows", Rect(30, 40, 40, 20), Rect(0, 0, 100, 20), Rect(10, 10, 100, 60)},
        // The union grows upward and to the left: the first part moves down and right.
        {"grows up", Rect(-10, -5, 40, 20), Rect(10, 5, 100, 20), Rect(0, 5, 110, 25)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case, so that no case starts from the parts moved by the one
        // before.
        CompoundFixture f;
        auto element = f.make(Rect(10, 10, 100, 50), {Rect(0, 0, 100, 20), Rect(60, 30, 40, 20)});
        expectRect(element->frame(), Rect(10, 10, 100, 50));
        element->parts()[1]->setFrame(c.moveSecondTo);
        // Changing a part's frame does not refit the element by itself; this call does. Between
        // the two, the parts may lie outside the element's frame.
        element->partDidAdjustFrame(element->parts()[1].get());
        expectRect(element->parts()[0]->frame(), c.expectedFirst);
        expectRect(element->frame(), c.expectedElement);
    }
    {
        SCOPED_TRACE("moved union of the same size");
        CompoundFixture f;
        auto element = f.make(Rect(10, 10, 100, 50), {Rect(0, 0, 40, 20), Rect(60, 30, 40, 20)});
        // Both parts shift by (5, 5): the union keeps its size but no longer starts at (0, 0).
        for (const auto& part : element->parts()) {
            const Point o = part->frameOrigin();
            part->setFrameOrigin(Point(o.x + 5, o.y + 5));
        }
        // Passing null asks for a refit without naming one part as the cause, as here both have
        // moved. The union is (5, 5, 100, 50): the parts go back by (5, 5) and the element goes
        // forward by it, to (15, 15). Comparing sizes alone would miss this case.
        element->partDidAdjustFrame(nullptr);
        expectRect(element->parts()[0]->frame(), Rect(0, 0, 40, 20));
        expectRect(element->parts()[1]->frame(), Rect(60, 30, 40, 20));
        expectRect(element->frame(), Rect(15, 15, 100, 50));
    }
}

TEST(CompoundElementRefit, TurnedElementKeepsTheAnchorPartOnThePage)
{
    CompoundFixture f;
    // A turned element turns about its own centre, so a change of size also moves the point it
    // turns about. Keeping the frame's origin would then make the untouched part jump on the page.
    auto element = f.make(Rect(200, 200, 100, 50), {Rect(0, 0, 40, 20), Rect(60, 30, 40, 20)}, 20);
    const Part& first = *element->parts()[0];
    const Point before = CompoundFixture::onSheet(*element, first);
    Part& second = *element->parts()[1];
    // The union grows from 100 by 50 to 130 by 80, and the centre in element space goes from (50,
    // 25) to (65, 40). The refit has to choose a new origin that makes up for that shift.
    second.setFrame(Rect(90, 60, 40, 20));  // dragged outward
    element->partDidAdjustFrame(&second);
    const Point after = CompoundFixture::onSheet(*element, first);
    EXPECT_NEAR(after.x, before.x, 0.01);
    EXPECT_NEAR(after.y, before.y, 0.01);
    // Only the size is compared. The origin depends on the correction for the turn, which the two
    // centre checks above already cover.
    expectRect(Rect(Point(0, 0), element->frame().size), Rect(0, 0, 130, 80));
}

TEST(CompoundElementScaling, DoublingTheWidthScalesEveryPart)
{
    CompoundFixture f;
    auto element = f.make(Rect(10, 10, 100, 50), {Rect(0, 0, 40, 20), Rect(60, 30, 40, 20)});
    // The factors are 200 / 100 = 2 across and 1 down. They apply to a part's origin as well as
    // its size, so the second part goes from x 60 to 120 and from width 40 to 80.
    element->setWidth(200);
    expectRect(element->parts()[0]->frame(), Rect(0, 0, 80, 20));
    expectRect(element->parts()[1]->frame(), Rect(120, 30, 80, 20));
    expectRect(element->frame(), Rect(10, 10, 200, 50));

    // An element of no height scales only its width; nothing becomes NaN.
    auto flat = f.make(Rect(0, 0, 100, 0), {Rect(0, 0, 50, 0), Rect(50, 0, 50, 0)});
    // The width factor is 300 / 100 = 3. There is no usable height factor, since 40 would be
    // divided by 0, so the new height is not taken up and the answer stays at height 0.
    const Size size = flat->adjustPartsToNewFrame(Rect(0, 0, 300, 40));
    EXPECT_FLOAT_EQ(size.width, 300);
    EXPECT_FLOAT_EQ(size.height, 0);
    for (const auto& part : flat->parts())
        EXPECT_FALSE(std::isnan(part->frame().origin.y) || std::isnan(part->frame().size.height));
}

TEST(CompoundElementStyle, OverridesHandedDownAndPromoted)
{
    const QVariant red = QVariant::fromValue(Color::redColor());
    const QVariant blue = QVariant::fromValue(Color::blueColor());
    CompoundFixture f;
    // These are the values at the bottom of the chain. A part without an override asks its
    // element, and an element without one falls back on this style.
    f.style->setValueForKey(blue, StyleFontColor);
    f.style->setFloatValue(2, StyleShapeInsetX);
    {
        auto element = f.make(Rect(0, 0, 100, 50), {Rect(0, 0, 40, 20), Rect(60, 30, 40, 20)});
        Part& part = *element->parts()[0];
        // An override equal to the element's value is not kept; nil removes one.
        part.setValueForKey(blue, StyleFontColor);
        EXPECT_FALSE(part.hasOverrideForKey(StyleFontColor));
        part.setValueForKey(red, StyleFontColor);
        EXPECT_TRUE(part.hasOverrideForKey(StyleFontColor));
        // An invalid QVariant stands for nil. The part then shows the element's value again
        // instead of storing an empty one.
        part.setValueForUndefinedKey(QVariant(), StyleFontColor);
        EXPECT_FALSE(part.hasOverrideForKey(StyleFontColor));
        // Setting the element's value removes the part's override.
        part.setValueForKey(red, StyleFontColor);
        element->setValueForKey(QVariant::fromValue(Color::greenColor()), StyleFontColor);
        EXPECT_FALSE(part.hasOverrideForKey(StyleFontColor));
        // The part holds nothing of its own now, so green can only come from the element.
        EXPECT_TRUE(isEqualToValueOfObject(part.valueForKey(StyleFontColor), QVariant::fromValue(Color::greenColor())));
    }
    struct Case
    {
        int parts;
        bool promoted;
    };
    for (const Case c : {Case{2, true}, Case{3, false}}) {
        SCOPED_TRACE(c.parts);
        std::vector<Rect> frames{Rect(0, 0, 40, 20), Rect(60, 30, 40, 20), Rect(0, 40, 10, 10)};
        // Cuts the list to the number of parts wanted: with 2 the small third part is left out.
        frames.resize(size_t(c.parts));
        auto element = f.make(Rect(0, 0, 100, 50), frames);
        // A shape key is observed on parts: both parts given the same inset.
        element->parts()[0]->setValueForKey(7.0f, StyleShapeInsetX);
        // With two parts, this second equal override means that the whole element agrees on 7, so
        // the value moves up and both overrides go. With three, the third part still shows the
        // inherited 2, so the parts disagree and the overrides stay where they are.
        element->parts()[1]->setValueForKey(7.0f, StyleShapeInsetX);
        if (c.promoted) {
            EXPECT_FLOAT_EQ(element->floatValueForKey(StyleShapeInsetX), 7.0f);
            EXPECT_FALSE(element->parts()[0]->hasOverrideForKey(StyleShapeInsetX));
            EXPECT_FALSE(element->parts()[1]->hasOverrideForKey(StyleShapeInsetX));
        } else {
            EXPECT_NE(element->floatValueForKey(StyleShapeInsetX), 7.0f);
            EXPECT_TRUE(element->parts()[0]->hasOverrideForKey(StyleShapeInsetX));
        }
    }
}

TEST(CompoundElementParts, DropPointsAndTheFrontPartHit)
{
    CompoundFixture f;
    auto element = f.make(Rect(50, 50, 200, 200), {Rect(10, 10, 40, 20), Rect(40, 25, 40, 20)});
    // make() refits: the union starts at (10, 10), so both parts moved by (-10, -10).
    element->parts()[0]->setFrame(Rect(10, 10, 40, 20));
    element->parts()[1]->setFrame(Rect(40, 25, 40, 20));
    // The numbers fit a step of (30, 15), three quarters of the part's size. From (10, 10) the
    // first step reaches (40, 25), which is the second part's origin and so already taken; the
    // next gives (70, 40).
    EXPECT_EQ(element->findDistinctDropPointNearPart(element->parts()[0].get()), Point(70, 40));
    // A part without size still steps on, by a point at a time.
    auto dot = std::make_shared<Part>(element.get(), Rect(69, 39, 0, 0));
    // Puts a part's origin exactly where the first step from (69, 39) leads, so that a second step
    // of one point is needed. The dot itself is not added to the element.
    element->parts()[0]->setFrame(Rect(70, 40, 1, 1));
    EXPECT_EQ(element->findDistinctDropPointNearPart(dot.get()), Point(71, 41));

    // Overlapping parts: the one later in the list is in front.
    const Point origin = element->frameOrigin();
    element->parts()[0]->setFrame(Rect(0, 0, 50, 50));
    element->parts()[1]->setFrame(Rect(25, 25, 50, 50));
    // The hit test takes sheet coordinates, hence the added origin. The point (30, 30) lies in
    // both parts, (5, 5) only in the first, and (90, 5) is 15 points or more from either.
    EXPECT_EQ(element->partUnderPoint(Point(origin.x + 30, origin.y + 30)), element->parts()[1]);
    EXPECT_EQ(element->partUnderPoint(Point(origin.x + 5, origin.y + 5)), element->parts()[0]);
    EXPECT_EQ(element->partUnderPoint(Point(origin.x + 90, origin.y + 5)), nullptr);
}

TEST(CompoundElementUndo, PartEditsUndoneAndRedoneToIdenticalXML)
{
    CompoundFixture f;
    auto element = f.make(Rect(10, 10, 100, 50), {Rect(0, 0, 40, 20), Rect(60, 30, 40, 20)});
    f.sheet->addElement(element);
    f.comic.addElement(element);  // the comic records the element's own changes
    UndoManager& undo = f.document.undo;
    // Lets deferred work run before the undo list is emptied, so that nothing left over from the
    // setup turns up in it later.
    runOnePass();
    undo.removeAllActions();

    // The edits build on each other, because each one starts from the state that the redo of the
    // one before left behind. The added part begins at (-20, -10), so the refit also moves the
    // other parts, and one undo has to put all of them back. The parts are looked up at the time
    // of the call, as the list changes between edits.
    const std::vector<std::function<void()>> edits{
        [&] {
            element->parts()[1]->setFrame(Rect(90, 40, 40, 20));
            element->partDidAdjustFrame(element->parts()[1].get());
        },
        [&] { element->addPart(std::make_shared<Part>(element.get(), Rect(-20, -10, 30, 30))); },
        [&] { element->deletePart(element->parts()[0]); },
        [&] { element->parts()[0]->setAngle(15); },
    };
    for (size_t i = 0; i < edits.size(); ++i) {
        SCOPED_TRACE(i);
        const QByteArray before = CompoundFixture::xml(*element);
        // The group ties together what an edit records, such as the part's new frame and the refit
        // that follows, so that one undo() takes back all of it.
        undo.beginUndoGrouping();
        edits[i]();
        undo.endUndoGrouping();
        const QByteArray after = CompoundFixture::xml(*element);
        // Without a visible change the comparisons after undo and redo would hold for no reason,
        // so the test stops here.
        ASSERT_NE(before, after);
        undo.undo();
        EXPECT_EQ(CompoundFixture::xml(*element), before);
        undo.redo();
        EXPECT_EQ(CompoundFixture::xml(*element), after);
    }
}

TEST(CompoundElementCoding, PartsReadBackAndFixedPartsHaveNoAngle)
{
    {
        KeyListingCoder keys;
        // A part that cannot rotate writes no angle at all, while the plain part below writes it
        // as its first key. The order is compared too.
        FixedPart(nullptr, Rect(0, 0, 10, 10)).encodeWithCoder(keys);
        EXPECT_EQ(keys.keys, (QStringList{u"_frame"_s, u"_styleOverrides"_s, u"_bilbedPath"_s}));
        KeyListingCoder turning;
        Part(nullptr, Rect(0, 0, 10, 10)).encodeWithCoder(turning);
        EXPECT_EQ(turning.keys.front(), u"_angle"_s);
    }
    // Builds an archive of just these two keys. It carries an angle although FixedPart does not
    // write one, so the reader has to ignore what it finds.
    auto fixed = readPartialArchive<FixedPart>(u"FixedPart"_s, [](Coder& coder) {
        coder.encodeFloat(33, u"_angle"_s);
        coder.encodeRect(Rect(1, 2, 3, 4), u"_frame"_s);
    });
    ASSERT_TRUE(fixed);
    EXPECT_EQ(fixed->angle(), 0);
    EXPECT_EQ(fixed->frame(), Rect(1, 2, 3, 4));

    CompoundFixture f;
    auto element = f.make(Rect(10, 10, 100, 50), {Rect(0, 0, 40, 20), Rect(60, 30, 40, 20)});
    element->parts()[1]->setAngle(12);
    // Refits before copying, so that the frame compared at the end already takes the turned part
    // into account.
    element->partDidAdjustFrame(element->parts()[1].get());
    element->parts()[0]->setValueForKey(5.0f, StyleShapeInsetY);
    auto copy = std::dynamic_pointer_cast<CompoundElement>(element->copy());
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->parts().size(), 2u);
    EXPECT_EQ(copy->parts()[1]->angle(), 12);
    // The copied parts must point at the copy. A link back to the original would make later edits
    // of the copy reach the wrong element.
    EXPECT_EQ(copy->parts()[0]->compound(), copy.get());
    EXPECT_FLOAT_EQ(copy->parts()[0]->floatValueForKey(StyleShapeInsetY), 5.0f);
    copy->setInitialized(true);
    // Checked after the copy is marked as initialised, so a frame that shifted at that moment
    // would show as well.
    expectRect(copy->frame(), element->frame());
}

TEST(CompoundElementStyle, ShapeKeysOfTheOtherKindAndBending)
{
    CompoundFixture f;
    // Built by hand because make() creates a plain CompoundElement, which lacks the second outline
    // key. The order is the same: part first, initialised last.
    auto element = makeModelObject<TwoShapeElement>(Rect(0, 0, 100, 50), f.sheet.get(), f.style);
    auto part = std::make_shared<Part>(element.get(), Rect(0, 0, 100, 50));
    element->addPart(part);
    element->setInitialized(true);
    // A body part takes no tail id.
    part->setValueForKey(u"some-tail"_s, StyleBalloonTailID);
    EXPECT_FALSE(part->hasOverrideForKey(StyleBalloonTailID));
    EXPECT_FALSE(part->valueForKey(StyleBalloonTailID).isValid());
    // A new outline drops the bending; an outline that names no resource has no inside.
    BezierPath bent = BezierPath::bezierPathWithOvalInRect(Rect(0, 0, 80, 40));
    // Setting the bent outline also sets the part's frame from the path's bounds, so it goes from
    // 100 by 50 to 80 by 40.
    part->setBilbedPath(bent);
    EXPECT_TRUE(part->isBILBed());
    EXPECT_EQ(part->frame(), Rect(0, 0, 80, 40));
    // The bent outline follows the frame as derived state: nothing stored, nothing announced.
    ChangeRecorder recorder;
    part->addObserver(&recorder, u"bilbedPath"_s);
    // Doubling the width stretches what path() answers to 160, while the stored outline keeps its
    // 80. Storing the stretched path would change what is archived and send a notice for each
    // resize.
    part->setFrame(Rect(0, 0, 160, 40));
    EXPECT_EQ(part->path().bounds(), Rect(0, 0, 160, 40));
    EXPECT_EQ(part->bilbedPath().bounds(), Rect(0, 0, 80, 40));
    EXPECT_EQ(recorder.count(u"bilbedPath"_s), 0);
    part->setValueForKey(u"00000000-0000-0000-0000-00000000dead"_s, StyleShapeID);
    EXPECT_FALSE(part->isBILBed());
    // The dropped bending is the first announced change since the observer was added; the resize
    // above sent none.
    EXPECT_EQ(recorder.count(u"bilbedPath"_s), 1);
    // The recorder is a local object, so it must be taken off before it goes out of scope while
    // the part still holds a pointer to it.
    part->removeObserver(&recorder, u"bilbedPath"_s);
    element->clean();
}

TEST(CompoundElementParts, PreviewComicsDoNotObserveTheirParts)
{
    SimpleComic preview;
    auto style = makeElementStyle();
    auto sheet = makeModelObject<Sheet>(&preview, Rect(0, 0, 612, 792), style);
    auto element = makeModelObject<CompoundElement>(Rect(0, 0, 100, 50), sheet.get(), style);
    auto part = std::make_shared<Part>(element.get(), Rect(0, 0, 40, 20));
    element->addPart(part);
    // A comic of this kind records no changes, so adding a part must not register an observer on
    // it.
    EXPECT_EQ(part->observerCount(u"frame"_s), 0);

    CompoundFixture f;
    auto recorded = f.make(Rect(0, 0, 100, 50), {Rect(0, 0, 40, 20)});
    // In the fixture's comic the part's frame is observed exactly once; a second registration
    // would handle each change twice. A plain part's text is not observed.
    EXPECT_EQ(recorded->parts()[0]->observerCount(u"frame"_s), 1);
    EXPECT_EQ(recorded->parts()[0]->observerCount(u"text"_s), 0);
    EXPECT_TRUE(recorded->soloMode());
    // The classes are compared through their Qt meta objects. With no text part present the count
    // is 0 and the search answers null.
    EXPECT_EQ(recorded->countPartsOfClass(Part::staticMetaObject), 1);
    EXPECT_EQ(recorded->countPartsOfExactClass(TextPart::staticMetaObject), 0);
    EXPECT_EQ(recorded->firstPartOfClass(TextPart::staticMetaObject), nullptr);
    element->clean();
    sheet->clean();
}

#include "CompoundElementTests.moc"
