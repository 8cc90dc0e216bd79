// The image-editing window's chrome: where the tabs and the tool buttons stand (computed here
// from the arcs' own formulas), hit tests against the body's alpha, clicks pushed to the
// document, sounds, the pulse, the pictures it draws, the keys it hands to the canvas, and a
// window that closes with nothing left running.
#include "GoldenImages.h"
#include "NixelTestElements.h"

#include "Foundation/DWSound.h"
#include "Kit/KitColor.h"
#include "Nixel/IFDocument.h"
#include "Nixel/IFLayer.h"
#include "Nixel/IFLayerEditor.h"
#include "Nixel/IFLayerLayer.h"
#include "Nixel/IFLayerView.h"
#include "Nixel/IFTool.h"
#include "Nixel/IFToolLayer.h"
#include "Nixel/IFWindow.h"
#include "Nixel/IFWindowView.h"
#include "Platform/Drawing/Color+DWAdditions.h"
#include "Platform/Imaging/Filter.h"
#include "Platform/Imaging/FilterImage.h"
#include "Platform/Imaging/RenderContext.h"
#include "Platform/Runtime/UserDefaults.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// The arcs are reckoned in degrees while the layers report rotation in radians, so comparisons
// multiply by this: a quarter turn is 90 * kDegree, about 1.5708.
constexpr double kDegree = std::numbers::pi / 180;

// Records "name:call" for every request to a sound.
class LoggingPlayer : public DWSoundPlayer
{
public:
    LoggingPlayer(QStringList* log, QString name) : _log(log), _name(std::move(name)) {}
    bool play() override { return record(QStringLiteral("play")); }
    bool pause() override { return record(QStringLiteral("pause")); }
    bool resume() override { return record(QStringLiteral("resume")); }
    bool stop() override { return record(QStringLiteral("stop")); }
    // Says idle even after a recorded play, because the player keeps no state besides its lines in
    // the log.
    bool isPlaying() const override { return false; }

private:
    // Appends one line, such as "nixel_tab:play", and reports success, so callers see every
    // request as carried out.
    bool record(const QString& call)
    {
        *_log << _name + u':' + call;
        return true;
    }
    QStringList* _log;
    QString _name;
};

// Sounds on, each of the chrome's four sounds logging what it is asked.
struct SoundLog
{
    explicit SoundLog(IFWindowView& view)
    {
        // The preference lives in the process-wide defaults, not in the view, which is why the
        // destructor has to take it back.
        UserDefaults::standardUserDefaults().setBool(true, PlaySoundsPreference);
        for (const QString name : {"nixel_tab", "nixel_tool", "nixel_toolsappear", "hover"})
            view.setSound(name, std::make_shared<DWSound>(std::make_unique<LoggingPlayer>(&calls, name), name));
    }
    // Removing the key, rather than setting it to false, leaves the preference unset for whichever
    // test runs next.
    ~SoundLog() { UserDefaults::standardUserDefaults().removeObjectForKey(PlaySoundsPreference); }
    QStringList calls;
};

