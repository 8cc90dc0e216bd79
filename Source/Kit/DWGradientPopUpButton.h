// A pop-up button (a QComboBox in the kit's look) whose items can take their icons from a
// provider: each item with data (its represented object) and no icon yet is given the
// provider's icon once, before the list first shows or when the item is looked up by its data.
// The stroke inspector's brush and dash menus use it. Main thread only.
#pragma once

#include "Kit/View+DWFullscreen.h"

#include <QComboBox>
#include <QIcon>

class QVariant;

class PopUpIconProvider
{
public:
    virtual ~PopUpIconProvider() = default;
    // The icon of the item at the index of the control; a null icon for none.
    virtual QIcon iconForControl(QWidget* control, int item) = 0;
};

class DWGradientPopUpButton : public QComboBox, public SubviewBindingsOwner
{
    Q_OBJECT

public:
    explicit DWGradientPopUpButton(QWidget* parent = nullptr);

    // Not owned; cleared when the view tree's bindings are removed.
    PopUpIconProvider* iconProvider() const { return _iconProvider; }
    void setIconProvider(PopUpIconProvider* provider) { _iconProvider = provider; }

    // The index of the item whose data equals the object, its icon updated; -1 when none.
    int indexOfItemWithRepresentedObject(const QVariant& object);

    void showPopup() override;
    void clearSubviewBindings() override { _iconProvider = nullptr; }

private:
    void _updateIconForItem(int index);

    PopUpIconProvider* _iconProvider = nullptr;
};
