/*
 * Runs the image-source panel: it builds the views, switches between the picture browser and the
 * camera, and carries camera frames to the preview. A frame goes from the camera's handler into a
 * single waiting slot, is corrected on _correctionQueue, stored as the last preview image, and
 * announced to the capture view on the main thread. _frameMutex guards the waiting frame, its
 * queued flag and the preview image; _correctionMutex guards the correction values and filters.
 * clean() ends all of this and must run before the members go, which the destructor sees to.
 */
#include "Starters/ImageSourceController.h"

#include "Documents/Alerts.h"
#include "Documents/AppController.h"
#include "Documents/ComicDocument.h"
#include "Documents/ComicWindow.h"
#include "Kit/DWSegmentedControl.h"
#include "Kit/View+DWFullscreen.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/Log.h"
#include "Platform/Geometry/Geometry.h"
#include "Platform/Imaging/Filter.h"
#include "Platform/Imaging/RenderContext.h"
#include "Platform/Threads/MainThread.h"
#include "Starters/FYNPhotosView.h"
#include "Starters/ImageSourceCaptureView.h"
#include "Starters/QtCameraSource.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

const QString kStringsTable = u"SidePanels"_s;

QString text(const QString& key)
{
    return LocalizedStringFromTable(key, kStringsTable);
}

// Kept in a function-local static, so it exists on first use whatever the order of static
// initialisation. While it is empty, makeCameraSource() falls back to QtCameraSource.
ImageSourceController::CameraSourceFactory& cameraSourceFactory()
{
    static ImageSourceController::CameraSourceFactory factory;
    return factory;
}

std::unique_ptr<CameraSource> makeCameraSource()
{
    if (cameraSourceFactory())
        return cameraSourceFactory()();
    return std::make_unique<QtCameraSource>();
}

// A slider over the range, in hundredths.
QSlider* makeSlider(const QString& name, float minimum, float maximum, float value)
{
    // QSlider holds whole numbers, so 0.25 to 4.0 becomes 25 to 400 and the handlers divide by 100
    // again. Rounding keeps a float just below a whole hundredth from losing a step.
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(name);
    slider->setRange(int(std::lround(minimum * 100)), int(std::lround(maximum * 100)));
    slider->setValue(int(std::lround(value * 100)));
    return slider;
}

// Tolerance for values that went through a slider and back, so that a neutral position is
// recognised as neutral.
bool near(float a, float b)
{
    return std::abs(a - b) < 1e-6f;
}

}

// A camera passed in wins; otherwise the factory, or the Qt camera, supplies one.
ImageSourceController::ImageSourceController(QWidget* view, ComicDocument* document, std::unique_ptr<CameraSource> camera)
    : _document(document), _camera(camera ? std::move(camera) : makeCameraSource())
{
    _colorControlFilter = Filter::filterWithName(u"CIColorControls"_s);
    _whitePointFilter = Filter::filterWithName(u"CIWhitePointAdjust"_s);
    _camera->setFrameHandler([this](const QImage& frame) { _frameArrived(frame); });
    // The handlers hold a weak pointer to _alive, which clean() resets: a call that arrives later
    // finds it expired and does not touch the controller.
    const std::weak_ptr<int> alive = _alive;
    _camera->setDevicesChangedHandler([this, alive] {
        if (alive.lock())
            _devicesChanged();
    });
    _camera->setErrorHandler([this, alive](const QString& message) {
        if (alive.lock())
            _cameraFailed(message);
    });

    _buildViews(view);
    _initTabs();
    _initPhotoBrowser();
    // Needs the segmented control and the status label, so it comes after _buildViews.
    _updateCameraStatus();

    // Observers are told on the thread that changed the setting: the panel follows on its own.
    _defaultsToken = UserDefaults::standardUserDefaults().addObserver(
        this, VideoCameraPreference, [this, alive](const QString&, const QVariant&) {
            // _alive is tested inside the posted call, not before posting, because the panel may
            // be cleaned while the call waits.
            MainThread::performAsync([this, alive] {
                if (alive.lock())
                    _defaultsChanged();
            });
        });
}

