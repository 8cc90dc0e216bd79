// The albums of the other kind of photo library: every album-list file the
// "ApertureLibraries" setting names (paths or file addresses), nested albums indented by the
// number of their listed ancestors.
#pragma once

#include "Starters/ImageCollectionSource.h"

#include <QHash>
#include <QStringList>

class ApertureCollectionSource : public ImageCollectionSource
{
public:
    // The album type that is never listed, and the album id that is never listed (the
    // library's own top album).
    static const QString kSkippedAlbumType;   // "99"
    static constexpr qint64 kSkippedAlbumId = 1;

    // Reads the libraries the setting names.
    ApertureCollectionSource();
    // Reads the libraries at the paths (or file addresses) given.
    explicit ApertureCollectionSource(const QStringList& libraries);

    // The number of ancestors of an album whose parent id is given, walking "Parent" ids through
    // the table of albums listed so far; a walk that comes back to an album it has passed
    // counts no further.
    static int _countParentsInHierarchy(const QHash<qint64, QVariantMap>& table, const QVariant& startingWithID);

private:
    void _loadApertureCollectionsAtURL(const QString& library);
};
