/*
 * Lists the comics exported into the site folder, lets the user order, remove and name them, and
 * writes the web page that shows them. show reads the folder through discoverComics into
 * _exportedComics, which SiteComicsModel reads directly for the table; whoever changes that vector
 * resets the model afterwards. Order and name stay in memory until apply writes the property lists
 * and then the page, while a removal acts on the disk at once. Before a comic's folder is deleted
 * or its property list written, comicFolderInSite has to confirm that it lies directly in the site
 * folder.
 */
#include "Starters/SiteManager.h"

#include "Canvas/Overview.h"
#include "Documents/Alerts.h"
#include "Documents/AppController.h"
#include "Documents/ComicDocument.h"
#include "Documents/ComicWindow.h"
#include "Platform/Coding/PropertyList.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/Log.h"
#include "Platform/Runtime/UserDefaults.h"

#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMimeData>
#include <QPushButton>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>
#include <QVBoxLayout>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>

using namespace Qt::StringLiterals;

const QString SiteManager::kComicIndexDragType = u"ComicIndex2"_s;
const QString SiteManager::kFramblySitePath = u"~/Sites/frambly-nixel"_s;
const QString SiteManager::kSiteFolderDefaultsKey = u"SiteFolder"_s;

namespace {

const QString kSitePlist = u"site.plist"_s;

QString localized(const QString& key)
{
    return LocalizedString(key);
}

// Text for the page: markup characters escaped (attributes are quoted either way), and the
// control characters XML does not allow left out.
QString escapeHTML(const QString& text)
{
    QString kept = text;
    kept.removeIf([](QChar c) { return c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r'; });
    // The apostrophe is replaced last: toHtmlEscaped leaves it alone, and done first, the
    // ampersand of its own entity would be escaped again. siteHTML puts values into single-quoted
    // attributes, so a bare one would end the attribute.
    return kept.toHtmlEscaped().replace(u'\'', u"&#39;"_s);
}

// "comic/file", each segment percent-encoded, ready for an attribute.
QString link(const QString& comic, const QString& file)
{
    // A slash inside a name becomes %2F, so a name stays one segment. The encoding yields ASCII
    // only, which is why fromLatin1 loses nothing.
    return escapeHTML(QString::fromLatin1(QUrl::toPercentEncoding(comic)) + u'/'
                      + QString::fromLatin1(QUrl::toPercentEncoding(file)));
}

bool isStringList(const QVariant& value)
{
    if (value.typeId() != QMetaType::QVariantList)
        return false;
    const QVariantList list = value.toList();
    return std::all_of(list.begin(), list.end(), [](const QVariant& v) { return v.typeId() == QMetaType::QString; });
}

// Links are resolved so that paths can be compared as strings. Empty when the folder does not
// exist, and comicFolderInSite then refuses every path.
QString canonicalSiteFolder()
{
    return QFileInfo(SiteManager::siteFolder()).canonicalFilePath();
}

} // namespace

// ============================================================================================
// The list's model
// ============================================================================================

SiteComicsModel::SiteComicsModel(SiteManager* manager) : QAbstractTableModel(manager), _manager(manager)
{
}

int SiteComicsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(_manager->exportedComics().size());
}

int SiteComicsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SiteComicsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || size_t(index.row()) >= _manager->exportedComics().size())
        return QVariant();
    const QVariantMap& comic = _manager->exportedComics()[size_t(index.row())];
    switch (index.column()) {
    case NameColumn:
        return role == Qt::DisplayRole ? comic.value(u"comic"_s) : QVariant();
    case DescriptionColumn:
        return role == Qt::DisplayRole ? comic.value(u"description"_s) : QVariant();
    case RemoveColumn:
        if (role == Qt::DecorationRole) {
            static const QImage icon = applicationImageNamed(u"stylebrowser-delete"_s);
            return icon;
        }
        if (role == Qt::ToolTipRole)
            return localized(u"SiteRemoveComic"_s);
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant SiteComicsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case NameColumn:
        return localized(u"SiteComicName"_s);
    case DescriptionColumn:
        return localized(u"SiteComicDescription"_s);
    default:
        return QString();
    }
}

