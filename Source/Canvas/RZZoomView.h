// A scrolling view that shows content laid out in points at a zoom scale. It paints the content
// itself: the scroll bars run over the bounds times the screen scale, and the visible part of
// the bounds is drawn into the viewport through drawRect.
//
// Two scales are kept apart: the user scale (1.0 shows the content at its physical size on the
// main screen; the number the rest of the program stores and shows) and the screen scale, the
// factor between content points and screen pixels. The screen scale is the user scale times
// the resolution adjustment (the main screen's dots per inch / 72, measured once when the view
// is made, or given by the maker).
//
// Relative zooms (a factor, fitting a rectangle, the wheel) multiply the scale by the factor;
// only zooms to an absolute user scale bring in the resolution adjustment. Zooming keeps the
// bounds (the content space) unchanged and brings a chosen content point to the middle of the
// visible area.
//
// Knows nothing of comics: the comic canvas and the image-editing canvas derive from it.
// Main thread only.
#pragma once

#include "Platform/Geometry/Geometry.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QRegion>
#include <QString>
#include <QTransform>

class QPainter;

// Posted after each zoom step that changed the scale; its object is the view.
extern const QString kRZDrawingViewDidChangeScale;

class RZZoomView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    // Screen scale 1.0; the resolution adjustment from dpi (the main screen's when dpi is not
    // positive) / 72; user zoom range 0.01 ... 10.
    explicit RZZoomView(QWidget* parent = nullptr, float dpi = 0);
    ~RZZoomView() override;

    // ---- Scales ----

    float _resolutionAdjustment() const { return _resolutionAdjustmentSize.height; }
    float userScale() const { return _screenScale / _resolutionAdjustment(); }
    float screenScale() const { return _screenScale; }
    float minimumScale() const { return _minimumScale; }
    float maximumScale() const { return _maximumScale; }
    // User scales; the current scale is not clamped again.
    void setZoomRange(float minimum, float maximum);
    // The user scale at which the height (content points) fills the viewport's height.
    float calcScaleForHeight(float height) const;

    // ---- Zooming ----

    // Multiplies the screen scale by the factor, clamped to the range, keeping the bounds, with
    // point brought to the middle of the visible area; posts kRZDrawingViewDidChangeScale when
    // the scale changed.
    virtual void zoomViewByFactor(float factor, Point point);
    // About the centre of the visible area.
    void zoomViewByFactor(float factor);
    void zoomViewToAbsoluteScale(float scale);
    void zoomViewToAbsoluteScale(float scale, Point point);
    void zoomToFitHeight(float height, Point point);
    // The whole bounds into the viewport.
    void zoomFitInWindow();
    // The frame (bounds at the screen scale) fitted into a rectangle of screen pixels.
    void zoomViewToFitRect(const Rect& rect);
    // The content rectangle fills the visible area, centred.
    void zoomViewToRect(const Rect& rect);
    // Positive delta zooms out (0.9), otherwise in (1.1).
    virtual void zoomWithScrollWheelDelta(float delta, Point centerPoint);

    Size scaleFullSizeToCurrentZoom(Size size) const;
    // Screen pixels to content points: marks and handles keep their size on screen.
    Size scaleSizeToScreen(Size size) const;

    // ---- Content space and scrolling ----

    Rect bounds() const { return _bounds; }
    // The content space; the frame (scrolled size in pixels) becomes its size times the screen
    // scale.
    virtual void setBounds(const Rect& bounds);
    // The bounds' size at the screen scale, in pixels.
    Size frameSize() const;
    // The part of the bounds the viewport shows, in content points.
    Rect documentVisibleRect() const;
    Point centeredPointInDocView() const;
    // Scrolls so that the content point is at the top left of the viewport (clamped).
    void scrollPoint(Point point);
    void scrollPointToCenter(Point point);
    // Scrolls as little as possible to show the rectangle.
    void scrollRectToVisible(const Rect& rect);
    // One autoscroll step towards a pointer outside the viewport: by how far it lies outside,
    // in content points, at most maximumStep on each axis. Whether anything scrolled.
    bool scrollTowards(QPointF viewportPosition, float maximumStep);

    // ---- Conversions between content points and viewport pixels ----

    QTransform contentToViewportTransform() const;
    Point convertPointToViewport(Point point) const;
    Point convertPointFromViewport(Point point) const;
    Rect convertRectToViewport(const Rect& rect) const;
    Rect convertRectFromViewport(const Rect& rect) const;
    // The rectangle made pixel-aligned at the current zoom.
    Rect roundRect(const Rect& rect) const;

    // ---- Display ----

    void setNeedsDisplay();
    virtual void setNeedsDisplayInRect(const Rect& rect);
    // Inside a paint: whether the rectangle meets the area being painted; otherwise YES.
    bool needsToDrawRect(const Rect& rect) const;
    QColor backgroundColor() const { return _backgroundColor; }
    void setBackgroundColor(const QColor& color);

    // Draws the content inside the dirty rectangle (content points) with the painter already
    // in content coordinates; nothing here.
    virtual void drawRect(QPainter& painter, const Rect& dirtyRect);

    // Set while a scroll bar is dragged; subclasses may paint cheaper meanwhile.
    bool inEventTracking() const { return _eventTracking; }
    virtual void setEventTracking(bool tracking);

    // Overrides the measured resolution (tests, other screens).
    void _setResolutionAdjustment(Size adjustment);

signals:
    void scaleChanged(float userScale);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;

    // Scroll bar ranges from the frame and the viewport.
    void _updateScrollBars();
    // The painted area while a paint runs: needsToDrawRect asks it.
    void _beginDirtyArea(const QRegion& deviceRegion, const QTransform& contentToDevice, const Rect& contentRect);
    void _endDirtyArea();

private:
    Size _resolutionAdjustmentSize{1, 1};
    float _screenScale = 1.0f;
    float _minimumScale = 0.01f;
    float _maximumScale = 10.0f;
    Rect _bounds;
    QColor _backgroundColor{128, 128, 128};
    bool _eventTracking = false;
    // While a zoom to an absolute scale runs: the screen scale it aims at, so that rounding in
    // the factor does not leave the scale a step off.
    float _absoluteTarget = 0;

    int _dirtyDepth = 0;
    QRegion _dirtyRegion;            // device pixels
    QTransform _dirtyTransform;      // content to device
    Rect _dirtyContentRect;          // when no region is known
    bool _dirtyHasRegion = false;
};
