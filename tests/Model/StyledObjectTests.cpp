#include "Model/StyledObject.h"

#include "Model/Comic.h"
#include "Model/DocumentServices.h"
#include "ModelTestSupport.h"

#include "Foundation/Object+DWAdditions.h"
#include "Platform/Coding/KeyedArchiver.h"
#include "Platform/Core/Log.h"
#include "Platform/Drawing/Color.h"
#include "Platform/Runtime/NotificationCenter.h"
#include "Platform/Runtime/UndoManager.h"
#include "Platform/Threads/DelayedPerform.h"
#include "Styles/StyleClassRegistry.h"
#include "Styles/StyleDef.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A comic whose objects do not follow their styles (previews).
class QuietComic : public Comic
{
public:
    bool shouldNotifyAllChanges() const override { return false; }
};

// Counts the content-change protocol and the teardown.
class CountingStyledObject : public StyledObject
{
public:
    using StyledObject::StyledObject;
    void _contentWillChange() override
    {
        ++contentWillChanges;
        StyledObject::_contentWillChange();
    }
    void _contentDidChange() override
    {
        ++contentDidChanges;
        StyledObject::_contentDidChange();
    }
    void clean() override
    {
        if (!isClean())
            ++*teardowns;
        StyledObject::clean();
    }
    int contentWillChanges = 0;
    int contentDidChanges = 0;
    std::shared_ptr<int> teardowns = std::make_shared<int>(0);
};

// An observer that also takes the style's changed notification, as the comic does.
class StyleRecorder : public ChangeRecorder, public StylePropertyObserver
{
public:
    void stylePropertyChanged(const Notification& notification) override
    {
        styleKeys << notification.userInfo.value(StyleValueChangedNotificationKeyPathKey).toString();
    }
    QStringList styleKeys;
};

std::shared_ptr<StyleDef> makeStyle()
{
    auto style = std::make_shared<StyleDef>();
    style->setBoolValue(true, StyleFillEnabled);
    style->setValueForKey(QVariant::fromValue(Color::whiteColor()), StyleFillColor);
    style->setIntValue(0, StyleFillType);
    style->setBoolValue(false, StyleShadowEnabled);
    style->setFloatValue(10, StyleShadowBlurRadius);
    style->setFloatValue(0, StyleShadowXOffset);
    style->setFloatValue(10, StyleShadowYOffset);
    style->setFloatValue(1, StyleStrokeWidth);
    return style;
}

struct Fixture
{
    Fixture() : style(makeStyle())
    {
        object = makeModelObject<CountingStyledObject>(&comic, Rect(10, 20, 100, 50), style);
    }
    ~Fixture() { runOnePass(); }

    Comic comic;
    std::shared_ptr<StyleDef> style;
    std::shared_ptr<CountingStyledObject> object;
};

}

TEST(StyledObject, ClassOperations)
{
    EXPECT_EQ(StyledObject::preferedSizeForBrowser(), Size(100, 75));
    EXPECT_EQ(StyledObject::preferedSizeForPageSize(Size(612, 792)), Size(100, 75));
    EXPECT_TRUE(StyledObject::requiredStyleFragments().isEmpty());
    EXPECT_TRUE(StyleClassRegistry::isRegistered(u"StyledObject"_s));

    // Undo and the canvas observe what the user changes, not caches and derived values.
    const QStringList observed = observableProperties(StyledObject::staticMetaObject);
    EXPECT_EQ(observed, (QStringList{u"baseStyle"_s, u"styleOverrides"_s, u"style"_s, u"frame"_s, u"comic"_s}));
    for (const QString& key : {u"drawLock"_s, u"elements"_s, u"width"_s, u"frameOrigin"_s, u"parts"_s,
                               u"cachedRepresentation"_s, u"userCenterX"_s})
        EXPECT_FALSE(StyledObject::shouldObserve(key)) << key.toStdString();
    EXPECT_TRUE(StyledObject::shouldObserve(u"angle"_s));

    StyledObject object;
    object.setFrame(Rect(1, 2, 3, 4));
    EXPECT_EQ(object.description(), u"StyledObject [0x%1]: frame = {{1, 2}, {3, 4}}"_s.arg(quintptr(&object), 0, 16));
    EXPECT_EQ(object.center(), Point(2.5f, 4));
}

