// The editor of one layer of the image-editing mode: it keeps the layer's selected tool and
// selected element, hands the canvas's mouse and keys on, shows the selected tool's panel, and
// draws the element editors over the picture. The document talks only to the selected layer's
// editor.
//
// This base keeps the selection with its rules (a selected element's tool is the selected tool;
// choosing a tool that makes its element when chosen selects or makes that element; nothing
// selected leaves no such tool chosen), the tool's cursor over the canvas, the reset commands and
// the panel swap; routing to the element editors' handles is theirs.
//
// Main thread only.
#pragma once

#include "Platform/Geometry/Geometry.h"
#include "Platform/Runtime/Object.h"

#include <QPointer>

class IFElement;
class IFLayer;
class IFLayerView;
class IFTool;
class QPainter;
class QWidget;
struct CanvasEvent;

class IFLayerEditor : public Object
{
    Q_OBJECT
    Q_MOC_INCLUDE("Nixel/IFElement.h")
    Q_MOC_INCLUDE("Nixel/IFLayer.h")
    Q_MOC_INCLUDE("Nixel/IFTool.h")
    Q_PROPERTY(IFLayer* layer READ layer)
    Q_PROPERTY(IFTool* selectedTool READ selectedTool WRITE setSelectedTool)
    Q_PROPERTY(IFElement* selectedElement READ selectedElement WRITE setSelectedElement)

public:
    explicit IFLayerEditor(IFLayer* layer);
    ~IFLayerEditor() override;

    IFLayer* layer() const { return _layer; }
    // The canvas; set by the document. Not owned.
    IFLayerView* view() const;
    void setView(IFLayerView* view);

    IFTool* selectedTool() const { return _selectedTool; }
    virtual void setSelectedTool(IFTool* tool);
    IFElement* selectedElement() const { return _selectedElement; }
    virtual void setSelectedElement(IFElement* element);
    // The selected tool takes the selected element's settings.
    void updateSelectedTool();
    // The document's tools area shows the tool's panel (nothing without one).
    virtual void toolChangedTo(IFTool* tool, QWidget* toolsView);

    // Sent when the layer becomes, and stops being, the selected layer.
    virtual void activate();
    virtual void desactivate();

    // The canvas's events, locations in document coordinates. The selected tool's editor gets
    // them in image coordinates (the layer's input extent's).
    virtual void mouseDown(const CanvasEvent& event, Point location);
    virtual void mouseDragged(const CanvasEvent& event, Point location);
    virtual void mouseUp(const CanvasEvent& event, Point location);
    virtual bool keyDown(const CanvasEvent& event);
    Point pointInImageExtentForLocation(Point location) const;

    // Editors over the picture, the painter in image coordinates.
    virtual void drawRect(QPainter& painter, const Rect& rect);
    // The selected tool's cursor over the visible part of the canvas.
    virtual void resetCursorRects();
    virtual void updateTrackingAreas();
    // A rectangle of image coordinates to redraw on the canvas.
    void addDirtyRect(const Rect& rect);

    // Removes every element (each removal undoable) and the layer's paint.
    virtual void reset();
    virtual void resetSelectedTool();
    virtual void resetSelectedElement();

    // Once.
    virtual void clean();
    bool isClean() const { return _clean; }

    // A setting of the selected tool changed: the selected element takes it.
    void observeValueForKeyPath(const QString& keyPath, Object* object, const ChangeRecord& change,
                                void* context) override;

private:
    void _deselectToolThatCreatesOnSelection();

    IFLayer* _layer = nullptr;
    IFTool* _selectedTool = nullptr;
    IFElement* _selectedElement = nullptr;
    QPointer<IFLayerView> _view;
    bool _clean = false;
};
