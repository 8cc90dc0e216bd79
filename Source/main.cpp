// The application's entry.
#include "Documents/AppController.h"
#include "Platform/Runtime/Application.h"

int main(int argc, char** argv)
{
    Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Frambly Nixel"));
    QApplication::setOrganizationName(QStringLiteral("Frambly"));

    // Defaults, update settings and the screen resolution before anything reads them.
    AppController::initialize();
    AppController& controller = AppController::sharedAppController();
    controller.applicationWillFinishLaunching();
    // Nothing is saved at quit; the documents' temporary folders go.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [&controller] { controller.applicationShouldTerminate(); });
    return app.exec();
}