ImageSourceController::~ImageSourceController()
{
    // clean() does nothing when it ran before, so the queue is emptied and awaited here once more:
    // its operations use this object's members.
    clean();
    _correctionQueue.cancelAllOperations();
    _correctionQueue.waitUntilAllOperationsAreFinished();
}

void ImageSourceController::registerPane()
{
    ComicWindow::registerPaneFactory(
        WindowPane::ImageSource, [](ComicWindow&, QWidget* host, ComicDocument* document) -> std::unique_ptr<WindowPaneController> {
            // Without a host there is nothing to build into, and the window gets no controller.
            if (!host)
                return nullptr;
            return std::make_unique<ImageSourceController>(host, document);
        });
}

void ImageSourceController::unregisterPane()
{
    ComicWindow::unregisterPaneFactory(WindowPane::ImageSource);
}

void ImageSourceController::setCameraSourceFactory(CameraSourceFactory factory)
{
    cameraSourceFactory() = std::move(factory);
}

// ---- Building ----

void ImageSourceController::_buildViews(QWidget* view)
{
    auto* container = new QWidget;
    container->setObjectName(u"imageSourceContainerView"_s);
    _imageSourceContainerView = container;
    auto* layout = new QVBoxLayout(container);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);

    auto* top = new QHBoxLayout;
    _segmentedControl = new DWSegmentedControl;
    _segmentedControl->setObjectName(u"imageSourceSegmentedControl"_s);
    _segmentedControl->setSegmentCount(2);
    _segmentedControl->setLabel(Photos, text(u"Pictures"_s));
    _segmentedControl->setLabel(Camera, text(u"Camera"_s));
    _segmentedControl->setSelectedSegment(Photos);
    connect(_segmentedControl, &DWSegmentedControl::activated, this, [this](int segment) { switchModes(segment); });
    top->addWidget(_segmentedControl);
    _cameraStatus = new QLabel;
    _cameraStatus->setObjectName(u"cameraStatus"_s);
    QPalette statusPalette = _cameraStatus->palette();
    statusPalette.setColor(QPalette::WindowText, QColor(200, 200, 200));
    _cameraStatus->setPalette(statusPalette);
    top->addWidget(_cameraStatus, 1);
    layout->addLayout(top);

    _tabContainerView = new QWidget;
    _tabContainerView->setObjectName(u"imageSourceTabContainer"_s);
    (new QVBoxLayout(_tabContainerView))->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_tabContainerView, 1);

    // Has no parent until _initTabs() puts it into the tab container.
    _photosContainerView = new QWidget;
    _photosContainerView->setObjectName(u"photosContainerView"_s);
    (new QVBoxLayout(_photosContainerView))->setContentsMargins(0, 0, 0, 0);
    _photoBrowserContainerView = new QWidget;
    _photoBrowserContainerView->setObjectName(u"photoBrowserContainerView"_s);
    (new QVBoxLayout(_photoBrowserContainerView))->setContentsMargins(0, 0, 0, 0);
    _photosContainerView->layout()->addWidget(_photoBrowserContainerView);

    // The camera: the preview over the freeze button and the corrections.
    _iSightContainerView = new QWidget(container);
    _iSightContainerView->setObjectName(u"iSightContainerView"_s);
    // Made a child of the container at once, though in no layout, so it is destroyed with the
    // panel even when the camera is never shown. Hidden, or it would lie over the other views.
    _iSightContainerView->hide();
    auto* camera = new QVBoxLayout(_iSightContainerView);
    camera->setContentsMargins(0, 0, 0, 0);
    camera->setSpacing(2);
    _captureView = new ImageSourceCaptureView;
    _captureView->setController(this);
    camera->addWidget(_captureView, 1);
    auto* controls = new QFormLayout;
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setVerticalSpacing(0);
    // Values are set before the signals are connected, so building the panel calls no setter. The
    // positions 0, 1, 1 are the neutral ones that _resetCorrections() returns to.
    _brightnessSlider = makeSlider(u"brightnessSlider"_s, -1.0f, 1.0f, 0.0f);
    _contrastSlider = makeSlider(u"contrastSlider"_s, 0.25f, 4.0f, 1.0f);
    _saturationSlider = makeSlider(u"saturationSlider"_s, 0.0f, 2.0f, 1.0f);
    _whitePointSlider = makeSlider(u"whitePointSlider"_s, 0.0f, 1.0f, 0.0f);
    _whitePointSlider->setEnabled(false);
    _whitePointBox = new QCheckBox(text(u"WhitePoint"_s));
    _whitePointBox->setObjectName(u"whitePointBox"_s);
    connect(_brightnessSlider, &QSlider::valueChanged, this, [this](int value) { setBrightness(value / 100.0f); });
    connect(_contrastSlider, &QSlider::valueChanged, this, [this](int value) { setContrast(value / 100.0f); });
    connect(_saturationSlider, &QSlider::valueChanged, this, [this](int value) { setSaturation(value / 100.0f); });
    // Moving the slider counts only while the box is ticked; otherwise it would switch the white
    // point on by itself.
    connect(_whitePointSlider, &QSlider::valueChanged, this, [this](int value) {
        if (_whitePointBox->isChecked())
            setWhitePoint(value / 100.0f);
    });
    // Ticking applies the slider's present position; unticking stores kNoWhitePoint and leaves the
    // slider where it was.
    connect(_whitePointBox, &QCheckBox::toggled, this, [this](bool on) {
        _whitePointSlider->setEnabled(on);
        setWhitePoint(on ? _whitePointSlider->value() / 100.0f : kNoWhitePoint);
    });
    controls->addRow(text(u"Brightness"_s), _brightnessSlider);
    controls->addRow(text(u"Contrast"_s), _contrastSlider);
    controls->addRow(text(u"Saturation"_s), _saturationSlider);
    controls->addRow(_whitePointBox, _whitePointSlider);
    camera->addLayout(controls);
    _freezeButton = new QPushButton(text(u"Freeze"_s));
    _freezeButton->setObjectName(u"freezeButton"_s);
    connect(_freezeButton, &QPushButton::clicked, this, [this] { freezeOrUnfreeze(); });
    camera->addWidget(_freezeButton);

    if (view) {
        // A host with a layout sizes the container from then on; without one it is given the
        // host's present size here.
        if (view->layout())
            view->layout()->addWidget(container);
        else
            container->setParent(view);
        container->resize(view->size());
        // The panel keeps its room in the split view that holds it.
        if (auto* split = qobject_cast<PaneSplitView*>(enclosingSplitView(view))) {
            _splitView = split;
            // Remembered so that clean() can put the earlier delegate back.
            _previousSplitDelegate = split->delegate();
            split->setDelegate(this);
        }
    }
}

