// The dark pop-up palette window (colour grid, gradient presets, resource and font palettes):
// frameless, opaque, without a title bar, able to take the keyboard, usable while a modal dialog
// runs, and placed next to the control that opened it as a child of that control's window (it
// moves with that window, but is not owned by it). Showing it from hidden plays "chooser_open".
// Main thread only.
#pragma once

#include "Kit/KitColor.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <memory>

class ChildWindowLink;
class DWSound;

class DWTitlelessKeyWindow : public QWidget, public KitColorSource
{
    Q_OBJECT

public:
    explicit DWTitlelessKeyWindow(QWidget* parent = nullptr);
    ~DWTitlelessKeyWindow() override;

    // The feedback sound of a showing, made once per process (nil without the sound file).
    static std::shared_ptr<DWSound> openSound();

    bool canBecomeKeyWindow() const { return true; }
    bool worksWhenModal() const { return true; }

    // Shown (and raised); from hidden the open sound plays first.
    void orderFront();
    // The same, and the window takes the keyboard.
    void makeKeyAndOrderFront();

    // Placed next to the view (its rectangle on the screen) as a child of the view's window.
    void displayNextToView(QWidget* view);
    // Placed next to a screen rectangle as a child of window, and shown.
    void displayNextToRect(const QRect& screenRect, QWidget* window);

    // Where a window of `size` goes beside the anchor rectangle on a screen whose available area
    // is `available` (all in global coordinates, y down): below the anchor overlapping its bottom
    // edge by 2, or above it when there is no room below and there is above; moved right or left
    // off the screen's edges as the anchor allows; then kept wholly on the available area, and
    // on a screen too small for it, with its top-left corner on it.
    static QPoint placementNextToRect(const QRect& anchor, const QSize& size, const QRect& available);

    // The link that moves the window with its parent window.
    ChildWindowLink* parentLink() const { return _link; }

    // The window's fill, and the colour kit controls inside take (a dark grey unless set).
    Color color() const override;
    void setBackgroundColor(const Color& color);
    void setVisible(bool visible) override;

signals:
    // The sound of a showing from hidden was asked for (whether sounds are on or not).
    void openSoundPlayed();
    // The window stopped being the active one: choosers close themselves on this.
    void resignedKey();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Makes the application's modal dialog, when one runs, the window's parent, so that the
    // window is not blocked by it.
    void _joinRunningModalDialog();
    // The window the palette belongs to on screen (its transient parent); not its owner.
    void _setTransientParent(QWidget* window);

private:
    ChildWindowLink* _link;
    Color _backgroundColor = Color::colorWithCalibratedWhite(0.14f, 1.0f);
};
