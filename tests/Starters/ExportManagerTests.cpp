// The export sheet and plug-in host: loading the plug-ins, the tabs, the page range, the export
// with its progress, time estimate, cancel and tear-down.
#include "ExportTestSupport.h"

#include "Platform/Core/Log.h"
#include "Starters/ExportManager.h"
#include "Starters/ExportOverview.h"

#include <QAbstractButton>
#include <QDialog>
#include <QImageReader>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Finds the plug-in by class name in the host's loaded list and cross-casts it to QObject, whose
// "calls" property holds the record. Since the record hangs on the class object and not on an
// instance, it can still be read once an instance is destroyed. The result is null when
// RecordingExporter is not in the list.
QObject* recordingClass()
{
    for (const ExportManager::PluginClass& pluginClass : ExportManager::availableExporters()) {
        if (pluginClass.className == u"RecordingExporter"_s)
            return dynamic_cast<QObject*>(pluginClass.plugin);
    }
    return nullptr;
}

// An empty list means either that nothing was recorded or that the recording class is not loaded.
QStringList recordedCalls()
{
    QObject* root = recordingClass();
    return root ? root->property("calls").toStringList() : QStringList();
}

// Call it after loadExporters(): as long as the class is not in the list, nothing is cleared and
// no error shows.
void clearRecordedCalls()
{
    if (QObject* root = recordingClass())
        root->setProperty("calls", QStringList());
}

// Keeps the order of the calls. The match is case-sensitive and at the start only, so "export"
// finds neither "endExport" nor "setExportShouldEnd 1".
QStringList callsStartingWith(const QString& prefix)
{
    QStringList found;
    for (const QString& call : recordedCalls()) {
        if (call.startsWith(prefix))
            found.append(call);
    }
    return found;
}

// The controller of a shown sheet with the recording plug-in as its only tab.
struct HostFixture
{
    // The record is cleared between loading and showing: calls left by earlier tests are dropped,
    // while those that show() causes are kept.
    explicit HostFixture(int pages) : doc(pages)
    {
        ExportManager::loadExporters();
        clearRecordedCalls();
        manager = new ExportManager(doc.document.get());
        manager->show();
    }
    ~HostFixture()
    {
        // clean() only asks for the tear-down and the manager goes later, from the event loop.
        // Waiting here lets it go while the document and the plug-ins folder still exist. If the
        // test has already seen the tear-down, the pointer is null and the wait ends at once.
        if (manager)
            manager->clean();
        (void)QTest::qWaitFor([this] { return manager.isNull(); }, 2000);
    }
    // The instance behind the selected tab, as a QObject so that tests can set its properties and
    // connect to its signals. The manager must still be alive.
    QObject* instance() const { return dynamic_cast<QObject*>(manager->selectedInstance()); }
    // Waits for the tear-down; answers whether it came.
    bool waitForTearDown() { return QTest::qWaitFor([this] { return manager.isNull(); }, 2000); }

    // Declared first, so the folder is in place before the constructor loads from it and is
    // removed only after the document.
    TestPlugInsFolder plugins{{{u"Recording.exporter"_s, u"RecordingExporter"_s}}};
    ExportDocumentFixture doc;
    // Nothing in the fixture deletes the manager. The pointer turns null when the manager is
    // destroyed, which is how the tear-down is noticed.
    QPointer<ExportManager> manager;
};

} // namespace

// Reacts to the recording plug-in's pages.
class PageListener : public QObject
{
    Q_OBJECT

public:
    // May stay empty; the slot then ignores the page.
    std::function<void(int)> onPage;

public slots:
    void pageStarted(int page)
    {
        if (onPage)
            onPage(page);
    }
};

