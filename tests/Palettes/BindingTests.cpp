// The binding layer palettes stand on: what a control shows for the selection (one value,
// several, none, a key the selection lacks), writing back to every object as one undo step,
// transformers both ways, no echo, and bindings that go when either side goes.
#include "Palettes/Binding.h"
#include "Palettes/SelectionSource.h"

#include "BindingTestSupport.h"
#include "Model/ComicTestSupport.h"
#include "Kit/View+DWFullscreen.h"
#include "Platform/Runtime/ValueTransformer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

BindingOptions transformedBy(const QString& name)
{
    BindingOptions options;
    options.valueTransformerName = name;
    return options;
}

// The control's number is the object's times the scale: with 10, a slider position of 500 stands
// for a width of 50, which gives a whole-number slider finer steps.
BindingOptions scaledBy(double scale)
{
    BindingOptions options;
    options.scale = scale;
    return options;
}

// Holds the write back until the control reports that the edit is over, so values passed through
// on the way never reach the objects.
BindingOptions onCommit()
{
    BindingOptions options;
    options.continuous = false;
    return options;
}

// Member order matters here. The items and the source hold a plain pointer to the undo manager, so
// it is declared first and destroyed last. The items go before the source, which therefore has to
// cope with selected objects dying under it.
struct SourceFixture : ::testing::Test
{
    SourceFixture() { source.setUndoManager(&undo); }

    // The fixture keeps its own reference, because the source and the undo manager are handed
    // plain pointers. An object therefore lives to the end of the test unless it is taken out of
    // the list as well.
    std::shared_ptr<BoundItem> item(double width = 10)
    {
        items.push_back(std::make_shared<BoundItem>(&undo, width));
        return items.back();
    }
    // Replaces the whole selection; an empty list selects nothing. The notices are delivered
    // before returning, so a test can check bound controls straight away.
    void select(std::initializer_list<std::shared_ptr<BoundItem>> chosen)
    {
        std::vector<Object*> objects;
        for (const auto& object : chosen)
            objects.push_back(object.get());
        source.setObjects(objects);
        deliverNotices();
    }

    UndoManager undo;
    SelectionSource source;
    std::vector<std::shared_ptr<BoundItem>> items;
};

using SelectionSourceTests = SourceFixture;

