#include "Nixel/IFDocument.h"

#include "Canvas/CanvasEvent.h"
#include "Kit/View+DWFullscreen.h"
#include "Nixel/IFElement.h"
#include "Nixel/IFFilterLayer.h"
#include "Nixel/IFImageLayer.h"
#include "Nixel/IFLayer.h"
#include "Nixel/IFLayerEditor.h"
#include "Nixel/IFLayerView.h"
#include "Nixel/IFMaskLayer.h"
#include "Nixel/IFPaintLayer.h"
#include "Nixel/IFSkinLayer.h"
#include "Nixel/IFTool.h"
#include "Nixel/IFWarpLayer.h"
#include "Nixel/Nixel.h"
#include "Platform/Coding/ClassRegistry.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/Log.h"
#include "Platform/Drawing/ImageSource.h"
#include "Platform/Geometry/DWGeometry.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

const QString IFDocument::kNixelSourceFilename = u"source.tiff"_s;
const QString IFDocument::kNixelResultFilename = u"result.tiff"_s;
const QString IFDocument::kNixelFileType = u"nxiel"_s;

REGISTER_OBJECT_TYPE(IFDocument);

namespace {

const QString kSelectedToolKeyPath = u"selectedLayer.editor.selectedTool"_s;
const QString kOutputImageKey = u"outputImage"_s;

}  // namespace

IFDocument::IFDocument()
    : _sourceFilename(kNixelSourceFilename),
      _resultFilename(kNixelResultFilename),
      _undoManager(std::make_unique<DWUndoManager>())
{
    _layers.reserve(kLayerCount);
    _addLayer(std::make_shared<IFImageLayer>());
    _addLayer(std::make_shared<IFMaskLayer>());
    _addLayer(std::make_shared<IFWarpLayer>());
    _addLayer(std::make_shared<IFSkinLayer>());
    _addLayer(std::make_shared<IFFilterLayer>());
    _addLayer(std::make_shared<IFPaintLayer>());
    addObserver(this, kSelectedToolKeyPath, KeyValueObservingOption::New | KeyValueObservingOption::Old);
    _observingSelectedTool = true;
}

IFDocument::IFDocument(const QString& path, const QString& type) : IFDocument()
{
    if (type == kNixelFileType) {
        _inputImageError = tr("The image-editing package “%1” cannot be opened here.").arg(QFileInfo(path).fileName());
        logFailure(u"IFDocument: %1 is a package; packages are read by the image-editing package"_s.arg(path));
        _sourceFilename = QFileInfo(path).fileName();
        return;
    }
    _readPicture(path);
}

IFDocument::~IFDocument()
{
    close();
    clean();
}

void IFDocument::_readPicture(const QString& path)
{
    setInputImageURL(path);
    setSourceFilename(QFileInfo(path).fileName());
    QImage picture;
    if (const std::shared_ptr<ImageSource> source = ImageSource::createWithPath(path)) {
        const std::lock_guard<std::mutex> lock(source->lock());
        picture = source->createImage();
    }
    if (picture.isNull()) {
        _inputImageError = tr("The picture “%1” cannot be read.").arg(QFileInfo(path).fileName());
        logFailure(u"IFDocument: no picture could be read from %1"_s.arg(path));
        return;
    }
    setInputImage(FilterImage::imageWithQImage(picture));
}

DWUndoManager* IFDocument::undoManager() const
{
    return _undoManager.get();
}

// ============================================================================================
// Layers
// ============================================================================================

void IFDocument::_addLayer(const std::shared_ptr<IFLayer>& layer)
{
    const int index = int(_layers.size());
    willChange(KeyValueChange::Insertion, {index}, u"layers"_s);
    _layers.push_back(layer);
    didChange(KeyValueChange::Insertion, {index}, u"layers"_s);
    if (layer->editor())
        layer->editor()->setView(_layerView);
    layer->setDocument(this);
    layer->addObserver(this, kOutputImageKey);
    _updateLayersChainInputImage();
}

std::shared_ptr<IFLayer> IFDocument::objectInLayersAtIndex(qsizetype index) const
{
    return index >= 0 && index < countOfLayers() ? _layers[size_t(index)] : nullptr;
}

qsizetype IFDocument::indexOfLayer(const IFLayer* layer) const
{
    for (std::size_t i = 0; i < _layers.size(); ++i)
        if (_layers[i].get() == layer)
            return qsizetype(i);
    return -1;
}

void IFDocument::_updateLayersChainInputImage()
{
    FilterImage image = _inputImage;
    for (const auto& layer : _layers) {
        layer->setInputImage(image);
        image = layer->outputImage();
    }
}

void IFDocument::_propagateFrom(qsizetype index, qsizetype upTo)
{
    while (index < upTo) {
        ++index;
        _layers[size_t(index)]->setInputImage(_layers[size_t(index - 1)]->outputImage());
    }
}

