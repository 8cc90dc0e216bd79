/*
 * Connects the controls of the fill, stroke, shape, balloon and image palettes to keys of the
 * controller's selection source. Where a binder uses Binding, its constructor binds the wells and
 * its destructor, in some cases through clean(), unbinds them. The fill and stroke binders also
 * supply icons, looked up by resource id in the shared resources manager. A picture for the fill
 * comes from the file dialog or from a drop, and both ways end in _useImageFile, which adds it to
 * the document and writes its id to the selection.
 */
#include "Palettes/PaletteBinders.h"

#include "Palettes/Binding.h"
#include "Palettes/DWGradientWell.h"
#include "Palettes/PaletteController.h"
#include "Palettes/PaletteManager.h"
#include "Palettes/SelectionSource.h"
#include "Documents/ComicDocument.h"
#include "Foundation/DWImage.h"
#include "Kit/DWResourceWell.h"
#include "Platform/Core/Bundle.h"
#include "Styles/ResourcesManager.h"
#include "Styles/StyleDef.h"

#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QImageReader>
#include <QMimeData>
#include <QPixmap>
#include <QStackedWidget>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// Names of bound properties, shared so that binding and unbinding address the same ones.
const QString kIsEnabled = u"isEnabled"_s;
const QString kResourceID = u"resourceID"_s;
const QString kResourcesType = u"resourcesType"_s;

// A validity binding: off while there is nothing to show.
BindingOptions offWithoutValue()
{
    // No selection, differing values and a key that does not apply each yield false, so the bound
    // control has a definite state in these cases too.
    BindingOptions options;
    options.noSelectionPlaceholder = false;
    options.multipleValuesPlaceholder = false;
    options.notApplicablePlaceholder = false;
    return options;
}

SelectionSource* sourceOf(PaletteController* controller)
{
    return controller ? controller->arrayController() : nullptr;
}

void addPage(QStackedWidget* tab, QWidget* page)
{
    // A missing page is skipped, which moves the pages added after it one index down.
    if (tab && page)
        tab->addWidget(page);
}

}

// ============================================================================================
// FillImageView
// ============================================================================================

FillImageView::FillImageView(QWidget* parent) : DWDroppableImageView(parent)
{
}

void FillImageView::setImageID(const QVariant& imageID)
{
    _imageID = imageID;
    // The bound value can be something other than a string, such as a placeholder; then, or
    // without a provider, the view is cleared. The provider has to be set before the id for a
    // picture to appear.
    const bool id = imageID.typeId() == QMetaType::QString && _iconProvider;
    setImage(id ? _iconProvider->iconForImageCellWithID(imageID.toString()) : QImage());
}

// ============================================================================================
// FillPaletteBinder
// ============================================================================================

FillPaletteBinder::FillPaletteBinder(PaletteController* controller, const Outlets& outlets)
    : _controller(controller), _gradientWell(outlets.gradientWell)
{
    // The pages in the order of the fill types.
    addPage(outlets.fillTypeTab, outlets.colorView);
    addPage(outlets.fillTypeTab, outlets.gradientView);
    addPage(outlets.fillTypeTab, outlets.imageView);
    addPage(outlets.fillTypeTab, outlets.colorizedImageView);
    addPage(outlets.fillTypeTab, outlets.tintedImageView);
    if (SelectionSource* source = sourceOf(controller); source && _gradientWell) {
        Binding::bind(_gradientWell, u"value"_s, source, StyleFillGradient);
        Binding::bind(_gradientWell, u"enabled"_s, source, u"fill_valid"_s, offWithoutValue());
    }
    for (FillImageView* view : outlets.imageViews) {
        if (!view)
            continue;
        // The binder plays two parts for these views: it turns their ids into icons and it judges
        // and takes their drops.
        view->setIconProvider(this);
        view->setDelegate(this);
    }
}

FillPaletteBinder::~FillPaletteBinder()
{
    clean();
}

ResourcesManager& FillPaletteBinder::resourcesManager()
{
    return ResourcesManager::sharedResourcesManager();
}

