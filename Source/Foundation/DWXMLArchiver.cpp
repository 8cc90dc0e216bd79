#include "DWXMLArchiver.h"

#include "DWXMLFormat.h"

#include "Frameworks/BrenkPathKit/BezierPath+dwSVG.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/Numbers.h"
#include "Platform/Drawing/AttributedString.h"
#include "Platform/Drawing/Color.h"
#include "Platform/Drawing/Font+DWAdditions.h"
#include "Platform/Drawing/ParagraphStyle.h"
#include "Platform/Drawing/TextTab.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <QUrl>

#include <tinyxml2.h>

#include <mutex>

namespace {

// The platform coder's system version, written to the root for information only.
constexpr int kSystemVersion = 1000;

std::mutex prefixLock;  // guards customPrefix, customURL and testAttributes
QString customPrefix;
QString customURL;
std::optional<DWXMLArchiver::DocumentAttributes> testAttributes;

QByteArray fixed(double value)
{
    return formatFixed(value).toLatin1();
}

const char* alignmentWord(TextAlignment alignment)
{
    switch (alignment) {
    case TextAlignment::Right: return "right";
    case TextAlignment::Center: return "center";
    case TextAlignment::Justified: return "justify";
    case TextAlignment::Left:
    case TextAlignment::Natural: break;
    }
    return "left";
}

const char* tabWord(TextTabType type)
{
    switch (type) {
    case TextTabType::Right: return "right";
    case TextTabType::Center: return "center";
    case TextTabType::Decimal: return "decimal";
    case TextTabType::Left: break;
    }
    return "left";
}

} // namespace

struct DWXMLArchiver::State
{
    std::unique_ptr<tinyxml2::XMLDocument> document = std::make_unique<tinyxml2::XMLDocument>();
    tinyxml2::XMLElement* element = nullptr;  // the current element; null before the root
    QByteArray prefix;                        // the custom prefix of this write
    QString url;
    QHash<QString, std::vector<const Object*>> encodedGenericObjects;  // by uuid, completed ones
    QList<QByteArray> colorProfiles;
    QHash<QByteArray, int> profileNumbers;
    QSet<const Object*> writing;  // objects whose elements are open, against cycles

    // Appends a new element to the current one (or makes it the root).
    tinyxml2::XMLElement* append(const char* name)
    {
        tinyxml2::XMLElement* child = document->NewElement(name);
        if (element)
            element->InsertEndChild(child);
        else
            document->InsertEndChild(child);
        return child;
    }

    // A key element under the current object; null (with a logged line) outside of one.
    tinyxml2::XMLElement* appendKey(const QString& key)
    {
        if (!element) {
            logFailure(QStringLiteral("encoding: the key \"%1\" was written outside of an object").arg(key));
            return nullptr;
        }
        if (key.isEmpty() && prefix.isEmpty()) {
            logFailure(QStringLiteral("encoding: an empty key cannot be written without a namespace prefix; it is left out"));
            return nullptr;
        }
        return append(dwXMLKeyElementName(prefix, key).constData());
    }

    const Object* rememberedEqual(const Object* object, const QString& uuid) const
    {
        auto it = encodedGenericObjects.constFind(uuid);
        if (it == encodedGenericObjects.constEnd())
            return nullptr;
        for (const Object* remembered : *it)
            if (remembered == object || remembered->isEqual(*object))
                return remembered;
        return nullptr;
    }
};

DWXMLArchiver::DWXMLArchiver() : _state(std::make_unique<State>()) {}

DWXMLArchiver::~DWXMLArchiver() = default;

void DWXMLArchiver::setCustomNamespacePrefix(const QString& prefix, const QString& url)
{
    std::lock_guard<std::mutex> guard(prefixLock);
    customPrefix = prefix;
    customURL = url;
}

void DWXMLArchiver::setDocumentAttributesForTesting(const std::optional<DocumentAttributes>& attributes)
{
    std::lock_guard<std::mutex> guard(prefixLock);
    testAttributes = attributes;
}

bool DWXMLArchiver::archiveRootObject(const Object* root, const QString& path)
{
    DWXMLArchiver archiver;
    archiver.encodeRootObject(root);
    return archiver.writeToFile(path, true);
}

