/*
 * Finds files below a resources folder and answers localized strings from them. A look-up first
 * checks the names as text, then joins them to the folder and accepts a file only if its canonical
 * path is still inside. Localized strings add two caches on top: where a table lies, shared by the
 * bundles, and the parsed tables, held by each bundle. The free functions at the end go through
 * the main bundle, whose folder is worked out anew at each call, so an override set later takes
 * effect at the next look-up.
 */
#include "Platform/Core/Bundle.h"

#include "Platform/Core/Log.h"
#include "Platform/Coding/StringTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

const QString Bundle::kLocalizationFolder = QStringLiteral("English.lproj");

namespace {

// One lock for both override paths, resources and plug-ins. As a local static it is built at first
// use, whatever the order in which other globals are set up.
std::mutex& overrideLock()
{
    static std::mutex lock;
    return lock;
}

// Empty means no override. The reference may be used only while overrideLock() is held.
QString& overridePath()
{
    static QString path;
    return path;
}

// A relative path that stays where it starts: no "..", no absolute path, no empty parts
// other than a trailing slash.
bool isContainedRelativePath(const QString& path)
{
    if (path.isEmpty())
        return true;
    if (QDir::isAbsolutePath(path) || path.startsWith(QLatin1Char('/'))
        || path.contains(QLatin1Char('\\')) || path.contains(QChar(0)))
        return false;
    // Only a whole part equal to ".." is refused: "a/../b" fails, "a..b" passes.
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return std::none_of(parts.begin(), parts.end(),
                        [](const QString& part) { return part == QLatin1String(".."); });
}

// Both paths must be canonical already. The added slash keeps out siblings that share a prefix:
// "/r/Res2/a" is not inside "/r/Res". A missing file has an empty canonical path and so is never
// inside.
bool isInside(const QString& canonicalPath, const QString& canonicalFolder)
{
    return !canonicalPath.isEmpty() && !canonicalFolder.isEmpty()
        && canonicalPath.startsWith(canonicalFolder + QLatin1Char('/'));
}

} // namespace

// ---- resources folder

QString applicationResourcesPath()
{
    {
        // The path is copied out under the lock, which is released before the file system is
        // asked.
        std::lock_guard<std::mutex> guard(overrideLock());
        if (!overridePath().isEmpty())
            return overridePath();
    }
    // The executable's folder is known only once an application object exists; before that the
    // built-in path is answered.
    if (QCoreApplication::instance()) {
        const QString dir = QCoreApplication::applicationDirPath();
        // The first candidate that exists wins. For an executable in "/opt/bin" the first is
        // "/opt/share/frambly-nixel/Resources" once cleaned.
        for (const QString& candidate : {dir + QStringLiteral("/../share/frambly-nixel/Resources"),
                                         dir + QStringLiteral("/Resources")}) {
            if (QFileInfo(candidate).isDir())
                return QDir::cleanPath(candidate);
        }
    }
    return QDir::cleanPath(QStringLiteral(FRAMBLY_RESOURCES_DIR));
}

namespace {

QString& plugInsOverridePath()
{
    static QString path;
    return path;
}

} // namespace

// The test is for the installed Resources folder, not for PlugIns itself, so an installed
// application without plug-ins gets its own absent folder rather than the build tree's.
QString applicationPlugInsPath()
{
    {
        std::lock_guard<std::mutex> guard(overrideLock());
        if (!plugInsOverridePath().isEmpty())
            return plugInsOverridePath();
    }
    if (QCoreApplication::instance()) {
        const QString installedResources =
            QCoreApplication::applicationDirPath() + QStringLiteral("/../share/frambly-nixel/Resources");
        if (QFileInfo(installedResources).isDir())
            return QDir::cleanPath(installedResources + QStringLiteral("/../PlugIns"));
    }
    return QDir::cleanPath(QStringLiteral(FRAMBLY_PLUGINS_DIR));
}

void setApplicationPlugInsPath(const QString& path)
{
    std::lock_guard<std::mutex> guard(overrideLock());
    plugInsOverridePath() = path.isEmpty() ? QString() : QDir::cleanPath(path);
}

// Only puts the path together; the folder is not created here.
QString applicationSupportFolder()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return data.isEmpty() ? QString() : data + QStringLiteral("/Frambly/Frambly Nixel");
}

// Tables the main bundle has already read stay cached under their file paths, so switching back to
// an earlier folder answers the strings read then.
void setApplicationResourcesPath(const QString& path)
{
    std::lock_guard<std::mutex> guard(overrideLock());
    overridePath() = path.isEmpty() ? QString() : QDir::cleanPath(path);
}

// ---- Bundle

Bundle::Bundle(const QString& resourcePath)
    : _resourcePath(resourcePath.isEmpty() ? QString() : QDir::cleanPath(resourcePath))
{
}

// The empty path is what makes this bundle follow applicationResourcesPath().
Bundle& Bundle::mainBundle()
{
    static Bundle bundle{QString()};
    return bundle;
}

QString Bundle::resourcePath() const
{
    return _resourcePath.isEmpty() ? applicationResourcesPath() : _resourcePath;
}

