/*
 * Writes comics to XML and reads them back, checking key order, revision history, defaults for
 * absent keys and the link to a template. Full comics go through roundTrip, while readPartial
 * builds an archive with only chosen keys to show how gaps are filled. Three states of the
 * template link are told apart: no template, a template known by its path, and a comic that is
 * itself a template. The last tests load templates from packages and check that a comic built on
 * one owns copies of its settings and styles.
 */
#include "ComicTestSupport.h"

#include "Foundation/DWXMLFormat.h"
#include "Foundation/DWXMLUnarchiver.h"
#include "Model/PageSettings.h"
#include "Model/ViewSettings.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/Log.h"
#include "Platform/Runtime/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class ComicPersistence : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Writer and reader keep their prefixes separately, so both need the same one for the same
        // namespace.
        DWXMLArchiver::setCustomNamespacePrefix(u"fy"_s, kDWXMLCustomNamespaceURI);
        DWXMLUnarchiver::setCustomNamespacePrefix(u"fy"_s, kDWXMLCustomNamespaceURI);
        // Saving puts a date into the history. A fixed one makes the expected entries independent
        // of the clock.
        Comic::setRevisionDateForTesting(u"2026-01-01 00:00:00 +0000"_s);
    }
    // The date override is static and would carry over into later tests if it were not cleared.
    void TearDown() override { Comic::setRevisionDateForTesting(std::nullopt); }

    static std::shared_ptr<Comic> read(const QByteArray& data)
    {
        // The cast gives null when the archive's root is not a Comic, so callers can assert on the
        // result.
        return std::dynamic_pointer_cast<Comic>(DWXMLUnarchiver::unarchiveObjectWithData(data, nullptr));
    }
    static std::shared_ptr<Comic> roundTrip(const Comic& comic)
    {
        return read(DWXMLArchiver::archivedDataWithRootObject(&comic));
    }
    // A comic archive holding only what write puts in it.
    static std::shared_ptr<Comic> readPartial(std::function<void(Coder&)> write)
    {
        PartialArchive partial(u"Comic"_s, std::move(write));
        return read(DWXMLArchiver::archivedDataWithRootObject(&partial));
    }
    static QStringList dates(const Comic& comic)
    {
        QStringList list;
        for (const QVariant& entry : comic.revisionHistory())
            list << entry.toMap().value(u"Date"_s).toString();
        return list;
    }
};

}

TEST_F(ComicPersistence, KeysAreWrittenInOrder)
{
    auto comic = makeModelObject<Comic>();
    KeyListingCoder coder;
    comic->encodeWithCoder(coder);
    EXPECT_EQ(coder.keys, QStringList({u"RevisionHistory"_s, u"UUID"_s, u"EffectiveDPI"_s, u"ElementLabels"_s,
                                       u"UsePageSetup"_s, u"PageSettings"_s, u"ViewSettings"_s, u"Stylesheet"_s,
                                       u"Sheets"_s, u"Extras"_s, u"ThemePath"_s, u"ImageResources"_s}));
    comic->setIsPosingAsTheme(true);
    KeyListingCoder posing;
    comic->encodeWithCoder(posing);
    // Position 10 held "ThemePath" in the list above. A comic posing as a template writes "Theme"
    // in that place.
    EXPECT_EQ(posing.keys[10], u"Theme"_s);
}

// Only a template reads back as a template: a comic built on none, or on one that cannot be
// read, keeps what it was.
TEST_F(ComicPersistence, TheTemplateLinkSurvivesASave)
{
    auto plain = roundTrip(*makeModelObject<Comic>());
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->isTheme());
    EXPECT_FALSE(plain->theme());
    // Saves the comic that was read, not the original, so a change that only appears on the second
    // save is caught too.
    EXPECT_FALSE(roundTrip(*plain)->isTheme());

    // The path leads to no package. The comic must still not turn into a template, and the address
    // must survive the second save.
    auto lost = readPartial([](Coder& coder) { coder.encodeString(u"/nowhere/Gone.fyn"_s, u"ThemePath"_s); });
    auto again = roundTrip(*lost);
    EXPECT_FALSE(again->isTheme());
    EXPECT_EQ(again->themeURL(), QUrl::fromLocalFile(u"/nowhere/Gone.fyntpl"_s));
}

