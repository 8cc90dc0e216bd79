// Where the carrousels open: over their object, kept on the visible part of the screen, above
// the document window; the resource palette bound to the part when one is given.
#include "Canvas/ComicView.h"
#include "Canvas/Overview.h"
#include "Documents/ComicDocument.h"
#include "Documents/DocumentCanvasSupport.h"
#include "Model/Balloon.h"
#include "Model/Comic.h"
#include "Model/Element.h"
#include "Model/ModelTestSupport.h"
#include "Model/Sheet.h"
#include "Model/TailPart.h"
#include "Platform/Geometry/DWGeometry.h"
#include "Styles/StyleDef.h"
#include "Styles/Stylesheet.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// The frame rule depends on nothing but a frame and the visible rectangle, so it is checked from a
// table without opening a window. It moves a frame and leaves its size alone, even when the frame
// is larger than the area.
TEST(ComicDocumentCarrousels, FramesAreKeptOnTheVisibleArea)
{
    // The area runs from 0 to 1280 across and from 25 to 800 down, so a 200 by 150 frame can start
    // no further than 1080, 650.
    const Rect visible(0, 25, 1280, 775);  // a menu bar above, y down
    struct Case
    {
        const char* name;
        Rect frame;
        Rect expected;
    };
    // Frames too large to fit show which edge wins. Downwards it is the bottom one: 300 + 900
    // reaches past 800, so the top lands at 800 - 900 = -100. From -200 the bottom is at 700,
    // inside the area, so the top edge decides and gives 25. Across, the left edge wins although
    // both are crossed.
    const std::vector<Case> cases{
        {"inside: unchanged", Rect(100, 100, 200, 150), Rect(100, 100, 200, 150)},
        {"past the right edge: moved left", Rect(1200, 100, 200, 150), Rect(1080, 100, 200, 150)},
        {"past the left edge: moved right", Rect(-50, 100, 200, 150), Rect(0, 100, 200, 150)},
        {"below the bottom: moved up", Rect(100, 700, 200, 150), Rect(100, 650, 200, 150)},
        {"above the top: moved down", Rect(100, 0, 200, 150), Rect(100, 25, 200, 150)},
        {"a corner: both ways", Rect(1250, 780, 200, 150), Rect(1080, 650, 200, 150)},
        {"taller, reaching below: on the bottom edge, past the top",
         Rect(100, 300, 200, 900), Rect(100, -100, 200, 900)},
        {"taller, starting inside and reaching past the top only: on the top edge",
         Rect(100, -200, 200, 900), Rect(100, 25, 200, 900)},
        {"wider than the area: on its left edge", Rect(-100, 100, 1400, 150), Rect(0, 100, 1400, 150)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ComicDocument::_frameKeptOnScreen(c.frame, visible), c.expected);
    }
}

