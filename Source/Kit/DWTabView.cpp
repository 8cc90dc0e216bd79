/*
 * Paints a strip of tabs above a stack of pages and turns mouse and key input into a choice of
 * page. The items' own states are the only record of the selection: selectedTabViewItem searches
 * them, drawRect paints from them and selectTabViewItemAtIndex rewrites them. Painting and hit
 * testing share tabRect, so they agree on where a tab is. During a press, _track moves only the
 * pressed look and _hot; the release then commits through selectTabViewItem.
 */
#include "Kit/DWTabView.h"

#include "Kit/KitGradients.h"
#include "Kit/KitStyle.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QToolTip>

#include <algorithm>

DWTabView::DWTabView(QWidget* parent) : QWidget(parent), _stack(new QStackedWidget(this))
{
    // Focus comes by the Tab key and not by a click, so choosing a tab with the mouse leaves the
    // keyboard where it was.
    setFocusPolicy(Qt::TabFocus);
    _layoutStack();
}

// QWidget's destructor deletes the children once _items is already destroyed, so a handler still
// connected would erase from a dead vector.
DWTabView::~DWTabView()
{
    // The items go with the tab view's children, after its own members.
    for (DWTabViewItem* item : _items)
        disconnect(item, nullptr, this, nullptr);
}

int DWTabView::addTabViewItem(DWTabViewItem* item)
{
    if (!item)
        return -1;
    item->setParent(this);
    item->_tabView = this;
    _items.push_back(item);
    // An item deleted by its owner leaves the strip.
    connect(item, &QObject::destroyed, this, [this, item] {
        // By the time destroyed is emitted the item's own part is gone, so the pointer may be
        // compared here but not followed.
        std::erase(_items, item);
        if (_hot == item)
            _hot = nullptr;
        update();
    });
    // The view must be in the stack before the selection below, because setCurrentWidget accepts
    // only a widget the stack holds.
    if (item->view())
        _stack->addWidget(item->view());
    // Later items are set to Background so that one arriving in another state cannot become a
    // second selected tab.
    if (_items.size() == 1)
        selectTabViewItemAtIndex(0);
    else
        item->setState(DWTabViewItem::Background);
    update();
    return int(_items.size()) - 1;
}

DWTabViewItem* DWTabView::tabViewItemAtIndex(int index) const
{
    return index >= 0 && index < numberOfTabViewItems() ? _items[std::size_t(index)] : nullptr;
}

int DWTabView::indexOfTabViewItem(const DWTabViewItem* item) const
{
    const auto found = std::find(_items.begin(), _items.end(), item);
    return found == _items.end() ? -1 : int(found - _items.begin());
}

// Null when there are no items or the selected one was deleted, so callers check the answer.
DWTabViewItem* DWTabView::selectedTabViewItem() const
{
    for (DWTabViewItem* item : _items) {
        if (item->state() == DWTabViewItem::Selected)
            return item;
    }
    return nullptr;
}

void DWTabView::selectTabViewItemAtIndex(int index)
{
    DWTabViewItem* item = tabViewItemAtIndex(index);
    // Choosing the selected tab again stops here, so currentChanged is emitted only for a real
    // change.
    if (!item || item == selectedTabViewItem())
        return;
    for (DWTabViewItem* other : _items)
        other->setState(other == item ? DWTabViewItem::Selected : DWTabViewItem::Background);
    if (item->view())
        _stack->setCurrentWidget(item->view());
    update();
    // Emitted last, so that handlers find the new states and page in place.
    emit currentChanged(index);
}

void DWTabView::selectTabViewItem(DWTabViewItem* item)
{
    // Null or an item of another tab view gives index -1, which is ignored.
    selectTabViewItemAtIndex(indexOfTabViewItem(item));
}

QRectF DWTabView::labelRect() const
{
    return QRectF(0, 0, width(), kLabelHeight);
}

QRectF DWTabView::_firstLabelRect() const
{
    // Tabs stand on the bottom of the band: 34 - 30 leaves 4 free above them. With the pages at x
    // = 0, tab 2 is at (80, 4), 40 × 30.
    return QRectF(_stack->geometry().x(), labelRect().height() - kTabHeight, kTabWidth, kTabHeight);
}

QRectF DWTabView::tabRect(int index) const
{
    return _firstLabelRect().translated(qreal(kTabWidth) * index, 0);
}

int DWTabView::tabAt(const QPointF& point) const
{
    for (int i = 0; i < numberOfTabViewItems(); ++i) {
        // QRectF counts its edges as inside, so a point at x = 40 lies in tabs 0 and 1, and the
        // lower index wins.
        if (tabRect(i).contains(point))
            return i;
    }
    return -1;
}

Color DWTabView::color() const
{
    return Kit::ancestorColor(this);
}

const QGradientStops& DWTabView::labelBackgroundGradient() const
{
    // A later change of the ancestor colour does not reach the kept gradient, so the first use
    // belongs after the tab view is in its place.
    if (!_labelBackgroundGradient)
        _labelBackgroundGradient = KitGradients::tabLabelBackground(color().toQColor());
    return *_labelBackgroundGradient;
}

const QGradientStops& DWTabView::selectedLabelGradient() const
{
    return KitGradients::tabSelectedLabel();
}

