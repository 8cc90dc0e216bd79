/*
 * Checks how an element container keeps its ordered children, mostly through a sheet, which is a
 * container itself. The child list is the z-order: the last element is the frontmost, and hit
 * tests look there first. The fixture's document supplies the undo list and a log of insertions
 * and removals, so the tests compare the resulting order as well as the number of changes behind
 * it. Deferred work and the grouping of undo steps depend on runOnePass(), so where a test calls
 * it decides what one undo takes back and when notices arrive.
 */
#include "Model/ElementContext.h"

#include "ElementTestSupport.h"

#include "Platform/Coding/KeyedArchiver.h"
#include "Platform/Coding/KeyedUnarchiver.h"
#include "Platform/Core/Log.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// A container that answers as a panel, for the hit test's search inside panels.
class PanelLike : public ElementContext
{
public:
    using ElementContext::ElementContext;
    bool isPanel() const override { return true; }
};

// A sheet with the elements A, B, C and D from back to front. Their creation is cleared from the
// undo list and the reorder log, so a test sees only the changes it makes itself.
struct FourElements : SheetFixture
{
    FourElements()
    {
        const char* names = "ABCD";
        for (int i = 0; i < 4; ++i) {
            auto element = makeElement(Rect(float(i) * 10, 0, 10, 10));
            element->setLabel(QString(QChar::fromLatin1(names[i])));
            // Keeps the order of creation whatever happens on the sheet, and holds the elements
            // alive.
            byName.push_back(element);
        }
        // The pass has to come before the clearing, so that the steps of the setup are finished
        // and do not run into the first step of the test.
        runOnePass();
        document.undo.removeAllActions();
        document.reorders.clear();
    }

    // Joins the labels from the back to the front, so "BACD" means that B is the backmost and D
    // the frontmost.
    QString order() const
    {
        QString text;
        for (const auto& element : sheet->elements())
            text += element->_storedLabel();
        return text;
    }
    // The letter's distance from 'A' is the index, so 'C' gives 2. Only 'A' to 'D' are valid, as
    // nothing checks the range.
    Element* at(char name) const { return byName[size_t(name - 'A')].get(); }

    std::vector<std::shared_ptr<Element>> byName;
};

}

TEST(ElementContext, AddingLinksAndReports)
{
    SheetFixture f;
    // The false keeps the element off the sheet, so that the addElement() below is the first to
    // put it in a list.
    auto a = f.makeElement(Rect(0, 0, 10, 10), false);
    auto other = makeModelObject<ElementContext>(Rect(0, 0, 50, 50), f.sheet.get(), f.style);
    // Gives the element a different context first, so that the check after adding shows the link
    // really being replaced.
    a->setContext(other.get());
    EXPECT_EQ(f.sheet->addElement(a), f.sheet.get());
    EXPECT_EQ(a->context(), f.sheet.get());
    ASSERT_EQ(f.sheet->countOfElements(), 1);
    ASSERT_EQ(f.document.reorders.size(), 1u);
    // The log holds pairs of container and element, so this also shows which sheet reported the
    // change.
    EXPECT_EQ(f.document.reorders[0], std::make_pair(static_cast<ElementContext*>(f.sheet.get()), a.get()));
    EXPECT_TRUE(f.sheet->isElementContext());
    EXPECT_TRUE(f.sheet->isSheet());
    // A sheet ends the chain of containers: it answers itself both as its sheet and as its
    // context.
    EXPECT_EQ(f.sheet->sheet(), f.sheet.get());
    EXPECT_EQ(f.sheet->context(), f.sheet.get());
    EXPECT_EQ(other->usableFrame(), other->frame());

    // Removal through deleteElement; an absent one answers nil and changes nothing.
    EXPECT_EQ(f.sheet->deleteElement(a.get()), f.sheet.get());
    EXPECT_EQ(f.sheet->countOfElements(), 0);
    EXPECT_EQ(a->context(), f.sheet.get());   // the link is left as it was
    EXPECT_EQ(f.sheet->deleteElement(a.get()), nullptr);
    // One entry for the adding and one for the removal; the refused second removal reports
    // nothing.
    EXPECT_EQ(f.document.reorders.size(), 2u);

    // The adding and the removal are undone as a step, and redone.
    f.document.undo.undo();
    EXPECT_EQ(f.sheet->countOfElements(), 0);
    // No pass ran between the adding and the removal, so both sit in one step. The count is 0
    // after undo, because the element was not there before, and 0 again after redo, because it is
    // added and then removed.
    f.document.undo.redo();
    EXPECT_EQ(f.sheet->countOfElements(), 0);
}

