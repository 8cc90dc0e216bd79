// The rounded box around a style browser item's picture.
#pragma once

#include "Kit/DWRoundedBox.h"

class ImageBox : public DWRoundedBox
{
    Q_OBJECT

public:
    using DWRoundedBox::DWRoundedBox;
};
