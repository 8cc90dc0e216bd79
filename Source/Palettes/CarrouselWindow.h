// The small round window of a carrousel: frameless, see-through outside its disc (a click there
// reaches the window below), holding the ring view over its whole area. It tells its carrousel
// when it is shown and when it stops being the active window. Main thread only.
#pragma once

#include <QWidget>

class ResourceCarrouselView;

class CarrouselWindow : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kSide = 400;
    // The window's round mask lies this far inside its square.
    static constexpr int kMaskInset = 9;

    explicit CarrouselWindow(QWidget* parent = nullptr);

    ResourceCarrouselView* carrouselView() const { return _view; }

signals:
    void shown();
    // The window stopped being the active window.
    void resignedKey();

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    ResourceCarrouselView* _view = nullptr;
};
