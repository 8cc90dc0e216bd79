// The rounded box of a style browser item's information area.
#pragma once

#include "Kit/DWRoundedBox.h"

class InfoBox : public DWRoundedBox
{
    Q_OBJECT

public:
    using DWRoundedBox::DWRoundedBox;
};
