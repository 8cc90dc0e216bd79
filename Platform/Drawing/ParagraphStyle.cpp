/*
 * Keeps a paragraph's tab stops in order of location. Setting a whole list sorts it, and adding a
 * single stop relies on that order to find its place by binary search.
 */
#include "Platform/Drawing/ParagraphStyle.h"

#include <algorithm>

ParagraphStyle::ParagraphStyle() : _tabStops(defaultTabStops()) {}

const ParagraphStyle& ParagraphStyle::defaultParagraphStyle()
{
    static const ParagraphStyle style;
    return style;
}

const std::vector<TextTab>& ParagraphStyle::defaultTabStops()
{
    static const std::vector<TextTab> stops = [] {
        std::vector<TextTab> result;
        for (int i = 1; i <= 12; ++i)
            result.emplace_back(TextTabType::Left, 28.0f * float(i));
        return result;
    }();
    return stops;
}

void ParagraphStyle::setTabStops(std::vector<TextTab> tabStops)
{
    // A stable sort leaves stops that share a location in the order the caller gave them.
    std::stable_sort(tabStops.begin(), tabStops.end(),
                     [](const TextTab& a, const TextTab& b) { return a.location() < b.location(); });
    _tabStops = std::move(tabStops);
}

void ParagraphStyle::addTabStop(const TextTab& tab)
{
    // The search lands past equal locations, so adding 56 to 28, 56, 84 inserts at index 2, after
    // the existing 56; duplicates stay.
    const auto at = std::upper_bound(_tabStops.begin(), _tabStops.end(), tab.location(),
                                     [](float location, const TextTab& t) { return location < t.location(); });
    _tabStops.insert(at, tab);
}

Qt::Alignment ParagraphStyle::qtAlignment() const
{
    switch (_alignment) {
    case TextAlignment::Right: return Qt::AlignRight;
    case TextAlignment::Center: return Qt::AlignHCenter;
    case TextAlignment::Justified: return Qt::AlignJustify;
    case TextAlignment::Left:
    case TextAlignment::Natural: break;
    }
    return Qt::AlignLeft;
}
