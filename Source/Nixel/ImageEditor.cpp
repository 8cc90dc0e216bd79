/*
 * Puts a button beside a photo's top-right resize handle and runs a modal image-editing document
 * when it is pressed. The press reaches openInNixel(), which finds the picture's local file, opens
 * a document on it and makes this editor its delegate for the length of the run. The run reports
 * back through nixelDone(), which saves the edit and points the photo at it, or nixelCancelled(),
 * which leaves the photo alone. Host, sounds and modal runner are shared by the whole process,
 * while canOpenInNixel() decides whether the button has a place and is drawn.
 */
#include "Nixel/ImageEditor.h"

#include "Canvas/ComicView.h"
#include "Canvas/EditorHandle.h"
#include "Foundation/DWCGImageRep.h"
#include "Foundation/DWImage.h"
#include "Foundation/DWNixelImageRep.h"
#include "Foundation/DWImageRep.h"
#include "Foundation/DWSound.h"
#include "Model/Comic.h"
#include "Model/DocumentServices.h"
#include "Model/Image.h"
#include "Nixel/IFDocument.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/Log.h"
#include "Platform/Drawing/Compositing.h"
#include "Platform/Drawing/PaintingState.h"
#include "Platform/Geometry/DWGeometry.h"
#include "Styles/ResourcesManager.h"

#include <QFileInfo>
#include <QPainter>

#include <mutex>

using namespace Qt::StringLiterals;

const QString ImageEditor::kNixelPackageName = u"nixel.nixel"_s;

namespace {

constexpr float kPressedDarkening = 0.2f;
// Screen points; _drawNixelHandle() divides by the view's scale so the sink looks the same at
// every zoom.
constexpr float kPressedSink = 2.0f;
const QString kImageResourceType = u"image"_s;

struct ButtonPictures
{
    QImage plain;
    QImage pressed;  // plus-darker of the button over itself at kPressedDarkening
};

// Both pictures are built once, on first use. If the resource is missing, both stay null and the
// failure is logged only that once; _drawNixelHandle() then draws nothing.
const ButtonPictures& buttonPictures()
{
    static const ButtonPictures pictures = [] {
        ButtonPictures made;
        made.plain = applicationImageNamed(u"editor-nixel-button"_s).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (made.plain.isNull()) {
            logFailure(u"ImageEditor: the picture \"editor-nixel-button\" is missing"_s);
            return made;
        }
        // A new QImage holds uninitialised pixels, so the layer is cleared before the faded button
        // is painted on it.
        QImage layer(made.plain.size(), QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the layer is read for compositing.
            QPainter painter(&layer);
            painter.setOpacity(qreal(kPressedDarkening));
            painter.drawImage(0, 0, made.plain);
        }
        made.pressed = made.plain;
        compositePlusDarker(made.pressed, layer);
        return made;
    }();
    return pictures;
}

// The button is as large as the reshape button.
Size buttonPixelSize()
{
    // Falls back to 22 by 22 when the reshape picture cannot be loaded, so the button still has a
    // size to lay out and hit.
    static const QImage chooser = applicationImageNamed(u"handle_shapechooser"_s);
    return chooser.isNull() ? Size(22, 22) : Size(float(chooser.width()), float(chooser.height()));
}

// The lock guards all the other fields. A separate testing flag is needed because a null test
// sound is a valid choice meaning silence, not a request for the shared sound.
struct Sounds
{
    std::mutex lock;
    std::shared_ptr<DWSound> done;
    std::shared_ptr<DWSound> cancel;
    std::shared_ptr<DWSound> testDone;
    std::shared_ptr<DWSound> testCancel;
    bool testing = false;
};

Sounds& sounds()
{
    static Sounds s;
    return s;
}

// Returns a reference to the pointer, so host() and setHost() read and write the same slot. It has
// no lock, unlike the sounds.
ImageEditorHost*& hostSlot()
{
    static ImageEditorHost* host = nullptr;
    return host;
}

ImageEditor::ModalRunner& modalRunner()
{
    static ImageEditor::ModalRunner runner;
    return runner;
}

// Plain function for the button's action; a target that is not an ImageEditor is ignored, and the
// result of openInNixel() is dropped.
void openInNixelOf(QObject* target, EditorHandle*)
{
    if (auto* editor = qobject_cast<ImageEditor*>(target))
        editor->openInNixel();
}

}  // namespace

