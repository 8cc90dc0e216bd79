/*
 * Edits comics through their mutators and checks what the document is told and what undo and redo
 * bring back. Most tests run the same way: build objects through the fixture, call forgetUndo so
 * that the setup leaves no steps behind, edit, call settle so that the edit stands as a step of
 * its own, then undo or redo and compare. An element lives in two places, its context's children
 * and the comic's flat list, and many checks are about keeping these in agreement. The last two
 * tests run long sessions and compare the comic's whole XML, which covers state that the narrower
 * tests do not read.
 */
#include "ComicTestSupport.h"
#include "Model/EditorServices.h"

#include "Model/GroupElement.h"
#include "Model/SimpleComic.h"
#include "Platform/Core/Log.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// A variant that holds no Color and cannot be converted gives a default-constructed Color, not an
// error, so a missing value shows up as a failed comparison.
Color colorOf(const QVariant& value)
{
    return value.value<Color>();
}

// The labels come out in the order of the input, so comparing the result checks the numbering and
// the order of creation together.
std::vector<QString> labelsOf(const std::vector<std::shared_ptr<Element>>& elements)
{
    std::vector<QString> labels;
    for (const auto& element : elements)
        labels.push_back(element->_storedLabel());
    return labels;
}

}

TEST(ComicEditing, NewComicHasADefaultStyleForEachElementClass)
{
    auto comic = makeModelObject<Comic>();
    EXPECT_EQ(comic->countOfSheets(), 0);
    EXPECT_EQ(comic->countOfElements(), 0);
    EXPECT_EQ(comic->countOfExtras(), 0);
    ASSERT_TRUE(comic->stylesheet());
    EXPECT_EQ(comic->stylesheet()->comic(), comic.get());
    for (const QString& type : Comic::defaultStyleTypes()) {
        const StyleList* list = comic->stylesheet()->stylesForType(type);
        // ASSERT, not EXPECT, here and for the size: the list is dereferenced and front() is
        // called next, which is undefined on a null or empty list.
        ASSERT_TRUE(list) << type.toStdString();
        ASSERT_EQ(list->size(), 1u);
        EXPECT_EQ(list->front()->name(), StyleNameDefault);
    }
    // The loop takes its types from defaultStyleTypes(), so it would still pass if that list lost
    // an entry. The fixed number notices the loss.
    EXPECT_EQ(comic->stylesheet()->styles().size(), 7);
    EXPECT_FALSE(comic->isTheme());
    EXPECT_FALSE(comic->theme());
}

// Each mutator tells the document before and after; undo and redo replay the inverse with the
// same callbacks.
TEST(ComicEditing, SheetInsertionUndoesAndRedoesWithItsCallbacks)
{
    ComicFixture f;
    auto sheet = f.makeSheet();
    auto element = makeModelObject<Element>(Rect(10, 10, 50, 50), sheet.get(), f.shared);
    // The element joins the sheet while the sheet is still outside the comic. One insertSheet call
    // then has to list and announce both, and both must be covered by its undo.
    sheet->addElement(element);
    f.forgetUndo();
    const QString label = element->_storedLabel();
    const QString sheetLabel = sheet->_storedLabel();

    // The sheet is announced before the elements on it, so a listener that hears of an element
    // already knows its sheet.
    f.comic->insertSheet(sheet, 0);
    EXPECT_EQ(f.document.calls, QStringList({u"willAddSheet "_s + sheetLabel, u"didAddSheet "_s + sheetLabel,
                                             u"willAddElement "_s + label, u"didAddElement "_s + label}));
    EXPECT_EQ(element->comic(), f.comic.get());
    EXPECT_TRUE(f.shared->inUse());
    // Closes the insertion as an undo step before the call list is cleared and undo is asked for.
    f.settle();
    f.document.calls.clear();

    f.document.undo.undo();
    EXPECT_EQ(f.comic->countOfSheets(), 0);
    EXPECT_EQ(f.comic->countOfElements(), 0);
    // Undo runs in the opposite nesting: the element leaves first and its sheet last. A listener
    // never sees a sheet go while its element is still listed.
    EXPECT_EQ(f.document.calls, QStringList({u"willRemoveElement "_s + label, u"didRemoveElement "_s + label,
                                             u"willRemoveSheet "_s + sheetLabel, u"didRemoveSheet "_s + sheetLabel}));
    f.document.calls.clear();
    f.document.undo.redo();
    EXPECT_EQ(f.comic->countOfSheets(), 1);
    EXPECT_EQ(f.comic->countOfElements(), 1);
    EXPECT_EQ(f.document.calls, QStringList({u"willAddSheet "_s + sheetLabel, u"didAddSheet "_s + sheetLabel,
                                             u"willAddElement "_s + label, u"didAddElement "_s + label}));
}

