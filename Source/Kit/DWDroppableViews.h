// A collection view and a picture view that hand what is dropped on them to their delegates:
// the delegate says which operation a drag would get and takes the drop. Without a delegate, or
// with one that keeps the neutral answers, every drop is refused. Main thread only.
#pragma once

#include "Kit/DWImageViews.h"

#include <QListView>

class QDropEvent;
class DWDroppableCollectionView;
class DWDroppableImageView;

class DroppableCollectionViewDelegate
{
public:
    virtual ~DroppableCollectionViewDelegate() = default;
    // The operation to show for the drag as it enters (none refuses it).
    virtual Qt::DropAction collectionViewValidateDrop(DWDroppableCollectionView*, QDropEvent*, Qt::DropAction)
    {
        return Qt::IgnoreAction;
    }
    // Whether the drop, with the operation last validated, was taken.
    virtual bool collectionViewAcceptDrop(DWDroppableCollectionView*, QDropEvent*, Qt::DropAction) { return false; }
};

class DroppableImageViewDelegate
{
public:
    virtual ~DroppableImageViewDelegate() = default;
    virtual Qt::DropAction imageViewValidateDrop(DWDroppableImageView*, QDropEvent*) { return Qt::IgnoreAction; }
    virtual bool imageViewAcceptDrop(DWDroppableImageView*, QDropEvent*) { return false; }
};

class DWDroppableCollectionView : public QListView
{
    Q_OBJECT

public:
    explicit DWDroppableCollectionView(QWidget* parent = nullptr);

    // Not owned.
    DroppableCollectionViewDelegate* delegate() const { return _delegate; }
    void setDelegate(DroppableCollectionViewDelegate* delegate) { _delegate = delegate; }
    Qt::DropAction desiredOperation() const { return _desiredOperation; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    DroppableCollectionViewDelegate* _delegate = nullptr;
    Qt::DropAction _desiredOperation = Qt::IgnoreAction;
};

class DWDroppableImageView : public DWHQImageCell
{
    Q_OBJECT

public:
    explicit DWDroppableImageView(QWidget* parent = nullptr);

    DroppableImageViewDelegate* delegate() const { return _delegate; }
    void setDelegate(DroppableImageViewDelegate* delegate) { _delegate = delegate; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    DroppableImageViewDelegate* _delegate = nullptr;
    Qt::DropAction _validated = Qt::IgnoreAction;
};
