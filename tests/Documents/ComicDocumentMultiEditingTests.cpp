// The document's multi-editor: made by the registered maker for a selection of several, it
// follows the selection through the document's change notice, hears of locks, carries out the
// align commands and is dropped when the selection leaves that state.
#include "Canvas/ComicView.h"
#include "Canvas/ElementEditor.h"
#include "Canvas/MultiEditor.h"
#include "Documents/ComicDocument.h"
#include "Documents/DocumentCanvasSupport.h"
#include "Model/Comic.h"
#include "Model/Element.h"
#include "Model/ModelTestSupport.h"
#include "Model/Sheet.h"
#include "Styles/StyleDef.h"
#include "Styles/Stylesheet.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// One sheet of 400 by 300 with a document that can make multi-editors. The maker is registered
// before anything is selected, since a selection of several depends on it.
struct MultiDocumentFixture
{
    MultiDocumentFixture()
    {
        ElementEditor::registerEditors();
        ComicDocument::registerMultiEditor();
        comic = makeModelObject<Comic>();
        shared = comic->stylesheet()->styleWithName(StyleNameDefault, u"Element"_s);
        auto style = comic->stylesheet()->styleWithName(StyleNameDefault, u"Sheet"_s);
        sheet = makeModelObject<Sheet>(comic.get(), Rect(0, 0, 400, 300), style);
        comic->insertSheet(sheet, 0);
        view = std::make_unique<ComicView>(nullptr, 72);
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->resize(500, 400);
        view->show();
        showComicOnCanvas(document, comic, *view);
    }
    // The comic leaves the canvas first, while the editors are still in use; only then are the
    // maker and the factories taken back, so the next test starts without them.
    ~MultiDocumentFixture()
    {
        takeComicOffCanvas(document, *comic);
        ComicDocument::setMultiEditorMaker({});
        EditorServices::unregisterFactory(u"Element"_s);
        EditorServices::unregisterFactory(u"GroupElement"_s);
        QCoreApplication::processEvents();
    }
    std::shared_ptr<Element> add(const Rect& frame)
    {
        auto element = makeModelObject<Element>(frame, sheet.get(), shared);
        element->setInitialized(true);
        sheet->addElement(element);
        comic->addElement(element);
        return element;
    }
    // Adds the elements one by one through the document's state change, so a multi-editor comes up
    // when the selection grows from one to two.
    void select(const std::vector<std::shared_ptr<Element>>& elements)
    {
        document.deselectAll();
        for (const auto& element : elements)
            document._changeFromState(document._currentState(), 3, element.get());
    }

    // Declared first and so destroyed last, after the view and the comic. The destructor has to
    // separate it from both before they go.
    ComicDocument document;
    std::shared_ptr<Comic> comic;
    std::shared_ptr<StyleDef> shared;
    std::shared_ptr<Sheet> sheet;
    std::unique_ptr<ComicView> view;
};

}  // namespace

TEST(ComicDocumentMultiEditing, TheMultiEditorFollowsTheSelectionAndAlignsIt)
{
    MultiDocumentFixture f;
    auto a = f.add(Rect(10, 10, 50, 50));
    auto b = f.add(Rect(100, 40, 30, 30));
    auto c = f.add(Rect(200, 90, 40, 20));
    f.select({a, b});
    // A plain pointer without ownership; the document holds the editor.
    MultiEditor* multi = f.document.multiEditor();
    ASSERT_NE(multi, nullptr);
    EXPECT_EQ(multi->view(), f.view.get());
    EXPECT_TRUE(multi->isEditing());
    // Seen growing from one to two, then to three.
    EXPECT_EQ(multi->observingElements().size(), 2u);
    f.document._changeFromState(2, 3, c.get());
    // A third element must not bring a new editor: the same one goes on and observes one element
    // more.
    EXPECT_EQ(f.document.multiEditor(), multi);
    EXPECT_EQ(multi->observingElements().size(), 3u);

    // The tops are at 10, 40 and 90, and the topmost wins, so all of them move to 10.
    multi->alignHorizontallyTo(MultiEditor::kAlignTop);
    EXPECT_EQ(a->frame().origin.y, 10);
    EXPECT_EQ(b->frame().origin.y, 10);
    EXPECT_EQ(c->frame().origin.y, 10);
    // The right edges are at 60, 130 and 240. All go to 240, which puts a at x 190 and b at x 210.
    multi->alignVerticallyTo(MultiEditor::kAlignRight);
    EXPECT_EQ(MaxX(a->frame()), 240);
    EXPECT_EQ(MaxX(b->frame()), 240);

    // Locking two of three: the document hears of it and the selection is no longer alignable.
    EXPECT_TRUE(f.document.elementsAreAlignable());
    // The locks are set on the elements themselves, without a call to the document. With b and c
    // locked only a could still move.
    b->setLocked(true);
    c->setLocked(true);
    EXPECT_FALSE(f.document.elementsAreAlignable());

    // Leaving the state drops the editor and its observations.
    std::shared_ptr<EditorServices> kept = f.document.editor();
    // Goes from the state of several to that of one, with a as the element. `kept` still owns the
    // editor, so `multi` can be read after the document has let go.
    f.document._changeFromState(2, 1, a.get());
    EXPECT_EQ(f.document.multiEditor(), nullptr);
    EXPECT_TRUE(kept->isClean());
    EXPECT_TRUE(multi->observingElements().empty());
}

