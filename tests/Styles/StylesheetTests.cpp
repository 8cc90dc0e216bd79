// The stylesheet: built-in defaults, the vocabulary questions, user-style names, undoable adding
// and removing through a comic, and coding of shared styles.
#include "Styles/Stylesheet.h"

#include "Foundation/DWXMLArchiver.h"
#include "Foundation/DWXMLFormat.h"
#include "Foundation/DWXMLUnarchiver.h"
#include "Styles/DWGradient.h"
#include "Styles/ResourcesManager.h"
#include "Styles/StyleClassRegistry.h"
#include "Styles/StylesheetComic.h"

#include "Platform/Coding/ClassRegistry.h"
#include "Platform/Coding/Coder.h"
#include "Platform/Coding/KeyedArchiver.h"
#include "Platform/Core/Log.h"
#include "Platform/Drawing/Color.h"
#include "Platform/Runtime/NotificationCenter.h"
#include "Platform/Runtime/UndoManager.h"

#include <QFont>
#include <QFontDatabase>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The resource registry starts on first use and logs what artwork it misses; those lines are
// not the stylesheet's.
void startRegistry()
{
    (void)ResourcesManager::sharedResourcesManager();
}

QString joined(const QStringList& list)
{
    return list.join(u"\n"_s);
}

// Registers style hooks under a test-only type name for the life of the fixture.
struct StandInClass
{
    // The parameter hides the member of the same name, so the body works on the caller's string.
    // The member keeps a copy, because the destructor needs the name again when the caller's
    // string may be gone.
    StandInClass(const QString& name, QStringList fragments,
                 std::function<void(StyleDef&)> adjust = {})
        : name(name)
    {
        StyleClassRegistry::registerClass(name, {[fragments] { return fragments; }, std::move(adjust)});
    }
    // The registry outlives the tests, so the hooks have to go with the fixture: an adjust lambda
    // may capture a test's locals by reference and must not be callable once they are destroyed.
    ~StandInClass() { StyleClassRegistry::unregisterClass(name); }
    QString name;
};

// The comic side of a stylesheet: a real undo manager (or none) and a log of the callbacks.
struct StandInComic : StylesheetComic
{
    // Borrowed, not owned. Null, the initial value, means that changes are made without recording
    // an inverse.
    UndoManager* undoManager = nullptr;
    // One entry per callback, in call order, such as "add UserStyle0000" or "remove
    // UserStyle0000". Tests clear it to leave their setup out of the comparison.
    QStringList calls;

    // The target is ignored: whichever object asks gets the one manager, or null when the test
    // wants no undo.
    UndoManager* prepareUndoWithInvocationTarget(const void*) override { return undoManager; }
    void stylesheetDidAddStyle(const std::shared_ptr<StyleDef>& style) override
    {
        calls << u"add "_s + style->name();
    }
    void stylesheetDidRemoveStyle(const std::shared_ptr<StyleDef>& style) override
    {
        calls << u"remove "_s + style->name();
    }
};

// A style user with fixed fragments, as the inspectors see a selection.
struct FragmentsOnly : StyleAccess
{
    // Parameter and member share a name; std::move empties the parameter into the member, and the
    // caller's copy is untouched.
    explicit FragmentsOnly(QStringList fragments) : fragments(std::move(fragments)) {}
    QStringList fragments;
    // From here to setBoolValue the overrides are inert and only make the type concrete. The
    // fragment questions asked of it are answered by styleFragments alone.
    QVariant valueForUndefinedKey(const QString&) const override { return {}; }
    int intValueForKey(const QString&) const override { return 0; }
    float floatValueForKey(const QString&) const override { return 0; }
    bool boolValueForKey(const QString&) const override { return false; }
    void setValueForUndefinedKey(const QVariant&, const QString&) override {}
    void setIntValue(int, const QString&) override {}
    void setFloatValue(float, const QString&) override {}
    void setBoolValue(bool, const QString&) override {}
    QStringList styleFragments() const override { return fragments; }
};

// Makes a new object at each call with a name and no keys. Two calls with the same name therefore
// give two different styles, which the removal test relies on to tell identity from name.
std::shared_ptr<StyleDef> styleNamed(const QString& name)
{
    auto style = std::make_shared<StyleDef>();
    style->setName(name);
    return style;
}

// A null list and an empty one both give an empty result. Where the difference matters, the tests
// check the pointer itself first.
QStringList names(const StyleList* list)
{
    QStringList result;
    if (list) {
        for (const auto& style : *list)
            result << style->name();
    }
    return result;
}

// What the built-in defaults must be, written out key by key.
struct Expected
{
    QString key;
    QVariant value;   // numbers with their exact type; colours; strings for resources
};

