/*
 * Fills a ring with copies of one object, a copy for each style of its type, and binds the ring's
 * current value to that object's style. Showing builds the copies, renders them on a thread pool
 * while the main thread waits, and then hands the ring two lists that match index by index. Later
 * thumbnail changes pass through a numbered request to the same pool and come back to the main
 * thread as a queued call. Closing cuts the binding and the observing first. The copies are torn
 * down after the pool has gone quiet.
 */
#include "Palettes/StyleCarrousel.h"

#include "Documents/ComicDocument.h"
#include "Model/Comic.h"
#include "Model/Element.h"
#include "Model/GroupElement.h"
#include "Model/Image.h"
#include "Model/Panel.h"
#include "Model/Sheet.h"
#include "Palettes/CarrouselWindow.h"
#include "Palettes/ResourceCarrouselView.h"
#include "Palettes/RingLayout.h"
#include "Palettes/StyleBrowser.h"
#include "Palettes/StyleBrowserComic.h"
#include "Platform/Core/Log.h"
#include "Platform/Runtime/KeyValueBinding.h"
#include "Platform/Runtime/UndoManager.h"
#include "Styles/StyleDef.h"
#include "Styles/Stylesheet.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString kCurrentResourceBinding = u"currentResource"_s;
const QString kStyleKey = u"style"_s;
const QString kThumbnailKey = u"thumbnail"_s;
// These are compared with className(), so each must equal the string its class reports; a name
// that matches none of the branches in makePrototype goes to StyleBrowser.
const QString kSheetClass = u"Sheet"_s;
const QString kGroupClass = u"GroupElement"_s;
const QString kPanelClass = u"Panel"_s;

Size browserSizeOf(const QString& className)
{
    if (className == kSheetClass)
        return Sheet::preferedSizeForBrowser();
    return StyleBrowser::browserSizeForClass(className);
}

// The rectangle a copy's picture covers: a sheet's frame, an element's redraw rectangle.
Rect pictureRectOf(StyledObject& prototype)
{
    return prototype.className() == kSheetClass ? prototype.frame() : prototype.redrawRect();
}

// The copy drawn into its picture; safe on a worker thread.
std::shared_ptr<DWImage> renderPicture(const std::shared_ptr<StyledObject>& prototype)
{
    // Held for the whole draw, because the main thread and other workers may reach objects of the
    // same sheet.
    StyledObjectDrawLock lock(*prototype);
    try {
        // The rectangle is the one activeAreaForResource measures from, so changing it here alone
        // would shift the active area against the picture.
        return prototype->_regenerateCachedImageWithRect(pictureRectOf(*prototype));
    } catch (const std::exception& exception) {
        // An exception that leaves a function started on a QThreadPool ends the program, so a
        // failed draw is logged and comes back as a null picture.
        logFailure(u"The style carrousel could not draw %1: %2"_s.arg(prototype->description(),
                                                                     QString::fromUtf8(exception.what())));
        return nullptr;
    }
}

UndoManager* undoManagerOf(ComicDocument* document)
{
    return document ? document->undoManager() : nullptr;
}

}  // namespace

// ============================================================================================
// Making and tearing down
// ============================================================================================

StyleCarrousel::StyleCarrousel(StyledObject* object, ComicDocument* document, Stylesheet* stylesheet)
    : _comicDocument(document), _stylesheet(stylesheet)
{
    // Turns the raw pointer into shared ownership. An object that no shared pointer owns gives
    // null here, and the carrousel then binds nothing and builds no copies.
    if (object)
        _object = std::dynamic_pointer_cast<StyledObject>(object->weak_from_this().lock());
    _window = new CarrouselWindow;
    _window->setObjectName(u"styleCarrousel"_s);
    _carrouselView = _window->carrouselView();
    connect(_window, &CarrouselWindow::resignedKey, this, [this] {
        if (!_closed)
            close();
    });
    // The window can also be shown directly, without a call to show; this brings that route to the
    // same place.
    connect(_window, &CarrouselWindow::shown, this, [this] {
        if (!_shown && !_closed)
            show();
    });
    if (_object) {
        KeyValueBindingInfo info;
        // A raw pointer, kept valid by _object, which holds the object for as long as the
        // carrousel lives.
        info.observedObject = _object.get();
        info.observedKeyPath = kStyleKey;
        KeyValueBinding::bind(_carrouselView, kCurrentResourceBinding, info);
        // Choosing the style the object has writes nothing.
        _carrouselView->setCurrentResource(_object->valueForKey(kStyleKey));
    }
    _carrouselView->setDelegate(this);
    // A drag across the ring is one edit.
    connect(_carrouselView, &ResourceCarrouselView::trackingStarted, this, [this] {
        // Without a document there is no undo manager, and the drag goes on ungrouped.
        if (UndoManager* undo = undoManagerOf(_comicDocument))
            undo->beginUndoGrouping();
    });
    connect(_carrouselView, &ResourceCarrouselView::trackingEnded, this, [this] {
        // An end signal that arrives with no group open is ignored.
        if (UndoManager* undo = undoManagerOf(_comicDocument); undo && undo->groupingLevel() > 0)
            undo->endUndoGrouping();
    });
}

