// A camera source for the image-source panel's tests: cameras listed and unplugged at will,
// opening or starting refused for chosen ids, frames pushed by the test (from any thread).
#pragma once

#include "Starters/CameraSource.h"

#include <QSet>
#include <QStringList>

#include <atomic>

class FakeCameraSource : public CameraSource
{
public:
    explicit FakeCameraSource(QList<CameraDevice> devices = {}) : _devices(std::move(devices)) {}

    QList<CameraDevice> devices() const override { return _devices; }

    bool open(const QString& id, QString* error) override
    {
        stop();
        calls.append(QStringLiteral("open ") + id);
        bool present = false;
        for (const CameraDevice& device : _devices)
            present = present || device.id == id;
        if (!present || refuseOpen.contains(id)) {
            if (error)
                *error = present ? QStringLiteral("busy") : QStringLiteral("absent");
            return false;
        }
        _open = id;
        return true;
    }

    bool start(QString* error) override
    {
        calls.append(QStringLiteral("start ") + _open);
        if (_open.isEmpty() || refuseStart.contains(_open)) {
            if (error)
                *error = QStringLiteral("no session");
            return false;
        }
        running = true;
        return true;
    }

    void stop() override
    {
        if (_open.isEmpty())
            return;
        calls.append(QStringLiteral("stop ") + _open);
        running = false;
        _open.clear();
    }

    QString openDevice() const override { return _open; }

    // A frame from the running camera, as a camera thread would deliver it.
    void push(const QImage& frame)
    {
        if (running)
            deliverFrame(frame);
    }

    // Cameras plugged in or pulled out; the one in use, when gone, stops and reports.
    void setDevices(QList<CameraDevice> devices)
    {
        _devices = std::move(devices);
        bool present = _open.isEmpty();
        for (const CameraDevice& device : _devices)
            present = present || device.id == _open;
        if (!present) {
            stop();
            failed(QStringLiteral("the camera was disconnected"));
        }
        devicesChanged();
    }

    QSet<QString> refuseOpen;
    QSet<QString> refuseStart;
    QStringList calls;
    std::atomic<bool> running = false;

private:
    QList<CameraDevice> _devices;
    QString _open;
};