TEST(ComicEditing, MovingASheetTakesItsElementsAlong)
{
    ComicFixture f;
    auto a = f.insertSheet(0);
    auto b = f.insertSheet(1);
    auto c = f.insertSheet(2);
    auto photo = f.addElement(a.get(), Rect(0, 0, 10, 10));
    f.forgetUndo();

    // The second index is the place after removal: taking a out of {a, b, c} leaves {b, c}, and
    // index 2 is then the end, which gives {b, c, a}.
    f.comic->moveSheetAtIndex(0, 2);
    EXPECT_EQ(f.comic->sheets(), (std::vector<std::shared_ptr<Sheet>>{b, c, a}));
    // The photo must be neither lost nor listed twice while its sheet is out of the list for the
    // move.
    EXPECT_EQ(f.comic->countOfElements(), 1);
    f.undoAll();
    EXPECT_EQ(f.comic->sheets(), (std::vector<std::shared_ptr<Sheet>>{a, b, c}));
    EXPECT_EQ(f.comic->elements(), (std::vector<std::shared_ptr<Element>>{photo}));

    LogCapture log;
    // With three sheets the last valid target is 2, so 3 is already out of range for a move. Both
    // bad calls log one line and leave the order alone.
    f.comic->moveSheetAtIndex(0, 3);
    f.comic->moveSheetAtIndex(-1, 0);
    EXPECT_EQ(log.lines().size(), 2);
    EXPECT_EQ(f.comic->sheets(), (std::vector<std::shared_ptr<Sheet>>{a, b, c}));
}

// The flat list holds children at any depth, and they keep their undo after a move.
TEST(ComicEditing, NestedContainersAreListedAtAnyDepth)
{
    ComicFixture f;
    auto source = f.makeSheet();
    auto panel = makeModelObject<ElementContext>(Rect(0, 0, 300, 300), source.get(), f.shared);
    source->addElement(panel);
    auto group = makeModelObject<ElementContext>(Rect(10, 10, 100, 100), panel.get(), f.shared);
    panel->addElement(group);
    auto photo = makeModelObject<Element>(Rect(1, 1, 20, 20), group.get(), f.shared);
    group->addElement(photo);
    // Panel, group and photo were nested before the comic saw any of them, so this one insertion
    // has to walk three levels to list them. The count of 3 leaves out the sheet itself.
    f.comic->insertSheet(source, 0);
    f.insertSheet(1);
    EXPECT_EQ(f.comic->countOfElements(), 3);
    EXPECT_EQ(photo->comic(), f.comic.get());
    // Being in the flat list does not change the parent: the photo's context is still the group,
    // not the sheet or the comic.
    EXPECT_EQ(photo->context(), group.get());
    f.comic->moveSheetAtIndex(0, 1);
    EXPECT_EQ(f.comic->countOfElements(), 3);
    f.forgetUndo();

    // Edits the deepest child after the move. If moving the sheet had cut the link between nested
    // elements and the comic, this frame change would not reach the undo stack and the undo below
    // would not restore it.
    photo->setFrame(Rect(5, 5, 20, 20));
    f.settle();
    f.document.undo.undo();
    EXPECT_EQ(photo->frame(), Rect(1, 1, 20, 20));
}

