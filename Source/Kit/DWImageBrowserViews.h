// The kit's picture grid: the start window's, theme browser's and spray can's browsers.
//
// DWWorkingImageBrowserView is a selectable collection view whose items are pulled from its
// delegate (the data source) into a DWWorkingImageBrowserModel. Each item is painted by
// DWWorkingImageBrowserItemView: its picture fitted into the tile, its caption below, and a
// rounded white veil when selected. The model asks an item for its picture once per size and
// keeps what comes back, so painting never asks again; a picture that cannot be made shows the
// grid's placeholder. Pressing an item that is already selected keeps the selection until the
// button goes up, so that the whole selection can be dragged; released without a drag, the
// press then selects (or with a modifier toggles) that item alone. A drag shows the pressed
// item's picture, with the number of dragged items as a badge, as the floating drag picture.
// Main thread only.
#pragma once

#include "Kit/DWCollectionViews.h"
#include "Kit/DWWorkingBrowserObject.h"

#include <QAbstractListModel>
#include <QPersistentModelIndex>

#include <map>
#include <memory>
#include <vector>

class DWWorkingImageBrowserView;

// The browser's delegate is also where its items come from.
class ImageBrowserDataSource : public SelectableCollectionViewDelegate
{
public:
    virtual int numberOfItemsInImageBrowser(DWWorkingImageBrowserView* browser) = 0;
    virtual std::shared_ptr<DWWorkingBrowserObject> imageBrowserItemAtIndex(DWWorkingImageBrowserView* browser,
                                                                          int index) = 0;
};

class DWWorkingImageBrowserModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum class PictureState { NotAsked, Asked, Loaded, Failed };

    using QAbstractListModel::QAbstractListModel;

    // The items, in order; the pictures of the old ones are dropped, and pictures still on their
    // way for them are ignored when they come.
    void setItems(std::vector<std::shared_ptr<DWWorkingBrowserObject>> items);
    const std::vector<std::shared_ptr<DWWorkingBrowserObject>>& items() const { return _items; }
    std::shared_ptr<DWWorkingBrowserObject> itemAtRow(int row) const;

    // The row's picture for that size (device pixels): the item's own picture when it has one,
    // else it is asked to make it, once; a null image until it comes or when it failed.
    QImage pictureForRow(int row, QSize size, PictureState* state = nullptr) const;
    PictureState pictureState(int row, QSize size) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Picture
    {
        PictureState state = PictureState::NotAsked;
        QImage image;
    };
    using SizeKey = std::pair<int, int>;

    void _deliver(int row, SizeKey key, const QImage& image) const;

    std::vector<std::shared_ptr<DWWorkingBrowserObject>> _items;
    // Per row, the pictures by size; filled while painting, hence mutable.
    mutable std::vector<std::map<SizeKey, Picture>> _pictures;
    mutable bool _asking = false;
    quint64 _generation = 0;
};

// Paints one item of the grid.
class DWWorkingImageBrowserItemView : public DWCollectionItemView
{
    Q_OBJECT

public:
    static constexpr qreal kSelectionRadius = 6.0;
    static constexpr int kTitlePointSize = 11;
    static constexpr int kMargin = 4;

    using DWCollectionItemView::DWCollectionItemView;

    // Where the picture and the caption go in an item's rectangle.
    static QRect pictureRect(const QRect& item, const QSize& iconSize);
    static QRect titleRect(const QRect& item, const QSize& iconSize);
    static QFont titleFont();
    // The picture fitted inside the rectangle, keeping its proportions, centred.
    static QRectF fittedRect(const QSize& picture, const QRectF& rect);
    // What shows in place of a picture that could not be made.
    static void drawPlaceholder(QPainter& painter, const QRectF& rect);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class DWWorkingImageBrowserView : public DWSelectableCollectionView
{
    Q_OBJECT

public:
    static constexpr QSize kDefaultIconSize = QSize(96, 72);

    explicit DWWorkingImageBrowserView(QWidget* parent = nullptr);

    // Not owned; also the collection view's delegate. Cleared by its owner before it goes.
    ImageBrowserDataSource* delegate() const { return _dataSource; }
    void setDelegate(ImageBrowserDataSource* delegate);

    // Asks the delegate for the items again (none without a delegate).
    void reloadData();
    DWWorkingImageBrowserModel& browserModel() { return _model; }

    // The picture a drag from the item carries: its picture as the grid shows it, with the
    // number of selected items as a badge when there is more than one.
    QImage dragPictureForIndex(const QModelIndex& index) const;
    // The press on an already selected item that waits for the button to go up; invalid when none.
    QModelIndex pendingClick() const { return _pendingClick; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    DWWorkingImageBrowserModel _model;
    ImageBrowserDataSource* _dataSource = nullptr;
    QPersistentModelIndex _pressIndex;
    QPersistentModelIndex _pendingClick;
    bool _pendingModifier = false;
};

namespace Kit {
// Starts a drag of the collection view's selection from an item: the view's delegate writes the
// items (no drag when it declines), and the picture floats at the pointer, badged with the
// number of selected items when asked and there is more than one. Answers whether a drag ran.
bool dragCollectionSelection(DWSelectableCollectionView& view, QImage picture, bool badge);
// The number of items selected in the view.
int selectedItemCount(const DWSelectableCollectionView& view);
} // namespace Kit
