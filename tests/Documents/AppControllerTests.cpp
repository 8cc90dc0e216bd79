/*
 * Checks the application controller by calling its static helpers with scratch preference stores,
 * files and folders, then reading back what was stored, logged or left on disk. The update tests
 * hand settings over in two ways, as arguments and as values already in the store, so each case
 * seeds the store before the call. Other tests work on state shared by the whole process: the
 * standard defaults, the shared controller, the temporary folder and the list of document folders
 * to clean up. What such a test changes there stays for later tests unless it is undone.
 */
#include "Documents/AppController.h"
#include "Documents/ComicDocument.h"

#include "Foundation/DWImage.h"
#include "Foundation/DWSound.h"
#include "Platform/Coding/PropertyList.h"
#include "Platform/Core/Log.h"
#include "Platform/Runtime/UserDefaults.h"
#include "Styles/ShapeResource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// A scratch preferences store that never reaches the user's settings.
struct ScratchDefaults
{
    // Must stay declared before the store, because members are initialised in declaration order
    // and the store's path is taken from this folder. Destruction runs the other way, so the store
    // is gone before the folder is deleted.
    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath(u"defaults.ini"_s)};
};

// Returns true only when the file opens and every byte is accepted; a failed write gives -1, which
// never equals the size. The data is flushed and the file closed when the local QFile is destroyed
// on return.
bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

}

// ---- Defaults ----

TEST(AppControllerDefaults, RegisteredValuesAndStoredValuesWin)
{
    ScratchDefaults scratch;
    UserDefaults& defaults = scratch.defaults;
    defaults.registerDefaults(AppController::registeredDefaultValues());

    EXPECT_EQ(defaults.integerForKey(u"units"_s), 2);
    EXPECT_TRUE(defaults.boolForKey(u"hiddenOverrideWarning"_s));
    EXPECT_EQ(defaults.integerForKey(u"dpi"_s), 72);
    EXPECT_EQ(defaults.integerForKey(u"CheckCountPreference"_s), 0);
    EXPECT_TRUE(defaults.boolForKey(u"CheckVersionPreference"_s));
    EXPECT_TRUE(defaults.boolForKey(u"ShowMailingListDialog"_s));
    // False alone could also mean that the key is missing, so the next check shows that a value
    // really is registered.
    EXPECT_FALSE(defaults.boolForKey(u"DetailsShown"_s));
    EXPECT_TRUE(defaults.objectForKey(u"DetailsShown"_s).isValid());
    EXPECT_FLOAT_EQ(defaults.floatForKey(u"PanelOrderRowTolerance"_s), 10.0f);
    EXPECT_FALSE(defaults.boolForKey(UpdateCheckAtLaunchPreference));
    EXPECT_TRUE(defaults.objectForKey(UpdateCheckAtLaunchPreference).isValid());

    // Sounds stay off until the user turns them on: nothing registers them.
    EXPECT_FALSE(defaults.objectForKey(PlaySoundsPreference).isValid());
    EXPECT_FALSE(AppController::registeredDefaultValues().contains(u"playSounds"_s));
    // Start-up never asks for cameras.
    EXPECT_FALSE(defaults.objectForKey(u"videoCamera"_s).isValid());

    // Zero and false are chosen on purpose: a look-up that mistook them for "not set" would fall
    // back to the registered 2 and true. Registering again afterwards must not replace the stored
    // values either.
    defaults.setInteger(0, u"units"_s);
    defaults.setBool(false, u"hiddenOverrideWarning"_s);
    defaults.setFloat(4.5f, u"PanelOrderRowTolerance"_s);
    defaults.registerDefaults(AppController::registeredDefaultValues());
    EXPECT_EQ(defaults.integerForKey(u"units"_s), 0);
    EXPECT_FALSE(defaults.boolForKey(u"hiddenOverrideWarning"_s));
    EXPECT_FLOAT_EQ(defaults.floatForKey(u"PanelOrderRowTolerance"_s), 4.5f);
}

