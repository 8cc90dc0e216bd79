// A filter element acting on the whole picture: no region, no canvas editor, and never an
// infinite input (the picture reaches it as it is).
#pragma once

#include "Nixel/IFElementFilter.h"

class IFElementGlobalFilter : public IFElementFilter
{
    Q_OBJECT

public:
    IFElementGlobalFilter(const QString& filterName, IFTool* tool);
    explicit IFElementGlobalFilter(Coder& coder);
    ~IFElementGlobalFilter() override;

    bool wantsInfiniteInput() const override { return false; }
};