void IFDocument::_outputChangedForLayer(IFLayer* layer)
{
    if (!_selectedLayer)
        return;
    const qsizetype index = indexOfLayer(layer);
    if (index < 0)
        return;
    _propagateFrom(index, indexOfLayer(_selectedLayer));
}

void IFDocument::setSelectedLayer(IFLayer* layer)
{
    if (layer == _selectedLayer)
        return;
    const qsizetype newIndex = indexOfLayer(layer);
    if (newIndex < 0) {
        logFailure(u"IFDocument: %1 is not one of its layers; the selection stays"_s.arg(layer ? layer->description() : u"nil"_s));
        return;
    }
    IFLayer* previous = _selectedLayer;
    if (previous && previous->editor())
        previous->editor()->desactivate();
    // With nothing selected yet the slide goes the negative way.
    const qsizetype previousIndex = previous ? indexOfLayer(previous) : std::numeric_limits<qsizetype>::max();
    const int direction = newIndex > previousIndex ? 1 : -1;
    {
        PropertyChange change(this, u"selectedLayer"_s);
        _selectedLayer = layer;
    }
    if (_layerView) {
        _layerView->setBounds(Rect(ZeroPoint, documentSize()));
        _layerView->updateTrackingAreas();
        _layerView->startTransition(direction);
    }
    if (layer->editor())
        layer->editor()->activate();
    if (direction > 0 && previous)
        _outputChangedForLayer(previous);
    if (_layerTabs && _layerTabs->currentIndex() != int(newIndex))
        _layerTabs->setCurrentIndex(int(newIndex));
    _showToolButtons();
}

// ============================================================================================
// Images
// ============================================================================================

void IFDocument::setInputImage(const FilterImage& image)
{
    {
        PropertyChange change(this, u"inputImage"_s);
        _inputImage = image;
    }
    _updateLayersChainInputImage();
}

void IFDocument::setInputImageURL(const QString& path)
{
    PropertyChange change(this, u"inputImageURL"_s);
    _inputImageURL = path;
}

void IFDocument::setSourceFilename(const QString& name)
{
    PropertyChange change(this, u"sourceFilename"_s);
    _sourceFilename = name;
}

void IFDocument::setResultFilename(const QString& name)
{
    PropertyChange change(this, u"resultFilename"_s);
    _resultFilename = name;
}

void IFDocument::setRenderToDisk(bool flag)
{
    PropertyChange change(this, u"renderToDisk"_s);
    _renderToDisk = flag;
}

FilterImage IFDocument::outputImage()
{
    if (_layers.empty())
        return _inputImage;
    // The top layer counts as selected meanwhile, so every layer is brought up to date; the
    // real selection comes back unannounced.
    IFLayer* selected = _selectedLayer;
    _selectedLayer = _layers.back().get();
    _outputChangedForLayer(_layers.front().get());
    _selectedLayer = selected;
    return _layers.back()->outputImage();
}

// ============================================================================================
// Zoom
// ============================================================================================

float IFDocument::zoom() const
{
    return _layerView ? _layerView->zoom() : 1.0f;
}

void IFDocument::setZoom(float zoom)
{
    if (_layerView && std::isfinite(zoom) && zoom >= kMinimumZoom && zoom <= kMaximumZoom) {
        PropertyChange change(this, u"zoom"_s);
        _layerView->setZoom(zoom);
    }
    if (_layerView)
        _layerView->updateTrackingAreas();
}

void IFDocument::zoomIn()
{
    const double z = zoom();
    setZoom(float(z >= 1.0 ? z + 0.2 : z + 0.1));
}

void IFDocument::zoomOut()
{
    const double z = zoom();
    setZoom(float(z >= 1.1 ? z - 0.2 : z - 0.1));
}

void IFDocument::zoom1()
{
    zoom1(QGuiApplication::keyboardModifiers());
}

void IFDocument::zoom1(Qt::KeyboardModifiers modifiers)
{
    if (modifiers.testFlag(Qt::ShiftModifier))
        fitToSize();
    else
        setZoom(1.0f);
}

void IFDocument::fitToSize()
{
    if (!_layerView || !_inputImage)
        return;
    const Rect extent = _inputImage.extent();
    if (IsEmptyRect(extent) || IsInfiniteRect(extent))
        return;
    const QRect area = _layerView->contentsRect();
    const Rect fitted = InsetRect(DWFitRectInRect(Rect(ZeroPoint, extent.size), Rect(0, 0, float(area.width()), float(area.height())), false),
                                  kFitInset, kFitInset);
    setZoom(fitted.size.width / extent.size.width);
}

// ============================================================================================
// Reset actions
// ============================================================================================

