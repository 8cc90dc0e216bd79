// The page-layout dialog: orientation fix-ups, the page-type list, the user's own sizes and
// what the comic receives.
#include "Documents/ComicDocument.h"
#include "Documents/PageLayout.h"
#include "DocumentsTestSupport.h"
#include "Model/Comic.h"
#include "Model/PageSettings.h"
#include "Platform/Coding/PropertyList.h"
#include "Platform/Core/Bundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Opens the dialog on a fresh comic, with the user's sizes kept in a temporary folder. The dialog
// is held by a QPointer, which turns null if the dialog is deleted after OK or Cancel, so a test
// can close it and call open() again on the same file.
struct LayoutFixture
{
    LayoutFixture()
    {
        // Set before a dialog opens, because the dialog reads its user sizes from this path. The
        // Frambly folder doesn't exist yet, so the first save has to create it.
        PageLayout::setUserPageFormatsPath(dir.filePath(u"Frambly/PageFormats.plist"_s));
        comic = std::make_shared<Comic>();
        document.setComic(comic);
    }
    ~LayoutFixture()
    {
        // The dialog goes while the document and comic it works on still exist. If it is already
        // gone the pointer is null and the delete does nothing.
        delete layout.data();
        PageLayout::setUserPageFormatsPath(QString());
    }
    PageLayout& open()
    {
        layout = document.runFYPageLayout();
        return *layout;
    }
    // Reads the rows of the user group in the order shown. A dialog must be open, since the
    // pointer is used unchecked.
    QStringList userNames() const
    {
        QStringList names;
        QStandardItem* user = layout->_userTypesItem();
        for (int i = 0; i < user->rowCount(); ++i)
            names.append(user->child(i)->text());
        return names;
    }
    void select(QStandardItem* item)
    {
        // Replaces the selection through the model, as a click would, so the dialog's own handling
        // of a selection runs.
        layout->outlineView()->selectionModel()->select(item->index(), QItemSelectionModel::ClearAndSelect);
    }

    RecordingAlerts alerts;
    QTemporaryDir dir;
    ComicDocument document;
    std::shared_ptr<Comic> comic;
    QPointer<PageLayout> layout;
};

}  // namespace

TEST(PageLayout, OrientationFixUps)
{
    // The fields start at 612 x 792. If only the orientation is changed, the sides swap to fit it.
    // Once a size is typed, the size wins: 900 x 792 is wider than high and becomes landscape
    // although portrait was chosen. A square fits both, so the choice stays.
    const struct
    {
        const char* name;
        unsigned orientation;   // chosen
        float width, height;    // typed, or 0 for untouched
        float wantWidth, wantHeight;
        unsigned wantOrientation;
    } cases[] = {
        {"landscape chosen only", PageSettings::Landscape, 0, 0, 792, 612, PageSettings::Landscape},
        {"width typed", PageSettings::Portrait, 900, 0, 900, 792, PageSettings::Landscape},
        {"portrait kept", PageSettings::Portrait, 0, 0, 612, 792, PageSettings::Portrait},
        {"square never disagrees", PageSettings::Landscape, 700, 700, 700, 700, PageSettings::Landscape},
        {"height typed on landscape", PageSettings::Landscape, 0, 1000, 612, 1000, PageSettings::Portrait},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutFixture f;
        auto settings = std::make_shared<PageSettings>();  // 612 x 792 portrait
        f.comic->setPageSettings(settings);
        PageLayout& layout = f.open();
        EXPECT_FALSE(layout.sizeChanged());
        // The orientation comes before the sizes, and choosing it must not swap the fields at
        // once: in the last case the width is still 612 when 1000 is typed as the height.
        layout.setOrientation(c.orientation);
        // For 0 the setter isn't called, so the field keeps the value taken from the comic.
        if (c.width > 0)
            layout.setWidth(c.width);
        if (c.height > 0)
            layout.setHeight(c.height);
        const auto made = layout._createPageSettingsFromFields();
        EXPECT_FLOAT_EQ(made->width(), c.wantWidth);
        EXPECT_FLOAT_EQ(made->height(), c.wantHeight);
        EXPECT_EQ(made->orientation(), c.wantOrientation);
    }
}

