/*
 * Shows a delegate's composed picture in a zoomable, scrollable canvas and turns mouse, pen and
 * key input into events in document coordinates. Redraw requests are collected and served by one
 * render on a background queue; its result comes back to the main thread and becomes the frame, or
 * a patch of it, that painting draws. Each frame remembers the geometry it was made for, so it can
 * be drawn at the right place while a better one is under way. One drag runs at a time, either
 * panning the canvas or going to the delegate inside an undo group. Cursor choice and tracking
 * areas both follow the last pointer event, and everything except the render block runs on the
 * main thread.
 */
#include "Nixel/IFLayerView.h"

#include "Nixel/DWProgressIndicator.h"
#include "Platform/Core/Log.h"
#include "Platform/Imaging/RenderContext.h"
#include "Platform/Imaging/RenderControl.h"
#include "Platform/Runtime/UndoManager.h"
#include "Platform/Threads/OperationQueue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabletEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QThread>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

IFLayerView::IFLayerView(QWidget* parent)
    : RZZoomView(parent, 72), _renderQueue(std::make_unique<OperationQueue>(1))
{
    // One picture pixel is one screen pixel at zoom 1, whatever the screen.
    _setResolutionAdjustment(Size(1, 1));
    // Without tracking, Qt sends moves only while a button is held, and cursor rectangles and
    // tracking areas would not follow a hovering pointer.
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);

    _renderTimer.setSingleShot(true);
    // A zero interval fires on the next pass of the event loop, so many changes made in one pass
    // end in a single render.
    _renderTimer.setInterval(0);
    connect(&_renderTimer, &QTimer::timeout, this, &IFLayerView::_startRender);
    _busyTimer.setSingleShot(true);
    _busyTimer.setInterval(kBusyIndicatorDelay);
    connect(&_busyTimer, &QTimer::timeout, this, &IFLayerView::_showBusyIndicator);
    _autoscrollTimer.setInterval(kAutoscrollInterval);
    connect(&_autoscrollTimer, &QTimer::timeout, this, &IFLayerView::_autoscrollStep);

    _busyIndicator = new DWProgressIndicator(viewport());
    _busyIndicator->resize(_busyIndicator->sizeHint());
    _busyIndicator->hide();

    _slide = new QVariantAnimation(this);
    _slide->setStartValue(0.0);
    _slide->setEndValue(1.0);
    _slide->setDuration(kTransitionDuration);
    connect(_slide, &QVariantAnimation::valueChanged, viewport(), qOverload<>(&QWidget::update));
    // Runs when a slide reaches its end. Dropping the images frees two viewport-sized buffers, and
    // the update repaints the live contents in place of the last slide step.
    connect(_slide, &QVariantAnimation::finished, this, [this] {
        _slideFrom = QImage();
        _slideTo = QImage();
        viewport()->update();
    });

    connect(this, &RZZoomView::scaleChanged, this, [this] { invalidateCursorRects(); });
}

IFLayerView::~IFLayerView()
{
    // No worker may hand a frame to a canvas that is going.
    if (_running.control)
        _running.control->cancel();
    // Destroying the queue here, while the other members still exist, waits for its block to end.
    // Cancelling first lets the running render stop early and shortens that wait.
    _renderQueue.reset();
}

void IFLayerView::setDelegate(IFLayerViewDelegate* delegate)
{
    if (_delegate == delegate)
        return;
    // The drag is ended while the old delegate is still set, so that it receives the closing mouse
    // up and its undo group is closed before the new one takes over.
    if (_drag.kind != DragKind::None)
        cancelDrag();
    _delegate = delegate;
    _trackingAreas.clear();
    invalidateCursorRects();
    setBounds(Rect());
    setNeedsDisplay(true);
}

// ============================================================================================
// Zoom and geometry
// ============================================================================================

void IFLayerView::setZoom(float zoom)
{
    zoomViewToAbsoluteScale(zoom);
}

void IFLayerView::zoomViewByFactor(float factor, Point point)
{
    // Scrolling during the base class's zoom can reach setNeedsDisplay() through
    // scrollContentsBy(). The flag silences those calls, and one full redisplay follows when scale
    // and bounds are both final.
    _disableFullRedisplay = true;
    RZZoomView::zoomViewByFactor(factor, point);
    _disableFullRedisplay = false;
    // The visible area, in picture pixels, changed with the scale.
    setBounds(Rect());
    setNeedsDisplay(true);
}

void IFLayerView::setBounds(const Rect&)
{
    // The argument is ignored: the bounds follow from the delegate's document size and the
    // viewport, which is why callers pass an empty Rect. The render request carries no area, so a
    // render starts only if the geometry really changed or other work is pending.
    const Size size = _delegate ? _delegate->documentSize() : ZeroSize;
    RZZoomView::setBounds(_realBoundsForBounds(Rect(ZeroPoint, size)));
    _requestRender(false);
}

