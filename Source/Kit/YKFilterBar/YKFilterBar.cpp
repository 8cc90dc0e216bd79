/*
 * Shows a row of filter buttons split into segments, with one choice per segment, and moves what
 * does not fit into an overflow menu. Titles become items in _segments, and _layOut then places
 * their views or makes menu entries for them. A click on a button or a menu entry ends in
 * performActionForItem, which updates the segment and runs the shared action. The `on` flag of
 * each item holds the selection; buttons and ticks are only set from it, so they can be rebuilt
 * freely.
 */
#include "Kit/YKFilterBar/YKFilterBar.h"

#include "Kit/KitGradients.h"
#include "Kit/YKFilterBar/YKFilterButton.h"
#include "Platform/Core/Bundle.h"

#include <QAction>
#include <algorithm>
#include <QLabel>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

namespace {

QColor rgb255(int r, int g, int b)
{
    return QColor::fromRgbF(float(r / 255.0), float(g / 255.0), float(b / 255.0));
}

QColor blended(const QColor& from, qreal fraction, const QColor& to)
{
    // Fraction 0 gives `from` and 1 gives `to`; the result is opaque whatever alpha came in.
    auto mix = [fraction](float a, float b) { return float(a + (b - a) * fraction); };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()),
                            mix(from.blueF(), to.blueF()), 1.0f);
}

} // namespace

YKFilterBar::YKFilterBar(QWidget* parent)
    : QWidget(parent)
{
    // There is at least one segment from here on, even with no items, because _addItems appends to
    // the last one.
    _segments.emplace_back();
    _overflowButton = new YKOverflowButton(this);
    _overflowButton->hide();
    connect(_overflowButton, &QAbstractButton::pressed, this, [this] {
        if (_overflowMenu)
            _overflowMenu->popup(_overflowButton->mapToGlobal(QPoint(0, _overflowButton->height())));
        // popup() returns at once, so the button is raised here rather than left looking pressed
        // while the menu is open.
        _overflowButton->setDown(false);
    });
    setBlueBackground();
}

YKFilterBar::~YKFilterBar()
{
    // The menu is created without a parent, so Qt's child clean-up would not reach it.
    delete _overflowMenu;
}

void YKFilterBar::addItems(const QStringList& titles, const QStringList& iconNames, Action action)
{
    // Only the first call after construction or removeAllItems stores its lists and action. Later
    // calls add items that run that first action.
    if (!_stored) {
        _originalTitles = titles;
        _originalIcons = iconNames;
        _action = std::move(action);
        _stored = true;
    }
    _addItems(titles, iconNames);
    _selectFirstButtons();
    _layOut();
}

void YKFilterBar::setItems(const QStringList& titles, const QStringList& iconNames, Action action)
{
    // Selections are remembered by title and segment number, and must be collected before the
    // items are deleted.
    QStringList kept;
    for (int segment = 0; segment < segmentCount(); ++segment)
        kept.append(selectedTitleInSegment(segment));

    // This also clears the action and the stored lists, so they are set again only afterwards.
    removeAllItems();
    _originalTitles = titles;
    _originalIcons = iconNames;
    _action = std::move(action);
    _stored = true;
    _addItems(titles, iconNames);

    bool lost = false;
    for (int segment = 0; segment < segmentCount(); ++segment) {
        Segment& items = _segments[size_t(segment)];
        // Segments the old bar did not have get an empty title, so they take their first item
        // without counting as a lost selection.
        const QString title = segment < kept.size() ? kept[segment] : QString();
        auto found = std::find_if(items.begin(), items.end(),
                                  [&](const Item& item) { return !item.divider && item.title == title; });
        if (title.isEmpty() || found == items.end()) {
            // A selection that was there and is gone is a change the action's receiver must hear of.
            lost = lost || !title.isEmpty();
            // With "Mine" selected and new titles "All" and "New", "All" is selected and the
            // action runs once, however many segments lost their choice.
            found = std::find_if(items.begin(), items.end(), [](const Item& item) { return !item.divider; });
        }
        if (found != items.end())
            deselectAllItemsExcept(segment, int(found - items.begin()));
    }
    // Laid out before the action runs, so the receiver finds the bar complete.
    _layOut();
    if (lost && _action)
        _action();
}

void YKFilterBar::removeAllItems()
{
    _clearItems();
    _originalTitles.clear();
    _originalIcons.clear();
    _action = nullptr;
    _stored = false;
    _layOut();
}

void YKFilterBar::_clearItems()
{
    for (Segment& segment : _segments)
        for (Item& item : segment)
            delete item.view;
    _segments.clear();
    _segments.emplace_back();
    delete _overflowMenu;
}

