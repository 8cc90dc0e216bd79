/*
 * Fills a grid of pictures from a data source and handles its painting, clicks and drags.
 * reloadData() pulls the items into the model; the item view asks the model for each picture as it
 * paints, and the model caches them by row and pixel size. A picture that arrives later goes
 * through _deliver(), which signals the change so that the tile is painted again. A press on an
 * unselected item clicks at once, while one on a selected item waits: the release carries it out
 * and a drag cancels it.
 */
#include "Kit/DWImageBrowserViews.h"

#include "Foundation/Image+DWAdditions.h"
#include "Kit/DWDragImage.h"
#include "Platform/Drawing/Color+DWAdditions.h"
#include "Platform/Geometry/DWGeometry.h"

#include <QApplication>
#include <QDrag>
#include <QFontMetrics>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

// ---- Model ----

void DWWorkingImageBrowserModel::setItems(std::vector<std::shared_ptr<DWWorkingBrowserObject>> items)
{
    beginResetModel();
    _items = std::move(items);
    // Both vectors must keep the same length: pictureForRow() checks the row against the items and
    // then indexes the pictures with it.
    _pictures.assign(_items.size(), {});
    // Deliveries under way compare their number with this one, so a picture asked for before the
    // reset cannot land on a new item in the same row.
    ++_generation;
    endResetModel();
}

std::shared_ptr<DWWorkingBrowserObject> DWWorkingImageBrowserModel::itemAtRow(int row) const
{
    return row >= 0 && size_t(row) < _items.size() ? _items[size_t(row)] : nullptr;
}

// Only looks: a size nobody asked for is reported as NotAsked, and no entry is made for it.
DWWorkingImageBrowserModel::PictureState DWWorkingImageBrowserModel::pictureState(int row, QSize size) const
{
    if (row < 0 || size_t(row) >= _pictures.size())
        return PictureState::Failed;
    const auto& pictures = _pictures[size_t(row)];
    const auto found = pictures.find({size.width(), size.height()});
    return found == pictures.end() ? PictureState::NotAsked : found->second.state;
}

// The first call for a row and size moves its entry on from NotAsked; later calls hand back what
// is stored. A failure is therefore kept, and not tried again until setItems() drops the entry.
QImage DWWorkingImageBrowserModel::pictureForRow(int row, QSize size, PictureState* state) const
{
    const std::shared_ptr<DWWorkingBrowserObject> item = itemAtRow(row);
    if (!item || size.isEmpty()) {
        if (state)
            *state = PictureState::Failed;
        return QImage();
    }
    const SizeKey key{size.width(), size.height()};
    Picture& picture = _pictures[size_t(row)][key];
    if (picture.state == PictureState::NotAsked) {
        picture.image = item->imageRepresentation();
        if (!picture.image.isNull()) {
            picture.state = PictureState::Loaded;
        } else {
            // Set before the item is asked, or it would overwrite the state of a picture delivered
            // within the call.
            picture.state = PictureState::Asked;
            // The delivery may come at once (the picture was at hand) or long after, when the
            // items may have been replaced or this model be gone.
            const QPointer<const DWWorkingImageBrowserModel> self(this);
            const quint64 generation = _generation;
            // While this is set, _deliver() stores the picture without signalling: the result is
            // read just below, and a change signal would come in the middle of painting.
            _asking = true;
            item->generateImageRepresentationForView(size, [self, generation, row, key](const QImage& image) {
                if (self && self->_generation == generation)
                    self->_deliver(row, key, image);
            });
            _asking = false;
        }
    }
    // Asked again after a synchronous delivery: look the entry up afresh.
    const Picture& current = _pictures[size_t(row)][key];
    if (state)
        *state = current.state;
    return current.image;
}

void DWWorkingImageBrowserModel::_deliver(int row, SizeKey key, const QImage& image) const
{
    if (row < 0 || size_t(row) >= _pictures.size())
        return;
    Picture& picture = _pictures[size_t(row)][key];
    picture.image = image;
    // A null image is how an item reports that it could not make the picture.
    picture.state = image.isNull() ? PictureState::Failed : PictureState::Loaded;
    if (!_asking) {
        const QModelIndex changed = index(row, 0);
        // The signal is not const, while the cache is filled from const calls made during
        // painting.
        emit const_cast<DWWorkingImageBrowserModel*>(this)->dataChanged(changed, changed, {Qt::DecorationRole});
    }
}

