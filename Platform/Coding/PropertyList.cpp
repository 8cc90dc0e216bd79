#include "Platform/Coding/PropertyList.h"

#include "Platform/Core/Log.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QSaveFile>

#include <plist/plist.h>

#include <algorithm>
#include <cctype>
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

// Input that starts with these eight bytes goes down the binary path in read(); anything else is
// treated as XML. They are also why an object offset below 8 is refused in inspectBinary.
const QByteArray kBinaryMagic("bplist00");

// libplist reads and writes numbers with the C library's locale functions; the process runs in
// the user's locale, so each call switches this thread (only) to the C locale.
class CLocaleScope
{
public:
    CLocaleScope()
    {
        // Created once, on first use, and kept for the life of the process, so a scope costs two
        // uselocale calls and no allocation.
        static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
        // uselocale returns the locale this thread had before, which the destructor puts back. If
        // newlocale failed, nothing is switched and _previous stays null.
        if (cLocale)
            _previous = uselocale(cLocale);
    }
    ~CLocaleScope()
    {
        // Null means the constructor changed nothing, so there is nothing to restore.
        if (_previous)
            uselocale(_previous);
    }
    // A copy would restore the old locale a second time, possibly in the middle of another scope.
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t _previous = locale_t(nullptr);
};

// plist_t is a plain void pointer, so unique_ptr needs its own deleter type. plist_free releases a
// node with its whole subtree, so a PlistPtr may hold a root but not a node that already hangs in
// a parent.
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
// Whether the XML text holds a character reference to NUL ("&#0;", "&#x00;", ...). Scanned
// byte by byte: album lists run to megabytes.
bool holdsNulEntity(const QByteArray& data)
{
    // Each '&' is followed by hand through '#', an optional x, a run of zeros and ';'. "&#x00;"
    // gets through to the end and counts; "&#10;" fails because no zero stands right after '#',
    // and "&#08;" because an 8 follows the zero.
    const char* p = data.constData();
    const char* end = p + data.size();
    // Once p reaches end the remaining length is 0, memchr finds nothing and the loop stops.
    while ((p = static_cast<const char*>(std::memchr(p, '&', size_t(end - p))))) {
        const char* q = ++p;
        if (q == end || *q++ != '#')
            continue;
        if (q < end && (*q == 'x' || *q == 'X'))
            ++q;
        const char* zeros = q;
        while (q < end && *q == '0')
            ++q;
        // At least one zero is required, so "&#;" is not taken for a NUL reference.
        if (q > zeros && q < end && *q == ';')
            return true;
    }
    return false;
}

// Counts tags without parsing: an opening array or dict tag raises the running depth, a closing
// one lowers it, and the highest value reached is returned.
// "<array><dict/><array></array></array>" gives 2, since the self-closing dict adds no level.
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
        // Stays 0 for a tag that is neither array nor dict. The length tests before memcmp keep
        // the comparison inside the data when a '<' stands near its end.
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
        // In "<array/>" the byte before '>' is a slash. Such an element opens nothing and has no
        // closing tag, so counting it would leave the depth one too high for the rest of the text.
        const bool selfClosing = close && close > after && close[-1] == '/';
        if (closing)
            --depth;
        else if (!selfClosing)
            deepest = std::max(deepest, ++depth);
    }
    return deepest;
}

// Joins size bytes, most significant first: 01 2C gives 300. The result holds eight bytes, so size
// must not exceed 8; the callers check the sizes they take from the data before using them here.
quint64 readBigEndian(const uchar* p, int size)
{
    quint64 v = 0;
    for (int i = 0; i < size; ++i)
        v = (v << 8) | p[i];
    return v;
}

// What the object table of a binary property list holds, checked before libplist reads it.
struct BinaryFacts
{
    int depth = 0;              // deepest nesting of arrays, sets and dictionaries
    quint64 valueCount = 0;     // values the list expands to, every shared reference counted
    std::vector<quint64> dateOffsets;   // each date object's offset, in object order
};

