// Rendering kit widgets the way a user sees them, headless.
#pragma once

#include "Kit/KitStyle.h"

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
// Pixels differing by more than the tolerance in any channel.
int differingPixels(const QImage& a, const QImage& b, int tolerance);
// Compares with the reviewed picture of that name in the fixtures; FRAMBLY_WRITE_GOLDENS=1
// writes it instead (look at it before committing).
void expectMatchesGolden(const QImage& image, const QString& name);

} // namespace KitTest