Rect IFLayerView::_realBoundsForBounds(const Rect& bounds) const
{
    const float scale = screenScale();
    // Bounds are never smaller than the visible area less a margin of 2 units. With a viewport 802
    // wide at scale 2, that is 802 / 2 - 2 = 399: a document 300 wide gets bounds of 399, one 1000
    // wide keeps 1000.
    const float visibleWidth = float(viewport()->width()) / scale - 2;
    const float visibleHeight = float(viewport()->height()) / scale - 2;
    return Rect(bounds.origin, Size(std::floor(std::max(bounds.size.width, visibleWidth)),
                                    std::floor(std::max(bounds.size.height, visibleHeight))));
}

Point IFLayerView::originOffset() const
{
    // Centres a picture smaller than the viewport, separately on each axis. In a viewport 800
    // wide, a picture 600 wide at the current zoom starts at 100; one 1000 wide gives a negative
    // margin, which is raised to 0.
    const Size size = _delegate ? scaleFullSizeToCurrentZoom(_delegate->documentSize()) : ZeroSize;
    return Point(std::max(0.0f, (float(viewport()->width()) - size.width) / 2),
                 std::max(0.0f, (float(viewport()->height()) - size.height) / 2));
}

QTransform IFLayerView::documentToViewportTransform() const
{
    const double z = screenScale();
    const Point offset = originOffset();
    const double height = viewport()->height();
    // The visible origin in document space: the scroll position from the left, and from the
    // bottom of the bounds (scrolled to the top, the picture's top edge shows).
    const double visibleX = bounds().origin.x + horizontalScrollBar()->value() / z;
    const double visibleY = std::max(0.0, double(bounds().size.height) - (verticalScrollBar()->value() + height) / z);
    // Document y runs up and viewport y runs down, hence the negative scale. Take zoom 2, bounds
    // 400 high, a viewport 600 high and scroll value 0: visibleY is 400 - 600 / 2 = 100 and the y
    // offset is 600 + 2 * 100 = 800, so y = 400 lands on row 0 and y = 100 on row 600.
    return QTransform(z, 0, 0, -z, offset.x - z * visibleX, height - offset.y + z * visibleY);
}

Rect IFLayerView::visibleDocumentRect() const
{
    return Rect(documentToViewportTransform().inverted().mapRect(QRectF(viewport()->rect())));
}

Point IFLayerView::convertPointFromView(Point point, const QWidget* view) const
{
    QPointF p = point.toQPointF();
    // A null view stands for the window. Other widgets are reached through global coordinates, so
    // the view need not be an ancestor or a child of the canvas.
    const QWidget* from = view ? view : window();
    if (from != viewport())
        p = viewport()->mapFromGlobal(from->mapToGlobal(p));
    return _documentPoint(p);
}

Point IFLayerView::convertPointToView(Point point, const QWidget* view) const
{
    QPointF p = documentToViewportTransform().map(point.toQPointF());
    const QWidget* to = view ? view : window();
    if (to != viewport())
        p = to->mapFromGlobal(viewport()->mapToGlobal(p));
    return Point(p);
}

Point IFLayerView::_documentPoint(QPointF viewportPosition) const
{
    return Point(documentToViewportTransform().inverted().map(viewportPosition));
}

// ============================================================================================
// Display
// ============================================================================================

bool IFLayerView::Geometry::showsSameAs(const Geometry& other) const
{
    if (zoom != other.zoom || dpr != other.dpr || viewport != other.viewport)
        return false;
    // Scrolls of less than a point are not worth a render.
    const double pixelsPerPoint = scale();
    // The tolerance is one document unit expressed in device pixels. With scale() at 2, an offset
    // that differs by 1.5 pixels counts as the same geometry, and one that differs by 2 does not.
    return std::fabs(dx - other.dx) < pixelsPerPoint && std::fabs(dy - other.dy) < pixelsPerPoint;
}

IFLayerView::Geometry IFLayerView::_currentGeometry() const
{
    Geometry geometry;
    geometry.zoom = screenScale();
    geometry.dpr = viewport()->devicePixelRatioF();
    geometry.viewport = viewport()->size();
    const QTransform transform = documentToViewportTransform();
    // The offsets are kept in device pixels, the unit of the rendered frame, whereas the transform
    // works in the widget's logical units.
    geometry.dx = transform.dx() * geometry.dpr;
    geometry.dy = transform.dy() * geometry.dpr;
    return geometry;
}

QRect IFLayerView::_pictureDeviceRect(const FilterImage& picture, const Geometry& geometry) const
{
    if (picture.isNull() || !_delegate)
        return QRect();
    // An infinite extent cannot be mapped to pixels, so the document's rectangle stands in for it.
    // _startRender() crops the picture the same way before rendering.
    Rect extent = picture.extent();
    if (IsInfiniteRect(extent))
        extent = Rect(ZeroPoint, _delegate->documentSize());
    const double s = geometry.scale();
    const QTransform toDevice(s, 0, 0, -s, geometry.dx, geometry.dy);
    const QRectF device = toDevice.mapRect(extent.toQRectF());
    // Edges are rounded outwards so that partly covered pixels are included. The - 1 is there
    // because a QRect built from two points includes its second one: a span from 10.2 to 20.5
    // gives pixels 10 to 20.
    const QRect whole(QPoint(int(std::floor(device.left())), int(std::floor(device.top()))),
                      QPoint(int(std::ceil(device.right())) - 1, int(std::ceil(device.bottom())) - 1));
    const QSize viewportPixels = (QSizeF(geometry.viewport) * geometry.dpr).toSize();
    // Clipping to the viewport limits a render to the pixels on screen, however large the zoomed
    // picture is.
    return whole.intersected(QRect(QPoint(0, 0), viewportPixels));
}