void ImageSourceController::_initTabs()
{
    _tabContainerView->layout()->addWidget(_photosContainerView);
}

void ImageSourceController::_initPhotoBrowser()
{
    _photosView = new FYNPhotosView;
    _photoBrowserContainerView->layout()->addWidget(_photosView);
    // Reads the folders at once, since the panel opens on the pictures.
    _photosView->activate();
}

// ---- Modes ----

void ImageSourceController::switchModes(int segment)
{
    if (segment == Photos)
        showPhotos();
    else
        showCamera();
}

bool ImageSourceController::cameraSegmentEnabled() const
{
    return _segmentedControl && _segmentedControl->isSegmentEnabled(Camera);
}

void ImageSourceController::showCamera()
{
    // A click has already moved the selection by the time this runs, so a refused switch sets it
    // back to the mode in force.
    if (_mode != Photos || _cleaned || !cameraSegmentEnabled()) {
        if (_segmentedControl)
            _segmentedControl->setSelectedSegment(_mode);
        return;
    }
    // Set before the video starts, because changes of the setting or of the devices are acted on
    // only in camera mode.
    _mode = Camera;
    _segmentedControl->setSelectedSegment(Camera);
    // Leaving the layout does not change the parent: the view stays a child of the tab container,
    // so it must be hidden and is still destroyed with it.
    _tabContainerView->layout()->removeWidget(_photosContainerView);
    _photosContainerView->hide();
    _tabContainerView->layout()->addWidget(_iSightContainerView);
    _iSightContainerView->show();
    _startVideo();
}

