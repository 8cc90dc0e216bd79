// The forms of the style column: every key of a fragment has a control bound to it, and an edit
// in each form changes how the selected elements are drawn (and undoing it draws them as before).
#include "StyleInspectorSupport.h"

#include "Palettes/DWColorWell.h"
#include "Palettes/PaletteForms.h"
#include "Palettes/StylePaletteForms.h"
#include "Palettes/TextFieldWithUnits.h"
#include "Kit/DWResourceWell.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Types a length (in points) into a field in the user's unit and leaves it, as a user does.
void typeLength(TextFieldWithUnits* field, float points)
{
    // With the old text selected, the typed number replaces it instead of being added to it. The
    // number is typed without a unit, which the field reads as the user's own: 9 points are typed
    // as 0.125 when that is inches. Return then commits the entry.
    field->selectAll();
    QTest::keyClicks(field, QString::number(UnitsFormatter::convertFromPoints(points).toDouble()));
    QTest::keyClick(field, Qt::Key_Return);
}

}

TEST(StylePaletteForms, EveryKeyOfEveryFragmentHasAControl)
{
    // The check runs both ways: each key of a fragment needs a control in its form, and a form
    // must not be bound to keys from elsewhere, apart from the few names listed. A key added to a
    // fragment therefore fails here until its form has a control for it.
    StyleColumnFixture f;
    for (const StyleManager::TabGroup& group : StyleManager::tabGroups()) {
        for (const QString& fragment : group.fragments) {
            SCOPED_TRACE(fragment.toStdString());
            StylePaletteController& palette = f.palette(fragment);
            QSet<QString> keys = boundKeys(palette.paletteView());
            // The header's box stands for the enabled key where it is shown.
            if (!palette.enabledCheckbox()->isHidden())
                keys.insert(fragment + u"_enabled"_s);
            const QStringList wanted = Stylesheet::keysInFragment(fragment);
            // An empty list would let the loop below pass without checking anything.
            ASSERT_FALSE(wanted.isEmpty());
            for (const QString& key : wanted)
                EXPECT_TRUE(keys.contains(key)) << key.toStdString() << " has no control";
            // Nothing bound to keys of other fragments (the second outline is the shape's own).
            for (const QString& key : std::as_const(keys))
                EXPECT_TRUE(wanted.contains(key) || key.endsWith(u"_valid"_s) || key == u"secondaryShapeID"_s
                            || key == u"shapeType"_s || key == u"secondaryShapeType"_s || key == u"hasSecondaryShape"_s)
                    << key.toStdString();
        }
    }
    // The tail's palette, which no tab shows, binds its one key too.
    StylePaletteController balloon(StylePaletteController::paletteNameOfType(StyleFragmentBalloon),
                                   StyleFragmentBalloon, f.column.get());
    // This palette is made by hand instead of by the column, so the test has to load it before its
    // view can be searched.
    balloon.load();
    EXPECT_TRUE(boundKeys(balloon.paletteView()).contains(StyleBalloonTailID));
    // Eleven fragments have a palette on a tab, and the tail's form is the twelfth. A form that is
    // added or removed changes this number.
    EXPECT_EQ(stylePaletteFormNames().size(), 12);
}

TEST(StylePaletteForms, HeaderStripFollowsTheFragmentsEnabledKeyAndOverrides)
{
    // Follows one override through the header. Switching the shadow on makes the panel differ from
    // its style, so update and revert become available. Switching it off brings the panel back to
    // the style's value, and update is disabled again because no override is left.
    StyleColumnFixture f;
    auto panel = f.addStyled<Panel>(u"panel"_s);
    f.selectElements({panel.get()});
    StylePaletteController& shadow = f.palette(StyleFragmentShadow);
    EXPECT_FALSE(shadow.enabledCheckbox()->isChecked());
    EXPECT_FALSE(shadow.updateButton()->isEnabled());
    shadow.enabledCheckbox()->click();
    f.settle();
    EXPECT_TRUE(panel->boolValueForKey(StyleShadowEnabled));
    // The box and the title button show the same state, whichever of the two was clicked.
    EXPECT_TRUE(shadow.labelButton()->isChecked());
    EXPECT_TRUE(shadow.updateButton()->isEnabled());
    EXPECT_TRUE(shadow.revertButton()->isEnabled());
    // The title switches it off again.
    shadow.labelButton()->click();
    f.settle();
    EXPECT_FALSE(panel->boolValueForKey(StyleShadowEnabled));
    EXPECT_FALSE(shadow.updateButton()->isEnabled());
}