// Checks the object table of a binary property list: nothing when the structure is inconsistent
// (references out of range, loops, counts running past the end, strings libplist cannot take).
// The walk stops early once the nesting is deeper than allowed or the expansion larger.
std::optional<BinaryFacts> inspectBinary(const QByteArray& data)
{
    const qint64 size = data.size();
    // The header and the 32-byte trailer must both fit before the trailer is addressed from the
    // end.
    if (size < 8 + 32)
        return std::nullopt;
    const uchar* bytes = reinterpret_cast<const uchar*>(data.constData());
    const uchar* trailer = bytes + size - 32;
    const int offsetSize = trailer[6];
    const int refSize = trailer[7];
    const quint64 objectCount = readBigEndian(trailer + 8, 8);
    const quint64 topObject = readBigEndian(trailer + 16, 8);
    const quint64 tableOffset = readBigEndian(trailer + 24, 8);
    // The order matters. tableOffset is known to lie below size - 32 before it is subtracted, and
    // the table length is tested by division because a product could overflow. With 100 bytes, a
    // table at 50 and 1-byte offsets, at most 68 - 50 = 18 objects fit. Bounding objectCount by
    // the data size also bounds the vectors allocated below.
    if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8 || objectCount == 0
        || objectCount > quint64(size) || topObject >= objectCount || tableOffset < 8
        || tableOffset >= quint64(size - 32)
        || (quint64(size - 32) - tableOffset) / quint64(offsetSize) < objectCount)
        return std::nullopt;

    // The index must be below objectCount. The offset returned comes straight from the data, so
    // callers have to check it against 8 and tableOffset before reading there.
    auto objectOffset = [&](quint64 index) {
        return readBigEndian(bytes + tableOffset + index * quint64(offsetSize), offsetSize);
    };
    // The references held by a container object; false for a broken object.
    auto children = [&](quint64 index, std::vector<quint64>& out, bool* container) -> bool {
        // A scalar succeeds with an empty list and *container false. The flag is separate from the
        // list because an empty array has no references either, yet still counts as one level of
        // nesting.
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
        // A low nibble of 15 means the count did not fit and follows as an integer object, whose
        // own low nibble is the power of two of its length. After marker AF, the bytes 11 01 2C
        // mean a 2-byte integer, 300 elements, and pos moves on by 3.
        if (count == 0x0F) {
            if (pos >= tableOffset || (bytes[pos] >> 4) != 0x1)
                return false;
            // The nibble can ask for up to 32768 bytes; integers over 8 bytes are refused because
            // readBigEndian cannot hold them.
            const int intSize = 1 << (bytes[pos] & 0x0F);
            if (intSize > 8 || pos + 1 + quint64(intSize) > tableOffset)
                return false;
            count = readBigEndian(bytes + pos + 1, intSize);
            pos += 1 + quint64(intSize);
        }
        // A dictionary stores a key reference and a value reference for each entry. The doubling
        // can wrap: a count of 2^63 gives 0 references, which would pass the room test, so the
        // count itself is compared with the data size as well.
        const quint64 refs = type == 0xD ? count * 2 : count;
        if (count > quint64(size) || refs > (tableOffset - pos) / quint64(refSize))
            return false;
        out.reserve(size_t(refs));
        for (quint64 i = 0; i < refs; ++i) {
            const quint64 ref = readBigEndian(bytes + pos + i * quint64(refSize), refSize);
            // Past this check a reference can be used as an index into the offset table and into
            // the state, depth and values vectors.
            if (ref >= objectCount)
                return false;
            out.push_back(ref);
        }
        return true;
    };

    BinaryFacts facts;
    // The start offsets of the objects in ascending order, so that the object following a date in
    // the file can be found by binary search, whatever its index.
    std::vector<quint64> starts;
    starts.reserve(size_t(objectCount));
    for (quint64 index = 0; index < objectCount; ++index) {
        starts.push_back(objectOffset(index));
    }
    std::sort(starts.begin(), starts.end());
    // This pass goes over the whole object table, including objects the top object does not lead
    // to; the walk further down sees just the reachable ones.
    for (quint64 index = 0; index < objectCount; ++index) {
        const quint64 offset = objectOffset(index);
        if (offset < 8 || offset >= tableOffset)
            return std::nullopt;
        const int type = bytes[offset] >> 4;
        // Dates are read from their stored 64-bit number, not through libplist.
        if (type == 0x3) {
            // A date is the marker 0x33 and an 8-byte floating-point number, 9 bytes that must end
            // before the offset table.
            if (bytes[offset] != 0x33 || tableOffset - offset < 9)
                return std::nullopt;
            // Its stored number is replaced before libplist reads the list: no other object
            // may begin inside it.
            const auto next = std::upper_bound(starts.begin(), starts.end(), offset);
            // A date at offset 20 takes up bytes 20 to 28, so an object starting at 28 is refused
            // and one starting at 29 is accepted.
            if (next != starts.end() && *next < offset + 9)
                return std::nullopt;
            facts.dateOffsets.push_back(offset);
            continue;
        }
        // libplist takes strings as C strings and aborts on one holding a NUL character.
        if (type != 0x5 && type != 0x6)
            continue;
        // The length is encoded like the element count of a container, with the same escape to a
        // following integer. For type 6 it counts 2-byte units, not bytes.
        quint64 count = bytes[offset] & 0x0F;
        quint64 pos = offset + 1;
        if (count == 0x0F) {
            if (pos >= tableOffset || (bytes[pos] >> 4) != 0x1)
                return std::nullopt;
            const int intSize = 1 << (bytes[pos] & 0x0F);
            if (intSize > 8 || pos + 1 + quint64(intSize) > tableOffset)
                return std::nullopt;
            count = readBigEndian(bytes + pos + 1, intSize);
            pos += 1 + quint64(intSize);
        }
        const quint64 unit = type == 0x6 ? 2 : 1;
        // Dividing the room left avoids the overflow that count * unit could produce. pos is at
        // most tableOffset here, so the subtraction cannot wrap.
        if (count > (tableOffset - pos) / unit)
            return std::nullopt;
        for (quint64 i = 0; i < count; ++i) {
            // In a 2-byte string a single zero byte is normal: 'A' is stored as 00 41. Both bytes
            // of a unit have to be zero for it to be a NUL.
            if (bytes[pos + i * unit] == 0 && (unit == 1 || bytes[pos + i * unit + 1] == 0))
                return std::nullopt;
        }
    }

    // Depth-first, without recursion; depth[i] and values[i] are known once an object is
    // finished. A value referenced from several places is expanded at each of them, so the
    // counts add up along every reference, saturating just past the bound.
    const quint64 valueBound = quint64(PropertyList::kMaxValueCount) + 1;
    // Open marks an object that is on the stack, so meeting one as a child means that it contains
    // itself. Done marks an object whose depth and values entries are final, so a shared object is
    // walked once however many places refer to it.
    enum : uchar { Unseen, Open, Done };
    std::vector<uchar> state(size_t(objectCount), Unseen);
    std::vector<int> depth(size_t(objectCount), 0);
    std::vector<quint64> values(size_t(objectCount), 0);
    // Stands in for one level of a recursive call: the object, its references, and the position of
    // the next reference to visit.
    struct Frame
    {
        quint64 index;
        std::vector<quint64> refs;
        size_t next = 0;
        bool container = false;
    };
    std::vector<Frame> stack;
    // Pushing may move the stack's storage, so a reference to a frame must not be used after this
    // call. The walk below goes back to the loop head and fetches stack.back() again.
    auto open = [&](quint64 index) -> bool {
        Frame frame{index, {}, 0, false};
        if (!children(index, frame.refs, &frame.container))
            return false;
        state[size_t(index)] = Open;
        stack.push_back(std::move(frame));
        return true;
    };
    if (!open(topObject))
        return std::nullopt;
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next < top.refs.size()) {
            // next is advanced before the child is opened, because top may no longer be valid
            // afterwards.
            const quint64 child = top.refs[top.next++];
            if (state[size_t(child)] == Open)
                return std::nullopt;  // a loop
            if (state[size_t(child)] == Unseen) {
                // The frames on the stack are nested containers, so their number already exceeds
                // the limit here. The depth reported is over kMaxDepth, which makes read() refuse
                // the list; valueCount stays 0 in that case, so depth has to be tested first.
                if (int(stack.size()) > PropertyList::kMaxDepth) {
                    facts.depth = int(stack.size()) + 1;
                    return facts;
                }
                if (!open(child))
                    return std::nullopt;
            }
            continue;
        }
        int deepest = 0;
        quint64 count = 1;
        for (quint64 child : top.refs) {
            deepest = std::max(deepest, depth[size_t(child)]);
            // An object counts itself plus the full expansion of each reference. An array of three
            // scalars is 4 values, and an array referring to it twice is 1 + 4 + 4 = 9. Both
            // operands are capped at valueBound, so the sum cannot overflow.
            count = std::min(valueBound, count + values[size_t(child)]);
        }
        // A scalar has depth 0, an empty container 1, and any other container one more than its
        // deepest child.
        depth[size_t(top.index)] = top.container ? deepest + 1 : 0;
        values[size_t(top.index)] = count;
        state[size_t(top.index)] = Done;
        stack.pop_back();
    }
    facts.depth = depth[size_t(topObject)];
    facts.valueCount = values[size_t(topObject)];
    return facts;
}

