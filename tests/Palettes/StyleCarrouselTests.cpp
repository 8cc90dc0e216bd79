// The style carrousel: one live copy of the element per style of its type, repeated around the
// ring; a pick gives the element that style as one undo step; one carrousel per document; an
// element that leaves the comic while its carrousel is open closes it without a write; and in
// the shown window, the page strip's handle opens the sheet's carrousel.
#include "Palettes/CarrouselPanes.h"
#include "Palettes/ResourceCarrousel.h"
#include "Palettes/ResourceCarrouselView.h"
#include "Palettes/StyleCarrousel.h"

#include "Documents/CommandsTestSupport.h"
#include "Documents/WindowUserSupport.h"
#include "Model/Balloon.h"
#include "Model/GroupElement.h"
#include "Model/Panel.h"
#include "Platform/Core/Log.h"
#include "Platform/Runtime/KeyValueBinding.h"
#include "Styles/StyleDef.h"
#include "Styles/Stylesheet.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A document without a window, with both carrousel panes, as its window would make them.
struct CarrouselFixture : CommandsFixture
{
    // Both panes are made from the same document, so the controllers that CarrouselPanes later
    // looks up by document are the ones made here.
    CarrouselFixture()
    {
        stylePane = CarrouselPanes::makeStyleCarrouselPane(document.get());
        resourcePane = CarrouselPanes::makeResourceCarrouselPane(document.get());
    }
    ~CarrouselFixture()
    {
        // A derived destructor runs before the members and the base go, so both panes are cleaned
        // while the document still lives. Qt only queues widgets handed to deleteLater; sending
        // the deferred deletes here makes them go now and not in a later test.
        stylePane->clean();
        resourcePane->clean();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Looks the controller up by document on each call and dereferences it unchecked, so it may be
    // used only while the style pane is there. The last test shows that the lookup gives null once
    // the window has closed.
    StyleCarrouselController& controller() { return *CarrouselPanes::styleCarrouselController(document.get()); }
    // Styles "Style 1" ... added to the type, after its default.
    std::vector<std::shared_ptr<StyleDef>> addStyles(const QString& type, int count)
    {
        std::vector<std::shared_ptr<StyleDef>> added;
        // Counting from 1 gives "Style 1", "Style 2" and so on. Each round asks for a new default
        // style and renames it before adding it; the result keeps the order of adding, so back()
        // is the last style added. A count of 0 gives an empty result.
        for (int i = 1; i <= count; ++i) {
            auto made = Stylesheet::defaultStyleForType(type);
            made->setName(u"Style %1"_s.arg(i));
            comic->stylesheet()->addStyle(made, type);
            added.push_back(made);
        }
        settle();
        return added;
    }
    std::shared_ptr<Balloon> addBalloon()
    {
        // The balloon goes into both the sheet and the comic before settling. A test below undoes
        // exactly one step to take the balloon away again, so this must stay a single undo step,
        // and nothing undoable may follow it here.
        auto balloon = makeModelObject<Balloon>(Rect(40, 40, 160, 110), sheet.get(),
                                                comic->stylesheet()->styleWithName(StyleNameDefault, u"Balloon"_s));
        balloon->setInitialized(true);
        sheet->addElement(balloon);
        comic->addElement(balloon);
        settle();
        return balloon;
    }
    // Opens the carrousel as the document does: taken from the controller, shown.
    StyleCarrousel* open(StyledObject* object)
    {
        StyleCarrousel* carrousel = controller().styleCarrouselForObject(object, comic->stylesheet().get());
        // EXPECT and not ASSERT, because ASSERT returns without a value and can't be used in a
        // function that returns one.
        EXPECT_NE(carrousel, nullptr);
        carrousel->window()->show();
        // Ends the opening animation at once, so that the slot positions the tests click on are
        // the final ones.
        carrousel->carrouselView()->finishAnimations();
        return carrousel;
    }
    // The middle of the active area of the slot's picture, in the ring.
    static QPoint slotPoint(ResourceCarrouselView& ring, int slot)
    {
        // The active area is in the layer's own coordinates; the transform for its current
        // placement takes its middle into the ring's, where mouse events are sent. The slot must
        // be below the number of shown layers, as nothing checks it.
        const ActiveAreaLayer* layer = ring.shownLayers()[size_t(slot)];
        const Rect area = layer->activeArea();
        return layer->transform(layer->placement()).map(QPointF(MidX(area), MidY(area))).toPoint();
    }
    static StyledObject* prototypeAtSlot(StyleCarrousel& carrousel, int slot)
    {
        // A slot counts the layers now shown, while prototypes() runs parallel to the ring's
        // content, which can be longer. So the way goes from slot to layer, from layer to content
        // index, and from there to the copy.
        ResourceCarrouselView& ring = *carrousel.carrouselView();
        return carrousel.prototypes()[size_t(ring.indexOfLayer(ring.shownLayers()[size_t(slot)]))].get();
    }

    // The fixture owns the panes. As members of the derived class they are destroyed before the
    // base's document.
    std::unique_ptr<WindowPaneController> stylePane;
    std::unique_ptr<WindowPaneController> resourcePane;
};

QStringList styleNames(const std::vector<std::shared_ptr<StyledObject>>& objects)
{
    // The class name is put before the style's name, as in "Balloon:Style 1", so one comparison
    // checks both the kind of the copy and its style.
    QStringList names;
    for (const auto& object : objects)
        names << object->className() + u":"_s + object->style()->name();
    return names;
}

}  // namespace

