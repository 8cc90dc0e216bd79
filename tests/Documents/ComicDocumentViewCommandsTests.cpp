// View and arrangement commands, spray-can mode and the scripting handlers, on a document
// without a window: the switches and guides as stored view settings, align and spread reaching
// the editor of several elements only, export through the installed host, and scripts on an
// empty comic.
#include "Canvas/ComicView.h"
#include "Documents/AppController.h"
#include "Documents/ComicDocument.h"
#include "Documents/ComicWindow.h"
#include "Documents/ObjectListModel.h"
#include "DocumentsTestSupport.h"
#include "Model/Comic.h"
#include "Model/Element.h"
#include "Model/EditorServices.h"
#include "Model/ModelTestSupport.h"
#include "Model/PageSettings.h"
#include "Model/Sheet.h"
#include "Model/ViewSettings.h"
#include "Platform/Core/Log.h"
#include "Platform/Runtime/UndoManager.h"
#include "Styles/StyleDef.h"
#include "Styles/Stylesheet.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The editor of several elements as the document sees it: it records what it is asked to do.
class FakeMultiEditor : public EditorServices
{
public:
    FakeMultiEditor() : EditorServices(nullptr) {}
    // One entry for each call in the order they came, such as "alignVerticallyTo 3": the command,
    // then the option.
    QStringList calls;
};

// Reaches the fake multi-editor as the canvas's link reaches the real one.
class ArrangingLink : public EditorLink
{
public:
    void arrange(EditorServices& editor, ArrangeCommand command, int option) override
    {
        // Indexed by the command's number, so the names must stand in the order of the
        // ArrangeCommand values.
        static const char* const names[] = {"alignVerticallyTo", "alignHorizontallyTo", "spreadHorizontallyTo",
                                            "spreadVerticallyTo"};
        // An editor of another kind is passed over without a record, so calls holds only what
        // reached the fake.
        if (auto* multi = dynamic_cast<FakeMultiEditor*>(&editor))
            multi->calls << u"%1 %2"_s.arg(QLatin1StringView(names[int(command)])).arg(option);
    }
};

// A document with a comic of one sheet, connected but without a window. The tests read multi to
// learn whether the document has asked for an editor of several elements: it stays null until the
// maker runs, and a later run replaces it.
struct Fixture
{
    Fixture()
    {
        // Installed before the document is made. The maker belongs to the class and not to one
        // document, so a second Fixture replaces the first one's, and the destructor has to clear
        // it because it captures this.
        ComicDocument::setMultiEditorMaker([this](ComicDocument*) {
            multi = std::make_shared<FakeMultiEditor>();
            return multi;
        });
        document = std::make_unique<ComicDocument>();
        document->setEditorLink(std::make_shared<ArrangingLink>());
        comic = makeModelObject<Comic>();
        shared = comic->stylesheet()->styleWithName(StyleNameDefault, u"Element"_s);
        document->setComic(comic);
        // Connected before the first sheet is inserted, so the document is already attached to the
        // comic when the sheet arrives.
        document->_connectComicWithDocumentAndView();
        sheet = addSheet();
    }
    ~Fixture()
    {
        // The document goes first, while the comic it is connected to is still whole. Only then is
        // the comic cleaned and released.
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
        // The index equals the present count, so the sheet is appended at the end.
        comic->insertSheet(s, comic->countOfSheets());
        return s;
    }
    std::shared_ptr<Element> add(const QString& name, bool locked = false)
    {
        // The parent is the fixture's first sheet, even when a test has added others. The element
        // is entered in the sheet and in the comic, as the tests read both lists.
        auto element = makeModelObject<Element>(Rect(10, 10, 50, 50), sheet.get(), shared);
        element->setObjectName(name);
        element->setInitialized(true);
        element->setLocked(locked);
        sheet->addElement(element);
        comic->addElement(element);
        return element;
    }
    void select(const std::vector<std::shared_ptr<Element>>& elements)
    {
        // Starts from nothing and adds the elements one at a time. The current state is read anew
        // on each turn, because an addition can change it: the tests see 0 with nothing selected
        // and 2 with three elements.
        document->deselectAll();
        for (const auto& element : elements)
            document->_changeFromState(document->_currentState(), 3, element.get());
    }

