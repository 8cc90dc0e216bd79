// The start window: where its templates come from, the user's folder watched, the buttons the
// selection enables, and opening templates and recent comics, also when they went missing.
#include "ChooserTestSupport.h"

#include "Documents/ComicDocument.h"
#include "Kit/DWSmoothBorderView.h"
#include "Model/Comic.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/Log.h"
#include "Platform/Runtime/NotificationCenter.h"

#include <QButtonGroup>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

namespace {

// Passed to the controller as its settling time, to keep the folder test quick; the test also
// derives its own extra wait from it.
constexpr int kShortLatencyMs = 60;

// Sends real mouse events, so the view's own selection and double-click handling is tested. The
// point is in viewport coordinates and the events go to the viewport, where item views receive
// them. The row has to be laid out and visible; a double click opens the item.
void clickItem(DWWorkingImageBrowserView* view, int row, bool twice = false)
{
    const QPoint point = view->visualRect(view->model()->index(row, 0)).center();
    if (twice)
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, point);
    else
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, point);
}

} // namespace

// ---- Sources ----

TEST_F(ChooserFixture, SharedCategoriesComeFromTheFirstSourceThatListsAnything)
{
    struct Case
    {
        const char* what;
        bool network, emptyNetwork, local, shipped;
        QStringList expected;
    };
    // The sources are tried in the order network, local, shipped, and the first with any category
    // supplies all the shared ones. "All" leads and the user's own category closes the list, even
    // while the user's folder is empty. In the second row the network folder exists but holds
    // nothing, so "Local" is used and "Shipped" stays hidden.
    const Case cases[] = {
        {"network over local", true, false, true, true, {u"All"_s, u"Net A"_s, u"Net B"_s, u"My Templates"_s}},
        {"an empty network folder falls through", false, true, true, true, {u"All"_s, u"Local"_s, u"My Templates"_s}},
        {"the shipped templates last", false, false, false, true, {u"All"_s, u"Shipped"_s, u"My Templates"_s}},
    };
    for (const Case& c : cases) {
        QTemporaryDir scratch;
        const QString network = scratch.filePath(u"network"_s);
        const QString local = scratch.filePath(u"local"_s);
        // The fixture's folders last for the whole test, so what an earlier case put there has to
        // go before the next one is set up.
        QDir(localTemplates).removeRecursively();
        QDir(shippedTemplates).removeRecursively();
        if (c.network) {
            // Sorted by name, whatever order they were made in.
            makePackage(network + u"/Net B"_s, u"b.fyntpl"_s);
            makePackage(network + u"/Net A"_s, u"a.fyntpl"_s);
        }
        if (c.emptyNetwork)
            QDir().mkpath(network);
        // Set in every case, so that the network folder of the case before is not carried over.
        UserDefaults::standardUserDefaults().setString(c.network || c.emptyNetwork ? network : QString(),
                                                       NetworkTemplatesFolderPreference);
        if (c.local)
            makePackage(localTemplates + u"/Local"_s, u"l.fyntpl"_s);
        if (c.shipped)
            makePackage(shippedTemplates + u"/Shipped"_s, u"s.fyntpl"_s);
        // Built after the folders and the preference are in place, since the categories are read
        // from it straight after construction.
        ComicChooserController chooser;
        EXPECT_EQ(categoryNames(chooser), c.expected) << c.what;
        EXPECT_EQ(chooser.selectedCategoryIndex(), 0) << c.what;
    }
}

