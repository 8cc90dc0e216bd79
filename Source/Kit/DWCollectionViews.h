// The collection view of the resource and font palettes and the browsers, and the kit's
// transparent table for the multi-selection list.
//
// DWSelectableCollectionView is a QListView whose clicks select by the kit's rules (a click
// selects only the item, a modifier click adds or removes it) and report to a delegate: clicks,
// double clicks, Return and the start of a drag. DWCollectionItemView paints its items: a
// shaded tile, in the highlight colour when selected. DWTableView draws no background and no
// selection band, and makes its own drag picture. Main thread only.
#pragma once

#include <QImage>
#include <QListView>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>

class QMimeData;
class DWSelectableCollectionView;

// What the collection view tells; every call has a neutral default.
class SelectableCollectionViewDelegate
{
public:
    virtual ~SelectableCollectionViewDelegate() = default;
    // After a click has updated the selection.
    virtual void itemWasClicked(const QModelIndex&, DWSelectableCollectionView*) {}
    virtual void itemWasDoubleClicked(const QModelIndex&, DWSelectableCollectionView*) {}
    virtual void returnKeyPressedInCollectionView(DWSelectableCollectionView*) {}
    // A drag starts: write the items into the data and answer whether to drag.
    virtual bool writeItems(DWSelectableCollectionView*, const QModelIndexList&, QMimeData*) { return false; }
};

class DWSelectableCollectionView : public QListView
{
    Q_OBJECT

public:
    explicit DWSelectableCollectionView(QWidget* parent = nullptr);

    // Not owned; cleared by its owner before it goes.
    SelectableCollectionViewDelegate* collectionDelegate() const { return _delegate; }
    void setCollectionDelegate(SelectableCollectionViewDelegate* delegate) { _delegate = delegate; }

    // The selection rules, as the item clicks apply them.
    void singleClickOnItem(const QModelIndex& index);
    void singleClickOnItem(const QModelIndex& index, bool modifier);
    void doubleClickOnItem(const QModelIndex& index);
    // Asks the delegate to write the selected items; false without a delegate.
    bool initiateDrag(QMimeData* data);

    // The selected rows, in order.
    QList<int> selectedRows() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    void _selectOnly(const QModelIndex& index);

    SelectableCollectionViewDelegate* _delegate = nullptr;
};

// The item tiles of a collection view.
class DWCollectionItemView : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The tile into the rectangle: the highlight colour when selected, else the base colour of
    // the view around (grey when none), the shading and a black frame.
    static void drawTile(QPainter& painter, const QRectF& rect, bool selected, const QColor& base,
                         const QColor& highlight);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// What the table asks of whoever fills it for a drag's picture.
class TableViewDragImageDelegate
{
public:
    virtual ~TableViewDragImageDelegate() = default;
    virtual QImage dragImageForRows(const QModelIndexList& rows, int column) = 0;
};

class DWTableView : public QTableView
{
    Q_OBJECT

public:
    static constexpr int kDragImageSize = 40;

    explicit DWTableView(QWidget* parent = nullptr);

    // Not owned.
    void setDragImageDelegate(TableViewDragImageDelegate* delegate) { _dragDelegate = delegate; }

    // A drag from any column but the first: the delegate's picture fitted into 40 × 40, centred,
    // never enlarged, at half opacity.
    static QImage fittedDragImage(const QImage& picture);
    // A drag from the first column: the rows' own picture on translucent dark grey.
    static QImage rowsDragImage(const QImage& rows);
    // The drag picture for a drag that starts over the column (-1: over none).
    QImage dragImageForRows(const QModelIndexList& rows, int column);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    QImage _renderRows(const QModelIndexList& rows);

    TableViewDragImageDelegate* _dragDelegate = nullptr;
    int _pressColumn = -1;
};
