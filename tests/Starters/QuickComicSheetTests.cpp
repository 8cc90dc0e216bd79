// The quick comic's sheet: its pop-ups' titles, order and indentation, the tabs that go when
// their library has nothing, the warning before a large album, and the comic it makes.
#include "ChooserTestSupport.h"

#include "Model/Comic.h"
#include "Model/Image.h"
#include "Platform/Core/Bundle.h"
#include "Model/Panel.h"
#include "Model/Sheet.h"

#include <QComboBox>
#include <QPushButton>
#include <QDialog>
#include <QTabWidget>
#include <QTest>

namespace {

// Drives the quick comic sheet of ComicChooserController against picture libraries that are
// written as property lists in a temporary folder and announced through UserDefaults. The
// libraries are written first, because quickComic() reads them when it opens the sheet. A test
// then picks a tab and a pop-up row, and ends the sheet with okAlbumSheet() or cancelAlbumSheet().
// The outcome is read from the pop-ups, from _selectedCollection(), from the recorded alerts and
// from the documents held by the shared AppController.
QStringList popupTitles(const QComboBox* popup)
{
    QStringList list;
    for (int i = 0; i < popup->count(); ++i)
        list.append(popup->itemText(i));
    return list;
}

QStringList tabTitles(const QTabWidget* tabs)
{
    QStringList list;
    for (int i = 0; i < tabs->count(); ++i)
        list.append(tabs->tabText(i));
    return list;
}

// Builds an album with nameKey "AlbumName" or an event with "RollName". The keys are strings that
// must occur in the library's "Master Image List", so {"0", "1"} means the first two pictures
// there.
QVariantMap record(const QString& nameKey, const QString& name, const QStringList& keys)
{
    return {{nameKey, name}, {u"KeyList"_s, QVariant(keys)}};
}

// Counts the images that are direct elements of the sheets' panels. The sheets' own element lists
// are not walked, so a picture that missed its panel and landed on the sheet would lower the
// count.
int imagesIn(const Comic& comic)
{
    int count = 0;
    for (const auto& sheet : comic.sheets())
        for (const auto& panel : sheet->panelsInReadOrder())
            for (const auto& element : panel->elements())
                count += element->isImage() ? 1 : 0;
    return count;
}

struct QuickComicFixture : ChooserFixture
{
    // Adds three real files, p0.png to p2.png, in the hues 0, 90 and 180. writePhotoLibrary()
    // refers to them by these names, so the two loops must keep the same count.
    void SetUp() override
    {
        ChooserFixture::SetUp();
        pictures = root.filePath(u"Pictures"_s);
        QDir().mkpath(pictures);
        for (int i = 0; i < 3; ++i)
            writeTestPicture(pictures + u"/p%1.png"_s.arg(i), QColor::fromHsv(i * 90, 200, 200));
    }

    // The album-and-event library: its albums, and its events when given.
    void writePhotoLibrary(const QVariantList& albums, const QVariantList& rolls = {})
    {
        const QString library = root.filePath(u"Photos Library"_s);
        QDir().mkpath(library);
        // The master list's keys are "0", "1" and "2", which are the keys that the albums and
        // events passed in may use.
        QVariantMap master;
        for (int i = 0; i < 3; ++i)
            master.insert(QString::number(i), QVariantMap{{u"ImagePath"_s, pictures + u"/p%1.png"_s.arg(i)}});
        QVariantMap data{{u"Master Image List"_s, master}, {u"List of Albums"_s, albums}};
        // Without events the key is left out altogether, so the library has no event list rather
        // than an empty one.
        if (!rolls.isEmpty())
            data.insert(u"List of Rolls"_s, rolls);
        // A failed assertion returns from this helper but not from the test that called it. The
        // preference is then left as it was.
        ASSERT_TRUE(PropertyList::writePropertyList(data, library + u"/AlbumData.xml"_s));
        // A second call in the same test overwrites the same file and stores the same folder, so
        // the new content shows at the next quickComic().
        UserDefaults::standardUserDefaults().setString(library, PhotoLibraryFolderPreference);
    }