TEST(ComicEditing, DeletingAContainerEmptiesItBottomUp)
{
    ComicFixture f;
    auto sheet = f.insertSheet(0);
    auto group = f.addContainer(sheet.get(), Rect(0, 0, 200, 200));
    auto inner = f.addContainer(group.get(), Rect(0, 0, 100, 100));
    auto photo = f.addElement(inner.get(), Rect(0, 0, 10, 10));
    auto loose = f.addElement(group.get(), Rect(50, 50, 10, 10));
    f.forgetUndo();

    // The tree is group { inner { photo }, loose }. Deleting group has to yield photo, inner,
    // loose, group: the children of a container go before the container, and siblings go in the
    // order they were added.
    f.comic->deleteElement(group.get());
    QStringList removed;
    // "didRemoveElement " is 17 characters with its space, so mid(17) leaves just the label. The
    // filter also drops the calls made while the tree was built.
    for (const QString& call : f.document.calls)
        if (call.startsWith(u"didRemoveElement"_s))
            removed << call.mid(17);
    EXPECT_EQ(removed, QStringList({photo->_storedLabel(), inner->_storedLabel(), loose->_storedLabel(),
                                    group->_storedLabel()}));
    EXPECT_EQ(f.comic->countOfElements(), 0);
    // The comic's deletion clears its flat list but does not unpick the tree: group still holds
    // inner and loose.
    EXPECT_EQ(group->countOfElements(), 2);  // the containers keep their children

    LogCapture log;
    // The photo already left the flat list together with its container, so a second deletion finds
    // no index. It is reported in the log and changes nothing.
    f.comic->deleteElement(photo.get());
    EXPECT_TRUE(log.contains(u"***** asked to delete"_s));
    EXPECT_TRUE(log.contains(u"which has no index"_s));
}

TEST(ComicEditing, LabelsCountPerTypeAndOnlyGrow)
{
    ComicFixture f;
    auto sheet = f.insertSheet(0);
    std::vector<std::shared_ptr<Element>> made;
    for (int i = 0; i < 3; ++i)
        made.push_back(f.addElement(sheet.get(), Rect(0, 0, 10, 10)));
    const QString type = made[0]->typeName();
    EXPECT_EQ(labelsOf(made), (std::vector<QString>{type + u" 1"_s, type + u" 2"_s, type + u" 3"_s}));
    // Taking an element out fully needs both calls: the sheet drops its child and the comic drops
    // the entry in its flat list.
    sheet->deleteElement(made[1].get());
    f.comic->deleteElement(made[1].get());
    // The count records how many labels were given out, not how many elements exist. After
    // deleting number 2 it stays at 3 and the next element gets 4, so a label is not handed out
    // twice.
    EXPECT_EQ(f.comic->labelCountForTypeName(type), 3);
    EXPECT_EQ(f.addElement(sheet.get(), Rect(0, 0, 10, 10))->_storedLabel(), type + u" 4"_s);

    // A type without a name of its own counts under its class, a key a file can hold.
    auto group = makeModelObject<GroupElement>(f.comic.get(), Rect(0, 0, 10, 10), sheet.get(), f.shared,
                                               std::vector<std::shared_ptr<Element>>{});
    // These checks apply only when the group reports an empty type name. The class name then
    // serves as the key, and no empty key may enter the label table.
    if (group->typeName().isEmpty()) {
        EXPECT_EQ(group->_storedLabel(), u"GroupElement 1"_s);
        EXPECT_FALSE(f.comic->elementLabels().contains(QString()));
    }
}

