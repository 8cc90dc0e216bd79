// The font palette over a fixed font source: each tab's families (families that are not
// installed left out), opening on the selection's family and face with the fallback across
// tabs, a face left from the last opening never reaching a new selection, a selection of mixed
// fonts opening with nothing chosen, a face applied to every selected balloon as one undo step,
// the size, the search and the ways it closes; and the pictures of a well and of a sample.
#include "Palettes/DWFontPalette.h"

#include "../Kit/KitTestSupport.h"
#include "FakeFontSource.h"
#include "Palettes/DWFontScalingLabel.h"
#include "Palettes/DWFontWell.h"
#include "StyleInspectorSupport.h"
#include "Kit/DWSegmentedControl.h"
#include "Kit/DWTitlelessKeyWindow.h"
#include "Styles/StyleDef.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Four lists feed tabs 0 to 3, and tab 4 shows every family. The data covers the awkward cases:
// Missing Speech and Missing Title are listed but not among the families, Comic Geek is in two
// lists, Plain Sans is in none, and BadaBoom BB has no Regular, so its first face is Bold.
// Changing a name, a face or their order here shifts the rows and lists the tests expect.
std::shared_ptr<FakeFontSource> makeSource()
{
    return std::make_shared<FakeFontSource>(
        std::vector<FakeFontSource::Family>{
            {u"Comic Geek"_s, u"DejaVu Sans"_s, {u"Regular"_s, u"Bold"_s, u"Oblique"_s}},
            {u"Blambot Casual"_s, u"DejaVu Serif"_s, {u"Regular"_s, u"Bold"_s}},
            {u"Anklepants"_s, u"DejaVu Sans Mono"_s, {u"Regular"_s, u"Bold"_s}},
            {u"BadaBoom BB"_s, u"DejaVu Sans"_s, {u"Bold"_s}},
            {u"Pricedown"_s, u"DejaVu Serif"_s, {u"Regular"_s, u"Italic"_s}},
            {u"Plain Sans"_s, u"DejaVu Sans"_s, {u"Regular"_s}},
        },
        std::array<QStringList, 4>{
            QStringList{u"Comic Geek"_s, u"Missing Speech"_s, u"Blambot Casual"_s},
            QStringList{u"Anklepants"_s, u"Missing Title"_s},
            QStringList{u"BadaBoom BB"_s},
            QStringList{u"Pricedown"_s, u"Comic Geek"_s},
        });
}

// Families named after installed ones: the model compares fonts by the face they resolve to,
// so fonts that go into elements must be told apart by their installed families.
std::shared_ptr<FakeFontSource> makeInstalledSource()
{
    // Row 1 of each family is Bold, which the column tests rely on when they click a face. The
    // third list is empty, and DejaVu Sans and DejaVu Serif sit in different lists, so a selection
    // holding both has no list in common.
    return std::make_shared<FakeFontSource>(
        std::vector<FakeFontSource::Family>{
            {u"DejaVu Sans"_s, u"DejaVu Sans"_s, {u"Regular"_s, u"Bold"_s, u"Oblique"_s}},
            {u"DejaVu Serif"_s, u"DejaVu Serif"_s, {u"Regular"_s, u"Bold"_s}},
            {u"DejaVu Sans Mono"_s, u"DejaVu Sans Mono"_s, {u"Regular"_s, u"Bold"_s}},
        },
        std::array<QStringList, 4>{
            QStringList{u"DejaVu Sans"_s, u"Missing Speech"_s},
            QStringList{u"DejaVu Sans Mono"_s},
            QStringList{},
            QStringList{u"DejaVu Serif"_s},
        });
}

// The fake source for the length of a test, and the palette closed after it.
struct FontSourceScope
{
    // The default argument builds a fresh source for each scope, so nothing a test does to one
    // source carries over to the next. The scope keeps its own pointer because tests also ask the
    // source for faces and names directly.
    explicit FontSourceScope(std::shared_ptr<FakeFontSource> fake = makeSource()) : source(std::move(fake))
    {
        FontSource::setCurrent(source);
    }
    ~FontSourceScope()
    {
        // The palette is closed while the fake source is still current, so closing cannot run
        // against another source. A test that did not open a palette has none to close, hence the
        // null check.
        if (DWFontPalette* palette = DWFontPalette::existingFontPalette())
            palette->done();
        FontSource::setCurrent(nullptr);
    }
    std::shared_ptr<FakeFontSource> source;
};