    // A library of the other kind with albums of as many (made-up) pictures as given.
    void writeApertureLibrary(const std::vector<std::pair<QString, int>>& albums, int nestedUnder = -1)
    {
        QVariantMap master;
        QVariantList list;
        // Runs on across the albums, so that no picture is shared: sizes 2, 1 and 3 give the keys
        // 0-1, 2 and 3-5.
        int key = 0;
        for (size_t a = 0; a < albums.size(); ++a) {
            QStringList keys;
            for (int i = 0; i < albums[a].second; ++i, ++key) {
                // No file is written at these paths. The numbers in the pop-up's titles therefore
                // have to come from the key lists, not from pictures that were loaded.
                master.insert(QString::number(key), QVariantMap{{u"ImagePath"_s, u"/photos/%1.jpg"_s.arg(key)}});
                keys.append(QString::number(key));
            }
            QVariantMap album{{u"AlbumId"_s, qint64(a + 10)}, {u"AlbumName"_s, albums[a].first}, {u"KeyList"_s, keys}};
            // Albums after the given index form a chain, not a flat group. Album a has the id a +
            // 10, so a + 9 is the album just before it. With nestedUnder 0, Summer (11) has the
            // parent 10 and Beach (12) the parent 11. The default of -1 nests nothing.
            if (nestedUnder >= 0 && int(a) > nestedUnder)
                album.insert(u"Parent"_s, qint64(a + 9));
            list.append(album);
        }
        const QString path = root.filePath(u"Library.xml"_s);
        ASSERT_TRUE(PropertyList::writePropertyList(QVariantMap{{u"Master Image List"_s, master}, {u"List of Albums"_s, list}}, path));
        // This preference holds a list of library files, unlike the single folder string of the
        // other library.
        UserDefaults::standardUserDefaults().setObject(QVariantList{path}, ApertureLibrariesPreference);
    }

    QString pictures;
};

} // namespace

TEST_F(QuickComicFixture, ThePopupsListAlbumsWithPicturesTitledAndIndented)
{
    // "Empty" has no keys and must be missing from the pop-up, while the others show their number
    // of keys.
    writePhotoLibrary({record(u"AlbumName"_s, u"Trip"_s, {u"0"_s, u"1"_s}), record(u"AlbumName"_s, u"Empty"_s, {}),
                       record(u"AlbumName"_s, u"Garden"_s, {u"2"_s})},
                      {record(u"RollName"_s, u"Monday"_s, {u"0"_s}), record(u"RollName"_s, u"Tuesday"_s, {u"1"_s, u"2"_s})});
    writeApertureLibrary({{u"Family"_s, 2}, {u"Summer"_s, 1}, {u"Beach"_s, 3}}, 0);
    ComicChooserController chooser;
    chooser.quickComic();
    QTabWidget* tabs = chooser.quickComicTabView();
    EXPECT_TRUE(chooser.albumChooserSheet()->isVisible());
    EXPECT_EQ(tabTitles(tabs), (QStringList{LocalizedString(u"QuickComicAlbumsTab"_s), LocalizedString(u"QuickComicEventsTab"_s),
                                            LocalizedString(u"QuickComicApertureTab"_s)}));
    EXPECT_EQ(popupTitles(chooser.albumPopup()), (QStringList{u"Trip (2)"_s, u"Garden (1)"_s}));
    // The last event read comes first, and is chosen.
    EXPECT_EQ(popupTitles(chooser.eventPopup()), (QStringList{u"Tuesday (2)"_s, u"Monday (1)"_s}));
    EXPECT_EQ(chooser.eventPopup()->currentIndex(), 0);
    EXPECT_EQ(popupTitles(chooser.aperturePopup()), (QStringList{u"Family (2)"_s, u"Summer (1)"_s, u"Beach (3)"_s}));
    std::vector<int> indents;
    // The depth is kept as item data beside the title, so the titles themselves carry no leading
    // spaces.
    for (int i = 0; i < chooser.aperturePopup()->count(); ++i)
        indents.push_back(chooser.aperturePopup()->itemData(i, Qt::UserRole + 1).toInt());
    EXPECT_EQ(indents, (std::vector<int>{0, 1, 2}));

    // Each tab chooses from its own pop-up.
    tabs->setCurrentIndex(0);
    EXPECT_EQ(chooser._selectedCollection()->name(), u"Trip"_s);
    tabs->setCurrentIndex(1);
    // No row was set in the events pop-up, so this is its preselected first row.
    EXPECT_EQ(chooser._selectedCollection()->name(), u"Tuesday"_s);
    tabs->setCurrentIndex(2);
    chooser.aperturePopup()->setCurrentIndex(2);
    EXPECT_EQ(chooser._selectedCollection()->name(), u"Beach"_s);
    chooser.cancelAlbumSheet();
    EXPECT_FALSE(chooser.albumChooserSheet()->isVisible());
    EXPECT_TRUE(AppController::sharedAppController().documents().isEmpty());
}

