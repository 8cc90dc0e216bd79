/*
 * Saves comics as template packages and builds comics from a template plus a list of picture
 * files, working on real packages in temporary folders. The helpers turn a short description of
 * sheets into a saved template, write numbered pictures, and read back how many pictures landed in
 * each panel, so a test can state its layout and result as plain numbers. The fixture gives its
 * tests two scratch folders and a record of the alerts raised. Template tests check the file, the
 * open document and the folder around it after success, failure and cancelling; quick comic tests
 * check which sheets are repeated and when filling stops.
 */
#include "PackageTestSupport.h"

#include "Documents/AppController.h"
#include "Documents/BlankTemplate.h"
#include "Model/Image.h"
#include "Model/PageSettings.h"
#include "Model/Panel.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/Log.h"
#include "Platform/Runtime/UndoManager.h"

#include <QFileDialog>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Panels laid out in a row on the sheet, in reading order.
void addPanels(Comic& comic, Sheet& sheet, int count)
{
    auto style = comic.stylesheet()->styleWithName(StyleNameDefault, u"Panel"_s);
    const Rect frame = sheet.frame();
    // Ten points stay free at the left, and each panel is 10 narrower than its share, which makes
    // the gaps. On a sheet 620 wide with 4 panels the share is 150, so panels 140 wide start at
    // 10, 160, 310 and 460. The max keeps a count of 0 from dividing by zero.
    const float width = (frame.size.width - 20) / float(std::max(count, 1));
    for (int i = 0; i < count; ++i) {
        auto panel = makeModelObject<Panel>(
            Rect(frame.origin.x + 10 + width * float(i), frame.origin.y + 40, width - 10, 150), &sheet, style);
        // The panel goes into the sheet, whose reading order picturesPerPanel walks, and into the
        // comic as well.
        sheet.addElement(panel);
        comic.addElement(panel);
    }
}

struct Layout
{
    bool spread = false;
    int panels = 0;
};

// A template of the sheets given (the first one replaces the blank template's page).
QString makeTemplate(const QString& folder, const QString& name, const std::vector<Layout>& sheets)
{
    // The template's own name is part of the blank's name, so one test can make several templates
    // in the same folder without their blanks colliding. It also supplies the extension.
    const QString blank = folder + u"/Blank-for-"_s + name;
    if (!BlankTemplate::write(blank))
        return {};
    ComicDocument doc;
    if (!doc.openURL(QUrl::fromLocalFile(blank)))
        return {};
    doc.waitForPictureRestore();
    Comic& comic = *doc.comic();
    for (size_t i = 0; i < sheets.size(); ++i) {
        std::shared_ptr<Sheet> sheet;
        // The blank template already has one single page, so a leading single page reuses it and
        // only gets panels.
        if (i == 0 && !sheets[i].spread) {
            sheet = comic.sheetAtIndex(0);
        } else {
            sheet = sheets[i].spread ? comic.newBlankTwoPageSheet() : comic.newBlankOnePageSheet();
            comic.insertSheet(sheet, comic.countOfSheets());
            // A leading spread cannot reuse the blank's page. The spread is appended at index 1
            // first and the old page deleted afterwards, which moves the spread to index 0 and
            // never leaves the comic without a sheet.
            if (i == 0)
                comic.deleteSheet(comic.sheetAtIndex(0).get());
        }
        addPanels(comic, *sheet, sheets[i].panels);
    }
    const QString path = folder + u'/' + name;
    // The 1 means the save panel was accepted; 0 would mean cancelled. An empty string tells the
    // caller that some step failed.
    return doc.saveDocumentAsTemplatePanelDidEnd(1, path) ? path : QString();
}

QStringList makePictures(const QString& folder, int count)
{
    QStringList paths;
    // The number in the file name lets a test check the order of placing later. The hue moves by
    // 37 per picture and wraps at 360, the range fromHsv accepts: picture 10 gets hue 10.
    for (int i = 0; i < count; ++i)
        paths.append(writeTestPicture(folder + u"/picture-%1.png"_s.arg(i), QColor::fromHsv((i * 37) % 360, 200, 200)));
    return paths;
}

// Pictures placed in each panel of the sheet, in reading order.
std::vector<int> picturesPerPanel(const Sheet& sheet)
{
    // One entry per panel, 0 for a panel without pictures. A sheet without panels gives an empty
    // vector, which is a different answer from {0}.
    std::vector<int> counts;
    for (const auto& panel : sheet.panelsInReadOrder()) {
        int n = 0;
        for (const auto& element : panel->elements())
            n += element->isImage() ? 1 : 0;
        counts.push_back(n);
    }
    return counts;
}