// The source scope is a base class, so the fake source is already current when the window and the
// well are constructed, and it stays current until after they are destroyed.
struct FontPaletteFixture : ::testing::Test, FontSourceScope
{
    FontPaletteFixture()
    {
        window.setGeometry(100, 100, 400, 300);
        // The window is the well's parent and deletes it.
        well = new DWFontWell(&window);
        well->setGeometry(20, 20, 200, 30);
        window.show();
    }
    // Opens the palette from the well in the order the tests depend on: first the target, then the
    // font. The palette is shared, so repeated calls work on one object, and the counter is not
    // reset between them.
    DWFontPalette& open(int tab, const std::optional<QFont>& font)
    {
        DWFontPalette& palette = DWFontPalette::sharedFontPaletteForFontWell(well);
        // Set before opening, so that a change wrongly applied by the opening itself would be
        // counted.
        palette.setChangeFontTarget([this] { ++changes; });
        palette.showFontPaletteExpectingTab(tab, font);
        return palette;
    }
    // The point is in the coordinates of the list's viewport, so clicks that use it must be sent
    // to viewport() and not to the list.
    QPoint faceRowCentre(DWFontPalette& palette, int row)
    {
        return palette.tableView()->visualRect(palette.tableView()->model()->index(row, 0)).center();
    }

    QWidget window;
    DWFontWell* well;
    int changes = 0;
};

TEST_F(FontPaletteFixture, EachTabListsItsInstalledFamilies)
{
    DWFontPalette& palette = open(4, std::nullopt);
    struct Case { int tab; QStringList families; };
    const Case cases[] = {
        {0, {u"Comic Geek"_s, u"Blambot Casual"_s}},
        {1, {u"Anklepants"_s}},
        {2, {u"BadaBoom BB"_s}},
        {3, {u"Pricedown"_s, u"Comic Geek"_s}},
        // Every installed family, by name.
        {4, {u"Anklepants"_s, u"BadaBoom BB"_s, u"Blambot Casual"_s, u"Comic Geek"_s, u"Plain Sans"_s, u"Pricedown"_s}},
    };
    DWSegmentedControl* tabs = palette.tabControl();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        // The tab's position is found by probing: the point moves right along the middle of the
        // control, 2 pixels at a time, until segmentAt() reports the wanted tab. The test
        // therefore needs no knowledge of segment widths.
        QPoint at(0, tabs->height() / 2);
        while (at.x() < tabs->QWidget::width() && tabs->segmentAt(at) != c.tab)
            at.rx() += 2;
        // When no segment matched, the loop ends with x at or past the width, and the click would
        // miss the control.
        ASSERT_LT(at.x(), tabs->QWidget::width()) << "no room for the tab";
        // The probe stops at the left edge of the segment, so the click goes 4 pixels further in.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, at + QPoint(4, 0));
        EXPECT_EQ(palette.filterMode(), c.tab);
        EXPECT_EQ(palette.filteredFontExemplars(), c.families);
        EXPECT_EQ(palette.collectionView()->model()->rowCount(), c.families.size());
        EXPECT_EQ(palette.exemplarsForMode(c.tab), c.families);
    }
    // A family's sample is its first face at the sample size.
    const QFont sample = palette.sampleFont(u"BadaBoom BB"_s);
    // The expected name is family, hyphen, face. A Regular face is named by its family alone, as
    // other tests here show with Blambot Casual.
    EXPECT_EQ(source->fontName(sample), u"BadaBoom BB-Bold"_s);
    EXPECT_EQ(sample.pointSizeF(), DWFontPalette::kSampleSize);
}

