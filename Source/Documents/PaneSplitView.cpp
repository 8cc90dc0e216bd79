/*
 * Turns mouse work on a splitter handle into divider moves and pane collapses, with a delegate
 * setting the limits. The handle passes a divider number and a position to the view, which clamps
 * the position and places the divider. A double click saves all pane sizes before it collapses
 * one, and the next double click on a divider beside that pane restores them unless a drag came
 * between. On a resize Qt lays the panes out first and the delegate then adjusts them.
 */
#include "Documents/PaneSplitView.h"

#include <QMouseEvent>
#include <QResizeEvent>
#include <QSplitterHandle>

#include <algorithm>

namespace {

// A divider that asks its split view's delegate for its limits while it is dragged and that
// collapses a pane on a double click.
class PaneSplitHandle : public DWSplitViewHandle
{
public:
    PaneSplitHandle(Qt::Orientation orientation, PaneSplitView* parent)
        : DWSplitViewHandle(orientation, parent)
    {
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        _pressed = true;
        // Where inside the handle the press landed. Moves subtract it so the divider does not jump
        // to the pointer: pressed 3 pixels in, a pointer at 203 proposes 200.
        _offset = pick(event->position().toPoint());
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!_pressed || !(event->buttons() & Qt::LeftButton))
            return;
        auto* split = static_cast<PaneSplitView*>(splitter());
        // Measured in the split view's coordinates, because the handle itself moves during the
        // drag and its local coordinates move with it.
        const int position = pick(split->mapFromGlobal(event->globalPosition().toPoint())) - _offset;
        // QSplitter numbers a handle like the widget after it, so handle 1 is divider 0, the one
        // after pane 0.
        split->dragDivider(split->indexOf(this) - 1, position);
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            _pressed = false;
    }

    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        // Qt delivers the second press here instead of to mousePressEvent, so _pressed stays false
        // and moving before the release drags nothing.
        if (event->button() != Qt::LeftButton)
            return;
        auto* split = static_cast<PaneSplitView*>(splitter());
        split->doubleClickDivider(split->indexOf(this) - 1);
    }

private:
    int pick(QPoint point) const { return orientation() == Qt::Horizontal ? point.x() : point.y(); }

    bool _pressed = false;
    int _offset = 0;
};

}

PaneSplitView::PaneSplitView(Qt::Orientation orientation, QWidget* parent)
    : DWSplitView(orientation, parent)
{
    setChildrenCollapsible(false);
}

QSplitterHandle* PaneSplitView::createHandle()
{
    return new PaneSplitHandle(orientation(), this);
}

int PaneSplitView::originOfSubview(int index) const
{
    const QWidget* subview = widget(index);
    if (!subview)
        return 0;
    return orientation() == Qt::Horizontal ? subview->geometry().x() : subview->geometry().y();
}

int PaneSplitView::farEdgeOfSubview(int index) const
{
    const QWidget* subview = widget(index);
    if (!subview)
        return 0;
    // Adds the width because QRect::right() is one less: x 100 and width 50 end at 150, not 149.
    const QRect frame = subview->geometry();
    return orientation() == Qt::Horizontal ? frame.x() + frame.width() : frame.y() + frame.height();
}

int PaneSplitView::dividerPosition(int divider) const
{
    return farEdgeOfSubview(divider);
}

void PaneSplitView::dragDivider(int divider, int proposed)
{
    if (divider < 0 || divider >= count() - 1)
        return;
    int position = proposed;
    // With limits 100 and 300, a proposed 50 becomes 100 and a proposed 400 becomes 300.
    if (_delegate) {
        const int minimum = _delegate->constrainMinCoordinate(*this, proposed, divider);
        const int maximum = _delegate->constrainMaxCoordinate(*this, proposed, divider);
        // The minimum wins where the two cross (a split view too small for both limits).
        position = std::max(std::min(position, maximum), minimum);
    }
    // A drag forgets the collapse, so a later double click does not bring back sizes from before
    // the drag.
    _collapsedIndex = -1;
    placeDivider(divider, position);
}

bool PaneSplitView::isSubviewCollapsed(int index) const
{
    const QList<int> now = sizes();
    return index >= 0 && index < now.size() && now.at(index) == 0;
}

void PaneSplitView::doubleClickDivider(int divider)
{
    if (divider < 0 || divider >= count() - 1)
        return;
    // A pane this divider collapsed opens again.
    if ((_collapsedIndex == divider || _collapsedIndex == divider + 1) && isSubviewCollapsed(_collapsedIndex)
        && _sizesBeforeCollapse.size() == count()) {
        // Reached only while the pane is still at zero and the pane count is unchanged, since
        // setSizes matches sizes to panes by position.
        const QList<int> restored = _sizesBeforeCollapse;
        _collapsedIndex = -1;
        setSizes(restored);
        return;
    }
    for (const int index : {divider + 1, divider}) {
        QWidget* subview = widget(index);
        if (!subview || isSubviewCollapsed(index))
            continue;
        if (_delegate && (!_delegate->canCollapseSubview(*this, subview)
                          || !_delegate->shouldCollapseSubviewForDoubleClick(*this, subview, divider)))
            continue;
        _sizesBeforeCollapse = sizes();
        QList<int> collapsed = _sizesBeforeCollapse;
        // The neighbour across the divider takes the room.
        const int neighbour = index == divider + 1 ? divider : divider + 1;
        // The total stays the same: {200, 300, 400} with divider 0 becomes {500, 0, 400}.
        collapsed[neighbour] += collapsed[index];
        collapsed[index] = 0;
        // Needed before setSizes, which would otherwise raise the zero to the pane's minimum size.
        setCollapsible(index, true);
        setSizes(collapsed);
        _collapsedIndex = index;
        return;
    }
}

void PaneSplitView::resizeEvent(QResizeEvent* event)
{
    // Read before the base class lays the panes out again, or the old sizes would be lost.
    const QList<int> before = sizes();
    const int oldExtent = _extent(event->oldSize());
    QSplitter::resizeEvent(event);
    if (!_delegate || oldExtent <= 0 || count() < 2)
        return;
    int laidOut = 0;
    for (int size : before)
        laidOut += size;
    if (laidOut <= 0)
        return;
    _delegate->resizeSubviews(*this, before, oldExtent);
}
