// The comic window and the document controller: set-up and tear-down order, the canvas showing
// the page, the busy pulse, warnings, zoom commands, the questions at close and quit, the
// package dialog, recent files and the clean-up of earlier runs' temporary folders.
#include "Canvas/ComicView.h"
#include "Canvas/Overview.h"
#include "Documents/AppController.h"
#include "Documents/BlankTemplate.h"
#include "Documents/ComicDocument.h"
#include "Documents/ComicWindow.h"
#include "Documents/PackageFileDialog.h"
#include "DocumentsTestSupport.h"
#include "Model/Comic.h"
#include "Model/PageSettings.h"
#include "Model/Sheet.h"
#include "Model/ViewSettings.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTableWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Each test works on a blank template written into its own scratch folder. The hooks and chooser
// actions it sets are static in AppController, so they outlive a test object and have to be put
// back in TearDown.
class WindowFixture : public ::testing::Test
{
protected:
    // An ASSERT that fails in here keeps the test body from running, so tests may take for granted
    // that the template exists.
    void SetUp() override
    {
        ASSERT_TRUE(scratch.isValid());
        blank = scratch.path() + u"/Blank.fyntpl"_s;
        ASSERT_TRUE(BlankTemplate::write(blank));
        // No start window here: its place must not open comics of its own.
        AppController::setComicChooserActions([] {}, [] {});
    }

    // Runs even when a test has left early through an ASSERT. The hooks set in tests capture
    // locals by reference, so one left in place would reach into a dead stack frame when a later
    // test closes a comic.
    void TearDown() override
    {
        AppController::setComicChooserActions({}, {});
        AppController::setSaveQuestionHookForTesting({});
        AppController::setSavePathHookForTesting({});
    }

    // Uses EXPECT because ASSERT needs a function returning void, so a document comes back even
    // when the opening failed. The caller owns it. Tests declare it before the window, which gets
    // only the raw pointer, so that the window is destroyed first.
    std::unique_ptr<ComicDocument> openBlank()
    {
        auto document = std::make_unique<ComicDocument>();
        EXPECT_TRUE(document->openURL(QUrl::fromLocalFile(blank)));
        // The pictures have to be in before a window is made, or the checks on the busy pulse and
        // the canvas would depend on timing.
        document->waitForPictureRestore();
        return document;
    }

    QTemporaryDir scratch;
    QString blank;
};

// Records what the panes' controllers are asked, in order, across all panes.
struct PaneLog
{
    std::vector<QString> events;
};

// Logs its making in the constructor and its cleaning in clean(), but not its destruction. It
// keeps a reference to the log, so the log must be declared before the window that owns the panes.
class FakePane : public WindowPaneController
{
public:
    FakePane(PaneLog& log, QString name) : _log(log), _name(std::move(name)) { _log.events.push_back(u"make "_s + _name); }
    void clean() override { _log.events.push_back(u"clean "_s + _name); }

private:
    PaneLog& _log;
    QString _name;
};

// The order here is also the order in which the panes are expected to be made, and the size is
// used as the number of clean events expected after a close.
const std::vector<std::pair<WindowPane, QString>> kPanes = {
    {WindowPane::PageStrip, u"strip"_s},           {WindowPane::TemplateBrowser, u"templates"_s},
    {WindowPane::ImageSource, u"sources"_s},       {WindowPane::StyleBrowser, u"browser"_s},
    {WindowPane::StyleInspector, u"style"_s},      {WindowPane::SelectionInspector, u"selection"_s},
    {WindowPane::StyleCarrousel, u"carrousel"_s},  {WindowPane::ResourceCarrousel, u"resources"_s},
    {WindowPane::ParticleWindow, u"particles"_s},
};

