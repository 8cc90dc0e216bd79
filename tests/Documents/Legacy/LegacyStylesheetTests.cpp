// The stylesheet of the older document dialect: element names, the six translators as tables,
// gradients, named styles, overrides on items, and the damaged settings that change nothing.
#include "Documents/Legacy/Stylesheet+XML.h"
#include "LegacyTestSupport.h"

#include "Model/Comic.h"
#include "Model/StyledObject.h"
#include "Styles/DWGradient.h"
#include "Styles/ResourcesManager.h"
#include "Styles/StyleClassRegistry.h"
#include "Styles/StyleDef.h"

#include "Platform/Core/Log.h"
#include "Platform/Drawing/Color.h"

#include <QFontInfo>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

using Translator = void (*)(StyleAccess&, const tinyxml2::XMLElement*, const QString&);

// The element classes the dialect's types stand for, as stand-ins with the fragments their
// styles hold, for as long as the real classes are not registered.
class LegacyStylesheetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        (void)ResourcesManager::sharedResourcesManager();
        const QStringList all{StyleFragmentFill, StyleFragmentFont, StyleFragmentText, StyleFragmentShadow,
                              StyleFragmentStroke, StyleFragmentShape, StyleFragmentBalloon, StyleFragmentImage,
                              StyleFragmentLettering};
        for (const QString& type : {u"Sheet"_s, u"Panel"_s, u"Caption"_s, u"Balloon"_s, u"Lettering"_s, u"Image"_s}) {
            if (!StyleClassRegistry::isRegistered(type)) {
                StyleClassRegistry::registerClass(type, {[all] { return all; }, {}});
                _standIns << type;
            }
        }
    }
    // Takes back exactly what SetUp added, leaving the registry as the test found it.
    void TearDown() override
    {
        for (const QString& type : _standIns)
            StyleClassRegistry::unregisterClass(type);
    }

    // A fresh default style of the class: every key of its fragments at the built-in value.
    static std::shared_ptr<StyleDef> defaultStyle(const QString& type)
    {
        return Stylesheet::defaultStyleForType(type);
    }

private:
    QStringList _standIns;
};

// Every value of the style; gradients by identity.
QVariantMap snapshot(const StyleDef& style)
{
    // Copies the values, so later stores into the style do not reach the snapshot. A gradient is
    // held as a pointer to the same object: changing it in place would not show in a comparison,
    // while storing another object does. Tests that care about in-place changes look at the
    // gradient itself.
    QVariantMap values;
    for (const QString& key : style.keys())
        values.insert(key, style.valueForUndefinedKey(key));
    return values;
}

// Compares type as well as value: an int 4 and a float 4.0 are different here, so a translator
// that stores the wrong kind of number is noticed.
bool sameValue(const QVariant& a, const QVariant& b)
{
    // Floats get a tolerance of 0.00001, since scaled values such as 0.2 x 20 need not come out
    // exact. It applies if either side is a float, and the other must then be a float too.
    if (a.metaType() == QMetaType::fromType<float>() || b.metaType() == QMetaType::fromType<float>())
        return a.metaType() == b.metaType() && std::fabs(a.toFloat() - b.toFloat()) < 1e-5f;
    // Two gradients are the same only if they are one object. Where b holds no gradient, the
    // comparison with ga fails as it should.
    if (const auto ga = gradientFromVariant(a))
        return ga == gradientFromVariant(b);
    if (a.metaType() == QMetaType::fromType<QFont>())
        return b.metaType() == a.metaType() && a.value<QFont>() == b.value<QFont>();
    return a.metaType() == b.metaType() && a == b;
}

// The keys whose values differ between the two snapshots.
QStringList changedKeys(const QVariantMap& before, const QVariantMap& after)
{
    // Walks the keys of the later snapshot, so a key that is new there counts as changed, while
    // one found only in the earlier snapshot is not reported. QVariantMap is sorted, so the result
    // is in key order.
    QStringList changed;
    for (auto it = after.constBegin(); it != after.constEnd(); ++it) {
        if (!before.contains(it.key()) || !sameValue(before.value(it.key()), it.value()))
            changed << it.key();
    }
    return changed;
}

// Wraps the value as it is, without escaping, so that it can be a number or nested XML such as
// kRed. setting("Cell.FrameWidth", "4") gives <setting name="Cell.FrameWidth">4</setting>.
QByteArray setting(const char* name, const QByteArray& value)
{
    return QByteArray("<setting name=\"") + name + "\">" + value + "</setting>";
}