TEST(StyleCarrousel, OneCopyPerStyleRepeatedUntilTheRingIsFull)
{
    // The counts fit a list doubled until it has at least 8 entries. One style goes 1, 2, 4, 8;
    // three go 3, 6, 12, although 9 would have been enough; seven become 14; eight and ten stay as
    // they are.
    struct Case
    {
        int added;       // balloon styles besides the default one
        int items;       // on the ring
    };
    for (const Case c : {Case{0, 8}, Case{2, 12}, Case{6, 14}, Case{7, 8}, Case{9, 10}}) {
        SCOPED_TRACE(c.added);
        CarrouselFixture f;
        f.addStyles(u"Balloon"_s, c.added);
        auto balloon = f.addBalloon();
        StyleCarrousel* carrousel = f.open(balloon.get());
        // The default style counts too, so the case with 2 added styles has 3.
        const int styles = c.added + 1;
        ASSERT_EQ(int(carrousel->prototypes().size()), c.items);
        EXPECT_EQ(carrousel->carrouselView()->content().size(), c.items);
        // In stylesheet order, the whole list repeated; each copy a balloon of the browser's size
        // with a picture of its own.
        QStringList expected;
        for (const auto& style : *f.comic->stylesheet()->stylesForType(u"Balloon"_s))
            expected << u"Balloon:"_s + style->name();
        const QStringList shown = styleNames(carrousel->prototypes());
        for (int i = 0; i < c.items; ++i) {
            EXPECT_EQ(shown[i], expected[i % styles]);
            // Compares pointers: a repeated entry is the very same copy, not another one of equal
            // style. With 3 styles, item 4 is the object at index 1.
            EXPECT_EQ(carrousel->prototypes()[size_t(i)], carrousel->prototypes()[size_t(i % styles)]);
        }
        EXPECT_FALSE(carrousel->prototypes().front()->realThumbnail().isNull());
        EXPECT_EQ(carrousel->prototypes().front()->frame().size, Balloon::preferedSizeForBrowser());
        // The ring writes the chosen copy's style.
        EXPECT_EQ(carrousel->carrouselView()->contentValues().size(), c.items);
    }
}