// Smallest rectangle holding all purely white pixels. Uniting with a null rectangle gives the
// other one, so the first hit starts the box: white at (2, 3) and (5, 4) gives left 2, top 3,
// width 4, height 2. Without a white pixel the result stays null, which the caller has to check
// before dividing by its height.
QRect whiteBox(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == qRgb(255, 255, 255))
                box |= QRect(x, y, 1, 1);
    return box;
}

}

TEST_F(WindowFixture, BlankComicShowsWhitePageOnGreyFittedToTheCanvas)
{
    auto document = openBlank();
    ComicWindow window(document.get());
    window.resize(1000, 800);
    window.windowControllerDidLoadNib();
    window.showWindows();
    QTest::qWait(50);
    // Let the sheet finish its full drawing.
    for (int i = 0; i < 40 && window.comicView()->_pendingFullRedrawCount() > 0; ++i)
        QTest::qWait(50);

    // RGB32 makes pixel() return full alpha, as qRgb() does, so that the exact comparisons with
    // grey and white below hold whatever format the grab had.
    const QImage canvas = window.comicView()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(canvas.isNull());
    EXPECT_EQ(canvas.pixel(3, 3), qRgb(128, 128, 128));
    const QRect page = whiteBox(canvas);
    ASSERT_FALSE(page.isEmpty());
    // The page keeps its paper's shape and fills the height, with room above and below.
    const Size paper = document->comic()->pageSettings()->pageSizeIncludingBleed();
    // The shape is compared as a ratio, since the scale depends on the window. The tolerance takes
    // up the rounding of the page's edges to whole pixels.
    EXPECT_NEAR(double(page.width()) / page.height(), paper.width / paper.height, 0.03);
    EXPECT_GT(page.height(), canvas.height() * 0.7);
    EXPECT_LT(page.height(), canvas.height());
    EXPECT_NEAR(page.center().x(), canvas.width() / 2.0, canvas.width() * 0.35);
    // The page strip below follows the same document.
    ASSERT_NE(window.pageStrip(), nullptr);
    EXPECT_EQ(window.pageStrip()->delegate(), static_cast<OverviewDelegate*>(document.get()));
    window.close();
    // The document outlives the window, so closing has to take back the pointer to the strip,
    // which would dangle otherwise.
    EXPECT_EQ(document->pageStrip(), nullptr);
    document->close();
}

TEST_F(WindowFixture, ComicWithoutPagesGetsOneAndFits)
{
    auto document = openBlank();
    Comic* comic = document->comic();
    // Takes the front sheet each time, as the others move down one index when it goes.
    while (comic->countOfSheets() > 0)
        comic->deleteSheet(comic->sheetAtIndex(0).get());
    ASSERT_EQ(comic->countOfPages(), 0u);

    ComicWindow window(document.get());
    window.resize(900, 700);
    window.windowControllerDidLoadNib();
    EXPECT_EQ(comic->countOfPages(), 1u);
    // The page that set-up adds must not count as a change by the user, or closing an untouched
    // comic would ask about saving.
    EXPECT_FALSE(document->isDocumentEdited());
    const float fitted = comic->viewSettings()->scale();
    // Moves the scale away from the fitted one first, so that zoomToFit has to work it out again.
    window.zoomToActualSize();
    window.zoomToFit();
    EXPECT_FLOAT_EQ(comic->viewSettings()->scale(), fitted);
    window.close();
    document->close();
}

