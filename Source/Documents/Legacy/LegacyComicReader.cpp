/*
 * Turns the XML of an older comic into model objects: stylesheet and settings first, then page by
 * page the items, with panels read recursively. Objects are registered by oid as they are made,
 * because bubbles and tails name their balloon by oid instead of lying inside it. A bubble or tail
 * that comes too early waits in _orphans for a second pass at the end of its page. The oid map,
 * the queue and the sheet offsets are members, so one reader can work on only one comic at a time.
 */
#include "Documents/Legacy/LegacyComicReader.h"

#include "Documents/Legacy/BezierPath+LegacyAdditions.h"
#include "Documents/Legacy/Object+XML.h"
#include "Documents/Legacy/Stylesheet+XML.h"

#include "Foundation/DWXMLFormat.h"
#include "Foundation/DWXMLUnarchiver.h"
#include "Model/Balloon.h"
#include "Model/BubblePart.h"
#include "Model/Caption.h"
#include "Model/Comic.h"
#include "Model/Image.h"
#include "Model/Lettering.h"
#include "Model/Page.h"
#include "Model/PageSettings.h"
#include "Model/Panel.h"
#include "Model/Sheet.h"
#include "Model/TailPart.h"
#include "Model/TextPart.h"
#include "Model/ViewSettings.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/Numbers.h"
#include "Platform/Geometry/AffineTransform.h"
#include "Styles/StyleDef.h"
#include "Styles/Stylesheet.h"

#include <tinyxml2.h>

#include <algorithm>

using namespace Qt::StringLiterals;
using tinyxml2::XMLElement;

namespace {

// A null element and a missing attribute both give an empty string, so callers can pass the result
// of FirstChildElement unchecked. Where a missing attribute must differ from an empty one, the
// code asks for Attribute itself, as loadAngle does.
QString attributeText(const XMLElement* element, const char* name)
{
    const char* text = element ? element->Attribute(name) : nullptr;
    return text ? QString::fromUtf8(text) : QString();
}

// Anything missing, and anything parseNumber or finiteFloat refuses, becomes 0, so a damaged
// coordinate does not stop the load.
float attributeNumber(const XMLElement* element, const char* name)
{
    const char* text = element ? element->Attribute(name) : nullptr;
    if (!text)
        return 0;
    return finiteFloat(parseNumber(QByteArray(text)).value_or(0)).value_or(0);
}

QString settingName(const XMLElement* setting)
{
    return attributeText(setting, "name");
}

// The setting's value as the dialect reads it: its first child node.
QVariant settingValue(const XMLElement* setting)
{
    return objectFromXMLNode(setting ? setting->FirstChild() : nullptr);
}

// Trimmed because the comic is parsed with its white space kept; untrimmed, a type name with a
// line break around it would match none of the names it is compared with.
QString settingText(const XMLElement* setting)
{
    return stringFromXMLNode(setting ? setting->FirstChild() : nullptr).trimmed();
}

float settingFloat(const XMLElement* setting)
{
    return finiteFloat(settingValue(setting).toDouble()).value_or(0);
}

// A value that arrives as a string is true only for "true" or "yes", in upper or lower case. Other
// values are true when their number is not 0.
bool settingBool(const XMLElement* setting)
{
    const QVariant value = settingValue(setting);
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed().toLower();
        return text == u"true"_s || text == u"yes"_s;
    }
    return value.toDouble() != 0;
}

// Visits the settings in document order and accepts a null parent. When a name occurs twice, a
// visitor that simply assigns ends up with the later value.
template <typename Visit>
void forEachSetting(const XMLElement* attributes, Visit visit)
{
    if (!attributes)
        return;
    for (const XMLElement* setting = attributes->FirstChildElement("setting"); setting;
         setting = setting->NextSiblingElement("setting"))
        visit(settingName(setting), setting);
}

template <typename Visit>
void forEachChild(const XMLElement* parent, const char* name, Visit visit)
{
    if (!parent)
        return;
    for (const XMLElement* child = parent->FirstChildElement(name); child; child = child->NextSiblingElement(name))
        visit(child);
}

// The style type of the object's class and its translator.
QString styleTypeOf(const StyledObject& object)
{
    if (dynamic_cast<const Sheet*>(&object))
        return u"Sheet"_s;
    if (dynamic_cast<const Panel*>(&object))
        return u"Panel"_s;
    if (dynamic_cast<const Caption*>(&object))
        return u"Caption"_s;
    if (dynamic_cast<const Image*>(&object))
        return u"Image"_s;
    if (dynamic_cast<const Lettering*>(&object))
        return u"Lettering"_s;
    if (dynamic_cast<const Balloon*>(&object))
        return u"Balloon"_s;
    // The empty type matches no branch of overrideStyleSetting, so the overrides of an object of
    // another class are passed over.
    return {};
}

