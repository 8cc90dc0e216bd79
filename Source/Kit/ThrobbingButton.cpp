/*
 * Paints a pulsing push button and the tab that carries it. An endless animation stores the
 * highlight's opacity and asks for a repaint, and drawButton layers shadow, face, picture, title,
 * veil and highlight from the current fields. Drawing and mouse handling share buttonPath, so what
 * is painted is also what can be clicked. The container fades itself and its button through one
 * opacity effect, and hides only once a fade has reached zero.
 */
#include "Kit/ThrobbingButton.h"

#include "Platform/Drawing/AttributedString+Drawing.h"
#include "Platform/Drawing/Color+DWAdditions.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace {

// Up and down again over the loop, eased in and out both ways.
qreal throbCurve(qreal progress)
{
    // Folds the progress into a triangle, then smooths it with a cosine: 0.25 gives half = 0.5 and
    // a result of 0.5, 0.5 gives the peak of 1, and 1 is back at 0.
    const qreal half = progress < 0.5 ? progress * 2 : (1 - progress) * 2;
    return (1 - std::cos(half * M_PI)) / 2;
}

QColor calibrated(qreal r, qreal g, qreal b, qreal a = 1.0)
{
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}

QLinearGradient bezelGradient(const QRectF& rect)
{
    // Drawn downwards, the first stop at the top.
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0.0, calibrated(0.61, 0.85, 0.30));
    gradient.setColorAt(0.1, calibrated(0.48, 0.80, 0.16));
    gradient.setColorAt(0.2, calibrated(0.68, 0.88, 0.39));
    gradient.setColorAt(0.7, calibrated(0.43, 0.62, 0.17));
    gradient.setColorAt(1.0, calibrated(0.31, 0.46, 0.16));
    return gradient;
}

} // namespace

// ---- Button ----

ThrobbingButton::ThrobbingButton(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    QEasingCurve curve;
    // The curve ends where it began, so a run from 0.0 to 1.0 covers both the rise and the fall,
    // and the next loop starts without a jump.
    curve.setCustomType(throbCurve);
    _throb.setStartValue(0.0);
    _throb.setEndValue(1.0);
    _throb.setDuration(2 * kThrobHalfPeriodMs);
    _throb.setEasingCurve(curve);
    _throb.setLoopCount(-1);
    connect(&_throb, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        _highlightOpacity = value.toReal();
        update();
    });
}

QPainterPath ThrobbingButton::buttonPath() const
{
    // A 140 by 40 button gets a 132 by 32 face with corner radii of about 18.9 and 16. At 8 pixels
    // or less either way the path is empty, so nothing is drawn and no point counts as inside.
    const QRectF face = QRectF(rect()).adjusted(kFaceInset, kFaceInset, -kFaceInset, -kFaceInset);
    QPainterPath path;
    if (face.isEmpty())
        return path;
    path.addRoundedRect(face, face.width() / 7, std::min(face.height(), face.height() / 2));
    return path;
}

QRectF ThrobbingButton::imageRect() const
{
    return QRectF(kImageX, (height() - kImageSize) / 2, kImageSize, kImageSize);
}

QPointF ThrobbingButton::titleOrigin() const
{
    const qreal titleHeight = _title.isEmpty() ? 0 : qreal(_title.size().height);
    // QRectF's right() is x plus width, so the title starts at 10 + 25 + 5 = 40. An empty title
    // counts as zero high, which puts the origin at mid-height.
    return QPointF(imageRect().right() + kTitleGap, (height() - titleHeight) / 2);
}

void ThrobbingButton::setImage(const QImage& image)
{
    _image = image;
    update();
}

void ThrobbingButton::setTitle(const AttributedString& title)
{
    _title = title;
    update();
}

void ThrobbingButton::setIsDepressed(bool depressed)
{
    if (_isDepressed == depressed)
        return;
    _isDepressed = depressed;
    update();
}

