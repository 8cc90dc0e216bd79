/*
 * Holds an edited picture as a fixed chain of layers, each taking the output of the one before as
 * its input, and runs the window in which the layers are edited. The input image enters at the
 * bottom; a change in one layer is passed upward only as far as the selected layer, which is the
 * one the canvas shows, and outputImage() brings the rest up to date on demand. Canvas events go
 * to the selected layer's editor, while key-value observation carries output, tool and zoom
 * changes back. The window is built on first use, run by runModal and taken down by close(), which
 * must come before clean() stops the observing.
 */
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
#include "Nixel/IFWindow.h"
#include "Nixel/IFWindowView.h"
#include "Nixel/Nixel.h"
#include "Platform/Coding/ClassRegistry.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/Log.h"
#include "Platform/Drawing/ImageSource.h"
#include "Platform/Geometry/DWGeometry.h"

#include <QApplication>
#include <QFileInfo>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

const QString IFDocument::kNixelSourceFilename = u"source.tiff"_s;
const QString IFDocument::kNixelResultFilename = u"result.tiff"_s;
const QString IFDocument::kNixelFileType = u"nxiel"_s;
const QString IFDocument::kNixelSettingsFilename = u"nixel.dat"_s;
const QString IFDocument::kNixelSourceKey = u"source"_s;
const QString IFDocument::kNixelResultKey = u"result"_s;
const QString IFDocument::kNixelResultExtentKey = u"extent"_s;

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
    // The order of these calls is the order of the chain: the image layer receives the input
    // picture and the paint layer gives the final output.
    _layers.reserve(kLayerCount);
    _addLayer(std::make_shared<IFImageLayer>());
    _addLayer(std::make_shared<IFMaskLayer>());
    _addLayer(std::make_shared<IFWarpLayer>());
    _addLayer(std::make_shared<IFSkinLayer>());
    _addLayer(std::make_shared<IFFilterLayer>());
    _addLayer(std::make_shared<IFPaintLayer>());
    // Observed once for the document's whole life, while the selection changes underneath. The
    // flag lets clean() remove the observer exactly once.
    addObserver(this, kSelectedToolKeyPath, KeyValueObservingOption::New | KeyValueObservingOption::Old);
    _observingSelectedTool = true;
}

// The delegated constructor has built the layers by the time this body runs; _readPackage needs
// them to hand out the stored state.
IFDocument::IFDocument(const QString& path, const QString& type) : IFDocument()
{
    if (type == kNixelFileType) {
        _readPackage(path);
        return;
    }
    _readPicture(path);
}

IFDocument::~IFDocument()
{
    // close() first takes the canvas and the bindings away from layers that are still intact; only
    // then does clean() stop observing them.
    close();
    clean();
}