void overrideStyleSetting(StyledObject& object, const QString& name, const XMLElement* setting)
{
    const QString type = styleTypeOf(object);
    if (type == u"Sheet"_s)
        StylesheetXML::updatePageStyleContainer(object, setting, name);
    else if (type == u"Panel"_s)
        StylesheetXML::updatePanelStyleContainer(object, setting, name);
    else if (type == u"Caption"_s)
        StylesheetXML::updateCaptionStyleContainer(object, setting, name);
    else if (type == u"Image"_s)
        StylesheetXML::updateImageStyleContainer(object, setting, name);
    else if (type == u"Lettering"_s)
        StylesheetXML::updateLetteringStyleContainer(object, setting, name);
    else if (type == u"Balloon"_s)
        StylesheetXML::updateBalloonStyleContainer(object, setting, name);
}

// The comic's own "default" style comes before the general one, so a stylesheet can change how
// unstyled items look.
std::shared_ptr<StyleDef> defaultStyle(Stylesheet& stylesheet, const QString& type)
{
    if (std::shared_ptr<StyleDef> style = stylesheet.styleWithName(u"default"_s, type))
        return style;
    return Stylesheet::defaultStyleForType(type);
}

void loadAngle(Element& element, const XMLElement* item)
{
    // Without the attribute the angle stays as it is; attributeNumber alone would set it to 0.
    if (item->Attribute("angle"))
        element.setAngle(attributeNumber(item, "angle"));
}

void loadCommonAttributes(Element& element, const XMLElement* attributes)
{
    forEachSetting(attributes, [&](const QString& name, const XMLElement* setting) {
        if (name == u"lock"_s)
            element.setLocked(settingBool(setting));
    });
}

// Up to slotCount "point" children of the "points" child, missing ones at the origin.
void readPoints(const XMLElement* item, Point* points, int slotCount)
{
    int index = 0;
    forEachChild(item->FirstChildElement("points"), "point", [&](const XMLElement* point) {
        // The test keeps writes inside the caller's array, while the index goes on counting so
        // that the log can give the total: ten points for eight slots are reported as 10 and 8.
        if (index < slotCount)
            points[index] = Point(attributeNumber(point, "x"), attributeNumber(point, "y"));
        ++index;
    });
    if (index > slotCount)
        logFailure(u"older comic: %1 outline points beyond the first %2 are passed over"_s.arg(index).arg(slotCount));
}

// The text margin of captions and balloons: the greatest of 0 and every "hmargin" and
// "vmargin".
float textMargin(const XMLElement* attributes)
{
    // Starting from 0 means negative margins are ignored: 4 and 6 give 6, while -3 alone gives 0.
    float margin = 0;
    forEachSetting(attributes, [&](const QString& name, const XMLElement* setting) {
        if (name == u"hmargin"_s || name == u"vmargin"_s)
            margin = std::max(margin, settingFloat(setting));
    });
    return margin;
}

// How one bubble type of the dialect maps to shape keys. A field with its "none" value leaves the
// key unset, so the bubble keeps what it has there. The shape number becomes the end of the
// shape's ID, as in "smartShape20" for a thought.
struct BubbleShape
{
    const char* type;
    int shape;
    int pointCount;        // 0: none
    float pointOffset;     // < 0: none; -2: a tenth of the smaller side
    int insetX;            // 0: none
};

// Several types may share a shape: "rough" and "rough2" both use 23 and differ in the point count,
// 21 and 31. Only "buzz" has a fixed point offset, 5.
const BubbleShape kBubbleShapes[] = {
    {"speech", 1, 0, -1, 0},      {"whisper", 1, 0, -1, 0},      {"thought", 20, 10, -1, 0},
    {"exclamation", 21, 21, -2, 0}, {"exclamation2", 22, 21, -2, 0}, {"rough", 23, 21, -1, 0},
    {"rough2", 23, 31, -1, 0},    {"robot", 10, 0, -1, 10},      {"square", 0, 0, -1, 0},
    {"buzz", 15, 73, 5, 0},       {"space", 24, 0, -1, 0},       {"tv", 8, 0, -1, 10},
};

} // namespace

// ---- The comic ----

