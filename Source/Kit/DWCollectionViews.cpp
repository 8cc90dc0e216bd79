#include "Kit/DWCollectionViews.h"

#include "Kit/KitColor.h"
#include "Kit/KitGradients.h"

#include <QDrag>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>

#include <algorithm>

// ---- Selectable collection view ----

DWSelectableCollectionView::DWSelectableCollectionView(QWidget* parent)
    : QListView(parent)
{
    setViewMode(QListView::IconMode);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setMovement(QListView::Static);
    // After the movement: a static list turns dragging off, and items are dragged out of it.
    setDragEnabled(true);
    setResizeMode(QListView::Adjust);
    setItemDelegate(new DWCollectionItemView(this));
}

void DWSelectableCollectionView::_selectOnly(const QModelIndex& index)
{
    selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
}

void DWSelectableCollectionView::singleClickOnItem(const QModelIndex& index)
{
    setFocus(Qt::MouseFocusReason);
    if (index.isValid() && index.model() == model() && selectionModel()->isSelected(index))
        _selectOnly(index);
    if (_delegate)
        _delegate->itemWasClicked(index, this);
}

void DWSelectableCollectionView::singleClickOnItem(const QModelIndex& index, bool modifier)
{
    setFocus(Qt::MouseFocusReason);
    if (!index.isValid() || index.model() != model())
        return;
    QItemSelectionModel* selection = selectionModel();
    if (modifier) {
        selection->select(index, selection->isSelected(index) ? QItemSelectionModel::Deselect
                                                              : QItemSelectionModel::Select);
        selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        update(index);
    } else if (!(selection->isSelected(index) && selection->selectedIndexes().size() == 1)) {
        _selectOnly(index);
    }
    if (_delegate)
        _delegate->itemWasClicked(index, this);
}

void DWSelectableCollectionView::doubleClickOnItem(const QModelIndex& index)
{
    setFocus(Qt::MouseFocusReason);
    if (_delegate)
        _delegate->itemWasDoubleClicked(index, this);
}

bool DWSelectableCollectionView::initiateDrag(QMimeData* data)
{
    return _delegate && _delegate->writeItems(this, selectionModel()->selectedIndexes(), data);
}

QList<int> DWSelectableCollectionView::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedIndexes())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void DWSelectableCollectionView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Tab) {
        focusNextChild();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && _delegate)
        _delegate->returnKeyPressedInCollectionView(this);
    const QModelIndex before = currentIndex();
    QListView::keyPressEvent(event);
    // Moving with the keys selects like a click, and is told like one.
    if (currentIndex() != before && currentIndex().isValid() && selectionModel()->isSelected(currentIndex()))
        singleClickOnItem(currentIndex());
}

void DWSelectableCollectionView::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || !index.isValid()) {
        QListView::mousePressEvent(event);
        return;
    }
    const bool modifier = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::MetaModifier);
    singleClickOnItem(index, modifier);
    // The list still sees the press, for dragging, but leaves the selection alone.
    const QAbstractItemView::SelectionMode mode = selectionMode();
    setSelectionMode(QAbstractItemView::NoSelection);
    QListView::mousePressEvent(event);
    setSelectionMode(mode);
}

void DWSelectableCollectionView::mouseReleaseEvent(QMouseEvent* event)
{
    const QAbstractItemView::SelectionMode mode = selectionMode();
    setSelectionMode(QAbstractItemView::NoSelection);
    QListView::mouseReleaseEvent(event);
    setSelectionMode(mode);
}

void DWSelectableCollectionView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid())
        doubleClickOnItem(index);
}

void DWSelectableCollectionView::startDrag(Qt::DropActions supportedActions)
{
    auto data = std::make_unique<QMimeData>();
    if (!initiateDrag(data.get()))
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(data.release());
    drag->exec(supportedActions);
}

// ---- Item tiles ----

void DWCollectionItemView::drawTile(QPainter& painter, const QRectF& rect, bool selected, const QColor& base,
                                    const QColor& highlight)
{
    painter.fillRect(rect, selected ? highlight : base);
    const QRectF tile = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    Kit::drawGradient(painter, tile, KitGradients::collectionItem(), -90);
    painter.save();
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(tile);
    painter.restore();
}

void DWCollectionItemView::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const bool selected = option.state & QStyle::State_Selected;
    const QColor base = Kit::ancestorColor(option.widget ? option.widget->parentWidget() : nullptr).toQColor();
    drawTile(*painter, QRectF(option.rect), selected, base, option.palette.color(QPalette::Highlight));
    QStyleOptionViewItem content = option;
    content.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    QStyledItemDelegate::paint(painter, content, index);
}

// ---- Table ----

DWTableView::DWTableView(QWidget* parent)
    : QTableView(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    viewport()->setAutoFillBackground(false);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::AlternateBase, Qt::transparent);
    palette.setColor(QPalette::Highlight, Qt::transparent);
    palette.setColor(QPalette::HighlightedText, palette.color(QPalette::Text));
    setPalette(palette);
    setShowGrid(false);
    setFrameShape(QFrame::NoFrame);
    setDragEnabled(true);
}

QImage DWTableView::fittedDragImage(const QImage& picture)
{
    QImage image(kDragImageSize, kDragImageSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (picture.isNull())
        return image;
    QSizeF size = picture.size();
    if (size.width() > kDragImageSize || size.height() > kDragImageSize)
        size.scale(kDragImageSize, kDragImageSize, Qt::KeepAspectRatio);
    const QRectF target((kDragImageSize - size.width()) / 2, (kDragImageSize - size.height()) / 2, size.width(),
                        size.height());
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(0.5);
    painter.drawImage(target, picture);
    return image;
}

QImage DWTableView::rowsDragImage(const QImage& rows)
{
    QImage image(rows.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QColor ground(Qt::darkGray);
    ground.setAlphaF(0.5f);
    painter.fillRect(image.rect(), ground);
    painter.drawImage(0, 0, rows);
    return image;
}

QImage DWTableView::_renderRows(const QModelIndexList& rows)
{
    QRect area;
    for (const QModelIndex& index : rows)
        area |= visualRect(index);
    area &= viewport()->rect();
    if (area.isEmpty())
        return QImage();
    return viewport()->grab(area).toImage();
}

QImage DWTableView::dragImageForRows(const QModelIndexList& rows, int column)
{
    if (column != 0)
        return fittedDragImage(_dragDelegate ? _dragDelegate->dragImageForRows(rows, column) : QImage());
    return rowsDragImage(_renderRows(rows));
}

void DWTableView::mousePressEvent(QMouseEvent* event)
{
    _pressColumn = columnAt(int(event->position().x()));
    QTableView::mousePressEvent(event);
}

void DWTableView::startDrag(Qt::DropActions supportedActions)
{
    const QModelIndexList rows = selectionModel()->selectedIndexes();
    if (rows.isEmpty() || !model())
        return;
    QMimeData* data = model()->mimeData(rows);
    if (!data)
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    const QImage picture = dragImageForRows(rows, _pressColumn);
    if (!picture.isNull()) {
        drag->setPixmap(QPixmap::fromImage(picture));
        drag->setHotSpot(QPoint(picture.width() / 2, picture.height() / 2));
    }
    drag->exec(supportedActions);
}