void ThrobbingButton::drawButton(QPainter& painter) const
{
    const QPainterPath face = buttonPath();
    if (face.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The face casts a soft shadow two points below it.
    const QPainterPath shadow = face.translated(0, 2);
    painter.setBrush(Qt::NoBrush);
    // The wide stroke comes first and the narrow one over it. They reach 2 and then 1 beyond the
    // outline, so the translucent black builds up towards the face and looks blurred.
    for (int i = 2; i >= 1; --i) {
        painter.setPen(QPen(QColor(0, 0, 0, 45), 2.0 * i));
        painter.drawPath(shadow);
    }
    painter.setPen(Qt::NoPen);
    painter.fillPath(shadow, QColor(0, 0, 0, 140));
    painter.fillPath(face, bezelGradient(face.boundingRect()));

    if (!_image.isNull())
        painter.drawImage(imageRect(), _image);
    if (!_title.isEmpty()) {
        const QFont font = QApplication::font();
        QTextLayout layout(_title.string(), font);
        layout.setFormats(formatRangesForAttributedString(_title, font));
        layout.beginLayout();
        // One line with no width set: a long title is not wrapped to fit the face.
        layout.createLine();
        layout.endLayout();
        drawTextLayout(painter, layout, _title, titleOrigin());
    }
    if (_isDepressed)
        painter.fillPath(face, QColor(0, 0, 0, 102));
    // The highlight, whose opacity throbs.
    painter.setOpacity(_highlightOpacity);
    // The colour's own alpha of 0.2 is multiplied by the painter's opacity, so even at the peak
    // the highlight covers picture and title by only a fifth.
    painter.fillPath(face, calibrated(0.68, 1.0, 0.21, 0.2));
    painter.restore();
}

void ThrobbingButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawButton(painter);
}

bool ThrobbingButton::_insideFace(const QPointF& point) const
{
    return buttonPath().contains(point);
}

void ThrobbingButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && _insideFace(event->position()))
        setIsDepressed(true);
}

void ThrobbingButton::mouseMoveEvent(QMouseEvent* event)
{
    // A move event reports no button of its own, so the held buttons are tested. Dragging off the
    // face lifts the button and dragging back presses it again.
    if (event->buttons() & Qt::LeftButton)
        setIsDepressed(_insideFace(event->position()));
}

void ThrobbingButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Lifted before the signal goes out, so receivers see the button at rest; a release outside
    // the face lifts it without a click.
    setIsDepressed(false);
    if (_insideFace(event->position()))
        emit clicked();
}

void ThrobbingButton::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (_throb.state() != QAbstractAnimation::Running)
        _throb.start();
}

void ThrobbingButton::hideEvent(QHideEvent* event)
{
    // Nothing to see: the throb rests until the button shows again.
    _throb.stop();
    QWidget::hideEvent(event);
}

// ---- Container ----

ThrobbingContainerView::ThrobbingContainerView(QWidget* parent)
    : QWidget(parent), _button(new ThrobbingButton(this)), _opacity(new QGraphicsOpacityEffect(this))
{
    setObjectName(QStringLiteral("throbbingContainer"));
    resize(kDefaultSize);
    // Centred in the default size: (180 - 140) / 2 = 20 and (56 - 40) / 2 = 8.
    _button->setGeometry(20, 8, 140, 40);
    setCursor(Qt::ArrowCursor);
    _opacity->setOpacity(1.0);
    setGraphicsEffect(_opacity);
    _fade.setTargetObject(_opacity);
    _fade.setPropertyName("opacity");
    _fade.setDuration(kFadeDurationMs);
    // Both fades end here, so the opacity tells them apart: after a fade in it is 1 and the view
    // stays.
    connect(&_fade, &QAbstractAnimation::finished, this, [this] {
        if (_opacity->opacity() <= 0.0)
            hide();
    });
}

QPainterPath ThrobbingContainerView::backgroundPath() const
{
    const qreal w = width(), h = height();
    const qreal radius = 0.4 * 2 * h;
    QPainterPath path;
    // At 180 by 56 this is a 360 by 112 rectangle starting at y = -56, with a radius of 44.8; its
    // other three corners fall outside the view.
    path.addRoundedRect(QRectF(0, -h, 2 * w, 2 * h), radius, radius);
    return path;
}

void ThrobbingContainerView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(backgroundPath(), vestrelGrey2().toQColor());
}

void ThrobbingContainerView::_fadeTo(qreal opacity)
{
    _fade.stop();
    // Starts from the opacity reached so far, so turning round in the middle of a fade does not
    // jump.
    _fade.setStartValue(_opacity->opacity());
    _fade.setEndValue(opacity);
    _fade.start();
}

void ThrobbingContainerView::attachAtPoint(QPoint point, QWidget* view)
{
    if (view && parentWidget() == view) {
        show();
        raise();
        _fadeTo(1.0);
        return;
    }
    // Must be read before setParent, which hides the widget; otherwise a visible tab would vanish
    // on moving to another view.
    const bool hidden = isHidden();
    setParent(view);
    move(point);
    setVisible(!hidden);
    if (!hidden)
        raise();
}

void ThrobbingContainerView::detach()
{
    _fadeTo(0.0);
}
