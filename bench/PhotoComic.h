// A comic as a user makes it, for the benchmarks that need its size: A4 sheets of four or six
// panels, a photo dropped into every panel, four balloons with text and two captions per sheet,
// all made with the document's own commands and saved as a package.
//
// The photos are generated JPEGs: a handful of distinct pictures linked under as many names as
// there are panels (each drop is a picture resource of its own, as a user's photos are). By
// default they are 1600 x 1200; FRAMBLY_BENCH_FULL_PHOTOS=1 makes them 4000 x 3000 (12 MP, about
// 4 MB each, as a camera's), which takes about a minute longer to generate.
#pragma once

#include "Documents/BlankTemplate.h"
#include "Documents/ComicDocument.h"
#include "Model/Balloon.h"
#include "Model/Caption.h"
#include "Model/Comic.h"
#include "Model/Element.h"
#include "Model/ElementContext.h"
#include "Model/Sheet.h"
#include "Model/TextPart.h"
#include "Platform/Drawing/AttributedString.h"
#include "Styles/StyleDef.h"
#include "Styles/Stylesheet.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUrl>

#include <unistd.h>

#include <memory>
#include <vector>

namespace photocomic {

using namespace Qt::StringLiterals;

inline bool fullSizePhotos()
{
    return qEnvironmentVariableIntValue("FRAMBLY_BENCH_FULL_PHOTOS") != 0;
}

inline QSize photoSize()
{
    return fullSizePhotos() ? QSize(4000, 3000) : QSize(1600, 1200);
}

// A photo-like picture: soft gradients, a few shapes and fine grain, so that it compresses as a
// photograph does rather than as a flat fill.
inline QImage makePhoto(QSize size, quint32 seed)
{
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    {
        QPainter painter(&image);
        QLinearGradient sky(0, 0, 0, size.height());
        sky.setColorAt(0, QColor::fromHsv(int(random.bounded(360)), 120, 230));
        sky.setColorAt(1, QColor::fromHsv(int(random.bounded(360)), 160, 90));
        painter.fillRect(image.rect(), sky);
        painter.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < 24; ++i) {
            const QColor color = QColor::fromHsv(int(random.bounded(360)), int(random.bounded(256)), int(random.bounded(256)), 160);
            painter.setBrush(color);
            painter.setPen(Qt::NoPen);
            const int w = int(random.bounded(size.width() / 3)) + 20, h = int(random.bounded(size.height() / 3)) + 20;
            painter.drawEllipse(int(random.bounded(size.width())) - w / 2, int(random.bounded(size.height())) - h / 2, w, h);
        }
    }
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int grain = int(random.bounded(17)) - 8;
            const QRgb p = line[x];
            line[x] = qRgb(qBound(0, qRed(p) + grain, 255), qBound(0, qGreen(p) + grain, 255), qBound(0, qBlue(p) + grain, 255));
        }
    }
    // 300 dpi, as a camera's picture is usually tagged.
    image.setDotsPerMeterX(11811);
    image.setDotsPerMeterY(11811);
    return image;
}

struct Options
{
    int sheets = 100;
    int distinctPhotos = 6;
    QSize photoSize = photocomic::photoSize();
};

struct Made
{
    QString path;              // the saved package
    QStringList photos;        // one file per panel, in the order they were dropped
    int photoCount = 0;        // every one of them in its panel
    int elementCount = 0;
    qint64 indexBytes = 0;     // the size of the package's "index.xml"
    double seconds = 0;        // making and saving
    bool ok = false;
};

inline QString lettering(int sheet, int balloon)
{
    static const QString lines[] = {u"Where did you put the map?"_s, u"It was right here a minute ago!"_s,
                                    u"Look behind the old lighthouse."_s, u"We have to hurry, the tide is coming in."_s};
    return u"%1 (%2)"_s.arg(lines[balloon % 4]).arg(sheet + 1);
}

// Adds an element from a prototype of the class the way a drop from the browser does, and gives
// its first text part the text.
template <class T>
std::shared_ptr<Element> addTextElement(ComicDocument& document, Sheet* sheet, const Rect& frame, const QString& text)
{
    Comic* comic = document.comic();
    auto style = comic->stylesheet()->styleWithName(StyleNameDefault, QString::fromLatin1(T::staticMetaObject.className()));
    auto prototype = makeModelObject<T>(Rect(0, 0, frame.size.width, frame.size.height), sheet, style);
    document.addElementFromPrototype(prototype, frame, sheet, nullptr);
    prototype->clean();
    const std::shared_ptr<Element> added = comic->elements().back();
    if (auto* compound = qobject_cast<CompoundElement*>(added.get()))
        if (!compound->textParts().empty())
            compound->textParts().front()->setText(compound->_styleText(AttributedString(text)));
    return added;
}