// The order of the rows counts: the vocabulary test compares it with the keys of the fragments
// strung together. The literal's type counts too, so reflection_offset is the int 10 while
// shadow_yOffset is the float 10.0f. A row with {} holds an invalid QVariant, which the value loop
// passes over because the expected value cannot be written as a constant; those keys are checked
// one by one after it.
const std::vector<Expected>& expectedDefaults()
{
    static const std::vector<Expected> table{
        {u"fill_enabled"_s, true},
        {u"fill_type"_s, 0},
        {u"fill_color"_s, QVariant::fromValue(Color::whiteColor())},
        {u"fill_gradient"_s, {}},
        {u"fill_imageID"_s, u"null"_s},
        {u"fill_imageMode"_s, 0},
        {u"fill_imageTintOpacity"_s, 0.5f},
        {u"font_font"_s, {}},
        {u"font_color"_s, QVariant::fromValue(Color::blackColor())},
        {u"text_verticalJustification"_s, 1},
        {u"text_horizontalJustification"_s, 1},
        {u"text_margin"_s, 0.0f},
        {u"shadow_enabled"_s, false},
        {u"shadow_color"_s, QVariant::fromValue(Color::colorWithCalibratedRed(0, 0, 0, 1))},
        {u"shadow_opacity"_s, 1.0f},
        {u"shadow_blurRadius"_s, 10.0f},
        {u"shadow_xOffset"_s, 0.0f},
        {u"shadow_yOffset"_s, 10.0f},
        {u"stroke_enabled"_s, true},
        {u"stroke_type"_s, 0},
        {u"stroke_brushID"_s, {}},
        {u"stroke_dashID"_s, u"Solid"_s},
        {u"stroke_brushNoColor"_s, true},
        {u"stroke_brushStart"_s, 0.0f},
        {u"stroke_color"_s, QVariant::fromValue(Color::blackColor())},
        {u"stroke_width"_s, 1.0f},
        {u"stroke_joinStyle"_s, 0},
        {u"stroke_capStyle"_s, 0},
        {u"threeD_enabled"_s, false},
        {u"threeD_color"_s, QVariant::fromValue(Color::redColor())},
        {u"threeD_edgesColor"_s, QVariant::fromValue(Color::blackColor())},
        {u"threeD_shouldShade"_s, true},
        {u"threeD_showEdges"_s, true},
        {u"threeD_xOffset"_s, 20.0f},
        {u"threeD_yOffset"_s, 20.0f},
        {u"threeD_lightAngle"_s, 120.0f},
        {u"threeD_perspective"_s, 0.0f},
        {u"threeD_depth"_s, 0.5f},
        {u"composite_enabled"_s, true},
        {u"composite_opacity"_s, 1.0f},
        {u"composite_mode"_s, 0},
        {u"reflection_enabled"_s, false},
        {u"reflection_opacity"_s, 0.5f},
        {u"reflection_offset"_s, 10},
        {u"reflection_length"_s, 0.3f},
        {u"shape_shapeID"_s, {}},
        {u"shape_handleX"_s, 40.0f},
        {u"shape_handleY"_s, 40.0f},
        {u"shape_insetX"_s, 10.0f},
        {u"shape_insetY"_s, 10.0f},
        {u"shape_pointCount"_s, 5},
        {u"shape_pointOffset"_s, 40.0f},
        {u"balloon_tailID"_s, {}},
        {u"image_enabled"_s, false},
        {u"image_filterID"_s, u"None"_s},
        {u"image_invert"_s, false},
        {u"image_colorize"_s, false},
        {u"image_color"_s, QVariant::fromValue(Color::blueColor())},
        {u"image_brightness"_s, 0.0f},
        {u"image_contrast"_s, 1.0f},
        {u"image_sharpness"_s, 0.0f},
        {u"image_saturation"_s, 1.0f},
        {u"image_exposure"_s, 0.5f},
        {u"lettering_joined"_s, true},
        {u"lettering_spacing"_s, 0.0f},
        {u"lettering_baseline"_s, 0.0f},
        {u"lettering_outlineCount"_s, 2},
        {u"lettering_outlineAltColor"_s, QVariant::fromValue(Color::redColor())},
    };
    return table;
}

// Must hold the fragments in the order allStyleFragments() gives them, since the two lists are
// compared as they stand. Its order also has to match the grouping of the rows in
// expectedDefaults().
const QStringList kAllFragments{u"fill"_s,      u"font"_s,  u"text"_s,    u"shadow"_s,
                                u"stroke"_s,    u"threeD"_s, u"composite"_s, u"reflection"_s,
                                u"shape"_s,     u"balloon"_s, u"image"_s, u"lettering"_s};

}  // namespace

