// The web-site manager: the comics exported as web pages into the user's site folder, gathered on
// one index page. Its window lists the comics of the site (new ones with "inmaster" set first,
// newest first, then the ones the site already orders), lets the user reorder them by dragging,
// remove them (optionally with their files) and name the site; Apply writes the site's and the
// comics' "site.plist" files and a generated "index.html" with the "includes" it needs.
//
// The site folder's files are outside input: values of the wrong type skip their comic, paths
// are taken from where a file was read, and nothing is written or deleted outside the site
// folder. The page escapes every text and link. "includes" and "index.html" are made in a
// staging folder and swapped in, so a failed apply leaves the old site as it was.
//
// One instance per process. Main thread only.
#pragma once

#include "Platform/Runtime/Object.h"
#include "Starters/DeleteKeyTableView.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVariantMap>

#include <optional>
#include <vector>

class SiteManager;

// The list's rows: "comic", "description" and the remove button.
class SiteComicsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { NameColumn, DescriptionColumn, RemoveColumn, ColumnCount };

    explicit SiteComicsModel(SiteManager* manager);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    void reload();

private:
    SiteManager* _manager;
};

class SiteManager : public Object, public DeleteKeyTableViewDelegate
{
    Q_OBJECT
    Q_PROPERTY(QString siteName READ siteName WRITE setSiteName)

public:
    // The list's drag type.
    static const QString kComicIndexDragType;  // "ComicIndex2"
    // The site folder unless the "SiteFolder" default names another one.
    static const QString kFramblySitePath;     // "~/Sites/frambly-nixel"
    static const QString kSiteFolderDefaultsKey;  // "SiteFolder"

    static SiteManager& sharedSiteManager();
    // Makes the application's web-site command show the shared manager.
    static void install();

    SiteManager();
    ~SiteManager() override;

    // Rediscovers the comics and shows the window, modal.
    void show(QObject* sender = nullptr);
    // The window's buttons.
    void apply();
    void cancel();

    // The site folder, "~" expanded, without a trailing slash.
    static QString siteFolder();
    // The user's full name: the account's name field, else the login name.
    static QString userFullName();

    // Reads the site: its name and properties, and the listed comics.
    void discoverComics();
    // Writes "includes" and "index.html" (through a staging folder); false (logged) on failure,
    // the old site then untouched.
    bool generateSiteHTML();
    // The index page's text for the current list.
    QString siteHTML() const;

    QString siteName() const { return _siteName; }
    void setSiteName(const QString& name);
    QVariantMap siteProperties() const { return _siteProperties; }
    const std::vector<QVariantMap>& exportedComics() const { return _exportedComics; }

    // ---- The list ----

    // A drop between rows: the comic at from moves to row (counted before the move); false for
    // a row out of range.
    bool moveComic(int from, int row);
    // The remove button or the delete keys on the row: the three-answer question, then the
    // reference (and with it "inmaster") or the comic's folder goes.
    void _handleDeletionAtIndex(int row);
    void tableViewDidReceiveDeleteKey(DeleteKeyTableView* tableView) override;
    void _displayCreationError();

    // ---- Parts, for the tests ----

    QDialog* window() const { return _window; }
    DeleteKeyTableView* tableView() const { return _tableView; }
    SiteComicsModel* model() const { return _model; }
    QLabel* imageView() const { return _imageView; }
    // Shows the selected row's thumbnail.
    void _tableViewSelectionDidChange();

    // The comparison of two comics by "modTime" (earlier first).
    static bool sortByModTime(const QVariantMap& a, const QVariantMap& b);
    // The comic folder of a "site.plist" path when it is a real direct child of the site folder
    // (no link, not the folder itself); empty otherwise.
    static QString comicFolderInSite(const QString& plistPath);

private:
    void _makeWindow();
    // The comic's dictionary read from path, its types checked; nothing (logged) otherwise.
    static std::optional<QVariantMap> _readComic(const QString& path);
    // Writes the comic back to where it was read, atomically; only inside the site folder.
    static bool _writeComic(const QVariantMap& comic);
    void _endWindow();
    // The alert titled with the manager's name: the message and button texts of the keys.
    int _runAlert(const QString& messageKey, const QStringList& buttonKeys);

    std::vector<QVariantMap> _exportedComics;
    QVariantMap _siteProperties;
    QString _sitePropertiesPath;
    QString _siteName;
    QPointer<QDialog> _window;
    QPointer<DeleteKeyTableView> _tableView;
    QPointer<QLabel> _imageView;
    QPointer<QLineEdit> _nameField;
    SiteComicsModel* _model = nullptr;
};
