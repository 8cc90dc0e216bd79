// The image-source panel below the style browser, from which pictures are dragged onto the
// comic. A segmented control switches it between the picture browser (FYNPhotosView, the
// user's picture folders) and a live camera. The camera's frames are corrected (brightness,
// contrast and saturation, then a white point from a hue) off the main thread; the preview
// shows the last corrected frame, can be frozen, and is dragged out as a TIFF picture.
//
// The camera segment is enabled only while a camera is attached; pulling the camera in use
// out stops it, and with none left the panel goes back to the pictures. The camera used is
// the one the "videoCamera" setting names, followed while the camera shows.
//
// The panel is the delegate of the split view that holds it: the divider stays 115 points
// past the split view's start and 275 short of its end, so both panes keep room.
//
// Main thread only, but for the frames, which arrive on the camera's thread and are corrected
// on a worker; the last corrected frame is handed over under a lock.
#pragma once

#include "Documents/PaneSplitView.h"
#include "Documents/WindowPaneServices.h"
#include "Platform/Runtime/UserDefaults.h"
#include "Platform/Threads/OperationQueue.h"
#include "Starters/CameraSource.h"

#include <QImage>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class ComicDocument;
class DWSegmentedControl;
class Filter;
class FYNPhotosView;
class ImageSourceCaptureView;
class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;
class QWidget;

class ImageSourceController : public QObject, public ImageSourcePane, public PaneSplitDelegate
{
    Q_OBJECT
    Q_PROPERTY(float brightness READ brightness WRITE setBrightness)
    Q_PROPERTY(float contrast READ contrast WRITE setContrast)
    Q_PROPERTY(float saturation READ saturation WRITE setSaturation)
    Q_PROPERTY(float whitePoint READ whitePoint WRITE setWhitePoint)

public:
    // The split view's limits: room kept before and after the divider.
    static constexpr int kMinimumBefore = 115;
    static constexpr int kMinimumAfter = 275;
    // No white point: the frame's colours are left alone.
    static constexpr float kNoWhitePoint = -1.0f;
    enum Mode { Photos = 0, Camera = 1 };

    using CameraSourceFactory = std::function<std::unique_ptr<CameraSource>()>;

    // Builds the panel inside the view for the document; the camera source, when none is
    // given, is the factory's (the system's cameras by default).
    ImageSourceController(QWidget* view, ComicDocument* document, std::unique_ptr<CameraSource> camera = nullptr);
    ~ImageSourceController() override;

    static void registerPane();
    static void unregisterPane();
    // Where new panels get their camera source; an empty factory restores the system's.
    static void setCameraSourceFactory(CameraSourceFactory factory);

    void clean() override;
    ComicDocument* document() const { return _document; }
    CameraSource* cameraSource() const { return _camera.get(); }

    // ---- Modes ----

    void showPhotos() override;
    void showCamera();
    // The segmented control: segment 0 the pictures, any other the camera.
    void switchModes(int segment);
    Mode mode() const { return _mode; }
    bool cameraSegmentEnabled() const;
    bool isCameraRunning() const { return _running; }

    // ---- The camera ----

    // Switches to the camera of the id (empty: none); the alerts and log lines when it cannot
    // be opened or started.
    void selectVideoDevice(const QString& id);
    // The camera the "videoCamera" setting names when it is attached; else, when the setting
    // is empty, the first one; else none.
    QString preferredDevice() const;
    void freezeOrUnfreeze();
    bool isFrozen() const { return _frozen.load(); }
    QString freezeButtonTitle() const;

    // ---- Corrections ----