    std::shared_ptr<FakeMultiEditor> multi;
    std::unique_ptr<ComicDocument> document;
    std::shared_ptr<Comic> comic;
    std::shared_ptr<StyleDef> shared;
    std::shared_ptr<Sheet> sheet;
};

}

// Each switch stores the opposite of the state its menu item shows.
TEST(ViewCommands, SwitchesStoreTheOppositeOfTheItemsState)
{
    Fixture f;
    const auto settings = f.comic->viewSettings();
    struct Row
    {
        const char* name;
        QString action;
        // Pointers to members let one loop drive all the switches: command is called with the
        // state the item shows, and value reads back what was stored.
        void (ComicDocument::*command)(bool);
        bool (ViewSettings::*value)() const;
    };
    const Row rows[] = {
        {"smart guides", u"enableSmartAlignmentGuides:"_s, &ComicDocument::enableSmartAlignmentGuides,
         &ViewSettings::sglEnabled},
        {"snap", u"snapToGrid:"_s, &ComicDocument::snapToGrid, &ViewSettings::snapEnabled},
        {"grid", u"showGrid:"_s, &ComicDocument::showGrid, &ViewSettings::gridEnabled},
        {"lock guides", u"lockManualGuides:"_s, &ComicDocument::lockManualGuides, &ViewSettings::manualGuidesLocked},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        (f.document.get()->*row.command)(true);
        EXPECT_FALSE((settings.get()->*row.value)());
        (f.document.get()->*row.command)(false);
        EXPECT_TRUE((settings.get()->*row.value)());
        // The menu shows the value it now reads, and the next choice turns it back.
        const auto item = f.document->validateMenuItem(row.action);
        // The state is optional, and an item without one would make the next line meaningless.
        // Here the setting is true, the item shows true, and handing that back stores false.
        ASSERT_TRUE(item.checked.has_value());
        (f.document.get()->*row.command)(*item.checked);
        EXPECT_FALSE((settings.get()->*row.value)());
    }
}

TEST(ViewCommands, GuidesGoAcrossTheMiddleOfThePageAndClearTogether)
{
    Fixture f;
    const auto settings = f.comic->viewSettings();
    // Set outright, so the expected positions do not rest on the default page size.
    f.comic->pageSettings()->setWidth(612);
    f.comic->pageSettings()->setHeight(792);
    f.document->addHorizontalGuide();
    f.document->addVerticalGuide();
    // A second guide at the same place is kept beside the first and not merged with it.
    f.document->addVerticalGuide();
    // A page's trim runs from x = -width to 0 in its sheet.
    EXPECT_EQ(settings->horizontalGuides(), QVariantList{396.0f});
    EXPECT_EQ(settings->verticalGuides(), (QVariantList{-306.0f, -306.0f}));
    // An odd size keeps its half point.
    f.comic->pageSettings()->setHeight(595);
    f.document->addHorizontalGuide();
    EXPECT_FLOAT_EQ(settings->horizontalGuides().last().toFloat(), 297.5f);
    // One call empties both lists.
    f.document->clearManualGuides();
    EXPECT_TRUE(settings->horizontalGuides().isEmpty());
    EXPECT_TRUE(settings->verticalGuides().isEmpty());
}