TEST(StyleCarrousel, AGroupIsShownInEachGroupStyleAroundTwoPanels)
{
    CarrouselFixture f;
    // One added group style makes two with the default, doubled to the 8 items expected below. Two
    // added panel styles make three, so the first and the last differ and the middle one should
    // not turn up.
    f.addStyles(u"GroupElement"_s, 1);
    const auto panelStyles = f.addStyles(u"Panel"_s, 2);
    auto a = f.add(u"a"_s);
    auto b = f.add(u"b"_s, nullptr, Rect(80, 80, 40, 40));
    auto group = makeModelObject<GroupElement>(f.comic.get(), Rect(10, 10, 110, 110), f.sheet.get(),
                                               f.comic->stylesheet()->styleWithName(StyleNameDefault, u"GroupElement"_s),
                                               ElementList{a, b});
    // The group is registered with the sheet and the comic just as a single element is, before the
    // carrousel is asked for.
    f.sheet->addElement(group);
    f.comic->addElement(group);
    f.settle();
    StyleCarrousel* carrousel = f.open(group.get());
    ASSERT_EQ(carrousel->prototypes().size(), 8u);
    auto* copy = dynamic_cast<GroupElement*>(carrousel->prototypes().front().get());
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->elements().size(), 2u);
    const StyleList& panels = *f.comic->stylesheet()->stylesForType(u"Panel"_s);
    // Inside the copy the two elements don't keep the styles of the originals: the first takes the
    // first panel style, the second the last.
    EXPECT_EQ(copy->elements()[0]->style(), panels.front());
    EXPECT_EQ(copy->elements()[1]->style(), panels.back());
    // Makes sure that the end of the list really is the last added style, so the check before it
    // can't pass on the default style alone.
    EXPECT_EQ(panels.back(), panelStyles.back());
}

TEST(StyleCarrousel, PickingGivesTheElementThatStyleAsOneUndoStep)
{
    CarrouselFixture f;
    f.addStyles(u"Balloon"_s, 2);
    auto balloon = f.addBalloon();
    const std::shared_ptr<StyleDef> before = balloon->style();
    // Counted after the styles and the balloon are in place, so later comparisons see only what
    // the picks add.
    const int steps = f.undo().undoCount();

    // Return on the top copy, which has the balloon's own style: nothing is written.
    StyleCarrousel* carrousel = f.open(balloon.get());
    ASSERT_EQ(CarrouselFixture::prototypeAtSlot(*carrousel, 0)->style(), before);
    // No arrow key comes first, so Return picks the copy that is already chosen. Its style equals
    // the balloon's, and the ring must close without adding an undo step.
    QTest::keyClick(carrousel->carrouselView(), Qt::Key_Return);
    f.settle();
    EXPECT_TRUE(carrousel->isClosed());
    EXPECT_EQ(f.undo().undoCount(), steps);

    // A drag across three pictures writes each style in turn, as one step.
    carrousel = f.open(balloon.get());
    ResourceCarrouselView& ring = *carrousel->carrouselView();
    const std::shared_ptr<StyleDef> last = CarrouselFixture::prototypeAtSlot(*carrousel, 3)->style();
    // If the drag ended on the balloon's own style, the undo and redo checks below would prove
    // nothing.
    ASSERT_NE(last, before);
    QTest::mousePress(&ring, Qt::LeftButton, {}, CarrouselFixture::slotPoint(ring, 1));
    for (int slot : {2, 3}) {
        const QPoint at = CarrouselFixture::slotPoint(ring, slot);
        // A move has no button of its own, so the button argument is NoButton and the held left
        // button goes into the buttons argument. That is what makes it a drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(at), ring.mapToGlobal(QPointF(at)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(&ring, &move);
    }
    // Checked before the release: the style is written while the button is still down, and only
    // the release closes the ring.
    EXPECT_EQ(balloon->style(), last);
    EXPECT_FALSE(carrousel->isClosed());
    QTest::mouseRelease(&ring, Qt::LeftButton, {}, CarrouselFixture::slotPoint(ring, 3));
    f.settle();
    EXPECT_TRUE(carrousel->isClosed());
    // The writes made on the way count as one step, so a single undo goes back to the style from
    // before the press.
    EXPECT_EQ(f.undo().undoCount(), steps + 1);
    f.undo().undo();
    EXPECT_EQ(balloon->style(), before);
    f.undo().redo();
    EXPECT_EQ(balloon->style(), last);
}

