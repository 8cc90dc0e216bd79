// The comic window's panes and window events: divider limits, collapsing and resizing of the
// split views, the sliding details pane and bottom bar, the button states, the window becoming
// and stopping being the active one, and the darkened window of the image-editing mode.
#include "Canvas/ComicView.h"
#include "Documents/AppController.h"
#include "Documents/BlankTemplate.h"
#include "Documents/ComicDocument.h"
#include "Documents/ComicWindow.h"
#include "Documents/WindowPaneServices.h"
#include "Model/Comic.h"
#include "Model/Element.h"
#include "Model/ModelTestSupport.h"
#include "Model/Sheet.h"
#include "Model/ViewSettings.h"
#include "Platform/Runtime/UndoManager.h"
#include "Platform/Runtime/UserDefaults.h"
#include "Styles/StyleDef.h"
#include "Styles/Stylesheet.h"

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Gives each test a temporary folder with a freshly written blank template. Opening the window is
// left to open(), so a test can first register pane factories or choose the size and the details
// setting. State that outlives a test, such as the chooser callbacks and the current document, is
// put back in TearDown.
class PanesFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scratch.isValid());
        blank = scratch.path() + u"/Blank.fyntpl"_s;
        ASSERT_TRUE(BlankTemplate::write(blank));
        AppController::setComicChooserActions([] {}, [] {});
    }

    void TearDown() override
    {
        // The window goes first because it was built on a plain pointer to the document. The
        // checks cover a test that ends before either was made.
        if (window)
            window->close();
        window.reset();
        if (document)
            document->close();
        document.reset();
        AppController::setComicChooserActions({}, {});
        AppController::sharedAppController().setCurrentDocument(nullptr);
        // The pane's last state is remembered for new comics; later tests start without it.
        UserDefaults::standardUserDefaults().removeObjectForKey(DetailsShownDefaultsKey);
    }

    // A blank comic in a shown window of the given size.
    void open(QSize size = QSize(1200, 800), bool detailsShown = false)
    {
        document = std::make_unique<ComicDocument>();
        ASSERT_TRUE(document->openURL(QUrl::fromLocalFile(blank)));
        document->waitForPictureRestore();
        // The setting is written into the comic before the window exists, so set-up finds it
        // there. Changing it through the document later would start a slide and a sound instead.
        document->comic()->viewSettings()->setDetailsShown(detailsShown);
        // Connected before the window is built, so a sound requested during set-up would be
        // recorded too.
        QObject::connect(document.get(), &ComicDocument::soundRequested, [this](const QString& name) { sounds << name; });
        window = std::make_unique<ComicWindow>(document.get());
        window->resize(size);
        window->windowControllerDidLoadNib();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QTest::qWait(20);
    }

    QWidget* content() const { return window->centralWidget(); }

    // Waits until neither the details pane nor the bottom bar is moving, failing after 3000 ms.
    // The last round of events lets the layout and repaints caused by the final step happen before
    // a test measures anything.
    void waitForSlides()
    {
        EXPECT_TRUE(QTest::qWaitFor([this] { return !window->isSlidingDetails() && !window->isSlidingBottomBar(); }, 3000));
        QCoreApplication::processEvents();
    }

    QTemporaryDir scratch;
    QString blank;
    std::unique_ptr<ComicDocument> document;
    std::unique_ptr<ComicWindow> window;
    // Sound names in the order the document asked for them, repeats included.
    QStringList sounds;
};

// Counts the canvas's repaints that cover all of it, and all its repaints.
class FullRepaintCounter : public QObject
{
public:
    // Watches the viewport from outside through an event filter, which sees each paint event
    // before the widget does.
    explicit FullRepaintCounter(QWidget* viewport) : _viewport(viewport) { viewport->installEventFilter(this); }
    int count = 0;
    int any = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == _viewport && event->type() == QEvent::Paint) {
            ++any;
            // The event's rectangle is the bounding box of what needs painting, so scattered
            // pieces that together span the viewport also count as a full repaint.
            if (static_cast<QPaintEvent*>(event)->rect() == _viewport->rect())
                ++count;
        }
        // Returning false passes the event on, so the canvas still paints while it is being
        // counted.
        return false;
    }

private:
    QWidget* _viewport;
};

