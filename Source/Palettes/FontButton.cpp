/*
 * Shows a font value as the button's own face and label, or a text in the default font when the
 * value is not a font.
 */
#include "Palettes/FontButton.h"

#include "Platform/Core/Bundle.h"
#include "Platform/Drawing/Font+DWAdditions.h"

#include <QFont>

using namespace Qt::StringLiterals;

FontButton::FontButton(QWidget* parent) : QPushButton(parent)
{
    setText(LocalizedString(u"No Selection"_s));
}

void FontButton::setFontValue(const QVariant& value)
{
    _font = value;
    // The exact type is tested too, because a QVariant holding a string can also convert to QFont.
    if (!value.canConvert<QFont>() || value.typeId() != QMetaType::QFont) {
        setFont(QFont());
        setText(value.isValid() ? value.toString() : LocalizedString(u"Multiple Values"_s));
        return;
    }
    const QFont chosen = value.value<QFont>();
    // The name in the font itself, at the size of the button's own text.
    QFont shown = chosen;
    shown.setPointSizeF(QFont().pointSizeF());
    setFont(shown);
    setText(userVisibleName(chosen));
}