// Asks the source directly, with no control bound, so the answers come from the selection as it
// stands and no notices need delivering.
TEST_F(SelectionSourceTests, StatesOfAKeyAcrossTheSelection)
{
    auto a = item(10), b = item(10), c = item(20);
    struct Case
    {
        const char* name;
        std::vector<BoundItem*> selection;
        QString key;
        BindingState state;
        QVariant value;
    };
    // Widths 10 and 10 give one value, 10 and 20 give several. An unset tag still counts as a
    // value, an invalid variant, because the objects do have that key; no object has fill_color,
    // so that key does not apply.
    const std::vector<Case> cases = {
        {"nothing selected", {}, u"width"_s, BindingState::NoSelection, {}},
        {"one object", {a.get()}, u"width"_s, BindingState::Value, 10.0},
        {"equal values", {a.get(), b.get()}, u"width"_s, BindingState::Value, 10.0},
        {"different values", {a.get(), c.get()}, u"width"_s, BindingState::MultipleValues, {}},
        {"a key nobody has", {a.get(), b.get()}, u"fill_color"_s, BindingState::NotApplicable, {}},
        {"nil everywhere", {a.get(), b.get()}, u"tag"_s, BindingState::Value, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        source.setObjects(std::vector<Object*>(test.selection.begin(), test.selection.end()));
        const BoundValue bound = source.valueForKey(test.key);
        EXPECT_EQ(bound.state, test.state);
        // The value is compared only in the Value state; for the other states the test makes no
        // promise about what it holds.
        if (test.state == BindingState::Value) {
            EXPECT_EQ(bound.value, test.value);
        }
    }
}

// One tag holds the int 2 and the other the float 2.0. They must count as equal, or a control
// would look mixed over two objects that show the same number.
TEST_F(SelectionSourceTests, NumbersCompareByValueNotByType)
{
    auto a = item(), b = item();
    a->setTag(QVariant(2));
    b->setTag(QVariant(2.0f));
    select({a, b});
    EXPECT_EQ(source.valueForKey(u"tag"_s).state, BindingState::Value);
}

// Each setter registers its own inverse, so this write produces three of them. The source has to
// group them, so that a single undo brings back 10, 20 and 30.
TEST_F(SelectionSourceTests, AWriteReachesEveryObjectAsOneUndoStep)
{
    auto a = item(10), b = item(20), c = item(30);
    select({a, b, c});
    source.setValueForKey(42.0, u"width"_s);
    EXPECT_EQ(a->width(), 42);
    EXPECT_EQ(c->width(), 42);
    // The constructor stores the width without registering anything, so the count starts at zero
    // and the one step is the write itself.
    ASSERT_EQ(undo.undoCount(), 1);
    undo.undo();
    EXPECT_EQ(a->width(), 10);
    EXPECT_EQ(b->width(), 20);
    EXPECT_EQ(c->width(), 30);
}

// The write counter goes up on every setWidth call, even for an equal value. A count of zero
// therefore proves that the setter was not called at all, not merely that the width stayed 42.
TEST_F(SelectionSourceTests, ObjectsThatAlreadyHoldTheValueAreNotWritten)
{
    auto a = item(42), b = item(20);
    select({a, b});
    source.setValueForKey(42.0, u"width"_s);
    EXPECT_EQ(a->writes, 0);
    EXPECT_EQ(b->writes, 1);
}

TEST_F(SelectionSourceTests, NoticesAreCoalescedPerTurnAndFollowDestroyedObjects)
{
    auto a = item(), b = item();
    select({a, b});
    // No control is bound in this test, so the key is retained by hand before the changes are
    // made.
    source.retainKey(u"width"_s);
    QSignalSpy spy(&source, &SelectionSource::keysChanged);
    // Three changes on two objects end up in one notice carrying a set with the single key.
    // Nothing may be sent before the event loop runs.
    a->setWidth(1);
    b->setWidth(2);
    a->setWidth(3);
    EXPECT_EQ(spy.count(), 0);
    deliverNotices();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<QSet<QString>>(), QSet<QString>{u"width"_s});

    // This drops only the test's reference. The object dies with the next line, which removes the
    // fixture's reference; that works because b was the last item made.
    b.reset();
    items.pop_back();
    deliverNotices();
    EXPECT_EQ(source.objects().size(), 1u);
    // Only the first object is left, and its last width was 3, so the key has a single value
    // again.
    EXPECT_EQ(source.valueForKey(u"width"_s).value, 3.0);
}

// ---- Bindings on controls ----

struct BindingFixture : SourceFixture
{
};

TEST_F(BindingFixture, ControlsShowValuesAndPlaceholdersOfTheSelection)
{
    auto a = item(10), b = item(20);
    a->setLocked(true);
    QDoubleSpinBox spin;
    QCheckBox box;
    QLineEdit field;
    BindingOptions multiple;
    multiple.multipleValuesPlaceholder = u"Mixed"_s;
    // The controls are bound while nothing is selected, so what they show later comes from
    // following the source and not from the moment of binding.
    Binding::bind(&spin, u"value"_s, &source, u"width"_s);
    Binding::bind(&box, u"value"_s, &source, u"locked"_s);
    Binding::bind(&field, u"value"_s, &source, u"title"_s, multiple);

    select({a});
    EXPECT_DOUBLE_EQ(spin.value(), 10);
    EXPECT_EQ(box.checkState(), Qt::Checked);
    EXPECT_TRUE(spin.isEnabled());

    a->setTitle(u"one"_s);
    b->setTitle(u"two"_s);
    // One object is locked and the other is not, and the titles differ, so the check box turns
    // partly checked and the field is emptied to let its placeholder show.
    select({a, b});
    EXPECT_EQ(box.checkState(), Qt::PartiallyChecked);  // the mixed look
    EXPECT_TRUE(field.text().isEmpty());
    EXPECT_EQ(field.placeholderText(), u"Mixed"_s);
    EXPECT_TRUE(spin.isEnabled());  // mixed values stay editable

    // Having nothing selected differs from having mixed values: there is no object to write to, so
    // the controls are disabled.
    select({});
    EXPECT_FALSE(spin.isEnabled());
    EXPECT_FALSE(box.isEnabled());
}