// ---- dates
//
// libplist 2.2 hands dates over as a 32-bit second count around 2001, which covers only
// 1901-12-13 ... 2038-01-19 and silently turns anything else into one wrong date. Dates
// therefore never pass through its conversion: before reading, every date of the input is
// read here and replaced by a stand-in whose seconds count is its index; after writing, every
// stand-in of the output is replaced by its date. Dates range over years 1 to 9999, what the
// XML form's four-digit years hold; binary lists keep milliseconds, XML ones whole seconds.

qint64 minDateMSecs()
{
    // Worked out once; a negative number, as year 1 lies before 1970. UTC keeps the bound
    // independent of the user's time zone.
    static const qint64 ms = QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    return ms;
}

qint64 maxDateMSecs()
{
    // The last millisecond of the year 9999, so a date anywhere within that year is still in
    // range.
    static const qint64 ms = QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC).toMSecsSinceEpoch();
    return ms;
}

// Both ends are inclusive. toNode uses this on integers; takeBinaryDates makes the same comparison
// on doubles, before the value is known to fit into 64 bits.
bool dateInRange(qint64 ms)
{
    return ms >= minDateMSecs() && ms <= maxDateMSecs();
}

// "YYYY-MM-DDTHH:MM:SSZ" (white space around it and a fraction of the second allowed), as
// milliseconds since 1970; nothing for anything else.
std::optional<qint64> parseISODate(QByteArrayView text)
{
    text = text.trimmed();
    // Reads exactly count decimal digits at a fixed position and fails at the first other
    // character, so signs and blanks inside a field are refused.
    auto digits = [&](qsizetype at, int count, int* out) {
        if (at + count > text.size())
            return false;
        int v = 0;
        for (int i = 0; i < count; ++i) {
            const char c = text[at + i];
            if (c < '0' || c > '9')
                return false;
            v = v * 10 + (c - '0');
        }
        *out = v;
        return true;
    };
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The length test comes first: it makes the fixed positions, and text[19] below, valid to
    // read.
    if (text.size() < 20 || !digits(0, 4, &year) || text[4] != '-' || !digits(5, 2, &month)
        || text[7] != '-' || !digits(8, 2, &day) || text[10] != 'T' || !digits(11, 2, &hour)
        || text[13] != ':' || !digits(14, 2, &minute) || text[16] != ':' || !digits(17, 2, &second))
        return std::nullopt;
    qsizetype pos = 19;
    int ms = 0;
    // Digits add 100, 10 and 1 milliseconds per unit; after that scale is 0 and further digits are
    // accepted without effect. ".1239" gives 123, cut off rather than rounded.
    if (text[pos] == '.') {
        ++pos;
        int scale = 100;
        const qsizetype first = pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            ms += (text[pos] - '0') * scale;
            scale /= 10;
            ++pos;
        }
        // A point with no digit after it is malformed.
        if (pos == first)
            return std::nullopt;
    }
    // 'Z' must be the last character, so forms with a time-zone offset such as "+01:00" give
    // nothing.
    if (pos + 1 != text.size() || text[pos] != 'Z')
        return std::nullopt;
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, ms);
    // QDate refuses days that do not exist, such as 30 February, and QTime refuses a second of 60.
    if (year < 1 || !date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch();
}

