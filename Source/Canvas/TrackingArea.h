// Areas of the canvas that tell their owner when the pointer enters, leaves or moves inside
// them (the editors reveal their handles this way). Areas are kept in canvas coordinates, so
// scrolling and zooming keep them on the content they cover.
#pragma once

#include "Canvas/CanvasEvent.h"
#include "Platform/Geometry/Geometry.h"

#include <QFlags>

#include <functional>
#include <vector>

class TrackingAreaOwner
{
public:
    virtual ~TrackingAreaOwner() = default;
    virtual void mouseEntered(const CanvasEvent& event) { (void)event; }
    virtual void mouseExited(const CanvasEvent& event) { (void)event; }
    virtual void mouseMoved(const CanvasEvent& event) { (void)event; }
};

enum class TrackingAreaOption : unsigned {
    MouseEnteredAndExited = 0x01,
    MouseMoved = 0x02,
    CursorUpdate = 0x04,
    ActiveInKeyWindow = 0x20,   // only while the canvas's window is active
    ActiveAlways = 0x80,
};
Q_DECLARE_FLAGS(TrackingAreaOptions, TrackingAreaOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TrackingAreaOptions)

struct TrackingArea
{
    int identifier = 0;
    Rect rect;                     // canvas coordinates
    TrackingAreaOwner* owner = nullptr;   // not owned
    TrackingAreaOptions options;
    bool inside = false;
};

// Brings the areas' inside flags up to date for the pointer at event.locationInView (pointerInside
// false: the pointer left the view) and tells the owners: exits first, then entries, then moves.
// Areas that are not active always count only while windowActive. Owners may add and remove
// areas while they are told, so each call first checks its area is still there; viewAlive is
// asked before each call, and nothing more is told once it answers false.
void updateTrackingAreasForPointer(std::vector<TrackingArea>& areas, const CanvasEvent& event, bool pointerInside,
                                   bool windowActive, const std::function<bool()>& viewAlive);