std::shared_ptr<Comic> LegacyComicReader::themeFromURL(const QUrl& themeURL)
{
    // The path of index.xml is built from the local file name, so a URL of another kind has
    // nothing to read.
    if (!themeURL.isLocalFile())
        return nullptr;
    DWXMLUnarchiver::setCustomNamespacePrefix(kDWXMLCustomNamespacePrefix, kDWXMLCustomNamespaceURI);
    // A file that holds some object other than a Comic fails the cast and is reported like one
    // that cannot be read.
    auto theme = std::dynamic_pointer_cast<Comic>(
        DWXMLUnarchiver::unarchiveObjectWithFile(themeURL.toLocalFile() + u"/index.xml"_s, nullptr));
    if (!theme) {
        logFailure(u"older comic: the template %1 cannot be read"_s.arg(themeURL.toLocalFile()));
        return nullptr;
    }
    theme->setIsTheme(true);
    return theme;
}

std::shared_ptr<Comic> LegacyComicReader::comicWithThemeURL(const QUrl& themeURL, DocumentServices* document,
                                                            const QByteArray& data)
{
    // A template that cannot be read does not end the load here: the null theme is passed on and
    // the data is still parsed.
    return comicWithTheme(themeFromURL(themeURL), themeURL, document, data);
}

std::shared_ptr<Comic> LegacyComicReader::comicWithTheme(const std::shared_ptr<Comic>& theme, const QUrl& themeURL,
                                                         DocumentServices* document, const QByteArray& data)
{
    // White space in text is the user's: no condensing.
    tinyxml2::XMLDocument xml(true, tinyxml2::PRESERVE_WHITESPACE);
    if (xml.Parse(data.constData(), size_t(data.size())) != tinyxml2::XML_SUCCESS) {
        logFailure(u"older comic: the comic data cannot be read: %1"_s.arg(QString::fromUtf8(xml.ErrorStr())));
        return nullptr;
    }
    const XMLElement* root = xml.RootElement();
    if (!root) {
        logFailure(u"older comic: the comic data holds no element"_s);
        return nullptr;
    }
    // The elements, including those waiting in _orphans, belong to xml and die with it. The call
    // below is done with them before it returns, since each page empties its own queue.
    return comicWithTheme(theme, themeURL, document, root);
}

std::shared_ptr<Comic> LegacyComicReader::comicWithTheme(const std::shared_ptr<Comic>& theme, const QUrl& themeURL,
                                                         DocumentServices* document, const XMLElement* root)
{
    auto comic = makeModelObject<Comic>(theme, themeURL, document);
    // The stylesheet and the settings must be in place before the pages: items look up their
    // styles by name while they are made, and page size and margins decide where they land.
    // Without a readable stylesheet element the comic keeps the one it was made with.
    if (const XMLElement* sheetElement = root->FirstChildElement("stylesheet")) {
        if (std::shared_ptr<Stylesheet> stylesheet = StylesheetXML::stylesheetFromXML(sheetElement)) {
            comic->setStylesheet(stylesheet);
            stylesheet->setComic(comic.get());
        }
    }
    if (const XMLElement* attributes = root->FirstChildElement("attributes"))
        loadAttributesFromXML(*comic, attributes);

    // Cleared once for the comic and not for each page, so an item can name a balloon of an
    // earlier page. The thought balloons are bare addresses; one left over from an earlier comic
    // could match a new balloon at the same place.
    _oidMap.clear();
    _thoughtBalloons.clear();
    std::shared_ptr<Stylesheet> stylesheet = comic->stylesheet();
    forEachChild(root->FirstChildElement("pages"), "element", [&](const XMLElement* page) {
        std::shared_ptr<Sheet> sheet = sheetFromXMLNode(page, *comic, *stylesheet);
        if (!sheet)
            return;
        sheet->setSize(comic->pageSettings()->pageSize());
        sheet->setLeftPage(std::make_shared<Page>());
        comic->addSheet(sheet);
    });
    comic->rebuildElementsArray();
    // The map holds shared pointers, so clearing it ends the reader's share in the objects.
    _oidMap.clear();
    return comic;
}