// Colours as they appear inside a setting. red() and blue() below are the values they must be read
// as.
const QByteArray kRed = R"(<color r="1" g="0" b="0" a="1"/>)";
const QByteArray kBlue = R"(<color r="0" g="0" b="1" a="1"/>)";

Color red()
{
    return Color::colorWithCalibratedRed(1, 0, 0, 1);
}

Color blue()
{
    return Color::colorWithCalibratedRed(0, 0, 1, 1);
}

// One row of a translator table: a single setting, applied to a fresh style of the given type, and
// the single key it may change.
struct TranslatorCase
{
    const char* type;        // class of the container's style
    Translator translate;
    const char* name;        // setting name
    QByteArray value;        // the setting's content
    QString key;             // the key that changes; empty when nothing does
    // Its type counts too, as sameValue compares types: a width needs 4.0f, the outline count a
    // plain int.
    QVariant expected;
};

// Applies each row to its own style and compares snapshots from before and after. This catches a
// missing or wrong store and also a store under any other key. A row must therefore expect a value
// that differs from the style's starting one; otherwise nothing would seem to change and the row
// would fail.
void runTranslatorCases(const std::vector<TranslatorCase>& cases)
{
    for (const TranslatorCase& c : cases) {
        const std::shared_ptr<StyleDef> style = Stylesheet::defaultStyleForType(QString::fromLatin1(c.type));
        // A value apart from the built-in one, so that every store shows.
        style->setIntValue(0, StyleStrokeJoinStyle);
        style->setValueForKey(u"none"_s, StyleBalloonTailID);
        style->setValueForKey(u"none"_s, StyleShapeID);
        style->setValueForKey(u"none"_s, StyleImageFilterID);
        // Taken after the seeding above, so that the seeded values do not count as changes made by
        // the translator.
        const QVariantMap before = snapshot(*style);
        ParsedXML xml(setting(c.name, c.value));
        c.translate(*style, xml.root(), QString::fromLatin1(c.name));
        QStringList changed = changedKeys(before, snapshot(*style));
        // In every lettering row the join style must go from the seeded 0 to 1. It is checked here
        // and then taken off the list, so the rows name only the key that belongs to their
        // setting.
        if (QByteArray(c.type) == "Lettering") {
            EXPECT_EQ(style->intValueForKey(StyleStrokeJoinStyle), 1) << c.name;
            changed.removeAll(StyleStrokeJoinStyle);
        }
        // A row without a key expects no change at all. It has no expected value to compare, so
        // the loop moves on.
        if (c.key.isEmpty()) {
            EXPECT_TRUE(changed.isEmpty()) << c.name << ": " << changed.join(u", "_s).toStdString();
            continue;
        }
        // The whole list is compared, not just searched, so one extra changed key fails the row.
        EXPECT_EQ(changed, QStringList{c.key}) << c.name;
        EXPECT_TRUE(sameValue(style->valueForUndefinedKey(c.key), c.expected))
            << c.name << ": " << style->valueForUndefinedKey(c.key).toString().toStdString();
    }
}