// The fixture points the data folders at a scratch folder with an empty user folder, so templates
// installed on the machine cannot appear here. What remains is what the program brings along.
TEST_F(ChooserFixture, WithNothingElseTheProgramsOwnTemplatesAreListed)
{
    ComicChooserController chooser;
    const QStringList names = categoryNames(chooser);
    // "All", at least one category of the program's own, and the user's category. The check also
    // guards front() and back() below.
    ASSERT_GE(names.size(), 3);
    EXPECT_EQ(names.front(), LocalizedString(u"All"_s));
    EXPECT_EQ(names.back(), LocalizedString(u"MyTemplates"_s));
    EXPECT_TRUE(names.contains(u"Basic"_s));
    // New blank comics start from the first template of "All": the blank one.
    EXPECT_TRUE(chooser.blankComicTemplatePath().toLocalFile().endsWith(u"/Basic/Blank.fyntpl"_s));
    for (const auto& item : chooser.templateCategoryAtIndex(0).templates)
        EXPECT_FALSE(item->thumbnail().isNull()) << item->imageTitle().toStdString();
}

TEST_F(ChooserFixture, OnlyTemplatePackagesWithAReadableThumbnailAreListed)
{
    const QString category = shippedTemplates + u"/Comics"_s;
    // Made before Alpha, so the expected order shows sorting and not the order of creation.
    makePackage(category, u"Beta.fyntpl"_s);
    makePackage(category, u"Alpha.fyntpl"_s);
    makePackage(category, u"Comic.fyn"_s);
    makePackage(category, u"No Thumbnail.fyntpl"_s, noThumbnail());
    // A thumbnail that is no picture.
    const QString broken = makePackage(category, u"Broken.fyntpl"_s, noThumbnail());
    // A file now exists at the thumbnail's path, so checking for its presence would not be enough;
    // the picture has to load for the package to be listed.
    QFile bad(broken + u"/QuickLook/Thumbnail.tiff"_s);
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("II*\0garbage");
    bad.close();
    QFile notes(category + u"/notes.txt"_s);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.close();
    // A package beside the categories is no category.
    makePackage(shippedTemplates, u"Loose.fyntpl"_s);
    makePackage(userTemplates, u"Mine.fyntpl"_s);
    makePackage(userTemplates, u"Mine without thumbnail.fyntpl"_s, noThumbnail());

    ComicChooserController chooser;
    ASSERT_EQ(categoryNames(chooser), (QStringList{u"All"_s, u"Comics"_s, u"My Templates"_s}));
    EXPECT_EQ(titles(chooser.templateCategoryAtIndex(1).templates), (QStringList{u"Alpha"_s, u"Beta"_s}));
    EXPECT_EQ(titles(chooser.templateCategoryAtIndex(2).templates), QStringList{u"Mine"_s});
    // "All" joins the categories in their own order, the shared ones first and the user's last.
    EXPECT_EQ(titles(chooser.templateCategoryAtIndex(0).templates), (QStringList{u"Alpha"_s, u"Beta"_s, u"Mine"_s}));
    const auto& alpha = chooser.templateCategoryAtIndex(1).templates.front();
    EXPECT_EQ(alpha->url(), QUrl::fromLocalFile(category + u"/Alpha.fyntpl"_s));
    EXPECT_EQ(alpha->thumbnail().size(), QSize(30, 40));
    // What the browser shows follows the selected category.
    chooser.setSelectedCategoryIndex(2);
    EXPECT_EQ(chooser.templatesView()->model()->rowCount(), 1);
    // Alpha leads "All", yet the answer is Mine: the template for blank comics is taken from the
    // selected category.
    EXPECT_EQ(chooser.blankComicTemplatePath(), QUrl::fromLocalFile(userTemplates + u"/Mine.fyntpl"_s));
}

