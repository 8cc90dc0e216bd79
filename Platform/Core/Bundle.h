// Where the application's bundled resources are: the string tables, images, sounds and the
// resource folders loaded by name.
//
// A Bundle is a resources folder: the application's own (mainBundle) or another one, such as
// a plug-in's. Look-ups never leave the folder: names that climb out of it ("..", absolute
// paths, links pointing elsewhere) find nothing.
#pragma once

#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>

#include <mutex>

class Bundle
{
public:
    // A bundle over the given resources folder.
    explicit Bundle(const QString& resourcePath);
    Bundle(const Bundle&) = delete;
    Bundle& operator=(const Bundle&) = delete;

    // The application's resources; its folder is applicationResourcesPath() at each call.
    static Bundle& mainBundle();

    // The resources folder, without a trailing slash.
    QString resourcePath() const;

    // The path of "name.type" (just "name" when type is empty) in the subdirectory of the
    // resources folder, or else in the same place under the localization folder
    // ("English.lproj"); empty when there is none.
    QString pathForResource(const QString& name, const QString& type,
                            const QString& subdirectory = QString()) const;
    // Every file ending in ".type" (every file when type is empty) in the subdirectory, and in
    // the same place under the localization folder, sorted by name.
    QStringList pathsForResourcesOfType(const QString& type,
                                        const QString& subdirectory = QString()) const;

    // The string the table ("Localizable" when empty) maps the key to; when the table or the
    // key is missing, value when it is not empty, else the key itself. Tables are read once.
    QString localizedStringForKey(const QString& key, const QString& value = QString(),
                                  const QString& table = QString()) const;

    // The folder localized resources are read from, below the resources folder.
    static const QString kLocalizationFolder;  // "English.lproj"

private:
    QString resolve(const QString& relative) const;

    QString _resourcePath;  // empty for the main bundle: it follows applicationResourcesPath()
    mutable std::mutex _tablesLock;  // guards _tables
    mutable QHash<QString, QHash<QString, QString>> _tables;  // by table file path
};

// NSLocalizedString's counterparts: the main bundle's strings for the key.
QString LocalizedString(const QString& key);
QString LocalizedStringFromTable(const QString& key, const QString& table);

// The resources folder, without a trailing slash. In order: the folder set by
// setApplicationResourcesPath; "../share/frambly-nixel/Resources" or "Resources" beside the
// executable (an installed application); otherwise the source tree's Resources folder.
QString applicationResourcesPath();

// Points the resources folder elsewhere (tests); an empty path restores the default.
void setApplicationResourcesPath(const QString& path);

// The folder of the application's export plug-ins (its "*.exporter" folders), without a trailing
// slash. In order: the folder set by setApplicationPlugInsPath; "PlugIns" beside the resources
// folder of an installed application; otherwise the build tree's "PlugIns" folder. The folder
// need not exist.
QString applicationPlugInsPath();

// Points the plug-ins folder elsewhere (tests); an empty path restores the default.
void setApplicationPlugInsPath(const QString& path);

// The application's own folder in the user's data folder ("Frambly/Frambly Nixel" below it):
// moved templates, crash reports, learned words. Empty when the system names no data folder.
QString applicationSupportFolder();

// The main bundle's pathForResource: "name.type" in the resources folder or one of its
// subfolders ("sounds", "images"); empty when there is no such file.
QString pathForResource(const QString& name, const QString& type,
                        const QString& subfolder = QString());

// The application image of that name: "images/<name>.png" of the resources folder. A null
// image, with a logged line, when there is none.
QImage applicationImageNamed(const QString& name);
