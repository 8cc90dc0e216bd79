// What a photo library's album list holds, read at once when the source is made: its collections
// in the order read. The readers (iPhotoAlbumCollectionSource, iPhotoEventCollectionSource,
// ApertureCollectionSource) take the libraries' "AlbumData.xml"-style property lists (XML or
// binary). These files come from outside: a file that is no dictionary, or a value of the wrong
// kind, gives an empty source or leaves that record out, with a logged line. Main thread only.
#pragma once

#include "Starters/ImageCollection.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <vector>

// The settings that say where the photo libraries are: the folder of the album-and-event
// library (holding "AlbumData.xml"), and the list of album-list files of the other kind. Both
// empty by default: there is no system photo library here.
extern const QString PhotoLibraryFolderPreference;   // "PhotoLibraryFolder"
extern const QString ApertureLibrariesPreference;    // "ApertureLibraries"

class ImageCollectionSource
{
public:
    virtual ~ImageCollectionSource() = default;

    void addCollection(std::shared_ptr<ImageCollection> collection) { _collections.push_back(std::move(collection)); }
    const std::vector<std::shared_ptr<ImageCollection>>& collections() const { return _collections; }

    // The property list at the path as a dictionary; nothing (logged) when it is missing, broken
    // or of another kind. The name says which library in the line.
    static std::optional<QVariantMap> _readAlbumList(const QString& path, const QString& libraryName);
    // A value that is a text (or a number, written as text); empty for anything else.
    static QString _stringValue(const QVariant& value);
    // Whether a picture of this system can be read from the path: by its extension, else by
    // its content.
    static bool _isReadablePicture(const QString& path);

protected:
    // The albums or events of an album-and-event library: every record of the list under
    // listKey, named by nameKey (records without a name are skipped with skipLine), whose
    // pictures are the readable pictures of the master list its "KeyList" names, links resolved.
    void _readLibraryList(const QString& libraryPath, const QString& listKey, const QString& nameKey,
                          const QString& skipLine);

private:
    std::vector<std::shared_ptr<ImageCollection>> _collections;
};
