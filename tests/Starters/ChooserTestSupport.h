// Helpers of the start window's tests: template folders of every source made in a scratch folder
// (the user's and the system's data folders pointed there), template and comic packages, photo
// library album lists, and the application controller hooked to the controller under test.
#pragma once

#include "../Documents/PackageTestSupport.h"

#include "Documents/AppController.h"
#include "Documents/BlankTemplate.h"
#include "Platform/Coding/PropertyList.h"
#include "Platform/Runtime/UserDefaults.h"
#include "Starters/ComicChooserController.h"
#include "Starters/ImageCollectionSource.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

struct PackageSpec
{
    bool thumbnail = true;
    // The "info.plist" written as a property list, or as the raw bytes given.
    std::optional<QVariant> info;
    QByteArray rawInfo;
};

inline PackageSpec noThumbnail()
{
    PackageSpec spec;
    spec.thumbnail = false;
    return spec;
}

inline PackageSpec withInfo(const QVariant& info)
{
    PackageSpec spec;
    spec.info = info;
    return spec;
}

inline PackageSpec withRawInfo(const QByteArray& bytes)
{
    PackageSpec spec;
    spec.rawInfo = bytes;
    return spec;
}

// A package with what the start window reads of it: its thumbnail and its "info.plist".
inline QString makePackage(const QString& folder, const QString& name, const PackageSpec& spec = {})
{
    const QString path = folder + u'/' + name;
    QDir().mkpath(path + u"/QuickLook"_s);
    if (spec.thumbnail) {
        QImage thumbnail(30, 40, QImage::Format_RGB32);
        thumbnail.fill(QColor(200, 120, 40));
        thumbnail.save(path + u"/QuickLook/Thumbnail.tiff"_s, "TIFF");
    }
    if (spec.info)
        PropertyList::writePropertyList(*spec.info, path + u"/info.plist"_s);
    if (!spec.rawInfo.isEmpty()) {
        QFile file(path + u"/info.plist"_s);
        if (file.open(QIODevice::WriteOnly))
            file.write(spec.rawInfo);
    }
    return path;
}

inline QVariantMap hasPanels(bool value)
{
    return QVariantMap{{u"hasPanels"_s, value}};
}

inline QStringList categoryNames(const ComicChooserController& chooser)
{
    QStringList names;
    for (const auto& category : chooser.templateCategories())
        names.append(category.name);
    return names;
}

inline QStringList titles(const std::vector<std::shared_ptr<ComicChooserItem>>& items)
{
    QStringList names;
    for (const auto& item : items)
        names.append(item->imageTitle());
    return names;
}

// The data folders point into a scratch folder while it lives; the settings and the recent list
// the tests touch are put back.
struct ChooserFixture : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        oldDataHome = qgetenv("XDG_DATA_HOME");
        oldDataDirs = qgetenv("XDG_DATA_DIRS");
        qputenv("XDG_DATA_HOME", QFile::encodeName(root.filePath(u"user"_s)));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(root.filePath(u"system"_s)));
        userTemplates = root.filePath(u"user/"_s + kRelativeTemplatesPath);
        localTemplates = root.filePath(u"system/"_s + kRelativeTemplatesPath);
        shippedTemplates = root.filePath(u"user/Frambly/Frambly Nixel/Templates"_s);
        networkTemplates = root.filePath(u"network"_s);
        QDir().mkpath(userTemplates);
        AppController::clearRecentDocuments();
    }

    void TearDown() override
    {
        AppController::setComicChooserActions({}, {}, {});
        AppController::sharedAppController().closeAllDocuments();
        AppController::clearRecentDocuments();
        UserDefaults& defaults = UserDefaults::standardUserDefaults();
        for (const QString& key : {NetworkTemplatesFolderPreference, PhotoLibraryFolderPreference, ApertureLibrariesPreference})
            defaults.removeObjectForKey(key);
        restore("XDG_DATA_HOME", oldDataHome);
        restore("XDG_DATA_DIRS", oldDataDirs);
    }

    static void restore(const char* name, const QByteArray& value)
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }

    // The application controller shows, hides and asks this chooser, as at launch.
    void hookUp(ComicChooserController& chooser)
    {
        AppController::setComicChooserActions([&chooser] { chooser.showWindow(); }, [&chooser] { chooser.orderOut(); },
                                              [&chooser] { return chooser.blankComicTemplatePath().toLocalFile(); });
    }

    // A real template made by the package writer (its thumbnail and "info.plist" included).
    QString writeTemplate(const QString& folder, const QString& name)
    {
        QDir().mkpath(folder);
        const QString path = folder + u'/' + name;
        return BlankTemplate::write(path) ? path : QString();
    }

    // A saved comic package made from the blank template.
    QString writeComic(const QString& path)
    {
        const QString blank = writeTemplate(root.filePath(u"sources"_s), u"Source.fyntpl"_s);
        ComicDocument document;
        if (blank.isEmpty() || !document.openURL(QUrl::fromLocalFile(blank)))
            return QString();
        document.waitForPictureRestore();
        return document.saveToURL(QUrl::fromLocalFile(path), FYDocumentType) ? path : QString();
    }

    QTemporaryDir root;
    QByteArray oldDataHome;
    QByteArray oldDataDirs;
    QString userTemplates;
    QString localTemplates;
    QString shippedTemplates;
    QString networkTemplates;
    RecordingAlerts alerts;
};
