#include "Platform/Coding/PropertyList.h"

#include "Platform/Core/Log.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

#include <plist/plist.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <memory>
#include <vector>

namespace {

// Seconds from 1970-01-01 to 2001-01-01, the origin of property-list dates.
constexpr qint64 kReferenceDateOffset = 978307200;

const QByteArray kBinaryMagic("bplist00");

// libplist reads and writes numbers with the C library's locale functions; the process runs in
// the user's locale, so each call switches this thread (only) to the C locale.
class CLocaleScope
{
public:
    CLocaleScope()
    {
        static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
        if (cLocale)
            _previous = uselocale(cLocale);
    }
    ~CLocaleScope()
    {
        if (_previous)
            uselocale(_previous);
    }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t _previous = locale_t(nullptr);
};

struct PlistDeleter
{
    void operator()(void* node) const
    {
        if (node)
            plist_free(node);
    }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

// ---- bounds checks made before libplist sees the data (its parsers recurse)

// Deepest nesting of <array> and <dict> elements. Comments and CDATA are not skipped; they
// can only make the estimate larger.
int xmlNestingDepth(const QByteArray& data)
{
    int depth = 0;
    int deepest = 0;
    const char* p = data.constData();
    const char* end = p + data.size();
    while ((p = static_cast<const char*>(std::memchr(p, '<', size_t(end - p))))) {
        ++p;
        const bool closing = p < end && *p == '/';
        const char* name = closing ? p + 1 : p;
        size_t length = 0;
        if (end - name >= 5 && std::memcmp(name, "array", 5) == 0)
            length = 5;
        else if (end - name >= 4 && std::memcmp(name, "dict", 4) == 0)
            length = 4;
        if (length == 0)
            continue;
        const char* after = name + length;
        if (after < end && *after != '>' && *after != '/' && *after != ' ' && *after != '\t'
            && *after != '\n' && *after != '\r')
            continue;  // another element whose name begins the same way
        const char* close = static_cast<const char*>(std::memchr(after, '>', size_t(end - after)));
        const bool selfClosing = close && close > after && close[-1] == '/';
        if (closing)
            --depth;
        else if (!selfClosing)
            deepest = std::max(deepest, ++depth);
    }
    return deepest;
}

quint64 readBigEndian(const uchar* p, int size)
{
    quint64 v = 0;
    for (int i = 0; i < size; ++i)
        v = (v << 8) | p[i];
    return v;
}

// Checks the object table of a binary property list and answers its deepest nesting of
// arrays, sets and dictionaries; -1 when the structure is inconsistent (references out of
// range, loops, counts running past the end).
int binaryNestingDepth(const QByteArray& data)
{
    const qint64 size = data.size();
    if (size < 8 + 32)
        return -1;
    const uchar* bytes = reinterpret_cast<const uchar*>(data.constData());
    const uchar* trailer = bytes + size - 32;
    const int offsetSize = trailer[6];
    const int refSize = trailer[7];
    const quint64 objectCount = readBigEndian(trailer + 8, 8);
    const quint64 topObject = readBigEndian(trailer + 16, 8);
    const quint64 tableOffset = readBigEndian(trailer + 24, 8);
    if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8 || objectCount == 0
        || objectCount > quint64(size) || topObject >= objectCount || tableOffset < 8
        || tableOffset >= quint64(size - 32)
        || (quint64(size - 32) - tableOffset) / quint64(offsetSize) < objectCount)
        return -1;

    auto objectOffset = [&](quint64 index) {
        return readBigEndian(bytes + tableOffset + index * quint64(offsetSize), offsetSize);
    };
    // The references held by a container object; false for a broken object.
    auto children = [&](quint64 index, std::vector<quint64>& out, bool* container) -> bool {
        out.clear();
        *container = false;
        const quint64 offset = objectOffset(index);
        if (offset < 8 || offset >= tableOffset)
            return false;
        const uchar marker = bytes[offset];
        const int type = marker >> 4;
        if (type != 0xA && type != 0xC && type != 0xD)
            return true;  // not a container
        *container = true;
        quint64 count = marker & 0x0F;
        quint64 pos = offset + 1;
        if (count == 0x0F) {
            if (pos >= tableOffset || (bytes[pos] >> 4) != 0x1)
                return false;
            const int intSize = 1 << (bytes[pos] & 0x0F);
            if (intSize > 8 || pos + 1 + quint64(intSize) > tableOffset)
                return false;
            count = readBigEndian(bytes + pos + 1, intSize);
            pos += 1 + quint64(intSize);
        }
        const quint64 refs = type == 0xD ? count * 2 : count;
        if (count > quint64(size) || refs > (tableOffset - pos) / quint64(refSize))
            return false;
        out.reserve(size_t(refs));
        for (quint64 i = 0; i < refs; ++i) {
            const quint64 ref = readBigEndian(bytes + pos + i * quint64(refSize), refSize);
            if (ref >= objectCount)
                return false;
            out.push_back(ref);
        }
        return true;
    };

