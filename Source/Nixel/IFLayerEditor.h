// The editor of one layer of the image-editing mode: it keeps the layer's selected tool and
// selected element, hands the canvas's mouse and keys on, shows the selected tool's panel, and
// draws the element editors over the picture. The document talks only to the selected layer's
// editor.
//
// Selection rules: a selected element's tool is the selected tool; choosing a tool that makes its
// element when chosen selects (or first makes) that element; selecting nothing leaves no such
// tool chosen. Presses go to the element under the pointer (the selected one first where
// elements overlap) unless the tool paints the layer itself, then to the tool's editor; drags and
// releases go to the selected element's editor, then to the tool's. The crosshair shows for
// the length of each press, however the drag ends.
//
// Main thread only.
#pragma once

#include "Platform/Geometry/AffineTransform.h"
#include "Platform/Geometry/Geometry.h"
#include "Platform/Runtime/Object.h"

#include <QPointer>

class IFEditor;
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
    // The document's tools area shows the tool's panel (nothing without one), faded in over
    // kPanelFadeDuration.
    virtual void toolChangedTo(IFTool* tool, QWidget* toolsView);
    static constexpr int kPanelFadeDuration = 250;   // ms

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
    // The selected element where it is hit, else the first hit element of the layer's order;
    // only elements with an editor count.
    virtual IFElement* _findEditableElementAtPoint(Point point) const;
    IFElement* _firstElementForTool(const IFTool* tool) const;
    bool _hasElementForTool(const IFTool* tool) const { return _firstElementForTool(tool) != nullptr; }
    // Image to canvas coordinates.
    AffineTransform _transformForInputImageExtent() const;
    AffineTransform _transformForOutputImageExtent() const;
    // Whether the crosshair of a press is showing (tests).
    bool isShowingPressCursor() const { return !_pressCursorView.isNull(); }

    // Editors over the picture, the painter in image coordinates.
    virtual void drawRect(QPainter& painter, const Rect& rect);
    // The selected tool's cursor over the visible part of the canvas.
    virtual void resetCursorRects();
    // Every element editor renews its area on the canvas.
    virtual void updateTrackingAreas();
    // Only the editable elements' editors.
    void updateTrackingAreasForView(IFLayerView* view);
    // The editor's area on the canvas, telling it of the pointer's entries, exits and moves
    // while the window is active; 0 (none) without a canvas or while another layer is shown.
    int addTrackingAreaForEditor(IFEditor* editor);
    void removeTrackingArea(int identifier);
    // A rectangle of image coordinates to redraw on the canvas.
    void addDirtyRect(const Rect& rect);

    // Removes every element (each removal undoable) and the layer's paint.
    virtual void reset();
    virtual void resetSelectedTool();
    virtual void resetSelectedElement();

    // Once.
    virtual void clean();
    bool isClean() const { return _clean; }

    // A setting of the selected tool changed: the selected element takes it. The layer's
    // output changed: the canvas is redrawn.
    void observeValueForKeyPath(const QString& keyPath, Object* object, const ChangeRecord& change,
                                void* context) override;

private:
    void _deselectToolThatCreatesOnSelection();
    bool _isShownOnView() const;
    void _popPressCursor();

    IFLayer* _layer = nullptr;
    IFTool* _selectedTool = nullptr;
    IFElement* _selectedElement = nullptr;
    QPointer<IFLayerView> _view;
    // The canvas that shows the crosshair pushed by the press under way.
    QPointer<IFLayerView> _pressCursorView;
    bool _observingOutput = false;
    bool _clean = false;
};