// Registers a type that uses all fragments, so a single default style carries the whole vocabulary
// and can be held against the table: first the set of keys, then the plain values, then the
// resources, the font and the gradient.
TEST(Stylesheet, EveryKeyOfEveryFragmentGetsItsBuiltInDefaultAndNothingIsLogged)
{
    StandInClass everything(u"TestEverything"_s, kAllFragments);
    // Has to come before the LogCapture. Started later, the registry would write its lines about
    // missing artwork into the capture and the check for an empty log would fail.
    startRegistry();
    LogCapture log;
    const auto style = Stylesheet::defaultStyleForType(everything.name);
    EXPECT_TRUE(log.lines().isEmpty()) << joined(log.lines()).toStdString();

    EXPECT_EQ(style->name(), u"default"_s);
    QStringList expectedKeys;
    for (const Expected& entry : expectedDefaults())
        expectedKeys << entry.key;
    QStringList keys = style->keys();
    // Sorting both sides takes the order of keys() out of the comparison; a missing, extra or
    // doubled key still shows.
    keys.sort();
    expectedKeys.sort();
    EXPECT_EQ(keys, expectedKeys);

    for (const Expected& entry : expectedDefaults()) {
        // Passes over fill_gradient, font_font, stroke_brushID, shape_shapeID and balloon_tailID,
        // whose rows have no constant to compare with.
        if (!entry.value.isValid())
            continue;
        const QVariant value = style->valueForKey(entry.key);
        // The type is compared separately because QVariant equality converts between numbers: an
        // int 0 equals a float 0.0f, so the value check alone would let a default of the wrong
        // type through.
        EXPECT_EQ(value.metaType(), entry.value.metaType()) << entry.key.toStdString();
        EXPECT_EQ(value, entry.value) << entry.key.toStdString();
    }

    // Resource uuids are whatever the registry names as its defaults, one per type.
    const ResourcesManager& registry = ResourcesManager::sharedResourcesManager();
    // Three of these keys also have a fixed string in the table: fill_imageID "null",
    // stroke_dashID "Solid" and image_filterID "None". For the test to pass, the registry's
    // defaults for image, dash and filter must be those very strings, so the null branch below can
    // only hold for brush, shape and tail.
    for (const auto& [key, type] : {std::pair{u"stroke_brushID"_s, u"brush"_s}, {u"shape_shapeID"_s, u"shape"_s},
                                    {u"balloon_tailID"_s, u"tail"_s}, {u"fill_imageID"_s, u"image"_s},
                                    {u"stroke_dashID"_s, u"dash"_s}, {u"image_filterID"_s, u"filter"_s}}) {
        const QString uuid = registry.defaultResourceOfType(type);
        if (uuid.isNull())   // the registry found no artwork of the type: nil, stored as the null object
            EXPECT_TRUE(isNullObject(style->valueForKey(key))) << key.toStdString();
        else
            EXPECT_EQ(style->valueForKey(key), QVariant(uuid)) << key.toStdString();
    }
    const QFont font = style->valueForKey(u"font_font"_s).value<QFont>();
    EXPECT_EQ(font.pointSizeF(), 13.0);
    EXPECT_EQ(font.family(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());

    const auto gradient = gradientFromVariant(style->valueForKey(u"fill_gradient"_s));
    // An assertion rather than an expectation, since the next lines dereference the pointer.
    ASSERT_TRUE(gradient);
    EXPECT_EQ(gradient->type(), 1u);
    ASSERT_EQ(gradient->countOfColorStops(), 2);

    // Every style gets a gradient of its own.
    const auto other = Stylesheet::defaultStyleForType(everything.name);
    // Compares the pointers, not the contents. With a shared gradient object, editing the fill of
    // one style would change the other.
    EXPECT_NE(gradientFromVariant(other->valueForKey(u"fill_gradient"_s)), gradient);
    EXPECT_NE(other->uuid(), style->uuid());
}

// Uses two types, one with an adjust hook and one without, to show when the hook runs and that its
// changes last into the finished stylesheet.
TEST(Stylesheet, DefaultStylesFollowTheClassHooks)
{
    QStringList order;
    // "nonsense" is no fragment of the vocabulary. It has to be passed over without adding a key
    // or a log line, which the key count and the empty log below confirm.
    StandInClass balloon(u"TestBalloon"_s, {u"fill"_s, u"balloon"_s, u"nonsense"_s}, [&](StyleDef& style) {
        // The fragments are in place when the class adjusts.
        order << (style.keys().contains(u"balloon_tailID"_s) ? u"adjusted after"_s : u"adjusted before"_s);
        style.setIntValue(3, u"fill_type"_s);
    });
    StandInClass panel(u"TestPanel"_s, {u"stroke"_s});

    startRegistry();
    LogCapture log;
    const auto sheet = Stylesheet::defaultStylesheetForTypes({balloon.name, panel.name});
    EXPECT_TRUE(log.lines().isEmpty()) << joined(log.lines()).toStdString();
    // A single entry shows that the hook ran once, for the one balloon style, and that the key of
    // the balloon fragment was already there.
    EXPECT_EQ(order, QStringList{u"adjusted after"_s});
    ASSERT_EQ(sheet->styles().size(), 2);
    EXPECT_EQ(names(sheet->stylesForType(balloon.name)), QStringList{u"default"_s});
    EXPECT_EQ(names(sheet->stylesForType(panel.name)), QStringList{u"default"_s});
    const auto balloonStyle = sheet->styleWithName(u"default"_s, balloon.name);
    ASSERT_TRUE(balloonStyle);
    // The built-in default of fill_type is 0, so 3 can only come from the hook; the defaults are
    // not written again after it.
    EXPECT_EQ(balloonStyle->intValueForKey(u"fill_type"_s), 3);
    // Seven fill keys and one balloon key; "nonsense" adds none.
    EXPECT_EQ(balloonStyle->keys().size(), 8);
    EXPECT_TRUE(sheet->styleWithName(u"default"_s, panel.name)->includesFragmentNamed(u"stroke"_s));
    // A type the stylesheet does not hold gives null, not an empty list, so callers have to test
    // the pointer before walking the list.
    EXPECT_EQ(sheet->stylesForType(u"Nothing"_s), nullptr);
    EXPECT_EQ(sheet->styleWithName(u"UserStyle0000"_s, panel.name), nullptr);

    // A type no class registered: an empty default style, and a line saying so.
    const auto unknown = Stylesheet::defaultStyleForType(u"NoSuchElement"_s);
    EXPECT_EQ(unknown->name(), u"default"_s);
    EXPECT_TRUE(unknown->keys().isEmpty());
    // The capture is still the one from above and was empty until here, so this line is the one
    // about the unknown type.
    EXPECT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.contains(u"NoSuchElement"_s));
}