void dragHandle(PaneSplitView* splitView, int divider, int to)
{
    // A splitter keeps an unused handle 0 before its first pane, so divider 0 is moved by handle
    // 1.
    QSplitterHandle* handle = splitView->handle(divider + 1);
    ASSERT_NE(handle, nullptr);
    const bool horizontal = splitView->orientation() == Qt::Horizontal;
    // The press lands 1 pixel into the handle across the split and 10 along it. Adding the same
    // offset to each target makes the divider itself, not the pointer, aim at the wanted position.
    const QPoint grip(horizontal ? 1 : 10, horizontal ? 10 : 1);
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    const int from = splitView->dividerPosition(divider);
    // Several steps on the way, as a hand drags.
    for (int step = 1; step <= 4; ++step) {
        // From 400 to 20 the steps are 305, 210, 115 and 20. Multiplying before dividing makes the
        // last step land exactly on the target.
        const int position = from + (to - from) * step / 4;
        // The point is worked out in the split view and mapped to the handle each time, because
        // the handle moves during the drag and its own coordinates move with it.
        const QPoint inSplit = horizontal ? QPoint(position + grip.x(), 10) : QPoint(10, position + grip.y());
        QTest::mouseMove(handle, handle->mapFrom(splitView, inSplit));
    }
    QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->mapFrom(splitView, horizontal ? QPoint(to + grip.x(), 10) : QPoint(10, to + grip.y())));
}

// Renders the widget with its children, so bars and overlays lying over it are in the picture. The
// point is in the widget's own coordinates.
QRgb pixelAt(QWidget* widget, QPoint point)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32).pixel(point);
}

// The tolerance is inclusive and applies to each channel: with 12, a red of 72 matches 84 but not
// 85.
bool near(QRgb a, QRgb b, int tolerance = 12)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
           && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

}

// ---- Split views ----

// Each divider dragged past its limit stops at it.
TEST_F(PanesFixture, DividersStopAtTheirLimits)
{
    open(QSize(1200, 800), true);
    PaneSplitView* main = window->mainSplitView();
    PaneSplitView* details = window->detailsSplitView();
    // The main split view's far limit leaves room for the handle as well as the pane's 270 pixels:
    // a width of 965 and a handle of 6 would give 965 - 270 - 6 = 689. The details limit of 100 is
    // taken from the height without subtracting the handle.
    const int t = main->handleWidth();
    const int mainWidth = main->width();
    const int detailsHeight = details->height();
    struct Row
    {
        const char* name;
        PaneSplitView* splitView;
        int divider;
        int dragTo;
        int expected;
    };
    const Row rows[] = {
        {"main past its minimum", main, 0, 20, 200},
        {"main past its maximum", main, 0, mainWidth - 10, mainWidth - 270 - t},
        {"main within", main, 0, 600, 600},
        {"details past its minimum", details, 0, 10, 75},
        {"details past its maximum", details, 0, detailsHeight - 10, detailsHeight - 100},
        {"details within", details, 0, 300, 300},
    };
    // The rows share one window, so each drag starts where the row before left that divider. The
    // trace names the row when a check fails.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        dragHandle(row.splitView, row.divider, row.dragTo);
        EXPECT_EQ(row.splitView->dividerPosition(row.divider), row.expected);
    }
}

// A split view of three panes that is neither the main nor the details one.
TEST_F(PanesFixture, OtherSplitViewsKeepTheirOuterPanesOpen)
{
    open();
    PaneSplitView other(Qt::Horizontal);
    for (int i = 0; i < 3; ++i)
        other.addWidget(new QWidget);
    other.setDelegate(window.get());
    other.resize(1000, 300);
    // The third size leaves out both handles, so panes and handles together fill exactly 1000: 300
    // + 300 + (400 - 2t) + 2t.
    other.setSizes({300, 300, 400 - 2 * other.handleWidth()});
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    const int t = other.handleWidth();
    // The role depends on which split view is asked about, not on who its delegate is; this one
    // gets its own set of limits.
    EXPECT_EQ(window->roleOfSplitView(other), ComicWindow::SplitRole::Other);

    other.dragDivider(0, 10);
    EXPECT_EQ(other.dividerPosition(0), 75);
    other.dragDivider(0, 990);
    // The middle pane keeps at least 200. It ends at 600 + t, so the first divider stops at 600 +
    // t - 200 - t = 400, far short of the 990 asked for.
    EXPECT_EQ(other.dividerPosition(0), other.farEdgeOfSubview(1) - 200 - t);
    other.dragDivider(0, 300);
    other.dragDivider(1, 310);
    // With the first divider back at 300 the middle pane starts at 300 + t, so a drag to 310 would
    // leave it almost nothing and is held at 500 + t.
    EXPECT_EQ(other.dividerPosition(1), other.originOfSubview(1) + 200);
    other.dragDivider(1, 995);
    // The last pane keeps 75 as the first one does: its far edge is 1000, so the divider stops at
    // 925 - t.
    EXPECT_EQ(other.dividerPosition(1), other.farEdgeOfSubview(2) - 75 - t);
}