TEST(StyledObject, PlaceholderPixels)
{
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    StyledObject::drawPlaceholderInRect(painter, Rect(0, 0, 64, 64));
    painter.end();
    EXPECT_EQ(qAlpha(image.pixel(0, 32)), 0);            // outside the inset
    const QRgb inside = image.pixel(32, 32);             // grey fill
    EXPECT_NEAR(qRed(inside), 128, 2);
    EXPECT_EQ(qAlpha(inside), 255);
    int whiteOnEdge = 0;                                 // a dashed white edge: some, not all
    for (int x = 6; x < 58; ++x)
        if (qAlpha(image.pixel(x, 1)) > 60 && qRed(image.pixel(x, 1)) == qAlpha(image.pixel(x, 1)))
            ++whiteOnEdge;
    EXPECT_GT(whiteOnEdge, 10);
    EXPECT_LT(whiteOnEdge, 45);
}

// Writing a style key stores an override unless the value is the style's own, which drops it;
// the fragment's overridden key and styleOverridden follow, announced both ways.
TEST(StyledObject, OverridesStoredAndDropped)
{
    Fixture f;
    StyledObject& object = *f.object;
    ChangeRecorder recorder;
    const auto options = KeyValueObservingOption::New | KeyValueObservingOption::Old;
    for (const QString& key : {u"fillFragmentOverridden"_s, u"styleOverridden"_s, u"shadowFragmentOverridden"_s,
                               StyleFillType})
        object.addObserver(&recorder, key, options);

    struct Step
    {
        const char* name;
        QString key;
        QVariant value;
        bool fillOverridden;
        bool styleOverridden;
        QVariant effective;
    };
    const Step steps[] = {
        {"a new value is kept", StyleFillType, 2, true, true, 2},
        {"another new value replaces it", StyleFillType, 3, true, true, 3},
        {"a second key of the fragment", StyleFillEnabled, false, true, true, false},
        {"the style's value drops the override", StyleFillType, 0, true, true, 0},
        {"the style's value, numerically", StyleFillEnabled, 1, false, false, true},
    };
    for (const Step& step : steps) {
        recorder.clear();
        object.setValueForKey(step.value, step.key);
        EXPECT_EQ(object.isKeyOverridden(step.key), !isEqualToValueOfObject(step.value, f.style->valueForKey(step.key)))
            << step.name;
        EXPECT_EQ(object.valueForKey(u"fillFragmentOverridden"_s).toBool(), step.fillOverridden) << step.name;
        EXPECT_EQ(object.styleOverridden(), step.styleOverridden) << step.name;
        EXPECT_TRUE(isEqualToValueOfObject(object.valueForKey(step.key), step.effective)) << step.name;
        EXPECT_EQ(recorder.count(u"fillFragmentOverridden"_s), 1) << step.name;
        EXPECT_EQ(recorder.count(StyleFillType), step.key == StyleFillType ? 1 : 0) << step.name;
        EXPECT_EQ(recorder.count(u"shadowFragmentOverridden"_s), 0) << step.name;
    }
    // The last drop turned the fragment key and the flag from YES to NO.
    ASSERT_EQ(recorder.count(u"fillFragmentOverridden"_s), 1);
    for (const auto& notice : recorder.notices)
        if (notice.keyPath == u"fillFragmentOverridden"_s) {
            EXPECT_TRUE(notice.change.oldValue.toBool());
            EXPECT_FALSE(notice.change.newValue.toBool());
        }
    EXPECT_EQ(recorder.count(u"styleOverridden"_s), 1);

    // Typed access reads through the override.
    object.setFloatValue(2.5f, StyleShadowBlurRadius);
    object.setIntValue(4, StyleFillType);
    EXPECT_EQ(object.floatValueForKey(StyleShadowBlurRadius), 2.5f);
    EXPECT_EQ(object.intValueForKey(StyleFillType), 4);
    EXPECT_FALSE(object.boolValueForKey(StyleShadowEnabled));
    EXPECT_EQ(object.intValueForKey(u"fill_missing"_s), 0);
    EXPECT_EQ(object.styleOverridesForFragment(u"shadow"_s), QStringList{StyleShadowBlurRadius});
    EXPECT_EQ(object.styleOverridesForFragment(QString()).size(), 2);
    EXPECT_TRUE(object.valueForKey(u"shadowFragmentOverridden"_s).toBool());

    // Reverting drops everything; the fragment keys hear it.
    recorder.clear();
    object.revertStyle();
    EXPECT_FALSE(object.styleOverridden());
    EXPECT_FALSE(object.valueForKey(u"fillFragmentOverridden"_s).toBool());
    EXPECT_EQ(recorder.count(u"fillFragmentOverridden"_s), 1);
    EXPECT_EQ(recorder.count(u"shadowFragmentOverridden"_s), 1);
    EXPECT_EQ(object.intValueForKey(StyleFillType), 0);

    for (const QString& key : {u"fillFragmentOverridden"_s, u"styleOverridden"_s, u"shadowFragmentOverridden"_s,
                               StyleFillType})
        object.removeObserver(&recorder, key);
}

