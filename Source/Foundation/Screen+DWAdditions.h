// Screens and their resolution. The resolution sizes the bitmaps the application renders for
// the screen, so background renderers ask for it too: only the main thread measures a screen,
// and every answer goes through one process-wide cache guarded by its own lock.
#pragma once

#include "Platform/Geometry/Geometry.h"

#include <QSize>
#include <QSizeF>
#include <QString>

class QScreen;

// What measuring a screen needs to know; describeScreen fills it from a real screen and tests
// make their own.
struct ScreenDescription
{
    QString screenNumber;        // the cache key
    QSize pixelSize;             // device pixels wide and high
    QSizeF physicalSizeMM;       // the display's size in millimetres; 0 x 0 when unknown
    QSizeF resolution{72, 72};   // points per inch of the device (72 times the pixel ratio)
};

// The first screen of the system's list; nullptr when there is none.
QScreen* menuBarScreen();

ScreenDescription describeScreen(const QScreen& screen);

// The screen's resolution in dots per inch, the same on both axes: the root mean square of the
// horizontal and vertical resolutions in points. A display that reports no physical size
// measures 96. Off the main thread nothing is measured: the answer is the first value in the
// cache, or 96 when it is empty. A null screen (no screen at all) answers 96.
Size dpi(const QScreen* screen);
Size dpi(const ScreenDescription& screen);

// Empties the cache (tests).
void _clearScreenDPICache();
