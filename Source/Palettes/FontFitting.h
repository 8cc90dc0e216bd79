// Fitting a font to a widget's rectangle: the font keeps its families and face and takes the
// size at which the text just fits, measured at the widget's resolution (the fitting itself
// works in points of a 72 dpi device). Main thread only.
#pragma once

#include <QFont>
#include <QRect>
#include <QString>

class QWidget;

QFont fontFittedToWidgetRect(const QFont& font, const QString& text, const QRect& rect, const QWidget& widget);
