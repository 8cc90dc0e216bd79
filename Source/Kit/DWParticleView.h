// The window that hosts one particle emitter: a clear, input-transparent window that lays itself
// over a rectangle of the screen, plays a burst and hides again. The document plays the sparkle
// burst with it over a picture that comes back from the image-editing mode; the burst is the
// window's pane of the document window (registerParticleWindowPane). Main thread only.
#pragma once

#include "Kit/DWParticleLayer.h"

#include <QRect>
#include <QWidget>

class DWParticleView : public QWidget
{
    Q_OBJECT

public:
    static constexpr double kOneShotSeconds = 2.0;

    explicit DWParticleView(QWidget* parent = nullptr);

    DWParticleLayer& particleLayer() { return _particleLayer; }

    // Lays the window over the rectangle (screen coordinates), plays the emitter for two
    // seconds and shows the window; it hides when the run ends.
    void oneShotInRect(const QRect& screenRect);
    void particleAnimationDidEnd(DWParticleLayer* layer);
    void start();
    void reset();
    // Lets the user choose another particle picture (from the Pictures folder).
    void loadParticle();

    // The factory of the document window's particle pane: a particle window for each document
    // window, which plays the burst when a picture comes back edited.
    static void registerParticleWindowPane();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    DWParticleLayer _particleLayer;
};