TEST(ExportHost, LoadsEachPrincipalClassOnceAndSkipsBrokenPlugIns)
{
    // Eight entries give two classes. "B" comes before "a" by character code, so the check below
    // that a.exporter supplied the shared class would fail if the entries were taken in plain code
    // order.
    TestPlugInsFolder plugins({{u"a.exporter"_s, u"RecordingExporter"_s},
                               {u"B.exporter"_s, u"RecordingExporter"_s},
                               {u"c.exporter"_s, u"NoPrincipalClass"_s},
                               {u"d.exporter"_s, u"NotAnExporter"_s},
                               {u"e.exporter"_s, u"NilExporter"_s},
                               {u"f.exporter"_s, QString()},
                               {u"g.exporter"_s, u"junk"_s},
                               {u"h.folder"_s, u"RecordingExporter"_s}});
    LogCapture log;
    ExportManager::loadExporters();
    const std::vector<ExportManager::PluginClass>& list = ExportManager::availableExporters();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].className, u"RecordingExporter"_s);
    EXPECT_TRUE(list[0].bundlePath.endsWith(u"/a.exporter"_s));
    // A class whose instance is nil still counts as loaded; the nil matters only when the tabs are
    // made.
    EXPECT_EQ(list[1].className, u"NilExporter"_s);
    EXPECT_TRUE(log.contains(u"got class from string: RecordingExporter"_s));
    EXPECT_EQ(log.lines().filter(u"couldn't find NSPrincipalClass"_s).size(), 2);
    EXPECT_TRUE(log.contains(u"unable to find principalClass"_s));
    EXPECT_TRUE(log.contains(u"no plug-in library in"_s));
    // A class is initialised once per process, however often the folder is read.
    ExportManager::loadExporters();
    EXPECT_EQ(ExportManager::availableExporters().size(), 2u);
    int initialisations = 0;
    for (const QString& call : recordedCalls())
        initialisations += call.startsWith(u"initializePluginClass"_s) ? 1 : 0;
    // At most one, not exactly one: if an earlier test in this process initialised the class and
    // then cleared the record, the count here is 0.
    EXPECT_LE(initialisations, 1);
}

TEST(ExportHost, NoPlugInsFolderLogsAndLoadsNothing)
{
    setApplicationPlugInsPath(u"/nonexistent/frambly-plugins"_s);
    LogCapture log;
    ExportManager::loadExporters();
    // The path outlives this test, so it is put back straight after the load.
    setApplicationPlugInsPath(QString());
    // Loading replaces the list: classes found by earlier tests in the process must be gone as
    // well.
    EXPECT_TRUE(ExportManager::availableExporters().empty());
    EXPECT_TRUE(log.contains(u"no folderPath!"_s));
}

TEST(ExportHost, OneTabPerPlugInAndAnEmptyOneForANilInstance)
{
    TestPlugInsFolder plugins({{u"a.exporter"_s, u"RecordingExporter"_s}, {u"b.exporter"_s, u"NilExporter"_s}});
    ExportManager::loadExporters();
    clearRecordedCalls();
    ExportDocumentFixture doc(3);
    // Not deleted here: the Cancel at the end of the test makes the manager tear itself down, and
    // the QPointer shows when.
    QPointer<ExportManager> manager = new ExportManager(doc.document.get());
    manager->show();
    QTabWidget* tabs = manager->tabView();
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), u"Recording"_s);
    EXPECT_EQ(tabs->widget(0)->objectName(), u"recordingSettings"_s);
    EXPECT_NE(manager->instanceAtTab(0), nullptr);
    EXPECT_EQ(tabs->tabText(1), u"Nil"_s);
    EXPECT_EQ(manager->instanceAtTab(1), nullptr);
    // Without an instance the tab still has its title and a page widget, but no settings view was
    // laid out in it.
    EXPECT_EQ(tabs->widget(1)->layout(), nullptr);
    EXPECT_TRUE(manager->mainSheet()->isVisible());
    EXPECT_EQ(manager->mainSheet()->windowModality(), Qt::WindowModal);
    EXPECT_EQ(manager->mainSheet()->parentWidget(), doc.view->window());

    // Selecting a tab prepares its plug-in; Export on the empty tab does nothing.
    const QString prepared = u"prepareForComic %1 3"_s.arg(doc.document->exportName());
    // Showing the sheet already selects the first tab, so one call is recorded before any tab is
    // changed.
    EXPECT_EQ(callsStartingWith(u"prepareForComic"_s), QStringList{prepared});
    tabs->setCurrentIndex(1);
    manager->exportPages();
    tabs->setCurrentIndex(0);
    // Going to the empty tab added no call; coming back prepared the recording plug-in again,
    // which makes two.
    EXPECT_EQ(callsStartingWith(u"prepareForComic"_s), (QStringList{prepared, prepared}));
    EXPECT_TRUE(callsStartingWith(u"export"_s).isEmpty());

    // Cancel closes the sheet; the plug-in is cleaned and dropped once, 0.1 s later.
    QTest::mouseClick(manager->mainSheet()->findChild<QPushButton*>(u"cancelButton"_s), Qt::LeftButton);
    EXPECT_FALSE(manager->mainSheet()->isVisible());
    // Has to be asked before the wait, while the manager still exists.
    EXPECT_FALSE(manager->isClean());
    EXPECT_TRUE(QTest::qWaitFor([&] { return manager.isNull(); }, 2000));
    EXPECT_EQ(callsStartingWith(u"clean"_s).size(), 1);
    EXPECT_EQ(callsStartingWith(u"destroyed"_s).size(), 1);
}

