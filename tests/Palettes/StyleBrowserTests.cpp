// The style browser pane: its cards follow the stylesheet and the extras, the filter and modes
// choose what shows, pictures dropped on it become extras, props drag as file names; each card
// turns, renames and deletes with undo; and in the shown window the library holds the cards and
// a prototype dragged onto the canvas becomes an element.
#include "Palettes/PropsChooserItem.h"
#include "Palettes/StyleBrowser.h"
#include "Palettes/StyleBrowserComic.h"
#include "Palettes/StyleBrowserGrid.h"
#include "Palettes/StyleBrowserImageView.h"
#include "Palettes/StyleBrowserItemView.h"

#include "Canvas/ComicPasteboard.h"
#include "Documents/CommandsTestSupport.h"
#include "Documents/WindowUserSupport.h"
#include "Kit/DWMatrix.h"
#include "Kit/DWMatrixMatrix.h"
#include "Kit/ImageBox.h"
#include "Kit/InfoBox.h"
#include "Kit/YKFilterBar/YKFilterBar.h"
#include "Kit/YKFilterBar/YKFilterButton.h"
#include "Model/Balloon.h"
#include "Model/Caption.h"
#include "Model/Image.h"
#include "Model/Lettering.h"
#include "Model/Panel.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Geometry/DWGeometry.h"
#include "Styles/StyleDef.h"
#include "Styles/Stylesheet.h"

#include <QAbstractButton>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The browser of a document without a window, in a pane of its own.
struct BrowserFixture : CommandsFixture
{
    // The pane gets its layout and size before the browser is built into it, and the wait at the
    // end means each test starts with every card's picture already drawn. A test that adds cards
    // or edits a style has to wait again before it looks at pictures.
    BrowserFixture()
    {
        pane.setLayout(new QVBoxLayout);
        pane.layout()->setContentsMargins(0, 0, 0, 0);
        pane.resize(300, 600);
        browser = std::make_unique<StyleBrowser>(document.get(), &pane, &pane, comic->stylesheet().get());
        EXPECT_TRUE(browser->waitForPictures());
    }
    // The order matters: clean() detaches the browser first, then the browser is destroyed, then
    // the deletions it queued are carried out. All of this happens while the pane still exists,
    // because members are destroyed only after this body, and before the base fixture takes the
    // document apart.
    ~BrowserFixture()
    {
        browser->clean();
        browser.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    Stylesheet& stylesheet() { return *comic->stylesheet(); }
    // A copy of the type's default style under another name, added to the stylesheet.
    std::shared_ptr<StyleDef> addStyle(const QString& type, const QString& name)
    {
        // The name is set before the style is added, so the stylesheet never holds two styles
        // called default. settle() then lets the browser catch up, so a caller can read shown() on
        // the next line.
        auto style = Stylesheet::defaultStyleForType(type);
        style->setName(name);
        stylesheet().addStyle(style, type);
        settle();
        return style;
    }
    // "Class:style" of every card the grid shows, in order.
    QStringList shown() const
    {
        // A card without an object gives "?" and an object without a style gives "Class:-". Such a
        // card therefore makes the list comparison fail with a readable difference instead of
        // crashing the test.
        QStringList names;
        for (StyleBrowserItemView* card : browser->itemViews()) {
            const auto object = card->object();
            names << (object ? object->className() + u":"_s + (object->style() ? object->style()->name() : u"-"_s) : u"?"_s);
        }
        return names;
    }
    // The file lives in the fixture's temporary folder and goes with it. A second call with the
    // same name overwrites the first picture, so names must differ within a test.
    QString picturePath(const QString& name, QSize size, QColor colour = Qt::blue)
    {
        QImage picture(size, QImage::Format_ARGB32);
        picture.fill(colour);
        const QString path = folder.filePath(name);
        EXPECT_TRUE(picture.save(path));
        return path;
    }
    // Sends a drop of the files onto the grid, as the window system would; answers whether the
    // drag was let in and whether the drop was taken.
    std::pair<bool, bool> dropFiles(const QStringList& paths)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls << QUrl::fromLocalFile(path);
        data.setUrls(urls);
        // A scroll area receives its drags on the viewport, so the events go there and not to the
        // view itself.
        QWidget* target = browser->collectionView()->viewport();
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(target, &enter);
        // A window system sends no drop after a refused enter, so neither does this. The result
        // {false, true} can therefore not occur.
        if (!enter.isAccepted())
            return {false, false};
        QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(target, &drop);
        return {true, drop.isAccepted()};
    }
    // Runs a card's spin to its end.
    static void finishSpin(StyleBrowserItemView& card)
    {
        // A null spin ends only this helper, not the calling test, since a fatal assertion returns
        // from the function it stands in. Tests that depend on the spin check isSpinning() first.
        QVariantAnimation* spin = card.spinAnimation();
        ASSERT_NE(spin, nullptr);
        // Jumping to the full duration ends the animation at once, so its finishing work runs
        // inside this call and no test waits in real time. The events processed afterwards deliver
        // what that work posted.
        spin->setCurrentTime(spin->duration());
        QCoreApplication::processEvents();
    }
    // Counts the pixels that are more than half opaque, so faint smoothing at the edges does not
    // pass for a drawing. The conversion gives every source format an alpha channel to read in the
    // same way.
    static int opaquePixels(const QImage& image)
    {
        int count = 0;
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < argb.height(); ++y)
            for (int x = 0; x < argb.width(); ++x)
                count += qAlpha(argb.pixel(x, y)) > 128;
        return count;
    }

    // The folder is declared first and so destroyed last: picture files stay on disk for as long
    // as the pane and the browser exist.
    QTemporaryDir folder;
    QWidget pane;
    std::unique_ptr<StyleBrowser> browser;
};

