// The common part of the program's own distortions (DWBulgeDistortion, DWDentDistortion,
// DWSqueezeDistortion): a strength "inputAmount" from 0 to 1 and a centre, worked by an inner
// distortion of the engine whose radius grows with the picture's diagonal. Each class is
// registered under its class name by the mode's start-up.
//
// "inputCenter" and "inputImage" are the inner filter's. A picture of infinite extent has no
// diagonal: the distortion then answers no output, and the filter element feeds it a cropped
// picture instead.
#pragma once

#include "Platform/Imaging/Filter.h"

#include <memory>

class DWOwnDistortion : public Filter
{
public:
    static const QString kInputAmountKey;  // "inputAmount"

    ~DWOwnDistortion() override;

    void setDefaults() override;
    QVariant valueForKey(const QString& key) const override;
    void setValueForKey(const QVariant& value, const QString& key) override;

    // Nil without an input or for an infinite one.
    FilterImage outputImage() const override;

    // The inner filter's radius for a picture of that size at that amount:
    // 1 + amount x (k x diagonal - 1), the diagonal in single precision.
    static float radiusForAmount(float amount, Size pictureSize, double radiusFactor);
    const Filter& innerFilter() const { return *_filter; }

protected:
    // The class's name, the inner filter's name and the factor of the diagonal its radius
    // reaches at amount 1.
    DWOwnDistortion(const QString& name, const QString& innerFilterName, double radiusFactor);
    static FilterAttributes attributesNamed(const QString& name);
    // The inner "inputScale" for an amount; the bulge keeps the one it was made with.
    virtual void _updateScale(float amount) const;
    // Applies the engine's defaults to the inner filter and the class's own settings.
    virtual void _resetInnerFilter();
    Filter& _inner() const { return *_filter; }

private:
    const double _radiusFactor;
    std::shared_ptr<Filter> _filter;
};
