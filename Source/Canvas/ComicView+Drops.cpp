// Drags over the canvas and what a drop adds: prototypes, theme and layout sheets, picture
// files and picture data.
#include "Canvas/ComicPasteboard.h"
#include "Canvas/ComicView.h"

#include "Foundation/DWImage.h"
#include "Model/Element.h"
#include "Model/Sheet.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/Log.h"

#include <QBuffer>
#include <QDir>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QMimeData>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// performDrop passes PDF data on unchanged, while PNG and JPEG are turned into TIFF first.
const QString PDFType = u"application/pdf"_s;
const QString TIFFType = u"image/tiff"_s;

// Bitmap data Qt reads that the canvas takes in place of the old system picture type.
const QStringList& bitmapTypes()
{
    // The order matters to performDrop, which takes the first of these types it finds: a drag
    // offering both PNG and JPEG is read as PNG.
    static const QStringList types{u"image/png"_s, u"image/jpeg"_s};
    return types;
}

// The picture as TIFF with LZW compression; empty when it cannot be read or written.
QByteArray tiffFromBitmapData(const QByteArray& data)
{
    QImage image;
    // No format is named, so Qt recognises the picture from its bytes and not from the type the
    // drag gave it.
    if (!image.loadFromData(data))
        return {};
    QByteArray tiff;
    QBuffer buffer(&tiff);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    writer.setCompression(1);  // LZW
    if (!writer.write(image))
        return {};
    return tiff;
}

// Whether the file lies in the application's prop pictures.
bool isPropPath(const QString& path)
{
    // Both paths are made absolute or cleaned first, so that ".." parts or doubled separators
    // cannot spoil the comparison of their beginnings.
    const QString props = QDir::cleanPath(Bundle::mainBundle().resourcePath() + u"/props"_s);
    const QString file = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // The added slash keeps a neighbour out: ".../props2/a.png" begins with ".../props" but not
    // with ".../props/".
    return file.startsWith(props + u'/');
}

}  // namespace

QStringList ComicView::acceptedDropTypes()
{
    // Each type here has its branch in performDrop. A type listed without one would be accepted on
    // entering and then refused when dropped.
    QStringList types{ComicPasteboard::mimeTypeForType(FYPrototypeElementPboardType),
                      ComicPasteboard::mimeTypeForType(FYThemeSheetIndexesPboardType),
                      ComicPasteboard::mimeTypeForType(FYLayoutSheetsPboardType), u"text/uri-list"_s, PDFType};
    types += bitmapTypes();
    types += TIFFType;
    return types;
}

// Looks at the offered formats alone, not at their content. performDrop may therefore still refuse
// what was let in here, such as a list of URLs without a picture file.
bool ComicView::canAcceptDrop(const QMimeData* data)
{
    if (!data)
        return false;
    for (const QString& type : acceptedDropTypes())
        if (data->hasFormat(type))
            return true;
    return false;
}

// Asks the delegate once per whole viewport pixel and repeats the stored answer while the pointer
// stays on it. Positions (10.2, 5) and (10.4, 5) both round to (10, 5), so the second costs no hit
// test.
Qt::DropAction ComicView::_draggingUpdate(QDragMoveEvent* event)
{
    const QPoint location = event->position().toPoint();
    if (_draggingCacheValid && location == _draggingCacheLocation)
        return _draggingCacheAnswer;
    _draggingCacheValid = true;
    _draggingCacheLocation = location;
    const Point point = _pointFromViewport(event->position());
    std::shared_ptr<Sheet> sheet = sheetAtPointInView(point);
    // Elements are looked up in the sheet's own coordinates, hence the conversion. Between sheets
    // both pointers handed to the delegate are null.
    std::shared_ptr<Element> over = sheet ? sheet->elementAtPoint(convertPointToSheet(point, sheet.get())) : nullptr;
    // Counts the updates that the stored answer could not serve.
    ++_draggingUpdateRequests;
    _draggingCacheAnswer = _delegate ? _delegate->draggingUpdated(event, sheet.get(), over.get()) : Qt::IgnoreAction;
    return _draggingCacheAnswer;
}

void ComicView::dragEnterEvent(QDragEnterEvent* event)
{
    // A new drag never takes the answer given to an earlier one.
    _draggingCacheValid = false;
    if (!canAcceptDrop(event->mimeData())) {
        event->ignore();
        return;
    }
    if (_delegate)
        _delegate->draggingEntered(event);
    // Lets the drag in as a whole; whether a particular spot takes the drop is settled by
    // dragMoveEvent.
    event->acceptProposedAction();
}

void ComicView::dragMoveEvent(QDragMoveEvent* event)
{
    const Qt::DropAction action = _draggingUpdate(event);
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    // The delegate's action is set and then plainly accepted. acceptProposedAction would put the
    // proposed action back in its place.
    event->setDropAction(action);
    event->accept();
}