QByteArray DWXMLArchiver::archivedDataWithRootObject(const Object* root, QList<QByteArray>* colorProfiles)
{
    DWXMLArchiver archiver;
    archiver.encodeRootObject(root);
    if (colorProfiles)
        *colorProfiles = archiver.colorProfiles();
    return archiver.xmlData();
}

void DWXMLArchiver::encodeRootObject(const Object* root)
{
    _state = std::make_unique<State>();
    {
        std::lock_guard<std::mutex> guard(prefixLock);
        _state->prefix = customPrefix.toUtf8();
        _state->url = customURL;
    }
    _state->encodedGenericObjects.reserve(100);
    if (root)
        encodeObject(QVariant::fromValue(const_cast<Object*>(root)));
}

const QList<QByteArray>& DWXMLArchiver::colorProfiles() const
{
    return _state->colorProfiles;
}

tinyxml2::XMLDocument* DWXMLArchiver::document() const
{
    return _state->document.get();
}

tinyxml2::XMLElement* DWXMLArchiver::element() const
{
    return _state->element;
}

QByteArray DWXMLArchiver::xmlData()
{
    tinyxml2::XMLElement* root = _state->document->RootElement();
    if (!root) {
        logFailure(QStringLiteral("encoding: there is no root object to write"));
        return QByteArray();
    }
    DocumentAttributes attributes;
    {
        std::lock_guard<std::mutex> guard(prefixLock);
        if (testAttributes) {
            attributes = *testAttributes;
        } else {
            attributes.buildDate = QStringLiteral(__DATE__);
            attributes.systemVersion = kSystemVersion;
            attributes.version = QCoreApplication::applicationVersion();
            attributes.generator = QCoreApplication::applicationName();
        }
    }
    if (!_state->prefix.isEmpty() && !_state->url.isEmpty())
        root->SetAttribute(("xmlns:" + _state->prefix).constData(), _state->url.toUtf8().constData());
    root->SetAttribute("xmlns:dw", kDWXMLNamespaceURI.toUtf8().constData());
    root->SetAttribute("xmlns:dwa", kDWXMLAttributeNamespaceURI.toUtf8().constData());
    root->SetAttribute("dw:app_build_date", attributes.buildDate.toUtf8().constData());
    root->SetAttribute("dw:system-version", attributes.systemVersion);
    root->SetAttribute("dw:version", attributes.version.toUtf8().constData());
    root->SetAttribute("dw:generator", attributes.generator.toUtf8().constData());
    QByteArray text;
    if (!dwXMLPrintDocument(*_state->document, text)) {
        logFailure(QStringLiteral("encoding: the document is nested more than %1 levels deep and could not be read "
                                  "back; it is not written").arg(kDWXMLMaxNodeDepth));
        return QByteArray();
    }
    return text;
}

bool DWXMLArchiver::writeToFile(const QString& path, bool)
{
    bool ok = false;
    const QByteArray text = xmlData();
    if (!text.isEmpty()) {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            logFailure(QStringLiteral("Could not write the document %1: %2").arg(path, file.errorString()));
        else if (file.write(text) != text.size() || !file.commit())
            logFailure(QStringLiteral("Could not write the document %1: %2").arg(path, file.errorString()));
        else
            ok = true;
    }
    // The profiles are written even when the text was not, as a save of the text alone would.
    const QDir folder = QFileInfo(path).absoluteDir();
    for (qsizetype i = 0; i < _state->colorProfiles.size(); ++i) {
        const QString profilePath = folder.filePath(kDWXMLColorProfilePrefix + QStringLiteral("-%1").arg(i + 1));
        QSaveFile file(profilePath);
        if (!file.open(QIODevice::WriteOnly) || file.write(_state->colorProfiles[i]) != _state->colorProfiles[i].size()
            || !file.commit()) {
            logFailure(QStringLiteral("Could not write the colour profile %1: %2").arg(profilePath, file.errorString()));
            ok = false;
        }
    }
    return ok;
}

// ---- Values ----

