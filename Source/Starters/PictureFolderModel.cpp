/*
 * Lists one folder's pictures for an item view and fills in their thumbnails as the view asks for
 * them. A request for a row's decoration goes through thumbnailAtRow to _request, which adds the
 * file to a list shared with the workers and starts one pool task. The task decodes one file and
 * posts the image back to the model's thread, where _decoded stores it and emits dataChanged, so
 * the view asks again. setFolder begins a new generation, by which late results of an earlier
 * listing are told apart.
 */
#include "Starters/PictureFolderModel.h"

#include "Kit/DWImageBrowserViews.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QThreadPool>
#include <QUrl>

#include <algorithm>
#include <mutex>
#include <vector>

using namespace Qt::StringLiterals;

// The decodes asked for and not yet started, newest last: a worker takes the newest.
struct PictureFolderModel::Pending
{
    std::mutex mutex;   // guards requests
    std::vector<std::pair<quint64, QString>> requests;   // (listing, file path)
};

namespace {

// Names as people sort them: runs of digits by their value ("photo2" before "photo10"), the rest
// without regard to case; Qt's collator does this only where ICU is present.
bool naturalLess(const QString& a, const QString& b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype endA = i, endB = j;
            while (endA < a.size() && a[endA].isDigit())
                ++endA;
            while (endB < b.size() && b[endB].isDigit())
                ++endB;
            // Leading zeros aside, the longer run is the larger number.
            QStringView runA = QStringView(a).mid(i, endA - i), runB = QStringView(b).mid(j, endB - j);
            // One digit is kept, so "000" compares as "0" and not as an empty run.
            while (runA.size() > 1 && runA.front() == u'0')
                runA = runA.mid(1);
            while (runB.size() > 1 && runB.front() == u'0')
                runB = runB.mid(1);
            // No run is converted to a number, so a very long one cannot overflow. "0012" against
            // "7" is by now "12" against "7": two digits against one, so it sorts later.
            if (runA.size() != runB.size())
                return runA.size() < runB.size();
            if (const int order = runA.compare(runB); order != 0)
                return order < 0;
            i = endA;
            j = endB;
            continue;
        }
        const QChar ca = a[i].toCaseFolded(), cb = b[j].toCaseFolded();
        if (ca != cb)
            return ca < cb;
        ++i;
        ++j;
    }
    if ((a.size() - i) != (b.size() - j))
        return (a.size() - i) < (b.size() - j);
    // Names that differ only in case or leading zeros get here, such as "a01" and "a1". The plain
    // comparison still orders them, so the listing does not depend on the order the folder gave.
    return a < b;
}

}

PictureFolderModel::PictureFolderModel(QObject* parent)
    : QAbstractListModel(parent), _pending(std::make_shared<Pending>()), _pool(std::make_unique<QThreadPool>())
{
    // Half the cores, held between one and four: 1 core gives 0, raised to 1, and 16 cores give 8,
    // cut to 4.
    _pool->setMaxThreadCount(std::clamp(QThread::idealThreadCount() / 2, 1, 4));
    _placeholder = QImage(kThumbnailSize, QImage::Format_ARGB32_Premultiplied);
    _placeholder.fill(Qt::transparent);
    QPainter painter(&_placeholder);
    painter.setRenderHint(QPainter::Antialiasing);
    DWWorkingImageBrowserItemView::drawPlaceholder(painter, QRectF(QPointF(), QSizeF(kThumbnailSize)).adjusted(8, 8, -8, -8));
}

PictureFolderModel::~PictureFolderModel()
{
    {
        // Tasks not yet run then find the list empty and return, so the wait below lasts only as
        // long as the decodes under way.
        std::lock_guard lock(_pending->mutex);
        _pending->requests.clear();
    }
    _pool->waitForDone();
}

const QSet<QString>& PictureFolderModel::pictureSuffixes()
{
    static const QSet<QString> suffixes = [] {
        QSet<QString> found;
        for (const QByteArray& format : QImageReader::supportedImageFormats())
            found.insert(QString::fromLatin1(format).toLower());
        // Formats whose files use other suffixes too.
        if (found.contains(u"jpeg"_s))
            found.insert(u"jpg"_s);
        if (found.contains(u"tiff"_s))
            found.insert(u"tif"_s);
        // Not pictures people keep in a photo folder.
        for (const QString& skipped : {u"svg"_s, u"svgz"_s, u"xbm"_s, u"xpm"_s, u"ico"_s, u"cur"_s, u"icns"_s, u"pdf"_s})
            found.remove(skipped);
        return found;
    }();
    return suffixes;
}

bool PictureFolderModel::isPictureFile(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // A dot in first place does not count, so ".png" is a hidden file without a suffix, while
    // "a.PNG" is a picture.
    return dot > 0 && pictureSuffixes().contains(fileName.mid(dot + 1).toLower());
}

