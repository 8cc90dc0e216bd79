/*
 * Checks the cursor, timer, screen, image and selection helpers through their visible results:
 * pixels, hot spots, firing times, log lines and model contents. The timer tests depend on waitFor
 * and wait to run the Qt event loop, since no timeout is delivered while a test body merely
 * blocks. The image tests draw on a plain background and then measure which pixels changed. Two
 * pieces of state outlive a single test, the application resource folder and the cache of screen
 * resolutions, so the tests that touch them put the folder back or clear the cache before they
 * end. Pixmaps, cursors and screens need a running QGuiApplication.
 */
#include "Foundation/ArrayController+DWAdditions.h"
#include "Foundation/Cursor+DWAdditions.h"
#include "Foundation/Image+DWAdditions.h"
#include "Foundation/Screen+DWAdditions.h"
#include "Foundation/Timer+DWAdditions.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/Log.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QPixmap>
#include <QScreen>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace {

// Runs the event loop until the condition holds or the time is up.
template <typename Condition>
bool waitFor(Condition condition, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // limit of 0 ms.
    while (!condition()) {
        if (clock.elapsed() > milliseconds)
            return false;
        // Handles pending events for up to 5 ms and returns early when there are none; the short
        // sleep then keeps the loop from spinning at full load.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// Uses a condition that never holds, so the full time passes while timers and other events are
// still delivered. The false result is expected and dropped.
void wait(int milliseconds)
{
    waitFor([] { return false; }, milliseconds);
}

// ---- cursors

TEST(CursorAdditions, ResizeCursorsComeFromTheirImages)
{
    // Capturing starts before the cursors are requested, so a message about a picture that failed
    // to load would be seen below.
    LogCapture log;
    for (const QCursor& cursor : {resizeHorizontalCursor(), resizeDiagonalUpCursor(),
                                  resizeVerticalCursor(), resizeDiagonalDownCursor()}) {
        EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
        EXPECT_EQ(cursor.hotSpot(), QPoint(8, 8));
        EXPECT_EQ(cursor.pixmap().size(), QSize(16, 16));
    }
    EXPECT_TRUE(log.lines().isEmpty());

    const QCursor missing = dwCursorWithImageNamed(QStringLiteral("NoSuchCursor"));
    EXPECT_EQ(missing.shape(), Qt::ArrowCursor);
    EXPECT_TRUE(log.contains(QStringLiteral("NoSuchCursor")));
}

// The canvas asks for the resize cursors at every rebuild of its cursor rectangles: the loaded
// cursor is kept, yet another resource folder still gives its own picture and a missing
// picture still logs each time.
TEST(CursorAdditions, LoadedCursorsAreKeptPerResourceFolder)
{
    const QCursor first = resizeVerticalCursor();
    const QCursor again = resizeVerticalCursor();
    EXPECT_EQ(again.hotSpot(), first.hotSpot());
    // Equal cache keys mean that both cursors share the same pixmap data, which a second load from
    // disk would not give.
    EXPECT_EQ(again.pixmap().cacheKey(), first.pixmap().cacheKey());
    EXPECT_EQ(again.pixmap().toImage(), first.pixmap().toImage());

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("images")));
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    // This is the only picture in the temporary folder. The vertical resize cursor finds it, while
    // the horizontal one finds nothing.
    ASSERT_TRUE(red.save(dir.filePath(QStringLiteral("images/Resize2.png"))));
    // The folder setting is global. No ASSERT stands between this call and the reset below, so a
    // failed check cannot return early and leave later tests reading from the temporary folder.
    setApplicationResourcesPath(dir.path());
    const QCursor elsewhere = resizeVerticalCursor();
    LogCapture log;
    const QCursor missing = resizeHorizontalCursor();
    const QCursor missingAgain = resizeHorizontalCursor();
    setApplicationResourcesPath(QString());

    EXPECT_EQ(elsewhere.hotSpot(), QPoint(8, 8));
    // The conversion gives a known pixel layout, so the value can be compared with opaque red
    // whatever format the pixmap uses internally.
    EXPECT_EQ(elsewhere.pixmap().toImage().convertToFormat(QImage::Format_ARGB32).pixel(4, 4), qRgb(255, 0, 0));
    EXPECT_NE(elsewhere.pixmap().toImage(), first.pixmap().toImage());
    EXPECT_EQ(missing.shape(), Qt::ArrowCursor);
    EXPECT_EQ(missingAgain.shape(), Qt::ArrowCursor);
    // Two requests give two lines: the arrow fallback is not remembered as if it were the loaded
    // picture.
    EXPECT_EQ(log.lines().size(), 2);

    // Back in the usual folder the kept cursor comes back.
    EXPECT_EQ(resizeVerticalCursor().pixmap().cacheKey(), first.pixmap().cacheKey());
}