// Checks the mapping in both directions, from fragment to keys and from key to fragment, including
// names outside the vocabulary.
TEST(Stylesheet, KeysAndFragmentsOfTheVocabulary)
{
    EXPECT_EQ(Stylesheet::allStyleFragments(), kAllFragments);
    EXPECT_EQ(Stylesheet::keysInFragment(u"balloon"_s), QStringList{u"balloon_tailID"_s});
    EXPECT_TRUE(Stylesheet::keysInFragment(u"none"_s).isEmpty());
    EXPECT_EQ(Stylesheet::keysInFragment(u"text"_s),
              (QStringList{u"text_verticalJustification"_s, u"text_horizontalJustification"_s, u"text_margin"_s}));
    // The fragments list every key of the vocabulary once, in the table's order.
    QStringList all;
    // The keys are strung together in fragment order and compared unsorted, so a key listed under
    // two fragments, left out or moved within its fragment makes the lists differ.
    for (const QString& fragment : kAllFragments)
        all << Stylesheet::keysInFragment(fragment);
    QStringList expected;
    for (const Expected& entry : expectedDefaults())
        expected << entry.key;
    EXPECT_EQ(all, expected);
    // Goes from the key to its fragment and back. This holds only while the part of a key before
    // its first underscore is the name of the fragment that lists it.
    for (const QString& key : all)
        EXPECT_TRUE(Stylesheet::keysInFragment(Stylesheet::fragmentOfKey(key)).contains(key)) << key.toStdString();

    EXPECT_EQ(Stylesheet::fragmentOfKey(u"shadow_xOffset"_s), u"shadow"_s);
    // The cut is at the first underscore, so "a_b_c" gives "a" and not "a_b". A name without an
    // underscore comes back whole. Neither has to belong to a known fragment.
    EXPECT_EQ(Stylesheet::fragmentOfKey(u"a_b_c"_s), u"a"_s);
    EXPECT_EQ(Stylesheet::fragmentOfKey(u"plain"_s), u"plain"_s);
}

TEST(Stylesheet, CommonFragmentsKeepTheFirstObjectsOrder)
{
    FragmentsOnly panel({u"fill"_s, u"shadow"_s, u"stroke"_s, u"composite"_s, u"shape"_s});
    FragmentsOnly image({u"composite"_s, u"shadow"_s, u"image"_s, u"stroke"_s});
    FragmentsOnly caption({u"stroke"_s, u"font"_s});

    // The first object's list is filtered by the others: fill and shape drop out because the image
    // lacks them, and shadow, stroke, composite stay in the panel's order. With the objects
    // swapped, below, the same three come in the image's order, composite first.
    EXPECT_EQ(Stylesheet::commonFragmentsForObjects({&panel, &image}),
              (QStringList{u"shadow"_s, u"stroke"_s, u"composite"_s}));
    EXPECT_EQ(Stylesheet::commonFragmentsForObjects({&image, &panel}),
              (QStringList{u"composite"_s, u"shadow"_s, u"stroke"_s}));
    EXPECT_EQ(Stylesheet::commonFragmentsForObjects({&panel, &image, &caption}), QStringList{u"stroke"_s});
    EXPECT_EQ(Stylesheet::commonFragmentsForObjects({&panel}), panel.fragments);
    // The same object twice adds no duplicates and drops nothing.
    EXPECT_EQ(Stylesheet::commonFragmentsForObjects({&panel, &panel}), panel.fragments);
    EXPECT_TRUE(Stylesheet::commonFragmentsForObjects({}).isEmpty());
    // With no objects there is none that lacks the fragment, so this answers true. The list above
    // is empty all the same, because there is no first object to take candidates from.
    EXPECT_TRUE(Stylesheet::_fragmentIsCommonToObjects(u"fill"_s, {}));

    // A style is one of the objects that may be selected.
    StyleDef style;
    // One key is enough for the style to count as having the stroke fragment.
    style.setBoolValue(true, u"stroke_enabled"_s);
    EXPECT_EQ(Stylesheet::commonFragmentsForObjects({&panel, &style}), QStringList{u"stroke"_s});
}

TEST(Stylesheet, UserStyleNamesTakeTheFirstGapAcrossAllTypes)
{
    Stylesheet sheet;
    // The style made here is dropped and never added, so its name stays free and the next line can
    // use it.
    EXPECT_EQ(sheet.newUserDefinedStyle()->name(), u"UserStyle0000"_s);
    // 0000 is taken under one type and 0002 under another. The gap 0001 is found only if the names
    // of all types are looked at together; a search within Balloon alone would offer 0000 again.
    sheet.addStyle(styleNamed(u"UserStyle0000"_s), u"Panel"_s);
    sheet.addStyle(styleNamed(u"UserStyle0002"_s), u"Balloon"_s);
    EXPECT_TRUE(sheet._hasStyleNamed(u"UserStyle0002"_s));
    EXPECT_FALSE(sheet._hasStyleNamed(u"UserStyle0001"_s));

    const auto fresh = sheet.newUserDefinedStyle();
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->name(), u"UserStyle0001"_s);
    EXPECT_TRUE(fresh->keys().isEmpty());
    // Not added by making it.
    EXPECT_EQ(names(sheet.stylesForType(u"Panel"_s)), QStringList{u"UserStyle0000"_s});
    sheet.addStyle(fresh, u"Caption"_s);
    // With 0001 filled under a third type the names 0000 to 0002 are taken, so the next is 0003.
    EXPECT_EQ(sheet.newUserDefinedStyle()->name(), u"UserStyle0003"_s);

    // Every name taken: none is made.
    Stylesheet full;
    StyleList many;
    // The number is padded with zeros to four digits, so 7 gives UserStyle0007 and the last is
    // UserStyle9999. Alternating between two types means neither list alone uses up the names.
    for (int i = 0; i < 10000; ++i)
        full.addStyle(styleNamed(u"UserStyle%1"_s.arg(i, 4, 10, QLatin1Char('0'))), i % 2 ? u"A"_s : u"B"_s);
    // Running out is reported as a null string, which newUserDefinedStyle() turns into a null
    // style and one log line. Callers therefore have to check the returned pointer.
    EXPECT_TRUE(full._generateStyleName().isNull());
    LogCapture log;
    EXPECT_EQ(full.newUserDefinedStyle(), nullptr);
    EXPECT_EQ(log.lines().size(), 1);
}

