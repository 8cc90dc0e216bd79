/*
 * Keeps a zoom scale and two scroll bars over a content rectangle, and paints the part the
 * viewport shows through an overridable drawing hook. Zoom requests end in the two-argument
 * zoomViewByFactor, which clamps the screen scale, refreshes the scroll ranges, scrolls and then
 * announces the change. The scroll position lives only in the scroll bars, as whole pixels, so
 * conversions, visible area and painting all derive from their values, the bounds' origin and the
 * screen scale. Whatever changes the scale, the bounds or the viewport size must therefore update
 * the scroll ranges before it scrolls.
 */
#include "Canvas/RZZoomView.h"

#include "Foundation/Screen+DWAdditions.h"
#include "Platform/Core/Log.h"
#include "Platform/Drawing/PaintingState.h"
#include "Platform/Runtime/NotificationCenter.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

const QString kRZDrawingViewDidChangeScale = u"kRZDrawingViewDidChangeScale"_s;

namespace {

constexpr float kDefaultMinimumUserScale = 0.01f;
constexpr float kDefaultMaximumUserScale = 10.0f;
// Two screen scales this close count as one: a zoom to an absolute scale divides and multiplies
// again, and a repeated request must not post a change of a rounding step.
constexpr float kScaleTolerance = 1e-5f;

// The tolerance is relative to the larger value: 1.0 and 1.000005 count as one scale, while near
// 10 a difference of up to about 0.0001 does.
bool sameScale(float a, float b)
{
    return std::fabs(a - b) <= kScaleTolerance * std::max(std::fabs(a), std::fabs(b));
}

}  // namespace

RZZoomView::RZZoomView(QWidget* parent, float dpi) : QAbstractScrollArea(parent)
{
    // When neither the argument nor the screen gives a positive resolution, the adjustment falls
    // back to 1. At 144 dpi it is 2, so the initial screen scale of 1.0 reads as a user scale of
    // 0.5.
    const float measured = dpi > 0 ? dpi : ::dpi(menuBarScreen()).height;
    const float adjustment = measured > 0 ? measured / 72.0f : 1.0f;
    _resolutionAdjustmentSize = Size(adjustment, adjustment);
    // Must follow the adjustment, because the range is converted with it.
    setZoomRange(kDefaultMinimumUserScale, kDefaultMaximumUserScale);
    // Qt no longer clears the viewport before a paint, so paintEvent has to cover the whole
    // exposed area itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setFocusPolicy(Qt::NoFocus);
    setFocusPolicy(Qt::StrongFocus);
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
        // The lambdas go through the virtual setter at the time of the drag, so an override in a
        // derived class takes effect.
        connect(bar, &QScrollBar::sliderPressed, this, [this] { setEventTracking(true); });
        connect(bar, &QScrollBar::sliderReleased, this, [this] { setEventTracking(false); });
    }
}

RZZoomView::~RZZoomView() = default;

// Keeps the user scale and the user zoom range while the screen scale moves. Going from 1 to 2 at
// user scale 1.0 turns the screen scale from 1 into 2 and a range of 0.01 to 10 into 0.02 to 20.
// No scale change is posted, as the user scale stays the same.
void RZZoomView::_setResolutionAdjustment(Size adjustment)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    if (!(adjustment.height > 0) || !(adjustment.width > 0)) {
        logFailure(u"RZZoomView: resolution adjustment %1 x %2 is not positive; kept %3"_s.arg(adjustment.width)
                       .arg(adjustment.height)
                       .arg(_resolutionAdjustment()));
        return;
    }
    // These three are read with the old adjustment and must be taken before it is replaced.
    const float user = userScale();
    const float minimum = _minimumScale / _resolutionAdjustment();
    const float maximum = _maximumScale / _resolutionAdjustment();
    _resolutionAdjustmentSize = adjustment;
    setZoomRange(minimum, maximum);
    _screenScale = user * _resolutionAdjustment();
    _updateScrollBars();
    setNeedsDisplay();
}

// ============================================================================================
// Scales
// ============================================================================================

void RZZoomView::setZoomRange(float minimum, float maximum)
{
    // The limits are stored as screen scales, so zoomViewByFactor can compare them directly with
    // its target.
    _minimumScale = minimum * _resolutionAdjustment();
    _maximumScale = maximum * _resolutionAdjustment();
}

float RZZoomView::calcScaleForHeight(float height) const
{
    // With no usable height the current scale is returned, so a caller that applies the result
    // changes nothing. Otherwise, a viewport 600 pixels high, a height of 300 and an adjustment of
    // 2 give 1.0.
    if (!(height > 0))
        return userScale();
    return float(viewport()->height()) / height / _resolutionAdjustment();
}

// ============================================================================================
// Zooming
// ============================================================================================