// Align and spread reach the multi-editor only with several elements selected, each with the
// inspector's option of its axis (without an inspector: left and top).
TEST(ViewCommands, AlignAndSpreadOnlyWithSeveralSelected)
{
    Fixture f;
    const auto a = f.add(u"a"_s);
    const auto b = f.add(u"b"_s);
    const auto c = f.add(u"c"_s, true);

    f.document->alignVertically();   // nothing selected
    EXPECT_EQ(f.multi, nullptr);
    // One element is still too few: both commands return without an editor being made.
    f.select({a});
    f.document->alignVertically();
    f.document->spreadHorizontally();
    EXPECT_EQ(f.multi, nullptr);

    // The third element is locked, and the selection still takes it. Selecting several is what
    // makes the document ask for the multi-editor, before any command is given.
    f.select({a, b, c});
    ASSERT_NE(f.multi, nullptr);
    ASSERT_EQ(f.document->_currentState(), 2);
    f.document->alignVertically();
    f.document->alignHorizontally();
    f.document->spreadHorizontally();
    f.document->spreadVertically();
    // The options are paired crosswise. Aligning vertically lines up left edges, so it shares 3
    // with spreading horizontally; aligning horizontally lines up tops and shares 0 with spreading
    // vertically.
    EXPECT_EQ(f.multi->calls, (QStringList{u"alignVerticallyTo 3"_s, u"alignHorizontallyTo 0"_s,
                                           u"spreadHorizontallyTo 3"_s, u"spreadVerticallyTo 0"_s}));
}

TEST(ViewCommands, ExportGoesThroughTheInstalledHostOrIsLogged)
{
    Fixture f;
    {
        // No opener is installed yet, so the command leaves only a log line.
        LogCapture log;
        f.document->exportDocument();
        EXPECT_TRUE(log.contains(u"export"_s));
    }
    int opened = 0;
    QObject sender;
    // The opener is held by the class and captures locals of this test by reference, so it is
    // taken out again before the test ends.
    ComicDocument::setExportSheetOpener([&](ComicDocument& document, QObject* from) {
        EXPECT_EQ(&document, f.document.get());
        EXPECT_EQ(from, &sender);
        ++opened;
    });
    f.document->exportDocument(&sender);
    ComicDocument::setExportSheetOpener({});
    EXPECT_EQ(opened, 1);
}

// ---- Spray-can mode ----

namespace {

// Stands in for the spray can's canvas; the document only hands it on.
struct CanvasMaker
{
    CanvasMaker()
    {
        // Records the size of each request even when it then fails, so an empty list means that
        // the document never asked.
        ComicDocument::setSprayCanvasMaker([this](Size size) -> std::shared_ptr<DWCanvas> {
            sizes.push_back(size);
            if (fail)
                return nullptr;
            // This shared_ptr constructor shares ownership of holder but stores the address under
            // another type. No DWCanvas lives there, so the pointer may be compared and passed on
            // but must not be read through.
            return std::shared_ptr<DWCanvas>(holder, reinterpret_cast<DWCanvas*>(holder.get()));
        });
    }
    // The installed maker captures this, so it must not outlive the object.
    ~CanvasMaker() { ComicDocument::setSprayCanvasMaker({}); }
    std::shared_ptr<int> holder = std::make_shared<int>(0);
    std::vector<Size> sizes;
    // Gives a maker that is installed but returns null, a different case from having no maker at
    // all.
    bool fail = false;
};

}

TEST(SprayCanMode, AnEmptyComicDoesNothing)
{
    Fixture f;
    CanvasMaker maker;
    f.comic->deleteSheet(f.sheet.get());
    ASSERT_EQ(f.comic->countOfSheets(), 0);
    EXPECT_EQ(f.document->prepForSpraying(), nullptr);
    EXPECT_FALSE(f.document->spraying());
    // The document gives up before asking for a canvas, since there is no sheet to take a size
    // from.
    EXPECT_TRUE(maker.sizes.empty());
}

