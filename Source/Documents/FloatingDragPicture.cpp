/*
 * Keeps one plain pointer, which setShared replaces without deleting the old picture.
 */
#include "Documents/FloatingDragPicture.h"

namespace {
FloatingDragPicture* sharedPicture = nullptr;
}

FloatingDragPicture* FloatingDragPicture::shared()
{
    return sharedPicture;
}

void FloatingDragPicture::setShared(FloatingDragPicture* picture)
{
    sharedPicture = picture;
}
