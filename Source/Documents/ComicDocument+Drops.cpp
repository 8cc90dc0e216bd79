// What a drop on the canvas adds: the feedback while a drag is over it, elements from the
// style browser's prototypes (a bubble added to a balloon of the same kind), elements moved
// into the panel under them, and pictures from files and data, written into the temporary
// folder, registered as pictures of the comic and placed as image elements. A picture dropped
// into a panel that already shows exactly one other asks whether to replace it.
#include "Documents/ComicDocument.h"

#include "Canvas/ComicPasteboard.h"
#include "Canvas/ComicView.h"
#include "Canvas/CompoundEditor.h"
#include "Canvas/ElementEditor.h"
#include "Documents/Alerts.h"
#include "Documents/FloatingDragPicture.h"
#include "Foundation/DWImage.h"
#include "Model/Balloon.h"
#include "Model/Comic.h"
#include "Model/CompoundElement.h"
#include "Model/Element.h"
#include "Model/ElementContext.h"
#include "Model/Image.h"
#include "Model/Panel.h"
#include "Model/Sheet.h"
#include "Model/TextPart.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/Log.h"
#include "Platform/Geometry/DWGeometry.h"
#include "Styles/ResourcesManager.h"
#include "Styles/StyleDef.h"
#include "Styles/Stylesheet.h"

#include <QDir>
#include <QDragMoveEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QPainter>
#include <QRegularExpression>
#include <QUrl>

#include <climits>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The out index of a drop that replaces nothing.
constexpr int kNotFound = INT_MAX;
// Both deferred calls that start text editing after a drop pass this delay to performAfterDelay.
constexpr double kEditingDelay = 0.5;
// Of a second picture dropped into a panel.
constexpr float kSecondPictureScale = 0.8f;

const QString FYNElementPboardType = u"FYNElementPboardType"_s;

// Null data counts as offering nothing, so a caller can pass what it has without a test of its
// own.
bool offers(const QMimeData* data, const QString& type)
{
    return data && data->hasFormat(type);
}

// Null comes back for a null element, for one that is not a compound and for a compound without
// text parts, so the callers need one test for all three.
std::shared_ptr<TextPart> firstTextPart(const Element* element)
{
    const auto* compound = qobject_cast<const CompoundElement*>(element);
    if (!compound)
        return nullptr;
    const std::vector<std::shared_ptr<TextPart>> parts = compound->textParts();
    return parts.empty() ? nullptr : parts.front();
}

}  // namespace

// ---- Drag feedback ----

struct ComicDocument::DragFeedback
{
    // Set once on entry, when the dragged prototype is a balloon. Other drags leave it false and
    // draggingUpdated skips the icon logic for them.
    bool balloonDrag = false;
    QImage balloonIcon;
    // Tells the first update apart from later ones. Without it a drag that starts over nothing
    // would look unchanged, because lastOver is null at the start too.
    bool seenAny = false;
    // Compared by address and not dereferenced here, so it does not matter whether the element
    // still exists.
    const Element* lastOver = nullptr;
    bool showingIcon = false;
    // The icon shows in the drag's floating picture rather than in the canvas.
    bool onFloatingPicture = false;
    // Top left corner of the icon in the canvas view's coordinates, as of the last update. It is
    // kept so that the area the icon leaves can be redrawn.
    Point pointer;
};

namespace {

// The floating picture of the drag, when one is on screen.
FloatingDragPicture* shownFloatingPicture()
{
    FloatingDragPicture* floating = FloatingDragPicture::shared();
    return floating && floating->isShown() ? floating : nullptr;
}

} // namespace