TEST(SprayCanMode, ClearsTheSelectionAndBlocksReorderingAndUndoUntilCleanedUp)
{
    Fixture f;
    CanvasMaker maker;
    const auto a = f.add(u"a"_s);
    f.select({a});
    // Something must be on the undo stack. Otherwise _isUndoable would be false in any case, and
    // the checks below could not show that spraying blocks it.
    f.document->undoManager()->registerUndo(f.document.get(), [] {});
    runOnePass();
    // These two fix the state beforehand, so the change after prepForSpraying is known to come
    // from the mode.
    ASSERT_TRUE(f.document->_isUndoable());
    ASSERT_TRUE(f.document->dragReorderAllowed());

    const auto canvas = f.document->prepForSpraying();
    ASSERT_NE(canvas, nullptr);
    ASSERT_EQ(maker.sizes.size(), 1u);
    // The canvas gets the size of the sheet, which the fixture makes 612 by 792.
    EXPECT_EQ(maker.sizes.front(), Size(612, 792));
    EXPECT_TRUE(f.document->spraying());
    EXPECT_EQ(f.document->selectedElementCount(), 0u);
    EXPECT_FALSE(f.document->dragReorderAllowed());
    EXPECT_FALSE(f.document->_isUndoable());
    EXPECT_FALSE(f.document->validateMenuItem(u"deletePage:"_s).enabled);

    // The window's undo follows the document: nothing to undo while spraying.
    {
        // The same window is asked before and after the cleanup, so its undo item has to follow
        // the document's mode and not a state taken when the window was made.
        ComicWindow window(f.document.get());
        EXPECT_FALSE(window.validateMenuItem(u"undo:"_s).enabled);
        f.document->cleanupAfterSpraying();
        EXPECT_TRUE(window.validateMenuItem(u"undo:"_s).enabled);
        EXPECT_FALSE(f.document->spraying());
        EXPECT_TRUE(f.document->dragReorderAllowed());
        EXPECT_TRUE(f.document->_isUndoable());
        // Closed inside the block, while the document it was built on still exists.
        window.close();
    }
}

TEST(SprayCanMode, WithoutACanvasTheModeStaysOff)
{
    Fixture f;
    {
        LogCapture log;   // no spray can installed
        EXPECT_EQ(f.document->prepForSpraying(), nullptr);
        // A missing maker is reported by one log line and a null result.
        EXPECT_EQ(log.lines().size(), 1);
    }
    CanvasMaker maker;
    maker.fail = true;
    // A fresh capture, begun after the first one's block has ended, so the count below covers the
    // failing maker alone.
    LogCapture log;
    EXPECT_EQ(f.document->prepForSpraying(), nullptr);
    EXPECT_FALSE(f.document->spraying());
    EXPECT_EQ(log.lines().size(), 1);
}

// ---- Scripting ----

TEST(Scripting, AddCaptionChangesNothingAndValidateAnswersTheComicsCheck)
{
    Fixture f;
    f.add(u"a"_s);
    // Emptied after the element is added, so that canUndo below speaks only for the caption
    // command.
    f.document->undoManager()->removeAllActions();
    const qsizetype elements = f.comic->countOfElements();
    f.document->scripterSaysAddCaption();
    runOnePass();
    EXPECT_EQ(f.comic->countOfElements(), elements);
    EXPECT_FALSE(f.document->undoManager()->canUndo());
    EXPECT_TRUE(f.document->scripterSaysValidate());
}

TEST(Scripting, SelectingASheetTakesOnlySheetsOfThisComicByIndexInRange)
{
    Fixture f;
    // With two sheets the valid indexes are 0 and 1, which makes 2 the first one out of range
    // below.
    const auto second = f.addSheet();
    const auto a = f.add(u"a"_s);
    f.select({a});
    EXPECT_TRUE(f.document->scripterSaysSelectSheet(second.get()));
    EXPECT_EQ(f.document->selectedSheet(), second);
    // Selecting a sheet by script leaves the element selection alone.
    EXPECT_EQ(f.document->selectedElementCount(), 1u);
    EXPECT_TRUE(f.document->scripterSaysSelectSheetAtIndex(0));
    EXPECT_EQ(f.document->selectedSheet(), f.sheet);

    // Its sheet is a real one but belongs to another comic. The fixture is built before the log
    // capture, so its setup adds nothing to the count.
    Fixture other;
    LogCapture log;
    EXPECT_FALSE(f.document->scripterSaysSelectSheet(other.sheet.get()));
    EXPECT_FALSE(f.document->scripterSaysSelectSheet(nullptr));
    for (const qsizetype index : {qsizetype(-1), qsizetype(2), qsizetype(1000)})
        EXPECT_FALSE(f.document->scripterSaysSelectSheetAtIndex(index)) << index;
    // The refusals leave the earlier choice as it was and do not clear it.
    EXPECT_EQ(f.document->selectedSheet(), f.sheet);
    // Two refused sheets and three refused indexes, with one line for each.
    EXPECT_EQ(log.lines().size(), 5);
}