TEST_F(FontPaletteFixture, OpensOnTheFontsFamilyAndFaceFallingBackAcrossTabs)
{
    // The tab is the one asked for and the mode is the one the palette ends on. They differ when
    // the asked tab does not list the family: Anklepants asked for on tab 2 is found in list 1,
    // Pricedown in list 3, and Plain Sans only on tab 4, which has everything. A face row of -1
    // means no face is chosen.
    struct Case {
        const char* what;
        int tab;
        QString family, face;
        int mode;
        QString selected;
        int faceRow;
    };
    const Case cases[] = {
        {"a dialogue font on the dialogue tab", 0, u"Comic Geek"_s, u"Bold"_s, 0, u"Comic Geek"_s, 1},
        {"lettering in a titles font", 2, u"Anklepants"_s, u"Regular"_s, 1, u"Anklepants"_s, 0},
        {"only in the other list", 2, u"Pricedown"_s, u"Italic"_s, 3, u"Pricedown"_s, 1},
        {"in no list", 0, u"Plain Sans"_s, u"Regular"_s, 4, u"Plain Sans"_s, 0},
        {"not installed", 0, u"Nowhere Sans"_s, u"Regular"_s, 4, QString(), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFont font = source->face(c.family, c.face, 18);
        // The source holds no such family, so the missing name is written into the font by hand.
        // That way the palette is really asked for a family it cannot find.
        if (c.selected.isEmpty())
            font.setFamilies({c.family});
        DWFontPalette& palette = open(c.tab, font);
        EXPECT_EQ(palette.filterMode(), c.mode);
        EXPECT_EQ(palette.selectedFamily(), c.selected);
        EXPECT_EQ(palette.selectedFaceRow(), c.faceRow);
        // The size is taken over even when the family is not found.
        EXPECT_EQ(palette.fontSize(), 18.0f);
        // For a missing family even tab 4 lists nothing. This differs from opening on mixed fonts,
        // where the families are listed and just none is selected.
        if (c.selected.isEmpty()) {
            EXPECT_TRUE(palette.filteredFontExemplars().isEmpty());
        }
        // The listed faces already carry the size of the opening font, so picking one changes the
        // face and leaves the size at 18.
        for (const QFont& face : palette.fontExemplarsInSelectedFamily())
            EXPECT_EQ(face.pointSizeF(), 18.0);
        // The counter runs on through all the cases, so zero here also covers the openings before
        // this one.
        EXPECT_EQ(changes, 0);  // opening applies nothing
        EXPECT_TRUE(palette.window()->isVisible());
    }
}

TEST_F(FontPaletteFixture, AFaceFromTheLastOpeningNeverReachesTheNextSelection)
{
    DWFontPalette& palette = open(0, source->face(u"Comic Geek"_s, u"Regular"_s, 12));
    // Row 2 is Oblique. Blambot Casual, opened next, has only rows 0 and 1, so a row or face kept
    // from this opening would not belong to it.
    QTest::mouseClick(palette.tableView()->viewport(), Qt::LeftButton, {}, faceRowCentre(palette, 2));
    EXPECT_EQ(changes, 1);
    palette.done();
    // The next selection has another size (and then fonts that differ): nothing is applied to it.
    int newSelection = 0;
    for (const std::optional<QFont>& font : {std::optional(source->face(u"Blambot Casual"_s, u"Regular"_s, 30)),
                                             std::optional<QFont>()}) {
        DWFontPalette& again = DWFontPalette::sharedFontPaletteForFontWell(well);
        // The new target replaces the counting one before the palette opens. If the Oblique face
        // at 12 points were still pending, the opening at 30 points would send it here.
        again.setChangeFontTarget([&] { ++newSelection; });
        again.showFontPaletteExpectingTab(0, font);
        EXPECT_EQ(newSelection, 0);
    }
    // Mixed fonts: the all tab with nothing chosen.
    EXPECT_EQ(palette.filterMode(), 4);
    // The shared palette is one object, so this reference shows the state left by the last opening
    // in the loop, the one without a font.
    EXPECT_TRUE(palette.selectedFamily().isEmpty());
    EXPECT_EQ(palette.selectedFaceRow(), -1);
    EXPECT_TRUE(palette.fontExemplarsInSelectedFamily().empty());
}

TEST_F(FontPaletteFixture, SearchMatchesAnyCaseWithinTheTab)
{
    DWFontPalette& palette = open(4, std::nullopt);
    struct Step { QString text; QStringList shown; };
    // GEEK finds Comic Geek, so the match ignores case and need not start the name. A single b
    // leaves two families in name order, and bla narrows them to one.
    const Step steps[] = {
        {u"GEEK"_s, {u"Comic Geek"_s}},
        {u"b"_s, {u"BadaBoom BB"_s, u"Blambot Casual"_s}},
        {u"bla"_s, {u"Blambot Casual"_s}},
        {u""_s, palette.allFontExemplars()},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.text.toStdString());
        palette.searchField()->clear();
        // The text arrives one key at a time, as from a user, so the list is filtered through the
        // field's own signals.
        QTest::keyClicks(palette.searchField(), step.text);
        // An empty text sends no keys, so the search is called directly to bring back the full
        // list.
        if (step.text.isEmpty())
            palette.search(QString());
        EXPECT_EQ(palette.filteredFontExemplars(), step.shown);
    }
}

