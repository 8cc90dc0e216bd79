// What a QPainter's own state lacks and the drawing code needs: a drop shadow, blend modes
// QPainter cannot do (plus darker), and whether the rendering goes to the screen. The extras
// are carried beside the painter's state stack: PaintingState::save / restore (or the
// PaintingStateSaver scope) save and restore both together.
//
// A shadow shows on what a transparency layer composites: set it, open a TransparencyLayer,
// draw into the layer's painter, and the layer's content falls on the parent with its shadow
// when the layer ends. Inside a layer the shadow is off, the opacity 1 and the blend normal,
// so the group composites once with the parent's opacity, blend mode and shadow.
//
// Threads: a painter and its extras belong to the thread that draws with it.
#pragma once

#include "Platform/Drawing/Compositing.h"
#include "Platform/Geometry/Geometry.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRect>

#include <memory>
#include <optional>

class QPainter;

// A drop shadow in device pixels: the offset with y growing downward, the blur radius (the
// Gaussian's standard deviation is half of it) and the colour with its alpha.
struct Shadow
{
    QPointF offset;
    float blurRadius = 0;
    QColor color;

    bool isVisible() const { return color.isValid() && color.alpha() > 0; }
    bool operator==(const Shadow&) const = default;
};

class PaintingState
{
public:
    // painter.save() together with the extras.
    static void save(QPainter& painter);
    // painter.restore() together with the extras; unbalanced restores are logged and ignored.
    static void restore(QPainter& painter);

    static void setShadow(QPainter& painter, const Shadow& shadow);
    // No shadow: an invalid colour.
    static Shadow shadow(const QPainter& painter);
    static void clearShadow(QPainter& painter);

    // Sets the blend mode: QPainter's composition mode where it has one, plus darker remembered
    // for the layers and pictures that composite it by hand, hue, saturation, colour and
    // luminosity drawn as normal. Answers whether the mode is drawn as asked.
    static bool setBlendMode(QPainter& painter, BlendMode mode);
    static BlendMode blendMode(const QPainter& painter);

    // Whether the rendering goes to the screen (the canvas, contents images, thumbnails) or to
    // output (print, PDF, picture export). Whoever starts a render declares it; without a
    // declaration printers, PDF writers and pictures count as output, everything else as screen.
    static void setDrawingToScreen(QPainter& painter, bool toScreen);
    static bool isDrawingToScreen(const QPainter& painter);

    // Drops the painter's extras (for a painter about to end, so a later painter at the same
    // address starts clean).
    static void forget(const QPainter& painter);
};

// Saves the painter and its extras for the scope.
class PaintingStateSaver
{
public:
    explicit PaintingStateSaver(QPainter& painter) : _painter(painter) { PaintingState::save(painter); }
    ~PaintingStateSaver() { PaintingState::restore(_painter); }
    PaintingStateSaver(const PaintingStateSaver&) = delete;
    PaintingStateSaver& operator=(const PaintingStateSaver&) = delete;

private:
    QPainter& _painter;
};

// A transparency layer: drawing goes into a premultiplied QImage at the parent's device
// resolution and, when the layer ends, falls on the parent as one group with the parent's
// opacity, blend mode, clip and shadow (the blur runs on the imaging engine).
//
// bounds (in the parent's current coordinates) limits the layer to what will be drawn; without
// it the layer covers the parent's clip or device. When no layer can be made (an inactive
// painter, an empty area, no memory) painter() answers the parent itself and the drawing goes
// straight there, without a shadow.
class TransparencyLayer
{
public:
    explicit TransparencyLayer(QPainter& parent, std::optional<Rect> bounds = std::nullopt);
    // Ends the layer if end() has not.
    ~TransparencyLayer();
    TransparencyLayer(const TransparencyLayer&) = delete;
    TransparencyLayer& operator=(const TransparencyLayer&) = delete;

    // Where to draw: the layer's painter, or the parent when there is no layer.
    QPainter& painter();
    bool isLayer() const { return _layerPainter != nullptr; }
    // Composites the layer onto the parent; later calls do nothing.
    void end();

private:
    void _composite();

    QPainter& _parent;
    QImage _image;
    QRect _deviceRect;  // where the layer lies in the parent's device pixels
    std::unique_ptr<QPainter> _layerPainter;
    bool _ended = false;
};

// From the painter's coordinates to its device's pixels, as drawAtDevicePosition places them:
// world and view transforms and the device pixel ratio. Unlike QPainter::deviceTransform it
// leaves out the offset of a child widget inside its window's backing store, which a world
// transform reset to identity brings back by itself.
QTransform devicePixelTransform(const QPainter& painter);

// Draws a picture whose pixels are device pixels at a device position (devicePixelTransform's).
void drawAtDevicePosition(QPainter& painter, const QImage& picture, QPoint position);

// Composites a premultiplied picture onto a painter's device at device pixels with plus darker,
// through the painter's clip and opacity. Only bitmap devices allow that; other devices get the
// picture multiplied instead (logged once). Answers false when it fell back.
bool compositePlusDarkerOnto(QPainter& painter, const QImage& picture, QPoint devicePosition);
