// Presses, the rubber band and keys on a real canvas driven by a real document: where a press
// goes, the selection a click makes, the band's catch and its pixels, the delete keys.
#include "Canvas/ComicView.h"
#include "Canvas/Editor.h"
#include "Canvas/ElementEditor.h"
#include "Canvas/SmartGuideLiner.h"
#include "Documents/ComicDocument.h"
#include "Documents/DocumentCanvasSupport.h"
#include "Model/Comic.h"
#include "Model/Element.h"
#include "Model/ModelTestSupport.h"
#include "Model/Panel.h"
#include "Model/Sheet.h"
#include "Model/ViewSettings.h"
#include "Platform/Runtime/UndoManager.h"
#include "Styles/StyleDef.h"
#include "Styles/Stylesheet.h"

#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The spray can of the style browser, recording what the document asks of it.
class RecordingSprayCan : public SprayCanLink
{
public:
    // Each call adds one word to `calls`, so a test can compare both which requests came and their
    // order.
    void stopSpraying() override { calls << u"stop"_s; }
    void startSpraying() override { calls << u"start"_s; }
    // Keeps the sheet the press came with, so a test can tell that the spray was already sent to
    // the new sheet and not to the one selected before.
    void processMouseDown(Point, Sheet* sheet, ComicView*, const CanvasEvent&) override
    {
        calls << u"press"_s;
        pressedSheet = sheet;
    }
    // Plain green can be told from paper and canvas by one pixel, which is how a test sees where
    // the spray canvas is drawn. Drawing adds nothing to `calls`.
    void drawCanvasInRect(QPainter& painter, const Rect& rect) override
    {
        painter.fillRect(QRectF(rect.origin.x, rect.origin.y, rect.size.width, rect.size.height), Qt::green);
    }
    void addCursorRectsInView(ComicView*) override { calls << u"cursors"_s; }
    QStringList calls;
    Sheet* pressedSheet = nullptr;
};

// An element editor that shows a handle outside its element while revealing (a balloon's tail
// tip, a panel's hidden corner).
class RevealingEditor : public ElementEditor
{
public:
    using ElementEditor::ElementEditor;
    // Answers true in every state, so a press is decided by the handle's place alone.
    bool wantsRevealing() const override { return true; }
    // Looks at `handle` only and not at the element's frame, which lets the handle lie far away
    // from its element.
    bool isPointOnRevealedHandle(Point canvasPoint) const override { return PointInRect(canvasPoint, handle); }
    // In canvas coordinates, not sheet coordinates, because it is compared with a canvas point.
    // The test sets it through the view's conversion.
    Rect handle;
};

