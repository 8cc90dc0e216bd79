// The crash reporter: a fatal signal leaves a report (signal, version, backtrace) in the
// reports' folder and still ends the process by that signal; the next start tells of each
// report once.
#include "Documents/Alerts.h"
#include "Documents/CrashReporter.h"

#include "DocumentsTestSupport.h"
#include "Platform/Core/Log.h"
#include "Platform/Runtime/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

// Checks that a fatal signal leaves a report and still kills the process, that uninstalling gives
// back the earlier signal handler, and that new reports are announced in one alert per start. The
// fatal runs happen in forked children, whose reports the parent then reads from a temporary
// folder through the two helpers here. The other tests run in the test process itself, with a log
// capture or recorded alerts taking what a user would see.
QStringList reportsIn(const QString& folder)
{
    // These are bare names, so a caller puts the folder in front before opening one.
    return QDir(folder).entryList({u"*.crash"_s}, QDir::Files);
}

QString contentsOf(const QString& path)
{
    QFile file(path);
    // A file that can't be opened reads as empty text, which fails the content checks.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}

TEST(CrashReporterDeathTest, AFatalSignalLeavesAReportAndStillEndsTheProcess)
{
    // Forked where it stands, so the child writes into this test's folder.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    // The flag is global to gtest, so its former value is put back after the loop. Under the
    // threadsafe style the child would run the test again from its start and make another
    // temporary folder, leaving this one without reports.
    GTEST_FLAG_SET(death_test_style, "fast");
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"Crash Reports"_s);
    for (const int signal : {SIGSEGV, SIGABRT}) {
        SCOPED_TRACE(signal);
        // The child must die by the signal itself; a handler that ended it with an exit code would
        // fail here. The empty pattern accepts whatever is written to the error output.
        EXPECT_EXIT(
            {
                CrashReporter::install(folder, u"1.2.3-test"_s);
                std::raise(signal);
            },
            ::testing::KilledBySignal(signal), "");
    }
    GTEST_FLAG_SET(death_test_style, style);
    const QStringList reports = reportsIn(folder);
    // Two children ran with the same folder, so this also fails if the second report took the
    // first one's file name.
    ASSERT_EQ(reports.size(), 2) << reports.join(u", "_s).toStdString();
    bool segv = false, abrt = false;
    for (const QString& name : reports) {
        const QString text = contentsOf(folder + u'/' + name);
        EXPECT_TRUE(text.contains(u"Version: 1.2.3-test"_s)) << text.toStdString();
        EXPECT_TRUE(text.contains(u"Backtrace of the crashing thread:"_s));
        // The frames: at least the handler's and the test's.
        EXPECT_GE(text.section(u"Backtrace of the crashing thread:\n"_s, 1).count(u'\n'), 3) << text.toStdString();
        // The flags gather over the loop, so it doesn't matter which report is listed first. The
        // numbers 11 and 6 are those of Linux.
        segv = segv || text.contains(u"Signal: 11 SIGSEGV"_s);
        abrt = abrt || text.contains(u"Signal: 6 SIGABRT"_s);
    }
    EXPECT_TRUE(segv && abrt);
    // This process never installed it.
    EXPECT_FALSE(CrashReporter::isInstalled());
}

TEST(CrashReporter, InstallingInAFolderThatCannotBeMadeFailsAndUninstallRestores)
{
    QTemporaryDir dir;
    // A plain file stands where the path needs a directory, so the folder can't be made whatever
    // rights the user has.
    QFile blocker(dir.filePath(u"file"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    LogCapture log;
    EXPECT_FALSE(CrashReporter::install(dir.filePath(u"file/Crash Reports"_s), u"1"_s));
    EXPECT_FALSE(CrashReporter::isInstalled());
    EXPECT_TRUE(log.contains(u"cannot keep reports"_s));

    // The handler in place before installing is read without changing it, to be compared after
    // uninstalling.
    struct sigaction before = {};
    ::sigaction(SIGSEGV, nullptr, &before);
    ASSERT_TRUE(CrashReporter::install(dir.filePath(u"Crash Reports"_s), u"1"_s));
    EXPECT_TRUE(CrashReporter::isInstalled());
    CrashReporter::uninstall();
    EXPECT_FALSE(CrashReporter::isInstalled());
    struct sigaction after = {};
    ::sigaction(SIGSEGV, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

TEST(CrashReporter, TheNextStartTellsOfEachReportOnce)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(u"defaults.ini"_s));
    const QString folder = dir.filePath(u"Crash Reports"_s);
    QDir().mkpath(folder);
    RecordingAlerts alerts;
    // An existing but empty folder gives no names and no alert.
    EXPECT_TRUE(CrashReporter::tellOfNewReports(folder, defaults).isEmpty());
    EXPECT_TRUE(alerts.requests.isEmpty());

    for (const char* name : {"Frambly Nixel 100-1.crash", "Frambly Nixel 200-2.crash"}) {
        QFile report(folder + u'/' + QString::fromLatin1(name));
        ASSERT_TRUE(report.open(QIODevice::WriteOnly));
        report.write("Signal: 11\n");
    }
    const QStringList told = CrashReporter::tellOfNewReports(folder, defaults);
    EXPECT_EQ(told.size(), 2);
    // Two reports found at the same start share a single alert.
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests.front().identifier, u"CrashReportMessage"_s);
    EXPECT_TRUE(alerts.requests.front().informativeText.contains(QDir::toNativeSeparators(folder)))
        << alerts.requests.front().informativeText.toStdString();
    // Told once: the next start says nothing, until a new report comes.
    EXPECT_TRUE(CrashReporter::tellOfNewReports(folder, defaults).isEmpty());
    EXPECT_EQ(alerts.requests.size(), 1);
    QFile newer(folder + u"/Frambly Nixel 300-3.crash"_s);
    ASSERT_TRUE(newer.open(QIODevice::WriteOnly));
    newer.close();
    // The result holds the path with its folder, as the file was opened, not the bare name. A
    // report with no content counts too.
    EXPECT_EQ(CrashReporter::tellOfNewReports(folder, defaults), QStringList{newer.fileName()});
    EXPECT_EQ(alerts.requests.size(), 2);
}
