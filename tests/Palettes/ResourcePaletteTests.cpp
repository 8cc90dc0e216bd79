// The resource palette: the family menu of a type's resource classes, the search that narrows
// what is shown, a click writing the uuid through the binding to an object or a well, Return
// and double clicks closing it, the binding ending with the palette and with its target, and
// what the grid shows.
#include "Palettes/ResourcePalette.h"

#include "BindingTestSupport.h"
#include "Documents/AppController.h"
#include "Documents/ComicDocument.h"
#include "Foundation/DWImage.h"
#include "GoldenImages.h"
#include "Kit/DWResourceWell.h"
#include "Kit/DWTitlelessKeyWindow.h"
#include "Styles/ResourcesManager.h"
#include "Styles/ResourcesProvider.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Pictures of a test's own, one flat colour each.
class SwatchProvider : public ResourcesProvider
{
public:
    QString providerID() const override { return u"resource-palette-tests"_s; }
    // The reference is itself the colour, so "#d02020" gives a 32 x 32 picture filled with exactly
    // that colour. The grid test relies on this when it compares a pixel's name with the record's
    // reference. QColor::name() gives lower-case "#rrggbb", so the references must be written that
    // way too.
    QImage iconForReference(const QString& reference, const QString&) override
    {
        QImage icon(32, 32, QImage::Format_ARGB32);
        icon.fill(QColor(reference));
        return icon;
    }
    // Makes a new 4 x 4 image at each call. The tests tell swatches apart by uuid and icon, so
    // nothing depends on the image's content or identity.
    QVariant resourceForReference(const QString&, const QString&) override
    {
        return QVariant::fromValue(std::make_shared<DWImage>(Size(4, 4)));
    }
    QUrl resourceURLForReference(const QString&, const QString&) override { return {}; }
    void resourceChangedForReference(const QString&, const QString&) override {}
};

// Keeps the order of the records, because itemCentre() uses a name's position here as the grid's
// row.
QStringList names(const ResourceRecordList& records)
{
    QStringList result;
    for (const auto& record : records)
        result.append(record->name());
    return result;
}

// A type of the tests' own: the registry's pictures include its own two.
const QString kSwatchType = u"testSwatch"_s;

// Gives each test four fresh swatches, a shown window and an empty undo manager. The palette and
// the registry are shared objects that outlive a test, so what a test leaves in them has to be
// undone in the destructor.
struct ResourcePaletteFixture : ::testing::Test
{
    ResourcePaletteFixture()
    {
        ResourcesManager& registry = ResourcesManager::sharedResourcesManager();
        // The order here fixes the indexes into uuids that the tests use: 0 is Red Dot, 1 Blue
        // Dot, 2 Red Square, 3 Green Line. The same numbers serve as grid rows while nothing is
        // filtered, so a new swatch belongs at the end, and the expected counts of 4 change with
        // it.
        const std::pair<const char*, const char*> swatches[] = {
            {"Red Dot", "#d02020"}, {"Blue Dot", "#2040d0"}, {"Red Square", "#e06060"}, {"Green Line", "#20a040"}};
        for (const auto& [name, colour] : swatches)
            uuids.append(registry.addResourceWithType(kSwatchType, QString::fromLatin1(name), provider,
                                                      QString::fromLatin1(colour)));
        window.setGeometry(100, 100, 400, 300);
        window.show();
    }
    // Closes the palette first, while the window and the swatches still exist, then takes the
    // swatches out of the registry. The last two calls clear static hooks, which would otherwise
    // carry over into the next test in the same process.
    ~ResourcePaletteFixture() override
    {
        if (ResourcePalette* palette = ResourcePalette::existingResourcePalette())
            palette->done();
        // Removes by provider, so only this test's swatches go and the registry's own resources
        // stay. Left in, they would add to the next test's four under the same type and break its
        // counts.
        ResourcesManager::sharedResourcesManager().removeResourcesFromProvider(*provider);
        DWResourceWell::setPaletteOpener(nullptr);
        ComicDocument::setDefaultCarrouselLink(nullptr);
    }

    // Binds the shared palette to the target's "tag" for the swatch type. Since it is one palette,
    // a second call with another target rebinds it and does not open another, which the tests of
    // former targets depend on.
    ResourcePalette& openForImages(Object* target)
    {
        ResourcePalette& palette = ResourcePalette::sharedResourcePalette();
        palette.showForObject(target, u"tag"_s, kSwatchType, Rect(20, 20, 40, 40), &window);
        return palette;
    }
    // The grid item of the shown record with that name.
    QPoint itemCentre(ResourcePalette& palette, const QString& name)
    {
        DWSelectableCollectionView* grid = palette.collectionView();
        // Looks the name up among the filtered records, so the row is right only while the grid
        // shows them in the same order. A name that the search has left out gives -1; the
        // expectation reports that but does not stop the test.
        const int row = int(names(palette.filteredResourceExemplars()).indexOf(name));
        EXPECT_GE(row, 0) << name.toStdString();
        return grid->visualRect(grid->model()->index(row, 0)).center();
    }
    // Sends one key at a time, so the palette sees each intermediate text as a user's typing would
    // produce it. Only Latin-1 characters can be sent this way.
    void typeIntoSearch(ResourcePalette& palette, const QString& text)
    {
        for (const QChar c : text)
            QTest::keyClick(palette.searchField(), c.toLatin1());
    }

