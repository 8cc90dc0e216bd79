// The editor of a panel: an element editor that makes the panel a container on the page.
// - A click on the panel may select an element inside it instead: a picture that fills the panel
//   takes a double click, a smaller one or any other element a single click.
// - Balloons on the sheet whose tail tip lies in the panel (under no other panel) move along
//   when the panel is dragged.
// - Resizing the panel scales the elements inside it with it (not below 10 points; a child that
//   keeps its ratio makes the panel keep its own), or, with Ctrl held, keeps them exactly where
//   they are on the page whatever the handle, the centring, the minimum size or the turn.
// - It draws the editors of the elements inside the panel, which the canvas does not reach.
// - A panel never enters another panel.
//
// Main thread only.
#pragma once

#include "Canvas/ElementEditor.h"

class Panel;

class PanelEditor : public ElementEditor
{
    Q_OBJECT

public:
    // The contents stop shrinking below this many points on either side.
    static constexpr float kMinimumContentsSize = 10.0f;
    // A picture is selected by a single click when it covers less than this share of the panel.
    static constexpr double kCoveringShare = 0.9;

    explicit PanelEditor(Element* element);
    // Panels made from now on get this editor.
    static void registerEditors();

    Panel* panel() const;
    bool isPanelEditor() const override { return true; }

    // The element a click on the panel selects; the point is in the sheet's coordinates, as the
    // document passes it.
    Element* elementSelectedByClickOnPoint(Point sheetPoint, Editor* currentEditor, const CanvasEvent& event) override;
    // The balloons placed on the panel's sheet whose tail tip lies in this panel and under no
    // other panel, in the sheet's order.
    std::vector<std::shared_ptr<Element>> determineAttractedElements() override;
    // The editors of the panel's elements that are not idle, the painter in the sheet's
    // coordinates; whatever this editor's own state.
    void drawSubeditors(QPainter& painter);

    // Remembers whether Ctrl is held for the resize step, then resizes.
    bool dragPanelResizeHandle(EditorHandle* handle, Point point, const CanvasEvent& event);
    void _resizeContentsByDelta(Point delta, Point newPoint, EditorHandle* handle, bool preserveAspectRatio,
                                bool aroundCenter) override;
    // The contents' scale for the panel's change of frame; (1, 1) when it would shrink them below
    // the floor.
    static Size _calculateScaleFromOldFrame(const Rect& oldFrame, const Rect& newFrame);
    // A panel is never moved into a panel.
    void moveContentsToPanel(ElementContext* panel) override;

    // Whether the contents stay in place on the page during the resize step being made.
    bool keepsContentsInPlace() const { return _keepContentsInPlace; }
    void setKeepsContentsInPlace(bool keep) { _keepContentsInPlace = keep; }

private:
    // A point of the panel's unturned frame placed on its container by the panel's turn.
    Point _turnedPoint(Point point, const Rect& frame) const;
    // The anchor of the resize on a frame: its centre, or the opposite handle's place.
    Point _anchorOnFrame(const Rect& frame, int32_t oppositeID, bool centred) const;

    bool _keepContentsInPlace = false;
};
