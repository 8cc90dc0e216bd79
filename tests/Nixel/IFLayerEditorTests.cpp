// The layer editor: which element or tool a press reaches through the canvas, the selection's
// rules, Delete, panel settings reaching the selected element, the panel swap with its fade,
// the press's cursor however the drag ends, and the editors' areas on the canvas.
#include "NixelEditorFixture.h"

#include "Platform/Geometry/DWGeometry.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLayout>

#include <gtest/gtest.h>

TEST(IFLayerEditor, APressSelectsTheElementUnderItAndSwitchesToItsTool)
{
    EditorDocument d;
    auto mine = d.addFrame(Rect(20, 20, 60, 40));
    auto theirs = d.addFrame(Rect(200, 150, 60, 40), d.otherTool);
    d.editor()->setSelectedElement(mine.get());
    ASSERT_EQ(d.editor()->selectedTool(), d.tool);

    d.drag(Point(230, 170), Point(240, 175));
    EXPECT_EQ(d.editor()->selectedElement(), theirs.get());
    EXPECT_EQ(d.editor()->selectedTool(), d.otherTool);
    EXPECT_TRUE(theirs->isSelected());
    EXPECT_FALSE(mine->isSelected());
    // The press went on to the element's editor: it moved.
    EXPECT_NEAR(MinX(theirs->bounds()), 210, 1.5);
    EXPECT_TRUE(d.otherTool->recorder()->events.isEmpty());

    // Outside every element the press goes to the selected tool's editor, as do its drags
    // while no element is selected.
    d.editor()->setSelectedElement(nullptr);
    d.editor()->setSelectedTool(d.tool);
    d.drag(Point(350, 30), Point(360, 40), {}, 2);
    EXPECT_EQ(d.tool->recorder()->events, QStringList({"down", "dragged", "dragged", "up"}));
    EXPECT_EQ(d.editor()->selectedElement(), nullptr);
}

TEST(IFLayerEditor, ALayerToolTakesPressesOverElements)
{
    EditorDocument d;
    auto frame = d.addFrame(Rect(20, 20, 60, 40));
    d.tool->layerTool = true;
    d.editor()->setSelectedElement(nullptr);
    d.editor()->setSelectedTool(d.tool);
    const Rect before = frame->bounds();
    d.press(Point(50, 40));
    d.release(Point(50, 40));
    EXPECT_EQ(d.tool->recorder()->events, QStringList({"down", "up"}));
    EXPECT_EQ(frame->bounds(), before);
    EXPECT_EQ(d.editor()->selectedElement(), nullptr);
}

TEST(IFLayerEditor, OverlappingElementsFavourTheSelectedOne)
{
    EditorDocument d;
    auto first = d.addFrame(Rect(20, 20, 100, 80));
    auto second = d.addFrame(Rect(60, 50, 100, 80));
    // The layer's order finds the first; the selected one comes before it.
    EXPECT_EQ(d.editor()->_findEditableElementAtPoint(Point(90, 70)), second.get());
    d.editor()->setSelectedElement(nullptr);
    EXPECT_EQ(d.editor()->_findEditableElementAtPoint(Point(90, 70)), first.get());
    d.editor()->setSelectedElement(second.get());
    d.drag(Point(90, 70), Point(100, 70));
    EXPECT_NEAR(MinX(second->bounds()), 70, 1.5);
    EXPECT_EQ(MinX(first->bounds()), 20);
    EXPECT_EQ(d.editor()->_findEditableElementAtPoint(Point(390, 290)), nullptr);
}

