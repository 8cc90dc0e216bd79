/*
 * Converts between in-memory values and the text forms of the document XML, and prints a finished
 * element tree as bytes. Strings go through percent escaping and keys through the "_xHHHH_" form,
 * each with a counterpart that undoes it; the two directions must change together or files stop
 * reading back. dwXMLPrintDocument hands the root to printNode, which recurses down the tree and
 * gives up beyond the depth limit. Two functions keep state between calls: dwXMLUUIDOf caches
 * property indexes behind a lock, and dwXMLGenericCMYKProfile loads its file once.
 */
#include "DWXMLFormat.h"

#include "Platform/Core/Bundle.h"
#include "Platform/Core/Log.h"
#include "Platform/Runtime/Object.h"

#include <QFile>

#include <QHash>
#include <QMetaProperty>
#include <QUuid>

#include <tinyxml2.h>

#include <cstring>
#include <mutex>

// The URIs below are built from this string during static initialisation, which runs in the order
// of definition within one source file, so the host must stay first.
const QString kDWXMLNamespaceHost = QStringLiteral("http://frambly-nixel.org");
const QString kDWXMLCustomNamespaceURI = kDWXMLNamespaceHost + QStringLiteral("/namespaces/fy");
const QString kDWXMLNamespaceURI = kDWXMLNamespaceHost + QStringLiteral("/namespaces/dw");
const QString kDWXMLAttributeNamespaceURI = kDWXMLNamespaceHost + QStringLiteral("/namespaces/dwa");
const QString kDWXMLCustomNamespacePrefix = QStringLiteral("fy");
const QString kDWXMLColorProfilePrefix = QStringLiteral("color-profile");

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The percent sign is not in the set, so it is written "%25"; that lets dwXMLPercentUnescaped tell
// an escape from a literal percent. Bytes from 0x80 up give false as well, so a multi-byte UTF-8
// character is escaped byte by byte.
bool keptByPercentEscaping(unsigned char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    switch (c) {
    case '!': case '#': case '$': case '&': case '\'': case '(': case ')': case '*': case '+':
    case ',': case '-': case '.': case '/': case ':': case ';': case '=': case '?': case '@':
    case '_': case '~':
        return true;
    default:
        return false;
    }
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Judges a single UTF-16 unit. Surrogate halves are refused, so a character beyond U+FFFF is
// written as two escapes, and the halves join again when read.
bool isNameStart(char16_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':'
        || (c >= 0x80 && !QChar::isSurrogate(c) && QChar::isLetter(c));
}

bool isNameChar(char16_t c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'
        || (c >= 0x80 && !QChar::isSurrogate(c) && QChar::isLetterOrNumber(c));
}

// "_xHHHH_" at position i of the text.
bool isEscapeAt(const QString& text, qsizetype i)
{
    if (i + 7 > text.size() || text[i] != u'_' || text[i + 1] != u'x' || text[i + 6] != u'_')
        return false;
    // Units of 128 and up become 0 before the narrowing to char; otherwise U+0141 would be cut to
    // 0x41 and pass for the digit 'A'.
    for (qsizetype k = i + 2; k < i + 6; ++k)
        if (hexValue(char(text[k].unicode() < 128 ? text[k].unicode() : 0)) < 0)
            return false;
    return true;
}

void appendEscapedAttribute(QByteArray& out, const char* value)
{
    for (const char* p = value; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default:
            // A tab, byte 0x09, becomes "&#x09;". Written bare, a tab or line break in an
            // attribute may be normalised to a blank by an XML parser.
            if (c < 0x20) {
                out += "&#x";
                out += kHexDigits[c >> 4];
                out += kHexDigits[c & 15];
                out += ';';
            } else {
                out += char(c);
            }
        }
    }
}

void appendIndent(QByteArray& out, int level)
{
    out.append(qsizetype(level) * 4, ' ');
}

