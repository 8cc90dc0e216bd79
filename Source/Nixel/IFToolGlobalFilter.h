// A tool of a filter that acts on the whole picture: its element has no region and no canvas
// handles, so the canvas shows a cursor that says a press does nothing.
#pragma once

#include "Nixel/IFToolFilter.h"

class IFToolGlobalFilter : public IFToolFilter
{
    Q_OBJECT

public:
    static const QString kNoEffectCursorImage;  // "Nixel_No_tool_effect"

    IFToolGlobalFilter(const QString& name, const QString& filterName, IFLayer* layer);
    ~IFToolGlobalFilter() override;

    // The picture "Nixel_No_tool_effect", its hot spot at its centre.
    QCursor cursor() const override;

protected:
    std::shared_ptr<IFElementFilter> _makeElement() override;
};
