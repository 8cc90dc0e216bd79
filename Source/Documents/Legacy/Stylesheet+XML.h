// The stylesheet of the older document dialect. It keeps flat settings named by a type word, a
// dot and a setting ("Cell.FrameColor", "Bubble.TailType"), each with its value as its first
// child node (see Object+XML.h):
//
//     <stylesheet>
//       <setting name="Cell.FrameWidth">4</setting>            settings of the default styles
//       <styles name="Bubble">                                  named styles of one type
//         <style name="Whisper"><setting name="Bubble.FrameColor"><color r=".." .../></setting></style>
//       </styles>
//     </stylesheet>
//
// Type words and the element classes they stand for: "Page" Sheet, "Cell" Panel, "Caption"
// Caption, "Bubble" Balloon, "SFX" Lettering, "Image" Image.
//
// The translators turn one setting into style values of a container: a StyleDef, or a styled
// object whose own overrides then change. Settings a translator does not list change nothing.
// A value of the wrong kind for its key (text where a colour, number or font belongs) and a
// setting without a value change nothing and log one line, so drawing never meets such a value
// and a damaged file cannot strip a built-in value. Gradient settings edit a copy of the
// container's gradient and store it back as the container's own value, so an item's override
// never edits the gradient of the style it shares.
//
// Main thread, one import at a time.
#pragma once

#include "Styles/Stylesheet.h"

#include <QString>
#include <QVariant>

#include <memory>

class StyleAccess;

namespace tinyxml2 {
class XMLElement;
}

namespace StylesheetXML {

// The element's stylesheet: the built-in default style of every class, changed by the element's
// "setting" children, and one named style per "style" child of its "styles" children. Nil when
// the element's name does not begin with "style".
std::shared_ptr<Stylesheet> stylesheetFromXML(const tinyxml2::XMLElement* element);

// Applies the element's "setting" children to the stylesheet's "default" styles, each by the type
// word its name begins with; settings of no known type (or of a type without a default style)
// are passed over.
void updateDefaultStylesFromElement(Stylesheet& stylesheet, const tinyxml2::XMLElement* element);

// One named style of the class per "style" child of a "styles" element.
void addPageStylesFromElement(Stylesheet& stylesheet, const tinyxml2::XMLElement* element);
void addPanelStylesFromElement(Stylesheet& stylesheet, const tinyxml2::XMLElement* element);
void addCaptionStylesFromElement(Stylesheet& stylesheet, const tinyxml2::XMLElement* element);
void addBalloonStylesFromElement(Stylesheet& stylesheet, const tinyxml2::XMLElement* element);
void addLetteringStylesFromElement(Stylesheet& stylesheet, const tinyxml2::XMLElement* element);
void addImageStylesFromElement(Stylesheet& stylesheet, const tinyxml2::XMLElement* element);

// A new style with the class's built-in values (not the default style as a file changed it),
// named, appended to the stylesheet and filled from the "setting" children of the element.
void addPageStyleNamed(Stylesheet& stylesheet, const QString& name, const tinyxml2::XMLElement* element);
void addPanelStyleNamed(Stylesheet& stylesheet, const QString& name, const tinyxml2::XMLElement* element);
void addCaptionStyleNamed(Stylesheet& stylesheet, const QString& name, const tinyxml2::XMLElement* element);
void addBalloonStyleNamed(Stylesheet& stylesheet, const QString& name, const tinyxml2::XMLElement* element);
void addLetteringStyleNamed(Stylesheet& stylesheet, const QString& name, const tinyxml2::XMLElement* element);
void addImageStyleNamed(Stylesheet& stylesheet, const QString& name, const tinyxml2::XMLElement* element);

// Translates one setting element, named settingName, into the container. The lettering
// translator first sets "stroke_joinStyle" to 1 for every setting it is given.
void updatePageStyleContainer(StyleAccess& container, const tinyxml2::XMLElement* setting, const QString& settingName);
void updatePanelStyleContainer(StyleAccess& container, const tinyxml2::XMLElement* setting, const QString& settingName);
void updateCaptionStyleContainer(StyleAccess& container, const tinyxml2::XMLElement* setting, const QString& settingName);
void updateBalloonStyleContainer(StyleAccess& container, const tinyxml2::XMLElement* setting, const QString& settingName);
void updateLetteringStyleContainer(StyleAccess& container, const tinyxml2::XMLElement* setting,
                                   const QString& settingName);
void updateImageStyleContainer(StyleAccess& container, const tinyxml2::XMLElement* setting, const QString& settingName);

// The value of the setting's first child node (objectFromXMLNode); nil when it has none. The
// name is not used.
QVariant valueFromFirstChild(const tinyxml2::XMLElement* setting, const QString& name);

// The smart shape of an old frame style number: "smartShape%d" with 1, 10, 12, 11, 13, 14 for
// the old styles 1 to 6 and 0 for any other.
QString _mapOldStyleToNewShape(int oldStyle);

} // namespace StylesheetXML