TEST(AppControllerDefaults, VideoCameraOnlyWithACamera)
{
    ScratchDefaults scratch;
    // Without a camera the result is empty and nothing is registered, so the key stays unset
    // instead of holding an empty device name.
    EXPECT_TRUE(AppController::_registerVideoCameraDefault(scratch.defaults, {}).isEmpty());
    EXPECT_FALSE(scratch.defaults.objectForKey(u"videoCamera"_s).isValid());

    // The first device in the list is taken, not the lowest number: video2 comes before video0
    // here and wins.
    EXPECT_EQ(AppController::_registerVideoCameraDefault(scratch.defaults, {u"/dev/video2"_s, u"/dev/video0"_s}),
              u"/dev/video2"_s);
    EXPECT_EQ(scratch.defaults.stringForKey(u"videoCamera"_s), u"/dev/video2"_s);
    // The user's choice wins over the first camera.
    scratch.defaults.setString(u"/dev/video0"_s, u"videoCamera"_s);
    EXPECT_EQ(scratch.defaults.stringForKey(u"videoCamera"_s), u"/dev/video0"_s);
}

TEST(AppControllerDefaults, InitializeRegistersOnceAndMeasuresTheScreen)
{
    // The second call must leave the registered values as they were. This works on the standard
    // store, so the registrations remain for later tests in the same process.
    AppController::initialize();
    AppController::initialize();
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    EXPECT_EQ(defaults.registeredDefaults().value(u"units"_s).toInt(), 2);
    EXPECT_FALSE(defaults.registeredDefaults().contains(u"playSounds"_s));
    EXPECT_TRUE(defaults.objectForKey(UpdateCheckAtLaunchPreference).isValid());
}

TEST(AppControllerDefaults, MediaParserShownUnlessSwitchedOff)
{
    // The key is the parser's name followed by "Displayed". With nothing stored the parser is
    // shown, so only a stored false hides it.
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    EXPECT_TRUE(AppController::shouldUseMediaParser(u"PhotoLibraryParserA"_s));
    defaults.setBool(false, u"PhotoLibraryParserADisplayed"_s);
    EXPECT_FALSE(AppController::shouldUseMediaParser(u"PhotoLibraryParserA"_s));
    defaults.setBool(true, u"PhotoLibraryParserADisplayed"_s);
    EXPECT_TRUE(AppController::shouldUseMediaParser(u"PhotoLibraryParserA"_s));
    // Takes the stored choice out of the shared store again; otherwise the first check, which
    // needs the key to be unset, would depend on what an earlier run left behind.
    defaults.removeObjectForKey(u"PhotoLibraryParserADisplayed"_s);
}

// ---- Updates ----

namespace {

// One row of the update table. The fields from the version to the starting count are inputs; the
// feed, the launch check and the final count are what the store must hold afterwards.
struct UpdateCase
{
    const char* name;
    const char* version;
    bool userUpdates;
    // Goes in through the store, unlike the two flags around it, which are passed as arguments.
    bool checkVersion;
    bool light;
    // The launch counter as stored before the call. Ordinary releases count up from it, and
    // reaching five triggers a check and resets it to zero.
    int countBefore;
    const char* feed;        // nullptr: the feed default is removed
    bool checkAtLaunch;
    int countAfter;
};

}

