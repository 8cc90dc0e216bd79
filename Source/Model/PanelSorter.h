// Puts a sheet's panels into reading order: rows from top to bottom, each row left to right,
// measured on the parts of the panels that lie on the sheet. A panel joins the current row
// when its visible top is within the user default "PanelOrderRowTolerance" of the previous
// panel's, so a row may creep downwards panel by panel. Panels with equal keys keep their
// z-order. Made for one query.
#pragma once

#include <memory>
#include <vector>

class Element;
class Panel;
class Sheet;

class PanelSorter
{
public:
    explicit PanelSorter(Sheet* sheet);

    std::vector<std::shared_ptr<Panel>> panelsInReadOrder() const;
    std::vector<std::shared_ptr<Element>> topLevelElementsInReadOrder() const;

    std::vector<std::shared_ptr<Element>> _sortTopLevelElementsByY() const;
    std::vector<std::vector<std::shared_ptr<Element>>> _sortElementsIntoRows(
        const std::vector<std::shared_ptr<Element>>& elements) const;
    std::vector<std::shared_ptr<Element>> _sortElementsInReadOrder(
        const std::vector<std::vector<std::shared_ptr<Element>>>& rows) const;

private:
    Sheet* _sheet = nullptr;
};