void RZZoomView::zoomViewByFactor(float factor, Point point)
{
    if (!std::isfinite(factor) || !(factor > 0)) {
        logFailure(u"RZZoomView: zoom factor %1 ignored"_s.arg(factor));
        return;
    }
    float k = factor;
    // A factor of 1 returns before any scrolling, so the point is not centred either.
    if (k == 1.0f)
        return;
    const float s = _screenScale;
    float target = s * k;
    // Dividing by the old scale and multiplying again can miss the wanted scale by a rounding
    // step; within the tolerance the exact value is taken.
    if (_absoluteTarget > 0 && sameScale(target, _absoluteTarget))
        target = _absoluteTarget;
    if (target < _minimumScale)
        target = _minimumScale;
    if (target > _maximumScale)
        target = _maximumScale;
    // Also ends a zoom that is already at a limit: no scroll, no repaint and no notification.
    if (target == s || sameScale(target, s))
        return;
    _screenScale = target;
    // The ranges must be at the new scale first, because the scroll bars clamp the position that
    // the next step sets.
    _updateScrollBars();
    scrollPointToCenter(point);
    setNeedsDisplay();
    // Announced last, so a receiver finds the new scale and scroll position in place.
    NotificationCenter::defaultCenter().postNotification(kRZDrawingViewDidChangeScale, this);
    emit scaleChanged(userScale());
}

void RZZoomView::zoomViewByFactor(float factor)
{
    zoomViewByFactor(factor, centeredPointInDocView());
}

void RZZoomView::zoomViewToAbsoluteScale(float scale)
{
    zoomViewToAbsoluteScale(scale, centeredPointInDocView());
}

void RZZoomView::zoomViewToAbsoluteScale(float scale, Point point)
{
    if (!std::isfinite(scale) || !(scale > 0)) {
        logFailure(u"RZZoomView: zoom to scale %1 ignored"_s.arg(scale));
        return;
    }
    // The one place the resolution comes in: the user scale times the adjustment is the
    // screen scale to reach.
    const float previous = _absoluteTarget;
    // Handed over through a member because zoomViewByFactor takes only a factor. With an
    // adjustment of 2, user scale 1.5 aims at 3.0; from a screen scale of 1.0 the factor is 3.
    _absoluteTarget = scale * _resolutionAdjustment();
    zoomViewByFactor(_absoluteTarget / _screenScale, point);
    // Restoring the earlier value instead of zero keeps an outer zoom's target intact if a
    // receiver of the change starts another absolute zoom.
    _absoluteTarget = previous;
}

void RZZoomView::zoomToFitHeight(float height, Point point)
{
    if (!(height > 0))
        return;
    zoomViewToAbsoluteScale(float(viewport()->height()) / height / _resolutionAdjustment(), point);
}

void RZZoomView::zoomFitInWindow()
{
    zoomViewToFitRect(Rect(0, 0, float(viewport()->width()), float(viewport()->height())));
}

void RZZoomView::zoomViewToFitRect(const Rect& rect)
{
    const Size frame = frameSize();
    if (!(frame.width > 0) || !(frame.height > 0) || IsEmptyRect(rect))
        return;
    // The smaller ratio makes both sides fit: a frame of 1000 x 800 in a rectangle of 500 x 600
    // takes 0.5, not 0.75, and becomes 500 x 400. The ratio is between pixel sizes, so no
    // resolution adjustment enters.
    zoomViewByFactor(std::min(rect.size.width / frame.width, rect.size.height / frame.height));
}

void RZZoomView::zoomViewToRect(const Rect& rect)
{
    if (IsEmptyRect(rect))
        return;
    const Rect visible = documentVisibleRect();
    // A visible area of 400 x 300 and a rectangle of 200 x 100 give the factor 2; the area then
    // shows 200 x 150 points, enough for the whole rectangle.
    zoomViewByFactor(std::min(visible.size.width / rect.size.width, visible.size.height / rect.size.height),
                     Point(rect.origin.x + rect.size.width / 2, rect.origin.y + rect.size.height / 2));
}

void RZZoomView::zoomWithScrollWheelDelta(float delta, Point centerPoint)
{
    // The steps are not inverses: one in and one out leaves 0.99 of the scale. A delta of zero
    // zooms in.
    zoomViewByFactor(delta > 0 ? 0.9f : 1.1f, centerPoint);
}

Size RZZoomView::scaleFullSizeToCurrentZoom(Size size) const
{
    return Size(size.width * _screenScale, size.height * _screenScale);
}

Size RZZoomView::scaleSizeToScreen(Size size) const
{
    return Size(size.width / _screenScale, size.height / _screenScale);
}

// ============================================================================================
// Content space and scrolling
// ============================================================================================

