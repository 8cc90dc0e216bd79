// A clear frameless panel that can take the keyboard; closing it takes it off the window it
// belonged to. Main thread only.
#pragma once

#include <QWidget>

class ChildWindowLink;

class DWTransparentWindow : public QWidget
{
    Q_OBJECT

public:
    explicit DWTransparentWindow(QWidget* parent = nullptr);

    bool canBecomeKeyWindow() const { return true; }
    ChildWindowLink* parentLink() const { return _link; }
    // Stops belonging to its parent window, then closes.
    bool close();

protected:
    ChildWindowLink* _link;
};

// A mouse-transparent panel pinned to its parent window's top-right corner: clicks pass through
// to what lies below, and it stays shown when the application is not the active one.
class DWOverlayWindow : public DWTransparentWindow
{
    Q_OBJECT

public:
    explicit DWOverlayWindow(QWidget* parent = nullptr);
    ~DWOverlayWindow() override;

    bool hidesOnDeactivate() const { return false; }

    // Follows this window's resizes and moves from now on (nil: none); placed at once.
    void setParentWindow(QWidget* parent);
    QWidget* parentWindow() const { return _parentWindow; }
    // Top-right corner to the parent's top-right corner.
    void windowDidResize();

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* _parentWindow = nullptr;
};
