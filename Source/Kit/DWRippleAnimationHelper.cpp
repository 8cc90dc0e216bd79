/*
 * Shows, hides or closes a window behind a ripple that spreads from its centre. The helper takes a
 * picture of the window, lays a click-through picture window over the same place and lets an
 * animation run time from 0 to 1; each value renders one frame that turns one picture into the
 * other. The real window is invisible or hidden meanwhile, and the end of the run settles its
 * final state. One helper belongs to each top-level window it is asked for, and a new operation
 * first finishes the running one.
 */
#include "Kit/DWRippleAnimationHelper.h"

#include "Kit/PaletteWindowPlatform.h"
#include "Platform/Core/Bundle.h"

#include <QLayout>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace DWRipple {

namespace {

// Channels are kept as floats from 0 to 255, so that weighted sums are rounded only once, when the
// pixel is written.
struct Pixel
{
    float r = 0, g = 0, b = 0, a = 0;
};

Pixel unpack(QRgb p)
{
    return {float(qRed(p)), float(qGreen(p)), float(qBlue(p)), float(qAlpha(p))};
}

// Bilinear sample of a premultiplied picture at a point in pixel space (pixel centres at .5);
// clear outside it.
Pixel sample(const QImage& image, float x, float y)
{
    if (image.isNull())
        return {};
    // The shift by half puts pixel centres on whole numbers. x = 3.5 gives fx = 3 and reads column
    // 3 alone; x = 4.0 gives 3.5 and takes half each from columns 3 and 4.
    const float fx = x - 0.5f, fy = y - 0.5f;
    const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
    const float tx = fx - float(x0), ty = fy - float(y0);
    const int w = image.width(), h = image.height();
    Pixel result;
    // Neighbours outside the picture add nothing, so samples fade to clear across its edge. The
    // cast relies on 32-bit pixels, which the callers ensure by converting first.
    const auto add = [&](int px, int py, float weight) {
        if (px < 0 || py < 0 || px >= w || py >= h || weight <= 0)
            return;
        const QRgb p = reinterpret_cast<const QRgb*>(image.constScanLine(py))[px];
        result.r += weight * float(qRed(p));
        result.g += weight * float(qGreen(p));
        result.b += weight * float(qBlue(p));
        result.a += weight * float(qAlpha(p));
    };
    add(x0, y0, (1 - tx) * (1 - ty));
    add(x0 + 1, y0, tx * (1 - ty));
    add(x0, y0 + 1, (1 - tx) * ty);
    add(x0 + 1, y0 + 1, tx * ty);
    return result;
}

QImage premultiplied(const QImage& image)
{
    if (image.isNull() || image.format() == QImage::Format_ARGB32_Premultiplied)
        return image;
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// A soft band of light that peaks with 220 at 0.8 of the width and falls to about 81 at 0.72 and
// 0.88. Equal colour and alpha values make it premultiplied white.
QImage drawnShine()
{
    QImage shine(256, 8, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < shine.height(); ++y)
        for (int x = 0; x < shine.width(); ++x) {
            const float t = (float(x) + 0.5f) / float(shine.width());
            const int a = int(std::lround(std::min(255.0f, 220.0f * std::exp(-std::pow((t - 0.8f) / 0.08f, 2.0f)))));
            shine.setPixel(x, y, qRgba(a, a, a, a));
        }
    return shine;
}

} // namespace

const QImage& shadingImage()
{
    // Loaded at the first call and kept; a missing or unreadable file gives the drawn band
    // instead.
    static const QImage shine = [] {
        const QString path = pathForResource(QStringLiteral("restrictedshine"), QStringLiteral("png"),
                                             QStringLiteral("images"));
        QImage image = path.isEmpty() ? QImage() : QImage(path);
        return image.isNull() ? drawnShine() : premultiplied(image);
    }();
    return shine;
}

// The new image starts with undefined pixels, which is fine because the call below writes each
// one. An empty size gives a null image, returned as it is.
QImage renderFrame(const QImage& from, const QImage& to, QSize size, float time, float scale, const QImage& shading)
{
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    renderFrame(from, to, time, scale, shading, out);
    return out;
}

void renderFrame(const QImage& fromImage, const QImage& toImage, float time, float scale, const QImage& shading,
                 QImage& out)
{
    if (out.isNull())
        return;
    // The loops below write raw premultiplied 32-bit values, so any other format must be converted
    // first.
    if (out.format() != QImage::Format_ARGB32_Premultiplied)
        out = out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage from = premultiplied(fromImage);
    const QImage to = premultiplied(toImage);
    const int w = out.width(), h = out.height();
    // A null picture stands for clear ground and fits any size. A real one must match the output
    // exactly, because untouched rows are copied by index; otherwise the frame is left clear.
    const bool fromFits = from.isNull() || from.size() == out.size();
    const bool toFits = to.isNull() || to.size() == out.size();
    if (!fromFits || !toFits) {
        out.fill(Qt::transparent);
        return;
    }

    // The glint for each slope, from facing away (0) to facing the light (255), premultiplied.
    std::array<Pixel, 256> shine{};
    if (!shading.isNull()) {
        const QImage strip = premultiplied(shading);
        const QRgb* row = reinterpret_cast<const QRgb*>(strip.constScanLine(strip.height() / 2));
        // Stretches the middle row of the strip over 256 entries: with a strip 512 wide, entry 128
        // reads column 256 and entry 255 the last column, 511.
        for (int i = 0; i < 256; ++i)
            shine[size_t(i)] = unpack(row[i * (strip.width() - 1) / 255]);
    }

    const float cx = float(w) * 0.5f, cy = float(h) * 0.5f;
    const float half = kWaveWidth * 0.5f;
    // The ring's middle runs from half a wave before the centre to half a wave past the corners.
    // For a 300 × 400 picture the corner distance is 250, so radius goes from -half to 250 + half.
    // Time 0 therefore shows only the first picture and time 1 only the second.
    const float radius = std::clamp(time, 0.0f, 1.0f) * (std::hypot(cx, cy) + kWaveWidth) - half;
    const float inner = radius - half, outer = radius + half;
    // While the inner edge has not left the centre, -1 keeps the "passed" test false for every
    // pixel; squaring a negative radius would wrongly mark a disc as passed.
    const float inner2 = inner > 0 ? inner * inner : -1.0f;
    const float outer2 = outer > 0 ? outer * outer : 0.0f;
    constexpr float pi = std::numbers::pi_v<float>;

    for (int y = 0; y < h; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        const QRgb* fromLine = from.isNull() ? nullptr : reinterpret_cast<const QRgb*>(from.constScanLine(y));
        const QRgb* toLine = to.isNull() ? nullptr : reinterpret_cast<const QRgb*>(to.constScanLine(y));
        const float dy = float(y) + 0.5f - cy;
        for (int x = 0; x < w; ++x) {
            const float dx = float(x) + 0.5f - cx;
            const float d2 = dx * dx + dy * dy;
            // Comparing squared distances settles pixels outside the ring without a square root or
            // any sampling.
            if (d2 >= outer2) {  // the wave has not come yet
                line[x] = fromLine ? fromLine[x] : 0;
                continue;
            }
            if (d2 <= inner2) {  // it has passed
                line[x] = toLine ? toLine[x] : 0;
                continue;
            }
            const float d = std::sqrt(d2);
            const float u = (d - radius) / half;  // -1 inner edge … 1 outer edge
            // Zero at both edges and in the middle of the ring, so the distorted part joins the
            // still parts without a seam. It is 1 at u = -0.5 and -1 at u = 0.5.
            const float slope = -std::sin(pi * u);
            // Dividing by d turns (dx, dy) into a unit vector, so the sample moves by scale ×
            // slope pixels along the radius: outward for a positive slope, inward for a negative
            // one. The exact centre has no direction and stays put.
            const float push = d > 0 ? scale * slope / d : 0.0f;
            const float sx = float(x) + 0.5f + dx * push, sy = float(y) + 0.5f + dy * push;
            const Pixel a = sample(from, sx, sy), b = sample(to, sx, sy);
            // The mix goes from the first picture at the outer edge to the second at the inner
            // edge, eased by the next line: u = 0.5 gives 0.25 and then about 0.16, while u = 0
            // stays at one half.
            float m = std::clamp((1.0f - u) * 0.5f, 0.0f, 1.0f);
            m = m * m * (3 - 2 * m);
            Pixel c{a.r + (b.r - a.r) * m, a.g + (b.g - a.g) * m, a.b + (b.b - a.b) * m, a.a + (b.a - a.a) * m};
            // The glint lies on what is there, never on the clear ground around it.
            const Pixel& s = shine[size_t(std::clamp(int((slope + 1.0f) * 127.5f), 0, 255))];
            const float cover = c.a / 255.0f;
            // A premultiplied colour may not exceed its alpha, hence the cap. With alpha 128, a
            // glint of 220 adds about 110, so a red of 60 stops at 128 instead of 170.
            c.r = std::min(c.a, c.r + s.r * cover);
            c.g = std::min(c.a, c.g + s.g * cover);
            c.b = std::min(c.a, c.b + s.b * cover);
            line[x] = qRgba(int(c.r + 0.5f), int(c.g + 0.5f), int(c.b + 0.5f), int(c.a + 0.5f));
        }
    }
}

} // namespace DWRipple

