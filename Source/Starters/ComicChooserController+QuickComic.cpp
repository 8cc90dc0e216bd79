// The quick comic: a sheet over the start window picks an album, an event or a library album,
// and a new comic is made from the selected template with its pictures, one per panel.
#include "Starters/ComicChooserController.h"

#include "Documents/Alerts.h"
#include "Documents/AppController.h"
#include "Documents/ComicDocument.h"
#include "Platform/Core/Bundle.h"
#include "Starters/ApertureCollectionSource.h"
#include "Starters/iPhotoAlbumCollectionSource.h"
#include "Starters/iPhotoEventCollectionSource.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Holds the row's index in the vector the pop-up was filled from. The row number cannot serve, as
// empty collections are skipped and events are listed in reverse.
constexpr int kCollectionRole = Qt::UserRole;
constexpr int kIndentationRole = Qt::UserRole + 1;
// Pixels for each level: an album at level 2 is drawn 32 pixels further in.
constexpr int kIndentationStep = 16;

// These names tell the pages apart in code and also start the pop-ups' object names, such as
// "albumsPopup". The titles people see are looked up separately.
const QString kAlbumsTab = u"albums"_s;
const QString kEventsTab = u"events"_s;
const QString kApertureTab = u"aperture"_s;
const char* const kIdentifierProperty = "identifier";

// Menu items drawn further in by their indentation level, as nested albums are.
class IndentedItemDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem indented = option;
        // Only the left edge moves; the right edge stays, so the item narrows by the indent
        // instead of running out of the list.
        indented.rect.setLeft(option.rect.left() + kIndentationStep * index.data(kIndentationRole).toInt());
        QStyledItemDelegate::paint(painter, indented, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Asks for the indent on top of the title's own width, so that a deeply nested title still
        // has room.
        size.rwidth() += kIndentationStep * index.data(kIndentationRole).toInt();
        return size;
    }
};

} // namespace

// Called once, at the end of _buildWindow. The sheet is a child of _window and goes with it;
// quickComic fills its pop-ups afresh each time it is shown.
void ComicChooserController::_buildAlbumSheet()
{
    auto* sheet = new QDialog(_window);
    sheet->setObjectName(u"albumChooserSheet"_s);
    sheet->setWindowTitle(LocalizedString(u"QuickComicSheetTitle"_s));
    sheet->setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(sheet);
    auto* prompt = new QLabel(LocalizedString(u"QuickComicPrompt"_s), sheet);
    prompt->setWordWrap(true);
    layout->addWidget(prompt);

    _quickComicTabView = new QTabWidget(sheet);
    _quickComicTabView->setObjectName(u"quickComicTabView"_s);
    // Makes one page with its pop-up and returns the pop-up, which the caller keeps as a member.
    // The identifier is stored on the page because tab positions shift once a tab is removed.
    auto addTab = [&](const QString& identifier, const QString& titleKey) {
        auto* page = new QWidget(_quickComicTabView);
        page->setProperty(kIdentifierProperty, identifier);
        auto* pageLayout = new QVBoxLayout(page);
        auto* popup = new QComboBox(page);
        popup->setObjectName(identifier + u"Popup"_s);
        popup->setMinimumWidth(320);
        // A combo box uses the delegate for the list it drops down; the title in the closed box is
        // drawn without the indent.
        popup->setItemDelegate(new IndentedItemDelegate(popup));
        pageLayout->addWidget(popup);
        pageLayout->addStretch(1);
        _quickComicTabView->addTab(page, LocalizedString(titleKey));
        return popup;
    };
    _albumPopup = addTab(kAlbumsTab, u"QuickComicAlbumsTab"_s);
    _eventPopup = addTab(kEventsTab, u"QuickComicEventsTab"_s);
    _aperturePopup = addTab(kApertureTab, u"QuickComicApertureTab"_s);
    layout->addWidget(_quickComicTabView);

    auto* buttons = new QDialogButtonBox(sheet);
    QPushButton* ok = buttons->addButton(LocalizedString(u"OK"_s), QDialogButtonBox::AcceptRole);
    ok->setObjectName(u"ok"_s);
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(LocalizedString(u"Cancel"_s), QDialogButtonBox::RejectRole);
    cancel->setObjectName(u"cancel"_s);
    // OK decides for itself whether the sheet ends.
    connect(ok, &QPushButton::clicked, this, [this] { okAlbumSheet(); });
    connect(cancel, &QPushButton::clicked, this, [this] { cancelAlbumSheet(); });
    layout->addWidget(buttons);
    // Every ending comes through here, the Escape key included, since QDialog rejects on it. Only
    // the result 1, given by OK, goes on to make a comic.
    connect(sheet, &QDialog::finished, this, [this](int result) { quickComicSheetDidEnd(result); });
    _albumChooserSheet = sheet;
}

