/*
 * Turns the property list of a photo library into collections of picture paths. _readLibraryList
 * drives it: _readAlbumList loads the dictionary, each named record becomes one collection, and
 * the record's keys are looked up in the master list, resolved through PictureLinks and tested by
 * _isReadablePicture. Two caches live for one reading, the folder listings and the outcome for
 * each key, so a picture shared by albums costs its file access once. Malformed input is logged
 * and left out, and what has been read so far stays.
 */
#include "Starters/ImageCollectionSource.h"

#include "Foundation/FileManager+DWAdditions.h"
#include "Platform/Coding/PropertyList.h"
#include "Platform/Core/Log.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QSet>

#include <dirent.h>

using namespace Qt::StringLiterals;

namespace {

// Which entries of the folders a library's pictures lie in are links, each folder listed once:
// a library keeps thousands of pictures in few folders, and a look at each picture alone costs
// a system call. Anything the listings cannot say is resolved the general way.
class PictureLinks
{
public:
    // Splits at the last slash: "/p/a.jpg" looks up "a.jpg" in the listing of "/p" and comes back
    // unchanged when that entry is known not to be a link. Relative paths, entries directly under
    // "/" (slash at 0), names not listed and possible links go to resolveAliasPath.
    QString resolve(const QString& path)
    {
        const qsizetype slash = path.lastIndexOf(u'/');
        if (slash > 0 && path.startsWith(u'/')) {
            const QHash<QString, bool>& entries = _listing(path.left(slash));
            const auto found = entries.constFind(path.mid(slash + 1));
            if (found != entries.constEnd() && !*found)
                return path;
        }
        return resolveAliasPath(path);
    }

private:
    // Entry name to whether it may be a link (a link, or of a kind the listing does not tell).
    const QHash<QString, bool>& _listing(const QString& folder)
    {
        // The reference handed out points into _folders, and a later insert may move it, so the
        // caller has to finish with it before asking for another folder.
        auto found = _folders.find(folder);
        if (found != _folders.end())
            return *found;
        QHash<QString, bool> entries;
        // A folder that cannot be opened is kept as an empty listing: it is not tried again, and
        // its pictures are resolved one by one.
        if (DIR* dir = ::opendir(QFile::encodeName(folder).constData())) {
            // Some file systems report DT_UNKNOWN for every entry; counting that as a possible
            // link keeps a real link from passing as a plain file.
            while (const dirent* entry = ::readdir(dir))
                entries.insert(QFile::decodeName(entry->d_name), entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN);
            ::closedir(dir);
        }
        return *_folders.insert(folder, std::move(entries));
    }

    QHash<QString, QHash<QString, bool>> _folders;
};

} // namespace

const QString PhotoLibraryFolderPreference = u"PhotoLibraryFolder"_s;
const QString ApertureLibrariesPreference = u"ApertureLibraries"_s;

std::optional<QVariantMap> ImageCollectionSource::_readAlbumList(const QString& path, const QString& libraryName)
{
    // isFile() is also false for a folder, so a directory of that name is reported like a missing
    // list.
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        logFailure(u"%1: no album list at %2"_s.arg(libraryName, path));
        return std::nullopt;
    }
    const QVariant list = PropertyList::propertyListWithContentsOfFile(path);
    if (list.typeId() != QMetaType::QVariantMap) {
        logFailure(u"%1: the album list %2 is not a dictionary"_s.arg(libraryName, path));
        return std::nullopt;
    }
    return list.toMap();
}

QString ImageCollectionSource::_stringValue(const QVariant& value)
{
    // Keys may be written as numbers in one place and as text in another: 12 and "12" both give
    // "12", so they meet in the master list's lookup. Booleans, reals and containers give an empty
    // string, which callers treat as no value.
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::LongLong:
    case QMetaType::Int:
        return QString::number(value.toLongLong());
    default:
        return QString();
    }
}