void ImageSourceController::showPhotos()
{
    if (_mode != Camera || _cleaned)
        return;
    // A freeze ends with the camera mode; otherwise _frameArrived() would drop every frame of the
    // next session.
    if (_frozen) {
        _frozen = false;
        _freezeButton->setText(text(u"Freeze"_s));
    }
    _stopVideo();
    _mode = Photos;
    _segmentedControl->setSelectedSegment(Photos);
    _tabContainerView->layout()->removeWidget(_iSightContainerView);
    _iSightContainerView->hide();
    _tabContainerView->layout()->addWidget(_photosContainerView);
    _photosContainerView->show();
}

// ---- The camera ----

void ImageSourceController::_resetCorrections()
{
    {
        // The lock ends before the sliders are touched, as their setters take the same mutex.
        std::lock_guard lock(_correctionMutex);
        _brightness = 0.0f;
        _contrast = 1.0f;
        _saturation = 1.0f;
        _whitePoint = kNoWhitePoint;
    }
    // The values are already reset, so the sliders only follow. With the box's signal blocked its
    // toggled handler does not run, and the white-point slider has to be disabled by hand below.
    const QSignalBlocker b1(_brightnessSlider), b2(_contrastSlider), b3(_saturationSlider), b4(_whitePointBox);
    _brightnessSlider->setValue(0);
    _contrastSlider->setValue(100);
    _saturationSlider->setValue(100);
    _whitePointBox->setChecked(false);
    _whitePointSlider->setEnabled(false);
}

// With no stored choice the first camera is taken. A stored one is returned only while connected;
// if it is missing the answer is empty rather than some other camera, and _startVideo() then shows
// that none is chosen.
QString ImageSourceController::preferredDevice() const
{
    const QList<CameraDevice> devices = _camera->devices();
    const QString stored = UserDefaults::standardUserDefaults().stringForKey(VideoCameraPreference);
    if (stored.isEmpty())
        return devices.isEmpty() ? QString() : devices.front().id;
    for (const CameraDevice& device : devices)
        if (device.id == stored)
            return stored;
    return QString();
}

void ImageSourceController::_startVideo()
{
    _resetCorrections();
    {
        // Drops the picture of the previous session; while one is there the view paints it instead
        // of the message.
        std::lock_guard lock(_frameMutex);
        _lastPreviewImage = QImage();
    }
    const QString device = preferredDevice();
    if (device.isEmpty()) {
        _captureView->setMessage(text(u"NoCameraChosen"_s));
        return;
    }
    _captureView->setMessage(text(u"CameraStarting"_s));
    selectVideoDevice(device);
}

void ImageSourceController::_stopVideo()
{
    // The order matters: refuse new frames, stop the camera, cancel what waits, then wait for a
    // running correction. The frame mutex is taken only after that, since the correction needs it
    // to finish and holding it while waiting would deadlock.
    _accepting = false;
    _running = false;
    _camera->stop();
    _correctionQueue.cancelAllOperations();
    _correctionQueue.waitUntilAllOperationsAreFinished();
    std::lock_guard lock(_frameMutex);
    _pendingFrame = QImage();
    // A cancelled operation never ran to clear this flag; left set, it would keep _frameArrived()
    // from queueing anything again.
    _correctionQueued = false;
}

void ImageSourceController::_alert(const QString& messageKey)
{
    AlertRequest request;
    // The message key doubles as the alert's identifier.
    request.identifier = messageKey;
    request.messageText = text(u"VideoProblem"_s);
    request.informativeText = text(messageKey);
    request.buttons = {text(u"OK"_s)};
    request.window = _imageSourceContainerView ? _imageSourceContainerView->window() : nullptr;
    Alerts::run(request);
}

