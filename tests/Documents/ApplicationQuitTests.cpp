// Quitting the real application from its window, as a user does: the program runs in a child
// process with a preloaded driver pressing the keys (tests/drivers/WindowDriver.cpp), on a home
// folder of its own.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// One run of the program: drive is handed to the preloaded driver through FRAMBLY_DRIVE, while
// what is used just to label failures.
struct QuitCase
{
    const char* drive;
    const char* what;
};

}

TEST(ApplicationQuit, FileQuitEndsWithStatusZeroAndNothingOnStandardError)
{
    for (const QuitCase& c : {QuitCase{"quit", "nothing edited"}, QuitCase{"edit-quit", "Don't Save after an edit"}}) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so nothing the first run saves can influence the second. It
        // is deleted at the end of the iteration.
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        const QString runtime = home.path() + u"/run"_s;
        const QString temp = home.path() + u"/tmp"_s;
        ASSERT_TRUE(QDir().mkpath(runtime) && QDir().mkpath(temp));
        // The runtime folder must be open to its owner alone. Qt prints a warning when the
        // permissions are wider, and that would break the check for an empty standard error.
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        // Starts from the surrounding environment, so search paths and the like still work, and
        // then overrides the entries that would lead to the user's own files.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"HOME"_s, home.path());
        environment.insert(u"XDG_CONFIG_HOME"_s, home.path() + u"/.config"_s);
        environment.insert(u"XDG_DATA_HOME"_s, home.path() + u"/.local/share"_s);
        environment.insert(u"XDG_CACHE_HOME"_s, home.path() + u"/.cache"_s);
        environment.insert(u"XDG_RUNTIME_DIR"_s, runtime);
        environment.insert(u"TMPDIR"_s, temp);
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        // The dynamic loader brings this library into the child before the program's other
        // libraries, which is how the driver gets inside an unchanged application.
        environment.insert(u"LD_PRELOAD"_s, QStringLiteral(FRAMBLY_WINDOW_DRIVER));
        environment.insert(u"FRAMBLY_DRIVE"_s, QString::fromLatin1(c.drive));
        // Without the address the child is not pointed at the session bus of the desktop running
        // the test.
        environment.remove(u"DBUS_SESSION_BUS_ADDRESS"_s);

        QProcess application;
        application.setProcessEnvironment(environment);
        application.start(QStringLiteral(FRAMBLY_APPLICATION), {});
        ASSERT_TRUE(application.waitForStarted(10000));
        const bool finished = application.waitForFinished(60000);
        // A run that hangs is killed and waited for before the ASSERT leaves the function, so the
        // process is gone by the time its home folder is deleted.
        if (!finished) {
            application.kill();
            application.waitForFinished(5000);
        }
        ASSERT_TRUE(finished) << "the application did not quit";
        // Checked along with the exit code because QProcess gives a meaningful code only after a
        // normal exit, not after a crash.
        EXPECT_EQ(application.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(application.exitCode(), 0);
        EXPECT_EQ(application.readAllStandardError().toStdString(), "");
        // Its temporary folders went with it.
        EXPECT_TRUE(QDir(temp).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty())
            << QDir(temp).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).join(u' ').toStdString();
    }
}