// What a new comic shows: one default style for each of the four types. Tests that add extras skip
// these with mid(4), so a fifth built-in card would shift their expectations too.
const QStringList kDefaults{u"Balloon:default"_s, u"Caption:default"_s, u"Lettering:default"_s, u"Panel:default"_s};

}  // namespace

// ---- The grid ----

TEST(StyleBrowserGrid, OneCardPerStyleOfTheFourTypesInClassAndStylesheetOrderThenTheExtras)
{
    BrowserFixture f;
    EXPECT_EQ(f.shown(), kDefaults);
    // The panel style is added first and the caption style last, so the expected list cannot come
    // from the order of adding. Within the balloons, Shout before Whisper is the order of adding.
    f.addStyle(u"Panel"_s, u"Thick"_s);
    f.addStyle(u"Balloon"_s, u"Shout"_s);
    f.addStyle(u"Balloon"_s, u"Whisper"_s);
    f.addStyle(u"Caption"_s, u"Note"_s);
    // A picture kept by the user follows the styles.
    const QString path = f.picturePath(u"kept.png"_s, QSize(60, 40));
    ASSERT_TRUE(f.browser->addPictureFiles({path}));
    EXPECT_EQ(f.shown(), (QStringList{u"Balloon:default"_s, u"Balloon:Shout"_s, u"Balloon:Whisper"_s, u"Caption:default"_s,
                                      u"Caption:Note"_s, u"Lettering:default"_s, u"Panel:default"_s, u"Panel:Thick"_s,
                                      u"Image:default"_s}));
    // Every card gets its picture, drawn off the main thread: something is on it.
    ASSERT_TRUE(f.browser->waitForPictures());
    for (StyleBrowserItemView* card : f.browser->itemViews()) {
        EXPECT_FALSE(card->picture().isNull()) << card->object()->description().toStdString();
        // More than 100 opaque pixels tells a drawn card from an image that was allocated but left
        // transparent. The null check alone would miss that.
        EXPECT_GT(BrowserFixture::opaquePixels(card->picture()), 100) << card->object()->description().toStdString();
    }
    // The cards lie in rows inside the pane, none over another.
    std::vector<QRect> places;
    for (StyleBrowserItemView* card : f.browser->itemViews()) {
        const QRect place = card->geometry();
        EXPECT_LE(place.right(), f.browser->collectionView()->viewport()->width());
        // Each card is compared with all the cards before it, which covers every pair once.
        for (const QRect& other : places)
            EXPECT_FALSE(place.intersects(other));
        places.push_back(place);
    }
}

TEST(StyleBrowserGrid, TheFilterRowShowsOneClassAndLeavesPropsAndSprayCanForTheStyles)
{
    BrowserFixture f;
    f.addStyle(u"Caption"_s, u"Note"_s);
    ASSERT_TRUE(f.browser->addPictureFiles({f.picturePath(u"a.png"_s, QSize(40, 40))}));
    // Filters 0 to 4 pick one class each, and filter 5 matches none of the cards here, so its list
    // is empty. The cases run in sequence on one browser, so the last one also shows that
    // everything returns after an empty grid.
    struct Case
    {
        int filter;
        QStringList shown;
    };
    const std::vector<Case> cases{
        {0, {u"Balloon:default"_s}},
        {1, {u"Caption:default"_s, u"Caption:Note"_s}},
        {2, {u"Lettering:default"_s}},
        {3, {u"Panel:default"_s}},
        {4, {u"Image:default"_s}},
        {5, {}},
        {StyleBrowser::kAllClasses,
         {u"Balloon:default"_s, u"Caption:default"_s, u"Caption:Note"_s, u"Lettering:default"_s, u"Panel:default"_s,
          u"Image:default"_s}},
    };
    for (const Case& c : cases) {
        f.browser->setFilterMode(c.filter);
        EXPECT_EQ(f.shown(), c.shown) << c.filter;
    }
    // A change of filter while the props or the spray can show brings back the styles.
    f.browser->setFilterMode(1);
    // The filter is 1 when the props open. Choosing 3 from there must do two things: return to the
    // styles, and remember 1 as the previous filter.
    f.browser->setBrowseMode(StyleBrowser::PropsMode);
    EXPECT_TRUE(f.browser->arePropsShown());
    EXPECT_FALSE(f.browser->isGridShown());
    f.browser->setFilterMode(3);
    EXPECT_EQ(f.browser->browseMode(), StyleBrowser::StylesMode);
    EXPECT_EQ(f.browser->previousFilterMode(), 1);
    EXPECT_TRUE(f.browser->isGridShown());
    EXPECT_FALSE(f.browser->arePropsShown());
    f.browser->setBrowseMode(StyleBrowser::SprayCanMode);
    EXPECT_FALSE(f.browser->isGridShown());
    // The pane is never shown in this test, so isVisible() would be false whatever the mode.
    // isVisibleTo() asks whether the view would show if the pane did.
    EXPECT_TRUE(f.browser->sprayCanView()->isVisibleTo(&f.pane));
    f.browser->returnFromSpraying();
    EXPECT_EQ(f.browser->browseMode(), StyleBrowser::StylesMode);
    EXPECT_TRUE(f.browser->isGridShown());
    EXPECT_FALSE(f.browser->sprayCanView()->isVisibleTo(&f.pane));
}

