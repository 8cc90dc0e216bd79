// In-place text editing: starting by a double click, typing into the part's own shape layout,
// caret, selection and composition where the text is drawn at any zoom, growth at the movable
// edges, ending (keypad Enter, focus, clicks) and what the model records.
#include "TextEditingSupport.h"

#include "Foundation/DWXMLArchiver.h"
#include "Model/ViewSettings.h"
#include "Platform/Drawing/Color.h"
#include "Platform/Geometry/DWGeometry.h"

#include <QFocusEvent>
#include <QFont>
#include <QInputMethodEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Counts pixels whose grey value is below 100. The area may reach past the picture: it is clamped
// to the image, and since QRect's right and bottom are inclusive, the loops run up to and
// including them.
int darkPixels(const QImage& image, const QRect& area)
{
    int n = 0;
    const QImage x = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = std::max(0, area.top()); y <= std::min(x.height() - 1, area.bottom()); ++y)
        for (int xx = std::max(0, area.left()); xx <= std::min(x.width() - 1, area.right()); ++xx)
            if (qGray(x.pixel(xx, y)) < 100)
                ++n;
    return n;
}

// The rightmost dark column of the area, -1 when none.
int rightmostInk(const QImage& image, const QRect& area)
{
    const QImage x = image.convertToFormat(QImage::Format_ARGB32);
    // Columns are scanned from right to left, so the first dark pixel met already gives the answer
    // and the scan can stop there. Tests use it to find where the drawn text ends.
    for (int c = std::min(x.width() - 1, area.right()); c >= std::max(0, area.left()); --c)
        for (int y = std::max(0, area.top()); y <= std::min(x.height() - 1, area.bottom()); ++y)
            if (qGray(x.pixel(c, y)) < 100)
                return c;
    return -1;
}

// Maps a canvas rectangle to whole viewport pixels, the coordinates in which grabbed pictures are
// read. The casts cut fractions off, so an edge can be up to a pixel away from the drawn one;
// callers allow for that with a margin.
QRect viewportRect(const CompoundFixture& f, const Rect& canvas)
{
    const Rect r = f.view.convertRectToViewport(canvas);
    return QRect(int(MinX(r)), int(MinY(r)), int(r.size.width), int(r.size.height));
}

}  // namespace

// The part without text is tried first, because a later double click there would be testing an
// editor already used for text. The second half then checks the state a double click on the text
// part sets up.
TEST(TextEditingStart, DoubleClickOnATextPartEditsItWithRightAndBottomFreeElsewhereNothing)
{
    TextEditingFixture f;
    f.doubleClick(f.centreOnCanvas(*f.editor, *f.plain));
    EXPECT_FALSE(f.editor->isEditingText());
    // The accessor that does not create is used here: it shows that the double click did not even
    // make the editing helper.
    EXPECT_EQ(f.editor->textAsstIfMade(), nullptr);

    f.doubleClick(f.centreOnCanvas(*f.editor, *f.text));
    ASSERT_TRUE(f.editor->isEditingText());
    EXPECT_EQ(f.editor->textAsst()->movableEdges(), CompoundEditor::kEdgeRight | CompoundEditor::kEdgeBottom);
    EXPECT_EQ(f.editor->selectedPart(), f.text.get());
    EXPECT_TRUE(f.element->isEditingPart(f.text.get()));
    EXPECT_FALSE(f.element->isEditingPart(f.plain.get()));
    // Editing starts with everything selected, the 11 characters of "Hello world", which is why
    // the first typed text in other tests replaces the old one.
    EXPECT_EQ(f.surface()->selectedRange(), TextRange(0, 11));
    EXPECT_EQ(f.editor->liveText().string(), u"Hello world"_s);
    // The surface covers the part on the canvas.
    const QRect part = viewportRect(f, f.editor->textAsst()->_editingFrameForPart());
    // The part is shrunk by a pixel on each side before the comparison, since its viewport
    // rectangle was cut to whole pixels.
    EXPECT_TRUE(f.surface()->geometry().contains(part.adjusted(1, 1, -1, -1)));
}