    float brightness() const;
    void setBrightness(float value);
    float contrast() const;
    void setContrast(float value);
    float saturation() const;
    void setSaturation(float value);
    // A hue from 0 to 1, or kNoWhitePoint.
    float whitePoint() const;
    void setWhitePoint(float value);
    // The frame through the colour controls, then (when a hue is chosen) multiplied by the
    // white of that hue at saturation 0.2 and brightness 1. Neutral settings answer the frame.
    // Any thread.
    QImage _doColorCorrection(const QImage& frame);
    // A frame to show: corrected and kept as the last one, unless frozen; answers the last one.
    // Any thread.
    QImage viewWillDisplayImage(const QImage& frame);
    // The last corrected frame (the frozen one while frozen). Any thread.
    QImage lastPreviewImage() const;
    // Waits until the frames handed over so far are corrected and shown (tests).
    void waitForFrames();

    // Where the capture view shows the picture (its own coordinates).
    QRect videoPreviewBounds() const;

    // ---- Views ----

    QWidget* containerView() const { return _imageSourceContainerView; }
    DWSegmentedControl* segmentedControl() const { return _segmentedControl; }
    FYNPhotosView* photosView() const { return _photosView; }
    ImageSourceCaptureView* captureView() const { return _captureView; }
    QPushButton* freezeButton() const { return _freezeButton; }
    QLabel* cameraStatusLabel() const { return _cameraStatus; }

    // ---- The split view ----

    int constrainMinCoordinate(PaneSplitView& splitView, int proposed, int divider) override;
    int constrainMaxCoordinate(PaneSplitView& splitView, int proposed, int divider) override;
    bool canCollapseSubview(PaneSplitView& splitView, QWidget* subview) override;
    void resizeSubviews(PaneSplitView& splitView, const QList<int>& oldSizes, int oldExtent) override;

private:
    void _buildViews(QWidget* view);
    void _initTabs();
    void _initPhotoBrowser();
    void _startVideo();
    void _stopVideo();
    void _defaultsChanged();
    void _devicesChanged();
    void _cameraFailed(const QString& message);
    void _frameArrived(const QImage& frame);
    void _correctPendingFrame();
    void _updateCameraStatus();
    void _alert(const QString& messageKey);
    void _resetCorrections();

    QPointer<ComicDocument> _document;
    std::unique_ptr<CameraSource> _camera;
    Mode _mode = Photos;
    bool _running = false;
    bool _cleaned = false;
    std::atomic<bool> _frozen = false;
    std::atomic<bool> _accepting = false;   // frames are taken while the camera runs

    mutable std::mutex _correctionMutex;   // guards the four values and the two filters
    float _brightness = 0.0f;
    float _contrast = 1.0f;
    float _saturation = 1.0f;
    float _whitePoint = kNoWhitePoint;
    std::shared_ptr<Filter> _colorControlFilter;
    std::shared_ptr<Filter> _whitePointFilter;

    mutable std::mutex _frameMutex;   // guards _lastPreviewImage, _pendingFrame, _correctionQueued
    QImage _lastPreviewImage;
    QImage _pendingFrame;
    bool _correctionQueued = false;
    OperationQueue _correctionQueue{1};
    // Calls handed to the main thread run only while this lives.
    std::shared_ptr<int> _alive = std::make_shared<int>(0);

    UserDefaults::Token _defaultsToken = 0;
    QPointer<PaneSplitView> _splitView;
    PaneSplitDelegate* _previousSplitDelegate = nullptr;

    QPointer<QWidget> _imageSourceContainerView;
    QWidget* _tabContainerView = nullptr;
    QWidget* _photosContainerView = nullptr;
    QWidget* _photoBrowserContainerView = nullptr;
    QWidget* _iSightContainerView = nullptr;
    DWSegmentedControl* _segmentedControl = nullptr;
    FYNPhotosView* _photosView = nullptr;
    ImageSourceCaptureView* _captureView = nullptr;
    QPushButton* _freezeButton = nullptr;
    QLabel* _cameraStatus = nullptr;
    QSlider* _brightnessSlider = nullptr;
    QSlider* _contrastSlider = nullptr;
    QSlider* _saturationSlider = nullptr;
    QSlider* _whitePointSlider = nullptr;
    QCheckBox* _whitePointBox = nullptr;
};