void IFDocument::_readPicture(const QString& path)
{
    setInputImageURL(path);
    // A saved package keeps the picture under its own file name, and the source can then be copied
    // from the path instead of rendered. Both are set before reading and stay set if the reading
    // fails.
    setSourceFilename(QFileInfo(path).fileName());
    QImage picture;
    if (const std::shared_ptr<ImageSource> source = ImageSource::createWithPath(path)) {
        // The source's lock is held only for the decoding; the picture is then used without it.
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
    // The index the layer is about to get, announced before and after the insertion so that
    // observers of "layers" can follow the list step by step.
    const int index = int(_layers.size());
    willChange(KeyValueChange::Insertion, {index}, u"layers"_s);
    _layers.push_back(layer);
    didChange(KeyValueChange::Insertion, {index}, u"layers"_s);
    // The canvas is null while the constructor runs; _loadWindow hands the real one to the editors
    // later.
    if (layer->editor())
        layer->editor()->setView(_layerView);
    layer->setDocument(this);
    // Notices raised by the chain update below already reach the document, but with no layer
    // selected they are ignored.
    layer->addObserver(this, kOutputImageKey);
    _updateLayersChainInputImage();
}

std::shared_ptr<IFLayer> IFDocument::objectInLayersAtIndex(qsizetype index) const
{
    // An index outside the list gives null. The range is tested before the cast, which would turn
    // a negative index into a huge one.
    return index >= 0 && index < countOfLayers() ? _layers[size_t(index)] : nullptr;
}

qsizetype IFDocument::indexOfLayer(const IFLayer* layer) const
{
    for (std::size_t i = 0; i < _layers.size(); ++i)
        if (_layers[i].get() == layer)
            return qsizetype(i);
    // Also the answer for null, which is how setSelectedLayer turns null down.
    return -1;
}

void IFDocument::_updateLayersChainInputImage()
{
    // Runs through the whole chain regardless of the selection, unlike _propagateFrom. It is used
    // when the bottom input or the list itself changes.
    FilterImage image = _inputImage;
    for (const auto& layer : _layers) {
        layer->setInputImage(image);
        image = layer->outputImage();
    }
}

void IFDocument::_propagateFrom(qsizetype index, qsizetype upTo)
{
    // The layer at index keeps its input; those above it, up to and including upTo, get new ones.
    // From 1 to 4, layers 2, 3 and 4 are fed in that order, each after the one below it. Nothing
    // happens when upTo is not above index, and upTo must be a valid index.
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
    // Layers above the selected one are left behind on purpose of cost: with layer 4 selected, a
    // change in layer 1 feeds 2, 3 and 4, while 5 waits for outputImage() or for a selection
    // further up.
    _propagateFrom(index, indexOfLayer(_selectedLayer));
}

void IFDocument::setSelectedLayer(IFLayer* layer)
{
    if (layer == _selectedLayer)
        return;
    // Checked before anything is touched, so a foreign layer or null leaves the old editor active.
    // The selection therefore cannot be cleared through this method.
    const qsizetype newIndex = indexOfLayer(layer);
    if (newIndex < 0) {
        logFailure(u"IFDocument: %1 is not one of its layers; the selection stays"_s.arg(layer ? layer->description() : u"nil"_s));
        return;
    }
    IFLayer* previous = _selectedLayer;
    // The old editor is put down while its layer is still the selected one.
    if (previous && previous->editor())
        previous->editor()->desactivate();
    // With nothing selected yet the slide goes the negative way.
    const qsizetype previousIndex = previous ? indexOfLayer(previous) : std::numeric_limits<qsizetype>::max();
    // Going from layer 1 to layer 3 gives 1 and back gives -1. The largest index stands in for no
    // previous layer, so the first selection gives -1.
    const int direction = newIndex > previousIndex ? 1 : -1;
    {
        // The block ends the change notice before the canvas is resized and the new editor is
        // activated.
        PropertyChange change(this, u"selectedLayer"_s);
        _selectedLayer = layer;
    }
    if (_layerView) {
        // documentSize() reads the selected layer's input, so this has to follow the assignment
        // above.
        _layerView->setBounds(Rect(ZeroPoint, documentSize()));
        _layerView->updateTrackingAreas();
        _layerView->startTransition(direction);
    }
    if (layer->editor())
        layer->editor()->activate();
    // Layers above the old selection may have missed changes, so moving up from 1 to 4 feeds 2, 3
    // and 4 now. Moving down needs nothing, as everything below the old selection was kept
    // current.
    if (direction > 0 && previous)
        _outputChangedForLayer(previous);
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
    // Outside the block, so the inputImage notice is finished before the layers announce their own
    // new outputs.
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
    // Starting at layer 0 with the top one as the limit feeds every layer above the first. Notices
    // that arrive meanwhile are also judged against the top layer, so the real selection must be
    // restored before returning.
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
    // Without a canvas the document counts as shown at actual size.
    return _layerView ? _layerView->zoom() : 1.0f;
}

void IFDocument::setZoom(float zoom)
{
    // A value out of range, or not a number, is ignored rather than clamped, so a step that would
    // pass a limit leaves the zoom where it is.
    if (_layerView && std::isfinite(zoom) && zoom >= kMinimumZoom && zoom <= kMaximumZoom) {
        PropertyChange change(this, u"zoom"_s);
        // While the flag is up, the canvas's scaleChanged handler stays quiet, as the change is
        // already announced here. The earlier value is restored so that a nested call does not
        // lower the flag too soon.
        const bool wasSetting = _settingZoom;
        _settingZoom = true;
        _layerView->setZoom(zoom);
        _settingZoom = wasSetting;
    }
    if (_layerView)
        _layerView->updateTrackingAreas();
}

void IFDocument::zoomIn()
{
    const double z = zoom();
    // Steps are finer below actual size: 0.5 becomes 0.6, while 1.0 becomes 1.2.
    setZoom(float(z >= 1.0 ? z + 0.2 : z + 0.1));
}

void IFDocument::zoomOut()
{
    const double z = zoom();
    // The limit is 1.1 and not 1.0 so that the steps mirror zoomIn: 1.2 goes back to 1.0, and 1.0
    // goes down to 0.9.
    setZoom(float(z >= 1.1 ? z - 0.2 : z - 0.1));
}

void IFDocument::zoom1()
{
    // Reads the keyboard at the moment of the call, so the same button fits the picture when Shift
    // is held.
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
    // An empty extent would divide by zero below, and an infinite one cannot be fitted.
    if (IsEmptyRect(extent) || IsInfiniteRect(extent))
        return;
    const QRect area = _layerView->contentsRect();
    // The picture is fitted to the canvas's area and then drawn in by the inset on each side. Only
    // the width decides the zoom: a picture 1180 wide fitted to a width of 590 gives (590 - 2 *
    // kFitInset) / 1180. A result outside the limits is ignored by setZoom.
    const Rect fitted = InsetRect(DWFitRectInRect(Rect(ZeroPoint, extent.size), Rect(0, 0, float(area.width()), float(area.height())), false),
                                  kFitInset, kFitInset);
    setZoom(fitted.size.width / extent.size.width);
}

// ============================================================================================
// Reset actions
// ============================================================================================

void IFDocument::resetLayerContent()
{
    // The three resets differ only in reach: everything in the layer, its selected tool, or the
    // selected element. They do nothing until a layer with an editor is selected.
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
    // The input's size, not the output's; zero until a layer is selected.
    return _selectedLayer ? _selectedLayer->inputImage().extent().size : ZeroSize;
}

FilterImage IFDocument::composedImage() const
{
    return _selectedLayer ? _selectedLayer->composedImage() : FilterImage();
}

void IFDocument::mouseDown(const CanvasEvent& event, Point location)
{
    // Events reach only the selected layer's editor, with the location passed on as the canvas
    // gave it.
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
    // False when there is no editor, or when the editor does not take the key.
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
        // A new value that is not a tool arrives as null, and the editor is told so. The tools
        // panel passed along is also null while no window is loaded.
        IFTool* tool = qobject_cast<IFTool*>(objectFromVariant(change.newValue));
        if (_selectedLayer && _selectedLayer->editor())
            _selectedLayer->editor()->toolChangedTo(tool, _toolsView);
        return;
    }
    if (keyPath != kOutputImageKey)
        return;
    auto* layer = qobject_cast<IFLayer*>(object);
    if (!layer)
        return;
    // Nothing above the selected layer is on show, so its change needs a redraw but no
    // propagation.
    if (layer == _selectedLayer) {
        // The canvas shows the selected layer's output.
        if (_layerView)
            _layerView->setNeedsDisplay(true);
        return;
    }
    // If feeding a layer makes it announce a new output, this method is entered again from one
    // layer further up; that ends at the selected layer, where only the redraw is left.
    _outputChangedForLayer(layer);
}