void LegacyComicReader::loadAttributesFromXML(Comic& comic, const XMLElement* attributes)
{
    const std::shared_ptr<PageSettings> page = comic.pageSettings();
    const std::shared_ptr<ViewSettings> view = comic.viewSettings();
    forEachSetting(attributes, [&](const QString& name, const XMLElement* setting) {
        if (name == u"pageSize"_s) {
            if (page)
                page->setPageSize(SizeFromString(settingText(setting)));
        } else if (name == u"portraitMode"_s) {
            // Only the number 1 means portrait; 0 or any other number gives landscape.
            if (page)
                page->setOrientation(settingValue(setting).toInt() == 1 ? PageSettings::Portrait : PageSettings::Landscape);
        } else if (name == u"leftMargin"_s) {
            if (page)
                page->setLeftMargin(settingFloat(setting));
        } else if (name == u"rightMargin"_s) {
            if (page)
                page->setRightMargin(settingFloat(setting));
        } else if (name == u"topMargin"_s) {
            if (page)
                page->setTopMargin(settingFloat(setting));
        } else if (name == u"bottomMargin"_s) {
            if (page)
                page->setBottomMargin(settingFloat(setting));
        } else if (name == u"gridInterval"_s) {
            if (view)
                view->setGridSpacingInterval(settingFloat(setting));
        } else if (name == u"showAlignmentGuides"_s) {
            // This flag and the two grid flags below are read as numbers, not through settingBool,
            // so a value that arrives as the string "yes" counts as 0 and switches the setting
            // off.
            if (view)
                view->setSglEnabled(settingValue(setting).toInt() != 0);
        } else if (name == u"showGrid"_s) {
            if (view)
                view->setGridEnabled(settingValue(setting).toInt() != 0);
        } else if (name == u"snapToGrid"_s) {
            if (view)
                view->setSnapEnabled(settingValue(setting).toInt() != 0);
        }
    });
}

// ---- Pages ----

std::shared_ptr<Sheet> LegacyComicReader::sheetFromXMLNode(const XMLElement* page, Comic& comic, Stylesheet& stylesheet)
{
    // The queue belongs to one page, while the oids stay for the whole comic.
    _orphans.clear();
    const Size pageSize = comic.pageSettings() ? comic.pageSettings()->pageSize() : Size(612, 792);
    auto sheet = makeModelObject<Sheet>(pageSize, &comic, defaultStyle(stylesheet, u"Sheet"_s));
    // Pages, panels, captions, images and lettering are registered like balloons. That lets
    // _masterBalloon tell an oid of the wrong kind from one that is not known yet.
    _mapOID(page, sheet);
    loadStyleFromNode(*sheet, page, stylesheet);

    const float left = comic.pageSettings() ? comic.pageSettings()->leftMargin() : 0;
    const float top = comic.pageSettings() ? comic.pageSettings()->topMargin() : 0;
    // Set before the items are read, because the bubble and tail methods take _sheetXOffset off
    // again. With a left margin of 36, a top margin of 50 and a sheet frame at x 0, an item at
    // (10, 20) lands at (46, 70).
    _sheetXOffset = left + sheet->frame().origin.x;
    _sheetYOffset = top;
    _loadElements(page, sheet.get(), stylesheet, Point(_sheetXOffset, _sheetYOffset));
    // Must follow _loadElements, when the page's balloons are all registered and placed.
    reparentOrphansWithStylesheet(*sheet, stylesheet);
    return sheet;
}

void LegacyComicReader::reparentOrphansWithStylesheet(Sheet& sheet, Stylesheet& stylesheet)
{
    // Walked once; nothing is queued while walking.
    const std::vector<const XMLElement*> orphans = std::move(_orphans);
    _orphans.clear();
    // From here _queueOrphan drops what it is given, so an item gets one more try and no further
    // one. Items are retried in the order they were queued, so a waiting tail can use a bubble
    // that stands before it in the queue.
    _secondPass = true;
    for (const XMLElement* node : orphans) {
        // Bubbles and tails attach themselves to their balloon and come back as null, so a
        // returned element means that something of another type was in the queue.
        if (std::shared_ptr<Element> element = elementFromXMLNode(node, &sheet, stylesheet))
            logFailure(u"unexpected orphan: %1"_s.arg(attributeText(node, "type")));
    }
    _secondPass = false;
}

// Reads the holder's items and shifts each by the offset from old page coordinates into those of
// its new context. For a page that is the margins, for a panel minus its origin: a caption at
// (120, 60) in a panel at (100, 50) lands at (20, 10).
void LegacyComicReader::_loadElements(const XMLElement* holder, ElementContext* context, Stylesheet& stylesheet,
                                      Point offset)
{
    forEachChild(holder->FirstChildElement("elements"), "element", [&](const XMLElement* item) {
        std::shared_ptr<Element> element = elementFromXMLNode(item, context, stylesheet);
        // Null stands for a bubble or tail, which went to its balloon or into the queue, and for
        // an unknown type.
        if (!element)
            return;
        const Point origin = element->frameOrigin();
        element->setFrameOrigin(Point(origin.x + offset.x, origin.y + offset.y));
        context->addElement(element);
    });
}