// The selection shrinks from outside the usual state change, and the document has to notice it and
// go back to the remaining element's own editor.
TEST(ComicDocumentMultiEditing, ASelectionShrunkToOneReturnsToSingleEditing)
{
    MultiDocumentFixture f;
    auto a = f.add(Rect(10, 10, 50, 50));
    auto b = f.add(Rect(100, 40, 30, 30));
    f.select({a, b});
    ASSERT_NE(f.document.multiEditor(), nullptr);
    // Another path takes one element out of the controller's selection.
    f.document._removeFromSelection(b.get());
    EXPECT_EQ(f.document.multiEditor(), nullptr);
    EXPECT_EQ(f.document.editor(), a->editor());
}

namespace {

// Keeps the key path of every notice but only the last change, which is enough where one notice is
// expected.
struct SelectionNoticeRecorder : KeyValueObserver
{
    void observeValueForKeyPath(const QString& keyPath, Object*, const ChangeRecord& change, void*) override
    {
        keyPaths << keyPath;
        last = change;
    }
    QStringList keyPaths;
    ChangeRecord last;
};

}  // namespace

// The lists of the old and the new selection go to the observers that asked for them only.
TEST(ComicDocumentMultiEditing, SelectionNoticesCarryTheListsOnlyToThoseWhoAskedForThem)
{
    MultiDocumentFixture f;
    auto a = f.add(Rect(10, 10, 50, 50));
    auto b = f.add(Rect(100, 40, 30, 30));
    // Done before the observers are added, so they see one change only: from a to a and b.
    f.select({a});
    SelectionNoticeRecorder withLists;
    SelectionNoticeRecorder bare;
    f.document.addSelectionObserver(&withLists, nullptr);
    f.document.addSelectionObserverWithoutValues(&bare, nullptr);
    f.document._changeFromState(f.document._currentState(), 3, b.get());

    EXPECT_EQ(withLists.keyPaths, QStringList{u"selectedObjects"_s});
    EXPECT_EQ(bare.keyPaths, QStringList{u"selectedObjects"_s});
    // Stops the test here if a list is missing, because the lines below read from both.
    ASSERT_TRUE(withLists.last.hasOld && withLists.last.hasNew);
    const QVariantList old = withLists.last.oldValue.toList();
    const QVariantList now = withLists.last.newValue.toList();
    ASSERT_EQ(old.size(), 1);
    ASSERT_EQ(now.size(), 2);
    EXPECT_EQ(objectFromVariant(old[0]), a.get());
    // The new element comes last in the list, after the one that was selected before.
    EXPECT_EQ(objectFromVariant(now[1]), b.get());
    EXPECT_FALSE(bare.last.hasOld || bare.last.hasNew);
    EXPECT_FALSE(bare.last.oldValue.isValid() || bare.last.newValue.isValid());

    // Both recorders are locals and go before the fixture, so they must be removed while they
    // exist. The deselection that follows shows that no further notice arrives.
    f.document.removeSelectionObserver(&withLists);
    f.document.removeSelectionObserver(&bare);
    f.document.deselectAll();
    EXPECT_EQ(withLists.keyPaths.size(), 1);
}
