// A comic with a recording document and a sheet, for the element and container tests.
#pragma once

#include "Model/Comic.h"
#include "Model/DocumentServices.h"
#include "Model/Element.h"
#include "Model/ElementContext.h"
#include "Model/Sheet.h"
#include "ModelTestSupport.h"
#include "Platform/Drawing/Color.h"
#include "Platform/Runtime/UndoManager.h"
#include "Styles/StyleDef.h"

#include <QSet>

#include <memory>
#include <utility>
#include <vector>

// Records the document callbacks and answers selection from a set; owns the undo manager.
class RecordingDocument : public DocumentServices
{
public:
    UndoManager* undoManager() override { return &undo; }
    void contextDidReorderElement(ElementContext* context, Element* element) override
    {
        reorders.emplace_back(context, element);
    }
    bool elementIsSelected(Element* element) override { return selected.contains(element); }

    UndoManager undo;
    std::vector<std::pair<ElementContext*, Element*>> reorders;
    QSet<Element*> selected;
};

// Every fragment present and off, so tests switch on what they measure.
inline std::shared_ptr<StyleDef> makeElementStyle()
{
    auto style = std::make_shared<StyleDef>();
    style->setBoolValue(true, StyleFillEnabled);
    style->setValueForKey(QVariant::fromValue(Color::whiteColor()), StyleFillColor);
    style->setBoolValue(false, StyleShadowEnabled);
    style->setFloatValue(4, StyleShadowBlurRadius);
    style->setFloatValue(6, StyleShadowXOffset);
    style->setFloatValue(8, StyleShadowYOffset);
    style->setBoolValue(false, StyleStrokeEnabled);
    style->setFloatValue(4, StyleStrokeWidth);
    style->setIntValue(0, StyleStrokeJoinStyle);
    style->setIntValue(0, StyleStrokeCapStyle);
    style->setBoolValue(false, StyleReflectionEnabled);
    style->setFloatValue(0.5f, StyleReflectionLength);
    style->setIntValue(3, StyleReflectionOffset);
    style->setBoolValue(false, StyleThreeDEnabled);
    return style;
}

struct SheetFixture
{
    explicit SheetFixture(bool withDocument = true) : style(makeElementStyle())
    {
        if (withDocument)
            comic.setDocument(&document);
        sheet = makeModelObject<Sheet>(&comic, Rect(0, 0, 612, 792), style);
        sheet->setInitialized(true);
    }
    ~SheetFixture()
    {
        sheet->clean();
        comic.setDocument(nullptr);
        runOnePass();
    }

    // A new initialised element on the sheet (not yet in its list unless added).
    std::shared_ptr<Element> makeElement(const Rect& frame, bool add = true)
    {
        auto element = makeModelObject<Element>(frame, sheet.get(), style);
        element->setInitialized(true);
        if (add)
            sheet->addElement(element);
        return element;
    }

    RecordingDocument document;
    Comic comic;
    std::shared_ptr<StyleDef> style;
    std::shared_ptr<Sheet> sheet;
};
