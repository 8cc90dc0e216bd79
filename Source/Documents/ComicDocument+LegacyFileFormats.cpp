// Importing the older ".frambly" archives: extraction into a folder of the document's own,
// the comic from the older XML, the pictures and the page thumbnails.
#include "Documents/ComicDocument.h"

#include "Documents/AppController.h"

#include "Documents/Legacy/LegacyComicReader.h"
#include "Documents/Tarchive.h"

#include "Model/Comic.h"
#include "Model/Element.h"
#include "Model/Image.h"
#include "Model/Sheet.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Turns an unpacked older archive into the document's current comic. The archive goes into a newly
// made folder, the comic data found there is parsed and replaces the comic, and then each picture
// is added as a resource. The name-to-identifier table filled by that step lets the images of the
// new comic be pointed at their resources, so the comic must be in place and the pictures added
// before the reconnection. The folder path and the table serve one import and are cleared at its
// end.
const QString kComicDataFile = u"ComicData.fyc"_s;
const QString kComicDataBackupFile = u"ComicData~.fyc"_s;
const QString kImagesFolder = u"Images"_s;
const QString kThumbnailsFolder = u"Thumbnails"_s;

// lstat looks at the entry itself, so a symbolic link unpacked from an archive counts as neither a
// file nor a folder here, wherever it points.
bool isRegularFileNoFollow(const QString& path)
{
    struct stat status;
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode);
}

bool isFolderNoFollow(const QString& path)
{
    struct stat status;
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

} // namespace

QString ComicDocument::tempFile()
{
    // Within one import, repeated calls give the same folder; readLegacyXMLArchiveFromURL clears
    // the path at its end so that the next import makes another.
    if (!_legacyTempFile.isEmpty())
        return _legacyTempFile;
    const QString parent = tempFolder();
    if (parent.isEmpty())
        return {};
    // A fresh folder every import: never one an earlier import or anyone else prepared.
    QByteArray pattern = QFile::encodeName(parent + u"/Legacy-XXXXXX"_s);
    // mkdtemp overwrites the six X characters in the buffer, so afterwards the pattern holds the
    // real folder name.
    if (!::mkdtemp(pattern.data())) {
        logFailure(u"cannot make a folder to unpack the older document in %1"_s.arg(parent));
        return {};
    }
    _legacyTempFile = QFile::decodeName(pattern);
    return _legacyTempFile;
}

bool ComicDocument::readLegacyXMLArchiveFromURL(const QUrl& url, QString* error)
{
    if (!url.isLocalFile()) {
        if (error)
            *error = u"Only files can be imported."_s;
        return false;
    }
    bool answer = false;
    const QString folder = tempFile();
    if (folder.isEmpty()) {
        if (error)
            *error = u"No temporary folder to unpack “%1” in."_s.arg(url.toLocalFile());
    } else if (!Tarchive::unarchivePath(url.toLocalFile(), folder)) {
        if (error)
            *error = u"“%1” could not be unpacked."_s.arg(url.toLocalFile());
    } else {
        answer = loadXMLFileWrapperRepresentation(folder);
        if (!answer && error)
            *error = u"“%1” holds no comic that can be read."_s.arg(url.toLocalFile());
    }
    if (!answer && !folder.isEmpty()) {
        // Nothing of a failed import is kept; a successful one keeps its pictures here until
        // the document goes.
        QDir(folder).removeRecursively();
    }
    // The path is forgotten on success too, though the folder stays. Clearing the table keeps a
    // picture name of this archive from matching an image of the next one.
    _legacyTempFile.clear();
    _legacyImageDict.clear();
    return answer;
}

bool ComicDocument::loadXMLFileWrapperRepresentation(const QString& folder)
{
    if (!isFolderNoFollow(folder))
        return false;
    QString dataPath = folder + u'/' + kComicDataFile;
    // The backup stands in only when the main file is absent or not a regular file; a main file
    // that fails to open or parse ends the import.
    if (!isRegularFileNoFollow(dataPath))
        dataPath = folder + u'/' + kComicDataBackupFile;
    if (!isRegularFileNoFollow(dataPath)) {
        logFailure(u"older document without its comic data: %1"_s.arg(folder));
        return false;
    }
    QFile file(dataPath);
    if (!file.open(QIODevice::ReadOnly)) {
        logFailure(u"cannot read %1: %2"_s.arg(dataPath, file.errorString()));
        return false;
    }
    const QByteArray data = file.readAll();

    const QString templatePath = AppController::blankComicTemplatePath();
    const QUrl templateURL = templatePath.isEmpty() ? QUrl() : QUrl::fromLocalFile(templatePath);
    LegacyComicReader reader;
    std::shared_ptr<Comic> comic = reader.comicWithThemeURL(templateURL, this, data);
    if (!comic)
        return false;
    // Every failure comes before this point and leaves the current comic in place. From here the
    // answer is true: a picture or thumbnail that cannot be read is logged and passed over.
    _replaceComic(comic);

    loadImagesFromWrapper(folder);
    reconnectImagesToResources();

    const QString thumbnails = folder + u'/' + kThumbnailsFolder;
    if (isFolderNoFollow(thumbnails)) {
        const std::vector<std::shared_ptr<Sheet>> sheets = comic->sheets();
        for (size_t n = 0; n < sheets.size(); ++n) {
            // Files count from 1 and sheets from 0, so sheets[2] takes Page_3.tif. A missing page
            // is skipped without shifting the later ones.
            const QString path = thumbnails + u"/Page_%1.tif"_s.arg(n + 1);
            if (!isRegularFileNoFollow(path))
                continue;
            QImageReader imageReader(path);
            const QImage thumbnail = imageReader.read();
            if (thumbnail.isNull()) {
                logFailure(u"The thumbnail %1 cannot be read: %2"_s.arg(path, imageReader.errorString()));
                continue;
            }
            sheets[n]->setThumbnail(thumbnail);
        }
    }
    return true;
}

bool ComicDocument::loadImagesFromWrapper(const QString& folder)
{
    const QString images = folder + u'/' + kImagesFolder;
    // A comic without pictures is valid, so a missing folder is no failure.
    if (!isFolderNoFollow(images))
        return true;
    const QStringList names = QDir(images).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        const QString path = images + u'/' + name;
        // The listing also returns links that lead to files, so each entry is tested again without
        // following it.
        if (!isRegularFileNoFollow(path))
            continue;
        const QString uuid = addImageResource(QUrl::fromLocalFile(path));
        if (uuid.isEmpty()) {
            logFailure(u"the picture %1 of the older document could not be added"_s.arg(name));
            continue;
        }
        // The key is the bare file name with its extension, which is what the older images carry
        // as their identifier until they are reconnected.
        _legacyImageDict.insert(name, uuid);
    }
    return true;
}

// Swaps each image's old file name for the resource identifier. An image whose picture was not
// added gets an empty identifier, with a log line only if it had a name.
void ComicDocument::reconnectImagesToResources()
{
    if (!_comic)
        return;
    for (const std::shared_ptr<Element>& element : _comic->elements()) {
        auto* image = dynamic_cast<Image*>(element.get());
        if (!image)
            continue;
        const QString oldName = image->imageID();
        const QString uuid = _legacyImageDict.value(oldName);
        if (uuid.isEmpty() && !oldName.isEmpty())
            logFailure(u"the picture %1 is missing from the older document"_s.arg(oldName));
        // The picture is measured by its file's header, not decoded.
        image->setImageID(uuid);
    }
}
