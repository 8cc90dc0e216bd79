#include "Foundation/DrawingContext.h"

DrawingContext* DrawingContext::sharedDrawingContext()
{
    // Never freed: background renderers may still read it while the process exits.
    static DrawingContext* const shared = new DrawingContext;
    return shared;
}