TEST(StyleBrowserGrid, ClicksOnTheBottomBarChooseTheFilterAndTheMode)
{
    BrowserFixture f;
    // The clicks below are aimed at the centres of cells, and those have their real geometry only
    // once the pane has been laid out and exposed.
    f.pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.pane));
    DWMatrix* filters = f.browser->elementFilterMatrix();
    const QList<QAbstractButton*> cells = filters->cells();
    // The all cell comes first, so each cell stands one place after its filter number: cell 4 is
    // filter 3, the panels, and cell 0 is kAllClasses.
    ASSERT_EQ(cells.size(), 6);
    // The cells: all, balloons, captions, lettering, panels, pictures.
    QTest::mouseClick(filters, Qt::LeftButton, {}, cells[4]->geometry().center());
    EXPECT_EQ(f.browser->filterMode(), 3);
    EXPECT_EQ(f.shown(), QStringList{u"Panel:default"_s});
    QTest::mouseClick(f.browser->propMatrix(), Qt::LeftButton, {}, f.browser->propMatrix()->cells()[0]->geometry().center());
    EXPECT_EQ(f.browser->browseMode(), StyleBrowser::PropsMode);
    // The click went to the prop matrix, yet the mode matrix must follow, so both controls agree
    // on the current mode.
    EXPECT_EQ(f.browser->modeMatrix()->selectedTag(), StyleBrowser::PropsMode);
    EXPECT_TRUE(f.browser->arePropsShown());
    QTest::mouseClick(filters, Qt::LeftButton, {}, cells[0]->geometry().center());
    EXPECT_EQ(f.browser->browseMode(), StyleBrowser::StylesMode);
    EXPECT_EQ(f.browser->filterMode(), StyleBrowser::kAllClasses);
    EXPECT_EQ(f.shown(), kDefaults);
}

TEST(StyleBrowserGrid, StylesAddedRenamedAndDeletedShowAtOnceAndKeptPrototypesKeepTheirCards)
{
    BrowserFixture f;
    // This is a copy of the list, so it still holds the old prototypes after the browser has
    // rebuilt its own. Comparing the pointers then shows whether a prototype was kept or merely
    // replaced by an equal one.
    const auto before = f.browser->prototypes();
    StyleBrowserItemView* balloonCard = f.browser->itemViewForObject(before[0].get());
    ASSERT_NE(balloonCard, nullptr);

    const auto shout = f.addStyle(u"Balloon"_s, u"Shout"_s);
    const auto after = f.browser->prototypes();
    ASSERT_EQ(after.size(), before.size() + 1);
    for (const auto& prototype : before)
        EXPECT_NE(std::find(after.begin(), after.end(), prototype), after.end());
    // The card must be the same widget as before. A rebuilt card would lose its state, such as
    // which side is showing.
    EXPECT_EQ(f.browser->itemViewForObject(before[0].get()), balloonCard);

    // Index 1 is the new style, because balloons come first and Shout follows the default balloon.
    StyleBrowserItemView* shoutCard = f.browser->itemViewForObject(after[1].get());
    ASSERT_NE(shoutCard, nullptr);
    EXPECT_EQ(shoutCard->captionLabel()->text(), u"Shout"_s);
    // There is no settle() after this rename: the label and the field have to follow the style's
    // change immediately.
    shout->setName(u"Yell"_s);
    EXPECT_EQ(shoutCard->captionLabel()->text(), u"Yell"_s);
    EXPECT_EQ(shoutCard->nameField()->text(), u"Yell"_s);

    f.stylesheet().removeStyle(shout, u"Balloon"_s);
    f.settle();
    EXPECT_EQ(f.shown(), kDefaults);
    QPointer<StyleBrowserItemView> gone(shoutCard);
    // The removed card leaves the grid at once but is destroyed by a deferred deletion. Such
    // deletions normally wait for an event loop, which a test does not run, so they are delivered
    // by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
}

TEST(StyleBrowserGrid, AnEditedStyleRedrawsItsCardOnly)
{
    BrowserFixture f;
    const auto prototypes = f.browser->prototypes();
    StyleBrowserItemView* balloon = f.browser->itemViewForObject(prototypes[0].get());
    StyleBrowserItemView* caption = f.browser->itemViewForObject(prototypes[1].get());
    // These images are values, so they keep the old pixels when the cards receive new pictures.
    const QImage balloonBefore = balloon->picture();
    const QImage captionBefore = caption->picture();
    const auto style = f.stylesheet().styleWithName(StyleNameDefault, u"Balloon"_s);
    style->setValueForKey(QVariant::fromValue(Color::colorWithCalibratedRed(1, 0, 0, 1)), StyleFillColor);
    f.settle();
    // The redraw happens away from the main thread. Without this wait the comparison could still
    // see the old balloon picture.
    ASSERT_TRUE(f.browser->waitForPictures());
    const QImage balloonAfter = balloon->picture();
    EXPECT_NE(balloonAfter, balloonBefore);
    EXPECT_EQ(caption->picture(), captionBefore);
    // The balloon's middle is red now.
    const QImage argb = balloonAfter.convertToFormat(QImage::Format_ARGB32);
    int red = 0;
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb pixel = argb.pixel(x, y);
            // The narrow limits count only solid red and leave out the outline and the blended
            // pixels beside it. More than 200 such pixels means a filled area, not a stray line.
            red += qAlpha(pixel) > 200 && qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
        }
    EXPECT_GT(red, 200);
}

