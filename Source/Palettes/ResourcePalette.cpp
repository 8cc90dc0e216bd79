/*
 * Shows a grid of resource records in a floating chooser window and writes the uuid of the picked
 * one to a bound target. A show binds the target and reads its present value, sets the resource
 * type, then builds the record lists per family, fills the grid and marks the current record.
 * Picks travel back through _pushCurrentResource() while the window stays open, and done() cuts
 * the binding before hiding it. Binding and type must be set before showResourcePalette(), which
 * reads both. One palette serves every caller, so a new show replaces the earlier target.
 */
#include "Palettes/ResourcePalette.h"

#include "Documents/AppController.h"
#include "Documents/ComicDocument.h"
#include "Foundation/Object+DWAdditions.h"
#include "Kit/DWResourceWell.h"
#include "Kit/DWRoundedBox.h"
#include "Kit/DWTitlelessKeyWindow.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Runtime/KeyValueBinding.h"
#include "Styles/ResourcesManager.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// Has the same "filter-" prefix as the family keys, because the full list is stored beside the
// families in one map and is looked up by setFilter() in the same way.
const QString kFilterAllFamilies = u"filter-AllFamilies"_s;

namespace {

const QString kCurrentResourceBinding = u"currentResource"_s;
// A grid cell of 84 leaves a tile of 80 after the margin of 2 on each side; the icon's 56 and the
// name line under it must both fit in that height.
constexpr int kItemSize = 84;
constexpr int kIconSize = 56;

ResourcePalette* sharedPalette = nullptr;

}

// The records of the grid: the icon is drawn by its provider the first time the item is painted.
class ResourceExemplarModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    // The reset makes the view drop its indexes and selection, so a row has to be selected after
    // this call, not before it.
    void setRecords(const ResourceRecordList& records)
    {
        beginResetModel();
        _records = records;
        endResetModel();
    }
    const ResourceRecordList& records() const { return _records; }
    // A flat list: a valid parent is one of the records, and records have no children.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(_records.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= int(_records.size()))
            return {};
        const ResourceRecord& record = *_records[size_t(index.row())];
        switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole: return record.name();
        // The icon is asked for here and not in setRecords(), so records that are never scrolled
        // into view cost no drawing.
        case Qt::DecorationRole: return record.resourceIcon();
        case Qt::UserRole: return record.uuid();
        default: return {};
        }
    }

private:
    ResourceRecordList _records;
};

namespace {

// A tile with the icon fitted in its upper part and the name under it.
class ResourceItemView : public DWCollectionItemView
{
public:
    using DWCollectionItemView::DWCollectionItemView;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const QRectF tile = QRectF(option.rect).adjusted(2, 2, -2, -2);
        drawTile(*painter, tile, selected, QColor(60, 62, 70), option.palette.color(QPalette::Highlight));
        const QImage icon = index.data(Qt::DecorationRole).value<QImage>();
        // For a cell at 0,0 the tile runs from 2 to 82, so the icon box covers x 14 to 70 and y 6
        // to 62.
        const QRectF iconBox(tile.center().x() - kIconSize / 2.0, tile.top() + 4, kIconSize, kIconSize);
        if (!icon.isNull()) {
            // Only the proportions of the icon count: 100 by 50 becomes 56 by 28, centred in the
            // box, and an icon smaller than the box is enlarged to fill it.
            QSizeF fitted = QSizeF(icon.size()).scaled(iconBox.size(), Qt::KeepAspectRatio);
            const QRectF target(iconBox.center().x() - fitted.width() / 2, iconBox.center().y() - fitted.height() / 2,
                                fitted.width(), fitted.height());
            painter->save();
            painter->setRenderHint(QPainter::SmoothPixmapTransform);
            painter->drawImage(target, icon);
            painter->restore();
        }
        const QRectF nameBox(tile.left() + 2, iconBox.bottom() + 2, tile.width() - 4, tile.bottom() - iconBox.bottom() - 4);
        painter->save();
        QFont font = option.font;
        // Two points below the view's font but at least 7: 13 gives 11, and 8 gives 7. A font
        // sized in pixels reports -1 and so gets 7 as well.
        font.setPointSizeF(std::max(7.0, font.pointSizeF() - 2));
        painter->setFont(font);
        painter->setPen(Qt::white);
        const QString name = QFontMetricsF(font).elidedText(index.data().toString(), Qt::ElideRight, nameBox.width());
        painter->drawText(nameBox, Qt::AlignHCenter | Qt::AlignTop, name);
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {kItemSize, kItemSize}; }
};

