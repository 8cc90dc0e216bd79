/*
 * Both constructors hand the filter base NoEditor, so new and decoded elements alike have none; a
 * new one also clears its infinite input setting.
 */
#include "Nixel/IFElementGlobalFilter.h"

#include "Platform/Coding/ClassRegistry.h"

REGISTER_CODING_CLASS(IFElementGlobalFilter);

IFElementGlobalFilter::IFElementGlobalFilter(const QString& filterName, IFTool* tool)
    : IFElementFilter(filterName, tool, Editing::NoEditor)
{
    setWantsInfiniteInput(false);
}

IFElementGlobalFilter::IFElementGlobalFilter(Coder& coder) : IFElementFilter(coder, Editing::NoEditor)
{
}

IFElementGlobalFilter::~IFElementGlobalFilter() = default;