// ---- Extras ----

TEST(StyleBrowserExtras, PictureFilesDroppedOnTheGridBecomeExtrasFittedToTheirPicturesOtherFilesAreSkipped)
{
    BrowserFixture f;
    const QString text = f.folder.filePath(u"notes.txt"_s);
    {
        // The inner block closes the file, so its text is on disk before the drag offers it.
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
    }
    // A drag of text alone is not let in.
    EXPECT_EQ(f.dropFiles({text}), std::make_pair(false, false));
    const QStringList pictures{f.picturePath(u"wide.png"_s, QSize(60, 40)), f.picturePath(u"tall.png"_s, QSize(30, 60)),
                               f.picturePath(u"square.png"_s, QSize(50, 50))};
    // The text file stands between the pictures, so this also shows that skipping it does not end
    // the import: the two pictures after it must arrive.
    EXPECT_EQ(f.dropFiles({pictures[0], text, pictures[1], pictures[2]}), std::make_pair(true, true));
    ASSERT_EQ(f.comic->countOfExtras(), 3);
    // Width over height of the files above: 60/40 is 1.5, 30/60 is 0.5 and 50/50 is 1. The extras
    // must come in the order of the drop for these to match.
    const std::vector<double> aspects{1.5, 0.5, 1.0};
    for (int i = 0; i < 3; ++i) {
        auto* image = qobject_cast<Image*>(f.comic->extras()[std::size_t(i)].get());
        ASSERT_NE(image, nullptr);
        const Rect frame = image->frame();
        EXPECT_NEAR(frame.size.width / frame.size.height, aspects[std::size_t(i)], 0.02);
        // Inside the browser size of 100 x 75, touching it on one side.
        EXPECT_LE(frame.size.width, 100.5f);
        EXPECT_LE(frame.size.height, 75.5f);
        // Fitted to 100 x 75, the wide picture becomes about 100 x 66.7, the tall one 37.5 x 75
        // and the square one 75 x 75. Each touches exactly one limit, and the half unit of
        // tolerance allows for rounding.
        EXPECT_TRUE(std::abs(frame.size.width - 100) < 0.5f || std::abs(frame.size.height - 75) < 0.5f);
        EXPECT_FALSE(image->panelizable());
    }
    EXPECT_EQ(f.shown().mid(4), (QStringList{u"Image:default"_s, u"Image:default"_s, u"Image:default"_s}));
    // The drop is one step.
    f.settle();
    // A single undo has to remove all three pictures. If each were its own step, two extras would
    // remain.
    f.undo().undo();
    f.settle();
    EXPECT_EQ(f.comic->countOfExtras(), 0);
    EXPECT_EQ(f.shown(), kDefaults);
}

TEST(StyleBrowserExtras, ExtrasAreShrunkToTheBrowserSizeAndKeepAStyleTheStylesheetLacks)
{
    BrowserFixture f;
    const auto balloonStyle = f.stylesheet().styleWithName(StyleNameDefault, u"Balloon"_s);
    // This balloon is larger than the browser size and must be shrunk and moved to the origin. The
    // panel below is 50 x 30, already small enough, and must keep its size rather than be
    // enlarged.
    auto big = makeModelObject<Balloon>(Rect(10, 10, 400, 300), f.sheet.get(), balloonStyle);
    auto small = makeModelObject<Panel>(Rect(10, 10, 50, 30), f.sheet.get(),
                                        f.stylesheet().styleWithName(StyleNameDefault, u"Panel"_s));
    // A lettering style that is in no stylesheet of this comic.
    auto foreign = Stylesheet::defaultStyleForType(u"Lettering"_s);
    foreign->setName(u"Elsewhere"_s);
    auto stray = makeModelObject<Lettering>(Rect(0, 0, 80, 40), f.sheet.get(), foreign);
    // The casts give the braced list a single element type, which the loop needs because the three
    // objects are of different classes.
    for (const auto& extra : {std::static_pointer_cast<StyledObject>(big), std::static_pointer_cast<StyledObject>(small),
                              std::static_pointer_cast<StyledObject>(stray)})
        f.comic->addExtra(extra);
    f.settle();
    EXPECT_EQ(big->frame().size, Balloon::preferedSizeForBrowser());
    EXPECT_EQ(big->frame().origin, ZeroPoint);
    EXPECT_EQ(small->frame().size, Size(50, 30));
    // This compares pointers: the extra keeps its very own style object, and no default or copy
    // takes its place.
    EXPECT_EQ(stray->style(), foreign);
    EXPECT_EQ(f.shown().mid(4), (QStringList{u"Balloon:default"_s, u"Panel:default"_s, u"Lettering:Elsewhere"_s}));
    ASSERT_TRUE(f.browser->waitForPictures());
    EXPECT_GT(BrowserFixture::opaquePixels(f.browser->itemViewForObject(big.get())->picture()), 100);
    // The extras go back to the document's comic when the browser goes.
    f.browser->clean();
    EXPECT_EQ(big->comic(), f.comic.get());
    EXPECT_EQ(big->context(), nullptr);
}

