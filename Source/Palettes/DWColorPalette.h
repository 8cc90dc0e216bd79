// The one colour pop-up of the process: the grid in a titleless palette window beside the well
// it serves (the well given last), and a button that hands over to the platform's colour dialog
// for any other colour, which then keeps editing the same well. It closes on the release in the
// grid, when it stops being the active window, and on the hand-over. Main thread only.
#pragma once

#include "Palettes/DWColorView.h"

#include <QColorDialog>
#include <QObject>
#include <QPointer>

class DWColorWell;
class DWTitlelessKeyWindow;
class QPushButton;

class DWColorPalette : public QObject, public DWColorViewDelegate
{
    Q_OBJECT

public:
    // The shared palette, made on first use, now serving the well.
    static DWColorPalette* sharedColorPaletteForColorWell(DWColorWell* well);
    // The shared palette if it was made.
    static DWColorPalette* existingColorPalette();

    DWColorWell* selectedWell() const { return _selectedWell; }
    DWTitlelessKeyWindow* window() const { return _window; }
    DWColorView* colorView() const { return _colorView; }
    QPushButton* otherColorsButton() const { return _otherColors; }
    // The platform's dialog after a hand-over (nil before).
    QColorDialog* colorPanel() const { return _colorPanel; }

    void _setSelectedWell(DWColorWell* well);
    void showColorPalette();
    // Hands the well over to the platform's colour dialog.
    void showColorPanel();

    void colorViewDidChooseColor(DWColorView* view, const Color& color) override;
    void colorViewDidMouseUp(DWColorView* view) override;
    std::optional<Color> selectedColorForColorView(DWColorView* view) override;
    void windowDidResignKey();

private:
    DWColorPalette();
    ~DWColorPalette() override;
    void _close();

    DWTitlelessKeyWindow* _window = nullptr;
    DWColorView* _colorView = nullptr;
    QPushButton* _otherColors = nullptr;
    QPointer<DWColorWell> _selectedWell;
    QPointer<QColorDialog> _colorPanel;
    QPointer<DWColorWell> _panelWell;
};