// Rows can be dragged but not dropped on; only the root takes drops, which leaves the gaps between
// rows as targets. Without ItemIsEditable the texts are read-only.
Qt::ItemFlags SiteComicsModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QStringList SiteComicsModel::mimeTypes() const
{
    return {SiteManager::kComicIndexDragType};
}

QMimeData* SiteComicsModel::mimeData(const QModelIndexList& indexes) const
{
    if (indexes.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    data->setData(SiteManager::kComicIndexDragType, QByteArray::number(indexes.first().row()));
    return data;
}

bool SiteComicsModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                                      const QModelIndex& parent) const
{
    // Between rows only: a drop onto a row comes with a valid parent and no row.
    return data && data->hasFormat(SiteManager::kComicIndexDragType) && action == Qt::MoveAction && row >= 0
        && !parent.isValid();
}

// The drop's row is a gap counted before the dragged comic is taken out, which is how moveComic
// reads it. Data that does not parse as a number leaves ok false and moves nothing.
bool SiteComicsModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                   const QModelIndex& parent)
{
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    bool ok = false;
    const int from = data->data(SiteManager::kComicIndexDragType).toInt(&ok);
    // The move is done here; the model removes no rows, so the view's clean-up after a move
    // changes nothing.
    return ok && _manager->moveComic(from, row);
}

void SiteComicsModel::reload()
{
    beginResetModel();
    endResetModel();
}

// ============================================================================================
// The manager
// ============================================================================================

SiteManager& SiteManager::sharedSiteManager()
{
    // Allocated once and not deleted, so its window isn't torn down during static destruction,
    // when the application object may be gone.
    static SiteManager* shared = new SiteManager;
    return *shared;
}

// May be called again: the action is just set anew, while the static flag lets the menu row be
// added once. The row goes through AppController rather than straight to show.
void SiteManager::install()
{
    AppController::setSiteManagerAction([] { sharedSiteManager().show(); });
    static const bool menuAdded = [] {
        ComicWindow::addMenuRow({u"File"_s, LocalizedString(u"SiteManagerMenu"_s), {}, u"showSiteManager:"_s},
                                [](ComicWindow&) { AppController::sharedAppController().showSiteManager(); });
        return true;
    }();
    Q_UNUSED(menuAdded);
}

SiteManager::SiteManager()
{
    _model = new SiteComicsModel(this);
}

SiteManager::~SiteManager()
{
    delete _window;
}

// An empty setting means the default. A leading tilde is expanded by hand, as Qt does not do it:
// "~/Sites" becomes the home path plus "/Sites", while "~name/x" is left as it is. cleanPath drops
// a trailing slash, so callers can append one and a file name.
QString SiteManager::siteFolder()
{
    QString folder = UserDefaults::standardUserDefaults().stringForKey(kSiteFolderDefaultsKey);
    if (folder.isEmpty())
        folder = kFramblySitePath;
    if (folder == u"~"_s || folder.startsWith(u"~/"_s))
        folder = QDir::homePath() + folder.mid(1);
    return QDir::cleanPath(folder);
}

QString SiteManager::userFullName()
{
    if (const passwd* account = ::getpwuid(::getuid())) {
        // The name field may carry more after a comma (office, telephone).
        const QString gecos = QString::fromLocal8Bit(account->pw_gecos ? account->pw_gecos : "").section(u',', 0, 0).trimmed();
        if (!gecos.isEmpty())
            return gecos;
        if (account->pw_name && *account->pw_name)
            return QString::fromLocal8Bit(account->pw_name);
    }
    return qEnvironmentVariable("USER");
}