TEST(ElementContext, ZOrderTable)
{
    // One operation on the order ABCD. The second element is 0 for operations that take none, and
    // mutations is the number of entries expected in the reorder log.
    struct Case
    {
        const char* operation;
        char element;
        char other;
        const char* expected;
        // A move is one removal and one insertion, so it counts 2. An element that is already in
        // its place gives 0, which means that it is not taken out and put back.
        int mutations;   // insertions plus removals
    };
    const Case cases[] = {
        {"forward", 'A', 0, "BACD", 2},
        {"forward", 'D', 0, "ABCD", 0},    // the frontmost stays
        {"front", 'A', 0, "BCDA", 2},
        {"front", 'D', 0, "ABCD", 0},
        {"backward", 'C', 0, "ACBD", 2},
        {"backward", 'A', 0, "ABCD", 0},   // the backmost stays
        {"back", 'D', 0, "DABC", 2},
        {"back", 'A', 0, "ABCD", 0},
        {"inFrontOf", 'A', 'B', "BCAD", 2},
        {"inFrontOf", 'C', 'A', "ACBD", 2},   // already in front: directly in front of it
        {"inFrontOf", 'A', 'D', "BCDA", 2},   // in front of the frontmost: it becomes the frontmost
        {"behind", 'D', 'B', "ADBC", 2},
        {"behind", 'A', 'C', "BCAD", 2},      // from behind: directly in front of it
        {"behind", 'B', 'A', "BACD", 2},
    };
    for (const Case& c : cases) {
        // Each case starts from a new ABCD with an empty undo list, so the order expected after
        // undo is the same for all.
        FourElements f;
        const QString op = QString::fromLatin1(c.operation);
        Element* element = f.at(c.element);
        if (op == u"forward"_s)
            f.sheet->bringElementForward(element);
        else if (op == u"front"_s)
            f.sheet->bringElementToFront(element);
        else if (op == u"backward"_s)
            f.sheet->sendElementBackward(element);
        else if (op == u"back"_s)
            f.sheet->sendElementToBack(element);
        else if (op == u"inFrontOf"_s)
            f.sheet->moveElementInFrontOf(element, f.at(c.other));
        else
            f.sheet->moveElementBehind(element, f.at(c.other));
        const std::string label = std::string(c.operation) + " " + c.element;
        EXPECT_EQ(f.order(), QString::fromLatin1(c.expected)) << label;
        EXPECT_EQ(int(f.document.reorders.size()), c.mutations) << label;
        // Because a move takes the element out before putting it back, the count shows that it was
        // neither lost nor doubled.
        EXPECT_EQ(f.sheet->countOfElements(), 4) << label;

        // One step undoes the move, and redo makes it again.
        if (c.mutations) {
            f.document.undo.undo();
            EXPECT_EQ(f.order(), u"ABCD"_s) << label;
            f.document.undo.redo();
            EXPECT_EQ(f.order(), QString::fromLatin1(c.expected)) << label;
        } else {
            // A move that changes nothing must not leave an empty step behind, or the user's next
            // undo would seem to do nothing.
            EXPECT_FALSE(f.document.undo.canUndo()) << label;
        }
    }
}