TEST_F(ChooserFixture, TheWindowShowsItsColours)
{
    makePackage(shippedTemplates + u"/Comics"_s, u"A.fyntpl"_s);
    ComicChooserController chooser;
    chooser.showWindow();
    QWidget* window = chooser.window();
    // The window has to be on screen and laid out before the picture is taken and positions are
    // mapped.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const QImage shot = window->grab().toImage();
    // Eight pixels in from the bottom right corner, away from the single item at the top, so the
    // sample hits the browser's background.
    const QPoint inBrowser = chooser.templatesView()->mapTo(window, chooser.templatesView()->rect().bottomRight() - QPoint(8, 8));
    // Compared exactly, in 8-bit channels: the three fractions come to 58, 61 and 70.
    EXPECT_EQ(shot.pixel(inBrowser), QColor::fromRgbF(0.2274f, 0.2392f, 0.2745f).rgb());
    const QColor band = shot.pixelColor(window->width() / 2, 4);
    // The tolerance accepts channel values from 34 to 38 out of 255, as 0.14 * 255 is 35.7.
    EXPECT_NEAR(band.redF(), 0.14, 0.01);
    EXPECT_EQ(band.red(), band.blue());
    EXPECT_EQ(chooser.selectedTabIndex(), 0);
    chooser.orderOut();
    EXPECT_FALSE(window->isVisible());
}

// ---- The user's folder ----

TEST_F(ChooserFixture, ATemplateAddedToTheUsersFolderShowsAfterTheChangesSettle)
{
    makePackage(shippedTemplates + u"/Comics"_s, u"A.fyntpl"_s);
    ComicChooserController chooser(kShortLatencyMs);
    // Attached before the folder changes, so that no reload is missed in the count.
    QSignalSpy reloaded(&chooser, &ComicChooserController::userTemplatesReloaded);
    // The user's category is the last one, here index 2 after "All" and "Comics".
    const int userCategory = chooser.countOfTemplateCategories() - 1;
    chooser.setSelectedCategoryIndex(userCategory);

    makePackage(userTemplates, u"New.fyntpl"_s);
    makePackage(userTemplates, u"Newer.fyntpl"_s);
    ASSERT_TRUE(reloaded.wait(5000));
    // The wait above returns at the first signal. Another 180 ms, three settling times, lets a
    // second rebuild show itself if the two packages were not taken together.
    QTest::qWait(3 * kShortLatencyMs);
    // A burst is one rebuild.
    EXPECT_EQ(reloaded.count(), 1);
    EXPECT_EQ(categoryNames(chooser), (QStringList{u"All"_s, u"Comics"_s, u"My Templates"_s}));
    EXPECT_EQ(titles(chooser.templateCategories().back().templates), (QStringList{u"New"_s, u"Newer"_s}));
    EXPECT_EQ(titles(chooser.templateCategoryAtIndex(0).templates), (QStringList{u"A"_s, u"New"_s, u"Newer"_s}));
    // The user's category stays selected and the browser shows what it holds now.
    EXPECT_EQ(chooser.selectedCategoryIndex(), userCategory);
    EXPECT_EQ(chooser.templatesView()->model()->rowCount(), 2);
    // The rows of the category list have to keep matching the category indexes after the rebuild.
    EXPECT_EQ(chooser.categoriesView()->item(userCategory)->text(), LocalizedString(u"MyTemplates"_s));

    // The folder goes and is made again: the watch follows it.
    ASSERT_TRUE(QDir(userTemplates).removeRecursively());
    QTRY_VERIFY_WITH_TIMEOUT(chooser.templateCategories().back().templates.empty(), 5000);
    // Built elsewhere under the same root and then renamed, so the folder reappears in one step
    // with its package already inside. The controller has to read what the folder holds, not wait
    // for a further change in it.
    const QString staging = root.filePath(u"staging"_s);
    makePackage(staging, u"Again.fyntpl"_s);
    ASSERT_TRUE(QDir().rename(staging, userTemplates));
    QTRY_COMPARE_WITH_TIMEOUT(titles(chooser.templateCategories().back().templates), QStringList{u"Again"_s}, 5000);
    // Shows that the new folder is itself watched, and not just that its return was noticed.
    makePackage(userTemplates, u"Later.fyntpl"_s);
    QTRY_COMPARE_WITH_TIMEOUT(titles(chooser.templateCategories().back().templates),
                              (QStringList{u"Again"_s, u"Later"_s}), 5000);
}

// ---- Buttons ----