// A spin box has no look of its own for mixed values, so its number changes while the selection is
// shown. That change must not be taken for an edit, which would overwrite both widths.
TEST_F(BindingFixture, TheMixedMarkerIsNeverWrittenAsAValue)
{
    auto a = item(10), b = item(20);
    QDoubleSpinBox spin;
    Binding::bind(&spin, u"value"_s, &source, u"width"_s);
    select({a, b});
    // Showing the mixed state moved the box to its minimum: nothing may be written for that.
    EXPECT_EQ(a->writes + b->writes, 0);
    EXPECT_EQ(a->width(), 10);
    EXPECT_EQ(b->width(), 20);
    EXPECT_EQ(undo.undoCount(), 0);
}

TEST_F(BindingFixture, AnEditWritesEveryObjectOnceAndNeverEchoes)
{
    auto a = item(10), b = item(20);
    QCheckBox box;
    Binding::bind(&box, u"value"_s, &source, u"locked"_s);
    a->setLocked(true);
    select({a, b});
    ASSERT_EQ(box.checkState(), Qt::PartiallyChecked);
    // Locking the first object registered an undo action. It is dropped here so that the count
    // below covers the click alone.
    undo.removeAllActions();

    // Qt moves a three-state box from partly checked to checked, so one click on a mixed selection
    // turns the value on for both objects.
    box.click();
    EXPECT_TRUE(a->locked());
    EXPECT_TRUE(b->locked());
    deliverNotices();
    EXPECT_EQ(box.checkState(), Qt::Checked);
    // Once the values agree the third state is switched off again; otherwise later clicks could
    // stop at partly checked, which is no value to write.
    EXPECT_FALSE(box.isTristate());
    EXPECT_EQ(undo.undoCount(), 1);

    // A change made elsewhere shows without writing back.
    const int writesBefore = a->writes;
    a->setLocked(false);
    b->setLocked(false);
    deliverNotices();
    EXPECT_EQ(box.checkState(), Qt::Unchecked);
    EXPECT_EQ(a->writes, writesBefore);
}

// The objects hold the data of an item, not its row. The values are matched as numbers, so the int
// 2 finds the item whose data is 2.0.
TEST_F(BindingFixture, ComboBoxesChooseByItemData)
{
    auto a = item(), b = item();
    a->setKind(2);
    b->setKind(2);
    QComboBox combo;
    combo.addItem(u"Zero"_s, 0);
    combo.addItem(u"One"_s, 1);
    combo.addItem(u"Two"_s, 2.0);  // a double item for an int value still matches
    Binding::bind(&combo, u"value"_s, &source, u"kind"_s);
    select({a, b});
    EXPECT_EQ(combo.currentIndex(), 2);

    b->setKind(1);
    deliverNotices();
    // The kinds are now 2 and 1, so no item can stand for both and the box shows none.
    EXPECT_EQ(combo.currentIndex(), -1);

    combo.setCurrentIndex(0);  // as the pop-up does before it says so
    // Setting the index from code does not emit activated in Qt, so the signal is sent by hand to
    // play the user's choice.
    emit combo.activated(0);
    EXPECT_EQ(a->kind(), 0);
    EXPECT_EQ(b->kind(), 0);
}