TEST(AppControllerUpdates, FeedAndCheckTable)
{
    // The variant's suffix goes in front of the extension, so feed.xml becomes feed-alpha.xml.
    const QString bundleFeed = u"https://updates.example.org/nixel/feed.xml"_s;
    // An "a" in the version selects the alpha feed, even next to a "b"; a "b" or "B" alone selects
    // beta; otherwise the light flag decides between the light feed and none. The alpha and beta
    // rows with both switches on check at once and set the count to 0. A release goes from 2 to 3
    // without a check, and from 4 to 0 with one. With either switch off the count stays at 2 and
    // there is no check, yet the feed is still chosen.
    const UpdateCase cases[] = {
        {"alpha", "1.2a3", true, true, false, 3, "https://updates.example.org/nixel/feed-alpha.xml", true, 0},
        {"beta", "1.2b3", true, true, true, 3, "https://updates.example.org/nixel/feed-beta.xml", true, 0},
        {"upper-case beta", "2.0B1", true, true, false, 0, "https://updates.example.org/nixel/feed-beta.xml", true, 0},
        {"both letters count as alpha", "1.0ab", true, true, false, 1, "https://updates.example.org/nixel/feed-alpha.xml", true, 0},
        {"release with light updates", "1.2", true, true, true, 0, "https://updates.example.org/nixel/feed-light.xml", false, 1},
        {"release without light updates", "1.2", true, true, false, 2, nullptr, false, 3},
        {"fifth release launch", "1.2", true, true, false, 4, nullptr, true, 0},
        {"flag off", "1.2", false, true, true, 2, "https://updates.example.org/nixel/feed-light.xml", false, 2},
        {"preference off", "1.2b1", true, false, false, 2, "https://updates.example.org/nixel/feed-beta.xml", false, 2},
    };
    for (const UpdateCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDefaults scratch;
        scratch.defaults.registerDefaults(AppController::registeredDefaultValues());
        // Seeds an old feed so that the rows expecting none prove that it was removed, not merely
        // never written.
        scratch.defaults.setString(u"stale"_s, UpdateFeedURLPreference);
        scratch.defaults.setBool(c.checkVersion, CheckVersionPreference);
        scratch.defaults.setInteger(c.countBefore, CheckCountPreference);

        // Has to come after the seeding, since the version preference and the launch count reach
        // the call only through the store.
        AppController::_tweakUpdateFeedURL(scratch.defaults, QString::fromLatin1(c.version), bundleFeed,
                                           c.userUpdates, c.light);

        if (c.feed)
            EXPECT_EQ(scratch.defaults.stringForKey(UpdateFeedURLPreference), QString::fromLatin1(c.feed));
        else
            EXPECT_FALSE(scratch.defaults.hasStoredValueForKey(UpdateFeedURLPreference));
        EXPECT_EQ(scratch.defaults.boolForKey(UpdateCheckAtLaunchPreference), c.checkAtLaunch);
        EXPECT_EQ(scratch.defaults.integerForKey(CheckCountPreference), c.countAfter);
    }
}

TEST(AppControllerUpdates, ReleaseChecksOnEveryFifthLaunch)
{
    ScratchDefaults scratch;
    scratch.defaults.registerDefaults(AppController::registeredDefaultValues());
    QList<qint64> counts;
    QList<bool> checks;
    for (int launch = 0; launch < 10; ++launch) {
        // The same store serves all ten rounds, so the count left by one launch is the start of
        // the next. The version has no letter and the light flag is off, which leaves the plain
        // release path.
        AppController::_tweakUpdateFeedURL(scratch.defaults, u"3.1"_s, u"https://u.example.org/f.xml"_s, true, false);
        counts.append(scratch.defaults.integerForKey(CheckCountPreference));
        checks.append(scratch.defaults.boolForKey(UpdateCheckAtLaunchPreference));
    }
    // Two full cycles show that the reset to 0 starts a new count: launches 5 and 10 check, and
    // the four before each do not.
    EXPECT_EQ(counts, (QList<qint64>{1, 2, 3, 4, 0, 1, 2, 3, 4, 0}));
    EXPECT_EQ(checks, (QList<bool>{false, false, false, false, true, false, false, false, false, true}));
}

TEST(AppControllerUpdates, FeedWithoutExtensionOrWithDotsInTheHost)
{
    ScratchDefaults scratch;
    // With no extension on the last path component the suffix goes at the very end. The dots in
    // the host must not count as the start of an extension, or the suffix would land inside the
    // host name.
    AppController::_tweakUpdateFeedURL(scratch.defaults, u"1a"_s, u"https://u.example.org/feed"_s, true, true);
    EXPECT_EQ(scratch.defaults.stringForKey(UpdateFeedURLPreference), u"https://u.example.org/feed-alpha"_s);
    // Without a bundle feed there is nothing to derive from, even for an alpha version. The same
    // store is used again, so this also shows that the feed stored by the call above is removed.
    AppController::_tweakUpdateFeedURL(scratch.defaults, u"1a"_s, QString(), true, true);
    EXPECT_FALSE(scratch.defaults.hasStoredValueForKey(UpdateFeedURLPreference));
}