// ---- Props ----

TEST(StyleBrowserProps, ThePropsFolderIsListedWithSmallThumbnailsAndDraggedAsFileNames)
{
    QTemporaryDir props;
    ASSERT_TRUE(props.isValid());
    QImage wide(200, 100, QImage::Format_ARGB32);
    wide.fill(Qt::red);
    ASSERT_TRUE(wide.save(props.filePath(u"a-wide.png"_s)));
    QImage tall(50, 100, QImage::Format_ARGB32);
    tall.fill(Qt::green);
    ASSERT_TRUE(tall.save(props.filePath(u"b-tall.png"_s)));
    // A file that is no picture: no thumbnail rather than a division by zero.
    QFile broken(props.filePath(u"c-broken.png"_s));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // Opening and closing without writing leaves a file of zero bytes, which has a picture's
    // suffix but no size to scale from.
    broken.close();
    // The folder is set before the fixture is built and put back right after, so the browser must
    // have listed it by then. Putting it back early keeps the override out of later tests, even if
    // an assertion below ends this one.
    StyleBrowser::setPropsFolderForTesting(props.path());
    BrowserFixture f;
    StyleBrowser::setPropsFolderForTesting(QString());
    const auto& items = f.browser->props();
    // The broken file is counted as well: the list comes from the folder, and whether a file can
    // be read shows only when its thumbnail is made. The prefixes a, b and c fix the order the
    // indexes below rely on.
    ASSERT_EQ(items.size(), 3u);
    // The longer side is scaled to 64: 200 x 100 shrinks by 0.32 to 64 x 32, and 50 x 100 by 0.64
    // to 32 x 64.
    EXPECT_EQ(PropsChooserItem::makeThumbnail(items[0]->path()).size(), QSize(64, 32));
    EXPECT_EQ(PropsChooserItem::makeThumbnail(items[1]->path()).size(), QSize(32, 64));
    EXPECT_TRUE(PropsChooserItem::makeThumbnail(items[2]->path()).isNull());
    EXPECT_EQ(items[1]->index(), 1u);
    EXPECT_TRUE(items[1]->isSelectable());

    f.browser->setBrowseMode(StyleBrowser::PropsMode);
    f.settle();
    EXPECT_EQ(f.browser->propsView()->model()->rowCount(), 3);
    QMimeData data;
    // Row 2 is the broken picture. It is still written, because a drag carries file paths and
    // needs no thumbnail, and row 1 must be left out.
    EXPECT_EQ(f.browser->writePropsAtRows({0, 2}, &data), 2);
    EXPECT_EQ(data.urls(), (QList<QUrl>{QUrl::fromLocalFile(items[0]->path()), QUrl::fromLocalFile(items[2]->path())}));
}

TEST(StyleBrowserProps, TheBundleShipsPropsAndAMissingFolderGivesNone)
{
    {
        // The block destroys the first browser before the folder changes, so the two browsers
        // never exist side by side.
        BrowserFixture f;
        EXPECT_GE(f.browser->props().size(), 3u);
        for (const auto& item : f.browser->props())
            EXPECT_FALSE(PropsChooserItem::makeThumbnail(item->path()).isNull()) << item->path().toStdString();
    }
    StyleBrowser::setPropsFolderForTesting(u"/nonexistent/props"_s);
    BrowserFixture f;
    StyleBrowser::setPropsFolderForTesting(QString());
    EXPECT_TRUE(f.browser->props().empty());
}

// ---- The card ----

TEST(StyleBrowserCard, TurningShowsTheBackAndDoneTurnsItBackThroughAPerspectiveSpin)
{
    BrowserFixture f;
    // Visibility is checked with isVisible() further down, which is true only inside a window that
    // is shown.
    f.pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.pane));
    f.addStyle(u"Balloon"_s, u"Shout"_s);
    // Card 0 is the built-in balloon and card 1 is Shout, directly behind it.
    StyleBrowserItemView* card = f.browser->itemViews()[1];
    EXPECT_TRUE(card->imageShowing());
    QTest::mouseClick(card->infoButton(), Qt::LeftButton);
    ASSERT_TRUE(card->isSpinning());
    QWidget* overlay = card->animationOverlay();
    ASSERT_NE(overlay, nullptr);
    // The overlay is not the card's: the card may go while it plays.
    EXPECT_FALSE(card->isAncestorOf(overlay));
    EXPECT_EQ(card->spinAnimation()->duration(), StyleBrowserItemView::kSpinMs);
    // Half way to the quarter turn the front is drawn narrower than the card, and its nearer
    // edge taller than its farther one.
    card->spinAnimation()->setCurrentTime(StyleBrowserItemView::kSpinMs / 4);
    const QImage frame = overlay->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // Counts the pixels in one column that are not fully transparent, which is the height of the
    // turned card at that place.
    auto columnHeight = [&](int x) {
        int count = 0;
        for (int y = 0; y < frame.height(); ++y)
            count += qAlpha(frame.pixel(x, y)) > 0;
        return count;
    };
    // The start values are crossed over, so a frame with nothing drawn leaves right below left and
    // fails the assertion that follows.
    int left = frame.width(), right = -1;
    for (int x = 0; x < frame.width(); ++x)
        if (columnHeight(x) > 0) {
            left = std::min(left, x);
            right = std::max(right, x);
        }
    ASSERT_GT(right, left);
    // A margin of ten pixels makes sure the narrowing comes from the turn and not from a smoothed
    // edge.
    EXPECT_LT(right - left, card->imageBox()->width() - 10);
    // The columns are taken two pixels inside the outline, away from its blended border. A flat
    // squeeze without perspective would give equal heights here.
    EXPECT_NE(columnHeight(left + 2), columnHeight(right - 2));

    BrowserFixture::finishSpin(*card);
    EXPECT_FALSE(card->isSpinning());
    EXPECT_FALSE(card->imageShowing());
    EXPECT_TRUE(card->infoBox()->isVisible());
    EXPECT_FALSE(card->imageBox()->isVisible());
    // Front and back share one anchor, so the card does not jump when the sides change. The same
    // is checked for the front after the turn back.
    EXPECT_EQ(card->infoBox()->pos(), card->boxAnchor());

    QTest::mouseClick(card->doneButton(), Qt::LeftButton);
    ASSERT_TRUE(card->isSpinning());
    BrowserFixture::finishSpin(*card);
    EXPECT_TRUE(card->imageShowing());
    EXPECT_TRUE(card->imageBox()->isVisible());
    EXPECT_FALSE(card->infoBox()->isVisible());
    EXPECT_EQ(card->imageBox()->pos(), card->boxAnchor());
    // The overlay is removed by a deferred deletion, so the card's pointer to it can be expected
    // to be null only after this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(card->animationOverlay(), nullptr);
}

