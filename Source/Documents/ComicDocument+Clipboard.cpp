// Copy, cut, paste, paste as plain text and duplicate of the selected elements; the
// duplication of an option-drag; the promised PDF and TIFF of copied elements.
#include "Documents/ComicDocument.h"

#include "Canvas/ComicImageView.h"
#include "Canvas/ComicPasteboard.h"
#include "Documents/AppController.h"
#include "Documents/CopiedElements.h"
#include "Documents/ObjectListModel.h"
#include "Foundation/DWImage.h"
#include "Foundation/DWXMLArchiver.h"
#include "Foundation/DWXMLFormat.h"
#include "Foundation/DWXMLUnarchiver.h"
#include "Foundation/FileManager+DWAdditions.h"
#include "Model/Caption.h"
#include "Model/Comic.h"
#include "Model/Element.h"
#include "Model/ElementContext.h"
#include "Model/Image.h"
#include "Model/Sheet.h"
#include "Platform/Coding/KeyedArchiver.h"
#include "Platform/Coding/KeyedUnarchiver.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/RandomGenerator.h"
#include "Platform/Drawing/AttributedString.h"
#include "Platform/Geometry/DWGeometry.h"
#include "Styles/ResourcesManager.h"
#include "Styles/StyleDef.h"
#include "Styles/Stylesheet.h"

#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QMimeData>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

const QString ImageResourceType = u"image"_s;

// Writer and reader both take the name from here, so they cannot disagree on the format.
const QString& elementType()
{
    static const QString type = ComicPasteboard::mimeTypeForType(FYElementPboardType);
    return type;
}

// Picture data other programs offer that Qt reads (where older systems had their own type).
const QStringList& bitmapTypes()
{
    // The order is a preference: _readImageDataFromPasteboard uses the first type on offer, so PNG
    // wins over JPEG when both are there.
    static const QStringList types{u"image/png"_s, u"image/jpeg"_s, u"image/bmp"_s, u"image/gif"_s,
                                   u"application/x-qt-image"_s};
    return types;
}

// Empty until setPasteRandomSource fills it; nextRandom then uses it instead of its own generator,
// which makes the shift of a paste predictable. Setting an empty function goes back to the
// generator.
std::function<std::uint32_t()>& randomSource()
{
    static std::function<std::uint32_t()> source;
    return source;
}

std::uint32_t nextRandom()
{
    if (randomSource())
        return randomSource()();
    // Seeded from the clock once, on first use. It lives on between calls, so that successive
    // pastes get successive numbers rather than the same start again.
    static RandomGenerator generator{std::uint32_t(QDateTime::currentMSecsSinceEpoch())};
    return generator.nextValue();
}

// n / (2^31 - 1) scaled into [-0.1, 0.1], in double precision, then to float.
float randomShift(std::uint32_t n)
{
    // 0 gives -0.1, half of kMaxValue gives 0 and kMaxValue gives 0.1. A replacement source must
    // stay within that range, or the shift goes beyond a tenth.
    return float(double(n) / double(RandomGenerator::kMaxValue) * 0.2 - 0.1);
}

QByteArray tiffData(const QImage& image)
{
    QByteArray tiff;
    QBuffer buffer(&tiff);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    writer.setCompression(1);  // LZW
    // Empty bytes are the sign of failure, for a null picture as well as for a failed write;
    // callers test for that.
    if (image.isNull() || !writer.write(image))
        return {};
    return tiff;
}

// One PDF page of the picture's size (a point a pixel) showing it.
QByteArray pdfOfPicture(const QImage& picture)
{
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    {
        // Ending the painter completes the PDF, so this block has to close before the bytes are
        // returned.
        QPdfWriter writer(&buffer);
        // At 72 dots to the inch one painter unit is one point, so the picture drawn at the origin
        // covers the page exactly.
        writer.setResolution(72);
        writer.setPageLayout(QPageLayout(QPageSize(QSizeF(picture.size()), QPageSize::Point), QPageLayout::Portrait,
                                         QMarginsF(0, 0, 0, 0), QPageLayout::Point));
        QPainter painter(&writer);
        if (!painter.isActive())
            return {};
        painter.drawImage(QPointF(0, 0), picture);
    }
    return pdf;
}