TEST_F(QuickComicFixture, TabsWithoutALibraryGoForGoodAndTheOthersStillServe)
{
    writePhotoLibrary({record(u"AlbumName"_s, u"Trip"_s, {u"0"_s})});
    writeApertureLibrary({{u"Family"_s, 2}});
    ComicChooserController chooser;
    chooser.quickComic();
    // The same tab widget serves all the openings below, which is why the pointer can be kept and
    // why a removed tab stays away.
    QTabWidget* tabs = chooser.quickComicTabView();
    ASSERT_EQ(tabTitles(tabs), (QStringList{LocalizedString(u"QuickComicAlbumsTab"_s), LocalizedString(u"QuickComicApertureTab"_s)}));
    // With the events tab gone, index 1 is the Aperture tab. The choice must follow the tab that
    // is there, not a fixed position.
    tabs->setCurrentIndex(1);
    EXPECT_EQ(chooser._selectedCollection()->name(), u"Family"_s);
    chooser.cancelAlbumSheet();

    // Events later on do not bring the tab back; a library that went takes its tab away.
    writePhotoLibrary({record(u"AlbumName"_s, u"Trip"_s, {u"0"_s})}, {record(u"RollName"_s, u"Monday"_s, {u"0"_s})});
    UserDefaults::standardUserDefaults().removeObjectForKey(ApertureLibrariesPreference);
    // The library now has an event, yet this controller dropped its events tab at the first
    // opening. The Aperture tab goes now, which leaves one.
    chooser.quickComic();
    EXPECT_EQ(tabTitles(tabs), QStringList{LocalizedString(u"QuickComicAlbumsTab"_s)});
    EXPECT_EQ(chooser._selectedCollection()->name(), u"Trip"_s);
    chooser.cancelAlbumSheet();

    // No library at all: the albums tab stays, empty.
    UserDefaults::standardUserDefaults().removeObjectForKey(PhotoLibraryFolderPreference);
    chooser.quickComic();
    EXPECT_EQ(tabs->count(), 1);
    EXPECT_EQ(chooser.albumPopup()->count(), 0);
    EXPECT_EQ(chooser._selectedCollection(), nullptr);
    chooser.cancelAlbumSheet();
}

TEST_F(QuickComicFixture, ALargeAlbumAsksFirstAndNoKeepsTheSheet)
{
    // The two sizes stand on either side of the limit: exactly kLargeImageCount pictures pass
    // without a question, and one more asks.
    writeApertureLibrary({{u"Hundred"_s, ComicChooserController::kLargeImageCount},
                          {u"One more"_s, ComicChooserController::kLargeImageCount + 1}});
    ComicChooserController chooser;
    // The answer is an index into the alert's buttons, 0 for No and 1 for Yes. It has no effect in
    // a case where nothing is asked.
    struct Case
    {
        int row;
        int answer;
        bool asked;
        bool ends;
    };
    const Case cases[] = {{0, 0, false, true}, {1, 0, true, false}, {1, 1, true, true}};
    for (const Case& c : cases) {
        chooser.quickComic();
        QTabWidget* tabs = chooser.quickComicTabView();
        // The Aperture tab is the last one, whichever tabs stand before it.
        tabs->setCurrentIndex(tabs->count() - 1);
        chooser.aperturePopup()->setCurrentIndex(c.row);
        // Requests pile up over the loop, so they are cleared to let the checks below see this
        // case's alert alone.
        alerts.requests.clear();
        alerts.answer = c.answer;
        // Stays -1 as long as the dialog has not finished, which tells "still open" from any
        // result code.
        int ended = -1;
        const auto connection = QObject::connect(chooser.albumChooserSheet(), &QDialog::finished, [&](int code) { ended = code; });
        // No template is selected: the sheet ends without making a comic.
        chooser.okAlbumSheet();
        // The lambda holds a reference to a variable of this pass. It is disconnected before the
        // variable goes out of scope, and before the cancel further down can change the recorded
        // code.
        QObject::disconnect(connection);
        EXPECT_EQ(alerts.identifiers(), c.asked ? QStringList{u"LargeImageCount"_s} : QStringList()) << c.row;
        if (c.asked) {
            EXPECT_EQ(alerts.requests.front().buttons, (QStringList{LocalizedString(u"No"_s), LocalizedString(u"Yes"_s)}));
            EXPECT_TRUE(alerts.requests.front().informativeText.contains(u"101"_s));
        }
        EXPECT_EQ(chooser.albumChooserSheet()->isVisible(), !c.ends) << c.row;
        // A sheet ended by OK finishes with 1, the value of QDialog::Accepted.
        EXPECT_EQ(ended, c.ends ? 1 : -1) << c.row;
        if (!c.ends) {
            // Still there, with the same album chosen.
            EXPECT_EQ(chooser.aperturePopup()->currentIndex(), c.row);
            EXPECT_EQ(chooser._selectedCollection()->name(), u"One more"_s);
            // Closes the sheet that No left open, so that the next case opens it afresh.
            chooser.cancelAlbumSheet();
        }
    }
    EXPECT_TRUE(AppController::sharedAppController().documents().isEmpty());
}