int DWWorkingImageBrowserModel::rowCount(const QModelIndex& parent) const
{
    // The items have no children; without the 0, each would seem to hold the whole list again.
    return parent.isValid() ? 0 : int(_items.size());
}

QVariant DWWorkingImageBrowserModel::data(const QModelIndex& index, int role) const
{
    const std::shared_ptr<DWWorkingBrowserObject> item = itemAtRow(index.row());
    if (!item || index.parent().isValid())
        return QVariant();
    // The decoration role gets nothing here, since the item view takes pictures straight from
    // pictureForRow().
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
        return item->imageTitle();
    default:
        return QVariant();
    }
}

Qt::ItemFlags DWWorkingImageBrowserModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

// ---- Item view ----

QRect DWWorkingImageBrowserItemView::pictureRect(const QRect& item, const QSize& iconSize)
{
    // In an item 104 wide, a 96 by 72 picture starts (104 - 96) / 2 = 4 from the left and 4 from
    // the top.
    return QRect(item.x() + (item.width() - iconSize.width()) / 2, item.y() + kMargin, iconSize.width(),
                 iconSize.height());
}

QRect DWWorkingImageBrowserItemView::titleRect(const QRect& item, const QSize& iconSize)
{
    const int top = item.y() + kMargin + iconSize.height() + 2;
    // bottom() is the last row inside the rectangle, hence the + 1. For an item at y 0, 96 high,
    // with a 72 high icon, the caption starts at 4 + 72 + 2 = 78 and is 95 + 1 - 4 - 78 = 14 high.
    return QRect(item.x() + kMargin, top, item.width() - 2 * kMargin, item.bottom() + 1 - kMargin - top);
}

QFont DWWorkingImageBrowserItemView::titleFont()
{
    QFont font = QApplication::font();
    font.setPixelSize(kTitlePointSize);
    return font;
}

QRectF DWWorkingImageBrowserItemView::fittedRect(const QSize& picture, const QRectF& rect)
{
    // An empty picture has no proportions to keep, so it gets an empty rectangle without any
    // fitting.
    if (picture.isEmpty() || rect.isEmpty())
        return QRectF();
    const Rect fitted = DWFitRectInRect(Rect(0, 0, float(picture.width()), float(picture.height())),
                                        Rect(float(rect.x()), float(rect.y()), float(rect.width()), float(rect.height())),
                                        false);
    return fitted.toQRectF();
}