void SiteManager::setSiteName(const QString& name)
{
    PropertyChange change(this, u"siteName"_s);
    _siteName = name;
    // The field's textEdited signal leads here with the text just typed; writing it back would
    // move the cursor to the end, so it is set only when it differs. setText does not emit
    // textEdited, so there is no loop.
    if (_nameField && _nameField->text() != name)
        _nameField->setText(name);
}

bool SiteManager::sortByModTime(const QVariantMap& a, const QVariantMap& b)
{
    return a.value(u"modTime"_s).toDateTime() < b.value(u"modTime"_s).toDateTime();
}

// Returns the canonical folder of a comic's property list, or an empty string unless it is a real
// folder directly inside the site. For a site /s, "/s/A/site.plist" gives "/s/A"; "/s/site.plist"
// names the site itself, "/s/A/B/site.plist" lies too deep, and a folder that is a link is refused
// before it is followed. Deleting and writing depend on this check.
QString SiteManager::comicFolderInSite(const QString& plistPath)
{
    const QFileInfo plist(plistPath);
    const QFileInfo folder(plist.absolutePath());
    const QString site = canonicalSiteFolder();
    if (site.isEmpty() || folder.isSymLink() || !folder.isDir())
        return QString();
    const QString canonical = folder.canonicalFilePath();
    // A direct child of the site folder, never the folder itself.
    if (canonical.isEmpty() || canonical == site || QFileInfo(canonical).absolutePath() != site)
        return QString();
    return canonical;
}

// Reads one comic and checks the types of the entries the page and the list use, so later code can
// call toString and toStringList without looking. Optional entries may be missing but not of
// another type; only "comic" must be there and not empty.
std::optional<QVariantMap> SiteManager::_readComic(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    std::optional<QVariantMap> comic = PropertyList::dictionaryWithContentsOfFile(path);
    if (!comic)
        return std::nullopt;
    const auto wrong = [&](const QString& key) {
        logFailure(u"site manager: \"%1\" of %2 is of the wrong type; the comic is left out"_s.arg(key, path));
        return std::nullopt;
    };
    for (const QString& key : {u"comic"_s, u"description"_s, u"thumbnail"_s, u"thumbnailPath"_s}) {
        if (comic->contains(key) && comic->value(key).typeId() != QMetaType::QString)
            return wrong(key);
    }
    if (comic->value(u"comic"_s).toString().isEmpty())
        return wrong(u"comic"_s);
    if (comic->contains(u"pages"_s) && !isStringList(comic->value(u"pages"_s)))
        return wrong(u"pages"_s);
    if (comic->contains(u"inmaster"_s) && comic->value(u"inmaster"_s).typeId() != QMetaType::Bool)
        return wrong(u"inmaster"_s);
    // Where the file was read, not what it says.
    comic->insert(u"path"_s, path);
    // Like the path, this overwrites whatever the file held: _writeComic saves the whole map, and
    // a copied or moved folder would bring stale values.
    comic->insert(u"modTime"_s, QFileInfo(path).lastModified().toUTC());
    return comic;
}

bool SiteManager::_writeComic(const QVariantMap& comic)
{
    const QString path = comic.value(u"path"_s).toString();
    if (comicFolderInSite(path).isEmpty() || QFileInfo(path).fileName() != kSitePlist) {
        logFailure(u"site manager: %1 is not a comic of the site; not written"_s.arg(path));
        return false;
    }
    return PropertyList::writePropertyList(comic, path, PropertyListFormat::XML, true);
}