// ---- Items ----

std::shared_ptr<Element> LegacyComicReader::elementFromXMLNode(const XMLElement* item, ElementContext* context,
                                                               Stylesheet& stylesheet)
{
    const QString type = attributeText(item, "type");
    if (type == u"panel"_s)
        return panelFromXMLNode(item, context, stylesheet);
    if (type == u"caption"_s)
        return captionFromXMLNode(item, context, stylesheet);
    if (type == u"image"_s)
        return imageFromXMLNode(item, context, stylesheet);
    if (type == u"lettering"_s)
        return letteringFromXMLNode(item, context, stylesheet);
    if (type == u"balloon"_s)
        return balloonFromXMLNode(item, context, stylesheet);
    if (type == u"subballoon"_s) {
        // The result is not needed: a bubble that was neither added nor dropped is in the queue
        // already, and so it is with a tail below.
        bubbleFromXMLNode(item);
        return nullptr;
    }
    if (type == u"balloontail"_s) {
        tailFromXMLNode(item);
        return nullptr;
    }
    logFailure(u"unmatched element type: %1"_s.arg(type));
    return nullptr;
}

void LegacyComicReader::_mapOID(const XMLElement* item, const std::shared_ptr<StyledObject>& object)
{
    // An item without an oid is simply not registered. A repeated oid replaces the earlier object,
    // so items read after it find the later one.
    const char* oid = item ? item->Attribute("oid") : nullptr;
    if (oid)
        _oidMap.insert(QString::fromUtf8(oid), object);
}

void LegacyComicReader::loadStyleFromNode(StyledObject& object, const XMLElement* node, Stylesheet& stylesheet)
{
    const XMLElement* style = node ? node->FirstChildElement("style") : nullptr;
    // The object keeps the default style its maker passed in.
    if (!style)
        return;
    QString name = attributeText(style, "name");
    if (name.isEmpty())
        name = u"default"_s;
    const QString type = styleTypeOf(object);
    // A name the stylesheet does not know falls back to the default style of the type, so a
    // missing style does not cost the item.
    std::shared_ptr<StyleDef> named = stylesheet.styleWithName(name, type);
    if (!named)
        named = defaultStyle(stylesheet, type);
    if (named)
        object.setStyle(named);
    // The settings inside the style element go onto the object itself and come after setStyle, so
    // they modify the style just chosen.
    forEachSetting(style, [&](const QString& settingName, const XMLElement* setting) {
        overrideStyleSetting(object, settingName, setting);
    });
}

// The steps common to most items, to be run before the item's own settings so that those have the
// last word over the style. Balloons pass false for the angle: theirs is not read, while each
// bubble brings its own.
void LegacyComicReader::_sharedSteps(Element& element, const XMLElement* item, Stylesheet& stylesheet, bool angle)
{
    loadStyleFromNode(element, item, stylesheet);
    // The oid is mapped by the caller, which holds the shared pointer.
    if (angle)
        loadAngle(element, item);
    loadCommonAttributes(element, item->FirstChildElement("attributes"));
}

Rect LegacyComicReader::loadFrameFromElement(const XMLElement* item)
{
    // Missing attributes count as 0, so an item without a size gets an empty frame; only balloons
    // replace that with a default.
    return Rect(attributeNumber(item, "x"), attributeNumber(item, "y"), attributeNumber(item, "w"),
                attributeNumber(item, "h"));
}

std::shared_ptr<Element> LegacyComicReader::panelFromXMLNode(const XMLElement* item, ElementContext* context,
                                                             Stylesheet& stylesheet)
{
    const Rect frame = loadFrameFromElement(item);
    auto panel = makeModelObject<Panel>(frame, context, defaultStyle(stylesheet, u"Panel"_s));
    _sharedSteps(*panel, item, stylesheet, true);
    _mapOID(item, panel);

    bool irregular = false;
    forEachSetting(item->FirstChildElement("attributes"), [&](const QString& name, const XMLElement* setting) {
        if (name == u"irregular"_s)
            irregular = settingBool(setting);
    });
    if (irregular) {
        // Eight slots, as the outline function expects; those the item does not fill stay at the
        // origin.
        Point points[8];
        readPoints(item, points, 8);
        const XMLElement* pointsElement = item->FirstChildElement("points");
        // The shape follows the stated count, not the number of point children. The limits keep it
        // within the eight slots, and a missing count reads as 0, which gives the triangle of p0,
        // p2 and p4.
        const int count = std::clamp(clampedInt(attributeNumber(pointsElement, "count")), 0, 8);
        panel->setBilbedPath(bezierPathFromLegacyPointArray(points, count));
    }
    // The panel's items are relative to it; its origin is still the old page position here.
    _loadElements(item, panel.get(), stylesheet, Point(-frame.origin.x, -frame.origin.y));
    return panel;
}

