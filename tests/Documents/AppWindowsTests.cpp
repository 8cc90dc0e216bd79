// The application's small windows: preferences with and without cameras, About, and the
// application's actions that show them.
#include "Documents/AboutController.h"
#include "Documents/AppController.h"
#include "Documents/MailingListController.h"
#include "Documents/PreferencesController.h"
#include "Foundation/DWSound.h"
#include "Platform/Runtime/UserDefaults.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QSpinBox>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// For its lifetime this replaces the camera list that PreferencesController works from with the
// one held here. Build it before the controller under test: locals are destroyed in reverse order,
// so the list then outlives the controller that reads it.
struct CameraFixture
{
    explicit CameraFixture(QList<VideoDevice> cameras)
    {
        // The function reads the member each time it is called, so the list may be filled after
        // this line and changed later. It holds this object's address, so the fixture must stay
        // where it was built.
        PreferencesController::setDeviceSourceForTesting([this] { return devices; });
        devices = std::move(cameras);
    }
    ~CameraFixture()
    {
        // The device source is shared by the whole program and points into this object, so it has
        // to be withdrawn before the list goes. Removing the stored camera keeps one block's
        // choice from reaching the next.
        PreferencesController::setDeviceSourceForTesting({});
        UserDefaults::standardUserDefaults().removeObjectForKey(VideoCameraPreference);
    }
    QList<VideoDevice> devices;
};

}  // namespace

TEST(Preferences, NoCameraAndAnAbsentStoredCamera)
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    {
        CameraFixture cameras({});
        // Stored before the controller exists, because the checks below expect construction alone
        // to notice that no device has this identifier and to drop the key.
        defaults.setString(u"gone-camera"_s, VideoCameraPreference);
        PreferencesController preferences;
        EXPECT_TRUE(preferences.videoDevices().isEmpty());
        EXPECT_FALSE(preferences.selectedVideoDevice());
        EXPECT_FALSE(defaults.hasStoredValueForKey(VideoCameraPreference));
        EXPECT_EQ(preferences.cameraField()->count(), 1);  // "None"
    }
    {
        CameraFixture cameras({{u"cam-1"_s, u"Desk"_s}, {u"cam-2"_s, u"Door"_s}});
        defaults.setString(u"cam-2"_s, VideoCameraPreference);
        PreferencesController preferences;
        ASSERT_TRUE(preferences.selectedVideoDevice());
        EXPECT_EQ(preferences.selectedVideoDevice()->uniqueID, u"cam-2"_s);
        // Entry 0 is "None", so a device sits one place after its position in the list: cam-2 is
        // the second device and gets index 2.
        EXPECT_EQ(preferences.cameraField()->currentIndex(), 2);
        // Chosen in the list: stored.
        preferences.cameraField()->setCurrentIndex(1);
        EXPECT_EQ(defaults.stringForKey(VideoCameraPreference), u"cam-1"_s);
        // A camera attached while the window was away appears when it becomes active; the
        // selection stays.
        cameras.devices.append({u"cam-3"_s, u"New"_s});
        // The append above changes what the source returns, but nothing has asked for it yet. This
        // call stands for the window becoming active and makes the controller read the list again.
        preferences.windowDidBecomeKey();
        EXPECT_EQ(preferences.videoDevices().size(), 3);
        EXPECT_EQ(preferences.cameraField()->currentIndex(), 1);
        // Choosing "None" must remove the key, not store an empty identifier, so the last check
        // asks whether a value is stored at all.
        preferences.cameraField()->setCurrentIndex(0);
        EXPECT_FALSE(preferences.selectedVideoDevice());
        EXPECT_FALSE(defaults.hasStoredValueForKey(VideoCameraPreference));
    }
}

