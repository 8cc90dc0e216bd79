/*
 * Turns album-list files into image collections, library by library in the order the setting or
 * the caller gives them. Each constructor passes its entries to one loader, which makes a file
 * path of the entry, reads the list and walks the albums in file order. A table of the albums
 * accepted so far, kept for one library only, gives each new album its indent, so a parent counts
 * only when it is listed before its children. Pictures are looked up by key in the master list. An
 * album record that cannot be used is logged and left out while the rest is still read.
 */
#include "Starters/ApertureCollectionSource.h"

#include "Foundation/FileManager+DWAdditions.h"
#include "Platform/Core/Log.h"
#include "Platform/Runtime/UserDefaults.h"

#include <QSet>
#include <QUrl>

using namespace Qt::StringLiterals;

const QString ApertureCollectionSource::kSkippedAlbumType = u"99"_s;

namespace {

// The numeric value of an id given as a number or as a text; nothing for anything else.
std::optional<qint64> numericID(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        return value.toLongLong();
    case QMetaType::Double: {
        const double number = value.toDouble();
        // Written so that NaN fails too. The bounds keep the cast inside the range of qint64
        // (about 9.22e18), beyond which it is undefined. A fraction is cut off: 12.7 gives 12.
        if (!(number > -9.0e18 && number < 9.0e18))
            return std::nullopt;
        return qint64(number);
    }
    case QMetaType::QString: {
        // As a text's integer value reads it: leading digits, 0 without any.
        const QString text = value.toString().trimmed();
        qsizetype end = 0;
        if (end < text.size() && (text[end] == u'-' || text[end] == u'+'))
            ++end;
        // The limit of 19 characters includes the sign: "123abc" stops at the letter and gives
        // 123.
        while (end < text.size() && text[end].isDigit() && end < 19)
            ++end;
        bool ok = false;
        const qint64 number = text.left(end).toLongLong(&ok);
        return ok ? number : 0;
    }
    // An absent "Parent" arrives here as an invalid value, and the empty result is what ends the
    // walk at a top-level album.
    default:
        return std::nullopt;
    }
}

// An entry with "://" gives a path only when it is a local file address; any other scheme gives an
// empty path. Everything else is taken as a path, which may start with a tilde.
QString libraryPathFromSetting(const QString& entry)
{
    if (entry.contains(u"://"_s)) {
        const QUrl url(entry);
        return url.isLocalFile() ? url.toLocalFile() : QString();
    }
    return expandTildeInPath(entry);
}

} // namespace

ApertureCollectionSource::ApertureCollectionSource()
{
    // The setting may hold one library as a text or several as a list; empty entries are dropped
    // in both forms, and a missing setting loads nothing.
    const QVariant setting = UserDefaults::standardUserDefaults().objectForKey(ApertureLibrariesPreference);
    QStringList libraries;
    if (setting.typeId() == QMetaType::QString) {
        if (!setting.toString().isEmpty())
            libraries.append(setting.toString());
    } else if (setting.canConvert<QVariantList>()) {
        for (const QVariant& entry : setting.toList())
            if (!_stringValue(entry).isEmpty())
                libraries.append(_stringValue(entry));
    }
    for (const QString& library : std::as_const(libraries))
        _loadApertureCollectionsAtURL(library);
}

ApertureCollectionSource::ApertureCollectionSource(const QStringList& libraries)
{
    for (const QString& library : libraries)
        _loadApertureCollectionsAtURL(library);
}

int ApertureCollectionSource::_countParentsInHierarchy(const QHash<qint64, QVariantMap>& table,
                                                       const QVariant& startingWithID)
{
    int count = 0;
    QSet<qint64> passed;
    std::optional<qint64> current = numericID(startingWithID);
    // Never more steps than albums listed: an album list that loops counts each album once.
    while (current && count < table.size()) {
        // With album 5 under 3 and 3 under 2, a start at 5 counts 5, 3 and 2. If the parent of 2
        // is not in the table, the walk ends there with 3.
        const auto found = table.constFind(*current);
        if (found == table.constEnd() || passed.contains(*current))
            break;
        passed.insert(*current);
        ++count;
        current = numericID(found->value(u"Parent"_s));
    }
    return count;
}