QVariant IFDocument::valueForUndefinedKey(const QString& key) const
{
    // An unknown key is logged and answered with an invalid value, so a mistyped binding does not
    // stop the program.
    logFailure(u"unknown key : %1"_s.arg(key));
    return QVariant();
}

// ============================================================================================
// The window and the run
// ============================================================================================

IFWindow* IFDocument::mainWindow()
{
    // Built on the first request and again after close(), which clears the pointer.
    if (!_mainWindow)
        _loadWindow();
    return _mainWindow;
}

IFLayerView* IFDocument::layerView() const
{
    return _layerView.data();
}

IFWindowView* IFDocument::windowView() const
{
    return _windowView.data();
}

QWidget* IFDocument::toolsView() const
{
    return _toolsView.data();
}

namespace {

// Where the subviews stand on the window's body (the body's picture is drawn for these places).
constexpr QRect kCanvasFrame(100, 228, 590, 462);
// The places depend on one another: the panel ends at y 470 and the reset buttons begin 8 below
// it, while the canvas ends at y 690 and the bottom row starts at 700.
constexpr QRect kToolsFrame(705, 300, 195, 170);
constexpr QPoint kResetButtonsOrigin(705, 478);
constexpr QSize kResetButtonSize(145, 26);
constexpr int kButtonsTop = 700;
constexpr int kButtonHeight = 32;

}  // namespace

