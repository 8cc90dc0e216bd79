// What a user does in the shown comic window, with the mouse and keys on its widgets: each test
// goes through the window the way the user does, so that a handler cannot pass while the window
// hands it the wrong point or never redraws what changed.
#include "PackageTestSupport.h"
#include "WindowUserSupport.h"

#include "Foundation/DWXMLArchiver.h"
#include "Documents/AppController.h"
#include "Documents/PackageFileDialog.h"
#include "Documents/PageLayout.h"
#include "Canvas/ReshapeAsstEditor.h"
#include "Model/Caption.h"
#include "Model/Element.h"
#include "Model/TextPart.h"
#include "Model/PageSettings.h"
#include "Model/ViewSettings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QChildEvent>
#include <QClipboard>
#include <QDrag>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QLabel>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTreeView>

using namespace Qt::StringLiterals;

// ---- Clicks into panels ----

TEST_F(ShownWindowFixture, ClicksReachThePicturesInsideAPanel)
{
    Sheet* page = sheet();
    const Rect frame = page->frame();
    auto panel = addPanel(page, Rect(frame.origin.x + 60, frame.origin.y + 60, 300, 240));
    // A picture filling the panel and a small one over it.
    Element* covering = addPicture(page, Point(MidX(panel->frame()), MidY(panel->frame())), Qt::red, {600, 480});
    ASSERT_TRUE(covering);
    ASSERT_EQ(covering->context(), panel.get());
    Element* small = addPicture(page, Point(frame.origin.x + 90, frame.origin.y + 90), Qt::blue, {40, 30});
    ASSERT_TRUE(small);
    ASSERT_EQ(small->context(), panel.get());
    // Clear of the covering picture's handles.
    small->setFrame(Rect(200, 60, 40, 30));
    settle();

    click(onCanvas(page, Point(frame.origin.x + 20, frame.origin.y + 20)));  // empty page
    EXPECT_EQ(document->selectedObjects().size(), 0u);

    // A click on the covering picture takes the panel; a double click, the picture itself.
    const QPoint middle = onCanvas(page, Point(MidX(panel->frame()) + 40, MidY(panel->frame()) + 40));
    click(middle);
    EXPECT_EQ(selected(), panel.get());
    click(onCanvas(page, Point(frame.origin.x + 20, frame.origin.y + 20)));
    doubleClick(middle);
    EXPECT_EQ(selected(), covering);

    // The small picture is taken by a single click, and dragging it moves it inside the panel.
    click(onCanvas(page, Point(frame.origin.x + 20, frame.origin.y + 20)));
    click(onCanvas(*small));
    ASSERT_EQ(selected(), small);
    const Rect before = small->frame();
    const QPoint grip = onCanvas(*small);
    drag(canvas().viewport(), grip, grip + QPoint(30, 20));
    EXPECT_EQ(small->context(), panel.get());
    EXPECT_GT(small->frame().origin.x, before.origin.x + 5);
    EXPECT_GT(small->frame().origin.y, before.origin.y + 5);
}

// ---- View and Help menu items ----

namespace {

// Pixels tinted with the guides' purple.
int purplePixels(const QImage& image, const QRect& area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qRed(p) - qGreen(p) > 30 && qBlue(p) - qGreen(p) > 30)
                ++count;
        }
    return count;
}

int differingPixels(const QImage& a, const QImage& b)
{
    int count = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                ++count;
    return count;
}

}