// The same write twice: the second changes nothing of the look but still passes through the
// override rule (the fragment key is announced again, the redraw rectangle worked out again).
TEST(StyledObject, SameWriteTwiceIsNoSecondContentChange)
{
    Fixture f;
    ChangeRecorder recorder;
    f.object->addObserver(&recorder, u"fillFragmentOverridden"_s, KeyValueObservingOption::New);
    f.object->setIntValue(2, StyleFillType);
    EXPECT_EQ(f.object->contentWillChanges, 1);
    EXPECT_EQ(f.object->contentDidChanges, 1);
    f.object->setIntValue(2, StyleFillType);
    EXPECT_EQ(f.object->contentWillChanges, 1);
    EXPECT_EQ(f.object->contentDidChanges, 1);
    EXPECT_EQ(recorder.count(u"fillFragmentOverridden"_s), 2);
    f.object->removeObserver(&recorder, u"fillFragmentOverridden"_s);
}

// Keys without a fragment and nil values.
TEST(StyledObject, KeysWithoutFragmentAndNilValues)
{
    Fixture f;
    StyledObject& object = *f.object;
    object.setIntValue(2, StyleFillType);
    runOnePass();
    ChangeRecorder recorder;
    object.addObserver(&recorder, u"styleOverridden"_s);
    object.addObserver(&recorder, u"thumbnail"_s);

    for (const QString& key : {u"nofragment"_s, u"_leading"_s}) {
        LogCapture log;
        const int before = f.object->contentDidChanges;
        object.setValueForKey(5, key);
        EXPECT_EQ(log.lines(), QStringList{u"WARNING : unknown %1 key from unknown fragment"_s.arg(key)});
        EXPECT_EQ(object.styleOverrides(), (QVariantMap{{StyleFillType, 2}}));
        EXPECT_TRUE(object.styleOverridden());
        EXPECT_EQ(f.object->contentDidChanges, before);
    }
    runOnePass();
    EXPECT_TRUE(recorder.notices.empty());

    // Nil says so and drops the override, so the style's value shows again.
    LogCapture log;
    object.setValueForKey(QVariant(), StyleFillType);
    EXPECT_TRUE(log.contains(u"nil value"_s));
    EXPECT_FALSE(object.isKeyOverridden(StyleFillType));
    EXPECT_FALSE(object.styleOverridden());
    EXPECT_EQ(object.intValueForKey(StyleFillType), 0);
    object.removeObserver(&recorder, u"styleOverridden"_s);
    object.removeObserver(&recorder, u"thumbnail"_s);
}

// Twenty writes in one pass: one notice of "thumbnail", one pass later; the caches go stale.
TEST(StyledObject, OneThumbnailNoticePerPass)
{
    Fixture f;
    runOnePass();
    ChangeRecorder recorder;
    f.object->addObserver(&recorder, u"thumbnail"_s, KeyValueObservingOption::Prior);
    for (int i = 1; i <= 20; ++i)
        f.object->setFloatValue(float(i), StyleStrokeWidth);
    EXPECT_EQ(recorder.count(u"thumbnail"_s), 0);
    runOnePass();
    EXPECT_EQ(recorder.count(u"thumbnail"_s), 1);
    EXPECT_EQ(recorder.notices.size(), 2u);  // one prior notice, one change
    EXPECT_TRUE(f.object->regenerateCachedImagesNeeded());
    runOnePass();
    EXPECT_EQ(recorder.count(u"thumbnail"_s), 1);

    // The next pass with changes gives one more.
    f.object->setFloatValue(3, StyleStrokeWidth);
    f.object->setFrame(Rect(0, 0, 5, 5));
    runOnePass();
    EXPECT_EQ(recorder.count(u"thumbnail"_s), 2);
    f.object->removeObserver(&recorder, u"thumbnail"_s);
}

