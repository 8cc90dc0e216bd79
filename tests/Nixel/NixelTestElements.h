// Small elements and a tool for the editing mode's tests: a tint, one answering an infinite
// picture, one wanting an infinite input, one keeping only its bounds of its input (with an
// editor that fills those bounds), and a tool that makes tints. They declare no properties of
// their own, so they go without a meta-object of their own.
#pragma once

#include "Nixel/IFEditor.h"
#include "Nixel/IFElement.h"
#include "Nixel/IFLayerEditor.h"
#include "Nixel/IFTool.h"
#include "Platform/Imaging/FilterColor.h"

#include <QPainter>
#include <QStringList>

// Lays a half-transparent colour over its input; answers its input while disabled.
class TintElement : public IFElement
{
public:
    explicit TintElement(IFTool* tool = nullptr, FilterColor color = FilterColor(1, 0, 0, 0.5))
        : IFElement(tool), _color(color)
    {
    }
    // The result is made once per input, as real elements keep theirs, so that a layer's
    // output is the same recipe each time it is asked.
    void setInputImage(const FilterImage& image) override
    {
        _tinted = !image || image.isInfinite()
                      ? image
                      : FilterImage::imageWithColor(_color).imageByCroppingToRect(image.extent()).imageByCompositingOverImage(image);
        IFElement::setInputImage(image);
    }
    FilterImage outputImage() const override { return isDisabled() ? inputImage() : _tinted; }
    void didAddElementToLayer() override
    {
        if (log)
            log->append(QStringLiteral("didAdd"));
    }
    void willRemoveElementFromLayer() override
    {
        if (log)
            log->append(QStringLiteral("willRemove"));
    }
    QStringList* log = nullptr;

private:
    FilterColor _color;
    FilterImage _tinted;
};

// Its input's edge pixels repeated without end.
class InfiniteElement : public IFElement
{
public:
    void setInputImage(const FilterImage& image) override
    {
        _clamped = image.imageByClampingToExtent();
        IFElement::setInputImage(image);
    }
    FilterImage outputImage() const override { return _clamped; }

private:
    FilterImage _clamped;
};

// Wants, and passes on, an infinite picture.
class WantsInfiniteElement : public IFElement
{
public:
    WantsInfiniteElement() { setWantsInfiniteInput(true); }
};

// Fills a box (image coordinates) in blue over the picture.
class BoxEditor : public IFEditor
{
public:
    BoxEditor(IFElement* element, const Rect& box) : IFEditor(element), _box(box) { setBounds(box); }
    void draw(QPainter& painter) override
    {
        painter.fillRect(QRectF(_box.origin.x, _box.origin.y, _box.size.width, _box.size.height), Qt::blue);
    }

private:
    Rect _box;
};

// Its input cropped to its bounds; its editor shows a box.
class CropElement : public IFElement
{
public:
    CropElement(const Rect& bounds, const Rect& box)
    {
        setBounds(bounds);
        setEditor(std::make_shared<BoxEditor>(this, box));
    }
    void setInputImage(const FilterImage& image) override
    {
        _cropped = image.imageByCroppingToRect(bounds());
        IFElement::setInputImage(image);
    }
    FilterImage outputImage() const override { return _cropped; }

private:
    FilterImage _cropped;
};

class TintTool : public IFTool
{
public:
    TintTool(const QString& name, IFLayer* layer) : IFTool(name, layer) {}
    std::shared_ptr<IFElement> createElement() override { return std::make_shared<TintElement>(this); }
    // Counts how often the panel would have taken an element's settings.
    void updateParametersWithElement(IFElement*) override { ++updates; }
    int updates = 0;
};

// Counts the document's activations of its layer.
class CountingLayerEditor : public IFLayerEditor
{
public:
    using IFLayerEditor::IFLayerEditor;
    void activate() override
    {
        ++activated;
        IFLayerEditor::activate();
    }
    void desactivate() override
    {
        ++deactivated;
        IFLayerEditor::desactivate();
    }
    int activated = 0;
    int deactivated = 0;
};