TEST_F(BindingFixture, TransformersShowOneWayAndWriteBackOnlyWhenReversible)
{
    auto a = item();
    a->setLocked(true);
    QCheckBox unlocked, hasTag;
    BindingOptions negate;
    negate.valueTransformerName = NegateBooleanTransformerName;
    BindingOptions isNotNil;
    isNotNil.valueTransformerName = IsNotNilTransformerName;
    Binding::bind(&unlocked, u"value"_s, &source, u"locked"_s, negate);
    Binding::bind(&hasTag, u"value"_s, &source, u"tag"_s, isNotNil);
    select({a});
    EXPECT_FALSE(unlocked.isChecked());
    EXPECT_FALSE(hasTag.isChecked());

    // The box shows the negation of locked, so it starts unchecked. The click makes it true, and
    // the reverse transformation writes false to the object.
    unlocked.click();
    EXPECT_FALSE(a->locked());  // reverse of the negation

    hasTag.click();
    EXPECT_FALSE(a->tag().isValid());  // IsNotNil cannot be reversed: nothing written

    a->setTag(u"x"_s);
    deliverNotices();
    EXPECT_TRUE(hasTag.isChecked());

    BindingOptions isNil;
    isNil.valueTransformerName = IsNilTransformerName;
    QCheckBox noTag;
    Binding::bind(&noTag, u"value"_s, &source, u"tag"_s, isNil);
    EXPECT_FALSE(noTag.isChecked());
}

// Keys with a number at the end add further conditions to the same aspect of a control. All the
// enabled conditions must hold for it to be usable, while one true hidden condition is enough to
// hide it.
TEST_F(BindingFixture, EnabledIsTheAndOfItsBindingsAndHiddenTheOr)
{
    auto a = item();
    QLineEdit field;
    Binding::bind(&field, u"value"_s, &source, u"title"_s);
    Binding::bind(&field, u"enabled"_s, &source, u"locked"_s, transformedBy(NegateBooleanTransformerName));
    Binding::bind(&field, u"enabled2"_s, &source, u"tag"_s, transformedBy(IsNotNilTransformerName));
    Binding::bind(&field, u"hidden"_s, &source, u"kind"_s);
    Binding::bind(&field, u"hidden2"_s, &source, u"locked"_s);
    // The object is unlocked, so the first enabled condition holds, but it has no tag and the
    // second fails. Its kind of 0 counts as false for hiding.
    select({a});
    EXPECT_FALSE(field.isEnabled());  // no tag
    a->setTag(1);
    deliverNotices();
    EXPECT_TRUE(field.isEnabled());
    EXPECT_FALSE(field.isHidden());
    // Locking works on both aspects at once: its negation disables the field, and the plain value
    // hides it.
    a->setLocked(true);
    deliverNotices();
    EXPECT_FALSE(field.isEnabled());
    EXPECT_TRUE(field.isHidden());
    a->setLocked(false);
    // The kind alone now hides the field, while unlocked and tagged keep it enabled, which shows
    // that the two aspects are worked out separately.
    a->setKind(1);
    deliverNotices();
    EXPECT_TRUE(field.isHidden());
    EXPECT_TRUE(field.isEnabled());
}

// The positions run from 310 to 500, which the scale of 10 turns into widths from 31 to 50. All
// twenty changes must fold into one step, and undoing it returns to the widths before the press,
// not to the last position but one.
TEST_F(BindingFixture, ASliderDragIsOneUndoStep)
{
    auto a = item(10), b = item(20);
    QSlider slider(Qt::Horizontal);
    slider.setRange(0, 1000);
    slider.resize(200, 20);
    Binding::bind(&slider, u"value"_s, &source, u"width"_s, scaledBy(10));
    select({a, b});
    undo.removeAllActions();

    // The pressed and released signals mark the start and end of the drag. They are emitted by
    // hand because setValue alone sends neither.
    emit slider.sliderPressed();
    for (int step = 1; step <= 20; ++step)
        slider.setValue(300 + step * 10);  // as the drag moves the knob
    emit slider.sliderReleased();
    EXPECT_DOUBLE_EQ(a->width(), 50);
    EXPECT_DOUBLE_EQ(b->width(), 50);
    ASSERT_EQ(undo.undoCount(), 1);
    undo.undo();
    EXPECT_DOUBLE_EQ(a->width(), 10);
    EXPECT_DOUBLE_EQ(b->width(), 20);
}

