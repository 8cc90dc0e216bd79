// The style carrousel: a ring of live copies of an element (or a sheet) in every style of its
// type in the comic's stylesheet, opened from the style-chooser handle next to a selected
// element or on the selected sheet of the page strip. Picking a picture gives the object that
// style, as one undo step; the window shrinks away on a choice, on Return or Escape, or when it
// stops being the active window. The copies follow edits of their styles. When the object
// leaves its comic while the ring is open (deleted, or its addition undone), the carrousel
// closes at once and writes nothing.
//
// Fewer than eight styles are repeated around the ring (one style fills all eight places, three
// give twelve). The copies' pictures are rendered on all cores as the ring opens; each copy has
// a sheet of its own so that their drawing locks never queue the renders behind each other.
//
// The class also draws the style-chooser handle for the element editors and the page strip, so
// that every place shows the same button; those drawing operations live in
// StyleCarrousel+Handle.cpp and need nothing of the carrousel's window.
//
// StyleCarrouselController keeps at most one carrousel open per document. Main thread only.
#pragma once

#include "Palettes/ResourceCarrouselViewDelegate.h"
#include "Platform/Geometry/Geometry.h"
#include "Platform/Runtime/KeyValueObserving.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>

#include <map>
#include <memory>
#include <vector>

class CarrouselWindow;
class ComicDocument;
class QPainter;
class ResourceCarrouselView;
class Sheet;
class StyleBrowserComic;
class StyleDef;
class Stylesheet;
class StyledObject;

class StyleCarrousel : public QObject, public ResourceCarrouselViewDelegate, public KeyValueObserver
{
    Q_OBJECT

public:
    // The handle artwork's size ("handle_stylechooser"); the artwork's designed size, with one
    // logged line, when the picture is missing.
    static Size handleSize();
    // Draws the handle picture filling the rectangle, moved by the offset's positive components
    // while highlighted; a highlighted handle is drawn a second time, plus-darker at 0.2.
    static void drawHandleInRect(QPainter& painter, const Rect& rect, bool highlight, Size highlightOffset);
    // The same with the offset (0, 2): a pressed button sinks by two points.
    static void drawHandleInRect(QPainter& painter, const Rect& rect, bool highlight);

    // A carrousel for the object (an element or a sheet) with the styles of the stylesheet;
    // its ring writes the object's style. Nothing shows before show.
    StyleCarrousel(StyledObject* object, ComicDocument* document, Stylesheet* stylesheet);
    ~StyleCarrousel() override;

    StyledObject* object() const { return _object.get(); }
    Stylesheet* stylesheet() const { return _stylesheet; }
    ComicDocument* comicDocument() const;
    QWidget* window() const;
    ResourceCarrouselView* carrouselView() const;
    // The ring's items: one copy per style, the list repeated while shorter than eight.
    const std::vector<std::shared_ptr<StyledObject>>& prototypes() const { return _prototypes; }
    StyleBrowserComic* prototypeComic() const { return _comic.get(); }

    // Brings the window to the front as the active window, grows the ring in, then builds the
    // copies (showing the window, as the document does, does the same).
    void show();
    // Stops writing and shrinks the ring away; the window goes 0.5 s later.
    void close() override;
    // The same without waiting: the window goes at once.
    void closeImmediately();
    bool isClosed() const { return _closed; }
    // The object left its comic: the carrousel closes at once, writing nothing.
    void objectLeftComic(StyledObject* object);

    // The copy's picture (rendered when it has none).
    QImage imageForResource(const QVariant& item) override;
    // The copy's own frame inside its picture, which covers its redraw rectangle at its
    // cached-image scale.
    Rect activeAreaForResource(const QVariant& item, const QImage& image) override;

    // A copy of the object's kind in the style, at the kind's browser size, on a sheet of the
    // comic made for it (*sheet; a sheet's copy is a sheet of the comic itself and gets none);
    // a group's copy holds two panels in the stylesheet's first and last panel style. Nil, with
    // one logged line, for a kind that has none.
    // A copy's look changed (its style was edited): its picture is rendered again off the main
    // thread and the ring takes it when it comes.
    void observeValueForKeyPath(const QString& keyPath, Object* object, const ChangeRecord& change,
                                void* context) override;
    // Pictures asked for and not yet in; runs the event loop until they are (or the time is up),
    // for tests and benchmarks.
    int pendingPictures() const { return int(_pictureGenerations.size()); }
    bool waitForPictures(int timeoutMs = 5000);

    static std::shared_ptr<StyledObject> makePrototype(const StyledObject& object, const std::shared_ptr<StyleDef>& style,
                                                       Stylesheet* stylesheet, StyleBrowserComic* comic,
                                                       std::shared_ptr<Sheet>* sheet);
    void _createPrototypes();

private:
    void _doClose();
    void _watchPrototypes(bool watch);
    void _forgetPrototypes();
    void _requestPicture(const std::shared_ptr<StyledObject>& prototype);

    std::vector<std::shared_ptr<StyledObject>> _prototypes;
    QPointer<CarrouselWindow> _window;
    QPointer<ResourceCarrouselView> _carrouselView;
    QPointer<ComicDocument> _comicDocument;
    Stylesheet* _stylesheet = nullptr;
    std::shared_ptr<StyledObject> _object;
    // The copies' own sheets, and the comic they live in.
    std::vector<std::shared_ptr<Sheet>> _sheets;
    std::shared_ptr<StyleBrowserComic> _comic;
    bool _closed = false;
    bool _shown = false;
    bool _watching = false;
    // Renders of changed copies, and the latest request per copy (an overtaken render is
    // dropped when it comes).
    QThreadPool _renders;
    std::map<const StyledObject*, quint64> _pictureGenerations;
    quint64 _nextGeneration = 0;
};

class StyleCarrouselController : public QObject
{
    Q_OBJECT

public:
    explicit StyleCarrouselController(ComicDocument* document = nullptr);
    ~StyleCarrouselController() override;

    ComicDocument* document() const;
    std::vector<StyleCarrousel*> allCarrousels() const;
    // Closes (shrinking away) every open carrousel, then makes one for the object with the
    // document and the stylesheet and keeps it; the document places and shows it.
    StyleCarrousel* styleCarrouselForObject(StyledObject* object, Stylesheet* stylesheet);
    // An object left the document's comic: a carrousel on it closes.
    void comicDidRemoveObject(StyledObject* object);
    // Closes every carrousel at once.
    void clean();

private:
    QPointer<ComicDocument> _document;
    std::vector<std::unique_ptr<StyleCarrousel>> _allCarrousels;
};
