// The model check's log lines and answers, and the scripting side of the model: specifiers,
// indexed access, the element commands and the script numbers.
#include "ComicTestSupport.h"

#include "Model/EditorServices.h"
#include "Model/Panel.h"
#include "Platform/Core/Log.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Runs the check on the comic while a LogCapture is alive and hands back the captured lines in
// order. The check's own answer goes to the optional pointer, so a test that cares only for the
// log can leave it out.
QStringList validationLines(const Comic& comic, bool* answer = nullptr)
{
    // The capture has to exist before validate() runs, because the lines are taken from it
    // afterwards.
    LogCapture log;
    const bool passed = comic.validate();
    if (answer)
        *answer = passed;
    return log.lines();
}

}  // namespace

TEST(ComicValidation, EmptyComicPasses)
{
    ComicFixture f;
    for (const auto& sheet : f.comic->sheets())
        f.comic->deleteSheet(sheet.get());
    // Starts as the opposite of the expected answer, so the last expectation holds only if the
    // check's real answer arrived here. The failing tests below start with true for the same
    // reason.
    bool passed = false;
    // The whole log is compared, so wording, order and leading spaces all count. The indent shows
    // the depth: none for the frame lines, one space for the two halves. With no elements and no
    // sheets both halves still log their start and end, and the result is a pass.
    EXPECT_EQ(validationLines(*f.comic, &passed),
              (QStringList{u"Beginning model validation"_s, u" Start validation of comic elements"_s,
                           u" Validated comic elements"_s, u" End validation of comic elements"_s,
                           u" Start validation of sheet elements"_s, u" End validation of sheet elements"_s,
                           u"Model validation complete: things are looking good."_s}));
    EXPECT_TRUE(passed);
}

// A sound comic with an element on a sheet and one inside a panel logs every step.
TEST(ComicValidation, SoundGraphLogsEveryStep)
{
    ComicFixture f;
    const auto sheet = f.insertSheet(0);
    const auto element = f.addElement(sheet.get(), Rect(0, 0, 10, 10));
    // The panel is entered by hand in both places, the sheet's children and the comic's list. The
    // check compares the two; StrayElements below shows the complaint that follows when either
    // entry is left out.
    auto panel = makeModelObject<Panel>(Rect(20, 20, 100, 100), sheet.get(), f.shared);
    sheet->addElement(panel);
    f.comic->addElement(panel);
    const auto inPanel = f.addElement(panel.get(), Rect(0, 0, 10, 10));
    bool passed = false;
    const QStringList lines = validationLines(*f.comic, &passed);
    // A failure prints the whole captured log, since the bare answer would not say which step
    // complained.
    EXPECT_TRUE(passed) << lines.join(u'\n').toStdString();
    // Two leading spaces mark a line from the comic's list, three a line from a sheet's own
    // elements. The same element is therefore expected twice, once at each depth.
    EXPECT_TRUE(lines.contains(u"  Start validation of "_s + element->description()));
    EXPECT_TRUE(lines.contains(u"  Start validation of elements on Sheet "_s + sheet->description()));
    EXPECT_TRUE(lines.contains(u"   Start validation of element "_s + element->description()));
    // The element in the panel is checked against the comic's list only.
    EXPECT_TRUE(lines.contains(u"  Start validation of "_s + inPanel->description()));
    EXPECT_FALSE(lines.contains(u"   Start validation of element "_s + inPanel->description()));
    // filter() keeps the lines that contain the text anywhere, so an empty result means no
    // complaint at any depth.
    EXPECT_EQ(lines.filter(u"ERROR"_s), QStringList());
    EXPECT_EQ(lines.last(), u"Model validation complete: things are looking good."_s);
}

// An element without an editor gives both editor lines; the sheet half still runs.
TEST(ComicValidation, ElementWithoutEditor)
{
    ComicFixture f;
    const auto sheet = f.insertSheet(0);
    const auto element = f.addElement(sheet.get(), Rect(0, 0, 10, 10));
    // One missing editor is reported at every level: two lines for the element, one for the half
    // that failed and one for the final verdict. Only the filtered error lines are compared, so
    // the ordinary progress lines may change without breaking this test.
    element->setEditor(nullptr);
    bool passed = true;
    const QStringList lines = validationLines(*f.comic, &passed);
    EXPECT_FALSE(passed);
    EXPECT_EQ(lines.filter(u"ERROR"_s),
              (QStringList{u"   ERROR: Element with nil editor"_s,
                           u"   ERROR: Element and editor don't point to each other"_s,
                           u" ERROR: comic elements failed validation"_s, u"Model validation complete: ERROR"_s}));
    EXPECT_TRUE(lines.contains(u" Start validation of sheet elements"_s));
    EXPECT_EQ(lines.last(), u"Model validation complete: ERROR"_s);
}

