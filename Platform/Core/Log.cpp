/*
 * Routes a failure line into the innermost living LogCapture or, when none lives, to Qt's logging.
 * Captures form a stack linked through _previous: the constructor pushes onto currentCapture and
 * the destructor restores the one before, so they must be destroyed in the reverse order of their
 * creation. One mutex guards that stack and the stored lines.
 */
#include "Platform/Core/Log.h"

#include <QLoggingCategory>

#include <mutex>

Q_LOGGING_CATEGORY(lcFrambly, "frambly")

namespace {
std::mutex captureMutex;         // guards currentCapture and every capture's lines
LogCapture* currentCapture = nullptr;
}

struct LogCapture::Store
{
    QStringList lines;
};

void logFailure(const QString& line)
{
    {
        std::lock_guard<std::mutex> lock(captureMutex);
        if (currentCapture) {
            currentCapture->_store->lines.append(line);
            return;
        }
    }
    // The lock is released by now, so a Qt message handler that itself calls logFailure does not
    // deadlock.
    qCWarning(lcFrambly).noquote() << line;
}

LogCapture::LogCapture()
    : _store(new Store)
{
    std::lock_guard<std::mutex> lock(captureMutex);
    _previous = currentCapture;
    currentCapture = this;
}

LogCapture::~LogCapture()
{
    {
        std::lock_guard<std::mutex> lock(captureMutex);
        currentCapture = _previous;
    }
    delete _store;
}

QStringList LogCapture::lines() const
{
    std::lock_guard<std::mutex> lock(captureMutex);
    return _store->lines;
}

bool LogCapture::contains(const QString& fragment) const
{
    std::lock_guard<std::mutex> lock(captureMutex);
    for (const QString& line : _store->lines)
        if (line.contains(fragment))
            return true;
    return false;
}

void LogCapture::clear()
{
    std::lock_guard<std::mutex> lock(captureMutex);
    _store->lines.clear();
}

void LogCapture::append(const QString& line)
{
    std::lock_guard<std::mutex> lock(captureMutex);
    _store->lines.append(line);
}