// Where the file of each picture the elements show is now.
QHash<QString, QUrl> pictureURLsOf(const std::vector<std::shared_ptr<Element>>& elements)
{
    QHash<QString, QUrl> urls;
    ResourcesManager& registry = ResourcesManager::sharedResourcesManager();
    for (Image* image : CopiedElements::imagesIn(elements)) {
        const QString uuid = image->imageID();
        // A picture shown by several elements is looked up once it has a file only once. If the
        // first element gave no local file, the next one with the same identifier is tried.
        if (uuid.isEmpty() || urls.contains(uuid))
            continue;
        // The registry's answer comes first and the image's own URL is the fallback. A picture
        // with no local file from either is left out of the table.
        QUrl url = registry.resourceURLForResourceUUID(uuid, ImageResourceType);
        if (!url.isLocalFile())
            url = image->imageURL();
        if (url.isLocalFile())
            urls.insert(uuid, url);
    }
    return urls;
}

std::shared_ptr<CopiedElements> unarchiveCopied(const KeyedArchive& archive)
{
    return std::dynamic_pointer_cast<CopiedElements>(KeyedUnarchiver::unarchiveObjectWithArchive(archive));
}

// The byte form other programs (another copy of this one) read: document XML.
QByteArray byteFormOf(const KeyedArchive& archive)
{
    // The archive is decoded into fresh objects and these are written as XML, so the result shows
    // the elements as they were when copied, not as they are now. An archive of anything else
    // gives empty bytes.
    const std::shared_ptr<CopiedElements> copied = unarchiveCopied(archive);
    if (!copied)
        return {};
    DWXMLArchiver::setCustomNamespacePrefix(kDWXMLCustomNamespacePrefix, kDWXMLCustomNamespaceURI);
    return DWXMLArchiver::archivedDataWithRootObject(copied.get());
}

// The copied elements on the pasteboard: from memory when this process wrote them, else from
// their byte form. Nil for anything that is not a list of elements.
std::shared_ptr<CopiedElements> readCopied(const Pasteboard& pasteboard)
{
    const QMimeData* data = pasteboard.mimeData();
    if (!data || !data->hasFormat(elementType()))
        return nullptr;
    std::shared_ptr<Object> root;
    const auto* own = qobject_cast<const PasteboardData*>(data);
    // The in-memory archive is used only when the data is this process's own and holds one;
    // otherwise the bytes are parsed. Either way new objects are built, so pasting twice gives
    // separate elements.
    if (own && !own->elementArchive().isEmpty()) {
        root = KeyedUnarchiver::unarchiveObjectWithArchive(own->elementArchive());
    } else {
        const QByteArray bytes = data->data(elementType());
        if (!bytes.isEmpty()) {
            DWXMLUnarchiver::setCustomNamespacePrefix(kDWXMLCustomNamespacePrefix, kDWXMLCustomNamespaceURI);
            root = DWXMLUnarchiver::unarchiveObjectWithData(bytes, nullptr);
        }
    }
    std::shared_ptr<CopiedElements> copied = std::dynamic_pointer_cast<CopiedElements>(root);
    // Also reached when the root is null, since the cast then gives null: unreadable bytes and a
    // wrong kind of object end the same way.
    if (!copied || !copied->isValid()) {
        logFailure(u"The clipboard's elements cannot be read; nothing is pasted"_s);
        return nullptr;
    }
    // Each picture remembers where its file was, for a document that must take it over.
    for (Image* image : CopiedElements::imagesIn(copied->elements()))
        if (const auto url = copied->pictureURLs().constFind(image->imageID()); url != copied->pictureURLs().cend())
            image->setImageURL(*url);
    return copied;
}

// Lists the elements inside a pasted container, at any depth, with the comic.
void listChildren(Comic& comic, ElementContext& container)
{
    // A copy of the list, so that nothing done to the container during the walk can disturb the
    // loop.
    const std::vector<std::shared_ptr<Element>> children = container.elements();
    for (const std::shared_ptr<Element>& child : children) {
        child->setComic(&comic);
        comic.addElement(child);
        if (child->isElementContext())
            listChildren(comic, static_cast<ElementContext&>(*child));
    }
}

}  // namespace