TEST(PageLayout, OKGivesTheComicTheFieldsAndCancelDoesNot)
{
    // The same edits run through both buttons, so the only difference between the two passes is
    // how the dialog closes.
    for (bool ok : {true, false}) {
        SCOPED_TRACE(ok);
        LayoutFixture f;
        const Size before = f.comic->pageSettings()->pageSize();
        // Starts as the opposite of what the dialog sets below, so a change that gets through can
        // be told from one that doesn't.
        f.comic->setUsePageSetup(false);
        PageLayout& layout = f.open();
        EXPECT_TRUE(layout.isVisible());
        layout.setWidth(500);
        layout.setHeight(400);
        layout.setBleedLeftMargin(9);
        layout.setUsePageSetup(true);
        ok ? layout.okPageLayout() : layout.cancelPageLayout();
        QCoreApplication::processEvents();
        const auto settings = f.comic->pageSettings();
        if (ok) {
            EXPECT_EQ(settings->pageSize(), Size(500, 400));
            // Nobody chose landscape here; it follows from 500 being wider than 400.
            EXPECT_EQ(settings->orientation(), PageSettings::Landscape);
            EXPECT_FLOAT_EQ(settings->bleedLeftMargin(), 9);
            EXPECT_TRUE(f.comic->usePageSetup());
        } else {
            EXPECT_EQ(settings->pageSize(), before);
            EXPECT_FALSE(f.comic->usePageSetup());
        }
        // Both save the user's sizes (an empty list here).
        EXPECT_TRUE(QFile::exists(PageLayout::userPageFormatsPath()));
    }
}

// The comic gets new settings while the dialog shows the old ones. No event runs between the
// change and the checks, so the fields must follow at once.
TEST(PageLayout, FollowsTheComicWhileOpen)
{
    LayoutFixture f;
    PageLayout& layout = f.open();
    auto settings = std::make_shared<PageSettings>();
    settings->setPageSize(Size(300, 450));
    settings->setTopMargin(7);
    f.comic->setPageSettings(settings);
    EXPECT_FLOAT_EQ(layout.width(), 300);
    EXPECT_FLOAT_EQ(layout.height(), 450);
    EXPECT_FLOAT_EQ(layout.topMargin(), 7);
}

TEST(PageLayout, BundleGroupsInOrderThenTheUserGroup)
{
    LayoutFixture f;
    PageLayout& layout = f.open();
    const QVariantList groups = layout.pageTypes();
    // At least one group from the bundle and the user's own group; last() below relies on the list
    // not being empty.
    ASSERT_GE(groups.size(), 2);
    // Groups in the order of their first mention in the bundle's list.
    const QVariantMap bundle = *PropertyList::dictionaryWithContentsOfFile(PageLayout::bundlePageTypesPath());
    QStringList expected;
    for (const QVariant& entry : bundle.value(PageTypesListKey).toList()) {
        const QString group = entry.toMap().value(PageTypeGroupKey).toString();
        // Entries of one group needn't stand together: groups A, B, A give A, B.
        if (!expected.contains(group))
            expected.append(group);
    }
    // The user group comes last and is listed even when it has no sizes.
    expected.append(LocalizedString(u"UserSizes"_s));
    QStringList names;
    for (const QVariant& group : groups)
        names.append(group.toMap().value(PageTypeNameKey).toString());
    EXPECT_EQ(names, expected);
    EXPECT_TRUE(groups.last().toMap().value(PageTypeMembersKey).toList().isEmpty());

    // Entries without bleeds keep the default bleeds; with them, theirs.
    QStandardItem* paper = layout._pageTypesGroupNamed(u"Paper"_s);
    ASSERT_NE(paper, nullptr);
    f.select(paper->child(0));
    EXPECT_FLOAT_EQ(layout.width(), 612);
    // Compared with a fresh PageSettings and not with a number, so the check holds if the default
    // bleed changes.
    EXPECT_FLOAT_EQ(layout.bleedLeftMargin(), PageSettings().bleedLeftMargin());
    QStandardItem* comics = layout._pageTypesGroupNamed(u"Comic Books"_s);
    ASSERT_NE(comics, nullptr);
    f.select(comics->child(0));
    EXPECT_FLOAT_EQ(layout.bleedLeftMargin(), 9);

    // Group rows only expand and collapse; only user sizes rename in place.
    const float width = layout.width();
    // Selecting a group row must leave the fields as the comic book entry set them.
    f.select(paper);
    EXPECT_FLOAT_EQ(layout.width(), width);
    const bool expanded = layout.outlineView()->isExpanded(paper->index());
    // Asking whether a group may be selected has a side effect: it flips the row between open and
    // closed. The row's state is therefore read before and after.
    layout.outlineViewShouldSelectItem(paper);
    EXPECT_NE(layout.outlineView()->isExpanded(paper->index()), expanded);
    EXPECT_TRUE(layout.outlineViewShouldExpandItem(paper));
    EXPECT_FALSE(layout.outlineViewShouldExpandItem(paper->child(0)));
    EXPECT_FALSE(layout.outlineViewShouldEditItem(paper->child(0)));
    EXPECT_FALSE(paper->child(0)->isEditable());
    EXPECT_FALSE(paper->isEditable());
}