std::shared_ptr<Element> LegacyComicReader::captionFromXMLNode(const XMLElement* item, ElementContext* context,
                                                               Stylesheet& stylesheet)
{
    auto caption = makeModelObject<Caption>(loadFrameFromElement(item), context, defaultStyle(stylesheet, u"Caption"_s));
    _sharedSteps(*caption, item, stylesheet, true);
    _mapOID(item, caption);
    // Written after the style steps, so the item's own margin is the one that stays; without any
    // margin setting that is 0.
    caption->setFloatValue(textMargin(item->FirstChildElement("attributes")), u"text_margin"_s);
    const AttributedString text = attributedStringFromXMLNode(item->FirstChildElement("text"));
    // The text goes into the first text part the caption was made with; a caption without one
    // drops it.
    if (!caption->textParts().empty())
        caption->textParts().front()->setText(text);
    return caption;
}

std::shared_ptr<Element> LegacyComicReader::imageFromXMLNode(const XMLElement* item, ElementContext* context,
                                                             Stylesheet& stylesheet)
{
    auto image = makeModelObject<Image>(loadFrameFromElement(item), context, defaultStyle(stylesheet, u"Image"_s));
    _sharedSteps(*image, item, stylesheet, true);
    _mapOID(item, image);
    // The adjustments differ only in their key, so a table built on the first call replaces a
    // branch for each. Their values are passed on unscaled.
    static const QHash<QString, QString> adjustments = {
        {u"brightness"_s, u"image_brightness"_s}, {u"saturation"_s, u"image_saturation"_s},
        {u"contrast"_s, u"image_contrast"_s},     {u"exposure"_s, u"image_exposure"_s},
        {u"sharpness"_s, u"image_sharpness"_s},
    };
    // Names that are neither listed here nor in the table are passed over. The image name becomes
    // the image ID as it stands, white space included, since stringFromXMLNode is used without the
    // trimming of settingText.
    forEachSetting(item->FirstChildElement("attributes"), [&](const QString& name, const XMLElement* setting) {
        if (name == u"flipVertical"_s)
            image->setVerticallyFlipped(settingBool(setting));
        else if (name == u"flipHorizontal"_s)
            image->setHorizontallyFlipped(settingBool(setting));
        else if (name == u"maintainAspectRatio"_s)
            image->setMaintainAspectRatio(settingBool(setting));
        else if (name == u"imageName"_s)
            image->setImageID(stringFromXMLNode(setting->FirstChild()));
        else if (adjustments.contains(name))
            image->setFloatValue(settingFloat(setting), adjustments.value(name));
    });
    return image;
}

std::shared_ptr<Element> LegacyComicReader::letteringFromXMLNode(const XMLElement* item, ElementContext* context,
                                                                 Stylesheet& stylesheet)
{
    // Read before the lettering is made, because its constructor takes the text; without a "text"
    // setting it gets an empty one.
    std::optional<AttributedString> text;
    forEachSetting(item->FirstChildElement("attributes"), [&](const QString& name, const XMLElement* setting) {
        if (name == u"text"_s)
            text = AttributedString(stringFromXMLNode(setting->FirstChild()));
    });
    // p[0] to p[3] are the corners in order around the outline. p[4] is the point the edge from
    // p[0] to p[1] bends toward, p[5] the same for the edge from p[2] to p[3]; the other two edges
    // are straight.
    Point p[6];
    readPoints(item, p, 6);
    BezierPath envelope;
    envelope.moveToPoint(p[0]);
    curveToPoint(envelope, p[1], p[4]);
    envelope.lineToPoint(p[2]);
    curveToPoint(envelope, p[3], p[5]);
    envelope.closePath();
    // The frame comes from the bent outline, not from the item's x, y, w and h, which are not read
    // for lettering.
    const Rect bounds = envelope.bounds();

    auto lettering = makeModelObject<Lettering>(bounds, text.value_or(AttributedString()), context,
                                                defaultStyle(stylesheet, u"Lettering"_s));
    // The part keeps its outline relative to the lettering's own frame, so the origin of the
    // bounds is taken off: with bounds at (30, 40), a corner at (50, 45) becomes (20, 5).
    envelope.transformUsingAffineTransform(AffineTransform::translation(-bounds.origin.x, -bounds.origin.y));
    if (!lettering->parts().empty())
        lettering->parts().front()->setBilbedPath(envelope);
    loadStyleFromNode(*lettering, item, stylesheet);
    _mapOID(item, lettering);
    loadCommonAttributes(*lettering, item->FirstChildElement("attributes"));
    loadAngle(*lettering, item);
    return lettering;
}