// The rows shared by the plain run and the decimal comma run. They sit in a function so that both
// build the same table anew.
std::vector<TranslatorCase> scaledAndPlainCases()
{
    using namespace StylesheetXML;
    const QVariant yes(true), no(false);
    // The scaling is traced by the numbers in the rows. A frame width of 4 stays 4 for a panel,
    // becomes 2 for a balloon, and 10 becomes 2 for lettering. A shadow y offset of 0.2 becomes 4
    // for a panel but -4 for a caption: captions, lettering and images turn the sign, panels and
    // balloons keep it. The x offset keeps its sign for the types listed, so -0.25 gives -5 for an
    // image.
    return {
        // Frame widths: plain, halved, fifth.
        {"Panel", updatePanelStyleContainer, "Cell.FrameWidth", "4", StyleStrokeWidth, QVariant(4.0f)},
        {"Balloon", updateBalloonStyleContainer, "Bubble.FrameWidth", "4", StyleStrokeWidth, QVariant(2.0f)},
        {"Lettering", updateLetteringStyleContainer, "SFX.FrameWidth", "10", StyleStrokeWidth, QVariant(2.0f)},
        {"Caption", updateCaptionStyleContainer, "Caption.FrameWidth", "1.5", StyleStrokeWidth, QVariant(1.5f)},
        {"Image", updateImageStyleContainer, "Image.FrameWidth", "3", StyleStrokeWidth, QVariant(3.0f)},
        // Shadow offsets: x times 20; y times 20 or -20 by type.
        {"Caption", updateCaptionStyleContainer, "Caption.ShadowYOffset", "0.2", StyleShadowYOffset, QVariant(-4.0f)},
        {"Panel", updatePanelStyleContainer, "Cell.ShadowYOffset", "0.2", StyleShadowYOffset, QVariant(4.0f)},
        {"Balloon", updateBalloonStyleContainer, "Bubble.ShadowYOffset", "0.25", StyleShadowYOffset, QVariant(5.0f)},
        {"Lettering", updateLetteringStyleContainer, "SFX.ShadowYOffset", "0.5", StyleShadowYOffset, QVariant(-10.0f)},
        {"Image", updateImageStyleContainer, "Image.ShadowYOffset", "1", StyleShadowYOffset, QVariant(-20.0f)},
        {"Image", updateImageStyleContainer, "Image.ShadowXOffset", "-0.25", StyleShadowXOffset, QVariant(-5.0f)},
        {"Caption", updateCaptionStyleContainer, "Caption.ShadowXOffset", "2", StyleShadowXOffset, QVariant(40.0f)},
        {"Panel", updatePanelStyleContainer, "Cell.ShadowBlurRadius", "6", StyleShadowBlurRadius, QVariant(6.0f)},
        // Plain entries of each kind.
        {"Panel", updatePanelStyleContainer, "Cell.DrawFrame", "0", StyleStrokeEnabled, no},
        {"Image", updateImageStyleContainer, "Image.DrawShadow", "1", StyleShadowEnabled, yes},
        {"Balloon", updateBalloonStyleContainer, "Bubble.FrameColor", kRed, StyleStrokeColor, QVariant::fromValue(red())},
        {"Sheet", updatePageStyleContainer, "Page.BackgroundColor", kBlue, StyleFillColor, QVariant::fromValue(blue())},
        {"Lettering", updateLetteringStyleContainer, "SFX.DrawBackground", "0", StyleFillEnabled, no},
        {"Caption", updateCaptionStyleContainer, "Caption.FrameStyleRadius", "7", StyleShapeInsetX, QVariant(7.0f)},
        {"Panel", updatePanelStyleContainer, "Cell.ShadowColor", kBlue, StyleShadowColor, QVariant::fromValue(blue())},
        {"Caption", updateCaptionStyleContainer, "Caption.FontColor", kRed, StyleFontColor, QVariant::fromValue(red())},
        {"Balloon", updateBalloonStyleContainer, "Bubble.FontColor", kBlue, StyleFontColor, QVariant::fromValue(blue())},
        {"Lettering", updateLetteringStyleContainer, "SFX.MultiStroke", "3", StyleLetteringOutlineCount, QVariant(3)},
        {"Lettering", updateLetteringStyleContainer, "SFX.AltColor", kBlue, StyleLetteringOutlineAltColor,
         QVariant::fromValue(blue())},
        {"Lettering", updateLetteringStyleContainer, "SFX.DrawMerged", "0", StyleLetteringJoined, no},
        {"Image", updateImageStyleContainer, "Image.Invert", "1", StyleImageInvert, yes},
        {"Image", updateImageStyleContainer, "Image.Colorize", "1", StyleImageColorize, yes},
        {"Image", updateImageStyleContainer, "Image.ColorizeColor", kRed, StyleImageColor, QVariant::fromValue(red())},
        // Settings of one type, names and tails.
        {"Image", updateImageStyleContainer, "Image.Filter", "Sepia", StyleImageFilterID, QVariant(u"Sepia.iFilter"_s)},
        {"Balloon", updateBalloonStyleContainer, "Bubble.TailType", "2", StyleBalloonTailID, QVariant(u"smartTail1"_s)},
        {"Balloon", updateBalloonStyleContainer, "Bubble.TailType", "1", StyleBalloonTailID, QVariant(u"Tail 18"_s)},
        {"Balloon", updateBalloonStyleContainer, "Bubble.TailType", "curly", StyleBalloonTailID, QVariant(u"Tail 18"_s)},
        {"Balloon", updateBalloonStyleContainer, "Bubble.StraightTail", "0", StyleBalloonTailID, QVariant(u"Tail 18"_s)},
        // The shape map through the frame style.
        {"Panel", updatePanelStyleContainer, "Cell.FrameStyle", "4", StyleShapeID, QVariant(u"smartShape11"_s)},
        {"Caption", updateCaptionStyleContainer, "Caption.FrameStyle", "9", StyleShapeID, QVariant(u"smartShape0"_s)},
        // Settings a type does not have change nothing.
        {"Sheet", updatePageStyleContainer, "Page.DrawFrame", "1", QString(), QVariant()},
        {"Image", updateImageStyleContainer, "Image.BackgroundColor", kRed, QString(), QVariant()},
        {"Lettering", updateLetteringStyleContainer, "SFX.FontColor", kRed, QString(), QVariant()},
        {"Balloon", updateBalloonStyleContainer, "Bubble.FrameStyle", "2", QString(), QVariant()},
        {"Panel", updatePanelStyleContainer, "Cell.Font", "12", QString(), QVariant()},
        {"Panel", updatePanelStyleContainer, "Bubble.FrameWidth", "4", QString(), QVariant()},
        // The lettering translator sets the join style for anything, listed or not.
        {"Lettering", updateLetteringStyleContainer, "SFX.Nonsense", "1", QString(), QVariant()},
        {"Lettering", updateLetteringStyleContainer, "Cell.FrameWidth", "4", QString(), QVariant()},
    };
}

} // namespace