// ---- timers

TEST(TimerAdditions, PausedTimerStaysQuiet)
{
    QTimer timer;
    timer.setInterval(100);
    int fired = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++fired; });
    timer.start();
    pause(timer);
    // Three times the interval, long enough for a timer that was still running to fire.
    wait(300);
    EXPECT_EQ(fired, 0);
    EXPECT_FALSE(timer.isActive());
}

TEST(TimerAdditions, ResumedTimerFiresAtOnceThenKeepsItsInterval)
{
    // The interval is long next to the margins, so a loaded machine cannot blur the two.
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);  // coarse timers may fire 5% early
    timer.setInterval(1500);
    int fired = 0;
    QElapsedTimer clock;
    qint64 firstAt = -1, secondAt = -1;
    // The first firing writes firstAt and later ones write secondAt. Both count from the clock
    // start just before resume, so firstAt is the delay caused by resume alone.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        (++fired == 1 ? firstAt : secondAt) = clock.elapsed();
    });
    timer.start();
    pause(timer);
    clock.start();
    resume(timer);
    // The limit is less than half the interval, so a timer that merely restarted its 1500 ms would
    // fail here.
    ASSERT_TRUE(waitFor([&] { return fired == 1; }, 700));
    EXPECT_LT(firstAt, 700);
    EXPECT_EQ(timer.interval(), 1500);
    EXPECT_TRUE(timer.isActive());
    ASSERT_TRUE(waitFor([&] { return fired == 2; }, 4000));
    // Shows that the quick first firing did not leave a short interval behind; 100 ms of slack is
    // allowed.
    EXPECT_GE(secondAt - firstAt, 1400);
    timer.stop();
}

TEST(TimerAdditions, PauseBeforeThePendingFiringKeepsTheInterval)
{
    QTimer timer;
    timer.setInterval(500);
    int fired = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++fired; });
    // No events are processed between these two calls, so the immediate firing is still pending
    // when pause has to cancel it.
    resume(timer);
    pause(timer);
    wait(50);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(timer.interval(), 500);
    EXPECT_FALSE(timer.isActive());
}

// ---- screens

ScreenDescription fakeScreen(const QString& number, QSize pixels, QSizeF mm,
                             QSizeF resolution = QSizeF(72, 72))
{
    ScreenDescription s;
    s.screenNumber = number;
    s.pixelSize = pixels;
    s.physicalSizeMM = mm;
    s.resolution = resolution;
    return s;
}

struct DPICase
{
    const char* name;
    ScreenDescription screen;
    float expected;
};

TEST(ScreenAdditions, DPIFromAFakeScreen)
{
    const DPICase cases[] = {
        // 1920 px over 508 mm (20 in) = 96 dpi on both axes.
        {"square 96", fakeScreen("a", {1920, 1080}, {508, 285.75}), 96},
        // 100 dpi across, 50 dpi down: the root mean square of the two, sqrt((100² + 50²) / 2).
        {"uneven axes", fakeScreen("b", {1000, 500}, {254, 254}), float(std::sqrt(6250.0))},
        // Twice the pixels at twice the resolution: the same size in points.
        {"retina", fakeScreen("c", {3840, 2160}, {508, 285.75}, {144, 144}), 96},
        {"no physical size", fakeScreen("d", {1920, 1080}, {0, 0}), 96},
        {"one side missing", fakeScreen("e", {1920, 1080}, {508, 0}), 96},
    };
    for (const DPICase& c : cases) {
        // Results are kept by screen number, so a value left from an earlier measurement could
        // otherwise answer for this case.
        _clearScreenDPICache();
        const Size d = dpi(c.screen);
        EXPECT_NEAR(d.width, c.expected, 0.01) << c.name;
        EXPECT_EQ(d.width, d.height) << c.name;
    }
    _clearScreenDPICache();
}