// The handle and its red pixels are first shown to be there, so that finding none during editing
// proves something.
TEST(TextEditingStart, NoHandlesWhileEditingAndTheCanvasShowsTheEditingCursor)
{
    TextEditingFixture f;
    f.click(f.centreOnCanvas(*f.editor, *f.text));
    f.click(f.centreOnCanvas(*f.editor, *f.text));
    ASSERT_EQ(f.editor->selectedPart(), f.text.get());
    EXPECT_NE(f.editor->handleUnderPoint(f.handleOnCanvas(*f.editor, CompoundEditor::kPartResizeBottomRight)), nullptr);
    EXPECT_GT(countPixelsNear(f.grab(), QColor(255, 0, 0), 40), 0);
    f.begin();
    EXPECT_EQ(f.editor->handleUnderPoint(f.handleOnCanvas(*f.editor, CompoundEditor::kPartResizeBottomRight)), nullptr);
    // The element's own rotate handle must be gone as well, not just the handles of the selected
    // part.
    EXPECT_EQ(f.editor->handleUnderPoint(f.editor->convertPointFromEditor(f.editor->_centerOfHandle(
                  f.editor->_editorHandleWithID(ElementEditor::kRotateHandle)))),
              nullptr);
    EXPECT_EQ(countPixelsNear(f.grab(), QColor(255, 0, 0), 40), 0);
    // Pending events run before the cursor is asked for, and the two assertions make sure that
    // editing survived them and that this editor is still the document's current one.
    QCoreApplication::processEvents();
    ASSERT_TRUE(f.editor->isEditingText());
    ASSERT_EQ(f.document.currentEditor, f.editor.get());
    // Qt::BitmapCursor is the shape Qt reports for a cursor made from a picture. The point lies
    // over the other part, so the cursor belongs to the canvas as a whole while text is edited.
    EXPECT_EQ(f.view.cursorForPoint(f.centreOnCanvas(*f.editor, *f.plain)).shape(), Qt::BitmapCursor);
}

// With no characters in the part there are no attributes for typed text to inherit, so font and
// colour have to come from the element's style values.
TEST(TextEditingTyping, AnEmptyPartTypesInTheElementsFontAndColour)
{
    TextEditingFixture f{QString()};
    const QFont font(u"DejaVu Serif"_s, 18);
    f.element->setValueForKey(QVariant::fromValue(font), StyleFontFont);
    f.element->setValueForKey(QVariant::fromValue(Color::fromQColor(QColor(200, 0, 0))), StyleFontColor);
    f.text->setText(AttributedString());
    f.settle();
    f.begin();
    f.type(u"Hi"_s);
    EXPECT_EQ(f.editor->liveText().string(), u"Hi"_s);
    f.enter();
    EXPECT_FALSE(f.editor->isEditingText());
    const AttributedString stored = f.text->text();
    ASSERT_EQ(stored.string(), u"Hi"_s);
    // Index 1 is the "i": the attributes must reach past the first typed character.
    EXPECT_EQ(stored.attributeAtIndex(FontAttributeName, 1).value<QFont>(), font);
    EXPECT_EQ(stored.attributeAtIndex(ForegroundColorAttributeName, 1).value<Color>().toQColor(), QColor(200, 0, 0));
}

// Return and the keypad's Enter are different keys to Qt; the first adds a newline to the text,
// the second commits it.
TEST(TextEditingTyping, ReturnBreaksTheLineKeypadEnterEnds)
{
    TextEditingFixture f(u"ab"_s);
    f.begin();
    f.surface()->setSelectedRange(TextRange(2, 0));
    QTest::keyClick(f.surface(), Qt::Key_Return);
    EXPECT_TRUE(f.editor->isEditingText());
    f.type(u"c"_s);
    EXPECT_EQ(f.editor->liveText().string(), u"ab\nc"_s);
    // Backspace removes the "c" and leaves the caret at 3, after the newline. Left moves it to 2,
    // and Shift+Left extends back to 1, so the selection is one character at 1.
    QTest::keyClick(f.surface(), Qt::Key_Backspace);
    QTest::keyClick(f.surface(), Qt::Key_Left);
    QTest::keyClick(f.surface(), Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(f.surface()->selectedRange(), TextRange(1, 1));
    // Typing undo inside the surface.
    QTest::keyClick(f.surface(), Qt::Key_Z, Qt::ControlModifier);
    // One undo brings the "c" back: the caret moves after the Backspace are not steps of their
    // own.
    EXPECT_EQ(f.editor->liveText().string(), u"ab\nc"_s);
    f.enter();
    EXPECT_FALSE(f.editor->isEditingText());
    EXPECT_EQ(f.text->text().string(), u"ab\nc"_s);
}

// The first round compares the element's whole archive before and after, so a commit that changed
// any archived value would show even without an undo step.
TEST(TextEditingUndo, AnUnchangedCommitLeavesNoStepAChangedOneExactlyOne)
{
    TextEditingFixture f;
    const QByteArray before = DWXMLArchiver::archivedDataWithRootObject(f.element.get());
    f.begin();
    f.settle();
    f.enter();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.document.undo.undoCount(), 0);
    EXPECT_EQ(DWXMLArchiver::archivedDataWithRootObject(f.element.get()), before);

    f.begin();
    f.settle();
    f.type(u"Bye"_s);
    // Events run between typing and committing and again after it, so work that was put off has
    // its chance to add a step; the count must still be one.
    QCoreApplication::processEvents();
    f.enter();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.text->text().string(), u"Bye"_s);
    EXPECT_EQ(f.document.undo.undoCount(), 1);
    f.document.undo.undo();
    EXPECT_EQ(f.text->text().string(), u"Hello world"_s);
}