TEST(Scripting, SelectAllAndDeselectAllOnAnEmptyComic)
{
    Fixture f;
    f.comic->deleteSheet(f.sheet.get());
    ASSERT_EQ(f.comic->countOfSheets(), 0);
    f.document->scripterSaysSelectAll();
    EXPECT_EQ(f.document->selectedElementCount(), 0u);
    f.document->scripterSaysDeselectAll();
    // State 0 is the state with nothing selected.
    EXPECT_EQ(f.document->_currentState(), 0);
    // With no sheets even the first index is out of range.
    EXPECT_FALSE(f.document->scripterSaysSelectSheetAtIndex(0));
    EXPECT_TRUE(f.document->scripterSaysValidate());
}

TEST(Scripting, TheDocumentIsNamedByItsFileName)
{
    Fixture f;
    f.document->setFileURL(QUrl::fromLocalFile(u"/tmp/some where/My Comic.fyn"_s));
    // The specifier carries the last part of the path with its extension. The folder, here one
    // with a space, plays no part.
    const auto specifier = f.document->objectSpecifier();
    EXPECT_EQ(specifier.containerKey, u"orderedDocuments"_s);
    EXPECT_EQ(specifier.name, u"My Comic.fyn"_s);
    // The lookup finds only documents the application controller knows, so this one has to be
    // added first. The controller is shared, so the document is taken out again before it is
    // destroyed.
    AppController::sharedAppController().addDocument(f.document.get());
    EXPECT_EQ(ComicDocument::documentForObjectSpecifier(specifier), f.document.get());
    EXPECT_EQ(ComicDocument::documentForObjectSpecifier({u"orderedDocuments"_s, u"Other.fyn"_s}), nullptr);
    AppController::sharedAppController().removeDocument(f.document.get());
    // The specifier only names the document. Once that is removed from the controller, the same
    // specifier finds nothing.
    EXPECT_EQ(ComicDocument::documentForObjectSpecifier(specifier), nullptr);
}

TEST(Scripting, DeleteRemovesOnlyTheUnlockedOfTheSelection)
{
    Fixture f;
    const auto a = f.add(u"a"_s);
    const auto locked = f.add(u"locked"_s, true);
    f.select({a, locked});
    // Both must be in the selection, or the locked element's survival would prove nothing.
    ASSERT_EQ(f.document->selectedElementCount(), 2u);
    f.document->scripterSaysDeleteComicelement();
    EXPECT_EQ(f.comic->countOfElements(), 1);
    // The element left over is checked by identity, as the count alone would also fit deleting the
    // wrong one.
    EXPECT_EQ(f.comic->elements().front(), locked);
    EXPECT_TRUE(f.document->scripterSaysValidate());
}