// A document whose first two layers have tools added, its window made. Tools are counted from
// the first one added, after whatever tools the layers have of their own.
struct ChromeFixture
{
    ChromeFixture()
    {
        // The counts must be taken before addTool runs below. They are the offsets that tool()
        // adds, and counting later would include the test's own tools.
        for (const auto& layer : document.layers())
            base.push_back(int(layer->tools().size()));
        const char* names[] = {"toolHue", "toolCrop", "toolMonochrome", "toolExposure"};
        for (const char* name : names)
            layer(0)->addTool(std::make_shared<TintTool>(QString::fromLatin1(name), layer(0)));
        // A single tool here against four on the first layer, so that switching between the two
        // layers gives a visibly different set of buttons.
        layer(1)->addTool(std::make_shared<TintTool>(QStringLiteral("toolShape"), layer(1)));
        // The window is made after the tools are added, and windowView() is asked only once it
        // exists.
        document.mainWindow();
        view = document.windowView();
        // Ends whatever the first layout set moving, so tests start from final positions.
        view->finishAnimations();
    }
    ~ChromeFixture()
    {
        // Closing leaves the window's view alive until its deferred deletion is delivered. No
        // event loop runs here to do that, so the posted deletions are sent by hand while the
        // document still exists.
        document.close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    IFLayer* layer(int index) const { return document.layers()[size_t(index)].get(); }
    // With two tools of the layer's own, base is 2 and tool(0, 1) is tools()[3], the second one
    // the fixture added. The pointer belongs to the layer.
    IFTool* tool(int layerIndex, int index) const { return layer(layerIndex)->tools()[size_t(base[size_t(layerIndex)] + index)].get(); }
    // The middle of a shown tool's round picture, and of a tab's upper part, in the view.
    QPointF toolPoint(const IFTool* tool) const
    {
        // The tool must have been shown at least once: without a button there is nothing to map
        // from, and the next line would dereference null.
        const IFToolLayer* button = view->buttonForTool(tool);
        // Mapping through the layer's whole transform keeps the point on the picture wherever the
        // button has flown, turned or grown.
        return button->imageLayer->transformToRoot().map(QPointF(35, 35));
    }
    QPointF tabPoint(const IFLayer* layer) const
    {
        const IFLayerLayer* tab = view->tabForLayer(layer);
        return tab->transformToRoot().map(QPointF(tab->bounds().width() / 2, 12));
    }
    // The point is rounded to whole pixels, so a test that depends on a single column has to pass
    // whole coordinates.
    void click(const QPointF& point) const { QTest::mouseClick(view, Qt::LeftButton, {}, point.toPoint()); }
    void move(const QPointF& point) const
    {
        // The event is built and sent directly, so the view has handled it by the time move()
        // returns and the machine's real pointer plays no part.
        QMouseEvent event(QEvent::MouseMove, point, view->mapToGlobal(point), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view, &event);
    }

    IFDocument document;
    // One entry per document layer, in layer order.
    std::vector<int> base;
    // Borrowed from the document's window; it dangles once the deferred deletion has been
    // delivered.
    IFWindowView* view = nullptr;
};

// A chrome of its own over six layers named like the document's and seven tools of the first.
struct StandaloneChrome
{
    StandaloneChrome()
    {
        for (const char* name : {"layerImage", "layerMask", "layerWarp", "layerSkins", "layerFilter", "layerPaint"})
            layers.push_back(std::make_shared<IFLayer>(QString::fromLatin1(name)));
        // All seven tools take the first layer's raw pointer, so the layers have to be filled
        // before this loop.
        for (const char* name : {"toolHue", "toolCrop", "toolMonochrome", "toolExposure", "toolTwirl", "toolSmudge", "toolZoomBlur"})
            tools.push_back(std::make_shared<TintTool>(QString::fromLatin1(name), layers[0].get()));
        for (const auto& tool : tools)
            layers[0]->addTool(tool);
        std::vector<IFLayer*> shown;
        for (const auto& layer : layers)
            shown.push_back(layer.get());
        // The order of this vector is the order along the arc: item 0 stands furthest left, at 120
        // degrees.
        view.setContentLayers(shown);
        view.finishAnimations();
    }
    void showTools(int count)
    {
        // Takes the first count tools in their order, from 0 to 7. Zero hands over an empty set,
        // which sends the shown buttons to the bin.
        std::vector<IFTool*> shown;
        for (int i = 0; i < count; ++i)
            shown.push_back(tools[size_t(i)].get());
        view.setContentTools(shown);
        view.finishAnimations();
    }
    QPointF toolPoint(int index) const
    {
        return view.buttonForTool(tools[size_t(index)].get())->imageLayer->transformToRoot().map(QPointF(35, 35));
    }
    void move(const QPointF& point)
    {
        QMouseEvent event(QEvent::MouseMove, point, view.mapToGlobal(point), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &event);
    }