TEST(StyleBrowserCard, RenamingIsOneUndoableStepAndRefusesDefaultEmptyAndTakenNames)
{
    BrowserFixture f;
    f.pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.pane));
    const auto shout = f.addStyle(u"Balloon"_s, u"Shout"_s);
    f.addStyle(u"Balloon"_s, u"Whisper"_s);
    StyleBrowserItemView* card = f.browser->itemViewForObject(f.browser->prototypes()[1].get());
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->styleNameEditable());
    // The name field is on the back of the card, so the card is turned first. A hidden field could
    // not take the focus the typing needs.
    card->info();
    BrowserFixture::finishSpin(*card);
    QLineEdit* field = card->nameField();
    ASSERT_NE(field, nullptr);
    EXPECT_FALSE(field->isReadOnly());

    struct Case
    {
        QString typed;
        QString name;
    };
    // Whisper belongs to another balloon, blanks count as empty, and default is reserved, so all
    // three leave Shout in place. Yell comes last because it is accepted and changes the name the
    // earlier cases expect.
    const std::vector<Case> cases{{u"Whisper"_s, u"Shout"_s}, {u"   "_s, u"Shout"_s}, {u"default"_s, u"Shout"_s},
                                  {u"Yell"_s, u"Yell"_s}};
    for (const Case& c : cases) {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, c.typed);
        QTest::keyClick(field, Qt::Key_Return);
        f.settle();
        EXPECT_EQ(shout->name(), c.name) << c.typed.toStdString();
        // After a refusal the field must show the real name again, not the rejected text.
        EXPECT_EQ(field->text(), c.name) << c.typed.toStdString();
    }
    EXPECT_EQ(card->captionLabel()->text(), u"Yell"_s);
    // One undo leads from Yell straight back to Shout, and the redo repeats the rename on the same
    // style object.
    f.undo().undo();
    f.settle();
    EXPECT_EQ(shout->name(), u"Shout"_s);
    EXPECT_EQ(card->captionLabel()->text(), u"Shout"_s);
    f.undo().redo();
    f.settle();
    EXPECT_EQ(shout->name(), u"Yell"_s);

    // The built-in style keeps its name and cannot be deleted.
    StyleBrowserItemView* builtIn = f.browser->itemViews()[0];
    EXPECT_FALSE(builtIn->styleNameEditable());
    EXPECT_FALSE(builtIn->canDelete());
    EXPECT_FALSE(builtIn->deleteButton()->isVisibleTo(builtIn));
    // The browser is asked directly here, past the card's read-only field, so the rule must hold
    // in the browser as well. The two delete calls below likewise try the card's way and the
    // browser's own.
    EXPECT_FALSE(f.browser->itemRenamesStyle(*builtIn, u"Other"_s));
    builtIn->deleteObject();
    f.browser->itemDeletesObject(*builtIn, builtIn->object());
    f.settle();
    EXPECT_NE(f.stylesheet().styleWithName(StyleNameDefault, u"Balloon"_s), nullptr);
    EXPECT_EQ(f.shown().first(), u"Balloon:default"_s);
}

TEST(StyleBrowserCard, DeletingRemovesTheStyleAndOneUndoBringsItBack)
{
    BrowserFixture f;
    f.pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.pane));
    const auto note = f.addStyle(u"Caption"_s, u"Note"_s);
    // The order is default balloon, default caption, then Note, which puts the new card at index
    // 2. The assertion guards this, since a wrong card would make the deletion meaningless.
    StyleBrowserItemView* card = f.browser->itemViews()[2];
    ASSERT_EQ(card->object()->style(), note);
    card->info();
    BrowserFixture::finishSpin(*card);
    ASSERT_TRUE(card->deleteButton()->isVisible());
    QPointer<StyleBrowserItemView> guard(card);
    QTest::mouseClick(card->deleteButton(), Qt::LeftButton);
    f.settle();
    EXPECT_EQ(f.stylesheet().styleWithName(u"Note"_s, u"Caption"_s), nullptr);
    EXPECT_EQ(f.shown(), kDefaults);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());

    f.undo().undo();
    f.settle();
    // Undo must restore the same style object, not an equal copy, since other objects may refer to
    // it by pointer.
    EXPECT_EQ(f.stylesheet().styleWithName(u"Note"_s, u"Caption"_s), note);
    EXPECT_EQ(f.shown(), (QStringList{u"Balloon:default"_s, u"Caption:default"_s, u"Caption:Note"_s, u"Lettering:default"_s,
                                      u"Panel:default"_s}));
}