void IFLayerView::setNeedsDisplay(bool flag)
{
    if (!flag || _disableFullRedisplay)
        return;
    _requestRender(true);
    viewport()->update();
}

QRect IFLayerView::viewportRectForDocumentRect(const Rect& rect) const
{
    return documentToViewportTransform().mapRect(rect.toQRectF()).toAlignedRect();
}

void IFLayerView::setNeedsDisplayInRect(const Rect& rect)
{
    if (IsEmptyRect(rect))
        return;
    const QRect area = viewportRectForDocumentRect(rect).intersected(viewport()->rect());
    if (area.isEmpty())
        return;
    // Two units are in play: the render request takes device pixels, to match the frame, and the
    // repaint takes the widget's logical units.
    const qreal dpr = viewport()->devicePixelRatioF();
    const QRect device(QPoint(int(std::floor(area.left() * dpr)), int(std::floor(area.top() * dpr))),
                       QSize(int(std::ceil(area.width() * dpr)), int(std::ceil(area.height() * dpr))));
    _requestRender(false, device);
    viewport()->update(area);
}

void IFLayerView::setNeedsDisplayInRect(const Rect& rect, const Rect& visibleRect)
{
    // The rectangle keeps its place against the visible rectangle it was given for.
    const Rect present = visibleDocumentRect();
    // If the visible area started at x = 10 when the rectangle was given and starts at 25 now, the
    // rectangle is moved 15 to the right before it is marked.
    setNeedsDisplayInRect(OffsetRect(rect, present.origin.x - visibleRect.origin.x,
                                     present.origin.y - visibleRect.origin.y));
}

void IFLayerView::_requestRender(bool full, const QRect& deviceRect)
{
    // Requests add up until the timer fires. One that is neither full nor has an area still starts
    // the timer, which makes _startRender() compare geometries. A timer already running is not
    // restarted, so a steady stream of requests cannot put the render off.
    if (full)
        _pendingFull = true;
    else if (!deviceRect.isEmpty())
        _pendingRect = _pendingRect.united(deviceRect);
    // Geometry changes are found when the render starts; one render serves a whole pass.
    if (!_renderTimer.isActive())
        _renderTimer.start();
}

void IFLayerView::_startRender()
{
    _renderTimer.stop();
    const Geometry geometry = _currentGeometry();
    // The frame in hand no longer fits the viewport: only a whole render helps.
    bool full = _pendingFull || _frame.image.isNull() || !_frame.geometry.showsSameAs(geometry);
    QRect area = _pendingRect;
    _pendingFull = false;
    _pendingRect = QRect();
    // Only one render counts at a time. If a patch of area A is running when area B is requested,
    // A is cancelled and the new render covers the rectangle around both; a cancelled full render
    // makes the new one full. Raising the generation discards a result of the old job that is
    // already queued for delivery.
    if (_running.active) {
        // A newer change makes the running render stale; what it was to redraw is redrawn now.
        _running.control->cancel();
        _running.active = false;
        full = full || _running.full;
        area = area.united(_running.deviceRect);
        ++_generation;
    }
    if (!full && area.isEmpty())
        return;

    const FilterImage picture = _delegate ? _delegate->composedImage() : FilterImage();
    // A part is rendered against the frame it patches, so that it lines up with it.
    const Geometry target = full ? geometry : _frame.geometry;
    const QRect pictureRect = _pictureDeviceRect(picture, target);
    QRect renderRect = full ? pictureRect : area.intersected(pictureRect);
    // A patch is painted into the existing frame image, so it can only fill pixels that image has.
    if (!full && area.intersected(_frame.deviceRect) != area) {
        // The part reaches beyond the frame: the whole picture is rendered again.
        full = true;
        renderRect = _pictureDeviceRect(picture, geometry);
    }
    if (renderRect.isEmpty()) {
        if (full || picture.isNull()) {
            // The empty frame records the current geometry, so paintEvent() finds it fitting and
            // does not ask for another render on every paint.
            _frame = Frame{QImage(), QRect(), geometry};
            viewport()->update();
            _startSlideIfPending();
        }
        _hideBusyIndicator();
        return;
    }

    ++_generation;
    ++_renderCount;
    auto control = std::make_shared<RenderControl>();
    _running = RenderJob{true, full, renderRect, full ? geometry : target, control};
    const double s = _running.geometry.scale();
    const FilterImage finite = IsInfiniteRect(picture.extent())
                                   ? picture.imageByCroppingToRect(Rect(ZeroPoint, _delegate->documentSize()))
                                   : picture;
    // The picture is scaled about the document origin, so the region has to be given in scaled
    // units with y running up. With dy = 800 and a render rectangle of rows 0 to 599, the region's
    // lower edge is 800 - 599 - 1 = 200, which is document y = 100 at scale 2.
    const FilterImage scaled = finite.imageByApplyingTransform(QTransform::fromScale(s, s));
    // Device rows run down from dy; the engine's space runs up.
    const Rect region(float(renderRect.left() - _running.geometry.dx), float(_running.geometry.dy - renderRect.bottom() - 1),
                      float(renderRect.width()), float(renderRect.height()));
    const quint64 generation = _generation;
    // The block works on its own copies of the picture, region, control and generation and reads
    // no canvas state. The finished image goes back by a queued call, so _frame changes only on
    // the main thread. Cancellation is tested before the work starts and again before the image is
    // handed over.
    _renderQueue->addOperationWithBlock([this, scaled, region, control, generation] {
        if (control->isCancelled())
            return;
        QImage pixels = RenderContext(control).createImage(scaled, region);
        if (control->isCancelled())
            return;
        // The canvas waits for this queue before it goes, so it is still there.
        QMetaObject::invokeMethod(this, [this, generation, pixels = std::move(pixels)]() mutable {
            _renderFinished(generation, std::move(pixels));
        }, Qt::QueuedConnection);
    });
    // The timer is left running when a render replaces a cancelled one, so the indicator also
    // appears during a series of short, interrupted renders that together outlast the delay.
    if (!_busyTimer.isActive() && !_busyIndicator->isVisible())
        _busyTimer.start();
}