// Depth is 1 at the root and indentation is depth - 1 levels, so a node at depth 3 starts after 8
// blanks. A false from any level ends the whole walk and leaves partial text in out, which
// dwXMLPrintDocument then discards.
bool printNode(const tinyxml2::XMLNode* node, int depth, QByteArray& out)
{
    if (depth > kDWXMLMaxNodeDepth)
        return false;
    if (const tinyxml2::XMLText* text = node->ToText()) {
        appendIndent(out, depth - 1);
        if (text->CData()) {
            out += "<![CDATA[";
            out += text->Value();
            out += "]]>\n";
        } else {
            appendEscapedAttribute(out, text->Value());
            out += '\n';
        }
        return true;
    }
    const tinyxml2::XMLElement* element = node->ToElement();
    if (!element)
        return true;  // the writer makes no comments, declarations or other nodes
    appendIndent(out, depth - 1);
    out += '<';
    out += element->Name();
    for (const tinyxml2::XMLAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        // Double quotes are escaped whichever delimiter is chosen, so this affects the exact bytes
        // of the file and not the value a parser reads.
        const bool holdsQuote = std::strchr(a->Value(), '"') != nullptr;
        out += ' ';
        out += a->Name();
        out += holdsQuote ? "='" : "=\"";
        appendEscapedAttribute(out, a->Value());
        out += holdsQuote ? '\'' : '"';
    }
    if (!element->FirstChild()) {
        out += " />\n";
        return true;
    }
    out += ">\n";
    for (const tinyxml2::XMLNode* child = element->FirstChild(); child; child = child->NextSibling())
        if (!printNode(child, depth + 1, out))
            return false;
    appendIndent(out, depth - 1);
    out += "</";
    out += element->Name();
    out += ">\n";
    return true;
}

} // namespace

// For example "a b%" becomes "a%20b%25", and U+00E9, two bytes in UTF-8, becomes "%C3%A9".
QByteArray dwXMLPercentEscaped(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + 16);
    for (const char byte : utf8) {
        const unsigned char c = static_cast<unsigned char>(byte);
        if (keptByPercentEscaping(c)) {
            out += char(c);
        } else {
            out += '%';
            out += kHexDigits[c >> 4];
            out += kHexDigits[c & 15];
        }
    }
    return out;
}

QString dwXMLPercentUnescaped(const char* text)
{
    if (!text)
        return QString();
    if (!std::strchr(text, '%'))
        return QString::fromUtf8(text);
    QByteArray bytes;
    for (const char* p = text; *p; ++p) {
        if (*p == '%') {
            const int high = hexValue(p[1]);
            // The second digit is looked at only after a valid first one: in a text ending in "%",
            // p[1] is the terminator and p[2] lies beyond it. Thus "100%" comes back unchanged.
            const int low = high >= 0 ? hexValue(p[2]) : -1;
            if (high >= 0 && low >= 0) {
                bytes += char(high * 16 + low);
                p += 2;
                continue;
            }
        }
        bytes += *p;
    }
    return QString::fromUtf8(bytes);
}

QByteArray dwXMLEscapedName(const QString& key)
{
    // "_x_" stands for the empty key, so a key spelled so has its first character escaped.
    const bool spellsEmptyKey = key == QLatin1String("_x_");
    // Tests whether the key can be used as it stands; a single character that needs escaping sends
    // the whole key to the slower loop below.
    bool plain = !key.isEmpty() && !spellsEmptyKey && isNameStart(key[0].unicode());
    for (qsizetype i = 0; plain && i < key.size(); ++i)
        plain = isNameChar(key[i].unicode()) && !isEscapeAt(key, i);
    if (plain)
        return key.toUtf8();
    if (key.isEmpty())
        return QByteArrayLiteral("_x_");
    QByteArray out;
    out.reserve(key.size() + 16);
    for (qsizetype i = 0; i < key.size(); ++i) {
        const char16_t c = key[i].unicode();
        // "1a" gives "_x0031_a", since a digit may follow but not start a name. "_x_" gives
        // "_x005F_x_", and "_x0041_" gives "_x005F_x0041_", so neither is mistaken for what it
        // spells.
        const bool keep = (i == 0 ? isNameStart(c) && !spellsEmptyKey : isNameChar(c)) && !isEscapeAt(key, i);
        if (keep) {
            out += QString(QChar(c)).toUtf8();
        } else {
            out += "_x";
            out += kHexDigits[(c >> 12) & 15];
            out += kHexDigits[(c >> 8) & 15];
            out += kHexDigits[(c >> 4) & 15];
            out += kHexDigits[c & 15];
            out += '_';
        }
    }
    return out;
}