// Fills an open document (a blank template) with the comic and saves it into the folder.
inline Made build(ComicDocument& document, const QString& folder, const Options& options = {})
{
    QElapsedTimer timer;
    timer.start();
    Made made;
    QDir().mkpath(folder + u"/photos"_s);
    QStringList originals;
    for (int i = 0; i < options.distinctPhotos; ++i) {
        const QString path = folder + u"/photos/original-%1.jpg"_s.arg(i);
        if (!makePhoto(options.photoSize, quint32(1000 + i)).save(path, "JPEG", 88))
            return made;
        originals.append(path);
    }
    auto photoFile = [&](int index) {
        const QString path = folder + u"/photos/photo-%1.jpg"_s.arg(index, 4, 10, QChar(u'0'));
        const QString original = originals[index % originals.size()];
        if (::link(QFile::encodeName(original).constData(), QFile::encodeName(path).constData()) != 0)
            QFile::copy(original, path);
        return path;
    };

    Comic* comic = document.comic();
    // The template's blank page goes; the comic is its grid pages.
    const std::vector<std::shared_ptr<Sheet>> blank = comic->sheets();
    for (int s = 0; s < options.sheets; ++s) {
        const std::shared_ptr<Sheet> sheet = s % 2 == 0 ? document.addPageWithGrid(2, 2, 12) : document.addPageWithGrid(3, 2, 12);
        if (!sheet)
            return made;
        std::vector<Rect> panels;
        std::vector<std::shared_ptr<Element>> panelElements;
        for (const std::shared_ptr<Element>& element : sheet->elements()) {
            panels.push_back(element->frame());
            panelElements.push_back(element);
        }
        for (size_t p = 0; p < panels.size(); ++p) {
            const Rect& panel = panels[p];
            const QString photo = photoFile(made.photoCount);
            if (!document.addImageAtPath(photo, Point(MidX(panel), MidY(panel)), sheet.get(), false))
                return made;
            // Without a window the drop cannot see the panel under its point and lands on the
            // sheet; the move a drop into the panel makes puts it where a user's drop goes.
            const std::shared_ptr<Element> image = comic->elements().back();
            auto* context = qobject_cast<ElementContext*>(panelElements[p].get());
            if (!image || !image->isImage() || !context)
                return made;
            if (image->context() != context && !document._moveElementToContext(image.get(), context, false))
                return made;
            if (image->context() != context)
                return made;
            made.photos.append(photo);
            ++made.photoCount;
        }
        for (int b = 0; b < 4; ++b) {
            const Rect& panel = panels[size_t(b) % panels.size()];
            const Rect frame(MinX(panel) + 16 + (b / 2) * 60, MinY(panel) + 16, 150, 70);
            addTextElement<Balloon>(document, sheet.get(), frame, lettering(s, b));
        }
        for (int c = 0; c < 2; ++c) {
            const Rect& panel = panels[panels.size() - 1 - size_t(c)];
            addTextElement<Caption>(document, sheet.get(), Rect(MinX(panel) + 8, MaxY(panel) - 48, 180, 36),
                                    u"Meanwhile, on page %1…"_s.arg(s + 1));
        }
        // Events between sheets, as between a user's drops.
        QCoreApplication::processEvents();
    }
    for (const std::shared_ptr<Sheet>& sheet : blank)
        comic->deleteSheet(sheet.get());
    made.elementCount = int(comic->countOfElements());
    made.path = folder + u"/Photos.fyn"_s;
    made.ok = document.writeToURL(QUrl::fromLocalFile(made.path), FYDocumentType);
    made.indexBytes = QFileInfo(made.path + u"/index.xml"_s).size();
    made.seconds = double(timer.nsecsElapsed()) / 1e9;
    return made;
}

// Makes the comic in a document of its own, from the blank template, and saves it.
inline Made buildFromBlank(const QString& folder, const Options& options = {})
{
    const QString blank = folder + u"/Blank.fyntpl"_s;
    if (!BlankTemplate::write(blank))
        return {};
    ComicDocument document;
    if (!document.openURL(QUrl::fromLocalFile(blank)))
        return {};
    document.waitForPictureRestore();
    Made made = build(document, folder, options);
    document.close();
    return made;
}

}  // namespace photocomic
