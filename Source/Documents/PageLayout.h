// The comic's own page-layout dialog, a sheet (window-modal dialog) on the document window. It
// shows the comic's page geometry (page size, orientation, four margins, four bleeds, whether
// the geometry follows the printer's page set-up), lists named page types by group from the
// bundle's "PageTypes.plist" followed by the user's own sizes ("UserSizes", kept in
// ~/.local/share/Frambly/PageFormats.plist), and on OK gives the comic new page settings.
//
// The list: group rows only expand and collapse (a click toggles them); choosing a page type
// copies its settings into the fields; only the user's sizes are renamed in place. The user's
// sizes are saved whenever the dialog closes, OK or Cancel: the folder is made when missing,
// the file is replaced whole, and a failed write is reported. Entries of either file whose size
// is not usable (missing, zero, negative, not a number) are skipped with a logged line.
//
// While open the dialog follows the comic's "pageSettings". It deletes itself when it closes.
// Main thread only.
#pragma once

#include "Platform/Runtime/KeyValueObserving.h"

#include <QDialog>
#include <QPointer>
#include <QVariantMap>

#include <memory>

class Comic;
class ComicDocument;
class PageSettings;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QStandardItem;
class QStandardItemModel;
class QTreeView;

// Keys of a page-type group and its members (pageTypes()).
extern const QString PageTypeNameKey;      // "Name"
extern const QString PageTypeGroupKey;     // "Group": in the bundle's list only
extern const QString PageTypeMembersKey;   // "Members"
extern const QString PageTypeSettingsKey;  // "Settings": a std::shared_ptr<PageSettings>
extern const QString PageTypesListKey;     // "Page Types": the array of either file

class PageLayout : public QDialog, public KeyValueObserver
{
    Q_OBJECT

public:
    // Keeps both (not owned) and starts following the comic's "pageSettings".
    PageLayout(ComicDocument* document, QWidget* window);
    ~PageLayout() override;

    // The user's file; tests point it elsewhere (an empty path restores the default).
    static QString userPageFormatsPath();
    static void setUserPageFormatsPath(const QString& path);
    // The bundle's list.
    static QString bundlePageTypesPath();

    // Fills the fields from the comic, loads the page types (once) and shows the sheet.
    void run();

    // ---- Properties (the fields show them) ----

    float width() const { return _width; }
    void setWidth(float width);  // also notes that the size was set
    float height() const { return _height; }
    void setHeight(float height);
    float leftMargin() const { return _leftMargin; }
    void setLeftMargin(float value);
    float rightMargin() const { return _rightMargin; }
    void setRightMargin(float value);
    float topMargin() const { return _topMargin; }
    void setTopMargin(float value);
    float bottomMargin() const { return _bottomMargin; }
    void setBottomMargin(float value);
    float bleedLeftMargin() const { return _bleedLeftMargin; }
    void setBleedLeftMargin(float value);
    float bleedRightMargin() const { return _bleedRightMargin; }
    void setBleedRightMargin(float value);
    float bleedTopMargin() const { return _bleedTopMargin; }
    void setBleedTopMargin(float value);
    float bleedBottomMargin() const { return _bleedBottomMargin; }
    void setBleedBottomMargin(float value);
    bool usePageSetup() const { return _usePageSetup; }
    void setUsePageSetup(bool usePageSetup);
    // 0 portrait, 1 landscape.
    unsigned orientation() const { return _orientation; }
    void setOrientation(unsigned orientation);
    QWidget* window() const { return _window; }
    ComicDocument* document() const { return _document; }
    bool sizeChanged() const { return _sizeChanged; }

    // The groups in order, each {"Name", "Members": [{"Name", "Settings"}]}.
    QVariantList pageTypes() const;
    QTreeView* outlineView() const { return _outlineView; }
    QStandardItemModel* pageTypesModel() const { return _model; }

    // ---- Actions ----

    void okPageLayout();
    void cancelPageLayout();
    // Closes as Cancel, then runs the document's printer page set-up.
    void showPageSetup();
    // A user size from the fields, named "NewSize", "NewSize 1", "NewSize 2", ...
    void addUserPageSetting();
    // Removes the selected user size; nothing for a group or a bundle page type.
    void deleteUserPageSetting();
    // The sheet ended with code 1 (OK) or 0 (Cancel): the user's sizes are saved; on OK the
    // comic takes the fields' geometry.
    void sheetDidEnd(int returnCode);

    // ---- The list ----

    // A click on a row: a group row toggles between expanded and collapsed. Answers true.
    bool outlineViewShouldSelectItem(QStandardItem* item);
    // Only group rows expand.
    bool outlineViewShouldExpandItem(QStandardItem* item) const;
    // Only the user's sizes are renamed in place.
    bool outlineViewShouldEditItem(QStandardItem* item) const { return _isUserGroupItem(item); }
    void outlineViewSelectionDidChange();

    void observeValueForKeyPath(const QString& keyPath, Object* object, const ChangeRecord& change,
                                void* context) override;

    // ---- Parts (tests) ----

    void _loadPageTypes();
    QStandardItem* _pageTypesGroupNamed(const QString& name) const;
    void _updateFromPageSettings(const PageSettings& settings);
    std::shared_ptr<PageSettings> _createPageSettingsFromFields();
    void _fixupOrientation();
    void _swapWidthAndHeight();
    // False (logged and reported) when the file could not be written.
    bool _saveUserGroup();
    QStandardItem* _userTypesItem() const;
    bool _isUserGroupItem(QStandardItem* item) const;
    void clean();

signals:
    // The sheet ended with the code (after the comic took the geometry on OK).
    void sheetEnded(int returnCode);

private:
    void _buildInterface();
    void _refreshFields();
    void _appendMember(QStandardItem* group, const QString& name, const std::shared_ptr<PageSettings>& settings,
                       bool editable);
    // Reads the page types of a file; entries with an unusable size are skipped (logged).
    static QVariantList _readPageTypes(const QString& path);
    void _endSheet(int returnCode);

    ComicDocument* _document = nullptr;
    QPointer<QWidget> _window;
    Comic* _observedComic = nullptr;
    float _width = 0;
    float _height = 0;
    float _leftMargin = 0;
    float _rightMargin = 0;
    float _topMargin = 0;
    float _bottomMargin = 0;
    float _bleedLeftMargin = 0;
    float _bleedRightMargin = 0;
    float _bleedTopMargin = 0;
    float _bleedBottomMargin = 0;
    bool _usePageSetup = false;
    unsigned _orientation = 0;
    bool _sizeChanged = false;
    bool _pageTypesLoaded = false;
    bool _ended = false;
    bool _updatingFields = false;

    QTreeView* _outlineView = nullptr;
    QStandardItemModel* _model = nullptr;
    QDoubleSpinBox* _widthField = nullptr;
    QDoubleSpinBox* _heightField = nullptr;
    QDoubleSpinBox* _marginFields[4] = {};  // left, right, top, bottom
    QDoubleSpinBox* _bleedFields[4] = {};   // left, right, top, bottom
    QComboBox* _orientationField = nullptr;
    QCheckBox* _usePageSetupField = nullptr;
};