void ComicDocument::draggingEntered(QDragMoveEvent* info)
{
    // Feedback left from an earlier drag is ended first, so that a floating picture still showing
    // the icon gets its own image back before the state is replaced.
    draggingEnded();
    auto feedback = std::make_shared<DragFeedback>();
    const QMimeData* data = info ? info->mimeData() : nullptr;
    if (offers(data, ComicPasteboard::mimeTypeForType(FYPrototypeElementPboardType))) {
        const std::shared_ptr<Element> prototype = ComicPasteboard::readPrototypeElement(data);
        if (qobject_cast<Balloon*>(prototype.get())) {
            feedback->balloonDrag = true;
            // The icon is looked up once here and reused for the whole drag. A balloon without a
            // text part still counts as a balloon drag, but its icon stays null.
            if (const std::shared_ptr<TextPart> part = firstTextPart(prototype.get())) {
                const QString shapeID = part->valueForKey(StyleShapeID).toString();
                feedback->balloonIcon = ResourcesManager::sharedResourcesManager().iconForResourceUUID(
                    shapeID, part->resourceTypeForKey(StyleShapeID));
            }
        }
        // The prototype was read just to find its kind and icon. The icon is already stored, so
        // nothing below needs the prototype any more.
        if (prototype)
            prototype->clean();
    }
    // Stored for drags without a balloon as well. Otherwise draggingUpdated would find no feedback
    // and read the drag's data again on each move.
    _dragFeedback = std::move(feedback);
}

// Can be called at any time and more than once: without feedback it does nothing, and after the
// first call there is none.
void ComicDocument::draggingEnded()
{
    if (!_dragFeedback)
        return;
    if (_dragFeedback->showingIcon && _dragFeedback->onFloatingPicture) {
        // The picture goes back to the drag's own, wherever the drag goes next.
        if (FloatingDragPicture* floating = shownFloatingPicture())
            floating->setImage(floating->info().value<QImage>());
    } else if (_dragFeedback->showingIcon && _comicView) {
        const Point p = _dragFeedback->pointer;
        const Size size = Size(_dragFeedback->balloonIcon.size().width(), _dragFeedback->balloonIcon.size().height());
        // The negative inset grows the area by 4 on each side: a 32 by 32 icon at (100, 50)
        // redraws 40 by 40 from (96, 46).
        _comicView->setNeedsDisplayInRect(InsetRect(Rect(p, size), -4, -4));
    }
    // Reset comes last because both branches above read the feedback. A paint after this point
    // finds none and draws no icon.
    _dragFeedback.reset();
}

// True wherever the icon shows, in the floating picture as well as in the canvas.
bool ComicDocument::dragShowsBalloonIcon() const
{
    return _dragFeedback && _dragFeedback->showingIcon;
}

// Answers copy for any data the canvas can take, whatever element is under the pointer. The
// element decides just which picture the drag shows.
Qt::DropAction ComicDocument::draggingUpdated(QDragMoveEvent* info, Sheet*, Element* overElement)
{
    const QMimeData* data = info ? info->mimeData() : nullptr;
    if (!data)
        return Qt::IgnoreAction;
    bool accepted = false;
    for (const QString& type : {ComicPasteboard::mimeTypeForType(FYThemeSheetIndexesPboardType),
                                ComicPasteboard::mimeTypeForType(FYLayoutSheetsPboardType),
                                ComicPasteboard::mimeTypeForType(FYNElementPboardType),
                                ComicPasteboard::mimeTypeForType(FYPrototypeElementPboardType), u"text/plain"_s,
                                u"image/tiff"_s, u"application/pdf"_s, u"image/png"_s, u"image/jpeg"_s})
        if (data->hasFormat(type)) {
            accepted = true;
            break;
        }
    // File names are examined only when none of the formats above matched, which spares that check
    // for most accepted drags.
    if (!accepted)
        accepted = DWImage::canCreateFromPasteboardFilenames(data);
    if (!accepted)
        return Qt::IgnoreAction;

    // A drag the canvas did not announce still gets feedback of its own.
    if (!_dragFeedback)
        draggingEntered(info);
    DragFeedback& feedback = *_dragFeedback;
    // The picture is reconsidered when the element under the pointer changes, not on each move, so
    // moving about inside one balloon leaves it alone.
    if (feedback.balloonDrag && (!feedback.seenAny || feedback.lastOver != overElement)) {
        feedback.seenAny = true;
        feedback.lastOver = overElement;
        // Over an empty place overElement is null and the cast gives null, which counts as not
        // being over a balloon.
        const bool overBalloon = qobject_cast<Balloon*>(overElement) != nullptr;
        // Over a balloon the icon of the shape the drop would add; elsewhere the drag's own image.
        if (overBalloon != feedback.showingIcon) {
            feedback.showingIcon = overBalloon;
            ++_dragImageSwitches;
            // The floating picture keeps the drag's own image while it shows the icon.
            if (FloatingDragPicture* floating = shownFloatingPicture()) {
                if (overBalloon) {
                    // The drag's own image must be stored before setImage puts the icon in its
                    // place. The branch below and draggingEnded both take it back from info.
                    floating->setInfo(floating->image());
                    floating->setImage(feedback.balloonIcon);
                } else {
                    floating->setImage(floating->info().value<QImage>());
                }
                // Stays false when no floating picture is on screen, and then the canvas draws the
                // icon through _drawDragFeedback.
                feedback.onFloatingPicture = overBalloon;
            }
        }
    }
    if (feedback.showingIcon && !feedback.onFloatingPicture && _comicView) {
        const Size size(feedback.balloonIcon.width(), feedback.balloonIcon.height());
        // Two areas are redrawn: here the one the icon leaves, and below, once the pointer is
        // updated, the one it moves to. Without the first, old icons would stay on the canvas.
        _comicView->setNeedsDisplayInRect(InsetRect(Rect(feedback.pointer, size), -4, -4));
        // The event reports viewport coordinates, while drawing and redraw areas use the view's
        // own, which differ once the canvas is scrolled.
        const QPointF at = info->position();
        feedback.pointer = _comicView->convertPointFromViewport(Point(float(at.x()), float(at.y())));
        _comicView->setNeedsDisplayInRect(InsetRect(Rect(feedback.pointer, size), -4, -4));
    }
    return Qt::CopyAction;
}