TEST(StylePaletteForms, AnEditInEachFormChangesTheDrawingAndUndoesToIt)
{
    // A case makes one element, brings it into the state the edit needs and then changes one
    // control. Each edit goes through the control itself, so the binding is tested together with
    // the drawing.
    struct Case
    {
        const char* name;
        QString fragment;
        std::function<std::shared_ptr<Element>(StyleColumnFixture&)> make;
        std::function<void(StyleColumnFixture&)> prepare;  // before the first drawing
        std::function<void(StyleColumnFixture&)> edit;
    };
    const auto panel = [](StyleColumnFixture& f) -> std::shared_ptr<Element> {
        return f.addStyled<Panel>(u"panel"_s, Rect(40, 20, 120, 80));
    };
    const auto caption = [](StyleColumnFixture& f) -> std::shared_ptr<Element> {
        // The caption needs some text, because changes of font colour and alignment show only on
        // letters.
        return f.addStyled<Caption>(u"caption"_s, Rect(20, 20, 220, 60), u"Hello there, reader"_s);
    };
    // For fragments that draw nothing while they are off. The click belongs to the preparation, so
    // the first picture already has the effect and the difference comes from the edit alone. The
    // name is captured by value because the returned function outlives the call.
    const auto enable = [](const QString& fragment) {
        return [fragment](StyleColumnFixture& f) { f.palette(fragment).enabledCheckbox()->click(); };
    };
    const auto nothing = [](StyleColumnFixture&) {};
    const std::vector<Case> cases = {
        {"fill colour", StyleFragmentFill, panel, nothing,
         [](StyleColumnFixture& f) {
             f.control<DWColorWell>(StyleFragmentFill, StyleFillColor)->setColor(Color::colorWithCalibratedRed(1, 0, 0, 1));
         }},
        {"stroke width", StyleFragmentStroke, panel, nothing,
         [](StyleColumnFixture& f) { typeLength(f.control<TextFieldWithUnits>(StyleFragmentStroke, StyleStrokeWidth), 9); }},
        {"outline", StyleFragmentShape, panel, nothing,
         [](StyleColumnFixture& f) {
             f.control<DWResourceWell>(StyleFragmentShape, StyleShapeID)->setResourceID(u"smartShape1"_s);  // the oval
         }},
        {"font colour", StyleFragmentFont, caption, nothing,
         [](StyleColumnFixture& f) {
             f.control<DWColorWell>(StyleFragmentFont, StyleFontColor)->setColor(Color::colorWithCalibratedRed(1, 0, 0, 1));
         }},
        {"alignment", StyleFragmentText, caption, nothing,
         [](StyleColumnFixture& f) {
             auto* box = f.control<QComboBox>(StyleFragmentText, StyleTextHorizontalJustification);
             box->setCurrentIndex(3);
             // Setting the index from code does not send activated, which Qt keeps for a choice
             // made by the user, so the test sends it.
             emit box->activated(3);
         }},
        {"shadow opacity", StyleFragmentShadow, panel, enable(StyleFragmentShadow),
         [](StyleColumnFixture& f) { f.control<QSlider>(StyleFragmentShadow, StyleShadowOpacity)->setValue(15); }},
        {"3-D colour", StyleFragmentThreeD, panel, enable(StyleFragmentThreeD),
         [](StyleColumnFixture& f) {
             f.control<DWColorWell>(StyleFragmentThreeD, StyleThreeDColor)->setColor(Color::colorWithCalibratedRed(0, 0.8f, 0, 1));
         }},
        {"reflection opacity", StyleFragmentReflection, panel, enable(StyleFragmentReflection),
         [](StyleColumnFixture& f) { f.control<QSlider>(StyleFragmentReflection, StyleReflectionOpacity)->setValue(100); }},
        {"blending opacity", StyleFragmentComposite, panel, nothing,
         [](StyleColumnFixture& f) { f.control<QSlider>(StyleFragmentComposite, StyleCompositeOpacity)->setValue(30); }},
        {"picture inverted", StyleFragmentImage, [](StyleColumnFixture& f) -> std::shared_ptr<Element> {
             return f.addPicture(u"photo"_s, Rect(40, 20, 120, 80));
         },
         nothing, [](StyleColumnFixture& f) { f.control<QCheckBox>(StyleFragmentImage, StyleImageInvert)->click(); }},
        {"lettering spacing", StyleFragmentLettering, [](StyleColumnFixture& f) -> std::shared_ptr<Element> {
             return f.addStyled<Lettering>(u"lettering"_s, Rect(20, 40, 200, 60), u"KAPOW"_s);
         },
         nothing,
         [](StyleColumnFixture& f) {
             typeLength(f.control<TextFieldWithUnits>(StyleFragmentLettering, StyleLetteringSpacing), 14);
         }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Each case has its own column and document, so neither overrides nor undo steps pass from
        // one case to the next.
        StyleColumnFixture f;
        const std::shared_ptr<Element> element = test.make(f);
        f.selectElements({element.get()});
        // Stops a case whose palette does not apply to its element, since the edit would then test
        // a form the user never gets to see.
        ASSERT_TRUE(f.palette(test.fragment).shouldShowPaletteForObjects({element.get()}));
        test.prepare(f);
        f.settle();
        // Drops the steps made by creating and preparing the element. What is counted afterwards
        // is the edit, which must be a single step even when a length was typed key by key.
        f.undo().removeAllActions();
        const QImage before = f.render();
        test.edit(f);
        f.settle();
        const QImage after = f.render();
        // The two limits lie well apart: an edit must change more than 40 pixels, while after the
        // undo at most 4 may differ from the first picture. Small differences in drawing do not
        // fail the test, but a missing effect or an incomplete undo does.
        EXPECT_GT(pixelsThatDiffer(before, after), 40);
        ASSERT_EQ(f.undo().undoCount(), 1);
        f.undo().undo();
        EXPECT_LE(pixelsThatDiffer(before, f.render()), 4);
    }
}