void ComicView::dragLeaveEvent(QDragLeaveEvent* event)
{
    _draggingCacheValid = false;
    if (_delegate)
        _delegate->draggingEnded();
    event->accept();
}

// Qt sends no leave event after a drop, so the delegate's draggingEnded is called from here too,
// after the content was added and also when nothing was.
void ComicView::dropEvent(QDropEvent* event)
{
    _draggingCacheValid = false;
    const bool added = performDrop(event->mimeData(), _pointFromViewport(event->position()));
    if (_delegate)
        _delegate->draggingEnded();
    if (added)
        event->acceptProposedAction();
    else
        event->ignore();
}

// The first format found decides, from the canvas's own types through files to plain picture data.
// When its content cannot be read the drop fails; the formats after it are not tried. Theme and
// layout sheets may land beside the sheets, everything else needs a sheet under the point.
bool ComicView::performDrop(const QMimeData* data, Point point)
{
    if (!data || !_delegate)
        return false;
    std::shared_ptr<Sheet> sheet = sheetAtPointInView(point);
    // The -1 for no sheet is made use of below: theme sheets go after the sheet hit, so sheet 2
    // gives index 3 and empty canvas gives 0.
    const qsizetype sheetIndex = sheet ? _delegate->indexOfSheet(sheet.get()) : -1;

    if (data->hasFormat(ComicPasteboard::mimeTypeForType(FYPrototypeElementPboardType))) {
        std::shared_ptr<Element> prototype = ComicPasteboard::readPrototypeElement(data);
        if (!prototype || !sheet)
            return false;
        const Size size = prototype->frame().size;
        // The rectangle starts with its corner at the pointer and is then moved back by half its
        // size, which centres it there. A 100 by 40 prototype dropped at sheet point (300, 200)
        // gets the origin (250, 180).
        Rect frame = convertRectToSheet(Rect(point, size), sheet.get());
        frame.origin.x -= size.width / 2;
        frame.origin.y -= size.height / 2;
        // A picture is added as the very element read from the drag. For other prototypes the
        // delegate also learns which element lies under the pointer.
        if (prototype->isImage()) {
            prototype->setFrame(frame);
            _delegate->addElement(prototype, sheet.get());
        } else {
            std::shared_ptr<Element> over = sheet->elementAtPoint(convertPointToSheet(point, sheet.get()));
            _delegate->addElementFromPrototype(prototype, frame, sheet.get(), over.get());
        }
        return true;
    }
    if (data->hasFormat(ComicPasteboard::mimeTypeForType(FYThemeSheetIndexesPboardType))) {
        bool ok = false;
        const QList<int> indexes = ComicPasteboard::readThemeSheetIndexes(data, &ok);
        if (!ok)
            return false;
        _delegate->insertSheetsFromThemeAtIndexes(indexes, sheetIndex + 1);
        return true;
    }
    if (data->hasFormat(ComicPasteboard::mimeTypeForType(FYLayoutSheetsPboardType))) {
        const std::vector<std::shared_ptr<Sheet>> sheets = ComicPasteboard::readLayoutSheets(data);
        if (sheets.empty())
            return false;
        // Without any sheet the layout goes first.
        _delegate->insertLayoutSheets(sheets, std::max<qsizetype>(sheetIndex, 0));
        return true;
    }
    if (!sheet)
        return false;
    const Point sheetPoint = convertPointToSheet(point, sheet.get());
    if (data->hasUrls()) {
        // Refuses the list as a whole; the loop below still tests each file, since a list may mix
        // pictures with other files.
        if (!DWImage::canCreateFromPasteboardFilenames(data))
            return false;
        bool added = false;
        for (const QUrl& url : data->urls()) {
            if (!url.isLocalFile())
                continue;
            const QString path = url.toLocalFile();
            if (!DWImage::isImageFile(path))
                continue;
            // Several files dropped together all get the same point.
            _delegate->addImageAtPath(path, sheetPoint, sheet.get(), isPropPath(path));
            added = true;
        }
        if (added)
            setFocus(Qt::OtherFocusReason);   // the user goes on with the keyboard here
        return added;
    }
    if (data->hasFormat(PDFType))
        return _delegate->addImageWithData(data->data(PDFType), sheetPoint, sheet.get(), u"pdf"_s);
    // Only the first bitmap type present is read. TIFF comes after this loop, so a drag offering
    // PNG and TIFF is taken from the PNG.
    for (const QString& type : bitmapTypes()) {
        if (!data->hasFormat(type))
            continue;
        const QByteArray tiff = tiffFromBitmapData(data->data(type));
        if (tiff.isEmpty()) {
            logFailure(u"Couldn't read the dropped %1 picture"_s.arg(type));
            return false;
        }
        return _delegate->addImageWithData(tiff, sheetPoint, sheet.get(), u"tiff"_s);
    }
    if (data->hasFormat(TIFFType))
        return _delegate->addImageWithData(data->data(TIFFType), sheetPoint, sheet.get(), u"tiff"_s);
    return false;
}
