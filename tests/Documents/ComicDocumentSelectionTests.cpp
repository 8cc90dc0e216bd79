/*
 * Exercises the selection logic of ComicDocument against a real Comic: handing over between
 * editors, reacting to model changes, rerendering after zoom, validating menu items and answering
 * other threads. DocumentFixture builds a connected document, comic and first sheet for a test,
 * and adds elements through the model so that the document's own callbacks run. RecordingLink
 * takes the editor side and logs calls as text, which lets a test compare their order as well as
 * their content, while ManualCalls replaces real delays with time that moves on request. The usual
 * path is to add elements, discard the calls that setup caused, make one change, then compare
 * names, calls and editor.
 */
#include "Documents/ComicDocument.h"
#include "Documents/ObjectListModel.h"
#include "Model/Comic.h"
#include "Model/Element.h"
#include "Model/ElementContext.h"
#include "Model/EditorServices.h"
#include "Model/GroupElement.h"
#include "Model/Image.h"
#include "Model/ModelTestSupport.h"
#include "Model/Sheet.h"
#include "Model/ViewSettings.h"
#include "Platform/Runtime/UndoManager.h"
#include "Styles/StyleDef.h"
#include "Styles/Stylesheet.h"


#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// The multi-editor is built around a null element, so it has no object name of its own and is
// logged as "multi". An element must not be given that name, or the two could not be told apart in
// the log.
QString nameOf(EditorServices& editor)
{
    return editor.element() ? editor.element()->objectName() : u"multi"_s;
}

// Records what the document does to editors, in order.
class RecordingLink : public EditorLink
{
public:
    void setEditingState(EditorServices& editor, int state) override
    {
        // Logged as "state", name, number: "state a 2" when editing of a starts and "state a 0"
        // when it ends. The number is also kept per editor so that editingState can answer with
        // the last one set, or 0 for an editor never seen.
        calls << u"state %1 %2"_s.arg(nameOf(editor)).arg(state);
        states[&editor] = state;
    }
    int editingState(EditorServices& editor) override { return states.value(&editor); }
    void editorWillBeReplaced(EditorServices& editor) override { calls << u"replaced "_s + nameOf(editor); }
    void comicWillRemoveElement(EditorServices& editor) override { calls << u"removed "_s + nameOf(editor); }
    Rect canvasBounds(EditorServices& editor) override
    {
        calls << u"bounds "_s + nameOf(editor);
        return Rect(0, 0, 10, 10);
    }
    void setView(EditorServices& editor, ComicView*) override { calls << u"view "_s + nameOf(editor); }
    void clean(EditorServices& editor) override
    {
        calls << u"clean "_s + nameOf(editor);
        // The base version still runs after the call is logged, so recording does not replace the
        // normal cleaning.
        EditorLink::clean(editor);
    }
    bool canOpenInNixel(EditorServices&) override { return nixel; }

    QStringList calls;
    QHash<EditorServices*, int> states;
    bool nixel = true;
};

// A clock of the test's own for the document's delayed calls.
class ManualCalls : public DelayedCalls
{
public:
    void performAfterDelay(const void* target, const QString& action, double delay, std::function<void()> call) override
    {
        // The due time is absolute on the test's clock, so a request made at 2 with a delay of 1.5
        // falls due at 3.5 however the clock is advanced in between.
        pending.push_back({target, action, now + delay, std::move(call)});
    }
    void cancelPreviousPerformRequests(const void* target, const QString& action) override
    {
        // Both target and action must match. Requests for the same action on another element stay
        // pending.
        std::erase_if(pending, [&](const Request& r) { return r.target == target && r.action == action; });
    }
    void advance(double seconds)
    {
        now += seconds;
        std::vector<Request> due;
        // Due requests are moved out of the pending list before any of them runs, because a call
        // may itself schedule or cancel and so change that list. A request made during this loop
        // waits for the next advance, even if its delay is zero. Calls run in the order they were
        // requested, not in order of due time.
        std::erase_if(pending, [&](Request& r) {
            if (r.due > now)
                return false;
            due.push_back(std::move(r));
            return true;
        });
        for (Request& r : due) {
            // The target is noted rather than the action, so a test can tell which element was
            // served and how many times.
            fired.push_back(r.target);
            r.call();
        }
    }
    struct Request
    {
        const void* target;
        QString action;
        double due;
        std::function<void()> call;
    };
    double now = 0;
    std::vector<Request> pending;
    std::vector<const void*> fired;
};

