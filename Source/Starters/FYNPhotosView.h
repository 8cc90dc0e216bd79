// The picture browser of the image-source panel: the user's Pictures folder and its
// sub-folders (and any folders the "PictureFolders" setting adds, with theirs) as sources in a
// pop-up, the pictures of the chosen one in a grid whose thumbnails decode in the background
// for the items shown only, and pictures dragged out as file URLs, which the canvas takes.
// A "+" button adds a folder to the setting. Main thread only.
#pragma once

#include <QListView>
#include <QStringList>
#include <QWidget>

#include <functional>

class PictureFolderModel;
class QComboBox;
class QLabel;
class QToolButton;

// The setting that adds picture folders (a list of paths).
extern const QString PictureFoldersPreference;   // "PictureFolders"

class FYNPhotosView : public QWidget
{
    Q_OBJECT

public:
    // Sub-folders are listed this deep below each source, at most this many in all.
    static constexpr int kMaxFolderDepth = 2;
    static constexpr int kMaxFolders = 200;

    explicit FYNPhotosView(QWidget* parent = nullptr);
    ~FYNPhotosView() override;

    // The folders offered: each root (the Pictures folder, then the setting's) followed by its
    // sub-folders, depth first, by name. Roots that do not exist are left out.
    static QStringList sourceFolders(const QStringList& roots);
    static QStringList rootFolders();

    // Reads the sources again and shows the first (or the one shown before, when still there).
    void activate();
    void chooseFolder(const QString& path);
    QString chosenFolder() const;
    QStringList sources() const { return _sources; }

    QListView* photoGrid() const { return _grid; }
    PictureFolderModel* model() const { return _model; }
    QComboBox* sourcesMenu() const { return _sourcesMenu; }
    // What the panel says when there is nothing to show; empty while pictures show.
    QString statusText() const;

    // The folder chooser of "+", replaceable for tests; answers the folder or an empty string.
    using FolderChooser = std::function<QString(QWidget* parent)>;
    static void setFolderChooser(FolderChooser chooser);
    void addFolder();

private:
    void _updateStatus();

    QComboBox* _sourcesMenu = nullptr;
    QToolButton* _addButton = nullptr;
    QListView* _grid = nullptr;
    QLabel* _status = nullptr;
    PictureFolderModel* _model = nullptr;
    QStringList _sources;
};
