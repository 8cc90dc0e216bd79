// The compound element editor: part selection by clicks, part handles and their drags, the part
// commands and keys, and parts that leave the element while selected.
#include "CompoundEditorSupport.h"

#include "Canvas/ReshapeAsstEditor.h"
#include "Foundation/DWXMLArchiver.h"
#include "Model/Caption.h"
#include "Platform/Geometry/DWGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// Two parts side by side: (0, 0, 80, 60) and (100, 0, 80, 60).
struct TwoParts : CompoundFixture
{
    TwoParts()
    {
        // The element's frame is the union of both parts, 180 by 60. Between them lies a gap of
        // 20, from x 80 to 100, which belongs to the element but to neither part.
        element = make(Rect(x0 + 100, 100, 180, 60), {Rect(0, 0, 80, 60), Rect(100, 0, 80, 60)});
        editor = editorOf(element);
        left = element->parts()[0];
        right = element->parts()[1];
    }
    // Selects the element, then the part, by two clicks.
    void selectPart(const std::shared_ptr<Part>& part)
    {
        // The first click selects the element and makes it ready for part clicks; the second one
        // picks the part.
        click(centreOnCanvas(*editor, *part));
        click(centreOnCanvas(*editor, *part));
        ASSERT_EQ(editor->selectedPart(), part.get());
        // Forgets whatever the clicks left on the undo stack, so that a following gesture can be
        // counted from zero.
        settle();
    }
    std::shared_ptr<CompoundElement> element;
    std::shared_ptr<CompoundEditor> editor;
    std::shared_ptr<Part> left, right;
};

}  // namespace

TEST(CompoundEditorSelection, FirstClickSelectsTheElementALaterOneAPartNoPartDeselects)
{
    TwoParts f;
    ASSERT_NE(f.editor, nullptr);
    // Plain parts hold no text, so no text assistant has been made.
    EXPECT_EQ(f.editor->textAsstIfMade(), nullptr);
    f.click(f.centreOnCanvas(*f.editor, *f.right));
    EXPECT_EQ(f.editor->selectedPart(), nullptr);
    EXPECT_TRUE(f.editor->readyForPartClick());
    EXPECT_EQ(f.editor->shape(), f.element.get());

    int shapeNews = 0;
    // Counts change notices for the editor's shape key, which stands for the selected part or,
    // without one, for the element.
    struct Counter : KeyValueObserver
    {
        int* count;
        void observeValueForKeyPath(const QString&, Object*, const ChangeRecord&, void*) override { ++*count; }
    } counter;
    counter.count = &shapeNews;
    f.editor->addObserver(&counter, u"shape"_s);
    f.click(f.centreOnCanvas(*f.editor, *f.right));
    EXPECT_EQ(f.editor->selectedPart(), f.right.get());
    EXPECT_EQ(f.editor->shape(), f.right.get());
    EXPECT_GE(shapeNews, 1);
    f.right->setShapeID(u"some-shape"_s);
    // The key path goes through the current shape, so it has to read the part's value, not the
    // element's. The value is reset afterwards so the rest of the test works with the part's
    // former shape.
    EXPECT_EQ(f.editor->valueForKeyPath(u"shape.shapeID"_s).toString(), u"some-shape"_s);
    f.right->setShapeID(QString());
    // The part's handles are live, the element's resize handles are not.
    EXPECT_EQ(f.editor->handleUnderPoint(f.handleOnCanvas(*f.editor, CompoundEditor::kPartResizeBottomRight))->handleID(),
              CompoundEditor::kPartResizeBottomRight);
    // With a part selected, the element's own resize handle must not offer a cursor, or it would
    // compete with the part's handles.
    EXPECT_FALSE(f.editor->_cursorForHandleShouldBeRevealed(f.editor->_editorHandleWithID(Editor::kResizeBottomRight)));

    // A press on the element but beside every part: 3 points left of the right part.
    const Point beside = f.onCanvas(*f.editor, *f.right, Point(97, 30));
    ASSERT_EQ(f.editor->partUnderPoint(beside), nullptr);
    CanvasEvent press;
    press.type = CanvasEvent::Type::MouseDown;
    press.clickCount = 1;
    press.locationInView = beside;
    // The event is handed straight to the editor, so the result does not depend on what the canvas
    // finds in the gap.
    f.editor->processMouseDownAtPoint(beside, nullptr, press);
    EXPECT_EQ(f.editor->selectedPart(), nullptr);
    // The observer is a local object and must be removed before it goes out of scope.
    f.editor->removeObserver(&counter, u"shape"_s);

    // Idle again: the next first click only selects the element.
    f.editor->setEditingState(Editor::kIdle);
    EXPECT_FALSE(f.editor->readyForPartClick());
}

