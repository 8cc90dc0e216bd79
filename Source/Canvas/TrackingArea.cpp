/*
 * Turns one pointer event into exit, enter and move calls to the owners of the tracking areas. A
 * first pass updates the inside flags and collects the calls; the owners are told only afterwards,
 * exits before enters before moves, since a handler may change the list or end the view.
 */
#include "Canvas/TrackingArea.h"

#include <algorithm>

void updateTrackingAreasForPointer(std::vector<TrackingArea>& areas, const CanvasEvent& event, bool pointerInside,
                                   bool windowActive, const std::function<bool()>& viewAlive)
{
    struct Call
    {
        int identifier;
        TrackingAreaOwner* owner;
    };
    std::vector<Call> exits, enters, moves;
    for (TrackingArea& area : areas) {
        // In an inactive window an area without ActiveAlways counts as left, so its owner gets an
        // exit even if the pointer hasn't moved.
        const bool active = windowActive || area.options.testFlag(TrackingAreaOption::ActiveAlways);
        const bool contains = pointerInside && active && PointInRect(event.locationInView, area.rect);
        const bool reportsCrossing = area.options.testFlag(TrackingAreaOption::MouseEnteredAndExited);
        if (area.inside && !contains) {
            area.inside = false;
            if (reportsCrossing)
                exits.push_back({area.identifier, area.owner});
        } else if (!area.inside && contains) {
            area.inside = true;
            if (reportsCrossing)
                enters.push_back({area.identifier, area.owner});
        }
        if (contains && area.options.testFlag(TrackingAreaOption::MouseMoved))
            moves.push_back({area.identifier, area.owner});
    }
    auto stillThere = [&](const Call& call) {
        // The view is asked first: once it is gone, the list may be gone too and must not be read.
        return viewAlive() && std::any_of(areas.begin(), areas.end(), [&](const TrackingArea& a) {
            return a.identifier == call.identifier && a.owner == call.owner;
        });
    };
    CanvasEvent told = event;
    told.type = CanvasEvent::Type::MouseExited;
    for (const Call& call : exits)
        if (stillThere(call))
            call.owner->mouseExited(told);
    told.type = CanvasEvent::Type::MouseEntered;
    for (const Call& call : enters)
        if (stillThere(call))
            call.owner->mouseEntered(told);
    told.type = CanvasEvent::Type::MouseMoved;
    for (const Call& call : moves)
        if (stillThere(call))
            call.owner->mouseMoved(told);
}