TEST(ExportHost, PageRangeClampsAndStaysOrdered)
{
    struct Step
    {
        const char* field;  // "from" or "to"
        int value;
        int from, to;      // the range afterwards
    };
    // The steps build on each other, each starting from the range the last one left. A value is
    // first clamped to 1 to 8, then the other end follows if the order would break: from 3 to 5,
    // "from 7" gives 7 to 7, "to 2" then gives 2 to 2, and "to 0" is clamped to 1 and pulls "from"
    // down to 1.
    const std::vector<Step> steps{
        {"from", 0, 1, 8},  {"from", -4, 1, 8}, {"to", 99, 1, 8},  {"from", 3, 3, 8}, {"to", 5, 3, 5},
        {"from", 7, 7, 7},  {"to", 2, 2, 2},    {"to", 0, 1, 1},   {"from", 12, 8, 8}, {"to", -1, 1, 1},
    };
    HostFixture f(8);
    EXPECT_EQ(f.manager->fromPageNumber(), 1);
    EXPECT_EQ(f.manager->toPageNumber(), 8);
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << step.field << " " << step.value);
        if (QByteArray(step.field) == "from")
            f.manager->setFromPageNumber(step.value);
        else
            f.manager->setToPageNumber(step.value);
        EXPECT_EQ(f.manager->fromPageNumber(), step.from);
        EXPECT_EQ(f.manager->toPageNumber(), step.to);
    }
    // What is typed goes through the same rules and the fields show the result.
    auto* fromField = f.manager->mainSheet()->findChild<QSpinBox*>(u"fromPageNumber"_s);
    f.manager->setAllOrFromTag(1);
    fromField->setValue(-3);
    EXPECT_EQ(f.manager->fromPageNumber(), 1);
    EXPECT_EQ(fromField->value(), 1);
}

