/*
 * Runs one palette of the style column: it decides from the selected objects whether its fragment
 * applies, and finds the header's controls by object name. Once loaded, its update and revert
 * buttons pass the palette's _type to the StyleManager, which does the actual editing. The
 * controls are looked up on each call and can be null, so callers test them first.
 */
#include "Palettes/StylePaletteController.h"

#include "Palettes/PaletteForms.h"
#include "Palettes/StyleManager.h"
#include "Kit/DWSeparatorView.h"
#include "Model/StyledObject.h"
#include "Styles/Stylesheet.h"

#include <QAbstractButton>
#include <QCheckBox>

#include <algorithm>

using namespace Qt::StringLiterals;

// Changes only the first letter: "none" becomes "StylePaletteNone". StyleManager keys its palette
// maps by this name, so both sides must build it here.
QString StylePaletteController::paletteNameOfType(const QString& fragment)
{
    QString capitalised = fragment;
    if (!capitalised.isEmpty())
        capitalised[0] = capitalised[0].toUpper();
    return u"StylePalette%1"_s.arg(capitalised);
}

StylePaletteController::StylePaletteController(const QString& name, const QString& type, PaletteManager* manager)
    : PaletteController(name, type, manager)
{
}

QString StylePaletteController::_nibName() const
{
    return PaletteForms::StylePaletteFrame;
}

// With nothing selected, only the palette named for "none" applies. Otherwise the selection must
// share this fragment, and a single object without StyleAccess rules the palette out.
bool StylePaletteController::shouldShowPaletteForObjects(const std::vector<Object*>& objects) const
{
    if (objects.empty())
        return _name == paletteNameOfType(StyleFragmentNone);
    std::vector<StyleAccess*> styled;
    styled.reserve(objects.size());
    for (Object* object : objects) {
        auto* access = dynamic_cast<StyleAccess*>(object);
        if (!access)
            return false;
        styled.push_back(access);
    }
    return Stylesheet::commonFragmentsForObjects(styled).contains(_type);
}

bool StylePaletteController::paletteIsValid() const
{
    return _paletteManager && shouldShowPaletteForObjects(_paletteManager->selectedObjects());
}

// Null under any other kind of manager, in which case update and revert do nothing.
StyleManager* StylePaletteController::_styleManager() const
{
    return qobject_cast<StyleManager*>(_paletteManager.data());
}

void StylePaletteController::updateStyleFragment()
{
    if (StyleManager* manager = _styleManager())
        manager->updateStyleForFragment(_type);
}

void StylePaletteController::revertStyleFragment()
{
    if (StyleManager* manager = _styleManager())
        manager->revertStyleForFragment(_type);
}

template <class T>
T* StylePaletteController::_headerChild(const char* name) const
{
    return _controlsView ? _controlsView->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}

QCheckBox* StylePaletteController::enabledCheckbox() const
{
    return _headerChild<QCheckBox>("enabledBox");
}

QAbstractButton* StylePaletteController::labelButton() const
{
    return _headerChild<QAbstractButton>("labelButton");
}

QAbstractButton* StylePaletteController::updateButton() const
{
    return _headerChild<QAbstractButton>("updateButton");
}

QAbstractButton* StylePaletteController::revertButton() const
{
    return _headerChild<QAbstractButton>("revertButton");
}

DWSeparatorView* StylePaletteController::separator() const
{
    return _headerChild<DWSeparatorView>("separator");
}

QObject* StylePaletteController::actionSender() const
{
    // Takes the first living top-level object that is not a widget; the order of the list decides.
    for (const QPointer<QObject>& object : _topLevelObjects)
        if (object && !object->isWidgetType())
            return object;
    return nullptr;
}

void StylePaletteController::removeEnabledCheckbox()
{
    if (QCheckBox* box = enabledCheckbox())
        box->hide();
}

// Widths follow from each view's left edge: at a width of 250, a separator at x = 10 becomes 240
// wide. The max keeps it from going negative in a very narrow column. Heights stay as they are.
void StylePaletteController::setWidth(int width)
{
    if (!_containerView || _containerView->width() == width)
        return;
    _containerView->resize(width, _containerView->height());
    if (_controlsView) {
        _controlsView->resize(width, _controlsView->height());
        if (DWSeparatorView* line = separator())
            line->resize(std::max(0, width - line->x()), line->height());
    }
    if (_paletteView)
        _paletteView->resize(width - _paletteView->x(), _paletteView->height());
}

void StylePaletteController::_didLoad()
{
    if (QAbstractButton* button = updateButton())
        connect(button, &QAbstractButton::clicked, this, &StylePaletteController::updateStyleFragment);
    if (QAbstractButton* button = revertButton())
        connect(button, &QAbstractButton::clicked, this, &StylePaletteController::revertStyleFragment);
}
