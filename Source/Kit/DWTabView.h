// A tab view whose tabs are a strip of small picture tabs, 40 × 30 pt, above the pages instead
// of Qt's tab look. The controls on its pages take the colour of the view around the tab view.
// A tab is chosen on release: pressing shows it pressed, dragging moves the pressed look to the
// tab under the mouse, releasing over another tab selects that one. With the keyboard focus,
// the left and right arrow keys select the neighbouring tab. Main thread only.
#pragma once

#include "Kit/DWTabViewItem.h"
#include "Kit/KitColor.h"

#include <QGradientStops>
#include <QWidget>

#include <optional>
#include <vector>

class QStackedWidget;

class DWTabView : public QWidget, public KitColorSource
{
    Q_OBJECT

public:
    static constexpr int kTabWidth = 40;
    static constexpr int kTabHeight = 30;
    // The band above the pages that holds the tabs.
    static constexpr int kLabelHeight = 34;

    explicit DWTabView(QWidget* parent = nullptr);
    ~DWTabView() override;

    // Takes the item (and its view); answers its index.
    int addTabViewItem(DWTabViewItem* item);
    int numberOfTabViewItems() const { return int(_items.size()); }
    DWTabViewItem* tabViewItemAtIndex(int index) const;
    int indexOfTabViewItem(const DWTabViewItem* item) const;
    DWTabViewItem* selectedTabViewItem() const;
    void selectTabViewItemAtIndex(int index);
    void selectTabViewItem(DWTabViewItem* item);
    QStackedWidget* stack() const { return _stack; }

    // The band above the pages; its tabs start at the pages' left edge.
    QRectF labelRect() const;
    QRectF _firstLabelRect() const;
    QRectF tabRect(int index) const;
    // The tab under the point, -1 when none.
    int tabAt(const QPointF& point) const;

    // Its own ancestor colour: what the controls on its pages take.
    Color color() const override;
    // Made from the ancestor colour when first used and kept.
    const QGradientStops& labelBackgroundGradient() const;
    const QGradientStops& selectedLabelGradient() const;

    void drawRect(QPainter& painter) const;

signals:
    void currentChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void _track(const QPointF& point);
    void _layoutStack();

    QStackedWidget* _stack = nullptr;
    std::vector<DWTabViewItem*> _items;   // children of the tab view
    mutable std::optional<QGradientStops> _labelBackgroundGradient;
    // While the mouse is down: the tab under it (the selected one when over none).
    DWTabViewItem* _hot = nullptr;
    bool _tracking = false;
};