bool ImageCollectionSource::_isReadablePicture(const QString& path)
{
    // The formats Qt reads, lower case; looked up once per process.
    static const QSet<QString> readable = [] {
        QSet<QString> formats;
        for (const QByteArray& format : QImageReader::supportedImageFormats())
            formats.insert(QString::fromLatin1(format).toLower());
        // Both spellings go in whatever names the image plugins report, so "jpg" and "jpeg" files
        // are treated alike.
        formats.insert(u"jpg"_s);
        formats.insert(u"jpeg"_s);
        formats.insert(u"tif"_s);
        formats.insert(u"tiff"_s);
        return formats;
    }();
    const QString suffix = QFileInfo(path).suffix().toLower();
    // The extension alone decides here, without opening the file, which keeps large libraries
    // quick to read.
    if (!suffix.isEmpty() && readable.contains(suffix))
        return true;
    // No type codes here: a file without a known extension is asked what it holds.
    return QFileInfo(path).isFile() && QImageReader(path).canRead();
}

void ImageCollectionSource::_readLibraryList(const QString& libraryPath, const QString& listKey,
                                             const QString& nameKey, const QString& skipLine)
{
    // An unset library folder is the normal case and is not logged.
    if (libraryPath.isEmpty())
        return;
    const std::optional<QVariantMap> library = _readAlbumList(libraryPath + u"/AlbumData.xml"_s, u"Photo library"_s);
    if (!library)
        return;
    const QVariant masterValue = library->value(u"Master Image List"_s);
    const QVariant listValue = library->value(listKey);
    if (masterValue.isValid() && masterValue.typeId() != QMetaType::QVariantMap)
        logFailure(u"Photo library: \"Master Image List\" is not a dictionary"_s);
    // A missing list ends the reading quietly; one of the wrong kind is logged first.
    if (listValue.typeId() != QMetaType::QVariantList) {
        if (listValue.isValid())
            logFailure(u"Photo library: \"%1\" is not a list"_s.arg(listKey));
        return;
    }
    // Without a usable master list every lookup below fails, yet the named records still become
    // collections, with no pictures.
    const QVariantMap master = masterValue.typeId() == QMetaType::QVariantMap ? masterValue.toMap() : QVariantMap();
    // A picture in several albums is resolved and tested once.
    QHash<QString, QString> resolved;
    PictureLinks links;
    for (const QVariant& recordValue : listValue.toList()) {
        if (recordValue.typeId() != QMetaType::QVariantMap) {
            logFailure(u"Photo library: a record of \"%1\" is not a dictionary - skipping"_s.arg(listKey));
            continue;
        }
        const QVariantMap record = recordValue.toMap();
        const QString name = _stringValue(record.value(nameKey));
        if (name.isEmpty()) {
            logFailure(skipLine);
            continue;
        }
        auto collection = std::make_shared<ImageCollection>(name, 0);
        const QVariant keys = record.value(u"KeyList"_s);
        if (keys.typeId() == QMetaType::QVariantList) {
            for (const QVariant& keyValue : keys.toList()) {
                const QString key = _stringValue(keyValue);
                if (key.isEmpty())
                    continue;
                // Failures are remembered too, as an empty path, so a movie used in five albums is
                // tested once and left out five times.
                auto found = resolved.constFind(key);
                if (found == resolved.constEnd()) {
                    const QVariant picture = master.value(key);
                    const QString imagePath = picture.typeId() == QMetaType::QVariantMap
                                                  ? _stringValue(picture.toMap().value(u"ImagePath"_s))
                                                  : QString();
                    QString path;
                    if (!imagePath.isEmpty()) {
                        const QString target = links.resolve(imagePath);
                        // Movies and other files stay out.
                        if (_isReadablePicture(target))
                            path = target;
                    }
                    found = resolved.insert(key, path);
                }
                // Order and repeats of the key list are kept: keys 3, 1, 3 add picture 3 twice.
                if (!found->isEmpty())
                    collection->addImagePath(*found);
            }
        } else if (keys.isValid()) {
            logFailure(u"Photo library: the \"KeyList\" of \"%1\" is not a list"_s.arg(name));
        }
        // Added even when no picture was found, so an empty album still has its place in the
        // order.
        addCollection(std::move(collection));
    }
}