// There is no scale here, so position 40 is width 40. The intermediate 30 is never written, and
// the write counter shows that the release writes once.
TEST_F(BindingFixture, AnOnCommitSliderWritesOnceWhenReleased)
{
    auto a = item(10);
    QSlider slider(Qt::Horizontal);
    slider.setRange(0, 100);
    Binding::bind(&slider, u"value"_s, &source, u"width"_s, onCommit());
    select({a});
    emit slider.sliderPressed();
    slider.setValue(30);
    slider.setValue(40);
    EXPECT_DOUBLE_EQ(a->width(), 10);
    emit slider.sliderReleased();
    EXPECT_DOUBLE_EQ(a->width(), 40);
    EXPECT_EQ(a->writes, 1);
}

TEST_F(BindingFixture, BindingsGoWithEitherSide)
{
    auto a = item();
    select({a});
    {
        // The inner block destroys the field while the source lives on, so the observer count
        // before and after shows whether the source let go of the key.
        QLineEdit field;
        Binding::bind(&field, u"value"_s, &source, u"title"_s);
        EXPECT_EQ(a->observerCount(u"title"_s), 1);
    }
    // The control went: the source no longer watches for it.
    EXPECT_EQ(a->observerCount(u"title"_s), 0);

    QLineEdit field;
    {
        // Now the other way round: the source dies first and the field outlives it. The binding
        // must go with the source, or the field would keep writing to an object that no longer
        // exists.
        SelectionSource shortLived;
        shortLived.setObjects({a.get()});
        Binding::bind(&field, u"value"_s, &shortLived, u"title"_s);
        ASSERT_NE(Binding::bindingFor(&field, u"value"_s), nullptr);
    }
    EXPECT_EQ(Binding::bindingFor(&field, u"value"_s), nullptr);
    EXPECT_EQ(a->observerCount(u"title"_s), 0);
    field.setText(u"typed"_s);
    // In Qt setText clears the modified flag. It is set again so that the text passes for
    // something the user typed when editingFinished arrives.
    field.setModified(true);
    emit field.editingFinished();  // nothing to write to, nothing happens
    EXPECT_TRUE(a->title().isEmpty());
}

TEST_F(BindingFixture, UnbindTreeAndPushBound)
{
    auto a = item(10);
    QWidget form;
    auto* spin = new QDoubleSpinBox(&form);
    spin->setRange(0, 100);
    Binding::bind(spin, u"value"_s, &source, u"width"_s);
    select({a});

    // A control pushing its own value back: written only when it differs.
    {
        // With the signals blocked the binding cannot notice the new number, so the 33 reaches the
        // object only through the push that follows.
        QSignalBlocker quiet(spin);
        spin->setValue(33);
    }
    Binding::pushBound(spin, u"value"_s);
    EXPECT_DOUBLE_EQ(a->width(), 33);
    const int writes = a->writes;
    // The object already holds 33, so this second push must leave the write counter where it was.
    Binding::pushBound(spin, u"value"_s);
    EXPECT_EQ(a->writes, writes);

    // Only the form is passed, so the binding of the spin box is found by walking down to its
    // children. The 50 set afterwards must no longer reach the object.
    Binding::unbindTree(&form);
    EXPECT_EQ(Binding::bindingFor(spin, u"value"_s), nullptr);
    spin->setValue(50);
    EXPECT_DOUBLE_EQ(a->width(), 33);

    // The kit's teardown of a view tree takes palette bindings too.
    Binding::bind(spin, u"value"_s, &source, u"width"_s);
    Binding::bind(spin, u"enabled"_s, &source, u"locked"_s);
    removeSubviewBindings(&form);
    EXPECT_EQ(Binding::bindingFor(spin, u"value"_s), nullptr);
    EXPECT_EQ(Binding::bindingFor(spin, u"enabled"_s), nullptr);
}