TEST(StyleCarrousel, OnlyOneIsOpenPerDocument)
{
    CarrouselFixture f;
    auto balloon = f.addBalloon();
    auto other = f.addBalloon();
    StyleCarrousel* first = f.open(balloon.get());
    // The window deletes itself later, so a QPointer is needed: it turns null then, where a plain
    // pointer would dangle.
    QPointer<QWidget> firstWindow = first->window();
    StyleCarrousel* second = f.open(other.get());
    // The first carrousel has left the controller's list already, although its window is still
    // shrinking.
    ASSERT_EQ(f.controller().allCarrousels(), std::vector<StyleCarrousel*>{second});
    EXPECT_EQ(second->object(), other.get());
    // The first shrinks away, then its window goes.
    ASSERT_TRUE(firstWindow);
    // Stops as soon as the window is gone and gives up after 100 waits of 50 ms, about 5 seconds.
    for (int i = 0; i < 100 && firstWindow; ++i) {
        QTest::qWait(50);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(firstWindow.isNull());
    EXPECT_TRUE(second->window()->isVisible());
    // The controller's clean closes what is open at once.
    f.controller().clean();
    EXPECT_TRUE(f.controller().allCarrousels().empty());
}

TEST(StyleCarrousel, AnElementThatLeavesTheComicClosesItsCarrouselWithoutAWrite)
{
    struct Case
    {
        const char* name;
        // Takes the element out of the comic by one route. All routes must lead to the same checks
        // below.
        std::function<void(CarrouselFixture&, Element&)> remove;
    };
    const std::vector<Case> cases{
        {"its addition undone", [](CarrouselFixture& f, Element&) { f.undo().undo(); }},
        {"deleted by a command", [](CarrouselFixture& f, Element& e) {
             f.select({&e});
             f.document->delete_();
         }},
        {"deleted straight from the comic, as a script does", [](CarrouselFixture& f, Element& e) {
             f.comic->deleteElement(&e);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case, so that the undo stack and the selection of one route don't
        // reach the next.
        CarrouselFixture f;
        f.addStyles(u"Balloon"_s, 2);
        auto balloon = f.addBalloon();
        const std::shared_ptr<StyleDef> before = balloon->style();
        StyleCarrousel* carrousel = f.open(balloon.get());
        QPointer<ResourceCarrouselView> ring = carrousel->carrouselView();
        c.remove(f, *balloon);
        // Nothing settles between the removal and this check: the carrousel must be closed by the
        // time the removal returns.
        EXPECT_TRUE(carrousel->isClosed());
        // The ring writes nothing any more, and goes.
        ASSERT_TRUE(ring);
        // The ring widget still exists here, but its binding is gone already. That order matters,
        // because keys can still reach the ring until its deferred delete runs.
        EXPECT_FALSE(KeyValueBinding::infoForBinding(ring.data(), u"currentResource"_s).has_value());
        // Right and then Return would give the balloon another style if the ring were still bound.
        QTest::keyClick(ring.data(), Qt::Key_Right);
        QTest::keyClick(ring.data(), Qt::Key_Return);
        EXPECT_EQ(balloon->style(), before);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(ring.isNull());
        // Another element leaving closes nothing.
        auto other = f.addBalloon();
        auto third = f.addBalloon();
        StyleCarrousel* next = f.open(other.get());
        f.comic->deleteElement(third.get());
        EXPECT_FALSE(next->isClosed());
    }
}

TEST(StyleCarrousel, AnUnexpectedKindGivesAnEmptyRing)
{
    CarrouselFixture f;
    auto text = makeModelObject<StyledObject>(f.comic.get(), Rect(0, 0, 10, 10),
                                              f.comic->stylesheet()->styleWithName(StyleNameDefault, u"Element"_s));
    // Must exist before the carrousel is opened, as the message is logged while the copies are
    // made.
    LogCapture log;
    StyleCarrousel* carrousel = f.open(text.get());
    EXPECT_TRUE(carrousel->prototypes().empty());
    EXPECT_TRUE(carrousel->carrouselView()->shownLayers().empty());
    EXPECT_TRUE(log.lines().join(u"\n"_s).contains(u"unexpected class"_s));
    // This object was never added to the sheet or the comic, so the test cleans it itself.
    text->clean();
}

TEST(ResourceCarrousel, ItsRingWritesTheChosenResourceAndOnlyOneIsOpen)
{
    CarrouselFixture f;
    auto balloon = f.addBalloon();
    ResourceCarrouselController& controller = *CarrouselPanes::resourceCarrouselController(f.document.get());
    ResourceCarrousel* carrousel = controller.resourceCarrouselForElement(balloon.get(), nullptr, u"shape_shapeID"_s,
                                                                          u"bubble"_s);
    ASSERT_NE(carrousel, nullptr);
    carrousel->window()->show();
    ResourceCarrouselView& ring = *carrousel->carrouselView();
    ring.finishAnimations();
    // With a single resource, the Left key below would have nowhere to go.
    ASSERT_GT(ring.content().size(), 1);
    QTest::keyClick(&ring, Qt::Key_Left);
    // Read after the arrow key has moved the choice and before Return, which closes the ring.
    const QString wanted = ring.content()[ring.indexOfLayer(ring.selectedLayer())].toString();
    QTest::keyClick(&ring, Qt::Key_Return);
    f.settle();
    EXPECT_EQ(balloon->valueForKeyPath(u"shape_shapeID"_s).toString(), wanted);
    EXPECT_TRUE(carrousel->isClosed());
    // A second request closes the first; the element leaving closes the second.
    ResourceCarrousel* second = controller.resourceCarrouselForElement(balloon.get(), nullptr, u"shape_shapeID"_s,
                                                                       u"bubble"_s);
    EXPECT_EQ(controller.allCarrousels(), std::vector<ResourceCarrousel*>{second});
    // The second carrousel was never shown; the element's leaving closes it all the same.
    f.comic->deleteElement(balloon.get());
    EXPECT_TRUE(second->isClosed());
}

// ---- In the shown window ----

namespace {

class StyleCarrouselWindow : public ShownWindowFixture
{
protected:
    void SetUp() override
    {
        // The panes are registered before the base makes the window, so that the window gets them,
        // and unregistered only after the base has taken it down.
        CarrouselPanes::registerPanes();
        ShownWindowFixture::SetUp();
    }
    void TearDown() override
    {
        ShownWindowFixture::TearDown();
        CarrouselPanes::unregisterPanes();
    }
};

}  // namespace

TEST_F(StyleCarrouselWindow, ThePageStripsHandleOpensTheSheetsCarrouselAndAPickRestylesTheSheet)
{
    auto second = Stylesheet::defaultStyleForType(u"Sheet"_s);
    second->setName(u"Dark"_s);
    comic().stylesheet()->addStyle(second, u"Sheet"_s);
    Overview& strip = *window->pageStrip();
    document->selectSheet(sheet(0));
    settle();
    // The strip's own geometry gives the handle's rectangle, in the strip's coordinates. The click
    // goes to the viewport, so its middle is converted first.
    const Rect handle = strip._handleRectForSheetRect(strip._drawableRectForSheetAtIndex(0));
    QTest::mouseClick(strip.viewport(), Qt::LeftButton, {},
                      strip.convertPointToViewport(Point(MidX(handle), MidY(handle))).toQPointF().toPoint());
    settle();
    StyleCarrouselController* controller = CarrouselPanes::styleCarrouselController(document.get());
    ASSERT_NE(controller, nullptr);
    ASSERT_EQ(controller->allCarrousels().size(), 1u);
    StyleCarrousel* carrousel = controller->allCarrousels().front();
    EXPECT_EQ(carrousel->object(), sheet(0));
    EXPECT_TRUE(carrousel->window()->isVisible());
    EXPECT_EQ(carrousel->window()->parentWidget(), window.get());
    const int styles = int(comic().stylesheet()->stylesForType(u"Sheet"_s)->size());
    ASSERT_EQ(int(carrousel->prototypes().size()), RingLayout::repeatedCount(styles));
    EXPECT_EQ(carrousel->prototypes().front()->className(), u"Sheet"_s);

    // A click on the "Dark" copy gives the sheet that style, as one step, and closes the ring.
    ResourceCarrouselView& ring = *carrousel->carrouselView();
    ring.finishAnimations();
    int slot = 0;
    // Looks for the slot that shows the new style. The bound keeps the search within the ring's
    // slots, and the assertion after it tells "not found" from a hit.
    while (slot < RingLayout::kSlots && carrousel->prototypes()[size_t(ring.indexOfLayer(ring.shownLayers()[size_t(slot)]))]->style() != second)
        ++slot;
    ASSERT_LT(slot, RingLayout::kSlots);
    const ActiveAreaLayer* layer = ring.shownLayers()[size_t(slot)];
    const Rect area = layer->activeArea();
    const QPoint at = layer->transform(layer->placement()).map(QPointF(MidX(area), MidY(area))).toPoint();
    const std::shared_ptr<StyleDef> before = sheet(0)->style();
    QTest::mouseClick(&ring, Qt::LeftButton, {}, at);
    settle();
    EXPECT_EQ(sheet(0)->style(), second);
    EXPECT_TRUE(carrousel->isClosed());
    document->undoManager()->undo();
    EXPECT_EQ(sheet(0)->style(), before);
}

TEST_F(StyleCarrouselWindow, TheCanvasStyleHandleOpensTheElementsCarrouselOverIt)
{
    auto balloon = makeModelObject<Balloon>(Rect(150, 200, 160, 110), sheet(0),
                                            comic().stylesheet()->styleWithName(StyleNameDefault, u"Balloon"_s));
    balloon->setInitialized(true);
    sheet(0)->addElement(balloon);
    comic().addElement(balloon);
    settle();
    // Selects the balloon by a click on the canvas, after which its editor and handles can be
    // asked for.
    click(onCanvas(*balloon));
    auto editor = std::dynamic_pointer_cast<ElementEditor>(balloon->editor());
    ASSERT_NE(editor, nullptr);
    // Two conversions: from the editor to the canvas, then to the viewport that gets the click.
    // Rounding to the nearest pixel avoids the shift that cutting off the fraction would give.
    const Point button = editor->convertPointFromEditor(
        editor->_centerOfHandle(editor->_editorHandleWithID(ElementEditor::kCarrouselHandle)));
    const Point inViewport = canvas().convertPointToViewport(button);
    click(QPoint(int(std::lround(inViewport.x)), int(std::lround(inViewport.y))));
    StyleCarrouselController* controller = CarrouselPanes::styleCarrouselController(document.get());
    ASSERT_NE(controller, nullptr);
    ASSERT_EQ(controller->allCarrousels().size(), 1u);
    StyleCarrousel* carrousel = controller->allCarrousels().front();
    EXPECT_EQ(carrousel->object(), balloon.get());
    QWidget* ring = carrousel->window();
    EXPECT_TRUE(ring->isVisible());
    // Centred on the balloon (unless the screen's edge moved it).
    const QRect onScreen(canvas().viewport()->mapToGlobal(onCanvas(*balloon)), QSize(1, 1));
    const QRect available = ring->screen()->availableGeometry();
    // The position is checked only if the whole ring, centred on the balloon, fits into the usable
    // screen. The 4 pixels allow for halving and rounding to whole pixels.
    if (available.contains(QRect(onScreen.center() - QPoint(ring->width() / 2, ring->height() / 2), ring->size()))) {
        EXPECT_LE((ring->geometry().center() - onScreen.center()).manhattanLength(), 4);
    }
    // Closing the document's window takes the carrousel down at once.
    QPointer<QWidget> shown = ring;
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shown.isNull());
    // The document outlives its window here, yet the lookup by document finds no controller any
    // more.
    EXPECT_EQ(CarrouselPanes::styleCarrouselController(document.get()), nullptr);
}