// A root is accepted under three names, and even an empty one yields a complete stylesheet with
// one default style for each of the six types. Callers can thus look up a default without testing
// whether the file had any styles.
TEST_F(LegacyStylesheetTest, ElementNamesAcceptedAndRefused)
{
    for (const char* name : {"stylesheet", "styles", "style"}) {
        ParsedXML xml(QByteArray("<") + name + "/>");
        const std::shared_ptr<Stylesheet> stylesheet = StylesheetXML::stylesheetFromXML(xml.root());
        ASSERT_TRUE(stylesheet) << name;
        for (const QString& type : {u"Caption"_s, u"Panel"_s, u"Image"_s, u"Balloon"_s, u"Sheet"_s, u"Lettering"_s}) {
            ASSERT_TRUE(stylesheet->stylesForType(type)) << name;
            // Exactly one: an empty element adds no style beside the default.
            EXPECT_EQ(stylesheet->stylesForType(type)->size(), 1u);
            EXPECT_TRUE(stylesheet->styleWithName(StyleNameDefault, type));
        }
    }
    // Near misses: a different word, a capital letter, and a name that shares only its beginning.
    // The match is on the whole name and is case-sensitive.
    for (const char* name : {"sheet", "Stylesheet", "stylo"}) {
        ParsedXML xml(QByteArray("<") + name + "/>");
        EXPECT_FALSE(StylesheetXML::stylesheetFromXML(xml.root())) << name;
    }
    // A null element gives no stylesheet instead of a crash.
    EXPECT_FALSE(StylesheetXML::stylesheetFromXML(nullptr));
}

TEST_F(LegacyStylesheetTest, EachTranslatorsTable)
{
    runTranslatorCases(scaledAndPlainCases());
}

TEST_F(LegacyStylesheetTest, ShapeMap)
{
    // The old numbers 1 to 6 each have a shape of their own, and not in order: 3 goes to 12 and 4
    // to 11. Anything outside that range, zero and negatives included, falls back to smartShape0.
    const std::pair<int, int> map[] = {{1, 1}, {2, 10}, {3, 12}, {4, 11}, {5, 13}, {6, 14}, {0, 0}, {7, 0}, {-1, 0}};
    for (const auto& [old, shape] : map)
        EXPECT_EQ(StylesheetXML::_mapOldStyleToNewShape(old), u"smartShape%1"_s.arg(shape)) << old;
}

TEST_F(LegacyStylesheetTest, ValueFromFirstChildIgnoresTheName)
{
    // Two colours in one setting: the first one counts and the second is ignored. The name passed
    // in has nothing to do with the element's own name "x", and the value is read all the same.
    ParsedXML xml(setting("x", kRed + "<color r=\"0\"/>"));
    EXPECT_EQ(StylesheetXML::valueFromFirstChild(xml.root(), u"anything"_s).value<Color>(), red());
    // Without content the result is an invalid QVariant, which is how a caller can tell a missing
    // value from a zero or an empty string.
    ParsedXML empty(setting("x", ""));
    EXPECT_FALSE(StylesheetXML::valueFromFirstChild(empty.root(), QString()).isValid());
}

