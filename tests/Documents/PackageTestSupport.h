// Helpers of the package tests: a document with a comic of sheets and picture elements, fixed
// dates, TIFF tag reading and whole-folder snapshots.
#pragma once

#include "Documents/ComicDocument.h"
#include "DocumentsTestSupport.h"

#include "Foundation/DWXMLArchiver.h"
#include "Model/Comic.h"
#include "Model/Element.h"
#include "Model/ScriptableObject.h"
#include "Model/Sheet.h"
#include "Styles/StyleDef.h"
#include "Styles/Stylesheet.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QtEndian>

#include <memory>

using namespace Qt::StringLiterals;

inline QString writeTestPicture(const QString& path, QColor colour, QSize size = {40, 30})
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    image.save(path);
    return path;
}

// Fixed revision dates and file attributes while it lives, so saved XML compares byte for byte.
struct FixedDates
{
    FixedDates()
    {
        Comic::setRevisionDateForTesting(u"2026-02-03 04:05:06 +0000"_s);
        DWXMLArchiver::setDocumentAttributesForTesting(
            DWXMLArchiver::DocumentAttributes{u"Feb  3 2026"_s, 1, u"1"_s, u"test"_s});
    }
    ~FixedDates()
    {
        Comic::setRevisionDateForTesting(std::nullopt);
        DWXMLArchiver::setDocumentAttributesForTesting(std::nullopt);
    }
};

inline void runPasses(int passes = 3)
{
    for (int i = 0; i < passes; ++i)
        QCoreApplication::processEvents();
}

// Builds a comic in a document: sheets and elements filled with pictures of the store.
struct ComicBuilder
{
    // A new comic of its own (it reads back as a template: it links to none), or the
    // document's comic.
    explicit ComicBuilder(ComicDocument& document, std::shared_ptr<Comic> existing = nullptr)
        : document(document)
    {
        comic = existing;
        if (!comic) {
            comic = makeModelObject<Comic>();
            document.setComic(comic);
            comic->setDocument(&document);
        }
    }

    std::shared_ptr<Sheet> addSheet()
    {
        auto sheet = comic->newBlankOnePageSheet();
        comic->insertSheet(sheet, comic->countOfSheets());
        return sheet;
    }

    std::shared_ptr<Element> addElement(Sheet* sheet, const Rect& frame, const QString& pictureUUID = QString())
    {
        auto style = comic->stylesheet()->styleWithName(StyleNameDefault, u"Element"_s);
        auto element = makeModelObject<Element>(frame, sheet, style);
        element->setInitialized(true);
        if (!pictureUUID.isEmpty()) {
            element->setBoolValue(true, StyleFillEnabled);
            element->setIntValue(2, StyleFillType);
            element->setValueForKey(pictureUUID, StyleFillImageID);
        }
        sheet->addElement(element);
        comic->addElement(element);
        return element;
    }

    // A picture file taken into the document's temporary folder and store.
    QString addPicture(const QString& scratchFolder, const QString& name, QColor colour, QSize size = {40, 30})
    {
        const QString source = writeTestPicture(scratchFolder + u'/' + name, colour, size);
        const QString copy = document._copyFileToTempFolder(source);
        return document.addImageResource(QUrl::fromLocalFile(copy));
    }

    ComicDocument& document;
    std::shared_ptr<Comic> comic;
};

// Every file under the folder (hidden ones too) with its bytes; links as "-> target".
inline QMap<QString, QByteArray> snapshotFolder(const QString& root)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString relative = QDir(root).relativeFilePath(info.filePath());
        if (info.isSymLink())
            files.insert(relative, "-> " + QFile::encodeName(info.symLinkTarget()));
        else if (info.isDir())
            files.insert(relative + u'/', QByteArray());
        else if (!info.isFile())
            files.insert(relative, "(special)");
        else {
            QFile file(info.filePath());
            file.open(QIODevice::ReadOnly);
            files.insert(relative, file.readAll());
        }
    }
    return files;
}

// The value of a tag of a TIFF's first directory (short or long); -1 when absent.
inline long tiffTag(const QByteArray& data, quint16 wanted)
{
    if (data.size() < 8)
        return -1;
    const bool little = data.startsWith("II");
    auto u16 = [&](qsizetype at) -> quint16 {
        const auto* p = reinterpret_cast<const uchar*>(data.constData() + at);
        return little ? qFromLittleEndian<quint16>(p) : qFromBigEndian<quint16>(p);
    };
    auto u32 = [&](qsizetype at) -> quint32 {
        const auto* p = reinterpret_cast<const uchar*>(data.constData() + at);
        return little ? qFromLittleEndian<quint32>(p) : qFromBigEndian<quint32>(p);
    };
    const quint32 ifd = u32(4);
    if (ifd + 2 > quint32(data.size()))
        return -1;
    const quint16 count = u16(ifd);
    for (quint16 i = 0; i < count; ++i) {
        const qsizetype entry = ifd + 2 + i * 12;
        if (entry + 12 > data.size())
            return -1;
        if (u16(entry) == wanted)
            return u16(entry + 2) == 3 ? long(u16(entry + 8)) : long(u32(entry + 8));
    }
    return -1;
}

inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