void ComicDocument::setPasteRandomSource(std::function<std::uint32_t()> source)
{
    randomSource() = std::move(source);
}

// ============================================================================================
// Actions
// ============================================================================================

void ComicDocument::copy()
{
    copy(Pasteboard::generalPasteboard());
}

void ComicDocument::cut()
{
    copy();
    // The promised pictures show the elements as they are when asked for; once deleted they
    // show nothing, so they are made now.
    if (PasteboardData* data = Pasteboard::generalPasteboard().ownData(); data && data->ownerObject() == this) {
        // The returned bytes are ignored; asking for the type is what gets it made. A type that
        // already has its data is left alone.
        for (const QString& type : {PDFPboardType, TIFFPboardType})
            if (!data->hasDataForType(type))
                data->data(type);
    }
    delete_();
}

void ComicDocument::paste()
{
    paste(Pasteboard::generalPasteboard());
}

void ComicDocument::pasteAsPlainText()
{
    Pasteboard& general = Pasteboard::generalPasteboard();
    const QMimeData* data = general.mimeData();
    // Text is taken even when the pasteboard also holds elements or pictures, which paste would
    // prefer.
    if (data && data->hasText())
        _readStringDataFromPasteboard(general);
}

void ComicDocument::duplicate()
{
    // A pasteboard of its own leaves the general clipboard as it was. copy records the selected
    // context as the source, so paste normally finds the same context again and shifts the copies
    // off their originals.
    Pasteboard& pasteboard = Pasteboard::pasteboardWithName(Pasteboard::DuplicatePasteboardName);
    copy(pasteboard);
    paste(pasteboard);
}

// ============================================================================================
// Writing
// ============================================================================================

void ComicDocument::copy(Pasteboard& toPasteboard)
{
    // The elements are written right away, while PDF and TIFF are only promised, with this
    // document as the owner that makes them in pasteboardProvideDataForType. The types are
    // declared first, so that the data object exists when the elements are stored.
    toPasteboard.declareTypes({elementType(), PDFPboardType, TIFFPboardType}, this, this);
    _writeSelectedElementsToPasteboard(toPasteboard);
}

void ComicDocument::_writeSelectedElementsToPasteboard(Pasteboard& pasteboard)
{
    const std::vector<std::shared_ptr<Element>> selected = _selectedObjects;
    auto copied = std::make_shared<CopiedElements>(selected, pictureURLsOf(selected));
    const KeyedArchive archive = KeyedArchiver::archivedDataWithRootObject(copied.get());
    // Our own data object takes the archive together with the function that turns it into XML. A
    // pasteboard without one gets the finished XML instead.
    if (PasteboardData* data = pasteboard.ownData())
        data->setElementArchive(elementType(), archive, byteFormOf);
    else
        pasteboard.setData(byteFormOf(archive), elementType());
    ElementContext* source = selectedContext();
    // Held by a shared pointer because paste compares it by address: were the context freed, a new
    // one could turn up at the same address and pass for the source.
    _copySourceContext = source ? std::static_pointer_cast<ElementContext>(source->shared_from_this()) : nullptr;
    // These are the live elements, not the archived copies. A picture asked for later therefore
    // shows them as they are by then, while a paste gives them as they were when copied.
    _lazyCopyElements = selected;
}