// A setting whose content is of the wrong kind or absent must leave the whole style as it was and
// log exactly one line that names the setting. Both halves matter: a silent skip would hide the
// damage, and a partial store would alter the look.
TEST_F(LegacyStylesheetTest, WrongKindsAndMissingValuesChangeNothing)
{
    // Unlike TranslatorCase this has no key or expected value, since the outcome is the same for
    // every row.
    const struct
    {
        Translator translate;
        const char* type;
        const char* name;
        QByteArray value;
    } cases[] = {
        {StylesheetXML::updatePanelStyleContainer, "Panel", "Cell.FrameColor", "red"},
        {StylesheetXML::updatePanelStyleContainer, "Panel", "Cell.FrameWidth", kRed},
        {StylesheetXML::updateCaptionStyleContainer, "Caption", "Caption.Font", "12"},
        {StylesheetXML::updateBalloonStyleContainer, "Balloon", "Bubble.ShadowXOffset", "far"},
        {StylesheetXML::updatePanelStyleContainer, "Panel", "Cell.FrameStyle", kBlue},
        {StylesheetXML::updateImageStyleContainer, "Image", "Image.Invert", "<text><tspan>x</tspan></text>"},
        {StylesheetXML::updatePageStyleContainer, "Sheet", "Page.GradientFillColor", "0.5"},
        {StylesheetXML::updatePageStyleContainer, "Sheet", "Page.GradientAngle", kRed},
        {StylesheetXML::updatePageStyleContainer, "Sheet", "Page.DrawGradient", "yes"},
        {StylesheetXML::updateImageStyleContainer, "Image", "Image.Filter", kRed},
        // Without a value.
        {StylesheetXML::updatePanelStyleContainer, "Panel", "Cell.DrawFrame", ""},
        {StylesheetXML::updatePanelStyleContainer, "Panel", "Cell.FrameColor", ""},
        {StylesheetXML::updateBalloonStyleContainer, "Balloon", "Bubble.StraightTail", ""},
        {StylesheetXML::updateImageStyleContainer, "Image", "Image.Filter", ""},
    };
    for (const auto& c : cases) {
        const std::shared_ptr<StyleDef> style = Stylesheet::defaultStyleForType(QString::fromLatin1(c.type));
        const QVariantMap before = snapshot(*style);
        ParsedXML xml(setting(c.name, c.value));
        // Created inside the loop, just before the translation, so the count of lines belongs to
        // this row alone.
        LogCapture log;
        c.translate(*style, xml.root(), QString::fromLatin1(c.name));
        EXPECT_TRUE(changedKeys(before, snapshot(*style)).isEmpty()) << c.name;
        // An ASSERT, because the next line indexes the first entry and would run past the end of
        // an empty log.
        ASSERT_EQ(log.lines().size(), 1) << c.name;
        EXPECT_TRUE(log.lines()[0].contains(QString::fromLatin1(c.name))) << log.lines()[0].toStdString();
    }
}