ImageEditor::ImageEditor(Element* element) : ElementEditor(element)
{
    _addNixelHandle();
}

ImageEditor::~ImageEditor() = default;

void ImageEditor::registerEditor()
{
    registerFactory(u"Image"_s, [](Element* element) -> std::shared_ptr<EditorServices> {
        return std::make_shared<ImageEditor>(element);
    });
}

// The handle is added whatever the picture is. A picture that cannot be edited gets an empty
// rectangle from _rectForHandle() instead, so the button can come and go as the photo's picture
// changes.
void ImageEditor::_addNixelHandle()
{
    auto button = std::make_shared<ButtonHandle>(kNixelHandle, this);
    button->setLevel(kNixelHandleLevel);
    button->setTarget(this);
    button->setAction(&openInNixelOf);
    _addHandle(button);
}

Image* ImageEditor::imageElement() const
{
    return qobject_cast<Image*>(element());
}

std::shared_ptr<DWImage> ImageEditor::image() const
{
    const Image* photo = imageElement();
    return photo ? photo->image() : nullptr;
}

// Asked afresh on each layout, redraw, draw and press rather than cached, because the photo's
// picture can be replaced during the editor's life.
bool ImageEditor::canOpenInNixel() const
{
    const std::shared_ptr<DWImage> picture = image();
    return picture && picture->imageRep() && !picture->isVector();
}

// Null as soon as one link from element to comic to document is missing; callers pass that null on
// to the host.
DocumentServices* ImageEditor::_documentServices() const
{
    const Element* e = element();
    Comic* comic = e ? e->comic() : nullptr;
    return comic ? comic->document() : nullptr;
}

// Without a host the message goes to the log, so a failure is still recorded.
void ImageEditor::_alert(const QString& key, const QString& argument) const
{
    if (ImageEditorHost* h = host())
        h->alert(_documentServices(), key, argument);
    else
        logFailure(u"ImageEditor: %1 %2"_s.arg(key, argument));
}

ImageEditorHost* ImageEditor::host()
{
    return hostSlot();
}

void ImageEditor::setHost(ImageEditorHost* host)
{
    hostSlot() = host;
}

// ============================================================================================
// The run
// ============================================================================================

bool ImageEditor::openInNixel()
{
    if (!canOpenInNixel())
        return false;
    const std::shared_ptr<DWImageRep> rep = image()->imageRep();
    // Only these two kinds of picture carry a file address here. For another kind the URL stays
    // empty, fails the local-file test below and ends the call without an alert.
    QUrl url;
    if (const auto* package = qobject_cast<const DWNixelImageRep*>(rep.get()))
        url = package->url();
    else if (const auto* bitmap = qobject_cast<const DWCGImageRep*>(rep.get()))
        url = bitmap->url();
    if (!url.isLocalFile())
        return false;
    const QString path = url.toLocalFile();
    // An earlier edit is opened as its package, any other picture as the file itself.
    const QString type = qobject_cast<const DWNixelImageRep*>(rep.get()) ? IFDocument::kNixelFileType : QString();
    DocumentServices* services = _documentServices();
    // From here on each way out calls clean() before the document is destroyed.
    auto document = std::make_unique<IFDocument>(path, type);
    if (!document->inputImageError().isEmpty()) {
        // Nothing to edit: the user hears why instead of facing an empty window.
        _alert(u"NixelOpenFailed"_s, QFileInfo(path).fileName());
        document->clean();
        return false;
    }
    ImageEditorHost* h = host();
    // The overlay goes up only after the document has opened, so a failed open never dims the
    // window. It comes down in nixelDone() or nixelCancelled(), not here.
    if (h)
        h->showNixelOverlay(services);
    document->setDelegate(this);
    // The editor must outlive the run even if the element's selection changes meanwhile.
    const std::shared_ptr<EditorServices> keepAlive = element() ? element()->editor() : nullptr;
    // Done and Cancel arrive during this call, so the delegate has to be set before it.
    if (modalRunner())
        modalRunner()(*document, *this);
    else
        document->runModal(services ? services->comicView() : nullptr);
    // Detached before cleaning up, so the document no longer holds this editor as its delegate.
    document->setDelegate(nullptr);
    document->clean();
    // True means that the run took place, even if the user cancelled or the save failed.
    return true;
}