// A comic of two sheets, 300 by 300 each, shown in a view that never reaches the screen. Tests
// give positions in sheet points; the helpers turn them into viewport pixels and send real Qt
// events, so the path through the view is tested along with the document.
struct MouseFixture
{
    // The styles are looked up before anything is built because `add` and `addPanel` pass them on.
    // The comic goes on the canvas last, when both sheets exist and the view has its size.
    MouseFixture()
    {
        ElementEditor::registerEditors();
        comic = makeModelObject<Comic>();
        elementStyle = comic->stylesheet()->styleWithName(StyleNameDefault, u"Element"_s);
        panelStyle = comic->stylesheet()->styleWithName(StyleNameDefault, u"Panel"_s);
        sheet1 = addSheet();
        sheet2 = addSheet();
        view = std::make_unique<ComicView>(nullptr, 72);
        // Without scroll bars and frame the viewport fills the whole 760 by 380 widget, so both
        // sheets find room side by side and their points can be pressed and read from the image.
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setFrameShape(QFrame::NoFrame);
        // Lets `show()` run the normal layout and show handling without a window appearing on the
        // screen. It has to be set before `show()`.
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->resize(760, 380);
        view->show();
        showComicOnCanvas(document, comic, *view);
    }
    // Takes things down while every member is still alive: first a drag that a test left open,
    // then the comic, then the editor factories by name. The last call handles events still
    // waiting, which may concern objects that are about to go.
    ~MouseFixture()
    {
        if (view->inDragSession())
            view->cancelDragSession();
        takeComicOffCanvas(document, *comic);
        EditorServices::unregisterFactory(u"Element"_s);
        EditorServices::unregisterFactory(u"GroupElement"_s);
        QCoreApplication::processEvents();
    }
    // Appends at the current count, so the first call makes sheet 0 and the second sheet 1, in
    // reading order from left to right.
    std::shared_ptr<Sheet> addSheet()
    {
        auto style = comic->stylesheet()->styleWithName(StyleNameDefault, u"Sheet"_s);
        auto s = makeModelObject<Sheet>(comic.get(), Rect(0, 0, 300, 300), style);
        comic->insertSheet(s, comic->countOfSheets());
        return s;
    }
    // The frame is given in the container's coordinates, and without a container the element lands
    // on the first sheet. It is entered twice, in its context and in the comic; tests count both
    // lists to see that an undo has cleaned up each of them.
    std::shared_ptr<Element> add(const QString& name, const Rect& frame, ElementContext* container = nullptr)
    {
        ElementContext* context = container ? container : sheet1.get();
        auto element = makeModelObject<Element>(frame, context, elementStyle);
        element->setObjectName(name);
        element->setInitialized(true);
        context->addElement(element);
        comic->addElement(element);
        return element;
    }
    // Like `add`, but always on the first sheet and with the panel style. The result can be passed
    // to `add` as the container.
    std::shared_ptr<Panel> addPanel(const QString& name, const Rect& frame)
    {
        auto panel = makeModelObject<Panel>(comic.get(), frame, sheet1.get(), panelStyle);
        panel->setObjectName(name);
        sheet1->addElement(panel);
        comic->addElement(panel);
        return panel;
    }
    // Canvas point of a sheet point.
    Point at(Sheet* sheet, Point p) const { return view->convertPointFromSheet(p, sheet); }
    // Rounds to the nearest whole pixel. Mouse events and pixel reads share this conversion, so a
    // tested pixel is the one a press at the same point would hit.
    QPoint viewportPoint(Point canvas) const
    {
        const Point p = view->convertPointToViewport(canvas);
        return QPoint(int(std::lround(p.x)), int(std::lround(p.y)));
    }
    // Goes to the viewport, since a scroll area gets its mouse events there. `sendEvent` returns
    // only after the event was handled, so the result can be checked on the next line. `buttons`
    // is what is still held after the event: the left button for a press or move, none for a
    // release.
    void mouse(QEvent::Type type, Point canvas, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = {})
    {
        QWidget* vp = view->viewport();
        const QPointF position(viewportPoint(canvas));
        QMouseEvent event(type, position, vp->mapToGlobal(position), Qt::LeftButton, buttons, modifiers);
        QCoreApplication::sendEvent(vp, &event);
    }
    void press(Point canvas, Qt::KeyboardModifiers modifiers = {})
    {
        mouse(QEvent::MouseButtonPress, canvas, Qt::LeftButton, modifiers);
    }
    // Needs a `press` before it; it only reports a move with the left button held. Modifiers are
    // given anew at each step, so a test can let a key go in the middle of a drag.
    void drag(Point canvas, Qt::KeyboardModifiers modifiers = {})
    {
        mouse(QEvent::MouseMove, canvas, Qt::LeftButton, modifiers);
    }
    void release(Point canvas, Qt::KeyboardModifiers modifiers = {})
    {
        mouse(QEvent::MouseButtonRelease, canvas, Qt::NoButton, modifiers);
    }
    // No move comes between press and release, so whatever a click changes does not depend on a
    // drag.
    void click(Point canvas, Qt::KeyboardModifiers modifiers = {})
    {
        press(canvas, modifiers);
        release(canvas, modifiers);
    }
    // Keys go to the view itself, unlike mouse events, which go to its viewport. Only the key
    // press is sent, without a release.
    void key(int code, const QString& text = QString())
    {
        QKeyEvent event(QEvent::KeyPress, code, Qt::NoModifier, text);
        QCoreApplication::sendEvent(view.get(), &event);
    }
    // The names come in the document's own order, so tests that expect several names sort them
    // before comparing.
    QStringList selection() const
    {
        QStringList names;
        for (const auto& element : document.selectedObjects())
            names << element->objectName();
        return names;
    }
    // Starts from nothing and then adds one element at a time. The current state is read again in
    // each round because the previous addition may have changed it: the first element starts from
    // an empty selection, the second from a selection of one.
    void select(const std::vector<Element*>& elements)
    {
        document.deselectAll();
        for (Element* element : elements)
            document._changeFromState(document._currentState(), 3, element);
    }
    QImage grab() { return grabCanvas(*view); }