TEST_F(ComicPersistence, ARoundTripKeepsTheComic)
{
    ComicFixture f;
    auto sheet = f.insertSheet(0);
    auto group = f.addContainer(sheet.get(), Rect(0, 0, 300, 300));
    auto inner = f.addContainer(group.get(), Rect(0, 0, 100, 100));
    f.addElement(inner.get(), Rect(1, 1, 20, 20));
    f.addElement(sheet.get(), Rect(400, 1, 20, 20));
    f.comic->setEffectiveDPI(150);
    f.comic->pageSettings()->setPageSize(Size(500, 700));
    const QByteArray written = f.xml();

    auto back = read(written);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->uuid(), f.comic->uuid());
    EXPECT_EQ(back->effectiveDPI(), 150);
    EXPECT_EQ(back->pageSettings()->pageSize(), Size(500, 700));
    EXPECT_EQ(back->elementLabels(), f.comic->elementLabels());
    EXPECT_EQ(back->countOfSheets(), 1);
    // The four are the group, the inner container, the photo inside it and the loose element on
    // the sheet.
    EXPECT_EQ(back->countOfElements(), 4);  // containers at any depth are walked
    for (const auto& element : back->elements())
        EXPECT_EQ(element->comic(), back.get());
    EXPECT_EQ(back->stylesheet()->comic(), back.get());

    // Read comics record their edits once they have a document.
    CallbackDocument document;
    back->setDocument(&document);
    // The flat list runs depth first: group, inner, photo, loose. Index 2 is therefore the photo,
    // the element furthest from the comic.
    const std::shared_ptr<Element> deepest = back->elements()[2];
    const Rect frame = deepest->frame();
    deepest->setFrame(Rect(50, 50, 20, 20));
    runOnePass();
    document.undo.undo();
    EXPECT_EQ(deepest->frame(), frame);
    back->clean();
    // The document was declared after the comic and is destroyed before it, so the link is cut
    // here; otherwise the comic would keep the address of a dead object.
    back->setDocument(nullptr);
}

// Each write puts one new entry in front of the history read; writes do not accumulate.
TEST_F(ComicPersistence, RevisionHistoryGrowsByOneEntryPerRead)
{
    auto comic = makeModelObject<Comic>();
    auto once = roundTrip(*comic);
    Comic::setRevisionDateForTesting(u"2026-02-01 00:00:00 +0000"_s);
    auto twice = roundTrip(*once);
    ASSERT_EQ(dates(*twice), QStringList({u"2026-02-01 00:00:00 +0000"_s, u"2026-01-01 00:00:00 +0000"_s}));

    Comic::setRevisionDateForTesting(u"2026-03-01 00:00:00 +0000"_s);
    auto third = roundTrip(*twice);
    Comic::setRevisionDateForTesting(u"2026-04-01 00:00:00 +0000"_s);
    // Starts from the comic with two entries again. The date of the third save is absent from the
    // result, because saving does not add an entry to the history in memory.
    auto fourth = roundTrip(*twice);  // written again while open: still three
    EXPECT_EQ(dates(*third).size(), 3);
    EXPECT_EQ(dates(*fourth), QStringList({u"2026-04-01 00:00:00 +0000"_s, u"2026-02-01 00:00:00 +0000"_s,
                                           u"2026-01-01 00:00:00 +0000"_s}));
    EXPECT_EQ(dates(*twice).size(), 2);
    EXPECT_FALSE(fourth->revisionHistory().first().toMap().value(u"Version"_s).toString().isEmpty());
}