// Makes a promised picture by showing the copied elements in a temporary view and rendering that.
// Other types are ignored, as the elements themselves are never promised.
void ComicDocument::pasteboardProvideDataForType(PasteboardData& data, const QString& type)
{
    if (type != PDFPboardType && type != TIFFPboardType)
        return;
    // The view is a widget and needs a QApplication. Under a plain QCoreApplication the request is
    // logged and the type stays without data.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        logFailure(u"No %1 of the copied elements: this program has no canvas to render them"_s.arg(type));
        return;
    }
    ComicImageView view(ZeroRect);
    view.setDelegate(this);
    view.setFrame(_comicView ? _comicView->bounds() : view.contentBounds());
    view.setElements(_lazyCopyElements);
    const std::shared_ptr<DWImage> questionMark = DWImage::imageNamed(Image::MissingImageName);
    // Stands in when rendering gives nothing. If the missing-image picture cannot be loaded
    // either, the result is null and the type is set with empty bytes.
    auto fallback = [&] {
        QImage picture;
        if (questionMark)
            picture = questionMark->nsImageWithSize(questionMark->size());
        return picture;
    };
    if (type == PDFPboardType) {
        QByteArray pdf = view.dataWithPDFOfElements();
        if (pdf.isEmpty()) {
            const QImage picture = fallback();
            if (!picture.isNull()) {
                pdf = pdfOfPicture(picture);
            }
        }
        data.setData(PDFPboardType, pdf);
    } else {
        QImage image = view.imageOfElements();
        if (image.isNull())
            image = fallback();
        data.setData(TIFFPboardType, tiffData(image));
    }
    view.setElements({});
}

// ============================================================================================
// Reading
// ============================================================================================

std::vector<std::shared_ptr<Element>> ComicDocument::elementsFromPasteboard(const Pasteboard& pasteboard)
{
    // An empty list stands both for no elements on offer and for elements that could not be read;
    // only the second is logged.
    const std::shared_ptr<CopiedElements> copied = readCopied(pasteboard);
    return copied ? copied->elements() : std::vector<std::shared_ptr<Element>>{};
}

void ComicDocument::paste(Pasteboard& fromPasteboard)
{
    const QMimeData* data = fromPasteboard.mimeData();
    if (!data)
        return;
    // Elements are tested first because a copy made here offers PDF and TIFF as well, and would
    // otherwise come back as a flat picture. The first match decides: elements that turn out
    // unreadable do not fall through to pictures or text.
    if (data->hasFormat(elementType())) {
        _readElementsFromPasteboard(fromPasteboard, true);
        return;
    }
    bool offersPicture = data->hasFormat(PDFPboardType) || data->hasFormat(TIFFPboardType);
    for (const QString& type : bitmapTypes())
        offersPicture = offersPicture || data->hasFormat(type);
    if (data->hasUrls()) {
        // Only local image files count. A web link or another kind of file leaves the flag as it
        // was, and its text may still be pasted as a caption.
        for (const QUrl& url : data->urls())
            offersPicture = offersPicture || (url.isLocalFile() && DWImage::isImageFile(url.toLocalFile()));
    }
    if (offersPicture) {
        _readImageDataFromPasteboard(fromPasteboard);
        return;
    }
    if (data->hasText())
        _readStringDataFromPasteboard(fromPasteboard);
}

