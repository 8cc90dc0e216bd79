// The container palettes are stacked in, from the top down (Qt's widgets count y downwards
// already, so it only marks what it is: a plain widget without a layout, whose children the
// palette manager places itself).
#pragma once

#include <QWidget>

class PaletteView : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    bool isFlipped() const { return true; }
};
