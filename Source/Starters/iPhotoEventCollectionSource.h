// The events (rolls) of the album-and-event photo library.
#pragma once

#include "Starters/ImageCollectionSource.h"

class iPhotoEventCollectionSource : public ImageCollectionSource
{
public:
    // Reads the events of the library at the folder (none for an empty path).
    explicit iPhotoEventCollectionSource(const QString& libraryPath);

    const QString& libraryPath() const { return _libraryPath; }

private:
    QString _libraryPath;
};