TEST_F(ComicPersistence, ACoderWithoutSettingsGivesDefaults)
{
    // The user's default resolution is consulted while decoding, so it is set just before the read
    // and removed straight after it, before it can affect another test.
    UserDefaults::standardUserDefaults().setInteger(96, u"dpi"_s);
    LogCapture log;
    auto comic = readPartial([](Coder& coder) { coder.encodeString(u"ABC"_s, u"UUID"_s); });
    UserDefaults::standardUserDefaults().setObject(QVariant(), u"dpi"_s);
    ASSERT_TRUE(comic);
    ASSERT_TRUE(comic->pageSettings());
    EXPECT_EQ(comic->pageSettings()->pageSize(), Size(612, 792));
    ASSERT_TRUE(comic->viewSettings());
    ASSERT_TRUE(comic->stylesheet());
    EXPECT_TRUE(comic->stylesheet()->stylesForType(u"Balloon"_s));
    EXPECT_EQ(comic->effectiveDPI(), 96);
    EXPECT_TRUE(comic->isTheme());  // neither "Theme" nor "ThemePath"
    EXPECT_GE(log.lines().size(), 3);

    // A stored zero is not accepted as a resolution. The user default has been removed by now, so
    // the value falls back to 72.
    auto zero = readPartial([](Coder& coder) { coder.encodeInt32(0, u"EffectiveDPI"_s); });
    EXPECT_EQ(zero->effectiveDPI(), 72);
}

// "Theme" written without a value: the comic is itself a template.
TEST_F(ComicPersistence, ATemplateAnswersItselfAndObservesNoStyles)
{
    auto comic = makeModelObject<Comic>();
    comic->setIsPosingAsTheme(true);
    auto back = roundTrip(*comic);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isTheme());
    EXPECT_EQ(back->theme(), back);
    const auto style = back->stylesheet()->styleWithName(StyleNameDefault, u"Sheet"_s);
    // A comic read back as a template does not watch its styles' names.
    EXPECT_EQ(style->observerCount(u"localizedName"_s), 0);

    // Posing as a template changes what is written. The comic in memory was made as an ordinary
    // one and still watches its styles.
    EXPECT_GT(comic->stylesheet()->styleWithName(StyleNameDefault, u"Sheet"_s)->observerCount(u"localizedName"_s), 0);
}

TEST_F(ComicPersistence, ThemePathsBecomeTemplatePackages)
{
    // The rows cover a relative path, resolved against the application's resources, an absolute
    // path and one under the home folder. The ending is replaced where there is one and added
    // where there is none.
    const struct
    {
        QString stored;
        QString expected;
    } cases[] = {
        {u"Templates/Plain.fyn"_s, applicationResourcesPath() + u"/Templates/Plain.fyntpl"_s},
        {u"/somewhere/Mine.fyn"_s, u"/somewhere/Mine.fyntpl"_s},
        {u"~/Comics/Mine"_s, QDir::homePath() + u"/Comics/Mine.fyntpl"_s},
    };
    for (const auto& c : cases) {
        auto comic = readPartial([&](Coder& coder) { coder.encodeString(c.stored, u"ThemePath"_s); });
        ASSERT_TRUE(comic);
        EXPECT_FALSE(comic->isTheme());
        EXPECT_TRUE(comic->themeURL().isLocalFile());
        EXPECT_EQ(QDir::cleanPath(comic->themeURL().toLocalFile()), QDir::cleanPath(c.expected)) << c.stored.toStdString();
    }
}

// A template is read once from its package; a package that cannot be read answers nil once.
TEST_F(ComicPersistence, TemplatesLoadFromTheirPackage)
{
    QTemporaryDir folder;
    const QString package = folder.path() + u"/Mine.fyntpl"_s;
    // A template package is a folder, and the comic's archive lies inside it as index.xml.
    ASSERT_TRUE(QDir().mkpath(package));
    auto source = makeModelObject<Comic>();
    source->pageSettings()->setPageSize(Size(400, 600));
    source->setIsPosingAsTheme(true);
    ASSERT_TRUE(DWXMLArchiver::archiveRootObject(source.get(), package + u"/index.xml"_s));

    auto comic = readPartial([&](Coder& coder) { coder.encodeString(folder.path() + u"/Mine.fyn"_s, u"ThemePath"_s); });
    auto theme = comic->theme();
    ASSERT_TRUE(theme);
    EXPECT_TRUE(theme->isTheme());
    EXPECT_EQ(theme->pageSettings()->pageSize(), Size(400, 600));
    // The same object comes back, so the package is not read again on a second request.
    EXPECT_EQ(comic->theme(), theme);

    auto missing = readPartial([&](Coder& coder) { coder.encodeString(folder.path() + u"/None"_s, u"ThemePath"_s); });
    LogCapture log;
    // The failure is remembered as well: two requests, but only one line in the log.
    EXPECT_FALSE(missing->theme());
    EXPECT_FALSE(missing->theme());
    EXPECT_EQ(log.lines().size(), 1);
    // Asking about images must also work when the template could not be loaded.
    EXPECT_FALSE(missing->isUsingImage(u"X"_s));

    // "index.xml" must be a regular file.
    const QString odd = folder.path() + u"/Odd.fyntpl"_s;
    // Makes a folder with the name of the index file, so a check for mere existence would be
    // fooled.
    ASSERT_TRUE(QDir().mkpath(odd + u"/index.xml"_s));
    auto folderIndex = readPartial([&](Coder& coder) { coder.encodeString(odd, u"ThemePath"_s); });
    EXPECT_FALSE(folderIndex->theme());
}

