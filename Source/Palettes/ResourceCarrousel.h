// The resource carrousel: a ring of the registered resources of one type (balloon bodies,
// tails, shapes, ...) that opens over an element to choose the resource of one of its style
// properties, for the element itself or one of its parts. A choice writes the resource's uuid
// to that property (a drag across the ring is one edit); the window shrinks away on a choice,
// on Return or Escape, or when it stops being the active window. An element that leaves its
// comic (deleted, or its addition undone) closes the carrousel without writing.
//
// ResourceCarrouselController keeps at most one open per document. Main thread only.
#pragma once

#include "Palettes/ResourceCarrouselViewDelegate.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class CarrouselWindow;
class ComicDocument;
class Element;
class Object;
class ResourceCarrouselView;
class StyledObject;

class ResourceCarrousel : public QObject, public ResourceCarrouselViewDelegate
{
    Q_OBJECT

public:
    // A carrousel of the type's resources for the property (a style key holding a resource
    // uuid, such as "balloon_tailID") of the part, or of the element when no part is given.
    ResourceCarrousel(Element* element, StyledObject* part, const QString& propertyName, const QString& resourcesType);
    ~ResourceCarrousel() override;

    QString resourcesType() const { return _resourcesType; }
    QWidget* window() const;
    ResourceCarrouselView* carrouselView() const;
    // The object whose property the ring writes (the part, or the element).
    Object* boundObject() const { return _bound; }
    Element* element() const { return _element; }

    // Brings the window to the front as the active window; the ring grows in.
    void show();
    // The ring shrinks away and stops writing; the window goes 0.5 s later.
    void close() override;
    // The same without waiting: the window goes at once.
    void closeImmediately();
    bool isClosed() const { return _closed; }

    // The element, or the part's element, left its comic: the carrousel closes at once,
    // writing nothing.
    void objectLeftComic(StyledObject* object);

    QImage imageForResource(const QVariant& item) override;
    Rect activeAreaForResource(const QVariant& item, const QImage& image) override;

private:
    void _tearDown();

    QPointer<CarrouselWindow> _window;
    QPointer<ResourceCarrouselView> _carrouselView;
    QString _resourcesType;
    QPointer<Object> _bound;
    Element* _element = nullptr;
    bool _closed = false;
    bool _shown = false;
};

class ResourceCarrouselController : public QObject
{
    Q_OBJECT

public:
    explicit ResourceCarrouselController(ComicDocument* document = nullptr);
    ~ResourceCarrouselController() override;

    ComicDocument* document() const;
    // The open carrousels (at most one that is not closing).
    std::vector<ResourceCarrousel*> allCarrousels() const;
    // Closes every open carrousel, then makes a new one for the arguments and keeps it.
    ResourceCarrousel* resourceCarrouselForElement(Element* element, StyledObject* part, const QString& propertyName,
                                                   const QString& resourcesType);
    // An object left the document's comic: a carrousel on it closes.
    void comicDidRemoveObject(StyledObject* object);
    // Closes every carrousel at once.
    void clean();

private:
    QPointer<ComicDocument> _document;
    std::vector<std::unique_ptr<ResourceCarrousel>> _allCarrousels;
};
