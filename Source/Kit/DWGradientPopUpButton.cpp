#include "Kit/DWGradientPopUpButton.h"

#include <QVariant>

DWGradientPopUpButton::DWGradientPopUpButton(QWidget* parent) : QComboBox(parent)
{
}

int DWGradientPopUpButton::indexOfItemWithRepresentedObject(const QVariant& object)
{
    const int index = findData(object);
    if (index >= 0)
        _updateIconForItem(index);
    return index;
}

void DWGradientPopUpButton::showPopup()
{
    for (int i = 0; i < count(); ++i)
        _updateIconForItem(i);
    QComboBox::showPopup();
}

void DWGradientPopUpButton::_updateIconForItem(int index)
{
    // An item keeps its icon once it has one: the provider is asked once per item.
    if (!_iconProvider || !itemIcon(index).isNull() || !itemData(index).isValid())
        return;
    const QIcon icon = _iconProvider->iconForControl(this, index);
    if (!icon.isNull())
        setItemIcon(index, icon);
}