    std::shared_ptr<SwatchProvider> provider = std::make_shared<SwatchProvider>();
    // In the order of registration, matching the table in the constructor.
    QStringList uuids;
    QWidget window;
    UndoManager undo;
};

// Runs the cases one after another on the same palette, so each also checks that nothing of the
// previous type's menu or filter stays behind.
TEST_F(ResourcePaletteFixture, TheFamilyMenuListsTheTypesClassesInOrderThenAll)
{
    ResourcePalette& palette = ResourcePalette::sharedResourcePalette();
    struct Case { QString type; QStringList families; };
    const Case cases[] = {
        // Tails of the bundle's artwork come first, the drawn ones after them.
        {kResourceTypeTail, {u"filter-TailShapeResource"_s, u"filter-SmartTailResource"_s, kFilterAllFamilies}},
        // One class: no menu.
        {kSwatchType, {}},
        // No type: nothing to show.
        {QString(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type.toStdString());
        palette.setResourcesType(c.type);
        // Called after the type is set, since the menu and the records are read after this
        // showing.
        palette.showResourcePalette();
        QStringList shown;
        for (const QVariant& entry : palette.families().toList())
            shown.append(entry.toMap().value(u"family"_s).toString());
        EXPECT_EQ(shown, c.families);
        // isVisibleTo() asks whether the menu would show inside its window, so the answer does not
        // depend on the window itself being on screen.
        EXPECT_EQ(palette.familyMenu()->isVisibleTo(palette.window()), !c.families.isEmpty());
        EXPECT_EQ(palette.familyMenu()->count(), c.families.size());
        EXPECT_EQ(palette.filter(), kFilterAllFamilies);
        EXPECT_EQ(palette.filteredResourceExemplars().size(), palette.allResourceExemplars().size());
    }
    // The last case left the palette without a type. The size comparison in the loop would also
    // hold for two equal lists with records in them, so emptiness needs its own check.
    EXPECT_TRUE(palette.filteredResourceExemplars().empty());
    // The menu names the kinds in words.
    palette.setResourcesType(kResourceTypeTail);
    palette.showResourcePalette();
    EXPECT_EQ(palette.familyMenu()->itemText(0), u"Drawn Tails"_s);
    EXPECT_EQ(palette.familyMenu()->itemText(2), u"All Kinds"_s);
}

TEST_F(ResourcePaletteFixture, ChoosingAFamilyShowsOnlyItsResources)
{
    ResourcePalette& palette = ResourcePalette::sharedResourcePalette();
    palette.setResourcesType(kResourceTypeTail);
    palette.showResourcePalette();
    // Taken before the menu is touched, to compare with the count after the filter is set back to
    // all families.
    const size_t all = palette.filteredResourceExemplars().size();
    // The menu shows all families; the user steps up to the one before, the drawn tails.
    QComboBox* menu = palette.familyMenu();
    EXPECT_EQ(menu->currentIndex(), 2);
    menu->setFocus();
    // Up in the closed combo box moves the current index from 2 to 1, and entry 1 of the tail
    // families is "filter-SmartTailResource". The filter thus changes through the menu, not
    // through setFilter().
    QTest::keyClick(menu, Qt::Key_Up);
    EXPECT_EQ(palette.filter(), u"filter-SmartTailResource"_s);
    ASSERT_EQ(palette.filteredResourceExemplars().size(), 2u);
    ResourcesManager& registry = ResourcesManager::sharedResourcesManager();
    // Checks the resources themselves and not just the filter's name: each record's resource is
    // fetched by uuid and type, and its family must be the filter's text without the "filter-"
    // prefix.
    for (const auto& record : palette.filteredResourceExemplars())
        EXPECT_EQ(AppController::familyForResource(registry.resourceForResourceUUID(record->uuid(), record->type())),
                  u"SmartTailResource"_s);
    EXPECT_EQ(palette.collectionView()->model()->rowCount(), 2);
    palette.setFilter(kFilterAllFamilies);
    EXPECT_EQ(palette.filteredResourceExemplars().size(), all);
}

// Matching ignores case and looks anywhere in the name: "r" keeps Green Line for its second letter
// and drops Blue Dot. "rE" changes nothing, and "rEd" drops Green Line. Back at "rE", Green Line
// would match again but stays out, because each search starts from the records still shown.
TEST_F(ResourcePaletteFixture, EachSearchNarrowsWhatTheLastOneLeft)
{
    BoundItem item(&undo);
    ResourcePalette& palette = openForImages(&item);
    ASSERT_EQ(palette.filteredResourceExemplars().size(), 4u);
    struct Step { QString key; QStringList shown; };
    const Step steps[] = {
        {u"r"_s, {u"Red Dot"_s, u"Red Square"_s, u"Green Line"_s}},
        {u"E"_s, {u"Red Dot"_s, u"Red Square"_s, u"Green Line"_s}},
        {u"d"_s, {u"Red Dot"_s, u"Red Square"_s}},
        // Taking a letter back does not bring back what the longer text left out.
        {u"\b"_s, {u"Red Dot"_s, u"Red Square"_s}},
    };
    for (const Step& step : steps) {
        if (step.key == u"\b"_s)
            QTest::keyClick(palette.searchField(), Qt::Key_Backspace);
        else
            typeIntoSearch(palette, step.key);
        EXPECT_EQ(names(palette.filteredResourceExemplars()), step.shown) << palette.searchField()->text().toStdString();
    }
    palette.searchField()->clear();
    // QLineEdit::clear() emits textChanged but not textEdited, so the empty search is also run
    // directly. Even an empty text matches only among the two records left.
    palette.search(QString());
    EXPECT_EQ(palette.filteredResourceExemplars().size(), 2u);
    // Choosing the family again, or showing the palette again, restores everything.
    palette.setFilter(kFilterAllFamilies);
    EXPECT_EQ(palette.filteredResourceExemplars().size(), 4u);
    typeIntoSearch(palette, u"blue"_s);
    EXPECT_EQ(names(palette.filteredResourceExemplars()), QStringList{u"Blue Dot"_s});
    palette.showResourcePalette();
    EXPECT_EQ(palette.filteredResourceExemplars().size(), 4u);
    EXPECT_TRUE(palette.searchField()->text().isEmpty());
}

TEST_F(ResourcePaletteFixture, AClickWritesTheUuidAndKeepsThePaletteOpen)
{
    BoundItem item(&undo);
    ResourcePalette& palette = openForImages(&item);
    ASSERT_TRUE(palette.window()->isVisible());
    QWidget* grid = palette.collectionView()->viewport();
    QTest::mouseClick(grid, Qt::LeftButton, {}, itemCentre(palette, u"Blue Dot"_s));
    EXPECT_EQ(item.tag().toString(), uuids[1]);
    EXPECT_EQ(palette.currentResource(), uuids[1]);
    EXPECT_TRUE(palette.window()->isVisible());
    // The undo manager was empty before the click, so one choice makes exactly one undo step.
    EXPECT_EQ(undo.undoCount(), 1);
    // A click beside every item selects nothing and writes nothing.
    QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(grid->width() - 3, grid->height() - 3));
    EXPECT_EQ(item.tag().toString(), uuids[1]);
}

