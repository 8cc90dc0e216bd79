// Rendering kit widgets the way a user sees them, headless.
#pragma once

#include "GoldenImages.h"
#include "Kit/KitStyle.h"
#include "Platform/Drawing/Color.h"

#include <QColor>
#include <QImage>
#include <QWidget>

namespace KitTest {

// One kit style for the tests; the application sets its own for every window.
KitStyle& style();
// Gives the widget and everything inside it the kit style.
void applyStyle(QWidget& root);
// What the widget shows, one image pixel per point.
QImage render(QWidget& widget);
QColor pixel(const QImage& image, int x, int y);
// The control shown on a plain background of that colour (the control keeps its geometry).
QImage renderOn(const Color& background, QWidget& control, QSize size);
// Shows the window, makes it active and gives the control the keyboard focus.
void focusInShownWindow(QWidget& window, QWidget& control);

} // namespace KitTest