void IFLayerView::_renderFinished(quint64 generation, QImage pixels)
{
    if (generation != _generation || !_running.active)
        return;   // made stale meanwhile
    // The job is moved out and _running reset before anything else happens, so a handler of
    // frameShown() or a new request sees no render under way.
    const RenderJob job = std::move(_running);
    _running = RenderJob();
    _hideBusyIndicator();
    if (job.full) {
        _frame = Frame{std::move(pixels), job.deviceRect, job.geometry};
        viewport()->update();
    } else {
        QPainter painter(&_frame.image);
        // Source mode replaces the old pixels together with their alpha. The default mode would
        // blend a transparent patch over the old content and leave that visible.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        // The patch's place is relative to the frame's own corner: for a job at (120, 80) in a
        // frame that starts at (100, 50), it is drawn at (20, 30).
        painter.drawImage(job.deviceRect.topLeft() - _frame.deviceRect.topLeft(), pixels);
        painter.end();
        const qreal dpr = job.geometry.dpr;
        // Drawn where the frame lies now.
        const QPointF shift(
            (_currentGeometry().dx - job.geometry.dx) / dpr, (_currentGeometry().dy - job.geometry.dy) / dpr);
        viewport()->update(QRectF(QRectF(job.deviceRect).topLeft() / dpr + shift, QSizeF(job.deviceRect.size()) / dpr)
                               .toAlignedRect());
    }
    // A pending transition waits for this point, because the slide's second image is a snapshot
    // that has to contain the new frame.
    _startSlideIfPending();
    emit frameShown();
}

bool IFLayerView::waitForFrame(int timeoutMs)
{
    // The render is started directly instead of waiting for the timer. The loop then processes
    // events, since the result arrives as a queued call, so other handlers may run inside this
    // function. It returns true at once when nothing is pending, and false when the time runs out.
    if (_renderTimer.isActive())
        _startRender();
    QElapsedTimer clock;
    clock.start();
    while (_running.active || _renderTimer.isActive()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        if (_renderTimer.isActive())
            _startRender();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (_running.active)
            QThread::usleep(200);
    }
    return true;
}

void IFLayerView::_showBusyIndicator()
{
    if (!_running.active)
        return;
    const QSize size = _busyIndicator->size();
    _busyIndicator->move((viewport()->width() - size.width()) / 2, (viewport()->height() - size.height()) / 2);
    _busyIndicator->show();
    _busyIndicator->raise();
    _busyIndicator->startAnimation();
}

void IFLayerView::_hideBusyIndicator()
{
    _busyTimer.stop();
    if (_busyIndicator->isVisible() || _busyIndicator->isAnimating()) {
        _busyIndicator->stopAnimation();
        _busyIndicator->hide();
    }
}

// ---- Painting ----

void IFLayerView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    // A slide draws two finished snapshots, which already contain the delegate's drawing, so
    // neither the frame nor the delegate is needed here.
    if (isSliding()) {
        // t runs from 0 to 1. In a viewport 800 wide with a positive direction, t = 0.25 puts the
        // new picture at x = 600 and t = 1 at 0; a negative direction starts it at -800.
        const double t = _slide->currentValue().toDouble();
        const double width = viewport()->width();
        // The new picture comes in over the old one, from the right or, mirrored, the left.
        const double x = (_slideDirection > 0 ? 1 : -1) * width * (1 - t);
        painter.drawImage(QRectF(QPointF(0, 0), QSizeF(_slideFrom.deviceIndependentSize())), _slideFrom);
        painter.drawImage(QRectF(QPointF(x, 0), QSizeF(_slideTo.deviceIndependentSize())), _slideTo);
        return;
    }
    _paintContents(painter, event->rect());
    // A frame made for another geometry is drawn meanwhile, and a fitting one asked for.
    if (!_frame.geometry.showsSameAs(_currentGeometry()) && !_running.active)
        _requestRender(false);
}

