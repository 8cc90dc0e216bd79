// The style carrousel: a ring of live copies of an element (or a sheet) in every style of its
// type, opened from the style-chooser handle next to a selected element or on the selected
// sheet of the page strip.
//
// The class also draws that handle for the element editors and the page strip, so that every
// place shows the same button; those drawing operations live in StyleCarrousel+Handle.cpp and
// need nothing of the carrousel's window.
//
// Main thread only.
#pragma once

#include "Platform/Geometry/Geometry.h"

class QPainter;

class StyleCarrousel
{
public:
    // The handle artwork's size ("handle_stylechooser"); the artwork's designed size, with one
    // logged line, when the picture is missing.
    static Size handleSize();
    // Draws the handle picture filling the rectangle, moved by the offset's positive components
    // while highlighted; a highlighted handle is drawn a second time, plus-darker at 0.2.
    static void drawHandleInRect(QPainter& painter, const Rect& rect, bool highlight, Size highlightOffset);
    // The same with the offset (0, 2): a pressed button sinks by two points.
    static void drawHandleInRect(QPainter& painter, const Rect& rect, bool highlight);
};