// Decodes the elements, works out one common shift, then adds each to its context and to the comic
// and selects them all. The shift is fixed before the loop because it depends on the bounds of the
// whole group, which keeps its inner spacing. Nothing is added without a comic, a selected context
// and a selected sheet.
void ComicDocument::_readElementsFromPasteboard(Pasteboard& pasteboard, bool canRandomize, bool isDuplication)
{
    if (!_comic)
        return;
    std::shared_ptr<Element> targetPanel;
    // Noted before anything is pasted, since the selection changes further down. Two or more
    // selected objects give no target panel, even if all are panels.
    if (_selectedObjects.size() == 1 && _selectedObjects.front()->isPanel())
        targetPanel = _selectedObjects.front();

    const std::vector<std::shared_ptr<Element>> elements = elementsFromPasteboard(pasteboard);
    if (elements.empty()) {
        _adjustViewBounds();
        return;
    }
    bool anyPanel = false;
    for (const std::shared_ptr<Element>& element : elements)
        anyPanel = anyPanel || element->isPanel();

    ElementContext* target = selectedContext();
    const std::shared_ptr<Sheet> sheet = selectedSheet();
    if (!target || !sheet) {
        _adjustViewBounds();
        return;
    }
    // Only a paste into the context the elements came from is scattered, as the copies would
    // otherwise lie exactly on the originals. Elsewhere they keep their place if it can be seen.
    const bool randomize = canRandomize && target == _copySourceContext.get();
    const Rect enclosing = _rectEnclosingElements(elements);
    float dx = 0;
    float dy = 0;
    if (randomize) {
        const float r1 = randomShift(nextRandom());
        const float r2 = randomShift(nextRandom());
        // The shift is up to a tenth of the group's size: for a group 200 wide and 100 high, at
        // most 20 sideways and 10 up or down. The first number drawn is for the width, which
        // matters with a replaced source.
        dx = enclosing.size.width * r1;
        dy = enclosing.size.height * r2;
    } else {
        // Elements going into a panel are measured in its own coordinates. If a panel is among
        // them the frame keeps its origin, because panels are placed on the sheet.
        Rect frame = target->frame();
        if (target->isPanel() && !anyPanel)
            frame.origin = Point(0, 0);  // the panel's own coordinates
        // A group that touches the frame at all stays put. One wholly outside is brought to the
        // nearest edge, each axis by itself: with a frame from 0 to 600, a group from 700 to 800
        // moves by -(800 - 600) = -200 and ends at 600, while one from -150 to -50 moves by 150
        // and starts at 0.
        if (!IntersectsRect(enclosing, frame)) {
            if (MinX(enclosing) > MaxX(frame))
                dx = -(MaxX(enclosing) - MaxX(frame));
            else if (MinX(frame) > MaxX(enclosing))
                dx = MinX(frame) - MinX(enclosing);
            if (MinY(frame) > MaxY(enclosing))
                dy = MinY(frame) - MinY(enclosing);
            else if (MinY(enclosing) > MaxY(frame))
                dy = -(MaxY(enclosing) - MaxY(frame));
        }
    }

    std::vector<std::shared_ptr<Element>> pasted;
    for (const std::shared_ptr<Element>& element : elements) {
        element->setComic(_comic.get());
        const bool container = element->isPanel() || element->isGroup();
        // Panels and groups belong to the sheet even when a panel is selected; other elements go
        // into the target.
        element->establishContext(container ? static_cast<ElementContext*>(sheet.get()) : target);
        _comic->labelElement(element.get());
        _comic->adjustStyleOfNewObject(element.get());
        _adjustPastedElementContent(element.get());
        // Without a context the element is still listed with the comic below.
        if (ElementContext* context = element->context())
            context->addElement(element);
        _comic->addElement(element);
        if (isDuplication)
            _playSound(u"duplicate"_s);
        else
            _playNewElementSound(element.get());
        pasted.push_back(element);
        // The children already sit in their container, so they are only made known to the comic,
        // not placed or shifted; they move with it.
        if (element->isElementContext())
            listChildren(*_comic, static_cast<ElementContext&>(*element));
        if (targetPanel && element->isImage()) {
            // Pictures fill the panel from its middle; nothing after them is shifted.
            dx = 0;
            dy = 0;
            const Rect panelFrame = targetPanel->frame();
            const Size size = element->frame().size;
            // Only the panel's size counts, as the origin is in its own coordinates: a picture of
            // 100 by 80 in a panel of 300 by 200 goes to (100, 60). The panel then fits it.
            element->setFrameOrigin(Point(panelFrame.size.width / 2 - size.width / 2,
                                          panelFrame.size.height / 2 - size.height / 2));
            static_cast<ElementContext*>(targetPanel.get())->adjustElementToFitContext(element.get());
        }
        if (dx != 0 || dy != 0) {
            const Point origin = element->frameOrigin();
            element->setFrameOrigin(Point(origin.x + dx, origin.y + dy));
        }
    }

    if (!pasted.empty()) {
        Element* edited = nullptr;
        // A single element is handed on to the state change as the one to edit; with several,
        // edited stays null.
        if (pasted.size() == 1) {
            deselectAll();
            edited = pasted.front().get();
        }
        // Running editing must end before the selection is replaced, because the change below is
        // declared to start from state 0.
        const int state = _currentState();
        if (state != 0)
            _endEditing();
        QItemSelection selection;
        for (const std::shared_ptr<Element>& element : pasted) {
            // Only the top-level elements are selected, not the children of containers. One the
            // list does not show has a negative row and is passed over.
            const int row = _elementsList->indexOf(element.get());
            if (row >= 0)
                selection.select(_elementsList->index(row), _elementsList->index(row));
        }
        _elementsController->select(selection, QItemSelectionModel::ClearAndSelect);
        _changeFromState(0, 3, edited);
    }
    _adjustViewBounds();
}