// Holds a document wired to a comic with one sheet, plus the means to add content and read back
// what happened. Tests rely on the order in the constructor: link and comic are set and connected
// before the first sheet goes in, so that the document hears of the sheet as a model change.
struct DocumentFixture
{
    DocumentFixture()
    {
        link = std::make_shared<RecordingLink>();
        // The maker is set on the class, not on one document, and it captures this fixture to
        // count what it makes. The destructor therefore has to replace it with an empty one before
        // the fixture is gone.
        ComicDocument::setMultiEditorMaker([this](ComicDocument*) {
            ++multiEditorsMade;
            return std::make_shared<EditorServices>(nullptr);
        });
        document = std::make_unique<ComicDocument>();
        document->setEditorLink(link);
        comic = makeModelObject<Comic>();
        shared = comic->stylesheet()->styleWithName(StyleNameDefault, u"Element"_s);
        document->setComic(comic);
        document->_connectComicWithDocumentAndView();
        sheet = addSheet();
    }
    ~DocumentFixture()
    {
        // The document goes first, while the comic it is connected to still exists. Members would
        // otherwise be destroyed in reverse order of declaration, which puts the comic before the
        // document.
        document.reset();
        comic->clean();
        comic.reset();
        ComicDocument::setMultiEditorMaker({});
        runOnePass();
    }
    std::shared_ptr<Sheet> addSheet()
    {
        auto style = comic->stylesheet()->styleWithName(StyleNameDefault, u"Sheet"_s);
        auto s = makeModelObject<Sheet>(comic.get(), Rect(0, 0, 612, 792), style);
        comic->insertSheet(s, comic->countOfSheets());
        return s;
    }
    // Creates an element, places it in its container and then in the comic. As a side effect the
    // new element becomes the only selected one, so a test that needs another selection must set
    // it afterwards. Without a container the fixture's sheet is used.
    template <class T = Element>
    std::shared_ptr<T> add(const QString& name, ElementContext* container = nullptr, bool locked = false)
    {
        std::shared_ptr<T> element;
        // A group has a different constructor: it takes the comic first and a list of children
        // last. The list is empty here, and children are added later by passing the group as
        // container.
        if constexpr (std::is_same_v<T, GroupElement>)
            element = makeModelObject<T>(comic.get(), Rect(10, 10, 50, 50), container ? container : sheet.get(), shared, ElementList{});
        else
            element = makeModelObject<T>(Rect(10, 10, 50, 50), container ? container : sheet.get(), shared);
        // The name must be set before the element joins the comic, since joining selects it and
        // the link logs that call by name.
        element->setObjectName(name);
        element->setInitialized(true);
        element->setLocked(locked);
        (container ? container : sheet.get())->addElement(element);
        // An element is held in two places, its container and the comic. A test that removes one
        // completely has to delete it from both.
        comic->addElement(element);
        return element;
    }
    void settle()
    {
        runOnePass();
        runOnePass();
    }
    QStringList selectedNames() const
    {
        QStringList names;
        for (const auto& e : document->selectedObjects())
            names << e->objectName();
        return names;
    }
    QStringList takeCalls()
    {
        QStringList calls = link->calls;
        // Bounds queries are left out because the tables compare the remaining calls exactly, and
        // a question about geometry says nothing about the order of editing.
        calls.removeIf([](const QString& c) { return c.startsWith(u"bounds"_s); });
        // Emptying the log makes each result cover only what happened since the previous take.
        // Calling this and ignoring the result is how tests discard setup noise.
        link->calls.clear();
        return calls;
    }

    std::shared_ptr<RecordingLink> link;
    int multiEditorsMade = 0;
    std::unique_ptr<ComicDocument> document;
    std::shared_ptr<Comic> comic;
    std::shared_ptr<StyleDef> shared;
    std::shared_ptr<Sheet> sheet;
};

}