TEST(ComicEditing, ExtrasAndBadIndexes)
{
    ComicFixture f;
    auto sheet = f.insertSheet(0);
    auto extra = makeModelObject<Element>(Rect(0, 0, 10, 10), sheet.get(), f.shared);
    f.forgetUndo();
    f.comic->addExtra(extra);
    // Extras are announced without a label, unlike sheets and elements, so the expected strings
    // are the bare callback names.
    EXPECT_EQ(f.document.calls, QStringList({u"willAddExtra"_s, u"didAddExtra"_s}));
    f.comic->deleteExtra(extra.get());
    EXPECT_EQ(f.comic->countOfExtras(), 0);
    // The extra was added and deleted within the recorded history, so both ends of that history
    // hold none: undoing everything gives the state before the addition, redoing everything the
    // state after the deletion.
    f.undoAll();
    EXPECT_EQ(f.comic->countOfExtras(), 0);
    f.redoAll();
    EXPECT_EQ(f.comic->countOfExtras(), 0);

    // The spare sheet is made before the snapshot, so anything that making it changes in the comic
    // is already part of the XML compared at the end.
    auto spare = f.makeSheet();
    const QByteArray before = f.xml();
    LogCapture log;
    // Six calls that cannot succeed: an extra that is no longer listed, indexes past the end, a
    // removal from an empty element list and a negative index. Together they log six lines, and
    // the archived comic must come out byte for byte the same.
    f.comic->deleteExtra(extra.get());
    f.comic->removeObjectFromSheetsAtIndex(5);
    f.comic->insertObjectInSheetsAtIndex(spare, 7);
    f.comic->removeObjectFromElementsAtIndex(0);
    f.comic->insertObjectInExtrasAtIndex(extra, -1);
    EXPECT_FALSE(f.comic->sheetAtIndex(3));
    EXPECT_EQ(log.lines().size(), 6);
    EXPECT_EQ(f.xml(), before);
}

// Setting an override back to the style's value is a change the user can undo.
TEST(ComicEditing, OverridesAndTheirResetUndo)
{
    ComicFixture f;
    auto sheet = f.insertSheet(0);
    auto element = f.addElement(sheet.get(), Rect(0, 0, 10, 10));
    f.forgetUndo();
    const QVariant red = QVariant::fromValue(Color::redColor());
    const QVariant white = QVariant::fromValue(Color::whiteColor());

    element->setValueForKey(red, StyleFillColor);
    // Keeps the two changes apart. If they shared a step, the first undo would jump past red and
    // the middle state could not be checked.
    f.settle();
    element->setValueForKey(white, StyleFillColor);  // equal to the style's: the override goes
    f.settle();
    EXPECT_FALSE(element->isKeyOverridden(StyleFillColor));

    // The history is plain, red, plain. The first undo must bring back the override and its
    // colour, the second must remove the override again; the two redos walk the same states
    // forward.
    f.document.undo.undo();
    EXPECT_TRUE(element->isKeyOverridden(StyleFillColor));
    EXPECT_EQ(colorOf(element->valueForKey(StyleFillColor)), Color::redColor());
    f.document.undo.undo();
    EXPECT_FALSE(element->isKeyOverridden(StyleFillColor));
    f.document.undo.redo();
    EXPECT_EQ(colorOf(element->valueForKey(StyleFillColor)), Color::redColor());
    f.document.undo.redo();
    EXPECT_FALSE(element->isKeyOverridden(StyleFillColor));
}

TEST(ComicEditing, AStyleEditIsOneStepForEveryUser)
{
    ComicFixture f;
    auto sheet = f.insertSheet(0);
    std::vector<std::shared_ptr<Element>> users;
    for (int i = 0; i < 3; ++i)
        users.push_back(f.addElement(sheet.get(), Rect(0, 0, 10, 10)));
    f.forgetUndo();
    // The edit goes to the style, not to its users. Three elements show the new width, yet there
    // must be one step: a step per element would make the user undo the same edit several times.
    f.shared->setFloatValue(9, StyleStrokeWidth);
    f.settle();
    EXPECT_EQ(f.document.undo.undoCount(), 1);
    f.document.undo.undo();
    for (const auto& element : users) {
        // The elements read the width through the style, so undo takes them from 9 back to 2
        // without writing to them. An override left behind would cut an element off from later
        // style edits.
        EXPECT_EQ(element->floatValueForKey(StyleStrokeWidth), 2.0f);
        EXPECT_FALSE(element->isKeyOverridden(StyleStrokeWidth));
    }
    f.document.undo.redo();
    for (const auto& element : users) {
        EXPECT_EQ(element->floatValueForKey(StyleStrokeWidth), 9.0f);
        EXPECT_FALSE(element->isKeyOverridden(StyleStrokeWidth));
    }
}