TEST(Preferences, ControlsWriteTheDefaults)
{
    // An empty list keeps the cameras of the machine running the test out of it.
    CameraFixture cameras({});
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    PreferencesController preferences;
    EXPECT_EQ(preferences.unitsField()->currentIndex(), int(defaults.integerForKey(UnitsPreference)));
    preferences.unitsField()->setCurrentIndex(1);
    preferences.dpiField()->setValue(300);
    // Flipped instead of set to a fixed value, so the box really changes whatever the stored
    // default was. A check box sends its change signal only when its state differs.
    preferences.hiddenOverrideField()->setChecked(!preferences.hiddenOverrideField()->isChecked());
    const bool hidden = preferences.hiddenOverrideField()->isChecked();
    preferences.soundsField()->setChecked(true);
    EXPECT_EQ(defaults.integerForKey(UnitsPreference), 1);
    EXPECT_EQ(defaults.integerForKey(DPIPreference), 300);
    EXPECT_EQ(defaults.boolForKey(HiddenOverrideWarningPreference), hidden);
    EXPECT_TRUE(defaults.boolForKey(PlaySoundsPreference));
    EXPECT_EQ(UnitsPreferenceKeyPath, u"values.units"_s);
    EXPECT_EQ(DPIPreferenceKeyPath, u"values.dpi"_s);
    EXPECT_EQ(HiddenOverrideWarningPreferenceKeyPath, u"values.hiddenOverrideWarning"_s);
    // The defaults are shared by the tests in this process. Removing the keys lets later tests
    // start from unset values.
    for (const QString& key : {UnitsPreference, DPIPreference, HiddenOverrideWarningPreference, PlaySoundsPreference})
        defaults.removeObjectForKey(key);
}

TEST(About, ShowsTheVersionOnWhiteAndOpensItsDocuments)
{
    const QString oldVersion = QCoreApplication::applicationVersion();
    // The version is changed just while the window is built and put back at once, so the text
    // checked below must have been read during construction.
    QCoreApplication::setApplicationVersion(u"9.8.7"_s);
    AboutController about;
    QCoreApplication::setApplicationVersion(oldVersion);
    EXPECT_TRUE(about.versionField()->text().contains(u"9.8.7"_s));

    // With this attribute show() lays out the window and marks it visible without putting it on
    // the screen.
    about.setAttribute(Qt::WA_DontShowOnScreen);
    about.show();
    QImage image(about.size(), QImage::Format_ARGB32_Premultiplied);
    // Red shows up anything the window fails to paint: an untouched corner would stay red instead
    // of turning white.
    image.fill(Qt::red);
    about.render(&image);
    // White background; the version's text draws dark pixels in its field.
    EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::white));
    const QRect field = about.versionField()->geometry();
    int dark = 0;
    // QRect's bottom() and right() name the last row and column inside the rectangle, hence the <=
    // in both loops. Each comparison adds 0 or 1, which makes the sum a count of dark pixels.
    for (int y = field.top(); y <= field.bottom(); ++y)
        for (int x = field.left(); x <= field.right(); ++x)
            dark += qGray(image.pixel(x, y)) < 128;
    EXPECT_GT(dark, 10);

    QList<QUrl> opened;
    // Records the addresses instead of starting a viewer, and answers true as a successful opening
    // would. It refers to the local list, so it must not stay installed after this test.
    AboutController::setOpenerForTesting([&opened](const QUrl& url) {
        opened.append(url);
        return true;
    });
    EXPECT_TRUE(about.showAcknowledgements());
    EXPECT_TRUE(about.showLicenseAgreement());
    // Taken out before the ASSERT below, which leaves the function on failure and would otherwise
    // leave a reference to a dead list behind.
    AboutController::setOpenerForTesting({});
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(QFileInfo(opened[0].toLocalFile()).fileName(), u"Acknowledgements.pdf"_s);
    EXPECT_EQ(QFileInfo(opened[1].toLocalFile()).fileName(), u"LicenseAgreement.pdf"_s);
    EXPECT_TRUE(QFileInfo(opened[0].toLocalFile()).size() > 0);
}

TEST(AppWindows, MenuActionsShowOneWindowEach)
{
    CameraFixture cameras({});
    AppController& app = AppController::sharedAppController();
    app.showAboutPanel();
    AboutController* about = app.aboutController();
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    // Hidden and shown again so that the pointer comparison can tell a reused window from a newly
    // built one.
    about->hide();
    app.showAboutPanel();
    EXPECT_EQ(app.aboutController(), about);
    EXPECT_TRUE(about->isVisible());
    about->hide();

    app.showPreferencesPanel();
    ASSERT_NE(app.preferencesController(), nullptr);
    EXPECT_TRUE(app.preferencesController()->isVisible());
    app.preferencesController()->hide();

    app.showMailingListSignup();
    EXPECT_TRUE(MailingListController::sharedMailingListController().isVisible());
    MailingListController::sharedMailingListController().joinLater();
}