TEST(ComicChooserTemplates, TheQuickComicNeedsATemplateThatMayHavePanels)
{
    // A plain temporary folder is enough, as the function under test is static and gets the
    // package's path; no data folders are involved.
    QTemporaryDir folder;
    struct Case
    {
        const char* what;
        PackageSpec spec;
        bool expected;
        bool logged;
    };
    // A missing "info.plist" allows panels, and so does one that cannot be used, though that is
    // logged. Once there is a dictionary, the key decides: absent means no, silently; numbers and
    // texts are converted, so 1 and "YES" give true and "no" gives false; a list cannot be
    // converted, which means no and a log line.
    const Case cases[] = {
        {"no info.plist", {}, true, false},
        {"hasPanels true", withInfo(hasPanels(true)), true, false},
        {"hasPanels false", withInfo(hasPanels(false)), false, false},
        {"no hasPanels", withInfo(QVariantMap{{u"other"_s, 1}}), false, false},
        {"a number", withInfo(QVariantMap{{u"hasPanels"_s, 1}}), true, false},
        {"a text", withInfo(QVariantMap{{u"hasPanels"_s, u"YES"_s}}), true, false},
        {"a text saying no", withInfo(QVariantMap{{u"hasPanels"_s, u"no"_s}}), false, false},
        {"a list", withInfo(QVariantMap{{u"hasPanels"_s, QVariantList{true}}}), false, true},
        {"not a dictionary", withInfo(QVariantList{true}), true, true},
        {"not a property list", withRawInfo("<plist><dict><key>hasPanels"), true, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString package = makePackage(folder.path(), u"T%1.fyntpl"_s.arg(n++), c.spec);
        // Created anew for each case and after the package is written, so it holds only what the
        // check itself logs.
        LogCapture log;
        EXPECT_EQ(ComicChooserController::templateHasPanels(package), c.expected) << c.what;
        EXPECT_EQ(!log.lines().isEmpty(), c.logged) << c.what;
    }
}

TEST_F(ChooserFixture, TheButtonsFollowTheSelectionAndTheTab)
{
    const QString category = shippedTemplates + u"/Comics"_s;
    // The leading letters fix the sort order, so that rows 0, 1 and 2 match the expected values
    // below.
    makePackage(category, u"A Free.fyntpl"_s);
    makePackage(category, u"B Panels.fyntpl"_s, withInfo(hasPanels(true)));
    makePackage(category, u"C Plain.fyntpl"_s, withInfo(QVariantMap{}));
    ComicChooserController chooser;
    chooser.showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(chooser.window()));
    chooser.setSelectedCategoryIndex(1);
    EXPECT_FALSE(chooser.chooseButtonEnabled());
    EXPECT_FALSE(chooser.quickButtonEnabled());
    // The first package has no "info.plist" and so allows panels, the second says so, and the
    // third has a dictionary without the key, which means no.
    const bool expected[] = {true, true, false};
    for (int row = 0; row < 3; ++row) {
        clickItem(chooser.templatesView(), row);
        EXPECT_TRUE(chooser.chooseButtonEnabled()) << row;
        // Both the controller's state and the widget are checked, since either could change
        // without the other.
        EXPECT_TRUE(chooser.chooseButton()->isEnabled()) << row;
        EXPECT_EQ(chooser.quickButtonEnabled(), expected[row]) << row;
        EXPECT_EQ(chooser.quickButton()->isEnabled(), expected[row]) << row;
    }
    // The recent comics' tab: nothing selected there, and the quick comic is the templates'.
    QTest::mouseClick(qobject_cast<QWidget*>(chooser.tabMatrix()->button(1)), Qt::LeftButton);
    // The tab index and the page shown are separate values that have to move together.
    EXPECT_EQ(chooser.selectedTabIndex(), 1);
    EXPECT_EQ(chooser.tabView()->currentIndex(), 1);
    EXPECT_FALSE(chooser.chooseButtonEnabled());
    EXPECT_FALSE(chooser.quickButton()->isVisible());
    // Shown again, the window starts on the templates.
    chooser.showWindow();
    EXPECT_EQ(chooser.selectedTabIndex(), 0);
    EXPECT_TRUE(chooser.quickButton()->isVisible());
    // Another category selects nothing.
    chooser.setSelectedCategoryIndex(0);
    EXPECT_FALSE(chooser.chooseButtonEnabled());
    EXPECT_FALSE(chooser.quickButtonEnabled());
}