TEST_F(BindingFixture, KitControlsThroughTheirUserProperty)
{
    auto a = item(), b = item();
    a->setTag(u"circle"_s);
    b->setTag(u"square"_s);
    TestWell well;
    // The well has no property called value; its resource property is the one marked USER, and the
    // binding reads and writes through that.
    Binding::bind(&well, u"value"_s, &source, u"tag"_s);
    select({a, b});
    EXPECT_TRUE(well.mixed());
    EXPECT_FALSE(well.resource().isValid());  // no value, never a marker
    EXPECT_EQ(a->tag(), u"circle"_s);

    well.userPicks(u"star"_s);
    EXPECT_EQ(a->tag(), u"star"_s);
    EXPECT_EQ(b->tag(), u"star"_s);
    // The pick reaches both objects at once, but the mixed look is checked only after the source's
    // notice has arrived.
    deliverNotices();
    EXPECT_FALSE(well.mixed());

    undo.removeAllActions();
    // The well emits its signals for the start and end of editing around three writes. They form
    // one step, so undo goes back to the star and not to the second value of the drag.
    well.userDrags({u"one"_s, u"two"_s, u"three"_s});
    EXPECT_EQ(b->tag(), u"three"_s);
    ASSERT_EQ(undo.undoCount(), 1);
    undo.undo();
    EXPECT_EQ(a->tag(), u"star"_s);
}

// ---- Style keys of real elements ----

struct StyledSelectionFixture : ::testing::Test, ComicFixture
{
    // The source shares the document's undo manager, so the tests can count its writes in the
    // document's own undo steps.
    StyledSelectionFixture() { source.setUndoManager(&document.undo); }
    // The sheet is made on the first call and kept, so all the elements of a test stand on the
    // same one.
    std::shared_ptr<Element> added(const Rect& frame)
    {
        if (!sheet)
            sheet = insertSheet(0);
        return addElement(sheet.get(), frame);
    }
    std::shared_ptr<Sheet> sheet;
    SelectionSource source;
};

// The second element overrides the stroke width with 9 while the first takes it from its style.
// Writing 2, which the style gives anyway, must leave no override on either, and undo must bring
// back both the override and its 9.
TEST_F(StyledSelectionFixture, WritingTheStylesValueRemovesTheOverride)
{
    auto first = added(Rect(10, 10, 50, 50));
    auto second = added(Rect(100, 10, 50, 50));
    second->setFloatValue(9, StyleStrokeWidth);
    // Setting up the override registered undo actions; they are dropped so that the count below
    // covers only the write under test.
    forgetUndo();
    source.setObjects({first.get(), second.get()});
    ASSERT_EQ(source.valueForKey(StyleStrokeWidth).state, BindingState::MultipleValues);

    source.setValueForKey(2.0f, StyleStrokeWidth);  // the style's own value
    settle();
    EXPECT_FALSE(second->isKeyOverridden(StyleStrokeWidth));
    EXPECT_FALSE(first->isKeyOverridden(StyleStrokeWidth));
    EXPECT_EQ(source.valueForKey(StyleStrokeWidth).state, BindingState::Value);
    ASSERT_EQ(document.undo.undoCount(), 1);
    document.undo.undo();
    EXPECT_TRUE(second->isKeyOverridden(StyleStrokeWidth));
    EXPECT_FLOAT_EQ(second->floatValueForKey(StyleStrokeWidth), 9);
}

TEST_F(StyledSelectionFixture, DerivedKeysFollowOverridesAndStyles)
{
    auto element = added(Rect(10, 10, 50, 50));
    source.setObjects({element.get()});
    QCheckBox overridden, hasFill;
    Binding::bind(&overridden, u"value"_s, &source, u"stroke"_s + kFragmentOverriddenSuffix);
    Binding::bind(&hasFill, u"value"_s, &source, u"fill_valid"_s);
    EXPECT_FALSE(overridden.isChecked());
    EXPECT_TRUE(hasFill.isChecked());

    // The bound key stands for the stroke as a whole, so overriding its width alone is enough to
    // check the box.
    element->setFloatValue(7, StyleStrokeWidth);
    deliverNotices();
    EXPECT_TRUE(overridden.isChecked());

    // This style only switches the stroke off and sets no fill, so giving it to the element must
    // change the derived fill key although the element itself never had a fill written.
    auto bare = std::make_shared<StyleDef>();
    bare->setName(u"Bare"_s);
    bare->setBoolValue(false, StyleStrokeEnabled);
    comic->stylesheet()->addStyle(bare, u"Element"_s);
    element->setStyle(bare);
    deliverNotices();
    EXPECT_FALSE(hasFill.isChecked());
}

}