TEST_F(FontPaletteFixture, DoubleClicksReturnAndTheSystemPanelClose)
{
    {
        DWFontPalette& palette = open(0, source->face(u"Comic Geek"_s, u"Regular"_s, 12));
        QTest::mouseDClick(palette.tableView()->viewport(), Qt::LeftButton, {}, faceRowCentre(palette, 1));
        EXPECT_FALSE(palette.window()->isVisible());
        // A double click also delivers an ordinary press and release first, which may apply the
        // face by itself. The test therefore asks for at least one change and does not fix the
        // number.
        EXPECT_GE(changes, 1);
        // Closing also lets go of the well, so the palette no longer refers to it.
        EXPECT_EQ(palette.selectedWell(), nullptr);
    }
    {
        DWFontPalette& palette = open(0, source->face(u"Comic Geek"_s, u"Regular"_s, 12));
        QTest::keyClick(palette.collectionView(), Qt::Key_Return);
        EXPECT_FALSE(palette.window()->isVisible());
    }
    {
        // A double click on a family applies its first face at the palette's size.
        DWFontPalette& palette = open(0, source->face(u"Comic Geek"_s, u"Regular"_s, 20));
        // The earlier blocks share the counter, so it starts again from zero for the exact count
        // below.
        changes = 0;
        DWSelectableCollectionView* grid = palette.collectionView();
        // Row 1 of tab 0 is Blambot Casual, a family other than the selected one, so the applied
        // font can only come from this double click.
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(1, 0)).center());
        EXPECT_EQ(changes, 1);
        // The change callback carries no font. The receiver gets it by passing a font of its own
        // through convertFont(), here an empty one, so family, face and size all come from the
        // palette.
        const QFont applied = FontManager::sharedFontManager().convertFont(QFont());
        EXPECT_EQ(source->fontName(applied), u"Blambot Casual"_s);
        EXPECT_EQ(applied.pointSizeF(), 20.0);
        EXPECT_FALSE(palette.window()->isVisible());
    }
    {
        DWFontPalette& palette = open(0, source->face(u"Comic Geek"_s, u"Regular"_s, 12));
        QTest::mouseClick(palette.systemFontPanelButton(), Qt::LeftButton);
        EXPECT_FALSE(palette.window()->isVisible());
        QWidget* panel = QApplication::activeModalWidget();
        EXPECT_EQ(panel, nullptr);  // the system's dialog does not block the window
        // The dialog is a top-level window of its own and would otherwise stay open into the tests
        // that follow.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->inherits("QFontDialog"))
                top->hide();
    }
}

// ---- Through the style column of a document ----

struct FontColumnFixture : StyleColumnFixture, FontSourceScope
{
    // The column fixture is the first base, so it is built before the fake source becomes current;
    // the container is shown only after both. On the way out the source scope goes first, which
    // closes the palette while the column still exists.
    FontColumnFixture() : FontSourceScope(makeInstalledSource()) { container.show(); }

    // The font is set under StyleFontFont, the same key the well in the column edits, so the well
    // and the balloon speak of one value.
    std::shared_ptr<Balloon> balloonIn(const QFont& font, Rect frame)
    {
        auto balloon = addStyled<Balloon>(u"balloon"_s, frame, u"Hello"_s);
        balloon->setValueForKey(QVariant::fromValue(font), StyleFontFont);
        settle();
        return balloon;
    }
    DWFontPalette& openFromWell()
    {
        DWFontWell* fontWell = control<DWFontWell>(StyleFragmentFont, StyleFontFont);
        EXPECT_NE(fontWell, nullptr);
        // The palette is opened by a real click on the well, so its target and starting font come
        // from the column and not from the test.
        QTest::mouseClick(fontWell, Qt::LeftButton);
        DWFontPalette* palette = DWFontPalette::existingFontPalette();
        EXPECT_NE(palette, nullptr);
        EXPECT_TRUE(palette->window()->isVisible());
        return *palette;
    }
    // Callers read the balloons straight after the click, so settle() belongs inside this helper.
    void clickFace(DWFontPalette& palette, int row)
    {
        QListView* faces = palette.tableView();
        QTest::mouseClick(faces->viewport(), Qt::LeftButton, {}, faces->visualRect(faces->model()->index(row, 0)).center());
        settle();
    }
    // Reads the font back from the element and not from the palette, so a face that was chosen but
    // not applied is noticed.
    QString fontNameOf(const Element& element) const
    {
        return source->fontName(element.valueForKey(StyleFontFont).value<QFont>());
    }
    float sizeOf(const Element& element) const
    {
        return float(element.valueForKey(StyleFontFont).value<QFont>().pointSizeF());
    }
};