// ---- Opening ----

TEST_F(ChooserFixture, ATemplateOpensAsANewComicAndARecentComicAsItself)
{
    const QString category = shippedTemplates + u"/Comics"_s;
    // Written by the real template writer because this one is opened; a package from makePackage
    // is enough for being listed but not for being read as a document.
    const QString templatePath = writeTemplate(category, u"Plain.fyntpl"_s);
    const QString comicPath = writeComic(root.filePath(u"Story.fyn"_s));
    ASSERT_FALSE(templatePath.isEmpty());
    ASSERT_FALSE(comicPath.isEmpty());
    // Noted before the controller is built, which is expected to list it without any notice being
    // posted.
    AppController::noteRecentDocument(comicPath);
    ComicChooserController chooser;
    // The hooks keep a reference to this local controller; TearDown takes them out again before it
    // closes the documents.
    hookUp(chooser);
    AppController& app = AppController::sharedAppController();
    EXPECT_EQ(AppController::blankComicTemplatePath(), templatePath);
    ASSERT_EQ(titles(chooser.recentComics()), QStringList{u"Story"_s});

    chooser.showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(chooser.window()));
    clickItem(chooser.templatesView(), 0);
    QTest::mouseClick(static_cast<QWidget*>(chooser.chooseButton()), Qt::LeftButton);
    ASSERT_EQ(app.documents().size(), 1);
    // A comic started from a template has no file of its own yet, so saving it cannot overwrite
    // the template.
    EXPECT_TRUE(app.documents().front()->fileURL().isEmpty());
    EXPECT_FALSE(chooser.window()->isVisible());

    chooser.showWindow();
    chooser.setSelectedTabIndex(1);
    // A double click opens at once, without the choose button.
    clickItem(chooser.recentsView(), 0, true);
    ASSERT_EQ(app.documents().size(), 2);
    EXPECT_EQ(app.documents().back()->fileURL(), QUrl::fromLocalFile(comicPath));
    EXPECT_FALSE(chooser.window()->isVisible());
    EXPECT_TRUE(alerts.requests.isEmpty());
}