// Follows one style through a series of settings, each building on what the last one left behind,
// so the order of the calls below is part of the test.
TEST_F(LegacyStylesheetTest, GradientSettingsInSequence)
{
    // The starting point is chosen so that every step shows: a red fill colour, a radial gradient
    // cut down to one stop, and fill type 0.
    const std::shared_ptr<StyleDef> style = defaultStyle(u"Sheet"_s);
    style->setValueForKey(QVariant::fromValue(red()), StyleFillColor);
    auto oneStop = std::make_shared<DWGradient>();
    // A new gradient has two stops. Removing the one at index 1 leaves a single stop, which sends
    // the first colour setting down the path that adds a stop.
    oneStop->removeObjectFromColorStopsAtIndex(1);
    oneStop->setType(DWGradient::Radial);
    style->setValueForKey(variantFromObject(oneStop), StyleFillGradient);
    style->setIntValue(0, StyleFillType);

    // Applies one setting to the shared style and returns the gradient stored afterwards. Nothing
    // is reset between calls.
    auto run = [&](const char* name, const QByteArray& value) {
        ParsedXML xml(setting(name, value));
        StylesheetXML::updatePageStyleContainer(*style, xml.root(), QString::fromLatin1(name));
        return gradientFromVariant(style->valueForUndefinedKey(StyleFillGradient));
    };

    // Zero leaves the fill type at 0 and one switches it to 1; the gradient object plays no part
    // in this.
    run("Page.DrawGradient", "0");
    EXPECT_EQ(style->intValueForKey(StyleFillType), 0);
    run("Page.DrawGradient", "1");
    EXPECT_EQ(style->intValueForKey(StyleFillType), 1);

    // The first colour adds a stop at the end; the gradient becomes linear.
    std::shared_ptr<DWGradient> gradient = run("Page.GradientFillColor", kBlue);
    ASSERT_TRUE(gradient);
    EXPECT_NE(gradient, oneStop);                 // a copy, stored back
    EXPECT_EQ(oneStop->countOfColorStops(), 1);   // the earlier value is left as it was
    EXPECT_EQ(oneStop->type(), unsigned(DWGradient::Radial));
    EXPECT_EQ(gradient->type(), unsigned(DWGradient::Linear));
    ASSERT_EQ(gradient->countOfColorStops(), 2);
    EXPECT_EQ(gradient->colorStops()[1]->color(), blue());
    EXPECT_FLOAT_EQ(gradient->colorStops()[1]->offset(), 1.0f);

    // The second recolours: the fill colour first, the value second.
    gradient = run("Page.GradientFillColor", R"(<color r="0" g="1" b="0" a="1"/>)");
    ASSERT_EQ(gradient->countOfColorStops(), 2);
    EXPECT_EQ(gradient->colorStops()[0]->color(), red());
    EXPECT_EQ(gradient->colorStops()[1]->color(), Color::colorWithCalibratedRed(0, 1, 0, 1));

    // Kept to show that the angle is written to a copy as well: the new gradient has 45 while this
    // one still has 0.
    const std::shared_ptr<DWGradient> beforeAngle = gradient;
    gradient = run("Page.GradientAngle", "45");
    EXPECT_FLOAT_EQ(gradient->angle(), 45);
    EXPECT_FLOAT_EQ(beforeAngle->angle(), 0);
}

// Reads a whole stylesheet with loose settings, which change the default style of their type, and
// named styles grouped by type. Unknown types are passed over without harm to the rest.
TEST_F(LegacyStylesheetTest, DefaultSettingsAndNamedStylesFromTheBuiltInValues)
{
    // The groups go by the dialect's own names: "Bubble" files under Balloon and "Cell" under
    // Panel. A group called "Balloon" is therefore an unknown type, although the model has a class
    // of that name.
    const QByteArray text = "<stylesheet>"
                            + setting("Bubble.FrameWidth", "8")       // default balloon: width 4
                            + setting("Cell.FrameColor", kRed)
                            + setting("SFX.DrawMerged", "0")
                            + setting("Frame.Width", "3")             // no such type
                            + "<styles name=\"Bubble\"><style name=\"Whisper\">" + setting("Bubble.FrameColor", kBlue)
                            + "</style><style name=\"Shout\"/></styles>"
                            + "<styles name=\"Cell\"><style name=\"Borderless\">" + setting("Cell.DrawFrame", "0")
                            + "</style></styles>"
                            + "<styles name=\"Balloon\"><style name=\"NotAType\"/></styles>"
                            + "</stylesheet>";
    ParsedXML xml(text);
    const std::shared_ptr<Stylesheet> stylesheet = StylesheetXML::stylesheetFromXML(xml.root());
    ASSERT_TRUE(stylesheet);
    // A separate default to compare with, untouched by anything in the file.
    const std::shared_ptr<StyleDef> builtIn = defaultStyle(u"Balloon"_s);

    const std::shared_ptr<StyleDef> balloonDefault = stylesheet->styleWithName(StyleNameDefault, u"Balloon"_s);
    // Balloon frame widths are halved, so the 8 in the file arrives as 4.
    EXPECT_FLOAT_EQ(balloonDefault->floatValueForKey(StyleStrokeWidth), 4);
    EXPECT_EQ(stylesheet->styleWithName(StyleNameDefault, u"Panel"_s)->valueForUndefinedKey(StyleStrokeColor).value<Color>(),
              red());
    const std::shared_ptr<StyleDef> letteringDefault = stylesheet->styleWithName(StyleNameDefault, u"Lettering"_s);
    EXPECT_FALSE(letteringDefault->boolValueForKey(StyleLetteringJoined));
    // Set as a side effect of translating any lettering setting, here SFX.DrawMerged.
    EXPECT_EQ(letteringDefault->intValueForKey(StyleStrokeJoinStyle), 1);

    // The default comes first, then the named styles in the order of the file.
    const StyleList* balloons = stylesheet->stylesForType(u"Balloon"_s);
    ASSERT_TRUE(balloons);
    ASSERT_EQ(balloons->size(), 3u);
    EXPECT_EQ((*balloons)[1]->name(), u"Whisper"_s);
    EXPECT_EQ((*balloons)[2]->name(), u"Shout"_s);
    const std::shared_ptr<StyleDef> whisper = (*balloons)[1];
    EXPECT_EQ(whisper->valueForUndefinedKey(StyleStrokeColor).value<Color>(), blue());
    // Built from the built-in values, not from the default as the file changed it.
    EXPECT_FLOAT_EQ(whisper->floatValueForKey(StyleStrokeWidth), builtIn->floatValueForKey(StyleStrokeWidth));
    // Shout has no settings of its own, so its values equal the built-in ones. The one difference
    // is the gradient: each default style is built with its own object, and snapshots compare
    // gradients by identity.
    EXPECT_EQ(changedKeys(snapshot(*builtIn), snapshot(*(*balloons)[2])).size(), 1);   // only its gradient object
    // A skipped group leaves no style behind, so the lookup by name returns null.
    EXPECT_FALSE(stylesheet->styleWithName(u"NotAType"_s, u"Balloon"_s));

    const std::shared_ptr<StyleDef> borderless = stylesheet->styleWithName(u"Borderless"_s, u"Panel"_s);
    ASSERT_TRUE(borderless);
    EXPECT_FALSE(borderless->boolValueForKey(StyleStrokeEnabled));
}