    // The layers go before their tools, and the view first.
    std::vector<std::shared_ptr<IFTool>> tools;
    std::vector<std::shared_ptr<IFLayer>> layers;
    IFWindowView view;
};

// Where the arcs put the i-th of n items, in the view (the formulas' y runs up).
QPointF toolPlace(const IFWindowView& view, int i, int n)
{
    // The angles are centred on n / 2 with 20 degrees between buttons: for n = 4 they are 40, 20,
    // 0 and -20. At 0 degrees the x is W / 2 + 260 + W / 2 - 210, that is W + 50, and the y is H /
    // 2 + 30.
    const double W = view.backgroundSize().width(), H = view.backgroundSize().height();
    const auto a = float((n / 2.0 - i) * 20 * kDegree);
    // Rounding comes before chromePoint, in the arc's own coordinates. The tests compare positions
    // exactly, so rounding after the conversion could differ by a point.
    return view.chromePoint(QPointF(std::round(W / 2 + 260 + (W / 2 - 210) * std::cos(a)), std::round(H / 2 + 30 + (W / 2 - 210) * std::sin(a))));
}

QPointF tabPlace(const IFWindowView& view, int i, int n, double* angle)
{
    const double W = view.backgroundSize().width(), H = view.backgroundSize().height();
    // The radius comes from the view's height, while the centre comes from the background's size;
    // the two must not be swapped where the sizes differ.
    const double R = view.height() / 2.0 + 170;
    *angle = (n / 2.0 - i) * 10 + 90;
    // The caller gets the angle in degrees through the pointer, which must not be null. For i = 3
    // of 6 it is 90, straight up, so x is W / 2 - 30 and y is H / 2 - 240 + R.
    const double a = *angle * kDegree;
    return view.chromePoint(QPointF(std::round(W / 2 - 30 + R * std::cos(a)), std::round(H / 2 - 240 + R * std::sin(a))));
}

QImage renderChrome(IFWindowView& view)
{
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels. Clearing it makes two renderings comparable where the
    // chrome paints nothing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    view.renderChrome(painter);
    return image;
}

}  // namespace

// Checks the resting layout against the formulas above, first for the tabs and then for changing
// numbers of tool buttons, including buttons that leave the arc and come back.
TEST(IFWindowView, TabsAndToolButtonsStandOnTheirArcs)
{
    StandaloneChrome c;
    IFWindowView& view = c.view;

    // Six tabs: 120 degrees down to 70, their highlight and name turned with the arc.
    const double expectedAngles[] = {120, 110, 100, 90, 80, 70};
    for (int i = 0; i < 6; ++i) {
        const IFLayerLayer* tab = view.tabForLayer(c.layers[size_t(i)].get());
        double angle = 0;
        EXPECT_EQ(tab->position(), tabPlace(view, i, 6, &angle)) << i;
        EXPECT_DOUBLE_EQ(angle, expectedAngles[i]);
        // Later tabs lie over earlier ones, from 0.01 for the first to 0.06 for the sixth.
        EXPECT_DOUBLE_EQ(tab->zPosition(), (i + 1) / 100.0);
        EXPECT_DOUBLE_EQ(tab->opacity(), 1);
        EXPECT_DOUBLE_EQ(tab->rotation(), 0);
        // The tab itself stays upright and its sublayers turn: the first name leans by 120 - 90 =
        // 30 degrees, the fourth by none, the last by -20.
        EXPECT_NEAR(tab->textLayer->rotation(), (angle - 90) * kDegree, 1e-9) << i;
        EXPECT_NEAR(tab->highlightLayer->rotation(), (angle - 90) * kDegree, 1e-9) << i;
    }

    struct Case
    {
        int count;
        std::vector<double> angles;
    };
    // The order matters: the set shrinks, grows to all seven, empties, then returns to four, so
    // the last case brings buttons back from the bin rather than making them.
    const Case cases[] = {{4, {40, 20, 0, -20}}, {1, {10}}, {7, {70, 50, 30, 10, -10, -30, -50}}, {0, {}}, {4, {40, 20, 0, -20}}};
    for (const Case& k : cases) {
        c.showTools(k.count);
        for (int i = 0; i < 7; ++i) {
            const IFToolLayer* button = view.buttonForTool(c.tools[size_t(i)].get());
            if (i < k.count) {
                EXPECT_NEAR((k.count / 2.0 - i) * 20, k.angles[size_t(i)], 1e-9);
                EXPECT_EQ(button->position(), toolPlace(view, i, k.count)) << k.count << " " << i;
                // The reverse of the tabs: with four buttons the first has 0.05 and the last 0.02,
                // so earlier ones lie on top.
                EXPECT_DOUBLE_EQ(button->zPosition(), (k.count - i + 1) / 100.0);
                EXPECT_DOUBLE_EQ(button->opacity(), 1);
                EXPECT_DOUBLE_EQ(button->rotation(), 0);
                EXPECT_EQ(view.toolAtPoint(c.toolPoint(i)), c.tools[size_t(i)].get());
            } else if (button) {
                // In the bin, invisible, turned a quarter clockwise, and taking no clicks there.
                EXPECT_EQ(button->position(), view.chromePoint(IFWindowView::kToolsBin)) << k.count << " " << i;
                EXPECT_DOUBLE_EQ(button->opacity(), 0);
                EXPECT_NEAR(button->rotation(), -90 * kDegree, 1e-9);
                EXPECT_EQ(view.toolAtPoint(button->position() + QPointF(-40, 0)), nullptr);
            }
        }
    }
    // Buttons are made once per tool and kept.
    EXPECT_EQ(view.toolButtonCount(), 7u);
}