TEST(AppControllerUpdates, AdministratorSettingsTrustedOnlyFromRoot)
{
    QTemporaryDir folder;
    const QString safe = folder.filePath(u"safe.plist"_s);
    const QString worldWritable = folder.filePath(u"world.plist"_s);
    const QString foreign = folder.filePath(u"foreign.plist"_s);
    const QString silent = folder.filePath(u"silent.plist"_s);
    const QString enabling = folder.filePath(u"enabling.plist"_s);
    ASSERT_TRUE(PropertyList::writePropertyList(QVariantMap{{u"EnableUserUpdates"_s, false}}, safe));
    ASSERT_TRUE(PropertyList::writePropertyList(QVariantMap{{u"EnableUserUpdates"_s, false}}, worldWritable));
    ASSERT_TRUE(PropertyList::writePropertyList(QVariantMap{{u"EnableUserUpdates"_s, false}}, foreign));
    ASSERT_TRUE(PropertyList::writePropertyList(QVariantMap{{u"Other"_s, 1}}, silent));
    ASSERT_TRUE(PropertyList::writePropertyList(QVariantMap{{u"EnableUserUpdates"_s, true}}, enabling));
    // The modes are set explicitly so that the umask of whoever runs the tests does not decide
    // them. Only the world-writable file differs, with 0666 instead of 0644.
    for (const QString& path : {safe, foreign, silent, enabling})
        ::chmod(QFile::encodeName(path).constData(), 0644);
    ::chmod(QFile::encodeName(worldWritable).constData(), 0666);

    // Only root can give a file away, and files made by another user would not belong to root in
    // the first place. The skip ends the test here, so the checks below run only as root.
    if (::geteuid() != 0)
        GTEST_SKIP() << "file ownership can only be set up by root";
    // Changes the owner and leaves the mode at 0644, so ownership is the only reason left for
    // refusing this file.
    ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);

    EXPECT_TRUE(AppController::_adminSettingsFileIsTrusted(safe));
    EXPECT_FALSE(AppController::_adminSettingsFileIsTrusted(worldWritable));
    EXPECT_FALSE(AppController::_adminSettingsFileIsTrusted(foreign));
    // A folder is refused as well, although root has just created it: the path must lead to a
    // file.
    EXPECT_FALSE(AppController::_adminSettingsFileIsTrusted(folder.path()));

    // The result has three states: true or false when a file settles the matter, and no value when
    // none does. A stored false must therefore not be confused with "no answer".
    EXPECT_EQ(AppController::_userUpdateStateFromFiles({safe}), std::optional<bool>(false));
    {
        LogCapture log;
        EXPECT_EQ(AppController::_userUpdateStateFromFiles({worldWritable}), std::nullopt);
        EXPECT_EQ(AppController::_userUpdateStateFromFiles({foreign}), std::nullopt);
        EXPECT_TRUE(log.contains(u"Ignoring administrator settings"_s));
    }
    // An untrusted file is passed over for the next one.
    EXPECT_EQ(AppController::_userUpdateStateFromFiles({worldWritable, enabling}), std::optional<bool>(true));
    // The network file comes first and wins.
    EXPECT_EQ(AppController::_userUpdateStateFromFiles({enabling, safe}), std::optional<bool>(true));
    // A missing file is passed over like a refused one, and the search goes on to the next path.
    EXPECT_EQ(AppController::_userUpdateStateFromFiles({folder.filePath(u"missing"_s), safe}),
              std::optional<bool>(false));
    // The first settings read decide, even when they do not mention updates.
    EXPECT_EQ(AppController::_userUpdateStateFromFiles({silent, safe}), std::nullopt);

    // The order matters because the first settings read decide: the network file has to stand
    // before the local one to take precedence.
    const QStringList paths = AppController::_adminSettingsPaths();
    ASSERT_EQ(paths.size(), 2);
    EXPECT_TRUE(paths[0].startsWith(u"/Network/"_s));
    EXPECT_TRUE(paths[1].endsWith(u"/Admin Settings.plist"_s));
}

