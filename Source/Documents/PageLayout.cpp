#include "Documents/PageLayout.h"

#include "Documents/Alerts.h"
#include "Documents/ComicDocument.h"
#include "Model/Comic.h"
#include "Model/PageSettings.h"
#include "Platform/Coding/PropertyList.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/Log.h"
#include "Platform/Geometry/Geometry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTreeView>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

using namespace Qt::StringLiterals;

const QString PageTypeNameKey = u"Name"_s;
const QString PageTypeGroupKey = u"Group"_s;
const QString PageTypeMembersKey = u"Members"_s;
const QString PageTypeSettingsKey = u"Settings"_s;
const QString PageTypesListKey = u"Page Types"_s;

namespace {

constexpr int kSettingsRole = Qt::UserRole + 1;
constexpr int kIsGroupRole = Qt::UserRole + 2;

QString& userPathOverride()
{
    static QString path;
    return path;
}

std::shared_ptr<PageSettings> settingsOfItem(const QStandardItem* item)
{
    return item ? item->data(kSettingsRole).value<std::shared_ptr<PageSettings>>() : nullptr;
}

bool usableLength(float value)
{
    return std::isfinite(value) && value > 0;
}

}  // namespace

PageLayout::PageLayout(ComicDocument* document, QWidget* window)
    : QDialog(window), _document(document), _window(window)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    setWindowTitle(tr("Page Layout"));
    _model = new QStandardItemModel(this);
    _buildInterface();
    if (_document && _document->comic()) {
        _observedComic = _document->comic();
        _observedComic->addObserver(this, u"pageSettings"_s, KeyValueObservingOption::New);
    }
}

PageLayout::~PageLayout()
{
    clean();
}

void PageLayout::clean()
{
    if (_observedComic) {
        _observedComic->removeObserver(this, u"pageSettings"_s);
        _observedComic = nullptr;
    }
}

QString PageLayout::userPageFormatsPath()
{
    if (!userPathOverride().isEmpty())
        return userPathOverride();
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u"/Frambly/PageFormats.plist"_s;
}

void PageLayout::setUserPageFormatsPath(const QString& path)
{
    userPathOverride() = path;
}

QString PageLayout::bundlePageTypesPath()
{
    return pathForResource(u"PageTypes"_s, u"plist"_s);
}

// ---- Interface ----

