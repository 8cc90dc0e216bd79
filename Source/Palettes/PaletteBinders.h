// What wires the special controls of the fill, stroke, shape, balloon and image palettes (the
// pages that follow a type, the gradient well, the picture of the fill, the icon pop-ups, the
// resource wells) to the palette's selection, for as long as the palette lives. Each binder is an
// object of its palette's form; the palette keeps it and calls its clean() when torn down.
//
// Main thread only.
#pragma once

#include "Kit/DWGradientPopUpButton.h"
#include "Kit/DWDroppableViews.h"
#include "Kit/DWImageCell.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class DWGradientWell;
class DWResourceWell;
class PaletteController;
class QDropEvent;
class QMimeData;
class QStackedWidget;
class ResourcesManager;

// The picture of a fill: shows the picture of the resource id it is bound to ("value", the user
// property "imageID"), from its icon provider, and hands drops to its delegate.
class FillImageView : public DWDroppableImageView
{
    Q_OBJECT
    Q_PROPERTY(QVariant imageID READ imageID WRITE setImageID NOTIFY imageIDChanged USER true)

public:
    explicit FillImageView(QWidget* parent = nullptr);

    QVariant imageID() const { return _imageID; }
    // Shows the id's picture; no edit is reported (the view never changes the id itself).
    void setImageID(const QVariant& imageID);
    // Not owned.
    void setIconProvider(ImageCellIconProvider* provider) { _iconProvider = provider; }

signals:
    void imageIDChanged();

private:
    QVariant _imageID;
    ImageCellIconProvider* _iconProvider = nullptr;
};

// The fill palette: the pages of the fill types (colour, gradient, picture, colourised picture,
// tinted picture, in the order of "fill_type"), the gradient well, and choosing or dropping a
// picture for the fill.
class FillPaletteBinder : public QObject, public ImageCellIconProvider, public DroppableImageViewDelegate
{
    Q_OBJECT

public:
    struct Outlets
    {
        QStackedWidget* fillTypeTab = nullptr;
        QWidget* colorView = nullptr;
        QWidget* gradientView = nullptr;
        QWidget* imageView = nullptr;
        QWidget* colorizedImageView = nullptr;
        QWidget* tintedImageView = nullptr;
        DWGradientWell* gradientWell = nullptr;
        // The pictures of the three picture pages.
        std::vector<FillImageView*> imageViews;
    };
    FillPaletteBinder(PaletteController* controller, const Outlets& outlets);
    ~FillPaletteBinder() override;

    static ResourcesManager& resourcesManager();
    QImage iconForImageCellWithID(const QString& identifier) override;

    // Opens a file chooser for a picture, starting in the user's Pictures folder.
    void chooseImage(QWidget* sender);
    // The chooser's end: with 1 and at least one file, the first file becomes a picture of the
    // document and the fill picture of every selected object; anything else changes nothing.
    void imageChooserDidEnd(int returnCode, const QStringList& files);
    // A drop on a picture: copied when it carries files and the first is a picture; taking it
    // makes that file a picture of the document and the fill picture of every selected object.
    Qt::DropAction imageViewValidateDrop(DWDroppableImageView* view, QDropEvent* event) override;
    bool imageViewAcceptDrop(DWDroppableImageView* view, QDropEvent* event) override;

    Q_INVOKABLE void clean();

private:
    static bool _isPictureDrop(const QMimeData* data);
    bool _useImageFile(const QString& path);

    QPointer<PaletteController> _controller;
    QPointer<DWGradientWell> _gradientWell;
};

// The stroke palette: the pages of the stroke types (line, brush) and the icons of the brush and
// dash pop-ups.
class StrokePaletteBinder : public QObject, public PopUpIconProvider
{
    Q_OBJECT

public:
    struct Outlets
    {
        QStackedWidget* strokeTypeTab = nullptr;
        QWidget* strokeView = nullptr;
        QWidget* brushView = nullptr;
        DWGradientPopUpButton* brushPopUp = nullptr;
        DWGradientPopUpButton* dashPopUp = nullptr;
    };
    explicit StrokePaletteBinder(const Outlets& outlets);
    ~StrokePaletteBinder() override;

    static ResourcesManager& resourcesManager();
    // The brush resource's icon on the brush pop-up, the dash resource's on any other.
    QIcon iconForControl(QWidget* control, int item) override;

private:
    QPointer<DWGradientPopUpButton> _brushPopUp;
    QPointer<DWGradientPopUpButton> _dashPopUp;
};

// The shape palette: the outline well and the second outline's well (a balloon's tail).
class ShapePaletteBinder : public QObject
{
    Q_OBJECT

public:
    ShapePaletteBinder(PaletteController* controller, DWResourceWell* well, DWResourceWell* secondaryShapeWell);
    ~ShapePaletteBinder() override;

    Q_INVOKABLE void clean();

private:
    // A selection whose outlines are of different types has no one type to look in: the well
    // shows nothing and takes no click.
    void _disableWellsOfMixedTypes();

    QPointer<PaletteController> _controller;
    QPointer<DWResourceWell> _well;
    QPointer<DWResourceWell> _secondaryShapeWell;
};

// The balloon palette: the tail well.
class BalloonPaletteBinder : public QObject
{
    Q_OBJECT

public:
    BalloonPaletteBinder(PaletteController* controller, DWResourceWell* well);
    ~BalloonPaletteBinder() override;

    static ResourcesManager& resourcesManager();

private:
    QPointer<DWResourceWell> _well;
};

// The image palette: the filter well and the reset of the adjustments.
class ImagePaletteBinder : public QObject
{
    Q_OBJECT

public:
    ImagePaletteBinder(PaletteController* controller, DWResourceWell* well);
    ~ImagePaletteBinder() override;

    // Brightness 0, saturation 1, contrast 1, exposure 0.5, sharpness 0 for every selected
    // object (the built-in values, so overrides of a style that keeps them go).
    void reset();

private:
    QPointer<PaletteController> _controller;
    QPointer<DWResourceWell> _well;
};