TEST_F(WindowFixture, PanesAreMadeAndCleanedInOrderAndCloseRunsOnce)
{
    PaneLog log;
    for (const auto& [pane, name] : kPanes) {
        // A plain copy, because lambdas cannot capture structured bindings before C++20. It is
        // captured by value since the factory runs long after this pass of the loop.
        const QString paneName = name;
        ComicWindow::registerPaneFactory(pane, [&log, paneName](ComicWindow& window, QWidget* host, ComicDocument*) {
            // Checked in every factory: the strip's host must be there whichever pane is being
            // made, so the hosts cannot be created one by one along with their controllers.
            EXPECT_EQ(window.paneHost(WindowPane::PageStrip) != nullptr, true);
            EXPECT_NE(host, nullptr);
            return std::make_unique<FakePane>(log, paneName);
        });
    }
    auto document = openBlank();
    {
        ComicWindow window(document.get());
        window.windowControllerDidLoadNib();
        window.windowControllerDidLoadNib();  // set up once
        const std::vector<QString> made(log.events);
        // Nine entries and not eighteen, although set-up was called twice.
        EXPECT_EQ(made, (std::vector<QString>{u"make strip"_s, u"make templates"_s, u"make sources"_s,
                                              u"make browser"_s, u"make style"_s, u"make selection"_s,
                                              u"make carrousel"_s, u"make resources"_s, u"make particles"_s}));
        log.events.clear();
        window.close();
        window.close();
        // Cleaning is not simply the making reversed: the inspectors and the style browser go
        // first, while the strip, made first, goes next to last. The second close adds nothing to
        // the log.
        EXPECT_EQ(log.events, (std::vector<QString>{u"clean selection"_s, u"clean style"_s, u"clean browser"_s,
                                                    u"clean carrousel"_s, u"clean templates"_s, u"clean sources"_s,
                                                    u"clean resources"_s, u"clean strip"_s, u"clean particles"_s}));
        EXPECT_TRUE(window.isClosing());
        EXPECT_EQ(window.comicView()->delegate(), nullptr);
    }
    // The destructor does not tear down again.
    EXPECT_EQ(log.events.size(), kPanes.size());
    // The factories are registered for the class, not for one window, and hold a reference to the
    // local log. Left registered, they would write into it from the next window any test sets up.
    for (const auto& [pane, name] : kPanes)
        ComicWindow::unregisterPaneFactory(pane);
    document->close();
}

TEST_F(WindowFixture, BusyPulseScalesTheOverlayWhileRunningThenStops)
{
    auto document = openBlank();
    ComicWindow window(document.get());
    window.windowControllerDidLoadNib();
    window.show();
    // The pictures of a blank template are in at once: set-up stops the pulse.
    EXPECT_FALSE(window.isBusyAnimating());

    document->startBusyAnimation();
    EXPECT_TRUE(window.isBusyAnimating());
    qreal smallest = 1.0;
    // Samples the scale for about half a second and keeps the smallest, since a single reading
    // could fall where the pulse is back near 1.0. The bounds below then show that it moved and
    // never shrank past kBusyScale.
    for (int i = 0; i < 12; ++i) {
        QTest::qWait(40);
        smallest = std::min(smallest, window.iconOverlay()->scale());
    }
    EXPECT_LT(smallest, 0.96);
    EXPECT_GE(smallest, ComicWindow::kBusyScale - 1e-6);
    document->stopBusyAnimation();
    EXPECT_FALSE(window.isBusyAnimating());
    EXPECT_DOUBLE_EQ(window.iconOverlay()->scale(), 1.0);
    // Gives a timer tick left over from the pulse the time to arrive; it must not change the scale
    // again.
    QTest::qWait(60);
    EXPECT_DOUBLE_EQ(window.iconOverlay()->scale(), 1.0);
    window.close();
    document->close();
}

TEST_F(WindowFixture, WarningsAlertReviewOpensPanelListingThem)
{
    auto document = openBlank();
    document->addDocumentWarning({{u"type"_s, u"Font"_s}, {u"description"_s, u"Missing font “Boopee”"_s}});
    ComicWindow window(document.get());
    window.windowControllerDidLoadNib();
    {
        // The number is the index of the button the recorder answers with. The block ends this
        // recorder before the one that answers 0 is made.
        RecordingAlerts alerts(1);  // "DocumentWarningsNoReview"
        window._showWarningsAlertSheet();
        EXPECT_EQ(alerts.identifiers(), QStringList{u"DocumentWarningsMsg"_s});
        EXPECT_EQ(alerts.requests.front().buttons.size(), 2);
        EXPECT_EQ(window.warningsPanel(), nullptr);
    }
    RecordingAlerts alerts(0);  // "DocumentWarningsReview"
    window._showWarningsAlertSheet();
    ASSERT_NE(window.warningsPanel(), nullptr);
    EXPECT_TRUE(window.warningsPanel()->isVisible());
    auto* table = window.warningsPanel()->findChild<QTableWidget*>();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, 1)->text(), u"Missing font “Boopee”"_s);

    window._showConversionWarningSheet();
    EXPECT_EQ(alerts.identifiers().last(), u"ConversionComplete"_s);
    window.close();
    document->close();
}

