// The ripple transition: a circular wave runs out from the middle of a picture, bending what it
// passes and leaving the next picture behind it, with a glint on its slope. It is computed on the
// CPU as a displacement of the two pictures, frame by frame, so any window can use it whatever
// the platform draws with.
//
// DWRippleAnimationHelper shows, hides or closes a window with a ripple of its content: the
// content is grabbed into a picture and a clear, input-transparent window over it plays the
// wave while the window itself stays invisible. One helper per window, a child of it; an
// operation started while another runs finishes the first at once. Main thread only.
#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <memory>

namespace DWRipple {

// The width of the wave's ring, in pixels.
constexpr float kWaveWidth = 100.0f;

// The picture the wave's slope is shaded with: the bundle picture "restrictedshine", read
// once; a plain white glint of the same kind when the resource is missing.
const QImage& shadingImage();

// One frame of the transition from `from` to `to` at time 0 (all `from`) to 1 (all `to`), the
// wave centred on the picture. A null picture stands for a clear one; both others must have
// the frame's size. The scale is how far, in pixels, the wave pushes what it passes (positive
// outwards, negative inwards). The result is premultiplied ARGB of that size.
QImage renderFrame(const QImage& from, const QImage& to, QSize size, float time, float scale,
                   const QImage& shading = shadingImage());
// The same into an image that is reused from frame to frame.
void renderFrame(const QImage& from, const QImage& to, float time, float scale, const QImage& shading,
                 QImage& out);

} // namespace DWRipple

// A clear window that shows one picture, one pixel a point from its top-left corner, at an
// opacity, and lets every click and the keyboard through to what lies below: what the ripple and
// the floating drag picture play in.
class DWPictureWindow : public QWidget
{
    Q_OBJECT

public:
    DWPictureWindow();

    const QImage& picture() const { return _picture; }
    void setPicture(const QImage& picture);
    qreal pictureOpacity() const { return _opacity; }
    void setPictureOpacity(qreal opacity);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage _picture;
    qreal _opacity = 1.0;
};

class DWRippleAnimationHelper : public QObject
{
    Q_OBJECT

public:
    enum Operation { OrderFront = 0, OrderOut = 1, Close = 2 };
    static constexpr int kDurationMs = 1000;
    static constexpr float kScale = -5.0f;

    // The window's helper, made on first ask; it goes with the window.
    static DWRippleAnimationHelper* rippleAnimationHelperForWindow(QWidget* window);
    static void orderFront(QWidget* window);
    static void orderOut(QWidget* window);
    static void close(QWidget* window);

    void orderFront() { _runOperation(OrderFront); }
    void orderOut() { _runOperation(OrderOut); }
    void close() { _runOperation(Close); }

    // The running operation, -1 when idle; the animation its clock drives and the clear window
    // that shows it (tests advance the clock themselves).
    int operation() const { return _operation; }
    QVariantAnimation& animation() { return _animation; }
    QWidget* rippleWindow() const;

private:
    explicit DWRippleAnimationHelper(QWidget* window);
    ~DWRippleAnimationHelper() override;

    void _runOperation(int operation);
    void _showFrame(float time);
    void _finish();

    QWidget* _window;
    int _operation = -1;
    qreal _formerOpacity = 1.0;
    QImage _content;
    QVariantAnimation _animation;
    std::unique_ptr<DWPictureWindow> _rippleWindow;
};

// The window operations the kit offers every window.
void orderFrontWithRippleAnimation(QWidget* window);
void orderOutWithRippleAnimation(QWidget* window);
void closeWithRippleAnimation(QWidget* window);