void ComicDocument::_duplicateSelectionWithRandomize(bool randomize)
{
    // A pasteboard with a unique name, gone at the end of the call, so neither the clipboard nor
    // the one used by duplicate is touched. Only the element type is declared, as no one will ask
    // for pictures. The last argument below chooses the duplication sound.
    std::unique_ptr<Pasteboard> pasteboard = Pasteboard::pasteboardWithUniqueName();
    pasteboard->declareTypes({elementType()}, this, this);
    _writeSelectedElementsToPasteboard(*pasteboard);
    _readElementsFromPasteboard(*pasteboard, randomize, true);
}

// Tries image files first, then PDF, then the bitmap types, then TIFF. Files are added by path;
// the rest is added as bytes with an extension that tells their format. False means that there was
// no sheet or no usable picture.
bool ComicDocument::_readImageDataFromPasteboard(Pasteboard& pasteboard)
{
    const QMimeData* data = pasteboard.mimeData();
    const std::shared_ptr<Sheet> sheet = selectedSheet();
    if (!data || !sheet)
        return false;
    if (data->hasUrls()) {
        QStringList paths;
        for (const QUrl& url : data->urls())
            if (url.isLocalFile() && DWImage::isImageFile(url.toLocalFile()))
                paths.append(url.toLocalFile());
        if (!paths.isEmpty()) {
            addImagesWithPaths(paths);
            return true;
        }
    }
    QByteArray bytes;
    QString extension;
    if (data->hasFormat(PDFPboardType)) {
        bytes = data->data(PDFPboardType);
        extension = u"pdf"_s;
    } else {
        for (const QString& type : bitmapTypes()) {
            if (!data->hasFormat(type))
                continue;
            // This type carries a ready QImage rather than encoded bytes. If that comes out null,
            // its data is tried like that of the other types.
            QImage image = type == u"application/x-qt-image"_s ? qvariant_cast<QImage>(data->imageData()) : QImage();
            if (image.isNull())
                image.loadFromData(data->data(type));
            // Whatever the source format, the picture is stored as TIFF. The loop stops at the
            // first type offered, readable or not.
            bytes = tiffData(image);
            if (bytes.isEmpty())
                logFailure(u"The clipboard's %1 picture cannot be read"_s.arg(type));
            extension = u"tiff"_s;
            break;
        }
        // Also the second chance after a bitmap that could not be read. These bytes are passed on
        // as they are, without decoding.
        if (bytes.isEmpty() && data->hasFormat(TIFFPboardType)) {
            bytes = data->data(TIFFPboardType);
            extension = u"tiff"_s;
        }
    }
    if (bytes.isEmpty())
        return false;
    return addImageWithData(bytes, kInvalidPoint, sheet.get(), extension);
}

bool ComicDocument::_readStringDataFromPasteboard(Pasteboard& pasteboard)
{
    const QMimeData* data = pasteboard.mimeData();
    const QString text = data && data->hasText() ? data->text() : QString();
    const std::shared_ptr<Sheet> sheet = _comic ? selectedSheet() : nullptr;
    if (text.isEmpty() || !sheet) {
        // The beep needs a QApplication, so without one the failure is only logged.
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            QApplication::beep();
        logFailure(u"empty pasteboard buffer"_s);
        return false;
    }
    // The style may be null here, when the comic has no stylesheet or the sheet has no such style.
    const std::shared_ptr<StyleDef> style =
        _comic->stylesheet() ? _comic->stylesheet()->styleWithName(StyleNameDefault, u"Caption"_s) : nullptr;
    const Rect usable = sheet->usableFrame();
    const Point center(usable.origin.x + usable.size.width / 2, usable.origin.y + usable.size.height / 2);
    // A starting box centred on the usable area: around x = 300 it spans 250 to 350. Its size is
    // provisional until the text is measured.
    const Size size(100, 50);
    auto caption = makeModelObject<Caption>(Rect(center.x - size.width / 2, center.y - size.height / 2, size.width,
                                                 size.height),
                                            std::optional<AttributedString>(AttributedString(text)), sheet.get(), style);
    _playNewElementSound(caption.get());
    _comic->addElement(caption);
    sheet->addElement(caption);
    caption->growToFitText();
    // The caption has grown to its text: centred again, never left of the usable area.
    const Size grown = caption->frame().size;
    // With a usable area from x = 50 and a centre at 300, a caption grown to 600 would start at 0
    // and is held at 50.
    caption->setFrameOrigin(Point(std::max(center.x - grown.width / 2, usable.origin.x), center.y - grown.height / 2));
    return true;
}