void YKFilterBar::_addItems(const QStringList& titles, const QStringList& iconNames)
{
    for (int i = 0; i < titles.size(); ++i) {
        Item item;
        item.title = titles[i];
        // A divider is the last item of the segment it closes. "A", "B", divider, "C" gives
        // segment 0 three items and segment 1 only "C", at index 0; itemCount counts the divider
        // too.
        if (item.title == kDividerTitle) {
            item.divider = true;
            auto* divider = new QLabel(this);
            divider->setPixmap(QPixmap::fromImage(YKFilterBarArt::dividerImage()));
            divider->resize(divider->sizeHint());
            item.view = divider;
            _segments.back().push_back(std::move(item));
            _segments.emplace_back();
            continue;
        }
        QImage icon;
        if (i < iconNames.size() && !iconNames[i].isEmpty())
            icon = applicationImageNamed(iconNames[i]);   // null, and logged, when missing
        auto* button = new YKFilterButton(item.title, icon, this);
        // The captured numbers stay right because items are only appended or all removed together,
        // never inserted or moved.
        const int segment = segmentCount() - 1;
        const int index = int(_segments.back().size());
        connect(button, &QAbstractButton::clicked, this, [this, segment, index] { performActionForItem(segment, index); });
        item.view = button;
        _segments.back().push_back(std::move(item));
    }
}

void YKFilterBar::_selectFirstButtons()
{
    for (int segment = 0; segment < segmentCount(); ++segment) {
        const Segment& items = _segments[size_t(segment)];
        // Segments that already have a choice keep it, so adding items later does not reset the
        // user's selection.
        if (selectedIndexInSegment(segment) >= 0)
            continue;
        for (size_t i = 0; i < items.size(); ++i)
            if (!items[i].divider) {
                deselectAllItemsExcept(segment, int(i));
                break;
            }
    }
}

void YKFilterBar::_layOut()
{
    // Flattened in display order; the loop below walks the segments in the same order and takes
    // one placement per item through n.
    std::vector<YKFilterBarLayout::Entry> entries;
    for (const Segment& segment : _segments)
        for (const Item& item : segment)
            entries.push_back({item.divider, item.view->sizeHint()});
    const YKFilterBarLayout::Result result = YKFilterBarLayout::layout(entries, size(), _overflowButton->sizeHint());

    // The menu is rebuilt at every layout, since the set of items that do not fit may have
    // changed.
    delete _overflowMenu;
    if (result.overflows) {
        _overflowMenu = new QMenu;
        _overflowButton->resize(_overflowButton->sizeHint());
        _overflowButton->move(result.overflowButtonPosition);
        _overflowButton->show();
        _overflowButton->raise();
    } else {
        _overflowButton->hide();
    }

    size_t n = 0;
    for (int s = 0; s < segmentCount(); ++s) {
        Segment& segment = _segments[size_t(s)];
        for (int i = 0; i < int(segment.size()); ++i) {
            Item& item = segment[size_t(i)];
            // The layout must report an overflow whenever an item is not in the bar, because the
            // menu used below is created only then.
            const YKFilterBarLayout::Placement& placement = result.placements[n++];
            item.view->setVisible(placement.inBar);
            if (placement.inBar) {
                item.view->setGeometry(QRect(placement.position, item.view->sizeHint()));
            } else if (item.divider) {
                _overflowMenu->addSeparator();
            } else {
                item.menuAction = _overflowMenu->addAction(item.title);
                item.menuAction->setCheckable(true);
                // Choosing the entry that is already ticked makes Qt untick it first;
                // performActionForItem sets the tick again from the item's flag.
                connect(item.menuAction, &QAction::triggered, this, [this, s, i] { performActionForItem(s, i); });
            }
            // A new menu entry starts unticked, so the selection is copied to it here.
            _showState(item);
        }
    }
}

void YKFilterBar::_showState(Item& item)
{
    // Dividers are labels, so the cast gives null and they are passed over.
    if (auto* button = qobject_cast<YKFilterButton*>(item.view))
        button->setState(item.on ? YKFilterButton::Selected : YKFilterButton::Normal);
    // The selected entry stays visible as a tick when it sits in the menu.
    if (item.menuAction)
        item.menuAction->setChecked(item.on);
}

bool YKFilterBar::_valid(int segment, int index) const
{
    return segment >= 0 && segment < segmentCount() && index >= 0 && index < int(_segments[size_t(segment)].size());
}

int YKFilterBar::itemCount(int segment) const
{
    return segment >= 0 && segment < segmentCount() ? int(_segments[size_t(segment)].size()) : 0;
}

QString YKFilterBar::selectedTitleInSegment(int segment) const
{
    const int index = selectedIndexInSegment(segment);
    // A null string means the segment does not exist or has nothing selected.
    return index < 0 ? QString() : _segments[size_t(segment)][size_t(index)].title;
}