TEST_F(WindowFixture, WarningsOfTheReadAreToldAfterTheFirstDrawingOnly)
{
    auto document = openBlank();
    document->addDocumentWarning({{u"type"_s, u"Font"_s}, {u"description"_s, u"Missing font “Zorque”"_s}});
    // Made before the window, so that an alert shown too early, during set-up, would be recorded
    // as well.
    RecordingAlerts alerts(0);
    ComicWindow window(document.get());
    window.windowControllerDidLoadNib();
    QTest::qWait(20);
    EXPECT_TRUE(alerts.requests.isEmpty());  // not drawn yet
    window.showWindows();
    // Only a shown window paints; the alert follows the first paint, a pass of events later.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // repaint() paints at once, unlike update(), so the first drawing has surely happened when the
    // wait begins.
    window.comicView()->viewport()->repaint();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !alerts.requests.isEmpty(); }, 5000));
    EXPECT_EQ(alerts.identifiers(), QStringList{u"DocumentWarningsMsg"_s});
    ASSERT_NE(window.warningsPanel(), nullptr);
    EXPECT_TRUE(window.warningsPanel()->isVisible());
    // A second drawing must not tell the same warnings again.
    window.comicView()->viewport()->repaint();
    QTest::qWait(20);
    EXPECT_EQ(alerts.requests.size(), 1);  // once
    window.close();
    document->close();
}

TEST(ComicWindowZoom, StepsUpAndDown)
{
    struct Case { float from; float in; float out; };
    // Steps are 0.2 above 1.0 and 0.1 below it. At exactly 1.0 the direction decides: in goes to
    // 1.2, out to 0.9. The step is chosen by the starting scale, so 1.1 goes out to 0.9 without
    // stopping at 1.0.
    for (const Case& c : {Case{1.0f, 1.2f, 0.9f}, Case{0.9f, 1.0f, 0.8f}, Case{1.1f, 1.3f, 0.9f}, Case{1.4f, 1.6f, 1.2f},
                          Case{0.2f, 0.3f, 0.1f}}) {
        EXPECT_NEAR(ComicWindow::zoomInScale(c.from), c.in, 1e-6) << c.from;
        EXPECT_NEAR(ComicWindow::zoomOutScale(c.from), c.out, 1e-6) << c.from;
    }
}