    // libplist takes strings as C strings and aborts on one holding a NUL character.
    for (quint64 index = 0; index < objectCount; ++index) {
        const quint64 offset = objectOffset(index);
        if (offset < 8 || offset >= tableOffset)
            return -1;
        const int type = bytes[offset] >> 4;
        if (type != 0x5 && type != 0x6)
            continue;
        quint64 count = bytes[offset] & 0x0F;
        quint64 pos = offset + 1;
        if (count == 0x0F) {
            if (pos >= tableOffset || (bytes[pos] >> 4) != 0x1)
                return -1;
            const int intSize = 1 << (bytes[pos] & 0x0F);
            if (intSize > 8 || pos + 1 + quint64(intSize) > tableOffset)
                return -1;
            count = readBigEndian(bytes + pos + 1, intSize);
            pos += 1 + quint64(intSize);
        }
        const quint64 unit = type == 0x6 ? 2 : 1;
        if (count > (tableOffset - pos) / unit)
            return -1;
        for (quint64 i = 0; i < count; ++i) {
            if (bytes[pos + i * unit] == 0 && (unit == 1 || bytes[pos + i * unit + 1] == 0))
                return -1;
        }
    }

    // Depth-first, without recursion; depth[i] is known once an object is finished.
    enum : uchar { Unseen, Open, Done };
    std::vector<uchar> state(size_t(objectCount), Unseen);
    std::vector<int> depth(size_t(objectCount), 0);
    struct Frame
    {
        quint64 index;
        std::vector<quint64> refs;
        size_t next = 0;
        bool container = false;
    };
    std::vector<Frame> stack;
    auto open = [&](quint64 index) -> bool {
        Frame frame{index, {}, 0, false};
        if (!children(index, frame.refs, &frame.container))
            return false;
        state[size_t(index)] = Open;
        stack.push_back(std::move(frame));
        return true;
    };
    if (!open(topObject))
        return -1;
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next < top.refs.size()) {
            const quint64 child = top.refs[top.next++];
            if (state[size_t(child)] == Open)
                return -1;  // a loop
            if (state[size_t(child)] == Unseen) {
                if (int(stack.size()) > PropertyList::kMaxDepth)
                    return int(stack.size());
                if (!open(child))
                    return -1;
            }
            continue;
        }
        int deepest = 0;
        for (quint64 child : top.refs)
            deepest = std::max(deepest, depth[size_t(child)]);
        depth[size_t(top.index)] = top.container ? deepest + 1 : 0;
        state[size_t(top.index)] = Done;
        stack.pop_back();
    }
    return depth[size_t(topObject)];
}

// ---- conversion

QString utf8(const char* text)
{
    return QString::fromUtf8(text ? text : "");
}

std::optional<QVariant> toVariant(plist_t node, int depth)
{
    if (!node || depth > PropertyList::kMaxDepth)
        return std::nullopt;
    switch (plist_get_node_type(node)) {
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        for (;;) {
            char* key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, it, &key, &value);
            if (!value) {
                // A key without a value is a broken dictionary.
                const bool dangling = key != nullptr;
                free(key);
                if (dangling) {
                    free(it);
                    return std::nullopt;
                }
                break;
            }
            std::optional<QVariant> v = toVariant(value, depth + 1);
            const QString k = utf8(key);
            free(key);
            if (!v) {
                free(it);
                return std::nullopt;
            }
            map.insert(k, *v);
        }
        free(it);
        return QVariant(map);
    }
    case PLIST_ARRAY: {
        QVariantList list;
        const uint32_t n = plist_array_get_size(node);
        list.reserve(qsizetype(n));
        for (uint32_t i = 0; i < n; ++i) {
            std::optional<QVariant> v = toVariant(plist_array_get_item(node, i), depth + 1);
            if (!v)
                return std::nullopt;
            list.append(*v);
        }
        return QVariant(list);
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        if (plist_get_node_type(node) == PLIST_STRING) {
            uint64_t length = 0;
            const char* text = plist_get_string_ptr(node, &length);
            return QVariant(QString::fromUtf8(text ? text : "", text ? qsizetype(length) : 0));
        }
        char* text = nullptr;
        plist_get_key_val(node, &text);
        const QString s = utf8(text);
        free(text);
        return QVariant(s);
    }
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return QVariant(b != 0);
    }
    case PLIST_UINT: {
        uint64_t v = 0;
        plist_get_uint_val(node, &v);
        // Stored as two's complement: negative integers come back negative.
        return QVariant(qlonglong(v));
    }
    case PLIST_REAL: {
        double v = 0;
        plist_get_real_val(node, &v);
        return QVariant(v);
    }
    case PLIST_DATA: {
        char* bytes = nullptr;
        uint64_t length = 0;
        plist_get_data_val(node, &bytes, &length);
        const QByteArray data(bytes, qsizetype(length));
        free(bytes);
        return QVariant(data);
    }
    case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        // libplist splits the stored seconds into a truncated whole part and the fraction's
        // magnitude, so before 2001 the fraction counts backwards.
        const qint64 fraction = std::abs(qint64(usec)) / 1000;
        const qint64 ms = (qint64(sec) + kReferenceDateOffset) * 1000
                          + (sec < 0 ? -fraction : fraction);
        return QVariant(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC));
    }
    case PLIST_UID: {
        uint64_t v = 0;
        plist_get_uid_val(node, &v);
        return QVariant(qulonglong(v));
    }
    case PLIST_NONE:
        break;
    }
    return std::nullopt;
}

