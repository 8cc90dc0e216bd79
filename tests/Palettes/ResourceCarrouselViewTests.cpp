// The carrousel's ring as a user drives it: the keyboard picks, cancels, turns and pages; a
// click picks the picture under it and a drag picks each picture it crosses; the picture under
// the pointer grows; and what the ring shows, as pixels.
#include "Palettes/ResourceCarrouselView.h"
#include "Palettes/ResourceCarrouselViewDelegate.h"

#include "BindingTestSupport.h"
#include "Platform/Runtime/KeyValueBinding.h"
#include "Platform/Runtime/KeyValueObserving.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Items "a", "b", ... each a flat picture of its own colour, 60 x 40, clickable all over.
class SwatchDelegate : public ResourceCarrouselViewDelegate
{
public:
    QImage imageForResource(const QVariant& item) override
    {
        QImage picture(60, 40, QImage::Format_ARGB32_Premultiplied);
        picture.fill(colourOf(item.toString()));
        return picture;
    }
    Rect activeAreaForResource(const QVariant&, const QImage& image) override
    {
        return Rect(0, 0, float(image.width()), float(image.height()));
    }
    void close() override { ++closes; }

    static QColor colourOf(const QString& item) { return QColor::fromHsv((item.at(0).unicode() - 'a') * 29 % 360, 255, 230); }

    int closes = 0;
};

// Every value written to the item's "tag", in order.
class TagRecorder : public KeyValueObserver
{
public:
    void observeValueForKeyPath(const QString&, Object* object, const ChangeRecord&, void*) override
    {
        written << object->valueForKey(u"tag"_s).toString();
    }
    QStringList written;
};

QVariantList letters(int count)
{
    QVariantList items;
    for (int i = 0; i < count; ++i)
        items << QString(QChar('a' + i));
    return items;
}

struct RingFixture
{
    explicit RingFixture(int count = 12)
    {
        ring.resize(400, 400);
        ring.setDelegate(&delegate);
        ring.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&ring));
        KeyValueBindingInfo info;
        info.observedObject = &item;
        info.observedKeyPath = u"tag"_s;
        KeyValueBinding::bind(&ring, u"currentResource"_s, info);
        item.addObserver(&recorder, u"tag"_s);
        ring.setContent(letters(count));
        ring.appear();
        ring.finishAnimations();
    }
    ~RingFixture() { item.removeObserver(&recorder, u"tag"_s); }

    // The item the slot shows now.
    QString itemAtSlot(int slot) const
    {
        const std::vector<ActiveAreaLayer*> shown = ring.shownLayers();
        return ring.content()[ring.indexOfLayer(shown[size_t(slot)])].toString();
    }
    QPoint slotCentre(int slot) const
    {
        const Point p = ring.shownLayers()[size_t(slot)]->placement().position;
        return QPoint(int(p.x), int(p.y));
    }
    void moveTo(QPoint at, Qt::MouseButtons buttons = Qt::NoButton)
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), ring.mapToGlobal(QPointF(at)), Qt::NoButton, buttons,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(&ring, &move);
    }

    SwatchDelegate delegate;
    BoundItem item;
    TagRecorder recorder;
    ResourceCarrouselView ring;
};

}  // namespace

