// The editor side of an element, as the model sees it: every element owns one editor, which
// selects and manipulates it on the canvas. The model asks its editor a few questions (the
// element it edits, whether a point lies on a handle shown outside the element, whether a text
// part is being edited in place and its live text) and tells it when the element's contents
// moved or when the element goes away.
//
// The canvas builds the real editors as subclasses of this one and registers a factory per
// element class; the model never includes canvas code. An element class without a registered
// factory (nor a superclass with one) gets this base editor, which answers the neutral values.
//
// Main thread only, except isEditingPart and liveText, which drawing asks on its thread too.
#pragma once

#include "Platform/Drawing/AttributedString.h"
#include "Platform/Geometry/Geometry.h"
#include "Platform/Runtime/Object.h"

#include <QString>

#include <functional>
#include <memory>

class Element;
class StyledObject;

class EditorServices : public Object
{
    Q_OBJECT
    Q_MOC_INCLUDE("Model/Element.h")
    Q_PROPERTY(Element* element READ element)

public:
    // Makes the editor of an element; the element keeps the answer as its own.
    using Factory = std::function<std::shared_ptr<EditorServices>(Element* element)>;

    // The editor of the element (not owned: the element owns its editor).
    explicit EditorServices(Element* element);
    ~EditorServices() override;

    // ---- Factories by element class ----

    // Registers the factory for elements of the class (by class name) and of its subclasses
    // that have none of their own; a later registration replaces an earlier one. Any thread.
    static void registerFactory(const QString& elementClassName, Factory factory);
    template <class ElementClass>
    static void registerFactory(Factory factory)
    {
        registerFactory(QString::fromLatin1(ElementClass::staticMetaObject.className()), std::move(factory));
    }
    static void unregisterFactory(const QString& elementClassName);
    static bool hasFactory(const QString& elementClassName);
    // A new editor for the element, made by the factory of its nearest class that has one; the
    // base editor when none has. A factory answering nothing also gives the base editor.
    static std::shared_ptr<EditorServices> editorForElement(Element* element);

    // ---- What the model asks ----

    // The element this editor edits; nil once cleaned.
    Element* element() const { return _element; }

    // Teardown, once, sent by the element's own teardown before it tears itself down.
    // Subclasses stop observing the element here and call this last; it drops the link.
    virtual void clean();
    bool isClean() const { return _clean; }

    // 0 idle, 1 revealing its handles, 2 editing (the element is being moved or resized); the
    // canvas's editors answer their own, this one is idle.
    virtual int editingState() const { return 0; }

    // The element's contents changed its frame (a container was turned): editors recompute
    // their handles and tracking area. Nothing here.
    virtual void updateFrameFromContents();
    // A point of the container's space converted from the element's rotated frame to the
    // sheet's; unchanged here.
    virtual Point convertPointFromEditor(Point point) const;
    // Whether the point (converted by convertPointFromEditor) lies on a handle the editor shows
    // outside the element; NO here.
    virtual bool isPointOnRevealedHandle(Point point) const;
    // Whether the part is the editor's selected part and its text is being edited in place;
    // NO here.
    virtual bool isEditingPart(const Object* part) const;
    // The text now in the in-place text editor; empty here.
    virtual AttributedString liveText() const;
    // The compound element is about to remove the part from its list (deleted, undone,
    // scripted away); the part is still in place. Nothing here.
    virtual void elementWillRemovePart(const Object* part);

    QString description() const override;

private:
    Element* _element = nullptr;
    bool _clean = false;
};
