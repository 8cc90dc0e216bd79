// The cut-out layer of the editing stack: masks (magic mask, chroma key, shapes, painted mask)
// that remove parts of the photo. Choosing one of its tools makes that tool's element at once.
//
// Its elements are not chained: each one receives the layer's input and answers a mask of its
// own (white keeps, black or transparent removes). The layer unites them over black, softens
// the union a little, lays the painted mask over it (or over white when there is no element),
// turns the luminance into alpha and keeps the photo by that alpha.
//
// The painted mask is an accumulator of 8-bit pixels over the input's extent into which the
// paint and eraser tools dab black and white. Each stroke continues on a copy of it (which
// shares its memory until the stroke writes), so that undo gives the stroke's start back.
//
// Main thread only.
#pragma once

#include "Nixel/IFLayer.h"

#include <memory>

class DWImageAccumulator;
class Filter;

class IFMaskLayer : public IFLayer
{
    Q_OBJECT
public:
    static const QString kName;         // "layerMask"
    static const QString kPaintKey;     // "paint": PNG of the painted mask
    static const QString kExtentKey;    // "extent": the painted mask's extent as rectangle text

    IFMaskLayer();
    ~IFMaskLayer() override;
    void clean() override;

    // The painted mask; none while nothing was painted.
    std::shared_ptr<DWImageAccumulator> imageAccumulator() const { return _imageAccumulator; }
    void setImageAccumulator(const std::shared_ptr<DWImageAccumulator>& accumulator);

    // No element and no painted mask.
    bool isEmpty() const override;

    void _updateElementsChainInputImage() override;
    void _updateElementsChainInputImageFromElement(IFElement* element) override;
    FilterImage outputImage() const override;
    // The removed parts stay visible under the veil while the layer is edited.
    bool _shouldDrawMask() const override { return true; }

    // Paints the image over the painted mask inside the rectangle (image coordinates), making
    // the mask on the first dab, and redraws that part of the canvas.
    void updatePaintImage(const FilterImage& image, const Rect& rect) override;
    // Keeps the mask as it is for undo and lets the stroke continue on a copy.
    void preparePaintImageUndo() override;
    // Removes the painted mask, undoably.
    void resetPaintImage() override;
    // Sets the painted mask (none allowed) and registers the current one as its undo.
    void _changeImageAccumulator(const std::shared_ptr<DWImageAccumulator>& accumulator);

    // The base's data, with "paint" and "extent" when there is a painted mask.
    QVariantMap data() const override;
    // An "extent" that does not read as a rectangle of whole pixels, or a "paint" that is not a
    // PNG of that size, is refused with a logged line: the layer opens without a painted mask.
    void setData(const QVariantMap& data) override;

    QStringList keyPathsForValuesAffectingValueForKey(const QString& key) const override;

    // How many times the painted mask changed (its picture, or another accumulator).
    quint64 paintGeneration() const { return _paintGeneration; }

private:
    std::shared_ptr<Filter> _blurFilter;
    std::shared_ptr<Filter> _maskFilter;
    std::shared_ptr<Filter> _composeFilter;
    std::shared_ptr<DWImageAccumulator> _imageAccumulator;
    quint64 _paintGeneration = 0;

    // The output is asked for often; it is one recipe until something it is made of changes.
    struct OutputKey
    {
        FilterImage input;
        std::vector<FilterImage> masks;
        DWImageAccumulator* accumulator = nullptr;
        quint64 paintGeneration = 0;
        bool toDisk = false;
        bool operator==(const OutputKey&) const = default;
    };
    OutputKey _outputKey() const;
    FilterImage _makeOutputImage() const;
    mutable OutputKey _cachedKey;
    mutable FilterImage _cachedOutput;
    mutable bool _hasCachedOutput = false;
};