// Listed on two sheets: the count, no container test, and the second sheet's own complaint.
TEST(ComicValidation, ElementOnTwoSheets)
{
    ComicFixture f;
    const auto first = f.insertSheet(0);
    const auto second = f.insertSheet(1);
    const auto element = f.addElement(first.get(), Rect(0, 0, 10, 10));
    // Only the second sheet's child list is extended here; the comic's list keeps its single
    // entry. That is why the count of 2 comes up once, in the comic's half.
    second->insertObject(element, 0);
    bool passed = true;
    const QStringList lines = validationLines(*f.comic, &passed);
    EXPECT_FALSE(passed);
    // The order follows the run: the comic's half with its summary line, then the sheet half. A
    // fault in the sheet half has no summary line of its own, but still turns the final verdict
    // into an error.
    EXPECT_EQ(lines.filter(u"ERROR"_s),
              (QStringList{u"   ERROR: Element is on 2 sheets"_s, u" ERROR: comic elements failed validation"_s,
                           u"   ERROR: Element and sheet don't point to each other"_s,
                           u"Model validation complete: ERROR"_s}));
    element->setContext(first.get());
}

// In the comic's list but on no sheet and in no panel or group; on a sheet but not listed.
TEST(ComicValidation, StrayElements)
{
    ComicFixture f;
    const auto sheet = f.insertSheet(0);
    // Making an element with a sheet as its context puts it in no list. The stray is then entered
    // only in the comic's list, and the one below only in the sheet's, so each half of the check
    // finds exactly one fault.
    auto stray = makeModelObject<Element>(Rect(0, 0, 10, 10), sheet.get(), f.shared);
    f.comic->addElement(stray);
    auto unlisted = makeModelObject<Element>(Rect(0, 0, 10, 10), sheet.get(), f.shared);
    sheet->addElement(unlisted);
    bool passed = true;
    const QStringList lines = validationLines(*f.comic, &passed);
    EXPECT_FALSE(passed);
    EXPECT_EQ(lines.filter(u"ERROR"_s),
              (QStringList{u"   ERROR: Element is not on a sheet, but not in a panel or group"_s,
                           u" ERROR: comic elements failed validation"_s,
                           u"   ERROR: element not in comic list"_s, u"Model validation complete: ERROR"_s}));
    // The check changes nothing.
    EXPECT_EQ(f.comic->indexOfElement(unlisted.get()), -1);
    EXPECT_EQ(sheet->indexOfElement(stray.get()), -1);
}

// ---- Scripting ----

TEST(ComicScripting, IndexedAccess)
{
    ComicFixture f;
    // The count is taken before inserting, so the new sheet's index is known whatever number of
    // sheets the fixture's comic starts with.
    const qsizetype sheetsBefore = f.comic->countOfSheets();
    const auto sheet = f.insertSheet(sheetsBefore);
    const auto a = f.addElement(sheet.get(), Rect(0, 0, 10, 10));
    const auto b = f.addElement(sheet.get(), Rect(0, 0, 10, 10));
    const qsizetype count = f.comic->countOfElements();
    // The two elements were added last, so they are addressed from the end of the list: a at count
    // - 2 and b at count - 1.
    EXPECT_EQ(f.comic->valueAtIndex(count - 2, u"elements"_s), a);
    EXPECT_EQ(f.comic->valueAtIndex(count - 1, u"elements"_s), b);
    EXPECT_EQ(f.comic->valueAtIndex(sheetsBefore, u"sheets"_s), sheet);
    // Past the end, before the start and under other keys: nothing.
    EXPECT_EQ(f.comic->valueAtIndex(count, u"elements"_s), nullptr);
    EXPECT_EQ(f.comic->valueAtIndex(-1, u"elements"_s), nullptr);
    EXPECT_EQ(f.comic->valueAtIndex(sheetsBefore + 1, u"sheets"_s), nullptr);
    EXPECT_EQ(f.comic->valueAtIndex(0, u"extras"_s), nullptr);
}