void FillPaletteBinder::clean()
{
    // May be called ahead of the destructor, which calls it again: the well is forgotten at the
    // end, so a second call returns here.
    if (!_gradientWell)
        return;
    Binding::unbind(_gradientWell, u"value"_s);
    Binding::unbind(_gradientWell, u"enabled"_s);
    // The gradient panel lets go of the well.
    _gradientWell->deactivate();
    _gradientWell = nullptr;
}

QImage FillPaletteBinder::iconForImageCellWithID(const QString& identifier)
{
    return resourcesManager().iconForResourceUUID(identifier, kResourceTypeImage);
}

void FillPaletteBinder::chooseImage(QWidget* sender)
{
    // The dialog belongs to the window of the control that asked, or to the palette's window when
    // no sender is given.
    QWidget* window = sender ? sender->window() : (_controller ? _controller->window() : nullptr);
    auto* dialog = new QFileDialog(window, QString(), QDir::homePath() + u"/Pictures"_s);
    // The dialog is opened without blocking and outlives this method, so it deletes itself once
    // closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    QStringList patterns;
    // The patterns follow the image formats Qt can read at run time. With png and jpg the filter
    // reads "Pictures (*.png *.jpg)", the word being localized.
    for (const QByteArray& suffix : QImageReader::supportedImageFormats())
        patterns << u"*."_s + QString::fromLatin1(suffix);
    dialog->setNameFilter(u"%1 (%2)"_s.arg(LocalizedString(u"Pictures"_s), patterns.join(u' ')));
    QPointer<FillPaletteBinder> self(this);
    // The answer arrives here after chooseImage has returned. The dialog still exists while it
    // emits finished, so its files can be read.
    connect(dialog, &QFileDialog::finished, this, [self, dialog](int result) {
        if (self)
            self->imageChooserDidEnd(result == QDialog::Accepted ? 1 : 0, dialog->selectedFiles());
    });
    dialog->open();
}

void FillPaletteBinder::imageChooserDidEnd(int returnCode, const QStringList& files)
{
    // 1 stands for an accepted dialog, as passed by chooseImage; any other code leaves the fill as
    // it is.
    if (returnCode != 1 || files.isEmpty())
        return;
    _useImageFile(files.front());
}

bool FillPaletteBinder::_useImageFile(const QString& path)
{
    SelectionSource* source = sourceOf(_controller);
    // The selection and the document are checked before the file is added, so a call that cannot
    // set a fill leaves no unused resource behind.
    if (!source || source->isEmpty())
        return false;
    PaletteManager* manager = _controller->paletteManager();
    ComicDocument* document = manager ? manager->comicDoc() : nullptr;
    // The manager's document comes first; the one found through the palette's view is the
    // fallback.
    if (!document)
        document = ComicDocument::documentForView(_controller->view());
    if (!document)
        return false;
    const QString uuid = document->addImageResource(QUrl::fromLocalFile(path));
    // An empty id means the file was not added; the selection then keeps its present image.
    if (uuid.isEmpty())
        return false;
    source->setValueForKey(uuid, StyleFillImageID);
    return true;
}

bool FillPaletteBinder::_isPictureDrop(const QMimeData* data)
{
    if (!data || !data->hasUrls() || data->urls().isEmpty())
        return false;
    // Only the first URL decides, and it is the one imageViewAcceptDrop uses. It must be a local
    // file because the path is taken from it with toLocalFile.
    const QUrl first = data->urls().front();
    return first.isLocalFile() && DWImage::isImageURL(first);
}

Qt::DropAction FillPaletteBinder::imageViewValidateDrop(DWDroppableImageView*, QDropEvent* event)
{
    // The same test as in imageViewAcceptDrop, so the pointer does not offer a copy for data that
    // would be turned down as no picture.
    return event && _isPictureDrop(event->mimeData()) ? Qt::CopyAction : Qt::IgnoreAction;
}

