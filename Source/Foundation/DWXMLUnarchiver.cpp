/*
 * Reads a document's XML back into values and objects. A constructor parses the text and gathers
 * the usable colour profiles; decodeRootValue then gives the root element to Reader, which turns
 * "dw:" elements into values and custom-prefixed ones into objects made by ClassRegistry. While an
 * object is being made, the shared State points at its element, and the decode...ForKey methods
 * look for keys directly below it. Objects with a uuid are remembered, so that later references
 * yield the same instance. Bad input mostly costs a log line, a warning or a default value and not
 * the whole document.
 */
#include "DWXMLUnarchiver.h"

#include "DWXMLFormat.h"

#include "Foundation/FileManager+DWAdditions.h"

#include "Frameworks/BrenkPathKit/BezierPath+dwSVG.h"
#include "Platform/Coding/ClassRegistry.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/Numbers.h"
#include "Platform/Drawing/AttributedString.h"
#include "Platform/Drawing/Color.h"
#include "Platform/Drawing/Font+DWAdditions.h"
#include "Platform/Drawing/ParagraphStyle.h"
#include "Platform/Drawing/TextTab.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QMetaClassInfo>

#include <tinyxml2.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

namespace {

std::mutex prefixLock;  // guards customPrefix
// Shared by the whole process. Each unarchiver copies it into its State at construction, so a
// later change does not disturb one that already exists.
QString customPrefix;

// The attribute's text; a missing attribute reads as the empty string.
const char* attribute(const tinyxml2::XMLElement* element, const char* name)
{
    const char* value = element ? element->Attribute(name) : nullptr;
    return value ? value : "";
}

// A fixed set of ASCII characters, so that reading numbers does not depend on the process's locale
// as std::isspace would.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The leading decimal integer of the text (white space, a sign, digits), 0 when there is none;
// clamped to the 64-bit range.
qint64 leadingInteger(const char* text)
{
    while (isSpace(*text))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    quint64 magnitude = 0;
    // A negative number may reach one more than a positive one, 9223372036854775808 against
    // 9223372036854775807.
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1 : quint64(std::numeric_limits<qint64>::max());
    for (; *text >= '0' && *text <= '9'; ++text) {
        const unsigned digit = unsigned(*text - '0');
        // The test is made before multiplying, so the product cannot wrap. At 922337203685477580 a
        // next digit 7 still fits and gives the positive limit exactly; with 8 the bound drops to
        // 922337203685477579 and the result is clamped. Once at the limit, further digits leave it
        // there.
        magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
    }
    // The smallest value is returned directly, because its magnitude has no positive qint64
    // counterpart that could be negated.
    if (negative)
        return magnitude == quint64(std::numeric_limits<qint64>::max()) + 1 ? std::numeric_limits<qint64>::min()
                                                                            : -qint64(magnitude);
    return qint64(magnitude);
}

int leadingInt(const char* text)
{
    // The value is clamped in 64 bits before the cast, so "3000000000" reads as 2147483647 and
    // does not wrap to a negative number.
    return int(std::clamp<qint64>(leadingInteger(text), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The leading decimal number of the text, 0 when there is none or it is not finite.
double leadingDouble(const char* text)
{
    while (isSpace(*text))
        ++text;
    double value = 0;
    // Latin-1 maps each byte to one character, so stray non-ASCII bytes after the number cannot
    // upset the conversion.
    const QString string = QString::fromLatin1(text);
    return scanNumber(string, &value) > 0 && std::isfinite(value) ? value : 0;
}

// The same as a float; numbers beyond the float range read as 0, as in every text form.
float leadingFloat(const char* text)
{
    return finiteFloat(leadingDouble(text)).value_or(0.0f);
}

// Reads a regular file (never a pipe or device, which could block or never end) of at most
// maxSize bytes; with noLinks a symbolic link is refused too.
bool readRegularFile(const QString& path, qint64 maxSize, bool noLinks, QByteArray* data, QString* why)
{
    const QByteArray native = QFile::encodeName(path);
    // O_NONBLOCK keeps the open from waiting on a pipe that has no writer. O_NOFOLLOW applies to
    // the last part of the path only; a linked folder above it is still followed.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (noLinks ? O_NOFOLLOW : 0));
    if (fd < 0) {
        *why = errno == ELOOP ? QStringLiteral("it is a symbolic link") : QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat info {};
    // Type and size are asked of the open descriptor and not of the path, so they describe the
    // very file that is read below even if the path is replaced in between.
    bool ok = ::fstat(fd, &info) == 0;
    if (!ok)
        *why = QString::fromLocal8Bit(std::strerror(errno));
    else if (!S_ISREG(info.st_mode))
        ok = false, *why = QStringLiteral("it is not a regular file");
    else if (info.st_size > maxSize)
        ok = false, *why = QStringLiteral("it is larger than %1 bytes").arg(maxSize);
    if (ok) {
        // The size found above fixes the buffer, so bytes appended meanwhile are not read. If the
        // file shrinks, the loop stops at its end and the buffer is cut to what arrived.
        data->resize(qsizetype(info.st_size));
        qsizetype done = 0;
        while (done < data->size()) {
            const ssize_t n = ::read(fd, data->data() + done, size_t(data->size() - done));
            // A signal may interrupt the call before any byte was read; that is no error, and the
            // read is simply repeated.
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += n;
        }
        data->resize(done);
    }
    ::close(fd);
    return ok;
}

// Looks at the first letter alone, so "center" and "c" mean the same. A missing attribute arrives
// as the empty text, whose first character is the terminator, and yields the caller's fallback.
TextAlignment alignmentFromWord(const char* word, TextAlignment otherwise)
{
    switch (word[0]) {
    case 'c': return TextAlignment::Center;
    case 'j': return TextAlignment::Justified;
    case 'l': return TextAlignment::Left;
    case 'r': return TextAlignment::Right;
    default: return otherwise;
    }
}

TextTabType tabTypeFromWord(const char* word)
{
    switch (word[0]) {
    case 'd': return TextTabType::Decimal;
    case 'r': return TextTabType::Right;
    case 'c': return TextTabType::Center;
    default: return TextTabType::Left;
    }
}

bool nameIs(const tinyxml2::XMLElement* element, const char* name)
{
    return std::strcmp(element->Name(), name) == 0;
}

} // namespace

// Everything one unarchiver knows, shared by its public methods and by each Reader. The element
// pointers used throughout belong to the document held here, so they are valid only until it is
// cleared or destroyed.
struct DWXMLUnarchiver::State
{
    tinyxml2::XMLDocument document;
    const tinyxml2::XMLElement* element = nullptr;  // the current element
    // This unarchiver's own UTF-8 copy of the custom prefix, without the colon; when empty, class
    // and key names stand bare in the XML.
    QByteArray prefix;
    // Filled as objects are finished and emptied at the start of each decodeRootValue.
    QHash<QString, std::shared_ptr<Object>> decodedGenericObjects;  // by uuid
    QHash<QString, QByteArray> archivedColorProfiles;                // by file name
    QVariantList warnings;
    bool parsed = false;
    // The flag beside each font tells whether the name was found; the fonts are stored without the
    // size a document asks for.
    QHash<QString, std::pair<QFont, bool>> fonts;  // safeFontWithName's answers by name
    QStringList fileFolders;                        // clean absolute paths

    // The strings are keys for LocalizedString. Pass withArgument as false when the description
    // has no place for an argument; the argument is then ignored.
    void addWarning(const QString& typeKey, const QString& descriptionKey, const QString& argument, bool withArgument = true)
    {
        if (withArgument) {
            warnings.append(warningRecord(typeKey, descriptionKey, argument));
            return;
        }
        warnings.append(QVariantMap{{QStringLiteral("type"), LocalizedString(typeKey)},
                                    {QStringLiteral("description"), LocalizedString(descriptionKey)}});
    }

    void parse(const QByteArray& data, const QString& source)
    {
        {
            std::lock_guard<std::mutex> guard(prefixLock);
            prefix = customPrefix.toUtf8();
        }
        const tinyxml2::XMLError error = document.Parse(data.constData(), size_t(data.size()));
        // A text can parse without error and still have no root element, for instance one that
        // holds just a comment; it is treated as unreadable too.
        parsed = error == tinyxml2::XML_SUCCESS && document.RootElement();
        if (!parsed) {
            const QString reason = error == tinyxml2::XML_SUCCESS ? QStringLiteral("it holds no element")
                                                                  : QString::fromUtf8(document.ErrorStr());
            logFailure(QStringLiteral("The document %1 could not be read: %2").arg(source, reason));
            addWarning(QStringLiteral("XMLUnarchiverWarningBadFileType"), QStringLiteral("XMLUnarchiverWarningBadFileDescription"),
                       source);
            // Drops whatever was built before the error. This has to follow the ErrorStr call
            // above, since clearing the document also resets its error.
            document.Clear();
        }
    }

    const tinyxml2::XMLElement* keyElement(const QString& key) const
    {
        // Direct children alone are searched, and the first wins if a key occurs twice. Outside
        // the making of an object there is no current element, so each key counts as absent.
        return element ? element->FirstChildElement(dwXMLKeyElementName(prefix, key).constData()) : nullptr;
    }

    // The value element under a key: its first child element.
    const tinyxml2::XMLElement* valueElement(const QString& key) const
    {
        // Null both when the key is absent and when its element has no child element; callers turn
        // either case into their default.
        const tinyxml2::XMLElement* keyed = keyElement(key);
        return keyed ? keyed->FirstChildElement() : nullptr;
    }
};

DWXMLUnarchiver::DWXMLUnarchiver(const QString& path) : _state(std::make_unique<State>())
{
    QByteArray data;
    QString why;
    // The document may be of any size and may be reached through a symbolic link, unlike the
    // colour profiles below.
    if (!readRegularFile(path, std::numeric_limits<qint64>::max(), false, &data, &why)) {
        {
            // The prefix is normally copied by parse, which is not reached on this path.
            std::lock_guard<std::mutex> guard(prefixLock);
            _state->prefix = customPrefix.toUtf8();
        }
        logFailure(QStringLiteral("The document %1 could not be read: %2").arg(path, why));
        _state->addWarning(QStringLiteral("XMLUnarchiverWarningBadFileType"), QStringLiteral("XMLUnarchiverWarningBadFileDescription"),
                           path);
        return;
    }
    _state->parse(data, path);
    if (!_state->parsed)
        return;
    const QDir folder = QFileInfo(path).absoluteDir();
    // Files beside the document may be referred to without the caller having to admit their
    // folder.
    admitFilesInFolder(folder.absolutePath());
    // _loadColorProfilesFromPath
    const QStringList names = folder.entryList({kDWXMLColorProfilePrefix + QLatin1Char('*')},
                                               QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
    for (const QString& name : names) {
        // Each profile is judged by itself: a link, an odd file type, an excessive size or a bad
        // header skips that file with a log line, and loading goes on. The filters list special
        // files as well, so that these are reported and not silently passed over.
        QByteArray profile;
        if (!readRegularFile(folder.filePath(name), kDWXMLMaxColorProfileSize, true, &profile, &why)) {
            logFailure(QStringLiteral("The colour profile %1 is skipped: %2").arg(folder.filePath(name), why));
            continue;
        }
        if (!dwXMLIsSaneICCProfile(profile, &why)) {
            logFailure(QStringLiteral("The colour profile %1 is skipped: %2").arg(folder.filePath(name), why));
            continue;
        }
        // Stored under the bare file name, which is what the "dw:path" attribute of a colour is
        // looked up by.
        _state->archivedColorProfiles.insert(name, profile);
    }
}

DWXMLUnarchiver::DWXMLUnarchiver(const QByteArray& data, const QHash<QString, QByteArray>& colorProfiles)
    : _state(std::make_unique<State>())
{
    _state->parse(data, QStringLiteral("(in memory)"));
    for (auto it = colorProfiles.constBegin(); it != colorProfiles.constEnd(); ++it) {
        // Declared anew for each profile: if the size test fails, the check that fills it is not
        // run, and the empty text below then means "too large".
        QString why;
        if (it.value().size() <= kDWXMLMaxColorProfileSize && dwXMLIsSaneICCProfile(it.value(), &why))
            _state->archivedColorProfiles.insert(it.key(), it.value());
        else
            logFailure(QStringLiteral("The colour profile %1 is skipped: %2").arg(it.key(), why.isEmpty() ? QStringLiteral("too large") : why));
    }
}

DWXMLUnarchiver::~DWXMLUnarchiver() = default;

void DWXMLUnarchiver::setCustomNamespacePrefix(const QString& prefix, const QString&)
{
    std::lock_guard<std::mutex> guard(prefixLock);
    // Affects unarchivers constructed from now on. The second argument, unnamed above, is not
    // used.
    customPrefix = prefix;
}

std::shared_ptr<Object> DWXMLUnarchiver::unarchiveObjectWithFile(const QString& path, QVariantList* warnings,
                                                                 const QStringList& fileFolders)
{
    DWXMLUnarchiver unarchiver(path);
    // Folders are admitted before decoding starts, because admitsReferencedFile consults the list
    // at the moment it is asked.
    for (const QString& folder : fileFolders)
        unarchiver.admitFilesInFolder(folder);
    std::shared_ptr<Object> root = unarchiver.decodeRootObject();
    // Collected after decoding, which adds warnings of its own to those from reading the file.
    // They are appended, so the caller's earlier entries stay.
    if (warnings)
        warnings->append(unarchiver.warnings());
    return root;
}

std::shared_ptr<Object> DWXMLUnarchiver::unarchiveObjectWithData(const QByteArray& data, QVariantList* warnings,
                                                                 const QHash<QString, QByteArray>& colorProfiles)
{
    DWXMLUnarchiver unarchiver(data, colorProfiles);
    std::shared_ptr<Object> root = unarchiver.decodeRootObject();
    if (warnings)
        warnings->append(unarchiver.warnings());
    return root;
}

QVariantList DWXMLUnarchiver::warnings() const
{
    return _state->warnings;
}

QVariantMap DWXMLUnarchiver::warningRecord(const QString& typeKey, const QString& descriptionKey,
                                           const QString& argument)
{
    return QVariantMap{{QStringLiteral("type"), LocalizedString(typeKey)},
                       {QStringLiteral("description"), LocalizedString(descriptionKey).arg(argument)}};
}

void DWXMLUnarchiver::admitFilesInFolder(const QString& folder)
{
    // The path is made absolute and tidied as text, with links left unresolved;
    // admitsReferencedFile resolves those at the time of the check.
    if (!folder.isEmpty())
        _state->fileFolders.append(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
}

bool DWXMLUnarchiver::admitsReferencedFile(const QUrl& url)
{
    // Cleaning resolves ".." first: with the folder /a/doc, the path /a/doc/../b.png becomes
    // /a/b.png and is outside. A URL that is not a local file gives an empty path, which is not
    // absolute and so matches no folder.
    const QString path = url.isLocalFile() ? QDir::cleanPath(url.toLocalFile()) : QString();
    bool inside = false;
    if (QDir::isAbsolutePath(path)) {
        for (const QString& folder : std::as_const(_state->fileFolders)) {
            if (!remainderInside(path, folder))
                continue;
            inside = true;
            // Nothing outside the folder is even looked at; inside it, a link may still lead out.
            const QString real = QFileInfo(path).canonicalFilePath();
            // The folder may itself be reached through a link, so both sides are resolved before
            // they are compared. canonicalFilePath is empty for a file that does not exist, and
            // that refuses missing files here.
            const QString realFolder = QFileInfo(folder).canonicalFilePath();
            if (!real.isEmpty() && remainderInside(real, realFolder))
                return true;
        }
    }
    const QString shown = url.isLocalFile() ? url.toLocalFile() : url.toString();
    // The path lay in an admitted folder by name but failed the second test, so the user is told
    // the picture is missing; otherwise, that it is outside the document. Each refused call adds
    // one warning.
    if (inside) {
        logFailure(QStringLiteral("The picture %1 is missing from the document or leads out of it; it is left out").arg(shown));
        _state->addWarning(QStringLiteral("PictureWarningType"), QStringLiteral("PictureWarningMissingDescription"),
                           shown);
    } else {
        logFailure(QStringLiteral("The document refers to %1, outside the document; it is not read and is left out")
                       .arg(shown));
        _state->addWarning(QStringLiteral("PictureWarningType"), QStringLiteral("PictureWarningOutsideDescription"),
                           shown);
    }
    return false;
}

tinyxml2::XMLDocument* DWXMLUnarchiver::document() const
{
    // Remains owned by the unarchiver; callers must not delete it or keep it longer than the
    // unarchiver.
    return &_state->document;
}

const tinyxml2::XMLElement* DWXMLUnarchiver::element() const
{
    // Null except while an object is being made, when it is the element of the innermost such
    // object.
    return _state->element;
}

int DWXMLUnarchiver::versionForClassName(const QString& className) const
{
    const QMetaObject* meta = ClassRegistry::metaObjectForClassName(className);
    if (!meta)
        return 0;
    // The lookup includes base classes, so a subclass without a "version" of its own reports the
    // inherited one. An unknown class and one with no version both give 0.
    const int index = meta->indexOfClassInfo("version");
    return index < 0 ? 0 : leadingInt(meta->classInfo(index).value());
}

// ---- Values ----

class DWXMLUnarchiver::Reader
{
public:
    // Holds nothing but two references, so a Reader is created for each call. Nested decoding may
    // run several at once, all working on the same State.
    Reader(DWXMLUnarchiver& unarchiver, DWXMLUnarchiver::State& state) : _unarchiver(unarchiver), _s(state) {}

    // _decodeObject: the value or object of one element; invalid for unknown names.
    QVariant decode(const tinyxml2::XMLElement* element)
    {
        const char* name = element->Name();
        if (std::strncmp(name, "dw:", 3) == 0)
            return decodeValue(element, name + 3);
        QString className;
        if (_s.prefix.isEmpty()) {
            className = dwXMLUnescapedName(name);
        } else {
            const size_t length = size_t(_s.prefix.size());
            // A match over the whole prefix proves the name is at least that long, so the
            // character after it can be read. Requiring a colon there keeps "fyx:Name" from
            // passing for the prefix "fy".
            if (std::strncmp(name, _s.prefix.constData(), length) != 0 || name[length] != ':')
                return QVariant();
            className = dwXMLUnescapedName(name + length + 1);
        }
        // Objects nest: making one may ask for a keyed value that makes another, which moves the
        // current element. Restoring it afterwards lets the outer object go on finding its own
        // keys.
        const tinyxml2::XMLElement* previous = _s.element;
        _s.element = element;
        std::shared_ptr<Object> object = ClassRegistry::makeObject(className, _unarchiver);
        _s.element = previous;
        if (!object)
            return QVariant();
        // Registered once the object is complete, so a reference inside its own subtree does not
        // find it yet. If a uuid occurs twice, the later object replaces the earlier one for the
        // references that follow.
        const QString uuid = dwXMLUUIDOf(*object);
        if (!uuid.isEmpty())
            _s.decodedGenericObjects.insert(uuid, object);
        return variantFromObject(object);
    }

    // The value under a key element's first child: a reference or any element.
    QVariant decodeKeyed(const tinyxml2::XMLElement* value)
    {
        if (!value)
            return QVariant();
        // References are resolved here and not in decode, so they work directly under a key. The
        // object must have been decoded earlier in this run for its uuid to be found.
        if (nameIs(value, "dw:object-ref"))
            return variantFromObject(_s.decodedGenericObjects.value(QString::fromUtf8(attribute(value, "dwa:uuid"))));
        return decode(value);
    }

private:
    QVariant decodeValue(const tinyxml2::XMLElement* element, const char* name)
    {
        // The first letter picks a small group of names to compare. A name that matches none falls
        // out of the switch to the colour test below.
        switch (name[0]) {
        case 'a':
            if (std::strcmp(name, "array") == 0)
                return decodeArray(element);
            break;
        case 'n':
            if (std::strcmp(name, "number") == 0)
                return decodeNumber(element);
            break;
        case 's':
            if (std::strcmp(name, "string") == 0)
                return dwXMLPercentUnescaped(attribute(element, "dwa:string"));
            if (std::strcmp(name, "size") == 0)
                return QVariant::fromValue(Size(leadingFloat(attribute(element, "dwa:w")), leadingFloat(attribute(element, "dwa:h"))));
            break;
        case 'p':
            if (std::strcmp(name, "property-map") == 0)
                return decodeMap(element);
            if (std::strcmp(name, "path") == 0)
                return QVariant::fromValue(bezierPathFromString(QString::fromUtf8(attribute(element, "dwa:path"))));
            if (std::strcmp(name, "paragraph-style") == 0)
                return QVariant::fromValue(decodeParagraphStyle(element));
            if (std::strcmp(name, "point") == 0)
                return QVariant::fromValue(Point(leadingFloat(attribute(element, "dwa:x")), leadingFloat(attribute(element, "dwa:y"))));
            break;
        case 'f':
            if (std::strcmp(name, "font") == 0)
                return QVariant::fromValue(decodeFont(element));
            break;
        case 't':
            if (std::strcmp(name, "text") == 0)
                return QVariant::fromValue(decodeText(element));
            if (std::strcmp(name, "tab-stop") == 0)
                return QVariant::fromValue(TextTab(tabTypeFromWord(attribute(element, "dwa:align")),
                                                   leadingFloat(attribute(element, "dwa:offset"))));
            break;
        case 'r':
            if (std::strcmp(name, "rect") == 0)
                return QVariant::fromValue(Rect(leadingFloat(attribute(element, "dwa:x")), leadingFloat(attribute(element, "dwa:y")),
                                                leadingFloat(attribute(element, "dwa:w")), leadingFloat(attribute(element, "dwa:h"))));
            break;
        default:
            break;
        }
        // Matches by ending, so a colour of an unknown kind still reaches decodeColor and becomes
        // white with a warning, not a lost value. The length test keeps the pointer from landing
        // before the start of the name.
        const size_t length = std::strlen(name);
        constexpr size_t suffixLength = sizeof("-color-type") - 1;
        if (length >= suffixLength && std::strcmp(name + length - suffixLength, "-color-type") == 0)
            return QVariant::fromValue(decodeColor(element));
        return QVariant();
    }

    QVariant decodeNumber(const tinyxml2::XMLElement* element)
    {
        const char* text = attribute(element, "dwa:number");
        const char type = attribute(element, "dwa:type")[0];
        // The type letter decides which C++ type the variant holds. For 'c' the low eight bits
        // alone count, so 256 reads as false and 1 as true. A missing type attribute gives the
        // terminator and takes the default branch.
        switch (type) {
        case 'c': return QVariant(bool(qint8(leadingInteger(text) & 0xff) != 0));
        case 'i': return QVariant(leadingInt(text));
        case 'l': return QVariant::fromValue(long(leadingInteger(text)));
        case 'q': return QVariant(qlonglong(leadingInteger(text)));
        case 'f': return QVariant(leadingFloat(text));
        case 'd': return QVariant(leadingDouble(text));
        default:
            logFailure(QStringLiteral("Warning: unarchiving number of unknown type '%1' as a long long")
                           .arg(type ? QString(QLatin1Char(type)) : QString()));
            return QVariant(qlonglong(leadingInteger(text)));
        }
    }

    QVariant decodeArray(const tinyxml2::XMLElement* element)
    {
        // Items that read as nothing leave no gap, so the positions of the later ones move down.
        QVariantList list;
        list.reserve(10);
        for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
            QVariant item = decode(child);
            if (item.isValid())
                list.append(std::move(item));
            else
                logFailure(QStringLiteral("decoding: a list item <%1> reads as nothing; it is left out").arg(QString::fromUtf8(child->Name())));
        }
        return list;
    }

    QVariant decodeMap(const tinyxml2::XMLElement* element)
    {
        QVariantMap map;
        for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
            // Each child is named after its key and wraps the value as its first child element. If
            // a key repeats, the last entry that can be read wins.
            const QString key = dwXMLKeyOfElementName(_s.prefix, child->Name());
            const tinyxml2::XMLElement* valueElement = child->FirstChildElement();
            QVariant value = valueElement ? decode(valueElement) : QVariant();
            if (value.isValid())
                map.insert(key, std::move(value));
            else
                logFailure(QStringLiteral("decoding: the map entry \"%1\" reads as nothing; it is left out").arg(key));
        }
        return map;
    }

    ParagraphStyle decodeParagraphStyle(const tinyxml2::XMLElement* element)
    {
        // Starting from the default style means an unknown alignment word leaves the default in
        // place. The head indent is set regardless, to 0 when its attribute is absent.
        ParagraphStyle style = ParagraphStyle::defaultParagraphStyle();
        style.setAlignment(alignmentFromWord(attribute(element, "dwa:align"), style.alignment()));
        style.setHeadIndent(leadingFloat(attribute(element, "dwa:indent")));
        const tinyxml2::XMLElement* tabsKey = element->FirstChildElement("dw:tab-stops");
        const tinyxml2::XMLElement* tabs = tabsKey ? tabsKey->FirstChildElement() : nullptr;
        // The default tab stops are replaced only if at least one usable stop is found; an empty
        // list, or one with other kinds of value in it alone, keeps them.
        if (tabs && tabs->FirstChildElement()) {
            const QVariant list = decode(tabs);
            std::vector<TextTab> stops;
            for (const QVariant& item : list.toList())
                if (item.metaType() == QMetaType::fromType<TextTab>())
                    stops.push_back(item.value<TextTab>());
            if (!stops.empty())
                style.setTabStops(std::move(stops));
        }
        return style;
    }

    QFont decodeFont(const tinyxml2::XMLElement* element)
    {
        const QString name = dwXMLPercentUnescaped(attribute(element, "dwa:name"));
        const float size = leadingFloat(attribute(element, "dwa:size"));
        // Looking a font up asks the font database; a document names a few fonts many times.
        auto cached = _s.fonts.constFind(name);
        if (cached == _s.fonts.constEnd()) {
            bool found = false;
            const QFont font = safeFontWithName(name, 0, &found);  // at its default size
            cached = _s.fonts.insert(name, std::make_pair(font, found));
        }
        const bool found = cached->second;
        // The size is set on this copy, so the cached font keeps its default size for the next use
        // of the name. A size that is absent, zero or negative leaves that default.
        QFont font = cached->first;
        if (size > kMaximumFontPointSize && std::isfinite(size)) {
            // A damaged or hostile document: drawing at such a size would allocate for it.
            logFailure(QStringLiteral("font %1 of %2 points is larger than fonts can be; %3 points are used")
                           .arg(name, formatShortest(size), formatShortest(kMaximumFontPointSize)));
            font.setPointSizeF(kMaximumFontPointSize);
        } else if (size > 0 && std::isfinite(size)) {
            font.setPointSizeF(size);
        }
        // The flag is cached with the font, so the warning is added for each use of a missing font
        // and not just for the first lookup.
        if (!found)
            _s.addWarning(QStringLiteral("XMLUnarchiverWarningMissingFontType"),
                          QStringLiteral("XMLUnarchiverWarningMissingFontDescription"), name);
        return font;
    }

    AttributedString decodeText(const tinyxml2::XMLElement* element)
    {
        AttributedString text;
        for (const tinyxml2::XMLElement* span = element->FirstChildElement(); span; span = span->NextSiblingElement()) {
            // The first child element of a span is its attribute map, and the characters follow
            // it. A span without a map is skipped together with its text.
            const tinyxml2::XMLElement* attributesElement = span->FirstChildElement();
            if (!attributesElement)
                continue;
            const QVariant attributes = decode(attributesElement);
            // The run's characters: every text section after the map (a text holding "]]>" is
            // written as several).
            QByteArray characters;
            // The sections are joined as bytes and converted to UTF-8 once at the end, so the
            // pieces need not be complete by themselves.
            for (const tinyxml2::XMLNode* node = attributesElement->NextSibling(); node; node = node->NextSibling())
                if (const tinyxml2::XMLText* section = node->ToText())
                    characters += section->Value();
            if (!characters.isEmpty())
                text.appendString(QString::fromUtf8(characters), attributes.toMap());
        }
        return text;
    }

    Color decodeColor(const tinyxml2::XMLElement* element)
    {
        const char* name = element->Name();
        auto component = [&](const char* attributeName) { return leadingFloat(attribute(element, attributeName)); };
        if (std::strcmp(name, "dw:calibrated-rgb-color-type") == 0)
            return Color::colorWithCalibratedRed(component("dwa:r"), component("dwa:g"), component("dwa:b"), component("dwa:a"));
        if (std::strcmp(name, "dw:calibrated-white-color-type") == 0)
            return Color::colorWithCalibratedWhite(component("dwa:w"), component("dwa:a"));
        if (std::strcmp(name, "dw:device-cmyk-color-type") == 0) {
            // A custom profile takes precedence. If it cannot be used for whatever reason, the
            // plain CMYK attributes of the same element supply the colour.
            if (std::optional<Color> custom = decodeCustomColor(element))
                return *custom;
            return Color::colorWithDeviceCyan(component("dwa:c"), component("dwa:m"), component("dwa:y"), component("dwa:k"),
                                              component("dwa:a"));
        }
        logFailure(QStringLiteral("unable to decode a color - defaulting to white"));
        if (name && *name)
            _s.addWarning(QStringLiteral("XMLUnarchiverWarningUnknownColorType"),
                          QStringLiteral("XMLUnarchiverWarningUnknownColorDescription1"), QString::fromUtf8(name));
        else
            _s.addWarning(QStringLiteral("XMLUnarchiverWarningUnknownColorType"),
                          QStringLiteral("XMLUnarchiverWarningUnknownColorDescription2"), QString(), false);
        return Color::whiteColor();
    }

    // Reads a CMYK colour that names its own ICC profile. An empty answer tells decodeColor to use
    // the plain attributes, so nothing here makes the colour unreadable.
    std::optional<Color> decodeCustomColor(const tinyxml2::XMLElement* element)
    {
        const tinyxml2::XMLElement* custom = element->FirstChildElement("dw:custom-space-color");
        if (!custom)
            return std::nullopt;
        const qint64 count = leadingInteger(attribute(custom, "dwa:component-count"));
        if (count <= 0)
            return std::nullopt;
        float components[5] = {0, 0, 0, 0, 1};  // an opacity left out reads as opaque
        int taken = 0;
        // Bounded by the stated count as well as by the array. With a count of 4 and five elements
        // present, four are read and the opacity stays 1.
        for (const tinyxml2::XMLElement* c = custom->FirstChildElement("dwa:components"); c && taken < count && taken < 5;
             c = c->NextSiblingElement("dwa:components"))
            components[taken++] = leadingFloat(attribute(c, "dwa:component"));
        const tinyxml2::XMLElement* data = custom->FirstChildElement("dwa:profile-data");
        if (!data)
            return std::nullopt;
        // Only the profiles gathered at construction are consulted; the name is a key into that
        // table, and no file is opened for it here.
        const QString file = QString::fromUtf8(attribute(data, "dw:path"));
        auto profile = _s.archivedColorProfiles.constFind(file);
        if (profile == _s.archivedColorProfiles.constEnd()) {
            _s.addWarning(QStringLiteral("XMLUnarchiverWarningMissingColorspaceType"),
                          QStringLiteral("XMLUnarchiverWarningMissingColorspaceDescription"), file);
            logFailure(QStringLiteral("colorspace at path: %1 not found").arg(file));
            return std::nullopt;
        }
        QByteArray space;
        // Called for the colour space alone. Its verdict is ignored because a profile has to pass
        // this same check before it is stored.
        dwXMLIsSaneICCProfile(*profile, nullptr, &space);
        // The components are read as cyan, magenta, yellow and black, which makes no sense for a
        // profile of another colour space. This case is logged without a warning to the user.
        if (space != "CMYK") {
            logFailure(QStringLiteral("The colour profile %1 is not a CMYK profile; the colour is read from its CMYK values").arg(file));
            return std::nullopt;
        }
        const Color color = Color::colorWithDeviceCyan(components[0], components[1], components[2], components[3], components[4]);
        // The generic profile is what plain device CMYK is written with.
        return *profile == dwXMLGenericCMYKProfile() ? color : color.colorWithICCProfile(*profile);
    }

    DWXMLUnarchiver& _unarchiver;
    DWXMLUnarchiver::State& _s;
};

std::shared_ptr<Object> DWXMLUnarchiver::decodeRootObject()
{
    return sharedObjectFromVariant(decodeRootValue());
}

QVariant DWXMLUnarchiver::decodeRootValue()
{
    // Each run starts without the objects of an earlier one, so calling this again builds a new
    // set. Warnings are not cleared and add up over the runs.
    _state->decodedGenericObjects.clear();
    _state->decodedGenericObjects.reserve(100);
    const tinyxml2::XMLElement* root = _state->parsed ? _state->document.RootElement() : nullptr;
    // Covers a document that could not be read or parsed; the warning was already recorded at
    // construction.
    if (!root)
        return QVariant();
    const tinyxml2::XMLElement* previous = _state->element;
    QVariant value = Reader(*this, *_state).decode(root);
    _state->element = previous;
    return value;
}

// ---- Keys ----

bool DWXMLUnarchiver::containsValueForKey(const QString& key) const
{
    // Asks for the key element alone. A key whose element is empty therefore counts as contained
    // although decodeValueForKey finds no value in it.
    return _state->keyElement(key) != nullptr;
}

std::shared_ptr<Object> DWXMLUnarchiver::decodeObjectForKey(const QString& key)
{
    const QVariant value = decodeValueForKey(key);
    if (!value.isValid())
        return nullptr;
    // An absent or unreadable value gives null without a word from here, while a value of the
    // wrong kind, such as a number, is logged as well.
    if (!variantHoldsObjectType(value)) {
        logWrongType(key, "an object", value);
        return nullptr;
    }
    return sharedObjectFromVariant(value);
}

QVariant DWXMLUnarchiver::decodeValueForKey(const QString& key)
{
    // Nothing is cached per key: asking twice for an object written in full makes two objects,
    // whereas a reference gives the remembered one each time.
    return Reader(*this, *_state).decodeKeyed(_state->valueElement(key));
}

namespace {

// The "dwa:number" text of a keyed number; the empty text when absent.
const char* numberText(const tinyxml2::XMLElement* value)
{
    return attribute(value, "dwa:number");
}

} // namespace

bool DWXMLUnarchiver::decodeBoolForKey(const QString& key)
{
    // Only the number 1 reads as true. An absent key gives the empty text, hence 0 and false.
    return leadingInteger(numberText(_state->valueElement(key))) == 1;
}

int DWXMLUnarchiver::decodeIntForKey(const QString& key)
{
    // The type letter of the number is not consulted, so the text is read as the caller asks:
    // "3.7" gives 3. An absent key, or a value without a number attribute, gives 0.
    return leadingInt(numberText(_state->valueElement(key)));
}

qint32 DWXMLUnarchiver::decodeInt32ForKey(const QString& key)
{
    return leadingInt(numberText(_state->valueElement(key)));
}

qint64 DWXMLUnarchiver::decodeInt64ForKey(const QString& key)
{
    return leadingInteger(numberText(_state->valueElement(key)));
}

float DWXMLUnarchiver::decodeFloatForKey(const QString& key)
{
    // A number too large for a float, such as 1e39, reads as 0 and not as infinity.
    return leadingFloat(numberText(_state->valueElement(key)));
}

double DWXMLUnarchiver::decodeDoubleForKey(const QString& key)
{
    return leadingDouble(numberText(_state->valueElement(key)));
}

Point DWXMLUnarchiver::decodePointForKey(const QString& key)
{
    // The name of the value element is not checked, only its attributes; a coordinate that is
    // missing or not a number reads as 0. Sizes and rectangles below follow the same rule.
    const tinyxml2::XMLElement* value = _state->valueElement(key);
    if (!value)
        return ZeroPoint;
    return Point(leadingFloat(attribute(value, "dwa:x")), leadingFloat(attribute(value, "dwa:y")));
}

Size DWXMLUnarchiver::decodeSizeForKey(const QString& key)
{
    const tinyxml2::XMLElement* value = _state->valueElement(key);
    if (!value)
        return ZeroSize;
    return Size(leadingFloat(attribute(value, "dwa:w")), leadingFloat(attribute(value, "dwa:h")));
}

Rect DWXMLUnarchiver::decodeRectForKey(const QString& key)
{
    const tinyxml2::XMLElement* value = _state->valueElement(key);
    if (!value)
        return ZeroRect;
    return Rect(leadingFloat(attribute(value, "dwa:x")), leadingFloat(attribute(value, "dwa:y")),
                leadingFloat(attribute(value, "dwa:w")), leadingFloat(attribute(value, "dwa:h")));
}

QByteArray DWXMLUnarchiver::decodeBytesForKey(const QString&)
{
    return QByteArray();
}