void RZZoomView::setBounds(const Rect& bounds)
{
    _bounds = bounds;
    _updateScrollBars();
}

Size RZZoomView::frameSize() const
{
    return scaleFullSizeToCurrentZoom(_bounds.size);
}

Rect RZZoomView::documentVisibleRect() const
{
    // Not clipped to the bounds: when the frame is smaller than the viewport, the rectangle
    // reaches past them.
    return Rect(_bounds.origin.x + float(horizontalScrollBar()->value()) / _screenScale,
                _bounds.origin.y + float(verticalScrollBar()->value()) / _screenScale,
                float(viewport()->width()) / _screenScale, float(viewport()->height()) / _screenScale);
}

Point RZZoomView::centeredPointInDocView() const
{
    const Rect visible = documentVisibleRect();
    return Point(visible.origin.x + visible.size.width / 2, visible.origin.y + visible.size.height / 2);
}

void RZZoomView::scrollPoint(Point point)
{
    // Positions are rounded to whole pixels and limited by the bar's range. With a bounds origin
    // of 10 and a scale of 2, point 50 becomes the value 80.
    horizontalScrollBar()->setValue(int(std::lround((point.x - _bounds.origin.x) * _screenScale)));
    verticalScrollBar()->setValue(int(std::lround((point.y - _bounds.origin.y) * _screenScale)));
}

void RZZoomView::scrollPointToCenter(Point point)
{
    const Rect visible = documentVisibleRect();
    // Near an edge of the bounds the clamping wins, and the point ends up off centre.
    scrollPoint(Point(point.x - visible.size.width / 2, point.y - visible.size.height / 2));
}

void RZZoomView::scrollRectToVisible(const Rect& rect)
{
    const Rect visible = documentVisibleRect();
    Point origin = visible.origin;
    if (MaxX(rect) > MaxX(visible))
        origin.x += MaxX(rect) - MaxX(visible);
    // The near edge is tested after the far one and against the moved origin, so a rectangle too
    // large to fit shows its left and top. With 0 to 100 visible and a rectangle from 50 to 200,
    // the origin goes to 100 and then back to 50.
    if (MinX(rect) < origin.x)
        origin.x = MinX(rect);
    if (MaxY(rect) > MaxY(visible))
        origin.y += MaxY(rect) - MaxY(visible);
    if (MinY(rect) < origin.y)
        origin.y = MinY(rect);
    scrollPoint(origin);
}

bool RZZoomView::scrollTowards(QPointF position, float maximumStep)
{
    const QRectF area = viewport()->rect();
    if (!(_screenScale > 0))
        return false;
    auto overshoot = [](double value, double low, double high) {
        return value < low ? value - low : value > high ? value - high : 0.0;
    };
    // The signed overshoot in pixels becomes content points before the limit applies: 30 pixels
    // outside at scale 2 is 15 points, cut to 10 if that is the maximum. The maximum must not be
    // negative, as the clamp needs ordered limits.
    const float dx = std::clamp(float(overshoot(position.x(), area.left(), area.right())) / _screenScale,
                                -maximumStep, maximumStep);
    const float dy = std::clamp(float(overshoot(position.y(), area.top(), area.bottom())) / _screenScale,
                                -maximumStep, maximumStep);
    const int oldX = horizontalScrollBar()->value();
    const int oldY = verticalScrollBar()->value();
    const Rect visible = documentVisibleRect();
    scrollPoint(Point(visible.origin.x + dx, visible.origin.y + dy));
    // Compares the bar values, since a step can be lost to the range's end or to rounding.
    return horizontalScrollBar()->value() != oldX || verticalScrollBar()->value() != oldY;
}

void RZZoomView::_updateScrollBars()
{
    const Size frame = frameSize();
    const QSize view = viewport()->size();
    // Rounded up so that a last partial pixel of the content can still be reached.
    const int width = int(std::ceil(frame.width));
    const int height = int(std::ceil(frame.height));
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    // Content smaller than the viewport gets an empty range and stays at the top left.
    h->setRange(0, std::max(0, width - view.width()));
    h->setPageStep(std::max(1, view.width()));
    h->setSingleStep(std::max(1, view.width() / 20));
    v->setRange(0, std::max(0, height - view.height()));
    v->setPageStep(std::max(1, view.height()));
    v->setSingleStep(std::max(1, view.height() / 20));
}

// ============================================================================================
// Conversions
// ============================================================================================

QTransform RZZoomView::contentToViewportTransform() const
{
    // Qt applies the last call first: a point loses the bounds' origin, is scaled, then loses the
    // scroll offset. With origin 10, scale 2 and scroll 30, point 50 maps to 80 and then to 50.
    QTransform transform;
    transform.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    transform.scale(_screenScale, _screenScale);
    transform.translate(-_bounds.origin.x, -_bounds.origin.y);
    return transform;
}