std::shared_ptr<Element> LegacyComicReader::balloonFromXMLNode(const XMLElement* item, ElementContext* context,
                                                               Stylesheet& stylesheet)
{
    Rect frame = loadFrameFromElement(item);
    // The position goes with the size: a balloon with an empty frame starts at the origin, 100 x
    // 100.
    if (IsEmptyRect(frame))
        frame = Rect(0, 0, 100, 100);
    auto balloon = makeModelObject<Balloon>(frame, context, defaultStyle(stylesheet, u"Balloon"_s));
    _sharedSteps(*balloon, item, stylesheet, false);
    _mapOID(item, balloon);

    const XMLElement* attributes = item->FirstChildElement("attributes");
    // A whisper is shown by the dash of the stroke and can be set at once. A thought shows in the
    // tails, which do not exist yet, so the balloon is only noted here and _fixUpPart looks it up
    // when a tail arrives.
    forEachSetting(attributes, [&](const QString& name, const XMLElement* setting) {
        if (name != u"type"_s)
            return;
        const QString type = settingText(setting);
        if (type == u"whisper"_s)
            balloon->setValueForKey(u"Dash 01"_s, u"stroke_dashID"_s);
        else if (type == u"thought"_s)
            _thoughtBalloons.insert(balloon.get());
    });
    balloon->setFloatValue(textMargin(attributes), u"text_margin"_s);

    // The bubbles and tails come from their own items; the balloon's own rules would keep one
    // of each, so the parts go through the compound element's removal.
    const PartList parts = balloon->parts();
    // The loop walks a copy of the list, so the removals do not disturb it. Naming the class in
    // the call goes straight to that version of deletePart, even if Balloon overrides it.
    for (auto it = parts.rbegin(); it != parts.rend(); ++it)
        balloon->CompoundElement::deletePart(*it);
    return balloon;
}

// There are three outcomes: the balloon; null with notBalloon false, when the oid is not known yet
// and the item may be queued; and null with notBalloon true, when the oid belongs to another kind
// of object and waiting would not help.
std::shared_ptr<Balloon> LegacyComicReader::_masterBalloon(const XMLElement* item, bool* notBalloon) const
{
    *notBalloon = false;
    const QString master = loadMasterOIDFromXMLElement(item);
    const std::shared_ptr<StyledObject> object = _oidMap.value(master);
    if (!object)
        return nullptr;
    auto balloon = std::dynamic_pointer_cast<Balloon>(object);
    if (!balloon)
        *notBalloon = true;
    return balloon;
}

void LegacyComicReader::_queueOrphan(const XMLElement* item)
{
    // The second failure is final. A tail also gets here when its balloon is known but has no
    // bubble so far.
    if (_secondPass) {
        logFailure(u"older comic: a %1 whose balloon \"%2\" never comes is dropped"_s.arg(
            attributeText(item, "type"), loadMasterOIDFromXMLElement(item)));
        return;
    }
    _orphans.push_back(item);
}

// The first "master" setting counts, unlike other settings, where a later one replaces it. Without
// one, or for a null item, the result is empty.
QString LegacyComicReader::loadMasterOIDFromXMLElement(const XMLElement* item)
{
    QString master;
    bool found = false;
    forEachSetting(item ? item->FirstChildElement("attributes") : nullptr,
                   [&](const QString& name, const XMLElement* setting) {
                       if (!found && name == u"master"_s) {
                           master = settingText(setting);
                           found = true;
                       }
                   });
    return master;
}