void ImageSourceController::selectVideoDevice(const QString& id)
{
    // Also covers a camera that is open but not running, as after a failure, so the new one starts
    // from a stopped state.
    if (_running || !_camera->openDevice().isEmpty())
        _stopVideo();
    // An empty id thus means: stop, and open nothing.
    if (id.isEmpty())
        return;
    QString error;
    if (!_camera->open(id, &error)) {
        _captureView->setMessage(text(u"NoOpenVideo"_s));
        _alert(u"NoOpenVideo"_s);
        logFailure(u"unable to open camera: %1, %2, %3"_s.arg(id).arg(0).arg(error));
        return;
    }
    // Set before start(), or frames delivered while the camera starts would be turned away; taken
    // back when the start fails.
    _accepting = true;
    if (!_camera->start(&error)) {
        _accepting = false;
        _captureView->setMessage(text(u"NoStartVideo"_s));
        _alert(u"NoStartVideo"_s);
        logFailure(u"unable to start video session: %1, %2, %3, %4"_s.arg(u"capture session"_s, id).arg(0).arg(error));
        _camera->stop();
        return;
    }
    _running = true;
    // Stays until _correctPendingFrame() clears it with the first corrected frame.
    _captureView->setMessage(text(u"CameraStarting"_s));
}

void ImageSourceController::_defaultsChanged()
{
    if (_mode != Camera || _cleaned)
        return;
    // A stored camera that is not connected changes nothing: the running one goes on.
    const QString stored = UserDefaults::standardUserDefaults().stringForKey(VideoCameraPreference);
    for (const CameraDevice& device : _camera->devices()) {
        if (device.id == stored) {
            // Choosing the camera that already runs does not restart it, which would also
            // interrupt the preview.
            if (device.id != _camera->openDevice() || !_running)
                selectVideoDevice(device.id);
            return;
        }
    }
}

void ImageSourceController::_devicesChanged()
{
    if (_cleaned)
        return;
    // Comes first, because the test of the camera segment below reads the state it sets.
    _updateCameraStatus();
    if (_mode != Camera)
        return;
    // The last camera is gone, so the panel goes back to the pictures.
    if (!cameraSegmentEnabled()) {
        showPhotos();
        return;
    }
    // The camera that stopped, or the one asked for, came back.
    if (!_running) {
        const QString device = preferredDevice();
        if (!device.isEmpty())
            selectVideoDevice(device);
    }
}

void ImageSourceController::_cameraFailed(const QString& message)
{
    _accepting = false;
    _running = false;
    logFailure(u"camera stopped: %1"_s.arg(message));
    if (_captureView)
        _captureView->setMessage(text(u"CameraStopped"_s));
    {
        std::lock_guard lock(_frameMutex);
        // A frozen picture outlives the failure and can still be dragged out.
        if (!_frozen)
            _lastPreviewImage = QImage();
    }
    // setMessage() repaints only when the text changes, so the cleared picture needs its own
    // request.
    if (_captureView)
        _captureView->update();
}

void ImageSourceController::_updateCameraStatus()
{
    const bool any = !_camera->devices().isEmpty();
    // Disabling the segment is also what makes showCamera() refuse.
    _segmentedControl->setSegmentEnabled(Camera, any);
    _segmentedControl->setToolTip(any ? QString() : text(u"NoCameraConnected"_s));
    _cameraStatus->setText(any ? QString() : text(u"NoCameraConnected"_s));
}

void ImageSourceController::freezeOrUnfreeze()
{
    if (_cleaned)
        return;
    // The camera keeps running while frozen; its frames are dropped on arrival, so unfreezing
    // shows live pictures with the next frame.
    _frozen = !_frozen;
    _freezeButton->setText(freezeButtonTitle());
}

QString ImageSourceController::freezeButtonTitle() const
{
    return text(_frozen ? u"Unfreeze"_s : u"Freeze"_s);
}

// ---- Frames ----

void ImageSourceController::_frameArrived(const QImage& frame)
{
    if (!_accepting || _frozen || frame.isNull())
        return;
    {
        std::lock_guard lock(_frameMutex);
        // Only the newest frame waits; a slow correction drops the ones in between.
        _pendingFrame = frame;
        // If frames 1, 2 and 3 come before the operation runs, frame 1 queues it, 2 and 3 only
        // replace the waiting frame, and just 3 is corrected.
        if (_correctionQueued)
            return;
        _correctionQueued = true;
    }
    // A plain this is enough, as _stopVideo() and the destructor wait for the queue.
    _correctionQueue.addOperationWithBlock([this] { _correctPendingFrame(); });
}