// Empty unless the path is a file inside the folder. The canonical path serves the check only; the
// caller gets the plain joined path, links unresolved.
QString Bundle::resolve(const QString& relative) const
{
    const QString folder = resourcePath();
    const QString path = QDir::cleanPath(folder + QLatin1Char('/') + relative);
    const QFileInfo info(path);
    if (!info.isFile())
        return QString();
    // Links may point anywhere; what they resolve to must still be inside.
    if (!isInside(info.canonicalFilePath(), QFileInfo(folder).canonicalFilePath()))
        return QString();
    return path;
}

// The name must be a single path part, while the subdirectory may have several. "logo", "png",
// "images" tries "images/logo.png", then "English.lproj/images/logo.png", so an unlocalized file
// hides the localized one.
QString Bundle::pathForResource(const QString& name, const QString& type,
                                const QString& subdirectory) const
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String("..")
        || name.contains(QChar(0)) || type.contains(QLatin1Char('/')) || type.contains(QChar(0))
        || !isContainedRelativePath(subdirectory))
        return QString();
    QString file = name;
    if (!type.isEmpty())
        file += QLatin1Char('.') + type;
    const QString inSubdirectory =
        subdirectory.isEmpty() ? file : subdirectory + QLatin1Char('/') + file;
    QString path = resolve(inSubdirectory);
    if (path.isEmpty())
        path = resolve(kLocalizationFolder + QLatin1Char('/') + inSubdirectory);
    return path;
}

// The sorting holds within each of the two folders: files of the plain subdirectory come first,
// then the localized ones, and a name present in both is listed twice.
QStringList Bundle::pathsForResourcesOfType(const QString& type,
                                            const QString& subdirectory) const
{
    QStringList result;
    if (type.contains(QLatin1Char('/')) || !isContainedRelativePath(subdirectory))
        return result;
    const QString folder = resourcePath();
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    // The dot is part of the suffix, so type "png" does not match a file named "mypng".
    const QString suffix = type.isEmpty() ? QString() : QLatin1Char('.') + type;
    for (const QString& base : {subdirectory, kLocalizationFolder + QLatin1Char('/') + subdirectory}) {
        const QDir dir(QDir::cleanPath(folder + QLatin1Char('/') + base));
        const QFileInfoList entries =
            dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& entry : entries) {
            if (!suffix.isEmpty() && !entry.fileName().endsWith(suffix))
                continue;
            if (isInside(entry.canonicalFilePath(), canonicalFolder))
                result.append(QDir::cleanPath(entry.absoluteFilePath()));
        }
    }
    return result;
}

// Works in two steps, each with its own cache and lock: table name to file path, then file path to
// parsed table. The two locks are never held together.
QString Bundle::localizedStringForKey(const QString& key, const QString& value,
                                      const QString& table) const
{
    const QString name = table.isEmpty() ? QStringLiteral("Localizable") : table;
    // Where a table lies is looked up in the file system once per resource folder: names of
    // elements and menus are localised many times a second (a grid of panels labels each).
    static std::mutex pathsLock;  // guards paths
    static QHash<QString, QString> paths;
    // The null character keeps folder and name apart, so that different pairs cannot join into the
    // same key.
    const QString pathKey = resourcePath() + QChar(0) + name;
    QString path;
    {
        std::lock_guard<std::mutex> guard(pathsLock);
        path = paths.value(pathKey);
    }
    // The look-up runs outside the lock, so two threads may both do it; the later insert replaces
    // the earlier one. A table that is not found is not remembered and is looked for again at the
    // next call.
    if (path.isEmpty()) {
        path = pathForResource(name, QStringLiteral("strings"));
        if (!path.isEmpty()) {
            std::lock_guard<std::mutex> guard(pathsLock);
            paths.insert(pathKey, path);
        }
    }
    const QString fallback = value.isEmpty() ? key : value;
    if (path.isEmpty())
        return fallback;
    // Held while the file is read, so a table is loaded once per bundle and other threads wait for
    // it. A file that fails to load is kept as an empty table, and its keys answer the fallback
    // from then on.
    std::lock_guard<std::mutex> guard(_tablesLock);
    auto it = _tables.find(path);
    if (it == _tables.end())
        it = _tables.insert(path, StringTable::load(path));
    // The fallback is for absent keys only; a key mapped to an empty string answers that empty
    // string.
    return it->value(key, fallback);
}

// ---- free functions

QString LocalizedString(const QString& key)
{
    return Bundle::mainBundle().localizedStringForKey(key);
}

QString LocalizedStringFromTable(const QString& key, const QString& table)
{
    return Bundle::mainBundle().localizedStringForKey(key, QString(), table);
}

QString pathForResource(const QString& name, const QString& type, const QString& subfolder)
{
    return Bundle::mainBundle().pathForResource(name, type, subfolder);
}

QImage applicationImageNamed(const QString& name)
{
    const QString path = pathForResource(name, QStringLiteral("png"), QStringLiteral("images"));
    QImage image;
    // The empty path is tested first, so load is not tried without a file; a file that does not
    // decode as an image ends here too.
    if (path.isEmpty() || !image.load(path)) {
        logFailure(QStringLiteral("Application image \"%1\" could not be loaded").arg(name));
        return QImage();
    }
    return image;
}
