// The application's entry.
#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Frambly Nixel"));
    QApplication::setOrganizationName(QStringLiteral("Frambly"));
    return app.exec();
}
