/*
 * Runs one shared colour pop-up that serves one well at a time. The grid calls back here as its
 * delegate: a chosen colour goes to the selected well between its beginChoosing and endChoosing,
 * and the release closes the window. The button passes the well on to a QColorDialog, which is
 * kept for reuse and reports to _panelWell, a pointer apart from _selectedWell, so the pop-up can
 * serve another well meanwhile. Wells are held by QPointer and tested before use.
 */
#include "Palettes/DWColorPalette.h"

#include "Palettes/DWColorWell.h"
#include "Kit/ChildWindowLink.h"
#include "Kit/DWTitlelessKeyWindow.h"
#include "Platform/Core/Bundle.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
DWColorPalette* sharedPalette = nullptr;
}

DWColorPalette* DWColorPalette::sharedColorPaletteForColorWell(DWColorWell* well)
{
    if (!sharedPalette) {
        sharedPalette = new DWColorPalette;
        // Lives as long as the application.
        QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [] {
            delete sharedPalette;
            sharedPalette = nullptr;
        });
    }
    sharedPalette->_setSelectedWell(well);
    return sharedPalette;
}

DWColorPalette* DWColorPalette::existingColorPalette()
{
    return sharedPalette;
}

DWColorPalette::DWColorPalette()
{
    _window = new DWTitlelessKeyWindow;
    auto* layout = new QVBoxLayout(_window);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);
    _colorView = new DWColorView(_window);
    _colorView->setDelegate(this);
    layout->addWidget(_colorView);
    _otherColors = new QPushButton(Bundle::mainBundle().localizedStringForKey(QStringLiteral("Other Colours…")), _window);
    layout->addWidget(_otherColors);
    _window->adjustSize();
    connect(_otherColors, &QPushButton::clicked, this, &DWColorPalette::showColorPanel);
    connect(_window, &DWTitlelessKeyWindow::resignedKey, this, &DWColorPalette::windowDidResignKey);
}

DWColorPalette::~DWColorPalette()
{
    delete _colorPanel;
    delete _window;
}

void DWColorPalette::_setSelectedWell(DWColorWell* well)
{
    _selectedWell = well;
    if (well)
        _window->displayNextToView(well);
    _colorView->update();
}

void DWColorPalette::showColorPalette()
{
    _window->makeKeyAndOrderFront();
}

void DWColorPalette::colorViewDidChooseColor(DWColorView*, const Color& color)
{
    if (!_selectedWell)
        return;
    // Runs for each new cell of a drag; the well ignores the repeats, so editingStarted goes out
    // once.
    _selectedWell->beginChoosing();
    _selectedWell->chooseColor(color);
}

void DWColorPalette::colorViewDidMouseUp(DWColorView*)
{
    if (_selectedWell)
        _selectedWell->endChoosing();
    _close();
}

std::optional<Color> DWColorPalette::selectedColorForColorView(DWColorView*)
{
    return _selectedWell ? _selectedWell->color() : std::nullopt;
}

void DWColorPalette::windowDidResignKey()
{
    // Already closed by a release or a hand-over: nothing to do.
    if (!_window->isVisible())
        return;
    // Losing the focus in mid-drag ends the edit as a release would, so the well does not stay in
    // its choosing state.
    if (_selectedWell)
        _selectedWell->endChoosing();
    _close();
    _selectedWell = nullptr;
}

void DWColorPalette::_close()
{
    _window->parentLink()->detach();
    _window->hide();
}

void DWColorPalette::showColorPanel()
{
    DWColorWell* well = _selectedWell;
    _close();
    if (!well)
        return;
    if (!_colorPanel) {
        _colorPanel = new QColorDialog;
        _colorPanel->setOption(QColorDialog::ShowAlphaChannel);
        _colorPanel->setOption(QColorDialog::NoButtons);
        _colorPanel->setWindowModality(Qt::NonModal);
        // Connected once, when the dialog is made. The lambda reads _panelWell at each change, so
        // a later hand-over redirects the same dialog.
        connect(_colorPanel, &QColorDialog::currentColorChanged, this, [this](const QColor& color) {
            if (_panelWell && color.isValid())
                _panelWell->chooseColor(Color::fromQColor(color));
        });
    }
    // The dialog edits this well alone from now on.
    _panelWell = well;
    {
        // _panelWell is already the new well, so without the blocker setCurrentColor would send
        // the well's own colour back to it as a choice.
        const QSignalBlocker quiet(_colorPanel);
        if (const std::optional<Color> color = well->color())
            _colorPanel->setCurrentColor(color->toQColor());
    }
    _colorPanel->show();
    _colorPanel->raise();
}