// The answer depends on fill_imageID alone. The fill type is not consulted, so an image counts as
// used even while the style fills with something else, and the same identifier under another key
// does not count.
TEST(Stylesheet, IsUsingImageLooksAtTheFillImageOfEveryStyle)
{
    Stylesheet sheet;
    auto a = styleNamed(u"a"_s);
    auto b = styleNamed(u"b"_s);
    a->setValueForKey(u"IMAGE-1"_s, u"fill_imageID"_s);
    a->setIntValue(0, u"fill_type"_s);   // not filling with an image at all
    b->setValueForKey(u"IMAGE-2"_s, u"stroke_brushID"_s);
    sheet.addStyle(a, u"Panel"_s);
    sheet.addStyle(b, u"Image"_s);
    EXPECT_TRUE(sheet.isUsingImage(u"IMAGE-1"_s));
    EXPECT_FALSE(sheet.isUsingImage(u"IMAGE-2"_s));
    EXPECT_FALSE(sheet.isUsingImage(u"null"_s));
    // The identifier now sits under the key that is looked at as well, and the answer changes at
    // once.
    b->setValueForKey(u"IMAGE-2"_s, u"fill_imageID"_s);
    EXPECT_TRUE(sheet.isUsingImage(u"IMAGE-2"_s));
}

TEST(Stylesheet, AddingAndRemovingUndoAndRedoThroughTheComic)
{
    UndoManager undo;
    // Without automatic grouping, each begin and end pair below makes exactly one undo step, so
    // one undo() takes back what the pair encloses.
    undo.setGroupsByEvent(false);
    StandInComic comic;
    comic.undoManager = &undo;
    // Held by a shared pointer so that the test can destroy it near the end while its inverses are
    // still on the undo stack.
    auto sheet = std::make_shared<Stylesheet>();
    sheet->addStyle(styleNamed(u"default"_s), u"Panel"_s);   // before the comic: nothing recorded
    sheet->setComic(&comic);
    EXPECT_TRUE(comic.calls.isEmpty());
    EXPECT_FALSE(undo.canUndo());

    // A style of a new type: undo removes it and leaves the type's (empty) list in place.
    auto user = styleNamed(u"UserStyle0000"_s);
    undo.beginUndoGrouping();
    sheet->addStyle(user, u"Balloon"_s);
    undo.endUndoGrouping();
    EXPECT_EQ(names(sheet->stylesForType(u"Balloon"_s)), QStringList{u"UserStyle0000"_s});
    undo.undo();
    // Checked before the emptiness, since names() would report a missing list as empty too.
    ASSERT_NE(sheet->stylesForType(u"Balloon"_s), nullptr);
    EXPECT_TRUE(sheet->stylesForType(u"Balloon"_s)->empty());
    // The undo takes the style out by way of the comic callback as well, so the comic hears of
    // undone changes just as of direct ones.
    EXPECT_EQ(comic.calls, (QStringList{u"add UserStyle0000"_s, u"remove UserStyle0000"_s}));
    undo.redo();
    EXPECT_EQ(names(sheet->stylesForType(u"Balloon"_s)), QStringList{u"UserStyle0000"_s});

    // Removal from the middle comes back at its old index.
    auto second = styleNamed(u"UserStyle0001"_s);
    auto third = styleNamed(u"UserStyle0002"_s);
    // Both additions go into one group, leaving Panel with default, UserStyle0001 and
    // UserStyle0002 at indexes 0, 1 and 2.
    undo.beginUndoGrouping();
    sheet->addStyle(second, u"Panel"_s);
    sheet->addStyle(third, u"Panel"_s);
    undo.endUndoGrouping();
    // Drops the setup's entries, so that the comparison below sees just the removal, its undo and
    // its redo.
    comic.calls.clear();
    undo.beginUndoGrouping();
    sheet->removeStyle(second, u"Panel"_s);
    undo.endUndoGrouping();
    EXPECT_EQ(names(sheet->stylesForType(u"Panel"_s)), (QStringList{u"default"_s, u"UserStyle0002"_s}));
    undo.undo();
    EXPECT_EQ(names(sheet->stylesForType(u"Panel"_s)),
              (QStringList{u"default"_s, u"UserStyle0001"_s, u"UserStyle0002"_s}));
    // The very same object returns, not a copy of it, so whatever still points at the style
    // matches the one in the list again.
    EXPECT_EQ(sheet->stylesForType(u"Panel"_s)->at(1), second);
    undo.redo();
    EXPECT_EQ(names(sheet->stylesForType(u"Panel"_s)), (QStringList{u"default"_s, u"UserStyle0002"_s}));
    EXPECT_EQ(comic.calls, (QStringList{u"remove UserStyle0001"_s, u"add UserStyle0001"_s, u"remove UserStyle0001"_s}));

    // A comic that records no undo still hears of every change.
    comic.undoManager = nullptr;
    // The count is kept to show that the next addition records no step, although the comic still
    // gets its callback.
    const int steps = undo.undoCount();
    sheet->addStyle(styleNamed(u"UserStyle0005"_s), u"Panel"_s);
    EXPECT_EQ(undo.undoCount(), steps);
    EXPECT_EQ(comic.calls.last(), u"add UserStyle0005"_s);

    // The stylesheet gone, its inverses left on the stack do nothing.
    comic.undoManager = &undo;
    undo.beginUndoGrouping();
    sheet->addStyle(styleNamed(u"UserStyle0006"_s), u"Panel"_s);
    undo.endUndoGrouping();
    // The comic is detached before the stylesheet goes, while the group recorded just above stays
    // on the stack.
    sheet->setComic(nullptr);
    sheet.reset();
    // Nothing is compared afterwards. The inverse must notice that its stylesheet no longer exists
    // and leave it alone, and the test passes when the call simply returns.
    undo.undo();
}