// Rebuilds the list from the disk and drops unsaved changes to it. New comics come first, newest
// on top, then those of "orderedComics" in their saved order: with A and B saved and an unlisted
// folder C marked "inmaster", the list is C, A, B. Once apply has run, C is in the saved order as
// well.
void SiteManager::discoverComics()
{
    _exportedComics.clear();
    const QString folder = siteFolder();
    _sitePropertiesPath = folder + u'/' + kSitePlist;
    _siteProperties = QFileInfo(_sitePropertiesPath).isFile()
        ? PropertyList::dictionaryWithContentsOfFile(_sitePropertiesPath).value_or(QVariantMap())
        : QVariantMap();

    const QVariant name = _siteProperties.value(u"name"_s);
    if (name.typeId() == QMetaType::QString) {
        setSiteName(name.toString());
    } else {
        setSiteName(localized(u"MyFramblyComics"_s).arg(userFullName()));
        _siteProperties.insert(u"name"_s, _siteName);
    }

    QStringList ordered;
    if (const QVariant list = _siteProperties.value(u"orderedComics"_s); list.isValid()) {
        if (isStringList(list))
            ordered = list.toStringList();
        else
            logFailure(u"site manager: \"orderedComics\" of %1 is of the wrong type"_s.arg(_sitePropertiesPath));
    }
    // The ordered comics by the folder they are in.
    QSet<QString> orderedFolders;
    // Canonical folders are collected, not the saved strings, so two spellings of one path count
    // as the same comic.
    for (const QString& path : std::as_const(ordered)) {
        if (const QString comicFolder = comicFolderInSite(path); !comicFolder.isEmpty())
            orderedFolders.insert(comicFolder);
    }

    std::vector<QVariantMap> fresh;
    // Sorted by name, an order the stable sort below keeps for comics of equal time. Links are
    // left out here just as comicFolderInSite refuses them.
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString candidate = entry.absoluteFilePath() + u'/' + kSitePlist;
        if (orderedFolders.contains(entry.canonicalFilePath()))
            continue;
        std::optional<QVariantMap> comic = _readComic(candidate);
        if (comic && comic->value(u"inmaster"_s).toBool())
            fresh.push_back(std::move(*comic));
    }
    // Newest first.
    std::stable_sort(fresh.begin(), fresh.end(), [](const QVariantMap& a, const QVariantMap& b) { return sortByModTime(b, a); });
    _exportedComics = std::move(fresh);

    QSet<QString> listed;
    for (const QString& path : std::as_const(ordered)) {
        const QString comicFolder = comicFolderInSite(path);
        if (comicFolder.isEmpty()) {
            logFailure(u"site manager: %1 is not in the site folder; left out"_s.arg(path));
            continue;
        }
        // A path saved twice is shown once, at its first readable place, as the folder is marked
        // only after a successful read.
        if (listed.contains(comicFolder))
            continue;
        if (std::optional<QVariantMap> comic = _readComic(comicFolder + u'/' + kSitePlist)) {
            listed.insert(comicFolder);
            _exportedComics.push_back(std::move(*comic));
        }
    }
    _model->reload();
}

// row is a gap from 0 to count, not an index, so count moves a comic to the end. In A B C D,
// moving 3 to gap 1 gives A D B C D and then removes index 4; moving 0 to gap 2 gives A B A C D
// and removes index 0, leaving B A C D. The gap on either side of the comic leaves the order as it
// was.
bool SiteManager::moveComic(int from, int row)
{
    const int count = int(_exportedComics.size());
    if (from < 0 || from >= count || row < 0 || row > count)
        return false;
    // Inserted at row, then taken out where it was (one further on when it went in before).
    QVariantMap comic = _exportedComics[size_t(from)];
    _exportedComics.insert(_exportedComics.begin() + row, comic);
    _exportedComics.erase(_exportedComics.begin() + (row < from ? from + 1 : from));
    _model->reload();
    return true;
}

void SiteManager::tableViewDidReceiveDeleteKey(DeleteKeyTableView* tableView)
{
    const QModelIndex current = tableView ? tableView->currentIndex() : QModelIndex();
    if (current.isValid())
        _handleDeletionAtIndex(current.row());
}

int SiteManager::_runAlert(const QString& messageKey, const QStringList& buttonKeys)
{
    AlertRequest request;
    request.identifier = messageKey;
    request.messageText = localized(u"SiteManager"_s);
    request.informativeText = localized(messageKey);
    for (const QString& key : buttonKeys)
        request.buttons.append(localized(key));
    request.window = _window;
    return Alerts::run(request);
}

