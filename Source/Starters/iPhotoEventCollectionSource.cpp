/*
 * Reads a library's event rolls through the inherited list reader, with roll keys in place of
 * album keys.
 */
#include "Starters/iPhotoEventCollectionSource.h"

using namespace Qt::StringLiterals;

iPhotoEventCollectionSource::iPhotoEventCollectionSource(const QString& libraryPath)
    : _libraryPath(libraryPath)
{
    _readLibraryList(_libraryPath, u"List of Rolls"_s, u"RollName"_s,
                     u"unable to locate name of iPhoto Event Roll - skipping"_s);
}