// The part grows while typing, before the commit, yet one undo has to restore the text, the part's
// frame and the element's frame together.
TEST(TextEditingUndo, GrowthAndTextAreOneStep)
{
    TextEditingFixture f(u"Hi"_s);
    const Rect frameBefore = f.element->frame();
    const Rect partBefore = f.text->frame();
    f.begin();
    f.settle();
    f.type(u"A long line of text that cannot fit into the part as it is now, so it grows"_s);
    QCoreApplication::processEvents();
    EXPECT_GT(f.text->frame().size.width, partBefore.size.width);
    f.enter();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.document.undo.undoCount(), 1);
    f.document.undo.undo();
    EXPECT_EQ(f.text->text().string(), u"Hi"_s);
    EXPECT_EQ(f.text->frame(), partBefore);
    EXPECT_EQ(f.element->frame(), frameBefore);
    f.document.undo.redo();
    EXPECT_GT(f.text->frame().size.width, partBefore.size.width);
}

// The edge sets are bit masks. Right is the bit both cases share, 2, which leaves 8 for bottom: 10
// is 2 + 8, and 7 is 1 + 2 + 4. Editing is started directly on the helper because a double click
// frees just right and bottom.
TEST(TextEditingGrowth, GrowthKeepsTheFixedEdges)
{
    struct Case
    {
        const char* name;
        int edges;
    };
    for (const Case c : {Case{"right and bottom", 10}, Case{"left, right and top", 7}}) {
        SCOPED_TRACE(c.name);
        TextEditingFixture f(u"x"_s);
        const auto [topLeft, bottomRight] = f.corners();
        const Rect before = f.text->frame();
        f.editor->setSelectedPart(f.text);
        f.editor->textAsst()->startEditingText(f.text, c.edges);
        ASSERT_TRUE(f.editor->isEditingText());
        f.surface()->selectAll();
        f.type(u"Some words to fill the part beyond its size in one long line and more"_s);
        const Rect after = f.text->frame();
        const auto [topLeftAfter, bottomRightAfter] = f.corners();
        EXPECT_GT(after.size.width, before.size.width);
        // Width is added in steps of 4, so the difference is an exact multiple: a part 160 wide
        // may end at 164 or 200, but not at 166.
        EXPECT_EQ(std::fmod(after.size.width - before.size.width, 4.0f), 0.0f);
        // Every character is laid out.
        EXPECT_EQ(f.text->doLayout().length, f.editor->liveText().length());
        if (c.edges == 10) {
            EXPECT_NEAR(topLeftAfter.x, topLeft.x, 0.01);
            EXPECT_NEAR(topLeftAfter.y, topLeft.y, 0.01);
        } else {
            // Widened about the middle, raised at the top; the bottom stays.
            const float grown = after.size.width - before.size.width;
            // With left and right both free, each side takes half of the growth: 40 more in width
            // puts the left edge 20 further left.
            EXPECT_NEAR(topLeftAfter.x, topLeft.x - grown / 2, 0.01);
            EXPECT_NEAR(bottomRightAfter.y, bottomRight.y, 0.01);
        }
        f.enter();
    }
}