void ImageSourceController::_correctPendingFrame()
{
    QImage frame;
    {
        std::lock_guard lock(_frameMutex);
        // The frame is taken and the flag cleared under one lock: a frame arriving during the
        // correction finds the flag down and queues its own operation, so the newest is not left
        // waiting.
        frame = std::move(_pendingFrame);
        _pendingFrame = QImage();
        _correctionQueued = false;
    }
    if (frame.isNull())
        return;
    // Runs on the queue and stores the result itself; the image it returns is not needed here.
    viewWillDisplayImage(frame);
    const std::weak_ptr<int> alive = _alive;
    // Widgets may be touched on the main thread only. By the time the call runs the panel may be
    // cleaned, hence both tests.
    MainThread::performAsync([this, alive] {
        if (!alive.lock() || !_captureView)
            return;
        _captureView->setMessage(QString());
        _captureView->update();
    });
}

QImage ImageSourceController::viewWillDisplayImage(const QImage& frame)
{
    if (!_frozen) {
        // Corrected before the frame mutex is taken, so painting and arriving frames do not wait
        // for the filters.
        QImage corrected = _doColorCorrection(frame);
        std::lock_guard lock(_frameMutex);
        // A freeze that came while this frame was corrected keeps the frame it froze.
        if (!_frozen)
            _lastPreviewImage = std::move(corrected);
    }
    // While frozen this gives back the frozen picture, whatever frame was passed in.
    return lastPreviewImage();
}

QImage ImageSourceController::lastPreviewImage() const
{
    std::lock_guard lock(_frameMutex);
    // The copy shares its pixels, so it is cheap, and a later frame replaces the member without
    // changing an image already handed out.
    return _lastPreviewImage;
}

void ImageSourceController::waitForFrames()
{
    // The queue first, then the main thread's calls: a finished correction posts its repaint
    // there, and the other order would miss it.
    _correctionQueue.waitUntilAllOperationsAreFinished();
    MainThread::runPendingCalls();
}

QImage ImageSourceController::_doColorCorrection(const QImage& frame)
{
    if (frame.isNull())
        return frame;
    // Held for the whole correction, since both filters are shared and keep their inputs between
    // calls; the setters wait that long at most.
    std::lock_guard lock(_correctionMutex);
    const bool neutralControls = near(_brightness, 0.0f) && near(_contrast, 1.0f) && near(_saturation, 1.0f);
    const bool whitePoint = _whitePoint >= 0.0f;
    // With neutral values, or a filter that could not be made, the frame passes through without
    // conversion or rendering.
    if ((neutralControls && !whitePoint) || !_colorControlFilter || !_whitePointFilter)
        return frame;
    const QImage input = frame.format() == QImage::Format_ARGB32_Premultiplied
                             ? frame
                             : frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    FilterImage image = FilterImage::imageWithQImage(input);
    if (!neutralControls) {
        _colorControlFilter->setValueForKey(_brightness, u"inputBrightness"_s);
        _colorControlFilter->setValueForKey(_contrast, u"inputContrast"_s);
        _colorControlFilter->setValueForKey(_saturation, u"inputSaturation"_s);
        _colorControlFilter->setValueForKey(QVariant::fromValue(image), u"inputImage"_s);
        image = _colorControlFilter->outputImage();
        // Clears the input so that the filter does not hold on to the frame until the next one.
        _colorControlFilter->setValueForKey(QVariant(), u"inputImage"_s);
    }
    if (whitePoint) {
        // The value is a hue at low saturation and full brightness: 0.5 gives a pale cyan, about
        // (0.8, 1, 1).
        const QColor white = QColor::fromHsvF(std::clamp(_whitePoint, 0.0f, 1.0f), 0.2f, 1.0f, 1.0f);
        _whitePointFilter->setValueForKey(white, u"inputColor"_s);
        // Takes the output of the colour controls when they ran, otherwise the plain frame.
        _whitePointFilter->setValueForKey(QVariant::fromValue(image), u"inputImage"_s);
        image = _whitePointFilter->outputImage();
        _whitePointFilter->setValueForKey(QVariant(), u"inputImage"_s);
    }
    // Rendered over the frame's own rectangle, so the result has its size. Should rendering fail,
    // the uncorrected frame is shown.
    const QImage corrected = RenderContext().createImage(image, Rect(0, 0, float(frame.width()), float(frame.height())));
    return corrected.isNull() ? frame : corrected;
}