void PageLayout::_buildInterface()
{
    _outlineView = new QTreeView(this);
    _outlineView->setObjectName(u"pageTypes"_s);
    _outlineView->setModel(_model);
    _outlineView->setHeaderHidden(true);
    _outlineView->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    _outlineView->setSelectionMode(QAbstractItemView::SingleSelection);
    _outlineView->setExpandsOnDoubleClick(false);
    _outlineView->setMinimumWidth(220);
    connect(_outlineView, &QTreeView::clicked, this,
            [this](const QModelIndex& index) { outlineViewShouldSelectItem(_model->itemFromIndex(index)); });
    connect(_outlineView, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        if (!outlineViewShouldExpandItem(_model->itemFromIndex(index)))
            _outlineView->collapse(index);
    });
    connect(_outlineView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { outlineViewSelectionDidChange(); });

    const auto makeField = [this](double maximum) {
        auto* field = new QDoubleSpinBox(this);
        field->setRange(0, maximum);
        field->setDecimals(2);
        field->setSuffix(u" pt"_s);
        return field;
    };
    _widthField = makeField(14400);
    _widthField->setObjectName(u"width"_s);
    _heightField = makeField(14400);
    _heightField->setObjectName(u"height"_s);
    _orientationField = new QComboBox(this);
    _orientationField->addItems({tr("Portrait"), tr("Landscape")});
    _usePageSetupField = new QCheckBox(tr("Use the printer's page set-up"), this);

    auto* sizeForm = new QFormLayout;
    sizeForm->addRow(tr("Width:"), _widthField);
    sizeForm->addRow(tr("Height:"), _heightField);
    sizeForm->addRow(tr("Orientation:"), _orientationField);
    sizeForm->addRow(_usePageSetupField);

    const QString sides[4] = {tr("Left:"), tr("Right:"), tr("Top:"), tr("Bottom:")};
    auto* margins = new QGroupBox(tr("Margins"), this);
    auto* marginsForm = new QFormLayout(margins);
    auto* bleeds = new QGroupBox(tr("Bleed"), this);
    auto* bleedsForm = new QFormLayout(bleeds);
    for (int i = 0; i < 4; ++i) {
        _marginFields[i] = makeField(7200);
        marginsForm->addRow(sides[i], _marginFields[i]);
        _bleedFields[i] = makeField(7200);
        bleedsForm->addRow(sides[i], _bleedFields[i]);
    }

    const auto bind = [this](QDoubleSpinBox* field, void (PageLayout::*setter)(float)) {
        connect(field, &QDoubleSpinBox::valueChanged, this, [this, setter](double value) {
            if (!_updatingFields)
                (this->*setter)(float(value));
        });
    };
    bind(_widthField, &PageLayout::setWidth);
    bind(_heightField, &PageLayout::setHeight);
    bind(_marginFields[0], &PageLayout::setLeftMargin);
    bind(_marginFields[1], &PageLayout::setRightMargin);
    bind(_marginFields[2], &PageLayout::setTopMargin);
    bind(_marginFields[3], &PageLayout::setBottomMargin);
    bind(_bleedFields[0], &PageLayout::setBleedLeftMargin);
    bind(_bleedFields[1], &PageLayout::setBleedRightMargin);
    bind(_bleedFields[2], &PageLayout::setBleedTopMargin);
    bind(_bleedFields[3], &PageLayout::setBleedBottomMargin);
    connect(_orientationField, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!_updatingFields)
            setOrientation(unsigned(qMax(0, index)));
    });
    connect(_usePageSetupField, &QCheckBox::toggled, this, [this](bool on) {
        if (!_updatingFields)
            setUsePageSetup(on);
    });

    auto* addButton = new QPushButton(u"+"_s, this);
    addButton->setToolTip(tr("Add the fields' size to your sizes"));
    auto* deleteButton = new QPushButton(u"\u2212"_s, this);
    deleteButton->setToolTip(tr("Delete the selected size of yours"));
    connect(addButton, &QPushButton::clicked, this, [this] { addUserPageSetting(); });
    connect(deleteButton, &QPushButton::clicked, this, [this] { deleteUserPageSetting(); });
    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(addButton);
    listButtons->addWidget(deleteButton);
    listButtons->addStretch(1);
    auto* listColumn = new QVBoxLayout;
    listColumn->addWidget(_outlineView, 1);
    listColumn->addLayout(listButtons);

    auto* fieldsColumn = new QVBoxLayout;
    fieldsColumn->addLayout(sizeForm);
    auto* marginRow = new QHBoxLayout;
    marginRow->addWidget(margins);
    marginRow->addWidget(bleeds);
    fieldsColumn->addLayout(marginRow);
    fieldsColumn->addStretch(1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* pageSetup = buttons->addButton(tr("Page Setup\u2026"), QDialogButtonBox::ResetRole);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { okPageLayout(); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { cancelPageLayout(); });
    connect(pageSetup, &QPushButton::clicked, this, [this] { showPageSetup(); });

    auto* columns = new QHBoxLayout;
    columns->addLayout(listColumn, 1);
    columns->addLayout(fieldsColumn, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns, 1);
    layout->addWidget(buttons);
}

void PageLayout::_refreshFields()
{
    _updatingFields = true;
    _widthField->setValue(double(_width));
    _heightField->setValue(double(_height));
    const float margins[4] = {_leftMargin, _rightMargin, _topMargin, _bottomMargin};
    const float bleeds[4] = {_bleedLeftMargin, _bleedRightMargin, _bleedTopMargin, _bleedBottomMargin};
    for (int i = 0; i < 4; ++i) {
        _marginFields[i]->setValue(double(margins[i]));
        _bleedFields[i]->setValue(double(bleeds[i]));
    }
    _orientationField->setCurrentIndex(int(_orientation == PageSettings::Landscape));
    _usePageSetupField->setChecked(_usePageSetup);
    _updatingFields = false;
}