void IFLayerView::_paintContents(QPainter& painter, const QRect& clip)
{
    painter.fillRect(clip, backgroundColor());
    const QTransform toViewport = documentToViewportTransform();
    if (!_frame.image.isNull()) {
        // The frame's place in the document, drawn where that lies now.
        const Geometry& g = _frame.geometry;
        const double s = g.scale();
        // Mapping the frame back to document space and then to the viewport moves and stretches an
        // outdated frame to fit. A frame rendered at zoom 1 is drawn at twice its size while the
        // one for zoom 2 is being made.
        const QTransform frameToDocument = QTransform(s, 0, 0, -s, g.dx, g.dy).inverted();
        const QRectF where = toViewport.mapRect(frameToDocument.mapRect(QRectF(_frame.deviceRect)));
        painter.drawImage(where, _frame.image);
    }
    if (_delegate) {
        // The delegate draws in document coordinates with y running up. Save and restore keep its
        // painter changes and the clip from leaking out.
        painter.save();
        painter.setClipRect(clip);
        painter.setTransform(toViewport, true);
        _delegate->drawRect(painter, visibleDocumentRect());
        painter.restore();
    }
}

QImage IFLayerView::_snapshot()
{
    const qreal dpr = viewport()->devicePixelRatioF();
    QImage image((QSizeF(viewport()->size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    // With the ratio set, painting into the image uses the same logical units as the viewport, so
    // _paintContents() serves both without change.
    image.setDevicePixelRatio(dpr);
    QPainter painter(&image);
    _paintContents(painter, viewport()->rect());
    return image;
}

void IFLayerView::startTransition(int direction)
{
    // The sign gives the side the new picture comes from; zero asks for a plain redisplay. The
    // slide itself starts later, once the new frame has been rendered.
    _direction = direction;
    if (direction != 0) {
        // What shows now is what slides away.
        if (!isSliding())
            _slideFrom = _snapshot();
        // Stopping an animation midway does not emit finished, so the handler that clears the
        // images does not run and _slideFrom is kept for the next slide.
        _slide->stop();
        _transitionPending = true;
    }
    setNeedsDisplay(true);
}

void IFLayerView::_startSlideIfPending()
{
    if (!_transitionPending)
        return;
    // The pending flag and the direction are consumed before the slide starts, so later frames do
    // not start it again.
    _transitionPending = false;
    _slideDirection = _direction;
    _direction = 0;
    _slideTo = _snapshot();
    _slide->start();
}

bool IFLayerView::isSliding() const
{
    return _slide->state() == QAbstractAnimation::Running && !_slideFrom.isNull() && !_slideTo.isNull();
}

void IFLayerView::resizeEvent(QResizeEvent* event)
{
    RZZoomView::resizeEvent(event);
    setBounds(Rect());
}

void IFLayerView::scrollContentsBy(int, int)
{
    // Only a move of a point or more is rendered again (the geometry check); smaller ones keep
    // the frame where it was.
    if (_drag.kind == DragKind::Pan)
        invalidateCursorRects();
    if (_frame.geometry.showsSameAs(_currentGeometry()))
        return;
    setNeedsDisplay(true);
}

// ============================================================================================
// Events
// ============================================================================================

void IFLayerView::_openUndoGroup()
{
    UndoManager* manager = _delegate ? _delegate->undoManager() : nullptr;
    // The manager is remembered so that the group is closed on the same one it was opened on,
    // whatever the delegate returns by then.
    _dragUndoManager = manager;
    _undoGroupOpen = manager != nullptr;
    if (manager)
        manager->beginUndoGrouping();
}

void IFLayerView::_closeUndoGroup()
{
    if (!_undoGroupOpen)
        return;
    _undoGroupOpen = false;
    if (_dragUndoManager)
        _dragUndoManager->endUndoGrouping();
    _dragUndoManager = nullptr;
}

void IFLayerView::setSpaceBarToPanMode(bool panMode)
{
    if (_inSpaceBarToPanMode == panMode)
        return;
    _inSpaceBarToPanMode = panMode;
    invalidateCursorRects();
}

void IFLayerView::mousePressEvent(QMouseEvent* event)
{
    _press(event, 1);
}

void IFLayerView::mouseDoubleClickEvent(QMouseEvent* event)
{
    _press(event, 2);
}

void IFLayerView::_applyPenPressure(CanvasEvent& canvasEvent, const QMouseEvent& mouse) const
{
    const QPointingDevice* device = mouse.pointingDevice();
    const bool pen = device && (device->type() == QInputDevice::DeviceType::Stylus
                                || device->type() == QInputDevice::DeviceType::Airbrush);
    // A pen is recognised either by the device of the mouse event or by the tablet events seen in
    // viewportEvent(). Other devices keep the pressure the event was made with.
    if (_penDown || pen)
        canvasEvent.pressure = _penPressure;
}

void IFLayerView::_press(QMouseEvent* event, int clickCount)
{
    event->accept();
    // Another button, or a press while a drag runs, starts nothing.
    if (event->button() != Qt::LeftButton || _drag.kind != DragKind::None)
        return;
    const Point point = _documentPoint(event->position());
    CanvasEvent press = CanvasEvent::mouseEvent(CanvasEvent::Type::MouseDown, *event, point, clickCount);
    _applyPenPressure(press, *event);
    _lastPointerEvent = press;
    _drag = Drag();
    _drag.lastEvent = press;
    // Pan mode is tested before the delegate, so panning works without one and the delegate never
    // hears of the press.
    if (_inSpaceBarToPanMode) {
        _drag.kind = DragKind::Pan;
        _drag.lastPanPosition = event->position();
        _updateCursor();
        return;
    }
    if (!_delegate)
        return;
    // The drag is registered and the undo group opened before the delegate hears of the press, so
    // changes made by the press itself belong to the same undo step as the rest of the drag.
    _drag.kind = DragKind::Delegate;
    setEventTracking(true);
    _openUndoGroup();
    _delegate->mouseDown(press, point);
}

void IFLayerView::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    const Point point = _documentPoint(event->position());
    if (_drag.kind == DragKind::None) {
        _pointerMoved(CanvasEvent::mouseEvent(CanvasEvent::Type::MouseMoved, *event, point), true);
        return;
    }
    if (!event->buttons().testFlag(Qt::LeftButton)) {
        // The release went elsewhere: the drag ends where it was last seen.
        cancelDrag();
        _pointerMoved(CanvasEvent::mouseEvent(CanvasEvent::Type::MouseMoved, *event, point), true);
        return;
    }
    CanvasEvent drag = CanvasEvent::mouseEvent(CanvasEvent::Type::MouseDragged, *event, point);
    _applyPenPressure(drag, *event);
    _lastPointerEvent = drag;
    if (_drag.kind == DragKind::Pan) {
        const QPointF delta = event->position() - _drag.lastPanPosition;
        _drag.lastPanPosition = event->position();
        // Screen movement is divided by the scale to get document units: at scale 2, moving the
        // pointer 10 to the right moves the visible origin 5 to the left.
        const float scale = screenScale();
        if (delta.isNull() || !(scale > 0))
            return;
        // The content follows the pointer one to one on screen.
        const Rect visible = documentVisibleRect();
        scrollPoint(Point(visible.origin.x - float(delta.x()) / scale, visible.origin.y - float(delta.y()) / scale));
        _drag.lastEvent = drag;
        return;
    }
    _drag.lastEvent = drag;
    const QRectF area = viewport()->rect();
    if (!area.contains(event->position())) {
        // Outside the viewport each move scrolls once at once, and the timer goes on scrolling
        // while the pointer stands still. Coming back inside stops the timer.
        scrollTowards(event->position(), kAutoscrollMaximumStep);
        if (!_autoscrollTimer.isActive())
            _autoscrollTimer.start();
        // Scrolled: the point under the pointer moved.
        _drag.lastEvent.locationInView = _documentPoint(event->position());
    } else {
        _autoscrollTimer.stop();
    }
    // A delegate drag starts only with a delegate set, and setDelegate() ends the drag before
    // replacing it, which is why the pointer is used here without a test.
    _delegate->mouseDragged(_drag.lastEvent, _drag.lastEvent.locationInView);
}

void IFLayerView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton || _drag.kind == DragKind::None)
        return;
    const Point point = _documentPoint(event->position());
    CanvasEvent release = CanvasEvent::mouseEvent(CanvasEvent::Type::MouseUp, *event, point);
    _applyPenPressure(release, *event);
    _lastPointerEvent = release;
    _endDrag(point, release);
}

