/*
 * Lets the user pick a folder of pictures from a menu and drag pictures out of an icon grid, with
 * a message line when there is nothing to show. activate rescans the disk and fills the menu from
 * the root folders and their subfolders; the constructor leaves it empty, so activate has to run
 * first. Menu choices, activate and addFolder all go through chooseFolder, which hands the path to
 * the model behind the grid. The chosen folder is kept only in that model, while added folders are
 * saved in the user defaults and read again at each activate.
 */
#include "Starters/FYNPhotosView.h"

#include "Platform/Core/Bundle.h"
#include "Platform/Drawing/Color+DWAdditions.h"
#include "Platform/Runtime/UserDefaults.h"
#include "Starters/PictureFolderModel.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

using namespace Qt::StringLiterals;

// The defaults key for the list of added folder paths, which addFolder writes and rootFolders
// reads.
const QString PictureFoldersPreference = u"PictureFolders"_s;

namespace {

QString text(const QString& key)
{
    return LocalizedStringFromTable(key, u"SidePanels"_s);
}

// One chooser shared by all views of the process. While it is empty, addFolder opens the system's
// folder dialog.
FYNPhotosView::FolderChooser& folderChooser()
{
    static FYNPhotosView::FolderChooser chooser;
    return chooser;
}

// Appends each folder before going into it, so the list reads as a tree from top to bottom. The
// depth limit also ends a symbolic link that points back to a parent: each round gives a new,
// longer path, which the check for duplicates would not catch.
void addSubFolders(const QString& folder, int depth, QStringList& into)
{
    if (depth > FYNPhotosView::kMaxFolderDepth)
        return;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Readable, QDir::Name | QDir::IgnoreCase)) {
        // The limit counts the whole list, including what earlier roots added, and not just this
        // folder's children. Roots are appended by sourceFolders without this check.
        if (into.size() >= FYNPhotosView::kMaxFolders)
            return;
        const QString path = QDir::cleanPath(dir.filePath(name));
        if (into.contains(path))
            continue;
        into.append(path);
        addSubFolders(path, depth + 1, into);
    }
}

// Counts the slashes after the root: for root /p, the path /p/a/b leaves /a/b and gives 2. When
// roots lie inside each other the outermost wins, and the slash added to the root keeps /pics2
// from counting as below /pics.
int depthBelow(const QString& path, const QStringList& roots)
{
    int best = 0;
    for (const QString& root : roots)
        if (path.startsWith(root + u'/'))
            best = std::max(best, int(path.mid(root.size()).count(u'/')));
    return best;
}

}

FYNPhotosView::FYNPhotosView(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"photosView"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* row = new QHBoxLayout;
    _sourcesMenu = new QComboBox;
    _sourcesMenu->setObjectName(u"pictureSourcesMenu"_s);
    // The menu's width follows a fixed number of characters and not its longest entry, so long
    // folder names do not widen the panel.
    _sourcesMenu->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    _sourcesMenu->setMinimumContentsLength(12);
    // activated is sent only when the user picks an entry. Filling the menu or calling
    // setCurrentIndex from code does not send it, so chooseFolder can update the menu without
    // being called again.
    connect(_sourcesMenu, &QComboBox::activated, this, [this](int index) {
        chooseFolder(_sourcesMenu->itemData(index).toString());
    });
    row->addWidget(_sourcesMenu, 1);
    _addButton = new QToolButton;
    _addButton->setObjectName(u"addPictureFolderButton"_s);
    _addButton->setText(u"+"_s);
    _addButton->setToolTip(text(u"AddPictureFolder"_s));
    connect(_addButton, &QToolButton::clicked, this, &FYNPhotosView::addFolder);
    row->addWidget(_addButton);
    layout->addLayout(row);

    _model = new PictureFolderModel(this);
    _grid = new QListView;
    _grid->setObjectName(u"photoGrid"_s);
    _grid->setViewMode(QListView::IconMode);
    _grid->setResizeMode(QListView::Adjust);
    _grid->setMovement(QListView::Static);
    // All items share one size, which lets the view measure one of them instead of each picture.
    _grid->setUniformItemSizes(true);
    _grid->setIconSize(QSize(72, 72));
    _grid->setSpacing(4);
    _grid->setWordWrap(false);
    _grid->setTextElideMode(Qt::ElideMiddle);
    _grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    _grid->setDragEnabled(true);
    // Pictures can be dragged out, as copies, but nothing can be dropped on the grid.
    _grid->setDragDropMode(QAbstractItemView::DragOnly);
    _grid->setDefaultDropAction(Qt::CopyAction);
    _grid->setModel(_model);
    // The grid and its scroll view on the panels' dark grey, framed by a line.
    _grid->setFrameShape(QFrame::Box);
    _grid->setLineWidth(1);
    QPalette palette = _grid->palette();
    palette.setColor(QPalette::Base, vestrelGrey1().toQColor());
    palette.setColor(QPalette::Window, vestrelGrey1().toQColor());
    palette.setColor(QPalette::Text, Qt::white);
    _grid->setPalette(palette);
    layout->addWidget(_grid, 1);

    _status = new QLabel;
    _status->setObjectName(u"photosStatus"_s);
    _status->setAlignment(Qt::AlignCenter);
    _status->setWordWrap(true);
    layout->addWidget(_status);
    connect(_model, &PictureFolderModel::folderListed, this, [this] { _updateStatus(); });
}

