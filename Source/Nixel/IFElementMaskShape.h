// A shape resource placed in the cut-out layer: its mask is the shape filled white (the photo
// kept inside it), transparent outside, which the layer's union over black turns into
// removal. It moves, resizes and turns with the element handles. The shape is drawn once at
// the element's size in whole pixels and kept until the size, the shape or the picture
// changes; moving and turning only move the kept drawing. Disabled, it is white everywhere
// and removes nothing.
//
// Main thread only.
#pragma once

#include "Nixel/IFElement.h"
#include "Platform/Geometry/BezierPath.h"

class IFElementMaskShape : public IFElement
{
    Q_OBJECT
    Q_PROPERTY(QString shapeID READ shapeID WRITE setShapeID)
    // What the smart shapes read when they build their outline for the element.
    Q_PROPERTY(float shape_insetX READ shape_insetX)
    Q_PROPERTY(float shape_insetY READ shape_insetY)
    Q_PROPERTY(float shape_handleX READ shape_handleX)
    Q_PROPERTY(float shape_handleY READ shape_handleY)
    Q_PROPERTY(int shape_pointCount READ shape_pointCount)
    Q_PROPERTY(float shape_pointOffset READ shape_pointOffset)

public:
    static const QString kShapeIDKey;   // "shapeID"

    explicit IFElementMaskShape(IFTool* tool = nullptr);
    explicit IFElementMaskShape(Coder& coder);
    ~IFElementMaskShape() override;

    QString shapeID() const { return _shapeID; }
    void setShapeID(const QString& shapeID);
    void setInputImage(const FilterImage& image) override;
    void setBounds(const Rect& bounds) override;

    // The shape resource's outline for the element in (0, 0, width, height) of its bounds.
    BezierPath shape() const;
    // "shape" for every key.
    QString resourceTypeForKey(const QString& key) const;

    float shape_insetX() const { return 10; }
    float shape_insetY() const { return 10; }
    float shape_handleX() const { return bounds().size.width * 10 / 120; }
    float shape_handleY() const { return bounds().size.height * 10 / 120; }
    int shape_pointCount() const { return 5; }
    float shape_pointOffset() const { return 40; }

    FilterImage outputImage() const override;
    // The kept drawing of the shape (none before it is asked for or after a change).
    FilterImage cachedRendering() const { return _image; }
    // How many drawings of the shape were made so far.
    int renderCount() const { return _renderCount; }

    bool canMove() const override { return true; }
    bool canRotate() const override { return true; }
    bool canResize() const override { return true; }

    void encodeWithCoder(Coder& coder) const override;
    QStringList keyPathsForValuesAffectingValueForKey(const QString& key) const override;

private:
    QString _shapeID;
    mutable FilterImage _image;
    mutable int _renderCount = 0;
};