void IFLayerView::cancelDrag()
{
    if (_drag.kind == DragKind::None)
        return;
    // A release is made up from the last event of the drag, with no buttons and a click count of
    // 0, so the delegate gets a mouse up for its mouse down however the drag ends. With no drag
    // running the function does nothing, so the several handlers that report one interruption can
    // all call it.
    CanvasEvent release = _drag.lastEvent;
    release.type = CanvasEvent::Type::MouseUp;
    release.buttons = Qt::NoButton;
    release.clickCount = 0;
    _endDrag(release.locationInView, release);
}

void IFLayerView::_endDrag(Point point, const CanvasEvent& release)
{
    // The drag state is copied and cleared before the delegate is called. If its mouse up handler
    // causes a focus change or another cancelDrag(), that call finds no drag and cannot send a
    // second release.
    const Drag drag = _drag;
    _drag = Drag();
    _autoscrollTimer.stop();
    if (drag.kind == DragKind::Pan) {
        if (drag.endPanModeAtRelease)
            setSpaceBarToPanMode(false);
    } else if (drag.kind == DragKind::Delegate) {
        setEventTracking(false);
        // The delegate's mouse up may destroy this canvas; the guard then stops the function
        // before it touches a member. The undo group is closed after the call so that changes made
        // on release are part of it.
        QPointer<IFLayerView> guard(this);
        if (_delegate)
            _delegate->mouseUp(release, point);
        if (!guard)
            return;
        _closeUndoGroup();
        setNeedsDisplay(true);
    }
    _updateCursor();
}

