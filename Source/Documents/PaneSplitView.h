// A split view whose delegate decides how far each divider may be dragged, which panes a double
// click on a divider may collapse, and how the panes share a change of the split view's size.
// Without a delegate it behaves as a plain split view of the kit.
#pragma once

#include "Kit/DWSplitView.h"

#include <QList>

class PaneSplitView;

class PaneSplitDelegate
{
public:
    virtual ~PaneSplitDelegate() = default;
    // The smallest and largest position of the divider after the subview of that index (the
    // coordinate where that subview ends), given the position the pointer proposes.
    virtual int constrainMinCoordinate(PaneSplitView& splitView, int proposed, int divider) = 0;
    virtual int constrainMaxCoordinate(PaneSplitView& splitView, int proposed, int divider) = 0;
    virtual bool canCollapseSubview(PaneSplitView& splitView, QWidget* subview) = 0;
    virtual bool shouldCollapseSubviewForDoubleClick(PaneSplitView&, QWidget*, int /*divider*/) { return true; }
    // Lays the subviews out after the split view changed its size; the subviews' sizes
    // before the change are given.
    virtual void resizeSubviews(PaneSplitView& splitView, const QList<int>& oldSizes, int oldExtent) = 0;
};

class PaneSplitView : public DWSplitView
{
    Q_OBJECT

public:
    explicit PaneSplitView(Qt::Orientation orientation, QWidget* parent = nullptr);

    void setDelegate(PaneSplitDelegate* delegate) { _delegate = delegate; }
    PaneSplitDelegate* delegate() const { return _delegate; }

    // Where a subview starts and ends along the split direction.
    int originOfSubview(int index) const;
    int farEdgeOfSubview(int index) const;
    // The divider's position now (where the subview before it ends).
    int dividerPosition(int divider) const;

    // Moves the divider as a drag of it would: the delegate's limits hold.
    void dragDivider(int divider, int proposed);
    // A double click on the divider: collapses the pane after it (else the one before it) when
    // the delegate allows; a collapsed neighbour opens again to the size it had.
    void doubleClickDivider(int divider);
    bool isSubviewCollapsed(int index) const;

    // Qt's own placement of a divider, for delegates.
    void placeDivider(int divider, int position) { moveSplitter(position, divider + 1); }

protected:
    QSplitterHandle* createHandle() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int _extent(const QSize& size) const { return orientation() == Qt::Horizontal ? size.width() : size.height(); }

    PaneSplitDelegate* _delegate = nullptr;
    QList<int> _sizesBeforeCollapse;
    int _collapsedIndex = -1;
};