TEST_F(QuickComicFixture, OKMakesAnEditedComicOfTheTemplateAndTheAlbum)
{
    // The program's own template of four panels.
    ASSERT_TRUE(QFile::exists(applicationResourcesPath() + u"/Templates/Photo Pages/Four Panels.fyntpl/index.xml"_s));
    ComicChooserController shipped;
    ComicChooserController* chooser = &shipped;
    hookUp(shipped);
    writePhotoLibrary({record(u"AlbumName"_s, u"Trip"_s, {u"0"_s, u"1"_s, u"2"_s})});
    // The category and the template are looked up by name, so their position among the shipped
    // ones doesn't matter.
    int row = -1;
    for (int i = 0; i < shipped.countOfTemplateCategories(); ++i)
        if (shipped.templateCategoryAtIndex(i).name == u"Photo Pages"_s)
            row = i;
    ASSERT_GE(row, 0);
    chooser->setSelectedCategoryIndex(row);
    chooser->showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(chooser->window()));
    const QStringList names = titles(chooser->templateCategoryAtIndex(row).templates);
    const int four = int(names.indexOf(u"Four Panels"_s));
    ASSERT_GE(four, 0);
    chooser->templatesView()->selectionModel()->select(chooser->templatesView()->model()->index(four, 0),
                                                       QItemSelectionModel::ClearAndSelect);
    EXPECT_TRUE(chooser->quickButtonEnabled());
    // Goes through the real button, which shows that it is wired to quickComic(). The second round
    // below calls the method directly.
    QTest::mouseClick(static_cast<QWidget*>(chooser->quickButton()), Qt::LeftButton);
    ASSERT_TRUE(chooser->albumChooserSheet()->isVisible());
    chooser->okAlbumSheet();

    AppController& app = AppController::sharedAppController();
    // Asserted rather than expected, because front() on an empty list is undefined.
    ASSERT_EQ(app.documents().size(), 1);
    ComicDocument* document = app.documents().front();
    // Three pictures for four panels: they all find a place on the template's one sheet, and no
    // second sheet is added.
    EXPECT_EQ(imagesIn(*document->comic()), 3);
    EXPECT_EQ(document->comic()->countOfSheets(), 1);
    // The new comic counts as unsaved work: it is edited and has no file yet.
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_TRUE(document->fileURL().isEmpty());
    EXPECT_FALSE(chooser->window()->isVisible());
    EXPECT_TRUE(app.windowForDocument(document));

    // No album to choose: the template alone.
    UserDefaults::standardUserDefaults().removeObjectForKey(PhotoLibraryFolderPreference);
    // Making the comic hid the chooser, so it is shown again and the template selected anew.
    chooser->showWindow();
    chooser->templatesView()->selectionModel()->select(chooser->templatesView()->model()->index(four, 0),
                                                       QItemSelectionModel::ClearAndSelect);
    chooser->quickComic();
    EXPECT_EQ(chooser->albumPopup()->count(), 0);
    chooser->okAlbumSheet();
    ASSERT_EQ(app.documents().size(), 2);
    // The new document is appended, so back() is the second comic. It has the template's sheet and
    // no pictures.
    EXPECT_EQ(imagesIn(*app.documents().back()->comic()), 0);
    EXPECT_EQ(app.documents().back()->comic()->countOfSheets(), 1);
    EXPECT_TRUE(alerts.requests.isEmpty());
}