TEST(Stylesheet, RemovingAStyleThatIsNotListedChangesNothing)
{
    StandInComic comic;
    Stylesheet sheet;
    sheet.setComic(&comic);
    auto listed = styleNamed(u"default"_s);
    sheet.addStyle(listed, u"Panel"_s);
    comic.calls.clear();

    LogCapture log;
    // Styles are matched by identity, so sharing the name "default" is not enough to have the
    // listed one removed.
    sheet.removeStyle(styleNamed(u"default"_s), u"Panel"_s);   // same name, another style
    sheet.removeStyle(listed, u"Balloon"_s);                   // another type
    sheet.removeStyle(nullptr, u"Panel"_s);
    // The list holds one style, so index 4 names none, and the insertion at 7 on the next line
    // lies beyond the end. Both are refused with a log line instead of being clamped to the list.
    sheet.removeObject(listed, u"Panel"_s, 4);
    sheet.insertObject(listed, u"Panel"_s, 7);
    // Five refused calls, one line each.
    EXPECT_EQ(log.lines().size(), 5) << joined(log.lines()).toStdString();
    EXPECT_EQ(names(sheet.stylesForType(u"Panel"_s)), QStringList{u"default"_s});
    // A refused removal must not create a list for the type. An undone addition, by contrast,
    // leaves an empty one behind.
    EXPECT_EQ(sheet.stylesForType(u"Balloon"_s), nullptr);
    EXPECT_TRUE(comic.calls.isEmpty());
}

namespace {
struct StylesObserver : KeyValueObserver
{
    QStringList seen;
    // Records key path, kind of change and the size of the Panel list at the moment of the call,
    // with -1 for no list. The cast holds because the observer is attached only to a Stylesheet.
    void observeValueForKeyPath(const QString& keyPath, Object* object, const ChangeRecord& change, void*) override
    {
        const auto* sheet = static_cast<Stylesheet*>(object);
        seen << keyPath + u" "_s + QString::number(int(change.kind)) + u" "_s
                    + QString::number(sheet->stylesForType(u"Panel"_s) ? int(sheet->stylesForType(u"Panel"_s)->size()) : -1);
    }
};
}  // namespace

TEST(Stylesheet, ObserversOfStylesHearAPlainChangeAfterTheListChanged)
{
    Stylesheet sheet;
    StylesObserver observer;
    sheet.addObserver(&observer, u"styles"_s);
    auto style = styleNamed(u"default"_s);
    sheet.addStyle(style, u"Panel"_s);
    sheet.removeStyle(style, u"Panel"_s);
    // The sizes 1 and 0 are those after the addition and after the removal, so the list has
    // already changed when observers are told. Both arrive as kind 1, so an observer cannot tell
    // one from the other by the kind and has to read the list again.
    EXPECT_EQ(observer.seen, (QStringList{u"styles 1 1"_s, u"styles 1 0"_s}));
    // Needed before the scope ends: the observer is declared after the stylesheet, so it is
    // destroyed first and would leave a dangling pointer registered.
    sheet.removeObserver(&observer, u"styles"_s);
}