TEST(CompoundEditorSelection, SinglePartElementsShowTheElementsHandles)
{
    CompoundFixture f;
    // The caption is entered by hand in the same order as the fixture's place, but without the
    // fill colour.
    auto caption = makeModelObject<Caption>(Rect(f.x0 + 50, 50, 120, 40), AttributedString(u"Once"_s), f.sheet.get(),
                                            f.document.style());
    f.sheet->addElement(caption);
    f.document.comic.insertObjectInElementsAtIndex(caption, f.document.comic.countOfElements());
    f.view.comicDidAddElement(caption.get());
    auto editor = std::dynamic_pointer_cast<CompoundEditor>(caption->editor());
    ASSERT_NE(editor, nullptr);
    f.document.currentEditor = editor.get();
    f.settle();
    editor->setEditingState(Editor::kEditing);
    // Although the single part is set as selected, the shape stays the caption and the part
    // handles get empty rectangles. The caption's corner at (50 + 120, 40 + 50) = (170, 90)
    // therefore answers with the element's handle.
    editor->setSelectedPart(caption->parts().front());
    EXPECT_EQ(editor->shape(), caption.get());
    const Point corner = editor->convertPointFromEditor(Point(f.x0 + 170, 90));
    EditorHandle* under = editor->handleUnderPoint(corner);
    ASSERT_NE(under, nullptr);
    EXPECT_EQ(under->handleID(), Editor::kResizeBottomRight);
    EXPECT_TRUE(IsEmptyRect(editor->_rectForHandle(editor->_editorHandleWithID(CompoundEditor::kPartResizeTopLeft))));

    // Pixels: the element's resize squares (white with a dark rim), no red part dot.
    const QImage picture = f.grab();
    const Point tl = f.view.convertPointToViewport(editor->convertPointFromEditor(Point(f.x0 + 50, 50)));
    // Looks at the 9 by 9 pixels around the corner, from 4 before to 4 after it, so a small
    // rounding of the handle's position does not matter.
    EXPECT_GT(countPixelsNear(picture, QColor(255, 255, 255), 8, QRect(int(tl.x) - 4, int(tl.y) - 4, 9, 9)), 4);
    EXPECT_EQ(countPixelsNear(picture, QColor(255, 0, 0), 40), 0);
}

TEST(CompoundEditorDrags, PartHandlesAreDrawnAsRedDotsOnlyForASelectedPart)
{
    TwoParts f;
    // A single click selects the element and no part, so there must be no red at all yet.
    f.click(f.centreOnCanvas(*f.editor, *f.right));
    EXPECT_EQ(countPixelsNear(f.grab(), QColor(255, 0, 0), 40), 0);
    f.selectPart(f.right);
    const QImage picture = f.grab();
    const Point tl = f.view.convertPointToViewport(f.handleOnCanvas(*f.editor, CompoundEditor::kPartResizeTopLeft));
    EXPECT_GT(countPixelsNear(picture, QColor(255, 0, 0), 40, QRect(int(tl.x) - 4, int(tl.y) - 4, 9, 9)), 4);
    EXPECT_GT(countPixelsNear(picture, QColor(255, 0, 0), 40), 8 * 4);
}