TEST(ElementContext, OutOfRangeIsRefused)
{
    FourElements f;
    LogCapture log;
    auto extra = f.makeElement(Rect(0, 0, 5, 5), false);
    // With four children an insertion may use the indexes 0 to 4 and a removal 0 to 3. So 5 and -1
    // are refused here and 4 and -1 below, each with one log line and no change.
    f.sheet->insertObject(extra, 5);
    f.sheet->insertObject(extra, -1);
    f.sheet->removeObjectFromElementsAtIndex(4);
    f.sheet->removeObjectFromElementsAtIndex(-1);
    f.sheet->moveElement(f.at('A'), 100);   // clamped: A becomes the frontmost
    EXPECT_EQ(f.order(), u"BCDA"_s);
    f.sheet->moveElement(f.at('A'), -7);    // clamped: A becomes the backmost
    EXPECT_EQ(f.order(), u"ABCD"_s);
    // Exactly the four refused calls are logged. The two moves between them are clamped into range
    // without a line.
    EXPECT_EQ(log.lines().size(), 4);
    // The element was never added, so there is no place to move it from, and that is logged as the
    // fifth line.
    f.sheet->moveElement(extra.get(), 0);   // not a child
    EXPECT_EQ(log.lines().size(), 5);
    EXPECT_EQ(f.order(), u"ABCD"_s);
}

TEST(ElementContext, UndoWithoutADocumentRecordsNothing)
{
    // With false the fixture leaves the comic without a document to record undo steps in.
    SheetFixture f(false);
    auto a = f.makeElement(Rect(0, 0, 10, 10));
    auto b = f.makeElement(Rect(0, 0, 10, 10));
    f.sheet->bringElementToFront(a.get());
    // The move itself still works; only its record is missing.
    EXPECT_EQ(f.sheet->elements().back(), a);
    // The answer false tells the caller that nothing was recorded.
    EXPECT_FALSE(f.comic.prepareUndoWithInvocationTarget(&f, [] {}));
    EXPECT_EQ(f.document.undo.undoCount(), 0);
}

TEST(ElementContext, UndoKeepsRemovedChildrenAlive)
{
    SheetFixture f;
    // A weak pointer does not keep the element alive, so it shows whether something else still
    // does.
    std::weak_ptr<Element> watched;
    {
        auto a = f.makeElement(Rect(0, 0, 10, 10));
        watched = a;
        // Ends the step that created the element. Without this pass the creation and the removal
        // would be a single step, and undo would leave the sheet empty.
        runOnePass();
        f.sheet->deleteElement(a.get());
    }
    // The test's own pointer went with the block above and the sheet has given the element up, so
    // it now lives on through the recorded undo step.
    ASSERT_FALSE(watched.expired());
    f.document.undo.undo();
    ASSERT_EQ(f.sheet->countOfElements(), 1);
    // Undo puts back the same object and not a copy, so pointers held elsewhere stay valid.
    EXPECT_EQ(f.sheet->elements()[0], watched.lock());
}

