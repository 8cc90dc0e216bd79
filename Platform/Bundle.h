// Where the application's bundled resources are: the string tables, images, sounds and the
// resource folders loaded by name.
#pragma once

#include <QImage>
#include <QString>

// The resources folder, without a trailing slash: "Resources" beside the executable when
// there is one (an installed application), otherwise the source tree's Resources folder.
QString applicationResourcesPath();

// Points the resources folder elsewhere (tests); an empty path restores the default.
void setApplicationResourcesPath(const QString& path);

// The path of "name.type" in the resources folder or one of its subfolders ("sounds",
// "images"); empty when there is no such file.
QString pathForResource(const QString& name, const QString& type,
                        const QString& subfolder = QString());

// The application image of that name: "images/<name>.png" of the resources folder. A null
// image, with a logged line, when there is none.
QImage applicationImageNamed(const QString& name);
