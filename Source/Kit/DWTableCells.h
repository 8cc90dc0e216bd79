// Table pieces of the kit: a text cell (an item delegate) that marks a selected row with a
// rounded dark highlight instead of the platform's band, and a table view that draws no
// selection band of its own, for such cells. Main thread only.
#pragma once

#include <QStyledItemDelegate>
#include <QTableView>

class DWRoundedHighlightTextFieldCell : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The highlight's colour: calibrated white 0.14.
    static QColor color();

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The highlight (when `highlighted`) and the text into the frame.
    static void drawInterior(QPainter& painter, const QRectF& frame, const QString& text, const QFont& font,
                             bool highlighted);
};

class DWNonHighlightingTableView : public QTableView
{
    Q_OBJECT

public:
    explicit DWNonHighlightingTableView(QWidget* parent = nullptr);

protected:
    // Selected rows keep their look: no band, no highlighted text colour.
    void changeEvent(QEvent* event) override;

private:
    void _clearHighlight();
};
