// Labels of the kit: an item delegate that draws a label without the selection band behind it,
// and a label with vertical alignment whose text is cut short with "..." when it does not fit.
// Main thread only.
#pragma once

#include <QColor>
#include <QFont>
#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>

class DWLabelTextFieldCell : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // A selected row shows no highlight behind the label.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class DWCenteringLabelCell : public QWidget
{
    Q_OBJECT

public:
    enum VerticalAlignment { Centre = 0, Top = 1, Bottom = 2 };

    explicit DWCenteringLabelCell(const QString& text = QString(), QWidget* parent = nullptr);

    QString text() const { return _text; }
    void setText(const QString& text);
    // Left, centre or right (anything else counts as right).
    Qt::Alignment alignment() const { return _alignment; }
    void setAlignment(Qt::Alignment alignment);
    int verticalAlignment() const { return _verticalAlignment; }
    void setVerticalAlignment(int alignment);
    QColor textColor() const { return _textColor; }
    void setTextColor(const QColor& color);

    // The string as shown in the width: whole when it fits; otherwise with its last 1, 2, ...
    // characters replaced by "...", the first that fits (or the shortest tried).
    static QString stringToDisplayInWidth(const QString& string, qreal width,
                                          const std::function<qreal(const QString&)>& measure);
    // Where the shown string's box goes in the frame, for its size; never left of the frame.
    static QPointF textOrigin(const QRectF& frame, const QSizeF& textSize, Qt::Alignment alignment,
                              int verticalAlignment);
    void drawInterior(QPainter& painter, const QRectF& frame) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _text;
    Qt::Alignment _alignment = Qt::AlignLeft;
    int _verticalAlignment = Centre;
    QColor _textColor = Qt::black;
};
