// The system's cameras through Qt Multimedia: the attached cameras and their changes from
// QMediaDevices, a QCamera in a QMediaCaptureSession (made when a camera first starts) whose
// QVideoSink hands each frame over as a QImage on the thread it arrives on.
//
// Qt Multimedia is loaded only once the system has a video device node (/dev/video*): a window
// on a machine without a camera never loads it, and so never starts its audio and pipeline
// services. The device folder is watched, so a camera plugged in later is found.
// Main thread only, but for the frames.
#pragma once

#include "Starters/CameraSource.h"

#include <QObject>

#include <memory>

class QCamera;
class QFileSystemWatcher;
class QMediaCaptureSession;
class QMediaDevices;
class QVideoSink;

class QtCameraSource : public QObject, public CameraSource
{
    Q_OBJECT

public:
    // Where video device nodes appear.
    static const QString kDeviceFolder;   // "/dev"

    QtCameraSource();
    ~QtCameraSource() override;

    // Whether the device folder holds a video device node.
    static bool hasVideoDeviceNodes();

    QList<CameraDevice> devices() const override;
    bool open(const QString& id, QString* error) override;
    bool start(QString* error) override;
    void stop() override;
    QString openDevice() const override { return _openID; }

private:
    bool _loadMultimedia() const;
    void _videoInputsChanged();
    void _makeSession();

    QFileSystemWatcher* _deviceWatcher = nullptr;
    mutable QMediaDevices* _mediaDevices = nullptr;
    bool _hadNodes = false;
    std::unique_ptr<QMediaCaptureSession> _session;
    std::unique_ptr<QVideoSink> _sink;
    std::unique_ptr<QCamera> _camera;
    QString _openID;
};
