// What the model asks of the document that owns its comic. The comic holds its document through
// this interface (not owned); the document implements it. Every operation is optional: the
// defaults here are what a document that does not care answers. A comic without a document asks
// nothing and answers for itself.
#pragma once

#include "Platform/Geometry/Geometry.h"

#include <QVariant>
#include <QVariantList>

class Comic;
class Element;
class ElementContext;
class Object;
class QWidget;
class Sheet;
class StyledObject;
class UndoManager;

class DocumentServices
{
public:
    virtual ~DocumentServices() = default;

    // Before and after a sheet enters or leaves the comic's sheet list (also by undo and redo).
    virtual void comicWillAddSheet(Comic* /*comic*/, Sheet* /*sheet*/) {}
    virtual void comicDidAddSheet(Comic* /*comic*/, Sheet* /*sheet*/) {}
    virtual void comicWillRemoveSheet(Comic* /*comic*/, Sheet* /*sheet*/) {}
    virtual void comicDidRemoveSheet(Comic* /*comic*/, Sheet* /*sheet*/) {}

    // Before and after an element enters or leaves the comic's flat element list.
    virtual void comicWillAddElement(Comic* /*comic*/, Element* /*element*/) {}
    virtual void comicDidAddElement(Comic* /*comic*/, Element* /*element*/) {}
    virtual void comicWillRemoveElement(Comic* /*comic*/, Element* /*element*/) {}
    virtual void comicDidRemoveElement(Comic* /*comic*/, Element* /*element*/) {}

    // Before and after an extra (a kept element copy) enters or leaves the comic's extras.
    virtual void comicWillAddExtra(Comic* /*comic*/, StyledObject* /*extra*/) {}
    virtual void comicDidAddExtra(Comic* /*comic*/, StyledObject* /*extra*/) {}
    virtual void comicWillRemoveExtra(Comic* /*comic*/, StyledObject* /*extra*/) {}
    virtual void comicDidRemoveExtra(Comic* /*comic*/, StyledObject* /*extra*/) {}

    // After every insertion and removal of a child of a container, undo and z-order moves included.
    virtual void contextDidReorderElement(ElementContext* /*context*/, Element* /*element*/) {}

    // Whether the element is among the document's selected objects.
    virtual bool elementIsSelected(Element* /*element*/) { return false; }
    // Whether the element is drawn in focus (everything is, unless focus mode says otherwise).
    virtual bool elementIsFocused(Element* /*element*/) { return true; }
    // Whether a rectangle of a sheet (sheet coordinates) needs drawing now; off screen always.
    virtual bool shouldRedrawRect(const Rect& /*rect*/, Sheet* /*fromSheet*/) { return true; }

    // The canvas view, for converting rectangles to and from window coordinates.
    virtual QWidget* comicView() { return nullptr; }
    // Every inverse of a model change is registered here; its undoing and redoing state is read.
    virtual UndoManager* undoManager() { return nullptr; }
    // One map {"uuid", "filename"} for each picture of the document the comic still uses.
    virtual QVariantList imageResourceMap() { return {}; }
    // The document's place in the scripting object model; nil when it has none.
    virtual QVariant objectSpecifier() { return {}; }
};