TEST_F(WindowFixture, ZoomCommandsFollowTheViewSettingsAndStopAtTheirLimits)
{
    auto document = openBlank();
    ComicWindow window(document.get());
    window.resize(900, 700);
    window.windowControllerDidLoadNib();
    const std::shared_ptr<ViewSettings> settings = document->comic()->viewSettings();
    window.zoomToActualSize();
    EXPECT_FLOAT_EQ(settings->scale(), 1.0f);
    EXPECT_NEAR(window.comicView()->userScale(), 1.0f, 1e-4);
    window.zoomIn();
    EXPECT_NEAR(settings->scale(), 1.2f, 1e-6);
    // From 1.2 the first step out is 0.2, giving 1.0, and the second is 0.1, giving 0.9.
    window.zoomOut();
    window.zoomOut();
    EXPECT_NEAR(settings->scale(), 0.9f, 1e-6);
    EXPECT_NEAR(window.comicView()->userScale(), 0.9f, 1e-4);
    // The number tells apart the menu items that share this action name, and is also the
    // percentage: 200 sets a scale of 2.0.
    EXPECT_TRUE(window.performAction(u"zoomToXPercent:"_s, 200));
    EXPECT_FLOAT_EQ(settings->scale(), 2.0f);
    ASSERT_NE(window.actionFor(u"zoomToXPercent:"_s, 200), nullptr);
    EXPECT_TRUE(window.actionFor(u"zoomToXPercent:"_s, 200)->isChecked());

    window.zoomToXPercent(int(std::round(settings->zoomMaximum() * 100)));
    // Takes the scale really reached and not zoomMaximum(), because the command accepts whole
    // percents and the limit was rounded to one.
    const float top = settings->scale();
    EXPECT_FALSE(window.validateMenuItem(u"zoomIn:"_s).enabled);
    window.zoomIn();
    EXPECT_FLOAT_EQ(settings->scale(), top);
    window.zoomToXPercent(int(std::round(settings->zoomMinimum() * 100)));
    const float bottom = settings->scale();
    window.zoomOut();
    EXPECT_FLOAT_EQ(settings->scale(), bottom);
    window.close();
    document->close();
}

TEST_F(WindowFixture, TitleShowsNameAndUnsavedMark)
{
    auto document = openBlank();
    ComicWindow window(document.get());
    EXPECT_TRUE(window.windowTitle().startsWith(document->displayName()));
    EXPECT_FALSE(window.isWindowModified());
    document->updateChangeCount(Document::ChangeDone);
    EXPECT_TRUE(window.isWindowModified());
    EXPECT_TRUE(window.actionFor(u"saveDocument:"_s)->isEnabled());
    // The details pane starts hidden and its item shows whether it is out.
    window.validateMenus();
    EXPECT_FALSE(window.actionFor(u"toggleDetails:"_s)->isChecked());
    EXPECT_TRUE(window.performAction(u"toggleDetails:"_s));
    EXPECT_TRUE(window.actionFor(u"toggleDetails:"_s)->isChecked());
    window.close();
    document->close();
}

TEST_F(WindowFixture, CloseAsksSaveDontSaveOrCancel)
{
    AppController& app = AppController::sharedAppController();
    int answer = 2;
    int asked = 0;
    // Answers are 0 for Save, 1 for Don't Save and 2 for Cancel. The hook captures by reference,
    // so the test changes the reply to the next question by assigning to answer.
    AppController::setSaveQuestionHookForTesting([&](ComicDocument*) {
        ++asked;
        return answer;
    });
    const QString savedPath = scratch.path() + u"/Saved.fyn"_s;
    AppController::setSavePathHookForTesting([&](ComicDocument*) { return savedPath; });

    ComicDocument* document = app.openDocumentWithContentsOfURL(QUrl::fromLocalFile(blank), false);
    ASSERT_NE(document, nullptr);
    // Read while the document is open, because the pointer must not be followed once it has
    // closed.
    const QString temp = document->tempFolder();
    document->updateChangeCount(Document::ChangeDone);

    answer = 2;  // Cancel: stays open, still edited
    EXPECT_FALSE(app.closeDocument(document));
    EXPECT_TRUE(app.documents().contains(document));
    EXPECT_TRUE(document->isDocumentEdited());

    answer = 0;  // Save: written, then closed
    EXPECT_TRUE(app.closeDocument(document));
    EXPECT_TRUE(ComicDocument::_isValidFYNDocFile(savedPath));
    // Lets the event loop finish the removal. After this the old pointer is only compared with the
    // list, never dereferenced.
    QTest::qWait(20);
    EXPECT_FALSE(app.documents().contains(document));
    EXPECT_FALSE(QFileInfo::exists(temp));
    // value(0) gives an empty string for an empty list, so a missing entry fails the comparison
    // instead of stopping the run.
    EXPECT_EQ(AppController::recentDocumentPaths().value(0), savedPath);

    // Don't Save: closed without writing.
    ComicDocument* second = app.openDocumentWithContentsOfURL(QUrl::fromLocalFile(blank), false);
    ASSERT_NE(second, nullptr);
    second->updateChangeCount(Document::ChangeDone);
    answer = 1;
    asked = 0;
    EXPECT_TRUE(app.closeDocument(second));
    EXPECT_EQ(asked, 1);
    QTest::qWait(20);
    EXPECT_TRUE(app.documents().isEmpty());
    AppController::clearRecentDocuments();
}