// The painter has to be in the view's coordinates, since the stored pointer is.
void ComicDocument::_drawDragFeedback(QPainter& painter)
{
    if (!_dragFeedback || !_dragFeedback->showingIcon || _dragFeedback->onFloatingPicture
        || _dragFeedback->balloonIcon.isNull())
        return;
    const QImage& icon = _dragFeedback->balloonIcon;
    const Point p = _dragFeedback->pointer;
    // One pixel of the icon covers one unit of the view, the same size the redraw areas assume.
    painter.drawImage(QRectF(p.x, p.y, icon.width(), icon.height()), icon);
}

// ---- Elements ----

void ComicDocument::addElementFromPrototype(const std::shared_ptr<Element>& prototype, const Rect& frame,
                                            Sheet* sheet, Element* overElement)
{
    if (!prototype || !sheet || !_comic || !_comic->containsSheet(sheet))
        return;
    auto* target = qobject_cast<CompoundElement*>(overElement);
    const std::shared_ptr<TextPart> prototypePart = firstTextPart(prototype.get());
    // Equal meta objects mean exactly the same class, so a subclass does not count as the same
    // kind. A target from another comic is passed over too, and the drop then makes a new element
    // below.
    if (target && prototypePart && qobject_cast<Balloon*>(overElement)
        && target->metaObject() == prototype->metaObject() && target->comic() == _comic.get()) {
        // A bubble of the prototype's kind joins the balloon under the drop.
        deselectAll();
        std::shared_ptr<Part> part = prototypePart->copy();
        if (!part)
            return;
        const std::vector<std::shared_ptr<TextPart>> parts = target->textParts();
        const Part* near = parts.empty() ? nullptr : parts.back().get();
        // The bubble is placed beside the last text part and keeps its size. In a balloon without
        // text parts it keeps the frame it had in the prototype.
        if (near) {
            const Point origin = target->findDistinctDropPointNearPart(near);
            Rect partFrame = part->frame();
            partFrame.origin = origin;
            part->setFrame(partFrame);
        }
        target->addPart(part);
        part->setValueForKey(prototypePart->valueForKey(StyleShapeID), StyleShapeID);
        auto* targetEditor = dynamic_cast<CompoundEditor*>(target->editor().get());
        const auto textPart = std::dynamic_pointer_cast<TextPart>(part);
        if (_delayedCalls && targetEditor && textPart) {
            // Typing begins once the drop is over and the balloon is selected.
            QPointer<CompoundEditor> editorGuard(targetEditor);
            // The delayed call holds neither the editor nor the part alive, since either may be
            // gone when it runs.
            std::weak_ptr<TextPart> weakPart = textPart;
            _delayedCalls->performAfterDelay(target, u"beginEditingPart:"_s, kEditingDelay, [editorGuard, weakPart] {
                const std::shared_ptr<TextPart> edited = weakPart.lock();
                // The part must also still belong to the balloon this editor edits. A part removed
                // or moved elsewhere in the meantime is left alone.
                if (editorGuard && edited && edited->compound() == editorGuard->element())
                    editorGuard->beginEditingPart(edited);
            });
        }
        _playSound(u"addpart"_s);
        _changeFromState(_currentState(), 1, target);
        if (targetEditor)
            targetEditor->setSelectedPart(part);
        // The bubble became part of an existing balloon, so no element is added to the sheet.
        return;
    }

    Rect placed = frame;
    // A panel takes its size from the page and keeps just the centre of the drop. With a frame of
    // 40 by 20 at (100, 100) the centre is (120, 110); a preferred size of 200 by 300 would then
    // start at (20, -40).
    if (prototype->isPanel()) {
        const Size preferred = Panel::preferedSizeForPageSize(_comic->pageSize());
        placed = DWMakeRectFromCenterAndSize(DWCenterOfRect(frame), preferred);
    }
    // The cast gives null both for a failed copy and for a copy that is no element, so the one
    // test below covers both.
    auto copy = std::dynamic_pointer_cast<Element>(prototype->copy());
    if (!copy) {
        logFailure(u"ComicDocument: the dropped %1 could not be copied"_s.arg(prototype->className()));
        return;
    }
    copy->setFrame(placed);
    _comic->labelElement(copy.get());
    addElement(copy, sheet);
    if (_delayedCalls) {
        QPointer<ComicDocument> guard(this);
        // Held weakly for the same reason as the bubble above: the element may be deleted before
        // the delay is over.
        std::weak_ptr<Object> weakCopy = copy;
        _delayedCalls->performAfterDelay(copy.get(), u"beginTextEditingIfApplicable"_s, kEditingDelay,
                                         [guard, weakCopy] {
                                             const auto element = std::dynamic_pointer_cast<Element>(weakCopy.lock());
                                             // An element that has no comic by now is no longer in
                                             // the document, so no typing starts in it.
                                             if (!guard || !element || !element->comic())
                                                 return;
                                             if (auto* editor = dynamic_cast<ElementEditor*>(element->editor().get()))
                                                 editor->beginTextEditingIfApplicable();
                                         });
    }
}