// A double click collapses any pane but the one holding the canvas, and opens it again.
TEST_F(PanesFixture, DoubleClickCollapsesEveryPaneButTheCanvas)
{
    open(QSize(1200, 800), true);
    PaneSplitView* main = window->mainSplitView();
    PaneSplitView* details = window->detailsSplitView();
    EXPECT_FALSE(window->canCollapseSubview(*main, main->widget(0)));
    EXPECT_TRUE(window->canCollapseSubview(*main, main->widget(1)));
    EXPECT_TRUE(window->canCollapseSubview(*details, details->widget(0)));
    EXPECT_TRUE(window->canCollapseSubview(*details, details->widget(1)));

    const QList<int> before = main->sizes();
    QTest::mouseDClick(main->handle(1), Qt::LeftButton, {}, QPoint(1, 10));
    EXPECT_EQ(main->sizes().at(1), 0);
    // The handle keeps its width when a pane collapses, so the canvas pane gains exactly what the
    // other one lost.
    EXPECT_EQ(main->sizes().at(0), before.at(0) + before.at(1));
    QTest::mouseDClick(main->handle(1), Qt::LeftButton, {}, QPoint(1, 10));
    // The second double click must restore the earlier sizes to the pixel, so the width from
    // before the collapse has to be remembered.
    EXPECT_EQ(main->sizes(), before);

    QTest::mouseDClick(details->handle(1), Qt::LeftButton, {}, QPoint(10, 1));
    EXPECT_EQ(details->sizes().at(1), 0);
    EXPECT_GT(details->sizes().at(0), 0);

    // The canvas's pane is never the one collapsed, whichever side of the divider it is on.
    PaneSplitView mirrored(Qt::Horizontal);
    auto* holder = new QWidget;
    mirrored.addWidget(new QWidget);
    mirrored.addWidget(holder);
    mirrored.setDelegate(window.get());
    // An empty pane may collapse here although it stands second, while the canvas is refused for
    // the same split view. The answer follows the pane's content and not its index.
    EXPECT_TRUE(window->canCollapseSubview(mirrored, holder));
    EXPECT_FALSE(window->canCollapseSubview(mirrored, window->comicView()));
}

// A larger window widens (or heightens) only the second-to-last pane.
TEST_F(PanesFixture, ResizingGivesTheChangeToTheSecondToLastPane)
{
    open(QSize(1100, 700), true);
    PaneSplitView* main = window->mainSplitView();
    PaneSplitView* details = window->detailsSplitView();
    const QList<int> mainBefore = main->sizes();
    const QList<int> detailsBefore = details->sizes();
    window->resize(1300, 820);
    QCoreApplication::processEvents();
    // The numbers below only make sense if the platform granted the requested size, so the test
    // stops here when it did not.
    ASSERT_EQ(window->size(), QSize(1300, 820));
    // With two panes the second-to-last is index 0. The window grew by 1300 - 1100 = 200 across
    // and 820 - 700 = 120 down, and those amounts go whole to the first pane of each split view.
    EXPECT_EQ(main->sizes().at(0), mainBefore.at(0) + 200);
    EXPECT_EQ(main->sizes().at(1), mainBefore.at(1));
    EXPECT_EQ(details->sizes().at(0), detailsBefore.at(0) + 120);
    EXPECT_EQ(details->sizes().at(1), detailsBefore.at(1));
    // And a smaller one narrows it back.
    window->resize(1100, 700);
    QCoreApplication::processEvents();
    EXPECT_EQ(main->sizes(), mainBefore);
    EXPECT_EQ(details->sizes(), detailsBefore);
}

// ---- Details pane ----