// Runs the pair of functions of each type, one adding a single named style and one adding all
// children of a group, and checks that both use the right translator and file under the right
// class.
TEST_F(LegacyStylesheetTest, EachAddNamedStyleFilesItsStyleUnderItsClass)
{
    using AddNamed = void (*)(Stylesheet&, const QString&, const tinyxml2::XMLElement*);
    using AddAll = void (*)(Stylesheet&, const tinyxml2::XMLElement*);
    const struct
    {
        AddNamed addNamed;
        AddAll addAll;
        const char* className;
        const char* settingName;
    } cases[] = {
        {StylesheetXML::addPageStyleNamed, StylesheetXML::addPageStylesFromElement, "Sheet", "Page.BackgroundColor"},
        {StylesheetXML::addPanelStyleNamed, StylesheetXML::addPanelStylesFromElement, "Panel", "Cell.BackgroundColor"},
        {StylesheetXML::addCaptionStyleNamed, StylesheetXML::addCaptionStylesFromElement, "Caption", "Caption.BackgroundColor"},
        {StylesheetXML::addBalloonStyleNamed, StylesheetXML::addBalloonStylesFromElement, "Balloon", "Bubble.BackgroundColor"},
        {StylesheetXML::addLetteringStyleNamed, StylesheetXML::addLetteringStylesFromElement, "Lettering", "SFX.BackgroundColor"},
        {StylesheetXML::addImageStyleNamed, StylesheetXML::addImageStylesFromElement, "Image", "Image.ColorizeColor"},
    };
    for (const auto& c : cases) {
        const QString className = QString::fromLatin1(c.className);
        // A plain Stylesheet starts without default styles, unlike one from stylesheetFromXML. The
        // list of three and the single type at the end count only what these calls added.
        Stylesheet stylesheet;
        ParsedXML style("<style name=\"Mine\">" + setting(c.settingName, kRed) + "</style>");
        // The name is passed separately from the element, so this function takes it from its
        // caller.
        c.addNamed(stylesheet, u"Mine"_s, style.root());
        // The group has no name here: the function called decides the type, and the group only
        // supplies its children, which are appended after "Mine" in their order.
        ParsedXML styles("<styles><style name=\"A\"/><style name=\"B\">" + setting(c.settingName, kBlue)
                         + "</style></styles>");
        c.addAll(stylesheet, styles.root());
        const StyleList* list = stylesheet.stylesForType(className);
        ASSERT_TRUE(list) << c.className;
        ASSERT_EQ(list->size(), 3u) << c.className;
        EXPECT_EQ((*list)[0]->name(), u"Mine"_s);
        EXPECT_EQ((*list)[1]->name(), u"A"_s);
        EXPECT_EQ((*list)[2]->name(), u"B"_s);
        // Images are tested with the colorize colour, which has a key of its own; the other five
        // types are tested with the background colour, stored as the fill colour.
        const QString key = className == u"Image"_s ? StyleImageColor : StyleFillColor;
        EXPECT_EQ((*list)[0]->valueForUndefinedKey(key).value<Color>(), red()) << c.className;
        EXPECT_EQ((*list)[2]->valueForUndefinedKey(key).value<Color>(), blue()) << c.className;
        // One entry means that no style was filed under a second class.
        EXPECT_EQ(stylesheet.styles().size(), 1);
    }
}

