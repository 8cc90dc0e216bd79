// Test entry: a headless Qt application around GoogleTest.
#include "Platform/Runtime/Application.h"
#include "Platform/Runtime/UserDefaults.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Tests never need a display; an explicit setting from the caller still wins.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    ::testing::InitGoogleTest(&argc, argv);
    Application app(argc, argv);
    // Nothing a test stores may reach the user's real preferences.
    QTemporaryDir defaultsDir;
    UserDefaults::standardUserDefaults().setStorePath(defaultsDir.filePath(QStringLiteral("defaults.ini")));
    const int result = RUN_ALL_TESTS();
    UserDefaults::standardUserDefaults().synchronize();   // before the folder goes
    return result;
}