TEST(IFWindowView, ShiftSlowsTheButtonsAndANewSetStartsWhereTheyAre)
{
    ChromeFixture f;
    IFWindowView& view = *f.view;
    // The tabs take their places without flying, and this stays 0 below even while Shift is held.
    EXPECT_EQ(view.layersAnimationDuration(), 0);

    // Stands in for a held key. It is set before the selection because the duration is settled
    // when the set of tools changes.
    view.setKeyboardModifiersForTesting(Qt::ShiftModifier);
    f.document.setSelectedLayer(f.layer(0));
    EXPECT_EQ(view.toolsAnimationDuration(), 10 * IFWindowView::kToolsAnimationMs);
    EXPECT_EQ(view.layersAnimationDuration(), 0);
    view.finishAnimations();
    view.setKeyboardModifiersForTesting(Qt::NoModifier);
    f.document.setSelectedLayer(f.layer(1));
    EXPECT_EQ(view.toolsAnimationDuration(), IFWindowView::kToolsAnimationMs);

    // On their slow way to the bin, the adjustment layer's tools come back: nothing jumps, and
    // they end on their arc.
    f.document.setSelectedLayer(f.layer(0));
    view.finishAnimations();
    view.setKeyboardModifiersForTesting(Qt::ShiftModifier);
    f.document.setSelectedLayer(f.layer(1));
    const IFToolLayer* hue = view.buttonForTool(f.tool(0, 0));
    const QPointF start = hue->position();
    QElapsedTimer flying;
    flying.start();
    // The flight needs the event loop, so the test polls until the button has left its place. The
    // limit of 5 seconds turns a button that never moves into a failure instead of a hang.
    while (hue->position() == start && flying.elapsed() < 5000)
        QTest::qWait(20);
    const QPointF midway = hue->position();
    const double opacity = hue->opacity();
    // The four added tools follow the layer's own, so hue is item base[0] of base[0] + 4 on the
    // arc. It must be neither there nor in the bin, or the next checks would prove nothing.
    EXPECT_NE(midway, toolPlace(view, f.base[0], f.base[0] + 4));
    EXPECT_NE(midway, view.chromePoint(IFWindowView::kToolsBin));
    f.document.setSelectedLayer(f.layer(0));
    // No events run between reading midway and this line, so any difference would be a jump caused
    // by the new selection itself.
    EXPECT_EQ(hue->position(), midway);
    EXPECT_DOUBLE_EQ(hue->opacity(), opacity);
    view.finishAnimations();
    EXPECT_EQ(hue->position(), toolPlace(view, f.base[0], f.base[0] + 4));
}