void IFDocument::resetLayerContent()
{
    if (_selectedLayer && _selectedLayer->editor())
        _selectedLayer->editor()->reset();
}

void IFDocument::resetToolContent()
{
    if (_selectedLayer && _selectedLayer->editor())
        _selectedLayer->editor()->resetSelectedTool();
}

void IFDocument::resetElement()
{
    if (_selectedLayer && _selectedLayer->editor())
        _selectedLayer->editor()->resetSelectedElement();
}

// ============================================================================================
// The canvas's delegate
// ============================================================================================

Size IFDocument::documentSize() const
{
    return _selectedLayer ? _selectedLayer->inputImage().extent().size : ZeroSize;
}

FilterImage IFDocument::composedImage() const
{
    return _selectedLayer ? _selectedLayer->composedImage() : FilterImage();
}

void IFDocument::mouseDown(const CanvasEvent& event, Point location)
{
    if (_selectedLayer && _selectedLayer->editor())
        _selectedLayer->editor()->mouseDown(event, location);
}

void IFDocument::mouseDragged(const CanvasEvent& event, Point location)
{
    if (_selectedLayer && _selectedLayer->editor())
        _selectedLayer->editor()->mouseDragged(event, location);
}

void IFDocument::mouseUp(const CanvasEvent& event, Point location)
{
    if (_selectedLayer && _selectedLayer->editor())
        _selectedLayer->editor()->mouseUp(event, location);
}

bool IFDocument::keyDown(const CanvasEvent& event)
{
    return _selectedLayer && _selectedLayer->editor() && _selectedLayer->editor()->keyDown(event);
}

void IFDocument::resetCursorRects(IFLayerView&)
{
    if (_selectedLayer && _selectedLayer->editor())
        _selectedLayer->editor()->resetCursorRects();
}

void IFDocument::updateTrackingAreas(IFLayerView&)
{
    if (_selectedLayer && _selectedLayer->editor())
        _selectedLayer->editor()->updateTrackingAreas();
}

void IFDocument::drawRect(QPainter& painter, const Rect& visibleRect)
{
    if (_selectedLayer)
        _selectedLayer->drawRect(painter, visibleRect);
}

// ============================================================================================
// Observation
// ============================================================================================

void IFDocument::observeValueForKeyPath(const QString& keyPath, Object* object, const ChangeRecord& change, void*)
{
    if (object == this && keyPath == kSelectedToolKeyPath) {
        IFTool* tool = qobject_cast<IFTool*>(objectFromVariant(change.newValue));
        if (_selectedLayer && _selectedLayer->editor())
            _selectedLayer->editor()->toolChangedTo(tool, _toolsView);
        _showToolButtons();
        return;
    }
    if (keyPath != kOutputImageKey)
        return;
    auto* layer = qobject_cast<IFLayer*>(object);
    if (!layer)
        return;
    if (layer == _selectedLayer) {
        // The canvas shows the selected layer's output.
        if (_layerView)
            _layerView->setNeedsDisplay(true);
        return;
    }
    _outputChangedForLayer(layer);
}

QVariant IFDocument::valueForUndefinedKey(const QString& key) const
{
    logFailure(u"unknown key : %1"_s.arg(key));
    return QVariant();
}

// ============================================================================================
// The window and the run
// ============================================================================================

QDialog* IFDocument::mainWindow()
{
    if (!_mainWindow)
        _loadWindow();
    return _mainWindow;
}

IFLayerView* IFDocument::layerView() const
{
    return _layerView.data();
}

QWidget* IFDocument::toolsView() const
{
    return _toolsView.data();
}