// Handles Done in a fixed order: take the overlay down, write the package, register it if it is
// new, and only then change the photo. Each failure collects a text in error and leaves before the
// photo is touched.
void ImageEditor::nixelDone(IFDocument* document)
{
    DocumentServices* services = _documentServices();
    ImageEditorHost* h = host();
    if (h)
        h->hideNixelOverlay(services);
    Image* photo = imageElement();
    // With no photo left there is nothing to update, but the document still has to be closed.
    if (!photo || !document) {
        if (document)
            document->close();
        return;
    }
    // Read before setImageID(), because afterwards the photo would be compared with the new
    // picture's proportions.
    const bool atRatio = photo->atOriginalAspectRatio();
    QString imageID = photo->imageID();
    // A re-edit is written over its own package; a first edit into a new one.
    const bool reEdit = !document->fileURL().isEmpty();
    // Without a host a first edit has no path and ends in the error below, while a re-edit can
    // still be saved because it brings its own path.
    const QString path = reEdit ? document->fileURL()
                                : (h ? h->filePathInTempFolder(services, kNixelPackageName) : QString());
    QString error;
    if (path.isEmpty()) {
        error = tr("There is no place to keep the edited picture.");
    } else if (document->writeToURL(path, IFDocument::kNixelFileType, &error)) {
        if (!reEdit) {
            // h cannot be null here: a first edit gets a non-empty path only from the host.
            imageID = h->addImageResource(services, QUrl::fromLocalFile(path));
            if (imageID.isEmpty())
                error = tr("The edited picture could not be added to the comic.");
        }
    } else if (error.isEmpty()) {
        // Supplies a text when the write fails without giving one; an empty error would be taken
        // for success below.
        error = tr("The edited picture could not be written.");
    }
    if (!error.isEmpty()) {
        // The photo and any earlier package stay exactly as they were.
        document->close();
        _alert(u"NixelSaveFailed"_s, error);
        return;
    }
    // A re-edit keeps its image ID although the file's content is new, so the change must be
    // announced explicitly; the ID alone would not show it.
    ResourcesManager::sharedResourcesManager().resourceChangedForResourceUUID(imageID, kImageResourceType);
    document->close();
    photo->setImageID(imageID);
    // A photo that was at its picture's proportions is fitted to the new picture; one the user had
    // stretched keeps its shape.
    if (atRatio)
        photo->returnToOriginalAspectRatio();
    if (DWSound* sound = nixelDoneSound())
        sound->play();
    // The rectangle is worked out after the photo has its new picture and proportions, so the
    // effect covers the final frame.
    if (h)
        h->nixelDoneInRect(services, boundsOfRectFromEditor(frame(), center()));
    photo->dirtyContent();
}

void ImageEditor::nixelCancelled(IFDocument* document)
{
    if (DWSound* sound = nixelCancelSound())
        sound->play();
    if (ImageEditorHost* h = host())
        h->hideNixelOverlay(_documentServices());
    if (document)
        document->close();
}

// Returns a borrowed pointer that Sounds keeps alive. The shared sound is loaded at the first
// request, and a load that gave null is tried again at the next one.
DWSound* ImageEditor::nixelDoneSound()
{
    Sounds& s = sounds();
    std::lock_guard guard(s.lock);
    if (s.testing)
        return s.testDone.get();
    if (!s.done)
        s.done = DWSound::soundNamed(u"nixel_Done"_s);
    return s.done.get();
}

