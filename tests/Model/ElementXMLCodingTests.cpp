// Elements and containers through the document XML: a sheet with turned, locked, bent and
// restyled elements reads back the same and writes the same text again.
#include "ElementTestSupport.h"

#include "Foundation/DWXMLArchiver.h"
#include "Foundation/DWXMLFormat.h"
#include "Foundation/DWXMLUnarchiver.h"

#include <gtest/gtest.h>

#include <random>

using namespace Qt::StringLiterals;

// Builds a sheet, writes it to XML and checks what comes back, first for a write and read, then
// for undo and redo. In the first test the bytes of the first write are kept, the sheet read from
// them is compared property by property, and its own archive must equal those bytes, which also
// covers written values that have no check of their own. The second test reads nothing back: it
// uses the archived text as a snapshot of the whole sheet, taken before and after a series of
// edits and compared again once the undo history has been run to either end.
TEST(ElementXMLCoding, SheetWithElementsRoundTrips)
{
    DWXMLArchiver::setCustomNamespacePrefix(u"fy"_s, kDWXMLCustomNamespaceURI);
    DWXMLUnarchiver::setCustomNamespacePrefix(u"fy"_s, kDWXMLCustomNamespaceURI);

    SheetFixture f;
    // Keeps its defaults, as the contrast to the next element. Its fractions .5 and .25 are exact
    // in binary, so the frame can be compared with strict equality later.
    auto plain = f.makeElement(Rect(10.5f, 20.25f, 100, 50));
    auto turned = f.makeElement(Rect(200, 300, 80, 40));
    turned->setAngle(-33.5f);
    turned->setLocked(true);
    turned->setMaintainAspectRatio(true);
    turned->setWantsClipping(false);
    turned->setShapeID(u"smartShape5"_s);
    auto bent = f.makeElement(Rect(0, 0, 60, 60));
    // Holds a move, a curve, a line and a close, so the comparison after reading covers each of
    // these kinds of path element.
    BezierPath path;
    path.moveToPoint(Point(0, 0));
    path.curveToPoint(Point(60, 10), Point(20, -10), Point(40, 30));
    path.lineToPoint(Point(30, 60));
    path.closePath();
    bent->setBilbedPath(path);
    auto group = makeModelObject<ElementContext>(Rect(300, 300, 100, 100), f.sheet.get(), f.style);
    f.sheet->addElement(group);
    group->addElement(makeModelObject<Element>(Rect(5, 5, 10, 10), group.get(), f.style));

    QVariantList warnings;
    const QByteArray data = DWXMLArchiver::archivedDataWithRootObject(f.sheet.get());
    const auto back = std::dynamic_pointer_cast<Sheet>(DWXMLUnarchiver::unarchiveObjectWithData(data, &warnings));
    ASSERT_TRUE(back);
    EXPECT_TRUE(warnings.isEmpty());
    // Three from makeElement plus the group; the group's own child is counted only inside the
    // group.
    ASSERT_EQ(back->countOfElements(), 4);
    const auto& elements = back->elements();
    EXPECT_EQ(elements[0]->frame(), plain->frame());
    EXPECT_EQ(elements[0]->_storedLabel(), plain->_storedLabel());
    EXPECT_TRUE(elements[0]->wantsClipping());
    EXPECT_FLOAT_EQ(elements[1]->angle(), -33.5f);
    EXPECT_TRUE(elements[1]->locked());
    EXPECT_TRUE(elements[1]->maintainAspectRatio());
    EXPECT_FALSE(elements[1]->wantsClipping());
    EXPECT_EQ(elements[1]->shapeID(), u"smartShape5"_s);
    EXPECT_TRUE(elements[2]->bilbedPath().hasSameElements(path));
    ASSERT_TRUE(elements[3]->isElementContext());
    EXPECT_EQ(static_cast<ElementContext*>(elements[3].get())->countOfElements(), 1);

    // Written again, the text is the same.
    EXPECT_EQ(DWXMLArchiver::archivedDataWithRootObject(back.get()), data);
    back->clean();
}

// A seeded session of insertions, removals and z-order moves, undone step by step, gives the
// sheet's first text back exactly; redone, it gives the last one.
TEST(ElementXMLCoding, RandomArrangingSessionUndoesToTheSameText)
{
    DWXMLArchiver::setCustomNamespacePrefix(u"fy"_s, kDWXMLCustomNamespaceURI);
    SheetFixture f;
    for (int i = 0; i < 6; ++i)
        f.makeElement(Rect(float(i) * 20, float(i) * 10, 30, 30))->setAngle(float(i) * 7);
    runOnePass();
    // Empties the history so that undoing until nothing is left stops at the state archived next,
    // not before the six elements were made.
    f.document.undo.removeAllActions();
    const QByteArray start = DWXMLArchiver::archivedDataWithRootObject(f.sheet.get());

    // The fixed seed and plain remainders give the same draws with every standard library, which
    // the standard's distributions would not promise.
    std::mt19937 random(21);
    std::vector<std::shared_ptr<Element>> removed;
    int steps = 0;
    for (int round = 0; round < 60; ++round) {
        const auto& elements = f.sheet->elements();
        // Starts at 6 and never falls below 2, because a removal needs more than two elements.
        const qsizetype count = f.sheet->countOfElements();
        Element* some = count ? elements[size_t(random() % size_t(count))].get() : nullptr;
        Element* other = count ? elements[size_t(random() % size_t(count))].get() : nullptr;
        const int before = f.document.undo.undoCount();
        switch (random() % 9) {
        case 0: f.sheet->bringElementForward(some); break;
        case 1: f.sheet->bringElementToFront(some); break;
        case 2: f.sheet->sendElementBackward(some); break;
        case 3: f.sheet->sendElementToBack(some); break;
        case 4: if (some != other) f.sheet->moveElementInFrontOf(some, other); break;
        case 5: if (some != other) f.sheet->moveElementBehind(some, other); break;
        case 6:
            if (count > 2) {
                // Stores a shared pointer before the deletion, so the element outlives its removal
                // and the same object can be put back by a later round.
                removed.push_back(elements[size_t(f.sheet->indexOfElement(some))]);
                f.sheet->deleteElement(some);
            }
            break;
        case 7:
            if (!removed.empty()) {
                f.sheet->addElement(removed.back());
                removed.pop_back();
            }
            break;
        // Targets run from -2 to 6 while valid indexes end at 5 or lower, so positions before the
        // start and past the end are tried too. The cast comes before the subtraction to keep it
        // signed.
        default: f.sheet->moveElement(some, qsizetype(random() % 9) - 2); break;
        }
        runOnePass();   // each change its own step
        // A round can add nothing, for example when both picks are the same element or none is
        // waiting to be put back.
        steps += f.document.undo.undoCount() - before;
    }
    ASSERT_GT(steps, 20);
    const QByteArray end = DWXMLArchiver::archivedDataWithRootObject(f.sheet.get());
    // Without a difference between the two texts, the undo check below would pass even if undo did
    // nothing.
    ASSERT_NE(end, start);

    while (f.document.undo.canUndo())
        f.document.undo.undo();
    EXPECT_EQ(DWXMLArchiver::archivedDataWithRootObject(f.sheet.get()), start);
    while (f.document.undo.canRedo())
        f.document.undo.redo();
    EXPECT_EQ(DWXMLArchiver::archivedDataWithRootObject(f.sheet.get()), end);
}
