#include "Nixel/IFElementMaskShape.h"

#include "Nixel/IFEditor.h"
#include "Platform/Coding/ClassRegistry.h"
#include "Platform/Coding/Coder.h"
#include "Platform/Geometry/AffineTransform+DWAdditions.h"
#include "Styles/ResourcesManager.h"
#include "Styles/ShapeResource.h"

#include <QPainter>

#include <cmath>

using namespace Qt::StringLiterals;

REGISTER_CODING_CLASS(IFElementMaskShape);

const QString IFElementMaskShape::kShapeIDKey = u"shapeID"_s;

IFElementMaskShape::IFElementMaskShape(IFTool* tool) : IFElement(tool)
{
    setEditor(std::make_shared<IFEditor>(this));
}

IFElementMaskShape::IFElementMaskShape(Coder& coder) : IFElement(coder)
{
    _shapeID = coder.decodeStringForKey(kShapeIDKey);
    setEditor(std::make_shared<IFEditor>(this));
}

IFElementMaskShape::~IFElementMaskShape() = default;

void IFElementMaskShape::encodeWithCoder(Coder& coder) const
{
    IFElement::encodeWithCoder(coder);
    coder.encodeString(_shapeID, kShapeIDKey);
}

void IFElementMaskShape::setShapeID(const QString& shapeID)
{
    if (shapeID == _shapeID)
        return;
    PropertyChange change(this, kShapeIDKey);
    _image = FilterImage();
    _shapeID = shapeID;
}

void IFElementMaskShape::setInputImage(const FilterImage& image)
{
    if (image != inputImage())
        _image = FilterImage();
    IFElement::setInputImage(image);
}

void IFElementMaskShape::setBounds(const Rect& bounds)
{
    // The smart shapes' handles follow the size: a new size draws anew (the size check of
    // outputImage catches it too, but not a change of the handles at the same whole size).
    if (bounds.size != this->bounds().size)
        _image = FilterImage();
    IFElement::setBounds(bounds);
}

QString IFElementMaskShape::resourceTypeForKey(const QString&) const
{
    return u"shape"_s;
}

BezierPath IFElementMaskShape::shape() const
{
    const std::shared_ptr<ShapeResource> resource =
        ResourcesManager::sharedResourcesManager().shapeForResourceUUID(_shapeID, resourceTypeForKey(kShapeIDKey));
    if (!resource)
        return BezierPath();
    const Rect b = bounds();
    return resource->shapeForObject(this, Rect(0, 0, b.size.width, b.size.height));
}

FilterImage IFElementMaskShape::outputImage() const
{
    if (!inputImage())
        return FilterImage();
    if (isDisabled())
        return FilterImage::imageWithColor(FilterColor(1, 1, 1, 1));
    const Rect b = bounds();
    const float w = std::ceil(b.size.width), h = std::ceil(b.size.height);
    if (!(w >= 1 && h >= 1) || !std::isfinite(w) || !std::isfinite(h) || w * h > 1e9f)
        return FilterImage::emptyImage();
    if (_image && _image.extent().size != Size(w, h))
        _image = FilterImage();
    if (!_image) {
        ++_renderCount;
        // The outline runs y down, as the painter does; the drawing's top row is the top of
        // the picture, so the shape stands upright in the y-up picture.
        const QPainterPath path = shape().toQPainterPath();
        _image = FilterImage::imageWithDrawing(Size(w, h), [path](QPainter& painter) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.fillPath(path, Qt::white);
        });
    }
    // Centred on the origin, turned, then centred on the bounds (on their true centre, where
    // the element's frame is, when the size is not whole).
    AffineTransform place = AffineTransform::translation(-w / 2, -h / 2);
    if (angle() != 0)
        place.appendTransform(AffineTransform::rotationByRadians(angle()));
    place.appendTransform(AffineTransform::translation(b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2));
    return _image.imageByApplyingTransform(place);
}

QStringList IFElementMaskShape::keyPathsForValuesAffectingValueForKey(const QString& key) const
{
    if (key == u"outputImage"_s)
        return IFElement::keyPathsForValuesAffectingValueForKey(key) << kShapeIDKey;
    return IFElement::keyPathsForValuesAffectingValueForKey(key);
}
