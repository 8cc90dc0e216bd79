// The crash reporter: when the program dies of a fatal signal (a bad memory access, an illegal
// instruction, an arithmetic fault, an abort), it writes a report — the signal, the backtrace of
// the crashing thread and the program's version — into the "Crash Reports" folder of the
// application's data folder, then lets the signal end the process as it would have. At the next
// start the user is told where the report is. Nothing is sent anywhere.
//
// The handler does only what a signal handler may: everything it writes is prepared at
// installation, and it writes with plain system calls.
#pragma once

#include <QString>
#include <QStringList>

class UserDefaults;

extern const QString CrashReportsToldPreference;   // "CrashReportsTold", the reports told of
extern const QString kCrashReportsFolderName;      // "Crash Reports"
extern const QString kCrashReportExtension;        // "crash"

class CrashReporter
{
public:
    // The reports' folder in the application's data folder.
    static QString reportsFolder();

    // Installs the handler writing into folder (made when missing) with the version named in
    // each report. Installing again replaces folder and version. False (logged) when the folder
    // cannot be made.
    static bool install(const QString& folder, const QString& version);
    // The handlers in force before install come back.
    static void uninstall();
    static bool isInstalled();

    // The reports in folder that the user has not been told of yet, oldest first.
    static QStringList reportsNotYetTold(const QString& folder, const UserDefaults& defaults);
    // Remembers the reports as told (forgetting those no longer on disc).
    static void markTold(const QStringList& reports, UserDefaults& defaults);
    // At start: tells the user of the reports not yet told (one alert for all, naming the
    // folder and the newest report) and remembers them. Answers the reports told.
    static QStringList tellOfNewReports(const QString& folder, UserDefaults& defaults);
};
