/*
 * Shows a font as a button title written in that font. A value given to setFontValue becomes the
 * requested font and a title, and _refit then derives the widget's font from the requested one, so
 * repeated resizing starts from the same font each time. Without a font the title is a placeholder
 * chosen by the mixed flag.
 */
#include "Palettes/DWFontWell.h"

#include "Palettes/FontFitting.h"
#include "Palettes/FontSource.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/Numbers.h"

#include <QResizeEvent>

using namespace Qt::StringLiterals;

namespace {
// Room kept between the bevel and the title.
constexpr int kTitleInsetX = 8;
constexpr int kTitleInsetY = 4;
}

DWFontWell::DWFontWell(QWidget* parent) : QPushButton(parent)
{
    setMinimumHeight(28);
    setText(LocalizedString(u"No Selection"_s));
}

QRect DWFontWell::titleRect() const
{
    // A well of 120 by 28 leaves 104 by 20 for the title.
    return rect().adjusted(kTitleInsetX, kTitleInsetY, -kTitleInsetX, -kTitleInsetY);
}

void DWFontWell::setRequestedFont(const QFont& font)
{
    _requestedFont = font;
    _refit();
}

void DWFontWell::setTitle(const QString& title)
{
    setText(title);
    _refit();
}

void DWFontWell::setFontValue(const QVariant& value)
{
    _value = value;
    if (value.metaType() == QMetaType::fromType<QFont>()) {
        _mixed = false;
        const QFont chosen = value.value<QFont>();
        // A font sized in pixels reports a point size of -1; its title then says 12.
        const float size = chosen.pointSizeF() > 0 ? float(chosen.pointSizeF()) : 12.0f;
        // Must precede setTitle, which refits whatever font is requested at that moment.
        _requestedFont = chosen;
        setTitle(FontSource::current().displayName(chosen) + u' ' + formatFixed(size, 1));
        return;
    }
    // A placeholder in the plain font: there is no one font to show it in.
    _requestedFont = QFont();
    setFont(QFont());
    setText(value.isValid() ? value.toString()
                            : LocalizedString(_mixed ? u"Multiple Values"_s : u"No Selection"_s));
}

void DWFontWell::setMixed(bool mixed)
{
    if (_mixed == mixed)
        return;
    _mixed = mixed;
    // While a font is shown the flag is only kept; otherwise the placeholder is chosen again.
    if (_value.metaType() != QMetaType::fromType<QFont>())
        setFontValue(_value);
}

void DWFontWell::resizeEvent(QResizeEvent* event)
{
    QPushButton::resizeEvent(event);
    _refit();
}

void DWFontWell::_refit()
{
    if (_value.metaType() != QMetaType::fromType<QFont>() && _requestedFont == QFont())
        return;
    setFont(fontFittedToWidgetRect(_requestedFont, text(), titleRect(), *this));
}