TEST(ElementContext, HitsFrontMostFirstWithTolerance)
{
    SheetFixture f;
    auto back = f.makeElement(Rect(0, 0, 100, 100));
    auto front = f.makeElement(Rect(50, 50, 100, 100));
    EXPECT_EQ(f.sheet->elementAtPoint(Point(75, 75)), front);
    EXPECT_EQ(f.sheet->elementAtPoint(Point(25, 25)), back);
    // The front element ends at x 150. The point at 154 is 4 away and still counts; the one at 157
    // is 7 away and does not.
    EXPECT_EQ(f.sheet->elementAtPoint(Point(154, 100)), front);   // within 5 points of the edge
    EXPECT_EQ(f.sheet->elementAtPoint(Point(157, 100)), nullptr);

    // A rotated child is hit where it is drawn.
    auto turned = f.makeElement(Rect(300, 300, 100, 20));
    // The centre (350, 310) stays and the 100 by 20 bar stands upright, covering x 340 to 360 and
    // y 260 to 360. So (350, 270) is a hit, while (390, 310) would have been one only before the
    // turn.
    turned->setAngle(90);
    EXPECT_EQ(f.sheet->elementAtPoint(Point(350, 270)), turned);
    EXPECT_EQ(f.sheet->elementAtPoint(Point(390, 310)), nullptr);

    // A panel holding the point is the answer; one that does not is searched inside.
    auto panel = makeModelObject<PanelLike>(Rect(400, 400, 100, 100), f.sheet.get(), f.style);
    panel->setInitialized(true);
    f.sheet->addElement(panel);
    // Lies outside the panel's own frame, which ends at 500, so only the search among the panel's
    // children can find it.
    auto inside = makeModelObject<Element>(Rect(600, 600, 20, 20), panel.get(), f.style);
    panel->addElement(inside);
    EXPECT_EQ(f.sheet->elementAtPoint(Point(450, 450)), panel);
    EXPECT_EQ(f.sheet->elementAtPoint(Point(610, 610)), inside);
}

TEST(ElementContext, ConversionsAreInverse)
{
    SheetFixture f;
    auto container = makeModelObject<ElementContext>(Rect(100, 200, 80, 40), f.sheet.get(), f.style);
    f.sheet->addElement(container);
    // Without a turn the conversion is only a shift by the container's origin: (110 - 100, 220 -
    // 200) is (10, 20).
    EXPECT_EQ(container->convertPointFromSheetToContext(Point(110, 220)), Point(10, 20));
    EXPECT_EQ(container->convertPointFromContextToSheet(Point(10, 20)), Point(110, 220));
    EXPECT_EQ(container->sheetBoundsOfRect(Rect(0, 0, 10, 10)), Rect(100, 200, 10, 10));

    // A right angle, an uneven one and a negative one, since a wrong sign or order of shift and
    // turn can cancel out at a single special angle. The results are compared with a tolerance, as
    // sine and cosine are not exact.
    for (float degrees : {90.0f, 33.0f, -120.0f}) {
        container->setAngle(degrees);
        for (Point p : {Point(110, 220), Point(0, 0), Point(150, 190)}) {
            const Point back = container->convertPointFromContextToSheet(container->convertPointFromSheetToContext(p));
            EXPECT_NEAR(back.x, p.x, 1e-3) << degrees;
            EXPECT_NEAR(back.y, p.y, 1e-3) << degrees;
        }
    }
    container->setAngle(90);
    // The container's centre stays where it is; its corner turns about it.
    const Point centre = container->convertPointFromContextToSheet(Point(40, 20));
    EXPECT_NEAR(centre.x, 140, 1e-3);
    EXPECT_NEAR(centre.y, 220, 1e-3);
    // The answer is the upright box around the turned rectangle, so at 90 degrees 80 by 40 becomes
    // 40 by 80.
    const Rect bounds = container->sheetBoundsOfRect(Rect(0, 0, 80, 40));
    EXPECT_NEAR(bounds.size.width, 40, 1e-3);
    EXPECT_NEAR(bounds.size.height, 80, 1e-3);

    // A frame computed unturned is turned into the container's space.
    auto child = makeModelObject<Element>(Rect(40, 20, 10, 10), container.get(), f.style);
    // Here the origin is the container's centre, the point it turns about, so it stays put.
    container->adjustElementToFitContext(child.get());
    EXPECT_NEAR(child->frame().origin.x, 40, 1e-3);
    EXPECT_NEAR(child->frame().origin.y, 20, 1e-3);
    child->setFrame(Rect(0, 0, 10, 10));
    // The origin (0, 0) is (-40, -20) as seen from the centre (40, 20). Turned back by 90 degrees
    // that is (-20, 40), and with the centre added again (20, 60). Only the origin is converted;
    // the size stays 10 by 10.
    container->adjustElementToFitContext(child.get());
    EXPECT_NEAR(child->frame().origin.x, 20, 1e-3);
    EXPECT_NEAR(child->frame().origin.y, 60, 1e-3);
    EXPECT_EQ(child->frame().size, Size(10, 10));

    // A sheet's conversions are the identity.
    f.sheet->setFrame(Rect(-612, 0, 612, 792));
    EXPECT_EQ(f.sheet->convertPointFromSheetToContext(Point(3, 4)), Point(3, 4));
    EXPECT_EQ(f.sheet->sheetBoundsOfRect(Rect(1, 2, 3, 4)), Rect(1, 2, 3, 4));
}