// A replaced style: the element follows the new style's edits, not the old one's, and the
// in-use flags follow. An edit of either style is one undo step: a style no element uses is
// still the user's.
TEST(ComicEditing, ReplacingAStyleMovesTheRecording)
{
    ComicFixture f;
    auto sheet = f.insertSheet(0);
    auto element = f.addElement(sheet.get(), Rect(0, 0, 10, 10));
    // The second style gets its name and width before it joins the stylesheet under "Element". The
    // forgetUndo below then drops what joining it recorded.
    auto other = std::make_shared<StyleDef>();
    other->setName(u"Other"_s);
    other->setFloatValue(3, StyleStrokeWidth);
    f.comic->stylesheet()->addStyle(other, u"Element"_s);
    f.forgetUndo();

    element->setStyle(other);
    // The element was the last user of the old style, so its flag falls as soon as the new style
    // is set, and the new style's flag rises.
    EXPECT_FALSE(f.shared->inUse());
    EXPECT_TRUE(other->inUse());
    f.forgetUndo();
    // Edits the style the element has left. The edit is still recorded, which the count of 1
    // shows, but the element keeps reading 3 from its new style.
    f.shared->setFloatValue(7, StyleStrokeWidth);
    f.settle();
    EXPECT_EQ(f.document.undo.undoCount(), 1);
    EXPECT_EQ(element->floatValueForKey(StyleStrokeWidth), 3.0f);
    other->setFloatValue(8, StyleStrokeWidth);
    f.settle();
    EXPECT_EQ(f.document.undo.undoCount(), 2);
    EXPECT_EQ(element->floatValueForKey(StyleStrokeWidth), 8.0f);
    // The steps come back in reverse order: the first undo takes the new style from 8 to 3, the
    // second takes the old style from 7 to 2.
    f.document.undo.undo();
    EXPECT_EQ(element->floatValueForKey(StyleStrokeWidth), 3.0f);
    f.document.undo.undo();
    EXPECT_EQ(f.shared->floatValueForKey(StyleStrokeWidth), 2.0f);
}

TEST(ComicEditing, ADragBracketedInAGroupIsOneStep)
{
    ComicFixture f;
    auto sheet = f.insertSheet(0);
    auto element = f.addElement(sheet.get(), Rect(0, 0, 10, 10));
    f.forgetUndo();
    // settle normally ends a step, and the loop calls it five times. The open group has to hold
    // across those passes, or the drag would cost the user five undos.
    f.comic->beginUndoGrouping();
    for (int i = 1; i <= 5; ++i) {
        element->setFrame(Rect(float(i), float(i), 10, 10));
        f.settle();  // one event each
    }
    f.comic->endUndoGrouping();
    f.settle();
    EXPECT_EQ(f.document.undo.undoCount(), 1);
    // One undo goes straight back to the origin, not to the frame before the last move at (4, 4).
    f.document.undo.undo();
    EXPECT_EQ(element->frame(), Rect(0, 0, 10, 10));
}

TEST(ComicEditing, WithoutADocumentNothingIsRecorded)
{
    auto comic = makeModelObject<Comic>();
    auto sheet = makeModelObject<Sheet>(comic.get(), Rect(0, 0, 100, 100), nullptr);
    comic->insertSheet(sheet, 0);
    // With no document there is nothing to record into and the comic answers null. Insertion and
    // deletion still have to work in that state, as the counts around this line show.
    EXPECT_FALSE(comic->prepareUndoWithInvocationTarget(comic.get()));
    EXPECT_EQ(comic->countOfSheets(), 1);
    comic->deleteSheet(sheet.get());
    EXPECT_EQ(comic->countOfSheets(), 0);
}