bool FillPaletteBinder::imageViewAcceptDrop(DWDroppableImageView*, QDropEvent* event)
{
    // A true answer needs more than a picture: _useImageFile also refuses when nothing is selected
    // or no document is found.
    if (!event || !_isPictureDrop(event->mimeData()))
        return false;
    return _useImageFile(event->mimeData()->urls().front().toLocalFile());
}

// ============================================================================================
// StrokePaletteBinder
// ============================================================================================

StrokePaletteBinder::StrokePaletteBinder(const Outlets& outlets)
    : _brushPopUp(outlets.brushPopUp), _dashPopUp(outlets.dashPopUp)
{
    addPage(outlets.strokeTypeTab, outlets.strokeView);
    addPage(outlets.strokeTypeTab, outlets.brushView);
    ResourcesManager& registry = resourcesManager();
    const auto fill = [this](DWGradientPopUpButton* popUp, const ResourceRecordList& records) {
        if (!popUp)
            return;
        // The name is what the user reads; the uuid goes in as the item's data, where
        // iconForControl finds it again.
        for (const std::shared_ptr<ResourceRecord>& record : records)
            if (record)
                popUp->addItem(LocalizedString(record->name()), record->uuid());
        popUp->setIconProvider(this);
    };
    fill(_brushPopUp, registry.brushes());
    fill(_dashPopUp, registry.dashes());
}

StrokePaletteBinder::~StrokePaletteBinder()
{
    // The pop-ups may outlive this binder and must not keep a pointer to it. A provider set by
    // someone else in the meantime is left alone.
    for (DWGradientPopUpButton* popUp : {_brushPopUp.data(), _dashPopUp.data()})
        if (popUp && popUp->iconProvider() == this)
            popUp->setIconProvider(nullptr);
}

ResourcesManager& StrokePaletteBinder::resourcesManager()
{
    return ResourcesManager::sharedResourcesManager();
}

QIcon StrokePaletteBinder::iconForControl(QWidget* control, int item)
{
    auto* popUp = qobject_cast<QComboBox*>(control);
    if (!popUp || item < 0 || item >= popUp->count())
        return QIcon();
    const QString uuid = popUp->itemData(item).toString();
    // The brush pop-up is recognized by identity; another combo box is looked up among the dashes.
    const QString& type = control == _brushPopUp ? kResourceTypeBrush : kResourceTypeDash;
    const QImage icon = resourcesManager().iconForResourceUUID(uuid, type);
    return icon.isNull() ? QIcon() : QIcon(QPixmap::fromImage(icon));
}

// ============================================================================================
// ShapePaletteBinder
// ============================================================================================

ShapePaletteBinder::ShapePaletteBinder(PaletteController* controller, DWResourceWell* well,
                                       DWResourceWell* secondaryShapeWell)
    : _controller(controller), _well(well), _secondaryShapeWell(secondaryShapeWell)
{
    SelectionSource* source = sourceOf(controller);
    // Without a selection source nothing is bound and the wells stay as they were.
    if (!source)
        return;
    // Outlines of several types show no type at all (and so nothing).
    BindingOptions noType;
    // The three placeholders share one value, so a well does not tell apart why it has no type.
    noType.multipleValuesPlaceholder = QVariant(QString(u""_s));
    noType.noSelectionPlaceholder = noType.multipleValuesPlaceholder;
    noType.notApplicablePlaceholder = noType.multipleValuesPlaceholder;
    if (_well) {
        Binding::bind(_well, kResourcesType, source, u"shapeType"_s, noType);
        Binding::bind(_well, kResourceID, source, StyleShapeID);
        Binding::bind(_well, kIsEnabled, source, u"shape_valid"_s, offWithoutValue());
    }
    if (_secondaryShapeWell) {
        Binding::bind(_secondaryShapeWell, kResourcesType, source, u"secondaryShapeType"_s, noType);
        Binding::bind(_secondaryShapeWell, kResourceID, source, u"secondaryShapeID"_s);
        Binding::bind(_secondaryShapeWell, kIsEnabled, source, u"hasSecondaryShape"_s, offWithoutValue());
    }
    // After the bindings have shown their values (they were connected first).
    connect(source, &SelectionSource::keysChanged, this, &ShapePaletteBinder::_disableWellsOfMixedTypes);
    // The constructor's bindings have set the wells already, so the check has to run once without
    // waiting for a change of keys.
    _disableWellsOfMixedTypes();
}

