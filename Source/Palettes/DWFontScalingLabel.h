// A label that shrinks (or grows) its font so that its text just fits its bounds, drawn centred.
// A font of the Helvetica family is taken as it is. Main thread only.
#pragma once

#include <QLabel>

class DWFontScalingLabel : public QLabel
{
    Q_OBJECT

public:
    explicit DWFontScalingLabel(QWidget* parent = nullptr);

    // Sets the text, then the current font fitted to it and the bounds.
    void setStringValue(const QString& text);
    // A font whose family begins with "Helvetica" is set unchanged; any other is fitted to the
    // text (or, without text, to the font's own display name) and the bounds.
    void setLabelFont(const QFont& font);
    // The colour the text is drawn in.
    void setTextColor(const QColor& color);
    QColor textColor() const { return _textColor; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QFont _fitted(const QFont& font, const QString& text) const;

    QColor _textColor = Qt::white;
};
