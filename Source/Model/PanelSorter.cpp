/*
 * Orders a sheet's panels in three passes, each fed by the one before. The elements that count as
 * panels are sorted by visible top, that list is cut into rows, and the rows are sorted by visible
 * left edge and joined. The row pass compares neighbours only, so it needs its input already
 * sorted by top. Nothing is kept between calls, so a query reflects the sheet as it is at that
 * moment.
 */
#include "Model/PanelSorter.h"

#include "Model/Panel.h"
#include "Model/Sheet.h"
#include "Platform/Runtime/UserDefaults.h"

#include <QString>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The top-left corner of the part of the element that lies on its sheet.
Point visibleOrigin(const Element& element)
{
    // Without a sheet there is nothing to clip against, so the whole frame counts. On a sheet
    // starting at x 0, a panel whose frame starts at -20 and reaches onto the sheet gives 0.
    const Sheet* sheet = element.sheet();
    return (sheet ? IntersectionRect(element.frame(), sheet->frame()) : element.frame()).origin;
}

}  // namespace

PanelSorter::PanelSorter(Sheet* sheet) : _sheet(sheet) {}

std::vector<std::shared_ptr<Panel>> PanelSorter::panelsInReadOrder() const
{
    std::vector<std::shared_ptr<Panel>> panels;
    // The meta-object test is what makes the static cast valid. An element that answers isPanel()
    // without deriving from Panel is dropped here but stays in topLevelElementsInReadOrder().
    for (const std::shared_ptr<Element>& element : topLevelElementsInReadOrder())
        if (element->metaObject()->inherits(&Panel::staticMetaObject))
            panels.push_back(std::static_pointer_cast<Panel>(element));
    return panels;
}

std::vector<std::shared_ptr<Element>> PanelSorter::topLevelElementsInReadOrder() const
{
    return _sortElementsInReadOrder(_sortElementsIntoRows(_sortTopLevelElementsByY()));
}

std::vector<std::shared_ptr<Element>> PanelSorter::_sortTopLevelElementsByY() const
{
    std::vector<std::shared_ptr<Element>> result;
    // With no sheet the empty list runs through the later passes as no rows and no elements.
    if (!_sheet)
        return result;
    for (const std::shared_ptr<Element>& element : _sheet->elements())
        if (element->isPanel())
            result.push_back(element);
    // The visible tops are worked out once, not in every comparison.
    std::vector<std::pair<float, std::shared_ptr<Element>>> keyed;
    keyed.reserve(result.size());
    for (const std::shared_ptr<Element>& element : result)
        keyed.emplace_back(visibleOrigin(*element).y, element);
    // Only the keys are compared. Comparing whole pairs would settle equal tops by pointer value
    // and lose the sheet's order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        result[i] = keyed[i].second;
    return result;
}

std::vector<std::vector<std::shared_ptr<Element>>> PanelSorter::_sortElementsIntoRows(
    const std::vector<std::shared_ptr<Element>>& elements) const
{
    // Missing reads as 0: panels then share a row only with the same visible top.
    const float tolerance = UserDefaults::standardUserDefaults().floatForKey(u"PanelOrderRowTolerance"_s);
    std::vector<std::vector<std::shared_ptr<Element>>> rows;
    float reference = 0;
    for (const std::shared_ptr<Element>& element : elements) {
        const float y = visibleOrigin(*element).y;
        // With a tolerance of 10, tops 0, 8, 16 and 30 give two rows: 8 and 16 each lie within 10
        // of the top before them, 30 lies 14 below 16. The first element opens a row through
        // rows.empty(), so the starting reference of 0 has no influence.
        if (rows.empty() || y < reference - tolerance || y > reference + tolerance)
            rows.emplace_back();
        rows.back().push_back(element);
        reference = y;
    }
    return rows;
}

std::vector<std::shared_ptr<Element>> PanelSorter::_sortElementsInReadOrder(
    const std::vector<std::vector<std::shared_ptr<Element>>>& rows) const
{
    std::vector<std::shared_ptr<Element>> result;
    for (const std::vector<std::shared_ptr<Element>>& row : rows) {
        std::vector<std::pair<float, std::shared_ptr<Element>>> keyed;
        keyed.reserve(row.size());
        for (const std::shared_ptr<Element>& element : row)
            keyed.emplace_back(visibleOrigin(*element).x, element);
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        // Moving is fine here because keyed holds its own copies of the pointers; the caller's
        // rows stay intact.
        for (auto& [x, element] : keyed)
            result.push_back(std::move(element));
    }
    return result;
}