TEST(ResourceCarrouselView, KeysPickCancelTurnAndPage)
{
    struct Case
    {
        const char* name;
        std::vector<Qt::Key> keys;
        QString top;           // the top item after the keys
        QStringList written;   // what reached the binding
        int closes;
    };
    const std::vector<Case> cases{
        {"Return picks the top", {Qt::Key_Return}, u"a"_s, {u"a"_s}, 1},
        {"Enter as well", {Qt::Key_Enter}, u"a"_s, {u"a"_s}, 1},
        {"Escape closes without a choice", {Qt::Key_Escape}, u"a"_s, {}, 1},
        {"Right turns by one", {Qt::Key_Right}, u"h"_s, {}, 0},
        {"Left turns back by one", {Qt::Key_Left}, u"b"_s, {}, 0},
        {"Left twice, then Return", {Qt::Key_Left, Qt::Key_Left, Qt::Key_Return}, u"c"_s, {u"c"_s}, 1},
        {"Page Down shows the next eight", {Qt::Key_PageDown}, u"i"_s, {}, 0},
        {"Down as well", {Qt::Key_Down}, u"i"_s, {}, 0},
        {"Page Up from the start wraps backwards", {Qt::Key_PageUp}, u"e"_s, {}, 0},
        {"Up twice comes back round", {Qt::Key_Up, Qt::Key_Up, Qt::Key_Return}, u"i"_s, {u"i"_s}, 1},
        {"A page resets the turn", {Qt::Key_Right, Qt::Key_PageDown}, u"i"_s, {}, 0},
        {"Other keys do nothing", {Qt::Key_A, Qt::Key_Space}, u"a"_s, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RingFixture f;
        for (Qt::Key key : c.keys)
            QTest::keyClick(&f.ring, key);
        f.ring.finishAnimations();
        EXPECT_EQ(f.itemAtSlot(0), c.top);
        EXPECT_EQ(f.ring.indexSelection(), 0);
        EXPECT_EQ(f.recorder.written, c.written);
        EXPECT_EQ(f.delegate.closes, c.closes);
    }
}

TEST(ResourceCarrouselView, AClickPicksThePictureUnderItAndOnlyThen)
{
    RingFixture f;
    const QString left = f.itemAtSlot(2);
    // Beside every picture, on the hub: nothing chosen, the ring stays.
    QTest::mouseClick(&f.ring, Qt::LeftButton, {}, QPoint(200, 200));
    EXPECT_TRUE(f.recorder.written.isEmpty());
    EXPECT_EQ(f.delegate.closes, 0);
    // Outside the disc the click is not the ring's.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), f.ring.mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&f.ring, &press);
    EXPECT_FALSE(press.isAccepted());
    EXPECT_FALSE(f.ring.discContains(Point(2, 2)));
    // On the picture of slot 2: its item is written, that slot is selected, the ring closes.
    QTest::mouseClick(&f.ring, Qt::LeftButton, {}, f.slotCentre(2));
    EXPECT_EQ(f.recorder.written, QStringList{left});
    EXPECT_EQ(f.ring.indexSelection(), 2);
    EXPECT_EQ(f.delegate.closes, 1);
    // The same choice again writes nothing.
    QTest::mouseClick(&f.ring, Qt::LeftButton, {}, f.slotCentre(2));
    EXPECT_EQ(f.recorder.written.size(), 1);
}

TEST(ResourceCarrouselView, ADragAcrossTheRingWritesEachPictureInTurnAndClosesAtTheRelease)
{
    RingFixture f;
    QSignalSpy started(&f.ring, &ResourceCarrouselView::trackingStarted);
    QSignalSpy ended(&f.ring, &ResourceCarrouselView::trackingEnded);
    const QStringList crossed{f.itemAtSlot(1), f.itemAtSlot(2), f.itemAtSlot(3)};
    const QPoint first = f.slotCentre(1);
    const QPoint second = f.slotCentre(2);
    const QPoint third = f.slotCentre(3);
    QTest::mousePress(&f.ring, Qt::LeftButton, {}, first);
    f.moveTo(second, Qt::LeftButton);
    f.moveTo(third, Qt::LeftButton);
    EXPECT_EQ(f.recorder.written, crossed);
    EXPECT_EQ(f.delegate.closes, 0);
    EXPECT_EQ(started.count(), 1);
    QTest::mouseRelease(&f.ring, Qt::LeftButton, {}, third);
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(f.delegate.closes, 1);
}

TEST(ResourceCarrouselView, ThePictureUnderThePointerGrowsAndShrinksBackAfterItLeaves)
{
    RingFixture f;
    const auto scaleOf = [&](int slot) { return f.ring.shownLayers()[size_t(slot)]->placement().scale; };
    EXPECT_FLOAT_EQ(scaleOf(0), 0.9f);
    EXPECT_FLOAT_EQ(scaleOf(2), 0.4f);
    // Over the middle of slot 2's picture (the left): it grows to 0.6, the opposite stays small.
    f.moveTo(QPoint(f.slotCentre(2).x(), 200));
    EXPECT_NEAR(f.ring.indexMouseOver(), 2.0f, 0.01f);
    EXPECT_FLOAT_EQ(scaleOf(2), 0.6f);
    EXPECT_FLOAT_EQ(scaleOf(6), 0.36f);
    EXPECT_FLOAT_EQ(scaleOf(0), 0.9f);
    EXPECT_TRUE(f.ring.isAnimating());
    // Over the hub: half a second later everything is back at rest.
    f.moveTo(QPoint(200, 200));
    EXPECT_EQ(f.ring.indexMouseOver(), RingLayout::kNoMouseOver);
    EXPECT_FLOAT_EQ(scaleOf(2), 0.6f);
    // (Polled: a loaded machine may run the timer late.)
    for (int i = 0; i < 100 && scaleOf(2) != 0.4f; ++i)
        QTest::qWait(50);
    EXPECT_FLOAT_EQ(scaleOf(2), 0.4f);
}

TEST(ResourceCarrouselView, FewItemsFillEverySlotAndNoItemsLeaveTheHub)
{
    {
        RingFixture f(5);
        const std::vector<ActiveAreaLayer*> shown = f.ring.shownLayers();
        ASSERT_EQ(shown.size(), 8u);
        for (ActiveAreaLayer* layer : shown)
            EXPECT_EQ(layer->placement().opacity, 1.0f);
        QTest::keyClick(&f.ring, Qt::Key_PageUp);
        EXPECT_EQ(f.ring.firstObjectShown(), 2);
    }
    {
        RingFixture f(0);
        EXPECT_TRUE(f.ring.shownLayers().empty());
        QTest::keyClick(&f.ring, Qt::Key_PageDown);
        QTest::keyClick(&f.ring, Qt::Key_Return);
        EXPECT_EQ(f.ring.firstObjectShown(), 0);
        EXPECT_TRUE(f.recorder.written.isEmpty());
        EXPECT_EQ(f.delegate.closes, 1);
    }
}

TEST(ResourceCarrouselView, TheRingShowsTheHubThePicturesAndTheSelectedOnePulses)
{
    RingFixture f;
    EXPECT_TRUE(f.ring.isPulsing());
    const QImage shot = f.ring.grab().toImage();
    // The top sector is blue, the lower ones dark grey.
    const QColor top = shot.pixelColor(200, 60);
    const QColor bottom = shot.pixelColor(200, 300);
    EXPECT_GT(top.blue(), top.red() + 60);
    EXPECT_LT(bottom.value(), 80);
    // Each slot shows its item's picture at its place (the pulse changes only the size).
    for (int slot = 0; slot < RingLayout::kSlots; ++slot) {
        const QColor seen = shot.pixelColor(f.slotCentre(slot));
        const QColor wanted = SwatchDelegate::colourOf(f.itemAtSlot(slot));
        EXPECT_NEAR(seen.hue(), wanted.hue(), 4) << slot;
    }
    // Grown in from nothing, shrunk back to nothing.
    f.ring.disappear();
    f.ring.finishAnimations();
    EXPECT_EQ(f.ring.appearance(), 0.0f);
    const QImage gone = f.ring.grab().toImage();
    EXPECT_EQ(qAlpha(gone.pixel(f.slotCentre(2))), 0);
}
