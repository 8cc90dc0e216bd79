// The resource palette from the canvas of a shown comic window: the outline well of a panel's
// reshape toolbar opens it beside the panel, a click on an outline gives the panel that outline
// as one undo step, and a double click closes it.
#include "Palettes/ResourcePalette.h"

#include "Documents/WindowUserSupport.h"
#include "Canvas/ReshapeAsstEditor.h"
#include "Kit/DWResourceWell.h"
#include "Kit/DWTitlelessKeyWindow.h"
#include "Styles/ResourcesManager.h"

#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// Installs the palette once the base fixture has its window, and takes it down in the reverse
// order: the palette is closed while the document and the panel it may be bound to still exist.
class ResourcePaletteWindowFixture : public ShownWindowFixture
{
protected:
    void SetUp() override
    {
        ShownWindowFixture::SetUp();
        ResourcePalette::install();
    }
    void TearDown() override
    {
        if (ResourcePalette* palette = ResourcePalette::existingResourcePalette())
            palette->done();
        DWResourceWell::setPaletteOpener(nullptr);
        ComicDocument::setDefaultCarrouselLink(nullptr);
        ShownWindowFixture::TearDown();
    }
};

// Goes the whole way by mouse: select the panel, open its reshape toolbar through the handle, then
// click the well in it. Each assertion guards the next step, which would otherwise use a null
// pointer or click in the wrong place.
TEST_F(ResourcePaletteWindowFixture, ThePanelsOutlineWellOpensThePaletteAndTakesTheChoice)
{
    Sheet* page = sheet();
    const Rect frame = page->frame();
    auto panel = addPanel(page, Rect(frame.origin.x + 80, frame.origin.y + 80, 240, 200));
    click(onCanvas(*panel));
    ASSERT_EQ(selected(), panel.get());
    auto* editor = dynamic_cast<ElementEditor*>(panel->editor().get());
    ASSERT_NE(editor, nullptr);
    const auto handle = editor->handles().find(ElementEditor::kReshapeHandle);
    ASSERT_NE(handle, editor->handles().end());
    // The handle's centre is in the editor's coordinates, so it is converted out of the editor and
    // then to the viewport, where clicks are given in whole pixels.
    const Point button = canvas().convertPointToViewport(editor->convertPointFromEditor(editor->_centerOfHandle(handle->second.get())));
    click(QPoint(int(std::lround(button.x)), int(std::lround(button.y))));
    ASSERT_TRUE(editor->reshapeAssistant()->toolbarVisible());
    auto* well = editor->reshapeAssistant()->toolbarView()->findChild<QToolButton*>(u"well"_s);
    ASSERT_NE(well, nullptr);
    QTest::mouseClick(well, Qt::LeftButton);
    settle();

    ResourcePalette* palette = ResourcePalette::existingResourcePalette();
    ASSERT_NE(palette, nullptr);
    ASSERT_TRUE(palette->window()->isVisible());
    EXPECT_EQ(palette->boundTarget(), panel.get());
    EXPECT_EQ(palette->resourcesType(), panel->shapeType());
    // Beside the panel, on the canvas's screen.
    const QRect panelOnScreen(canvas().viewport()->mapToGlobal(onCanvas(*panel)), QSize(1, 1));
    // The Manhattan length adds both distances: a palette centred 300 to the right and 200 below
    // gives 500 and passes.
    EXPECT_LT((palette->window()->geometry().center() - panelOnScreen.center()).manhattanLength(), 700);

    const QString key = panel->shapePropertyName();
    const QString before = panel->valueForKey(key).toString();
    const ResourceRecordList& shown = palette->filteredResourceExemplars();
    ASSERT_GE(shown.size(), 2u);
    // Picks a row that differs from the panel's present outline, because choosing the same one
    // could not show a change. This is why at least two records are required above.
    const int row = shown[0]->uuid() == before ? 1 : 0;
    DWSelectableCollectionView* grid = palette->collectionView();
    // Adding the panel may already have made undo steps, so only the difference is checked.
    const int steps = document->undoManager()->undoCount();
    const QPoint item = grid->visualRect(grid->model()->index(row, 0)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, item);
    settle();
    EXPECT_EQ(panel->valueForKey(key).toString(), shown[size_t(row)]->uuid());
    EXPECT_EQ(document->undoManager()->undoCount(), steps + 1);
    EXPECT_TRUE(palette->window()->isVisible());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, item);
    settle();
    EXPECT_FALSE(palette->window()->isVisible());
    // One undo restores the old outline even after the double click, so the double click left no
    // step of its own on top.
    document->undoManager()->undo();
    EXPECT_EQ(panel->valueForKey(key).toString(), before);
}

}
