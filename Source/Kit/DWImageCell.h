// An image well in the kit's look: a rounded, shaded well in the colour of the view around it
// (pure green when none answers) showing a picture that fills it. Given a resource id instead
// of a picture, it asks its icon provider for the picture (the fill inspector's image well).
// Main thread only.
#pragma once

#include "Kit/View+DWFullscreen.h"
#include "Platform/Drawing/Color.h"

#include <QImage>
#include <QVariant>
#include <QWidget>

class ImageCellIconProvider
{
public:
    virtual ~ImageCellIconProvider() = default;
    // The picture of the resource id; a null image for none.
    virtual QImage iconForImageCellWithID(const QString& identifier) = 0;
};

class DWImageCell : public QWidget, public SubviewBindingsOwner
{
    Q_OBJECT

public:
    explicit DWImageCell(QWidget* parent = nullptr);

    // Not owned; cleared when the view tree's bindings are removed.
    ImageCellIconProvider* iconProvider() const { return _iconProvider; }
    void setIconProvider(ImageCellIconProvider* provider) { _iconProvider = provider; }

    // A string is a resource id: the provider's picture is shown (none without a provider); a
    // QImage is shown as it is; anything else clears the well.
    void setObjectValue(const QVariant& value);
    QImage image() const { return _image; }

    // The colour the well is filled with: the first answering view from the well up.
    Color bgcolorForView(const QWidget* view) const;
    void drawWithFrame(QPainter& painter, const QRectF& frame) const;
    void clearSubviewBindings() override { _iconProvider = nullptr; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ImageCellIconProvider* _iconProvider = nullptr;
    QImage _image;
};