TEST(IFLayerEditor, ToolsThatMakeTheirElementWhenChosen)
{
    EditorDocument d;
    d.tool->setShouldCreateElementWhenSelected(true);
    d.editor()->setSelectedTool(d.tool);
    ASSERT_EQ(d.tool->created, 1);
    IFElement* made = d.editor()->selectedElement();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->tool(), d.tool);

    // Chosen again after another tool: the same element, none added.
    d.editor()->setSelectedTool(d.otherTool);
    EXPECT_EQ(d.editor()->selectedElement(), nullptr);
    d.editor()->setSelectedTool(d.tool);
    EXPECT_EQ(d.tool->created, 1);
    EXPECT_EQ(d.editor()->selectedElement(), made);
    EXPECT_EQ(d.layer->countOfElements(), 1);

    // Selecting nothing leaves no such tool chosen.
    d.editor()->setSelectedElement(nullptr);
    EXPECT_EQ(d.editor()->selectedTool(), nullptr);
    // A tool that makes nothing leaves nothing selected.
    d.otherTool->setShouldCreateElementWhenSelected(true);
    auto empty = std::make_shared<IFTool>(QStringLiteral("empty"), d.layer);
    empty->setShouldCreateElementWhenSelected(true);
    d.layer->addTool(empty);
    d.editor()->setSelectedTool(empty.get());
    EXPECT_EQ(d.editor()->selectedElement(), nullptr);
}

TEST(IFLayerEditor, DeleteRemovesTheSelectedElementAsOneStep)
{
    struct Case
    {
        const char* what;
        Qt::Key key;
        bool selected;
    };
    const Case cases[] = {
        {"Delete", Qt::Key_Delete, true},
        {"Backspace", Qt::Key_Backspace, true},
        {"Delete with nothing selected", Qt::Key_Delete, false},
    };
    for (const Case& c : cases) {
        EditorDocument d;
        auto frame = d.addFrame(Rect(20, 20, 60, 40));
        if (!c.selected)
            d.editor()->setSelectedElement(nullptr);
        d.document.undoManager()->removeAllActions();
        QTest::keyClick(d.view, c.key);
        EXPECT_EQ(d.layer->countOfElements(), c.selected ? 0 : 1) << c.what;
        EXPECT_EQ(d.document.undoManager()->canUndo(), c.selected) << c.what;
        if (!c.selected)
            continue;
        EXPECT_EQ(d.editor()->selectedElement(), nullptr) << c.what;
        d.document.undoManager()->undo();
        EXPECT_EQ(d.layer->countOfElements(), 1) << c.what;
        EXPECT_FALSE(d.document.undoManager()->canUndo()) << c.what;
    }
}

TEST(IFLayerEditor, APanelSettingReachesTheSelectedElementOrOnlyTheTool)
{
    EditorDocument d;
    auto frame = d.addFrame(Rect(20, 20, 60, 40));
    frame->strength = 0.25f;
    d.editor()->setSelectedElement(nullptr);
    d.editor()->setSelectedElement(frame.get());
    // Selecting takes the element's settings into the panel.
    EXPECT_FLOAT_EQ(d.tool->strength, 0.25f);

    d.tool->setValueForKey(0.75f, QStringLiteral("strength"));
    EXPECT_FLOAT_EQ(frame->strength, 0.75f);

    d.editor()->setSelectedElement(nullptr);
    d.tool->setValueForKey(0.5f, QStringLiteral("strength"));
    EXPECT_FLOAT_EQ(d.tool->strength, 0.5f);
    EXPECT_FLOAT_EQ(frame->strength, 0.75f);

    // Another tool's settings reach nothing.
    d.editor()->setSelectedElement(frame.get());
    d.otherTool->setValueForKey(0.1f, QStringLiteral("strength"));
    EXPECT_FLOAT_EQ(frame->strength, 0.75f);
    EXPECT_EQ(d.otherTool->observerCount(QStringLiteral("strength")), 0);

    // Cleaned once: nothing of the tool or the layer observed any more.
    d.editor()->clean();
    d.editor()->clean();
    EXPECT_EQ(d.tool->observerCount(QStringLiteral("strength")), 0);
    d.tool->setValueForKey(0.2f, QStringLiteral("strength"));
    EXPECT_FLOAT_EQ(frame->strength, 0.75f);
}