TEST_F(PanesFixture, DetailsPaneSlidesInAndOutKeepingTheMainRightEdge)
{
    open();
    const int w = content()->width();
    const int h = content()->height();
    const int scroller = window->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    EXPECT_FALSE(window->detailsView()->isVisible());
    EXPECT_EQ(window->mainSplitView()->geometry(), QRect(0, 0, w, h));

    // The counter starts after the window has settled, so the paints of opening it are left out.
    FullRepaintCounter repaints(window->comicView()->viewport());
    document->setDetailsShown(true);
    // The call returns while the slide is still running, so the geometry is compared after
    // waiting.
    EXPECT_TRUE(window->isSlidingDetails());
    waitForSlides();
    // The opaque pane slid over the canvas without painting it; the canvas took its new size.
    EXPECT_LE(repaints.any, 2);
    // The main split view gives up 235 pixels on the left and keeps its right edge at w. The
    // details view is narrower than that by one scroll bar: with an extent of 16 it is 219 wide.
    const QRect shownMain(235, 0, w - 235, h);
    EXPECT_EQ(window->detailsView()->geometry(), QRect(0, 0, 235 - scroller, h));
    EXPECT_TRUE(window->detailsView()->isVisible());
    EXPECT_EQ(window->mainSplitView()->geometry(), shownMain);
    EXPECT_TRUE(document->comic()->viewSettings()->detailsShown());
    EXPECT_TRUE(window->actionFor(u"toggleDetails:"_s) != nullptr);

    // Twice in a row: the main split view stays where the first call put it.
    document->setDetailsShown(true);
    waitForSlides();
    EXPECT_EQ(window->mainSplitView()->geometry(), shownMain);

    document->setDetailsShown(false);
    // On closing, the main split view takes the full width at once, before the slide has ended;
    // the details view is hidden when the slide is over.
    EXPECT_EQ(window->mainSplitView()->geometry(), QRect(0, 0, w, h));
    waitForSlides();
    EXPECT_FALSE(window->detailsView()->isVisible());
    EXPECT_FALSE(document->comic()->viewSettings()->detailsShown());
    // Showing a pane that is already shown leaves the geometry alone but still asks for the
    // opening sound, hence the two entries.
    EXPECT_EQ(sounds, (QStringList{u"details-open"_s, u"details-open"_s, u"details-close"_s}));
    // The canvas took its new size once a slide, never a full repaint a frame.
    EXPECT_LE(repaints.count, 4);
}

// Before the window is set up the pane takes the comic's setting at once and silently.
TEST_F(PanesFixture, DetailsPaneFollowsTheComicAtSetUpWithoutSound)
{
    open(QSize(1200, 800), true);
    EXPECT_FALSE(window->isSlidingDetails());
    EXPECT_TRUE(window->detailsView()->isVisible());
    EXPECT_EQ(window->mainSplitView()->geometry().x(), 235);
    EXPECT_TRUE(sounds.isEmpty());
    EXPECT_TRUE(document->detailsShown());
    window->validateMenus();
    // The check mark is read after validateMenus, which brings it in line with the document.
    EXPECT_TRUE(window->actionFor(u"toggleDetails:"_s)->isChecked());
    EXPECT_TRUE(window->performAction(u"toggleDetails:"_s));
    EXPECT_FALSE(document->detailsShown());
}

// ---- Bottom bar ----