TEST(AppControllerUpdates, InstalledOnlyBelowSystemPrefixes)
{
    EXPECT_TRUE(AppController::_installedInApplications(u"/usr/bin"_s));
    EXPECT_TRUE(AppController::_installedInApplications(u"/opt/frambly/bin"_s));
    EXPECT_FALSE(AppController::_installedInApplications(u"/home/al/build"_s));
    // The prefix has to match a whole path component. "/usrlocal" starts with the same letters as
    // "/usr" but is a different folder.
    EXPECT_FALSE(AppController::_installedInApplications(u"/usrlocal/bin"_s));
    EXPECT_FALSE(AppController::_templatesShouldBeMoved());
}

// ---- Fonts, resources, system ----

TEST(AppControllerFonts, FourFixedLists)
{
    AppController::sharedAppController().applicationWillFinishLaunching();
    // The sizes together with single entries at the front, back and middle pin the order as well
    // as the content, so inserting or moving a family makes a check fail.
    EXPECT_EQ(AppController::dialogueFontFamilyNames().size(), 13);
    EXPECT_EQ(AppController::titleFontFamilyNames().size(), 25);
    EXPECT_EQ(AppController::fxFontFamilyNames().size(), 17);
    EXPECT_EQ(AppController::otherFontFamilyNames().size(), 15);
    EXPECT_EQ(AppController::dialogueFontFamilyNames().front(), u"Three Arrows"_s);
    EXPECT_EQ(AppController::titleFontFamilyNames().back(), u"Zorque"_s);
    EXPECT_EQ(AppController::fxFontFamilyNames().at(8), u"Green Fuz"_s);
    EXPECT_EQ(AppController::otherFontFamilyNames().at(5), u"Pricedown"_s);
}

TEST(AppControllerFonts, FamilyForResourceIsTheClassName)
{
    EXPECT_EQ(AppController::familyForResource(QVariant()), QString());
    auto image = std::make_shared<DWImage>(Size(4, 4));
    EXPECT_EQ(AppController::familyForResource(QVariant::fromValue(image)), u"DWImage"_s);
    // The pointer is empty, yet the name is still found: it comes from the type held in the
    // variant, not from the object, so no resource has to be loaded.
    EXPECT_EQ(AppController::familyForResource(QVariant::fromValue(std::shared_ptr<ShapeResource>())),
              u"ShapeResource"_s);
}