TEST_F(ResourcePaletteFixture, DoubleClickAndReturnClose)
{
    BoundItem item(&undo);
    {
        ResourcePalette& palette = openForImages(&item);
        QWidget* grid = palette.collectionView()->viewport();
        const QPoint at = itemCentre(palette, u"Green Line"_s);
        // The single click writes the value and leaves the palette open; the double click on the
        // same item then closes it and releases the target.
        QTest::mouseClick(grid, Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid, Qt::LeftButton, {}, at);
        EXPECT_EQ(item.tag().toString(), uuids[3]);
        EXPECT_FALSE(palette.window()->isVisible());
        EXPECT_EQ(palette.boundTarget(), nullptr);
    }
    {
        ResourcePalette& palette = openForImages(&item);
        // Opening again for the same item works after a close. Its tag still holds uuids[3], hence
        // the selected row 3 below.
        ASSERT_TRUE(palette.window()->isVisible());
        // The palette shows the bound value as the chosen item.
        EXPECT_EQ(palette.collectionView()->selectedRows(), QList<int>{3});
        QTest::keyClick(palette.collectionView(), Qt::Key_Return);
        EXPECT_FALSE(palette.window()->isVisible());
    }
}

TEST_F(ResourcePaletteFixture, NoWriteReachesAFormerOrDeadTarget)
{
    ResourcePalette& palette = ResourcePalette::sharedResourcePalette();
    // Shows the window by hand, because done() hides it and the click must still reach a grid
    // whose palette has no target. Red Dot has to be among the shown records for this to work.
    const auto clickFirst = [&] {
        palette.window()->show();
        QTest::mouseClick(palette.collectionView()->viewport(), Qt::LeftButton, {}, itemCentre(palette, u"Red Dot"_s));
    };
    // Closed: the binding is gone.
    BoundItem closed(&undo);
    openForImages(&closed);
    palette.done();
    clickFirst();
    // An invalid value means that the tag was never written, since a new item starts without one.
    EXPECT_FALSE(closed.tag().isValid());
    // Rebound: only the new target takes the value.
    BoundItem former(&undo), current(&undo);
    openForImages(&former);
    openForImages(&current);
    clickFirst();
    EXPECT_FALSE(former.tag().isValid());
    EXPECT_EQ(current.tag().toString(), uuids[0]);
    // Destroyed while open: nothing is written and nothing breaks.
    auto doomed = std::make_unique<BoundItem>(&undo);
    openForImages(doomed.get());
    // Destroys the target while the palette is bound to it. The palette must have dropped its
    // pointer by the next line, before the click tries to write.
    doomed.reset();
    EXPECT_EQ(palette.boundTarget(), nullptr);
    clickFirst();
    auto doomedWell = std::make_unique<DWResourceWell>(&window);
    doomedWell->setResourcesType(kSwatchType);
    palette.showForResourceWell(doomedWell.get());
    // The well is also a child of the window; deleting it first is fine, as a QObject leaves its
    // parent when destroyed. The click that follows has no expectation of its own: it passes by
    // not crashing.
    doomedWell.reset();
    EXPECT_EQ(palette.boundTarget(), nullptr);
    clickFirst();
}