TEST_F(WindowFixture, QuitAsksForEachEditedDocumentAndCancelKeepsAllOpen)
{
    AppController& app = AppController::sharedAppController();
    ComicDocument* first = app.openDocumentWithContentsOfURL(QUrl::fromLocalFile(blank), false);
    ComicDocument* second = app.openDocumentWithContentsOfURL(QUrl::fromLocalFile(blank), false);
    ComicDocument* clean = app.openDocumentWithContentsOfURL(QUrl::fromLocalFile(blank), false);
    ASSERT_TRUE(first && second && clean);
    first->updateChangeCount(Document::ChangeDone);
    second->updateChangeCount(Document::ChangeDone);
    const QString temp = first->tempFolder();

    std::vector<ComicDocument*> asked;
    AppController::setSaveQuestionHookForTesting([&](ComicDocument* document) {
        asked.push_back(document);
        // The first document gets Don't Save and the second Cancel. Nothing may be closed until
        // all answers are in: the first has to survive with its temporary folder although its own
        // answer allowed the closing. The unedited third is not asked about.
        return document == second ? 2 : 1;
    });
    EXPECT_FALSE(app.terminate(false));
    EXPECT_EQ(asked, (std::vector<ComicDocument*>{first, second}));
    EXPECT_EQ(app.documents().size(), 3);
    EXPECT_TRUE(QFileInfo::exists(temp));

    AppController::setSaveQuestionHookForTesting([](ComicDocument*) { return 1; });
    EXPECT_TRUE(app.terminate(false));
    EXPECT_TRUE(app.documents().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(temp));
    EXPECT_TRUE(AppController::_documentTempPaths().isEmpty());
}

TEST_F(WindowFixture, RecentFilesNewestFirstLimitedAndMissingDropped)
{
    AppController::clearRecentDocuments();
    QStringList made;
    // Two more than the limit, so that c0 and c1 fall off the end.
    for (int i = 0; i < AppController::kMaximumRecentDocuments + 2; ++i) {
        const QString path = scratch.path() + u"/c%1.fyn"_s.arg(i);
        // The entries have to exist on disk, since reading the list drops paths that are gone. A
        // comic is a package, so a folder will do.
        QDir().mkpath(path);
        made.append(path);
        AppController::noteRecentDocument(path);
    }
    QStringList recent = AppController::recentDocumentPaths();
    ASSERT_EQ(recent.size(), AppController::kMaximumRecentDocuments);
    EXPECT_EQ(recent.front(), made.last());
    EXPECT_FALSE(recent.contains(made.front()));
    // Noting a path again brings it to the front.
    AppController::noteRecentDocument(made.at(5));
    EXPECT_EQ(AppController::recentDocumentPaths().front(), made.at(5));
    QDir(made.last()).removeRecursively();
    recent = AppController::recentDocumentPaths();
    EXPECT_FALSE(recent.contains(made.last()));
    // One less than the limit: the deleted entry leaves a gap, and the older paths pushed out
    // before do not come back to fill it.
    EXPECT_EQ(recent.size(), AppController::kMaximumRecentDocuments - 1);
    AppController::clearRecentDocuments();
    EXPECT_TRUE(AppController::recentDocumentPaths().isEmpty());
}