TEST(IFLayerEditor, TheToolsPanelSwapsInWithAFade)
{
    EditorDocument d;
    IFToolEditor::registerPanel(QStringLiteral("frames"), [](IFToolEditor&) { return new QLabel(QStringLiteral("frames")); });
    QWidget* area = d.document.toolsView();
    ASSERT_NE(area, nullptr);
    d.editor()->setSelectedTool(d.otherTool);
    d.editor()->setSelectedTool(d.tool);
    const QList<QLabel*> shown = area->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(shown.size(), 1);
    QLabel* panel = shown.front();
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(panel->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_LT(effect->opacity(), 0.5);
    // Faded in, the panel draws without the effect.
    QTRY_VERIFY_WITH_TIMEOUT(panel->graphicsEffect() == nullptr, IFLayerEditor::kPanelFadeDuration * 10);
    EXPECT_TRUE(panel->isVisible());

    // A tool without a panel empties the area; the panel stays its tool editor's.
    d.editor()->setSelectedTool(d.otherTool);
    EXPECT_TRUE(area->findChildren<QLabel*>(Qt::FindDirectChildrenOnly).isEmpty());
    EXPECT_EQ(d.tool->editor()->view(), panel);
}

TEST(IFLayerEditor, ThePressCursorIsGivenBackOnceHoweverTheDragEnds)
{
    struct Case
    {
        const char* what;
        bool onElement;
        std::function<void(EditorDocument&)> end;
    };
    const Case cases[] = {
        {"released on the element", true, [](EditorDocument& d) { d.release(Point(60, 45)); }},
        {"released through the tool", false, [](EditorDocument& d) { d.release(Point(300, 45)); }},
        {"broken off by Escape", true, [](EditorDocument& d) { QTest::keyClick(d.view, Qt::Key_Escape); }},
        {"broken off by the grab's loss", true, [](EditorDocument& d) { d.view->cancelDrag(); }},
    };
    for (const Case& c : cases) {
        EditorDocument d;
        auto frame = d.addFrame(Rect(20, 20, 60, 40));
        d.document.undoManager()->removeAllActions();
        const Point start = c.onElement ? Point(50, 40) : Point(300, 40);
        d.press(start);
        EXPECT_EQ(d.view->pushedCursorCount(), 1) << c.what;
        EXPECT_EQ(d.view->cursorForPoint(start).shape(), Qt::CrossCursor) << c.what;
        d.move(Point(start.x + 10, start.y + 5));
        c.end(d);
        EXPECT_EQ(d.view->pushedCursorCount(), 0) << c.what;
        EXPECT_FALSE(d.editor()->isShowingPressCursor()) << c.what;
        EXPECT_EQ(frame->editor()->currentHandle(), -1) << c.what;
        if (!c.onElement)
            continue;
        // Where the last move put it, undone as one step.
        EXPECT_NEAR(MinX(frame->bounds()), 30, 1.5) << c.what;
        d.document.undoManager()->undo();
        EXPECT_EQ(frame->bounds(), Rect(20, 20, 60, 40)) << c.what;
        EXPECT_FALSE(d.document.undoManager()->canUndo()) << c.what;
    }
}

TEST(IFLayerEditor, EditorAreasOnTheCanvasAreShiftedByThePicturesCorner)
{
    EditorDocument d;
    // The picture's corner at (10, 20) of image space: the canvas has it at its origin.
    QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::gray);
    d.document.setInputImage(FilterImage::imageWithQImage(image).imageByTranslating(10, 20));
    auto frame = d.addFrame(Rect(110, 120, 60, 40));
    IFEditor* editor = frame->editor().get();
    const auto areaOf = [&](int identifier) {
        for (const TrackingArea& area : d.view->trackingAreas())
            if (area.identifier == identifier)
                return area.rect;
        return ZeroRect;
    };
    EXPECT_EQ(areaOf(editor->trackingArea()), OffsetRect(editor->bounds(), -10, -20));
    // Hover at canvas points is tested in image points.
    d.hover(Point(130, 120));
    EXPECT_TRUE(editor->isEntered());
    d.hover(Point(20, 10));
    EXPECT_FALSE(editor->isEntered());

    // Elements of a layer the canvas does not show have no area on it until it is shown.
    IFLayer* skins = d.document.layers()[3].get();
    auto skinsTool = std::make_shared<FrameTool>(QStringLiteral("skins"), skins);
    skins->addTool(skinsTool);
    auto hidden = std::make_shared<FrameElement>(skinsTool.get(), Rect(30, 30, 20, 20));
    skins->addElement(hidden);
    EXPECT_EQ(hidden->editor()->trackingArea(), 0);
    d.document.setSelectedLayer(skins);
    EXPECT_NE(hidden->editor()->trackingArea(), 0);
}