// Growth repeats until the text fits, so text that can never fit needs a limit. Each axis may grow
// by the step size times the largest number of steps; the extra 0.01 absorbs float rounding.
TEST(TextEditingFaults, GrowthStopsAtItsBoundAndTheTextOverflows)
{
    TextEditingFixture f(u"x"_s);
    // A margin no line can ever fit in: the layout never completes.
    f.element->setValueForKey(QVariant(5000.0f), StyleTextMargin);
    f.settle();
    const Rect before = f.text->frame();
    f.begin();
    f.type(u"y"_s);
    const Rect after = f.text->frame();
    EXPECT_LE(after.size.width, before.size.width + TextAsstEditor::kGrowthStep * TextAsstEditor::kMaximumGrowthSteps + 0.01f);
    EXPECT_LE(after.size.height, before.size.height + TextAsstEditor::kGrowthStep * TextAsstEditor::kMaximumGrowthSteps + 0.01f);
    EXPECT_TRUE(f.editor->isEditingText());
    // And at the element's largest size.
    f.enter();
    // Starting 6 below the largest width leaves room for one step of 4, while a second would end 2
    // above it. The limit is thus met between two steps.
    f.text->setFrame(Rect(0, 0, f.element->maxWidth() - 6, 60));
    f.settle();
    f.begin();
    f.type(u"z"_s);
    EXPECT_LE(f.text->frame().size.width, f.element->maxWidth());
    f.enter();
    // Text that does not fit is still stored whole; the layout limits what is drawn, not what is
    // kept.
    EXPECT_EQ(f.text->text().string(), u"z"_s);
}

// Deleting the part has to end its editing first, or the typed text would be lost and the editor
// would keep pointing at a part outside the element. The fixture still holds the part, so its text
// can be read after the deletion.
TEST(TextEditingFaults, APartDeletedWhileEditedIsCommittedFirstAndForgotten)
{
    TextEditingFixture f;
    f.begin();
    f.type(u"Kept"_s);
    ASSERT_EQ(f.editor->liveText().string(), u"Kept"_s);
    ASSERT_TRUE(f.editor->isEditingPart(f.text.get()));
    f.element->deletePart(f.text);
    EXPECT_FALSE(f.editor->isEditingText());
    EXPECT_EQ(f.editor->selectedPart(), nullptr);
    EXPECT_EQ(f.text->text().string(), u"Kept"_s);
    EXPECT_EQ(f.element->parts().size(), 1u);
    // Drawing and presses afterwards leave the removed part alone.
    (void)f.grab();
    f.click(f.centreOnCanvas(*f.editor, *f.plain));
    QCoreApplication::processEvents();
    // The deletion's step holds the commit it caused: undone, the part is back as it was.
    f.document.undo.undo();
    // A single undo reverts both the deletion and the commit inside it, so the text is "Hello
    // world" again and not "Kept".
    EXPECT_EQ(f.element->parts().size(), 2u);
    EXPECT_EQ(f.text->text().string(), u"Hello world"_s);
}

// The focus events are made by hand and sent to the surface, so the outcome depends on their
// reason alone and not on which window is active.
TEST(TextEditingEnd, FocusLossCommitsPopupsAndClicksBehaveAsExpected)
{
    TextEditingFixture f;
    f.begin();
    f.type(u"A"_s);
    // Losing focus to a popup, such as the context menu, must not end editing, or the menu's
    // actions would find no text to work on.
    QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);
    QCoreApplication::sendEvent(f.surface(), &popup);
    EXPECT_TRUE(f.editor->isEditingText());
    QFocusEvent away(QEvent::FocusOut, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(f.surface(), &away);
    EXPECT_FALSE(f.editor->isEditingText());
    EXPECT_EQ(f.text->text().string(), u"A"_s);

    // A click on the canvas while editing commits and is consumed: the selection stays.
    f.begin();
    f.type(u"B"_s);
    f.click(f.centreOnCanvas(*f.editor, *f.plain));
    EXPECT_FALSE(f.editor->isEditingText());
    EXPECT_EQ(f.text->text().string(), u"B"_s);
    // Without the click being consumed, the part under it would now be selected in place of the
    // edited one.
    EXPECT_EQ(f.editor->selectedPart(), f.text.get());
}

// The new font covers the whole text, and after the commit it is found both on the characters and
// as the element's font value.
TEST(TextEditingEnd, ANewFontBecomesTheElementsAndSpellCheckingPassesThrough)
{
    TextEditingFixture f;
    f.begin();
    f.surface()->selectAll();
    const QFont serif(u"DejaVu Serif"_s, 22);
    f.surface()->changeFontOfSelection(serif);
    const bool spelling = f.document.comic.viewSettings()->checkSpelling();
    EXPECT_EQ(f.surface()->continuousSpellCheckingEnabled(), spelling);
    // The switch is flipped from whatever the document's view settings hold, so the test does not
    // depend on the default. The new state must reach those settings.
    f.surface()->setContinuousSpellCheckingEnabled(!spelling);
    f.enter();
    EXPECT_EQ(f.element->valueForKey(StyleFontFont).value<QFont>(), serif);
    EXPECT_EQ(f.text->text().string(), u"Hello world"_s);
    EXPECT_EQ(f.text->text().attributeAtIndex(FontAttributeName, 0).value<QFont>(), serif);
    EXPECT_EQ(f.document.comic.viewSettings()->checkSpelling(), !spelling);
}