TEST_F(PanesFixture, BottomBarComesWithThePointerAtTheLowerEdgeAndGoesWhenItLeaves)
{
    open();
    const int w = content()->width();
    const int h = content()->height();
    const QRgb barColour = qRgb(72, 72, 72);
    // A point 40 pixels above the lower edge: canvas while the bar is hidden, bar once it is up.
    const QPoint inBar(w / 2, h - 40);
    EXPECT_FALSE(window->bottomBarShown());
    EXPECT_EQ(window->bottomBar()->y(), h);
    // While the bar is hidden, only the rows h - 2 and h - 1 bring it up. A pointer at h - 4
    // therefore misses and one at h - 1 hits.
    EXPECT_EQ(window->bottomTrackingRect(), QRect(0, h - 2, w, 2));
    EXPECT_FALSE(near(pixelAt(content(), inBar), barColour, 2));

    FullRepaintCounter repaints(window->comicView()->viewport());
    // Pointer moves as the window receives them from the platform.
    const auto pointTo = [&](QPoint point) {
        // The event is sent to the native window rather than to a widget, so the point is mapped
        // from the content to the window first.
        const QPointF local = content()->mapTo(window.get(), point);
        QMouseEvent move(QEvent::MouseMove, local, window->mapToGlobal(local), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window->windowHandle(), &move);
    };
    // The pointer above the strip changes nothing; touching the window's lowest strip brings the
    // bar.
    pointTo(QPoint(w / 2, h - 4));
    EXPECT_FALSE(window->bottomBarShown());
    pointTo(QPoint(w / 2, h - 1));
    // The bar counts as shown from the moment it starts to slide, so this holds before the wait.
    // Hiding works the same way further down.
    EXPECT_TRUE(window->bottomBarShown());
    waitForSlides();
    EXPECT_EQ(window->bottomBar()->geometry(), QRect(0, h - ComicWindow::kBottomBarHeight, w, ComicWindow::kBottomBarHeight));
    // Once the bar is up, the tracked area grows to the whole bar. Without that, the bar would go
    // as soon as the pointer rose above the lowest two rows.
    EXPECT_EQ(window->bottomTrackingRect(), window->bottomBar()->geometry());
    EXPECT_TRUE(near(pixelAt(content(), inBar), barColour, 2));

    // Moving inside the bar keeps it; leaving it sends it away.
    pointTo(QPoint(w / 3, h - 100));
    EXPECT_TRUE(window->bottomBarShown());
    // These two points rely on the bar's height: it has to be at least 100 for the first to lie
    // inside and less than 300 for this one to lie outside.
    pointTo(QPoint(w / 3, h - 300));
    EXPECT_FALSE(window->bottomBarShown());
    waitForSlides();
    EXPECT_EQ(window->bottomBar()->y(), h);
    EXPECT_EQ(window->bottomTrackingRect(), QRect(0, h - 2, w, 2));
    EXPECT_FALSE(near(pixelAt(content(), inBar), barColour, 2));
    // The pointer leaving the window through the bar hides it too.
    pointTo(QPoint(10, h - 1));
    waitForSlides();
    EXPECT_TRUE(window->bottomBarShown());
    // The last known pointer position is still inside the bar, so it is the leave event itself
    // that hides it.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(window->windowHandle(), &leave);
    EXPECT_FALSE(window->bottomBarShown());
    EXPECT_LE(repaints.count, 2);
}

// ---- Window events ----

TEST_F(PanesFixture, ButtonStatesAreWrittenOnlyWhenTheyChange)
{
    open();
    QStringList changes;
    // Connected after open(), so the states written during set-up are not in the list. A value is
    // logged as a number: "undoValid 1" means undo became available.
    QObject::connect(document.get(), &ComicDocument::windowStateChanged,
                     [&](const QString& key, bool value) { changes << u"%1 %2"_s.arg(key).arg(value); });
    document->windowDidUpdate();
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_TRUE(document->biggerValid());
    EXPECT_TRUE(document->smallerValid());
    EXPECT_TRUE(document->newPageValid());
    EXPECT_TRUE(window->newPageMenuButton()->isEnabled());

    // An undo step that does nothing is enough to make undo available. The test does not call
    // windowDidUpdate here; the state follows while the event loop runs.
    document->undoManager()->registerUndo(document.get(), [] {});
    QTest::qWait(10);
    EXPECT_EQ(changes, QStringList{u"undoValid 1"_s});
    document->windowDidUpdate();
    // Undo is still available, so a further update writes nothing and the list keeps its single
    // entry.
    EXPECT_EQ(changes.size(), 1);

    // A spread after the selected sheet: no new page may go between.
    Comic* comic = document->comic();
    document->selectSheet(comic->sheetAtIndex(0).get());
    const auto spread = comic->newBlankTwoPageSheet();
    // Marked initialized before it joins the comic, in the same order as for new elements.
    spread->setInitialized(true);
    comic->addSheet(spread);
    QTest::qWait(10);
    EXPECT_FALSE(document->newPageValid());
    EXPECT_FALSE(window->newPageMenuButton()->isEnabled());
    EXPECT_TRUE(changes.contains(u"newPageValid 0"_s));
}

namespace {

// One list shared by the fake panes, so that the order of calls across different panes can be
// compared.
struct PaneCalls
{
    QStringList calls;
};

class FakeTemplates : public TemplateBrowserPane
{
public:
    explicit FakeTemplates(PaneCalls& log) : _log(log) {}
    void installInsertPagesMenu() override { _log.calls << u"install"_s; }
    void uninstallInsertPagesMenu() override { _log.calls << u"uninstall"_s; }

private:
    PaneCalls& _log;
};

class FakeSources : public ImageSourcePane
{
public:
    explicit FakeSources(PaneCalls& log) : _log(log) {}
    void showPhotos() override { _log.calls << u"photos"_s; }

private:
    PaneCalls& _log;
};

class FakeParticles : public ParticleBurstPane
{
public:
    explicit FakeParticles(PaneCalls& log) : _log(log) {}
    void oneShotInRect(const QRect& rect) override { bursts << rect; _log.calls << u"burst"_s; }
    QList<QRect> bursts;

private:
    PaneCalls& _log;
};

}

