// Where the image-source panel's live pictures come from: the cameras attached, opened by id,
// started and stopped, their frames delivered as QImages. QtCameraSource is the system's; the
// tests give the panel a source of their own.
//
// Frames may be delivered on any thread (a camera's own); everything else is called and
// answers on the main thread.
#pragma once

#include <QImage>
#include <QList>
#include <QString>

#include <functional>
#include <mutex>

struct CameraDevice
{
    QString id;     // stable across runs: what the "videoCamera" setting stores
    QString name;   // for people
    bool operator==(const CameraDevice&) const = default;
};

class CameraSource
{
public:
    using FrameHandler = std::function<void(const QImage& frame)>;
    using Handler = std::function<void()>;
    using ErrorHandler = std::function<void(const QString& message)>;

    virtual ~CameraSource() = default;

    // The cameras attached now.
    virtual QList<CameraDevice> devices() const = 0;
    // Opens the camera of the id (closing one open before); false, with *error, when it cannot.
    virtual bool open(const QString& id, QString* error) = 0;
    // Starts the open camera's pictures; false, with *error, when it cannot (the camera stays
    // open: stop closes it).
    virtual bool start(QString* error) = 0;
    // Stops the pictures and closes the camera; nothing when none is open.
    virtual void stop() = 0;
    // The id of the open camera; empty when none.
    virtual QString openDevice() const = 0;

    // Each frame of the running camera (any thread). Once this returns, the handler it replaced
    // runs no more: its owner may go.
    void setFrameHandler(FrameHandler handler)
    {
        std::lock_guard lock(_frameMutex);
        _frameHandler = std::move(handler);
    }
    // The cameras attached changed (one plugged in or pulled out).
    void setDevicesChangedHandler(Handler handler) { _devicesChanged = std::move(handler); }
    // The running camera failed or went away; it is stopped and closed when this is called.
    void setErrorHandler(ErrorHandler handler) { _errorHandler = std::move(handler); }

protected:
    // Held for the call: a handler is never replaced while it runs on a camera's thread.
    void deliverFrame(const QImage& frame) const
    {
        std::lock_guard lock(_frameMutex);
        if (_frameHandler)
            _frameHandler(frame);
    }
    void devicesChanged() const
    {
        if (_devicesChanged)
            _devicesChanged();
    }
    void failed(const QString& message) const
    {
        if (_errorHandler)
            _errorHandler(message);
    }

private:
    mutable std::mutex _frameMutex;   // guards _frameHandler
    FrameHandler _frameHandler;
    Handler _devicesChanged;
    ErrorHandler _errorHandler;
};