// The caller passes a date within years 1 to 9999, which the four-digit year field needs. Integer
// division rounds toward zero, so negative values are rounded by hand: -1 ms becomes -(1000 /
// 1000) = -1, one second before 1970, where plain division would give 1970 itself.
QByteArray formatISODate(qint64 ms)
{
    // Whole seconds, the earlier one for a date with a fraction (before 1970 too).
    const qint64 seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC)
        .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"))
        .toLatin1();
}

// The dates of one list by stand-in index, as milliseconds since 1970.
using DateTable = std::vector<qint64>;

// The index as whole seconds after the start of 2001: 0 gives 2001-01-01T00:00:00Z and 61 gives
// 2001-01-01T00:01:01Z. libplist counts dates from the same origin, so the node it builds carries
// the index as its seconds.
QByteArray standInText(std::size_t index)
{
    return formatISODate((kReferenceDateOffset + qint64(index)) * 1000);
}

// Reassembles the bits as an integer and copies them into a double, so p needs no alignment and
// the host's byte order does not matter.
double readBigEndianDouble(const uchar* p)
{
    const quint64 bits = readBigEndian(p, 8);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The inverse of readBigEndianDouble: fills the 8 bytes from the last to the first, taking the
// lowest bits first.
void writeBigEndianDouble(uchar* p, double value)
{
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 7; i >= 0; --i) {
        p[i] = uchar(bits & 0xFF);
        bits >>= 8;
    }
}