// The palette in the documents' place of the carrousels' link: only the palette is there.
class ResourcePaletteLink : public CarrouselLink
{
public:
    QWidget* styleCarrouselForObject(StyledObject*, Stylesheet*) override { return nullptr; }
    QWidget* resourceCarrouselForElement(Element*, StyledObject*, const QString&, const QString&) override
    {
        return nullptr;
    }
    // The rectangle is in the coordinates of the given window. The first call creates the shared
    // palette.
    void showResourcePalette(Object* object, const QString& keyPath, const QString& resourcesType, const Rect& rect,
                             QWidget* window) override
    {
        ResourcePalette::sharedResourcePalette().showForObject(object, keyPath, resourcesType, rect, window);
    }
};

}

// ============================================================================================
// The one palette
// ============================================================================================

ResourcePalette& ResourcePalette::sharedResourcePalette()
{
    if (!sharedPalette) {
        sharedPalette = new ResourcePalette;
        // Lives as long as the application.
        QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [] {
            delete sharedPalette;
            sharedPalette = nullptr;
        });
    }
    return *sharedPalette;
}

// Only moves the window beside the well; it neither binds the well nor shows the palette, which
// showForResourceWell() does.
ResourcePalette& ResourcePalette::sharedResourcePaletteForResourceWell(DWResourceWell* well)
{
    ResourcePalette& palette = sharedResourcePalette();
    if (well)
        palette.window()->displayNextToView(well);
    return palette;
}

// Null until something has asked for the shared palette; for callers that want to look at it
// without creating it.
ResourcePalette* ResourcePalette::existingResourcePalette()
{
    return sharedPalette;
}

// Registers the two ways in, from a resource well and from a document's carrousel link. Nothing is
// built here: the palette is created when one of them first fires.
void ResourcePalette::install()
{
    DWResourceWell::setPaletteOpener([](DWResourceWell* well) { sharedResourcePalette().showForResourceWell(well); });
    ComicDocument::setDefaultCarrouselLink(std::make_shared<ResourcePaletteLink>());
}

ResourcePalette::ResourcePalette()
{
    _frame = ChooserWindow::make(u"ResourcePalette"_s, QSize(300, 420));
    _familyMenu = new QComboBox(_frame.filterBox);
    _familyMenu->setObjectName(u"familyMenu"_s);
    _frame.filterLayout->insertWidget(0, _familyMenu);
    _familyMenu->hide();
    _model = new ResourceExemplarModel(this);
    DWSelectableCollectionView* grid = _frame.collectionView;
    // A view doesn't own its item delegate, so the grid is made its parent to have it deleted with
    // the grid.
    grid->setItemDelegate(new ResourceItemView(grid));
    grid->setGridSize(QSize(kItemSize, kItemSize));
    grid->setModel(_model);
    grid->setCollectionDelegate(this);
    connect(_familyMenu, &QComboBox::activated, this, [this](int index) {
        if (!_updatingMenu)
            setFilter(_familyMenu->itemData(index).toString());
    });
    // Every keystroke searches, as the user types.
    connect(_frame.searchField, &QLineEdit::textEdited, this, [this](const QString& text) { search(text); });
    connect(_frame.window, &DWTitlelessKeyWindow::resignedKey, this, &ResourcePalette::windowDidResignKey);
}

ResourcePalette::~ResourcePalette()
{
    // The grid must not call back into a palette that is being destroyed. The model, a child of
    // the palette, is deleted only after this body has run, hence after the window.
    _frame.collectionView->setCollectionDelegate(nullptr);
    delete _frame.window;
}

// ============================================================================================
// Binding
// ============================================================================================

void ResourcePalette::bindCurrentResource(QObject* target, const QString& keyPath)
{
    unbindCurrentResource();
    if (!target || keyPath.isEmpty())
        return;
    // Two kinds of target: an Object goes through key-value binding, any other QObject through a
    // Qt property of that name. At most one is bound at a time, since unbinding comes first.
    if (auto* object = qobject_cast<Object*>(target)) {
        KeyValueBindingInfo info;
        info.observedObject = object;
        info.observedKeyPath = keyPath;
        KeyValueBinding::bind(this, kCurrentResourceBinding, info);
    } else {
        _propertyTarget = target;
        _propertyName = keyPath.toUtf8();
    }
    // The palette starts from the target's value, so the grid shows it chosen.
    if (auto* object = qobject_cast<Object*>(target))
        _currentResource = object->valueForKeyPath(keyPath).toString();
    else
        _currentResource = target->property(_propertyName.constData()).toString();
}