Point RZZoomView::convertPointToViewport(Point point) const
{
    return Point(contentToViewportTransform().map(point.toQPointF()));
}

Point RZZoomView::convertPointFromViewport(Point point) const
{
    return Point(contentToViewportTransform().inverted().map(point.toQPointF()));
}

Rect RZZoomView::convertRectToViewport(const Rect& rect) const
{
    return Rect(contentToViewportTransform().mapRect(rect.toQRectF()));
}

Rect RZZoomView::convertRectFromViewport(const Rect& rect) const
{
    return Rect(contentToViewportTransform().inverted().mapRect(rect.toQRectF()));
}

Rect RZZoomView::roundRect(const Rect& rect) const
{
    // Rounding happens in viewport pixels and the result goes back to content points. Scroll
    // offsets are whole pixels, so the alignment survives scrolling.
    return convertRectFromViewport(IntegralRect(convertRectToViewport(rect)));
}

// ============================================================================================
// Display
// ============================================================================================

void RZZoomView::setNeedsDisplay()
{
    viewport()->update();
}

void RZZoomView::setNeedsDisplayInRect(const Rect& rect)
{
    if (IsEmptyRect(rect))
        return;
    // One pixel more on every side: antialiased edges reach into the neighbouring pixels.
    const QRect device = convertRectToViewport(rect).toQRectF().toAlignedRect().adjusted(-1, -1, 1, 1);
    const QRect visible = device.intersected(viewport()->rect());
    if (!visible.isEmpty())
        viewport()->update(visible);
}

bool RZZoomView::needsToDrawRect(const Rect& rect) const
{
    if (_dirtyDepth == 0)
        return true;
    if (IsEmptyRect(rect))
        return false;
    // The region can be several separate pieces, so content lying between them is skipped even
    // though it is inside their common rectangle.
    if (_dirtyHasRegion)
        return _dirtyRegion.intersects(_dirtyTransform.mapRect(rect.toQRectF()).toAlignedRect());
    return IntersectsRect(rect, _dirtyContentRect);
}

void RZZoomView::setBackgroundColor(const QColor& color)
{
    _backgroundColor = color;
    setNeedsDisplay();
}

void RZZoomView::drawRect(QPainter&, const Rect&)
{
}

void RZZoomView::setEventTracking(bool tracking)
{
    _eventTracking = tracking;
}

// Every call needs a matching _endDirtyArea, nested ones included, because the depth decides when
// the area is dropped.
void RZZoomView::_beginDirtyArea(const QRegion& deviceRegion, const QTransform& contentToDevice,
                                 const Rect& contentRect)
{
    // A paint that calls paintContents keeps the area of the paint event.
    if (_dirtyDepth++ > 0)
        return;
    _dirtyRegion = deviceRegion;
    _dirtyTransform = contentToDevice;
    _dirtyContentRect = contentRect;
    // Without a device region, needsToDrawRect falls back to the content rectangle.
    _dirtyHasRegion = !deviceRegion.isEmpty();
}

void RZZoomView::_endDirtyArea()
{
    if (_dirtyDepth > 0)
        --_dirtyDepth;
    if (_dirtyDepth == 0) {
        _dirtyRegion = QRegion();
        _dirtyHasRegion = false;
    }
}

// ============================================================================================
// Events
// ============================================================================================

void RZZoomView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    // Done before the transform is set, as the event's rectangle is in viewport pixels.
    painter.fillRect(event->rect(), _backgroundColor);
    PaintingState::setDrawingToScreen(painter, true);
    const QTransform transform = contentToViewportTransform();
    const Rect dirty = IntersectionRect(convertRectFromViewport(Rect(QRectF(event->rect()))), documentVisibleRect());
    if (!IsEmptyRect(dirty)) {
        painter.setTransform(transform);
        // The area has to be in place around drawRect so that needsToDrawRect can answer for this
        // paint.
        _beginDirtyArea(event->region(), transform, dirty);
        drawRect(painter, dirty);
        _endDirtyArea();
    }
    // Reached even when no content was drawn, because the painter was marked before that test.
    PaintingState::forget(painter);
}

void RZZoomView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    _updateScrollBars();
}

// Repaints the whole viewport instead of shifting the pixels already there.
void RZZoomView::scrollContentsBy(int, int)
{
    viewport()->update();
}

void RZZoomView::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() & Qt::AltModifier) {
        // Qt turns a wheel with Alt held into a horizontal one on some platforms.
        const QPoint delta = event->angleDelta();
        // The zoom is about the middle of the visible area, not the pointer.
        zoomWithScrollWheelDelta(float(delta.y() != 0 ? delta.y() : delta.x()), centeredPointInDocView());
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}