// The element first goes onto the sheet as a full member of the comic. If it may live in a panel
// and its origin lies over one, it is then moved into that panel.
void ComicDocument::addElement(const std::shared_ptr<Element>& element, Sheet* sheet)
{
    if (!element || !sheet || !_comic || !_comic->containsSheet(sheet))
        return;
    // Sheet and comic are set before the style is adjusted and the element added, so both steps
    // can already ask the element where it belongs.
    element->setContext(sheet);
    element->setComic(_comic.get());
    _comic->adjustStyleOfNewObject(element.get());
    _addElement(element);
    // A context other than the sheet means that _addElement did not leave the element there, so
    // there is nothing to move from this sheet.
    if (!element->panelizable() || !_comicView || element->context() != sheet)
        return;
    const Point origin = element->frame().origin;
    ElementContext* context = _comicView->contextAtPointInView(_comicView->convertPointFromSheet(origin, sheet));
    // The element is already on the sheet, so a new panel can be found at its own origin. Without
    // the last test it would be put into itself.
    if (!context || !context->isPanel() || context == element.get())
        return;
    sheet->deleteElement(element.get());
    // The origin was read in the sheet's coordinates before the removal and is converted to the
    // panel's here. The caller's shared pointer keeps the element alive between the two
    // containers.
    element->setFrameOrigin(context->convertPointFromSheetToContext(origin));
    context->addElement(element);
    if (const std::shared_ptr<EditorServices> editor = element->editor())
        editor->updateFrameFromContents();
}

// The result is dropped, so a caller that must know whether the user cancelled has to use
// _moveElementToContext.
void ComicDocument::moveElement(Element* element, ElementContext* context, bool warnAboutImages)
{
    _moveElementToContext(element, context, warnAboutImages);
}