// ============================================================================================
// The document goes
// ============================================================================================

void ComicDocument::_handOverPasteboards()
{
    // The duplicate pasteboard is shared by name, so it is cleared only if this document was the
    // last to fill it.
    Pasteboard& duplicates = Pasteboard::pasteboardWithName(Pasteboard::DuplicatePasteboardName);
    if (PasteboardData* data = duplicates.ownData(); data && data->ownerObject() == this)
        duplicates.clearContents();

    PasteboardData* data = Pasteboard::generalPasteboard().ownData();
    if (data && data->ownerObject() == this) {
        // What the clipboard promised is made while the elements are still here.
        for (const QString& type : {PDFPboardType, TIFFPboardType})
            if (data->declaredTypes().contains(type) && !data->hasDataForType(type))
                pasteboardProvideDataForType(*data, type);
        // Must follow the loop above, which still needs this document to draw, and precede its
        // end, after which the clipboard may no longer call on it.
        data->releaseOwner();
        // The pictures the copied elements show leave with this document's temporary folder:
        // copies kept until quit take their place.
        const std::shared_ptr<CopiedElements> copied = unarchiveCopied(data->elementArchive());
        QString ours;
        {
            // The lock covers only the reading of the path, so the file copying below does not
            // hold it.
            std::lock_guard lock(_tempFolderLock);
            ours = _tempFolder;
        }
        if (copied && !ours.isEmpty() && !copied->pictureURLs().isEmpty()) {
            QString folder;
            QHash<QString, QUrl> urls = copied->pictureURLs();
            for (auto it = urls.begin(); it != urls.end(); ++it) {
                const QString path = QDir::cleanPath(it.value().toLocalFile());
                // The slash keeps a sibling folder out: with "/tmp/doc1", the path
                // "/tmp/doc10/a.png" must not match. Files outside the folder stay where they are
                // and keep their URL.
                if (!path.startsWith(ours + u'/'))
                    continue;
                // Made for the first picture that needs it and shared by the rest. If it cannot be
                // made, the loop ends and the remaining URLs stay as they were.
                if (folder.isEmpty()) {
                    const QString parent = AppController::tempFolder();
                    folder = parent.isEmpty() ? QString() : _createUniqueFolder(parent, u"Clipboard"_s, kMaxTempFolderAttempts);
                    if (folder.isEmpty()) {
                        logFailure(u"No folder for the copied pictures; they go with the document"_s);
                        break;
                    }
                    AppController::addDocumentTempPathForCleanup(folder);
                }
                const std::optional<QString> copy = copyPath(path, folder + u'/' + QFileInfo(path).fileName(), true);
                if (copy)
                    it.value() = QUrl::fromLocalFile(*copy);
                else
                    logFailure(u"The copied picture %1 could not be kept"_s.arg(path));
            }
            copied->setPictureURLs(urls);
            // The changes so far touched only a decoded copy. Later pastes see the new locations
            // because the archive on the clipboard is replaced.
            data->replaceElementArchive(KeyedArchiver::archivedDataWithRootObject(copied.get()));
        }
    }
    // Drops the references that would keep the copied elements and their context alive beyond the
    // document.
    _lazyCopyElements.clear();
    _copySourceContext.reset();
}