TEST(AppControllerSystem, VersionComponents)
{
    struct Case { const char* text; int major, minor, bugFix; };
    // Each component is the number at the start of its dotted part, so "0-18-amd64" gives 0 and
    // "04" gives 4. Parts that are absent count as 0, and a fourth part is ignored. Text without a
    // leading number gives -1 for all three.
    const Case cases[] = {
        {"12", 12, 0, 0},
        {"22.04", 22, 4, 0},
        {"6.1.0-18-amd64", 6, 1, 0},
        {"5.15.133.1-microsoft", 5, 15, 133},
        {"unknown", -1, -1, -1},
        {"", -1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts at zero for every row and is shared by the three calls, so after them it tells
        // whether parsing failed. The last check ties it to the -1 results: an error is set
        // exactly when the major version is negative.
        long error = 0;
        EXPECT_EQ(AppController::_systemVersionComponent(QString::fromLatin1(c.text), 0, &error), c.major);
        EXPECT_EQ(AppController::_systemVersionComponent(QString::fromLatin1(c.text), 1, &error), c.minor);
        EXPECT_EQ(AppController::_systemVersionComponent(QString::fromLatin1(c.text), 2, &error), c.bugFix);
        EXPECT_EQ(error != 0, c.major < 0);
    }
    // The real system's version is not known here, so the checks only rule out the -1 that marks a
    // failed parse.
    EXPECT_GE(AppController::osVersionMajor(), 0);
    EXPECT_GE(AppController::osVersionMinor(), 0);
    EXPECT_GE(AppController::osVersionBugFix(), 0);
}

TEST(AppControllerSystem, HotKeyIdentifier)
{
    LogCapture log;
    // The signature is right but the number is not the expected one. Both have to match, otherwise
    // the event is reported as not handled and a message is logged.
    EXPECT_EQ(handleHotKey(kValidateHotKeySignature, 1), kEventNotHandledErr);
    EXPECT_TRUE(log.contains(u"Unexpected hot key pressed."_s));
    // With no document open nothing happens.
    AppController::sharedAppController().setCurrentDocument(nullptr);
    // Zero means that the key press was handled, even though there was no document to act on.
    EXPECT_EQ(handleHotKey(kValidateHotKeySignature, kValidateHotKeyNumber), 0);
}

// ---- Temporary folders ----

TEST(AppControllerTempFolder, PrivateFolderWithImageCache)
{
    const QString root = AppController::tempFolder();
    ASSERT_FALSE(root.isEmpty());
    // Asking again must give the same path, since documents and the image cache build on this
    // folder for the life of the process.
    EXPECT_EQ(AppController::tempFolder(), root);
    struct stat info {};
    // lstat does not follow links, so a symbolic link in place of the folder would fail the
    // directory check. Masking with 0777 strips the file type bits and leaves the permissions,
    // which must admit the owner alone.
    ASSERT_EQ(::lstat(QFile::encodeName(root).constData(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(QFileInfo(AppController::imageCacheFolder()).isDir());
    EXPECT_EQ(AppController::imageCacheFolder(), root + u"/ImageCache"_s);
}

TEST(AppControllerTempFolder, QuitDeletesEveryDocumentFolderButNoLinkTarget)
{
    QTemporaryDir outside;
    ASSERT_TRUE(writeFile(outside.filePath(u"keep.txt"_s), "precious"));

    // Two documents share a display name on purpose, to force their folders to be told apart.
    ComicDocument first, second, third;
    first.setDisplayName(u"Quit Test"_s);
    second.setDisplayName(u"Quit Test"_s);
    third.setDisplayName(u"Another"_s);
    // The folders take their names from the display names, so those are set first. A braced list
    // is evaluated from left to right: the first document gets the plain name and the second the
    // one ending in 1.
    const QStringList folders{first.tempFolder(), second.tempFolder(), third.tempFolder()};
    for (const QString& folder : folders)
        ASSERT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
    EXPECT_EQ(QFileInfo(folders[1]).fileName(), u"Quit Test 1"_s);
    ASSERT_TRUE(writeFile(folders[0] + u"/photo.jpg"_s, "x"));
    // Links to a folder and to a file outside are placed in two of the document folders. The
    // deletion has to remove the links themselves; following them would destroy the outside file
    // checked at the end.
    ASSERT_TRUE(QFile::link(outside.path(), folders[1] + u"/planted"_s));
    ASSERT_TRUE(QFile::link(outside.filePath(u"keep.txt"_s), folders[2] + u"/file-link"_s));
    for (const QString& folder : folders)
        EXPECT_TRUE(AppController::_documentTempPaths().contains(folder));

    // The clean-up happens inside this call, while the three documents still exist, so the checks
    // below see its work and not that of their destructors.
    EXPECT_TRUE(AppController::sharedAppController().applicationShouldTerminate());

    for (const QString& folder : folders)
        EXPECT_FALSE(QFileInfo::exists(folder)) << folder.toStdString();
    // The list covers the whole process, so it must be empty of folders registered by earlier
    // tests too.
    EXPECT_TRUE(AppController::_documentTempPaths().isEmpty());
    EXPECT_TRUE(QFileInfo(outside.path()).isDir());
    QFile kept(outside.filePath(u"keep.txt"_s));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("precious"));
}

TEST(AppControllerTempFolder, CleanupRefusesPathsOutsideTheFolder)
{
    QTemporaryDir outside;
    const QString victim = outside.filePath(u"victim"_s);
    // The inner folder makes even a partial recursive deletion visible in the checks below.
    ASSERT_TRUE(QDir().mkpath(victim + u"/inner"_s));

    // Registered by mistake or malice: never deleted.
    AppController::addDocumentTempPathForCleanup(victim);
    {
        LogCapture log;
        AppController::cleanupTempPath(victim);
        EXPECT_TRUE(log.contains(u"Refusing to delete"_s));
    }
    EXPECT_TRUE(QFileInfo(victim + u"/inner"_s).isDir());
    // The entry is dropped from the list although the deletion was refused, so it is not tried
    // again at quit.
    EXPECT_FALSE(AppController::_documentTempPaths().contains(victim));

    // Climbing out with "..", the folder itself, and a path reached through a planted link.
    const QString cache = AppController::imageCacheFolder();
    const QString link = cache + u"/through-link"_s;
    ASSERT_TRUE(QFile::link(outside.path(), link));
    // Comparing path prefixes would let the first and third of these through. The cache lies
    // directly in the temporary folder, so two ".." steps lead to that folder's parent. The third
    // starts inside but passes through the link to the outside folder. The temporary folder itself
    // counts as not inside, since removing it would take everything with it.
    const QStringList refused{
        cache + u"/../../"_s + QFileInfo(outside.path()).fileName(),
        AppController::tempFolder(),
        link + u"/victim"_s,
        u"relative/path"_s,
    };
    // Each path is tested both against the check and against the clean-up itself, because the
    // clean-up must hold even when its caller has not asked first. The folders that must survive
    // are looked at after the loop.
    for (const QString& path : refused) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(AppController::_isInsideTempFolder(path));
        LogCapture log;
        AppController::cleanupTempPath(path);
    }
    EXPECT_TRUE(QFileInfo(victim + u"/inner"_s).isDir());
    EXPECT_TRUE(QFileInfo(AppController::tempFolder()).isDir());

    // The link itself lies inside: removing it removes the link, not its target.
    EXPECT_TRUE(AppController::_isInsideTempFolder(link));
    AppController::cleanupTempPath(link);
    // Looks at the link as a directory entry, so the result does not depend on whether its target
    // exists.
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo(victim + u"/inner"_s).isDir());
}

// ---- Shipped templates ----

namespace {

// A program folder with its "Templates" (one package) and a user's data folder, both scratch.
struct TemplateFolders
{
    // The paths below are built from one another by their initialisers, so the order of
    // declaration has to stay: first this folder, then program before source and support before
    // destination.
    QTemporaryDir dir;
    QString program = dir.filePath(u"share/frambly-nixel/Resources"_s);
    QString source = program + u"/Templates"_s;
    QString support = dir.filePath(u"data/Frambly/Frambly Nixel"_s);
    QString destination = support + u"/Templates"_s;

    TemplateFolders()
    {
        // Also creates the package folder that the file below is written into, so it has to come
        // first. The data folder is deliberately not created, which leaves that to the move.
        QDir().mkpath(source + u"/Blank.fyntpl/Contents"_s);
        writeFile(source + u"/Blank.fyntpl/index.xml"_s, "<shipped/>");
    }
};

}

TEST(AppControllerTemplates, MovedOnlyFromAnInstalledProgramTheUserMayChange)
{
    TemplateFolders f;
    EXPECT_TRUE(AppController::_templatesShouldBeMoved(true, f.source, f.support));
    EXPECT_FALSE(AppController::_templatesShouldBeMoved(false, f.source, f.support));   // a build tree
    EXPECT_FALSE(AppController::_templatesShouldBeMoved(true, f.source + u"-none"_s, f.support));
    EXPECT_FALSE(AppController::_templatesShouldBeMoved(true, f.source, QString()));
    // A program folder the user cannot change keeps its templates (they are read from there).
    if (::geteuid() != 0) {
        // Moving the templates out changes the folder that holds them, so write permission on the
        // program folder is what counts. Root bypasses permission bits, which is why this part is
        // left out for root.
        QFile::setPermissions(f.program, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        EXPECT_FALSE(AppController::_templatesShouldBeMoved(true, f.source, f.support));
        // Gives the write permission back so that the temporary directory can delete its content
        // at the end of the test.
        QFile::setPermissions(f.program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

TEST(AppControllerTemplates, TheMoveReplacesAnOlderCopyAndLeavesItAloneWithoutASource)
{
    TemplateFolders f;
    // Captures the log across all three moves, so the final check also covers the start that finds
    // no source: that is a normal case and must log nothing.
    LogCapture log;
    // First start: the data folder is made (0775) and the templates move out of the program.
    AppController::_moveTemplates(f.source, f.support);
    EXPECT_FALSE(QFileInfo::exists(f.source));
    EXPECT_TRUE(QFileInfo(f.destination + u"/Blank.fyntpl/index.xml"_s).isFile());
    struct stat status = {};
    ASSERT_EQ(::stat(QFile::encodeName(f.support).constData(), &status), 0);
    // The exact mode matters: with a common umask of 022, a plain folder creation would end at
    // 0755, without write access for the group.
    EXPECT_EQ(status.st_mode & 0777, 0775u);
    // Later starts find no source and leave the moved templates alone.
    AppController::_moveTemplates(f.source, f.support);
    EXPECT_TRUE(QFileInfo(f.destination + u"/Blank.fyntpl/index.xml"_s).isFile());
    // An update brings new templates: the old copy goes, the new one takes its place.
    QDir().mkpath(f.source + u"/Other.fyntpl"_s);
    // The new source holds only Other.fyntpl while the destination still has Blank.fyntpl. Blank
    // must be gone afterwards, which shows that the folder is replaced as a whole and not merged.
    AppController::_moveTemplates(f.source, f.support);
    EXPECT_TRUE(QFileInfo(f.destination + u"/Other.fyntpl"_s).isDir());
    EXPECT_FALSE(QFileInfo::exists(f.destination + u"/Blank.fyntpl"_s));
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(u'\n').toStdString();
}

TEST(AppControllerTemplates, AFailedMoveIsLoggedAndStartUpGoesOn)
{
    TemplateFolders f;
    // The data folder's place is taken by a file: it cannot be made, nor the move done.
    QDir().mkpath(f.dir.filePath(u"data/Frambly"_s));
    // Needs the parent folder made just above, or the file could not be created and the obstacle
    // would be missing.
    writeFile(f.support, "not a folder");
    LogCapture log;
    AppController::_moveTemplates(f.source, f.support);
    EXPECT_TRUE(log.contains(u"failed to create Application Support folder: '"_s + f.support + u"'"_s))
        << log.lines().join(u'\n').toStdString();
    // Both messages are expected from one call: failing to create the folder does not keep the
    // move from being tried and reported.
    EXPECT_TRUE(log.contains(u"failed to move templates from '"_s + f.source + u"' to '"_s + f.destination + u"'"_s));
    EXPECT_TRUE(QFileInfo(f.source + u"/Blank.fyntpl"_s).isDir());   // nothing lost
}

// New comics and converted older ones find the blank template wherever it is: moved to the data
// folder, or still in the program's resources.
TEST(AppControllerTemplates, OneLookUpForTheBlankTemplate)
{
    const QString shipped = AppController::blankComicTemplatePath();
    ASSERT_FALSE(shipped.isEmpty());
    EXPECT_TRUE(QFileInfo(shipped).isDir());
    EXPECT_TRUE(shipped.endsWith(u"/Templates/Basic/Blank.fyntpl"_s)) << shipped.toStdString();
    // The look-up takes the bare name and finds the package below the "Basic" group, adding the
    // extension itself. An unknown name gives an empty path, so callers have to test for that
    // before using it.
    EXPECT_EQ(AppController::shippedTemplatePath(u"Blank"_s), shipped);
    EXPECT_TRUE(AppController::shippedTemplatePath(u"No Such Template"_s).isEmpty());
}