TEST(ExportHost, ThePlugInGetsTheWholeRangeOrTheChosenOne)
{
    struct Case
    {
        int pages;
        int tag, from, to;          // what the sheet shows
        QString expected;           // the export call the plug-in records
    };
    // Tag 0 sends the whole document whatever the fields say, tag 1 sends the fields. Without
    // pages, tag 0 gives 1 to 0, an empty range, and tag 1 gives 0 to 0.
    const std::vector<Case> cases{
        {8, 0, 3, 5, u"1 8"_s},
        {8, 1, 3, 5, u"3 5"_s},
        {0, 0, 0, 0, u"1 0"_s},
        {0, 1, 0, 0, u"0 0"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        HostFixture f(c.pages);
        if (c.pages > 0) {
            f.manager->setFromPageNumber(c.from);
            f.manager->setToPageNumber(c.to);
        } else {
            EXPECT_EQ(f.manager->fromPageNumber(), 0);
            EXPECT_EQ(f.manager->toPageNumber(), 0);
        }
        f.manager->setAllOrFromTag(c.tag);
        f.manager->exportPages();
        // exportPages() returns only when the plug-in is done, so the record can be read right
        // away.
        const QStringList exports = callsStartingWith(u"export"_s);
        ASSERT_EQ(exports.size(), 1);
        EXPECT_TRUE(exports[0].endsWith(c.expected)) << exports[0].toStdString();
        const int first = c.tag == 0 ? 1 : c.from;
        const int last = c.tag == 0 ? c.pages : c.to;
        // Pages 3 to 5 give 5 - 3 + 1 = 3 calls. For 0 to 0 the same sum gives 1 although there is
        // no page, hence the factor that makes it 0 for an empty document.
        EXPECT_EQ(callsStartingWith(u"page"_s).size(), std::max(0, last - first + 1) * (c.pages > 0 ? 1 : 0));
        EXPECT_TRUE(f.waitForTearDown());
    }
}

TEST(ExportHost, EstimateOfTheTimeLeft)
{
    struct Case
    {
        double elapsed;
        int pagesSoFar, totalPages;
        QString text;
    };
    // The expected text is elapsed / (done / total) - elapsed, as minutes and two-digit seconds.
    // With 10 s for 1 of 4 pages the whole takes 40 s, which leaves 0:30.
    const std::vector<Case> cases{
        {10, 1, 4, u"0:30"_s}, {20, 2, 4, u"0:20"_s}, {30, 3, 4, u"0:10"_s},
        // A third in single precision is slightly above a third: 19.99... truncates to 19.
        {10, 1, 3, u"0:19"_s},
        {100, 1, 3, u"3:19"_s}, {0, 1, 2, u"0:00"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExportManager::estimateText(c.elapsed, c.pagesSoFar, c.totalPages), c.text) << c.elapsed;
}

namespace {

// Reads the estimate back from the manager at each notification instead of using the change
// record. The cast is unchecked, so it may observe nothing but an ExportManager.
class EstimateWatcher : public KeyValueObserver
{
public:
    void observeValueForKeyPath(const QString&, Object* object, const ChangeRecord&, void*) override
    {
        estimates.append(static_cast<ExportManager*>(object)->progressEstimate());
    }
    QStringList estimates;
};

} // namespace

TEST(ExportHost, ProgressShowsCalculatingThenTheEstimatePerPage)
{
    HostFixture f(4);
    double now = 1000;
    f.manager->_setClock([&] { return now; });
    PageListener listener;
    // Each page start moves the clock, so page n begins at 1000 + 10 * (n - 1) and no real time
    // enters the estimate.
    listener.onPage = [&](int page) { now = 1000 + 10.0 * (page - 1); };
    // The plug-in's type is not known here, only that it is a QObject, so the connection is made
    // by signature text. A wrong name would show up only at run time.
    QObject::connect(f.instance(), SIGNAL(pageStarted(int)), &listener, SLOT(pageStarted(int)));
    EstimateWatcher watcher;
    f.manager->addObserver(&watcher, u"progressEstimate"_s);
    f.manager->exportPages();
    // The watcher is destroyed before the fixture, so it must be taken off the manager first.
    f.manager->removeObserver(&watcher, u"progressEstimate"_s);
    // One text at the start, then one after each finished page but the last: 10 s for 1 of 4
    // leaves 30 s, 20 s for 2 leaves 20 s, 30 s for 3 leaves 10 s.
    EXPECT_EQ(watcher.estimates, (QStringList{LocalizedString(u"calculating"_s), u"0:30"_s, u"0:20"_s, u"0:10"_s}));
    EXPECT_EQ(f.manager->pagesSoFar(), 4);
    EXPECT_EQ(f.manager->totalPages(), 4);
    // The manager's clock refers to the local "now", which goes out of scope before the fixture
    // does, so the manager has to be gone by then.
    EXPECT_TRUE(f.waitForTearDown());
}

TEST(ExportHost, CancelDuringAPageLetsItFinishAndStartsNoOther)
{
    HostFixture f(5);
    QTemporaryDir out;
    f.instance()->setProperty("outputFolder", out.path());
    PageListener listener;
    bool exportEnabledDuringExport = true;
    listener.onPage = [&](int page) {
        // Starts true and drops to false for good once the button is found disabled. A false at
        // the end therefore also shows that the listener ran.
        exportEnabledDuringExport = exportEnabledDuringExport && f.manager->exportButton()->isEnabled();
        // Export pressed again while the plug-in works does nothing.
        f.manager->exportPages();
        if (page == 2) {
            // The click arrives while the host handles events for page 2.
            auto* cancel = f.manager->progressSheet()->findChild<QPushButton*>(u"progressCancelButton"_s);
            // A direct click() would run Cancel inside the page signal. Queued, it arrives when
            // the event loop next runs.
            QMetaObject::invokeMethod(cancel, &QPushButton::click, Qt::QueuedConnection);
        }
    };
    QObject::connect(f.instance(), SIGNAL(pageStarted(int)), &listener, SLOT(pageStarted(int)));
    f.manager->exportPages();
    EXPECT_FALSE(exportEnabledDuringExport);
    // The listener called exportPages() again on both pages, yet only the first call reached the
    // plug-in.
    EXPECT_EQ(callsStartingWith(u"export"_s).size(), 1);
    EXPECT_EQ(callsStartingWith(u"page"_s), (QStringList{u"page 1"_s, u"page 2"_s}));
    // The flag cleared at the start, then set once by the Cancel.
    EXPECT_EQ(callsStartingWith(u"setExportShouldEnd"_s), (QStringList{u"setExportShouldEnd 0"_s, u"setExportShouldEnd 1"_s}));
    const QStringList calls = recordedCalls();
    EXPECT_TRUE(calls.contains(u"endProgress"_s));
    EXPECT_TRUE(calls.contains(u"endExport"_s));
    // Page 2 was written whole.
    EXPECT_FALSE(QImageReader(out.filePath(u"Page_2.png"_s)).read().isNull());
    EXPECT_FALSE(QFileInfo::exists(out.filePath(u"Page_3.png"_s)));
    EXPECT_FALSE(f.manager->progressSheet()->isVisible());
    EXPECT_FALSE(f.manager->mainSheet()->isVisible());
    // endProgress and endExport both ask for the tear-down; it runs once.
    EXPECT_TRUE(f.waitForTearDown());
    EXPECT_EQ(callsStartingWith(u"clean"_s).size(), 1);
}

TEST(ExportHost, APlugInThatReturnsWithoutBeginningLeavesTheSheetUsable)
{
    HostFixture f(2);
    // Makes the plug-in return from its export call without starting any progress.
    f.instance()->setProperty("skipProgress", true);
    f.manager->exportPages();
    EXPECT_TRUE(f.manager->mainSheet()->isVisible());
    EXPECT_TRUE(f.manager->exportButton()->isEnabled());
    f.manager->exportPages();
    // Both presses reach the plug-in, unlike a press during a running export. The sheet stays
    // open, so here the fixture's destructor asks for the tear-down.
    EXPECT_EQ(callsStartingWith(u"export"_s).size(), 2);
}

TEST(ExportHost, LendsTheDocumentsCanvasGeometryAndPrintSettings)
{
    HostFixture f(2);
    EXPECT_EQ(f.manager->printBounds(), f.doc.view->bounds());
    // Only the size of the frame is compared, not its origin.
    EXPECT_EQ(f.manager->printFrame().size, f.doc.view->frameSize());
    EXPECT_EQ(f.manager->printInfo(), f.doc.document->printInfo());
}

TEST(ExportHost, TheDocumentsExportCommandOpensTheSheet)
{
    TestPlugInsFolder plugins({{u"a.exporter"_s, u"RecordingExporter"_s}});
    ExportManager::loadExporters();
    ExportDocumentFixture doc(1);
    // Registers the opener that exportDocument() uses. It is held by the ComicDocument class
    // rather than by this document, so it is reset right after the call and cannot reach later
    // tests.
    ExportManager::install();
    doc.document->exportDocument();
    ComicDocument::setExportSheetOpener({});
    auto* sheet = doc.view->window()->findChild<QDialog*>(u"exportSheet"_s);
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    // Despite its name, this variable is the sheet's cancel button. The test has no pointer to the
    // manager, so it works through the window's children.
    auto* manager = sheet->findChild<QPushButton*>(u"cancelButton"_s);
    QTest::mouseClick(manager, Qt::LeftButton);
    // The sheet's disappearance stands for the tear-down here, and it is awaited while the
    // document still exists.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !doc.view->window()->findChild<QDialog*>(u"exportSheet"_s); }, 2000));
}

#include "ExportManagerTests.moc"