void IFLayerView::_autoscrollStep()
{
    // Autoscrolling stops when the drag is over, when the pointer is back inside, or when
    // scrollTowards() reports that it could not scroll.
    if (_drag.kind != DragKind::Delegate || viewport()->rect().contains(_drag.lastEvent.viewportPosition.toPoint())
        || !scrollTowards(_drag.lastEvent.viewportPosition, kAutoscrollMaximumStep)) {
        _autoscrollTimer.stop();
        return;
    }
    // The picture moved under a pointer standing still: the delegate hears of it as a move.
    _drag.lastEvent.locationInView = _documentPoint(_drag.lastEvent.viewportPosition);
    if (_delegate)
        _delegate->mouseDragged(_drag.lastEvent, _drag.lastEvent.locationInView);
}

void IFLayerView::wheelEvent(QWheelEvent* event)
{
    // Wheel events are swallowed during a drag, so the wheel can neither scroll nor zoom the
    // picture under it.
    if (_drag.kind != DragKind::None) {
        event->accept();
        return;
    }
    RZZoomView::wheelEvent(event);
}

void IFLayerView::keyPressEvent(QKeyEvent* event)
{
    const CanvasEvent key = CanvasEvent::keyEvent(*event, _lastPointerEvent.locationInView);
    if (key.firstCharacter() == CanvasEvent::SpaceCharacter) {
        event->accept();
        // Auto-repeat is ignored. Pressing the space bar again during a pan withdraws the end of
        // pan mode that its earlier release had scheduled.
        if (!event->isAutoRepeat()) {
            setSpaceBarToPanMode(true);
            _drag.endPanModeAtRelease = false;
        }
        return;
    }
    if (_drag.kind != DragKind::None) {
        // Mid-drag, keys wait; Escape breaks the drag off.
        event->accept();
        if (event->key() == Qt::Key_Escape)
            cancelDrag();
        return;
    }
    if (!_delegate) {
        event->ignore();
        return;
    }
    // A key the delegate does not use stays unaccepted, so Qt offers it to the parent widget.
    event->setAccepted(_delegate->keyDown(key));
}

void IFLayerView::keyReleaseEvent(QKeyEvent* event)
{
    const CanvasEvent key = CanvasEvent::keyEvent(*event, _lastPointerEvent.locationInView);
    if (key.firstCharacter() != CanvasEvent::SpaceCharacter) {
        event->ignore();
        return;
    }
    event->accept();
    if (event->isAutoRepeat())
        return;
    // A pan drag keeps panning until its release.
    if (_drag.kind == DragKind::Pan)
        _drag.endPanModeAtRelease = true;
    else
        setSpaceBarToPanMode(false);
}

void IFLayerView::focusOutEvent(QFocusEvent* event)
{
    cancelDrag();
    // The space bar's release goes elsewhere now.
    setSpaceBarToPanMode(false);
    RZZoomView::focusOutEvent(event);
}

void IFLayerView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        // The order matters: cancelling first ends a pan drag as a pan, and only then is the mode
        // switched off. The last call tells the tracking areas that the pointer has left, although
        // no move event arrives.
        cancelDrag();
        setSpaceBarToPanMode(false);
        _pointerMoved(_lastPointerEvent, false);
    }
    RZZoomView::changeEvent(event);
}

bool IFLayerView::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease: {
        // Only the pressure is taken; the pen drives the canvas through the mouse events Qt
        // makes of the ignored tablet event.
        const auto* tablet = static_cast<QTabletEvent*>(event);
        _penDown = event->type() != QEvent::TabletRelease && tablet->buttons().testFlag(Qt::LeftButton);
        if (event->type() == QEvent::TabletPress)
            _penDown = true;
        // The last pressure is kept after the pen lifts, so the mouse release that Qt makes from
        // the tablet event still carries it.
        _penPressure = std::clamp(float(tablet->pressure()), 0.0f, 1.0f);
        event->ignore();
        return false;
    }
    case QEvent::Leave:
        _pointerMoved(_lastPointerEvent, false);
        break;
    case QEvent::UngrabMouse:
        cancelDrag();
        break;
    default:
        break;
    }
    return RZZoomView::viewportEvent(event);
}

bool IFLayerView::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::UngrabMouse:
        cancelDrag();
        break;
    case QEvent::ShortcutOverride:
        // The space bar is the pan's, and no shortcut acts mid-drag.
        if (_drag.kind != DragKind::None
            || (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space
                && static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier)) {
            // Accepting a ShortcutOverride makes Qt deliver the key as an ordinary key press,
            // which keyPressEvent() then handles, instead of triggering a shortcut.
            event->accept();
            return true;
        }
        break;
    default:
        break;
    }
    return RZZoomView::event(event);
}