// ---- Picture window ----

DWPictureWindow::DWPictureWindow()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                           | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_ShowWithoutActivating);
}

void DWPictureWindow::setPicture(const QImage& picture)
{
    _picture = picture;
    update();
}

void DWPictureWindow::setPictureOpacity(qreal opacity)
{
    _opacity = opacity;
    update();
}

void DWPictureWindow::paintEvent(QPaintEvent*)
{
    // The window is cleared even for a null picture, which wipes the last frame. The opacity is
    // set after the clearing, so it fades the picture alone.
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    if (_picture.isNull())
        return;
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(_opacity);
    painter.drawImage(QPointF(0, 0), _picture);
}

// ---- Window ripple ----

DWRippleAnimationHelper::DWRippleAnimationHelper(QWidget* window)
    : QObject(window), _window(window)
{
    setObjectName(QStringLiteral("rippleAnimationHelper"));
    _animation.setStartValue(0.0f);
    _animation.setEndValue(1.0f);
    _animation.setDuration(kDurationMs);
    connect(&_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { _showFrame(value.toFloat()); });
    connect(&_animation, &QAbstractAnimation::finished, this, &DWRippleAnimationHelper::_finish);
}

DWRippleAnimationHelper::~DWRippleAnimationHelper() = default;

DWRippleAnimationHelper* DWRippleAnimationHelper::rippleAnimationHelperForWindow(QWidget* window)
{
    if (!window)
        return nullptr;
    window = window->window();
    // Only direct children are searched: a dialog owned by this window may have a helper of its
    // own deeper down, which must not be taken for this one.
    if (auto* helper = window->findChild<DWRippleAnimationHelper*>(QString(), Qt::FindDirectChildrenOnly))
        return helper;
    return new DWRippleAnimationHelper(window);
}

