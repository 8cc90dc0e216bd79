// The style column: its tabs and which palettes they show, update and revert of one fragment or
// of all, new style from the selection, and the warning about overrides the user cannot see.
// Each command is one undo step that gives back the styles, the overrides and the document.
#include "StyleInspectorSupport.h"

#include "Documents/AppController.h"
#include "Documents/BlankTemplate.h"
#include "Documents/ComicWindow.h"
#include "Model/ViewSettings.h"
#include "Kit/DWSeparatorView.h"
#include "Kit/DWTabView.h"
#include "Kit/DWTabViewItem.h"
#include "Platform/Runtime/UserDefaults.h"

#include <QAbstractButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QCheckBox>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The two colours differ from each other, so a test that gives one to each balloon can tell whose
// value ended up in the style.
const Color kRed = Color::colorWithCalibratedRed(1, 0, 0, 1);
const Color kGreen = Color::colorWithCalibratedRed(0, 1, 0, 1);

// Alerts answered with a button and, when asked, the "do not show again" box.
class AnsweringAlerts : public Alerts
{
public:
    // The object makes itself the shared alerts on construction and leaves none behind on
    // destruction. It does not put an earlier one back, so two of them must not overlap: the end
    // of the inner one would also switch off the outer. Tests that need several answers give each
    // its own block.
    AnsweringAlerts(int answer, bool suppress) : answer(answer), suppress(suppress) { Alerts::setShared(this); }
    ~AnsweringAlerts() override { Alerts::setShared(nullptr); }
    int runAlert(const AlertRequest& request) override
    {
        // Recorded before the answer is returned, so a test can count the questions and name them,
        // and an empty list means that nothing was asked.
        identifiers << request.identifier;
        // The pointer is set only for an alert that offers the box. The box is filled in whatever
        // the answer is, so it is up to the caller to decide whether a tick that comes with a
        // cancel counts.
        if (request.suppressionButtonState)
            *request.suppressionButtonState = suppress;
        return answer;
    }
    // In these tests 0 leaves the document as it was and 1 lets the command go on.
    int answer;
    bool suppress;
    QStringList identifiers;
};

// The hidden-override warning wanted, as a new user has it; the stored answer goes afterwards.
struct WarningPreference
{
    // The destructor removes the key instead of writing an earlier value back, so a test that ends
    // with the warning switched off does not pass that on to the next one.
    WarningPreference() { UserDefaults::standardUserDefaults().setBool(true, HiddenOverrideWarningPreference); }
    ~WarningPreference() { UserDefaults::standardUserDefaults().removeObjectForKey(HiddenOverrideWarningPreference); }
};

// Three balloons on which the update and revert tests work. They are expected to share one style:
// a and b get overrides and are selected, while other stays untouched and shows whether a change
// has reached the style itself.
struct ColumnFixture : StyleColumnFixture
{
    ColumnFixture()
    {
        a = addStyled<Balloon>(u"a"_s, Rect(10, 10, 80, 60));
        b = addStyled<Balloon>(u"b"_s, Rect(110, 10, 80, 60));
        other = addStyled<Balloon>(u"other"_s, Rect(200, 10, 80, 60));
        // Adding the balloons must not count as undo steps, because the tests compare undoCount
        // with exact numbers.
        undo().removeAllActions();
    }
    std::shared_ptr<Balloon> a, b, other;
};

}