void ApertureCollectionSource::_loadApertureCollectionsAtURL(const QString& library)
{
    const std::optional<QVariantMap> list = _readAlbumList(libraryPathFromSetting(library), u"Aperture library"_s);
    if (!list)
        return;
    const QVariant masterValue = list->value(u"Master Image List"_s);
    const QVariant albumsValue = list->value(u"List of Albums"_s);
    // A missing master list passes without a word and one of the wrong type is logged. Either way
    // the albums are still listed, only without pictures.
    if (masterValue.isValid() && masterValue.typeId() != QMetaType::QVariantMap)
        logFailure(u"Aperture library: \"Master Image List\" is not a dictionary"_s);
    if (albumsValue.typeId() != QMetaType::QVariantList) {
        if (albumsValue.isValid())
            logFailure(u"Aperture library: \"List of Albums\" is not a list"_s);
        return;
    }
    const QVariantMap master = masterValue.typeId() == QMetaType::QVariantMap ? masterValue.toMap() : QVariantMap();
    QHash<qint64, QVariantMap> table;
    // Albums without an id are numbered 0, 1, 2 in file order, so that they too can be entered in
    // the table.
    qint64 counter = 0;
    for (const QVariant& albumValue : albumsValue.toList()) {
        if (albumValue.typeId() != QMetaType::QVariantMap) {
            logFailure(u"Aperture library: an album record is not a dictionary - skipping"_s);
            continue;
        }
        const QVariantMap album = albumValue.toMap();
        // Left out before it reaches the table, so albums below it do not count it as an ancestor.
        if (_stringValue(album.value(u"Album Type"_s)) == kSkippedAlbumType)
            continue;
        const QVariant idValue = album.value(u"AlbumId"_s);
        qint64 albumID;
        if (!idValue.isValid()) {
            albumID = counter++;
        } else {
            const std::optional<qint64> id = numericID(idValue);
            if (!id) {
                logFailure(u"Aperture library: an album id is not a number - skipping"_s);
                continue;
            }
            // The library's own top album.
            if (*id == kSkippedAlbumId)
                continue;
            albumID = *id;
        }
        // Taken before this album is entered, so only albums listed earlier count. A parent that
        // is itself at the top level gives an indent of 1, an unlisted one gives 0.
        const int indent = _countParentsInHierarchy(table, album.value(u"Parent"_s));
        const QString name = _stringValue(album.value(u"AlbumName"_s));
        if (name.isEmpty()) {
            logFailure(u"unable to locate name of Aperture Album - skipping"_s);
            continue;
        }
        // Entered only once the album has passed every check: an album skipped for its name adds
        // nothing to the depth of its children. A repeated id replaces the earlier record for
        // later walks.
        table.insert(albumID, album);
        auto collection = std::make_shared<ImageCollection>(name, indent);
        const QVariant keys = album.value(u"KeyList"_s);
        if (keys.typeId() == QMetaType::QVariantList) {
            for (const QVariant& keyValue : keys.toList()) {
                // A key the master list does not know gives an invalid value, which the type check
                // below drops.
                const QVariant picture = master.value(_stringValue(keyValue));
                if (picture.typeId() != QMetaType::QVariantMap)
                    continue;
                const QVariantMap record = picture.toMap();
                const QVariant mediaType = record.value(u"MediaType"_s);
                // A record without a media type is taken as a picture; only one that names another
                // type is left out.
                if (mediaType.isValid() && _stringValue(mediaType) != u"Image"_s)
                    continue;
                const QString path = _stringValue(record.value(u"ImagePath"_s));
                if (!path.isEmpty())
                    collection->addImagePath(path);
            }
        } else if (keys.isValid()) {
            logFailure(u"Aperture library: the \"KeyList\" of \"%1\" is not a list"_s.arg(name));
        }
        // Albums without pictures are added as well; the quick comic's pop-up leaves them out when
        // it is filled.
        addCollection(std::move(collection));
    }
}
