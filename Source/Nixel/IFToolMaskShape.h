// The cut-out layer's shape tool: places a shape resource (oval, star, heart, ...) that keeps
// the photo inside it. The tool remembers the shape new elements take; its panel's resource
// well chooses it, and the selected element follows.
//
// Main thread only.
#pragma once

#include "Nixel/IFTool.h"

class IFToolMaskShape : public IFTool
{
    Q_OBJECT
    Q_PROPERTY(QString shapeID READ shapeID WRITE setShapeID)

public:
    static const QString kShapeIDKey;   // "shapeID"

    // Starts with the registry's default shape.
    IFToolMaskShape(const QString& name, IFLayer* layer);
    ~IFToolMaskShape() override;

    QString shapeID() const { return _shapeID; }
    void setShapeID(const QString& shapeID);

    QStringList parameters() const override;
    // A shape over the whole of the layer's picture, of the tool's shape.
    std::shared_ptr<IFElement> createElement() override;
    void updateParametersWithElement(IFElement* element) override;
    void clean() override;

private:
    QString _shapeID;
};