namespace {

void setNumber(tinyxml2::XMLElement* element, const QByteArray& text, const char* type)
{
    element->SetAttribute("dwa:number", text.constData());
    element->SetAttribute("dwa:type", type);
}

// The one-letter type and decimal text of a number value; false for anything else.
bool numberForm(const QVariant& value, QByteArray* text, const char** type)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool: *text = value.toBool() ? "1" : "0"; *type = "c"; return true;
    case QMetaType::Char:
    case QMetaType::SChar: *text = QByteArray::number(value.toInt()); *type = "c"; return true;
    case QMetaType::UChar: *text = QByteArray::number(value.toUInt()); *type = "C"; return true;
    case QMetaType::Short: *text = QByteArray::number(value.toInt()); *type = "s"; return true;
    case QMetaType::UShort: *text = QByteArray::number(value.toUInt()); *type = "S"; return true;
    case QMetaType::Int: *text = QByteArray::number(value.toInt()); *type = "i"; return true;
    case QMetaType::UInt: *text = QByteArray::number(value.toUInt()); *type = "I"; return true;
    case QMetaType::Long: *text = QByteArray::number(value.toLongLong()); *type = "l"; return true;
    case QMetaType::ULong: *text = QByteArray::number(value.toULongLong()); *type = "L"; return true;
    case QMetaType::LongLong: *text = QByteArray::number(value.toLongLong()); *type = "q"; return true;
    case QMetaType::ULongLong: *text = QByteArray::number(value.toULongLong()); *type = "Q"; return true;
    case QMetaType::Float: *text = formatShortest(value.toFloat()).toLatin1(); *type = "f"; return true;
    case QMetaType::Double: *text = formatShortest(value.toDouble()).toLatin1(); *type = "d"; return true;
    default: return false;
    }
}

} // namespace