StyleCarrousel::~StyleCarrousel()
{
    if (!_closed)
        _doClose();
    if (_window && !_closed)
        delete _window.data();
    // Waits for running renders, so it has to come before the members they draw from are
    // destroyed.
    _forgetPrototypes();
}

ComicDocument* StyleCarrousel::comicDocument() const
{
    return _comicDocument.data();
}

ResourceCarrouselView* StyleCarrousel::carrouselView() const
{
    return _carrouselView.data();
}

QWidget* StyleCarrousel::window() const
{
    return _window.data();
}

void StyleCarrousel::show()
{
    // Closing is final: nothing sets _closed back, so a carrousel that was closed cannot be shown
    // again.
    if (_closed || !_window)
        return;
    // Set before the window is shown, since the handler of the shown signal calls show again while
    // this is false and the copies would be built twice.
    _shown = true;
    if (!_window->isVisible())
        _window->show();
    _window->raise();
    _window->activateWindow();
    _carrouselView->appear();
    // Comes last because it blocks until the pictures are rendered. A further call to show throws
    // the copies away and builds them anew.
    _createPrototypes();
}

void StyleCarrousel::_doClose()
{
    if (_carrouselView) {
        // Unbinding comes before the ring disappears, so nothing the ring does on its way out can
        // write the object's style.
        KeyValueBinding::unbind(_carrouselView, kCurrentResourceBinding);
        _carrouselView->disappear();
        // The window can outlive this carrousel by the length of the shrink, and the view must not
        // keep a pointer to a destroyed delegate.
        _carrouselView->setDelegate(nullptr);
    }
    _watchPrototypes(false);
    _closed = true;
}

void StyleCarrousel::close()
{
    if (_closed)
        return;
    _doClose();
    // The timer belongs to the window and the lambda holds nothing of the carrousel, so the shrink
    // finishes even if the carrousel is destroyed meanwhile, and the timer lapses if the window
    // goes first.
    if (QWidget* window = _window.data())
        QTimer::singleShot(ResourceCarrouselView::kAppearMs, window, [window] {
            window->hide();
            window->deleteLater();
        });
}

void StyleCarrousel::closeImmediately()
{
    // After an earlier close this step is skipped, yet the window below is still hidden, which
    // cuts a running shrink short.
    if (!_closed)
        _doClose();
    if (_window) {
        _window->hide();
        _window->deleteLater();
    }
}

void StyleCarrousel::objectLeftComic(StyledObject* object)
{
    // Comparing addresses is enough: _object keeps its object alive, so no other object can have
    // taken the same address.
    if (!_closed && object && object == _object.get())
        closeImmediately();
}

// ============================================================================================
// The copies
// ============================================================================================