void SiteManager::_handleDeletionAtIndex(int row)
{
    if (row < 0 || size_t(row) >= _exportedComics.size())
        return;
    const int answer =
        _runAlert(u"RemoveFilesToo"_s, {u"NoJustRemoveReferences"_s, u"YesAlsoDelete"_s, u"Cancel"_s});
    // 0 drops just the reference, 1 deletes the files too; any other answer, Cancel included,
    // leaves everything as it is.
    if (answer != 0 && answer != 1)
        return;
    QVariantMap& comic = _exportedComics[size_t(row)];
    const QString path = comic.value(u"path"_s).toString();
    if (answer == 1) {
        // Worked out anew from the path, so what is deleted is a direct child of the site folder
        // and not whatever the entry says. The removal bypasses any trash and cannot be undone.
        const QString folder = comicFolderInSite(path);
        if (folder.isEmpty())
            logFailure(u"removeItemAtPath:%1 error: %2"_s.arg(QFileInfo(path).absolutePath(), u"not a comic folder of the site"_s));
        else if (!QDir(folder).removeRecursively())
            logFailure(u"removeItemAtPath:%1 error: %2"_s.arg(folder, u"could not be removed"_s));
    } else {
        // discoverComics takes an unlisted folder only when "inmaster" is true, so clearing the
        // flag keeps the files while the comic stops counting as new.
        comic.insert(u"inmaster"_s, false);
        _writeComic(comic);
    }
    _exportedComics.erase(_exportedComics.begin() + row);
    _model->reload();
    // A model reset clears the selection without a selectionChanged signal, so the thumbnail is
    // refreshed by hand.
    _tableViewSelectionDidChange();
}

void SiteManager::_displayCreationError()
{
    _runAlert(u"ProblemCreatingNewSite"_s, {u"OK"_s});
}

// Saves in order of dependency: site folder, site properties, each comic's own list, and the page
// only when all of that succeeded. The window closes after success and failure alike; only an
// empty list keeps it open.
void SiteManager::apply()
{
    if (_exportedComics.empty()) {
        // Nothing to put on a page: nothing is written and the window stays.
        _runAlert(u"NothingToExport"_s, {u"OK"_s});
        return;
    }
    if (_nameField)
        setSiteName(_nameField->text());
    _siteProperties.insert(u"name"_s, _siteName);
    QStringList ordered;
    for (const QVariantMap& comic : _exportedComics)
        ordered.append(comic.value(u"path"_s).toString());
    _siteProperties.insert(u"orderedComics"_s, ordered);
    bool written = QDir().mkpath(siteFolder())
        && PropertyList::writePropertyList(_siteProperties, _sitePropertiesPath, PropertyListFormat::XML, true);
    // _writeComic stands left of && so that it runs for every comic even after one has failed.
    for (const QVariantMap& comic : _exportedComics)
        written = _writeComic(comic) && written;

    if (written && generateSiteHTML()) {
        if (_runAlert(u"AllDoneWantToView"_s, {u"No"_s, u"Yes"_s}) == 1)
            QDesktopServices::openUrl(QUrl::fromLocalFile(siteFolder() + u"/index.html"_s));
    } else {
        _displayCreationError();
    }
    _endWindow();
}

// Just hides the window. A changed name or order is forgotten at the next show, which reads
// everything from the disk again; what a removal did to the disk stays done.
void SiteManager::cancel()
{
    _endWindow();
}

void SiteManager::_endWindow()
{
    if (_window)
        _window->hide();
}