// Every row of the machine: from a prepared selection, one transition, the editor calls in
// order, the selection and the state reached.
TEST(ComicDocumentSelection, StateMachineTable)
{
    // The states are 0 for nothing selected, 1 for single editing and 2 for multi editing. The
    // transitions are 0 clear, 1 select only, 2 keep, 3 add and 4 remove, as the row names show.
    struct Row
    {
        // Shown by SCOPED_TRACE on failure, so it should identify the row by itself.
        const char* name;
        QStringList before;  // selected before (via the machine)
        int transition;
        const char* element;  // nullptr: none
        int result;
        QStringList after;
        QStringList calls;
        int multiMade;  // multi-editors made by the transition
    };
    // Some rows are easy to misread. Removing from a single selection clears it even when the
    // element named is a different one. Selecting the same element again ends its editing and
    // starts it anew. Adding without an element goes to state 2 with an empty selection. Moving
    // within state 2 makes no editor calls and no new multi-editor, while leaving it always cleans
    // the old one before single editing starts.
    const std::vector<Row> rows{
        {"none select", {}, 1, "a", 1, {"a"}, {"state a 2"}, 0},
        {"none add", {}, 3, "a", 1, {"a"}, {"state a 2"}, 0},
        {"none add without element", {}, 3, nullptr, 2, {}, {"view multi", "state multi 2"}, 1},
        {"none clear", {}, 0, "a", 0, {}, {}, 0},
        {"none keep", {}, 2, "a", 0, {}, {}, 0},
        {"none remove", {}, 4, "a", 0, {}, {}, 0},
        {"one clear", {"a"}, 0, nullptr, 0, {}, {"replaced a", "state a 0"}, 0},
        {"one remove other", {"a"}, 4, "b", 0, {}, {"replaced a", "state a 0"}, 0},
        {"one select other", {"a"}, 1, "b", 1, {"b"}, {"replaced a", "state a 0", "state b 2"}, 0},
        {"one select same", {"a"}, 1, "a", 1, {"a"}, {"replaced a", "state a 0", "state a 2"}, 0},
        {"one select nothing", {"a"}, 1, nullptr, 1, {"a"}, {"replaced a", "state a 0"}, 0},
        {"many of three remove to two then one", {"b", "c"}, 4, "c", 1, {"b"},
         {"replaced multi", "state multi 0", "clean multi", "state b 2"}, 0},
        {"one keep", {"a"}, 2, "a", 1, {"a"}, {}, 0},
        {"one add", {"a"}, 3, "b", 2, {"a", "b"}, {"replaced a", "state a 0", "view multi", "state multi 2"}, 1},
        {"many clear", {"a", "b"}, 0, nullptr, 0, {}, {"replaced multi", "state multi 0", "clean multi"}, 0},
        {"many select", {"a", "b"}, 1, "c", 1, {"c"},
         {"replaced multi", "state multi 0", "clean multi", "state c 2"}, 0},
        {"many add", {"a", "b"}, 3, "c", 2, {"a", "b", "c"}, {}, 0},
        {"many of three remove", {"a", "b", "c"}, 4, "b", 2, {"a", "c"}, {}, 0},
        {"many of two remove", {"a", "b"}, 4, "a", 1, {"b"},
         {"replaced multi", "state multi 0", "clean multi", "state b 2"}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh fixture for each row keeps selection, log and multi-editor count from leaking
        // into the next one.
        DocumentFixture f;
        std::map<QString, std::shared_ptr<Element>> elements;
        for (const char* name : {"a", "b", "c"})
            elements[QString::fromLatin1(name)] = f.add(QString::fromLatin1(name));
        // Adding a, b and c has left c selected, so the machine is brought back to nothing
        // selected before the row's starting point is built.
        f.document->deselectAll();
        for (const QString& name : row.before)
            f.document->_changeFromState(f.document->_currentState(), 3, elements[name].get());
        // A wrong starting point would make the rest of the row meaningless. The assertion leaves
        // the whole test, so later rows do not run either.
        ASSERT_EQ(f.selectedNames(), row.before);
        f.takeCalls();
        // Preparing a selection of two or more already makes a multi-editor, so only the
        // difference from this count belongs to the transition. For "many add" the count is 1
        // before and 1 after, which gives the expected 0.
        const int made = f.multiEditorsMade;
        const int state = f.document->_currentState();
        Element* element = row.element ? elements[QString::fromLatin1(row.element)].get() : nullptr;
        EXPECT_EQ(f.document->_changeFromState(state, row.transition, element), row.result);
        EXPECT_EQ(f.selectedNames(), row.after);
        EXPECT_EQ(f.takeCalls(), row.calls);
        EXPECT_EQ(f.multiEditorsMade - made, row.multiMade);
        // The current editor matches the state.
        const auto editor = f.document->editor();
        // "Select only" without an element ends editing and starts none.
        if (row.result == 1 && row.element) {
            EXPECT_EQ(editor, elements[row.after.front()]->editor());
        }
        if (row.result == 0) {
            EXPECT_FALSE(editor);
        }
        if (row.result == 2) {
            EXPECT_TRUE(f.document->editorIsMultiEditor());
        }
    }
}

// Checks both ways across the border between single and multi editing when the change does not
// come through a direct call to the machine: select-all on the way in, the selection model on the
// way out.
TEST(ComicDocumentSelection, SelectAllMakesOneMultiEditorAndAShrunkSelectionReturnsToSingleEditing)
{
    DocumentFixture f;
    auto a = f.add(u"a"_s);
    auto b = f.add(u"b"_s);
    auto c = f.add(u"c"_s);
    f.document->deselectAll();
    f.takeCalls();
    f.document->selectAllInDocument();
    EXPECT_EQ(f.selectedNames(), QStringList({u"a"_s, u"b"_s, u"c"_s}));
    // This is the total since the fixture was made. Each added element was selected alone, so no
    // multi-editor existed before select-all, and going from none to three makes one rather than
    // one per step.
    EXPECT_EQ(f.multiEditorsMade, 1);
    EXPECT_TRUE(f.document->editorIsMultiEditor());

    // The selection shrinks to one by another way than the machine: single editing again.
    f.document->elementsController()->select(f.document->elementsList()->index(1),
                                             QItemSelectionModel::ClearAndSelect);
    // Row 1 of the list is the second element added. The document has to notice the change in the
    // selection model and swap the multi-editor for b's own editor.
    EXPECT_EQ(f.selectedNames(), QStringList({u"b"_s}));
    EXPECT_EQ(f.document->editor(), b->editor());
    EXPECT_FALSE(f.document->editorIsMultiEditor());
    EXPECT_TRUE(f.takeCalls().contains(u"clean multi"_s));
}

TEST(ComicDocumentSelection, DerivedAnswers)
{
    DocumentFixture f;
    auto a = f.add(u"a"_s);
    auto locked = f.add(u"locked"_s, nullptr, true);
    auto group = f.add<GroupElement>(u"group"_s);
    auto inGroup = f.add(u"inGroup"_s, group.get());
    auto image = f.add<Image>(u"image"_s);
    ComicDocument& d = *f.document;

    // Builds a selection by repeated add transitions from nothing, so an empty list simply
    // deselects and two or more elements end in multi editing.
    const auto select = [&](std::vector<Element*> elements) {
        d.deselectAll();
        for (Element* e : elements)
            d._changeFromState(d._currentState(), 3, e);
    };

    select({});
    EXPECT_FALSE(d.selectionSpansContexts());
    EXPECT_TRUE(d.selectedElementClass().isEmpty());
    EXPECT_FALSE(d.elementsAreAlignable());

    select({a.get(), locked.get()});
    // Aligning needs two unlocked elements. Here two are selected but one is locked, which leaves
    // one; with the picture added, two of the three count.
    EXPECT_FALSE(d.elementsAreAlignable());
    select({a.get(), locked.get(), image.get()});
    EXPECT_TRUE(d.elementsAreAlignable());
    // Locking one of them is heard and taken into account.
    QStringList sounds;
    QObject::connect(&d, &ComicDocument::soundRequested, [&](const QString& name) { sounds << name; });
    image->setLocked(true);
    // Back to one unlocked element out of three. The selection itself has not changed, so the
    // answer must follow the lock alone.
    EXPECT_FALSE(d.elementsAreAlignable());
    image->setLocked(false);
    EXPECT_EQ(sounds, QStringList({u"lock"_s, u"unlock"_s}));

    select({a.get(), inGroup.get()});
    // One element lies directly on the sheet and the other in the group, so their containers
    // differ although both are on the same sheet.
    EXPECT_TRUE(d.selectionSpansContexts());
    select({a.get(), locked.get()});
    EXPECT_FALSE(d.selectionSpansContexts());
    EXPECT_EQ(d.selectedElementClass(), u"Element"_s);
    // Exact class: an element and a picture (a subclass of it) have none in common.
    select({a.get(), image.get()});
    EXPECT_TRUE(d.selectedElementClass().isEmpty());
    select({image.get()});
    EXPECT_EQ(d.selectedElementClass(), u"Image"_s);

    // Focus: off, everything; on, only the selection; elements outside the comic always.
    auto stranger = makeModelObject<Element>(Rect(0, 0, 5, 5), f.sheet.get(), f.shared);
    EXPECT_TRUE(d.elementIsFocused(a.get()));
    d.setFocusMode(true);
    EXPECT_FALSE(d.elementIsFocused(a.get()));
    // The picture is still selected from the class check above, which is why it is the one in
    // focus.
    EXPECT_TRUE(d.elementIsFocused(image.get()));
    // This element was built with the sheet as its container but never added to the sheet or the
    // comic, so the document does not know it.
    EXPECT_TRUE(d.elementIsFocused(stranger.get()));
    EXPECT_TRUE(d.elementIsSelected(image.get()));
    EXPECT_FALSE(d.elementIsSelected(a.get()));
    d.setFocusMode(false);
    EXPECT_TRUE(d.elementIsFocused(a.get()));

    // Spraying clears the selection.
    d.setSpraying(true);
    EXPECT_EQ(d.selectedElementCount(), 0u);
    d.setSpraying(false);
}

TEST(ComicDocumentSelection, SelectedSheetAndSheetsController)
{
    DocumentFixture f;
    auto second = f.addSheet();
    // No sheet has been selected explicitly, and the first one is the answer even after a second
    // was added.
    EXPECT_EQ(f.document->selectedSheet(), f.sheet);
    f.document->selectSheet(second.get());
    EXPECT_EQ(f.document->selectedSheet(), second);

    // A document whose comic has no sheets must cope without a selected one. Paste stays available
    // there, while copying, selecting all and zooming do not, and the selection calls leave the
    // count at zero.
    ComicDocument empty;
    auto comic = makeModelObject<Comic>();
    empty.setComic(comic);
    EXPECT_FALSE(empty.selectedSheet());
    EXPECT_FALSE(empty.validateMenuItem(u"copy:"_s).enabled);
    EXPECT_FALSE(empty.validateMenuItem(u"selectAll:"_s).enabled);
    EXPECT_FALSE(empty.validateMenuItem(u"zoomIn:"_s).enabled);
    EXPECT_TRUE(empty.validateMenuItem(u"paste:"_s).enabled);
    empty.selectAllInDocument();
    empty.deselectAll();
    EXPECT_EQ(empty.selectedElementCount(), 0u);
    comic->clean();
}

// ---- Model callbacks through a real comic ----

TEST(ComicDocumentCallbacks, AddedElementsAreSelectedUndoAndRedoOnlyWhenNothingIsSelected)
{
    DocumentFixture f;
    auto a = f.add(u"a"_s);
    EXPECT_EQ(f.selectedNames(), QStringList({u"a"_s}));
    EXPECT_TRUE(f.document->isObservingLockOf(a.get()) || !f.document->fileURL().isValid());
    auto b = f.add(u"b"_s);
    EXPECT_EQ(f.selectedNames(), QStringList({u"b"_s}));
    f.settle();

    UndoManager& undo = *f.document->undoManager();
    // Both deletions are needed because the element sits in the comic and on the sheet. The local
    // pointer keeps it alive, so its address remains valid for the lookups and for the undo that
    // brings the same object back.
    f.comic->deleteElement(b.get());
    f.sheet->deleteElement(b.get());
    f.settle();
    EXPECT_EQ(f.comic->indexOfElement(b.get()), -1);
    EXPECT_EQ(f.document->elementsList()->indexOf(b.get()), -1);

    // Something else selected: the element comes back unselected.
    f.document->_changeFromState(f.document->_currentState(), 1, a.get());
    undo.undo();
    f.settle();
    EXPECT_GE(f.comic->indexOfElement(b.get()), 0);
    EXPECT_EQ(f.selectedNames(), QStringList({u"a"_s}));

    // Nothing selected: redo then undo brings it back selected.
    undo.redo();
    f.settle();
    // The redo removed b again but left a selected. Clearing that is what makes the next undo
    // select the returning element.
    f.document->deselectAll();
    undo.undo();
    f.settle();
    EXPECT_EQ(f.selectedNames(), QStringList({u"b"_s}));
}

// Deleting a sheet must close the editor of an element on it before that element is reported as
// removed, since an editor still active would be working on something already gone.
TEST(ComicDocumentCallbacks, RemovingTheSheetBeingEditedEndsEditingAndClearsTheSheetSelection)
{
    DocumentFixture f;
    auto second = f.addSheet();
    // Selecting a sheet ends editing: the sheet first, then the element edited on it.
    f.document->selectSheet(f.sheet.get());
    auto a = f.add(u"a"_s);
    f.takeCalls();
    f.comic->deleteSheet(f.sheet.get());
    const QStringList calls = f.takeCalls();
    // Guards the slice below. Only the first three calls are compared, so further ones may follow
    // without failing the test.
    ASSERT_GE(calls.size(), 3);
    EXPECT_EQ(calls.mid(0, 3), QStringList({u"replaced a"_s, u"state a 0"_s, u"removed a"_s}));
    EXPECT_FALSE(f.document->editor());
    EXPECT_EQ(f.document->selectedElementCount(), 0u);
    EXPECT_TRUE(f.document->sheetsController()->selectedRows().isEmpty());
    EXPECT_EQ(f.document->sheetsList()->rowCount(), 1);
    // No row is selected in the controller any more, yet the document still answers with the sheet
    // that is left. An empty sheet selection therefore does not mean a null sheet.
    EXPECT_EQ(f.document->selectedSheet(), second);
}

TEST(ComicDocumentCallbacks, RemovingAnUnselectedElementKeepsTheSelection)
{
    DocumentFixture f;
    auto a = f.add(u"a"_s);
    auto b = f.add(u"b"_s);
    f.document->_changeFromState(f.document->_currentState(), 1, a.get());
    f.takeCalls();
    f.comic->deleteElement(b.get());
    EXPECT_EQ(f.selectedNames(), QStringList({u"a"_s}));
    // The editor of the removed element is told although it was not selected, and nothing is
    // logged for a, so its editing goes on undisturbed.
    EXPECT_EQ(f.takeCalls(), QStringList({u"removed b"_s}));
    // The lock observation must end with the element, or the document would keep reacting to
    // something no longer in its comic.
    EXPECT_FALSE(f.document->isObservingLockOf(b.get()));
}

// Callbacks carry their sender, and the document has to compare it with its own comic. The test
// calls them directly with a foreign comic and sheet, then checks that real extras events reach
// the style browser in matching pairs.
TEST(ComicDocumentCallbacks, OtherComicsAreIgnoredAndExtrasForwarded)
{
    DocumentFixture f;
    auto other = makeModelObject<Comic>();
    auto style = other->stylesheet()->styleWithName(StyleNameDefault, u"Sheet"_s);
    auto otherSheet = makeModelObject<Sheet>(other.get(), Rect(0, 0, 100, 100), style);
    auto stranger = makeModelObject<Element>(Rect(0, 0, 5, 5), otherSheet.get(), f.shared);
    // Another comic's news changes nothing here.
    f.document->comicDidAddElement(other.get(), stranger.get());
    f.document->contextDidReorderElement(otherSheet.get(), stranger.get());
    EXPECT_EQ(f.document->elementsList()->rowCount(), 0);
    EXPECT_EQ(f.document->selectedElementCount(), 0u);

    struct Browser : ExtrasLink
    {
        QStringList calls;
        void comicWillAddExtra(StyledObject*) override { calls << u"willAdd"_s; }
        void comicDidAddExtra(StyledObject*) override { calls << u"didAdd"_s; }
        void comicWillRemoveExtra(StyledObject*) override { calls << u"willRemove"_s; }
        void comicDidRemoveExtra(StyledObject*) override { calls << u"didRemove"_s; }
    } browser;
    f.document->setStyleBrowser(&browser);
    auto extra = makeModelObject<Element>(Rect(0, 0, 5, 5), nullptr, f.shared);
    f.comic->addExtra(extra);
    f.comic->deleteExtra(extra.get());
    EXPECT_EQ(browser.calls, QStringList({u"willAdd"_s, u"didAdd"_s, u"willRemove"_s, u"didRemove"_s}));
    // The document was given the address of a local object that is destroyed before the fixture,
    // so it has to be detached here, ahead of the fixture's own teardown.
    f.document->setStyleBrowser(nullptr);
    other->clean();
}

// ---- Zoom ----

TEST(ComicDocumentServices, ZoomingInRerendersEachElementOnceAfterTheLastStepZoomingOutNone)
{
    DocumentFixture f;
    auto calls = std::make_shared<ManualCalls>();
    f.document->setDelayedCalls(calls);
    auto a = f.add(u"a"_s);
    auto b = f.add(u"b"_s);
    // The cached level is the scale an element was last rendered for. At 1.0 every step below asks
    // for something sharper, while 4.0 covers them all, so only this element should be rerendered.
    a->setCachedZoomLevel(1.0f);
    b->setCachedZoomLevel(4.0f);  // already sharp enough for every step below
    ViewSettings& view = *f.comic->viewSettings();
    view.setScale(1.0f);
    // The steps happen at 0, 1 and 2 on the manual clock, which then stands at 3. Nothing may have
    // fired by then, so each step has to cancel the request of the one before.
    for (float scale : {1.5f, 2.0f, 2.5f}) {
        view.setScale(scale);
        calls->advance(1.0);
    }
    EXPECT_TRUE(calls->fired.empty());
    // The clock reaches 5, three seconds after the last step. Together with the check above, this
    // holds the delay to more than one second and at most three. Without the cancelling, three
    // requests would have fired for the same element.
    calls->advance(2.0);
    ASSERT_EQ(calls->fired.size(), 1u);
    EXPECT_EQ(calls->fired.front(), a.get());
    calls->advance(10.0);
    EXPECT_EQ(calls->fired.size(), 1u);

    calls->fired.clear();
    // The picture in the cache now counts as rendered for the largest scale reached. The smaller
    // scales that follow need nothing sharper, so no request may fire however long the clock runs.
    a->setCachedZoomLevel(2.5f);
    view.setScale(2.0f);
    view.setScale(1.0f);
    calls->advance(10.0);
    EXPECT_TRUE(calls->fired.empty());
}

// Covers the warnings as a two-column table of type and description, and the signal that tells
// menus to validate again. That signal has to follow every input that validation reads, or an item
// would keep an outdated state.
TEST(ComicDocumentServices, WarningsTableAndValidationAnnouncements)
{
    DocumentFixture f;
    f.document->addDocumentWarning({{u"type"_s, u"font"_s}, {u"description"_s, u"Missing font Foo"_s}});
    DocumentWarningsModel* table = f.document->warningsModel();
    ASSERT_EQ(table->rowCount(), 1);
    ASSERT_EQ(table->columnCount(), 2);
    EXPECT_EQ(table->headerData(1, Qt::Horizontal).toString(), u"description"_s);
    EXPECT_EQ(table->data(table->index(0, 0)).toString(), u"font"_s);
    EXPECT_EQ(table->data(table->index(0, 1)).toString(), u"Missing font Foo"_s);
    f.document->clearAllDocumentWarnings();
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_TRUE(f.document->documentWarnings().isEmpty());

    int announced = 0;
    QObject::connect(f.document.get(), &ComicDocument::validationInputsChanged, [&] { ++announced; });
    auto a = f.add(u"a"_s);
    EXPECT_GT(announced, 0);
    for (const auto& change : std::vector<std::function<void()>>{
             [&] { f.document->deselectAll(); }, [&] { a->setLocked(true); },
             [&] { f.document->setFocusMode(true); }, [&] { f.document->setSpraying(true); },
             [&] { f.document->setResourcesLoaded(false); }}) {
        // Reset before each change so that an earlier announcement cannot count for it. The number
        // is only required to be above zero, because one change may announce more than once.
        announced = 0;
        change();
        EXPECT_GT(announced, 0);
    }
}

// ---- Menu validation ----

TEST(ComicDocumentValidation, Table)
{
    DocumentFixture f;
    auto a = f.add(u"a"_s);
    auto locked = f.add(u"locked"_s, nullptr, true);
    auto panelA = f.add<GroupElement>(u"groupA"_s);
    auto inA = f.add(u"inA"_s, panelA.get());
    auto inA2 = f.add(u"inA2"_s, panelA.get());
    auto image = f.add<Image>(u"image"_s);
    ComicDocument& d = *f.document;
    const auto select = [&](std::vector<Element*> elements) {
        d.deselectAll();
        for (Element* e : elements)
            d._changeFromState(d._currentState(), 3, e);
    };
    // The order matters: enabled actions are collected by walking this list, so each row must name
    // its actions in the same sequence to compare equal.
    const QStringList selectionActions{u"copy:"_s,   u"cut:"_s,    u"delete:"_s,  u"duplicate:"_s, u"deselectAll:"_s,
                                       u"bringForward:"_s, u"sendToBack:"_s, u"lock:"_s, u"unlock:"_s, u"group:"_s,
                                       u"ungroup:"_s, u"paste:"_s, u"selectAll:"_s};
    struct Row
    {
        const char* name;
        std::vector<Element*> selection;
        bool focus;
        QStringList enabled;  // among selectionActions
    };
    // Read the rows against each other. Focus mode takes away paste and selectAll, and for a
    // selected element also cut, delete, duplicate and deselectAll. A locked element can only be
    // copied, deselected or unlocked. Two elements can be grouped on the sheet but not inside a
    // group. A selection across containers loses copy, cut, group and selectAll but keeps delete,
    // duplicate and ordering.
    const std::vector<Row> rows{
        {"nothing", {}, false, {u"paste:"_s, u"selectAll:"_s}},
        {"nothing in focus", {}, true, {}},
        {"only locked", {locked.get()}, false, {u"copy:"_s, u"deselectAll:"_s, u"unlock:"_s, u"paste:"_s, u"selectAll:"_s}},
        {"one unlocked", {a.get()}, false,
         {u"copy:"_s, u"cut:"_s, u"delete:"_s, u"duplicate:"_s, u"deselectAll:"_s, u"bringForward:"_s, u"sendToBack:"_s,
          u"lock:"_s, u"paste:"_s, u"selectAll:"_s}},
        {"one in focus", {a.get()}, true, {u"copy:"_s, u"bringForward:"_s, u"sendToBack:"_s, u"lock:"_s}},
        {"two on the sheet", {a.get(), image.get()}, false,
         {u"copy:"_s, u"cut:"_s, u"delete:"_s, u"duplicate:"_s, u"deselectAll:"_s, u"bringForward:"_s, u"sendToBack:"_s,
          u"lock:"_s, u"group:"_s, u"paste:"_s, u"selectAll:"_s}},
        {"two in a group", {inA.get(), inA2.get()}, false,
         {u"copy:"_s, u"cut:"_s, u"delete:"_s, u"duplicate:"_s, u"deselectAll:"_s, u"bringForward:"_s, u"sendToBack:"_s,
          u"lock:"_s, u"paste:"_s, u"selectAll:"_s}},
        {"two containers", {a.get(), inA.get()}, false,
         {u"delete:"_s, u"duplicate:"_s, u"deselectAll:"_s, u"bringForward:"_s, u"sendToBack:"_s, u"lock:"_s,
          u"paste:"_s}},
        {"a group", {panelA.get()}, false,
         {u"copy:"_s, u"cut:"_s, u"delete:"_s, u"duplicate:"_s, u"deselectAll:"_s, u"bringForward:"_s, u"sendToBack:"_s,
          u"lock:"_s, u"ungroup:"_s, u"paste:"_s, u"selectAll:"_s}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The selection is prepared with focus off, so a row with focus on does not affect how the
        // next row is set up.
        d.setFocusMode(false);
        select(row.selection);
        d.setFocusMode(row.focus);
        QStringList enabled;
        for (const QString& action : selectionActions)
            if (d.validateMenuItem(action).enabled)
                enabled << action;
        EXPECT_EQ(enabled, row.enabled);
        // The check mark is optional: an empty value means the item has none, which differs from
        // an unchecked one. This item must carry a value in both modes.
        EXPECT_EQ(d.validateMenuItem(u"focus:"_s).checked, std::optional<bool>(row.focus));
    }
    d.setFocusMode(false);

    // Pictures: extras only for pictures alone; reset only once a picture was resized.
    select({image.get()});
    EXPECT_TRUE(d.validateMenuItem(u"addElementToExtras:"_s).enabled);
    // Compared with the picture's own answer rather than a fixed value, so the check holds
    // whatever size the test picture has.
    EXPECT_EQ(d.validateMenuItem(u"resetElementsToOriginalSize:"_s).enabled, !image->atOriginalSize());
    EXPECT_TRUE(d.validateMenuItem(u"editImageInNixel:"_s).enabled);
    select({image.get(), a.get()});
    EXPECT_FALSE(d.validateMenuItem(u"addElementToExtras:"_s).enabled);
    select({a.get()});
    EXPECT_FALSE(d.validateMenuItem(u"resetElementsToOriginalSize:"_s).enabled);
    EXPECT_FALSE(d.validateMenuItem(u"resetElementsToOriginalAspectRatio:"_s).enabled);
    EXPECT_FALSE(d.validateMenuItem(u"editImageInNixel:"_s).enabled);

    // Pages: a spread only after an odd count; deleting a page needs two sheets and a selected one.
    EXPECT_TRUE(d.validateMenuItem(u"addTwoPageSpread:"_s).enabled);  // 1 page
    EXPECT_FALSE(d.validateMenuItem(u"deletePage:"_s).enabled);
    f.addSheet();
    EXPECT_FALSE(d.validateMenuItem(u"addTwoPageSpread:"_s).enabled);  // 2 pages
    d.selectSheet(f.sheet.get());
    EXPECT_TRUE(d.validateMenuItem(u"deletePage:"_s).enabled);
    f.addSheet();
    EXPECT_TRUE(d.validateMenuItem(u"addTwoPageSpread:"_s).enabled);  // 3 pages
    d.selectSheet(f.sheet.get());

    // Pictures still loading; spraying; undo.
    d.setResourcesLoaded(false);
    for (const QString& action : {u"printDocument:"_s, u"export:"_s, u"saveDocument:"_s, u"saveDocumentAs:"_s,
                                  u"saveDocumentAsTemplate:"_s})
        EXPECT_FALSE(d.validateMenuItem(action).enabled) << action.toStdString();
    d.setResourcesLoaded(true);
    EXPECT_TRUE(d.validateMenuItem(u"printDocument:"_s).enabled);
    f.settle();
    // Adding the elements must have left something to undo. Without this precondition the checks
    // on undo, here and while spraying, would prove nothing.
    ASSERT_TRUE(d.undoManager()->canUndo());
    EXPECT_TRUE(d.validateMenuItem(u"fyUndo:"_s).enabled);
    d.setSpraying(true);
    // Undo is possible, the resources are loaded, and there are three pages with the first
    // selected, so undo, printing and deleting a page would be enabled if spraying were off.
    for (const QString& action : {u"fyUndo:"_s, u"fyRedo:"_s, u"printDocument:"_s, u"runFYPageLayout:"_s,
                                  u"deletePage:"_s, u"focus:"_s})
        EXPECT_FALSE(d.validateMenuItem(action).enabled) << action.toStdString();
    d.setSpraying(false);

    // Switches show the view settings; unknown actions are left to the document.
    f.comic->viewSettings()->setGridEnabled(true);
    EXPECT_EQ(d.validateMenuItem(u"showGrid:"_s).checked, std::optional<bool>(true));
    // An optional holding false, not an empty one: the item is a switch that is currently off.
    EXPECT_EQ(d.validateMenuItem(u"snapToGrid:"_s).checked, std::optional<bool>(false));
    EXPECT_TRUE(d.validateMenuItem(u"somethingElse:"_s).enabled);
}

// Drawing threads ask while the main thread changes the selection.
TEST(ComicDocumentSelection, DrawingThreadsReadTheSelectionWhileItChanges)
{
    DocumentFixture f;
    std::vector<std::shared_ptr<Element>> elements;
    for (int i = 0; i < 50; ++i)
        elements.push_back(f.add(u"e%1"_s.arg(i)));
    // Main thread and readers share only these atomics and the document. The element vector is
    // complete before the first reader starts and is not changed afterwards, so it needs no lock.
    std::atomic<bool> stop{false};
    std::atomic<long> answers{0};
    std::atomic<int> passes{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            while (!stop.load()) {
                for (const auto& e : elements) {
                    const bool selected = f.document->elementIsSelected(e.get());
                    const bool focused = f.document->elementIsFocused(e.get());
                    // Adds 0, 1 or 2 for each element. The answers seen during a change are not
                    // checked one by one, as they depend on timing; the test is about reading and
                    // changing at the same time.
                    answers += selected + focused;
                }
                ++passes;
            }
        });
    // Every reader is under way before the selection starts changing, and keeps reading while it does.
    while (passes.load() < 4)
        std::this_thread::yield();
    // Runs at least 200 rounds and goes on until the readers have made 40 passes together, so a
    // fast main thread cannot finish before they have had their share. Focus is on in every third
    // round, and the single selection cycles through all 50 elements, with round 53 picking number
    // 3.
    for (int round = 0; round < 200 || passes.load() < 40; ++round) {
        f.document->setFocusMode(round % 3 == 0);
        f.document->selectAllInDocument();
        f.document->_changeFromState(f.document->_currentState(), 1, elements[size_t(round % 50)].get());
        f.document->deselectAll();
    }
    // The readers hold the fixture by reference, so they must stop and be joined before it is
    // destroyed. Destroying a thread that was not joined ends the program, so nothing between
    // their start and this point may leave the test early, which rules out ASSERT checks there.
    stop = true;
    for (auto& thread : readers)
        thread.join();
    f.document->setFocusMode(false);
    // State 0 can be passed directly, because each round ends by deselecting everything. With the
    // readers gone, the final answers are exact again.
    f.document->_changeFromState(0, 1, elements[3].get());
    EXPECT_TRUE(f.document->elementIsSelected(elements[3].get()));
    EXPECT_FALSE(f.document->elementIsSelected(elements[4].get()));
    EXPECT_GT(answers.load(), 0);
    EXPECT_GE(passes.load(), 40);
}