// Returns true only when the bubble was added to its balloon; false covers both a dropped item and
// one that now waits in the queue.
bool LegacyComicReader::bubbleFromXMLNode(const XMLElement* item)
{
    bool notBalloon = false;
    const std::shared_ptr<Balloon> balloon = _masterBalloon(item, &notBalloon);
    if (notBalloon) {
        logFailure(u"older comic: a bubble whose master \"%1\" is not a balloon is dropped"_s.arg(
            loadMasterOIDFromXMLElement(item)));
        return false;
    }
    if (!balloon) {
        _queueOrphan(item);
        return false;
    }
    const Rect balloonFrame = balloon->frame();
    // Makes x relative to the balloon. A balloon on the sheet was already moved by _sheetXOffset,
    // so that is taken off first: with an offset of 36, a balloon from x 100 now stands at 136,
    // and a bubble at 110 gets 110 - (136 - 36) = 10.
    Rect frame = OffsetRect(loadFrameFromElement(item), -(balloonFrame.origin.x - _sheetXOffset), -balloonFrame.origin.y);
    // A negative inset enlarges the frame by a tenth on each side: a width of 100 at x 10 becomes
    // 120 at x 0.
    frame = InsetRect(frame, -0.1f * frame.size.width, -0.1f * frame.size.height);
    auto bubble = std::make_shared<BubblePart>(balloon.get(), frame);
    if (item->Attribute("angle"))
        bubble->setAngle(attributeNumber(item, "angle"));

    forEachSetting(item->FirstChildElement("attributes"), [&](const QString& name, const XMLElement* setting) {
        if (name != u"type"_s)
            return;
        const QString type = settingText(setting);
        // An unknown type keeps this row, which has the same values as "square". A bubble with no
        // "type" setting does not come here and keeps the shape it was made with.
        BubbleShape shape = {"", 0, 0, -1, 0};
        for (const BubbleShape& known : kBubbleShapes)
            if (type == QLatin1String(known.type))
                shape = known;
        bubble->setValueForKey(u"smartShape%1"_s.arg(shape.shape), u"shape_shapeID"_s);
        if (shape.pointCount)
            bubble->setValueForKey(shape.pointCount, u"shape_pointCount"_s);
        // Uses the enlarged frame: at 120 x 60 the offset is 6. The value -1 fails both tests and
        // leaves the key unset.
        if (shape.pointOffset == -2)
            bubble->setValueForKey(std::min(frame.size.width, frame.size.height) / 10.0f, u"shape_pointOffset"_s);
        else if (shape.pointOffset >= 0)
            bubble->setValueForKey(shape.pointOffset, u"shape_pointOffset"_s);
        if (shape.insetX)
            bubble->setValueForKey(float(shape.insetX), u"shape_insetX"_s);
    });
    bubble->setText(attributedStringFromXMLNode(item->FirstChildElement("text")));
    balloon->addPart(bubble);
    _fixUpPart(*balloon, *bubble);
    return true;
}

// Works like bubbleFromXMLNode, with the same results and the same shift into the balloon, but the
// frame is not enlarged and the tail needs a bubble as well as a balloon.
bool LegacyComicReader::tailFromXMLNode(const XMLElement* item)
{
    bool notBalloon = false;
    const std::shared_ptr<Balloon> balloon = _masterBalloon(item, &notBalloon);
    if (notBalloon) {
        logFailure(u"older comic: a tail whose master \"%1\" is not a balloon is dropped"_s.arg(
            loadMasterOIDFromXMLElement(item)));
        return false;
    }
    std::shared_ptr<BubblePart> bubble;
    if (balloon) {
        const std::vector<std::shared_ptr<BubblePart>> bubbles = balloon->bubbles();
        // A tail names only its balloon, so it is tied to the first bubble there, however many the
        // balloon has.
        if (!bubbles.empty())
            bubble = bubbles.front();
    }
    if (!bubble) {
        _queueOrphan(item);
        return false;
    }
    const Rect balloonFrame = balloon->frame();
    const Rect frame =
        OffsetRect(loadFrameFromElement(item), -(balloonFrame.origin.x - _sheetXOffset), -balloonFrame.origin.y);
    auto tail = std::make_shared<TailPart>(balloon.get(), frame);
    tail->setBubble(bubble);
    // The item's x and y, once relative to the balloon, are the head of the tail.
    tail->setHead(frame.origin);
    balloon->addPart(tail);
    _fixUpPart(*balloon, *tail);
    return true;
}

// Called for each part once it is in its balloon. Parts other than tails are left alone, so the
// bubble method can call it too. The balloon was noted by balloonFromXMLNode, which has run by
// then, as a part cannot find its balloon before it is registered.
void LegacyComicReader::_fixUpPart(Balloon& balloon, Part& part) const
{
    // Only the tails of a balloon that is itself a thought balloon think.
    if (qobject_cast<TailPart*>(&part) && _thoughtBalloons.contains(&balloon))
        part.setValueForKey(u"smartTail0"_s, u"balloon_tailID"_s);
}