// Builds the page as text from the list in memory and touches no file. Whatever comes from a
// comic, the site's properties or the translations passes through escapeHTML or link first; the
// markup that goes in unescaped is fixed text.
QString SiteManager::siteHTML() const
{
    QString html;
    html.reserve(2048 + int(_exportedComics.size()) * 512);
    const QString site = escapeHTML(_siteName);
    const QString description = escapeHTML(_siteProperties.value(u"description"_s).toString());
    html += u"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
            u"\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
            u"<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"en\" lang=\"en\">\n"
            u"<head>\n"
            u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\" />\n"_s;
    html += u"<title>%1</title>\n"_s.arg(site);
    html += u"<link rel=\"stylesheet\" href=\"includes/css/style.css\" type=\"text/css\" media=\"screen\" />\n"
            u"<link rel=\"stylesheet\" href=\"includes/css/lightbox.css\" type=\"text/css\" media=\"screen\" />\n"
            u"<script type=\"text/javascript\" src=\"includes/js/prototype.js\"></script>\n"
            u"<script type=\"text/javascript\" src=\"includes/js/scriptaculous.js?load=effects\"></script>\n"
            u"<script type=\"text/javascript\" src=\"includes/js/lightbox.js\"></script>\n"
            u"</head>\n"
            u"<body>\n"
            u" <div id='wrapper'>\n"
            u"  <div id='header'>\n"_s;
    html += u"   <h1>%1</h1>\n"_s.arg(site);
    html += u"   <h2>%1</h2>\n"_s.arg(description);
    html += u"  </div>\n <div id='body'>\n"_s;
    const QString pageFormat = localized(u"PageStringFormat"_s);
    const QString view = escapeHTML(localized(u"View"_s));
    for (const QVariantMap& comic : _exportedComics) {
        const QString name = comic.value(u"comic"_s).toString();
        const QString title = escapeHTML(name);
        const QStringList pages = comic.value(u"pages"_s).toStringList();
        const QString firstPage = pages.isEmpty() ? QString() : link(name, pages.first());
        const QString thumbnail = link(name, comic.value(u"thumbnail"_s).toString());
        html += u"  <div class='comicbook'>\n"_s;
        // All values go in with one arg call, which replaces the markers in a single pass. With
        // chained calls, a comma encoded as %2C in the link would look like marker %2 to the next
        // one.
        html += u"   <h2><a href='%1' rel='lightbox[%2]'><img src='%3' alt='%2'/>%2</a></h2>\n"_s.arg(firstPage, title, thumbnail);
        if (const QString text = comic.value(u"description"_s).toString(); !text.isEmpty())
            html += u"   <p>%1</p>\n"_s.arg(escapeHTML(text));
        if (pages.size() > 1) {
            html += u"   <ul>\n"_s;
            // The title and the button already link page one, so the list starts at index 1 and
            // shows it as page 2; three pages give two entries.
            for (qsizetype i = 1; i < pages.size(); ++i) {
                html += u"    <li><a href='%1' rel='lightbox[%2]'>%3</a></li>\n"_s.arg(
                    link(name, pages[i]), title, escapeHTML(pageFormat.arg(i + 1)));
            }
            html += u"   </ul>\n"_s;
        }
        html += u"   <p><a href='%1' rel='lightbox[%2]' class='viewbutton'><span>%3</span></a></p>\n"_s.arg(firstPage, title, view);
        html += u"  </div>\n"_s;
    }
    html += u" </div>\n"
            u" <div id='footer'>\n"
            u"  <p>Made with Frambly Nixel</p>\n"
            u" </div>\n"
            u"</div>\n"
            u"</body>\n"
            u"</html>\n"_s;
    return html;
}

