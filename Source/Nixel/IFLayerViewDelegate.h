// What the editing canvas asks of the document whose picture it shows (the editing document).
// Locations and rectangles are in document coordinates: the engine's image space of the
// picture being edited, one unit per pixel, y going up, (0, 0) at the picture's bottom-left.
#pragma once

#include "Platform/Geometry/Geometry.h"
#include "Platform/Imaging/FilterImage.h"

class IFLayerView;
class QPainter;
class UndoManager;
struct CanvasEvent;

class IFLayerViewDelegate
{
public:
    virtual ~IFLayerViewDelegate() = default;

    // The size of the picture being edited (the selected layer's input), in pixels.
    virtual Size documentSize() const = 0;
    // The picture the canvas shows (the selected layer's composed image), in document
    // coordinates; null shows nothing. Asked on the main thread and rendered on a worker, which
    // the recipe's immutability makes safe. An infinite extent is cropped to the document.
    virtual FilterImage composedImage() const = 0;
    // The undo manager whose group brackets each press-drag-release; null opens none.
    virtual UndoManager* undoManager() const = 0;

    // A press, each move with the button held and the release of one drag; the delegate sees
    // either all three kinds of one drag or none of it.
    virtual void mouseDown(const CanvasEvent& event, Point location) = 0;
    virtual void mouseDragged(const CanvasEvent& event, Point location) = 0;
    virtual void mouseUp(const CanvasEvent& event, Point location) = 0;
    // A key other than the space bar; whether it was taken.
    virtual bool keyDown(const CanvasEvent& event) = 0;
    // Adds the cursor rectangles with view.addCursorRect.
    virtual void resetCursorRects(IFLayerView& view) = 0;
    // Brings the tracking areas up to date (view.addTrackingArea / removeTrackingArea).
    virtual void updateTrackingAreas(IFLayerView& view) = 0;
    // Draws the overlays (editors, marks) on the main thread over the picture; the painter is
    // in document coordinates, y up. visibleRect: the part of the document on screen.
    virtual void drawRect(QPainter& painter, const Rect& visibleRect) = 0;
};