TEST(StyleColumn, FiveTabsHoldTheirFragmentsWithEnabledBoxesWhereTheyCanBeSwitchedOff)
{
    StyleColumnFixture f;
    DWTabView* tabs = f.column->tabView();
    ASSERT_EQ(tabs->numberOfTabViewItems(), 5);
    EXPECT_EQ(tabs->indexOfTabViewItem(tabs->selectedTabViewItem()), 0);
    // The flag says whether the palette's header shows its enabled box. The list is checked in a
    // loop of its own, after the walk through the tabs.
    const std::vector<std::pair<QString, bool>> expected = {
        {StyleFragmentFill, true},        {StyleFragmentStroke, true},    {StyleFragmentShape, false},
        {StyleFragmentFont, false},       {StyleFragmentText, false},     {StyleFragmentShadow, true},
        {StyleFragmentThreeD, true},      {StyleFragmentReflection, true}, {StyleFragmentComposite, false},
        {StyleFragmentImage, false},      {StyleFragmentLettering, false},
    };
    // Counts along with tabGroups, one step per group, so the groups have to be in the same order
    // as the tabs of the view.
    int tab = 0;
    for (const StyleManager::TabGroup& group : StyleManager::tabGroups()) {
        for (const QString& fragment : group.fragments) {
            SCOPED_TRACE(fragment.toStdString());
            StylePaletteController& palette = f.palette(fragment);
            // The palette's name is built from the fragment's: a fragment called "abc" would have
            // the palette "StylePaletteAbc". Only the first letter changes, the rest keeps its
            // case.
            EXPECT_EQ(palette.name(), u"StylePalette"_s + fragment.left(1).toUpper() + fragment.mid(1));
            // The element type's palettes are on their tab only while the selection has them.
            if (!f.column->specificPaletteTypes().contains(fragment)) {
                EXPECT_TRUE(tabs->tabViewItemAtIndex(tab)->view()->isAncestorOf(palette.view()));
            }
            // The first palette of a tab has no separator above it.
            EXPECT_EQ(palette.separator()->isHidden(), fragment == group.fragments.front());
        }
        ++tab;
    }
    for (const auto& [fragment, shown] : expected)
        EXPECT_EQ(!f.palette(fragment).enabledCheckbox()->isHidden(), shown) << fragment.toStdString();
    // Fragments without a tab build nothing.
    EXPECT_EQ(f.column->paletteForFragment(StyleFragmentBalloon), nullptr);
    EXPECT_EQ(f.column->paletteForFragment(StyleFragmentNone), nullptr);
}

