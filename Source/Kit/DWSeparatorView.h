// An etched horizontal line across the view whose ends fade into the colour around it over
// 40 pt. Main thread only.
#pragma once

#include "Platform/Drawing/Color.h"

#include <QWidget>

class DWSeparatorView : public QWidget
{
    Q_OBJECT

public:
    static constexpr qreal kFadeLength = 40.0;

    explicit DWSeparatorView(QWidget* parent = nullptr);

    // The colour of the view around it, grey when none answers.
    Color bgColor() const;
    void drawRect(QPainter& painter) const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