std::shared_ptr<StyledObject> StyleCarrousel::makePrototype(const StyledObject& object,
                                                            const std::shared_ptr<StyleDef>& style,
                                                            Stylesheet* stylesheet, StyleBrowserComic* comic,
                                                            std::shared_ptr<Sheet>* sheetOut)
{
    const QString type = object.className();
    const Size size = browserSizeOf(type);
    const Rect frame(ZeroPoint, size);
    // Returns without touching sheetOut; _createPrototypes tells a sheet's copy from an element's
    // by that pointer staying null.
    if (type == kSheetClass) {
        auto sheet = makeModelObject<Sheet>(comic, frame, style);
        sheet->recalcRedrawRect();
        return sheet;
    }
    auto sheet = makeModelObject<Sheet>(Size(StyleBrowser::kPrototypeSheetSide, StyleBrowser::kPrototypeSheetSide),
                                        comic, nullptr);
    std::shared_ptr<Element> element;
    if (type == kGroupClass) {
        // Each group style around two panels, in the first and the last panel style.
        const StyleList* panelStyles = stylesheet ? stylesheet->stylesForType(kPanelClass) : nullptr;
        std::shared_ptr<StyleDef> first = panelStyles && !panelStyles->empty() ? panelStyles->front() : nullptr;
        std::shared_ptr<StyleDef> last = panelStyles && !panelStyles->empty() ? panelStyles->back() : nullptr;
        if (!first)
            first = last = Stylesheet::defaultStyleForType(kPanelClass);
        // At a size of 100 by 50 the first panel is (0, 0, 70, 20) and the second (20, 25, 80,
        // 25): staggered, 5 apart, and together reaching all four edges of the group's frame.
        auto a = makeModelObject<Panel>(comic, Rect(0, 0, 0.7f * size.width, 0.4f * size.height), sheet.get(), first);
        auto b = makeModelObject<Panel>(comic, Rect(0.2f * size.width, 0.5f * size.height, 0.8f * size.width, 0.5f * size.height),
                                        sheet.get(), last);
        a->setInitialized(true);
        b->setInitialized(true);
        sheet->addElement(a);
        sheet->addElement(b);
        element = makeModelObject<GroupElement>(comic, frame, sheet.get(), style, ElementList{a, b});
    } else if (type == u"Image"_s) {
        // The picture's own photo, in each style.
        const auto& image = static_cast<const Image&>(object);
        // The cast rests on the class name compared just above.
        element = makeModelObject<Image>(image.imageID(), frame, sheet.get(), style);
    } else if (type == u"Element"_s) {
        element = makeModelObject<Element>(frame, sheet.get(), style);
    } else {
        element = StyleBrowser::makePrototypeElement(type, style, sheet.get());
    }
    if (!element) {
        logFailure(u"unexpected class %1"_s.arg(type));
        // The caller gets no pointer to this sheet on failure, so it is cleaned here;
        // _createPrototypes then passes over the style.
        sheet->clean();
        return nullptr;
    }
    element->setInitialized(true);
    element->recalcRedrawRect();
    // The element was made with a raw pointer to the sheet, so the shared pointer goes out to the
    // caller, which has to keep it; _createPrototypes puts it in _sheets.
    if (sheetOut)
        *sheetOut = sheet;
    return element;
}

void StyleCarrousel::_watchPrototypes(bool watch)
{
    // Keeps adding and removing observers in pairs, however often this is called. The list must
    // not change while it is watched, or removal would miss copies that were added to.
    if (watch == _watching)
        return;
    _watching = watch;
    // A copy listed several times is watched once.
    std::vector<StyledObject*> seen;
    for (const std::shared_ptr<StyledObject>& prototype : _prototypes) {
        if (std::find(seen.begin(), seen.end(), prototype.get()) != seen.end())
            continue;
        seen.push_back(prototype.get());
        if (watch)
            prototype->addObserver(this, kThumbnailKey);
        else
            prototype->removeObserver(this, kThumbnailKey);
    }
}

void StyleCarrousel::_forgetPrototypes()
{
    // Has to run while _prototypes still lists the copies that are observed.
    _watchPrototypes(false);
    // No render draws a copy while it is torn down.
    _renders.clear();
    // The call before drops renders that have not started; this one waits for those already
    // drawing.
    _renders.waitForDone();
    // Results already queued for the main thread find no entry for their copy and are dropped, and
    // pendingPictures falls to zero.
    _pictureGenerations.clear();
    _prototypes.clear();
    if (_comic)
        _comic->clean();
    for (const std::shared_ptr<Sheet>& sheet : _sheets)
        sheet->clean();
    _sheets.clear();
    _comic.reset();
}

