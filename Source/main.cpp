// The application's entry.
#include "Documents/AppController.h"
#include "Documents/CrashReporter.h"
#include "Kit/DWDragImage.h"
#include "Kit/DWParticleView.h"
#include "Kit/KitStyle.h"
#include "Kit/PaletteWindowPlatform.h"
#include "Palettes/CarrouselPanes.h"
#include "Palettes/ResourcePalette.h"
#include "Palettes/SelectionManager.h"
#include "Palettes/StyleBrowser.h"
#include "Palettes/StyleManager.h"
#include "Platform/Runtime/Application.h"
#include "Platform/Runtime/UserDefaults.h"
#include "Starters/ComicChooserController.h"
#include "Starters/ExportManager.h"
#include "Starters/ImageSourceController.h"
#include "Starters/SiteManager.h"
#include "Starters/SprayCanController.h"
#include "Starters/ThemeController.h"

#include <QStringList>

int main(int argc, char** argv)
{
    Kit::preferX11Platform(argc, argv);
    Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Frambly Nixel"));
    QApplication::setOrganizationName(QStringLiteral("Frambly"));
    QApplication::setDesktopFileName(QStringLiteral("frambly-nixel"));
    // One look for every window: the kit's controls over Fusion, with its palette (white titles
    // on grey) whatever the desktop's theme says.
    auto* style = new KitStyle;
    QApplication::setStyle(style);
    QApplication::setPalette(style->standardPalette());

    // The panes the kit gives the document windows.
    DWParticleView::registerParticleWindowPane();
    DWDragImage::registerFloatingDragPicture();
    // Defaults, update settings and the screen resolution before anything reads them.
    AppController::initialize();
    // The panes of the document windows that other parts of the program fill.
    SelectionManager::registerPane();
    StyleManager::registerPane();
    StyleBrowser::registerPane();
    // The style browser's spray-can mode and the canvas it sprays into.
    SprayCanController::install();
    // Resource wells and the canvas's assistants open the shared resource palette.
    ResourcePalette::install();
    // The style and resource carrousels of each document window.
    CarrouselPanes::registerPanes();
    ThemeController::registerPane();
    ImageSourceController::registerPane();
    // What runs that crashed left behind.
    AppController::removeStaleTempFolders();
    AppController& controller = AppController::sharedAppController();
    // The document's Export command opens the export sheet with the plug-ins.
    ExportManager::install();
    // The web-site command shows the site manager.
    SiteManager::install();
    controller.applicationWillFinishLaunching();
    // The start window, shown at launch when no file is named.
    ComicChooserController::install();
    // Closing the last window does not quit by itself: the controller decides.
    QApplication::setQuitOnLastWindowClosed(false);
    // The documents close and their temporary folders go whichever way the event loop ends.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [&controller] { controller.closeAllDocuments(); });
    QObject::connect(&app, &QGuiApplication::applicationStateChanged, [&controller](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            controller.applicationWillBecomeActive();
    });
    controller.applicationDidFinishLaunching(QApplication::arguments().mid(1));
    // A crash of this run leaves a report; one of an earlier run is told of now.
    const QString reports = CrashReporter::reportsFolder();
    CrashReporter::install(reports, AppController::bundleVersion());
    CrashReporter::tellOfNewReports(reports, UserDefaults::standardUserDefaults());
    return app.exec();
}
