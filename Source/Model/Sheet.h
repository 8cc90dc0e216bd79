// One sheet of the comic: a page or a two-page spread with the elements placed on it. A sheet
// is its own container and its own sheet; its coordinates are the sheet's coordinates, so its
// conversions are the identity. It owns the recursive draw lock under which every element on
// it is drawn, on the main thread and on the renderers' workers.
#pragma once

#include "Model/ElementContext.h"

#include <mutex>

class Sheet : public ElementContext
{
    Q_OBJECT

public:
    // A sheet of the comic with the frame and style, without pages or elements.
    Sheet(Comic* comic, const Rect& frame, const std::shared_ptr<StyleDef>& style);
    explicit Sheet(Coder& coder);
    ~Sheet() override;

    // Held while anything on the sheet is drawn; recursive, since elements draw their children.
    std::recursive_mutex& drawLock() const { return _drawLock; }

    bool isSheet() const override { return true; }
    // A sheet keeps its contents image instead of an element's cached rendering.
    bool canCache() const override { return false; }
    Sheet* sheet() const override { return const_cast<Sheet*>(this); }
    QString typeName() const override;

    Point convertPointFromSheetToContext(Point point) const override { return point; }
    Point convertPointFromContextToSheet(Point point) const override { return point; }
    Rect sheetBoundsOfRect(const Rect& rect) const override { return rect; }

private:
    mutable std::recursive_mutex _drawLock;
};