TEST(FontPaletteInTheColumn, AFaceGoesToEverySelectedBalloonAsOneUndoStep)
{
    FontColumnFixture f;
    // Both balloons get the same font, so the selection is not mixed and the palette opens on a
    // family and a face.
    auto a = f.balloonIn(f.source->face(u"DejaVu Sans"_s, u"Regular"_s, 14), Rect(20, 20, 120, 80));
    auto b = f.balloonIn(f.source->face(u"DejaVu Sans"_s, u"Regular"_s, 14), Rect(160, 20, 120, 80));
    f.selectElements({a.get(), b.get()});
    DWFontPalette& palette = f.openFromWell();
    EXPECT_EQ(palette.filterMode(), 0);
    EXPECT_EQ(palette.selectedFamily(), u"DejaVu Sans"_s);
    EXPECT_EQ(palette.selectedFaceRow(), 0);
    // Building the balloons may have left steps of its own, so the later counts are compared with
    // this one and not with zero.
    const int steps = f.undo().undoCount();
    f.clickFace(palette, 1);
    for (const auto& balloon : {a, b}) {
        EXPECT_EQ(f.fontNameOf(*balloon), u"DejaVu Sans-Bold"_s);
        EXPECT_EQ(f.sizeOf(*balloon), 14.0f);
    }
    // Two balloons changed, yet the count rises by one, so a single undo takes the face back from
    // both.
    EXPECT_EQ(f.undo().undoCount(), steps + 1);
    EXPECT_TRUE(palette.window()->isVisible());  // a single click keeps it open

    // A new size re-applies the chosen face at that size.
    QComboBox* size = palette.sizeControl();
    // The old size is selected first so that the typed digits replace it instead of joining it;
    // Return then commits the entry.
    size->lineEdit()->selectAll();
    QTest::keyClicks(size, u"24"_s);
    QTest::keyClick(size, Qt::Key_Return);
    f.settle();
    for (const auto& balloon : {a, b}) {
        EXPECT_EQ(f.fontNameOf(*balloon), u"DejaVu Sans-Bold"_s);
        EXPECT_EQ(f.sizeOf(*balloon), 24.0f);
    }
    EXPECT_EQ(f.undo().undoCount(), steps + 2);

    // The first undo takes back the size, from 24 to 14, and the second the face, from Bold to
    // Regular.
    f.undo().undo();
    f.undo().undo();
    for (const auto& balloon : {a, b}) {
        EXPECT_EQ(f.fontNameOf(*balloon), u"DejaVu Sans"_s);
        EXPECT_EQ(f.sizeOf(*balloon), 14.0f);
    }
    // The well shows the selection's font.
    f.settle();
    // The well is looked up again after settling, so the check does not depend on a pointer taken
    // before the edits.
    DWFontWell* fontWell = f.control<DWFontWell>(StyleFragmentFont, StyleFontFont);
    EXPECT_EQ(fontWell->text(), u"DejaVu Sans 14.0"_s);
}

