// The application's own small windows: About, Preferences and the mailing-list sign-up.
#include "Documents/AboutController.h"
#include "Documents/AppController.h"
#include "Documents/MailingListController.h"
#include "Documents/PreferencesController.h"

namespace {

// show alone does nothing for a window that is already visible, so raise and activateWindow bring
// an open one forward.
void bringToFront(QWidget* window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace

void AppController::showAboutPanel()
{
    // Made on the first request and kept, so later requests show the same window again.
    if (!_aboutController)
        _aboutController = new AboutController();
    bringToFront(_aboutController);
}

void AppController::showPreferencesPanel()
{
    // Kept like the About window, one for the controller's lifetime.
    if (!_preferencesController)
        _preferencesController = new PreferencesController();
    bringToFront(_preferencesController);
}

void AppController::showMailingListSignup()
{
    bringToFront(&MailingListController::sharedMailingListController());
}

bool AppController::scheduleMailingListSignup()
{
    return MailingListController::scheduleAutomaticDisplay();
}
