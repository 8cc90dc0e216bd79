// The pictures of one folder for the picture browser: every file whose suffix a Qt image
// plug-in reads, sorted by name as people sort (numbers by value), listed without opening any.
// A thumbnail is decoded only when a view asks for the item's picture (that is, paints it),
// on the model's own worker threads, the most recently asked first, so the items scrolled to
// come before those scrolled past; until it comes the view gets a placeholder. Dragging items
// out carries their files as file URLs. Main thread only, but for the workers.
#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QSize>
#include <QStringList>

#include <memory>

class QThreadPool;

class PictureFolderModel : public QAbstractListModel
{
    Q_OBJECT

public:
    static constexpr QSize kThumbnailSize = QSize(96, 96);

    explicit PictureFolderModel(QObject* parent = nullptr);
    ~PictureFolderModel() override;

    // The suffixes listed (lower case), from the image plug-ins present.
    static const QSet<QString>& pictureSuffixes();
    static bool isPictureFile(const QString& fileName);

    // Lists the folder (an empty path: none); thumbnails on their way for the old list are
    // dropped when they come.
    void setFolder(const QString& path);
    QString folder() const { return _folder; }
    QStringList files() const { return _files; }
    QString filePathAtRow(int row) const;

    // The row's thumbnail if decoded (null otherwise); asks for it when asked to.
    QImage thumbnailAtRow(int row, bool request = true) const;
    bool hasThumbnailAtRow(int row) const;
    // How many decodes were asked for (each file once per listing).
    int decodeRequestCount() const { return _requests; }
    // Waits for the decodes asked for so far (tests and benchmarks).
    void waitForDecodes();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

signals:
    void folderListed(int count);

private:
    struct Pending;
    void _request(int row) const;
    void _decoded(quint64 generation, const QString& path, const QImage& image);

    QString _folder;
    QStringList _files;
    QHash<QString, QImage> _thumbnails;   // by file name; null while on its way
    mutable QSet<QString> _asked;
    mutable int _requests = 0;
    quint64 _generation = 0;
    std::shared_ptr<Pending> _pending;
    std::unique_ptr<QThreadPool> _pool;
    QImage _placeholder;
};
