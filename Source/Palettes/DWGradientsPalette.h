// The one gradient presets pop-up of the process: the presets grid in a titleless palette window
// beside the gradient well it serves (the one clicked last), and a button that opens the full
// gradient panel on that well instead. Choosing in the grid gives the well the gradient at once,
// each preset once as the pointer enters its cell; the pop-up closes on the release and when it
// stops being the active window. Main thread only.
#pragma once

#include "Palettes/DWGradientsView.h"

#include <QObject>
#include <QPointer>

class DWGradientWell;
class DWTitlelessKeyWindow;
class QPushButton;

class DWGradientsPalette : public QObject, public DWGradientsViewDelegate
{
    Q_OBJECT

public:
    // The shared palette, made on first use, now serving the well.
    static DWGradientsPalette* sharedGradientsPaletteForGradientWell(DWGradientWell* well);
    // The shared palette if it was made.
    static DWGradientsPalette* existingGradientsPalette();

    DWGradientWell* selectedWell() const { return _selectedWell; }
    DWTitlelessKeyWindow* window() const { return _window; }
    DWGradientsView* gradientsView() const { return _gradientsView; }
    QPushButton* gradientPanelButton() const { return _panelButton; }
    // The preset given to the well during the current press; nil otherwise.
    const std::shared_ptr<DWGradient>& gradient() const { return _selectedGradient; }

    void _setSelectedWell(DWGradientWell* well);
    void showGradientsPalette();
    // Opens the gradient panel on the well instead.
    void showGradientPanel();

    void gradientsViewDidChooseGradient(DWGradientsView* view, const std::shared_ptr<DWGradient>& gradient) override;
    void gradientsViewDidMouseUp(DWGradientsView* view) override;
    void windowDidResignKey();

private:
    DWGradientsPalette();
    ~DWGradientsPalette() override;
    void _close();

    DWTitlelessKeyWindow* _window = nullptr;
    DWGradientsView* _gradientsView = nullptr;
    QPushButton* _panelButton = nullptr;
    QPointer<DWGradientWell> _selectedWell;
    std::shared_ptr<DWGradient> _selectedGradient;
};