// A comic built on a template continues its labels and edits copies of its settings.
TEST_F(ComicPersistence, ComicsBuiltOnATemplateOwnTheirCopies)
{
    auto theme = makeModelObject<Comic>();
    auto sheet = makeModelObject<Sheet>(theme.get(), Rect(0, 0, 100, 100), nullptr);
    theme->insertSheet(sheet, 0);
    // The elements are not kept or added to the sheet. Making them is enough to raise the label
    // count to 5.
    for (int i = 0; i < 5; ++i)
        makeModelObject<Element>(Rect(0, 0, 10, 10), sheet.get(), nullptr);
    const QString type = u"Element"_s;
    ASSERT_EQ(theme->labelCountForTypeName(type), 5);

    CallbackDocument document;
    auto comic = makeModelObject<Comic>(theme, QUrl::fromLocalFile(u"/templates/Mine.fyntpl"_s), &document);
    // A second comic on the same template shows whether the copies are separate per comic, not
    // just separate from the template.
    auto sibling = makeModelObject<Comic>(theme, QUrl::fromLocalFile(u"/templates/Mine.fyntpl"_s), nullptr);
    EXPECT_TRUE(theme->isTheme());
    EXPECT_EQ(comic->theme(), theme);
    EXPECT_NE(comic->uuid(), theme->uuid());
    EXPECT_EQ(comic->countOfSheets(), 0);
    EXPECT_EQ(comic->document(), &document);

    auto own = makeModelObject<Sheet>(comic.get(), Rect(0, 0, 100, 100), nullptr);
    comic->insertSheet(own, 0);
    auto element = makeModelObject<Element>(Rect(0, 0, 10, 10), own.get(), nullptr);
    // Numbering goes on from the template's 5, so the first element here is 6, while the
    // template's own count stays at 5.
    EXPECT_EQ(element->_storedLabel(), type + u" 6"_s);
    EXPECT_EQ(theme->labelCountForTypeName(type), 5);

    comic->pageSettings()->setPageSize(Size(300, 300));
    comic->viewSettings()->setScale(2);
    // The style is edited through the comic's stylesheet. If that were shared, the template's
    // style of the same name would also read 7.
    comic->stylesheet()->styleWithName(StyleNameDefault, u"Sheet"_s)->setFloatValue(7, StyleStrokeWidth);
    EXPECT_EQ(theme->pageSettings()->pageSize(), Size(612, 792));
    EXPECT_EQ(sibling->pageSettings()->pageSize(), Size(612, 792));
    EXPECT_EQ(theme->viewSettings()->scale(), 1.0f);
    EXPECT_NE(theme->stylesheet()->styleWithName(StyleNameDefault, u"Sheet"_s)->floatValueForKey(StyleStrokeWidth), 7.0f);


    // Written with its template inside and read again, the comic still owns its own styles.
    auto back = roundTrip(*comic);
    ASSERT_TRUE(back && back->theme());
    auto mine = back->stylesheet()->styleWithName(StyleNameDefault, u"Sheet"_s);
    auto theirs = back->theme()->stylesheet()->styleWithName(StyleNameDefault, u"Sheet"_s);
    // Both styles have the same name and type within one archive, so the reader has to keep them
    // as two objects with their own widths.
    EXPECT_NE(mine, theirs);
    EXPECT_EQ(mine->floatValueForKey(StyleStrokeWidth), 7.0f);
    EXPECT_NE(theirs->floatValueForKey(StyleStrokeWidth), 7.0f);

    comic->clean();
    comic->setDocument(nullptr);
}
