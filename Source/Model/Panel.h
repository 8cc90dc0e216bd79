// A frame of a comic page: a container whose outline is filled and stroked like any styled
// element and clips the photos and other elements placed in it, except those that are
// unclipped or pop out over the border. Panels come from the user, from page layouts (layout
// dictionaries) and from reading documents.
//
// Drawing: the children are drawn translated by the panel's origin rounded to whole points. In
// the simple order (no child unclipped or popping out) all children are clipped to the outline
// and the border comes last; otherwise the border is drawn just before the first unclipped or
// popping child's unclipped part, so everything behind it lies under the border and everything
// after it over it.
//
// Main thread, except drawing, which may run on the sheet's contents worker under the sheet's
// draw lock and changes nothing.
#pragma once

#include "Model/ElementContext.h"

#include <QVariantMap>

class Image;

class Panel : public ElementContext
{
    Q_OBJECT

public:
    // Base fragments, then fill, stroke, shape, shadow, 3-D, composite and reflection.
    static QStringList requiredStyleFragments();
    // Fill on and white, a 5-point stroke, no shadow.
    static void adjustDefaultValuesInStyle(StyleDef& style);
    // The size shown in the style browser.
    static Size preferedSizeForBrowser() { return Size(100, 66); }
    // A 300 x 200 rectangle fitted, keeping its proportions, into 0.425 of the page.
    static Size preferedSizeForPageSize(Size pageSize);

    // A panel with its editor (made once the panel is complete), marked initialised.
    Panel(Comic* comic, const Rect& frame, ElementContext* context, const std::shared_ptr<StyleDef>& style);
    Panel(const Rect& frame, ElementContext* context, const std::shared_ptr<StyleDef>& style);
    explicit Panel(Coder& coder);
    ~Panel() override;

    // A panel of a page layout: a rectangle from "Frame", or with "Irregular" a polygon from
    // "NumPoints" and "Points"; "Angle" turns it. It has no editor yet (layout previews need
    // none): _awakeAfterConstruction gives it one and labels it. Nil, with one logged line, for
    // a cell whose point or rectangle texts do not read as numbers, or whose "Points" has fewer
    // entries than "NumPoints" selects.
    static std::shared_ptr<Panel> panelWithDictionary(const QVariantMap& dictionary, ElementContext* context,
                                                      const std::shared_ptr<StyleDef>& style);

    bool isPanel() const override { return true; }
    // Never dropped into another panel.
    bool panelizable() const override { return false; }
    QString typeName() const override;
    std::vector<std::shared_ptr<StyledObject>> subStyledObjects() const override;

    // The children that are photos, in list order.
    std::vector<std::shared_ptr<Image>> images() const;

    // Turns the panel, then every child's editor recomputes its handles (even for the same angle).
    void setAngle(float angle) override;
    // The front-most child at the sheet point: clipped children only inside the turned outline;
    // a child also answers when the point is on one of its editor's revealed handles.
    std::shared_ptr<Element> elementAtPoint(Point point) const override;
    // The child's frame moved onto the sheet, its centre following the panel's rotation.
    Rect convertElementFrameToSheet(const Element& element) const override;
    // The panel or, asked first, any of its children in focus.
    bool _isFocused() const override;
    // No cached rendering while a child is drawn beyond the outline.
    bool canCache() const override;

    void drawCachableAspects(QPainter& painter) override;
    void drawUncachableAspects(QPainter& painter) override;
    // A change redraws the panel (announced as a change of "redrawRect"); the same value does
    // nothing.
    void setDropTarget(bool dropTarget) override;
    void drawDropTargetDecoration(QPainter& painter) override;

    // Grows with the redraw rectangles of the children drawn beyond the outline.
    Rect _expandRedrawRect(const Rect& rect) const override;
    // A child changed: its reach beyond the outline may have too.
    void subElementsDidChange() override;
    // The first child, back to front, that is unclipped or pops out; nil when none.
    Element* _firstUnclippedElement() const;

private:
    struct LayoutTag {};
    // The layout initialiser's panel: no initialisation mark yet.
    Panel(Comic* comic, const Rect& frame, ElementContext* context, const std::shared_ptr<StyleDef>& style, LayoutTag);
    // The outline moved by minus the origin, in the children's space.
    BezierPath _clipPath(Point roundedOrigin);
    void _drawSimple(QPainter& painter);
    void _drawComplex(QPainter& painter, Element* first);
};