FYNPhotosView::~FYNPhotosView() = default;

// The Pictures folder comes first, then the added ones in saved order. Paths are cleaned before
// they are compared, so a trailing slash does not make a duplicate. Whether a folder exists is
// checked later, in sourceFolders.
QStringList FYNPhotosView::rootFolders()
{
    QStringList roots;
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // Without a Pictures folder of its own, Qt answers the home folder: not a picture source.
    if (!pictures.isEmpty() && QDir::cleanPath(pictures) != QDir::cleanPath(QDir::homePath()))
        roots.append(QDir::cleanPath(pictures));
    for (const QVariant& added : UserDefaults::standardUserDefaults().arrayForKey(PictureFoldersPreference)) {
        const QString path = QDir::cleanPath(added.toString());
        if (!path.isEmpty() && !roots.contains(path))
            roots.append(path);
    }
    return roots;
}

QStringList FYNPhotosView::sourceFolders(const QStringList& roots)
{
    QStringList folders;
    for (const QString& root : roots) {
        const QString path = QDir::cleanPath(root);
        // A root that is not a directory at the moment is left out of the menu but stays in the
        // preference, so it shows up again once it is back. A root already found below an earlier
        // one is not listed twice.
        if (!QFileInfo(path).isDir() || folders.contains(path))
            continue;
        folders.append(path);
        addSubFolders(path, 1, folders);
    }
    return folders;
}

void FYNPhotosView::activate()
{
    // Read before the rebuild, so that the folder on show stays chosen if it is still listed;
    // otherwise the first source is taken.
    const QString shown = chosenFolder();
    const QStringList roots = rootFolders();
    _sources = sourceFolders(roots);
    _sourcesMenu->clear();
    for (const QString& folder : _sources) {
        const int depth = depthBelow(folder, roots);
        const QString name = QFileInfo(folder).fileName();
        // Three spaces of indent for each level, so a folder two levels down gets six. The full
        // path is stored as the item's data, as the indented name does not identify the folder. A
        // path without a last part, such as the file system's root, is shown whole.
        _sourcesMenu->addItem(QString(depth * 3, u' ') + (name.isEmpty() ? folder : name), folder);
        _sourcesMenu->setItemData(_sourcesMenu->count() - 1, folder, Qt::ToolTipRole);
    }
    if (_sources.isEmpty())
        chooseFolder(QString());
    else
        chooseFolder(_sources.contains(shown) ? shown : _sources.front());
}

// A path that is not in the menu still goes to the model, and the menu then keeps its current
// entry. An empty path leaves the view without a folder, which the status line reports.
void FYNPhotosView::chooseFolder(const QString& path)
{
    const int index = _sourcesMenu->findData(path);
    if (index >= 0)
        _sourcesMenu->setCurrentIndex(index);
    _model->setFolder(path);
    _updateStatus();
}

QString FYNPhotosView::chosenFolder() const
{
    return _model->folder();
}

QString FYNPhotosView::statusText() const
{
    return _status->text();
}

// Having no folder takes precedence over having an empty one. With no message the label is hidden,
// which gives its room to the grid.
void FYNPhotosView::_updateStatus()
{
    QString message;
    if (_model->folder().isEmpty())
        message = text(u"NoPictureFolders"_s);
    else if (_model->rowCount() == 0)
        message = text(u"NoPicturesInFolder"_s);
    _status->setText(message);
    _status->setVisible(!message.isEmpty());
}

void FYNPhotosView::setFolderChooser(FolderChooser chooser)
{
    folderChooser() = std::move(chooser);
}

void FYNPhotosView::addFolder()
{
    const QString folder = folderChooser() ? folderChooser()(this)
                                           : QFileDialog::getExistingDirectory(this, text(u"AddPictureFolder"_s), QDir::homePath());
    if (folder.isEmpty())
        return;
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    QVariantList folders = defaults.arrayForKey(PictureFoldersPreference);
    const QString path = QDir::cleanPath(folder);
    // The Pictures folder may be saved here too; rootFolders drops the duplicate when it reads the
    // list.
    if (!folders.contains(path)) {
        folders.append(path);
        defaults.setObject(folders, PictureFoldersPreference);
    }
    // The menu must be rebuilt first, since only then can chooseFolder find the new path in it.
    // activate itself goes back to the folder shown before, so the new one has to be chosen
    // afterwards.
    activate();
    chooseFolder(path);
}