// ---- Properties ----

void PageLayout::setWidth(float width)
{
    _width = width;
    _sizeChanged = true;
    _refreshFields();
}

void PageLayout::setHeight(float height)
{
    _height = height;
    _sizeChanged = true;
    _refreshFields();
}

#define PAGE_LAYOUT_SETTER(Name, field)   \
    void PageLayout::Name(float value)    \
    {                                     \
        field = value;                    \
        _refreshFields();                 \
    }
PAGE_LAYOUT_SETTER(setLeftMargin, _leftMargin)
PAGE_LAYOUT_SETTER(setRightMargin, _rightMargin)
PAGE_LAYOUT_SETTER(setTopMargin, _topMargin)
PAGE_LAYOUT_SETTER(setBottomMargin, _bottomMargin)
PAGE_LAYOUT_SETTER(setBleedLeftMargin, _bleedLeftMargin)
PAGE_LAYOUT_SETTER(setBleedRightMargin, _bleedRightMargin)
PAGE_LAYOUT_SETTER(setBleedTopMargin, _bleedTopMargin)
PAGE_LAYOUT_SETTER(setBleedBottomMargin, _bleedBottomMargin)
#undef PAGE_LAYOUT_SETTER

void PageLayout::setUsePageSetup(bool usePageSetup)
{
    _usePageSetup = usePageSetup;
    _refreshFields();
}

void PageLayout::setOrientation(unsigned orientation)
{
    _orientation = orientation == PageSettings::Landscape ? PageSettings::Landscape : PageSettings::Portrait;
    _refreshFields();
}

// ---- Opening ----

void PageLayout::run()
{
    Comic* comic = _document ? _document->comic() : nullptr;
    if (comic) {
        setUsePageSetup(comic->usePageSetup());
        if (const std::shared_ptr<PageSettings> settings = comic->pageSettings())
            _updateFromPageSettings(*settings);
    }
    _loadPageTypes();
    _sizeChanged = false;
    _ended = false;
    open();
}

void PageLayout::_updateFromPageSettings(const PageSettings& settings)
{
    setOrientation(settings.orientation());
    setWidth(settings.pageSize().width);
    setHeight(settings.pageSize().height);
    setTopMargin(settings.topMargin());
    setBottomMargin(settings.bottomMargin());
    setLeftMargin(settings.leftMargin());
    setRightMargin(settings.rightMargin());
    setBleedLeftMargin(settings.bleedLeftMargin());
    setBleedRightMargin(settings.bleedRightMargin());
    setBleedTopMargin(settings.bleedTopMargin());
    setBleedBottomMargin(settings.bleedBottomMargin());
}

// ---- Page types ----

QVariantList PageLayout::_readPageTypes(const QString& path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return {};
    const std::optional<QVariantMap> root = PropertyList::dictionaryWithContentsOfFile(path);
    if (!root)
        return {};
    QVariantList usable;
    for (const QVariant& value : root->value(PageTypesListKey).toList()) {
        const QVariantMap entry = value.toMap();
        const QString name = entry.value(PageTypeNameKey).toString();
        const Size size = SizeFromString(entry.value(PageFormatSizeKey).toString());
        if (!usableLength(size.width) || !usableLength(size.height)) {
            logFailure(u"PageLayout: the page type \"%1\" of %2 has no usable size; skipped"_s.arg(name, path));
            continue;
        }
        usable.append(entry);
    }
    return usable;
}

void PageLayout::_appendMember(QStandardItem* group, const QString& name,
                               const std::shared_ptr<PageSettings>& settings, bool editable)
{
    auto* member = new QStandardItem(name);
    member->setData(QVariant::fromValue(settings), kSettingsRole);
    member->setData(false, kIsGroupRole);
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (editable)
        flags |= Qt::ItemIsEditable;
    member->setFlags(flags);
    group->appendRow(member);
}

