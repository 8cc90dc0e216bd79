/*
 * Reads a photo library's albums through the inherited list reader, giving it the list key, the
 * name key and a missing-name message.
 */
#include "Starters/iPhotoAlbumCollectionSource.h"

#include "Foundation/FileManager+DWAdditions.h"
#include "Platform/Runtime/UserDefaults.h"

using namespace Qt::StringLiterals;

QString iPhotoLibraryFolder()
{
    // Found once for the setting that named it.
    static QString setting;
    static QString folder;
    const QString named = UserDefaults::standardUserDefaults().stringForKey(PhotoLibraryFolderPreference);
    if (named.isEmpty())
        return QString();   // looked for again next time
    // An empty result does not settle the matter: the path is resolved again on the next call even
    // though the setting is unchanged.
    if (named != setting || folder.isEmpty()) {
        folder = resolveAliasPath(expandTildeInPath(named));
        setting = named;
    }
    return folder;
}

iPhotoAlbumCollectionSource::iPhotoAlbumCollectionSource(const QString& libraryPath)
    : _libraryPath(libraryPath)
{
    _readLibraryList(_libraryPath, u"List of Albums"_s, u"AlbumName"_s,
                     u"unable to locate name of iPhoto Album - skipping"_s);
}