void DWXMLArchiver::encodeObject(const QVariant& value)
{
    State& s = *_state;
    if (!value.isValid())
        return;
    if (variantHoldsObjectType(value)) {
        const Object* object = objectFromVariant(value);
        if (!object)
            return;
        if (s.writing.contains(object)) {
            logFailure(QStringLiteral("encoding: an object of class \"%1\" contains itself; the inner occurrence is left out")
                           .arg(object->classNameForCoder()));
            return;
        }
        const QByteArray className = dwXMLEscapedName(object->classNameForCoder());
        tinyxml2::XMLElement* element = s.append(s.prefix.isEmpty() ? className.constData()
                                                                     : (s.prefix + ':' + className).constData());
        tinyxml2::XMLElement* previous = s.element;
        s.element = element;
        s.writing.insert(object);
        object->encodeWithCoder(*this);
        s.writing.remove(object);
        s.element = previous;
        // Remembered only once complete, so that the object's own keys never refer to it.
        const QString uuid = dwXMLUUIDOf(*object);
        if (!uuid.isEmpty())
            s.encodedGenericObjects[uuid].push_back(object);
        return;
    }

    const QMetaType type = value.metaType();
    QByteArray numberText;
    const char* numberType = nullptr;
    if (type == QMetaType::fromType<QString>()) {
        s.append("dw:string")->SetAttribute("dwa:string", dwXMLPercentEscaped(value.toString()).constData());
    } else if (numberForm(value, &numberText, &numberType)) {
        setNumber(s.append("dw:number"), numberText, numberType);
    } else if (type == QMetaType::fromType<QVariantList>() || type == QMetaType::fromType<QStringList>()) {
        tinyxml2::XMLElement* previous = s.element;
        s.element = s.append("dw:array");
        const QVariantList list = value.toList();
        for (const QVariant& item : list) {
            if (!item.isValid())
                logFailure(QStringLiteral("encoding: a list holds nil; the item is left out"));
            encodeObject(item);
        }
        s.element = previous;
    } else if (type == QMetaType::fromType<QVariantMap>() || type == QMetaType::fromType<QVariantHash>()) {
        tinyxml2::XMLElement* previous = s.element;
        s.element = s.append("dw:property-map");
        auto writeEntry = [&](const QString& key, const QVariant& entry) {
            tinyxml2::XMLElement* keyElement = s.appendKey(key);
            if (!keyElement)
                return;
            if (!entry.isValid())
                logFailure(QStringLiteral("encoding: the map entry \"%1\" holds nil").arg(key));
            tinyxml2::XMLElement* outer = s.element;
            s.element = keyElement;
            encodeObject(entry);
            s.element = outer;
        };
        if (type == QMetaType::fromType<QVariantMap>()) {
            const QVariantMap map = value.toMap();
            for (auto it = map.constBegin(); it != map.constEnd(); ++it)
                writeEntry(it.key(), it.value());
        } else {
            const QVariantHash hash = value.toHash();
            for (auto it = hash.constBegin(); it != hash.constEnd(); ++it)
                writeEntry(it.key(), it.value());
        }
        s.element = previous;
    } else if (type == QMetaType::fromType<QUrl>()) {
        s.append("dw:string")->SetAttribute("dwa:string",
                                            dwXMLPercentEscaped(value.toUrl().toString(QUrl::FullyEncoded)).constData());
    } else if (type == QMetaType::fromType<BezierPath>()) {
        s.append("dw:path")->SetAttribute("dwa:path", stringFromBezierPath(value.value<BezierPath>()).toUtf8().constData());
    } else if (type == QMetaType::fromType<QFont>()) {
        const QFont font = value.value<QFont>();
        const QFontInfo info(font);
        tinyxml2::XMLElement* element = s.append("dw:font");
        element->SetAttribute("dwa:name", dwXMLPercentEscaped(fontName(font)).constData());
        element->SetAttribute("dwa:family", dwXMLPercentEscaped(info.family()).constData());
        element->SetAttribute("dwa:size", fixed(font.pointSizeF() > 0 ? font.pointSizeF() : info.pointSizeF()).constData());
        if (info.italic())
            element->SetAttribute("dwa:style", "italic");
        if (info.weight() >= QFont::Bold)
            element->SetAttribute("dwa:weight", "bold");
    } else if (type == QMetaType::fromType<Color>()) {
        Color color = value.value<Color>();
        ColorSpaceModel model = color.colorSpaceModel();
        if (model != ColorSpaceModel::Gray && model != ColorSpaceModel::RGB && model != ColorSpaceModel::CMYK) {
            logFailure(QStringLiteral("Unknown colorspace model: %1/%2 - converting to RGB").arg(int(model)).arg(color.colorSpaceName()));
            color = color.calibratedRGBColor();
            model = ColorSpaceModel::RGB;
        }
        if (model == ColorSpaceModel::Gray) {
            tinyxml2::XMLElement* element = s.append("dw:calibrated-white-color-type");
            element->SetAttribute("dwa:w", fixed(color.whiteComponent()).constData());
            element->SetAttribute("dwa:a", fixed(color.alphaComponent()).constData());
        } else if (model == ColorSpaceModel::RGB) {
            tinyxml2::XMLElement* element = s.append("dw:calibrated-rgb-color-type");
            element->SetAttribute("dwa:r", fixed(color.redComponent()).constData());
            element->SetAttribute("dwa:g", fixed(color.greenComponent()).constData());
            element->SetAttribute("dwa:b", fixed(color.blueComponent()).constData());
            element->SetAttribute("dwa:a", fixed(color.alphaComponent()).constData());
        } else {
            const Color cmyk = color.colorUsingColorSpace(ColorSpace::DeviceCMYK);
            tinyxml2::XMLElement* element = s.append("dw:device-cmyk-color-type");
            element->SetAttribute("dwa:c", fixed(cmyk.cyanComponent()).constData());
            element->SetAttribute("dwa:m", fixed(cmyk.magentaComponent()).constData());
            element->SetAttribute("dwa:y", fixed(cmyk.yellowComponent()).constData());
            element->SetAttribute("dwa:k", fixed(cmyk.blackComponent()).constData());
            element->SetAttribute("dwa:a", fixed(cmyk.alphaComponent()).constData());
            const QByteArray profile = cmyk.iccProfile().isEmpty() ? dwXMLGenericCMYKProfile() : cmyk.iccProfile();
            if (!profile.isEmpty()) {
                const int count = cmyk.numberOfComponents();
                float components[5] = {};
                cmyk.getComponents(components);
                tinyxml2::XMLElement* custom = s.document->NewElement("dw:custom-space-color");
                custom->SetAttribute("dwa:component-count", count);
                for (int i = 0; i < count && i < 5; ++i)
                    custom->InsertNewChildElement("dwa:components")->SetAttribute("dwa:component", fixed(components[i]).constData());
                auto number = s.profileNumbers.constFind(profile);
                if (number == s.profileNumbers.constEnd()) {
                    s.colorProfiles.append(profile);
                    number = s.profileNumbers.insert(profile, int(s.colorProfiles.size()));
                }
                tinyxml2::XMLElement* data = custom->InsertNewChildElement("dwa:profile-data");
                data->SetAttribute("dw:path", (kDWXMLColorProfilePrefix + QStringLiteral("-%1").arg(*number)).toUtf8().constData());
                data->SetAttribute("dwa:version", 1);
                element->InsertEndChild(custom);
            }
        }
    } else if (type == QMetaType::fromType<TextTab>()) {
        const TextTab tab = value.value<TextTab>();
        tinyxml2::XMLElement* element = s.append("dw:tab-stop");
        element->SetAttribute("dwa:align", tabWord(tab.tabStopType()));
        element->SetAttribute("dwa:offset", fixed(tab.location()).constData());
    } else if (type == QMetaType::fromType<ParagraphStyle>()) {
        const ParagraphStyle style = value.value<ParagraphStyle>();
        const ParagraphStyle& standard = ParagraphStyle::defaultParagraphStyle();
        tinyxml2::XMLElement* element = s.append("dw:paragraph-style");
        if (style.alignment() != standard.alignment())
            element->SetAttribute("dwa:align", alignmentWord(style.alignment()));
        element->SetAttribute("dwa:indent", fixed(style.headIndent()).constData());
        QVariant tabs;
        if (!style.tabStops().empty() && style.tabStops() != standard.tabStops()) {
            QVariantList list;
            list.reserve(qsizetype(style.tabStops().size()));
            for (const TextTab& tab : style.tabStops())
                list.append(QVariant::fromValue(tab));
            tabs = list;
        }
        tinyxml2::XMLElement* previous = s.element;
        s.element = element;
        encodeValue(tabs, QStringLiteral("dw:tab-stops"));
        s.element = previous;
    } else if (type == QMetaType::fromType<AttributedString>()) {
        const AttributedString text = value.value<AttributedString>();
        tinyxml2::XMLElement* previous = s.element;
        s.element = s.append("dw:text");
        for (const AttributedString::Run& run : text.runs()) {
            tinyxml2::XMLElement* outer = s.element;
            s.element = s.append("dw:tspan");
            encodeObject(QVariant(run.attributes));
            // A CDATA section ends at "]]>": such text is split after "]]", and the reader joins
            // the sections again.
            QByteArray characters = text.string().mid(run.range.location, run.range.length).toUtf8();
            // A text section ends at a null character, which would cut the run there.
            if (characters.contains('\0')) {
                logFailure(QStringLiteral("encoding: null characters in a text cannot be stored; they are left out"));
                characters.replace(QByteArrayView("\0", 1), QByteArrayView());
            }
            qsizetype from = 0;
            while (true) {
                const qsizetype marker = characters.indexOf("]]>", from);
                const qsizetype end = marker < 0 ? characters.size() : marker + 2;
                tinyxml2::XMLText* section = s.document->NewText(characters.mid(from, end - from).constData());
                section->SetCData(true);
                s.element->InsertEndChild(section);
                if (marker < 0)
                    break;
                from = end;
            }
            s.element = outer;
        }
        s.element = previous;
    } else if (type == QMetaType::fromType<Point>()) {
        const Point p = value.value<Point>();
        tinyxml2::XMLElement* element = s.append("dw:point");
        element->SetAttribute("dwa:x", fixed(p.x).constData());
        element->SetAttribute("dwa:y", fixed(p.y).constData());
    } else if (type == QMetaType::fromType<Size>()) {
        const Size size = value.value<Size>();
        tinyxml2::XMLElement* element = s.append("dw:size");
        element->SetAttribute("dwa:w", fixed(size.width).constData());
        element->SetAttribute("dwa:h", fixed(size.height).constData());
    } else if (type == QMetaType::fromType<Rect>()) {
        const Rect r = value.value<Rect>();
        tinyxml2::XMLElement* element = s.append("dw:rect");
        element->SetAttribute("dwa:x", fixed(r.origin.x).constData());
        element->SetAttribute("dwa:y", fixed(r.origin.y).constData());
        element->SetAttribute("dwa:w", fixed(r.size.width).constData());
        element->SetAttribute("dwa:h", fixed(r.size.height).constData());
    } else if (QMetaType::canConvert(type, QMetaType::fromType<QVariantList>()) && type != QMetaType::fromType<QByteArray>()) {
        encodeObject(QVariant(value.toList()));  // lists of model objects of one class
    } else {
        logFailure(QStringLiteral("encoding: a value of type %1 has no form in the document XML; it is left out")
                       .arg(QLatin1String(type.name())));
    }
}