void IFDocument::_loadWindow()
{
    auto* window = new QDialog;
    window->setWindowTitle(tr("Edit Picture"));
    window->setObjectName(u"imageFun"_s);
    _mainWindow = window;

    _layerTabs = new QTabBar(window);
    for (const auto& layer : _layers)
        _layerTabs->addTab(LocalizedStringFromTable(layer->name(), u"Nixel"_s));
    _layerTabs->setCurrentIndex(-1);
    connect(_layerTabs, &QTabBar::currentChanged, this, &IFDocument::_layersTabChanged);

    _layerView = new IFLayerView(window);
    _layerView->setMinimumSize(320, 240);
    _layerView->setDelegate(this);
    for (const auto& layer : _layers)
        if (layer->editor())
            layer->editor()->setView(_layerView);

    _toolButtons = new QWidget(window);
    auto* toolsLayout = new QVBoxLayout(_toolButtons);
    toolsLayout->setContentsMargins(0, 0, 0, 0);
    _toolsView = new QWidget(window);
    auto* panelLayout = new QVBoxLayout(_toolsView);
    panelLayout->setContentsMargins(0, 0, 0, 0);

    auto button = [window](const QString& title, auto action) {
        auto* b = new QPushButton(title, window);
        b->setAutoDefault(false);
        QObject::connect(b, &QPushButton::clicked, window, action);
        return b;
    };
    auto* side = new QVBoxLayout;
    side->addWidget(_toolButtons);
    side->addWidget(_toolsView, 1);
    side->addWidget(button(tr("Reset Element"), [this] { resetElement(); }));
    side->addWidget(button(tr("Reset Tool"), [this] { resetToolContent(); }));
    side->addWidget(button(tr("Reset Layer"), [this] { resetLayerContent(); }));

    auto* middle = new QHBoxLayout;
    middle->addWidget(_layerView, 1);
    middle->addLayout(side);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(button(tr("Zoom Out"), [this] { zoomOut(); }));
    bottom->addWidget(button(tr("Actual Size"), [this] { zoom1(); }));
    bottom->addWidget(button(tr("Zoom In"), [this] { zoomIn(); }));
    bottom->addStretch(1);
    bottom->addWidget(button(tr("Cancel"), [this] { cancel(); }));
    QPushButton* doneButton = button(tr("Done"), [this] { done(); });
    doneButton->setDefault(true);
    bottom->addWidget(doneButton);

    auto* layout = new QVBoxLayout(window);
    layout->addWidget(_layerTabs);
    layout->addLayout(middle, 1);
    layout->addLayout(bottom);
    window->resize(900, 700);

    // The first layer is chosen once the run has begun; the deferred call runs inside it.
    QTimer::singleShot(0, this, [this] {
        if (!_selectedLayer && !_layers.empty())
            setSelectedLayer(_layers.front().get());
    });
}

void IFDocument::_layersTabChanged(int index)
{
    if (index >= 0 && index < countOfLayers())
        setSelectedLayer(_layers[size_t(index)].get());
}

void IFDocument::_showToolButtons()
{
    if (!_toolButtons)
        return;
    for (QToolButton* old : _toolButtons->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
        delete old;
    if (!_selectedLayer)
        return;
    IFLayerEditor* editor = _selectedLayer->editor().get();
    for (const auto& tool : _selectedLayer->tools()) {
        auto* b = new QToolButton(_toolButtons);
        b->setText(tool->displayName());
        if (!tool->icon().isNull())
            b->setIcon(QIcon(QPixmap::fromImage(tool->icon())));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setCheckable(true);
        b->setChecked(editor && editor->selectedTool() == tool.get());
        IFTool* chosen = tool.get();
        connect(b, &QToolButton::clicked, this, [editor, chosen](bool checked) {
            if (editor)
                editor->setSelectedTool(checked ? chosen : nullptr);
        });
        _toolButtons->layout()->addWidget(b);
    }
}

int IFDocument::runModal(QWidget* parent)
{
    QDialog* window = mainWindow();
    QWidget* comicWindow = parent ? parent->window() : QApplication::activeWindow();
    if (comicWindow && comicWindow != window) {
        window->setParent(comicWindow, window->windowFlags() | Qt::Dialog);
        window->move(comicWindow->geometry().center() - window->rect().center());
    } else if (QScreen* screen = window->screen()) {
        window->move(screen->availableGeometry().center() - window->rect().center());
    }
    window->setWindowModality(Qt::WindowModal);
    fitToSize();
    window->show();
    _undoManager->removeAllActions();
    fitToSize();
    _running = true;
    const int code = window->exec();
    _running = false;
    if (_delegate) {
        if (code == Done)
            _delegate->nixelDone(this);
        else
            _delegate->nixelCancelled(this);
    }
    return code == Done ? Done : Cancelled;
}

void IFDocument::done()
{
    if (_mainWindow && _running)
        _mainWindow->done(Done);
}

void IFDocument::cancel()
{
    if (_mainWindow && _running)
        _mainWindow->done(Cancelled);
}

void IFDocument::close()
{
    if (_mainWindow) {
        QDialog* window = _mainWindow;
        window->hide();
        if (_layerView)
            _layerView->setDelegate(nullptr);
        for (const auto& layer : _layers)
            if (layer->editor())
                layer->editor()->setView(nullptr);
        removeSubviewBindings(window);
        _mainWindow = nullptr;
        _layerView = nullptr;
        _toolsView = nullptr;
        _toolButtons = nullptr;
        _layerTabs = nullptr;
        window->deleteLater();
    }
    // No undo action keeps a layer or an element alive past the run.
    _undoManager->removeAllActions();
}

void IFDocument::clean()
{
    if (_clean)
        return;
    _clean = true;
    if (_observingSelectedTool) {
        removeObserver(this, kSelectedToolKeyPath);
        _observingSelectedTool = false;
    }
    for (const auto& layer : _layers) {
        layer->removeObserver(this, kOutputImageKey);
        layer->clean();
    }
}