namespace {

// A model object drawn with a style, coded with a reference to it, as elements are.
class StyledStandIn : public Object
{
    Q_OBJECT
public:
    StyledStandIn() = default;
    explicit StyledStandIn(Coder& coder) : Object(coder)
    {
        style = coder.decodeObjectOfClassForKey<StyleDef>(u"style"_s);
    }
    // The style is written as an object, not by name or uuid. That elements and stylesheet end up
    // with one style after decoding depends on the coder recognising an object it has already met.
    void encodeWithCoder(Coder& coder) const override { coder.encodeObject(style, u"style"_s); }
    std::shared_ptr<StyleDef> style;
};

// A comic's share of coding: the stylesheet and the objects using its styles.
class ComicStandIn : public Object
{
    Q_OBJECT
public:
    ComicStandIn() = default;
    explicit ComicStandIn(Coder& coder) : Object(coder)
    {
        // The keys have to match those in encodeWithCoder below. The elements refer to styles that
        // the stylesheet holds too.
        stylesheet = coder.decodeObjectOfClassForKey<Stylesheet>(u"stylesheet"_s);
        elements = coder.decodeObjectsForKey<StyledStandIn>(u"elements"_s);
    }
    void encodeWithCoder(Coder& coder) const override
    {
        coder.encodeObject(stylesheet, u"stylesheet"_s);
        coder.encodeObjects(elements, u"elements"_s);
    }
    std::shared_ptr<Stylesheet> stylesheet;
    std::vector<std::shared_ptr<StyledStandIn>> elements;
};

// Both classes have to be known by name for an archive that contains them to be decoded.
REGISTER_CODING_CLASS(StyledStandIn);
REGISTER_CODING_CLASS(ComicStandIn);

// Writes a "Styles" value of the caller's choice under the stylesheet's class name.
class StylesheetWriter : public Object
{
    Q_OBJECT
public:
    QVariant styles;
    // The archive names the real class, so decoding it builds a Stylesheet from these values. That
    // is why this writer has no decoding constructor and is not registered.
    QString classNameForCoder() const override { return u"Stylesheet"_s; }
    void encodeWithCoder(Coder& coder) const override
    {
        // "Styles" and "Name" are the keys a Stylesheet decodes from, as the test with this writer
        // shows by reading "Sheet" back as the name.
        coder.encodeValue(styles, u"Styles"_s);
        coder.encodeString(u"Sheet"_s, u"Name"_s);
    }
};

}  // namespace

// Copies the comic the two ways styles travel: the in-memory archive (the clipboard, copies) and
// the document XML.
std::shared_ptr<ComicStandIn> copyThroughKeyedArchive(const ComicStandIn& comic)
{
    return copyObjectByArchiving(comic);
}

std::shared_ptr<ComicStandIn> copyThroughXML(const ComicStandIn& comic)
{
    // The prefix is set on both sides, so that names written with it are recognised when the same
    // data is read.
    DWXMLArchiver::setCustomNamespacePrefix(u"fy"_s, kDWXMLCustomNamespaceURI);
    DWXMLUnarchiver::setCustomNamespacePrefix(u"fy"_s, kDWXMLCustomNamespaceURI);
    const QByteArray data = DWXMLArchiver::archivedDataWithRootObject(&comic);
    QVariantList warnings;
    auto copy = std::dynamic_pointer_cast<ComicStandIn>(DWXMLUnarchiver::unarchiveObjectWithData(data, &warnings));
    // The warnings are checked here because the caller receives only the copy. A root of another
    // class gives null, which the caller asserts against.
    EXPECT_TRUE(warnings.isEmpty());
    return copy;
}

// The parameter is the copying function itself, so one test body runs unchanged for each way of
// copying.
class StylesheetCopy : public ::testing::TestWithParam<std::shared_ptr<ComicStandIn> (*)(const ComicStandIn&)>
{
};