// A move keeps the outline and answers it moved; a change of size drops it. The answer is a
// value: changing it changes nobody else's outline.
TEST(StyledObject, OutlineFollowsMovesAndIsAnsweredByValue)
{
    Fixture f;
    StyledObject& object = *f.object;
    const BezierPath first = object._outlinePath();
    EXPECT_EQ(first.bounds(), Rect(10, 20, 100, 50));
    EXPECT_EQ(object.cachedOutlinePathOrigin(), Point(10, 20));

    // A custom outline stands for what a subclass computes: a move must keep it.
    BezierPath custom = BezierPath::bezierPathWithOvalInRect(Rect(10, 20, 100, 50));
    object.setCachedOutlinePath(custom);
    const int contentChanges = f.object->contentDidChanges;
    object.setFrame(Rect(15, 10, 100, 50));
    EXPECT_EQ(f.object->contentDidChanges, contentChanges);  // a move is no content change
    BezierPath moved = object._outlinePath();
    EXPECT_EQ(moved.elementCount(), custom.elementCount());
    EXPECT_EQ(moved.bounds(), Rect(15, 10, 100, 50));
    EXPECT_EQ(object.cachedOutlinePathOrigin(), Point(15, 10));

    moved.transformUsingAffineTransform(AffineTransform::translation(1000, 1000));
    moved.setLineWidth(9);
    EXPECT_EQ(object._outlinePath().bounds(), Rect(15, 10, 100, 50));
    EXPECT_EQ(object._outlinePath().lineWidth(), custom.lineWidth());

    // A new size makes the outline afresh.
    object.setFrame(Rect(15, 10, 40, 40));
    EXPECT_EQ(f.object->contentDidChanges, contentChanges + 1);
    EXPECT_TRUE(object.cachedOutlinePath().isEmpty());
    const BezierPath resized = object._outlinePath();
    EXPECT_EQ(resized.bounds(), Rect(15, 10, 40, 40));
    EXPECT_EQ(resized.elementCount(), BezierPath::bezierPathWithRect(Rect(0, 0, 1, 1)).elementCount());
}

// The redraw rectangle covers the shadow, and is set only when it changes.
TEST(StyledObject, RedrawRectGrowsByTheShadow)
{
    Fixture f;
    StyledObject& object = *f.object;
    object.recalcRedrawRect();
    EXPECT_EQ(object.redrawRect(), Rect(10, 20, 100, 50));
    ChangeRecorder recorder;
    object.addObserver(&recorder, u"redrawRect"_s);
    object.recalcRedrawRect();
    EXPECT_EQ(recorder.count(u"redrawRect"_s), 0);

    object.setBoolValue(true, StyleShadowEnabled);  // offset (0, 10), blur 10
    EXPECT_EQ(object.redrawRect(), Rect(0, 20, 120, 70));
    object.setFloatValue(-30, StyleShadowXOffset);
    EXPECT_EQ(object.redrawRect(), Rect(-30, 20, 140, 70));
    object.setFrame(Rect(0, 0, 10, 10));
    EXPECT_EQ(object.redrawRect(), Rect(-40, 0, 50, 30));
    EXPECT_EQ(recorder.count(u"redrawRect"_s), 3);
    object.removeObserver(&recorder, u"redrawRect"_s);
}

