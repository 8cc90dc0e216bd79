// A named list of picture paths read from a photo library's album list: an album, an event or
// a nested album, in album order, with the depth at which it is shown. Main thread only.
#pragma once

#include <QString>
#include <QStringList>

class ImageCollection
{
public:
    ImageCollection(const QString& name, int indentLevel) : _name(name), _indentLevel(indentLevel) {}

    void addImagePath(const QString& path) { _imagePaths.append(path); }
    const QString& name() const { return _name; }
    int indentLevel() const { return _indentLevel; }
    const QStringList& imagePaths() const { return _imagePaths; }
    qsizetype count() const { return _imagePaths.size(); }

private:
    QString _name;
    QStringList _imagePaths;
    int _indentLevel = 0;
};
