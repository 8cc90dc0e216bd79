/*
 * Finds the system's cameras, runs one at a time and passes its frames on as images. Qt Multimedia
 * is loaded only once a video device node exists; until then a watch on the device folder notices
 * the first camera. open picks a camera, start joins it to a session whose sink hands each valid
 * frame to deliverFrame, and stop undoes both. Errors and unplugging end in stop followed by
 * failed.
 */
#include "Starters/QtCameraSource.h"

#include "Documents/AppController.h"

#include <QCamera>
#include <QCameraDevice>
#include <QDir>
#include <QFileSystemWatcher>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

using namespace Qt::StringLiterals;

const QString QtCameraSource::kDeviceFolder = u"/dev"_s;

QtCameraSource::QtCameraSource() : _deviceWatcher(new QFileSystemWatcher(this))
{
    _hadNodes = hasVideoDeviceNodes();
    // Without such a folder nothing is watched, and hasVideoDeviceNodes finds no camera either.
    if (QFileInfo(kDeviceFolder).isDir())
        _deviceWatcher->addPath(kDeviceFolder);
    connect(_deviceWatcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        const bool nodes = hasVideoDeviceNodes();
        // The folder changes for other devices too; only a step between no video nodes and some
        // goes further.
        if (nodes == _hadNodes)
            return;
        _hadNodes = nodes;
        // Once loaded, Qt Multimedia reports the change itself.
        if (!_mediaDevices)
            _videoInputsChanged();
    });
}

QtCameraSource::~QtCameraSource()
{
    stop();
    if (_session)
        _session->setVideoSink(nullptr);
}

bool QtCameraSource::hasVideoDeviceNodes()
{
    // Device nodes are not regular files, so QDir::System is needed to list them. Readable leaves
    // out nodes the user may not open.
    return !QDir(kDeviceFolder).entryList({u"video*"_s}, QDir::System | QDir::Files | QDir::Readable).isEmpty();
}

bool QtCameraSource::_loadMultimedia() const
{
    // Once loaded it stays loaded, even after the last node has gone, so later changes keep coming
    // from QMediaDevices.
    if (_mediaDevices)
        return true;
    if (!hasVideoDeviceNodes())
        return false;
    auto* self = const_cast<QtCameraSource*>(this);
    _mediaDevices = new QMediaDevices(self);
    connect(_mediaDevices, &QMediaDevices::videoInputsChanged, self, &QtCameraSource::_videoInputsChanged);
    // The first camera becomes the setting's default the first time cameras are asked for.
    AppController::registerVideoCameraDefault();
    return true;
}

void QtCameraSource::_videoInputsChanged()
{
    // A camera in use that was pulled out is stopped before anyone hears of the change.
    if (!_openID.isEmpty()) {
        bool present = false;
        for (const CameraDevice& device : devices())
            present = present || device.id == _openID;
        if (!present) {
            // stop also clears _openID, and it comes before failed so that a camera opened in
            // answer to failed is not closed again here.
            stop();
            failed(u"the camera was disconnected"_s);
        }
    }
    devicesChanged();
}

QList<CameraDevice> QtCameraSource::devices() const
{
    QList<CameraDevice> found;
    if (!_loadMultimedia())
        return found;
    for (const QCameraDevice& device : QMediaDevices::videoInputs())
        found.append({QString::fromUtf8(device.id()), device.description()});
    return found;
}

void QtCameraSource::_makeSession()
{
    if (_session)
        return;
    // Made with the first camera started: a window whose camera is never used loads no pipeline.
    _session = std::make_unique<QMediaCaptureSession>();
    _sink = std::make_unique<QVideoSink>();
    // The sink may signal on the camera's own thread: the frame is converted there.
    connect(
        _sink.get(), &QVideoSink::videoFrameChanged, this,
        [this](const QVideoFrame& frame) {
            if (!frame.isValid())
                return;
            const QImage image = frame.toImage();
            if (!image.isNull())
                deliverFrame(image);
        },
        Qt::DirectConnection);
    _session->setVideoSink(_sink.get());
}

// The previous camera is given up first, so after a failed open none is open. The error text is
// optional. _camera and _openID are set together, and only after the new camera has passed its
// checks.
bool QtCameraSource::open(const QString& id, QString* error)
{
    stop();
    if (_loadMultimedia()) {
        for (const QCameraDevice& device : QMediaDevices::videoInputs()) {
            if (QString::fromUtf8(device.id()) != id)
                continue;
            auto camera = std::make_unique<QCamera>(device);
            if (camera->error() != QCamera::NoError || !camera->isAvailable()) {
                if (error)
                    *error = camera->errorString().isEmpty() ? u"the camera is not available"_s : camera->errorString();
                return false;
            }
            connect(camera.get(), &QCamera::errorOccurred, this, [this](QCamera::Error code, const QString& message) {
                if (code == QCamera::NoError)
                    return;
                stop();
                failed(message);
            });
            _camera = std::move(camera);
            _openID = id;
            return true;
        }
    }
    if (error)
        *error = u"no camera with the id %1"_s.arg(id);
    return false;
}

bool QtCameraSource::start(QString* error)
{
    if (!_camera) {
        if (error)
            *error = u"no camera is open"_s;
        return false;
    }
    _makeSession();
    // The session needs the camera before it starts, since the session is what carries the frames
    // to the sink.
    _session->setCamera(_camera.get());
    _camera->start();
    if (_camera->error() != QCamera::NoError) {
        if (error)
            *error = _camera->errorString();
        // Only the session lets go: the camera stays open, so start can be tried again without
        // another open.
        _session->setCamera(nullptr);
        return false;
    }
    return true;
}

void QtCameraSource::stop()
{
    // Makes a repeated stop harmless, as open and the destructor call it whether or not a camera
    // is open.
    if (!_camera)
        return;
    // A failing camera is stopped from its own signal: it goes once that delivery is over.
    QCamera* camera = _camera.release();
    _openID.clear();
    // Disconnected before it is stopped, so nothing the camera signals while stopping comes back
    // as a failure.
    camera->disconnect(this);
    camera->stop();
    if (_session)
        _session->setCamera(nullptr);
    // As a child it is still deleted with this object if the event loop never gets to the deferred
    // deletion.
    camera->setParent(this);
    camera->deleteLater();
}
