// One picture of the carrousel's ring: its picture and the part of it where a click picks it,
// where the ring wants it (position, scale, turn, opacity, depth) and where it is drawn now while
// the ring moves there. Hit tests use where the ring wants it, so that a click lands on the
// picture the user aims at even while it is still moving.
#pragma once

#include "Platform/Geometry/Geometry.h"

#include <QImage>
#include <QTransform>

// Where a picture stands: its centre in view coordinates, its scale, its turn in degrees
// (clockwise on screen), its opacity and its depth (higher is drawn later).
struct LayerPlacement
{
    Point position;
    float scale = 0.01f;
    float rotation = 0.0f;
    float opacity = 0.0f;
    float zPosition = 0.0f;

    // The placement a fraction t of the way from `from` to `to` (the turn the short way round).
    static LayerPlacement interpolated(const LayerPlacement& from, const LayerPlacement& to, float t);
    bool operator==(const LayerPlacement&) const = default;
};

class ActiveAreaLayer
{
public:
    ActiveAreaLayer() = default;

    // The picture, drawn at its own size about the placement's centre.
    const QImage& contents() const { return _contents; }
    void setContents(const QImage& contents) { _contents = contents; }
    // The picture's size in points (the layer's bounds).
    Size size() const { return _size; }
    void setSize(Size size) { _size = size; }
    // Where a click picks the layer, in the picture's coordinates (origin top left).
    Rect activeArea() const { return _activeArea; }
    void setActiveArea(const Rect& area) { _activeArea = area; }

    // Where the ring wants the layer, and where it is drawn now.
    const LayerPlacement& placement() const { return _placement; }
    void setPlacement(const LayerPlacement& placement) { _placement = placement; }
    const LayerPlacement& presented() const { return _presented; }
    void setPresented(const LayerPlacement& placement) { _presented = placement; }

    // From the picture's coordinates to the view's, for a placement (extra scale for the pulse).
    QTransform transform(const LayerPlacement& placement, float extraScale = 1.0f) const;
    // Whether the view point lies in the active area where the ring wants the layer; never
    // for a layer that is not shown.
    bool activeAreaContains(Point viewPoint) const;
    // Whether the view point lies on the picture where the ring wants it.
    bool contains(Point viewPoint) const;

private:
    QImage _contents;
    Size _size;
    Rect _activeArea;
    LayerPlacement _placement;
    LayerPlacement _presented;
};
