#include "Kit/DWDragImage.h"

#include "Documents/FloatingDragPicture.h"
#include "Kit/DWRippleAnimationHelper.h"
#include "Kit/PaletteWindowPlatform.h"

#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QPainter>
#include <QPixmap>

DWDragImage::DWDragImage()
{
    _ripple.setStartValue(0.0f);
    _ripple.setEndValue(1.0f);
    _ripple.setDuration(kRippleDurationMs);
    connect(&_ripple, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { _showRippleFrame(value.toFloat()); });
    connect(&_ripple, &QAbstractAnimation::finished, this, &DWDragImage::_rippleEnded);

    _slide.setDuration(kSlideBackDurationMs);
    connect(&_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (_window)
            _window->setGeometry(value.toRect());
    });
    connect(&_slide, &QAbstractAnimation::finished, this, [this] {
        // Back where it started: the picture ripples out, and the window goes when it has.
        if (_contents.isNull()) {
            _close();
            return;
        }
        const QImage shown = _centredContents();
        _animate = true;
        _contents = QImage();
        _startRipple(shown, QImage(), -kRippleScale);
    });

    _follower.setInterval(kFollowIntervalMs);
    connect(&_follower, &QTimer::timeout, this, &DWDragImage::followCursor);
}

DWDragImage::~DWDragImage() = default;

DWDragImage& DWDragImage::sharedDragImage()
{
    // Goes with the application, before the windows' platform does.
    static QPointer<DWDragImage> shared;
    if (!shared) {
        shared = new DWDragImage;
        shared->setParent(qApp);
    }
    return *shared;
}

QWidget* DWDragImage::window() const
{
    return _window.get();
}

bool DWDragImage::isShown() const
{
    return _window && _window->isVisible();
}

QImage DWDragImage::_centredContents() const
{
    if (!_window)
        return QImage();
    QImage canvas(_window->size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    if (!_contents.isNull()) {
        QPainter painter(&canvas);
        const QSize size = _contents.size();
        painter.drawImage(QPoint((canvas.width() - size.width()) / 2, (canvas.height() - size.height()) / 2),
                          _contents);
    }
    return canvas;
}

void DWDragImage::_display(QPoint screenPoint, const QImage& image)
{
    _info = QVariant();
    // What the previous drag left running ends here; its window is this one.
    _slide.stop();
    _ripple.stop();
    _contents = QImage();
    const QSize size = image.size();
    const QRect frame(screenPoint.x() - size.width(), screenPoint.y() - size.height(), 2 * size.width(),
                      2 * size.height());
    _originalFrame = frame;
    if (!_window) {
        _window = std::make_unique<DWPictureWindow>();
        _window->setObjectName(QStringLiteral("dragImageWindow"));
        _window->setPictureOpacity(kOpacity);
    }
    _window->setGeometry(frame);
    _window->show();
    _window->raise();
    _setImage(image);
}

void DWDragImage::_setImage(const QImage& image)
{
    _animate = _contents.isNull();
    _contents = image.isNull() ? QImage() : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (!_window)
        return;
    if (_animate && !_contents.isNull()) {
        _startRipple(QImage(), _centredContents(), kRippleScale);
    } else {
        _ripple.stop();
        _showContents();
    }
}

void DWDragImage::_moveTo(QPoint screenPoint)
{
    if (_animate) {
        // The pointer moves: the picture stops rippling in and simply follows.
        _animate = false;
        if (_ripple.state() == QAbstractAnimation::Running) {
            _ripple.stop();
            _showContents();
        }
    }
    if (_window && _slide.state() != QAbstractAnimation::Running)
        _window->move(screenPoint - QPoint(_window->width() / 2, _window->height() / 2));
}

void DWDragImage::_close()
{
    _slide.stop();
    _ripple.stop();
    _animate = false;
    _contents = QImage();
    _rippleFrom = _rippleTo = QImage();
    if (_window) {
        _window->hide();
        _window.reset();
    }
}

void DWDragImage::_slideBack()
{
    if (!_window)
        return;
    if (_ripple.state() == QAbstractAnimation::Running) {
        _ripple.stop();
        if (_contents.isNull()) {  // already rippling out: nothing left to slide
            _close();
            return;
        }
        _showContents();
    }
    _slide.stop();
    _slide.setStartValue(_window->geometry());
    _slide.setEndValue(_originalFrame);
    _slide.start();
}

void DWDragImage::_startRipple(const QImage& from, const QImage& to, float scale)
{
    _rippleFrom = from;
    _rippleTo = to;
    _rippleScale = scale;
    _ripple.stop();
    _showRippleFrame(0.0f);
    _ripple.start();
}

void DWDragImage::_showRippleFrame(float time)
{
    if (!_window)
        return;
    const QSize size = _window->size();
    if ((!_rippleFrom.isNull() && _rippleFrom.size() != size) || (!_rippleTo.isNull() && _rippleTo.size() != size))
        return;
    _window->setPicture(DWRipple::renderFrame(_rippleFrom, _rippleTo, size, time, _rippleScale));
}

void DWDragImage::_rippleEnded()
{
    _rippleFrom = _rippleTo = QImage();
    if (_contents.isNull())
        _close();
    else
        _showContents();
}

void DWDragImage::_showContents()
{
    if (_window)
        _window->setPicture(_centredContents());
}

void DWDragImage::startFollowingCursor()
{
    _follower.start();
}

void DWDragImage::stopFollowingCursor()
{
    _follower.stop();
}

void DWDragImage::followCursor()
{
    if (_window)
        _moveTo(QCursor::pos());
}

Qt::DropAction DWDragImage::execDrag(QDrag& drag, const QImage& picture, Qt::DropActions actions,
                                     Qt::DropAction defaultAction)
{
    if (picture.isNull() || !Kit::canPlaceWindows()) {
        if (!picture.isNull()) {
            drag.setPixmap(QPixmap::fromImage(picture));
            drag.setHotSpot(QPoint(picture.width() / 2, picture.height() / 2));
        }
        return drag.exec(actions, defaultAction);
    }
    QPixmap clear(1, 1);
    clear.fill(Qt::transparent);
    drag.setPixmap(clear);
    drag.setHotSpot(QPoint(0, 0));
    DWDragImage& shared = sharedDragImage();
    shared._display(QCursor::pos(), picture);
    shared.startFollowingCursor();
    const Qt::DropAction result = drag.exec(actions, defaultAction);
    shared.stopFollowingCursor();
    if (result == Qt::IgnoreAction)
        shared._slideBack();
    else
        shared._close();
    return result;
}

namespace {

// The shared drag picture as the documents see it.
class DocumentsDragPicture : public FloatingDragPicture
{
public:
    bool isShown() const override { return DWDragImage::sharedDragImage().isShown(); }
    QImage image() const override { return DWDragImage::sharedDragImage().contents(); }
    void setImage(const QImage& image) override { DWDragImage::setImage(image); }
    QVariant info() const override { return DWDragImage::info(); }
    void setInfo(const QVariant& info) override { DWDragImage::setInfo(info); }
};

} // namespace

void DWDragImage::registerFloatingDragPicture()
{
    static DocumentsDragPicture picture;
    FloatingDragPicture::setShared(&picture);
}