void DWRippleAnimationHelper::orderFront(QWidget* window)
{
    if (DWRippleAnimationHelper* helper = rippleAnimationHelperForWindow(window))
        helper->orderFront();
}

void DWRippleAnimationHelper::orderOut(QWidget* window)
{
    if (DWRippleAnimationHelper* helper = rippleAnimationHelperForWindow(window))
        helper->orderOut();
}

void DWRippleAnimationHelper::close(QWidget* window)
{
    if (DWRippleAnimationHelper* helper = rippleAnimationHelperForWindow(window))
        helper->close();
}

QWidget* DWRippleAnimationHelper::rippleWindow() const
{
    return _rippleWindow.get();
}

void DWRippleAnimationHelper::_runOperation(int operation)
{
    if (operation != OrderFront && operation != OrderOut && operation != Close)
        return;
    // stop() partway through does not emit finished, so the end state is settled by hand. Without
    // it a window being shown would keep opacity 0, and that 0 would then be saved as its former
    // opacity.
    if (_operation >= 0) {  // the one running ends where it was going
        _animation.stop();
        _finish();
    }
    if (!Kit::canPlaceWindows()) {  // no window can be laid over it: the operation alone
        if (operation == OrderFront) {
            _window->show();
            _window->raise();
        } else if (operation == OrderOut) {
            _window->hide();
        } else {
            _window->close();
        }
        return;
    }
    _operation = operation;
    // A window not shown yet has no final style or layout; both are forced here so that the
    // picture shows it as it will appear.
    _window->ensurePolished();
    if (QLayout* layout = _window->layout())
        layout->activate();
    // Taken before the window is shown or hidden, since both directions of the ripple draw from
    // this one picture.
    _content = _window->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (operation == OrderFront) {
        // Up at once, for whoever asks, but unseen until the wave has brought its content.
        _formerOpacity = _window->windowOpacity();
        _window->setWindowOpacity(0.0);
        _window->show();
        _window->raise();
    } else {
        // Hidden from the start of the run; the ripple window shows its picture in its place.
        _window->hide();
    }
    if (!_rippleWindow)
        _rippleWindow = std::make_unique<DWPictureWindow>();
    // geometry() leaves out the window frame, as the grabbed picture does, so the two cover each
    // other exactly.
    _rippleWindow->setGeometry(_window->geometry());
    // Gives the ripple window its first frame before it appears: clear ground when showing, the
    // full content when hiding or closing.
    _showFrame(0.0f);
    _rippleWindow->show();
    _animation.start();
}