    // Members are destroyed from the bottom up: the view first, then the document, and the comic
    // last. The document therefore never outlives the comic, and the view never outlives the
    // document.
    std::shared_ptr<Comic> comic;
    std::shared_ptr<StyleDef> elementStyle;
    std::shared_ptr<StyleDef> panelStyle;
    std::shared_ptr<Sheet> sheet1;
    std::shared_ptr<Sheet> sheet2;
    ComicDocument document;
    std::unique_ptr<ComicView> view;
};

}  // namespace

// ---- Where a press goes ----

TEST(ComicDocumentMouse, PressesGoWhereTheirOrderSends)
{
    // One scene and the outcome of a press in it. Several scenes put two possible targets under
    // the same point, so the outcome shows which of them comes first.
    struct Case
    {
        const char* name;
        // Sets the scene up and answers the canvas point to press.
        std::function<Point(MouseFixture&)> setUp;
        // Compared during the drag, before the release.
        QStringList selectedAfterPress;
        // Whether the document's selection rectangle has an area after a short drag.
        bool bandShown;
        // Further checks for the time of the drag; null when the selection and the band say
        // enough.
        std::function<void(MouseFixture&)> check;
    };
    const std::vector<Case> cases{
        {"a manual guide line takes the press, even over an element",
         [](MouseFixture& f) {
             // The element spans y from 80 to 140, so the guide at y 100 crosses it and the press
             // at (60, 100) lies on both.
             f.add(u"a"_s, Rect(20, 80, 100, 60));
             f.comic->viewSettings()->addHorizontalGuide(QVariant(100.0f));
             return f.at(f.sheet1.get(), Point(60, 100));
         },
         {u"a"_s}, false, [](MouseFixture& f) { EXPECT_TRUE(f.document.sgl()->isDraggingGuide()); }},
        {"a handle of the current editor: the editor tracks it, the selection stays",
         [](MouseFixture& f) {
             auto a = f.add(u"a"_s, Rect(40, 40, 100, 60));
             f.add(u"b"_s, Rect(20, 20, 40, 40));  // over the handle's corner, above a
             // Selecting a makes its editor the current one. The press at (40, 40) is on a's top
             // left corner and also inside b, which reaches from 20 to 60 both ways.
             f.select({a.get()});
             return f.at(f.sheet1.get(), Point(40, 40));
         },
         {u"a"_s}, false,
         [](MouseFixture& f) {
             // Shows that the press reached the editor; the selection alone would not tell a
             // tracked handle from an ignored press.
             EXPECT_TRUE(f.document._canvasEditor()->isTracking());
         }},
        {"focus mode sends every press to the editor",
         [](MouseFixture& f) {
             auto a = f.add(u"a"_s, Rect(40, 40, 100, 60));
             f.add(u"b"_s, Rect(180, 180, 60, 60));
             f.select({a.get()});
             // The press at (200, 200) lies inside b and far from a, which ends at (140, 100).
             // That a stays selected shows that b was never asked.
             f.document.setFocusMode(true);
             return f.at(f.sheet1.get(), Point(200, 200));
         },
         {u"a"_s}, false, nullptr},
        {"focus mode without an editor still takes the press",
         [](MouseFixture& f) {
             f.add(u"b"_s, Rect(180, 180, 60, 60));
             // With nothing selected there is no current editor. The press on b must neither
             // select it nor start a band.
             f.document.deselectAll();
             f.document.setFocusMode(true);
             return f.at(f.sheet1.get(), Point(200, 200));
         },
         {}, false, nullptr},
        {"a revealed handle outside its element selects that element",
         [](MouseFixture& f) {
             auto a = f.add(u"a"_s, Rect(40, 40, 60, 60));
             auto editor = std::make_shared<RevealingEditor>(a.get());
             // The origin is converted from sheet point (150, 150), while a ends at (100, 100).
             // The press at (155, 155) can therefore hit the handle but not the element.
             editor->handle = Rect(f.at(f.sheet1.get(), Point(150, 150)), Size(12, 12));
             a->setEditor(editor);
             editor->setView(f.view.get());
             f.document.deselectAll();
             // Set after the deselection, so that the revealing state is the last word when the
             // press comes.
             editor->setEditingState(Editor::kRevealing);
             return f.at(f.sheet1.get(), Point(155, 155));
         },
         {u"a"_s}, false, nullptr},
        {"the element under the point is selected and moved",
         [](MouseFixture& f) {
             f.add(u"a"_s, Rect(40, 40, 100, 60));
             // Clears whatever adding the element may have selected, so the selection seen later
             // is the work of the press.
             f.document.deselectAll();
             return f.at(f.sheet1.get(), Point(80, 70));
         },
         {u"a"_s}, false,
         [](MouseFixture& f) { EXPECT_TRUE(f.document._canvasEditor()->isTracking()); }},
        {"an element hanging over the next sheet is hit there",
         [](MouseFixture& f) {
             // The element ends at x 370 in the first sheet's points. The press is 10 points into
             // the second sheet, at 300 + gap + 10, so it hits the element as long as the gap
             // stays below 60 points.
             f.add(u"a"_s, Rect(250, 40, 120, 60));  // 70 points past its sheet's right edge
             f.document.deselectAll();
             const Point onSheet2 = f.at(f.sheet2.get(), Point(10, 70));
             // Makes sure the point really counts as the second sheet's; otherwise the case would
             // only repeat the one before.
             EXPECT_EQ(f.view->sheetAtPointInView(onSheet2), f.sheet2);
             return onSheet2;
         },
         {u"a"_s}, false, nullptr},
        {"empty canvas starts the band and clears the selection",
         [](MouseFixture& f) {
             auto a = f.add(u"a"_s, Rect(40, 40, 60, 60));
             // Something has to be selected first, or the clearing could not be seen. The press at
             // (250, 250) is well outside a.
             f.select({a.get()});
             return f.at(f.sheet1.get(), Point(250, 250));
         },
         {}, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case keeps selection, focus mode and guides from reaching the
        // next one.
        MouseFixture f;
        const Point point = c.setUp(f);
        f.press(point);
        // The small move gives a band an area of 4 by 4 points; right after the press its
        // rectangle would still be empty.
        f.drag(Point(point.x + 4, point.y + 4));
        EXPECT_EQ(f.selection(), c.selectedAfterPress);
        EXPECT_EQ(!IsEmptyRect(f.document.selectionRect()), c.bandShown);
        // Runs before the release, because tracking and guide dragging are states of the open
        // drag.
        if (c.check)
            c.check(f);
        f.release(Point(point.x + 4, point.y + 4));
        // Whoever took the press, the release has to end the drag session and leave no band
        // behind.
        EXPECT_FALSE(f.view->inDragSession());
        EXPECT_TRUE(IsEmptyRect(f.document.selectionRect()));
    }
}

// The spray is started on the first sheet and the press lands on the second. The recorded order
// shows that the old sheet is left before the new one is taken, and that the press is passed on
// last.
TEST(ComicDocumentMouse, WhileSprayingAPressOnAnotherSheetMovesTheSprayThereFirst)
{
    MouseFixture f;
    auto spray = std::make_shared<RecordingSprayCan>();
    f.document.setSprayCanLink(spray);
    // Lies under the first press at (50, 50). Had the press reached the canvas below, a would be
    // selected; the test expects an empty selection.
    f.add(u"a"_s, Rect(20, 20, 100, 100), f.sheet2.get());
    f.document.selectSheet(f.sheet1.get());
    f.document.setSpraying(true);
    // Drops what switching the spray on has recorded, so the list holds the calls of the click
    // alone.
    spray->calls.clear();
    f.click(f.at(f.sheet2.get(), Point(50, 50)));
    EXPECT_EQ(spray->calls, (QStringList{u"stop"_s, u"start"_s, u"press"_s}));
    EXPECT_EQ(spray->pressedSheet, f.sheet2.get());
    EXPECT_EQ(f.document.selectedSheet(), f.sheet2);
    EXPECT_TRUE(f.selection().isEmpty());
    // On the same sheet the spray simply begins.
    spray->calls.clear();
    f.click(f.at(f.sheet2.get(), Point(60, 60)));
    EXPECT_EQ(spray->calls, QStringList{u"press"_s});
    // The spray canvas shows over the selected sheet, only there.
    const QImage image = f.grab();
    // Sheet point (150, 150) is beyond a, which ends at (120, 120), so the pixel shows the spray
    // canvas or bare paper.
    const QPoint inside = f.viewportPoint(f.at(f.sheet2.get(), Point(150, 150)));
    const QPoint other = f.viewportPoint(f.at(f.sheet1.get(), Point(150, 150)));
    EXPECT_EQ(QColor(image.pixel(inside)), QColor(Qt::green));
    EXPECT_NE(QColor(image.pixel(other)), QColor(Qt::green));
    // Spraying ends here, while the test still holds the spray can; that local goes before the
    // fixture does.
    f.document.setSpraying(false);
}

// ---- The click table ----

TEST(ComicDocumentMouse, ClicksChangeTheSelectionByTheirKeys)
{
    // One row of the table: what is selected, what is clicked with which keys, and what is
    // selected then.
    struct Case
    {
        const char* name;
        QStringList before;
        const char* pressed;
        Qt::KeyboardModifiers keys;
        // In alphabetical order, as the result is sorted. Where copies are made only the length of
        // this list counts.
        QStringList after;
        // The scene starts with two elements, so 2 means no copy, 3 one copy and 4 a copy of each.
        // The check below also uses it to choose how the selection is compared.
        int elementsAfter;
    };
    const std::vector<Case> cases{
        {"unselected, no keys: only it", {u"b"_s}, "a", {}, {u"a"_s}, 2},
        {"unselected, Ctrl: added", {u"b"_s}, "a", Qt::ControlModifier, {u"a"_s, u"b"_s}, 2},
        {"unselected, Shift: added", {u"b"_s}, "a", Qt::ShiftModifier, {u"a"_s, u"b"_s}, 2},
        {"selected, no keys: kept", {u"a"_s, u"b"_s}, "a", {}, {u"a"_s, u"b"_s}, 2},
        {"selected, Ctrl: removed", {u"a"_s, u"b"_s}, "a", Qt::ControlModifier, {u"b"_s}, 2},
        {"the only selected, Ctrl: nothing left", {u"a"_s}, "a", Qt::ControlModifier, {}, 2},
        {"unselected, Alt: it alone, duplicated", {u"b"_s}, "a", Qt::AltModifier, {u"a"_s}, 3},
        {"unselected, Alt and Ctrl: added, both duplicated", {u"b"_s}, "a", Qt::AltModifier | Qt::ControlModifier,
         {u"a"_s, u"b"_s}, 4},
        {"selected, Alt and Shift: the whole selection duplicated", {u"a"_s, u"b"_s}, "a",
         Qt::AltModifier | Qt::ShiftModifier, {u"a"_s, u"b"_s}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MouseFixture f;
        // The click at (70, 70) is the centre of a; b begins at x 160 and is out of its reach.
        auto a = f.add(u"a"_s, Rect(40, 40, 60, 60));
        auto b = f.add(u"b"_s, Rect(160, 40, 60, 60));
        std::vector<Element*> before;
        for (const QString& name : c.before)
            before.push_back(name == u"a"_s ? a.get() : b.get());
        f.select(before);
        f.click(f.at(f.sheet1.get(), Point(70, 70)), c.keys);
        QStringList after = f.selection();
        // The order depends on which element joined the selection first, which is not the matter
        // here.
        after.sort();
        EXPECT_EQ(f.comic->countOfElements(), c.elementsAfter);
        if (c.elementsAfter == 2) {
            EXPECT_EQ(after, c.after);
        } else {
            // For Alt and Ctrl with b selected, a joins, both are copied, and the comic holds 4
            // elements with 2 selected. The number is compared and then both originals are ruled
            // out, which leaves the copies.
            EXPECT_EQ(after.size(), c.after.size());
            // The copies are the selection now; the originals are not.
            EXPECT_FALSE(f.document.elementIsSelected(a.get()));
            EXPECT_FALSE(f.document.elementIsSelected(b.get()));
        }
    }
}

// The copy is made and moved within one gesture, so one undo has to take back both, and the
// original must not move at any time.
TEST(ComicDocumentMouse, AnAltDragMovesTheCopyAndUndoesInOneStep)
{
    MouseFixture f;
    auto a = f.add(u"a"_s, Rect(40, 40, 60, 60));
    f.document.deselectAll();
    // With an empty undo stack at the start, a stack that is empty again after one undo proves
    // that the gesture was a single step.
    f.document.undoManager()->removeAllActions();
    const Point start = f.at(f.sheet1.get(), Point(70, 70));
    f.press(start, Qt::AltModifier);
    // The moves go to 10, 20 and 30 points from the start, each measured from the press. The copy
    // ends at x 40 + 30 = 70, not at the 100 that adding the steps up would give.
    for (int step = 1; step <= 3; ++step)
        f.drag(Point(start.x + 10 * step, start.y), Qt::AltModifier);
    f.release(Point(start.x + 30, start.y), Qt::AltModifier);
    QCoreApplication::processEvents();

    ASSERT_EQ(f.comic->countOfElements(), 2);
    EXPECT_EQ(a->frame(), Rect(40, 40, 60, 60));
    // The copy was entered after the original, so it is the last element of the comic.
    const std::shared_ptr<Element> copy = f.comic->elements().back();
    EXPECT_NE(copy, a);
    EXPECT_EQ(copy->frame(), Rect(70, 40, 60, 60));
    EXPECT_EQ(copy->context(), f.sheet1.get());
    EXPECT_TRUE(f.document.elementIsSelected(copy.get()));

    f.document.undoManager()->undo();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.comic->countOfElements(), 1);
    // The sheet keeps its own list, so the copy has to leave it as well as the comic's.
    EXPECT_EQ(f.sheet1->countOfElements(), 1);
    EXPECT_EQ(a->frame(), Rect(40, 40, 60, 60));
    EXPECT_FALSE(f.document.undoManager()->canUndo());
}

// ---- The rubber band ----

TEST(ComicDocumentMouse, TheBandCatchesTopLevelElementsOfBothSheetsNeverThoseInPanels)
{
    MouseFixture f;
    f.add(u"a"_s, Rect(40, 40, 60, 60));
    // A locked element is caught like the others.
    auto locked = f.add(u"locked"_s, Rect(120, 40, 40, 40));
    locked->setLocked(true);
    auto panel = f.addPanel(u"p"_s, Rect(40, 150, 200, 120));
    // Its panel lies inside the band, yet the band takes the panel and not what the panel
    // contains.
    f.add(u"inPanel"_s, Rect(20, 20, 40, 40), panel.get());
    f.add(u"b"_s, Rect(30, 30, 50, 50), f.sheet2.get());
    // Starts at x 250 on the second sheet, where the band ends at x 100; it is the element that
    // must be missed.
    f.add(u"far"_s, Rect(250, 250, 40, 40), f.sheet2.get());
    f.document.deselectAll();

    const Point from = f.at(f.sheet1.get(), Point(10, 10));
    const Point to = f.at(f.sheet2.get(), Point(100, 290));
    f.press(from);
    // A first step halfway across and down to the full height, so the second step has to widen a
    // band that has already caught something.
    f.drag(Point((from.x + to.x) / 2, to.y));
    f.drag(to);
    QStringList caught = f.selection();
    caught.sort();
    EXPECT_EQ(caught, (QStringList{u"a"_s, u"b"_s, u"locked"_s, u"p"_s}));
    // The state for several elements is reached during the drag and not only at the release.
    EXPECT_TRUE(f.document.editorIsMultiEditor());
    f.release(to);
    caught = f.selection();
    caught.sort();
    EXPECT_EQ(caught, (QStringList{u"a"_s, u"b"_s, u"locked"_s, u"p"_s}));
}

// x lies outside the band throughout and y inside it, so x can stay selected only through Shift.
TEST(ComicDocumentMouse, ShiftKeepsTheInitialSelectionUntilReleasedMidDrag)
{
    MouseFixture f;
    auto x = f.add(u"x"_s, Rect(200, 200, 50, 50));
    f.add(u"y"_s, Rect(40, 40, 50, 50));
    f.select({x.get()});
    const Point from = f.at(f.sheet1.get(), Point(10, 10));
    f.press(from, Qt::ShiftModifier);
    // The first step has an empty band: with Shift the selection stays.
    EXPECT_EQ(f.selection(), QStringList{u"x"_s});
    f.drag(f.at(f.sheet1.get(), Point(100, 100)), Qt::ShiftModifier);
    QStringList both = f.selection();
    both.sort();
    EXPECT_EQ(both, (QStringList{u"x"_s, u"y"_s}));
    // Shift let go: what of the initial selection lies outside the band goes.
    f.drag(f.at(f.sheet1.get(), Point(110, 110)));
    // The band still ends at 110 and x begins at 200, just as in the step before. Only the missing
    // Shift explains that x has gone.
    EXPECT_EQ(f.selection(), QStringList{u"y"_s});
    f.release(f.at(f.sheet1.get(), Point(110, 110)));
    // The remembered selection belongs to one drag; left over, it would be mixed into the next
    // one.
    EXPECT_TRUE(f.document.initialSelection().empty());

    // Without Shift a press on empty canvas clears the selection at once.
    f.press(f.at(f.sheet1.get(), Point(280, 20)));
    EXPECT_TRUE(f.selection().isEmpty());
    f.release(f.at(f.sheet1.get(), Point(280, 20)));
}

// Compares pictures taken before, during and after a drag at the same pixels, so no fixed colour
// of paper or canvas has to be known.
TEST(ComicDocumentMouse, TheBandIsDrawnGreyWithAWhiteOutlineAndGoesAtTheRelease)
{
    MouseFixture f;
    const QImage before = f.grab();
    const Point from = f.at(f.sheet1.get(), Point(40, 40));
    const Point to = f.at(f.sheet1.get(), Point(200, 160));
    f.press(from);
    f.drag(to);
    const QImage during = f.grab();
    const QPoint inside = f.viewportPoint(f.at(f.sheet1.get(), Point(120, 100)));
    const QPoint outside = f.viewportPoint(f.at(f.sheet1.get(), Point(250, 250)));
    // White paper under a quarter of mid grey.
    const QColor paper = before.pixelColor(inside);
    const QColor shaded = during.pixelColor(inside);
    // For white paper this gives 255 × 0.75 + 128 × 0.25 = 223.25. The tolerance of 6 leaves room
    // for rounding when the colours are blended.
    EXPECT_NEAR(shaded.red(), paper.red() * 0.75 + 128 * 0.25, 6);
    EXPECT_NEAR(shaded.green(), paper.green() * 0.75 + 128 * 0.25, 6);
    EXPECT_EQ(during.pixelColor(outside), before.pixelColor(outside));
    // The outline is white over the dark canvas around the sheet.
    const Point edgeOutside = f.at(f.sheet1.get(), Point(-20, 100));
    // The band now reaches from (40, 40) back to (-20, 100), so its left edge leaves the sheet and
    // the point under the mouse is its lower left corner.
    f.drag(edgeOutside);
    const QImage across = f.grab();
    const QPoint leftEdge = f.viewportPoint(edgeOutside);
    const QColor background = before.pixelColor(leftEdge);
    int brightest = 0;
    // The outline may fall on the pixel beside the rounded point, so the brightest of three
    // neighbours is taken.
    for (int dx = -1; dx <= 1; ++dx)
        brightest = std::max(brightest, across.pixelColor(leftEdge + QPoint(dx, 0)).lightness());
    EXPECT_GT(brightest, background.lightness() + 40);
    f.release(edgeOutside);
    const QImage after = f.grab();
    EXPECT_EQ(after.pixelColor(inside), before.pixelColor(inside));
}

// ---- Keys ----

TEST(ComicDocumentMouse, ForwardDeleteDeletesAndOtherKeysPass)
{
    MouseFixture f;
    auto a = f.add(u"a"_s, Rect(40, 40, 60, 60));
    f.select({a.get()});
    // The undo at the end must find the deletion and not the adding of the element.
    f.document.undoManager()->removeAllActions();
    struct KeyCase
    {
        int key;
        QString text;
    };
    // These keys must leave the selected element alone, Backspace among them.
    for (const KeyCase& k : {KeyCase{Qt::Key_Backspace, u"\b"_s}, KeyCase{Qt::Key_A, u"a"_s},
                             KeyCase{Qt::Key_Return, u"\r"_s}}) {
        f.key(k.key, k.text);
        EXPECT_EQ(f.comic->countOfElements(), 1) << k.key;
    }
    // Sent without text, so the key code alone has to bring about the deletion.
    f.key(Qt::Key_Delete);
    EXPECT_EQ(f.comic->countOfElements(), 0);
    EXPECT_TRUE(f.selection().isEmpty());
    // One key press, one step.
    f.document.undoManager()->undo();
    EXPECT_EQ(f.comic->countOfElements(), 1);
}

// Gives the document finished canvas events, without a Qt key event. This reaches function keys
// that the `key` helper is not used for.
TEST(ComicDocumentMouse, TheFunctionKeysOfDeletingAreTheOnlyOnesTaken)
{
    MouseFixture f;
    CanvasEvent event;
    event.type = CanvasEvent::Type::KeyDown;
    for (char16_t code : {CanvasEvent::DeleteFunctionKey, CanvasEvent::DeleteLineFunctionKey,
                          CanvasEvent::DeleteCharFunctionKey}) {
        // Each round deletes its element, so the next one needs a new one and the count goes from
        // 1 back to 0 every time.
        auto a = f.add(u"a"_s, Rect(40, 40, 60, 60));
        f.select({a.get()});
        event.characters = QString(QChar(code));
        EXPECT_TRUE(f.document.processKeyDownInView(f.view.get(), event));
        EXPECT_EQ(f.comic->countOfElements(), 0);
    }
    event.characters = QString(QChar(CanvasEvent::DeleteCharacter));
    EXPECT_FALSE(f.document.processKeyDownInView(f.view.get(), event));
}

TEST(ComicDocumentMouse, TheEditorOfSeveralElementsIsDrawnOverTheElements)
{
    MouseFixture f;
    // The maker is shared by all documents, not owned by this one, which is why the test takes it
    // away again at its end.
    ComicDocument::registerMultiEditor();
    auto a = f.add(u"a"_s, Rect(40, 40, 60, 60));
    auto b = f.add(u"b"_s, Rect(160, 40, 60, 60));
    f.document.deselectAll();
    // Taken with nothing selected, so the later differences come from the handles and not from the
    // elements.
    const QImage none = f.grab();
    // A band over both: the editor of the two draws its handles around them.
    const Point from = f.at(f.sheet1.get(), Point(20, 20));
    const Point to = f.at(f.sheet1.get(), Point(240, 120));
    f.press(from);
    f.drag(to);
    f.release(to);
    ASSERT_TRUE(f.document.editorIsMultiEditor());
    const QImage both = f.grab();
    // The top left corner of a is also that of the box around both elements, so the multi-editor
    // has a handle there.
    const QPoint corner = f.viewportPoint(f.at(f.sheet1.get(), Point(40, 40)));
    int changed = 0;
    for (int dy = -6; dy <= 6; ++dy)
        for (int dx = -6; dx <= 6; ++dx)
            changed += none.pixel(corner + QPoint(dx, dy)) != both.pixel(corner + QPoint(dx, dy)) ? 1 : 0;
    EXPECT_GT(changed, 10);
    // Each element's own editor stays idle: the handles are the multi-editor's.
    EXPECT_EQ(a->editor()->editingState(), Editor::kIdle);
    EXPECT_EQ(b->editor()->editingState(), Editor::kIdle);
    // The selection is dropped while the maker is still in place; only then is the maker replaced
    // by an empty one.
    f.document.deselectAll();
    ComicDocument::setMultiEditorMaker({});
}