// Null means one thing: the user cancelled the question about pictures. A call with nothing to do,
// such as a move into the present container, returns the document like a finished move.
ComicDocument* ComicDocument::_moveElementToContext(Element* element, ElementContext* context, bool warnAboutImages)
{
    if (!element || !context || !_comic || element->comic() != _comic.get())
        return this;
    ElementContext* old = element->context();
    if (old == context)
        return this;
    // The old container may hold the last other reference, so this one keeps the element alive
    // between its removal there and its addition to the new container.
    const auto keep = std::static_pointer_cast<Element>(element->shared_from_this());
    // Frames are in the container's own coordinates: from the sheet's into the new one's.
    Rect frame = element->frame();
    if (old && !old->isPanel())
        frame.origin = context->convertPointFromSheetToContext(frame.origin);

    if (element->isImage() && context->isPanel()) {
        int replacedIndex = kNotFound;
        // Asked before anything is moved, so cancelling leaves the element in its old place and
        // the panel as it was.
        if (warnAboutImages && !userAcceptsDropOfImage(element, context, &replacedIndex))
            return nullptr;
        if (old)
            old->deleteElement(element);
        element->setFrame(frame);
        context->addElement(keep);
        // The replaced picture is already gone, so its index is the free place in the order. From
        // A, picture, B the deletion leaves A, B; with the new one added at the end and moved to
        // index 1 the order is A, new, B.
        if (replacedIndex != kNotFound)
            context->moveElement(element, replacedIndex);
        // The new picture is already in the panel and is counted too, so two means that another
        // one is still there. After a replacement the count is one.
        int images = 0;
        for (const std::shared_ptr<Element>& child : context->elements())
            images += child->isImage() ? 1 : 0;
        const Size panel = context->frame().size;
        const Rect bounds(Point(0, 0), panel);
        if (images >= 2) {
            // The picture is made smaller and centred, whatever place it was dropped on: 100 by 50
            // in a panel of 300 by 200 becomes 80 by 40 at (110, 80).
            const Size size(frame.size.width * kSecondPictureScale, frame.size.height * kSecondPictureScale);
            element->setFrame(Rect((panel.width - size.width) / 2, (panel.height - size.height) / 2, size.width,
                                   size.height));
        } else if (!ContainsRect(bounds, frame)) {
            // A lone picture is fitted when any part of it sticks out. One that lies wholly inside
            // keeps its size and place.
            element->setFrame(DWFitRectInRect(frame, bounds, true));
        }
    } else {
        if (old)
            old->deleteElement(element);
        element->setFrame(frame);
        context->addElement(keep);
    }
    // Read after the move, so this is the sheet of the new container.
    _setSelectedSheet(element->sheet());
    return this;
}

// Besides asking, this carries out the replacement: when it returns true with an index set, the
// old picture has already been deleted and the caller fills its place. It returns false for the
// cancel button alone.
bool ComicDocument::userAcceptsDropOfImage(Element* element, Element* panelElement, int* replacedIndex)
{
    if (replacedIndex)
        *replacedIndex = kNotFound;
    auto* panel = qobject_cast<ElementContext*>(panelElement);
    if (!panel)
        return true;
    std::vector<std::shared_ptr<Element>> others;
    // The dropped element is left out in case it is in this panel already, so that it cannot be
    // offered for replacement by itself.
    for (const std::shared_ptr<Element>& child : panel->elements())
        if (child->isImage() && child.get() != element)
            others.push_back(child);
    // With no other picture there is nothing to replace, and with several there is no single one
    // the question could mean.
    if (others.size() != 1)
        return true;

    AlertRequest request;
    request.identifier = u"AddImageDialog"_s;
    request.messageText = LocalizedString(u"AddImageDialog"_s);
    request.informativeText = LocalizedString(u"AddImageDialogMsg"_s);
    // Closing the question counts as the last button: the drop is cancelled.
    request.buttons = {LocalizedString(u"AddImageReplace"_s), LocalizedString(u"AddImageAdd"_s),
                       LocalizedString(u"Cancel"_s)};
    request.style = AlertStyle::Informational;
    request.window = _comicView ? _comicView->window() : nullptr;
    // Over the panel on the screen.
    if (_comicView) {
        const Rect onScreen = _screenRectOfViewRect(_comicView, _comicView->convertElementFrameToView(panelElement));
        request.anchor = QRect(int(std::lround(onScreen.origin.x)), int(std::lround(onScreen.origin.y)),
                               int(std::lround(onScreen.size.width)), int(std::lround(onScreen.size.height)));
    }
    const int answer = Alerts::run(request);
    // The answer is the index in the list of buttons above: 0 replaces, 1 adds beside the old
    // picture, 2 cancels. Changing the order of the buttons means changing these tests.
    if (answer == 2)
        return false;
    if (answer == 0) {
        const std::shared_ptr<Element> other = others.front();
        // The index must be taken before the deletion, while the picture can still be found in the
        // panel.
        if (replacedIndex)
            *replacedIndex = int(panel->indexOfElement(other.get()));
        panel->deleteElement(other.get());
        // Removal from the panel may leave the picture registered with the comic. If it still
        // names this comic, it is taken out there as well.
        if (_comic && other->comic() == _comic.get())
            _comic->deleteElement(other.get());
    }
    return true;
}

