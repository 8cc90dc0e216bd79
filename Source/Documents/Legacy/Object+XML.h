// Values of the older document dialect ("ComicData.fyc" inside a ".frambly" archive): plain text
// that is a number or a string, "color" and "font" elements, styled text whose "tspan" runs carry
// a style string in the manner of CSS, and the font and colour strings inside those style strings.
//
// The readers are tolerant: a missing node or attribute reads as nothing, 0 or the empty string;
// a font the system lacks falls back to the system font with one logged line. Every number is
// read in the C locale and only finite numbers are kept (others read as 0), whatever the user's
// locale is. The readers run on the main thread, one import at a time.
#pragma once

#include "Platform/Drawing/AttributedString.h"
#include "Platform/Drawing/Color.h"

#include <QByteArrayView>
#include <QFont>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace tinyxml2 {
class XMLNode;
}

// ---- Value nodes ----

// Any value node: a "font" element gives a QFont, "color" a Color, "text" an AttributedString;
// any other node is a number when its text, with the characters "-.0123456789e" trimmed from
// both ends, is empty (see numberFromXMLNode), else a QString. No node gives nil.
QVariant objectFromXMLNode(const tinyxml2::XMLNode* node);

// The node's text: a text node's characters, an element's own text (empty when it has none).
// No node reads as a single blank " ", so a run without characters keeps its attributes.
QString stringFromXMLNode(const tinyxml2::XMLNode* node);

// The node's text as a number: a float when the text holds ".", read as far as it is a number
// ("1.5e2" is 150); otherwise an int from the leading digits after an optional sign ("1e3" is 1,
// "-" is 0), clamped to the int range.
QVariant numberFromXMLNode(const tinyxml2::XMLNode* node);

// A "color" element as a calibrated RGB colour from its attributes "r", "g", "b" and "a"
// (0 to 1; a missing one reads as 0); nothing for no node or another node.
std::optional<Color> colorFromXMLNode(const tinyxml2::XMLNode* node);

// A "font" element: the font named by "name" at "size" when the system has it, else
// fontWithFamily with "family", "name", "size", "style" and "weight"; nothing for no node or
// another node.
std::optional<QFont> fontFromXMLNode(const tinyxml2::XMLNode* node);

// A "text" element as styled text: one run per "tspan" child, its characters
// (stringFromXMLNode of its first child) with the attributes of cssToAttributes of its "style".
// Empty for no node or another node.
AttributedString attributedStringFromXMLNode(const tinyxml2::XMLNode* node);

// ---- Style strings, font strings, colour strings ----

// The text attributes of a UTF-8 style string: declarations separated by "; ", each a property
// and a value separated by ": ", applied in order. Properties and the attributes they set:
//   "font"               font string (fontFromString)         FontAttributeName
//   "text-align"         left, right, center, justify          paragraph alignment
//   "letter-spacing"     number                                KernAttributeName
//   "text-superscript"   number                                SuperscriptAttributeName
//   "text-decoration"    underline, line-through               UnderlineStyleAttributeName or
//                                                              StrikethroughStyleAttributeName 1
//   "baseline-offset"    number                                BaselineOffsetAttributeName
//   "background-color"   colour string                         BackgroundColorAttributeName
//   "color"              colour string                         ForegroundColorAttributeName
//   "text-indent"        number                                paragraph head indent
//   "text-shadow-offset" size text "{w, h}"                    shadow offset
//   "text-shadow-blur"   number                                shadow blur radius
//   "text-shadow-color"  colour string                         shadow colour
//   "tab-stops"          "36-L 72-C ..."                       the paragraph's tab stops
// A declaration that does not split in two, an unknown property and an unknown word change
// nothing. The paragraph style (from the default one) and the shadow (the three shadow
// attributes, from the default shadow) are added when some declaration made them.
QVariantMap cssToAttributes(QByteArrayView style);

// A font from its description: the font of the PostScript (or "Family-Face") name at the size;
// else the family's font with the traits (style word "italic", weight word "bold"); the traits
// are then given to the font found. When neither is found, the system font of the size with the
// line "unable to match family: ..., reverting to system font". Never fails.
QFont fontWithFamily(const QString& family, const QString& fontName, float size, const QString& style,
                     const QString& weight);

// An unquoted font string "size name style weight family..." (the family is the rest of the
// string; the name and the family are cut at 128 characters, the style and weight words at 63;
// missing fields read as empty) through fontWithFamily. A string holding an apostrophe goes to
// fontFromQuotedString.
QFont fontFromString(const QString& string);

// A quoted font string "size 'name' style weight 'family'". When it cannot be read or names no
// font the system has (by name, else by family), the 12-point system font with the line
// "unable to match font: [...] reverting to 12 point system font".
QFont fontFromQuotedString(const QString& string);

// "r g b a" as a calibrated RGB colour; a missing or unreadable number counts as 0.
Color colorFromString(QStringView string);