int YKFilterBar::selectedIndexInSegment(int segment) const
{
    if (segment < 0 || segment >= segmentCount())
        return -1;
    const Segment& items = _segments[size_t(segment)];
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].on)
            return int(i);
    return -1;
}

void YKFilterBar::selectTitle(const QString& title, int segment)
{
    if (segment < 0 || segment >= segmentCount())
        return;
    const Segment& items = _segments[size_t(segment)];
    // The first of several equal titles wins; an unknown title changes nothing and runs no action.
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].title == title) {
            performActionForItem(segment, int(i));
            return;
        }
}

void YKFilterBar::performActionForItem(int segment, int index)
{
    if (!_valid(segment, index))
        return;
    // The flags change first, so an action that asks for the selected title gets the new one. It
    // runs even if the item was already selected.
    deselectAllItemsExcept(segment, index);
    if (_action)
        _action();
}

// Selects the item at index as well as clearing the others, and never runs the action, which lets
// setItems restore choices quietly. A bad index leaves the selection as it was.
void YKFilterBar::deselectAllItemsExcept(int segment, int index)
{
    if (!_valid(segment, index))
        return;
    Segment& items = _segments[size_t(segment)];
    for (size_t i = 0; i < items.size(); ++i) {
        items[i].on = int(i) == index;
        _showState(items[i]);
    }
}

bool YKFilterBar::isInOverflowMenu(int segment, int index) const
{
    // Asks about visibility relative to the bar, so the answer holds even while the bar itself is
    // not on screen.
    return _valid(segment, index) && !_segments[size_t(segment)][size_t(index)].view->isVisibleTo(this);
}

YKFilterButton* YKFilterBar::button(int segment, int index) const
{
    return _valid(segment, index) ? qobject_cast<YKFilterButton*>(_segments[size_t(segment)][size_t(index)].view)
                                  : nullptr;
}

// ---- Background ----

void YKFilterBar::setNoBackground(bool noBackground)
{
    _noBackground = noBackground;
    update();
}

void YKFilterBar::_setColors(const QColor& top, const QColor& bottom)
{
    _topColor = top;
    _bottomColor = bottom;
    update();
}

void YKFilterBar::setBlueBackground()
{
    _setColors(rgb255(182, 192, 207), rgb255(203, 210, 221));
}

void YKFilterBar::setGrayBackground()
{
    _setColors(rgb255(181, 181, 181), rgb255(216, 216, 216));
}

void YKFilterBar::setBackgroundBaseColor(const Color& color)
{
    QColor base = color.toQColor().toRgb();
    base.setAlphaF(1.0f);
    // A component of 0.5 becomes 0.4 in the first colour and 0.6 in the second.
    _setColors(blended(base, 0.2, Qt::black), blended(base, 0.2, Qt::white));
}

Color YKFilterBar::color() const
{
    if (_noBackground)
        return Kit::ancestorColor(this, Color::whiteColor());
    // The midpoint of the two gradient colours stands for the whole bar.
    return Color::fromQColor(blended(_topColor, 0.5, _bottomColor));
}

void YKFilterBar::drawBackground(QPainter& painter, const QRectF& bounds, qreal dirtyWidth) const
{
    // The lighter colour at the top, the darker one at the bottom edge, where the line is.
    if (!_noBackground)
        Kit::drawGradient(painter, bounds, QGradientStops{{0.0, _bottomColor}, {1.0, _topColor}}, 90);
    painter.save();
    painter.setPen(QPen(Kit::black(0.75), 1));
    // Half a pixel up puts the one-pixel line in the middle of the last row: 19.5 for bounds 20
    // high. It is drawn without a background too.
    const qreal y = bounds.bottom() - 0.5;
    painter.drawLine(QPointF(bounds.left(), y), QPointF(bounds.left() + dirtyWidth, y));
    painter.restore();
}

void YKFilterBar::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // QRect's right() is the last pixel inside, so 1 is added: a dirty area at x = 10, 30 wide,
    // gives 40, and the line runs from the left edge to there.
    drawBackground(painter, QRectF(rect()), event->rect().right() + 1);
}

void YKFilterBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (event->size().width() != event->oldSize().width() || event->size().height() != event->oldSize().height())
        _layOut();
}

QSize YKFilterBar::sizeHint() const
{
    // Room for the overflow button is counted even while it is hidden.
    int width = YKFilterBarLayout::kFirstX + _overflowButton->sizeHint().width();
    for (const Segment& segment : _segments)
        for (const Item& item : segment)
            width += item.view->sizeHint().width() + YKFilterBarLayout::kDividerTrail;
    return QSize(width, kHeight);
}

QSize YKFilterBar::minimumSizeHint() const
{
    // No minimum width: a narrow bar moves its items into the menu instead of holding its parent
    // open.
    return QSize(0, kHeight);
}