QString dwXMLUnescapedName(const char* name)
{
    const QString text = QString::fromUtf8(name ? name : "");
    if (text == QLatin1String("_x_"))
        return QString();
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isEscapeAt(text, i)) {
            out += QChar(char16_t(text.mid(i + 2, 4).toUShort(nullptr, 16)));
            // Six here and one from the loop step over the seven units of the escape. The decoded
            // character is not scanned again, so "_x005F_x0041_" yields "_x0041_" and not "A".
            i += 6;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool dwXMLIsSaneICCProfile(const QByteArray& data, QString* why, QByteArray* colorSpace)
{
    auto fail = [&](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    if (data.size() < 132)
        return fail(QStringLiteral("shorter than an ICC header and tag count"));
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    const quint32 declared = (quint32(bytes[0]) << 24) | (quint32(bytes[1]) << 16) | (quint32(bytes[2]) << 8) | quint32(bytes[3]);
    if (declared != quint32(data.size()))
        return fail(QStringLiteral("its size field says %1 bytes, the file has %2").arg(declared).arg(data.size()));
    if (data.mid(36, 4) != "acsp")
        return fail(QStringLiteral("no ICC profile signature"));
    const quint32 tagCount = (quint32(bytes[128]) << 24) | (quint32(bytes[129]) << 16) | (quint32(bytes[130]) << 8) | quint32(bytes[131]);
    // The table starts at byte 132 with 12 bytes an entry, so 10 tags need at least 252 bytes. The
    // 64-bit product keeps a huge count from wrapping round and passing.
    if (qint64(tagCount) * 12 + 132 > data.size())
        return fail(QStringLiteral("its tag table reaches past the end"));
    if (colorSpace)
        *colorSpace = data.mid(16, 4);
    return true;
}

bool dwXMLPrintDocument(const tinyxml2::XMLDocument& document, QByteArray& out)
{
    out.clear();
    const tinyxml2::XMLElement* root = document.RootElement();
    if (!root)
        return false;
    out.reserve(1 << 16);
    out += "<?xml version=\"1.0\"?>\n";
    if (!printNode(root, 1, out)) {
        out.clear();
        return false;
    }
    return true;
}

QString dwXMLUUIDOf(const Object& object)
{
    static std::mutex lock;  // guards indexes
    // Classes without the property are stored too, as -1, so the search by name is done once per
    // class.
    static QHash<const QMetaObject*, int> indexes;
    const QMetaObject* meta = object.metaObject();
    int index;
    {
        std::lock_guard<std::mutex> guard(lock);
        auto it = indexes.constFind(meta);
        if (it == indexes.constEnd())
            it = indexes.insert(meta, meta->indexOfProperty("uuid"));
        // The index is copied out under the lock, because an insertion by another thread could
        // rehash the table and invalidate the iterator.
        index = *it;
    }
    if (index < 0)
        return QString();
    const QVariant value = meta->property(index).read(&object);
    if (value.metaType() == QMetaType::fromType<QUuid>())
        return value.toUuid().toString(QUuid::WithoutBraces).toUpper();
    return value.toString();
}

// With the prefix "fy", "title" becomes "fy:title" while "dw:title" stays "dw:title"; the colon
// after the prefix is not part of what gets escaped.
QByteArray dwXMLKeyElementName(const QByteArray& customPrefix, const QString& key)
{
    if (key.startsWith(QLatin1String("dw:")))
        return "dw:" + dwXMLEscapedName(key.mid(3));
    if (customPrefix.isEmpty())
        return dwXMLEscapedName(key);
    return customPrefix + ':' + dwXMLEscapedName(key);
}

QString dwXMLKeyOfElementName(const QByteArray& customPrefix, const char* name)
{
    if (!name)
        return QString();
    const qsizetype length = qsizetype(std::strlen(name));
    // The length test comes first so that the character after the prefix and the compared bytes
    // are known to lie within the name.
    if (!customPrefix.isEmpty() && length > customPrefix.size() && name[customPrefix.size()] == ':'
        && std::memcmp(name, customPrefix.constData(), size_t(customPrefix.size())) == 0)
        return dwXMLUnescapedName(name + customPrefix.size() + 1);
    if (std::strncmp(name, "dw:", 3) == 0)
        return QStringLiteral("dw:") + dwXMLUnescapedName(name + 3);
    return dwXMLUnescapedName(name);
}

const QByteArray& dwXMLGenericCMYKProfile()
{
    // The initialiser of a local static runs once, even with several threads calling, so the file
    // is read and a failure logged a single time. Callers get a reference that lasts as long as
    // the program's statics.
    static const QByteArray profile = [] {
        const QString path = Bundle::mainBundle().pathForResource(QStringLiteral("GenericCMYK"), QStringLiteral("icc"),
                                                                  QStringLiteral("ColorProfiles"));
        QFile file(path);
        QByteArray data;
        if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
            logFailure(QStringLiteral("The generic CMYK colour profile is missing from the resources; CMYK colours are "
                                      "written without a profile"));
            return data;
        }
        // Reading is bounded, so an oversized file is not loaded whole; cut short, it no longer
        // matches its own size field and fails the check below.
        data = file.read(kDWXMLMaxColorProfileSize + 1);
        QString why;
        if (!dwXMLIsSaneICCProfile(data, &why)) {
            logFailure(QStringLiteral("The generic CMYK colour profile %1 is not usable (%2); CMYK colours are written "
                                      "without a profile").arg(path, why));
            data.clear();
        }
        return data;
    }();
    return profile;
}

