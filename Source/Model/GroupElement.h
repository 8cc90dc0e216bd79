// Several elements of one container bound together so that they are selected, moved, scaled and
// turned as one. A group is a container: its members' frames are relative to the group's frame
// origin and unrotated, and the group's angle turns them all about the group's centre.
//
// Grouping moves the members out of their container into the group (each move undoable through
// the containers' mutators) so that they keep their places on the sheet; ungrouping gives them
// back, turned by the group's angle, in front of everything in the container, and leaves the
// group empty for its caller to remove.
//
// Main thread only, except drawing.
#pragma once

#include "Model/ElementContext.h"

class GroupElement : public ElementContext
{

    Q_OBJECT

public:
    // Containers on a sheet (groups, and the panels inside them) nest at most this deep: deeper,
    // the document's XML would nest past what its reader takes, and the comic would be written
    // but could not be opened again. Grouping stops here.
    static constexpr int kMaxNesting = 26;

    // Base fragments, then "shadow" and "composite".
    static QStringList requiredStyleFragments();
    // "shadow_enabled" and "composite_enabled" off.
    static void adjustDefaultValuesInStyle(StyleDef& style);

    // A group of the comic in the container with the frame and style, holding the elements (in
    // the order given, the last frontmost), each taken out of its own container. The group
    // keeps the aspect ratio when one of them does, and so do they all then. Made through
    // makeModelObject, which lets the group take its members once it is owned, so that the
    // inverses the moves register keep it alive.
    GroupElement(Comic* comic, const Rect& frame, ElementContext* context, const std::shared_ptr<StyleDef>& style,
                 const ElementList& elements);
    explicit GroupElement(Coder& coder);
    ~GroupElement() override;

    // The element's completion (editor, label), then the members are taken in.
    void _awakeAfterConstruction();

    bool isGroup() const override { return true; }
    // Never drawn from a cached rendering, never dropped into a panel.
    bool canCache() const override { return false; }
    bool panelizable() const override { return false; }
    QString typeName() const override;

    // Scales the members with the group; the group then grows to their rotated bounds. An axis
    // whose current or new length is 0 is left unscaled, so the members stay as they are.
    void setFrame(const Rect& frame) override;
    // The members' redraw rectangles, turned with the group and grown by its shadow.
    void recalcRedrawRect() override;
    // The group's own aspect lock and every member's.
    void setMaintainAspectRatio(bool maintain) override;

    // The members, moved by the group's origin rounded to whole points, in list order.
    void drawCachableAspects(QPainter& painter) override;

    // Gives every member back to the group's container where it is drawn now: centre turned by
    // the group's angle, the angle added to its own, in front of everything, in member order.
    // The group stays in its container, empty.
    void ungroup();

private:
    void _takeMembers(const ElementList& elements);

    ElementList _pendingMembers;  // the elements given, until the group takes them
    bool _grouping = false;       // made by grouping (not read): members still to take
};