// ---- Keys ----

void DWXMLArchiver::encodeObject(const std::shared_ptr<Object>& object, const QString& key)
{
    encodeValue(variantFromObject(object), key);
}

void DWXMLArchiver::encodeValue(const QVariant& value, const QString& key)
{
    State& s = *_state;
    tinyxml2::XMLElement* keyElement = s.appendKey(key);
    if (!keyElement || !value.isValid())
        return;
    tinyxml2::XMLElement* previous = s.element;
    s.element = keyElement;
    const Object* object = variantHoldsObjectType(value) ? objectFromVariant(value) : nullptr;
    const QString uuid = object ? dwXMLUUIDOf(*object) : QString();
    if (!uuid.isEmpty() && s.rememberedEqual(object, uuid))
        s.append("dw:object-ref")->SetAttribute("dwa:uuid", uuid.toUtf8().constData());
    else
        encodeObject(value);
    s.element = previous;
}

void DWXMLArchiver::encodeBool(bool value, const QString& key)
{
    if (tinyxml2::XMLElement* element = _state->appendKey(key))
        setNumber(element->InsertNewChildElement("dw:number"), value ? "1" : "0", "c");
}

void DWXMLArchiver::encodeInt(int value, const QString& key)
{
    if (tinyxml2::XMLElement* element = _state->appendKey(key))
        setNumber(element->InsertNewChildElement("dw:number"), QByteArray::number(value), "i");
}