TEST(ElementContext, OneThumbnailNoticePerPass)
{
    SheetFixture f;
    auto container = makeModelObject<ElementContext>(Rect(0, 0, 300, 300), f.sheet.get(), f.style);
    f.sheet->addElement(container);
    std::vector<std::shared_ptr<Element>> children;
    for (int i = 0; i < 20; ++i) {
        auto child = makeModelObject<Element>(Rect(float(i), 0, 10, 10), container.get(), f.style);
        child->setInitialized(true);
        container->addElement(child);
        children.push_back(child);
    }
    // Two passes let the notices caused by the setup run out, including any that a first pass sets
    // off in turn, before the recorder starts to listen.
    runOnePass();
    runOnePass();
    ChangeRecorder recorder;
    container->addObserver(&recorder, u"thumbnail"_s);
    f.sheet->addObserver(&recorder, u"thumbnail"_s);
    for (int i = 0; i < 20; ++i)
        children[size_t(i)]->setFrameOrigin(Point(float(i), 50));
    // Moving a child sends nothing at once. The notice waits for the next pass, which is how 20
    // moves can share a single one.
    EXPECT_EQ(recorder.count(u"thumbnail"_s), 0);
    runOnePass();
    int containerNotices = 0, sheetNotices = 0;
    for (const auto& notice : recorder.notices) {
        // An observer may also be told just before a change. Those notices are skipped, or each
        // change would count twice.
        if (notice.change.isPrior)
            continue;
        // The comparison adds 1 when it holds and 0 otherwise, so a single loop counts for both
        // containers.
        containerNotices += notice.object == container.get();
        sheetNotices += notice.object == f.sheet.get();
    }
    EXPECT_EQ(containerNotices, 1);
    EXPECT_EQ(sheetNotices, 1);   // the notice climbed to the sheet
    // The recorder is destroyed at the end of the test, so both objects must let go of it first.
    container->removeObserver(&recorder, u"thumbnail"_s);
    f.sheet->removeObserver(&recorder, u"thumbnail"_s);
}

TEST(ElementContext, TurningDropsShadowedRenderings)
{
    SheetFixture f;
    auto container = makeModelObject<ElementContext>(Rect(0, 0, 300, 300), f.sheet.get(), f.style);
    f.sheet->addElement(container);
    auto plain = makeModelObject<Element>(Rect(0, 0, 10, 10), container.get(), f.style);
    auto shadowed = makeModelObject<Element>(Rect(20, 0, 10, 10), container.get(), f.style);
    container->addElement(plain);
    container->addElement(shadowed);
    shadowed->setBoolValue(true, StyleShadowEnabled);
    // The pixels are never set or read; the test asks only whether an image is still there.
    QImage rendering(2, 2, QImage::Format_ARGB32_Premultiplied);
    plain->setCachedRepresentation(rendering);
    shadowed->setCachedRepresentation(rendering);
    // Setting the angle it already has must not cost the cached renderings.
    container->setAngle(0);   // unchanged: nothing dropped
    EXPECT_FALSE(shadowed->cachedRepresentation().isNull());
    container->setAngle(30);
    EXPECT_TRUE(shadowed->cachedRepresentation().isNull());
    EXPECT_FALSE(plain->cachedRepresentation().isNull());
    EXPECT_FLOAT_EQ(container->angle(), 30);
}

