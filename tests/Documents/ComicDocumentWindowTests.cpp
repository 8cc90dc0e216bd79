/*
 * Drives a canvas view and a page strip from a real document and checks that selection, editors
 * and sheet order stay in step. The fixture registers an editor factory, builds a comic with one
 * 300 by 300 sheet and hands comic, view and strip to the document; its destructor takes the comic
 * off again before the objects go. One test compares grabbed pictures of the canvas as an element
 * is selected, deselected and deleted. The other changes the comic's sheets and reads the result
 * back through the document's sheet list.
 */
#include "Canvas/ComicView.h"
#include "Canvas/Editor.h"
#include "Canvas/Overview.h"
#include "Documents/ComicDocument.h"
#include "Documents/DocumentCanvasSupport.h"
#include "Documents/ObjectListModel.h"
#include "Model/Comic.h"
#include "Model/Element.h"
#include "Model/ModelTestSupport.h"
#include "Model/Sheet.h"
#include "Styles/StyleDef.h"
#include "Styles/Stylesheet.h"

#include <QCoreApplication>
#include <QImage>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A pixel counts once when its red, green or blue differs by more than the tolerance; alpha is
// ignored. With the default, 100 against 108 is equal and 100 against 109 differs. Pictures of
// unequal size count as different throughout, giving the area of the first.
int differingPixels(const QImage& a, const QImage& b, int tolerance = 8)
{
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    if (x.size() != y.size())
        return x.width() * x.height();
    int count = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int column = 0; column < x.width(); ++column) {
            const QRgb p = x.pixel(column, row);
            const QRgb q = y.pixel(column, row);
            if (std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance
                || std::abs(qBlue(p) - qBlue(q)) > tolerance)
                ++count;
        }
    return count;
}

// A comic window's canvas and page strip driven by a real document.
struct WindowFixture
{
    WindowFixture()
    {
        // The factory is registered for the whole process under the name of the element class, so
        // the destructor has to unregister it or later tests would get these editors too.
        EditorServices::registerFactory(u"Element"_s, [](Element* element) -> std::shared_ptr<EditorServices> {
            return std::make_shared<Editor>(element);
        });
        comic = makeModelObject<Comic>();
        shared = comic->stylesheet()->styleWithName(StyleNameDefault, u"Element"_s);
        auto style = comic->stylesheet()->styleWithName(StyleNameDefault, u"Sheet"_s);
        sheet = makeModelObject<Sheet>(comic.get(), Rect(0, 0, 300, 300), style);
        comic->insertSheet(sheet, 0);
        view = std::make_unique<ComicView>(nullptr, 72);
        // Without scroll bars and frame, the grabbed pictures hold the canvas alone, and no
        // appearing bar can add differing pixels.
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setFrameShape(QFrame::NoFrame);
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->resize(400, 380);
        view->show();
        strip = std::make_unique<Overview>();
        strip->setAttribute(Qt::WA_DontShowOnScreen);
        strip->resize(200, 100);
        showComicOnCanvas(document, comic, *view, strip.get());
    }
    ~WindowFixture()
    {
        // The comic is taken off while view and strip still exist; the events queued by that are
        // then delivered before the members are destroyed.
        takeComicOffCanvas(document, *comic, /*hadStrip=*/true);
        EditorServices::unregisterFactory(u"Element"_s);
        QCoreApplication::processEvents();
    }
    // The element goes to the sheet and to the comic separately, so a test that removes it has to
    // delete it from both. It is marked initialized before either sees it.
    std::shared_ptr<Element> add(const Rect& frame)
    {
        auto element = makeModelObject<Element>(frame, sheet.get(), shared);
        element->setInitialized(true);
        sheet->addElement(element);
        comic->addElement(element);
        return element;
    }
    QImage grab() { return grabCanvas(*view); }

    // Members are destroyed from the last to the first, so strip and view go before the document
    // they were connected to.
    std::shared_ptr<Comic> comic;
    std::shared_ptr<StyleDef> shared;
    std::shared_ptr<Sheet> sheet;
    ComicDocument document;
    std::unique_ptr<ComicView> view;
    std::unique_ptr<Overview> strip;
};

}

TEST(ComicDocumentWindow, TheCanvasShowsTheEditorOfTheSelectionAndDropsItWhenCleared)
{
    WindowFixture f;
    EXPECT_TRUE(f.document.sgl());
    EXPECT_TRUE(f.document.grid());
    EXPECT_EQ(f.view->sgl(), f.document.sgl());
    auto a = f.add(Rect(60, 60, 80, 60));
    // An added element becomes the selection; its own editor edits it.
    auto editor = std::dynamic_pointer_cast<Editor>(a->editor());
    ASSERT_TRUE(editor);
    EXPECT_EQ(f.document.editor(), a->editor());
    EXPECT_EQ(editor->editingState(), Editor::kEditing);
    const QImage selected = f.grab();

    f.document.deselectAll();
    EXPECT_EQ(editor->editingState(), Editor::kIdle);
    const QImage cleared = f.grab();
    EXPECT_GT(differingPixels(selected, cleared), 20);

    // Selecting again shows the same picture.
    f.document._changeFromState(0, 1, a.get());
    EXPECT_LE(differingPixels(selected, f.grab()), 4);

    // Removing the element drops its editor from the canvas and the selection.
    f.comic->deleteElement(a.get());
    f.sheet->deleteElement(a.get());
    EXPECT_EQ(f.document.selectedElementCount(), 0u);
    EXPECT_FALSE(f.document.editor());
    // The test's own shared pointer keeps the editor alive after the removal, so its state can
    // still be read here.
    EXPECT_EQ(editor->editingState(), Editor::kIdle);
}

TEST(ComicDocumentWindow, ThePageStripFollowsTheSheets)
{
    WindowFixture f;
    EXPECT_EQ(f.document.countOfSheets(), 1);
    auto style = f.comic->stylesheet()->styleWithName(StyleNameDefault, u"Sheet"_s);
    auto second = makeModelObject<Sheet>(f.comic.get(), Rect(0, 0, 300, 300), style);
    f.comic->insertSheet(second, 1);
    EXPECT_EQ(f.document.sheetsList()->rowCount(), 2);
    f.document.selectSheet(second.get());
    EXPECT_EQ(f.document.selectedSheet(), second);
    EXPECT_TRUE(f.document.dragReorderAllowed());
    f.document.setSpraying(true);
    EXPECT_FALSE(f.document.dragReorderAllowed());
    f.document.setSpraying(false);
    // The second sheet moves from index 1 to 0; the comic and the list must both report it there.
    f.document.moveSheetAtIndex(1, 0);
    EXPECT_EQ(f.comic->indexOfSheet(second.get()), 0);
    EXPECT_EQ(f.document.sheetsList()->objectAt(0), second.get());
    EXPECT_EQ(f.document.pages().size(), 2u);
}