// Lists the collections that have pictures and selects the first row. Newest first puts each one
// at row 0, which reverses the order: for A, an empty B and C the rows become C with index 2, then
// A with index 0.
void ComicChooserController::_fillPopup(QComboBox* popup, const std::vector<std::shared_ptr<ImageCollection>>& collections,
                                        bool newestFirst)
{
    popup->clear();
    for (size_t i = 0; i < collections.size(); ++i) {
        const ImageCollection& collection = *collections[i];
        // Albums with no picture (or only movies) offer nothing to make a comic of.
        if (collection.count() == 0)
            continue;
        const QString title = u"%1 (%2)"_s.arg(collection.name()).arg(collection.count());
        const int row = newestFirst ? 0 : popup->count();
        popup->insertItem(row, title);
        popup->setItemData(row, qulonglong(i), kCollectionRole);
        popup->setItemData(row, collection.indentLevel(), kIndentationRole);
    }
    // With nothing listed there is no current row, and _selectedCollection then returns null.
    popup->setCurrentIndex(popup->count() > 0 ? 0 : -1);
}

void ComicChooserController::_removeQuickComicTab(const QString& identifier)
{
    for (int i = 0; i < _quickComicTabView->count(); ++i) {
        if (_quickComicTabView->widget(i)->property(kIdentifierProperty).toString() == identifier) {
            // Kept hidden with its pop-up; the tab does not come back in this process.
            QWidget* page = _quickComicTabView->widget(i);
            // Removing a tab does not delete its page, so the member pointers to the pop-ups stay
            // valid when the next quickComic clears or fills them.
            _quickComicTabView->removeTab(i);
            page->hide();
            return;
        }
    }
}

void ComicChooserController::_initAlbumPopup()
{
    // The vector is replaced and the pop-up refilled in one go, because the rows hold indices into
    // exactly this vector. The albums tab stays even when there are none.
    _albumCollections = iPhotoAlbumCollectionSource(iPhotoLibraryFolder()).collections();
    _fillPopup(_albumPopup, _albumCollections, false);
}

void ComicChooserController::_initEventPopup()
{
    _eventCollections = iPhotoEventCollectionSource(iPhotoLibraryFolder()).collections();
    // The test is on the events read, not on those with pictures: if events exist but all are
    // empty, the tab stays with an empty pop-up.
    if (_eventCollections.empty()) {
        _eventPopup->clear();
        _removeQuickComicTab(kEventsTab);
        return;
    }
    // The last event read comes first.
    _fillPopup(_eventPopup, _eventCollections, true);
}

void ComicChooserController::_initAperturePopup()
{
    _apertureCollections = ApertureCollectionSource().collections();
    if (_apertureCollections.empty()) {
        _aperturePopup->clear();
        _removeQuickComicTab(kApertureTab);
        return;
    }
    _fillPopup(_aperturePopup, _apertureCollections, false);
}

// Reads all three libraries again before the sheet opens, so it shows their present content. The
// call to open returns at once; the choice arrives later through the finished signal.
void ComicChooserController::quickComic()
{
    if (!_albumChooserSheet)
        return;
    _initAlbumPopup();
    _initEventPopup();
    _initAperturePopup();
    _albumChooserSheet->open();
}