void StyleCarrousel::_createPrototypes()
{
    _forgetPrototypes();
    if (!_object || !_stylesheet || _closed)
        return;
    {
        // The copies' comic's own default stylesheet is never used: what building it logs (a
        // default font that is not installed) would only mislead.
        LogCapture quiet;
        _comic = makeModelObject<StyleBrowserComic>();
    }
    const QString type = _object->className();
    const Size size = browserSizeOf(type);
    std::vector<std::shared_ptr<StyledObject>> made;
    if (!dynamic_cast<Element*>(_object.get())) {
        logFailure(u"unexpected class %1"_s.arg(type));
    } else if (const StyleList* styles = _stylesheet->stylesForType(type)) {
        for (const std::shared_ptr<StyleDef>& style : *styles) {
            if (!style)
                continue;
            std::shared_ptr<Sheet> sheet;
            std::shared_ptr<StyledObject> prototype = makePrototype(*_object, style, _stylesheet, _comic.get(), &sheet);
            if (!prototype)
                continue;
            const Rect frame = prototype->frame();
            // The smaller ratio makes both sides fit, and the floor of 1 prevents division by
            // zero. With a browser size of 100 by 80, a frame of 200 by 80 gives min(0.5, 1) =
            // 0.5, while one of 50 by 40 gives 2, which is capped to 1 below.
            const float k = std::min(size.width / std::max(frame.size.width, 1.0f),
                                     size.height / std::max(frame.size.height, 1.0f));
            // Drawn at the browser size: smaller when larger than it, and otherwise at its own
            // size (a sheet keeps its thumbnails at half its size elsewhere).
            prototype->setCachedImageScale(std::min(1.0f, k));
            if (sheet) {
                _sheets.push_back(sheet);
                _comic->addSheet(sheet);
                if (auto element = std::dynamic_pointer_cast<Element>(prototype)) {
                    sheet->addElement(element);
                    _comic->addElement(element);
                }
            } else if (auto ownSheet = std::dynamic_pointer_cast<Sheet>(prototype)) {
                _sheets.push_back(ownSheet);
                _comic->addSheet(ownSheet);
            }
            made.push_back(prototype);
        }
    }

    // The pictures, on all cores, before the ring shows them: each copy draws under its own
    // sheet's lock.
    const QList<std::shared_ptr<StyledObject>> toRender(made.begin(), made.end());
    // The results keep the order of the input, so pictures[i] belongs to toRender[i] in the loop
    // that follows.
    const QList<std::shared_ptr<DWImage>> pictures = QtConcurrent::blockingMapped(&_renders, toRender, renderPicture);
    for (qsizetype i = 0; i < toRender.size(); ++i)
        toRender[i]->_updateThumbnail(pictures[i]);

    // Fewer than eight are repeated whole: the ring always has its eight places filled.
    _prototypes = made;
    // Each pass doubles the list: 1 becomes 2, 4, 8; 3 becomes 6, 12; 5 becomes 10. An empty list
    // stays empty, and without that test the loop would not end.
    while (!_prototypes.empty() && int(_prototypes.size()) < RingLayout::kSlots) {
        // A separate copy, because inserting a vector's own range into itself is not allowed. It
        // copies pointers, so repeated places share one object.
        const std::vector<std::shared_ptr<StyledObject>> once = _prototypes;
        _prototypes.insert(_prototypes.end(), once.begin(), once.end());
    }
    QVariantList items;
    QVariantList styles;
    for (const std::shared_ptr<StyledObject>& prototype : _prototypes) {
        items.append(variantFromObject(prototype));
        styles.append(prototype->valueForKey(kStyleKey));
    }
    // Starts after the first pictures have been stored, so storing them does not ask for every
    // copy to be rendered again.
    _watchPrototypes(true);
    _carrouselView->setContentValues(styles);
    _carrouselView->setContent(items);
}

void StyleCarrousel::observeValueForKeyPath(const QString&, Object* object, const ChangeRecord&, void*)
{
    // Finds the shared pointer behind the raw one, which the render needs to keep the copy alive.
    // The first match will do, as repeated entries are the same copy.
    for (const std::shared_ptr<StyledObject>& prototype : _prototypes) {
        if (prototype.get() == object) {
            _requestPicture(prototype);
            return;
        }
    }
}