TEST(ComicEditing, ASimpleComicRecordsNothingAndAsksNoDocument)
{
    // Declared before the comic because locals are destroyed in reverse order: the comic holds the
    // document's address, so the document has to live longer.
    CallbackDocument document;
    auto comic = makeModelObject<SimpleComic>();
    // The document is attached on purpose. Silence from a comic without one would prove nothing;
    // here the callbacks and the undo stack are within reach and must stay untouched.
    comic->setDocument(&document);
    auto sheet = makeModelObject<Sheet>(comic.get(), Rect(0, 0, 100, 100), nullptr);
    comic->insertSheet(sheet, 0);
    auto element = makeModelObject<Element>(Rect(0, 0, 10, 10), sheet.get(), nullptr);
    sheet->addElement(element);
    comic->addElement(element);
    element->setFrame(Rect(1, 1, 10, 10));
    // Gives work that waits for a later pass its turn, so the empty call list and undo stack are
    // not checked too early.
    runOnePass();
    EXPECT_TRUE(document.calls.isEmpty());
    EXPECT_FALSE(document.undo.canUndo());
    EXPECT_FALSE(comic->shouldNotifyAllChanges());
    // No selection exists to ask about here: an element counts as not selected but as focused, and
    // a rectangle on a sheet may be redrawn.
    EXPECT_FALSE(comic->elementIsSelected(element.get()));
    EXPECT_TRUE(comic->elementIsFocused(element.get()));
    EXPECT_TRUE(comic->shouldRedrawRect(Rect(0, 0, 1, 1), sheet.get()));
    // Nothing observes the element for the comic; an editor, when the canvas registered
    // editors for elements in this process, watches its frame as it always does.
    EXPECT_EQ(element->observerCount(u"frame"_s), EditorServices::hasFactory(u"Element"_s) ? 1 : 0);
    comic->removeObjectFromElementsAtIndex(0);
    comic->removeObjectFromSheetsAtIndex(0);
    EXPECT_EQ(comic->countOfSheets(), 0);
    EXPECT_TRUE(document.calls.isEmpty());
    comic->clean();
    comic->setDocument(nullptr);
}

// A torn-down comic takes its inverses back: undo never reaches it or its objects.
TEST(ComicEditing, TeardownRemovesTheComicsUndo)
{
    CallbackDocument document;
    auto comic = makeModelObject<Comic>();
    comic->setDocument(&document);
    auto sheet = makeModelObject<Sheet>(comic.get(), Rect(0, 0, 100, 100), nullptr);
    comic->insertSheet(sheet, 0);
    runOnePass();
    EXPECT_TRUE(document.undo.canUndo());
    // clean() takes the recorded insertion off the document's stack. The document outlives the
    // comic, so an inverse left there would keep pointing at it.
    comic->clean();
    EXPECT_FALSE(document.undo.canUndo());
    // The references go before undo is called, so an inverse still on the stack would run against
    // released objects instead of passing unnoticed.
    comic.reset();
    sheet.reset();
    document.undo.undo();  // nothing left to reach a freed comic
}

