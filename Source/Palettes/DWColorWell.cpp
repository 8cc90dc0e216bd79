/*
 * Holds an optional colour and turns the choosing calls of the grid and the dialog into signals.
 * setColorValue changes the colour quietly, while setColor emits colorChanged. Between
 * beginChoosing and endChoosing a non-continuous well only previews, keeping the latest choice in
 * _pending.
 */
#include "Palettes/DWColorWell.h"

#include "Palettes/DWColorPalette.h"
#include "Kit/KitColor.h"
#include "Kit/KitGradients.h"

#include <QMouseEvent>
#include <QPainter>

DWColorWell::DWColorWell(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::TabFocus);
}

QVariant DWColorWell::colorValue() const
{
    return _color ? QVariant::fromValue(*_color) : QVariant();
}

void DWColorWell::setColorValue(const QVariant& value)
{
    // Anything but a Color, an invalid QVariant included, empties the well.
    if (value.metaType() == QMetaType::fromType<Color>())
        _color = value.value<Color>();
    else
        _color.reset();
    _mixed = false;
    update();
}

void DWColorWell::setColor(const Color& color)
{
    _color = color;
    _mixed = false;
    update();
    emit colorChanged();
}

void DWColorWell::setMixed(bool mixed)
{
    _mixed = mixed;
    update();
}

void DWColorWell::beginChoosing()
{
    if (_choosing)
        return;
    _choosing = true;
    _pending.reset();
    emit editingStarted();
}

void DWColorWell::chooseColor(const Color& color)
{
    // Outside a beginChoosing/endChoosing pair, as with the colour dialog, even a non-continuous
    // well takes the colour at once, since no endChoosing would follow to deliver it.
    if (_continuous || !_choosing) {
        setColor(color);
        return;
    }
    _pending = color;
    _color = color;
    update();
}

void DWColorWell::endChoosing()
{
    if (!_choosing)
        return;
    _choosing = false;
    // Goes through setColor so that colorChanged comes before editingFinished. With nothing
    // pending, only the end is reported.
    if (_pending)
        setColor(*std::exchange(_pending, std::nullopt));
    emit editingFinished();
}

Color DWColorWell::bgcolor() const
{
    return Kit::ancestorColor(this, Kit::greenFallback());
}

void DWColorWell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1).translated(0.5, 0.5);
    const QPainterPath outline = Kit::roundedOutline(r, 1.0);
    painter.fillPath(outline, bgcolor().toQColor());
    Kit::drawGradient(painter, outline, KitGradients::swatchWellBevel(), 90);
    if (_color && !_mixed)
        painter.fillRect(r.adjusted(4, 4, -4, -4), _color->toQColor());
    if (!isEnabled())
        painter.fillPath(outline, QColor::fromRgbF(1, 1, 1, 0.3f));
    Kit::strokeOutline(painter, outline, 1.0, Qt::black);
}

void DWColorWell::mousePressEvent(QMouseEvent* event)
{
    if (!isEnabled() || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    DWColorPalette::sharedColorPaletteForColorWell(this)->showColorPalette();
}