void IFDocument::_loadWindow()
{
    // Created without a parent, so it lives until close() schedules its deletion.
    auto* window = new IFWindow;
    window->setWindowTitle(tr("Edit Picture"));
    _mainWindow = window;
    IFWindowView* chrome = window->windowView();
    _windowView = chrome;

    _layerView = new IFLayerView(chrome);
    _layerView->setGeometry(kCanvasFrame);
    _layerView->setDelegate(this);
    // A zoom the canvas makes itself (Alt and the wheel) is a change of the document's zoom
    // too: the element editors size their handles and areas by it.
    connect(_layerView, &RZZoomView::scaleChanged, this, [this] {
        // A zoom made through setZoom is announced there; without this test observers would hear
        // of it twice.
        if (_settingZoom)
            return;
        willChangeValueForKey(u"zoom"_s);
        didChangeValueForKey(u"zoom"_s);
        if (_layerView)
            _layerView->updateTrackingAreas();
    });
    // The chrome keeps the keyboard and hands the keys to the canvas (the space bar pans it).
    _layerView->setFocusProxy(chrome);
    chrome->setKeyTarget(_layerView);
    // The editors were made before the canvas existed and have had a null view until now.
    for (const auto& layer : _layers)
        if (layer->editor())
            layer->editor()->setView(_layerView);

    _toolsView = new QWidget(chrome);
    _toolsView->setObjectName(u"toolsView"_s);
    _toolsView->setGeometry(kToolsFrame);
    // Left empty here; the panel is handed to the selected editor whenever the tool changes.
    auto* panelLayout = new QVBoxLayout(_toolsView);
    panelLayout->setContentsMargins(0, 0, 0, 0);

    auto button = [chrome](const QString& title, const QRect& frame, auto action) {
        auto* b = new QPushButton(title, chrome);
        // Keeps Return for the Done button alone. Without focus, a clicked button does not take
        // the keyboard from the chrome.
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        b->setGeometry(frame);
        // The chrome is the context object, so the connections end with it.
        QObject::connect(b, &QPushButton::clicked, chrome, action);
        return b;
    };
    const QString resets[] = {tr("Reset Element"), tr("Reset Tool"), tr("Reset Layer")};
    for (int i = 0; i < 3; ++i) {
        // Each button is 26 high with a gap of 2, so the three tops lie at y 478, 506 and 534.
        const QRect frame(kResetButtonsOrigin + QPoint(0, i * (kResetButtonSize.height() + 2)), kResetButtonSize);
        button(resets[i], frame, [this, i] {
            if (i == 0)
                resetElement();
            else if (i == 1)
                resetToolContent();
            else
                resetLayerContent();
        });
    }
    button(tr("Zoom Out"), QRect(100, kButtonsTop, 90, kButtonHeight), [this] { zoomOut(); });
    button(tr("Actual Size"), QRect(195, kButtonsTop, 100, kButtonHeight), [this] { zoom1(); });
    button(tr("Zoom In"), QRect(300, kButtonsTop, 90, kButtonHeight), [this] { zoomIn(); });
    button(tr("Cancel"), QRect(760, kButtonsTop, 95, kButtonHeight), [this] { cancel(); });
    QPushButton* doneButton = button(tr("Done"), QRect(865, kButtonsTop, 95, kButtonHeight), [this] { done(); });
    doneButton->setDefault(true);

    // From here on the chrome follows the document by itself. The tools are bound through
    // selectedLayer, so the path leads to the new layer's tools after a selection. close() removes
    // these bindings.
    chrome->bind(u"contentLayers"_s, this, u"layers"_s);
    chrome->bind(u"selectedLayer"_s, this, u"selectedLayer"_s);
    chrome->bind(u"contentTools"_s, this, u"selectedLayer.tools"_s);
    chrome->bind(u"selectedTool"_s, this, kSelectedToolKeyPath);

    // The first layer is chosen once the run has begun; the deferred call runs inside it.
    QTimer::singleShot(0, this, [this] {
        // A layer chosen before the timer fires is kept.
        if (!_selectedLayer && !_layers.empty())
            setSelectedLayer(_layers.front().get());
    });
}