TEST_F(ShownWindowFixture, ViewMenuItemsShowTheGridGuidesAndFullScreen)
{
    Sheet* page = sheet();
    const Rect frame = page->frame();
    const QPoint topLeft = onCanvas(page, frame.origin);
    const QPoint bottomRight = onCanvas(page, Point(MaxX(frame), MaxY(frame)));
    const QRect onScreen(topLeft, bottomRight - QPoint(1, 1));
    const QImage plain = grab();

    choose(u"showGrid:"_s);
    EXPECT_TRUE(window->actionFor(u"showGrid:"_s)->isChecked());
    const QImage grid = grab();
    EXPECT_GT(differingPixels(plain, grid), onScreen.width() * 4);
    choose(u"showGrid:"_s);
    EXPECT_EQ(differingPixels(plain, grab()), 0);

    // A guide across the middle of the page each way.
    EXPECT_EQ(purplePixels(plain, onScreen), 0);
    choose(u"addHorizontalGuide:"_s);
    const QImage across = grab();
    const QRect middleRow(onScreen.left(), onScreen.center().y() - 3, onScreen.width(), 7);
    EXPECT_GT(purplePixels(across, middleRow), onScreen.width() * 3 / 4);
    choose(u"addVerticalGuide:"_s);
    const QRect middleColumn(onScreen.center().x() - 3, onScreen.top(), 7, onScreen.height());
    EXPECT_GT(purplePixels(grab(), middleColumn), onScreen.height() * 3 / 4);
    choose(u"clearManualGuides:"_s);
    EXPECT_EQ(purplePixels(grab(), onScreen), 0);

    choose(u"toggleFullScreenMode:"_s);
    EXPECT_TRUE(window->windowState() & Qt::WindowFullScreen);
    choose(u"toggleFullScreenMode:"_s);
    EXPECT_FALSE(window->windowState() & Qt::WindowFullScreen);
}

TEST_F(ShownWindowFixture, ExportWithoutAHostIsDisabledAndAboutShowsTheVersion)
{
    window->validateMenus();
    ASSERT_NE(window->actionFor(u"export:"_s), nullptr);
    EXPECT_FALSE(window->actionFor(u"export:"_s)->isEnabled());

    choose(u"showAboutPanel:"_s);
    QLabel* version = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->inherits("AboutController"))
            version = top->findChild<QLabel*>(u"version"_s);
    ASSERT_NE(version, nullptr);
    EXPECT_TRUE(QRegularExpression(u"\\d+\\.\\d+"_s).match(version->text()).hasMatch()) << version->text().toStdString();
    version->window()->close();
}

// ---- Repaint after undo and redo ----

