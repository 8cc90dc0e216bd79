// A scope bar: a strip of text buttons in segments, exactly one button selected per segment,
// with dividers between segments and, at the right end, an overflow button whose menu holds the
// buttons the bar is too narrow for. Every button and menu item sends the bar's one action.
//
// The bar keeps the titles and icons it was given and lays them out again whenever its width
// changes (YKFilterBarLayout); the selection is kept per segment by title. Main thread only.
#pragma once

#include "Kit/KitColor.h"
#include "Kit/YKFilterBar/YKFilterBarLayout.h"
#include "Platform/Drawing/Color.h"

#include <QAction>
#include <QColor>
#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class YKFilterButton;
class YKOverflowButton;

class YKFilterBar : public QWidget, public KitColorSource
{
    Q_OBJECT

public:
    // The title that stands for a divider in a title list.
    static inline const QString kDividerTitle = QStringLiteral("DIVIDER");
    // The bar's usual height.
    static constexpr int kHeight = 23;

    using Action = std::function<void()>;

    explicit YKFilterBar(QWidget* parent = nullptr);
    ~YKFilterBar() override;

    // Adds buttons (and dividers for "DIVIDER"), with the icon of the same index when icon
    // names are given (a missing image gives a button without icon), then selects the first
    // button of every segment that has none selected. The first titles, icons and action are
    // kept; the action is what every button and menu item sends.
    void addItems(const QStringList& titles, const QStringList& iconNames, Action action);
    // Replaces every item by the titles, keeping each segment's selected title; a segment whose
    // selected title is gone selects its first button and the action is sent once.
    void setItems(const QStringList& titles, const QStringList& iconNames, Action action);
    // Removes every button, divider and the overflow menu, and forgets titles and action.
    void removeAllItems();

    int segmentCount() const { return int(_segments.size()); }
    // The number of entries (buttons and the closing divider) of the segment; 0 out of range.
    int itemCount(int segment) const;
    // The selected title of the segment, empty when none or out of range ...
    QString selectedTitleInSegment(int segment) const;
    // ... and its position in the segment, -1 when none.
    int selectedIndexInSegment(int segment) const;
    // Selects the first entry of the segment with that title and sends the action, as a click
    // would; nothing when no entry matches or the segment is out of range.
    void selectTitle(const QString& title, int segment);
    // What a click on a button or a choice in the overflow menu does: select, then send.
    void performActionForItem(int segment, int index);
    // Turns the entry on and every other entry of its segment off.
    void deselectAllItemsExcept(int segment, int index);

    // Whether the entry is shown in the overflow menu rather than in the bar.
    bool isInOverflowMenu(int segment, int index) const;
    YKFilterButton* button(int segment, int index) const;
    YKOverflowButton* overflowButton() const { return _overflowButton; }
    // Null until something overflows; remade at every layout.
    QMenu* overflowMenu() const { return _overflowMenu; }

    bool noBackground() const { return _noBackground; }
    void setNoBackground(bool noBackground);
    QColor topColor() const { return _topColor; }
    QColor bottomColor() const { return _bottomColor; }
    void setBlueBackground();
    void setGrayBackground();
    // The colour darkened by a fifth for the top colour and lightened by a fifth for the bottom.
    void setBackgroundBaseColor(const Color& color);

    // What the buttons sit on: the middle of the background, or the view around a bar without.
    Color color() const override;

    // The background (unless switched off) and the bottom line into the bar's rectangle.
    void drawBackground(QPainter& painter, const QRectF& bounds, qreal dirtyWidth) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Item
    {
        QString title;
        bool divider = false;
        bool on = false;
        QWidget* view = nullptr;            // the button, or the divider's picture
        QPointer<QAction> menuAction;       // while overflowed
    };
    using Segment = std::vector<Item>;

    void _addItems(const QStringList& titles, const QStringList& iconNames);
    void _clearItems();
    void _selectFirstButtons();
    void _layOut();
    void _showState(Item& item);
    void _setColors(const QColor& top, const QColor& bottom);
    bool _valid(int segment, int index) const;

    std::vector<Segment> _segments;
    QStringList _originalTitles;
    QStringList _originalIcons;
    Action _action;
    bool _stored = false;
    YKOverflowButton* _overflowButton = nullptr;
    QPointer<QMenu> _overflowMenu;
    QColor _topColor;
    QColor _bottomColor;
    bool _noBackground = false;
};