TEST_P(StylesheetCopy, ASharedStyleStaysOneAndEveryValueComesBack)
{
    StandInClass panel(u"TestCodedPanel"_s, kAllFragments);
    startRegistry();
    ComicStandIn comic;
    comic.stylesheet = Stylesheet::defaultStylesheetForTypes({panel.name});
    comic.stylesheet->setName(u"Mine"_s);
    const auto original = comic.stylesheet->styleWithName(u"default"_s, panel.name);
    // A null object would make the comparison of that key say little, so it gets a recognisable
    // string such as "RESOURCE-stroke_brushID" that has to survive the copy.
    for (const QString& key : original->keys()) {
        if (isNullObject(original->valueForKey(key)))   // artwork the registry has not found
            original->setValueForKey(u"RESOURCE-"_s + key, key);
    }
    auto user = comic.stylesheet->newUserDefinedStyle();
    user->setFloatValue(4.0f, u"stroke_width"_s);
    auto gradient = std::make_shared<DWGradient>();
    gradient->setType(0);
    gradient->setAngle(33);
    gradient->addColorStopWithColor(Color::colorWithCalibratedRed(0.25f, 0.5f, 0.75f, 0.5f), 0.4f);
    user->setValueForKey(variantFromObject(gradient), u"fill_gradient"_s);
    user->setValueForKey(QVariant(), u"shadow_color"_s);   // as an undo to "no value" leaves it
    comic.stylesheet->addStyle(user, panel.name);
    // Elements 0 and 1 share the user style and element 2 takes the default. This gives one style
    // with three holders, counting the stylesheet, and one with two.
    for (int i = 0; i < 3; ++i) {
        comic.elements.push_back(std::make_shared<StyledStandIn>());
        comic.elements.back()->style = i < 2 ? user : comic.stylesheet->styleWithName(u"default"_s, panel.name);
    }

    // Starts after the setup, so only lines logged by the copying itself count.
    LogCapture log;
    const auto copy = GetParam()(comic);
    EXPECT_TRUE(log.lines().isEmpty()) << joined(log.lines()).toStdString();
    ASSERT_TRUE(copy);
    ASSERT_TRUE(copy->stylesheet);
    ASSERT_EQ(copy->elements.size(), 3u);
    EXPECT_EQ(copy->stylesheet->name(), u"Mine"_s);
    const auto copiedUser = copy->stylesheet->styleWithName(u"UserStyle0000"_s, panel.name);
    const auto copiedDefault = copy->stylesheet->styleWithName(u"default"_s, panel.name);
    ASSERT_TRUE(copiedUser);
    ASSERT_TRUE(copiedDefault);
    EXPECT_NE(copiedUser, user);
    // These compare pointers: the elements must hold the same object as the copied stylesheet, not
    // equal twins, or editing the style in the sheet would no longer reach the elements.
    EXPECT_EQ(copy->elements[0]->style, copiedUser);
    EXPECT_EQ(copy->elements[1]->style, copiedUser);
    EXPECT_EQ(copy->elements[2]->style, copiedDefault);
    // Copying keeps the uuid, whereas a newly made default style gets its own.
    EXPECT_EQ(copiedUser->uuid(), user->uuid());
    EXPECT_EQ(copiedUser->floatValueForKey(u"stroke_width"_s), 4.0f);
    // An explicitly stored invalid value has to come back invalid, not as the null object or a
    // built-in default.
    EXPECT_FALSE(copiedUser->valueForKey(u"shadow_color"_s).isValid());

    // Every value of the default style comes back with its kind.
    QStringList keys = copiedDefault->keys(), expectedKeys = original->keys();
    keys.sort();
    expectedKeys.sort();
    EXPECT_EQ(joined(keys), joined(expectedKeys));
    for (const QString& key : expectedKeys) {
        const QVariant before = original->valueForKey(key), after = copiedDefault->valueForKey(key);
        // The copied gradient is an object of its own, so its variant would not compare equal; it
        // and the font are checked by selected properties further down.
        if (key == u"fill_gradient"_s || key == u"font_font"_s)
            continue;
        EXPECT_EQ(after.metaType(), before.metaType()) << key.toStdString();
        EXPECT_EQ(after, before) << key.toStdString();
    }
    EXPECT_EQ(copiedDefault->valueForKey(u"font_font"_s).value<QFont>().pointSizeF(), 13.0);
    const auto copiedGradient = gradientFromVariant(copiedUser->valueForKey(u"fill_gradient"_s));
    ASSERT_TRUE(copiedGradient);
    EXPECT_NE(copiedGradient, gradient);
    EXPECT_EQ(copiedGradient->type(), 0u);
    EXPECT_EQ(copiedGradient->angle(), 33.0f);
    // A new gradient brings two stops and the test added one, so there are three, with the added
    // one last at index 2.
    ASSERT_EQ(copiedGradient->countOfColorStops(), 3);
    EXPECT_EQ(copiedGradient->colorStops()[2]->offset(), 0.4f);
    EXPECT_EQ(copiedGradient->colorStops()[2]->color(), Color::colorWithCalibratedRed(0.25f, 0.5f, 0.75f, 0.5f));
    EXPECT_EQ(gradientFromVariant(copiedDefault->valueForKey(u"fill_gradient"_s))->countOfColorStops(), 2);

    // The copy's lists can be changed like any.
    copy->stylesheet->removeStyle(copiedUser, panel.name);
    EXPECT_EQ(names(copy->stylesheet->stylesForType(panel.name)), QStringList{u"default"_s});
    // The original still lists both styles, so the copy shares no list with it.
    EXPECT_EQ(names(comic.stylesheet->stylesForType(panel.name)), (QStringList{u"default"_s, u"UserStyle0000"_s}));
}

INSTANTIATE_TEST_SUITE_P(KeyedArchiveAndXML, StylesheetCopy, ::testing::Values(&copyThroughKeyedArchive, &copyThroughXML));

// One entry is a list with a bad item and the other no list at all, to show that damage is dropped
// at the smallest level: the item alone, or the whole entry.
TEST(Stylesheet, DecodedEntriesThatAreNotListsOfStylesAreDropped)
{
    StylesheetWriter writer;
    auto style = styleNamed(u"default"_s);
    writer.styles = QVariantMap{{u"Panel"_s, QVariantList{variantFromObject(style), u"junk"_s}},
                                {u"Balloon"_s, u"not a list"_s}};
    LogCapture log;
    const auto sheet = std::dynamic_pointer_cast<Stylesheet>(copyByArchiving(writer));
    ASSERT_TRUE(sheet);
    // One line for the "junk" item and one for Balloon. Panel keeps its good style, while Balloon
    // gets no list, not even an empty one.
    EXPECT_EQ(log.lines().size(), 2) << joined(log.lines()).toStdString();
    EXPECT_EQ(names(sheet->stylesForType(u"Panel"_s)), QStringList{u"default"_s});
    EXPECT_EQ(sheet->stylesForType(u"Balloon"_s), nullptr);
    EXPECT_EQ(sheet->name(), u"Sheet"_s);
}

#include "StylesheetTests.moc"

// The first notice is counted, the one after cleaning is not, so the count ends at 1. The second
// clean() finds nothing left to remove and has to be harmless.
TEST(Stylesheet, CleanLeavesTheNotificationCentreOnce)
{
    Stylesheet sheet;
    int heard = 0;
    NotificationCenter::defaultCenter().addObserver(&sheet, u"TestStylesheetNotice"_s, nullptr,
                                                    [&](const Notification&) { ++heard; });
    NotificationCenter::defaultCenter().postNotification(u"TestStylesheetNotice"_s);
    sheet.clean();
    sheet.clean();
    NotificationCenter::defaultCenter().postNotification(u"TestStylesheetNotice"_s);
    EXPECT_EQ(heard, 1);
}
