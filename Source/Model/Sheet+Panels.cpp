// The sheet's panels: listing, reading order and page layouts.
#include "Model/Comic.h"
#include "Model/Panel.h"
#include "Model/PanelSorter.h"
#include "Model/Sheet.h"
#include "Platform/Core/Log.h"
#include "Platform/Geometry/AffineTransform.h"
#include "Styles/StyleDef.h"
#include "Styles/Stylesheet.h"

using namespace Qt::StringLiterals;

// Filters the sheet's elements down to its panels in stored order, hands reading order to
// PanelSorter, and builds new panels from a layout map, scaled into the usable frame.
std::vector<std::shared_ptr<Panel>> Sheet::panels() const
{
    std::vector<std::shared_ptr<Panel>> result;
    // The static cast relies on isPanel() being true for Panel objects alone.
    for (const std::shared_ptr<Element>& element : elements())
        if (element->isPanel())
            result.push_back(std::static_pointer_cast<Panel>(element));
    return result;
}

std::vector<std::shared_ptr<Panel>> Sheet::panelsInReadOrder() const
{
    return PanelSorter(const_cast<Sheet*>(this)).panelsInReadOrder();
}

void Sheet::importPanelsFromPlist(const QVariantMap& layout)
{
    const Rect usable = usableFrame();
    // Layout coordinates run from 0 to 1000 on both axes. Scaling must precede the shift: with a
    // usable frame 600 wide starting at -580, x = 500 becomes 300, then -280.
    AffineTransform toUsable = AffineTransform::scaling(usable.size.width / 1000.0f, usable.size.height / 1000.0f);
    toUsable.appendTransform(AffineTransform::translation(usable.origin.x, usable.origin.y));
    Comic* owner = comic();
    const std::shared_ptr<Stylesheet> stylesheet = owner ? owner->stylesheet() : nullptr;
    const std::shared_ptr<StyleDef> style =
        stylesheet ? stylesheet->styleWithName(StyleNameDefault, u"Panel"_s) : nullptr;
    if (!style) {
        logFailure(u"%1: no default panel style to lay panels out with"_s.arg(description()));
        return;
    }
    // A missing or empty list adds nothing, and panels already on the sheet stay.
    for (const QVariant& cell : layout.value(u"Cells"_s).toList()) {
        const std::shared_ptr<Panel> panel = Panel::panelWithDictionary(cell.toMap(), this, style);
        if (!panel)
            continue;
        panel->transformElement(toUsable);
        // The owner is not null here, since without a comic there is no style and the method has
        // returned.
        panel->setComic(owner);
        // Panels of an editable sheet are selected and edited like any other: they get their
        // editor and label as panels made by hand do.
        panel->_awakeAfterConstruction();
        addElement(panel);
    }
}