ShapePaletteBinder::~ShapePaletteBinder()
{
    clean();
}

void ShapePaletteBinder::_disableWellsOfMixedTypes()
{
    for (DWResourceWell* well : {_well.data(), _secondaryShapeWell.data()})
        if (well && well->resourcesType().isEmpty() && well->isEnabled())
            well->setIsEnabled(false);
}

void ShapePaletteBinder::clean()
{
    for (DWResourceWell* well : {_well.data(), _secondaryShapeWell.data()}) {
        if (!well)
            continue;
        Binding::unbind(well, kResourcesType);
        Binding::unbind(well, kResourceID);
        Binding::unbind(well, kIsEnabled);
    }
    // Ends the keysChanged connection, so later changes of the selection no longer reach the wells
    // through this binder.
    if (SelectionSource* source = sourceOf(_controller))
        disconnect(source, nullptr, this, nullptr);
    // Forgetting the wells lets the destructor call clean() again without unbinding twice.
    _well = nullptr;
    _secondaryShapeWell = nullptr;
}

// ============================================================================================
// BalloonPaletteBinder
// ============================================================================================

BalloonPaletteBinder::BalloonPaletteBinder(PaletteController* controller, DWResourceWell* well) : _well(well)
{
    if (!_well)
        return;
    // The type is fixed for this well and is set even without a selection source; only the chosen
    // id and the enabled state follow the selection.
    _well->setResourcesType(kResourceTypeTail);
    if (SelectionSource* source = sourceOf(controller)) {
        Binding::bind(_well, kResourceID, source, StyleBalloonTailID);
        Binding::bind(_well, kIsEnabled, source, u"balloon_valid"_s, offWithoutValue());
    }
}

BalloonPaletteBinder::~BalloonPaletteBinder()
{
    if (_well) {
        Binding::unbind(_well, kResourceID);
        Binding::unbind(_well, kIsEnabled);
    }
}

ResourcesManager& BalloonPaletteBinder::resourcesManager()
{
    return ResourcesManager::sharedResourcesManager();
}

// ============================================================================================
// ImagePaletteBinder
// ============================================================================================

ImagePaletteBinder::ImagePaletteBinder(PaletteController* controller, DWResourceWell* well)
    : _controller(controller), _well(well)
{
    if (!_well)
        return;
    // Set directly and not bound, since this well offers filters whatever is selected.
    _well->setResourcesType(kResourceTypeFilter);
    if (SelectionSource* source = sourceOf(controller)) {
        Binding::bind(_well, kResourceID, source, StyleImageFilterID);
        Binding::bind(_well, kIsEnabled, source, u"image_valid"_s, offWithoutValue());
    }
}

ImagePaletteBinder::~ImagePaletteBinder()
{
    if (_well) {
        Binding::unbind(_well, kResourceID);
        Binding::unbind(_well, kIsEnabled);
    }
}

void ImagePaletteBinder::reset()
{
    SelectionSource* source = sourceOf(_controller);
    // With nothing selected there is nothing to write to, and no edit is begun.
    if (!source || source->isEmpty())
        return;
    // Each entry points to its style key and holds the value written to it. The chosen filter is
    // not among them, so a reset keeps it.
    const std::pair<const QString*, float> defaults[] = {
        {&StyleImageBrightness, 0.0f}, {&StyleImageSaturation, 1.0f}, {&StyleImageContrast, 1.0f},
        {&StyleImageExposure, 0.5f},   {&StyleImageSharpness, 0.0f},
    };
    // One step for the whole reset.
    source->beginContinuousEdit();
    for (const auto& [key, value] : defaults)
        source->setValueForKey(value, *key);
    // Must follow every beginContinuousEdit, so no early return belongs between the two.
    source->endContinuousEdit();
}
