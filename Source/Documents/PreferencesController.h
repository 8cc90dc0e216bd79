// The preferences window: the measurement unit of the inspector fields, the resolution of new
// comics, the hidden-override warning of the style inspector, feedback sounds, the camera the
// image-source panel uses, and whether other programs may script open comics over the session
// bus. The controls write the user defaults at once.
//
// Cameras: the system's video inputs, listed again whenever the window becomes active (a camera
// attached while it was closed appears). A stored camera that is not attached selects none and
// the stored choice is cleared.
//
// Main thread only.
#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QSpinBox;

// The same defaults as the user-defaults controller's key paths (the unit fields observe these).
extern const QString UnitsPreferenceKeyPath;                 // "values.units"
extern const QString DPIPreferenceKeyPath;                   // "values.dpi"
extern const QString HiddenOverrideWarningPreferenceKeyPath; // "values.hiddenOverrideWarning"

// A camera as the window lists it.
struct VideoDevice
{
    QString uniqueID;
    QString name;
    bool operator==(const VideoDevice&) const = default;
};

class PreferencesController : public QDialog
{
    Q_OBJECT

public:
    using DeviceSource = std::function<QList<VideoDevice>()>;

    // Fills the camera list and selects the stored camera (none when it is absent).
    explicit PreferencesController(QWidget* parent = nullptr);
    ~PreferencesController() override;

    // Where cameras come from (tests); an empty source restores the system's.
    static void setDeviceSourceForTesting(DeviceSource source);

    // The cameras offered, listed first when still empty.
    QList<VideoDevice> videoDevices();
    void setVideoDevices(const QList<VideoDevice>& devices);
    std::optional<VideoDevice> selectedVideoDevice() const { return _selectedVideoDevice; }
    // Keeps the camera and stores its id under "videoCamera"; no camera clears the stored value.
    void setSelectedVideoDevice(const std::optional<VideoDevice>& device);
    // The list becomes the system's cameras again (the selection stays when still attached).
    void _refreshDevices();
    // The window became active.
    void windowDidBecomeKey();

    QComboBox* cameraField() const { return _cameraField; }
    QComboBox* unitsField() const { return _unitsField; }
    QSpinBox* dpiField() const { return _dpiField; }
    QCheckBox* hiddenOverrideField() const { return _hiddenOverrideField; }
    QCheckBox* soundsField() const { return _soundsField; }
    // Scripting over the session bus ("ScriptingOverSessionBus").
    QCheckBox* scriptingField() const { return _scriptingField; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void _fillCameraField();
    void _loadFromDefaults();

    QList<VideoDevice> _videoDevices;
    std::optional<VideoDevice> _selectedVideoDevice;
    bool _filling = false;
    QComboBox* _cameraField = nullptr;
    QComboBox* _unitsField = nullptr;
    QSpinBox* _dpiField = nullptr;
    QCheckBox* _hiddenOverrideField = nullptr;
    QCheckBox* _soundsField = nullptr;
    QCheckBox* _scriptingField = nullptr;
};
