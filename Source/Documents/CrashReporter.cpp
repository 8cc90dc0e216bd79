/*
 * Writes a report file when a fatal signal arrives, and at a later start tells the user of the
 * reports not yet announced. Installation fills static buffers and saves the previous signal
 * handling, because the handler works from those buffers instead of allocating. The handler
 * restores the saved handling, writes the report and raises the signal again. The telling side
 * shares only the folder and file extension with it, and keeps the names already told in the user
 * defaults.
 */
#include "Documents/CrashReporter.h"

#include "Documents/Alerts.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/Log.h"
#include "Platform/Runtime/UserDefaults.h"

#include <QDir>
#include <QFileInfo>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

const QString CrashReportsToldPreference = u"CrashReportsTold"_s;
const QString kCrashReportsFolderName = u"Crash Reports"_s;
const QString kCrashReportExtension = u"crash"_s;

namespace {

// The position in this list is also the index into the saved handling, so installing, restoring
// and the handler must all go through the same array.
constexpr std::array<int, 5> kFatalSignals = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

// Everything the handler needs, prepared while it is safe to allocate.
struct Prepared
{
    char folder[4096] = {};
    char version[256] = {};
    struct sigaction previous[kFatalSignals.size()] = {};
};
// Filled by install before the handlers are registered and only read by the handler, which
// therefore needs no lock.
Prepared gPrepared;
std::atomic<bool> gInstalled = false;
// A stack of its own, so that a crash from running out of stack can still be reported.
alignas(16) char gAlternateStack[64 * 1024];

const char* signalName(int signal)
{
    switch (signal) {
    case SIGSEGV: return "SIGSEGV (bad memory access)";
    case SIGBUS: return "SIGBUS (bad memory access)";
    case SIGILL: return "SIGILL (illegal instruction)";
    case SIGFPE: return "SIGFPE (arithmetic fault)";
    case SIGABRT: return "SIGABRT (abort)";
    default: return "a fatal signal";
    }
}

// Signal-safe writing: no allocation, no locale, no stdio.
void writeText(int fd, const char* text)
{
    // A write may take only part of the text, so the loop goes on with the rest. An interrupted
    // call is repeated, while any other failure gives up on this text without reporting it.
    size_t length = std::strlen(text);
    while (length > 0) {
        const ssize_t written = ::write(fd, text, length);
        if (written <= 0) {
            if (written < 0 && errno == EINTR)
                continue;
            return;
        }
        text += written;
        length -= size_t(written);
    }
}

// Writes the decimal digits of value into buffer (at least 21 bytes); answers buffer.
char* decimal(unsigned long long value, char* buffer)
{
    // The largest 64-bit value has 20 digits, which with the ending zero makes the 21 bytes asked
    // of the buffer. Digits come out lowest first and are then reversed: 305 is collected as 5, 0,
    // 3. The do loop runs once even for 0, giving "0".
    char digits[21];
    int count = 0;
    do {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (int i = 0; i < count; ++i)
        buffer[i] = digits[count - 1 - i];
    buffer[count] = 0;
    return buffer;
}

void appendText(char* buffer, size_t capacity, const char* text)
{
    const size_t used = std::strlen(buffer);
    const size_t length = std::strlen(text);
    // The 1 is for the ending zero. Text that does not fit is left out whole, so the buffer stays
    // a terminated string.
    if (used + length + 1 > capacity)
        return;
    std::memcpy(buffer + used, text, length + 1);
}

void handleFatalSignal(int signal)
{
    // Restore the previous handling first: a fault in here ends the process instead of looping.
    for (size_t i = 0; i < kFatalSignals.size(); ++i)
        if (kFatalSignals[i] == signal)
            ::sigaction(signal, &gPrepared.previous[i], nullptr);

    // The extra 64 bytes hold what follows the folder: 15 characters of name, up to 20 digits of
    // time, a dash, up to 20 digits of process id and 6 of extension make 62, plus the ending
    // zero.
    char path[4096 + 64] = {};
    // Shared by all the conversions below; each result is copied or written out before the next
    // call overwrites it.
    char number[24];
    appendText(path, sizeof path, gPrepared.folder);
    appendText(path, sizeof path, "/Frambly Nixel ");
    appendText(path, sizeof path, decimal((unsigned long long)::time(nullptr), number));
    appendText(path, sizeof path, "-");
    appendText(path, sizeof path, decimal((unsigned long long)::getpid(), number));
    appendText(path, sizeof path, ".crash");
    // O_EXCL refuses a name that already exists, so an earlier report is not overwritten. If
    // opening fails, the report is skipped and the signal is still raised below. Mode 0600 lets
    // only the owner read the file.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        writeText(fd, "Frambly Nixel quit unexpectedly.\nVersion: ");
        writeText(fd, gPrepared.version);
        writeText(fd, "\nSignal: ");
        writeText(fd, decimal((unsigned long long)signal, number));
        writeText(fd, " ");
        writeText(fd, signalName(signal));
        writeText(fd, "\nTime: ");
        writeText(fd, decimal((unsigned long long)::time(nullptr), number));
        writeText(fd, " seconds since 1970\nProcess: ");
        writeText(fd, decimal((unsigned long long)::getpid(), number));
        writeText(fd, "\n\nBacktrace of the crashing thread:\n");
        void* frames[128];
        const int count = ::backtrace(frames, int(std::size(frames)));
        ::backtrace_symbols_fd(frames, count, fd);
        ::close(fd);
    }
    // Ends the process the way the signal would have (a core file where the system keeps them).
    ::raise(signal);
}

void copyInto(char* target, size_t capacity, const QByteArray& text)
{
    // Longer text is cut to leave room for the ending zero: a version of 300 bytes keeps its first
    // 255.
    const size_t length = std::min(size_t(text.size()), capacity - 1);
    std::memcpy(target, text.constData(), length);
    target[length] = 0;
}

} // namespace

