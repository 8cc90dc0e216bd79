/*
 * Walks the entries once from left to right with a running x, deciding for each whether it stays
 * in the bar. Since x never moves back, the first entry that fails also settles it for those
 * behind it.
 */
#include "Kit/YKFilterBar/YKFilterBarLayout.h"

#include <algorithm>

namespace YKFilterBarLayout {

namespace {

// Vertically centred, in whole points, halving with truncation.
int centredY(int barHeight, int height)
{
    return (barHeight - height) / 2;
}

} // namespace

Result layout(const std::vector<Entry>& entries, QSize barSize, QSize overflowButtonSize)
{
    Result result;
    result.placements.reserve(entries.size());
    const int room = barSize.width() - overflowButtonSize.width();
    int x = kFirstX;
    for (const Entry& entry : entries) {
        Placement placement;
        if (entry.divider) {
            if (room > x) {
                x += kDividerLead;
                placement.inBar = true;
                placement.position = QPoint(x, centredY(barSize.height(), entry.size.height()));
                x += entry.size.width() + kDividerTrail;
            } else {
                result.overflows = true;
            }
        } else {
            // A button is tested after x has moved past it and its gap. With a 100 wide bar and a
            // 16 wide overflow button the room is 84: two 40 wide buttons start at 5 and 47, x
            // becomes 47, then 89, and the second overflows.
            placement.position = QPoint(x, centredY(barSize.height(), entry.size.height()));
            x += entry.size.width() + kButtonGap;
            placement.inBar = room > x;
            if (!placement.inBar)
                result.overflows = true;
        }
        result.placements.push_back(placement);
    }
    result.nextX = x;
    if (result.overflows)
        result.overflowButtonPosition = QPoint(std::max(0, barSize.width() - overflowButtonSize.width()),
                                               centredY(barSize.height(), overflowButtonSize.height()));
    return result;
}

} // namespace YKFilterBarLayout