void DWWorkingImageBrowserItemView::drawPlaceholder(QPainter& painter, const QRectF& rect)
{
    // A dashed frame with a small landscape in it: a picture belongs here and could not be shown.
    const qreal side = std::min(rect.width(), rect.height()) * 0.6;
    // An area of 96 by 72 gives a side of 72 * 0.6 = 43.2; when the shorter edge is under about
    // 6.7, the side falls below 4 and nothing is drawn.
    if (side < 4)
        return;
    const QRectF frame(rect.center().x() - side / 2, rect.center().y() - side * 0.4, side, side * 0.8);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor line(255, 255, 255, 110);
    painter.setPen(QPen(line, 1.5, Qt::DashLine));
    painter.setBrush(QColor(255, 255, 255, 25));
    painter.drawRoundedRect(frame, 4, 4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(line);
    QPainterPath hills;
    hills.moveTo(frame.left() + side * 0.15, frame.bottom() - side * 0.15);
    hills.lineTo(frame.left() + side * 0.4, frame.top() + side * 0.35);
    hills.lineTo(frame.left() + side * 0.6, frame.bottom() - side * 0.3);
    hills.lineTo(frame.left() + side * 0.7, frame.top() + side * 0.45);
    hills.lineTo(frame.right() - side * 0.15, frame.bottom() - side * 0.15);
    hills.closeSubpath();
    painter.drawPath(hills);
    painter.drawEllipse(QPointF(frame.right() - side * 0.25, frame.top() + side * 0.2), side * 0.07, side * 0.07);
    painter.restore();
}

void DWWorkingImageBrowserItemView::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const
{
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    const auto* model = qobject_cast<const DWWorkingImageBrowserModel*>(index.model());
    if (!model)
        return;
    // sizeHint() falls back to the same default; the two must agree, or the picture and caption
    // would not fit the item.
    const QSize iconSize = view ? view->iconSize() : DWWorkingImageBrowserView::kDefaultIconSize;
    const QRect pictureArea = pictureRect(option.rect, iconSize);
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    DWWorkingImageBrowserModel::PictureState state;
    // Asked for in device pixels: at a ratio of 2, a 96 by 72 icon needs a 192 by 144 picture,
    // cached apart from the one for ratio 1.
    const QImage picture = model->pictureForRow(index.row(), (QSizeF(iconSize) * ratio).toSize(), &state);

    painter->save();
    // While a picture is still on its way the area stays empty; the placeholder is kept for
    // failures.
    if (!picture.isNull()) {
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(fittedRect(picture.size(), QRectF(pictureArea)), picture);
    } else if (state == DWWorkingImageBrowserModel::PictureState::Failed) {
        drawPlaceholder(*painter, QRectF(pictureArea));
    }
    const QString title = index.data(Qt::DisplayRole).toString();
    if (!title.isEmpty()) {
        const QRect area = titleRect(option.rect, iconSize);
        const QFont font = titleFont();
        painter->setFont(font);
        painter->setPen(monoContrastColor(vestrelGrey1()).toQColor());
        painter->drawText(area, Qt::AlignHCenter | Qt::AlignTop,
                          QFontMetrics(font).elidedText(title, Qt::ElideRight, area.width()));
    }
    // Drawn last, so that the veil lies over both picture and caption.
    if (option.state & QStyle::State_Selected) {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(255, 255, 255, 64));
        painter->drawRoundedRect(QRectF(option.rect), kSelectionRadius, kSelectionRadius);
    }
    painter->restore();
}

QSize DWWorkingImageBrowserItemView::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    const QSize iconSize = view ? view->iconSize() : DWWorkingImageBrowserView::kDefaultIconSize;
    const int titleHeight = QFontMetrics(titleFont()).height();
    // The last 2 is the gap titleRect() leaves above the caption. A 96 by 72 icon gives 96 + 8 =
    // 104 across and 72 + 8 + 2 = 82 plus one caption line down.
    return QSize(iconSize.width() + 2 * kMargin, iconSize.height() + titleHeight + 2 * kMargin + 2);
}

// ---- Browser view ----

DWWorkingImageBrowserView::DWWorkingImageBrowserView(QWidget* parent)
    : DWSelectableCollectionView(parent)
{
    setItemDelegate(new DWWorkingImageBrowserItemView(this));
    setModel(&_model);
    setIconSize(kDefaultIconSize);
    // Holds because sizeHint() depends on the icon size and font but not on the item, and spares
    // the list from measuring each one.
    setUniformItemSizes(true);
    setSpacing(6);
    setFrameShape(QFrame::NoFrame);
    // The browsers sit on the window's dark grey.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, vestrelGrey1().toQColor());
    palette.setColor(QPalette::Window, vestrelGrey1().toQColor());
    setPalette(palette);
    viewport()->setAutoFillBackground(true);
}

void DWWorkingImageBrowserView::setDelegate(ImageBrowserDataSource* delegate)
{
    _dataSource = delegate;
    setCollectionDelegate(delegate);
}

void DWWorkingImageBrowserView::reloadData()
{
    std::vector<std::shared_ptr<DWWorkingBrowserObject>> items;
    if (_dataSource) {
        // A negative count is taken as 0; cast to size_t, it would make reserve() ask for a huge
        // block.
        const int count = std::max(0, _dataSource->numberOfItemsInImageBrowser(this));
        items.reserve(size_t(count));
        for (int i = 0; i < count; ++i)
            items.push_back(_dataSource->imageBrowserItemAtIndex(this, i));
    }
    // The press state refers to the old items, so it is dropped before they are replaced.
    _pressIndex = QPersistentModelIndex();
    _pendingClick = QPersistentModelIndex();
    _model.setItems(std::move(items));
}

