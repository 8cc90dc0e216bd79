/*
 * Sets the environment variable Qt reads when the application object is built, then answers from
 * the platform actually running.
 */
#include "Kit/PaletteWindowPlatform.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QtGlobal>

#include <cstring>

namespace Kit {

void preferX11Platform(int argc, char** argv)
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return;
    // Skips argv[0], the program name; comparing 10 characters matches "-platform=" whatever value
    // follows.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strncmp(argv[i], "-platform=", 10) == 0)
            return;
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return;  // no X server: let Qt pick what there is
    qputenv("QT_QPA_PLATFORM", QByteArray("xcb"));
}

bool canPlaceWindows()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace Kit