TEST(ElementContext, LinkingSubtreesAndTeardown)
{
    SheetFixture f;
    // Group and children are made without a context, so whatever links they have later come from
    // the two calls further down.
    auto group = makeModelObject<ElementContext>(Rect(0, 0, 300, 300), nullptr, f.style);
    auto child = makeModelObject<Element>(Rect(0, 0, 10, 10), nullptr, f.style);
    group->addElement(child);
    f.document.selected.insert(child.get());
    auto other = makeModelObject<Element>(Rect(0, 0, 10, 10), nullptr, f.style);
    group->addElement(other);
    EXPECT_EQ(child->comic(), nullptr);

    // Both calls are made on the group alone and reach its children: each child gets the comic,
    // and the group as its context. The sheet is then found by climbing from the child through the
    // group.
    group->setComic(&f.comic);
    group->establishContext(f.sheet.get());
    EXPECT_EQ(group->context(), f.sheet.get());
    EXPECT_EQ(child->context(), group.get());
    EXPECT_EQ(child->comic(), &f.comic);
    EXPECT_EQ(child->sheet(), f.sheet.get());
    EXPECT_EQ(group->sheet(), f.sheet.get());
    // The selection is kept by the document, which the group can reach only now that it has a
    // comic.
    EXPECT_EQ(group->unselectedElements(), (std::vector<std::shared_ptr<Element>>{other}));

    other->setValueForKey(u"pic"_s, StyleFillImageID);
    EXPECT_TRUE(group->isUsingImage(u"pic"_s));
    EXPECT_FALSE(group->isUsingImage(u"none"_s));
    // Gathered in one walk: the pictures it answers yes for.
    QSet<QString> inUse;
    // Adds to the set it is given instead of returning one, so a single set can be passed through
    // many containers.
    group->collectImagesInUse(inUse);
    EXPECT_EQ(inUse, QSet<QString>{u"pic"_s});

    // Cleaning the group cleans its children as well and cuts their link back to it, so that no
    // child is left pointing at a container that is gone.
    group->clean();
    EXPECT_TRUE(child->isClean());
    EXPECT_TRUE(other->isClean());
    EXPECT_EQ(child->context(), nullptr);
}

TEST(ElementContext, CodingKeepsTheChildren)
{
    SheetFixture f;
    auto a = f.makeElement(Rect(0, 0, 10, 10));
    auto b = f.makeElement(Rect(20, 0, 10, 10));
    b->setAngle(45);
    // The cast is not checked at run time, so the expectation after it only rules out null and not
    // a wrong class.
    const auto copy = std::static_pointer_cast<Sheet>(
        KeyedUnarchiver::unarchiveObjectWithArchive(KeyedArchiver::archivedDataWithRootObject(f.sheet.get())));
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->countOfElements(), 2);
    EXPECT_EQ(copy->elements()[1]->frame(), Rect(20, 0, 10, 10));
    EXPECT_FLOAT_EQ(copy->elements()[1]->angle(), 45);
    // The sheet needs no outside help for its own context, as it is its own.
    EXPECT_EQ(copy->context(), copy.get());
    // Read back, the children are linked by the comic later, not by the reader.
    EXPECT_EQ(copy->elements()[0]->context(), nullptr);
    // One call on the sheet is enough to link all the children read from the archive.
    copy->establishContext(copy.get());
    EXPECT_EQ(copy->elements()[0]->context(), copy.get());

    // An archive that holds a frame and no list of children still reads back as a container, with
    // an empty list.
    const auto empty = readPartialArchive<ElementContext>(u"ElementContext"_s, [](Coder& coder) {
        coder.encodeRect(Rect(0, 0, 5, 5), u"_frame"_s);
    });
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->countOfElements(), 0);
    copy->clean();
}