// The translators take a StyleAccess, so the one used for a style in a stylesheet also works on an
// item. There the values must become overrides of that item; written through to the style, they
// would change everything else that uses it.
TEST_F(LegacyStylesheetTest, OverridesOnAnItemLeaveItsStyleUntouched)
{
    // Declared before the item, which is given a pointer to it, so that it outlives the item.
    Comic comic;
    const std::shared_ptr<StyleDef> style = defaultStyle(u"Panel"_s);
    // Holds on to the style's gradient object. The snapshot would not reveal a change made inside
    // it, so angle, type and colour are checked directly at the end.
    const std::shared_ptr<DWGradient> shared = gradientFromVariant(style->valueForUndefinedKey(StyleFillGradient));
    ASSERT_TRUE(shared);
    const float sharedAngle = shared->angle();
    const QVariantMap before = snapshot(*style);
    auto item = makeModelObject<StyledObject>(&comic, Rect(0, 0, 50, 50), style);

    // The two gradient settings come one after the other on purpose: the second has to start from
    // the item's gradient as the first left it, or the angle of 30 would be lost.
    for (const auto& [name, value] : std::vector<std::pair<const char*, QByteArray>>{
             {"Cell.FrameWidth", "6"}, {"Cell.FrameColor", kBlue}, {"Cell.GradientAngle", "30"},
             {"Cell.GradientFillColor", kRed}, {"Cell.FrameStyle", "2"}}) {
        ParsedXML xml(setting(name, value));
        StylesheetXML::updatePanelStyleContainer(*item, xml.root(), QString::fromLatin1(name));
    }
    EXPECT_FLOAT_EQ(item->floatValueForKey(StyleStrokeWidth), 6);
    EXPECT_EQ(item->valueForKey(StyleStrokeColor).value<Color>(), blue());
    EXPECT_EQ(item->valueForKey(StyleShapeID).toString(), u"smartShape10"_s);
    const std::shared_ptr<DWGradient> own = gradientFromVariant(item->valueForKey(StyleFillGradient));
    ASSERT_TRUE(own);
    // The item has a gradient object of its own. Setting the colour also made it linear, while the
    // shared one stays radial.
    EXPECT_NE(own, shared);
    EXPECT_FLOAT_EQ(own->angle(), 30);
    EXPECT_EQ(own->type(), unsigned(DWGradient::Linear));
    EXPECT_EQ(own->colorStops()[1]->color(), red());
    // Proves that the gradient is held as an override and not merely read through from the style.
    EXPECT_TRUE(item->styleOverrides().contains(StyleFillGradient));

    // The shared style and its gradient are as they were.
    EXPECT_TRUE(changedKeys(before, snapshot(*style)).isEmpty());
    EXPECT_FLOAT_EQ(shared->angle(), sharedAngle);
    EXPECT_EQ(shared->type(), unsigned(DWGradient::Radial));
    EXPECT_NE(shared->colorStops()[1]->color(), red());
    // Done while the comic still exists, before the locals go out of scope.
    item->clean();
}

// Repeats the whole table under a locale that writes decimals with a comma. The files always use a
// point, so number reading that followed the locale could stop at the point and turn 0.2 into 0,
// giving an offset of 0 where -4 is expected.
TEST_F(LegacyStylesheetTest, SameResultsUnderADecimalCommaLocale)
{
    // The locale applies for as long as this object lives, so it must be created before the cases
    // run.
    DecimalCommaLocale locale;
    runTranslatorCases(scaledAndPlainCases());
}