TEST(ComicScripting, Specifiers)
{
    ComicFixture f;
    const qsizetype sheetIndex = f.comic->countOfSheets();
    const auto sheet = f.insertSheet(sheetIndex);
    const auto element = f.addElement(sheet.get(), Rect(0, 0, 10, 10));

    const std::optional<ObjectSpecifier> comicSpecifier = f.comic->objectSpecifier();
    ASSERT_TRUE(comicSpecifier);
    // The comic is the root of the chain: it is named as a plain property and not by an index in
    // some container.
    EXPECT_EQ(comicSpecifier->kind, ObjectSpecifier::Kind::Property);
    EXPECT_EQ(comicSpecifier->key, u"comic"_s);

    const std::optional<ObjectSpecifier> elementSpecifier = element->objectSpecifier();
    ASSERT_TRUE(elementSpecifier);
    EXPECT_EQ(elementSpecifier->kind, ObjectSpecifier::Kind::Index);
    EXPECT_EQ(elementSpecifier->key, u"elements"_s);
    // The index is the element's place in the comic's list, not its place on the sheet, and the
    // container named below is the comic too.
    EXPECT_EQ(elementSpecifier->index, f.comic->indexOfElement(element.get()));
    EXPECT_EQ(elementSpecifier->containerClassName, u"Comic"_s);
    // The container's specifier travels inside a QVariant, so it is unpacked first and then
    // compared by value with the comic's own.
    EXPECT_EQ(elementSpecifier->containerSpecifier.value<ObjectSpecifier>(), *comicSpecifier);

    const std::optional<ObjectSpecifier> sheetSpecifier = sheet->objectSpecifier();
    ASSERT_TRUE(sheetSpecifier);
    EXPECT_EQ(sheetSpecifier->kind, ObjectSpecifier::Kind::Index);
    EXPECT_EQ(sheetSpecifier->index, sheetIndex);

    // An element the comic does not list cannot be named.
    auto unlisted = makeModelObject<Element>(Rect(0, 0, 10, 10), sheet.get(), f.shared);
    EXPECT_FALSE(unlisted->objectSpecifier());
}

TEST(ComicScripting, ElementCommandsAndNumbers)
{
    ComicFixture f;
    const auto first = f.insertSheet(f.comic->countOfSheets());
    const auto second = f.insertSheet(f.comic->countOfSheets());
    // Four different numbers, so that two keys mixed up, such as width and height, cannot go
    // unnoticed.
    const auto element = f.addElement(first.get(), Rect(30, 40, 50, 60));
    element->setInitialized(true);

    EXPECT_FLOAT_EQ(element->valueForKey(u"frameOriginX"_s).toFloat(), 30);
    EXPECT_FLOAT_EQ(element->valueForKey(u"frameOriginY"_s).toFloat(), 40);
    EXPECT_FLOAT_EQ(element->valueForKey(u"frameSizeWidth"_s).toFloat(), 50);
    EXPECT_FLOAT_EQ(element->valueForKey(u"frameSizeHeight"_s).toFloat(), 60);
    // Compared with what redrawRect() answers instead of fixed numbers, so the test does not
    // depend on how the rectangle is derived from the frame.
    const Rect redraw = element->redrawRect();
    EXPECT_FLOAT_EQ(element->valueForKey(u"redrawRectOriginX"_s).toFloat(), redraw.origin.x);
    EXPECT_FLOAT_EQ(element->valueForKey(u"redrawRectOriginY"_s).toFloat(), redraw.origin.y);
    EXPECT_FLOAT_EQ(element->valueForKey(u"redrawRectSizeWidth"_s).toFloat(), redraw.size.width);
    EXPECT_FLOAT_EQ(element->valueForKey(u"redrawRectSizeHeight"_s).toFloat(), redraw.size.height);

    // The command has no result, which shows as an invalid QVariant. It changes only the origin:
    // (30, 40, 50, 60) becomes (0, 0, 50, 60).
    EXPECT_FALSE(element->scripterSaysMoveToOrigin().isValid());
    EXPECT_EQ(element->frame(), Rect(0, 0, 50, 60));

    // Forgets the steps recorded so far. Otherwise undoAll() below would also take back the setup,
    // and the element would not be found on the first sheet.
    f.forgetUndo();
    // The cast makes the variant hold a plain QObject pointer, as its type is fixed by the static
    // type of the argument and not by the object behind it.
    element->scripterSaysChangeSheet({{u"sheet"_s, QVariant::fromValue(static_cast<QObject*>(second.get()))}});
    EXPECT_EQ(element->context(), second.get());
    EXPECT_EQ(second->indexOfElement(element.get()), 0);
    EXPECT_EQ(first->indexOfElement(element.get()), -1);
    f.undoAll();
    EXPECT_EQ(first->indexOfElement(element.get()), 0);

    // The capture starts only here, so the one expected line belongs to the command without a
    // sheet argument.
    LogCapture log;
    element->scripterSaysChangeSheet({});
    EXPECT_EQ(log.lines().size(), 1);
}