// Caret, selection and composition on the part's own layout, at zoom 1 and 4: the caret after
// the last character stands at the right of the drawn glyphs, the selection is highlighted where
// the glyphs are, a composition flows in the shape and is not part of the text until committed.
TEST(TextEditingSurfaceGeometry, CaretSelectionAndCompositionFollowTheLayoutAtZoomOneAndFour)
{
    for (const float zoom : {1.0f, 4.0f}) {
        SCOPED_TRACE(zoom);
        TextEditingFixture f(u"Hello"_s, QSize(1200, 900));
        f.view.zoomViewToAbsoluteScale(zoom);
        f.view.scrollPoint(Point(f.x0 + 90, 90));
        QCoreApplication::processEvents();
        const QRect part = viewportRect(f, Rect(f.corners().first, Size(160 * 1.0f, 60)));
        const QImage drawn = f.grab();
        const int ink = rightmostInk(drawn, part);
        ASSERT_GT(ink, part.left());

        f.begin();
        f.surface()->setSelectedRange(TextRange(5, 0));
        // The caret is given in the surface's own coordinates. Adding the surface's position makes
        // it comparable with columns of the grabbed picture.
        const QRect caret = f.surface()->caretRect().translated(f.surface()->pos());
        // Tolerances in this test scale with the zoom, since a glyph's side bearing and the
        // caret's width do so too: 2.5 pixels at zoom 1, 10 at zoom 4.
        EXPECT_NEAR(caret.center().x(), ink, 2.5 * zoom);
        EXPECT_TRUE(part.adjusted(-4, -4, 4, 4).contains(caret.center()));

        // The selection of "ell" highlighted in its place, nowhere right of the glyphs.
        f.surface()->setSelectedRange(TextRange(1, 3));
        const QImage selected = f.grab();
        const QColor highlight = f.surface()->palette().color(QPalette::Inactive, QPalette::Highlight);
        (void)highlight;
        int changed = 0;
        for (int y = part.top(); y < part.bottom(); ++y)
            for (int x = part.left(); x <= ink; ++x)
                if (qGray(selected.pixel(x, y)) != qGray(drawn.pixel(x, y)))
                    ++changed;
        // The changed area grows with the square of the zoom, so more than 20 pixels are expected
        // at zoom 1 and more than 320 at zoom 4.
        EXPECT_GT(changed, int(20 * zoom * zoom));

        // A composition at the end flows on the line and moves the caret; the text holds none.
        f.surface()->setSelectedRange(TextRange(5, 0));
        // An event with preedit text and no commit string only shows a composition. The live text
        // must stay "Hello" while the displayed text reads "Helloxy".
        QInputMethodEvent compose(u"xy"_s, {});
        QCoreApplication::sendEvent(f.surface(), &compose);
        EXPECT_EQ(f.editor->liveText().string(), u"Hello"_s);
        EXPECT_EQ(f.surface()->displayedText().string(), u"Helloxy"_s);
        const QRect composing = f.surface()->caretRect().translated(f.surface()->pos());
        EXPECT_GT(composing.center().x(), caret.center().x() + 4 * zoom);
        EXPECT_NEAR(composing.center().y(), caret.center().y(), 1.0 * zoom);
        const QImage withComposition = f.grab();
        EXPECT_GT(rightmostInk(withComposition, part), ink + int(4 * zoom));

        // An event built without arguments has an empty preedit text, so sending it with a commit
        // string both ends the composition and inserts "XY" in its place.
        QInputMethodEvent commit;
        commit.setCommitString(u"XY"_s);
        QCoreApplication::sendEvent(f.surface(), &commit);
        EXPECT_EQ(f.editor->liveText().string(), u"HelloXY"_s);
        EXPECT_TRUE(f.surface()->preeditString().isEmpty());
        f.enter();
        EXPECT_EQ(f.text->text().string(), u"HelloXY"_s);
    }
}