struct TemplatesFixture : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE(scratch.isValid());
        ASSERT_TRUE(folder.isValid());
    }

    FixedDates dates;
    RecordingAlerts alerts;
    QTemporaryDir scratch;
    // Kept apart from scratch so that it holds nothing but what a test saves on purpose; the tests
    // can then compare its whole listing and notice any leftover temporary file.
    QTemporaryDir folder;
};

}  // namespace

// ---- Save as template ----

TEST_F(TemplatesFixture, SavingOverAnExistingTemplateReplacesItAndLeavesTheDocumentAsItWas)
{
    const QString blank = scratch.path() + u"/Blank.fyntpl"_s;
    ASSERT_TRUE(BlankTemplate::write(blank));
    ComicDocument doc;
    ASSERT_TRUE(doc.openURL(QUrl::fromLocalFile(blank)));
    doc.waitForPictureRestore();
    const QUrl file = QUrl::fromLocalFile(folder.path() + u"/Mine.fyn"_s);
    ASSERT_TRUE(doc.saveToURL(file, FYDocumentType));
    const QString name = doc.displayName();
    Comic& comic = *doc.comic();
    // These edits come after the save, so the document has undo steps and unsaved changes that
    // saving a template must not clear.
    addPanels(comic, *comic.sheetAtIndex(0), 2);
    runPasses();
    ASSERT_TRUE(doc.undoManager()->canUndo());
    const int changes = doc.changeCount();

    const QString path = folder.path() + u"/Comic Template.fyntpl"_s;
    ASSERT_TRUE(doc.saveDocumentAsTemplatePanelDidEnd(1, path));
    // The extra page tells the two templates apart: the first was written with one sheet, so the
    // count of 2 read back below proves that the second replaced it.
    comic.insertSheet(comic.newBlankOnePageSheet(), 1);
    runPasses();
    // The chosen name gets the template extension.
    ASSERT_TRUE(doc.saveDocumentAsTemplatePanelDidEnd(1, folder.path() + u"/Comic Template"_s));
    EXPECT_TRUE(alerts.requests.isEmpty());

    // One template, the second one, written as a template.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{u"Comic Template.fyntpl"_s, u"Mine.fyn"_s}));
    // A second document reads the package from disk, so the checks see what was written and not
    // the state of the open document.
    ComicDocument reader;
    ASSERT_TRUE(reader.readFromURL(QUrl::fromLocalFile(path), FYDocumentType));
    reader.waitForPictureRestore();
    EXPECT_EQ(reader.comic()->countOfSheets(), 2);
    EXPECT_TRUE(reader.comic()->isTheme());
    EXPECT_FALSE(QFileInfo::exists(path + u"/Thumbnails/ThemeSheet-000.tiff"_s));
    EXPECT_TRUE(QFileInfo::exists(path + u"/QuickLook/Thumbnail.tiff"_s));

    // The document is still its own file, with its name, changes and undo.
    EXPECT_EQ(doc.fileURL(), file);
    EXPECT_EQ(doc.displayName(), name);
    // At least, not equal: inserting the page after the count was taken may raise it. Only a drop
    // would mean that the template save had counted as saving the document.
    EXPECT_GE(doc.changeCount(), changes);
    EXPECT_TRUE(doc.undoManager()->canUndo());
    // The written template is a theme while the open comic is not. A flag left set here would also
    // end up in the document's next ordinary save, which is read back below.
    EXPECT_FALSE(comic.isTheme());
    EXPECT_FALSE(comic.isPosingAsTheme());
    EXPECT_FALSE(doc.isBusyAnimating());
    // Saving its own file afterwards still works and is no template.
    ASSERT_TRUE(doc.saveToURL(file, FYDocumentType));
    ComicDocument again;
    ASSERT_TRUE(again.readFromURL(file, FYDocumentType));
    again.waitForPictureRestore();
    EXPECT_FALSE(again.comic()->isTheme());
}

