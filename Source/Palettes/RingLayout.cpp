/*
 * Computes the ring with functions that keep no state: the caller holds the turn (top), the page
 * start (first) and the pointer's ring position, and passes them in. Turns and page starts go
 * through modulo, so they wrap around. indexForPoint works the other way, from a point to the
 * continuous position that magnification takes.
 */
#include "Palettes/RingLayout.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace RingLayout {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

}  // namespace

int modulo(int a, int n)
{
    if (n <= 0)
        return 0;
    // C++'s % keeps the sign of a: a negative page start must wrap to the end of the list.
    const int r = a % n;
    return r < 0 ? r + n : r;
}

int itemForSlot(int slot, int top, int first, int count)
{
    if (count <= 0)
        return -1;
    // The inner modulo gives the place within the page, 0 to 7, and the outer one wraps it into
    // the list. With top 0, first 8 and count 12, slot 1 has place 7 and shows item 15 mod 12 = 3.
    return modulo(modulo(top - slot, kSlots) + first, count);
}

std::vector<int> itemsOfSlots(int top, int first, int count)
{
    std::vector<int> items;
    if (count <= 0)
        return items;
    for (int slot = 0; slot < kSlots; ++slot)
        items.push_back(itemForSlot(slot, top, first, count));
    return items;
}

int nextPage(int first, int count)
{
    return count <= 0 ? first : modulo(first + kSlots, count);
}

int previousPage(int first, int count)
{
    return count <= 0 ? first : modulo(first - kSlots, count);
}

int turnedToNext(int top)
{
    return modulo(top + kSlots - 1, kSlots);
}

int turnedToPrevious(int top)
{
    return modulo(top + 1, kSlots);
}

float slotAngle(int slot)
{
    const double angle = std::fmod(std::numbers::pi / 2 + modulo(slot, kSlots) * std::numbers::pi / 4, kTwoPi);
    return float(angle);
}

float magnification(int slot, float mouseOver)
{
    if (mouseOver == kNoMouseOver)
        return 1.0f;
    // Half a ring is added so that the slot under the pointer gets p = 4 and d = 0, with the wrap
    // on the far side. Slot 0 with the pointer at 7.5 gets p = 4.5, as near as with the pointer at
    // 0.5.
    const double p = std::fmod(double(slot) + kSlots - double(mouseOver) + kSlots / 2.0, double(kSlots));
    const double d = std::abs(p / kSlots - 0.5);
    const double g = std::exp(-(10.0 * d) * (10.0 * d) / 2.0);
    // Half a position away g is about 0.823, so 24.68 is cut to 24 and v is 1.2; a whole position
    // away v is 0.65 and the resting value takes over.
    const double v = std::trunc(g * kPeakMagnification * 20.0) / 20.0;
    if (v > kPeakMagnification)
        return kPeakMagnification;
    return float(std::max(v, double(kRestingMagnification)));
}

float scaleForSlot(int slot, float mouseOver, bool selected)
{
    if (selected)
        return kSelectedScale;
    return std::min(1.0f, kPictureScale * magnification(slot, mouseOver));
}

Point positionForSlot(int slot, Point centre, float ringRadius, float pictureHeight, float scale)
{
    const double angle = slotAngle(slot);
    // A larger scale pulls the centre inwards, so the picture's outer edge stays 5 points inside
    // the ring: radius 100, height 40 and scale 0.9 give 77.
    const double r = double(ringRadius) - (double(pictureHeight) * 0.5 * double(scale) + 5.0);
    // y down: a slot above the centre has the smaller y.
    return Point(float(std::trunc(std::cos(angle) * r + centre.x)), float(std::trunc(centre.y - std::sin(angle) * r)));
}

float rotationForSlot(int slot)
{
    // Counter-clockwise by the slot's angle plus three quarter turns, written clockwise; whole
    // degrees, so that the top picture stands exactly upright.
    const int counterClockwise = 90 + 45 * modulo(slot, kSlots) + 270;
    return float(modulo(-counterClockwise, 360));
}

float indexForAngle(float radiansFromUp)
{
    double angle = std::fmod(double(radiansFromUp), kTwoPi);
    if (angle < 0)
        angle += kTwoPi;
    const float index = float(kSlots * angle / kTwoPi);
    // A tiny negative angle plus a full turn can round to 8 as a float; that is the top again, so
    // it becomes 0.
    return index >= float(kSlots) ? 0.0f : index;
}

float indexForPoint(Point point, Point centre)
{
    const double dx = double(point.x) - centre.x;
    const double up = double(centre.y) - point.y;
    if (dx == 0 && up == 0)
        return 0.0f;
    // From straight up, counter-clockwise on screen.
    return indexForAngle(float(std::atan2(-dx, up)));
}

int repeatedCount(int count)
{
    if (count <= 0)
        return 0;
    int total = count;
    while (total < kSlots)
        total *= 2;
    return total;
}

}  // namespace RingLayout