TEST_F(ResourcePaletteFixture, AWellOpensThePaletteBesideItAndTakesTheChoice)
{
    // Connects the wells to the palette, so that a click on one opens it. The fixture's destructor
    // takes the opener away again.
    ResourcePalette::install();
    auto* first = new DWResourceWell(&window);
    auto* second = new DWResourceWell(&window);
    for (DWResourceWell* well : {first, second}) {
        well->setResourcesType(kSwatchType);
        well->setIsEnabled(true);
    }
    first->setGeometry(10, 10, 48, 48);
    // Far from the first well, so that a palette placed beside each must end up at two different
    // positions.
    second->setGeometry(300, 200, 48, 48);
    QTest::mouseClick(first, Qt::LeftButton);
    ResourcePalette* palette = ResourcePalette::existingResourcePalette();
    ASSERT_NE(palette, nullptr);
    ASSERT_TRUE(palette->window()->isVisible());
    const QPoint besideFirst = palette->window()->pos();
    // The other well moves the open palette next to it and takes it over.
    QTest::mouseClick(second, Qt::LeftButton);
    EXPECT_NE(palette->window()->pos(), besideFirst);
    EXPECT_EQ(palette->boundTarget(), second);
    QTest::mouseClick(palette->collectionView()->viewport(), Qt::LeftButton, {}, itemCentre(*palette, u"Red Square"_s));
    EXPECT_EQ(second->resourceID().toString(), uuids[2]);
    EXPECT_FALSE(first->resourceID().isValid());
}

TEST_F(ResourcePaletteFixture, TheGridShowsEachIconWithTheChosenOneHighlighted)
{
    BoundItem item(&undo);
    // Set before the palette opens, so Red Square is highlighted from the bound value alone,
    // without a click.
    item.setTag(uuids[2]);
    ResourcePalette& palette = openForImages(&item);
    palette.window()->resize(300, 420);
    // Lets the resize and the new layout take effect before item rectangles are read and the grid
    // is drawn.
    QCoreApplication::processEvents();
    DWSelectableCollectionView* grid = palette.collectionView();
    // As large as the viewport, so that the coordinates from visualRect() can be used directly as
    // pixel positions.
    QImage shown(grid->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    grid->viewport()->render(&shown);
    const QColor highlight = grid->palette().color(QPalette::Highlight);
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        const QRect item = grid->visualRect(grid->model()->index(row, 0));
        // The icon's colour in the middle of its place, the tile's colour near its corner.
        const QColor icon = shown.pixelColor(item.center().x(), item.top() + 6 + 28);
        EXPECT_EQ(icon.name(), palette.filteredResourceExemplars()[size_t(row)]->reference());
        const QColor corner = shown.pixelColor(item.left() + 4, item.bottom() - 4);
        // The comparison with row == 2 checks both ways: row 2 must have the highlight's hue and
        // the other three must not. The saturation test is needed because QColor gives grey a hue
        // of -1; with a highlight hue of 5 the difference would be 6, and a plain grey tile would
        // count as highlighted.
        EXPECT_EQ(std::abs(corner.hue() - highlight.hue()) < 12 && corner.saturation() > 60, row == 2) << corner.name().toStdString();
    }
}

}