TEST_F(WindowFixture, DialogTakesAPackageFolderAsAFile)
{
    // The extension decides, whatever its case. A folder named just "fyn" has no extension and is
    // not a package.
    for (const auto& [path, package] : std::vector<std::pair<QString, bool>>{
             {u"/a/Comic.fyn"_s, true}, {u"/a/Blank.FYNTPL"_s, true}, {u"/a/old.frambly"_s, false},
             {u"/a/folder"_s, false}, {u"/a/fyn"_s, false}})
        EXPECT_EQ(PackageFileDialog::isPackagePath(path), package) << path.toStdString();

    const QString package = scratch.path() + u"/Story.fyn"_s;
    ASSERT_TRUE(QDir().mkpath(package + u"/Contents"_s));
    PackageFileDialog dialog(nullptr, u"Open"_s, QFileDialog::AcceptOpen);
    dialog.setDirectory(scratch.path());
    dialog.selectFile(package);
    // An ordinary file dialog would step into a folder when accepted; here the package has to be
    // returned as the choice.
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.chosenPath(), package);

    // Entering it (a double click) takes it instead.
    PackageFileDialog entering(nullptr, u"Open"_s, QFileDialog::AcceptOpen);
    entering.setDirectory(scratch.path());
    emit entering.directoryEntered(package);
    EXPECT_EQ(entering.result(), QDialog::Accepted);
    EXPECT_EQ(entering.chosenPath(), package);
}

TEST(AppControllerStartUp, RemovesTemporaryFoldersOfRunsThatAreGone)
{
    QTemporaryDir parent;
    ASSERT_TRUE(parent.isValid());
    // 999999999 is above any process id the system gives.
    auto makeRun = [&](const QString& name, qint64 pid) {
        const QString path = parent.path() + u'/' + name;
        QDir().mkpath(path + u"/ImageCache/Doc"_s);
        // The local QFile closes when the lambda returns, which gets the process id onto disk
        // before the clean-up reads it.
        QFile owner(path + u"/owner.pid"_s);
        EXPECT_TRUE(owner.open(QIODevice::WriteOnly));
        owner.write(QByteArray::number(pid));
        return path;
    };
    const QString crashed = makeRun(u"frambly-nixel-dead01"_s, 999999999);
    const QString running = makeRun(u"frambly-nixel-live01"_s, qint64(::getpid()));
    // Without an owner file nothing tells whether its run is still going, so the folder has to
    // stay.
    const QString unknown = parent.path() + u"/frambly-nixel-nopid1"_s;
    QDir().mkpath(unknown);
    // A folder outside the naming pattern, with the id of a dead process, reached through a link
    // whose name does match. Following the link would delete contents that belong to something
    // else, so "inside" must survive.
    const QString elsewhere = parent.path() + u"/keep"_s;
    QDir().mkpath(elsewhere + u"/inside"_s);
    QFile owner(elsewhere + u"/owner.pid"_s);
    ASSERT_TRUE(owner.open(QIODevice::WriteOnly));
    owner.write(QByteArray::number(999999999));
    // Closed by hand because this QFile stays in scope during the clean-up, and the id could
    // otherwise still sit in its buffer.
    owner.close();
    ASSERT_TRUE(QFile::link(elsewhere, parent.path() + u"/frambly-nixel-link01"_s));

    EXPECT_EQ(AppController::removeStaleTempFolders(parent.path()), 1);
    EXPECT_FALSE(QFileInfo::exists(crashed));
    EXPECT_TRUE(QFileInfo::exists(running));
    EXPECT_TRUE(QFileInfo::exists(unknown));
    EXPECT_TRUE(QFileInfo::exists(elsewhere + u"/inside"_s));
}

// Menus follow what the document's validation reads without being opened (shortcuts use them).
TEST_F(WindowFixture, MenusFollowTheDocumentWithoutBeingOpened)
{
    auto document = openBlank();
    ComicWindow window(document.get());
    window.resize(900, 700);
    window.windowControllerDidLoadNib();
    QAction* save = window.actionFor(u"saveDocument:"_s);
    ASSERT_NE(save, nullptr);
    document->setResourcesLoaded(false);
    // Two passes, so that work queued during the first one is done too. validateMenus() is
    // deliberately not called: the item has to follow the document by itself.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(save->isEnabled());
    document->setResourcesLoaded(true);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(save->isEnabled());
    window.close();
    document->close();
}

