// The offset pad of the shadow and 3-D palettes: an x and a y value, each within its own
// limits, set by dragging a grey cross over the black cross that marks zero. Every drag step
// writes both values along their bindings ("xOffsetValue", "yOffsetValue"); a drag is one edit.
// Main thread only.
#pragma once

#include "Kit/KitColor.h"

#include <QPointF>
#include <QWidget>

class DWXYOffsetView : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(float xOffsetValue READ xOffsetValue WRITE setXOffsetValue NOTIFY xOffsetValueChanged)
    Q_PROPERTY(float yOffsetValue READ yOffsetValue WRITE setYOffsetValue NOTIFY yOffsetValueChanged)
    Q_PROPERTY(float xOffsetMinimumValue READ xOffsetMinimumValue WRITE setXOffsetMinimumValue NOTIFY limitsChanged)
    Q_PROPERTY(float yOffsetMinimumValue READ yOffsetMinimumValue WRITE setYOffsetMinimumValue NOTIFY limitsChanged)
    Q_PROPERTY(float xOffsetMaximumValue READ xOffsetMaximumValue WRITE setXOffsetMaximumValue NOTIFY limitsChanged)
    Q_PROPERTY(float yOffsetMaximumValue READ yOffsetMaximumValue WRITE setYOffsetMaximumValue NOTIFY limitsChanged)
    Q_PROPERTY(bool xOffsetValueMixed READ xOffsetValueMixed WRITE setXOffsetValueMixed)
    Q_PROPERTY(bool yOffsetValueMixed READ yOffsetValueMixed WRITE setYOffsetValueMixed)

public:
    explicit DWXYOffsetView(QWidget* parent = nullptr);

    float xOffsetValue() const { return _xOffsetValue; }
    float yOffsetValue() const { return _yOffsetValue; }
    float xOffsetMinimumValue() const { return _xOffsetMinimumValue; }
    float yOffsetMinimumValue() const { return _yOffsetMinimumValue; }
    float xOffsetMaximumValue() const { return _xOffsetMaximumValue; }
    float yOffsetMaximumValue() const { return _yOffsetMaximumValue; }
    // Stored and redrawn; announced so that a binding hears it.
    void setXOffsetValue(float value);
    void setYOffsetValue(float value);
    void setXOffsetMinimumValue(float value);
    void setYOffsetMinimumValue(float value);
    void setXOffsetMaximumValue(float value);
    void setYOffsetMaximumValue(float value);
    // The selection's values differ on that axis: the value cross is not drawn.
    bool xOffsetValueMixed() const { return _xMixed; }
    bool yOffsetValueMixed() const { return _yMixed; }
    void setXOffsetValueMixed(bool mixed);
    void setYOffsetValueMixed(bool mixed);

    // Where a value pair sits in the pad (y down); an axis whose limits are equal puts every
    // value at the pad's middle.
    QPointF pointForValues(float x, float y) const;
    // The values under a point of the pad, clamped to the limits; an axis whose limits are
    // equal keeps its current value.
    QPointF valuesForPoint(const QPointF& point) const;

    // The ancestor colour (the platform's grey when there is none).
    Color color() const;

signals:
    void xOffsetValueChanged();
    void yOffsetValueChanged();
    void limitsChanged();
    void editingStarted();
    void editingFinished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void _track(const QPointF& point);

    float _xOffsetValue = 0;
    float _yOffsetValue = 0;
    float _xOffsetMinimumValue = -100.0f;
    float _yOffsetMinimumValue = -100.0f;
    float _xOffsetMaximumValue = 100.0f;
    float _yOffsetMaximumValue = 100.0f;
    bool _xMixed = false;
    bool _yMixed = false;
    bool _dragging = false;
};
