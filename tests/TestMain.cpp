// Test entry: a headless Qt application around GoogleTest.
#include "Platform/Runtime/Application.h"
#include "Platform/Runtime/UserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

QString& defaultsFolder()
{
    static QString folder;
    return folder;
}

// Runs when the process ends, also through exit() from a test's child process, after everything
// made later has gone (and may have stored defaults): later writes go nowhere and the folder goes.
void removeDefaultsFolder()
{
    UserDefaults::standardUserDefaults().setStorePath(QStringLiteral("/dev/null/defaults.ini"));
    if (!defaultsFolder().isEmpty())
        QDir(defaultsFolder()).removeRecursively();
}

}

int main(int argc, char** argv)
{
    // Tests never need a display; an explicit setting from the caller still wins.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    ::testing::InitGoogleTest(&argc, argv);
    // Nothing a test stores may reach the user's real preferences. The folder outlives the
    // application, whose teardown may still store defaults, and the last write happens before
    // it goes, so nothing recreates it afterwards.
    const QString program = argc > 0 ? QFileInfo(QString::fromLocal8Bit(argv[0])).fileName() : QString();
    QTemporaryDir defaultsDir(QDir::tempPath() + u'/' + (program.isEmpty() ? QStringLiteral("Tests") : program)
                              + QStringLiteral("-XXXXXX"));
    // The defaults object first, so that it is still there when the exit handler runs.
    UserDefaults::standardUserDefaults();
    defaultsFolder() = defaultsDir.path();
    std::atexit(removeDefaultsFolder);
    int result = 0;
    {
        Application app(argc, argv);
        UserDefaults::standardUserDefaults().setStorePath(defaultsDir.filePath(QStringLiteral("defaults.ini")));
        result = RUN_ALL_TESTS();
    }
    UserDefaults::standardUserDefaults().synchronize();
    return result;
}