// setStyle drops the overrides, setBaseStyle keeps them; an override equal to the new style's
// value stays until the object's own next write of its key.
TEST(StyledObject, SetStyleAgainstSetBaseStyle)
{
    Fixture f;
    StyledObject& object = *f.object;
    object.setIntValue(2, StyleFillType);
    object.setFloatValue(4, StyleStrokeWidth);

    auto other = makeStyle();
    other->setIntValue(2, StyleFillType);
    ChangeRecorder recorder;
    for (const QString& key : {u"style"_s, u"baseStyle"_s, StyleStrokeWidth})
        object.addObserver(&recorder, key);

    object.setBaseStyle(other);
    EXPECT_EQ(object.style(), other);
    EXPECT_EQ(object.styleOverrides(), (QVariantMap{{StyleFillType, 2}, {StyleStrokeWidth, 4.0f}}));
    EXPECT_EQ(recorder.count(u"style"_s), 1);
    EXPECT_EQ(recorder.count(u"baseStyle"_s), 1);
    EXPECT_EQ(recorder.count(StyleStrokeWidth), 1);

    // The kept override equal to the new style's value stays through a style edit of its key:
    // it is the object's own value.
    other->setIntValue(2, StyleFillType);
    EXPECT_TRUE(object.isKeyOverridden(StyleFillType));
    EXPECT_TRUE(object.isKeyOverridden(StyleStrokeWidth));

    // The old style is no longer followed.
    f.style->setFloatValue(7, StyleStrokeWidth);
    EXPECT_EQ(object.floatValueForKey(StyleStrokeWidth), 4.0f);

    recorder.clear();
    object.setStyle(f.style);
    EXPECT_EQ(object.style(), f.style);
    EXPECT_TRUE(object.styleOverrides().isEmpty());
    EXPECT_FALSE(object.styleOverridden());
    EXPECT_EQ(object.floatValueForKey(StyleStrokeWidth), 7.0f);
    EXPECT_EQ(recorder.count(u"style"_s), 1);
    EXPECT_EQ(recorder.count(u"baseStyle"_s), 1);
    for (const QString& key : {u"style"_s, u"baseStyle"_s, StyleStrokeWidth})
        object.removeObserver(&recorder, key);
}

// A style edit against no override, an equal one and a different one.
TEST(StyledObject, StyleEditsAgainstOverrides)
{
    struct Case
    {
        const char* name;
        std::optional<float> override;
        float edit;
        float expected;
        bool overriddenAfter;
        int keyNotices;
        int contentChanges;
    };
    const Case cases[] = {
        {"no override: the object follows", std::nullopt, 3, 3, false, 1, 1},
        {"an override of another value: nothing changes", 5.0f, 3, 5, true, 0, 0},
        {"an edit to the override's value keeps it: the object's own", 5.0f, 5, 5, true, 0, 0},
    };
    for (const Case& c : cases) {
        Fixture f;
        if (c.override)
            f.object->setFloatValue(*c.override, StyleStrokeWidth);
        ChangeRecorder recorder;
        f.object->addObserver(&recorder, StyleStrokeWidth, KeyValueObservingOption::New);
        const int before = f.object->contentDidChanges;
        f.style->setFloatValue(c.edit, StyleStrokeWidth);
        EXPECT_EQ(f.object->floatValueForKey(StyleStrokeWidth), c.expected) << c.name;
        EXPECT_EQ(f.object->isKeyOverridden(StyleStrokeWidth), c.overriddenAfter) << c.name;
        EXPECT_EQ(f.object->styleOverridden(), c.overriddenAfter) << c.name;
        EXPECT_EQ(recorder.count(StyleStrokeWidth), c.keyNotices) << c.name;
        if (c.keyNotices) {
            EXPECT_EQ(recorder.notices.back().change.newValue.toFloat(), c.edit) << c.name;
        }
        EXPECT_EQ(f.object->contentDidChanges - before, c.contentChanges) << c.name;
        f.object->removeObserver(&recorder, StyleStrokeWidth);
    }
}

// In a comic that does not notify all changes the object does not follow its style's edits
// and announces no content changes of its own.
TEST(StyledObject, NoReactionInAComicThatDoesNotNotify)
{
    QuietComic comic;
    auto style = makeStyle();
    auto object = makeModelObject<CountingStyledObject>(&comic, Rect(0, 0, 10, 10), style);
    EXPECT_EQ(DelayedPerform::pendingRequestCount(object.get()), 0);  // no redraw rectangle work
    ChangeRecorder recorder;
    object->addObserver(&recorder, StyleStrokeWidth);
    object->addObserver(&recorder, u"thumbnail"_s, KeyValueObservingOption::Prior);
    style->setFloatValue(3, StyleStrokeWidth);
    EXPECT_EQ(object->contentDidChanges, 0);
    EXPECT_EQ(recorder.count(StyleStrokeWidth), 0);
    object->setFloatValue(8, StyleStrokeWidth);  // its own edits still count as content
    EXPECT_TRUE(recorder.notices.size() >= 1u);
    for (const auto& notice : recorder.notices)
        EXPECT_FALSE(notice.change.isPrior);      // but no will-change of the thumbnail
    object->removeObserver(&recorder, StyleStrokeWidth);
    object->removeObserver(&recorder, u"thumbnail"_s);
}

