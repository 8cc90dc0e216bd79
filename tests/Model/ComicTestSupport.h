// A comic with a document that records its callbacks and owns the undo manager, for the tests
// of the comic's lists, undo recording and persistence.
#pragma once

#include "Foundation/DWXMLArchiver.h"
#include "Model/Comic.h"
#include "Model/DocumentServices.h"
#include "Model/Element.h"
#include "Model/ElementContext.h"
#include "Model/Sheet.h"
#include "ModelTestSupport.h"
#include "Platform/Drawing/Color.h"
#include "Platform/Runtime/UndoManager.h"
#include "Styles/StyleDef.h"
#include "Styles/Stylesheet.h"

#include <QStringList>

#include <memory>

using namespace Qt::StringLiterals;

// Records every comic callback as "<callback> <label or class>".
class CallbackDocument : public DocumentServices
{
public:
    // Hands out the address of a member, so the comic may use the manager only while this document
    // lives.
    UndoManager* undoManager() override { return &undo; }

    void comicWillAddSheet(Comic*, Sheet* sheet) override { calls << u"willAddSheet "_s + name(sheet); }
    void comicDidAddSheet(Comic*, Sheet* sheet) override { calls << u"didAddSheet "_s + name(sheet); }
    void comicWillRemoveSheet(Comic*, Sheet* sheet) override { calls << u"willRemoveSheet "_s + name(sheet); }
    void comicDidRemoveSheet(Comic*, Sheet* sheet) override { calls << u"didRemoveSheet "_s + name(sheet); }
    void comicWillAddElement(Comic*, Element* element) override { calls << u"willAddElement "_s + name(element); }
    void comicDidAddElement(Comic*, Element* element) override { calls << u"didAddElement "_s + name(element); }
    void comicWillRemoveElement(Comic*, Element* element) override
    {
        calls << u"willRemoveElement "_s + name(element);
    }
    void comicDidRemoveElement(Comic*, Element* element) override
    {
        calls << u"didRemoveElement "_s + name(element);
    }
    void comicWillAddExtra(Comic*, StyledObject*) override { calls << u"willAddExtra"_s; }
    void comicDidAddExtra(Comic*, StyledObject*) override { calls << u"didAddExtra"_s; }
    void comicWillRemoveExtra(Comic*, StyledObject*) override { calls << u"willRemoveExtra"_s; }
    void comicDidRemoveExtra(Comic*, StyledObject*) override { calls << u"didRemoveExtra"_s; }

    // Sheets come through here as elements too. A null argument is recorded as "nil", so a test
    // sees that the callback came without an object.
    static QString name(Element* element) { return element ? element->_storedLabel() : u"nil"_s; }

    UndoManager undo;
    QStringList calls;
};

// A comic with a document, its fixed revision date and a style "Shared" of the stylesheet.
struct ComicFixture
{
    ComicFixture()
    {
        // These two overrides are static state shared by the whole test program. They are set
        // before the comic is built and taken back in the destructor, so they don't leak into
        // tests that use no fixture.
        Comic::setRevisionDateForTesting(u"2026-01-02 03:04:05 +0000"_s);
        DWXMLArchiver::setDocumentAttributesForTesting(
            DWXMLArchiver::DocumentAttributes{u"Jan  2 2026"_s, 1, u"1"_s, u"test"_s});
        comic = makeModelObject<Comic>();
        comic->setDocument(&document);
        shared = std::make_shared<StyleDef>();
        shared->setName(u"Shared"_s);
        shared->setBoolValue(true, StyleFillEnabled);
        shared->setIntValue(0, StyleFillType);
        shared->setValueForKey(QVariant::fromValue(Color::whiteColor()), StyleFillColor);
        shared->setBoolValue(false, StyleShadowEnabled);
        shared->setBoolValue(false, StyleStrokeEnabled);
        shared->setFloatValue(2, StyleStrokeWidth);
        comic->stylesheet()->addStyle(shared, u"Element"_s);
        // Closes the event that holds the setup, so a test's first edit isn't merged with it.
        settle();
    }
    ~ComicFixture()
    {
        // The order matters: the comic is cleaned while its document can still answer, then
        // detached and released. The pass afterwards lets work that is still queued run before the
        // overrides are taken back.
        comic->clean();
        comic->setDocument(nullptr);
        comic.reset();
        runOnePass();
        Comic::setRevisionDateForTesting(std::nullopt);
        DWXMLArchiver::setDocumentAttributesForTesting(std::nullopt);
    }

    // Ends the current event: what was registered becomes one undo step.
    void settle()
    {
        // Two passes, so that work queued by the first one can run before the caller looks at the
        // result.
        runOnePass();
        runOnePass();
    }
    void forgetUndo()
    {
        // Settling comes first: registrations still open would otherwise reach the undo stack
        // after it was emptied.
        settle();
        document.undo.removeAllActions();
        document.calls.clear();
    }

    // Gives a 612 by 792 sheet with the default sheet style. It isn't in the comic's list yet;
    // insertSheet() does that.
    std::shared_ptr<Sheet> makeSheet()
    {
        auto style = comic->stylesheet()->styleWithName(StyleNameDefault, u"Sheet"_s);
        auto sheet = makeModelObject<Sheet>(comic.get(), Rect(0, 0, 612, 792), style);
        return sheet;
    }
    std::shared_ptr<Sheet> insertSheet(qsizetype index)
    {
        auto sheet = makeSheet();
        comic->insertSheet(sheet, index);
        return sheet;
    }
    // A new element of the shared style placed in the container and listed by the comic.
    std::shared_ptr<Element> addElement(ElementContext* container, const Rect& frame)
    {
        auto element = makeModelObject<Element>(frame, container, shared);
        element->setInitialized(true);
        // Container and comic keep separate lists, so an element has to be entered in both.
        container->addElement(element);
        comic->addElement(element);
        return element;
    }
    std::shared_ptr<ElementContext> addContainer(ElementContext* container, const Rect& frame)
    {
        auto group = makeModelObject<ElementContext>(frame, container, shared);
        group->setInitialized(true);
        container->addElement(group);
        comic->addElement(group);
        return group;
    }

    QByteArray xml() const { return DWXMLArchiver::archivedDataWithRootObject(comic.get()); }

    void undoAll()
    {
        // Edits of the current event become a step first and are undone too. The loop empties the
        // stack, so it also goes back through setup steps unless forgetUndo() ran before.
        settle();
        while (document.undo.canUndo())
            document.undo.undo();
    }
    void redoAll()
    {
        while (document.undo.canRedo())
            document.undo.redo();
    }

    // Declared before the comic, which holds a plain pointer to it, so that it is destroyed after
    // the comic.
    CallbackDocument document;
    std::shared_ptr<Comic> comic;
    std::shared_ptr<StyleDef> shared;
};