TEST(IFWindowView, ATabCountsOnlyWhereTheBodyLetsItShow)
{
    ChromeFixture f;
    IFWindowView& view = *f.view;
    f.document.setSelectedLayer(f.layer(0));
    view.finishAnimations();
    // A body whose alpha is 0.19 left of the middle tab's centre line and 0.2 from it on.
    const IFLayerLayer* middle = view.tabForLayer(f.layer(3));
    // The split has to fall on a pixel column, so the tab's x is cut to a whole number, and the
    // clicks below use whole numbers too.
    const int line = int(middle->position().x());
    QImage body(view.size(), QImage::Format_ARGB32);
    // 48 / 255 is about 0.188 and 51 / 255 is exactly 0.2, so the two sides of the line fall just
    // below the threshold and right on it.
    for (int y = 0; y < body.height(); ++y)
        for (int x = 0; x < body.width(); ++x)
            body.setPixel(x, y, qRgba(0, 0, 0, x < line ? 48 : 51));
    view.setWindowBody(body);
    const double y = middle->position().y();
    EXPECT_LT(view.bodyAlphaAtPoint(QPointF(line - 1, y)), IFWindowView::kTabAlphaThreshold);
    EXPECT_DOUBLE_EQ(view.bodyAlphaAtPoint(QPointF(line, y)), IFWindowView::kTabAlphaThreshold);

    struct Case
    {
        const char* what;
        QPointF point;
        IFLayer* selected;
    };
    // The cases run in order on one document: the first leaves layer 0 selected, the second
    // chooses layer 3, and the third expects that choice to survive a click on nothing.
    const Case cases[] = {
        {"at the threshold nothing happens", QPointF(line, y), f.layer(0)},
        {"just below it the tab is chosen", QPointF(line - 1, y), f.layer(3)},
        {"away from every tab", QPointF(line, view.height() - 5.0), f.layer(3)},
    };
    for (const Case& c : cases) {
        f.click(c.point);
        EXPECT_EQ(f.document.selectedLayer(), c.selected) << c.what;
    }
    // Tools take the pointer through their picture and their label, never elsewhere.
    f.document.setSelectedLayer(f.layer(0));
    // The clicks above ended on layer 3, so layer 0 is selected again and its buttons must land
    // before their points are taken.
    view.finishAnimations();
    const IFToolLayer* crop = view.buttonForTool(f.tool(0, 1));
    EXPECT_EQ(view.toolAtPoint(f.toolPoint(f.tool(0, 1))), f.tool(0, 1));
    EXPECT_EQ(view.toolAtPoint(crop->labelLayer->transformToRoot().map(QPointF(30, 10))), f.tool(0, 1));
    // This point is given in the button's own coordinates and misses both picture and label, so
    // the button's full rectangle is not what counts.
    EXPECT_EQ(view.toolAtPoint(crop->transformToRoot().map(QPointF(148, 2))), nullptr);
}

TEST(IFWindowView, ClicksChooseThroughTheDocumentAndTheChosenOnesAreQuiet)
{
    ChromeFixture f;
    IFWindowView& view = *f.view;
    SoundLog sounds(view);
    f.document.setSelectedLayer(f.layer(0));
    view.finishAnimations();
    // Tool choices are read from the layer's editor as well as from the view, which shows that the
    // click went through the document and came back.
    IFLayerEditor* editor = f.layer(0)->editor().get();

    f.click(f.toolPoint(f.tool(0, 2)));
    EXPECT_EQ(editor->selectedTool(), f.tool(0, 2));
    EXPECT_EQ(view.selectedTool(), f.tool(0, 2));
    EXPECT_TRUE(sounds.calls.contains(QStringLiteral("nixel_tool:play")));
    // The chosen button shows the selected picture with its icon and label moved right.
    const IFToolLayer* chosen = view.buttonForTool(f.tool(0, 2));
    // Equal cache keys mean the same shared image, a stronger check than equal pixels and one that
    // needs no rendering.
    EXPECT_EQ(chosen->imageLayer->contents().cacheKey(), view.toolSelectedImage().cacheKey());
    EXPECT_EQ(chosen->labelLayer->frame().x(), IFWindowView::kSelectedToolLabelPos.x());

    struct Case
    {
        const char* what;
        QPointF point;
    };
    const Case quiet[] = {
        {"the selected tool", f.toolPoint(f.tool(0, 2))},
        {"the selected layer's tab", f.tabPoint(f.layer(0))},
    };
    for (const Case& c : quiet) {
        // The log is emptied for each case, so a sound from the previous click cannot be mistaken
        // for one from this click.
        sounds.calls.clear();
        f.click(c.point);
        EXPECT_EQ(editor->selectedTool(), f.tool(0, 2)) << c.what;
        EXPECT_EQ(f.document.selectedLayer(), f.layer(0)) << c.what;
        // Just the two choosing sounds are ruled out; the log need not be empty, since the pointer
        // may still cause a hover.
        EXPECT_FALSE(sounds.calls.contains(QStringLiteral("nixel_tool:play"))) << c.what;
        EXPECT_FALSE(sounds.calls.contains(QStringLiteral("nixel_tab:play"))) << c.what;
    }

    // Another tab: the document selects its layer, the tools change, the sounds restart.
    sounds.calls.clear();
    f.click(f.tabPoint(f.layer(1)));
    EXPECT_EQ(f.document.selectedLayer(), f.layer(1));
    EXPECT_EQ(view.selectedLayer(), f.layer(1));
    // The sizes must agree before back() is read, and layer 1 has at least the added tool, so the
    // vector is not empty.
    ASSERT_EQ(view.contentTools().size(), size_t(f.layer(1)->countOfTools()));
    EXPECT_EQ(view.contentTools().back(), f.tool(1, 0));
    for (const char* expected : {"nixel_tab:stop", "nixel_tab:play", "nixel_toolsappear:play"})
        EXPECT_TRUE(sounds.calls.contains(QString::fromLatin1(expected))) << expected;
    // One click, one sound: selecting through the document and hearing back from it must not play
    // the tab's sound twice.
    EXPECT_EQ(sounds.calls.count(QStringLiteral("nixel_tab:play")), 1);
    EXPECT_EQ(view.tabForLayer(f.layer(1))->contents().cacheKey(), view.layerSelectedImage().cacheKey());
    EXPECT_EQ(view.tabForLayer(f.layer(0))->contents().cacheKey(), view.layerImage().cacheKey());
}

