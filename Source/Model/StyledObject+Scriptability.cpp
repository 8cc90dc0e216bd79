// The read-only numbers scripts read from every styled object.
#include "Model/StyledObject.h"

// Each accessor copies the whole rectangle through frame() or redrawRect(), which lock for that
// one read. A script reading x and then width makes two reads, and can get parts of different
// frames if the object changes in between.
float StyledObject::frameOriginX() const
{
    return frame().origin.x;
}

float StyledObject::frameOriginY() const
{
    return frame().origin.y;
}

float StyledObject::frameSizeWidth() const
{
    return frame().size.width;
}

float StyledObject::frameSizeHeight() const
{
    return frame().size.height;
}

float StyledObject::redrawRectOriginX() const
{
    return redrawRect().origin.x;
}

float StyledObject::redrawRectOriginY() const
{
    return redrawRect().origin.y;
}

float StyledObject::redrawRectSizeWidth() const
{
    return redrawRect().size.width;
}

float StyledObject::redrawRectSizeHeight() const
{
    return redrawRect().size.height;
}