// Builds the page and its includes in a staging folder, then swaps them in, so a failure while
// copying or writing leaves the old site untouched. Expects the site folder to exist, which apply
// sees to.
bool SiteManager::generateSiteHTML()
{
    namespace fs = std::filesystem;
    const QString folder = siteFolder();
    if (!QFileInfo(folder).isDir()) {
        logFailure(u"site manager: there is no site folder %1"_s.arg(folder));
        return false;
    }
    // Everything new is made beside the old site first.
    QTemporaryDir staging(folder + u"/.staging-XXXXXX"_s);
    // The staging folder lies inside the site so that the renames below stay on one file system,
    // where they change names without copying. Its destructor deletes it on every return with
    // whatever is still in it, such as the replaced includes after a success.
    if (!staging.isValid()) {
        logFailure(u"site manager: no staging folder in %1: %2"_s.arg(folder, staging.errorString()));
        return false;
    }
    const QString source = applicationResourcesPath() + u"/htmlincludes"_s;
    const QString stagedIncludes = staging.filePath(u"includes"_s);
    if (!QFileInfo(source).isDir()) {
        logFailure(u"copyItemAtPath: %1 toPath: %2 error: %3"_s.arg(source, stagedIncludes, u"no such folder"_s));
        return false;
    }
    QDirIterator files(source, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        // mid keeps the part below the source folder: "/css/style.css" lands in the staged
        // includes under the same name. Folders are made as files need them, so empty ones are not
        // copied.
        const QString target = stagedIncludes + file.mid(source.size());
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !QFile::copy(file, target)) {
            logFailure(u"copyItemAtPath: %1 toPath: %2 error: %3"_s.arg(file, target, u"could not be copied"_s));
            return false;
        }
    }
    QSaveFile page(staging.filePath(u"index.html"_s));
    // QSaveFile puts the file under its name only in commit; without it the rename of index.html
    // below would find nothing.
    if (!page.open(QIODevice::WriteOnly) || page.write(siteHTML().toUtf8()) < 0 || !page.commit()) {
        logFailure(u"site manager: the page could not be written: %1"_s.arg(page.errorString()));
        return false;
    }

    // The swap: the old "includes" (a link is moved as the link) aside, the new one in, then
    // the page renamed over the old one. A failure puts the old "includes" back.
    const fs::path includes = fs::path(QFile::encodeName(folder + u"/includes"_s).toStdString());
    const fs::path aside = fs::path(QFile::encodeName(staging.filePath(u"old-includes"_s)).toStdString());
    const fs::path staged = fs::path(QFile::encodeName(stagedIncludes).toStdString());
    std::error_code error;
    // symlink_status looks at the entry itself, so a link whose target is gone still counts as
    // present and is moved aside.
    const bool hadIncludes = fs::exists(fs::symlink_status(includes, error));
    if (hadIncludes) {
        fs::rename(includes, aside, error);
        if (error) {
            logFailure(u"removeItemAtPath: %1 error: %2"_s.arg(QString::fromStdString(includes.string()),
                                                                  QString::fromStdString(error.message())));
            return false;
        }
    }
    // A folder cannot be renamed over one that has contents, hence the step aside above. The page
    // goes last, so the new index.html does not appear before the includes it loads.
    fs::rename(staged, includes, error);
    if (!error)
        fs::rename(fs::path(QFile::encodeName(staging.filePath(u"index.html"_s)).toStdString()),
                   fs::path(QFile::encodeName(folder + u"/index.html"_s).toStdString()), error);
    if (error) {
        logFailure(u"site manager: the new page could not replace the old one: %1"_s.arg(QString::fromStdString(error.message())));
        // Undone in reverse: the new includes have to leave the name free before the old ones can
        // return. Errors here go to their own variable, as the first failure has already been
        // logged.
        std::error_code ignored;
        if (fs::exists(fs::symlink_status(includes, ignored)) && hadIncludes)
            fs::rename(includes, staged, ignored);
        if (hadIncludes)
            fs::rename(aside, includes, ignored);
        return false;
    }
    return true;
}

// ---- The window ----