float ImageSourceController::brightness() const
{
    std::lock_guard lock(_correctionMutex);
    return _brightness;
}

void ImageSourceController::setBrightness(float value)
{
    std::lock_guard lock(_correctionMutex);
    // Nothing is repainted here: the value shows with the next frame corrected, and a frozen
    // picture keeps its look. The other setters work the same way.
    _brightness = std::clamp(value, -1.0f, 1.0f);
}

float ImageSourceController::contrast() const
{
    std::lock_guard lock(_correctionMutex);
    return _contrast;
}

void ImageSourceController::setContrast(float value)
{
    std::lock_guard lock(_correctionMutex);
    _contrast = std::clamp(value, 0.0f, 4.0f);
}

float ImageSourceController::saturation() const
{
    std::lock_guard lock(_correctionMutex);
    return _saturation;
}

void ImageSourceController::setSaturation(float value)
{
    std::lock_guard lock(_correctionMutex);
    _saturation = std::clamp(value, 0.0f, 2.0f);
}

float ImageSourceController::whitePoint() const
{
    std::lock_guard lock(_correctionMutex);
    return _whitePoint;
}

void ImageSourceController::setWhitePoint(float value)
{
    std::lock_guard lock(_correctionMutex);
    // Negative means off, whatever the number; above the range 1.7 becomes 1.0.
    // _doColorCorrection() tests for zero or more, so 0 is a real white point.
    _whitePoint = value < 0.0f ? kNoWhitePoint : std::min(value, 1.0f);
}

QRect ImageSourceController::videoPreviewBounds() const
{
    return _captureView ? _captureView->previewBounds() : QRect();
}

// ---- The split view ----

int ImageSourceController::constrainMinCoordinate(PaneSplitView& splitView, int, int)
{
    // Measured from the start of the first pane, so that pane keeps at least kMinimumBefore.
    return splitView.originOfSubview(0) + kMinimumBefore;
}

int ImageSourceController::constrainMaxCoordinate(PaneSplitView& splitView, int, int)
{
    // Leaves room for the last pane and the handle: with the far edge at 600 and a handle of 5,
    // the limit is 595 less kMinimumAfter.
    return splitView.farEdgeOfSubview(splitView.count() - 1) - kMinimumAfter - splitView.handleWidth();
}

bool ImageSourceController::canCollapseSubview(PaneSplitView&, QWidget*)
{
    return true;
}

void ImageSourceController::resizeSubviews(PaneSplitView& splitView, const QList<int>& oldSizes, int oldExtent)
{
    // The panel keeps its height; the style browser above takes the change.
    ComicWindow::resizeSubviewsKeepingLast(splitView, oldSizes, oldExtent);
}

// ---- Teardown ----

void ImageSourceController::clean()
{
    // The owner may call this early, and the destructor calls it again.
    if (_cleaned)
        return;
    _cleaned = true;
    // Comes first, so calls already posted to the main thread do nothing when they run.
    _alive.reset();
    if (_defaultsToken)
        UserDefaults::standardUserDefaults().removeObserver(_defaultsToken);
    _defaultsToken = 0;
    // The camera is stopped and the queue empty before the handlers and views they use are taken
    // away.
    _stopVideo();
    _camera->setFrameHandler({});
    _camera->setDevicesChangedHandler({});
    _camera->setErrorHandler({});
    // Restored only while this is still the delegate, so one set later by someone else is kept.
    if (_splitView && _splitView->delegate() == this)
        _splitView->setDelegate(_previousSplitDelegate);
    // Cut off before the views go, so the preview no longer asks this object for frames.
    if (_captureView)
        _captureView->setController(nullptr);
    // May already be gone with its host. Deleting it takes along the shown and the hidden mode's
    // views, so the pointers below are cleared for the methods that test them.
    if (_imageSourceContainerView)
        delete _imageSourceContainerView.data();
    _captureView = nullptr;
    _photosView = nullptr;
}