QString CrashReporter::reportsFolder()
{
    // Without a data folder the answer is empty, which install refuses and reportsNotYetTold takes
    // as having no reports.
    const QString support = applicationSupportFolder();
    return support.isEmpty() ? QString() : support + u'/' + kCrashReportsFolderName;
}

bool CrashReporter::install(const QString& folder, const QString& version)
{
    // mkpath also succeeds when the folder is already there, so only a real failure ends here.
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        logFailure(u"the crash reporter cannot keep reports in %1"_s.arg(folder));
        return false;
    }
    // Made absolute now, so that a later change of the working directory does not move the
    // reports.
    const QByteArray encodedFolder = QFile::encodeName(QFileInfo(folder).absoluteFilePath());
    // A folder of exactly 4096 bytes is refused too, since the ending zero needs one. This check
    // comes before anything is changed, so a failed call leaves an earlier installation in force.
    if (size_t(encodedFolder.size()) >= sizeof gPrepared.folder) {
        logFailure(u"the crash reporter cannot keep reports in %1: the path is too long"_s.arg(folder));
        return false;
    }
    // Without this, the sigaction calls below would save our own handler as the previous one, and
    // the handler would then restore itself and be entered again by its own raise.
    if (gInstalled)
        uninstall();
    copyInto(gPrepared.folder, sizeof gPrepared.folder, encodedFolder);
    copyInto(gPrepared.version, sizeof gPrepared.version, (version.isEmpty() ? u"unknown"_s : version).toUtf8());
    // The first backtrace loads the unwinder; done here, where loading a library is allowed.
    void* warm[4];
    ::backtrace(warm, 4);

    // Set up before the handlers, which ask to run on this stack through SA_ONSTACK.
    stack_t stack = {};
    stack.ss_sp = gAlternateStack;
    stack.ss_size = sizeof gAlternateStack;
    ::sigaltstack(&stack, nullptr);
    struct sigaction action = {};
    action.sa_handler = handleFatalSignal;
    action.sa_flags = SA_ONSTACK;
    // No further signals are blocked while the handler runs. The one being handled is blocked by
    // default, so the raise at its end takes effect once the handler returns, under the restored
    // handling.
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < kFatalSignals.size(); ++i)
        ::sigaction(kFatalSignals[i], &action, &gPrepared.previous[i]);
    gInstalled = true;
    return true;
}

void CrashReporter::uninstall()
{
    // The exchange lets just one call restore the handling; calling this when nothing is installed
    // does nothing.
    if (!gInstalled.exchange(false))
        return;
    for (size_t i = 0; i < kFatalSignals.size(); ++i)
        ::sigaction(kFatalSignals[i], &gPrepared.previous[i], nullptr);
}

bool CrashReporter::isInstalled()
{
    return gInstalled;
}

QStringList CrashReporter::reportsNotYetTold(const QString& folder, const UserDefaults& defaults)
{
    if (folder.isEmpty())
        return {};
    const QStringList told = defaults.objectForKey(CrashReportsToldPreference).toStringList();
    QStringList reports;
    // Time alone sorts newest first, so Reversed puts the oldest first. tellOfNewReports relies on
    // this when it names the last entry as the newest.
    const QFileInfoList files = QDir(folder).entryInfoList({u"*."_s + kCrashReportExtension},
                                                           QDir::Files | QDir::NoSymLinks, QDir::Time | QDir::Reversed);
    for (const QFileInfo& file : files)
        if (!told.contains(file.fileName()))
            reports.append(file.absoluteFilePath());
    return reports;
}

void CrashReporter::markTold(const QStringList& reports, UserDefaults& defaults)
{
    // Only file names are kept, and the folder to check them in is taken from the first report, so
    // the reports passed should share one folder. With a and b remembered, b deleted and c new,
    // the list becomes a, c.
    QStringList told;
    for (const QString& name : defaults.objectForKey(CrashReportsToldPreference).toStringList()) {
        // Names of reports the user has since deleted are dropped, so the list stays short.
        if (!reports.isEmpty() && QFileInfo::exists(QFileInfo(reports.front()).absolutePath() + u'/' + name))
            told.append(name);
    }
    for (const QString& report : reports) {
        const QString name = QFileInfo(report).fileName();
        if (!told.contains(name))
            told.append(name);
    }
    defaults.setObject(told, CrashReportsToldPreference);
}

QStringList CrashReporter::tellOfNewReports(const QString& folder, UserDefaults& defaults)
{
    const QStringList reports = reportsNotYetTold(folder, defaults);
    // Leaving here also keeps markTold from getting an empty list, with which it would forget
    // every remembered name.
    if (reports.isEmpty())
        return {};
    Alerts::runWithKeys(u"CrashReportMessage"_s, u"CrashReportInformative"_s,
                        {QDir::toNativeSeparators(reports.back()), QDir::toNativeSeparators(folder)}, {u"OK"_s},
                        AlertStyle::Informational);
    // Done after the alert call, so if the process ends before that returns, the same reports are
    // told again at the next start.
    markTold(reports, defaults);
    return reports;
}