TEST_F(PanesFixture, BecomingAndResigningTheActiveWindow)
{
    PaneCalls log;
    // Registered before open(), because the window asks the factories for its panes.
    ComicWindow::registerPaneFactory(WindowPane::TemplateBrowser, [&log](ComicWindow&, QWidget*, ComicDocument*) {
        return std::make_unique<FakeTemplates>(log);
    });
    ComicWindow::registerPaneFactory(WindowPane::ImageSource, [&log](ComicWindow&, QWidget*, ComicDocument*) {
        return std::make_unique<FakeSources>(log);
    });
    open();
    // Drops whatever the panes were asked to do during opening; the lists below hold only what
    // becoming and resigning main cause.
    log.calls.clear();
    AppController::sharedAppController().setCurrentDocument(document.get());
    document->windowDidBecomeMain();
    EXPECT_EQ(log.calls, QStringList{u"install"_s});

    document->setCopySourceContext(document->comic()->sheetAtIndex(0));
    document->windowDidResignMain();
    // The document is still the current one, so resigning removes the menu and forgets the copy
    // source but leaves the photo sources alone.
    EXPECT_EQ(log.calls, (QStringList{u"install"_s, u"uninstall"_s}));
    EXPECT_EQ(document->copySourceContext(), nullptr);

    // Another document became the current one: the photo sources go back to the photos.
    AppController::sharedAppController().setCurrentDocument(nullptr);
    document->windowDidResignMain();
    EXPECT_EQ(log.calls.last(), u"photos"_s);
    // Factories are kept for the whole process, so they are removed here and later windows open
    // without the fakes.
    ComicWindow::unregisterPaneFactory(WindowPane::TemplateBrowser);
    ComicWindow::unregisterPaneFactory(WindowPane::ImageSource);
}

// ---- The image-editing overlay ----

TEST_F(PanesFixture, OverlayDarkensTheWindowToHalfAndTakesNoInputWhileFading)
{
    open();
    const QPoint probe(content()->width() / 2, 10);
    const QRgb plain = pixelAt(content(), probe);
    // A button under the overlay that would close the window.
    auto* closer = new QPushButton(u"Close"_s, content());
    closer->setGeometry(probe.x() - 40, 40, 80, 30);
    closer->show();
    int clicked = 0;
    QObject::connect(closer, &QPushButton::clicked, [&] { ++clicked; });
    const QPoint inCloser = closer->geometry().center();
    const QRgb plainAtCloser = pixelAt(content(), inCloser);

    bool pressedDuringFade = false;
    // The timer can fire before showNixelOverlay returns because that call keeps the event loop
    // running until the fade is over. The flag proves that the clicks really fell within the fade.
    QTimer::singleShot(150, [&] {
        pressedDuringFade = true;
        // The click is addressed to the button itself and not to whatever lies on top, so the
        // overlay's covering it is not enough: input has to be held back during the fade.
        QTest::mouseClick(closer, Qt::LeftButton);
        QTest::mouseClick(window->comicView()->viewport(), Qt::LeftButton);
    });
    QElapsedTimer clock;
    clock.start();
    document->showNixelOverlay();
    // The 20 ms allow for timers that fire slightly early.
    EXPECT_GE(clock.elapsed(), ComicDocument::kOverlayFadeInMs - 20);
    EXPECT_TRUE(pressedDuringFade);
    EXPECT_EQ(clicked, 0);
    ASSERT_NE(document->nixelOverlay(), nullptr);
    EXPECT_EQ(document->nixelOverlay()->geometry(), content()->rect());
    const QRgb dark = pixelAt(content(), probe);
    // Half black over a colour halves each channel: 200 becomes 100, and with a tolerance of 4
    // anything from 96 to 104 passes.
    EXPECT_TRUE(near(dark, qRgb(qRed(plain) / 2, qGreen(plain) / 2, qBlue(plain) / 2), 4))
        << qRed(dark) << " against " << qRed(plain);
    // Clicks on the overlay go no further either.
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, content()->mapTo(window.get(), inCloser));
    EXPECT_EQ(clicked, 0);

    // This pointer turns null when the widget is destroyed, so the removal can still be observed
    // after the document has let go of the overlay.
    QPointer<QWidget> overlay = document->nixelOverlay();
    document->hideNixelOverlay();
    EXPECT_EQ(document->nixelOverlay(), nullptr);
    // After 400 ms the picture is back to normal while the widget still exists, which separates
    // the end of the fade from the removal.
    QTest::qWait(400);
    ASSERT_FALSE(overlay.isNull());   // removed only a second after it starts to fade
    EXPECT_TRUE(near(pixelAt(content(), probe), plain, 4));
    EXPECT_TRUE(QTest::qWaitFor([&] { return overlay.isNull(); }, 2000));
    EXPECT_TRUE(near(pixelAt(content(), inCloser), plainAtCloser, 4));
    QTest::mouseClick(closer, Qt::LeftButton);
    // The count is exactly one, so the clicks made during the fade were discarded and not
    // delivered late.
    EXPECT_EQ(clicked, 1);
}

