// A split view with 12-pt dividers that show a small striped grip: three black and three grey
// lines, 24 pt long, centred across the divider and running from 24 pt before its centre to the
// centre. Dragging keeps Qt's behaviour, minimum sizes included. Main thread only.
#pragma once

#include <QColor>
#include <QSplitter>
#include <QSplitterHandle>

class DWSplitView : public QSplitter
{
    Q_OBJECT

public:
    static constexpr qreal kDefaultDividerThickness = 12.0;

    explicit DWSplitView(Qt::Orientation orientation, QWidget* parent = nullptr);
    explicit DWSplitView(QWidget* parent = nullptr) : DWSplitView(Qt::Horizontal, parent) {}

    qreal dividerThickness() const { return _dividerThickness; }
    void setDividerThickness(qreal thickness);
    // Filled under the grip when set; none by default.
    QColor dividerColor() const { return _dividerColor; }
    void setDividerColor(const QColor& color);

    // The divider in its rectangle (coordinates of whatever paints it).
    void drawDividerInRect(QPainter& painter, const QRectF& rect) const;
    // The grip of a divider of a split view of that orientation (Qt::Horizontal: panes side by
    // side, a vertical divider). A collapsed divider draws nothing.
    static void drawGrip(QPainter& painter, const QRectF& rect, Qt::Orientation orientation);

protected:
    QSplitterHandle* createHandle() override;

private:
    qreal _dividerThickness = kDefaultDividerThickness;
    QColor _dividerColor;
};

// A divider of a DWSplitView (or of a split view deriving from it) that paints the grip.
class DWSplitViewHandle : public QSplitterHandle
{
    Q_OBJECT

public:
    DWSplitViewHandle(Qt::Orientation orientation, QSplitter* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};
