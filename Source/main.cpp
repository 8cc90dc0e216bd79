// The application's entry.
#include "Platform/Runtime/Application.h"

int main(int argc, char** argv)
{
    Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Frambly Nixel"));
    QApplication::setOrganizationName(QStringLiteral("Frambly"));
    return app.exec();
}