void DWTabView::drawRect(QPainter& painter) const
{
    Kit::drawGradient(painter, labelRect(), labelBackgroundGradient(), 90);
    const DWTabViewItem* selected = selectedTabViewItem();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < numberOfTabViewItems(); ++i) {
        const DWTabViewItem* item = _items[std::size_t(i)];
        const QRectF tab = tabRect(i);
        const qreal t = tab.y() + 0.5;
        const qreal b = tab.y() + kTabHeight;
        const qreal l = tab.x() + 0.5;
        const qreal r = tab.x() + kTabWidth - 0.5;
        // Open at the bottom: up the left side, round the two top corners, down the right.
        QPainterPath outline;
        outline.moveTo(l, b);
        outline.lineTo(l, t + 3);
        // Qt's angles run counter-clockwise, so -90 turns clockwise, from the left side to the
        // top. The 6 × 6 box gives a corner radius of 3.
        outline.arcTo(QRectF(l, t, 6, 6), 180, -90);
        outline.lineTo(r - 3, t);
        outline.arcTo(QRectF(r - 6, t, 6, 6), 90, -90);
        outline.lineTo(r, b);
        if (item == selected) {
            // Stroked while still open, so no line separates the tab from its page. The fill comes
            // after and covers the inner half of the stroke.
            painter.strokePath(outline, QPen(Qt::black, 1));
            outline.closeSubpath();
            Kit::drawGradient(painter, outline, selectedLabelGradient(), 90);
        } else {
            if (item->state() == DWTabViewItem::Pressed) {
                painter.strokePath(outline, QPen(Qt::black, 1));
                outline.closeSubpath();
                Kit::fillVeil(painter, outline, Kit::white(0.1));
            }
            const auto separator = [&](qreal x) {
                Kit::drawGradient(painter, QRectF(x, t + (b - t) / 4, 1, (b - t) * 3 / 4), labelBackgroundGradient(), 90);
            };
            // A tab draws the separator on its left, unless the selected tab is there, whose
            // outline already divides them; only the last tab adds one on its right. Of three tabs
            // with the middle one selected, the first draws its left separator and the last its
            // right.
            if (i == 0 || _items[std::size_t(i - 1)] != selected)
                separator(l);
            if (i == numberOfTabViewItems() - 1)
                separator(r);
        }
        item->drawLabel(painter, tab);
    }
    if (hasFocus() && selected) {
        QPainterPath ring;
        ring.addRoundedRect(tabRect(indexOfTabViewItem(selected)).adjusted(2, 2, -2, -1), 3, 3);
        drawKitFocusRing(painter, ring, palette());
    }
    painter.restore();
}

void DWTabView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawRect(painter);
}

void DWTabView::resizeEvent(QResizeEvent* event)
{
    _layoutStack();
    QWidget::resizeEvent(event);
}

void DWTabView::_layoutStack()
{
    // The maximum keeps the height from going negative when the widget is shorter than the band.
    _stack->setGeometry(0, kLabelHeight, width(), std::max(0, height() - kLabelHeight));
}

void DWTabView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    _tracking = true;
    // Starting from the selected tab means that a press on it, or beside the tabs, changes nothing
    // in _track.
    _hot = selectedTabViewItem();
    _track(event->position());
}

void DWTabView::mouseMoveEvent(QMouseEvent* event)
{
    if (_tracking)
        _track(event->position());
}

void DWTabView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!_tracking || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    _tracking = false;
    DWTabViewItem* selected = selectedTabViewItem();
    DWTabViewItem* released = tabViewItemAtIndex(tabAt(event->position()));
    // The pressed look goes first, because a release outside the tabs selects nothing and would
    // otherwise leave it behind.
    if (_hot && _hot != selected)
        _hot->setState(DWTabViewItem::Background);
    _hot = nullptr;
    if (released && released != selected)
        selectTabViewItem(released);
    update();
}

// Moves the pressed look from _hot to the tab under the point. The selected tab is skipped on both
// sides, since overwriting its state would lose the selection. With tab 0 selected, a press on tab
// 2 makes it Pressed; dragging off the strip falls back to tab 0 and returns tab 2 to Background.
void DWTabView::_track(const QPointF& point)
{
    DWTabViewItem* selected = selectedTabViewItem();
    DWTabViewItem* under = tabViewItemAtIndex(tabAt(point));
    if (!under)
        under = selected;
    if (under == _hot)
        return;
    if (_hot && _hot != selected)
        _hot->setState(DWTabViewItem::Background);
    if (under && under != selected)
        under->setState(DWTabViewItem::Pressed);
    _hot = under;
    update();
}

void DWTabView::keyPressEvent(QKeyEvent* event)
{
    const int step = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1 : 0;
    const int current = indexOfTabViewItem(selectedTabViewItem());
    if (step != 0 && current >= 0) {
        // At either end the clamp gives the current index again: nothing changes, but the key is
        // still used up.
        selectTabViewItemAtIndex(std::clamp(current + step, 0, numberOfTabViewItems() - 1));
        return;
    }
    QWidget::keyPressEvent(event);
}

bool DWTabView::event(QEvent* event)
{
    // The tabs are painted and not widgets of their own, so the tip's text is looked up from the
    // mouse position.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (const DWTabViewItem* item = tabViewItemAtIndex(tabAt(help->pos())); item && !item->label().isEmpty())
            QToolTip::showText(help->globalPos(), item->label(), this);
        else
            QToolTip::hideText();
        return true;
    }
    // The focus ring is part of drawRect, so gaining or losing focus needs a repaint.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        update();
    return QWidget::event(event);
}