// ============================================================================================
// Cursor rectangles and tracking areas
// ============================================================================================

void IFLayerView::addCursorRect(const Rect& rect, const QCursor& cursor)
{
    if (!IsEmptyRect(rect))
        _cursorRects.push_back(CursorRect{rect, cursor});
}

void IFLayerView::invalidateCursorRects()
{
    // Invalidations within one pass share one queued update. If a pointer move has rebuilt the
    // rectangles before it runs, the queued call has nothing left to do.
    _cursorRectsValid = false;
    if (_cursorUpdateQueued)
        return;
    _cursorUpdateQueued = true;
    // Chosen again on the next pass for a pointer standing still.
    QMetaObject::invokeMethod(this, [this] {
        _cursorUpdateQueued = false;
        if (!_cursorRectsValid)
            _updateCursor();
    }, Qt::QueuedConnection);
}

void IFLayerView::resetCursorRects()
{
    if (_inSpaceBarToPanMode) {
        addCursorRect(visibleDocumentRect(), QCursor(Qt::OpenHandCursor));
        return;
    }
    if (_delegate)
        _delegate->resetCursorRects(*this);
}

void IFLayerView::_rebuildCursorRectsIfNeeded()
{
    if (_cursorRectsValid)
        return;
    _cursorRects.clear();
    // Valid before the delegate adds: an invalidation while it adds asks for another pass.
    _cursorRectsValid = true;
    resetCursorRects();
}

QCursor IFLayerView::cursorForPoint(Point point)
{
    // The order sets the priority: the closed hand of a running pan, then the most recently pushed
    // cursor, then the cursor rectangles, then the arrow. Rectangles are searched from the last
    // added, so where two overlap the later one wins.
    if (_drag.kind == DragKind::Pan)
        return QCursor(Qt::ClosedHandCursor);
    if (!_cursorStack.empty())
        return _cursorStack.back();
    _rebuildCursorRectsIfNeeded();
    for (auto it = _cursorRects.rbegin(); it != _cursorRects.rend(); ++it) {
        if (PointInRect(point, it->rect))
            return it->cursor;
    }
    return QCursor(Qt::ArrowCursor);
}

void IFLayerView::pushCursor(const QCursor& cursor)
{
    // Pushes nest, so each one needs exactly one popCursor(). A missing pop would leave the pushed
    // cursor covering all cursor rectangles.
    _cursorStack.push_back(cursor);
    _updateCursor();
}

void IFLayerView::popCursor()
{
    if (_cursorStack.empty()) {
        logFailure(u"IFLayerView: popCursor without a pushed cursor"_s);
        return;
    }
    _cursorStack.pop_back();
    _updateCursor();
}

void IFLayerView::_updateCursor()
{
    const QCursor cursor = cursorForPoint(_lastPointerEvent.locationInView);
    QWidget* target = viewport();
    // The attribute is tested as well because cursor() returns an inherited cursor when the
    // viewport has none of its own, and an equal inherited cursor does not count as set.
    if (target->testAttribute(Qt::WA_SetCursor) && target->cursor() == cursor)
        return;
    target->setCursor(cursor);
}

int IFLayerView::addTrackingArea(const Rect& rect, TrackingAreaOwner* owner, TrackingAreaOptions options)
{
    if (!owner) {
        logFailure(u"IFLayerView: a tracking area without an owner is not added"_s);
        return 0;
    }
    TrackingArea area;
    // Each area gets a new number, and the caller has to keep it to remove the area later. The
    // refusal above returns 0 instead.
    area.identifier = _nextTrackingAreaIdentifier++;
    area.rect = rect;
    area.owner = owner;
    area.options = options;
    _trackingAreas.push_back(area);
    return area.identifier;
}

void IFLayerView::removeTrackingArea(int identifier)
{
    std::erase_if(_trackingAreas, [identifier](const TrackingArea& a) { return a.identifier == identifier; });
}

void IFLayerView::removeTrackingAreasOfOwner(const TrackingAreaOwner* owner)
{
    std::erase_if(_trackingAreas, [owner](const TrackingArea& a) { return a.owner == owner; });
}

void IFLayerView::updateTrackingAreas()
{
    if (_delegate)
        _delegate->updateTrackingAreas(*this);
}

void IFLayerView::_pointerMoved(const CanvasEvent& event, bool inside)
{
    // The event is recorded even when the pointer is outside or there are no areas, because cursor
    // choice and key events take their location from it.
    _lastPointerEvent = event;
    if (inside)
        _updateCursor();
    if (_trackingAreas.empty())
        return;
    // Owners are told of entries, exits and moves from inside this call and may destroy the
    // canvas; the callback lets the update find that out and stop.
    QPointer<IFLayerView> guard(this);
    updateTrackingAreasForPointer(_trackingAreas, event, inside, isActiveWindow(), [&guard] { return !guard.isNull(); });
}