// Covers three failures in a row with one controller: a listed template that is deleted, a recent
// comic that is deleted, and a package that exists but cannot be read. The recorded alerts add up,
// so each check names the earlier ones as well.
TEST_F(ChooserFixture, WhatWentMissingSinceItWasListedIsSaidAndTheListsAreRebuilt)
{
    const QString category = shippedTemplates + u"/Comics"_s;
    makePackage(category, u"Gone.fyntpl"_s);
    makePackage(category, u"Stays.fyntpl"_s);
    const QString comicPath = writeComic(root.filePath(u"Lost.fyn"_s));
    ASSERT_FALSE(comicPath.isEmpty());
    AppController::noteRecentDocument(comicPath);
    ComicChooserController chooser;
    hookUp(chooser);
    chooser.showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(chooser.window()));
    chooser.setSelectedCategoryIndex(1);

    // Deleted behind the controller's back, and the click follows without a reload, so row 0 still
    // stands for the missing package.
    ASSERT_TRUE(QDir(category + u"/Gone.fyntpl"_s).removeRecursively());
    LogCapture log;
    clickItem(chooser.templatesView(), 0, true);
    EXPECT_TRUE(log.contains(u"error occurred: "_s));
    EXPECT_EQ(alerts.identifiers(), QStringList{u"OpenFailed"_s});
    EXPECT_EQ(titles(chooser.templateCategoryAtIndex(1).templates), QStringList{u"Stays"_s});
    // The rebuild has to keep the selected category, or the user would be thrown back to "All".
    EXPECT_EQ(chooser.selectedCategoryIndex(), 1);
    EXPECT_TRUE(chooser.window()->isVisible());

    ASSERT_TRUE(QDir(comicPath).removeRecursively());
    chooser.setSelectedTabIndex(1);
    clickItem(chooser.recentsView(), 0, true);
    EXPECT_EQ(alerts.identifiers(), (QStringList{u"OpenFailed"_s, u"OpenFailed"_s}));
    EXPECT_TRUE(chooser.recentComics().empty());
    EXPECT_TRUE(AppController::sharedAppController().documents().isEmpty());

    // A package that is there but cannot be read: said, and the window stays where it was.
    makePackage(category, u"Unreadable.fyntpl"_s);
    // Asked for explicitly, so that the package just made is listed; it sorts after Stays and
    // becomes row 1.
    chooser.reloadTemplates();
    chooser.setSelectedTabIndex(0);
    chooser.setSelectedCategoryIndex(1);
    // The earlier failures logged the same text, which would satisfy the check below without a new
    // error.
    log.clear();
    clickItem(chooser.templatesView(), 1, true);
    EXPECT_TRUE(log.contains(u"error occurred: "_s));
    // Told once, by the document that could not read it.
    EXPECT_EQ(alerts.identifiers(), (QStringList{u"OpenFailed"_s, u"OpenFailed"_s, u"NoOpen"_s}));
    EXPECT_TRUE(chooser.window()->isVisible());
    EXPECT_TRUE(AppController::sharedAppController().documents().isEmpty());
}

TEST_F(ChooserFixture, TheRecentListFollowsTheDocumentsNotice)
{
    const QString first = writeComic(root.filePath(u"First.fyn"_s));
    const QString second = writeComic(root.filePath(u"Second.fyn"_s));
    AppController::noteRecentDocument(first);
    ComicChooserController chooser;
    EXPECT_EQ(titles(chooser.recentComics()), QStringList{u"First"_s});
    // Noting a comic alone is not what the list is tested on; the notice posted further down makes
    // the controller read the recent documents again.
    AppController::noteRecentDocument(second);
    // An old comic without a thumbnail is not listed.
    const QString older = makePackage(root.path(), u"Older.fyn"_s, noThumbnail());
    AppController::noteRecentDocument(older);
    NotificationCenter::defaultCenter().postNotification(FYUpdateRecentComicsNotification);
    // The newest comes first. Older was noted last and would lead the list if its missing
    // thumbnail did not keep it out.
    EXPECT_EQ(titles(chooser.recentComics()), (QStringList{u"Second"_s, u"First"_s}));
    EXPECT_EQ(chooser.recentsView()->model()->rowCount(), 2);
    // Clear Menu of a comic's Open Recent empties the window's list too.
    QMenu openRecent;
    AppController::sharedAppController().fillOpenRecentMenu(&openRecent);
    ASSERT_FALSE(openRecent.actions().isEmpty());
    // The clearing entry is the last one in the menu. The test posts no notice after it, so the
    // clearing has to reach the window's list by itself.
    openRecent.actions().back()->trigger();
    EXPECT_TRUE(chooser.recentComics().empty());
    EXPECT_EQ(chooser.recentsView()->model()->rowCount(), 0);
    AppController::noteRecentDocument(first);
    AppController::noteRecentDocument(second);
    NotificationCenter::defaultCenter().postNotification(FYUpdateRecentComicsNotification);
    ASSERT_EQ(chooser.recentComics().size(), 2u);
    // After this the controller no longer follows the notice: the recent documents are cleared and
    // the notice is posted, yet its list keeps both entries.
    chooser.clean();
    AppController::clearRecentDocuments();
    NotificationCenter::defaultCenter().postNotification(FYUpdateRecentComicsNotification);
    EXPECT_EQ(chooser.recentComics().size(), 2u);
}