TEST(IFWindowView, ThePulseFollowsThePointerAtOnceAndLingersHalfASecond)
{
    StandaloneChrome c;
    IFWindowView& view = c.view;
    SoundLog sounds(view);
    c.showTools(4);
    const IFToolLayer* first = view.buttonForTool(c.tools[0].get());
    const IFToolLayer* second = view.buttonForTool(c.tools[1].get());

    // The pointer goes from button to button with no wait between, so the old pulse has to be
    // undone, scale and bloom both, within the handling of the move.
    c.move(c.toolPoint(0));
    EXPECT_EQ(view.pulsingToolLayer(), first->imageLayer);
    EXPECT_DOUBLE_EQ(first->imageLayer->scale(), IFWindowView::kPulseScale);
    EXPECT_EQ(sounds.calls.count(QStringLiteral("hover:play")), 1);
    c.move(c.toolPoint(1));
    EXPECT_EQ(view.pulsingToolLayer(), second->imageLayer);
    EXPECT_DOUBLE_EQ(first->imageLayer->scale(), 1);
    EXPECT_EQ(first->imageLayer->bloom(), nullptr);

    // Off every button: the pulse stays a moment, then goes.
    QElapsedTimer left;
    // Started before the move, so the measured time cannot come out shorter than the delay itself.
    left.start();
    c.move(QPointF(5, view.height() - 5.0));
    EXPECT_EQ(view.pulsingToolLayer(), second->imageLayer);
    EXPECT_TRUE(view.isHoverUpdatePending());
    // Only the lower bound of the delay is checked afterwards, because a busy machine may run
    // late; the 10 seconds merely keep the loop from hanging.
    while (view.pulsingToolLayer() && left.elapsed() < 10000)
        QTest::qWait(10);
    EXPECT_EQ(view.pulsingToolLayer(), nullptr);
    EXPECT_GE(left.elapsed(), IFWindowView::kHoverDelayMs);
    EXPECT_DOUBLE_EQ(second->imageLayer->scale(), 1);

    // A tab pulses too, without growing.
    const IFLayerLayer* tab = view.tabForLayer(c.layers[4].get());
    c.move(tab->transformToRoot().map(QPointF(tab->bounds().width() / 2, 12)));
    EXPECT_EQ(view.pulsingTabLayer(), tab);
    EXPECT_DOUBLE_EQ(tab->scale(), 1);
}