// A notifying comic's object works its redraw rectangle out shortly after it is made.
TEST(StyledObject, RedrawRectIsWorkedOutAfterCreation)
{
    Comic comic;
    auto style = makeStyle();
    style->setBoolValue(true, StyleShadowEnabled);
    auto object = makeModelObject<StyledObject>(&comic, Rect(0, 0, 10, 10), style);
    EXPECT_EQ(object->redrawRect(), Rect());
    EXPECT_EQ(object->comic(), &comic);
    EXPECT_EQ(object->scriptingContainer(), &comic);
    EXPECT_EQ(DelayedPerform::pendingRequestCount(object.get()), 1);
    QElapsedTimer clock;
    clock.start();
    while (object->redrawRect() == Rect() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(object->redrawRect(), Rect(-10, 0, 30, 30));
}

TEST(StyledObject, CleanRunsOnceAndAtTheLastRelease)
{
    Fixture f;
    const std::shared_ptr<int> teardowns = f.object->teardowns;
    f.object->setIntValue(2, StyleFillType);  // a delayed did-change is pending
    EXPECT_GT(DelayedPerform::pendingRequestCount(f.object.get()), 0);
    f.object->clean();
    f.object->clean();
    EXPECT_EQ(*teardowns, 1);
    EXPECT_EQ(f.object->comic(), nullptr);
    EXPECT_EQ(DelayedPerform::pendingRequestCount(f.object.get()), 0);
    f.style->setFloatValue(9, StyleStrokeWidth);  // no longer followed
    EXPECT_EQ(f.object->contentDidChanges, 1);
    f.object.reset();
    EXPECT_EQ(*teardowns, 1);

    // Never cleaned: the last release does it, while the object is whole.
    auto object = makeModelObject<CountingStyledObject>(&f.comic, Rect(0, 0, 1, 1), f.style);
    const std::shared_ptr<int> lastRelease = object->teardowns;
    std::shared_ptr<StyledObject> other = object;
    object.reset();
    EXPECT_EQ(*lastRelease, 0);
    other.reset();
    EXPECT_EQ(*lastRelease, 1);
    f.style->setFloatValue(3, StyleStrokeWidth);  // nothing calls a destroyed object
}

// addPropertyObserver registers the observable properties, every style key and the style's
// notification; removePropertyObserver takes all of it back.
TEST(StyledObject, PropertyObservers)
{
    Fixture f;
    StyledObject& object = *f.object;
    StyleRecorder observer;
    object.addPropertyObserver(&observer, KeyValueObservingOption::New | KeyValueObservingOption::Old, nullptr);
    EXPECT_EQ(object.observerCount(u"frame"_s), 1);
    EXPECT_EQ(object.observerCount(u"redrawRect"_s), 0);
    EXPECT_EQ(object.observerCount(StyleFillColor), 1);

    object.setFrame(Rect(0, 0, 1, 1));
    object.setIntValue(2, StyleFillType);
    f.style->setFloatValue(3, StyleStrokeWidth);
    EXPECT_EQ(observer.count(u"frame"_s), 1);
    EXPECT_EQ(observer.count(StyleFillType), 1);
    EXPECT_EQ(observer.count(StyleStrokeWidth), 1);
    EXPECT_EQ(observer.styleKeys, QStringList{StyleStrokeWidth});

    object.removePropertyObserver(&observer);
    observer.clear();
    observer.styleKeys.clear();
    object.setFrame(Rect(0, 0, 2, 2));
    f.style->setFloatValue(4, StyleStrokeWidth);
    EXPECT_TRUE(observer.notices.empty());
    EXPECT_TRUE(observer.styleKeys.isEmpty());
    EXPECT_EQ(object.observerCount(StyleFillColor), 0);

    // An observer without the style receiver is told so; its key observations still work.
    ChangeRecorder plain;
    LogCapture log;
    object.addPropertyObserver(&plain, KeyValueObservingOption::New, nullptr);
    EXPECT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().value(0).startsWith(u"warning: "_s));
    EXPECT_TRUE(log.lines().value(0).endsWith(u" does not implement -stylePropertyChanged:"_s));
    object.setIntValue(3, StyleFillType);
    EXPECT_EQ(plain.count(StyleFillType), 1);
    object.removePropertyObserver(&plain);
}