plist_t newString(const QString& s, QString* error)
{
    if (s.contains(QChar(0))) {
        *error = QStringLiteral("a string holds a NUL character");
        return nullptr;
    }
    return plist_new_string(s.toUtf8().constData());
}

plist_t toNode(const QVariant& value, int depth, QString* error)
{
    if (depth > PropertyList::kMaxDepth) {
        *error = QStringLiteral("nested too deeply");
        return nullptr;
    }
    switch (value.typeId()) {
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        PlistPtr dict(plist_new_dict());
        auto add = [&](const QString& key, const QVariant& v) -> bool {
            if (key.contains(QChar(0))) {
                *error = QStringLiteral("a key holds a NUL character");
                return false;
            }
            plist_t child = toNode(v, depth + 1, error);
            if (!child)
                return false;
            plist_dict_set_item(dict.get(), key.toUtf8().constData(), child);
            return true;
        };
        if (value.typeId() == QMetaType::QVariantMap) {
            const QVariantMap map = value.toMap();
            for (auto it = map.constBegin(); it != map.constEnd(); ++it)
                if (!add(it.key(), it.value()))
                    return nullptr;
        } else {
            const QVariantHash hash = value.toHash();
            for (auto it = hash.constBegin(); it != hash.constEnd(); ++it)
                if (!add(it.key(), it.value()))
                    return nullptr;
        }
        return dict.release();
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        PlistPtr array(plist_new_array());
        for (const QVariant& v : value.toList()) {
            plist_t child = toNode(v, depth + 1, error);
            if (!child)
                return nullptr;
            plist_array_append_item(array.get(), child);
        }
        return array.release();
    }
    case QMetaType::QString:
        return newString(value.toString(), error);
    case QMetaType::QByteArray: {
        const QByteArray data = value.toByteArray();
        return plist_new_data(data.constData(), uint64_t(data.size()));
    }
    case QMetaType::Bool:
        return plist_new_bool(value.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::SChar:
    case QMetaType::Char:
        return plist_new_uint(uint64_t(value.toLongLong()));
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UChar: {
        const qulonglong v = value.toULongLong();
        if (v > qulonglong(std::numeric_limits<qint64>::max())) {
            *error = QStringLiteral("an integer is too large");
            return nullptr;
        }
        return plist_new_uint(uint64_t(v));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return plist_new_real(value.toDouble());
    case QMetaType::QDateTime:
    case QMetaType::QDate: {
        const QDateTime when = value.typeId() == QMetaType::QDate
                                   ? value.toDate().startOfDay(Qt::UTC)
                                   : value.toDateTime();
        if (!when.isValid()) {
            *error = QStringLiteral("an invalid date");
            return nullptr;
        }
        const qint64 ms = when.toMSecsSinceEpoch() - kReferenceDateOffset * 1000;
        const qint64 sec = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
        if (sec < std::numeric_limits<int32_t>::min() || sec > std::numeric_limits<int32_t>::max()) {
            *error = QStringLiteral("a date is out of range");
            return nullptr;
        }
        return plist_new_date(int32_t(sec), int32_t((ms - sec * 1000) * 1000));
    }
    default:
        break;
    }
    *error = value.isValid()
                 ? QStringLiteral("a value of type %1 has no property-list form")
                       .arg(QString::fromLatin1(value.typeName()))
                 : QStringLiteral("an empty value has no property-list form");
    return nullptr;
}

QVariant read(const QByteArray& data, const QString& source, PropertyListFormat* format)
{
    auto fail = [&](const QString& why) {
        logFailure(QStringLiteral("Property list %1: %2").arg(source, why));
        return QVariant();
    };
    if (data.size() > PropertyList::kMaxDataSize)
        return fail(QStringLiteral("too large (%1 bytes)").arg(data.size()));
    if (data.isEmpty())
        return fail(QStringLiteral("empty"));
    const bool binary = data.startsWith(kBinaryMagic);
    if (binary) {
        const int depth = binaryNestingDepth(data);
        if (depth < 0)
            return fail(QStringLiteral("not a readable binary property list"));
        if (depth > PropertyList::kMaxDepth)
            return fail(QStringLiteral("nested too deeply"));
    } else {
        if (!data.contains("<plist"))
            return fail(QStringLiteral("not a property list"));
        // libplist takes strings as C strings and aborts on one holding a NUL character.
        static const QRegularExpression nulEntity(QStringLiteral("&#(0+|[xX]0+);"));
        if (data.contains('\0') || nulEntity.match(QString::fromLatin1(data)).hasMatch())
            return fail(QStringLiteral("holds a NUL character"));
        if (xmlNestingDepth(data) > PropertyList::kMaxDepth)
            return fail(QStringLiteral("nested too deeply"));
    }

    plist_t root = nullptr;
    {
        CLocaleScope cLocale;
        if (binary)
            plist_from_bin(data.constData(), uint32_t(data.size()), &root);
        else
            plist_from_xml(data.constData(), uint32_t(data.size()), &root);
    }
    PlistPtr owner(root);
    if (!root)
        return fail(binary ? QStringLiteral("not a readable binary property list")
                           : QStringLiteral("not a readable XML property list"));
    std::optional<QVariant> value = toVariant(root, 0);
    if (!value)
        return fail(QStringLiteral("holds a value that cannot be read"));
    if (format)
        *format = binary ? PropertyListFormat::Binary : PropertyListFormat::XML;
    return *value;
}

QString describeFile(const QString& path)
{
    return QStringLiteral("\"%1\"").arg(path);
}

} // namespace

