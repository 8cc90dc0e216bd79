// The system's cameras through Qt Multimedia: the attached cameras and their changes from
// QMediaDevices, a QCamera in a QMediaCaptureSession whose QVideoSink hands each frame over
// as a QImage on the thread it arrives on. Main thread only, but for the frames.
#pragma once

#include "Starters/CameraSource.h"

#include <QObject>

#include <memory>

class QCamera;
class QMediaCaptureSession;
class QMediaDevices;
class QVideoSink;

class QtCameraSource : public QObject, public CameraSource
{
    Q_OBJECT

public:
    QtCameraSource();
    ~QtCameraSource() override;

    QList<CameraDevice> devices() const override;
    bool open(const QString& id, QString* error) override;
    bool start(QString* error) override;
    void stop() override;
    QString openDevice() const override { return _openID; }

private:
    QMediaDevices* _mediaDevices = nullptr;
    std::unique_ptr<QMediaCaptureSession> _session;
    std::unique_ptr<QVideoSink> _sink;
    std::unique_ptr<QCamera> _camera;
    QString _openID;
};