// ---- Pictures ----

bool ComicDocument::addImageAtPath(const QString& path, Point point, Sheet* sheet, bool isProp)
{
    const std::shared_ptr<DWImage> image = DWImage::initByReferencingURL(QUrl::fromLocalFile(path));
    // The size is tested before the copy is made, so a file that is no picture leaves nothing in
    // the temporary folder. Written this way the test also refuses a size that is not a number.
    if (!image || !(image->size().width > 0) || !(image->size().height > 0))
        return false;
    // The comic works with the copy, so it does not depend on the user's file staying where it is.
    const QString copy = _copyFileToTempFolder(path);
    if (copy.isEmpty())
        return false;
    return _doAddImageAtPath(copy, point, sheet, true, true, isProp);
}

bool ComicDocument::addImageWithData(const QByteArray& data, Point point, Sheet* sheet, const QString& extension)
{
    return addImageWithData(data, point, sheet, extension, true, true);
}

namespace {

// The data in the form files are written in; empty when it cannot be read.
QByteArray pictureData(ComicDocument& document, const QByteArray& data, QString* extension)
{
    // The extension goes in and out: for PICT data it becomes pdf, so that the file name matches
    // the converted content.
    if (extension->compare(u"pict"_s, Qt::CaseInsensitive) == 0) {
        *extension = u"pdf"_s;
        return document._convertPICTDataToPDF(data);
    }
    return data;
}

// The picture file added as an image resource of the document; empty when it was not added or
// the registry cannot find it afterwards.
QString addLocatedImageResource(ComicDocument& document, const QString& path)
{
    const QString uuid = document.addImageResource(QUrl::fromLocalFile(path));
    if (uuid.isEmpty() || !ResourcesManager::sharedResourcesManager()._locateResourceWithUUID(uuid, kResourceTypeImage))
        return QString();
    return uuid;
}

// The picture data written to a new temporary file that `add` takes in; the file removed again
// when nothing was added.
template <typename Add>
bool addPictureThroughTempFile(ComicDocument& document, const QByteArray& data, const QString& extension, Add add)
{
    // A copy, because pictureData may change it and the caller's extension is constant.
    QString type = extension;
    const QByteArray bytes = pictureData(document, data, &type);
    // Covers both empty input and a failed PICT conversion.
    if (bytes.isEmpty())
        return false;
    const QString path = document._createTempFileWithData(bytes, type);
    if (path.isEmpty())
        return false;
    // On success the file has to stay, since the picture resource was registered from it.
    if (add(path))
        return true;
    QFile::remove(path);
    return false;
}

}  // namespace

// The point is where the picture is centred, and it also chooses the panel.
bool ComicDocument::addImageWithData(const QByteArray& data, Point point, Sheet* sheet, const QString& extension,
                                     bool scaleAndCenter, bool playSound)
{
    return addPictureThroughTempFile(*this, data, extension, [&](const QString& path) {
        return _doAddImageAtPath(path, point, sheet, scaleAndCenter, playSound, false);
    });
}

// Without scaleAndCenter the frame is to be kept as given, which can decide whether the picture
// goes into a panel or onto the sheet.
bool ComicDocument::addImageWithData(const QByteArray& data, const Rect& frame, Sheet* sheet, const QString& extension,
                                     bool scaleAndCenter, bool playSound)
{
    return addPictureThroughTempFile(*this, data, extension, [&](const QString& path) {
        return _doAddImageAtPath(path, frame, sheet, scaleAndCenter, playSound, false);
    });
}