int IFDocument::runModal(QWidget* parent)
{
    IFWindow* window = mainWindow();
    QWidget* comicWindow = parent ? parent->window() : QApplication::activeWindow();
    // If the editing window is itself the active one, it must not be attached to itself.
    if (comicWindow == window)
        comicWindow = nullptr;
    window->attachToWindow(comicWindow);
    if (comicWindow) {
        // Puts the two centres together: for a parent centred at (800, 500) and a window of 1000
        // by 700, whose own centre is (499, 349), the corner goes to (301, 151).
        window->move(comicWindow->geometry().center() - window->rect().center());
    } else if (QScreen* screen = window->screen()) {
        window->move(screen->availableGeometry().center() - window->rect().center());
    }
    window->setWindowModality(Qt::WindowModal);
    // Fitted once so that the window opens at the right zoom, and again after show(), when the
    // canvas may have got its final size.
    fitToSize();
    window->show();
    // Setting up must not be undoable; the run starts with an empty undo list.
    _undoManager->removeAllActions();
    fitToSize();
    // done() and cancel() act only while this is set, so a call outside the run has no effect.
    _running = true;
    const int code = window->exec();
    _running = false;
    // Told after the event loop has ended, with the window still loaded; taking it down is left to
    // close().
    if (_delegate) {
        if (code == Done)
            _delegate->nixelDone(this);
        else
            _delegate->nixelCancelled(this);
    }
    // Every code other than Done counts as cancelled, in line with what the delegate was told.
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
        IFWindow* window = _mainWindow;
        // The canvas outlives this call until the deferred deletion, so it must stop calling the
        // document now.
        if (_layerView)
            _layerView->setDelegate(nullptr);
        for (const auto& layer : _layers)
            if (layer->editor())
                layer->editor()->setView(nullptr);
        // The chrome stops following the document before the window goes.
        removeSubviewBindings(window);
        window->close();
        window->hide();
        // Cleared at once although the window still exists for a moment, so that mainWindow()
        // builds a new one instead of returning the one on its way out.
        _mainWindow = nullptr;
        _layerView = nullptr;
        _windowView = nullptr;
        _toolsView = nullptr;
        // Deferred so that a slot of the window that may still be on the call stack can finish
        // first.
        window->deleteLater();
    }
    // No undo action keeps a layer or an element alive past the run.
    _undoManager->removeAllActions();
}

void IFDocument::clean()
{
    // The destructor calls this as well, so an earlier explicit call must make the second one
    // harmless: the observers may be removed only once.
    if (_clean)
        return;
    _clean = true;
    if (_observingSelectedTool) {
        removeObserver(this, kSelectedToolKeyPath);
        _observingSelectedTool = false;
    }
    for (const auto& layer : _layers) {
        // Removed before the layer cleans itself, so output changes made by the cleaning no longer
        // reach the document.
        layer->removeObserver(this, kOutputImageKey);
        layer->clean();
    }
}