TEST(CompoundEditorDrags, ResizePastTheOppositeCornerStopsAtTheMinimumWithThatCornerFixed)
{
    // The angles let the same drag run on an upright part, a part turned in its element and a
    // turned element, since the fixed corner is easiest to lose when axes are rotated.
    struct Case
    {
        const char* name;
        float elementAngle;
        float partAngle;
    };
    for (const Case c : {Case{"straight", 0, 0}, Case{"turned part", 0, 30}, Case{"turned element", 20, 0}}) {
        SCOPED_TRACE(c.name);
        TwoParts f;
        f.right->setAngle(c.partAngle);
        f.element->setAngle(c.elementAngle);
        // Turning the part changes the room it takes up, so the element is told to refit before
        // the part is selected and measured.
        f.element->partDidAdjustFrame(f.right.get());
        f.settle();
        f.selectPart(f.right);
        // Both points are taken on the canvas before the drag. Element coordinates would be no
        // fixed reference, as the element can refit while its part shrinks.
        const Point corner = f.handleOnCanvas(*f.editor, CompoundEditor::kPartResizeBottomRight);
        const Point from = f.handleOnCanvas(*f.editor, CompoundEditor::kPartResizeTopLeft);
        // Well past the opposite corner, along the part's own axes.
        const Rect r = f.right->frame();
        // The target is given in part coordinates, so it lies beyond the corner along the part's
        // own axes at any angle. In the straight case the right part ends at (180, 60) and the
        // target is (250, 110). The part must neither flip over nor vanish but stop at the minimum
        // size.
        f.dragFrom(from, f.onCanvas(*f.editor, *f.right, Point(MaxX(r) + 70, MaxY(r) + 50)));
        EXPECT_NEAR(f.right->frame().size.width, CompoundEditor::kMinimumPartSize, 0.01);
        EXPECT_NEAR(f.right->frame().size.height, CompoundEditor::kMinimumPartSize, 0.01);
        expectNear(f.handleOnCanvas(*f.editor, CompoundEditor::kPartResizeBottomRight), corner, 0.05f);
        // The press, four moves and release make up one step, and undoing it brings back the width
        // of 80.
        EXPECT_EQ(f.document.undo.undoCount(), 1);
        f.document.undo.undo();
        EXPECT_NEAR(f.right->frame().size.width, 80, 0.01);
    }
}