TEST(ScreenAdditions, CacheAndBackgroundThreads)
{
    _clearScreenDPICache();
    Size background;
    std::thread([&] { background = dpi(fakeScreen("x", {1000, 1000}, {254, 254})); }).join();
    EXPECT_EQ(background, Size(96, 96));  // nothing measured off the main thread

    // The same screen now gives 1000 px / 10 in = 100, so the 96 handed to the background thread
    // was not stored in the cache.
    const Size first = dpi(fakeScreen("x", {1000, 1000}, {254, 254}));
    EXPECT_FLOAT_EQ(first.width, 100);
    // Cached by screen number: a changed description of the same screen answers the cache.
    EXPECT_EQ(dpi(fakeScreen("x", {2000, 2000}, {254, 254})), first);
    EXPECT_FLOAT_EQ(dpi(fakeScreen("y", {2000, 2000}, {254, 254})).width, 200);

    // Off the main thread a screen not yet measured gets the first value of the cache; one that
    // was measured gets its own.
    Size unknown, known;
    // Measuring would give 50 for "z" and 25.4 for "y", so the expected 100 and 200 can only come
    // from the cache. The join makes both results readable here.
    std::thread([&] {
        unknown = dpi(fakeScreen("z", {500, 500}, {254, 254}));
        known = dpi(fakeScreen("y", {1, 1}, {1, 1}));
    }).join();
    EXPECT_EQ(unknown, first);
    EXPECT_FLOAT_EQ(known.width, 200);
    _clearScreenDPICache();
}

TEST(ScreenAdditions, RealScreen)
{
    _clearScreenDPICache();
    QScreen* screen = menuBarScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen, QGuiApplication::screens().first());
    // Measured on the main thread first, so that the background calls below have a cached value to
    // find.
    const Size d = dpi(screen);
    EXPECT_GT(d.width, 0);
    EXPECT_EQ(d.width, d.height);
    Size background;
    std::thread([&] { background = dpi(screen); }).join();
    EXPECT_EQ(background, d);
    Size noScreen;
    // The cast selects the overload for screen pointers. A null screen off the main thread gets
    // the first cached value.
    std::thread([&] { noScreen = dpi(static_cast<const QScreen*>(nullptr)); }).join();
    EXPECT_EQ(noScreen, d);
    _clearScreenDPICache();
}

// ---- images

// The bounds of pixels that differ from the background colour.
QRect changedBounds(const QImage& image, QRgb background)
{
    // Starts as a null rectangle, which a union ignores, so an unchanged image gives an empty
    // result.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != background)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

bool hasWhitishPixel(const QImage& image, const QRect& area)
{
    // The bottom and right of a QRect are inclusive, hence <= in both loops.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 230 && c.green() > 230 && c.blue() > 230)
                return true;
        }
    }
    return false;
}

TEST(ImageAdditions, BadgeArtworkBySizeOfTheNumber)
{
    const QRgb background = qRgb(20, 40, 160);
    struct Case
    {
        // The values sit around the points where the artwork changes width, such as 99 and 100 or
        // 99999 and 100000. A negative number is included too.
        int number;
        int badgeWidth;  // 0: no artwork
    } cases[] = {{1, 48}, {99, 48}, {-5, 48}, {100, 62}, {999, 62}, {1000, 76}, {99999, 92}, {100000, 0}};
    for (const auto& c : cases) {
        QImage image(200, 120, QImage::Format_ARGB32_Premultiplied);
        image.fill(background);
        addBadgeWithNumber(image, c.number);
        const QRect changed = changedBounds(image, background);
        ASSERT_FALSE(changed.isEmpty()) << c.number;
        // Everything drawn hugs the top-right corner.
        EXPECT_GE(changed.right(), 195) << c.number;
        EXPECT_LE(changed.top(), c.badgeWidth ? 8 : 20) << c.number;
        if (c.badgeWidth) {
            // For the 48 pixel badge the leftmost changed pixel must lie between 152 and 156.
            EXPECT_GE(changed.left(), 200 - c.badgeWidth) << c.number;
            EXPECT_LE(changed.left(), 200 - c.badgeWidth + 4) << c.number;
        } else {
            // Only the digits: nothing of the red artwork.
            for (int y = changed.top(); y <= changed.bottom(); ++y) {
                for (int x = changed.left(); x <= changed.right(); ++x) {
                    const QColor p = image.pixelColor(x, y);
                    // Blends of white digits with the background do not match: once red passes
                    // 150, green is already near 159. Only a truly red pixel does.
                    EXPECT_FALSE(p.red() > 150 && p.green() < 100) << c.number;
                }
            }
            EXPECT_GT(changed.width(), 50);
        }
        EXPECT_TRUE(hasWhitishPixel(image, changed)) << c.number;
    }
}