void ResourcePalette::unbindCurrentResource()
{
    KeyValueBinding::unbind(this, kCurrentResourceBinding);
    _propertyTarget = nullptr;
    _propertyName.clear();
}

// The property target is looked at first, then the key-value binding; null when neither is set or
// the target has died.
QObject* ResourcePalette::boundTarget() const
{
    if (_propertyTarget)
        return _propertyTarget;
    const std::optional<KeyValueBindingInfo> info = KeyValueBinding::infoForBinding(this, kCurrentResourceBinding);
    return info ? info->observedObject.data() : nullptr;
}

void ResourcePalette::_pushCurrentResource()
{
    // A target that died since took its binding with it (both are guarded pointers).
    notifyBoundObjectForKey(*this, kCurrentResourceBinding);
    // Writes only a value that differs, so picking the same record again doesn't set the property
    // a second time.
    if (_propertyTarget && _propertyTarget->property(_propertyName.constData()).toString() != _currentResource)
        _propertyTarget->setProperty(_propertyName.constData(), _currentResource);
}

// ============================================================================================
// Showing
// ============================================================================================

void ResourcePalette::showForResourceWell(DWResourceWell* well)
{
    if (!well)
        return;
    window()->displayNextToView(well);
    bindCurrentResource(well, u"resourceID"_s);
    setResourcesType(well->resourcesType());
    showResourcePalette();
}

void ResourcePalette::showForObject(Object* object, const QString& keyPath, const QString& resourcesType,
                                    const Rect& rect, QWidget* window)
{
    if (!object)
        return;
    bindCurrentResource(object, keyPath);
    setResourcesType(resourcesType);
    showResourcePaletteAroundRect(rect, window);
}

void ResourcePalette::showResourcePaletteAroundRect(const Rect& rect, QWidget* window)
{
    if (window) {
        // Rounds outwards to whole pixels before moving to screen coordinates: a span from 10.4 to
        // 30.9 becomes 10 to 31, so the palette keeps clear of the whole rectangle. Without a
        // window the palette appears where it last stood.
        const QRect inWindow = rect.toQRectF().toAlignedRect();
        this->window()->displayNextToRect(QRect(window->mapToGlobal(inWindow.topLeft()), inWindow.size()), window);
    }
    showResourcePalette();
}

void ResourcePalette::showResourcePalette()
{
    // The order matters: the lists must exist before setFilter() can look one up, and setFilter()
    // resets the grid, so the current record is selected after it. Clearing the search field
    // starts no search, as textEdited fires only for the user's typing.
    _makeResourceExemplarsForFamilies();
    setFilter(kFilterAllFamilies);
    _frame.searchField->clear();
    _selectCurrentResourceInGrid();
    window()->makeKeyAndOrderFront();
    _frame.collectionView->setFocus(Qt::OtherFocusReason);
}

// When the current resource isn't among the records shown, the grid stays without a selection, as
// setFilteredResourceExemplars() left it.
void ResourcePalette::_selectCurrentResourceInGrid()
{
    const ResourceRecordList& shown = _model->records();
    for (size_t row = 0; row < shown.size(); ++row) {
        if (shown[row]->uuid() == _currentResource) {
            const QModelIndex index = _model->index(int(row));
            _frame.collectionView->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
            _frame.collectionView->scrollTo(index);
            return;
        }
    }
}

// ============================================================================================
// Lists
// ============================================================================================

void ResourcePalette::_makeResourceExemplarsForFamilies()
{
    ResourcesManager& registry = ResourcesManager::sharedResourcesManager();
    _allResourceExemplars.clear();
    // Without a type the list stays empty, and so does the grid.
    if (!_resourcesType.isEmpty())
        _allResourceExemplars = registry.resourcesOfType(_resourcesType);
    _familiesResourcesExemplars.clear();
    QVariantList entries;
    for (const std::shared_ptr<ResourceRecord>& record : _allResourceExemplars) {
        const QVariant resource = registry.resourceForResourceUUID(record->uuid(), record->type());
        const QString key = u"filter-"_s + AppController::familyForResource(resource);
        // The first record of a family creates its list and its menu entry, so the menu follows
        // the order in which families turn up. Later records only join the list.
        auto [family, isNew] = _familiesResourcesExemplars.try_emplace(key);
        if (isNew)
            entries.append(QVariantMap{{u"family"_s, key}, {u"localizedFamily"_s, Bundle::mainBundle().localizedStringForKey(key, QString())}});
        family->second.push_back(record);
    }
    _filteredResourceExemplars = _allResourceExemplars;
    _filter = kFilterAllFamilies;
    _familiesResourcesExemplars[kFilterAllFamilies] = _allResourceExemplars;
    // A choice of family makes sense from two upwards: records of two families give three entries,
    // with "all" last. With one or none, _families is left invalid, which hides the menu.
    if (entries.size() >= 2) {
        entries.append(QVariantMap{{u"family"_s, kFilterAllFamilies},
                                   {u"localizedFamily"_s, Bundle::mainBundle().localizedStringForKey(kFilterAllFamilies, QString())}});
        _families = entries;
    } else {
        _families = QVariant();
    }
    _refreshFamilyMenu();
    notifyBoundObjectForKey(*this, u"families"_s);
    notifyBoundObjectForKey(*this, u"filter"_s);
}