// Replaces each binary date by its stand-in; false for a date out of range.
bool takeBinaryDates(QByteArray& data, const std::vector<quint64>& offsets, DateTable* dates)
{
    // data() detaches the array, so bytes shared with the caller's original stay unchanged. The
    // offsets must come from inspectBinary on these same bytes, which has made sure that 9 bytes
    // are there at each of them.
    uchar* bytes = reinterpret_cast<uchar*>(data.data());
    for (quint64 offset : offsets) {
        const double seconds = readBigEndianDouble(bytes + offset + 1);
        const double ms = seconds * 1000.0 + double(kReferenceDateOffset) * 1000.0;
        // Tested while still a double, because llround on NaN, infinity or a number too large for
        // 64 bits has no defined result.
        if (!std::isfinite(ms) || ms < double(minDateMSecs()) || ms > double(maxDateMSecs()))
            return false;
        writeBigEndianDouble(bytes + offset + 1, double(dates->size()));
        dates->push_back(std::llround(ms));
    }
    return true;
}

// Replaces each XML date by its stand-in. Comments, CDATA sections and processing
// instructions are left alone. False
// (with the offending text in *bad) for a date that cannot be read.
bool takeXMLDates(QByteArray& data, DateTable* dates, QByteArray* bad)
{
    QByteArray out;
    // The first byte of data not yet copied to out. Stretches between dates are copied in one
    // piece when the next date is found.
    qsizetype copied = 0;
    qsizetype pos = 0;
    while ((pos = data.indexOf('<', pos)) >= 0) {
        const QByteArrayView rest = QByteArrayView(data).sliced(pos);
        if (rest.startsWith("<!--")) {
            // An unterminated comment, like an unterminated CDATA section or instruction below,
            // ends the search. The dates found up to there are still replaced and the rest is left
            // as it is.
            const qsizetype end = data.indexOf("-->", pos + 4);
            if (end < 0)
                break;
            pos = end + 3;
            continue;
        }
        if (rest.startsWith("<![CDATA[")) {
            const qsizetype end = data.indexOf("]]>", pos + 9);
            if (end < 0)
                break;
            pos = end + 3;
            continue;
        }
        if (rest.startsWith("<?")) {
            const qsizetype end = data.indexOf("?>", pos + 2);
            if (end < 0)
                break;
            pos = end + 2;
            continue;
        }
        // The size test makes rest[5], the character after the name, readable.
        if (!rest.startsWith("<date") || rest.size() < 6) {
            ++pos;
            continue;
        }
        const char after = rest[5];
        if (after != '>') {
            if (std::isalnum(uchar(after)) || after == '_' || after == '-' || after == '.' || after == ':') {
                ++pos;   // another element whose name begins the same way
                continue;
            }
            *bad = rest.first(std::min<qsizetype>(20, rest.size())).toByteArray();   // an empty date or one with attributes
            return false;
        }
        const qsizetype textStart = pos + 6;
        const qsizetype textEnd = data.indexOf("</date>", textStart);
        if (textEnd < 0) {
            *bad = rest.first(std::min<qsizetype>(40, rest.size())).toByteArray();
            return false;
        }
        const QByteArrayView text = QByteArrayView(data).sliced(textStart, textEnd - textStart);
        const std::optional<qint64> ms = parseISODate(text);
        if (!ms) {
            *bad = text.first(std::min<qsizetype>(40, text.size())).toByteArray();
            return false;
        }
        out += QByteArrayView(data).sliced(copied, textStart - copied);
        out += standInText(dates->size());
        dates->push_back(*ms);
        copied = textEnd;
        pos = textEnd + 7;
    }
    // Without a date data is left untouched, which spares a copy of the whole text.
    if (!dates->empty()) {
        out += QByteArrayView(data).sliced(copied);
        data = out;
    }
    return true;
}