TEST(ImageAdditions, BadgeOnPaletteAndOneBitPictures)
{
    // Pictures read from GIF or palette PNG files come as palette images, which a painter
    // cannot draw on.
    for (const QImage::Format format :
         {QImage::Format_Indexed8, QImage::Format_Mono, QImage::Format_MonoLSB}) {
        QImage source(200, 120, QImage::Format_RGB32);
        source.fill(qRgb(20, 40, 160));
        QImage image = source.convertToFormat(format);
        addBadgeWithNumber(image, 7);
        ASSERT_FALSE(image.isNull()) << format;
        EXPECT_EQ(image.size(), QSize(200, 120)) << format;
        // The red artwork is there, in the top-right corner, and nothing else changed colour.
        const QColor corner = image.pixelColor(160, 24);
        // With a single digit the badge is 48 pixels wide and starts near x = 152, so this point
        // lies within it.
        EXPECT_GT(corner.red(), 150) << format;
        EXPECT_LT(corner.green(), 100) << format;
        // Compared with a fresh conversion and not with the original blue, because a one-bit image
        // cannot hold that colour.
        EXPECT_EQ(image.pixelColor(10, 100), source.convertToFormat(format).pixelColor(10, 100))
            << format;
    }
}

TEST(ImageAdditions, CGImageIsAnIndependentBitmap)
{
    QImage source(4, 3, QImage::Format_RGB32);
    source.fill(Qt::red);
    QImage copy = CGImage(source);
    EXPECT_EQ(copy.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(copy.size(), QSize(4, 3));
    // Writing to the copy must leave the source red, so the two may not share pixels.
    copy.setPixel(0, 0, qRgb(0, 0, 0));
    EXPECT_EQ(source.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_TRUE(CGImage(QImage()).isNull());
}

TEST(ImageAdditions, CIImageCoversThePicture)
{
    QImage source(5, 4, QImage::Format_ARGB32_Premultiplied);
    source.fill(Qt::blue);
    const FilterImage image = CIImage(source);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.extent(), Rect(0, 0, 5, 4));
    EXPECT_TRUE(CIImage(QImage()).isNull());
}

// ---- selection

TEST(ArrayControllerAdditions, SelectionHelpers)
{
    QStringListModel model({"a", "b", "c", "d", "e"});
    QItemSelectionModel selection(&model);

    EXPECT_FALSE(selectedObject(selection).isValid());
    setSelectedObject(selection, model.index(3));
    EXPECT_EQ(selectedObject(selection), model.index(3));
    setSelectedObject(selection, model.index(1));
    // A new selection replaces the old one; row 3 is no longer selected.
    EXPECT_EQ(selection.selectedRows().size(), 1);
    EXPECT_EQ(selectedObject(selection).data().toString(), "b");

    // Row 1 is still selected, and rows 4 and 0 are added in that order, so the answer "a" follows
    // row order and not the order of selecting.
    selection.select(model.index(4), QItemSelectionModel::Select);
    selection.select(model.index(0), QItemSelectionModel::Select);
    EXPECT_EQ(selectedObject(selection).data().toString(), "a");  // first in content order

    // Rows 0, 1 and 4 go. Each removal shifts the rows after it, so stale row numbers would delete
    // the wrong entries.
    removeAllSelectedObjects(selection);
    EXPECT_EQ(model.stringList(), QStringList({"c", "d"}));
    EXPECT_FALSE(selectedObject(selection).isValid());

    setSelectedObject(selection, model.index(0));
    // An invalid index clears the selection, and removing with nothing selected then leaves both
    // rows in place.
    setSelectedObject(selection, QModelIndex());
    EXPECT_FALSE(selection.hasSelection());
    removeAllSelectedObjects(selection);
    EXPECT_EQ(model.rowCount(), 2);
}

} // namespace