void PictureFolderModel::setFolder(const QString& path)
{
    beginResetModel();
    // A decode already running is not recalled; its result carries the old number and _decoded
    // drops it.
    ++_generation;
    {
        std::lock_guard lock(_pending->mutex);
        _pending->requests.clear();
    }
    _folder = path;
    _files.clear();
    _thumbnails.clear();
    _asked.clear();
    if (!path.isEmpty()) {
        const QDir dir(path);
        for (const QString& name : dir.entryList(QDir::Files | QDir::Readable, QDir::NoSort))
            if (isPictureFile(name))
                _files.append(name);
        std::sort(_files.begin(), _files.end(), [](const QString& a, const QString& b) { return naturalLess(a, b); });
    }
    endResetModel();
    emit folderListed(int(_files.size()));
}

QString PictureFolderModel::filePathAtRow(int row) const
{
    if (row < 0 || row >= _files.size())
        return QString();
    return QDir(_folder).filePath(_files[row]);
}

bool PictureFolderModel::hasThumbnailAtRow(int row) const
{
    return row >= 0 && row < _files.size() && !_thumbnails.value(_files[row]).isNull();
}

QImage PictureFolderModel::thumbnailAtRow(int row, bool request) const
{
    if (row < 0 || row >= _files.size())
        return QImage();
    const QImage found = _thumbnails.value(_files[row]);
    if (found.isNull() && request)
        _request(row);
    return found;
}

void PictureFolderModel::_request(int row) const
{
    const QString name = _files[row];
    if (_asked.contains(name))
        return;
    // Marked before the decode starts, so repaints while it is on its way queue nothing more. The
    // name stays marked until setFolder clears the set.
    _asked.insert(name);
    ++_requests;
    {
        std::lock_guard lock(_pending->mutex);
        _pending->requests.emplace_back(_generation, QDir(_folder).filePath(name));
    }
    const std::shared_ptr<Pending> pending = _pending;
    const QPointer<PictureFolderModel> self(const_cast<PictureFolderModel*>(this));
    // A task is not tied to the request that started it: with A, B and C waiting, the first free
    // worker takes C. After setFolder has emptied the list, a leftover task may serve a new
    // request, and a later task then finds nothing to do.
    _pool->start([pending, self] {
        std::pair<quint64, QString> job;
        {
            std::lock_guard lock(pending->mutex);
            if (pending->requests.empty())
                return;
            job = std::move(pending->requests.back());
            pending->requests.pop_back();
        }
        QImageReader reader(job.second);
        reader.setAutoTransform(true);
        const QSize size = reader.size();
        // Asking the reader for the small size lets a plug-in such as JPEG's skip much of the
        // work. A 4000 by 3000 picture becomes 96 by 72, which still fits the square limit after
        // the rotation that setAutoTransform may apply.
        if (size.isValid() && (size.width() > kThumbnailSize.width() || size.height() > kThumbnailSize.height()))
            reader.setScaledSize(size.scaled(kThumbnailSize, Qt::KeepAspectRatio));
        QImage image = reader.read();
        // Catches pictures whose size could not be read beforehand; they are decoded whole and
        // shrunk here.
        if (!image.isNull() && (image.width() > kThumbnailSize.width() || image.height() > kThumbnailSize.height()))
            image = image.scaled(kThumbnailSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // The queued call moves the result to the model's thread, so _files and _thumbnails need
        // no lock.
        QMetaObject::invokeMethod(
            self.data(),
            [self, generation = job.first, path = job.second, image = std::move(image)] {
                if (self)
                    self->_decoded(generation, path, image);
            },
            Qt::QueuedConnection);
    });
}

void PictureFolderModel::_decoded(quint64 generation, const QString& path, const QImage& image)
{
    if (generation != _generation)
        return;
    const QString name = QFileInfo(path).fileName();
    const qsizetype row = _files.indexOf(name);
    if (row < 0)
        return;
    // A file that does not decode keeps the placeholder, and is not asked for again.
    if (image.isNull())
        return;
    _thumbnails.insert(name, image);
    const QModelIndex changed = index(int(row), 0);
    emit dataChanged(changed, changed, {Qt::DecorationRole});
}

// Only the workers are waited for. Their results are still queued calls, so the thumbnails appear
// once the model's thread has run its event loop.
void PictureFolderModel::waitForDecodes()
{
    _pool->waitForDone();
}

int PictureFolderModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(_files.size());
}

QVariant PictureFolderModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= _files.size())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return _files[index.row()];
    case Qt::DecorationRole: {
        const QImage thumbnail = thumbnailAtRow(index.row());
        return thumbnail.isNull() ? _placeholder : thumbnail;
    }
    default:
        return QVariant();
    }
}

Qt::ItemFlags PictureFolderModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QStringList PictureFolderModel::mimeTypes() const
{
    return {u"text/uri-list"_s};
}

QMimeData* PictureFolderModel::mimeData(const QModelIndexList& indexes) const
{
    QList<int> rows;
    for (const QModelIndex& index : indexes)
        if (index.isValid() && !rows.contains(index.row()))
            rows.append(index.row());
    // Indexes may come in any order and once per column: rows 5, 2, 5 become 2 and 5, so the files
    // leave in listing order.
    std::sort(rows.begin(), rows.end());
    QList<QUrl> urls;
    for (int row : rows)
        urls.append(QUrl::fromLocalFile(filePathAtRow(row)));
    if (urls.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}