QVariant PropertyList::propertyListFromData(const QByteArray& data, PropertyListFormat* format)
{
    return read(data, QStringLiteral("data"), format);
}

QVariant PropertyList::propertyListWithContentsOfFile(const QString& path,
                                                      PropertyListFormat* format)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        logFailure(QStringLiteral("Property list %1: cannot be opened (%2)")
                       .arg(describeFile(path), file.errorString()));
        return QVariant();
    }
    if (file.size() > kMaxDataSize) {
        logFailure(QStringLiteral("Property list %1: too large (%2 bytes)")
                       .arg(describeFile(path))
                       .arg(file.size()));
        return QVariant();
    }
    return read(file.readAll(), describeFile(path), format);
}

std::optional<QVariantMap> PropertyList::dictionaryWithContentsOfFile(const QString& path)
{
    const QVariant value = propertyListWithContentsOfFile(path);
    if (!value.isValid())
        return std::nullopt;
    if (value.typeId() != QMetaType::QVariantMap) {
        logFailure(QStringLiteral("Property list %1: not a dictionary").arg(describeFile(path)));
        return std::nullopt;
    }
    return value.toMap();
}

std::optional<QVariantList> PropertyList::arrayWithContentsOfFile(const QString& path)
{
    const QVariant value = propertyListWithContentsOfFile(path);
    if (!value.isValid())
        return std::nullopt;
    if (value.typeId() != QMetaType::QVariantList) {
        logFailure(QStringLiteral("Property list %1: not an array").arg(describeFile(path)));
        return std::nullopt;
    }
    return value.toList();
}

QByteArray PropertyList::dataFromPropertyList(const QVariant& plist, PropertyListFormat format)
{
    QString error;
    PlistPtr root(toNode(plist, 0, &error));
    if (!root) {
        logFailure(QStringLiteral("Property list not written: %1").arg(error));
        return QByteArray();
    }
    char* bytes = nullptr;
    uint32_t length = 0;
    QByteArray data;
    CLocaleScope cLocale;
    if (format == PropertyListFormat::Binary) {
        plist_to_bin(root.get(), &bytes, &length);
        data = QByteArray(bytes, qsizetype(length));
        plist_to_bin_free(bytes);
    } else {
        plist_to_xml(root.get(), &bytes, &length);
        data = QByteArray(bytes, qsizetype(length));
        plist_to_xml_free(bytes);
    }
    if (data.isEmpty())
        logFailure(QStringLiteral("Property list not written: the encoder produced nothing"));
    return data;
}

bool PropertyList::writePropertyList(const QVariant& plist, const QString& path,
                                     PropertyListFormat format, bool atomically)
{
    const QByteArray data = dataFromPropertyList(plist, format);
    if (data.isEmpty())
        return false;
    auto fail = [&](const QString& why) {
        logFailure(QStringLiteral("Property list %1: cannot be written (%2)")
                       .arg(describeFile(path), why));
        return false;
    };
    if (atomically) {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return fail(file.errorString());
        if (file.write(data) != data.size())
            return fail(file.errorString());
        if (!file.commit())
            return fail(file.errorString());
        return true;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(file.errorString());
    if (file.write(data) != data.size())
        return fail(file.errorString());
    return true;
}