void PageLayout::_loadPageTypes()
{
    if (_pageTypesLoaded)
        return;
    _pageTypesLoaded = true;
    _model->clear();
    const auto newGroup = [this](const QString& name) {
        auto* group = new QStandardItem(name);
        group->setData(true, kIsGroupRole);
        group->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        _model->appendRow(group);
        return group;
    };
    for (const QVariant& value : _readPageTypes(bundlePageTypesPath())) {
        const QVariantMap entry = value.toMap();
        const QString groupName = entry.value(PageTypeGroupKey).toString();
        QStandardItem* group = _pageTypesGroupNamed(groupName);
        if (!group)
            group = newGroup(groupName);
        _appendMember(group, entry.value(PageTypeNameKey).toString(), std::make_shared<PageSettings>(entry), false);
    }
    QStandardItem* user = newGroup(LocalizedString(u"UserSizes"_s));
    for (const QVariant& value : _readPageTypes(userPageFormatsPath())) {
        const QVariantMap entry = value.toMap();
        _appendMember(user, entry.value(PageTypeNameKey).toString(), std::make_shared<PageSettings>(entry), true);
    }
}

QStandardItem* PageLayout::_pageTypesGroupNamed(const QString& name) const
{
    // The user group is appended last, so while the bundle list is read it is never found.
    for (int row = 0; row < _model->rowCount(); ++row) {
        QStandardItem* group = _model->item(row);
        if (group->text() == name)
            return group;
    }
    return nullptr;
}

QStandardItem* PageLayout::_userTypesItem() const
{
    const int count = _model->rowCount();
    return count > 0 ? _model->item(count - 1) : nullptr;
}

bool PageLayout::_isUserGroupItem(QStandardItem* item) const
{
    return item && item->parent() && item->parent() == _userTypesItem();
}

QVariantList PageLayout::pageTypes() const
{
    QVariantList groups;
    for (int row = 0; row < _model->rowCount(); ++row) {
        QStandardItem* group = _model->item(row);
        QVariantList members;
        for (int i = 0; i < group->rowCount(); ++i) {
            QStandardItem* member = group->child(i);
            members.append(QVariantMap{{PageTypeNameKey, member->text()},
                                       {PageTypeSettingsKey, member->data(kSettingsRole)}});
        }
        groups.append(QVariantMap{{PageTypeNameKey, group->text()}, {PageTypeMembersKey, members}});
    }
    return groups;
}

// ---- The list ----

bool PageLayout::outlineViewShouldSelectItem(QStandardItem* item)
{
    if (item && item->data(kIsGroupRole).toBool()) {
        const QModelIndex index = item->index();
        _outlineView->setExpanded(index, !_outlineView->isExpanded(index));
    }
    return true;
}

bool PageLayout::outlineViewShouldExpandItem(QStandardItem* item) const
{
    return item && item->data(kIsGroupRole).toBool();
}

void PageLayout::outlineViewSelectionDidChange()
{
    const QModelIndexList selected = _outlineView->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return;
    if (const std::shared_ptr<PageSettings> settings = settingsOfItem(_model->itemFromIndex(selected.first())))
        _updateFromPageSettings(*settings);
}

// ---- Orientation and settings ----

void PageLayout::_swapWidthAndHeight()
{
    std::swap(_width, _height);
    _refreshFields();
}

void PageLayout::_fixupOrientation()
{
    const bool disagree = (_orientation == PageSettings::Portrait && _width > _height) ||
                          (_orientation == PageSettings::Landscape && _height > _width);
    if (!disagree)
        return;
    if (!_sizeChanged)
        _swapWidthAndHeight();  // only the orientation was chosen: the page follows it
    else
        setOrientation(_width > _height ? PageSettings::Landscape : PageSettings::Portrait);
}