// Every edit of a scripted session undoes to the XML the comic started with and redoes to the
// XML it ended with.
TEST(ComicEditing, AScriptedSessionUndoesToIdenticalXML)
{
    ComicFixture f;
    auto first = f.insertSheet(0);
    auto a = f.addElement(first.get(), Rect(10, 10, 100, 50));
    auto b = f.addElement(first.get(), Rect(200, 10, 100, 50));
    auto c = f.addElement(first.get(), Rect(10, 200, 100, 50));
    f.forgetUndo();
    // Taken right after forgetUndo, so the bottom of the undo stack and this XML describe the same
    // state.
    const QByteArray start = f.xml();

    // A drag over several events.
    f.comic->beginUndoGrouping();
    // The frame moves to x = 15, 20, 25 and 30 in four passes held together by the group.
    for (int i = 1; i <= 4; ++i) {
        a->setFrame(Rect(10.0f + 5 * i, 10, 100, 50));
        f.settle();
    }
    f.comic->endUndoGrouping();
    f.settle();
    // An override set, then reset to the style's value.
    b->setValueForKey(QVariant::fromValue(Color::blueColor()), StyleFillColor);
    f.settle();
    b->setValueForKey(QVariant::fromValue(Color::whiteColor()), StyleFillColor);
    f.settle();
    // A style edit shared by three elements.
    f.shared->setFloatValue(6, StyleStrokeWidth);
    f.settle();
    // Sheet insertion and move.
    auto second = f.insertSheet(1);
    f.addElement(second.get(), Rect(1, 2, 3, 4));
    f.settle();
    f.comic->moveSheetAtIndex(1, 0);
    f.settle();
    // Z-order moves.
    first->bringElementToFront(a.get());
    f.settle();
    first->sendElementToBack(c.get());
    f.settle();
    // Grouping: a group takes two elements; then another is ungrouped again.
    auto group = makeModelObject<GroupElement>(f.comic.get(), Rect(0, 0, 400, 400), first.get(), f.shared,
                                               std::vector<std::shared_ptr<Element>>{b, c});
    // The group goes into the sheet's children and then into the comic's flat list, since adding
    // it to one does not stand in for adding it to the other.
    first->addElement(group);
    f.comic->addElement(group);
    f.settle();
    auto passing = makeModelObject<GroupElement>(f.comic.get(), Rect(0, 0, 400, 400), first.get(), f.shared,
                                                 std::vector<std::shared_ptr<Element>>{a});
    first->addElement(passing);
    f.comic->addElement(passing);
    f.settle();
    // ungroup runs while the group is still in the sheet and the comic. Only then is the group
    // taken out of both lists.
    passing->ungroup();
    first->deleteElement(passing.get());
    f.comic->deleteElement(passing.get());
    f.settle();
    a->setAngle(30);
    a->setLocked(true);
    f.settle();
    const QByteArray end = f.xml();
    // Guards the comparisons below: if the script had changed nothing, start and end would be
    // equal and undoing to identical XML would prove nothing.
    ASSERT_NE(end, start);

    f.undoAll();
    EXPECT_EQ(QString::fromUtf8(f.xml()), QString::fromUtf8(start));
    f.redoAll();
    EXPECT_EQ(QString::fromUtf8(f.xml()), QString::fromUtf8(end));
}

