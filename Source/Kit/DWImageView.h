// Picture views that stand for an item of a selectable collection view (placed over it as the
// item's widget, or anywhere with the item's index): a press clicks the item by the collection's
// rules, a double click double-clicks it, and a drag carries the collection's selection with
// the floating drag picture.
//
// DWImageView shows a browser item's picture, asked of the item once and kept until the item
// gives it another; a picture that cannot be made shows the grid's placeholder.
// DWDraggableCollectionItemImageView is a plain picture view that does the same with the picture
// it is given. Main thread only.
#pragma once

#include "Kit/DWImageViews.h"
#include "Kit/DWWorkingBrowserObject.h"

#include <QPersistentModelIndex>
#include <QPoint>
#include <QWidget>

#include <memory>

class DWSelectableCollectionView;

class DWImageView : public QWidget
{
    Q_OBJECT

public:
    explicit DWImageView(QWidget* parent = nullptr);

    // The item whose picture shows; its picture is asked for again.
    const std::shared_ptr<DWWorkingBrowserObject>& object() const { return _object; }
    void setObject(const std::shared_ptr<DWWorkingBrowserObject>& object);
    // The picture to show (items call it when theirs arrives); a null image: none can be made.
    const QImage& image() const { return _image; }
    void setImage(const QImage& image);

    // The item of the collection view this view stands for.
    QPersistentModelIndex itemIndex() const { return _itemIndex; }
    void setItemIndex(const QModelIndex& index) { _itemIndex = index; }
    DWSelectableCollectionView* _enclosingSelectableCollectionView() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void _realMouseDown(bool modifier);

    QImage _image;
    std::shared_ptr<DWWorkingBrowserObject> _object;
    bool _asked = false;
    bool _failed = false;
    QPersistentModelIndex _itemIndex;
    QPoint _pressPoint;
    bool _pressed = false;
    // A press on a selected item: the click waits for the release, a drag takes the selection.
    bool _clickPending = false;
    bool _pendingModifier = false;
};

class DWDraggableCollectionItemImageView : public DWHQImageCell
{
    Q_OBJECT

public:
    explicit DWDraggableCollectionItemImageView(QWidget* parent = nullptr);

    QPersistentModelIndex item() const { return _item; }
    void setItem(const QModelIndex& index) { _item = index; }
    DWSelectableCollectionView* _enclosingSelectableCollectionView() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QPersistentModelIndex _item;
    QPoint _pressPoint;
    bool _pressed = false;
};

namespace Kit {
// The nearest widget above `view` that is a DWSelectableCollectionView, or nil.
DWSelectableCollectionView* enclosingSelectableCollectionView(const QWidget* view);
} // namespace Kit