// Warnings that arrive after the comic is on screen (a picture restored later that cannot be
// shown) are told in one more alert, however many arrive in one pass.
TEST_F(WindowFixture, WarningsArrivingLaterAreToldOnceMore)
{
    auto document = openBlank();
    RecordingAlerts alerts(1);
    ComicWindow window(document.get());
    window.windowControllerDidLoadNib();
    window.showWindows();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.comicView()->viewport()->repaint();
    QTest::qWait(20);
    EXPECT_TRUE(alerts.requests.isEmpty());  // nothing went wrong while reading
    for (int i = 0; i < 2; ++i)
        document->addDocumentWarning({{u"type"_s, u"Picture"_s}, {u"description"_s, u"“p%1.png” could not be shown"_s.arg(i)}});
    EXPECT_TRUE(alerts.requests.isEmpty());  // told after the event that found them
    EXPECT_TRUE(QTest::qWaitFor([&] { return !alerts.requests.isEmpty(); }, 5000));
    // Leaves time for a second alert to turn up, so that the check below proves the two warnings
    // were told together.
    QTest::qWait(20);
    EXPECT_EQ(alerts.identifiers(), QStringList{u"DocumentWarningsMsg"_s});
    window.close();
    document->close();
}

namespace {

// Set by the parent test to the template's path and read by the child. It also keeps the child
// test from doing anything in a normal run.
const char* const ExitChildVariable = "FRAMBLY_EXIT_CHILD_TEMPLATE";

}

// Runs only as the child of the next test: a comic stays open while the process ends without
// its event loop ending, so the controller meets it in the static tear-down.
TEST(WindowExitChild, ExitWithAComicOpen)
{
    const QString blank = qEnvironmentVariable(ExitChildVariable);
    if (blank.isEmpty())
        GTEST_SKIP() << "runs only as the child of WindowFixture.ExitWithAComicOpenEndsCleanly";
    RecordingAlerts alerts;
    ComicDocument* document = AppController::sharedAppController().openDocumentWithContentsOfURL(QUrl::fromLocalFile(blank), true);
    ASSERT_NE(document, nullptr);
    document->comic()->insertSheet(document->comic()->newBlankOnePageSheet(), 0);
    QTest::qWait(50);
    std::printf("temp folder: %s\n", qPrintable(document->tempFolder()));
    // Flushed before exiting, since output to a pipe is buffered and a crash in the tear-down
    // would lose the path the parent looks for.
    std::fflush(stdout);
    // std::exit runs the destructors of static objects but not those of this function's locals, so
    // the document is still open when the controller goes.
    std::exit(0);
}

TEST_F(WindowFixture, ExitWithAComicOpenEndsCleanly)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(ExitChildVariable), blank);
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    child.setProcessEnvironment(environment);
    // The child is this same test program, limited to the one test.
    child.start(QCoreApplication::applicationFilePath(), {u"--gtest_filter=WindowExitChild.ExitWithAComicOpen"_s});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(child.readAllStandardOutput());
    // A crash in the static tear-down shows here as CrashExit. Were the child test skipped, it
    // would also exit with 0, but then the "temp folder: " line checked below would be missing.
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    const qsizetype at = output.indexOf(u"temp folder: "_s);
    ASSERT_GE(at, 0) << output.toStdString();
    // 13 is the length of "temp folder: ". The path runs to the end of that line, as the test
    // framework prints its own lines around it.
    const QString temp = output.mid(at + 13).section(u'\n', 0, 0).trimmed();
    ASSERT_FALSE(temp.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(temp)) << temp.toStdString();
}