namespace {

// Stands in for the real carrousels: it keeps the arguments of the last request for the tests to
// read and hands the document one plain widget to show.
class RecordingCarrousels : public CarrouselLink
{
public:
    // The object is noted before the answer is chosen, so a test can tell a link that had nothing
    // to offer from one that was not asked.
    QWidget* styleCarrouselForObject(StyledObject* object, Stylesheet*) override
    {
        styled = object;
        return answer ? window.get() : nullptr;
    }
    QWidget* resourceCarrouselForElement(Element* element, StyledObject* part, const QString& property,
                                         const QString& type) override
    {
        resourceElement = element;
        resourcePart = part;
        calls << property + u" "_s + type;
        return window.get();
    }
    // Unlike the two carrousel requests this one returns no widget, so the rectangle and the
    // window it was called with are what a test can check.
    void showResourcePalette(Object* object, const QString& keyPath, const QString& type, const Rect& rect,
                             QWidget* shownFor) override
    {
        paletteObject = object;
        calls << keyPath + u" "_s + type;
        paletteRect = rect;
        paletteWindow = shownFor;
    }
    // Owned here, yet the document makes it a child of the fixture's window when it opens, so the
    // fixture's destructor has to settle which of the two deletes it.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    bool answer = true;
    StyledObject* styled = nullptr;
    Element* resourceElement = nullptr;
    StyledObject* resourcePart = nullptr;
    Object* paletteObject = nullptr;
    Rect paletteRect;
    QWidget* paletteWindow = nullptr;
    QStringList calls;
};

struct CarrouselFixture
{
    CarrouselFixture()
    {
        comic = makeModelObject<Comic>();
        auto style = comic->stylesheet()->styleWithName(StyleNameDefault, u"Sheet"_s);
        sheet = makeModelObject<Sheet>(comic.get(), Rect(0, 0, 400, 300), style);
        comic->insertSheet(sheet, 0);
        // Set before show(), so that the window and its children count as visible without
        // appearing on the desktop.
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.resize(600, 500);
        // The view and the strip are children of the window, which deletes them; the fixture's
        // plain pointers own nothing.
        view = new ComicView(&window, 72);
        view->resize(600, 400);
        strip = new Overview(&window);
        strip->setGeometry(0, 400, 600, 100);
        window.show();
        carrousels = std::make_shared<RecordingCarrousels>();
        carrousels->window->resize(120, 80);
        document.setCarrouselLink(carrousels);
        showComicOnCanvas(document, comic, *view, strip);
    }
    ~CarrouselFixture()
    {
        // Deleted while the window still exists: a child widget that is deleted leaves its
        // parent's list, so the window does not delete it a second time.
        carrousels->window.reset();
        takeComicOffCanvas(document, *comic, /*hadStrip=*/true);
        // Delivers events still queued while the comic, the view and the document are alive to
        // receive them.
        QCoreApplication::processEvents();
    }
    // The available geometry leaves out task bars and menu bars. It is read from the running
    // system, so expected positions hold on whatever screen the tests run.
    Rect screenVisible() const
    {
        const QRect r = (window.screen() ? window.screen() : QGuiApplication::primaryScreen())->availableGeometry();
        return Rect(r.x(), r.y(), r.width(), r.height());
    }

    std::shared_ptr<Comic> comic;
    std::shared_ptr<Sheet> sheet;
    QWidget window;
    ComicView* view = nullptr;
    Overview* strip = nullptr;
    std::shared_ptr<RecordingCarrousels> carrousels;
    // Declared last and so destroyed first, before the window, the view and the comic it worked
    // on.
    ComicDocument document;
};

}  // namespace

TEST(ComicDocumentCarrousels, TheStyleCarrouselOpensOverItsElementAboveTheWindow)
{
    CarrouselFixture f;
    auto element = makeModelObject<Element>(Rect(100, 80, 60, 40), f.sheet.get(),
                                            f.comic->stylesheet()->styleWithName(StyleNameDefault, u"Element"_s));
    f.sheet->addElement(element);
    f.comic->addElement(element);
    f.document.openStyleCarrouselForElement(element.get());
    EXPECT_EQ(f.carrousels->styled, element.get());
    QWidget* carrousel = f.carrousels->window.get();
    EXPECT_TRUE(carrousel->isVisible());
    EXPECT_EQ(carrousel->parentWidget(), &f.window);
    // Qt::Tool makes the child a window of its own that stays above its parent, where a plain
    // child would be drawn inside it.
    EXPECT_TRUE(carrousel->windowFlags().testFlag(Qt::Tool));
    // Centred on the element on screen, unless the screen's edge moved it.
    const Rect onScreen = ComicDocument::_screenRectOfViewRect(f.view, f.view->convertElementFrameToView(element.get()));
    // The carrousel is the 120 by 80 widget of the fixture, so before any shift its corner lies 60
    // left of and 40 above the element's centre.
    const Rect expected = ComicDocument::_frameKeptOnScreen(
        DWMakeRectFromCenterAndSize(DWCenterOfRect(onScreen), Size(120, 80)), f.screenVisible());
    // Widgets sit on whole pixels while the rectangles hold fractions, hence the tolerance of one.
    EXPECT_NEAR(carrousel->x(), expected.origin.x, 1);
    EXPECT_NEAR(carrousel->y(), expected.origin.y, 1);

    // No carrousel for the object: nothing opens.
    carrousel->hide();
    // The link now returns null. The widget was hidden first, so it would show again if the
    // document opened it regardless.
    f.carrousels->answer = false;
    f.document.openStyleCarrouselForSheet(f.sheet.get());
    EXPECT_EQ(f.carrousels->styled, f.sheet.get());
    EXPECT_FALSE(carrousel->isVisible());
}

