// The program's own filter that extends a picture without end: the picture repeated in both
// directions, every other tile mirrored, so that it continues seamlessly at its edges. Elements
// that want an infinite input get their picture through it (imageWithInfiniteExtent).
//
// Registered under its class name by the mode's start-up (registerFilter), with the display name
// "Brenk Mirror". Its one input is "inputImage"; it publishes no other.
#pragma once

#include "Platform/Imaging/Filter.h"

class DWMirrorFilter : public Filter
{
public:
    static const QString kName;         // "DWMirrorFilter"
    static const QString kDisplayName;  // "Brenk Mirror"

    DWMirrorFilter();
    ~DWMirrorFilter() override;

    // Registers the filter by name; later calls do nothing.
    static void registerFilter();
    static FilterAttributes filterAttributes();

    // Nil without an input; an infinite input, or one without extent, unchanged; otherwise the
    // mirror-tiled picture of infinite extent.
    FilterImage outputImage() const override;

    // The part of the extent that the destination rectangle's pixels come from. The zero
    // rectangle for a destination without width or height; the whole extent for an infinite
    // destination or one wider (higher) than the extent.
    static Rect regionOf(const Rect& dest, const Rect& extent);
    // Where a coordinate of the tiled picture comes from along one axis of the extent (origin,
    // size): the offset from the origin folded into the tile, mirrored in odd tiles.
    static double mirroredCoordinate(double coordinate, double origin, double size);
};