TEST_F(TemplatesFixture, AFailingWriteLeavesTheOldTemplateAndRestoresTheFlags)
{
    const QString blank = scratch.path() + u"/Blank.fyntpl"_s;
    ASSERT_TRUE(BlankTemplate::write(blank));
    ComicDocument doc;
    ASSERT_TRUE(doc.openURL(QUrl::fromLocalFile(blank)));
    doc.waitForPictureRestore();
    ComicBuilder builder(doc, doc.sharedComic());
    // The returned entry name serves twice: it links the element to the picture, and later finds
    // the stored file to remove.
    const QString red = builder.addPicture(scratch.path(), u"red.png"_s, Qt::red);
    auto sheet = builder.comic->sheetAtIndex(0);
    builder.addElement(sheet.get(), Rect(30, 30, 100, 100), red);
    const QString path = folder.path() + u"/Old.fyntpl"_s;
    ASSERT_TRUE(doc.saveDocumentAsTemplatePanelDidEnd(1, path));
    // Taken while the first save is still intact, so the failed save can be compared with it file
    // by file.
    const auto before = snapshotFolder(path);

    // The picture's file goes: the next write cannot finish.
    ASSERT_TRUE(QFile::remove(doc.imageStore().urlForEntry(red).toLocalFile()));
    int busy = 0;
    QObject::connect(&doc, &ComicDocument::busyAnimationStarted, [&] { ++busy; });
    EXPECT_FALSE(doc.saveDocumentAsTemplatePanelDidEnd(1, path));
    // The busy state was entered once and, by the next check, left again although the write
    // failed.
    EXPECT_EQ(busy, 1);
    EXPECT_FALSE(doc.isBusyAnimating());
    EXPECT_EQ(snapshotFolder(path), before);
    EXPECT_EQ(alerts.identifiers(), QStringList{u"SaveTemplateFailed"_s});
    EXPECT_FALSE(doc.comic()->isTheme());
    EXPECT_FALSE(doc.comic()->isPosingAsTheme());
    // The old template is the only entry: the failed write left no half-made package beside it.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{u"Old.fyntpl"_s});

    // Cancelled: nothing happens at all.
    EXPECT_FALSE(doc.saveDocumentAsTemplatePanelDidEnd(0, folder.path() + u"/Other.fyntpl"_s));
    EXPECT_FALSE(QFileInfo::exists(folder.path() + u"/Other.fyntpl"_s));
    // Still 1 from the failed save, so cancelling returns before the busy state even begins.
    EXPECT_EQ(busy, 1);
}

