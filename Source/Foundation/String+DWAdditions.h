// String operations the application adds: drawing a label centred in a rectangle, and new
// identities for comics, styles and resources.
#pragma once

#include "Platform/Geometry/Geometry.h"

#include <QColor>
#include <QFont>
#include <QString>

class QPainter;

// Draws the string with the font and colour centred in the rectangle, clipped to it; the
// painter's state is restored afterwards.
void drawCenteredInRect(QPainter& painter, const QString& string, const Rect& rect,
                        const QFont& font, const QColor& color = Qt::black);

// A new universally unique identifier: 36 characters, upper-case hexadecimal digits grouped
// 8-4-4-4-12 with hyphens.
QString stringWithUUID();
