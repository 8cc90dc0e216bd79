// The albums of the album-and-event photo library (its folder holds "AlbumData.xml").
#pragma once

#include "Starters/ImageCollectionSource.h"

// The library's folder: the "PhotoLibraryFolder" setting, "~" expanded and links resolved;
// empty when the setting names none. Kept for the process once found (again while the setting
// is changed to another folder).
QString iPhotoLibraryFolder();

class iPhotoAlbumCollectionSource : public ImageCollectionSource
{
public:
    // Reads the albums of the library at the folder (none for an empty path).
    explicit iPhotoAlbumCollectionSource(const QString& libraryPath);

    const QString& libraryPath() const { return _libraryPath; }

private:
    QString _libraryPath;
};
