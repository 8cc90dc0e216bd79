// The floating picture of a drag out of the kit's browsers: one window for the process that
// carries the picture under the pointer. It ripples in when shown, follows the pointer, and when
// the drag ends either goes at once (the drop was taken) or slides back to where the drag began
// and ripples out (it was refused). Qt's drag shows only a tiny clear pixmap meanwhile.
//
// The animations run on their own clocks (QVariantAnimation), which tests drive. A new drag, or
// a new refusal, while the slide back or the ripple out of the previous one still runs, stops
// that animation and reuses the one window, so no window is ever left behind. Where the
// platform cannot place a window at the pointer, drags carry their picture as Qt's own drag
// pixmap instead (execDrag). Main thread only.
#pragma once

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QVariant>
#include <QVariantAnimation>

#include <memory>

class QDrag;
class DWPictureWindow;

class DWDragImage : public QObject
{
    Q_OBJECT

public:
    static constexpr int kRippleDurationMs = 400;
    static constexpr int kSlideBackDurationMs = 200;
    static constexpr float kRippleScale = 5.0f;
    static constexpr qreal kOpacity = 0.75;
    static constexpr int kFollowIntervalMs = 15;

    static DWDragImage& sharedDragImage();

    // The picture, centred on the screen point, in a window twice its size (room for the wave).
    static void displayAtLocation(QPoint screenPoint, const QImage& image) { sharedDragImage()._display(screenPoint, image); }
    static void moveTo(QPoint screenPoint) { sharedDragImage()._moveTo(screenPoint); }
    static void close() { sharedDragImage()._close(); }
    static void slideBack() { sharedDragImage()._slideBack(); }
    static void setImage(const QImage& image) { sharedDragImage()._setImage(image); }
    // Whatever a client keeps with the current drag (the document: the picture it swapped out).
    static QVariant info() { return sharedDragImage()._info; }
    static void setInfo(const QVariant& info) { sharedDragImage()._info = info; }

    // Runs the drag with the picture floating at the pointer (or as the drag's pixmap where no
    // window can float) and answers the drag's result; the picture goes, or slides back when
    // the drop was refused.
    static Qt::DropAction execDrag(QDrag& drag, const QImage& picture, Qt::DropActions actions,
                                   Qt::DropAction defaultAction);
    // Lets the documents swap the picture while a balloon is dragged over their canvas.
    static void registerFloatingDragPicture();

    // ---- State, for the drag and for tests ----
    QWidget* window() const;
    bool isShown() const;
    const QImage& contents() const { return _contents; }
    QRect originalFrame() const { return _originalFrame; }
    bool animatesNextChange() const { return _animate; }
    QVariantAnimation& rippleAnimation() { return _ripple; }
    QVariantAnimation& slideAnimation() { return _slide; }
    // While a drag runs, the window follows QCursor::pos(); followCursor is one step of that.
    void startFollowingCursor();
    void stopFollowingCursor();
    void followCursor();

private:
    DWDragImage();
    ~DWDragImage() override;

    void _display(QPoint screenPoint, const QImage& image);
    void _moveTo(QPoint screenPoint);
    void _close();
    void _slideBack();
    void _setImage(const QImage& image);
    void _startRipple(const QImage& from, const QImage& to, float scale);
    void _showRippleFrame(float time);
    void _rippleEnded();
    void _showContents();
    // The picture centred on a clear ground of the window's size.
    QImage _centredContents() const;

    std::unique_ptr<DWPictureWindow> _window;
    QRect _originalFrame;
    QVariant _info;
    bool _animate = false;
    QImage _contents;
    QImage _rippleFrom, _rippleTo;
    float _rippleScale = kRippleScale;
    QVariantAnimation _ripple;
    QVariantAnimation _slide;
    QTimer _follower;
};