void ResourcePalette::_refreshFamilyMenu()
{
    _updatingMenu = true;
    _familyMenu->clear();
    for (const QVariant& entry : _families.toList()) {
        const QVariantMap map = entry.toMap();
        const QString key = map.value(u"family"_s).toString();
        QString title = map.value(u"localizedFamily"_s).toString();
        // A family without a localized name shows its class's name.
        if (title.isEmpty() || title == key)
            title = key == kFilterAllFamilies ? LocalizedString(u"All"_s) : key.mid(int(qstrlen("filter-")));
        _familyMenu->addItem(title, key);
    }
    _familyMenu->setVisible(_families.isValid());
    _updatingMenu = false;
}

void ResourcePalette::setFilter(const QString& filter)
{
    const auto found = _familiesResourcesExemplars.find(filter);
    // An unknown key empties the grid instead of keeping the former list.
    setFilteredResourceExemplars(found == _familiesResourcesExemplars.end() ? ResourceRecordList() : found->second);
    _filter = filter;
    _updatingMenu = true;
    // findData() gives -1 for a key without an entry, as when the menu is empty, and the menu then
    // shows no current item.
    _familyMenu->setCurrentIndex(_familyMenu->findData(filter));
    _updatingMenu = false;
    notifyBoundObjectForKey(*this, u"filter"_s);
}

// Both the family filter and the search end here, so the grid and _filteredResourceExemplars hold
// the same records. _filter is left alone: a search doesn't change the chosen family.
void ResourcePalette::setFilteredResourceExemplars(const ResourceRecordList& list)
{
    _frame.collectionView->clearSelection();
    _filteredResourceExemplars = list;
    _model->setRecords(list);
    _resourceExemplarsInSelectedFamily.clear();
}

void ResourcePalette::search(const QString& text)
{
    if (text.isEmpty())
        return;
    // Both sides are put in upper case, so case doesn't matter, and the text may stand anywhere in
    // the name.
    const QString wanted = text.toUpper();
    ResourceRecordList narrowed;
    for (const std::shared_ptr<ResourceRecord>& record : _filteredResourceExemplars)
        if (record->name().toUpper().contains(wanted))
            narrowed.push_back(record);
    setFilteredResourceExemplars(narrowed);
}

// ============================================================================================
// Choosing and closing
// ============================================================================================

void ResourcePalette::_chooseResourceAt(const QModelIndex& index)
{
    // The row is used directly as a position in the records, which holds only for an index of this
    // model.
    if (!index.isValid() || index.model() != _model)
        return;
    _currentResource = _model->records()[size_t(index.row())]->uuid();
    _pushCurrentResource();
}

void ResourcePalette::itemWasClicked(const QModelIndex& index, DWSelectableCollectionView* view)
{
    // A click that left the item unselected writes nothing.
    if (index.isValid() && view->selectionModel()->isSelected(index))
        _chooseResourceAt(index);
}

void ResourcePalette::itemWasDoubleClicked(const QModelIndex& index, DWSelectableCollectionView*)
{
    // Writes before closing, because done() removes the target the choice goes to.
    _chooseResourceAt(index);
    done();
}

void ResourcePalette::returnKeyPressedInCollectionView(DWSelectableCollectionView*)
{
    // Writes nothing itself: a click has already pushed its choice.
    done();
}

void ResourcePalette::windowDidResignKey()
{
    // Losing the keyboard closes the palette. The check keeps a window that is already hidden from
    // being closed again.
    if (window()->isVisible())
        done();
}

void ResourcePalette::done()
{
    // From here until the next show, no target receives a choice. _currentResource keeps its value
    // and is read anew by the next binding.
    unbindCurrentResource();
    _frame.orderOut();
}