TEST_F(PanesFixture, ParticleBurstPlaysOverTheRectangleOnScreen)
{
    PaneCalls log;
    FakeParticles* particles = nullptr;
    ComicWindow::registerPaneFactory(WindowPane::ParticleWindow, [&](ComicWindow&, QWidget*, ComicDocument*) {
        auto pane = std::make_unique<FakeParticles>(log);
        // The window takes ownership of the pane; this plain pointer lets the test read the
        // recorded rectangles.
        particles = pane.get();
        return pane;
    });
    open();
    ComicView* view = window->comicView();
    const Rect rect(100, 120, 200, 80);
    document->nixelDoneInRect(rect);
    ASSERT_NE(particles, nullptr);
    ASSERT_EQ(particles->bursts.size(), 1);
    const QRect onScreen = particles->bursts.front();
    // The expected place follows the same route as the burst: comic coordinates to the viewport,
    // then to whole pixels, then to the screen.
    const Rect inView = view->convertRectToViewport(rect);
    EXPECT_EQ(onScreen.topLeft(), view->viewport()->mapToGlobal(inView.toQRectF().toAlignedRect().topLeft()));
    // Rounding outward to whole pixels can widen the rectangle: 10.3 to 210.6 becomes 10 to 211,
    // which is 201 instead of 200.3. Hence the tolerance of 2.
    EXPECT_NEAR(onScreen.width(), 200 * view->screenScale(), 2);
    ComicWindow::unregisterPaneFactory(WindowPane::ParticleWindow);
    // Without a particle window nothing plays and nothing fails.
    PanesFixture::TearDown();
    // Running the fixture's steps by hand gives a new document and window, opened after the
    // factory was removed and therefore without the fake pane.
    PanesFixture::SetUp();
    open();
    document->nixelDoneInRect(rect);
}

// A palette change redraws the canvas only while something is selected (text selections take
// the new colour).
TEST_F(PanesFixture, PaletteChangeRedrawsTheCanvasWithASelection)
{
    open();
    QWidget* viewport = window->comicView()->viewport();
    FullRepaintCounter repaints(viewport);
    // Nothing is selected yet, so after the event loop has had 30 ms to deliver paints the count
    // must still be zero.
    document->textSelectionColorChanged();
    QTest::qWait(30);
    EXPECT_EQ(repaints.count, 0);
    Comic* comic = document->comic();
    const auto sheet = comic->sheetAtIndex(0);
    const auto element = makeModelObject<Element>(Rect(40, 40, 80, 80), sheet.get(),
                                                  comic->stylesheet()->styleWithName(StyleNameDefault, u"Element"_s));
    element->setInitialized(true);
    sheet->addElement(element);
    comic->addElement(element);
    // Selects the element directly through the document's state change, starting from whatever
    // state it is in.
    document->_changeFromState(document->_currentState(), 1, element.get());
    ASSERT_EQ(document->selectedElementCount(), 1u);
    QTest::qWait(30);
    // Selecting repaints the canvas by itself, so the count is set back once that has settled;
    // what follows comes from the colour change.
    repaints.count = 0;
    document->textSelectionColorChanged();
    QTest::qWait(30);
    EXPECT_GE(repaints.count, 1);
}

// The style palette's scroll view keeps its document as tall as the palette and as wide as the
// scroll view.
TEST_F(PanesFixture, StyleScrollViewFollowsThePalettesHeight)
{
    open(QSize(1200, 800), true);
    QWidget* styleHost = window->paneHost(WindowPane::StyleInspector);
    // Only the palette's host is resized; the document view around it has to follow once the
    // events are handled.
    styleHost->resize(styleHost->width(), 1234);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->styleDocumentView()->height(), 1234);
    EXPECT_EQ(window->styleDocumentView()->width(), window->styleDocumentView()->parentWidget()->width());
}