void DWRippleAnimationHelper::_showFrame(float time)
{
    // An animation value that arrives while no operation runs has no content to draw.
    if (_operation < 0 || !_rippleWindow)
        return;
    const QImage none;
    // Showing goes from nothing to the content, hiding and closing from the content to nothing.
    // The frame has the content's own size, so the size check in renderFrame holds.
    QImage frame = DWRipple::renderFrame(_operation == OrderFront ? none : _content,
                                         _operation == OrderFront ? _content : none, _content.size(), time, kScale);
    // The grab is in device pixels. At ratio 2 a window of 200 × 100 gives a frame of 400 × 200,
    // which this line makes draw at 200 × 100 again.
    frame.setDevicePixelRatio(_content.devicePixelRatio());
    _rippleWindow->setPicture(frame);
}

void DWRippleAnimationHelper::_finish()
{
    const int operation = _operation;
    // Marked idle before the window is touched; the local copy still tells which operation ended.
    // Hiding needs nothing more below, as the window went at the start.
    _operation = -1;
    _content = QImage();
    if (_rippleWindow) {
        _rippleWindow->hide();
        _rippleWindow->setPicture(QImage());
    }
    if (operation == OrderFront) {
        _window->setWindowOpacity(_formerOpacity);
    } else if (operation == Close) {
        // Later: closing may delete the window, and this helper and its running animation with it.
        QTimer::singleShot(0, _window, [window = _window] { window->close(); });
    }
}

// A null window is let through here and in the two functions below; the helper lookup returns null
// and nothing happens.
void orderFrontWithRippleAnimation(QWidget* window)
{
    DWRippleAnimationHelper::orderFront(window);
}

void orderOutWithRippleAnimation(QWidget* window)
{
    DWRippleAnimationHelper::orderOut(window);
}

void closeWithRippleAnimation(QWidget* window)
{
    DWRippleAnimationHelper::close(window);
}