QImage DWWorkingImageBrowserView::dragPictureForIndex(const QModelIndex& index) const
{
    // An index of another model would otherwise be read as a row of this one.
    if (!index.isValid() || index.model() != &_model)
        return QImage();
    const qreal ratio = devicePixelRatioF();
    // The size is worked out as in paint(), so with equal ratios this finds the picture already
    // cached.
    const QImage picture = _model.pictureForRow(index.row(), (QSizeF(iconSize()) * ratio).toSize());
    if (picture.isNull())
        return QImage();
    // The picture at the size the grid shows it.
    const QRectF fitted = DWWorkingImageBrowserItemView::fittedRect(picture.size(), QRectF(QPointF(), QSizeF(iconSize())));
    // A very flat picture can round to a height of 0: 1000 by 1 fitted to a width of 96 is about
    // 0.1 high. One pixel keeps the image paintable.
    QImage drawn(fitted.size().toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    {
        // An image takes one active painter at a time, so this one ends with the block, before the
        // badge is added.
        QPainter painter(&drawn);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(QPointF(), fitted.size()), picture);
    }
    const int count = Kit::selectedItemCount(*this);
    if (count > 1)
        addBadgeWithNumber(drawn, count);
    return drawn;
}

void DWWorkingImageBrowserView::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    _pressIndex = index;
    _pendingClick = QPersistentModelIndex();
    if (event->button() != Qt::LeftButton || !index.isValid()) {
        DWSelectableCollectionView::mousePressEvent(event);
        return;
    }
    const bool modifier = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::MetaModifier);
    if (selectionModel()->isSelected(index)) {
        // The selection stays for a drag; the click is decided when the button goes up.
        _pendingClick = index;
        _pendingModifier = modifier;
        setFocus(Qt::MouseFocusReason);
    } else {
        // Clicked now rather than on release, so that a drag growing out of this press finds the
        // item already handled.
        singleClickOnItem(index, modifier);
    }
    // The list still sees the press, for dragging, but leaves the selection alone.
    const QAbstractItemView::SelectionMode mode = selectionMode();
    // Without a selection mode, Qt's own press handling cannot undo what was decided above. The
    // mode must be put back straight after the call.
    setSelectionMode(QAbstractItemView::NoSelection);
    QListView::mousePressEvent(event);
    setSelectionMode(mode);
}

void DWWorkingImageBrowserView::mouseReleaseEvent(QMouseEvent* event)
{
    DWSelectableCollectionView::mouseReleaseEvent(event);
    // Copied and cleared before the click runs, so that code reached from the click finds nothing
    // pending. After a drag or a reload it is invalid and no click follows.
    const QPersistentModelIndex pending = _pendingClick;
    _pendingClick = QPersistentModelIndex();
    if (event->button() == Qt::LeftButton && pending.isValid())
        singleClickOnItem(pending, _pendingModifier);
}

void DWWorkingImageBrowserView::startDrag(Qt::DropActions)
{
    // The drag uses up the press; otherwise a later release could still click the item and change
    // the selection that was dragged.
    _pendingClick = QPersistentModelIndex();
    // Without a valid pressed item, the current one supplies the picture.
    const QModelIndex from = _pressIndex.isValid() ? QModelIndex(_pressIndex) : currentIndex();
    // No badge is asked for, because dragPictureForIndex() has already drawn the number.
    Kit::dragCollectionSelection(*this, dragPictureForIndex(from), false);
}

// ---- Dragging ----

namespace Kit {

int selectedItemCount(const DWSelectableCollectionView& view)
{
    // A view that has no model yet has no selection model either, and counts as 0.
    return view.selectionModel() ? int(view.selectionModel()->selectedIndexes().size()) : 0;
}

bool dragCollectionSelection(DWSelectableCollectionView& view, QImage picture, bool badge)
{
    // Held here so that the data is freed if the delegate declines; release() below hands it to
    // the drag, which then owns it.
    auto data = std::make_unique<QMimeData>();
    if (!view.initiateDrag(data.get()))
        return false;
    const int count = selectedItemCount(view);
    if (badge && count > 1 && !picture.isNull())
        addBadgeWithNumber(picture, count);
    // Qt deletes the drag itself once it has run.
    auto* drag = new QDrag(&view);
    drag->setMimeData(data.release());
    // The outcome of the drag is not looked at: true tells the caller that it ran, not that a
    // target took the drop.
    DWDragImage::execDrag(*drag, picture, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
    return true;
}

} // namespace Kit