TEST(StyleColumn, TheElementTypeTabShowsThePalettesEverySelectedStyleHas)
{
    StyleColumnFixture f;
    auto lettering = f.addStyled<Lettering>(u"title"_s, Rect(10, 10, 150, 50), u"POW"_s);
    auto picture = f.addPicture(u"photo"_s, Rect(10, 80, 60, 40));
    auto balloon = f.addStyled<Balloon>(u"balloon"_s);
    // A palette can be off its tab in two ways, without a parent or hidden inside one. Both count
    // as not shown here.
    const auto shown = [&](const QString& fragment) {
        QWidget* view = f.palette(fragment).view();
        return view->parentWidget() && !view->isHidden();
    };
    struct Case
    {
        const char* name;
        std::vector<Element*> selection;
        bool image, lettering;
    };
    // All the cases run on the same column, so each one also shows that the palettes of the case
    // before it have gone. A picture and a lettering together show neither palette, because
    // neither fragment belongs to both styles.
    const std::vector<Case> cases = {
        {"nothing", {}, false, false},
        {"lettering", {lettering.get()}, false, true},
        {"picture", {picture.get()}, true, false},
        {"picture and lettering", {picture.get(), lettering.get()}, false, false},
        {"balloon", {balloon.get()}, false, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Each case starts from an empty selection and adds its elements one by one. Without this
        // the elements of the previous case would still be selected.
        f.document->deselectAll();
        for (Element* element : test.selection)
            f.document->_changeFromState(f.document->_currentState(), 3, element);
        f.settle();
        EXPECT_EQ(shown(StyleFragmentImage), test.image);
        EXPECT_EQ(shown(StyleFragmentLettering), test.lettering);
        if (test.image || test.lettering) {
            // Alone on its tab: at the top, without a separator.
            StylePaletteController& palette = f.palette(test.image ? StyleFragmentImage : StyleFragmentLettering);
            EXPECT_EQ(palette.view()->y(), 0);
            EXPECT_TRUE(palette.separator()->isHidden());
        }
    }
}

TEST(StyleColumn, TheColumnIsAsTallAsTheChosenTabsContent)
{
    StyleColumnFixture f;
    auto balloon = f.addStyled<Balloon>(u"balloon"_s);
    f.selectElements({balloon.get()});
    DWTabView* tabs = f.column->tabView();
    for (int tab = 0; tab < tabs->numberOfTabViewItems(); ++tab) {
        SCOPED_TRACE(tab);
        tabs->selectTabViewItemAtIndex(tab);
        // The content's height is measured from the top of the tab's page to the lower edge of the
        // used frame: a frame at y 5 that is 200 high gives 205. An empty frame counts as 0,
        // whatever its y is.
        const QRect used = tabs->tabViewItemAtIndex(tab)->usedFrame();
        const int content = used.isEmpty() ? 0 : used.y() + used.height();
        EXPECT_EQ(f.container.height(), tabs->y() + DWTabView::kLabelHeight + content);
    }
    tabs->selectTabViewItemAtIndex(0);
    // Kept for the comparison at the end, which shows that the column also shrinks when a tab with
    // less content is chosen, and does not only grow.
    const int fillTab = f.container.height();
    tabs->selectTabViewItemAtIndex(4);
    // A balloon has neither a picture nor lettering: the last tab is empty.
    EXPECT_EQ(f.container.height(), tabs->y() + DWTabView::kLabelHeight);
    EXPECT_LT(f.container.height(), fillTab);
}

// ---- Update and revert ----

TEST(StyleColumn, UpdateMovesEveryFillOverrideIntoTheStyleAsOneUndoStep)
{
    // Three fill overrides and one of the shadow are set on a. The click must move the three into
    // the shared style and leave the fourth on the balloon, and one undo must bring all of that
    // back.
    ColumnFixture f;
    const auto style = f.a->style();
    // Taken before any override exists and compared only at the very end.
    const QByteArray before = f.xml();
    f.a->setValueForKey(QVariant::fromValue(kRed), StyleFillColor);
    f.a->setIntValue(1, StyleFillType);
    f.a->setFloatValue(0.25f, StyleFillImageTintOpacity);
    f.a->setFloatValue(5, StyleShadowBlurRadius);  // another fragment: left alone
    f.selectElements({f.a.get()});
    const QByteArray edited = f.xml();
    // The four edits above have registered undo steps of their own. They are dropped here, so the
    // count of 1 further down stands for the click alone.
    f.undo().removeAllActions();
    StylePaletteController& fill = f.palette(StyleFragmentFill);
    EXPECT_TRUE(fill.updateButton()->isEnabled());

    fill.updateButton()->click();
    f.settle();
    EXPECT_EQ(f.a->styleOverridesForFragment(StyleFragmentFill), QStringList());
    EXPECT_EQ(f.a->styleOverrides().keys(), QStringList{StyleShadowBlurRadius});
    EXPECT_EQ(style->valueForKey(StyleFillColor).value<Color>(), kRed);
    EXPECT_EQ(style->valueForKey(StyleFillType).toInt(), 1);
    EXPECT_FLOAT_EQ(style->valueForKey(StyleFillImageTintOpacity).toFloat(), 0.25f);
    // The other balloons of the style follow it.
    EXPECT_EQ(f.other->valueForKey(StyleFillColor).value<Color>(), kRed);
    EXPECT_FALSE(fill.updateButton()->isEnabled());
    EXPECT_FALSE(fill.revertButton()->isEnabled());

    // Three keys leave the balloon and three values enter the style, yet the user has to undo only
    // once.
    ASSERT_EQ(f.undo().undoCount(), 1);
    f.undo().undo();
    f.settle();
    EXPECT_EQ(f.xml(), edited);
    EXPECT_EQ(f.a->styleOverridesForFragment(StyleFragmentFill).size(), 3);
    EXPECT_NE(style->valueForKey(StyleFillColor).value<Color>(), kRed);
    // The second round shows that a redo registers its way back as completely as the first run
    // did.
    f.undo().redo();
    f.undo().undo();
    EXPECT_EQ(f.xml(), edited);
    // Makes sure that the overrides show in the XML at all. If they did not, the comparisons with
    // the edited state would prove nothing.
    EXPECT_NE(f.xml(), before);
}

// With a red and b green, the values go into the style in the order of the selection, so b's green
// replaces a's red. Both overrides are dropped, including the one that lost, and a therefore turns
// green as well.
TEST(StyleColumn, UpdateOfOneKeyOverriddenDifferentlyTakesTheLaterObjectsValue)
{
    ColumnFixture f;
    f.a->setValueForKey(QVariant::fromValue(kRed), StyleStrokeColor);
    f.b->setValueForKey(QVariant::fromValue(kGreen), StyleStrokeColor);
    f.selectElements({f.a.get(), f.b.get()});
    f.column->updateStyleForFragment(StyleFragmentStroke);
    EXPECT_EQ(f.a->style()->valueForKey(StyleStrokeColor).value<Color>(), kGreen);
    EXPECT_TRUE(f.a->styleOverrides().isEmpty());
    EXPECT_TRUE(f.b->styleOverrides().isEmpty());
    EXPECT_EQ(f.a->valueForKey(StyleStrokeColor).value<Color>(), kGreen);
}

// The fill's revert takes the colour and the image mode away but leaves the stroke width, so the
// column still reports overrides. Only the button for all fragments removes the last one and then
// disables itself. The two clicks are two undo steps, and undoing both gives the XML from before
// the first.
TEST(StyleColumn, RevertDropsTheFragmentsOverridesAndUndoGivesThemBack)
{
    ColumnFixture f;
    f.a->setValueForKey(QVariant::fromValue(kRed), StyleFillColor);
    f.a->setIntValue(2, StyleFillImageMode);
    f.a->setFloatValue(3, StyleStrokeWidth);
    f.selectElements({f.a.get()});
    const QByteArray edited = f.xml();
    f.undo().removeAllActions();

    f.palette(StyleFragmentFill).revertButton()->click();
    f.settle();
    EXPECT_EQ(f.a->styleOverrides().keys(), QStringList{StyleStrokeWidth});
    EXPECT_NE(f.a->valueForKey(StyleFillColor).value<Color>(), kRed);
    EXPECT_TRUE(f.column->selectionHasOverrides());

    f.column->revertAllButton()->click();
    f.settle();
    EXPECT_TRUE(f.a->styleOverrides().isEmpty());
    EXPECT_FALSE(f.column->selectionHasOverrides());
    EXPECT_FALSE(f.column->revertAllButton()->isEnabled());

    ASSERT_EQ(f.undo().undoCount(), 2);
    f.undo().undo();
    f.undo().undo();
    EXPECT_EQ(f.xml(), edited);
}

TEST(StyleColumn, NothingSelectedChangesNothingAndAsksNothing)
{
    ColumnFixture f;
    WarningPreference wanted;
    // The answer 1 would let a command go on, so if one did act on the empty selection, the XML
    // would change as well as the list of questions.
    AnsweringAlerts alerts(1, false);
    // The document does hold an override, on a balloon that is not selected. A command that looked
    // beyond the selection would find something to change.
    f.a->setValueForKey(QVariant::fromValue(kRed), StyleFillColor);
    f.selectElements({});
    const QByteArray before = f.xml();
    f.undo().removeAllActions();
    // An empty fragment name stands for all fragments.
    f.column->updateStyleForFragment(QString());
    f.column->revertStyleForFragment(StyleFragmentFill);
    f.column->newStyle();
    EXPECT_EQ(f.xml(), before);
    EXPECT_EQ(f.undo().undoCount(), 0);
    EXPECT_TRUE(alerts.identifiers.isEmpty());
}

// ---- Hidden overrides ----

TEST(StyleColumn, HiddenOverridesAreAskedAboutUntilTheUserSaysNotTo)
{
    // The three blocks build on each other. The cancelled update must leave the fill override for
    // the second block, and the second moves it into the style, so that only the shadow's is left
    // for the third.
    ColumnFixture f;
    WarningPreference wanted;
    f.a->setValueForKey(QVariant::fromValue(kRed), StyleFillColor);
    f.a->setFloatValue(4, StyleShadowBlurRadius);
    f.selectElements({f.a.get()});
    const QByteArray before = f.xml();
    {
        // The user ticks the box but cancels. The update does not happen, and the tick is not
        // stored either: the preference is still on afterwards.
        AnsweringAlerts cancel(0, true);
        f.column->updateStyleForFragment(StyleFragmentFill);
        EXPECT_EQ(cancel.identifiers, QStringList{u"HiddenOverrideWarningTitle"_s});
        EXPECT_EQ(f.xml(), before);
        EXPECT_TRUE(UserDefaults::standardUserDefaults().boolForKey(HiddenOverrideWarningPreference));
    }
    {
        // The same tick together with OK does count. The fill goes into the style and the
        // preference is switched off.
        AnsweringAlerts ok(1, true);
        f.column->updateStyleForFragment(StyleFragmentFill);
        EXPECT_EQ(ok.identifiers.size(), 1);
        EXPECT_EQ(f.a->style()->valueForKey(StyleFillColor).value<Color>(), kRed);
        EXPECT_FALSE(UserDefaults::standardUserDefaults().boolForKey(HiddenOverrideWarningPreference));
    }
    {
        // The answer 0 would cancel, so the empty list of overrides at the end also shows that no
        // question stood in the way of the revert.
        AnsweringAlerts never(0, false);
        f.column->revertStyleForFragment(StyleFragmentShadow);
        EXPECT_TRUE(never.identifiers.isEmpty());
        EXPECT_TRUE(f.a->styleOverrides().isEmpty());
    }
}

// An override is hidden when a selected element has it but the palettes the command is about do
// not show it. The predicate is called directly here, so no alert is involved.
TEST(StyleColumn, WhatCountsAsHidden)
{
    StyleColumnFixture f;
    auto balloon = f.addStyled<Balloon>(u"balloon"_s);
    auto panel = f.addStyled<Panel>(u"panel"_s, Rect(150, 20, 100, 100));
    // A panel has no font; a balloon's font override is not shown while both are selected.
    balloon->setValueForKey(QVariant::fromValue(kRed), StyleFontColor);
    panel->setValueForKey(QVariant::fromValue(kRed), StyleFillColor);
    struct Case
    {
        const char* name;
        std::vector<Element*> selection;
        QString fragment;
        bool hidden;
    };
    // The balloon overrides only its font colour. Asked about the font, or about all fragments,
    // the user can see it; asked about the fill, it lies outside and counts as hidden. With the
    // panel selected too, the font is no longer common to both, so even the question about all
    // fragments finds it hidden.
    const std::vector<Case> cases = {
        {"the font, balloon alone", {balloon.get()}, StyleFragmentFont, false},
        {"the fill, balloon alone", {balloon.get()}, StyleFragmentFill, true},
        {"all, balloon alone", {balloon.get()}, QString(), false},
        {"all, both", {balloon.get(), panel.get()}, QString(), true},
        {"all, panel alone", {panel.get()}, QString(), false},
        {"nothing selected", {}, QString(), false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        f.document->deselectAll();
        for (Element* element : test.selection)
            f.document->_changeFromState(f.document->_currentState(), 3, element);
        f.settle();
        EXPECT_EQ(f.column->_selectionHasHiddenOverridesForFragment(test.fragment), test.hidden);
    }
}

// ---- New style ----

TEST(StyleColumn, NewStyleIsOneStyleForEveryClassOfTheSelection)
{
    // The two elements are of different classes and override different keys, so the new style has
    // to gather values from both and be filed under both class names.
    StyleColumnFixture f;
    auto balloon = f.addStyled<Balloon>(u"balloon"_s);
    auto caption = f.addStyled<Caption>(u"caption"_s, Rect(150, 20, 100, 60));
    balloon->setValueForKey(QVariant::fromValue(kRed), StyleStrokeColor);
    caption->setFloatValue(3, StyleTextMargin);
    f.selectElements({balloon.get(), caption.get()});
    const QByteArray before = f.xml();
    // The old style is kept for comparison by pointer: afterwards the balloon must have another
    // object, and after the undo this very one again.
    const auto balloonStyle = balloon->style();
    f.undo().removeAllActions();

    f.column->newStyleButton()->click();
    f.settle();
    const auto made = balloon->style();
    ASSERT_NE(made, balloonStyle);
    EXPECT_EQ(caption->style(), made);
    // No user style exists yet, so numbering starts at 0000.
    EXPECT_EQ(made->name(), u"UserStyle0000"_s);
    // The lookup goes by name and class. Both classes must find the same object, not two copies
    // with equal values.
    EXPECT_EQ(f.comic->stylesheet()->styleWithName(made->name(), u"Balloon"_s), made);
    EXPECT_EQ(f.comic->stylesheet()->styleWithName(made->name(), u"Caption"_s), made);
    EXPECT_TRUE(balloon->styleOverrides().isEmpty());
    EXPECT_TRUE(caption->styleOverrides().isEmpty());
    // The looks are kept: the caption's margin and the balloon's stroke, where the caption, the
    // later object, has none of its own.
    EXPECT_FLOAT_EQ(made->valueForKey(StyleTextMargin).toFloat(), 3);

    // Making the style, filing it under two classes, assigning it and dropping the overrides are
    // undone together. The style must also leave the stylesheet, or its name would stay taken.
    ASSERT_EQ(f.undo().undoCount(), 1);
    f.undo().undo();
    f.settle();
    EXPECT_EQ(balloon->style(), balloonStyle);
    EXPECT_EQ(f.comic->stylesheet()->styleWithName(u"UserStyle0000"_s, u"Balloon"_s), nullptr);
    EXPECT_EQ(f.xml(), before);
}

TEST(StyleColumn, NewStyleWithEveryNameTakenSaysSoAndChangesNothing)
{
    ColumnFixture f;
    auto taken = std::make_shared<StyleDef>();
    // Takes all 10000 names with four digits, from UserStyle0000 to UserStyle9999; the number 7,
    // for example, becomes UserStyle0007. They are filed under a class that the selected balloon
    // does not have, so a name counts as taken whichever class uses it.
    for (int i = 0; i <= 9999; ++i) {
        auto style = std::make_shared<StyleDef>();
        style->setName(u"UserStyle%1"_s.arg(i, 4, 10, QLatin1Char('0')));
        f.comic->stylesheet()->addStyle(style, u"Taken"_s);
    }
    f.a->setValueForKey(QVariant::fromValue(kRed), StyleFillColor);
    f.selectElements({f.a.get()});
    const auto style = f.a->style();
    RecordingAlerts alerts(0);
    f.column->newStyle();
    EXPECT_EQ(alerts.identifiers(), QStringList{u"NewStyleErrorTitle"_s});
    // The command has to give up before it touches the balloon: the style is the same object and
    // the one override is still there.
    EXPECT_EQ(f.a->style(), style);
    EXPECT_EQ(f.a->styleOverrides().size(), 1);
}

// ---- Font chooser ----

TEST(StyleColumn, TheFontChooserOpensOnTheTabOfTheSelectedClass)
{
    StyleColumnFixture f;
    auto balloon = f.addStyled<Balloon>(u"balloon"_s);
    auto caption = f.addStyled<Caption>(u"caption"_s);
    auto lettering = f.addStyled<Lettering>(u"lettering"_s, Rect(10, 10, 150, 50), u"BAM"_s);
    auto panel = f.addStyled<Panel>(u"panel"_s);
    std::vector<int> tabs;
    // Replaces the opening of the real font palette by a note of the tab asked for. The function
    // refers to the local vector, so it has to be taken out again before the test ends.
    StyleManager::setFontPaletteOpener([&](StyleManager&, QWidget*, int tab) { tabs.push_back(tab); });
    // A balloon and a caption each lead to tab 0 when selected alone, but together they lead to 4,
    // the same tab as for a panel or for no selection.
    const std::vector<std::pair<std::vector<Element*>, int>> cases = {
        {{balloon.get()}, 0}, {{caption.get()}, 0},         {{lettering.get()}, 2},
        {{panel.get()}, 4},   {{balloon.get(), caption.get()}, 4}, {{}, 4},
    };
    for (const auto& [selection, tab] : cases) {
        f.document->deselectAll();
        for (Element* element : selection)
            f.document->_changeFromState(f.document->_currentState(), 3, element);
        f.settle();
        f.column->showFontPalette(nullptr);
        ASSERT_FALSE(tabs.empty());
        EXPECT_EQ(tabs.back(), tab);
    }
    StyleManager::setFontPaletteOpener({});
}

// ---- The column's life ----

TEST(StyleColumn, ARevertedDocumentGivesTheColumnItsNewStylesheet)
{
    StyleColumnFixture f;
    EXPECT_EQ(f.column->stylesheet(), f.comic->stylesheet().get());
    // The test keeps its own shared pointer, because the column is compared through a raw one.
    const auto reread = std::make_shared<Stylesheet>();
    f.comic->setStylesheet(reread);
    // The signal is sent by hand, after the comic has its new stylesheet, so that whoever reads
    // the stylesheet on the signal finds the new one.
    emit f.document->documentReverted();
    EXPECT_EQ(f.column->stylesheet(), reread.get());
}

TEST(StyleColumn, ACleanedColumnHoldsNothingAndNoLongerFollowsTheSelection)
{
    ColumnFixture f;
    f.selectElements({f.a.get()});
    // Shows that the column did follow the selection before it was cleaned. Otherwise the empty
    // list afterwards would say nothing.
    ASSERT_EQ(f.column->selectedObjects().size(), 1u);
    f.column->clean();
    EXPECT_TRUE(f.column->selectedObjects().empty());
    EXPECT_EQ(f.column->tabView(), nullptr);
    f.selectElements({f.a.get(), f.b.get()});
    EXPECT_TRUE(f.column->selectedObjects().empty());
    // No expectation follows. The call only has to return on a column that has neither tabs nor
    // selected objects.
    f.column->updateStyleForFragment(QString());
}

// ---- In the document window ----

TEST(StyleInspectorWindow, TheWindowsPaneIsTheColumnAndItsButtonsReachTheStyle)
{
    // Runs the whole path with a real window: a document is opened from a template in a temporary
    // folder, the pane is registered, and a mouse click on a palette has to change the style in
    // the document.
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString blank = scratch.path() + u"/Blank.fyntpl"_s;
    ASSERT_TRUE(BlankTemplate::write(blank));
    AppController::setComicChooserActions([] {}, [] {});
    // Registered before the window is built, so that the window finds the style column when it is
    // asked for its pane.
    StyleManager::registerPane();
    auto document = std::make_unique<ComicDocument>();
    ASSERT_TRUE(document->openURL(QUrl::fromLocalFile(blank)));
    document->waitForPictureRestore();
    document->comic()->viewSettings()->setDetailsShown(true);
    auto window = std::make_unique<ComicWindow>(document.get());
    window->resize(1200, 800);
    window->windowControllerDidLoadNib();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    auto* column = dynamic_cast<StyleManager*>(window->paneController(WindowPane::StyleInspector));
    ASSERT_TRUE(column);
    QWidget* host = window->paneHost(WindowPane::StyleInspector);
    EXPECT_EQ(column->containerView(), host);
    EXPECT_EQ(column->stylesheet(), document->comic()->stylesheet().get());

    // A balloon with a fill of its own, selected in the document; a click on the fill palette's
    // update makes that fill its style's.
    auto sheet = document->comic()->sheetAtIndex(0);
    // The balloon is given this very object as its style, so the result of the click can be read
    // from it at the end.
    const auto style = document->comic()->stylesheet()->styleWithName(StyleNameDefault, u"Balloon"_s);
    auto balloon = makeModelObject<Balloon>(Rect(40, 40, 120, 60), sheet.get(), style);
    balloon->setInitialized(true);
    // The new balloon is added to both the sheet and the comic.
    sheet->addElement(balloon);
    document->comic()->addElement(balloon);
    balloon->setValueForKey(QVariant::fromValue(kRed), StyleFillColor);
    document->_changeFromState(document->_currentState(), 1, balloon.get());
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // The palettes reach the column's right edge.
    StylePaletteController* fill = column->paletteForFragment(StyleFragmentFill);
    ASSERT_TRUE(fill);
    EXPECT_EQ(fill->view()->width(), host->width() + 10);
    QAbstractButton* update = fill->updateButton();
    ASSERT_TRUE(update->isEnabled());
    auto* scroll = window->findChild<QScrollArea*>(u"styleScrollView"_s);
    ASSERT_TRUE(scroll);
    // The button may lie below the visible part of the column, so it is scrolled into view before
    // the click.
    scroll->ensureWidgetVisible(update);
    QCoreApplication::processEvents();
    ASSERT_TRUE(update->isVisible());
    QTest::mouseClick(update, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(style->valueForKey(StyleFillColor).value<Color>(), kRed);
    EXPECT_TRUE(balloon->styleOverrides().isEmpty());

    // The window was built on a raw pointer to the document, so it goes first and the document
    // after it. The pane, the chooser actions and the current document are shared by the whole
    // program and are reset last, or later tests would find them.
    window->close();
    window.reset();
    document->close();
    document.reset();
    StyleManager::unregisterPane();
    AppController::setComicChooserActions({}, {});
    AppController::sharedAppController().setCurrentDocument(nullptr);
}
