/*
 * Turns element prototypes, theme sheet indexes and layout sheets into bytes inside a QMimeData,
 * and back. Objects are archived as XML under the "fy" prefix, and on reading the class named by
 * the root is checked before decoding starts. Layout sheets are separate archives packed into one
 * QDataStream list, so writer and reader must agree on the stream version. A reader that meets a
 * bad entry gives up the whole result, not just that entry.
 */
#include "Canvas/ComicPasteboard.h"

#include "Foundation/DWXMLArchiver.h"
#include "Foundation/DWXMLFormat.h"
#include "Foundation/DWXMLUnarchiver.h"
#include "Model/Element.h"
#include "Model/Sheet.h"
#include "Platform/Coding/ClassRegistry.h"
#include "Platform/Core/Log.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>

#include <tinyxml2.h>

#include <cstring>

using namespace Qt::StringLiterals;

const QString FYElementPboardType = u"FYNElementPboardType"_s;
const QString FYPrototypeElementPboardType = u"FYPrototypeElementPboardType"_s;
const QString FYThemeSheetIndexesPboardType = u"FYThemeSheetIndexesPboardType"_s;
const QString FYLayoutSheetsPboardType = u"FYLayoutSheetsPboardType"_s;

namespace ComicPasteboard {

namespace {

QByteArray archive(const Object* object)
{
    // The prefix must stay the same as in unarchive, which compares the root's name with "fy"
    // letter by letter.
    DWXMLArchiver::setCustomNamespacePrefix(u"fy"_s, kDWXMLCustomNamespaceURI);
    return DWXMLArchiver::archivedDataWithRootObject(object);
}

// The root object, made only when the root names a class of the kind the type promises (an
// element that is no sheet, a sheet); anything else is refused before a single object is made.
std::shared_ptr<Object> unarchive(const QByteArray& bytes, const QMetaObject& expected,
                                  const QMetaObject* excluded = nullptr)
{
    DWXMLUnarchiver::setCustomNamespacePrefix(u"fy"_s, kDWXMLCustomNamespaceURI);
    DWXMLUnarchiver unarchiver(bytes);
    const tinyxml2::XMLElement* root = unarchiver.document()->RootElement();
    if (!root)
        return nullptr;
    const char* name = root->Name();
    const char* colon = std::strchr(name, ':');
    // The colon must be the third character: "fy:Name" passes, while "Name" and "fyx:Name" are
    // refused. What follows the colon is the escaped class name.
    if (!colon || colon - name != 2 || std::strncmp(name, "fy", 2) != 0)
        return nullptr;
    const QMetaObject* meta = ClassRegistry::metaObjectForClassName(dwXMLUnescapedName(colon + 1));
    // inherits also accepts the expected class itself. The excluded class is tested separately
    // because a class can pass the first test and still be unwanted, as a sheet is for a
    // prototype.
    if (!meta || !meta->inherits(&expected) || (excluded && meta->inherits(excluded))) {
        logFailure(u"Refused dropped data whose root is a %1, not a %2"_s.arg(QString::fromUtf8(name),
                                                                              QString::fromLatin1(expected.className())));
        return nullptr;
    }
    return unarchiver.decodeRootObject();
}

// The list of byte arrays a QDataStream wrote, read entry by entry: the count the data states is
// believed only as far as the data can hold that many entries (each at least its 4-byte length),
// where the stream's own reader would reserve room for any count at once.
bool readByteArrayList(const QByteArray& bytes, QList<QByteArray>& list)
{
    QDataStream stream(bytes);
    stream.setVersion(QDataStream::Qt_6_0);
    quint32 count = 0;
    stream >> count;
    // The stream status has to be tested first: with fewer than 4 bytes the subtraction goes
    // negative and would turn into a huge unsigned limit. With 24 bytes the limit is (24 - 4) / 4
    // = 5, so a stated count of 6 is refused.
    if (stream.status() != QDataStream::Ok || count > quint32((bytes.size() - 4) / 4))
        return false;
    list.clear();
    for (quint32 i = 0; i < count; ++i) {
        QByteArray entry;
        stream >> entry;
        // On a cut-off entry the list still holds the entries read before it, so callers must
        // ignore it when the result is false.
        if (stream.status() != QDataStream::Ok)
            return false;
        list.append(entry);
    }
    return true;
}

}  // namespace

QString mimeTypeForType(const QString& type)
{
    return u"application/x-"_s + type;
}

void writePrototypeElement(QMimeData* data, const Element* prototype)
{
    if (data && prototype)
        data->setData(mimeTypeForType(FYPrototypeElementPboardType), archive(prototype));
}

std::shared_ptr<Element> readPrototypeElement(const QMimeData* data)
{
    const QString mime = mimeTypeForType(FYPrototypeElementPboardType);
    // Data without this type gives null and no log line; only a failed read is logged.
    if (!data || !data->hasFormat(mime))
        return nullptr;
    std::shared_ptr<Element> element = std::dynamic_pointer_cast<Element>(unarchive(data->data(mime), Element::staticMetaObject, &Sheet::staticMetaObject));
    if (!element)
        logFailure(u"Couldn't read the dropped prototype element"_s);
    return element;
}

// An empty list is written as empty text, which readThemeSheetIndexes reads back as a valid list
// of no indexes.
void writeThemeSheetIndexes(QMimeData* data, const QList<int>& indexes)
{
    if (!data)
        return;
    QByteArrayList parts;
    for (int index : indexes)
        parts.append(QByteArray::number(index));
    data->setData(mimeTypeForType(FYThemeSheetIndexesPboardType), parts.join(','));
}

QList<int> readThemeSheetIndexes(const QMimeData* data, bool* ok)
{
    // Set to false first, so that every early return reports failure; only a complete read sets it
    // to true.
    if (ok)
        *ok = false;
    const QString mime = mimeTypeForType(FYThemeSheetIndexesPboardType);
    if (!data || !data->hasFormat(mime))
        return {};
    const QByteArray text = data->data(mime).trimmed();
    QList<int> indexes;
    // Splitting empty text would give one empty part, which toInt refuses, so an empty list has to
    // skip the loop.
    if (!text.isEmpty()) {
        for (const QByteArray& part : text.split(',')) {
            bool partOk = false;
            const int index = part.trimmed().toInt(&partOk);
            // "3, 5,8" gives 3, 5 and 8, since each part is trimmed. "3,,8" or "3,-1" gives an
            // empty list, even though 3 had already been read.
            if (!partOk || index < 0) {
                logFailure(u"Couldn't read the dropped theme sheet indexes"_s);
                return {};
            }
            indexes.append(index);
        }
    }
    if (ok)
        *ok = true;
    return indexes;
}

void writeLayoutSheets(QMimeData* data, const std::vector<std::shared_ptr<Sheet>>& sheets)
{
    if (!data)
        return;
    QList<QByteArray> archives;
    for (const std::shared_ptr<Sheet>& sheet : sheets)
        archives.append(archive(sheet.get()));
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // Has to match the version set in readByteArrayList, or the lengths and entries may be read
    // differently from how they were written.
    stream.setVersion(QDataStream::Qt_6_0);
    stream << archives;
    data->setData(mimeTypeForType(FYLayoutSheetsPboardType), bytes);
}

std::vector<std::shared_ptr<Sheet>> readLayoutSheets(const QMimeData* data)
{
    const QString mime = mimeTypeForType(FYLayoutSheetsPboardType);
    if (!data || !data->hasFormat(mime))
        return {};
    QList<QByteArray> archives;
    std::vector<std::shared_ptr<Sheet>> sheets;
    if (readByteArrayList(data->data(mime), archives)) {
        for (const QByteArray& bytesOfSheet : archives) {
            std::shared_ptr<Sheet> sheet = std::dynamic_pointer_cast<Sheet>(unarchive(bytesOfSheet, Sheet::staticMetaObject));
            if (!sheet) {
                // Drops the sheets already decoded, so a partial set is never returned and the
                // test for an empty result below covers this failure too.
                sheets.clear();
                break;
            }
            sheets.push_back(std::move(sheet));
        }
    }
    // A well-formed list with no entries also ends here, and is logged like unreadable data.
    if (sheets.empty())
        logFailure(u"Couldn't read the dropped layout sheets"_s);
    return sheets;
}

}  // namespace ComicPasteboard