TEST(FontPaletteInTheColumn, MixedFontsOpenWithNothingChosenAndTakeTheFaceWhole)
{
    FontColumnFixture f;
    // The two fonts differ in family, face and size, so any part of the old fonts left behind
    // after the choice would show.
    auto a = f.balloonIn(f.source->face(u"DejaVu Sans"_s, u"Regular"_s, 14), Rect(20, 20, 120, 80));
    auto b = f.balloonIn(f.source->face(u"DejaVu Serif"_s, u"Bold"_s, 16), Rect(160, 20, 120, 80));
    f.selectElements({a.get(), b.get()});
    DWFontWell* fontWell = f.control<DWFontWell>(StyleFragmentFont, StyleFontFont);
    EXPECT_TRUE(fontWell->isMixed());
    DWFontPalette& palette = f.openFromWell();
    EXPECT_TRUE(palette.selectedFamily().isEmpty());
    EXPECT_EQ(palette.selectedFaceRow(), -1);
    // The user picks a family and a face: both balloons take it, family, face and size.
    DWSelectableCollectionView* grid = palette.collectionView();
    // The row of DejaVu Serif in the list now shown. It is looked up by name because the test does
    // not fix the tab; indexOf() gives -1 when the family is absent, and the assertion then stops
    // the test before the click.
    const int pricedown = int(palette.filteredFontExemplars().indexOf(u"DejaVu Serif"_s));
    ASSERT_GE(pricedown, 0);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(pricedown, 0)).center());
    // Choosing the family has to fill the face list before row 1, Bold, can be clicked.
    ASSERT_EQ(palette.fontExemplarsInSelectedFamily().size(), 2u);
    f.clickFace(palette, 1);
    for (const auto& balloon : {a, b})
        EXPECT_EQ(f.fontNameOf(*balloon), u"DejaVu Serif-Bold"_s);
    // The old sizes were 14 and 16, and the test requires only that both balloons end on the same
    // one.
    EXPECT_EQ(f.sizeOf(*a), f.sizeOf(*b));
}

// ---- Pictures ----

TEST(FontWellPictures, TheNameInItsOwnFontFittedToTheWell)
{
    FontSourceScope scope;
    DWFontWell well;
    KitTest::applyStyle(well);
    well.resize(180, 30);
    well.setFontValue(QVariant::fromValue(scope.source->face(u"Blambot Casual"_s, u"Regular"_s, 12)));
    EXPECT_EQ(well.text(), u"Blambot Casual 12.0"_s);
    expectMatchesGolden(KitTest::render(well), u"palettes/font-well.png"_s);

    // A long name shrinks the title's font to fit; the requested font keeps its size.
    const float shortSize = float(well.font().pointSizeF());
    well.setTitle(u"Blambot Casual Condensed Heavy 12.0"_s);
    EXPECT_LT(well.font().pointSizeF(), shortSize);
    EXPECT_LE(QFontMetrics(well.font(), &well).horizontalAdvance(well.text()), well.titleRect().width());
    EXPECT_EQ(well.requestedFont().pointSizeF(), 12.0);
    // No selection and mixed fonts show their words in the plain font.
    well.setMixed(true);
    well.setFontValue(QVariant());
    EXPECT_EQ(well.text(), u"Multiple Values"_s);
    // The well goes back to the default font, so neither the family nor the shrunken size of the
    // last title remains.
    EXPECT_EQ(well.font(), QFont());
}

TEST(FontWellPictures, ASampleIsDrawnInItsFamilysFont)
{
    FontSourceScope scope;
    QWidget anchor;
    // The palette also opens without a well.
    DWFontPalette& palette = DWFontPalette::sharedFontPaletteForFontWell(nullptr);
    palette.showFontPaletteExpectingTab(0, scope.source->face(u"Blambot Casual"_s, u"Regular"_s, 12));
    DWSelectableCollectionView* grid = palette.collectionView();
    // Tab 0 lists Comic Geek and then Blambot Casual, so opening on Blambot Casual selects row 1
    // and leaves row 0 as the plain sample.
    const QRect selected = grid->visualRect(grid->model()->index(1, 0));
    const QRect plain = grid->visualRect(grid->model()->index(0, 0));
    // The image has the size of the viewport, so the item rectangles serve unchanged as the areas
    // to copy. Both samples are cut from one rendering.
    QImage shown(grid->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    grid->viewport()->render(&shown);
    expectMatchesGolden(shown.copy(plain), u"palettes/font-sample.png"_s);
    expectMatchesGolden(shown.copy(selected), u"palettes/font-sample-selected.png"_s);
    // The label under the filter shows the chosen face in itself.
    EXPECT_EQ(palette.displayLabel()->text(), u"Blambot Casual"_s);
    EXPECT_EQ(palette.displayLabel()->font().families().value(0), u"Blambot Casual"_s);
}

}
