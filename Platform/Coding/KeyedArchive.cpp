#include "Platform/Coding/KeyedArchive.h"

int KeyedArchive::objectCount() const
{
    return _data ? int(_data->nodes.size()) : 0;
}