// Puts the dates back in place of their stand-ins in libplist's output; false when the output
// does not hold the stand-ins expected.
bool restoreBinaryDates(QByteArray& data, const DateTable& dates)
{
    const std::optional<BinaryFacts> facts = inspectBinary(data);
    if (!facts || facts->dateOffsets.size() != dates.size())
        return false;
    uchar* bytes = reinterpret_cast<uchar*>(data.data());
    for (quint64 offset : facts->dateOffsets) {
        const double index = readBigEndianDouble(bytes + offset + 1);
        // Written as a negated range test so that NaN fails it too. The comparison with floor
        // refuses anything that is not a whole index.
        if (!(index >= 0 && index < double(dates.size())) || index != std::floor(index))
            return false;
        // The table counts milliseconds from 1970, the file seconds from 2001: 978307201500
        // becomes 1500 and is stored as 1.5.
        const qint64 ms = dates[std::size_t(index)] - kReferenceDateOffset * 1000;
        writeBigEndianDouble(bytes + offset + 1, double(ms) / 1000.0);
    }
    return true;
}

bool restoreXMLDates(QByteArray& data, const DateTable& dates)
{
    QByteArray out;
    qsizetype copied = 0;
    qsizetype pos = 0;
    std::size_t found = 0;
    while ((pos = data.indexOf("<date>", pos)) >= 0) {
        const qsizetype textStart = pos + 6;
        const qsizetype textEnd = data.indexOf("</date>", textStart);
        if (textEnd < 0)
            return false;
        const std::optional<qint64> ms =
            parseISODate(QByteArrayView(data).sliced(textStart, textEnd - textStart));
        // The reverse of standInText: 2001-01-01T00:01:01Z is 978307261 seconds, less 978307200
        // gives 61. Unreadable text becomes -1, which the range test below refuses.
        const qint64 index = ms ? *ms / 1000 - kReferenceDateOffset : -1;
        if (index < 0 || index >= qint64(dates.size()))
            return false;
        out += QByteArrayView(data).sliced(copied, textStart - copied);
        out += formatISODate(dates[std::size_t(index)]);
        copied = textEnd;
        pos = textEnd + 7;
        ++found;
    }
    // Fewer or more date elements than table entries means the output is not what toNode built.
    if (found != dates.size())
        return false;
    out += QByteArrayView(data).sliced(copied);
    data = out;
    return true;
}

// ---- conversion

QString utf8(const char* text)
{
    return QString::fromUtf8(text ? text : "");
}

// Copies a node and everything below it into Qt types; the nodes remain the caller's. Nothing is
// returned for a null node, excessive nesting or an unreadable value, and one such value anywhere
// fails the whole tree. The root is passed with depth 0.
std::optional<QVariant> toVariant(plist_t node, int depth, const DateTable& dates)
{
    if (!node || depth > PropertyList::kMaxDepth)
        return std::nullopt;
    switch (plist_get_node_type(node)) {
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter it = nullptr;
        // libplist allocates the iterator and hands out each key as a copy, so both are freed on
        // every way out of this case, including the failures.
        plist_dict_new_iter(node, &it);
        for (;;) {
            char* key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, it, &key, &value);
            // A null value marks the end of the dictionary if the key is null as well.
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
            std::optional<QVariant> v = toVariant(value, depth + 1, dates);
            const QString k = utf8(key);
            free(key);
            if (!v) {
                free(it);
                return std::nullopt;
            }
            // insert replaces an existing entry, so the later of two equal keys stays. The map
            // sorts by key, so the order in the file is not kept.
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
            std::optional<QVariant> v = toVariant(plist_array_get_item(node, i), depth + 1, dates);
            if (!v)
                return std::nullopt;
            list.append(*v);
        }
        return QVariant(list);
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        // The two differ in ownership: the string pointer belongs to the node and must not be
        // freed, while the key text is a copy that must be.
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
        // QByteArray makes its own copy, so libplist's buffer can be freed right after.
        const QByteArray data(bytes, qsizetype(length));
        free(bytes);
        return QVariant(data);
    }
    case PLIST_DATE: {
        // Every date was replaced by a stand-in that counts its index in seconds.
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        if (usec != 0 || sec < 0 || std::size_t(sec) >= dates.size())
            return std::nullopt;
        return QVariant(QDateTime::fromMSecsSinceEpoch(dates[std::size_t(sec)], Qt::UTC));
    }
    case PLIST_UID: {
        uint64_t v = 0;
        plist_get_uid_val(node, &v);
        // The unsigned type tells a UID apart from an ordinary integer, which comes back as
        // qlonglong.
        return QVariant(qulonglong(v));
    }
    case PLIST_NONE:
        break;
    }
    return std::nullopt;
}

