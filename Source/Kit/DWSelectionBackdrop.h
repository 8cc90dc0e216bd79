// The rounded, darkened backdrop behind a selected item. Main thread only.
#pragma once

#include "Platform/Drawing/Color.h"

#include <QWidget>

class DWSelectionBackdrop : public QWidget
{
    Q_OBJECT

public:
    explicit DWSelectionBackdrop(QWidget* parent = nullptr);

    // The colour of the view around it, grey when none answers.
    Color bgColor() const;
    void drawRect(QPainter& painter, const QRectF& dirty) const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