QString ComicDocument::_createTempFileWithData(const QByteArray& data, const QString& extension)
{
    // Only a plain extension: nothing that leaves the folder or hides the file's kind.
    static const QRegularExpression plain(u"^[A-Za-z0-9]{1,16}$"_s);
    // So png passes, while an empty extension, tar.gz and ../x are refused. This refusal shows no
    // alert, unlike the failures below.
    if (extension.isEmpty() || !plain.match(extension).hasMatch())
        return {};
    const QString folder = tempFolder();
    QString path;
    QString failure;
    if (folder.isEmpty()) {
        failure = u"no temporary folder"_s;
    } else {
        // Takes the first free name: with imagedata-0.png present the file becomes
        // imagedata-1.png.
        for (int counter = 0; counter < kMaxTempFileAttempts; ++counter) {
            const QString candidate = QDir(folder).filePath(u"imagedata-%1.%2"_s.arg(counter).arg(extension));
            QFile file(candidate);
            // Made exclusively: an existing file, link or folder of that name counts as taken.
            if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
                // Writes are buffered, so a full disk may show up only at the flush. Empty data
                // passes, as 0 bytes are written of 0, and _convertPICTDataToPDF relies on that.
                if (file.write(data) == data.size() && file.flush()) {
                    file.close();
                    return candidate;
                }
                // Read before the file is closed, because closing can clear the error text.
                failure = file.errorString();
                file.close();
                QFile::remove(candidate);
                path = candidate;
                break;
            }
            // Opening failed although nothing has this name, so the folder is the trouble and
            // further names would fail the same way. The link test is needed because exists
            // follows links and reports false for one whose target is missing.
            if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink()) {
                failure = file.errorString();
                path = candidate;
                break;
            }
        }
        // Both are still empty just when the loop ran out of attempts, since each break sets the
        // path.
        if (failure.isEmpty() && path.isEmpty()) {
            failure = u"every name is taken"_s;
            path = QDir(folder).filePath(u"imagedata-%1.%2"_s.arg(kMaxTempFileAttempts).arg(extension));
        }
    }
    // Reached when there is no folder. The alert still needs a file name to show.
    if (path.isEmpty())
        path = u"imagedata.%1"_s.arg(extension);
    Alerts::runWithKeys(u"FileCopyFailed"_s, u"FileCopyFailedMsg"_s, {path}, {u"OK"_s});
    logFailure(u"failed to create temp file: %1 (%2)"_s.arg(path, failure));
    return {};
}

// Both files are temporary and the result is returned in memory. Empty data means failure at any
// step, and pictureData passes that on to its caller.
QByteArray ComicDocument::_convertPICTDataToPDF(const QByteArray& data)
{
    const QString pict = _createTempFileWithData(data, u"pict"_s);
    if (pict.isEmpty())
        return {};
    // An empty file is created to claim a free name, and the converter then writes to it.
    const QString pdf = _createTempFileWithData(QByteArray(), u"pdf"_s);
    QByteArray converted;
    if (!pdf.isEmpty() && DWImage::convertPICTResource(QUrl::fromLocalFile(pict), QUrl::fromLocalFile(pdf))) {
        QFile file(pdf);
        if (file.open(QIODevice::ReadOnly))
            converted = file.readAll();
    }
    // Both files are removed whether or not the conversion worked.
    QFile::remove(pict);
    if (!pdf.isEmpty())
        QFile::remove(pdf);
    return converted;
}

bool ComicDocument::_doAddImageAtPath(const QString& path, Point point, Sheet* sheet, bool scaleAndCenter,
                                      bool playSound, bool isProp)
{
    if (!sheet)
        return false;
    const QString uuid = addLocatedImageResource(*this, path);
    if (uuid.isEmpty())
        return false;
    // An invalid point stands for no particular place, as addImagesWithPaths passes it, and means
    // the middle of the sheet.
    if (!DWPointIsValid(point))
        point = DWCenterOfRect(sheet->frame());
    const std::shared_ptr<DWImage> image = ResourcesManager::sharedResourcesManager().imageForResourceUUID(uuid);
    const Size size = image ? image->size() : Size();
    if (!(size.width > 0) || !(size.height > 0))
        return false;
    // The picture starts at its natural size around the point: 100 by 60 at (200, 150) gives a
    // frame from (150, 120).
    return _doAddImage(uuid, DWMakeRectFromCenterAndSize(point, size), point, sheet, scaleAndCenter, playSound, isProp);
}