// A panel deleted and brought back by Edit > Undo comes back selected: its handles, which reach
// beyond the panel and its sheet, show whole at once, as a full repaint shows them; after redo
// nothing of them is left.
TEST_F(ShownWindowFixture, UndoAndRedoRedrawTheHandlesOfWhatComesBack)
{
    Sheet* page = sheet();
    const Rect frame = page->frame();
    // Near the top of the page: the handles above it reach out of the sheet (but not out of the
    // canvas, which would grow and be drawn anew).
    auto panel = addPanel(page, Rect(frame.origin.x + 60, frame.origin.y + 10, 300, 240));
    click(onCanvas(*panel));
    ASSERT_EQ(selected(), panel.get());
    const QImage withHandles = grab();
    const auto repainted = [&] {
        canvas().viewport()->update();
        return grab();
    };

    key(Qt::Key_Delete);
    ASSERT_TRUE(document->selectedObjects().empty());
    const QImage without = grab();
    EXPECT_EQ(differingPixels(without, repainted()), 0);

    key(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(selected(), panel.get());
    const QImage undone = grab();
    EXPECT_EQ(differingPixels(undone, repainted()), 0);
    EXPECT_EQ(differingPixels(undone, withHandles), 0);

    key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(document->selectedObjects().empty());
    EXPECT_EQ(differingPixels(grab(), without), 0);
}

// ---- Page strip ----

// A page is picked up by its thumbnail: pressed and carried past the drag distance with the
// mouse, it is selected and dragged as the archive of its sheet.
TEST_F(ShownWindowFixture, APageIsDraggedByItsThumbnailInThePageStrip)
{
    choose(u"addPage:"_s);
    choose(u"addPage:"_s);
    ASSERT_EQ(comic().countOfSheets(), 3);
    Overview& strip = *window->pageStrip();
    settle();

    // The drags the strip starts.
    struct DragWatch : QObject
    {
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::ChildAdded)
                children.push_back(static_cast<QChildEvent*>(event)->child());
            return false;
        }
        QDrag* drag() const
        {
            for (const QPointer<QObject>& child : children)
                if (auto* drag = qobject_cast<QDrag*>(child.data()))
                    return drag;
            return nullptr;
        }
        std::vector<QPointer<QObject>> children;
    } watch;
    strip.installEventFilter(&watch);

    const Rect column = strip._drawableRectForSheetAtIndex(0);
    const Point inThumbnail(MinX(column) + Width(column) / 4, strip.thumbnailHeight() / 4);
    const QPoint from = strip.convertPointToViewport(inThumbnail).toQPointF().toPoint();
    const int distance = QApplication::startDragDistance();
    QTest::mousePress(strip.viewport(), Qt::LeftButton, {}, from);
    QMouseEvent near(QEvent::MouseMove, QPointF(from + QPoint(distance - 1, 0)),
                     strip.viewport()->mapToGlobal(QPointF(from + QPoint(distance - 1, 0))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(strip.viewport(), &near);
    EXPECT_EQ(watch.drag(), nullptr);
    EXPECT_EQ(document->selectedSheet().get(), sheet(0));

    QMouseEvent far(QEvent::MouseMove, QPointF(from + QPoint(distance + 4, 0)),
                    strip.viewport()->mapToGlobal(QPointF(from + QPoint(distance + 4, 0))), Qt::NoButton,
                    Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(strip.viewport(), &far);
    QDrag* drag = watch.drag();
    ASSERT_NE(drag, nullptr);
    const std::shared_ptr<Sheet> carried = Overview::sheetFromPasteboardData(drag->mimeData());
    ASSERT_TRUE(carried);
    EXPECT_EQ(carried->frame(), sheet(0)->frame());
    EXPECT_FALSE(drag->pixmap().isNull());
    QTest::mouseRelease(strip.viewport(), Qt::LeftButton, {}, from + QPoint(distance + 4, 0));
    strip.removeEventFilter(&watch);
    settle();
    EXPECT_FALSE(strip._layersShown());
    EXPECT_EQ(document->selectedSheet().get(), sheet(0));
}

// ---- Page layout ----

namespace {

QByteArray comicXML(const Comic& comic)
{
    return DWXMLArchiver::archivedDataWithRootObject(&comic);
}

// Where a rectangle lies on its sheet, as shares of the sheet's width and height.
QRectF shareOfSheet(const Rect& rect, const Rect& sheet)
{
    return QRectF((rect.origin.x - sheet.origin.x) / sheet.size.width, (rect.origin.y - sheet.origin.y) / sheet.size.height,
                  rect.size.width / sheet.size.width, rect.size.height / sheet.size.height);
}

}

TEST_F(ShownWindowFixture, ChangingThePageLayoutScalesWhatThePagesHoldAndUndoesExactly)
{
    const FixedDates dates;
    Sheet* page = sheet();
    auto panel = addPanel(page, page->usableFrame());
    Element* picture = addPicture(page, Point(MidX(panel->frame()), MidY(panel->frame())), Qt::red, {300, 200});
    ASSERT_TRUE(picture);
    choose(u"addPage:"_s);
    ASSERT_EQ(comic().countOfSheets(), 2);
    choose(u"zoomToFit:"_s);
    const float fitted = comic().viewSettings()->scale();
    const QRectF panelShare = shareOfSheet(panel->frame(), page->frame());
    const QByteArray before = comicXML(comic());
    const QImage shownBefore = grab();

    // File > Page Layout…, the comic strip chosen in its list, OK.
    choose(u"runFYPageLayout:"_s);
    PageLayout* dialog = window->findChild<PageLayout*>();
    ASSERT_NE(dialog, nullptr);
    auto* model = qobject_cast<QStandardItemModel*>(dialog->outlineView()->model());
    ASSERT_NE(model, nullptr);
    const QList<QStandardItem*> strips = model->findItems(u"Comic Strip"_s, Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(strips.size(), 1);
    dialog->outlineView()->expand(strips.front()->parent()->index());
    dialog->outlineView()->scrollTo(strips.front()->index());
    QTest::mouseClick(dialog->outlineView()->viewport(), Qt::LeftButton, {},
                      dialog->outlineView()->visualRect(strips.front()->index()).center());
    QAbstractButton* ok = nullptr;
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
        if (button->text() == u"OK"_s)
            ok = button;
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(ok, Qt::LeftButton);
    settle();

    // Every page has the strip's size, and what it held keeps its place on it.
    const Size strip = comic().pageSettings()->pageSizeIncludingBleed();
    ASSERT_LT(strip.height, strip.width);
    for (const auto& each : comic().sheets())
        EXPECT_EQ(each->size(), strip);
    const QRectF shareAfter = shareOfSheet(panel->frame(), page->frame());
    EXPECT_NEAR(shareAfter.left(), panelShare.left(), 0.01);
    EXPECT_NEAR(shareAfter.top(), panelShare.top(), 0.01);
    EXPECT_NEAR(shareAfter.width(), panelShare.width(), 0.01);
    EXPECT_NEAR(shareAfter.height(), panelShare.height(), 0.01);
    EXPECT_EQ(picture->context(), panel.get());
    const QByteArray changed = comicXML(comic());

    // Edit > Undo gives back the comic and the canvas as they were.
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(comicXML(comic()) == before);
    EXPECT_EQ(grab(), shownBefore);
    choose(u"zoomToFit:"_s);
    EXPECT_FLOAT_EQ(comic().viewSettings()->scale(), fitted);
    // Redo does it again, exactly.
    key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(comicXML(comic()) == changed);
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(comicXML(comic()) == before);

    // A spread added afterwards has the page's height, on the canvas as in the page strip.
    choose(u"addPage:"_s);
    choose(u"addTwoPageSpread:"_s);
    const auto spread = comic().sheets().back();
    ASSERT_TRUE(spread->isTwoPageSpread());
    EXPECT_EQ(spread->size().height, page->size().height);
    const Rect onCanvas = canvas().convertRectFromSheet(spread->frame(), spread.get());
    const Rect pageOnCanvas = canvas().convertRectFromSheet(page->frame(), page);
    EXPECT_NEAR(onCanvas.size.height, pageOnCanvas.size.height, 0.5f);
    const Rect inStrip = window->pageStrip()->rectForSheet(spread.get());
    const Rect pageInStrip = window->pageStrip()->rectForSheet(page);
    EXPECT_NEAR(inStrip.size.height, pageInStrip.size.height, 0.5f);
}


// ---- Focus ----

TEST_F(ShownWindowFixture, FocusKeepsTheFocusedPanelsOwnPictureInFocus)
{
    Sheet* page = sheet();
    const Rect frame = page->frame();
    auto panel = addPanel(page, Rect(frame.origin.x + 40, frame.origin.y + 40, 240, 200));
    Element* inside = addPicture(page, Point(MidX(panel->frame()), MidY(panel->frame())), Qt::red, {480, 400});
    ASSERT_TRUE(inside);
    ASSERT_EQ(inside->context(), panel.get());
    Element* outside = addPicture(page, Point(MaxX(frame) - 120, frame.origin.y + 120), Qt::blue, {100, 80});
    ASSERT_TRUE(outside);
    ASSERT_EQ(outside->context(), page);

    click(onCanvas(page, Point(frame.origin.x + 20, frame.origin.y + 20)));
    const QPoint inPanel = onCanvas(page, Point(MidX(panel->frame()) + 30, MidY(panel->frame()) + 30));
    click(inPanel);
    ASSERT_EQ(selected(), panel.get());
    const QImage unfocused = grab();
    const QPoint onOutside = onCanvas(*outside);
    ASSERT_EQ(unfocused.pixel(onOutside), qRgb(0, 0, 255));
    choose(u"focus:"_s);
    const QImage focused = grab();
    // The panel's own picture stays as it was; everything else is greyed.
    EXPECT_EQ(focused.pixel(inPanel), unfocused.pixel(inPanel));
    EXPECT_EQ(qRed(focused.pixel(inPanel)), 255);
    EXPECT_NE(focused.pixel(onOutside), unfocused.pixel(onOutside));
    choose(u"focus:"_s);
}

// ---- Point editing of an outline ----

TEST_F(ShownWindowFixture, EscapeLeavesThePointEditingOfAnOutline)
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
    const Point button = canvas().convertPointToViewport(editor->convertPointFromEditor(editor->_centerOfHandle(handle->second.get())));
    click(QPoint(int(std::lround(button.x)), int(std::lround(button.y))));
    ASSERT_TRUE(editor->reshapeAssistant()->toolbarVisible());
    QWidget* toolbar = editor->reshapeAssistant()->toolbarView();
    ASSERT_TRUE(toolbar && toolbar->isVisible());

    key(Qt::Key_Escape);
    EXPECT_FALSE(editor->reshapeAssistant()->toolbarVisible());
    EXPECT_EQ(selected(), panel.get());
}

// ---- Captions from pasted text ----

TEST_F(ShownWindowFixture, APastedCaptionShowsAllItsTextAndGrowsWithItsFont)
{
    const QString text = u"A caption made of pasted text, long enough to need more than one line in a box"_s;
    QGuiApplication::clipboard()->setText(text);
    click(onCanvas(sheet(), Point(sheet()->frame().origin.x + 20, sheet()->frame().origin.y + 20)));
    key(Qt::Key_V, Qt::ControlModifier);
    auto* caption = dynamic_cast<Caption*>(selected());
    ASSERT_NE(caption, nullptr);
    auto part = std::dynamic_pointer_cast<TextPart>(caption->parts().front());
    ASSERT_TRUE(part);
    auto allLaidOut = [&] { return part->doLayout().length >= part->textToDraw().length(); };
    EXPECT_TRUE(allLaidOut());
    EXPECT_TRUE(ContainsRect(sheet()->usableFrame(), caption->frame()));

    // Format > Bigger, a few times: the caption grows with the letters and cuts nothing off.
    const Size before = caption->frame().size;
    for (int i = 0; i < 4; ++i)
        choose(u"toolbarBigger:"_s);
    EXPECT_TRUE(allLaidOut());
    EXPECT_GT(caption->frame().size.height, before.height);
}


// ---- Open and save dialogs ----

namespace {

// Runs the check on the package dialog once it is up, then closes it the given way.
void whenPackageDialogShows(std::function<void(PackageFileDialog&)> check)
{
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, check] {
        auto* dialog = qobject_cast<PackageFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        check(*dialog);
    });
    poll->start(20);
}

}

