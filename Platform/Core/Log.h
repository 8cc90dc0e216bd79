// One-line failure messages. Every failure the program reports without stopping goes
// through logFailure, so that tests can capture what was logged.
#pragma once

#include <QString>
#include <QStringList>

// Writes one line to the log (Qt's message handler, category "frambly", warning level).
void logFailure(const QString& line);

// Captures the lines logged through logFailure while it lives (on any thread) and keeps them
// from the console. Captures nest; the innermost one receives the lines.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const;
    bool contains(const QString& fragment) const;
    void clear();

private:
    friend void logFailure(const QString& line);
    void append(const QString& line);
    LogCapture* _previous = nullptr;
    struct Store;
    Store* _store;
};