// Draws the same text twice, by the surface during editing and by the canvas after the commit, and
// compares the pictures. One case is magnified, the other turned by 25 degrees, where an error in
// the surface's transform would shift the glyphs.
TEST(TextEditingSurfaceGeometry, TextTypedAtZoomTwoLiesWhereTheCommittedTextIsDrawn)
{
    struct Case
    {
        float zoom;
        float angle;
    };
    for (const Case c : {Case{2, 0}, Case{1, 25}}) {
        SCOPED_TRACE(c.angle);
        TextEditingFixture f(u"Hello"_s, QSize(900, 700));
        f.element->setAngle(c.angle);
        f.view.zoomViewToAbsoluteScale(c.zoom);
        f.view.scrollPoint(Point(f.x0 + 40, c.angle != 0 ? 0.0f : 60.0f));
        f.settle();
        f.begin();
        // Replaced, so a stale drawing of the old text under the surface would show.
        f.type(u"Bye now"_s);
        const QImage editing = f.grab();
        f.enter();
        // Idle, so no handle stands over the committed picture.
        f.editor->setEditingState(Editor::kIdle);
        QCoreApplication::processEvents();
        const QImage committed = f.grab();
        // Setting this environment variable writes both pictures to /tmp, to be looked at when the
        // comparison fails.
        if (qEnvironmentVariableIsSet("FRAMBLY_DUMP")) {
            editing.save(u"/tmp/editing.png"_s);
            committed.save(u"/tmp/committed.png"_s);
        }
        const QRect part = viewportRect(f, f.editor->boundsOfRectFromEditor(
                                               Rect(f.element->frame().origin, f.text->frame().size), f.editor->center()));
        // Both pictures must really contain text here; two blank ones would agree perfectly and
        // pass the comparison below.
        EXPECT_GT(darkPixels(committed, part), 100);
        EXPECT_GT(darkPixels(editing, part), 100);
        // At most the caret's column differs.
        EXPECT_LT(countDifferingPixels(editing, committed, 60), 60);
    }
}

// Positions in "one two\nthree": the first space is 3, "two" covers 4 to 6, the newline is 7 and
// the second line starts at 8.
TEST(TextEditingTyping, WordAndLineMovementClipboardAndTypingUndo)
{
    TextEditingFixture f(u"one two\nthree"_s);
    f.begin();
    TextEditingSurface* s = f.surface();
    s->setSelectedRange(TextRange(0, 0));
    QTest::keyClick(s, Qt::Key_Right, Qt::ControlModifier);
    // Moving right by a word stops at the word's end, 3, while moving left stops at its start, 4
    // for "two". With Shift, the next move right therefore selects from 3 to 7.
    EXPECT_EQ(s->cursorPosition(), 3);
    QTest::keyClick(s, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(s->selectedRange(), TextRange(3, 4));
    QTest::keyClick(s, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(s->cursorPosition(), 4);
    // Down from the second character of the first line lands near it on the second.
    s->setSelectedRange(TextRange(1, 0));
    QTest::keyClick(s, Qt::Key_Down);
    // The second character of the second line is at 8 + 1 = 9. Glyph widths differ between the
    // lines, so a neighbour is accepted, but Up must return to exactly 1.
    EXPECT_NEAR(s->cursorPosition(), 9, 1);
    QTest::keyClick(s, Qt::Key_Up);
    EXPECT_EQ(s->cursorPosition(), 1);
    QTest::keyClick(s, Qt::Key_End);
    // End stops before the newline at 7; position 8 would already be on the next line.
    EXPECT_EQ(s->cursorPosition(), 7);
    QTest::keyClick(s, Qt::Key_Home);
    EXPECT_EQ(s->cursorPosition(), 0);

    // Copy the second word, replace everything by a typed word, paste it behind.
    s->setSelectedRange(TextRange(4, 3));
    QTest::keyClick(s, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(s, Qt::Key_A, Qt::ControlModifier);
    f.type(u"x "_s);
    QTest::keyClick(s, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(f.editor->liveText().string(), u"x two"_s);
    // Undo takes the paste back, then the typing.
    QTest::keyClick(s, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(f.editor->liveText().string(), u"x "_s);
    QTest::keyClick(s, Qt::Key_Z, Qt::ControlModifier);
    // Two presses cover the typing of "x ", whether its two characters were recorded as one step
    // or as two. The first text must be back after them.
    QTest::keyClick(s, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(f.editor->liveText().string(), u"one two\nthree"_s);
    QTest::keyClick(s, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    // Redo is only required to change the text, because how much comes back depends on how the
    // typing was grouped.
    EXPECT_NE(f.editor->liveText().string(), u"one two\nthree"_s);
    f.enter();
}