TEST_F(TemplatesFixture, TheDialogStartsInTheUserTemplateFolderMadeWhenMissing)
{
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    // The user's template folder is looked up below XDG_DATA_HOME, so pointing that into scratch
    // keeps the test out of the real one. The data folder does not exist yet, which makes the
    // dialog create the whole path.
    qputenv("XDG_DATA_HOME", QFile::encodeName(scratch.path() + u"/data"_s));
    ComicDocument doc;
    ComicBuilder builder(doc);
    builder.addSheet();
    QFileDialog* dialog = doc.saveDocumentAsTemplate(nullptr);
    ASSERT_TRUE(dialog);
    const QString templates = AppController::userTemplatesPath();
    EXPECT_TRUE(templates.startsWith(scratch.path()));
    EXPECT_TRUE(QFileInfo(templates).isDir());
    EXPECT_EQ(QDir(dialog->directory()).absolutePath(), QDir(templates).absolutePath());
    EXPECT_EQ(dialog->defaultSuffix(), FYTemplateExtension);
    ASSERT_FALSE(dialog->selectedFiles().isEmpty());
    EXPECT_EQ(QFileInfo(dialog->selectedFiles().front()).completeBaseName(), u"Untitled"_s);
    dialog->reject();
    runPasses();
    // Opening and rejecting the dialog makes the folder but writes no template into it.
    EXPECT_TRUE(QDir(templates).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());

    // A folder that cannot be made: the error, no dialog.
    QFile blocker(scratch.path() + u"/file"_s);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The data home is now a regular file. No folder can be created below a file, whatever rights
    // the user running the test has.
    qputenv("XDG_DATA_HOME", QFile::encodeName(blocker.fileName()));
    EXPECT_EQ(doc.saveDocumentAsTemplate(nullptr), nullptr);
    EXPECT_EQ(alerts.identifiers(), QStringList{u"TemplateFolderFailed"_s});
    // A null array from qgetenv means the variable was not set, so it is removed again and not set
    // to an empty value.
    if (previous.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", previous);
}

// ---- Quick comic ----

TEST(QuickComicTimeLeft, TextsByEstimate)
{
    struct Case
    {
        double elapsed;
        qsizetype placed, remaining;
        QString key;
        qint64 minutes;
    };
    // The estimate is elapsed / placed * remaining, in seconds: 12 / 10 * 50 = 60. Up to 60 reads
    // as less than a minute, 61 to 119 as about one, and from 120 on whole minutes are shown, cut
    // and not rounded: 270 s is 4.5 minutes and gives 4. With nothing placed there is no rate to
    // divide by.
    const Case cases[] = {
        {12, 10, 40, u"LessThanMinute"_s, 0},   // 48 s
        {12, 10, 50, u"LessThanMinute"_s, 0},   // 60 s
        {12, 10, 51, u"AboutAMinute"_s, 0},     // 61 s
        {12, 10, 99, u"AboutAMinute"_s, 0},     // 118.8 s, cut to 118
        {12, 10, 100, u"AboutNMinutes"_s, 2},   // 120 s
        {30, 1, 9, u"AboutNMinutes"_s, 4},      // 270 s
        {100, 0, 5, u"LessThanMinute"_s, 0},    // nothing placed yet
    };
    for (const Case& c : cases) {
        QString expected = LocalizedString(c.key);
        // Only the text with a number has a place for one; a 0 in the table marks the others.
        if (c.minutes)
            expected = expected.arg(c.minutes);
        EXPECT_EQ(ComicDocument::quickComicTimeRemainingText(c.elapsed, c.placed, c.remaining), expected)
            << c.elapsed << " " << c.placed << " " << c.remaining;
        // Were a text missing and its key returned instead, the comparison above could match on
        // both sides, so this makes sure that a real text exists.
        EXPECT_NE(LocalizedString(c.key), c.key);
    }
}

TEST_F(TemplatesFixture, FewerPicturesThanPanelsFillTheFirstSheetOnly)
{
    const QString tpl = makeTemplate(scratch.path(), u"Four.fyntpl"_s, {{false, 4}});
    ASSERT_FALSE(tpl.isEmpty());
    ComicDocument doc;
    ASSERT_TRUE(doc.quickComicWithTheme(QUrl::fromLocalFile(tpl), makePictures(scratch.path(), 3)));
    ASSERT_EQ(doc.comic()->countOfSheets(), 1);
    // Three pictures fill the panels in reading order, and the fourth panel stays empty without an
    // alert, since no picture was left over.
    EXPECT_EQ(picturesPerPanel(*doc.comic()->sheetAtIndex(0)), (std::vector<int>{1, 1, 1, 0}));
    EXPECT_EQ(doc.imageStore().count(), 3);
    // The progress window outlives the run but is hidden by then.
    ASSERT_TRUE(doc.quickComicProgressWindow());
    EXPECT_FALSE(doc.quickComicProgressWindow()->isVisible());
    EXPECT_TRUE(alerts.requests.isEmpty());
}

TEST_F(TemplatesFixture, AOneSheetTemplateRepeatsUntilEveryPictureIsPlaced)
{
    const QString tpl = makeTemplate(scratch.path(), u"Three.fyntpl"_s, {{false, 3}});
    ComicDocument doc;
    // Five pictures at three a sheet need two sheets, the second with one panel left empty.
    ASSERT_TRUE(doc.quickComicWithTheme(QUrl::fromLocalFile(tpl), makePictures(scratch.path(), 5)));
    ASSERT_EQ(doc.comic()->countOfSheets(), 2);
    EXPECT_EQ(picturesPerPanel(*doc.comic()->sheetAtIndex(0)), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(picturesPerPanel(*doc.comic()->sheetAtIndex(1)), (std::vector<int>{1, 1, 0}));
    // Each picture is an image element of the document's own picture, in the order given.
    std::vector<QString> ids;
    for (const auto& sheet : doc.comic()->sheets())
        for (const auto& panel : sheet->panelsInReadOrder())
            for (const auto& element : panel->elements())
                if (element->isImage())
                    ids.push_back(static_cast<Image*>(element.get())->imageID());
    ASSERT_EQ(ids.size(), 5u);
    // Sheets, panels and elements were walked in reading order, so the id at position i must lead
    // to the file of picture i.
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_TRUE(doc.imageStore().urlForEntry(ids[i]).toLocalFile().endsWith(u"picture-%1.png"_s.arg(i)));
}

TEST_F(TemplatesFixture, AddedSheetsNeverUseTheFirstTemplateSheet)
{
    const QString tpl = makeTemplate(scratch.path(), u"Two.fyntpl"_s, {{false, 1}, {false, 2}});
    ComicDocument doc;
    // 1 + 2 + 2 + 2 = 7 gives four sheets. If the first template sheet were repeated too, the run
    // would be 1, 2, 1, 2, 1 and need five.
    ASSERT_TRUE(doc.quickComicWithTheme(QUrl::fromLocalFile(tpl), makePictures(scratch.path(), 7)));
    ASSERT_EQ(doc.comic()->countOfSheets(), 4);
    EXPECT_EQ(picturesPerPanel(*doc.comic()->sheetAtIndex(0)), (std::vector<int>{1}));
    for (qsizetype i = 1; i < 4; ++i)
        EXPECT_EQ(picturesPerPanel(*doc.comic()->sheetAtIndex(i)), (std::vector<int>{1, 1})) << i;
}

TEST_F(TemplatesFixture, OnlySpreadsAfterTheFirstSheetPutABlankPageBeforeAnEvenPlace)
{
    const QString tpl = makeTemplate(scratch.path(), u"Spreads.fyntpl"_s, {{false, 1}, {true, 2}});
    ComicDocument doc;
    ASSERT_TRUE(doc.quickComicWithTheme(QUrl::fromLocalFile(tpl), makePictures(scratch.path(), 6)));
    // 1 on the first page, 2 on the spread at 1, a blank page at 2, 2 on the spread at 3, a
    // blank page at 4, 1 on the spread at 5.
    const auto sheets = doc.comic()->sheets();
    ASSERT_EQ(sheets.size(), 6u);
    int placed = 0;
    for (size_t i = 0; i < sheets.size(); ++i) {
        // Index 0 is the single first page, so spreads have to sit at the odd places 1, 3 and 5.
        if (sheets[i]->isTwoPageSpread()) {
            EXPECT_EQ(i % 2, 1u) << i;
        }
        for (int n : picturesPerPanel(*sheets[i]))
            placed += n;
    }
    EXPECT_EQ(placed, 6);
    // Empty means that the page has no panels at all, not that its panels were left without
    // pictures.
    EXPECT_TRUE(picturesPerPanel(*sheets[2]).empty());
    EXPECT_FALSE(sheets[2]->isTwoPageSpread());
}

TEST_F(TemplatesFixture, ATemplateWithoutPanelsStopsAndSaysHowManyWerePlaced)
{
    const QString tpl = makeTemplate(scratch.path(), u"Empty.fyntpl"_s, {{false, 0}, {false, 0}});
    ComicDocument doc;
    LogCapture log;
    ASSERT_TRUE(doc.quickComicWithTheme(QUrl::fromLocalFile(tpl), makePictures(scratch.path(), 4)));
    // The first sheet and one added sheet. As the added one took no picture, adding more could
    // never use up the list, so the run stops; it still returns true and reports the shortfall.
    EXPECT_EQ(doc.comic()->countOfSheets(), 2);
    ASSERT_EQ(alerts.identifiers(), QStringList{u"QuickComicIncomplete"_s});
    EXPECT_TRUE(alerts.requests.front().informativeText.contains(u"0 of 4"_s));
    EXPECT_TRUE(log.contains(u"0 of 4 pictures were placed"_s));

    // Panels only on the first sheet: it takes what it can, the added sheet nothing, and the
    // comic stops there.
    const QString some = makeTemplate(scratch.path(), u"FirstOnly.fyntpl"_s, {{false, 2}, {false, 0}});
    ComicDocument second;
    // Both runs share the fixture's alerts, so the first run's alert has to go before the second
    // is checked.
    alerts.requests.clear();
    ASSERT_TRUE(second.quickComicWithTheme(QUrl::fromLocalFile(some), makePictures(scratch.path(), 3)));
    EXPECT_EQ(second.comic()->countOfSheets(), 2);
    EXPECT_EQ(picturesPerPanel(*second.comic()->sheetAtIndex(0)), (std::vector<int>{1, 1}));
    ASSERT_EQ(alerts.identifiers(), QStringList{u"QuickComicIncomplete"_s});
    EXPECT_TRUE(alerts.requests.front().informativeText.contains(u"2 of 3"_s));
}

TEST_F(TemplatesFixture, ATemplateThatCannotBeReadBuildsNothing)
{
    ComicDocument doc;
    LogCapture log;
    EXPECT_FALSE(doc.quickComicWithTheme(QUrl::fromLocalFile(scratch.path() + u"/Missing.fyntpl"_s),
                                         makePictures(scratch.path(), 2)));
    EXPECT_TRUE(log.contains(u"couldn't create comic from theme"_s));
    // The run fails before a progress window is made, unlike a finished run, which leaves a hidden
    // one.
    EXPECT_FALSE(doc.quickComicProgressWindow());
}