std::shared_ptr<ImageCollection> ComicChooserController::_selectedCollection() const
{
    if (!_quickComicTabView || !_quickComicTabView->currentWidget())
        return nullptr;
    // The identifier of the page on show picks both the pop-up and the vector its rows index. The
    // two choices below must stay in step, or a row would be looked up in the wrong library.
    const QString identifier = _quickComicTabView->currentWidget()->property(kIdentifierProperty).toString();
    const QComboBox* popup = identifier == kEventsTab     ? _eventPopup
                             : identifier == kApertureTab ? _aperturePopup
                                                          : _albumPopup;
    const std::vector<std::shared_ptr<ImageCollection>>& collections =
        identifier == kEventsTab ? _eventCollections : identifier == kApertureTab ? _apertureCollections : _albumCollections;
    if (!popup || popup->currentIndex() < 0)
        return nullptr;
    bool ok = false;
    const qulonglong index = popup->currentData(kCollectionRole).toULongLong(&ok);
    // The stored index is checked against the vector before use; null stands for no choice.
    return ok && index < collections.size() ? collections[size_t(index)] : nullptr;
}

void ComicChooserController::okAlbumSheet()
{
    const std::shared_ptr<ImageCollection> collection = _selectedCollection();
    // Exactly kLargeImageCount pictures pass without a question; one more asks first.
    if (collection && collection->count() > kLargeImageCount) {
        AlertRequest request;
        request.identifier = u"LargeImageCount"_s;
        request.messageText = LocalizedString(u"LargeImageCount"_s);
        request.informativeText = LocalizedString(u"LargeImageCountWarning"_s).arg(collection->count());
        // The order matters: the answer is compared with 1, the place of "Yes" in this list.
        request.buttons = {LocalizedString(u"No"_s), LocalizedString(u"Yes"_s)};
        request.window = _albumChooserSheet;
        // "No" (the default) leaves the sheet as it is, the album still chosen.
        if (Alerts::run(request) != 1)
            return;
    }
    _albumChooserSheet->hide();
    // The finished signal is handled before done returns, so the comic is built within this call,
    // with the sheet already hidden.
    _albumChooserSheet->done(1);
}

void ComicChooserController::cancelAlbumSheet()
{
    _albumChooserSheet->hide();
    _albumChooserSheet->done(0);
}

// Makes the comic once the sheet has ended with 1. The pop-ups keep their state while hidden, so
// the selection can still be read here. Without a chosen collection the comic is made from the
// template with no pictures.
void ComicChooserController::quickComicSheetDidEnd(int returnCode)
{
    if (returnCode != 1)
        return;
    const std::shared_ptr<ImageCollection> collection = _selectedCollection();
    // With no template selected the row is -1, which gives an empty address, and nothing happens.
    const QUrl theme = _templateURLAtIndex(_templatesView->selectedRows().value(0, -1));
    if (theme.isEmpty())
        return;
    // A template is a package folder. When it is gone, or a plain file has taken its place, the
    // user is told and the lists are read again.
    if (!QFileInfo(theme.toLocalFile()).isDir()) {
        _reportMissing(theme);
        return;
    }
    orderOut();
    // Owned here until it is shown: the failure path closes it and lets it be destroyed on return,
    // while success hands it to the application controller.
    auto document = std::make_unique<ComicDocument>();
    if (!document->quickComicWithTheme(theme, collection ? collection->imagePaths() : QStringList())) {
        // Nothing was built: no empty window, the start window again.
        document->close();
        Alerts::runWithKeys(u"OpenFailed"_s, u"OpenFailedMsg"_s,
                            {QFileInfo(theme.toLocalFile()).fileName(), LocalizedString(u"TemplateUnreadable"_s)},
                            {u"OK"_s});
        if (_window)
            _window->show();
        return;
    }
    // The type and the change mark are set before the move below, after which this pointer is
    // empty.
    document->setFileType(FYDocumentType);
    document->updateChangeCount(Document::ChangeDone);
    AppController::sharedAppController().showNewDocument(std::move(document), true);
}
