// The canvas editor of a filter element. A filter with a centre and a radius is a circle: it is
// hit inside the circle, resized by its two side handles about its centre (Alt held keeps the
// opposite side in place instead), and has no corner or top and bottom handles. A filter with
// an angle has a grip that turns the filter's angle: the grip sits on the circle's top turned by
// the angle, and follows the pointer by the shortest turn without ever wrapping, so the angle
// keeps growing over several turns. Other filters (a crop rectangle, a point) keep the element
// editor's handles.
#pragma once

#include "Nixel/IFEditor.h"

class IFElementFilter;

class IFElementFilterEditor : public IFEditor
{
    Q_OBJECT

public:
    explicit IFElementFilterEditor(IFElementFilter* element);
    ~IFElementFilterEditor() override;

    // The element's tool has both "inputRadius" and "inputCenter" among its settings.
    bool _elementCanResizeByRadius() const;
    // The element's tool has "inputAngle".
    bool _elementHasAngle() const;

    bool _hasHandle(int handle) const override;
    Rect _rectForHandle(int handle, const Rect& frame) const override;
    using IFEditor::_rectForHandle;
    bool _useStdRotateHandle() const override;
    float _angleForRotationHandle() const override;
    bool _shouldResizeFromCenterForEvent(const CanvasEvent& event, int handle) const override;
    bool _isInsideElement(Point point) const override;
    QPainterPath _shapeForRect(const Rect& rect) const override;
    // Sets the filter's angle (radians) by the shortest turn towards the pointer.
    void _handleRotate(const CanvasEvent& event, Point location, int handle) override;
    // The angle that turn gives from angle a (radians) for the pointer's direction t (radians).
    static double turnedAngle(double a, double t);

    // The grip of an angle is a line towards the centre with a grip at the angle.
    void draw(QPainter& painter) override;

    void observeValueForKeyPath(const QString& keyPath, Object* object, const ChangeRecord& change,
                                void* context) override;
    void clean() override;

private:
    double _filterAngle() const;
    void _drawAngleHandle(QPainter& painter);

    bool _observingFilterKeys = false;
};