void SiteManager::_makeWindow()
{
    if (_window)
        return;
    _window = new QDialog;
    _window->setObjectName(u"siteManager"_s);
    _window->setWindowTitle(localized(u"SiteManager"_s));
    _window->setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(_window);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(localized(u"SiteName"_s), _window));
    _nameField = new QLineEdit(_window);
    _nameField->setObjectName(u"siteName"_s);
    nameRow->addWidget(_nameField, 1);
    layout->addLayout(nameRow);
    QObject::connect(_nameField, &QLineEdit::textEdited, this, [this](const QString& text) { setSiteName(text); });

    auto* body = new QHBoxLayout;
    _tableView = new DeleteKeyTableView(_window);
    _tableView->setObjectName(u"siteComics"_s);
    _tableView->setModel(_model);
    _tableView->setDeleteKeyDelegate(this);
    _tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    _tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    _tableView->setDragDropMode(QAbstractItemView::InternalMove);
    _tableView->setDragEnabled(true);
    _tableView->setAcceptDrops(true);
    _tableView->setDropIndicatorShown(true);
    _tableView->setDragDropOverwriteMode(false);
    _tableView->verticalHeader()->hide();
    _tableView->horizontalHeader()->setSectionResizeMode(SiteComicsModel::DescriptionColumn, QHeaderView::Stretch);
    _tableView->horizontalHeader()->setSectionResizeMode(SiteComicsModel::RemoveColumn, QHeaderView::ResizeToContents);
    body->addWidget(_tableView, 2);
    _imageView = new QLabel(_window);
    _imageView->setObjectName(u"siteThumbnail"_s);
    _imageView->setMinimumSize(160, 160);
    _imageView->setAlignment(Qt::AlignCenter);
    body->addWidget(_imageView, 1);
    layout->addLayout(body, 1);
    // Connected after setModel, because that call gives the view a new selection model and a
    // connection to an earlier one would be lost.
    QObject::connect(_tableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                     [this] { _tableViewSelectionDidChange(); });
    QObject::connect(_tableView, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() == SiteComicsModel::RemoveColumn)
            _handleDeletionAtIndex(index.row());
    });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancelButton = new QPushButton(localized(u"Cancel"_s), _window);
    cancelButton->setObjectName(u"cancelButton"_s);
    auto* applyButton = new QPushButton(localized(u"Apply"_s), _window);
    applyButton->setObjectName(u"applyButton"_s);
    applyButton->setDefault(true);
    buttons->addWidget(cancelButton);
    buttons->addWidget(applyButton);
    layout->addLayout(buttons);
    QObject::connect(cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
    QObject::connect(applyButton, &QPushButton::clicked, this, [this] { apply(); });
    // Escape and the title bar's close button end a dialog through reject, so they take the same
    // way as Cancel.
    QObject::connect(_window, &QDialog::rejected, this, [this] { cancel(); });
    _window->resize(640, 400);
}

// Builds the window before discoverComics, so setSiteName finds the field, and refreshes the
// thumbnail for the newly read list. The call returns at once; the dialog is modal but runs no
// event loop of its own.
void SiteManager::show(QObject*)
{
    _makeWindow();
    discoverComics();
    if (_nameField)
        _nameField->setText(_siteName);
    _tableViewSelectionDidChange();
    _window->show();
    _window->raise();
}

void SiteManager::_tableViewSelectionDidChange()
{
    if (!_imageView)
        return;
    const QModelIndexList rows = _tableView ? _tableView->selectionModel()->selectedRows() : QModelIndexList();
    QImage thumbnail;
    if (!rows.isEmpty() && size_t(rows.first().row()) < _exportedComics.size()) {
        const QVariantMap& comic = _exportedComics[size_t(rows.first().row())];
        // Only a picture of the comic's own folder is shown.
        const QString folder = comicFolderInSite(comic.value(u"path"_s).toString());
        // fileName drops any folder part, so a thumbnail entry like "../x.png" can only lead to
        // x.png in the comic's own folder.
        const QString name = QFileInfo(comic.value(u"thumbnail"_s).toString()).fileName();
        if (!folder.isEmpty() && !name.isEmpty())
            thumbnail = QImage(folder + u'/' + name);
    }
    _imageView->setPixmap(thumbnail.isNull() ? QPixmap()
                                             : QPixmap::fromImage(thumbnail.scaled(_imageView->size(), Qt::KeepAspectRatio,
                                                                                   Qt::SmoothTransformation)));
}
