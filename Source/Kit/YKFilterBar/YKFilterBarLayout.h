// Where the filter bar puts its buttons and dividers: a pure function of their sizes and the
// bar's size, so that it can be checked without widgets.
//
// From x = 5, each button goes 2 pt after the previous one and each divider 3 pt after it with
// 5 pt behind it. An entry fits while the bar's width minus the overflow button's width is
// greater than the x the next entry would start at; once one entry does not fit, none after it
// does (the position keeps moving on), and the overflow button sits at the right end.
#pragma once

#include <QPoint>
#include <QSize>

#include <vector>

namespace YKFilterBarLayout {

inline constexpr int kFirstX = 5;
inline constexpr int kButtonGap = 2;
inline constexpr int kDividerLead = 3;
inline constexpr int kDividerTrail = 5;

struct Entry
{
    bool divider = false;
    QSize size;   // the entry's size to fit
};

struct Placement
{
    bool inBar = false;   // otherwise an item (or separator) of the overflow menu
    QPoint position;      // top-left in the bar, for entries in the bar
};

struct Result
{
    std::vector<Placement> placements;   // one per entry, in order
    bool overflows = false;              // some entry went to the menu: the overflow button shows
    QPoint overflowButtonPosition;
    int nextX = kFirstX;                 // where an entry added next would go
};

// Never places the overflow button left of the bar's start, so a bar narrower than its first
// button still offers every entry through the menu.
Result layout(const std::vector<Entry>& entries, QSize barSize, QSize overflowButtonSize);

} // namespace YKFilterBarLayout
