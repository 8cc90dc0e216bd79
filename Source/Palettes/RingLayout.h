// The geometry of the carrousel's ring, apart from any window: which item each of the eight
// slots shows, how the ring pages and turns, how much a picture grows under the pointer, where a
// picture stands and how it is turned, and which ring position a point of the view lies over.
// The ring view and its tests share it.
//
// Slots are numbered from the top counter-clockwise in 45-degree steps, as the user sees them.
// Positions are view coordinates (y down); rotations are degrees in the painter's sense
// (clockwise on screen), so that each picture stands upright at the top and radially elsewhere.
#pragma once

#include "Platform/Geometry/Geometry.h"

#include <vector>

namespace RingLayout {

inline constexpr int kSlots = 8;
// The mouse-over index while the pointer is over no picture.
inline constexpr float kNoMouseOver = -100.0f;
// The largest magnification under the pointer, and the smallest anywhere.
inline constexpr float kPeakMagnification = 1.5f;
inline constexpr float kRestingMagnification = 0.9f;
// What the selected picture and the magnification are scaled by.
inline constexpr float kSelectedScale = 0.9f;
inline constexpr float kPictureScale = 0.4f;

// a mod n in [0, n) for any sign of a (n > 0); 0 when n <= 0.
int modulo(int a, int n);

// The item the slot shows, with the ring turned by `top` whole positions and the page starting
// at `first`; -1 without items. Fewer than eight items repeat around the ring.
int itemForSlot(int slot, int top, int first, int count);
// The item of every slot, slot 0 first (empty without items).
std::vector<int> itemsOfSlots(int top, int first, int count);

// The page start one page (eight items) on, or back; unchanged without items.
int nextPage(int first, int count);
int previousPage(int first, int count);
// The ring turned by one position: the picture of slot 1 comes to the top, or that of slot 7.
int turnedToNext(int top);
int turnedToPrevious(int top);

// The slot's angle: counter-clockwise from the right, radians in [0, 2 pi); slot 0 at pi/2.
float slotAngle(int slot);

// How much the slot's picture grows while the pointer is over ring position `mouseOver`
// (continuous, in [0, 8)): 1.5 right under it, falling off within about 0.77 positions to the
// resting 0.9, in steps of 0.05. 1 while the pointer is over no picture.
float magnification(int slot, float mouseOver);
// The scale the slot's picture is drawn at: 0.9 when selected, else 0.4 x its magnification
// (at most 1).
float scaleForSlot(int slot, float mouseOver, bool selected);

// Where the picture of the slot stands (its centre, whole points toward zero): on the circle of
// radius ringRadius - (pictureHeight / 2 x scale + 5) about the centre.
Point positionForSlot(int slot, Point centre, float ringRadius, float pictureHeight, float scale);
// The picture's turn in degrees, clockwise on screen: 0 at the top, its top facing outwards.
float rotationForSlot(int slot);

// The ring position over which a point of the view lies: its angle about the centre, from
// straight up counter-clockwise, as a continuous index in [0, 8).
float indexForAngle(float radiansFromUp);
float indexForPoint(Point point, Point centre);

// How many items a ring of `count` different ones lists: fewer than eight are repeated whole
// until there are at least eight (1 -> 8, 3 -> 12, 5 -> 10, 7 -> 14); none stays none.
int repeatedCount(int count);

}  // namespace RingLayout