void StyleCarrousel::_requestPicture(const std::shared_ptr<StyledObject>& prototype)
{
    if (_closed)
        return;
    // Numbers are not reused, even after the copies are rebuilt, so a late result cannot match a
    // new copy that happens to have an old one's address.
    const quint64 generation = ++_nextGeneration;
    _pictureGenerations[prototype.get()] = generation;
    QPointer<StyleCarrousel> guard(this);
    // The copy outlives the render: the carrousel waits for its renders before it lets go.
    StyledObject* target = prototype.get();
    _renders.start([guard, prototype, target, generation] {
        std::shared_ptr<DWImage> picture = renderPicture(prototype);
        // Queued on the application object, so the lambda runs on the main thread and can test
        // there whether the carrousel still exists.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, target, generation, picture] {
                if (!guard)
                    return;
                // The target serves as a key and is not dereferenced, since the copy may be gone
                // by now. If requests 7 and 8 are made for one copy, result 7 is dropped whether
                // it comes before 8, when the map holds 8, or after it, when the entry is erased.
                const auto found = guard->_pictureGenerations.find(target);
                if (found == guard->_pictureGenerations.end() || found->second != generation)
                    return;
                guard->_pictureGenerations.erase(found);
                for (const std::shared_ptr<StyledObject>& prototype : guard->_prototypes) {
                    if (prototype.get() != target)
                        continue;
                    prototype->_updateThumbnail(picture);
                    if (guard->_carrouselView)
                        guard->_carrouselView->updateLayerForResource(variantFromObject(prototype));
                    return;
                }
            },
            Qt::QueuedConnection);
    });
}

bool StyleCarrousel::waitForPictures(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (pendingPictures() > 0 && timer.elapsed() < timeoutMs) {
        // Results arrive as queued calls, so the count cannot fall unless events are processed
        // here. With a timeout of zero no events run and the answer is the present state.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (pendingPictures() > 0)
            QThread::usleep(200);
    }
    return pendingPictures() == 0;
}

QImage StyleCarrousel::imageForResource(const QVariant& item)
{
    auto* prototype = dynamic_cast<StyledObject*>(objectFromVariant(item));
    return prototype ? prototype->realThumbnail() : QImage();
}

Rect StyleCarrousel::activeAreaForResource(const QVariant& item, const QImage& image)
{
    auto* prototype = dynamic_cast<StyledObject*>(objectFromVariant(item));
    if (!prototype) {
        // An item that is not a copy counts as active all over, in points: 200 pixels at a device
        // pixel ratio of 2 make 100.
        const QSizeF size = image.deviceIndependentSize();
        return Rect(0, 0, float(size.width()), float(size.height()));
    }
    const float s = prototype->cachedImageScale();
    const Rect frame = prototype->frame();
    const Rect covered = pictureRectOf(*prototype);
    // A frame at (10, 10) of 100 by 50, in a picture that starts at (4, 6) and has scale 0.5,
    // gives (3, 2, 50, 25). For a sheet both rectangles are the frame, so the origin is zero.
    return Rect((frame.origin.x - covered.origin.x) * s, (frame.origin.y - covered.origin.y) * s,
                frame.size.width * s, frame.size.height * s);
}

// ============================================================================================
// Controller
// ============================================================================================

StyleCarrouselController::StyleCarrouselController(ComicDocument* document) : _document(document) {}

StyleCarrouselController::~StyleCarrouselController()
{
    clean();
}

ComicDocument* StyleCarrouselController::document() const
{
    return _document.data();
}

std::vector<StyleCarrousel*> StyleCarrouselController::allCarrousels() const
{
    // The pointers are borrowed and become invalid at the next styleCarrouselForObject or clean.
    std::vector<StyleCarrousel*> carrousels;
    for (const std::unique_ptr<StyleCarrousel>& carrousel : _allCarrousels)
        carrousels.push_back(carrousel.get());
    return carrousels;
}

StyleCarrousel* StyleCarrouselController::styleCarrouselForObject(StyledObject* object, Stylesheet* stylesheet)
{
    for (const std::unique_ptr<StyleCarrousel>& carrousel : _allCarrousels)
        carrousel->close();
    // Destroys the carrousels at once, while their windows go on shrinking on timers of their own.
    // A null object therefore just closes what is open.
    _allCarrousels.clear();
    if (!object)
        return nullptr;
    _allCarrousels.push_back(std::make_unique<StyleCarrousel>(object, _document.data(), stylesheet));
    return _allCarrousels.back().get();
}

void StyleCarrouselController::comicDidRemoveObject(StyledObject* object)
{
    // A carrousel that closes here stays in the list, so the loop is not disturbed; it is
    // destroyed at the next request or clean.
    for (const std::unique_ptr<StyleCarrousel>& carrousel : _allCarrousels)
        carrousel->objectLeftComic(object);
}

void StyleCarrouselController::clean()
{
    // Also reaches carrousels that closed by themselves and are still listed, so a window in the
    // middle of shrinking is hidden too.
    for (const std::unique_ptr<StyleCarrousel>& carrousel : _allCarrousels)
        carrousel->closeImmediately();
    _allCarrousels.clear();
}
