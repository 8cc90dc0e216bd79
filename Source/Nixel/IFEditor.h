// The canvas editor of one element of the image-editing mode: the base that elements which can
// be moved, resized or rotated on the canvas make in their createEditor. This base keeps the
// element and the editor's area and takes no event; handles, hit tests, drags and drawing are
// the subclasses' (the element editor proper builds them on this base).
//
// Main thread only.
#pragma once

#include "Platform/Geometry/Geometry.h"
#include "Platform/Runtime/Object.h"

class IFElement;
class QPainter;
struct CanvasEvent;

class IFEditor : public Object
{
    Q_OBJECT
    Q_PROPERTY(Rect bounds READ bounds WRITE setBounds)

public:
    explicit IFEditor(IFElement* element);
    ~IFEditor() override;

    // Not owned: the element owns its editor.
    IFElement* element() const { return _element; }
    // What the editor draws covers this rectangle (image coordinates).
    Rect bounds() const { return _bounds; }
    void setBounds(const Rect& bounds);

    // Image coordinates; each answers whether it took the event. The base takes none.
    virtual bool mouseDown(const CanvasEvent& event, Point location);
    virtual bool mouseDragged(const CanvasEvent& event, Point location);
    virtual bool mouseUp(const CanvasEvent& event, Point location);
    virtual bool keyDown(const CanvasEvent& event);
    // Whether the point (image coordinates) hits the element; the base: inside its bounds.
    virtual bool isInside(Point point) const;
    // Draws over the picture with the painter in image coordinates; nothing in the base.
    virtual void draw(QPainter& painter);

    // Sent by the element around its life in a layer.
    virtual void didAddElementToLayer();
    virtual void willRemoveElementFromLayer();

    // Once; later calls do nothing.
    virtual void clean();
    bool isClean() const { return _clean; }

private:
    IFElement* _element = nullptr;
    Rect _bounds;
    bool _clean = false;
};
