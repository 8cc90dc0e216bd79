// File operations the application adds: matching a file's type, resolving links, storing
// paths relative to the resources or home folder, and copying with a free name.
//
// Links: the application follows symbolic links where other desktops have alias files.
#pragma once

#include <QString>
#include <QVariantList>

#include <optional>

// YES when the item at the path (a final link is not followed) matches one of the types: a
// string entry is compared with the path's extension (exactly), a number entry with the
// file's type code. This system keeps no type codes, so number entries never match. NO when
// nothing is at the path or nothing matches.
bool pathIsType(const QString& path, const QVariantList& types);

// The target when the path, or the nearest existing folder above it, is a link: the link's
// final target (chains followed) with the rest of the path appended. Nothing when that item is
// not a link, when its target is missing, or when the links loop.
std::optional<QString> _dwPathResolved(const QString& path);
bool isAliasPath(const QString& path);
// The resolved target, or the path itself when nothing resolves.
QString resolveAliasPath(const QString& path);

// The rest of the path after folder when the path is the folder or lies inside it, comparing
// whole folder names ("/a/bc" is not inside "/a/b"); nothing otherwise. Compares the texts only.
std::optional<QString> remainderInside(const QString& path, const QString& folder);

// A path inside the resources folder becomes the rest after that folder ("bubble/x.svg"); else
// a path inside the home folder becomes "~" with the rest ("~/Pictures/p.jpg"); else it is
// unchanged. "Inside" compares whole folder names: with home /home/al, "/home/alice/p.jpg" is
// not inside it.
QString convertToRelativePath(const QString& path);
QString convertToRelativePath(const QString& path, const QString& resourcesFolder,
                              const QString& homeFolder);

// "~" and "~/..." expanded to the home folder, "~name/..." to that user's; any other path, and
// a "~name" of no known user, unchanged.
QString expandTildeInPath(const QString& path);

// An absolute path stays; "~" and "~/..." expand to the home folder ("~name/..." to that
// user's); anything else is taken relative to the resources folder, and must stay inside it:
// a relative path that climbs out ("../x") answers an empty string and logs a line.
QString convertFromRelativePath(const QString& path);
QString convertFromRelativePath(const QString& path, const QString& resourcesFolder,
                                const QString& homeFolder);

// Copies a file or a whole folder (a picture package) to the destination, which must not
// exist yet. When it exists and rename is allowed, the copy goes to the first free name
// "name-1.ext", "name-2.ext", ... ("notes-1" without extension). Answers the path written, or
// nothing on any failure (nothing is logged; a folder copied only in part is removed).
std::optional<QString> copyPath(const QString& source, const QString& destination, bool rename);