bool ComicDocument::_doAddImageAtPath(const QString& path, const Rect& frame, Sheet* sheet, bool scaleAndCenter,
                                      bool playSound, bool isProp)
{
    if (!sheet)
        return false;
    const QString uuid = addLocatedImageResource(*this, path);
    if (uuid.isEmpty())
        return false;
    // The frame's origin chooses the panel here, not its centre. The last argument asks for the
    // frame to be kept exactly when no scaling is wanted.
    return _doAddImage(uuid, frame, frame.origin, sheet, scaleAndCenter, playSound, isProp, !scaleAndCenter);
}

bool ComicDocument::_doAddImage(const QString& uuid, const Rect& frame, Point point, Sheet* sheet,
                                bool scaleAndCenter, bool, bool isProp, bool keepFrame)
{
    if (!sheet || !_comic || !_comic->containsSheet(sheet))
        return false;
    if (!ResourcesManager::sharedResourcesManager()._locateResourceWithUUID(uuid, kResourceTypeImage))
        return false;
    ElementContext* context = _comicView ? _comicView->contextAtPointInView(_comicView->convertPointFromSheet(point, sheet))
                                         : nullptr;
    // The view may find a container on another sheet, or none. The picture belongs to the given
    // sheet, so that sheet is used instead.
    if (!context || context->sheet() != sheet)
        context = sheet;
    // Props never go into panels.
    if (isProp)
        context = sheet;
    // A picture that sticks out of the panel would be fitted by _moveElementToContext and lose its
    // frame. It goes onto the sheet instead, where the frame is kept.
    if (keepFrame && context->isPanel()) {
        const Rect inPanel(context->convertPointFromSheetToContext(frame.origin), frame.size);
        if (!ContainsRect(Rect(ZeroPoint, context->frame().size), inPanel))
            context = sheet;
    }

    Rect placed = frame;
    if (scaleAndCenter) {
        const bool onSheet = context->isSheet();
        const Rect usable = onSheet ? context->usableFrame() : context->frame();
        // A picture is fitted when it is too wide or too high for the area. A smaller one is not
        // enlarged or moved.
        if (placed.size.width > usable.size.width || placed.size.height > usable.size.height)
            placed = DWFitRectInRect(placed, usable, !onSheet);
    }
    const std::shared_ptr<Stylesheet> stylesheet = _comic->stylesheet();
    const std::shared_ptr<StyleDef> style =
        stylesheet ? stylesheet->styleWithName(StyleNameDefault, u"Image"_s) : nullptr;
    // The picture is made for the sheet, with its frame in the sheet's coordinates, even when it
    // is meant for a panel. The move below converts the frame.
    auto image = makeModelObject<Image>(uuid, placed, sheet, style);
    image->setPanelizable(!isProp);
    image->setComic(_comic.get());
    _addElement(image);
    // When the sheet itself is the target, this returns at once and no question is asked. Null
    // means that the user cancelled, and the picture just added has to be taken back.
    if (!_moveElementToContext(image.get(), context, true)) {
        if (ElementContext* own = image->context())
            own->deleteElement(image.get());
        _comic->deleteElement(image.get());
        // The false result also makes addPictureThroughTempFile remove the file it wrote.
        return false;
    }
    return true;
}

void ComicDocument::addImagesWithPaths(const QStringList& paths)
{
    // The shared pointer keeps the sheet alive through the whole loop, and all pictures go to this
    // sheet even if the selection changes on the way.
    const std::shared_ptr<Sheet> sheet = selectedSheet();
    for (const QString& path : paths) {
        QString expanded = path;
        // So ~/a.png becomes a.png in the home folder, while a path such as ~name/a.png stays as
        // it is.
        if (expanded == u"~"_s || expanded.startsWith(u"~/"_s))
            expanded = QDir::homePath() + expanded.mid(1);
        // The result is not looked at, so one picture that fails or is cancelled does not stop the
        // rest.
        if (DWImage::isImageFile(expanded))
            addImageAtPath(expanded, kInvalidPoint, sheet.get(), false);
    }
}