TEST_F(ShownWindowFixture, TheSaveDialogShowsTheFolderOfTheNameItProposes)
{
    QString shownFolder, proposedName;
    whenPackageDialogShows([&](PackageFileDialog& dialog) {
        shownFolder = dialog.directory().absolutePath();
        if (auto* name = dialog.findChild<QLineEdit*>(u"fileNameEdit"_s))
            proposedName = name->text();
        dialog.reject();
    });
    choose(u"saveDocumentAs:"_s);
    EXPECT_EQ(proposedName, u"Untitled.fyn"_s);
    EXPECT_TRUE(QFileInfo(shownFolder).isDir());
    EXPECT_EQ(shownFolder, QFileInfo(PackageFileDialog::startingFolder()).absoluteFilePath());
}

TEST_F(ShownWindowFixture, TheOpenDialogListsAPackageAsADocumentToPick)
{
    AppController::setComicChooserActions([] {}, [] {});
    const QString folder = scratch.path() + u"/comics"_s;
    const QString package = folder + u"/Story.fyn"_s;
    ASSERT_TRUE(QDir().mkpath(package));
    QString kind;
    bool picked = false;
    whenPackageDialogShows([&](PackageFileDialog& dialog) {
        dialog.setDirectory(folder);
        QTreeView* list = dialog.findChild<QTreeView*>(u"treeView"_s);
        QAbstractItemModel* model = list ? list->model() : nullptr;
        for (int i = 0; i < 40 && model && model->rowCount(list->rootIndex()) == 0; ++i)
            QTest::qWait(25);
        if (!model || model->rowCount(list->rootIndex()) != 1) {
            dialog.reject();
            return;
        }
        const QModelIndex row = model->index(0, 0, list->rootIndex());
        kind = model->index(0, 2, list->rootIndex()).data().toString();
        // A click picks it; Open opens it rather than stepping into it.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
        picked = dialog.selectedFiles().value(0) == package;
        for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
            if (button->text().contains(u"Open"_s))
                QTest::mouseClick(button, Qt::LeftButton);
        if (dialog.isVisible())
            dialog.reject();
    });
    choose(u"openDocument:"_s);
    AppController::setComicChooserActions({}, {});
    EXPECT_EQ(kind, u"Frambly Nixel Document"_s);
    EXPECT_TRUE(picked);
    // The empty package was opened as a document, which tells it cannot be read.
    ASSERT_FALSE(alerts.requests.isEmpty());
    EXPECT_TRUE(alerts.requests.back().messageText.contains(u"Story.fyn"_s)
                || alerts.requests.back().informativeText.contains(u"Story.fyn"_s));
}