// A comic whose sheets were all deleted (as a script may) still shows, zooms and selects.
TEST_F(PanesFixture, AWindowWithoutSheetsStillWorks)
{
    open();
    Comic* comic = document->comic();
    // Each deletion moves the remaining sheets down, so index 0 is valid until none is left.
    while (comic->countOfSheets() > 0)
        comic->deleteSheet(comic->sheetAtIndex(0).get());
    QTest::qWait(20);
    const QImage canvas = window->comicView()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // With no sheet to draw, the middle of the canvas shows the plain grey background.
    EXPECT_EQ(canvas.pixel(canvas.width() / 2, canvas.height() / 2), qRgb(128, 128, 128));
    window->zoomIn();
    window->zoomToFit();
    document->scripterSaysSelectAll();
    EXPECT_EQ(document->selectedElementCount(), 0u);
    document->scripterSaysDeselectAll();
    document->windowDidUpdate();
    // Having no sheet does not block adding one, whereas preparing to spray has nothing to work on
    // and gives null.
    EXPECT_TRUE(document->newPageValid());
    EXPECT_EQ(document->prepForSpraying(), nullptr);
    document->setDetailsShown(true);
    waitForSlides();
    window->validateMenus();
    EXPECT_TRUE(document->scripterSaysValidate());
}

// The menu items run the view commands; switches flip what their item shows.
TEST_F(PanesFixture, MenuItemsRunTheViewCommands)
{
    open();
    const auto settings = document->comic()->viewSettings();
    // The starting value is read and not assumed, so the test holds whatever the template sets.
    // Two runs of the command bring it back.
    const bool grid = settings->gridEnabled();
    EXPECT_TRUE(window->performAction(u"showGrid:"_s));
    EXPECT_EQ(settings->gridEnabled(), !grid);
    EXPECT_EQ(window->actionFor(u"showGrid:"_s)->isChecked(), !grid);
    EXPECT_TRUE(window->performAction(u"showGrid:"_s));
    EXPECT_EQ(settings->gridEnabled(), grid);
    const bool guides = settings->sglEnabled();
    EXPECT_TRUE(window->performAction(u"enableSmartAlignmentGuides:"_s));
    EXPECT_EQ(settings->sglEnabled(), !guides);
    EXPECT_TRUE(window->performAction(u"addHorizontalGuide:"_s));
    EXPECT_TRUE(window->performAction(u"addVerticalGuide:"_s));
    EXPECT_EQ(settings->countOfHorizontalGuides(), 1);
    EXPECT_EQ(settings->countOfVerticalGuides(), 1);
    EXPECT_TRUE(window->performAction(u"lockManualGuides:"_s));
    EXPECT_TRUE(settings->manualGuidesLocked());
    EXPECT_TRUE(window->performAction(u"clearManualGuides:"_s));
    // The guides were locked just before, so this also shows that locking does not keep them from
    // being cleared.
    EXPECT_EQ(settings->countOfHorizontalGuides() + settings->countOfVerticalGuides(), 0);
    EXPECT_TRUE(window->performAction(u"alignVertically:"_s));   // nothing selected: nothing
    EXPECT_TRUE(window->performAction(u"toggleFullScreenMode:"_s));
    // Full screen is one flag among the window's states, so it is tested with a mask and not by
    // equality.
    EXPECT_TRUE(window->windowState() & Qt::WindowFullScreen);
    EXPECT_TRUE(window->performAction(u"toggleFullScreenMode:"_s));
    EXPECT_FALSE(window->windowState() & Qt::WindowFullScreen);
}

// Reverting brings back the details pane as the saved comic had it.
TEST_F(PanesFixture, RevertBringsBackTheSavedDetailsPane)
{
    open();
    const QUrl saved = QUrl::fromLocalFile(scratch.path() + u"/Saved.fyn"_s);
    // The comic is saved with the pane closed, as open() leaves it by default; the pane opened
    // next is an unsaved change that reverting has to undo.
    ASSERT_TRUE(document->saveToURL(saved, FYDocumentType));
    document->setDetailsShown(true);
    waitForSlides();
    ASSERT_TRUE(document->revertToContentsOfURL(saved, FYDocumentType));
    document->waitForPictureRestore();
    EXPECT_FALSE(document->detailsShown());
    // The document's setting is back before the window has caught up, so the pane's visibility and
    // the main view's position are checked after the slide.
    waitForSlides();
    EXPECT_FALSE(window->detailsView()->isVisible());
    EXPECT_EQ(window->mainSplitView()->geometry().x(), 0);
}