TEST(ComicDocumentCarrousels, TheResourcePaletteIsBoundToThePartWhenOneIsGiven)
{
    CarrouselFixture f;
    auto balloon = makeModelObject<Balloon>(Rect(100, 80, 160, 100), f.sheet.get(),
                                            f.comic->stylesheet()->styleWithName(StyleNameDefault, u"Balloon"_s));
    balloon->setInitialized(true);
    f.sheet->addElement(balloon);
    f.comic->addElement(balloon);
    ASSERT_FALSE(balloon->tails().empty());
    TailPart* tail = balloon->tails().front().get();
    f.document.openResourcePaletteForPart(balloon.get(), tail, u"tail_tailID"_s, u"tail"_s);
    // The palette gets the tail itself and not its balloon, so the key path is one of the part's
    // own.
    EXPECT_EQ(f.carrousels->paletteObject, tail);
    EXPECT_EQ(f.carrousels->paletteWindow, &f.window);
    EXPECT_EQ(f.carrousels->calls.last(), u"tail_tailID tail"_s);
    // The part's own rectangle in window coordinates.
    const Rect part = f.view->convertRectToViewport(f.view->convertPartFrameToView(tail));
    EXPECT_NEAR(f.carrousels->paletteRect.origin.x, part.origin.x, 1);
    EXPECT_NEAR(f.carrousels->paletteRect.origin.y, part.origin.y, 1);

    // The resource carrousel is centred on its element.
    f.document.openResourceCarrouselForElement(balloon.get(), nullptr, u"tail_tailID"_s, u"tail"_s);
    EXPECT_EQ(f.carrousels->resourceElement, balloon.get());
    EXPECT_EQ(f.carrousels->resourcePart, nullptr);
    EXPECT_TRUE(f.carrousels->window->isVisible());
}

// The process-wide link outlives a single document and a single test, so this test takes it away
// again before it ends.
TEST(ComicDocumentCarrousels, ADocumentWithoutItsOwnLinkUsesTheProcessWideOne)
{
    CarrouselFixture f;
    auto everywhere = std::make_shared<RecordingCarrousels>();
    ComicDocument::setDefaultCarrouselLink(everywhere);
    auto element = makeModelObject<Element>(Rect(100, 80, 60, 40), f.sheet.get(),
                                            f.comic->stylesheet()->styleWithName(StyleNameDefault, u"Element"_s));
    f.sheet->addElement(element);
    f.comic->addElement(element);
    // The document's own link wins ...
    f.document.openResourcePaletteForElement(element.get(), nullptr, u"shape_shapeID"_s, u"shape"_s);
    EXPECT_EQ(f.carrousels->paletteObject, element.get());
    // With no part given the palette is bound to the element, and the default link hears nothing
    // while the document has its own.
    EXPECT_EQ(everywhere->paletteObject, nullptr);
    // ... and without it the process-wide one answers.
    f.document.setCarrouselLink(nullptr);
    f.document.openResourcePaletteForElement(element.get(), nullptr, u"shape_shapeID"_s, u"shape"_s);
    EXPECT_EQ(everywhere->paletteObject, element.get());
    EXPECT_EQ(everywhere->calls.last(), u"shape_shapeID shape"_s);
    ComicDocument::setDefaultCarrouselLink(nullptr);
    f.document.openResourcePaletteForElement(element.get(), nullptr, u"shape_shapeID"_s, u"shape"_s);
    // With neither link set the last request goes nowhere without failing; the one recorded call
    // is the request made in between.
    EXPECT_EQ(everywhere->calls.size(), 1);
}