TEST(IFWindowView, ThePulseIsTheEnginesBloomAndBlursOncePerHover)
{
    // A picture with hard edges, bloomed by the chrome and by the engine's own filter.
    QImage picture(40, 30, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.fillRect(QRect(10, 8, 20, 14), QColor(200, 60, 30));
    }
    // The root is larger than the item, leaving at least 20 points around it for the glow to
    // spread beyond the picture's own edges.
    IFChromeLayer root;
    root.setFrame(QRectF(0, 0, 100, 100));
    auto* item = root.addSublayer(std::make_unique<IFChromeLayer>());
    item->setFrame(QRectF(20, 30, 40, 30));
    item->setContents(picture);
    IFChromeBloom bloom(IFWindowView::kPulseRadius);
    item->setBloom(&bloom);

    const std::shared_ptr<Filter> filter = Filter::filterWithName(QStringLiteral("CIBloom"));
    ASSERT_TRUE(filter);
    // No glow, a part and more than full strength. The same bloom object serves all three, which
    // lets the blur count below show that intensity alone does not cause a new blur.
    for (const float intensity : {0.0f, 0.6f, 1.5f}) {
        bloom.setIntensity(intensity);
        QImage drawn(100, 100, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        {
            // The inner block ends the painter before the image is read.
            QPainter painter(&drawn);
            root.render(painter);
        }
        // The engine's bloom of the same picture, placed alike.
        QImage padded(100, 100, QImage::Format_ARGB32_Premultiplied);
        // The picture is put at (20, 30) on a transparent canvas, where the item stands in the
        // root, so both results can be compared pixel by pixel.
        padded.fill(Qt::transparent);
        {
            QPainter painter(&padded);
            painter.drawImage(20, 30, picture);
        }
        // The filter is reused between rounds; going back to the defaults first keeps the previous
        // round's values out of this one.
        filter->setDefaults();
        filter->setValueForKey(QVariant::fromValue(FilterImage::imageWithQImage(padded)), kCIInputImageKey);
        filter->setValueForKey(double(IFWindowView::kPulseRadius), QStringLiteral("inputRadius"));
        filter->setValueForKey(double(intensity), QStringLiteral("inputIntensity"));
        const QImage expected = RenderContext().createImage(filter->outputImage(), Rect(0, 0, 100, 100));
        // Compared premultiplied: faint edges would magnify rounding once divided by alpha.
        const QImage want = expected.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        int worst = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) {
                const QRgb a = drawn.pixel(x, y), b = want.pixel(x, y);
                // The shifts pick blue, green, red and alpha out of the packed pixel, and the
                // largest difference found anywhere is kept.
                for (int shift : {0, 8, 16, 24})
                    worst = std::max(worst, std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)));
            }
        // Two steps of 255 are allowed for rounding, as the two paths need not round at the same
        // places.
        EXPECT_LE(worst, 2) << intensity;
    }
    EXPECT_EQ(bloom.blurCount(), 1);
    // A change of the picture makes the blur again.
    item->setContents(picture.copy());
    QImage again(100, 100, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&again);
    // Just the count matters here; the drawn result is not compared.
    root.render(painter);
    EXPECT_EQ(bloom.blurCount(), 2);
}

TEST(IFWindowView, TheChromeAsDrawnAndOnlyThePulsingButtonChanges)
{
    StandaloneChrome c;
    IFWindowView& view = c.view;
    // Texts differ between machines' fonts: the picture leaves them out.
    IFChromeLayer::setDrawsText(false);
    view.setBackdropColor(QColor(60, 60, 64));
    // The element is made for the second tool and given to the first layer before the buttons
    // appear, which gives one tinted and one plain example of each kind.
    c.layers[0]->addElement(std::make_shared<TintElement>(c.tools[1].get()));
    c.showTools(4);
    view.setSelectedLayer(c.layers[0].get());
    view.setSelectedTool(c.tools[2].get());
    // The tool with an element shows its tint, the layer with one its highlight.
    EXPECT_FALSE(view.buttonForTool(c.tools[1].get())->tintLayer->isHidden());
    EXPECT_TRUE(view.buttonForTool(c.tools[0].get())->tintLayer->isHidden());
    EXPECT_FALSE(view.tabForLayer(c.layers[0].get())->highlightLayer->isHidden());
    EXPECT_TRUE(view.tabForLayer(c.layers[1].get())->highlightLayer->isHidden());
    expectMatchesGolden(renderChrome(view), QStringLiteral("nixel/chrome.png"));

    c.move(c.toolPoint(3));
    // The strength is set by hand and rendered at once, with no events in between, so the pulse is
    // the one thing that differs between the two images.
    view.toolPulse().setIntensity(0.2f);
    const QImage low = renderChrome(view);
    view.toolPulse().setIntensity(1.4f);
    const QImage high = renderChrome(view);
    IFChromeLayer::setDrawsText(true);
    // The bloom's rectangle is mapped into the view, widened to whole pixels and given one more on
    // every side, so that smoothed edges do not count as outside.
    const QRect pulse = view.pulsingToolLayer()->transformToRoot().mapRect(view.toolPulse().rect()).toAlignedRect().adjusted(-1, -1, 1, 1);
    int changed = 0, outside = 0;
    for (int y = 0; y < low.height(); ++y)
        for (int x = 0; x < low.width(); ++x)
            if (low.pixel(x, y) != high.pixel(x, y)) {
                ++changed;
                outside += !pulse.contains(x, y);
            }
    // Guards the next check, which would pass by itself if the pulse drew nothing at all.
    EXPECT_GT(changed, 100);
    EXPECT_EQ(outside, 0);
}