std::shared_ptr<PageSettings> PageLayout::_createPageSettingsFromFields()
{
    auto settings = std::make_shared<PageSettings>();
    _fixupOrientation();
    settings->setTopMargin(_topMargin);
    settings->setBottomMargin(_bottomMargin);
    settings->setLeftMargin(_leftMargin);
    settings->setRightMargin(_rightMargin);
    settings->setBleedTopMargin(_bleedTopMargin);
    settings->setBleedBottomMargin(_bleedBottomMargin);
    settings->setBleedLeftMargin(_bleedLeftMargin);
    settings->setBleedRightMargin(_bleedRightMargin);
    settings->setPageSize(Size(_width, _height));
    settings->setOrientation(_orientation);
    return settings;
}

// ---- User sizes ----

void PageLayout::addUserPageSetting()
{
    QStandardItem* user = _userTypesItem();
    if (!user)
        return;
    const QString base = LocalizedString(u"NewSize"_s);
    const auto taken = [user](const QString& name) {
        for (int i = 0; i < user->rowCount(); ++i)
            if (user->child(i)->text() == name)
                return true;
        return false;
    };
    QString name = base;
    for (int k = 1; taken(name); ++k)
        name = u"%1 %2"_s.arg(base).arg(k);
    _appendMember(user, name, _createPageSettingsFromFields(), true);
    _outlineView->expand(user->index());
}

void PageLayout::deleteUserPageSetting()
{
    const QModelIndexList selected = _outlineView->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return;
    QStandardItem* item = _model->itemFromIndex(selected.first());
    if (!_isUserGroupItem(item))
        return;
    QStandardItem* user = _userTypesItem();
    for (int i = 0; i < user->rowCount(); ++i) {
        if (user->child(i)->text() == item->text()) {
            user->removeRow(i);
            break;
        }
    }
}

bool PageLayout::_saveUserGroup()
{
    QVariantList entries;
    if (QStandardItem* user = _userTypesItem()) {
        for (int i = 0; i < user->rowCount(); ++i) {
            QStandardItem* member = user->child(i);
            const std::shared_ptr<PageSettings> settings = settingsOfItem(member);
            if (!settings)
                continue;
            QVariantMap entry = settings->dictionaryRepresentation();
            entry.insert(PageTypeNameKey, member->text());
            entries.append(entry);
        }
    }
    const QString path = userPageFormatsPath();
    const QString folder = QFileInfo(path).absolutePath();
    // The user's sizes are never lost silently: the folder is made, the file replaced whole.
    if (!QDir().mkpath(folder) ||
        !PropertyList::writePropertyList(QVariantMap{{PageTypesListKey, entries}}, path, PropertyListFormat::XML, true)) {
        logFailure(u"PageLayout: could not save your page sizes to %1"_s.arg(path));
        Alerts::runWithKeys(u"PageFormatsSaveFailed"_s, u"PageFormatsSaveFailedMsg"_s, {path}, {u"OK"_s});
        return false;
    }
    return true;
}

// ---- Closing ----

void PageLayout::okPageLayout()
{
    _endSheet(1);
}

void PageLayout::cancelPageLayout()
{
    _endSheet(0);
}

void PageLayout::showPageSetup()
{
    ComicDocument* document = _document;
    QPointer<QWidget> window = _window;
    _endSheet(0);
    if (document)
        document->runPageLayout(window);
}

void PageLayout::_endSheet(int returnCode)
{
    if (_ended)
        return;
    _ended = true;
    sheetDidEnd(returnCode);
    done(returnCode == 1 ? QDialog::Accepted : QDialog::Rejected);
}

void PageLayout::sheetDidEnd(int returnCode)
{
    // An in-place rename still being typed counts.
    if (QWidget* editor = _outlineView->focusWidget(); editor && editor != _outlineView)
        _outlineView->setFocus();
    _saveUserGroup();
    Comic* comic = _document ? _document->comic() : nullptr;
    if (returnCode == 1 && comic)
        _document->changePageSettings(_createPageSettingsFromFields(), _usePageSetup);
    emit sheetEnded(returnCode);
}

void PageLayout::observeValueForKeyPath(const QString& keyPath, Object*, const ChangeRecord&, void*)
{
    if (keyPath != u"pageSettings"_s || !_observedComic)
        return;
    if (const std::shared_ptr<PageSettings> settings = _observedComic->pageSettings())
        _updateFromPageSettings(*settings);
}