// Writing, reading back: frame, style and overrides; overrides without a fragment are dropped;
// what is absent reads as nothing.
TEST(StyledObject, CodingRoundTripAndAbsentKeys)
{
    Fixture f;
    f.object->setIntValue(2, StyleFillType);
    f.object->setValueForKey(QVariant::fromValue(Color::redColor()), StyleFillColor);

    KeyListingCoder listing;
    f.object->encodeWithCoder(listing);
    EXPECT_EQ(listing.keys, (QStringList{u"_frame"_s, u"_style"_s, u"_styleOverrides"_s}));

    const std::shared_ptr<StyledObject> copy = f.object->copy();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->frame(), f.object->frame());
    EXPECT_EQ(copy->redrawRect(), f.object->frame());
    EXPECT_EQ(copy->cachedImageScale(), 1.0f);
    EXPECT_EQ(copy->comic(), nullptr);
    ASSERT_TRUE(copy->style());
    EXPECT_NE(copy->style(), f.style);
    EXPECT_EQ(copy->style()->uuid(), f.style->uuid());
    EXPECT_EQ(copy->intValueForKey(StyleFillType), 2);
    EXPECT_TRUE(isEqualToValueOfObject(copy->valueForKey(StyleFillColor), QVariant::fromValue(Color::redColor())));
    EXPECT_TRUE(copy->styleOverridden());
    // The copy follows its own style.
    copy->style()->setFloatValue(6, StyleStrokeWidth);
    EXPECT_EQ(copy->floatValueForKey(StyleStrokeWidth), 6.0f);
    EXPECT_EQ(f.object->floatValueForKey(StyleStrokeWidth), 1.0f);

    // Overrides without a fragment are dropped and the flag follows what remains.
    for (const bool withGoodOne : {true, false}) {
        const auto read = readPartialArchive<StyledObject>(u"StyledObject"_s, [&](Coder& coder) {
            coder.encodeRect(Rect(1, 2, 3, 4), u"_frame"_s);
            QVariantMap overrides{{u"letters"_s, 1}, {u"_frame"_s, 2}};
            if (withGoodOne)
                overrides.insert(StyleFillType, 3);
            coder.encodeValue(overrides, u"_styleOverrides"_s);
        });
        ASSERT_TRUE(read);
        EXPECT_EQ(read->styleOverrides().keys(), withGoodOne ? QStringList{StyleFillType} : QStringList());
        EXPECT_EQ(read->styleOverridden(), withGoodOne);
        EXPECT_EQ(read->style(), nullptr);
        EXPECT_EQ(read->redrawRect(), Rect(1, 2, 3, 4));
    }

    const auto empty = readPartialArchive<StyledObject>(u"StyledObject"_s, [](Coder&) {});
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->frame(), Rect());
    EXPECT_TRUE(empty->styleOverrides().isEmpty());
    EXPECT_EQ(empty->valueForKey(StyleFillType), QVariant());
}

// A user edit of something the object observes reaches the hook; an edit made by undo does not.
TEST(StyledObject, ObservedUserEditsReachTheHook)
{
    class Hooked : public StyledObject
    {
    public:
        void _performLogicAfterUserChangeFromValue(const QVariant& oldValue, const QString& key) override
        {
            edits << key;
            olds << oldValue;
        }
        QStringList edits;
        QVariantList olds;
    };
    Hooked watcher;
    StyledObject watched;
    watched.setFrame(Rect(0, 0, 1, 1));
    watched.addObserver(&watcher, u"frame"_s, KeyValueObservingOption::Old);
    watched.setFrame(Rect(0, 0, 2, 2));
    EXPECT_EQ(watcher.edits, QStringList{u"frame"_s});
    EXPECT_EQ(watcher.olds.value(0).value<Rect>(), Rect(0, 0, 1, 1));

    // Edits made by undo or redo are not the user's.
    class Document : public DocumentServices
    {
    public:
        UndoManager* undoManager() override { return &undo; }
        UndoManager undo;
    };
    Document document;
    Comic comic;
    comic.setDocument(&document);
    watcher.setComic(&comic);
    document.undo.registerUndo(&watched, [&] { watched.setFrame(Rect(0, 0, 3, 3)); });
    document.undo.undo();
    EXPECT_EQ(watched.frame(), Rect(0, 0, 3, 3));
    EXPECT_EQ(watcher.edits.size(), 1);
    watched.setFrame(Rect(0, 0, 4, 4));
    EXPECT_EQ(watcher.edits.size(), 2);
    watcher.setComic(nullptr);
    watched.removeObserver(&watcher, u"frame"_s);
}