TEST(StyleBrowserCard, APictureCardHasNoNameAndDeletesItsExtra)
{
    BrowserFixture f;
    f.pane.show();
    ASSERT_TRUE(f.browser->addPictureFiles({f.picturePath(u"p.png"_s, QSize(60, 40))}));
    f.settle();
    // Extras follow all the styles, so the picture's card is the last one.
    StyleBrowserItemView* card = f.browser->itemViews().back();
    ASSERT_TRUE(qobject_cast<Image*>(card->object().get()));
    EXPECT_EQ(card->nameField(), nullptr);
    EXPECT_FALSE(card->styleNameEditable());
    EXPECT_TRUE(card->canDelete());
    // The count is taken before the deletion to show that only the extra goes. The Image style it
    // uses belongs to the stylesheet and stays.
    const auto styles = f.stylesheet().stylesForType(u"Image"_s)->size();
    card->deleteObject();
    f.settle();
    EXPECT_EQ(f.comic->countOfExtras(), 0);
    EXPECT_EQ(f.stylesheet().stylesForType(u"Image"_s)->size(), styles);
    EXPECT_EQ(f.shown(), kDefaults);
    f.undo().undo();
    f.settle();
    EXPECT_EQ(f.comic->countOfExtras(), 1);
    EXPECT_EQ(f.shown().size(), 5);
}

TEST(StyleBrowserCard, AStyleDeletedWhileItsCardTurnsLeavesTheCardUntilTheSpinLetsGo)
{
    BrowserFixture f;
    f.pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.pane));
    const auto shout = f.addStyle(u"Balloon"_s, u"Shout"_s);
    // A guarded pointer is used because the card is expected to die during the test, and a plain
    // pointer could not show when.
    QPointer<StyleBrowserItemView> card = f.browser->itemViews()[1];
    card->info();
    ASSERT_TRUE(card->isSpinning());
    f.stylesheet().removeStyle(shout, u"Balloon"_s);
    f.settle();
    // Deferred deletions are delivered here on purpose: the card has left the grid's list, yet it
    // must survive this because its spin is still running. The same call after the spin's end must
    // destroy it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(f.shown(), kDefaults);
    ASSERT_FALSE(card.isNull());
    EXPECT_TRUE(card->isSpinning());
    BrowserFixture::finishSpin(*card);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(card.isNull());

    // A delete asked for during the spin waits for its end.
    const auto whisper = f.addStyle(u"Balloon"_s, u"Whisper"_s);
    // Shout is gone by now, so index 1 is Whisper.
    StyleBrowserItemView* other = f.browser->itemViews()[1];
    other->info();
    other->deleteObject();
    EXPECT_NE(f.stylesheet().styleWithName(u"Whisper"_s, u"Balloon"_s), nullptr);
    BrowserFixture::finishSpin(*other);
    // There is no settle() in between: the delayed deletion must have happened by the time
    // finishSpin() returns.
    EXPECT_EQ(f.stylesheet().styleWithName(u"Whisper"_s, u"Balloon"_s), nullptr);
}

TEST(StyleBrowserCard, ThePointerOverACardHighlightsItsFront)
{
    BrowserFixture f;
    f.pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.pane));
    StyleBrowserItemView* card = f.browser->itemViews()[0];
    // The event is built by hand with local, scene and global positions, so the result does not
    // depend on where the real pointer is.
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), card->mapToGlobal(QPointF(10, 10)));
    QCoreApplication::sendEvent(card, &enter);
    EXPECT_TRUE(card->mouseOver());
    EXPECT_EQ(card->imageBox()->borderWidth(), 1);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(card, &leave);
    EXPECT_FALSE(card->mouseOver());
    EXPECT_EQ(card->imageBox()->borderWidth(), 0);
}

// ---- In the document window ----

