/*
 * A modeless dialog that shows the stored preferences and writes each edit back at once. Code that
 * fills the controls raises _filling, and the change handlers ignore signals while it is set, so
 * loading does not count as an edit. The camera list and the selected camera are kept apart from
 * the combo box, which is rebuilt from them whenever either is set. Each time the window becomes
 * active, the stored values and the attached cameras are read again.
 */
#include "Documents/PreferencesController.h"

#include "Documents/AppController.h"
#include "Documents/ScriptingBus.h"
#include "Foundation/DWSound.h"
#include "Platform/Runtime/UserDefaults.h"

#include <QCameraDevice>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QMediaDevices>
#include <QSpinBox>

#include <algorithm>

using namespace Qt::StringLiterals;

const QString UnitsPreferenceKeyPath = u"values.units"_s;
const QString DPIPreferenceKeyPath = u"values.dpi"_s;
const QString HiddenOverrideWarningPreferenceKeyPath = u"values.hiddenOverrideWarning"_s;

namespace {

PreferencesController::DeviceSource& deviceSource()
{
    static PreferencesController::DeviceSource source;
    return source;
}

QList<VideoDevice> systemVideoDevices()
{
    // A source that has been set replaces the system query entirely; an empty function brings the
    // real cameras back.
    if (deviceSource())
        return deviceSource()();
    QList<VideoDevice> devices;
    for (const QCameraDevice& camera : QMediaDevices::videoInputs())
        devices.append({QString::fromUtf8(camera.id()), camera.description()});
    return devices;
}

}  // namespace

void PreferencesController::setDeviceSourceForTesting(DeviceSource source)
{
    deviceSource() = std::move(source);
}

PreferencesController::PreferencesController(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Preferences"));
    setModal(false);
    _unitsField = new QComboBox(this);
    // The row number is what gets stored, so the order is part of the saved format: 0 inches, 1
    // centimetres, 2 points.
    _unitsField->addItems({tr("Inches"), tr("Centimetres"), tr("Points")});
    _dpiField = new QSpinBox(this);
    _dpiField->setRange(36, 1200);
    _dpiField->setSuffix(tr(" dpi"));
    _hiddenOverrideField = new QCheckBox(tr("Warn about hidden style overrides"), this);
    _soundsField = new QCheckBox(tr("Play sounds"), this);
    _scriptingField = new QCheckBox(tr("Let other programs script open comics"), this);
    _scriptingField->setObjectName(u"scriptingOverSessionBus"_s);
    _cameraField = new QComboBox(this);
    _cameraField->setObjectName(u"camera"_s);

    auto* form = new QFormLayout(this);
    form->addRow(tr("Units:"), _unitsField);
    form->addRow(tr("Resolution of new comics:"), _dpiField);
    form->addRow(_hiddenOverrideField);
    form->addRow(_soundsField);
    form->addRow(_scriptingField);
    form->addRow(tr("Camera:"), _cameraField);

    _loadFromDefaults();
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    connect(_unitsField, &QComboBox::currentIndexChanged, this, [this, &defaults](int index) {
        // A combo box reports -1 when it has no current row, and that must not be stored as a
        // unit.
        if (!_filling && index >= 0)
            defaults.setInteger(index, UnitsPreference);
    });
    connect(_dpiField, &QSpinBox::valueChanged, this, [this, &defaults](int value) {
        if (!_filling)
            defaults.setInteger(value, DPIPreference);
    });
    connect(_hiddenOverrideField, &QCheckBox::toggled, this, [this, &defaults](bool on) {
        if (!_filling)
            defaults.setBool(on, HiddenOverrideWarningPreference);
    });
    connect(_soundsField, &QCheckBox::toggled, this, [this, &defaults](bool on) {
        if (!_filling)
            defaults.setBool(on, PlaySoundsPreference);
    });
    connect(_scriptingField, &QCheckBox::toggled, this, [this, &defaults](bool on) {
        if (_filling)
            return;
        // Stored before the bus is told, so that the new value is already in place if the bus
        // reads it.
        defaults.setBool(on, ScriptingOverSessionBusPreference);
        ScriptingBus::shared().preferenceChanged();
    });
    connect(_cameraField, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Choosing a camera refills this same combo box, which signals again. Without this check
        // the refill would reset the selection and call back into itself. Otherwise row 2 means
        // _videoDevices[1], and a row outside the list means no camera.
        if (_filling)
            return;
        // Row 0 is "None".
        if (index >= 1 && index - 1 < _videoDevices.size())
            setSelectedVideoDevice(_videoDevices[index - 1]);
        else
            setSelectedVideoDevice(std::nullopt);
    });

    // Called for its effect: it fills _videoDevices, which the search below needs.
    videoDevices();
    // The stored camera, when it is attached; otherwise none, and the stored value goes.
    const QString stored = defaults.stringForKey(VideoCameraPreference);
    std::optional<VideoDevice> found;
    // An empty stored value matches no device. If two devices shared an ID, the later one would be
    // taken.
    for (const VideoDevice& device : _videoDevices)
        if (!stored.isEmpty() && device.uniqueID == stored)
            found = device;
    setSelectedVideoDevice(found);
}

