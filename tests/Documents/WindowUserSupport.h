// The shown comic window of a blank comic, driven as a user drives it: real QTest mouse and key
// events on its canvas and page strip, the menu items triggered as their menus trigger them.
#pragma once

#include "Canvas/ComicView.h"
#include "Canvas/ElementEditor.h"
#include "Canvas/Overview.h"
#include "Documents/BlankTemplate.h"
#include "Documents/ComicDocument.h"
#include "Documents/ComicWindow.h"
#include "Documents/DocumentCanvasSupport.h"
#include "DocumentsTestSupport.h"
#include "Model/Comic.h"
#include "Model/EditorServices.h"
#include "Model/Panel.h"
#include "Model/Sheet.h"
#include "Styles/StyleDef.h"
#include "Styles/Stylesheet.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

class ShownWindowFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ElementEditor::registerEditors();
        ComicDocument::registerMultiEditor();
        ASSERT_TRUE(scratch.isValid());
        const QString blank = scratch.path() + QStringLiteral("/Blank.fyntpl");
        ASSERT_TRUE(BlankTemplate::write(blank));
        document = std::make_unique<ComicDocument>();
        ASSERT_TRUE(document->openURL(QUrl::fromLocalFile(blank)));
        document->waitForPictureRestore();
        window = std::make_unique<ComicWindow>(document.get());
        window->resize(1000, 800);
        window->windowControllerDidLoadNib();
        window->showWindows();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        settle();
    }

    void TearDown() override
    {
        if (window)
            window->close();
        window.reset();
        if (document)
            document->close();
        document.reset();
        EditorServices::unregisterFactory(QStringLiteral("Element"));
        EditorServices::unregisterFactory(QStringLiteral("GroupElement"));
        QCoreApplication::processEvents();
    }

    Comic& comic() const { return *document->comic(); }
    ComicView& canvas() const { return *window->comicView(); }
    Sheet* sheet(int index = 0) const { return comic().sheetAtIndex(index).get(); }

    // Lets the window handle what is pending and finish the full drawing of its sheets.
    void settle()
    {
        QCoreApplication::processEvents();
        for (int i = 0; i < 80 && canvas()._pendingFullRedrawCount() > 0; ++i)
            QTest::qWait(25);
        QTest::qWait(20);
    }

    // Where a point of a sheet shows in the canvas's viewport.
    QPoint onCanvas(const Sheet* on, Point sheetPoint) const
    {
        const Point p = canvas().convertPointToViewport(canvas().convertPointFromSheet(sheetPoint, on));
        return QPoint(int(std::lround(p.x)), int(std::lround(p.y)));
    }
    QPoint onCanvas(const Element& element) const
    {
        const Rect frame = canvas().convertElementFrameToView(&element);
        const Point p = canvas().convertPointToViewport(Point(MidX(frame), MidY(frame)));
        return QPoint(int(std::lround(p.x)), int(std::lround(p.y)));
    }

    void click(QPoint at, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(canvas().viewport(), Qt::LeftButton, modifiers, at);
        settle();
    }
    void doubleClick(QPoint at)
    {
        QTest::mouseClick(canvas().viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(canvas().viewport(), Qt::LeftButton, {}, at);
        settle();
    }
    // A press, moves in steps, a release: a drag with the mouse.
    void drag(QWidget* widget, QPoint from, QPoint to, int steps = 8)
    {
        QTest::mousePress(widget, Qt::LeftButton, {}, from);
        for (int i = 1; i <= steps; ++i) {
            const QPoint at = from + (to - from) * i / steps;
            QMouseEvent move(QEvent::MouseMove, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(widget, &move);
            QTest::qWait(10);
        }
        QTest::mouseRelease(widget, Qt::LeftButton, {}, to);
        settle();
    }

    // The menu item, triggered as a click on it triggers it (after its menu validated it).
    void choose(const QString& action)
    {
        window->validateMenus();
        QAction* item = window->actionFor(action);
        ASSERT_NE(item, nullptr) << action.toStdString();
        ASSERT_TRUE(item->isEnabled()) << action.toStdString();
        item->trigger();
        settle();
    }
    // A key pressed in the window, as the user presses it once the window is in front again.
    void key(int code, Qt::KeyboardModifiers modifiers = {})
    {
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // Keys go where the keyboard focus is, as the window system sends them.
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && focus->window() == window.get() ? focus : window.get(), Qt::Key(code), modifiers);
        settle();
    }

    // What the window shows of the canvas: the pixels last painted to the screen, not a fresh
    // rendering, so that an area nobody invalidated shows as it was left.
    QImage grab()
    {
        settle();
        QWidget* viewport = canvas().viewport();
        const QPoint at = viewport->mapTo(window.get(), QPoint(0, 0));
        const QPixmap shown = window->screen()->grabWindow(window->winId(), at.x(), at.y(), viewport->width(),
                                                           viewport->height());
        return shown.toImage().convertToFormat(QImage::Format_RGB32);
    }

    std::shared_ptr<Panel> addPanel(Sheet* on, const Rect& frame)
    {
        auto style = comic().stylesheet()->styleWithName(StyleNameDefault, QStringLiteral("Panel"));
        auto panel = makeModelObject<Panel>(&comic(), frame, on, style);
        on->addElement(panel);
        comic().addElement(panel);
        settle();
        return panel;
    }
    // A picture of one colour dropped at a sheet point, as the document adds dropped pictures.
    Element* addPicture(Sheet* on, Point at, QColor colour, QSize size)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        const size_t before = comic().elements().size();
        EXPECT_TRUE(document->addImageWithData(bytes, at, on, QStringLiteral("png")));
        settle();
        return comic().elements().size() > before ? comic().elements().back().get() : nullptr;
    }
    Element* selected() const
    {
        const auto& objects = document->selectedObjects();
        return objects.size() == 1 ? objects.front().get() : nullptr;
    }

    // Questions are answered with their second button (a second picture is added to a panel).
    RecordingAlerts alerts{1};
    QTemporaryDir scratch;
    std::unique_ptr<ComicDocument> document;
    std::unique_ptr<ComicWindow> window;
};