namespace {

class StyleBrowserWindow : public ShownWindowFixture
{
protected:
    void SetUp() override
    {
        // The pane is registered before the base class opens its window, so that the window can
        // create the browser. Registered later, the lookup below would find no style browser.
        StyleBrowser::registerPane();
        ShownWindowFixture::SetUp();
        browser = dynamic_cast<StyleBrowser*>(window->paneController(WindowPane::StyleBrowser));
        ASSERT_NE(browser, nullptr);
        ASSERT_TRUE(browser->waitForPictures());
        settle();
    }
    void TearDown() override
    {
        // The window is closed while the pane is still registered, the reverse of SetUp(). Pending
        // deletions are delivered last, so no widget is left over for the next test.
        ShownWindowFixture::TearDown();
        StyleBrowser::unregisterPane();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Borrowed from the window, which is why nothing here deletes it. It is valid only until the
    // base TearDown() has run.
    StyleBrowser* browser = nullptr;
};

}  // namespace

TEST_F(StyleBrowserWindow, TheLibraryShowsTheCardsAndTheFilterBarChoosesWhatShows)
{
    QWidget* host = window->paneHost(WindowPane::StyleBrowser);
    ASSERT_TRUE(host->isAncestorOf(browser->collectionView()));
    std::vector<StyleBrowserItemView*> cards = browser->itemViews();
    ASSERT_EQ(cards.size(), 4u);
    // What the screen shows over the first card: the card's dark ground and the prototype's
    // own picture on it.
    const QRect place(cards[0]->mapTo(window.get(), QPoint(0, 0)), cards[0]->size());
    const QImage shot = window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    // The card's place is in logical pixels and the screenshot in device pixels. At a ratio of 2,
    // a card at (10, 20) starts at (20, 40) in the shot.
    const QImage card = shot.copy(QRect(place.topLeft() * shot.devicePixelRatio(), place.size() * shot.devicePixelRatio()));
    int dark = 0, light = 0;
    for (int y = 0; y < card.height(); ++y)
        for (int x = 0; x < card.width(); ++x) {
            const int grey = qGray(card.pixel(x, y));
            dark += grey < 60;
            light += grey > 200;
        }
    // At least a fifth of the card must be dark ground, and over 200 pixels must be light, as the
    // prototype's picture is. A blank area of either kind fails one of the two checks.
    EXPECT_GT(dark, card.width() * card.height() / 5);
    EXPECT_GT(light, 200);

    // The filter bar over the library: "Panes" shows the panels, "All Snippets" everything.
    YKFilterBar* bar = window->filterBar();
    ASSERT_NE(bar, nullptr);
    // The position is looked up by title, so reordering the bar does not break the test. It is a
    // position in the bar, not a filter number, which is why filter 3 is checked separately below.
    const int panes = int(ComicWindow::filterBarTitles().indexOf(u"Panes"_s));
    auto choose = [&](int index) {
        // A title the bar has no room for is in its overflow menu.
        if (bar->isInOverflowMenu(0, index))
            bar->performActionForItem(0, index);
        else
            QTest::mouseClick(bar->button(0, index), Qt::LeftButton);
        QCoreApplication::processEvents();
    };
    choose(panes);
    EXPECT_EQ(browser->filterMode(), 3);
    ASSERT_EQ(browser->itemViews().size(), 1u);
    EXPECT_TRUE(qobject_cast<Panel*>(browser->itemViews()[0]->object().get()));
    choose(0);
    EXPECT_EQ(browser->filterMode(), StyleBrowser::kAllClasses);
    EXPECT_EQ(browser->itemViews().size(), 4u);
    // The filter row's choice shows in the bar where the bar has it.
    browser->setFilterMode(4);
    // This is the opposite direction: a filter set in the browser must select the matching title
    // in the window's bar.
    EXPECT_EQ(bar->selectedTitleInSegment(0), LocalizedString(u"Images"_s));
}

TEST_F(StyleBrowserWindow, APrototypeDroppedOnTheCanvasAddsItsElementInItsStyleAtTheDropPointAsOneStep)
{
    auto& stylesheet = *comic().stylesheet();
    auto shout = Stylesheet::defaultStyleForType(u"Balloon"_s);
    shout->setName(u"Shout"_s);
    stylesheet.addStyle(shout, u"Balloon"_s);
    // Adding the style may have left steps on the stack. Clearing them leaves the drop as the only
    // thing the final undo can take back.
    document->undoManager()->removeAllActions();
    settle();
    StyleBrowserItemView* card = browser->itemViews()[1];
    ASSERT_EQ(card->object()->style(), shout);
    // The caller owns the drag data. It has to outlive all three events below, as they only point
    // to it.
    std::unique_ptr<QMimeData> data(card->imageView()->dragData());
    ASSERT_TRUE(data);
    ASSERT_TRUE(data->hasFormat(ComicPasteboard::mimeTypeForType(FYPrototypeElementPboardType)));

    const std::size_t before = sheet()->elements().size();
    QWidget* viewport = canvas().viewport();
    const Point target(200, 150);
    // The target is a point on the sheet and the events need viewport pixels, so it is converted
    // here. The dropped element is checked against the sheet point again.
    const QPoint at = onCanvas(sheet(), target);
    // Enter, move and drop are sent in the order a real drag has, all at one point, so the canvas
    // passes through the same states.
    QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, data.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(viewport, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(viewport, &drop);
    settle();
    ASSERT_EQ(sheet()->elements().size(), before + 1);
    const std::shared_ptr<Element> added = sheet()->elements().back();
    EXPECT_TRUE(qobject_cast<Balloon*>(added.get()));
    // The new element uses the stylesheet's own Shout object, so later edits of the style reach it
    // too.
    EXPECT_EQ(added->style(), shout);
    EXPECT_EQ(added->comic(), &comic());
    const Point centre = DWCenterOfRect(added->frame());
    // The element is centred on the drop point rather than placed with its corner there. One unit
    // of tolerance covers the rounding to whole pixels on the way.
    EXPECT_NEAR(centre.x, target.x, 1.0);
    EXPECT_NEAR(centre.y, target.y, 1.0);
    // The prototype itself stays in the browser.
    EXPECT_EQ(card->object()->comic(), browser->prototypeComic());

    document->undoManager()->undo();
    settle();
    EXPECT_EQ(sheet()->elements().size(), before);
}