DWSound* ImageEditor::nixelCancelSound()
{
    Sounds& s = sounds();
    std::lock_guard guard(s.lock);
    if (s.testing)
        return s.testCancel.get();
    if (!s.cancel)
        s.cancel = DWSound::soundNamed(u"nixel_Cancel"_s);
    return s.cancel.get();
}

// One sound is enough to switch testing on: with only done given, nixelCancelSound() returns null
// and Cancel is silent. Passing two nulls brings back the shared sounds, which were kept all
// along.
void ImageEditor::setSoundsForTesting(std::shared_ptr<DWSound> done, std::shared_ptr<DWSound> cancel)
{
    Sounds& s = sounds();
    std::lock_guard guard(s.lock);
    // Must come before the moves, which leave both arguments null.
    s.testing = done || cancel;
    s.testDone = std::move(done);
    s.testCancel = std::move(cancel);
}

void ImageEditor::setModalRunnerForTesting(ModalRunner runner)
{
    modalRunner() = std::move(runner);
}

// ============================================================================================
// The button
// ============================================================================================

Rect ImageEditor::_rectForHandle(const EditorHandle* handle) const
{
    // Handles other than the button keep the element editor's layout.
    if (!handle || handle->handleID() != kNixelHandle)
        return ElementEditor::_rectForHandle(handle);
    if (!canOpenInNixel())
        return ZeroRect;
    const Rect corner = Editor::_rectForHandle(_editorHandleWithID(kResizeTopRight));
    const Size pixels = buttonPixelSize();
    // Without a view the sizes are used unscaled.
    const Size size = view() ? view()->scaleSizeToScreen(pixels) : pixels;
    const Size offset = view() ? view()->scaleSizeToScreen(Size(kNixelButtonOffset, kNixelButtonOffset))
                               : Size(kNixelButtonOffset, kNixelButtonOffset);
    // Diagonally outside the corner: right of it and above it (y runs down).
    const Point centre(MidX(corner) + size.width / 2 + offset.width, MidY(corner) - size.height / 2 - offset.height);
    // For example, with a corner centred on (100, 50), a 22 by 22 button and an offset of 7, the
    // centre is (118, 32) and the button spans x 107 to 129 and y 21 to 43. The gap of 7 is thus
    // measured from the middle of the resize handle.
    return DWMakeRectFromCenterAndSize(centre, size);
}

// The button stands outside the photo's corner, so its rectangle is joined in; otherwise moving
// the photo could leave traces of the button behind.
Rect ImageEditor::calcRedrawRect() const
{
    Rect rect = ElementEditor::calcRedrawRect();
    if (canOpenInNixel())
        if (const EditorHandle* button = _editorHandleWithID(kNixelHandle))
            rect = UnionRect(rect, _rectForHandle(button));
    return rect;
}

// The button is painted after the other handles and so lies over them where they meet.
void ImageEditor::drawHandles(QPainter& painter)
{
    ElementEditor::drawHandles(painter);
    if (isEditing() && canOpenInNixel())
        _drawNixelHandle(painter);
}

void ImageEditor::_drawNixelHandle(QPainter& painter)
{
    const EditorHandle* button = _editorHandleWithID(kNixelHandle);
    const ButtonPictures& pictures = buttonPictures();
    if (!button || pictures.plain.isNull())
        return;
    Rect r = _rectForHandle(button);
    const bool pressed = button->mouseInside();
    if (pressed) {
        // A pressed button sinks: its top edge comes down, its bottom stays.
        const float scale = view() ? view()->screenScale() : 1.0f;
        // At a screen scale of 2 the sink is 1 unit, so a button 22 high is drawn 21 high with its
        // top 1 lower. A scale of zero or less counts as 1 to avoid dividing by it.
        const float sink = kPressedSink / (scale > 0 ? scale : 1.0f);
        r.origin.y += sink;
        r.size.height -= sink;
    }
    if (IsEmptyRect(r))
        return;
    // Restores the painter's render hint when the method returns.
    PaintingStateSaver saver(painter);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(r.toQRectF(), pressed ? pictures.pressed : pictures.plain);
}