plist_t newString(const QString& s, QString* error)
{
    // libplist receives a C string and would end the text at the first NUL, so the string is
    // refused instead of being cut short.
    if (s.contains(QChar(0))) {
        *error = QStringLiteral("a string holds a NUL character");
        return nullptr;
    }
    return plist_new_string(s.toUtf8().constData());
}

// Builds the libplist tree for a variant. The caller owns the node returned; null means failure
// with *error set. Dates met on the way are appended to *dates, so one table must serve the whole
// tree.
plist_t toNode(const QVariant& value, int depth, QString* error, DateTable* dates)
{
    if (depth > PropertyList::kMaxDepth) {
        *error = QStringLiteral("nested too deeply");
        return nullptr;
    }
    switch (value.typeId()) {
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        // Held in a PlistPtr so that a failure in a later entry frees the dictionary with the
        // children already added.
        PlistPtr dict(plist_new_dict());
        auto add = [&](const QString& key, const QVariant& v) -> bool {
            if (key.contains(QChar(0))) {
                *error = QStringLiteral("a key holds a NUL character");
                return false;
            }
            // Raw on purpose: the dictionary takes ownership when the item is set. On null the
            // nested call has already filled in *error.
            plist_t child = toNode(v, depth + 1, error, dates);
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
        // Ownership moves to the caller, which puts the node into its parent or keeps it as the
        // root.
        return dict.release();
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        PlistPtr array(plist_new_array());
        // toList() also turns a QStringList into a list of variants, so both types share this
        // loop.
        for (const QVariant& v : value.toList()) {
            plist_t child = toNode(v, depth + 1, error, dates);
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
        // The cast keeps the two's complement bits: -1 is stored as 2^64 - 1, and toVariant casts
        // it back to -1.
        return plist_new_uint(uint64_t(value.toLongLong()));
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UChar: {
        const qulonglong v = value.toULongLong();
        // toVariant reads integers as signed, so anything above 2^63 - 1 would come back negative.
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
        // A plain date is stored as midnight UTC and is read back as a QDateTime.
        const QDateTime when = value.typeId() == QMetaType::QDate
                                   ? value.toDate().startOfDay(Qt::UTC)
                                   : value.toDateTime();
        if (!when.isValid()) {
            *error = QStringLiteral("an invalid date");
            return nullptr;
        }
        const qint64 ms = when.toMSecsSinceEpoch();
        if (!dateInRange(ms)) {
            *error = QStringLiteral("a date is out of range");
            return nullptr;
        }
        // A stand-in, replaced by the date once libplist has written the list.
        if (dates->size() >= std::size_t(std::numeric_limits<int32_t>::max())) {
            *error = QStringLiteral("too many dates");
            return nullptr;
        }
        dates->push_back(ms);
        // The index of the entry just added, 0 for the first date. It travels as a 32-bit seconds
        // count, hence the limit on the number of dates above.
        return plist_new_date(int32_t(dates->size() - 1), 0);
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
    // Shares its bytes with data until the first date is replaced, so a list without dates is not
    // copied.
    QByteArray input = data;   // its dates are replaced by stand-ins
    DateTable dates;
    if (binary) {
        const std::optional<BinaryFacts> facts = inspectBinary(data);
        if (!facts)
            return fail(QStringLiteral("not a readable binary property list"));
        if (facts->depth > PropertyList::kMaxDepth)
            return fail(QStringLiteral("nested too deeply"));
        // Values referenced from several places are copied at each: a small file can stand
        // for billions of them.
        const quint64 valueLimit = std::min(quint64(PropertyList::kMaxValueCount),
                                            quint64(PropertyList::kMaxValuesPerByte) * quint64(data.size()));
        // inspectBinary stops counting just past kMaxValueCount, which is still above this limit,
        // so a capped count is refused as well.
        if (facts->valueCount > valueLimit)
            return fail(QStringLiteral("expands to more than %1 values").arg(valueLimit));
        if (!takeBinaryDates(input, facts->dateOffsets, &dates))
            return fail(QStringLiteral("holds a date outside the years 1 to 9999"));
        // Objects may share bytes in a crafted list: what the stand-ins replaced must leave
        // every check above as it was.
        if (!dates.empty()) {
            // Same depth, same number of values and same date offsets show that overwriting the
            // date bytes changed nothing the earlier checks relied on.
            const std::optional<BinaryFacts> again = inspectBinary(input);
            if (!again || again->depth != facts->depth || again->valueCount != facts->valueCount
                || again->dateOffsets != facts->dateOffsets)
                return fail(QStringLiteral("not a readable binary property list"));
        }
    } else {
        if (!data.contains("<plist"))
            return fail(QStringLiteral("not a property list"));
        // libplist takes strings as C strings and aborts on one holding a NUL character.
        if (data.contains('\0') || holdsNulEntity(data))
            return fail(QStringLiteral("holds a NUL character"));
        if (xmlNestingDepth(data) > PropertyList::kMaxDepth)
            return fail(QStringLiteral("nested too deeply"));
        QByteArray bad;
        if (!takeXMLDates(input, &dates, &bad))
            return fail(QStringLiteral("holds a date that cannot be read (\"%1\")")
                            .arg(QString::fromUtf8(bad)));
    }

    plist_t root = nullptr;
    {
        // The scope covers the parser call alone; conversion and logging run in the user's locale
        // again.
        CLocaleScope cLocale;
        // The size is narrowed to 32 bits here, so kMaxDataSize must stay within that range.
        if (binary)
            plist_from_bin(input.constData(), uint32_t(input.size()), &root);
        else
            plist_from_xml(input.constData(), uint32_t(input.size()), &root);
    }
    // Frees the tree on each return below. The variants hold copies of the text and bytes, so the
    // result outlives it.
    PlistPtr owner(root);
    if (!root)
        return fail(binary ? QStringLiteral("not a readable binary property list")
                           : QStringLiteral("not a readable XML property list"));
    std::optional<QVariant> value = toVariant(root, 0, dates);
    if (!value)
        return fail(QStringLiteral("holds a value that cannot be read"));
    // Set on success alone; after a failure the caller's variable keeps its old value.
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
    // Tested before readAll so that an oversized file is not loaded into memory. read() tests the
    // size again on the bytes that were actually read.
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
    // The cause has already been logged by the call above, so nothing is logged here.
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
    // As with dictionaries, a failed read was logged before it got here; a list of the wrong kind
    // is logged below.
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
    DateTable dates;
    PlistPtr root(toNode(plist, 0, &error, &dates));
    if (!root) {
        logFailure(QStringLiteral("Property list not written: %1").arg(error));
        return QByteArray();
    }
    // Starting from null and 0 makes an encoder that delivers nothing end up as an empty array,
    // which is caught below.
    char* bytes = nullptr;
    uint32_t length = 0;
    QByteArray data;
    {
        CLocaleScope cLocale;
        if (format == PropertyListFormat::Binary) {
            plist_to_bin(root.get(), &bytes, &length);
            // Copied before the library's buffer is released with the function that matches the
            // encoder used.
            data = QByteArray(bytes, qsizetype(length));
            plist_to_bin_free(bytes);
        } else {
            plist_to_xml(root.get(), &bytes, &length);
            data = QByteArray(bytes, qsizetype(length));
            plist_to_xml_free(bytes);
        }
    }
    if (data.isEmpty()) {
        logFailure(QStringLiteral("Property list not written: the encoder produced nothing"));
        return data;
    }
    if (!dates.empty()
        && !(format == PropertyListFormat::Binary ? restoreBinaryDates(data, dates)
                                                  : restoreXMLDates(data, dates))) {
        logFailure(QStringLiteral("Property list not written: its dates could not be placed"));
        return QByteArray();
    }
    return data;
}

bool PropertyList::writePropertyList(const QVariant& plist, const QString& path,
                                     PropertyListFormat format, bool atomically)
{
    const QByteArray data = dataFromPropertyList(plist, format);
    // Encoding comes first, so a value that cannot be written leaves an existing file untouched.
    // The reason is already logged.
    if (data.isEmpty())
        return false;
    auto fail = [&](const QString& why) {
        logFailure(QStringLiteral("Property list %1: cannot be written (%2)")
                       .arg(describeFile(path), why));
        return false;
    };
    if (atomically) {
        // QSaveFile writes to a temporary file and replaces the target in commit(). Returning
        // before that discards the temporary file, and the old contents remain.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return fail(file.errorString());
        // A partial write counts as a failure too.
        if (file.write(data) != data.size())
            return fail(file.errorString());
        if (!file.commit())
            return fail(file.errorString());
        return true;
    }
    QFile file(path);
    // Here the old contents are gone as soon as the file is open, so a later failure can leave an
    // incomplete list behind.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(file.errorString());
    if (file.write(data) != data.size())
        return fail(file.errorString());
    return true;
}
