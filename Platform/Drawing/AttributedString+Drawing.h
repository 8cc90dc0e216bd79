// Drawing the attributes of styled text with Qt's text layout: the text parts turn their
// attributed text into a QTextLayout through these formats, lay it out in their shape, and draw
// it with drawTextLayout, which adds the shadows Qt's layout does not draw itself.
//
//   AttributedString       text format
//   font                   the font
//   foreground colour      the text colour (and its decorations)
//   kerning                absolute letter spacing
//   superscript            raised (above 0) or lowered (below 0) script
//   underline, strike      a single line when not 0
//   baseline offset        the run raised by that many points (lowered when negative)
//   background colour      filled behind the run's characters
//   shadow                 drawn by drawTextLayout under the text
#pragma once

#include "Platform/Drawing/AttributedString.h"

#include <QList>
#include <QPointF>
#include <QTextCharFormat>
#include <QTextLayout>

class QPainter;

// The format of a run with these attributes, in a layout whose own font is layoutFont (the font
// of runs without one). Kerning, paragraph and shadow attributes are not part of it. Values of
// the wrong kind are passed over.
QTextCharFormat charFormatForAttributes(const QVariantMap& attributes, const QFont& layoutFont);

// The format ranges of the string for QTextLayout::setFormats on a layout of layoutFont: one per
// run, and one per character in kerned runs, whose spacing is given as a percentage of each
// character's advance (Qt drops absolute spacing on devices below its default resolution).
QList<QTextLayout::FormatRange> formatRangesForAttributedString(const AttributedString& string, const QFont& layoutFont);

// Draws a layout of the string (its text, with the formats above) at the position: first the
// shadow of every run that has a shadow colour (its glyphs and decorations in that colour,
// blurred by the radius and moved by the offset, whose height runs up), then the text itself.
void drawTextLayout(QPainter& painter, const QTextLayout& layout, const AttributedString& string, const QPointF& position);
