/*
 * Runs the pop-up of gradient presets for one well at a time. Asking for the palette selects the
 * well, moves the window beside it and clears the old selection; showing it is a separate call.
 * Presets passed over in a drag go straight to the well within one edit, which _close ends on
 * mouse release or when the window loses key status. The button instead activates the well, which
 * opens the gradient panel.
 */
#include "Palettes/DWGradientsPalette.h"

#include "Palettes/DWGradientWell.h"
#include "Kit/ChildWindowLink.h"
#include "Kit/DWTitlelessKeyWindow.h"
#include "Platform/Core/Bundle.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
DWGradientsPalette* sharedPalette = nullptr;
}

DWGradientsPalette* DWGradientsPalette::sharedGradientsPaletteForGradientWell(DWGradientWell* well)
{
    if (!sharedPalette) {
        sharedPalette = new DWGradientsPalette;
        // Lives as long as the application.
        QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [] {
            delete sharedPalette;
            sharedPalette = nullptr;
        });
    }
    // Runs on every request, even for the same well, so the window is placed afresh each time.
    sharedPalette->_setSelectedWell(well);
    return sharedPalette;
}

DWGradientsPalette* DWGradientsPalette::existingGradientsPalette()
{
    return sharedPalette;
}

DWGradientsPalette::DWGradientsPalette()
{
    _window = new DWTitlelessKeyWindow;
    auto* layout = new QVBoxLayout(_window);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);
    _gradientsView = new DWGradientsView(_window);
    _gradientsView->setDelegate(this);
    layout->addWidget(_gradientsView);
    _panelButton = new QPushButton(LocalizedString(u"Edit Gradient…"_s), _window);
    layout->addWidget(_panelButton);
    _window->adjustSize();
    connect(_panelButton, &QPushButton::clicked, this, &DWGradientsPalette::showGradientPanel);
    connect(_window, &DWTitlelessKeyWindow::resignedKey, this, &DWGradientsPalette::windowDidResignKey);
}

DWGradientsPalette::~DWGradientsPalette()
{
    // The window has no parent; deleting it also deletes the presets view and the button inside
    // it.
    delete _window;
}

void DWGradientsPalette::_setSelectedWell(DWGradientWell* well)
{
    _selectedWell = well;
    if (well)
        _window->displayNextToView(well);
    _gradientsView->resetSelection();
}

void DWGradientsPalette::showGradientsPalette()
{
    _window->makeKeyAndOrderFront();
}

void DWGradientsPalette::gradientsViewDidChooseGradient(DWGradientsView*, const std::shared_ptr<DWGradient>& gradient)
{
    // Moving within one cell sends its preset once.
    if (!_selectedWell || gradient == _selectedGradient)
        return;
    _selectedGradient = gradient;
    // Repeated for each new preset; the well ignores it while an edit is open, so the whole drag
    // stays one edit.
    _selectedWell->beginEditing();
    _selectedWell->gradientChanged(gradient);
}

void DWGradientsPalette::gradientsViewDidMouseUp(DWGradientsView*)
{
    _close();
}

void DWGradientsPalette::windowDidResignKey()
{
    // Already closed by a release or by opening the panel: nothing to do.
    if (_window->isVisible())
        _close();
}

void DWGradientsPalette::_close()
{
    // Does nothing in the well when no preset was chosen and so no edit was opened.
    if (_selectedWell)
        _selectedWell->endEditing();
    _window->parentLink()->detach();
    _window->hide();
    // Forgotten so that the same preset can be applied again the next time the palette opens.
    _selectedGradient.reset();
}

void DWGradientsPalette::showGradientPanel()
{
    DWGradientWell* well = _selectedWell;
    _window->parentLink()->detach();
    if (well)
        well->activate();
    _window->hide();
}