TEST(PageLayout, UserSizesNamedRenamedDeletedAndSaved)
{
    LayoutFixture f;
    PageLayout& layout = f.open();
    const QString base = LocalizedString(u"NewSize"_s);
    // The size typed here is what each added entry stores. It is read back from the file at the
    // end of the test.
    layout.setWidth(100);
    layout.setHeight(200);
    for (int i = 0; i < 3; ++i)
        layout.addUserPageSetting();
    // The first entry takes the plain name, and later ones get the lowest number not in use.
    EXPECT_EQ(f.userNames(), (QStringList{base, base + u" 1"_s, base + u" 2"_s}));
    QStandardItem* user = layout._userTypesItem();
    EXPECT_TRUE(layout.outlineView()->isExpanded(user->index()));

    // Deleting "B 1" and adding again gives "B 1" again.
    f.select(user->child(1));
    layout.deleteUserPageSetting();
    EXPECT_EQ(f.userNames(), (QStringList{base, base + u" 2"_s}));
    layout.addUserPageSetting();
    // With the plain name and 2 taken, 1 is the lowest free number. The new row goes to the end,
    // so the list is in order of adding and not sorted by name.
    EXPECT_EQ(f.userNames(), (QStringList{base, base + u" 2"_s, base + u" 1"_s}));

    // Renamed in place; a bundle row is never deleted.
    EXPECT_TRUE(layout.outlineViewShouldEditItem(user->child(0)));
    EXPECT_TRUE(user->child(0)->isEditable());
    // Setting the item's text stands in for typing in the row. The new name must reach the saved
    // file, which the second dialog shows.
    user->child(0)->setText(u"Zine"_s);
    QStandardItem* paper = layout._pageTypesGroupNamed(u"Paper"_s);
    const int paperCount = paper->rowCount();
    f.select(paper->child(0));
    layout.deleteUserPageSetting();
    // A group row is tried as well as an entry, so delete must ignore both kinds of bundle row.
    f.select(paper);
    layout.deleteUserPageSetting();
    EXPECT_EQ(paper->rowCount(), paperCount);

    // Saved on Cancel, read back by the next dialog.
    layout.cancelPageLayout();
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.alerts.requests.isEmpty());
    PageLayout& again = f.open();
    EXPECT_EQ(f.userNames(), (QStringList{u"Zine"_s, base + u" 2"_s, base + u" 1"_s}));
    // The row keeps its page settings in this data role, apart from the text shown, so renaming a
    // size leaves its measures alone.
    const auto settings = again._userTypesItem()->child(0)->data(Qt::UserRole + 1).value<std::shared_ptr<PageSettings>>();
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->pageSize(), Size(100, 200));
}

TEST(PageLayout, UnusableUserEntriesSkippedAndAnUnwritableFolderReported)
{
    LayoutFixture f;
    const QString path = PageLayout::userPageFormatsPath();
    // The test writes the file itself before any dialog has saved, so the folder must be made
    // first.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QVariantList entries;
    // Only the first size is usable. The others have a zero side, a negative side, a side that is
    // not a number, and text that is no size at all.
    for (const QString& size : {u"{100, 200}"_s, u"{0, 200}"_s, u"{-5, 10}"_s, u"{nan, 3}"_s, u"wide"_s}) {
        // Each entry starts as a complete, valid one and only its size is replaced, so nothing
        // else can be why it is skipped. The size also serves as the name, which shows which
        // entries were kept.
        QVariantMap entry = PageSettings().dictionaryRepresentation();
        entry.insert(PageFormatSizeKey, size);
        entry.insert(PageTypeNameKey, size);
        entries.append(entry);
    }
    ASSERT_TRUE(PropertyList::writePropertyList(QVariantMap{{PageTypesListKey, entries}}, path));
    f.open();
    EXPECT_EQ(f.userNames(), QStringList{u"{100, 200}"_s});
    f.layout->cancelPageLayout();
    QCoreApplication::processEvents();

    // A file where the folder should be: the save fails and says so.
    QTemporaryDir other;
    // A plain file takes the name the folder needs, so the folder can't be made. Unlike taking
    // away write permission, this also works for a user whom permissions don't stop.
    const QString blocker = other.filePath(u"Frambly"_s);
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    PageLayout::setUserPageFormatsPath(blocker + u"/PageFormats.plist"_s);
    f.open();
    f.layout->addUserPageSetting();
    f.layout->okPageLayout();
    QCoreApplication::processEvents();
    // Exactly one alert for the whole test: skipping the bad entries, the earlier save and opening
    // with no file to read all stay silent.
    EXPECT_EQ(f.alerts.identifiers(), QStringList{u"PageFormatsSaveFailed"_s});
}