// A seeded random session of edits, undos and redos ends, undone, byte-identical to the start.
TEST(ComicEditing, ARandomSessionUndoesToIdenticalXML)
{
    // Fixed seeds make a session repeatable, and the seed is printed when a comparison fails.
    // std::mt19937 gives a prescribed sequence for a given seed.
    for (unsigned seed : {1u, 7u, 42u, 2026u}) {
        ComicFixture f;
        std::mt19937 random(seed);
        // Returns 0 to n - 1. n must be above zero, since a remainder by zero is undefined; the
        // callers below test for empty lists first.
        auto pick = [&](int n) { return int(random() % unsigned(n)); };
        for (int i = 0; i < 2; ++i) {
            auto sheet = f.insertSheet(i);
            for (int j = 0; j < 3; ++j)
                f.addElement(sheet.get(), Rect(float(10 * j), float(20 * j), 50, 40));
        }
        // White is the shared style's fill and red is the other style's. Picking the colour of the
        // element's current style can therefore drop an override, and picking another can set one.
        const std::vector<QVariant> colors = {QVariant::fromValue(Color::whiteColor()),
                                              QVariant::fromValue(Color::redColor()),
                                              QVariant::fromValue(Color::blueColor())};

        auto other = std::make_shared<StyleDef>();
        other->setName(u"Other"_s);
        other->setFloatValue(5, StyleStrokeWidth);
        other->setValueForKey(colors[1], StyleFillColor);
        f.comic->stylesheet()->addStyle(other, u"Element"_s);
        f.forgetUndo();
        const QByteArray start = f.xml();

        for (int step = 0; step < 160; ++step) {
            // Both lists are copied. The edits below change the comic's own lists, and the copies
            // keep the chosen element and sheets alive while a step removes them.
            const std::vector<std::shared_ptr<Element>> all = f.comic->elements();
            const std::vector<std::shared_ptr<Sheet>> sheets = f.comic->sheets();
            std::shared_ptr<Element> element = all.empty() ? nullptr : all[size_t(pick(int(all.size())))];
            switch (pick(18)) {
            case 0:
                if (element)
                    element->setFrame(Rect(float(pick(300)), float(pick(300)), float(10 + pick(90)), 30));
                break;
            case 1:
                if (element)
                    element->setAngle(float(pick(360)));
                break;
            case 2:
                if (element)
                    element->setValueForKey(colors[size_t(pick(3))], StyleFillColor);
                break;
            case 3:
                // Gives widths from 1 to 5. The style starts at 2, so some of these edits may set
                // the value it already has.
                f.shared->setFloatValue(float(1 + pick(5)), StyleStrokeWidth);
                break;
            case 4:
                // The + 1 allows an index equal to the number of sheets, which appends.
                f.insertSheet(pick(int(sheets.size()) + 1));
                break;
            case 5:
                if (sheets.size() > 1)
                    f.comic->moveSheetAtIndex(pick(int(sheets.size())), pick(int(sheets.size())));
                break;
            // Asks for more than one sheet, so this case does not delete the last one.
            case 6:
                if (sheets.size() > 1)
                    f.comic->deleteSheet(sheets[size_t(pick(int(sheets.size())))].get());
                break;
            case 7:
                if (!sheets.empty())
                    f.addElement(sheets[size_t(pick(int(sheets.size())))].get(), Rect(5, 5, 20, 20));
                break;
            case 8:
                if (element && element->context()) {
                    // The context is read before the comic drops the element, so the second
                    // deletion does not depend on what element->context() answers afterwards.
                    ElementContext* context = element->context();
                    f.comic->deleteElement(element.get());
                    context->deleteElement(element.get());
                }
                break;
            case 9:
                if (element && element->context())
                    element->context()->bringElementToFront(element.get());
                break;
            case 10:
                // Only an element lying directly on a sheet is moved, and its new parent has just
                // been made. The parent cannot sit inside the element, so no container ends up
                // within itself. Repeated picks can still build deeper nesting.
                if (element && element->context() && element->context()->isSheet()) {
                    auto group = f.addContainer(element->context(), Rect(0, 0, 200, 200));
                    f.comic->moveElementToContext(element.get(), group.get());
                }
                break;
            case 11:
                if (element)
                    element->setLocked(!element->locked());
                break;
            case 12:
                // Undo and redo in mid-session leave the stack partly unwound, and the edits that
                // follow continue from there.
                if (f.document.undo.canUndo()) {
                    f.settle();
                    f.document.undo.undo();
                }
                break;
            case 13:
                if (f.document.undo.canRedo())
                    f.document.undo.redo();
                break;
            case 14:
                if (element)
                    element->setStyle(pick(2) ? other : f.shared);
                break;
            case 15:
                if (element)
                    element->revertStyle();
                break;
            case 16:
                // The copy goes to the extras only, not to a sheet or the flat list of elements.
                if (element)
                    f.comic->addExtra(element->copy());
                break;
            case 17:
                if (f.comic->countOfExtras() > 0)
                    f.comic->deleteExtra(f.comic->extras()[size_t(pick(int(f.comic->countOfExtras())))].get());
                break;
            }
            // Ends each random action as its own step before the next one is picked.
            f.settle();
        }
        f.undoAll();
        EXPECT_EQ(QString::fromUtf8(f.xml()), QString::fromUtf8(start)) << "seed " << seed;
    }
}
