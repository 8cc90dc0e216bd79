// The image-editing window: frameless and see-through, its shape and chrome drawn by its
// IFWindowView. It stays above the comic's window it was opened over (transient for it) and is
// window-modal over it while the mode runs. Closing it stops the chrome's timers and animations
// and detaches it from the comic's window.
//
// Main thread only.
#pragma once

#include <QDialog>
#include <QPointer>

class IFWindowView;

class IFWindow : public QDialog
{
    Q_OBJECT

public:
    explicit IFWindow(QWidget* parent = nullptr);
    ~IFWindow() override;

    // The chrome, which fills the window; made with the window.
    IFWindowView* windowView() const;
    // Attaches the window to the comic's window (none: a window of its own), keeping its shape.
    void attachToWindow(QWidget* comicWindow);

    // Whether the window system composes translucent windows over what lies beneath: not the
    // offscreen and minimal platforms, nor X11 without a compositing manager.
    static bool windowSystemComposes();
    // The colour behind the chrome where the window system cannot compose: the comic window's
    // own, darkened by half as the comic window is while the mode runs.
    static QColor backdropColorForWindow(const QWidget* comicWindow);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QPointer<IFWindowView> _windowView;
};
