#include "Foundation/Screen+DWAdditions.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>

#include <cmath>
#include <mutex>
#include <utility>
#include <vector>

namespace {

constexpr Size kFallbackDPI{96, 96};

// Screen -> resolution, in the order measured, so "the first value" is well defined. Entries
// of real screens also remember the screen's address, so that a background thread finds its
// screen's value without reading the screen.
struct DPIEntry
{
    QString screenNumber;
    const QScreen* screen;
    Size value;
};

struct DPICache
{
    std::mutex lock;
    std::vector<DPIEntry> entries;
};

DPICache& cache()
{
    static DPICache* const shared = [] {
        auto* c = new DPICache;
        c->entries.reserve(5);
        return c;
    }();
    return *shared;
}

bool onMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

Size measure(const ScreenDescription& screen)
{
    const QSizeF mm = screen.physicalSizeMM;
    const QSizeF res = screen.resolution;
    // A display that does not report its size (either side) measures the usual 96.
    if (!(mm.width() > 0) || !(mm.height() > 0) || !(res.width() > 0) || !(res.height() > 0)
        || screen.pixelSize.isEmpty())
        return kFallbackDPI;
    const double dpiX = screen.pixelSize.width() / (mm.width() / 25.4);
    const double dpiY = screen.pixelSize.height() / (mm.height() / 25.4);
    const double sx = dpiX / res.width() * 72;
    const double sy = dpiY / res.height() * 72;
    const float d = float(std::sqrt((sx * sx + sy * sy) * 0.5));
    return Size(d, d);
}

} // namespace

QScreen* menuBarScreen()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return nullptr;
    const QList<QScreen*> screens = QGuiApplication::screens();
    return screens.isEmpty() ? nullptr : screens.first();
}

ScreenDescription describeScreen(const QScreen& screen)
{
    ScreenDescription description;
    const double ratio = screen.devicePixelRatio();
    description.screenNumber = screen.name();
    description.pixelSize = QSize(int(std::lround(screen.geometry().width() * ratio)),
                                  int(std::lround(screen.geometry().height() * ratio)));
    description.physicalSizeMM = screen.physicalSize();
    description.resolution = QSizeF(72 * ratio, 72 * ratio);
    return description;
}

namespace {

Size lookUpOrMeasure(const ScreenDescription* description, const QScreen* screen)
{
    DPICache& c = cache();
    std::lock_guard<std::mutex> guard(c.lock);
    for (const DPIEntry& entry : c.entries) {
        if ((screen && entry.screen == screen)
            || (description && entry.screenNumber == description->screenNumber))
            return entry.value;
    }
    if (!onMainThread() || (!description && !screen))
        return c.entries.empty() ? kFallbackDPI : c.entries.front().value;
    const ScreenDescription measured = description ? *description : describeScreen(*screen);
    // A screen measured under another address (a fake, or a screen object made anew) is
    // found by its number.
    for (const DPIEntry& entry : c.entries) {
        if (entry.screenNumber == measured.screenNumber)
            return entry.value;
    }
    const Size value = measure(measured);
    c.entries.push_back({measured.screenNumber, screen, value});
    return value;
}

} // namespace

Size dpi(const ScreenDescription& screen)
{
    return lookUpOrMeasure(&screen, nullptr);
}

Size dpi(const QScreen* screen)
{
    return lookUpOrMeasure(nullptr, screen);
}

void _clearScreenDPICache()
{
    DPICache& c = cache();
    std::lock_guard<std::mutex> guard(c.lock);
    c.entries.clear();
}