// A script may delete the only sheet (no validation stops it); the document goes on working.
TEST(Scripting, EveryCommandAfterTheLastSheetWasDeleted)
{
    Fixture f;
    RecordingAlerts alerts;
    f.add(u"a"_s);
    // Deleting works on the selected sheet, so one has to be chosen first.
    ASSERT_TRUE(f.document->scripterSaysSelectSheetAtIndex(0));
    f.document->scripterSaysDeletePage();
    ASSERT_EQ(f.comic->countOfSheets(), 0);
    // The element on the sheet goes from the comic's own list together with the sheet.
    EXPECT_EQ(f.comic->countOfElements(), 0);

    LogCapture log;
    f.document->scripterSaysDeletePage();   // none selected: nothing
    f.document->scripterSaysDeleteComicelement();
    f.document->scripterSaysBringForward();
    f.document->scripterSaysBringToFront();
    f.document->scripterSaysSendBackward();
    f.document->scripterSaysSendToBack();
    f.document->scripterSaysAddCaption();
    f.document->scripterSaysSelectAll();
    EXPECT_EQ(f.document->selectedElementCount(), 0u);
    f.document->scripterSaysDeselectAll();
    EXPECT_FALSE(f.document->scripterSaysSelectSheetAtIndex(0));
    EXPECT_TRUE(f.document->scripterSaysValidate());
    // None of the commands puts a question or a warning to the user, not even the deletion of the
    // last page.
    EXPECT_TRUE(alerts.requests.isEmpty());

    // Adding a page appends one, and it can be chosen again.
    f.document->scripterSaysAddPage();
    ASSERT_EQ(f.comic->countOfSheets(), 1);
    EXPECT_TRUE(f.document->scripterSaysSelectSheetAtIndex(0));
    EXPECT_EQ(f.document->selectedSheet(), f.comic->sheetAtIndex(0));
    EXPECT_TRUE(f.document->scripterSaysValidate());
}

TEST(Scripting, DepthCommandsWorkOnTheSelection)
{
    Fixture f;
    const auto a = f.add(u"a"_s);
    const auto b = f.add(u"b"_s);
    f.select({a});
    f.document->scripterSaysBringToFront();
    // The end of the list is the front of the drawing order. The list starts as a, b and becomes
    // b, a.
    EXPECT_EQ(f.sheet->elements().back(), a);
    f.document->scripterSaysSendToBack();
    EXPECT_EQ(f.sheet->elements().front(), a);
    // With two elements a single step is the whole way, so a changes between the two ends of the
    // list: b, a here and a, b after the next command.
    f.document->scripterSaysBringForward();
    EXPECT_EQ(f.sheet->elements().back(), a);
    f.document->scripterSaysSendBackward();
    EXPECT_EQ(f.sheet->elements().front(), a);
}

// With the canvas's own editor of several elements, aligning moves the elements.
TEST(ViewCommands, AlignMovesTheElementsThroughTheCanvasEditor)
{
    Fixture f;
    // Replaces the fixture's fake maker with the canvas's own, and the plain EditorLink below
    // replaces the recording one. The fixture's multi stays unused here.
    ComicDocument::registerMultiEditor();
    f.document->setEditorLink(std::make_shared<EditorLink>());
    ComicView view(nullptr, 72);
    // Lets show() do its work without a window appearing on the screen.
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(500, 400);
    view.show();
    f.document->setComicView(&view);
    // The fixture connected before there was a view, so the connection is made again with the view
    // set.
    f.document->_connectComicWithDocumentAndView();
    const auto a = f.add(u"a"_s);
    const auto b = f.add(u"b"_s);
    // The frames differ in x and in y, so equal origins can only come from the commands. The
    // widths differ too, 50 and 30: lining up the centres would leave the left edges 10 apart.
    a->setFrame(Rect(40, 10, 50, 50));
    b->setFrame(Rect(120, 200, 30, 30));
    f.select({a, b});
    f.document->alignVertically();   // left edges, the inspector's first choice
    EXPECT_FLOAT_EQ(a->frame().origin.x, b->frame().origin.x);
    f.document->alignHorizontally();   // tops
    EXPECT_FLOAT_EQ(a->frame().origin.y, b->frame().origin.y);
    f.document->deselectAll();
    // The view is a local made after the fixture and is destroyed before it. The document must
    // therefore be disconnected and let go of the view while both still exist.
    f.document->_disconnectComicWithDocumentAndView();
    f.document->setComicView(nullptr);
    ComicDocument::setMultiEditorMaker({});
}