TEST(CompoundEditorDrags, RotateHandleWithShiftStepsTowardZero)
{
    struct Case
    {
        float direction;
        bool shift;
        float expected;
    };
    // With Shift the angle drops to the next lower multiple of 15 and is not rounded: 52 gives 45,
    // 14 gives 0 and 359.9 gives 345, where rounding would give 360. Without Shift 52 is kept as
    // it is.
    for (const Case c : {Case{52, true, 45}, Case{359.9f, true, 345}, Case{52, false, 52}, Case{14, true, 0}}) {
        SCOPED_TRACE(c.direction);
        TwoParts f;
        f.selectPart(f.right);
        const Point from = f.handleOnCanvas(*f.editor, CompoundEditor::kPartRotateHandle);
        const double r = double(c.direction) * M_PI / 180.0;
        const Point centre = f.centreOnCanvas(*f.editor, *f.right);
        // Directions run clockwise from straight up, and y grows downwards, so the target is the
        // centre plus 60 times (sin, -cos). For 52 degrees that is about 47.3 to the right and
        // 36.9 up.
        const Point to(float(centre.x + 60 * std::sin(r)), float(centre.y - 60 * std::cos(r)));
        f.dragFrom(from, to, c.shift ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_NEAR(f.right->angle(), c.expected, 0.05);
        // The element refits about the other part; the left part stays where it was.
        EXPECT_NEAR(f.left->angle(), 0, 0.001);
    }
    // Checks the bare calculation without a drag: a point straight above the centre is 0 degrees
    // and one to its right is 90.
    EXPECT_EQ(CompoundEditor::_partAngleForPoint(Point(0, 0), Point(0, -10), true), 0);
    EXPECT_NEAR(CompoundEditor::_partAngleForPoint(Point(0, 0), Point(10, 0), false), 90, 0.01);
}

TEST(CompoundEditorDrags, APartDraggedIgnoresSnappingAndIsOneUndoStep)
{
    TwoParts f;
    // A grid that would pull every move to multiples of 10.
    f.view.gridOfRect = [](const Rect&, Point d) { return Point(std::round(d.x / 10) * 10, std::round(d.y / 10) * 10); };
    f.view.guideOfRect = f.view.gridOfRect;
    f.selectPart(f.right);
    const QByteArray before = DWXMLArchiver::archivedDataWithRootObject(f.element.get());
    // Positions are compared on the canvas, because the element refits around its parts and their
    // element coordinates may shift although nothing moves on the page.
    const Point onPageBefore = f.centreOnCanvas(*f.editor, *f.right);
    const Point leftBefore = f.centreOnCanvas(*f.editor, *f.left);
    // (140, 30) is the middle of the right part, away from its corner handles.
    const Point from = f.onCanvas(*f.editor, *f.right, Point(140, 30));
    f.dragFrom(from, Point(from.x + 13, from.y + 7));
    expectNear(f.centreOnCanvas(*f.editor, *f.right), Point(onPageBefore.x + 13, onPageBefore.y + 7), 0.05f);
    expectNear(f.centreOnCanvas(*f.editor, *f.left), leftBefore, 0.05f);
    EXPECT_EQ(f.editor->selectedPart(), f.right.get());
    EXPECT_EQ(f.document.undo.undoCount(), 1);
    f.document.undo.undo();
    // Comparing the whole archive also catches a frame of the element or the other part that undo
    // failed to restore.
    EXPECT_EQ(DWXMLArchiver::archivedDataWithRootObject(f.element.get()), before);
}

TEST(CompoundEditorDrags, WithoutASelectedPartTheBodyMovesTheElement)
{
    TwoParts f;
    f.click(f.centreOnCanvas(*f.editor, *f.left));
    const Rect before = f.element->frame();
    const Point from = f.centreOnCanvas(*f.editor, *f.left);
    f.dragFrom(from, Point(from.x + 20, from.y + 10));
    EXPECT_EQ(f.element->frame(), Rect(before.origin.x + 20, before.origin.y + 10, before.size.width, before.size.height));
    // Part frames are relative to the element, so moving the whole element must leave them as they
    // were.
    EXPECT_EQ(f.left->frame(), Rect(0, 0, 80, 60));
}

TEST(CompoundEditorDrags, LockedElementsKeepTheirParts)
{
    TwoParts f;
    f.selectPart(f.right);
    // The lock comes after the selection, so the drag handlers meet a selected part and have to
    // refuse the change themselves.
    f.element->setLocked(true);
    f.settle();
    const Rect before = f.right->frame();
    // Gives the resize a starting point, so that the drag to (30, 30) would be a real movement on
    // an unlocked element.
    f.editor->setPreviousDragPoint(Point(0, 0));
    // Returning true means the drag counts as handled even though it changes nothing.
    EXPECT_TRUE(f.editor->dragPartResizeHandle(f.editor->_editorHandleWithID(CompoundEditor::kPartResizeTopLeft),
                                               Point(30, 30), CanvasEvent()));
    EXPECT_TRUE(f.editor->dragPartRotateHandle(nullptr, Point(30, 30), CanvasEvent()));
    f.editor->_moveContentsByDelta(Point(10, 10), std::nullopt);
    EXPECT_EQ(f.right->frame(), before);
    EXPECT_EQ(f.right->angle(), 0);
}

TEST(CompoundEditorKeys, AltDeleteRemovesTheSelectedPartOnlyAndEnterOpensTheShapePalette)
{
    TwoParts f;
    f.click(f.centreOnCanvas(*f.editor, *f.left));
    // No part selected: the key goes on to the element editor, nothing is removed.
    CanvasEvent key;
    key.type = CanvasEvent::Type::KeyDown;
    key.characters = QString(QChar(CanvasEvent::DeleteFunctionKey));
    key.modifiers = Qt::AltModifier;
    // False tells the caller that the key was not used, so Alt with delete cannot remove a part
    // that nobody selected.
    EXPECT_FALSE(f.editor->processKeyDown(key));
    EXPECT_EQ(f.element->parts().size(), 2u);

    // Enter without a part: the element's palette.
    key.characters = QString(QChar(CanvasEvent::EnterCharacter));
    key.modifiers = {};
    EXPECT_TRUE(f.editor->processKeyDown(key));
    ASSERT_EQ(f.document.paletteFor.size(), 1u);
    // A null part in the recorded pair means that the palette was asked for on behalf of the
    // element.
    EXPECT_EQ(f.document.paletteFor.back(), std::make_pair(static_cast<Element*>(f.element.get()), (Part*)nullptr));
    EXPECT_EQ(f.document.paletteKey, StyleShapeID);

    f.selectPart(f.right);
    // Two parts of its class: the part's own palette.
    EXPECT_TRUE(f.editor->processKeyDown(key));
    EXPECT_EQ(f.document.paletteFor.back().second, f.right.get());

    // This is the other delete character, so both spellings of the key are covered, one without a
    // part and one with.
    key.characters = QString(QChar(CanvasEvent::DeleteCharacter));
    key.modifiers = Qt::AltModifier;
    EXPECT_TRUE(f.editor->processKeyDown(key));
    ASSERT_EQ(f.element->parts().size(), 1u);
    EXPECT_EQ(f.element->parts().front(), f.left);
    EXPECT_EQ(f.editor->selectedPart(), nullptr);
}

TEST(CompoundEditorCommands, ReshapeModesCloneAndDeleteTheClickedPart)
{
    TwoParts f;
    ASSERT_NE(f.editor->reshapeAssistant(), nullptr);
    f.click(f.centreOnCanvas(*f.editor, *f.left));
    // In this mode a click on a part asks the document for a new part. The test document just
    // counts the request, so the element still has its two parts afterwards.
    f.editor->reshapeAssistant()->setMode(ReshapeAsstEditor::kClonePartMode);
    f.click(f.centreOnCanvas(*f.editor, *f.left));
    EXPECT_EQ(f.document.partsAdded, 1);
    EXPECT_EQ(f.document.lastCompound, f.element.get());
    EXPECT_EQ(f.editor->selectedPart(), f.left.get());

    f.editor->reshapeAssistant()->setMode(ReshapeAsstEditor::kDeletePartMode);
    // The left part is still selected while the right one is clicked: the clicked part is deleted,
    // not the selected one, and the selection is empty afterwards.
    f.click(f.centreOnCanvas(*f.editor, *f.right));
    ASSERT_EQ(f.element->parts().size(), 1u);
    EXPECT_EQ(f.element->parts().front(), f.left);
    EXPECT_EQ(f.editor->selectedPart(), nullptr);
}

TEST(CompoundEditorFaults, APartLeavingTheElementIsDroppedFromSelectionAndHighlight)
{
    struct Case
    {
        const char* name;
        std::function<void(TwoParts&)> remove;
    };
    // Three ways for a part to leave: through the element's delete, through undo and through the
    // indexed removal, where index 1 is the right part. The editor has to notice each of them,
    // although none goes through the editor.
    const Case cases[] = {
        {"deleted by the element", [](TwoParts& f) { f.element->deletePart(f.right); }},
        {"the adding undone",
         [](TwoParts& f) {
             // A third part added in one step and undone while selected.
             auto third = std::make_shared<Part>(f.element.get(), Rect(200, 0, 40, 40));
             f.element->addPart(third);
             // Closes the undo group of the adding, so the undo below takes back that step. The
             // fixture's settle would not do here, as it also discards the step.
             QCoreApplication::processEvents();
             f.editor->setSelectedPart(third);
             f.editor->setBilbedPart(third.get());
             f.document.undo.undo();
             EXPECT_EQ(f.element->parts().size(), 2u);
         }},
        {"removed by index", [](TwoParts& f) { f.element->removeObjectFromPartsAtIndex(1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwoParts f;
        f.selectPart(f.right);
        // Selection and highlight are separate references to the part, so both are set and both
        // must be cleared.
        f.editor->setBilbedPart(f.right.get());
        c.remove(f);
        EXPECT_EQ(f.editor->selectedPart(), nullptr);
        EXPECT_EQ(f.editor->bilbedPart(), nullptr);
        EXPECT_EQ(f.editor->shape(), f.element.get());
        // Drawing and pressing with nothing selected touch no part.
        (void)f.grab();
        // The editor has to keep working after the loss; a reference to the removed part left
        // behind would be used by this drawing or click.
        f.click(f.centreOnCanvas(*f.editor, *f.left));
    }
}

TEST(CompoundEditorFrame, ResizingTheElementScalesItsParts)
{
    TwoParts f;
    // One click selects the element without a part; with a part selected, the element's resize
    // handles would not be live.
    f.click(f.centreOnCanvas(*f.editor, *f.left));
    const Point from = f.editor->convertPointFromEditor(f.editor->_centerOfHandle(f.editor->_editorHandleWithID(Editor::kResizeBottomRight)));
    // Pulling the corner by the element's own size of 180 by 60 doubles it to 360 by 120. The
    // parts scale by the same factor of 2, so the right part goes from x 100 to 200 and from width
    // 80 to 160.
    f.dragFrom(from, Point(from.x + 180, from.y + 60));
    EXPECT_NEAR(f.element->frame().size.width, 360, 0.05);
    EXPECT_NEAR(f.element->frame().size.height, 120, 0.05);
    EXPECT_NEAR(f.right->frame().origin.x, 200, 0.05);
    EXPECT_NEAR(f.right->frame().size.width, 160, 0.05);
}