TEST(IFWindowView, KeysReachTheCanvasAndTheChromeGivesItsColour)
{
    ChromeFixture f;
    IFWindowView& view = *f.view;
    IFLayerView* canvas = f.document.layerView();
    // The key goes to the chrome, not the canvas, so the canvas can enter its panning mode only if
    // the chrome passes the key on.
    QTest::keyPress(&view, Qt::Key_Space);
    EXPECT_TRUE(canvas->inSpaceBarToPanMode());
    QTest::keyRelease(&view, Qt::Key_Space);
    EXPECT_FALSE(canvas->inSpaceBarToPanMode());
    // The canvas hands its focus to the chrome.
    EXPECT_EQ(canvas->focusProxy(), &view);
    // Controls inside take the chrome's dark grey.
    const QWidget* control = f.document.toolsView();
    EXPECT_EQ(Kit::ancestorColor(control).toQColor(), vestrelGrey1().toQColor());
}

TEST(IFWindowView, WithoutACompositorTheChromeStandsOnTheDarkenedComicWindow)
{
    // The offscreen platform composes nothing.
    EXPECT_FALSE(IFWindow::windowSystemComposes());
    QWidget comic;
    QPalette palette = comic.palette();
    palette.setColor(QPalette::Window, QColor(200, 180, 100));
    comic.setPalette(palette);
    // Declared after the comic widget so that it is destroyed first. Once attached it is a child,
    // and a Qt parent deletes its remaining children, which must not happen to an object on the
    // stack.
    IFWindow window;
    window.attachToWindow(&comic);
    // Each channel of the comic window's colour is halved: 200, 180, 100 becomes 100, 90, 50.
    EXPECT_EQ(window.windowView()->backdropColor(), QColor(100, 90, 50));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(window.parentWidget(), &comic);
    // The body's transparent corner shows the backdrop, not black.
    const QImage drawn = renderChrome(*window.windowView());
    // Two pixels in from the top right corner, where the body is transparent and the backdrop
    // alone gives the colour.
    EXPECT_EQ(drawn.pixelColor(window.width() - 2, 2), QColor(100, 90, 50));
}

TEST(IFWindowView, NothingRunsOnceTheWindowHasClosed)
{
    ChromeFixture f;
    IFWindowView& view = *f.view;
    QWidget comic;
    IFWindow* window = f.document.mainWindow();
    window->attachToWindow(&comic);
    f.document.setSelectedLayer(f.layer(0));
    view.finishAnimations();
    // The tools fly, a tab pulses and the pointer has just left it.
    f.document.setSelectedLayer(f.layer(1));
    f.move(f.tabPoint(f.layer(3)));
    f.move(QPointF(5, view.height() - 5.0));
    // These stop the test if nothing is running, since the checks after the close would then pass
    // without proving anything.
    ASSERT_TRUE(view.isHoverUpdatePending());
    ASSERT_TRUE(view.isAnimating());
    ASSERT_TRUE(view.pulsingTabLayer());

    // A QPointer turns null when its object is destroyed, so it can tell a closed view from a
    // deleted one.
    QPointer<IFWindowView> chrome = &view;
    f.document.close();
    // The close puts off the deletion, which is what allows the stopped view to be examined below.
    ASSERT_TRUE(chrome);
    EXPECT_FALSE(chrome->isHoverUpdatePending());
    EXPECT_FALSE(chrome->isAnimating());
    EXPECT_EQ(chrome->pulsingTabLayer(), nullptr);
    // The comic widget is destroyed before the fixture, and would delete the window with it if the
    // window were still its child.
    EXPECT_EQ(window->parentWidget(), nullptr);
    // Nor does it follow the document any more.
    f.document.setSelectedLayer(f.layer(2));
    // Layer 1 was the last choice before the close; had the chrome still been listening, it would
    // now show layer 2.
    EXPECT_EQ(chrome->selectedLayer(), f.layer(1));
    // Delivers the put-off deletion. Afterwards view and f.view refer to a destroyed object, so
    // chrome alone may be asked. The fixture's destructor then closes the document a second time.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(chrome);
}
