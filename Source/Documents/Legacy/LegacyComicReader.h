// Builds a comic from the older document dialect ("ComicData.fyc" inside a ".frambly" archive):
// the stylesheet, page and view settings, one single-page sheet per old page, and the old page
// items as panels, captions, images, lettering and balloons with their bubbles and tails.
//
//   <comic>
//     <stylesheet>...</stylesheet>                     see Stylesheet+XML.h
//     <attributes><setting name="pageSize">{612, 792}</setting>...</attributes>
//     <pages>
//       <element oid="p1"><style name="default"/>
//         <elements>
//           <element type="panel" oid="3" x=".." y=".." w=".." h=".." angle="..">
//             <style name=".."><setting name="Cell.FrameWidth">2</setting></style>
//             <attributes><setting name="irregular">1</setting></attributes>
//             <points count="4"><point x=".." y=".."/>...</points>
//             <elements>...items of the panel...</elements>
//           </element>
//           <element type="balloon" oid="7" .../>
//           <element type="subballoon" ...><attributes><setting name="master">7</setting>
//             <setting name="type">speech</setting></attributes><text>...</text></element>
//           <element type="balloontail" .../>
//         </elements>
//       </element>
//     </pages>
//   </comic>
//
// Bubbles ("subballoon") and tails ("balloontail") name their balloon by its "oid" in the setting
// "master". One that comes before its balloon waits in the page's orphan queue and gets one more
// try once the page's items are read; one that still finds no balloon is dropped with a logged
// line, as is one whose master is not a balloon. A tail gets the generated thought tail only
// when its own balloon is a thought balloon.
//
// One reader per import holds what the reading needs across items (the oid map, the orphans,
// the page offsets, the thought balloons). Main thread.
#pragma once

#include "Platform/Geometry/Geometry.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QUrl>

#include <memory>
#include <vector>

class Balloon;
class Comic;
class DocumentServices;
class Element;
class ElementContext;
class Part;
class Sheet;
class Stylesheet;
class StyledObject;

namespace tinyxml2 {
class XMLElement;
}

class LegacyComicReader
{
public:
    LegacyComicReader() = default;

    // The comic read from the data (an XML text of exactly that length, white space in text
    // kept), built on the template comic found at themeURL (a template package); nil when the
    // data holds no element.
    std::shared_ptr<Comic> comicWithThemeURL(const QUrl& themeURL, DocumentServices* document, const QByteArray& data);
    // The same on a template already read.
    std::shared_ptr<Comic> comicWithTheme(const std::shared_ptr<Comic>& theme, const QUrl& themeURL,
                                          DocumentServices* document, const QByteArray& data);
    std::shared_ptr<Comic> comicWithTheme(const std::shared_ptr<Comic>& theme, const QUrl& themeURL,
                                          DocumentServices* document, const tinyxml2::XMLElement* root);
    // The template package at the URL, read as a template; nil (logged) when it cannot be read.
    static std::shared_ptr<Comic> themeFromURL(const QUrl& themeURL);

    // The comic's page and view settings from an "attributes" element.
    static void loadAttributesFromXML(Comic& comic, const tinyxml2::XMLElement* attributes);

    // One page as a sheet of the comic, its items in it.
    std::shared_ptr<Sheet> sheetFromXMLNode(const tinyxml2::XMLElement* page, Comic& comic, Stylesheet& stylesheet);
    // The second try of the page's bubbles and tails, walked once in the order queued.
    void reparentOrphansWithStylesheet(Sheet& sheet, Stylesheet& stylesheet);

    // The element of the item by its "type"; nil for bubbles and tails (they attach themselves
    // to their balloon) and for unknown types.
    std::shared_ptr<Element> elementFromXMLNode(const tinyxml2::XMLElement* item, ElementContext* context,
                                                Stylesheet& stylesheet);
    std::shared_ptr<Element> panelFromXMLNode(const tinyxml2::XMLElement* item, ElementContext* context,
                                              Stylesheet& stylesheet);
    std::shared_ptr<Element> captionFromXMLNode(const tinyxml2::XMLElement* item, ElementContext* context,
                                                Stylesheet& stylesheet);
    std::shared_ptr<Element> imageFromXMLNode(const tinyxml2::XMLElement* item, ElementContext* context,
                                              Stylesheet& stylesheet);
    std::shared_ptr<Element> letteringFromXMLNode(const tinyxml2::XMLElement* item, ElementContext* context,
                                                  Stylesheet& stylesheet);
    std::shared_ptr<Element> balloonFromXMLNode(const tinyxml2::XMLElement* item, ElementContext* context,
                                                Stylesheet& stylesheet);
    // Attach a bubble or tail to its balloon, or queue it; answer whether it was attached.
    bool bubbleFromXMLNode(const tinyxml2::XMLElement* item);
    bool tailFromXMLNode(const tinyxml2::XMLElement* item);

    // "x", "y", "w", "h" as numbers, missing ones 0.
    static Rect loadFrameFromElement(const tinyxml2::XMLElement* item);
    // The text of the setting "master" in the item's first "attributes" child; empty when none.
    static QString loadMasterOIDFromXMLElement(const tinyxml2::XMLElement* item);

    // The style named by the item's "style" child (with "default" and the class's default as
    // fallbacks) and its settings as the object's own overrides.
    void loadStyleFromNode(StyledObject& object, const tinyxml2::XMLElement* node, Stylesheet& stylesheet);

    qsizetype orphanCount() const { return qsizetype(_orphans.size()); }

private:
    void _loadElements(const tinyxml2::XMLElement* holder, ElementContext* context, Stylesheet& stylesheet,
                       Point offset);
    void _sharedSteps(Element& element, const tinyxml2::XMLElement* item, Stylesheet& stylesheet, bool angle);
    void _mapOID(const tinyxml2::XMLElement* item, const std::shared_ptr<StyledObject>& object);
    // The balloon the item's "master" names; nil when there is none yet. *notBalloon tells that
    // the name is taken by something else.
    std::shared_ptr<Balloon> _masterBalloon(const tinyxml2::XMLElement* item, bool* notBalloon) const;
    void _queueOrphan(const tinyxml2::XMLElement* item);
    void _fixUpPart(Balloon& balloon, Part& part) const;

    QHash<QString, std::shared_ptr<StyledObject>> _oidMap;
    std::vector<const tinyxml2::XMLElement*> _orphans;
    QSet<const Balloon*> _thoughtBalloons;
    float _sheetXOffset = 0;
    float _sheetYOffset = 0;
    bool _secondPass = false;
};