void DWXMLArchiver::encodeInt32(qint32 value, const QString& key)
{
    if (tinyxml2::XMLElement* element = _state->appendKey(key))
        setNumber(element->InsertNewChildElement("dw:number"), QByteArray::number(value), "l");
}

void DWXMLArchiver::encodeInt64(qint64 value, const QString& key)
{
    if (tinyxml2::XMLElement* element = _state->appendKey(key))
        setNumber(element->InsertNewChildElement("dw:number"), QByteArray::number(value), "q");
}

void DWXMLArchiver::encodeFloat(float value, const QString& key)
{
    if (tinyxml2::XMLElement* element = _state->appendKey(key))
        setNumber(element->InsertNewChildElement("dw:number"), fixed(double(value)), "f");
}

void DWXMLArchiver::encodeDouble(double value, const QString& key)
{
    if (tinyxml2::XMLElement* element = _state->appendKey(key))
        setNumber(element->InsertNewChildElement("dw:number"), fixed(value), "d");
}

void DWXMLArchiver::encodePoint(Point value, const QString& key)
{
    encodeValue(QVariant::fromValue(value), key);
}

void DWXMLArchiver::encodeSize(Size value, const QString& key)
{
    encodeValue(QVariant::fromValue(value), key);
}

void DWXMLArchiver::encodeRect(const Rect& value, const QString& key)
{
    encodeValue(QVariant::fromValue(value), key);
}

void DWXMLArchiver::encodeBytes(const QByteArray&, const QString&) {}