PreferencesController::~PreferencesController() = default;

void PreferencesController::_loadFromDefaults()
{
    _filling = true;
    const UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // Clamped in 64 bits before narrowing to int: a stored 7 selects row 2 and a stored -1 selects
    // row 0.
    _unitsField->setCurrentIndex(int(std::clamp<qint64>(defaults.integerForKey(UnitsPreference), 0, 2)));
    // The spin box applies its own range, so a stored 0 shows as 36. The adjusted value is not
    // written back, because _filling is set.
    _dpiField->setValue(int(defaults.integerForKey(DPIPreference)));
    _hiddenOverrideField->setChecked(defaults.boolForKey(HiddenOverrideWarningPreference));
    _soundsField->setChecked(defaults.boolForKey(PlaySoundsPreference));
    _scriptingField->setChecked(defaults.boolForKey(ScriptingOverSessionBusPreference));
    _filling = false;
}

QList<VideoDevice> PreferencesController::videoDevices()
{
    // An empty list counts as not read yet, so with no camera attached every call asks again.
    if (_videoDevices.isEmpty())
        _refreshDevices();
    return _videoDevices;
}

void PreferencesController::setVideoDevices(const QList<VideoDevice>& devices)
{
    // The selection and its stored ID are left alone. If the selected camera is missing from the
    // new list the combo box shows "None", and a later list that has it selects it again.
    _videoDevices = devices;
    _fillCameraField();
}

void PreferencesController::_refreshDevices()
{
    setVideoDevices(systemVideoDevices());
}

void PreferencesController::_fillCameraField()
{
    // Clearing the box and adding its first item both change the current row, which would
    // otherwise be taken for the user's choice.
    _filling = true;
    _cameraField->clear();
    _cameraField->addItem(tr("None"));
    int selectedRow = 0;
    for (qsizetype i = 0; i < _videoDevices.size(); ++i) {
        _cameraField->addItem(_videoDevices[i].name, _videoDevices[i].uniqueID);
        // Compared by ID because a camera's position can differ between lists. A match at i = 1
        // selects row 2, after "None".
        if (_selectedVideoDevice && _selectedVideoDevice->uniqueID == _videoDevices[i].uniqueID)
            selectedRow = int(i) + 1;
    }
    _cameraField->setCurrentIndex(selectedRow);
    _filling = false;
}

void PreferencesController::setSelectedVideoDevice(const std::optional<VideoDevice>& device)
{
    // Set before _fillCameraField, which reads it to pick the row.
    _selectedVideoDevice = device;
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // A device with an empty ID is still selected for now, but nothing is stored for it and any
    // earlier stored ID is removed.
    if (device && !device->uniqueID.isEmpty())
        defaults.setString(device->uniqueID, VideoCameraPreference);
    else
        defaults.removeObjectForKey(VideoCameraPreference);
    _fillCameraField();
}

void PreferencesController::windowDidBecomeKey()
{
    _loadFromDefaults();
    // Goes straight to the refresh because videoDevices() would answer the list it already holds
    // and miss a camera plugged in since.
    _refreshDevices();
}

void PreferencesController::changeEvent(QEvent* event)
{
    // Qt sends this event on losing activation as well as on gaining it; only gaining it reloads.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        windowDidBecomeKey();
    QDialog::changeEvent(event);
}
