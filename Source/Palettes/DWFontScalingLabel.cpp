/*
 * Fits the text to the contents rectangle through _fitted and draws it itself instead of leaving
 * that to QLabel. Changes of text, font or bounds each store a newly fitted font on the widget,
 * and painting measures once more from that font, so the drawn size follows the current bounds.
 */
#include "Palettes/DWFontScalingLabel.h"

#include "Palettes/FontFitting.h"
#include "Palettes/FontSource.h"
#include "Foundation/String+DWAdditions.h"

#include <QPainter>

DWFontScalingLabel::DWFontScalingLabel(QWidget* parent) : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
}

void DWFontScalingLabel::setStringValue(const QString& text)
{
    setText(text);
    setFont(_fitted(font(), text));
}

void DWFontScalingLabel::setLabelFont(const QFont& font)
{
    if (font.family().startsWith(QLatin1String("Helvetica"))) {
        setFont(font);
        return;
    }
    // The display name is only measured here; the label itself stays empty.
    const QString text = this->text().isEmpty() ? FontSource::current().displayName(font) : this->text();
    setFont(_fitted(font, text));
}

void DWFontScalingLabel::setTextColor(const QColor& color)
{
    _textColor = color;
    update();
}

QFont DWFontScalingLabel::_fitted(const QFont& font, const QString& text) const
{
    return fontFittedToWidgetRect(font, text, contentsRect(), *this);
}

void DWFontScalingLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    // An empty label has nothing to measure and keeps its font.
    if (!text().isEmpty())
        setFont(_fitted(font(), text()));
}

void DWFontScalingLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    drawCenteredInRect(painter, text(), Rect(QRectF(contentsRect())), _fitted(font(), text()), _textColor);
}
