// A document with a comic of its own and no window, for the tests of the commands on elements
// and sheets: the editors record what the document asks of them, the sounds are recorded,
// alerts are answered by the test.
#pragma once

#include "Canvas/ComicView.h"
#include "Documents/ComicDocument.h"
#include "DocumentsTestSupport.h"
#include "Model/Comic.h"
#include "Model/Element.h"
#include "Model/ElementContext.h"
#include "Model/EditorServices.h"
#include "Model/GroupElement.h"
#include "Model/ModelTestSupport.h"
#include "Model/Panel.h"
#include "Model/Part.h"
#include "Model/Sheet.h"
#include "Platform/Runtime/UndoManager.h"
#include "Styles/StyleDef.h"
#include "Styles/Stylesheet.h"

#include <QCoreApplication>
#include <QHash>
#include <QStringList>

#include <memory>

// Records what the document asks of editors.
class CommandsLink : public EditorLink
{
public:
    Rect canvasBounds(EditorServices&) override { return bounds; }
    // An editor with no recorded part gets null, and the lookup adds no entry to the hash.
    Part* selectedPart(EditorServices& editor) override { return selected.value(&editor); }
    void setSelectedPart(EditorServices& editor, Part* part) override
    {
        calls << QStringLiteral("setSelectedPart");
        selected[&editor] = part;
    }
    void changeFontSize(EditorServices& editor, int step) override
    {
        // For an element named title and a step of 1 this records "changeFontSize title 1". An
        // editor without an element leaves the name empty, so two spaces stand before the step.
        calls << QStringLiteral("changeFontSize %1 %2").arg(editor.element() ? editor.element()->objectName() : QString()).arg(step);
    }
    void openInNixel(EditorServices& editor) override
    {
        calls << QStringLiteral("openInNixel %1").arg(editor.element() ? editor.element()->objectName() : QString());
    }
    // The state is 0 until one is set, and setting it leaves no trace in calls.
    int editingState(EditorServices& editor) override { return states.value(&editor); }
    void setEditingState(EditorServices& editor, int state) override { states[&editor] = state; }

    Rect bounds = Rect(0, 0, 10, 10);
    QStringList calls;
    QHash<EditorServices*, Part*> selected;
    QHash<EditorServices*, int> states;
};

// Builds the document, comic and sheets in its constructor and takes them down in a fixed order in
// its destructor. Tests add elements, select them, run commands on the document, call settle, and
// then look at the link's calls, the sounds or the undo manager. The canvas exists only after
// makeView.
struct CommandsFixture
{
    explicit CommandsFixture(int sheets = 1)
    {
        link = std::make_shared<CommandsLink>();
        // The maker is static, shared by all documents of the process, so the destructor puts an
        // empty one back.
        ComicDocument::setMultiEditorMaker([](ComicDocument*) { return std::make_shared<EditorServices>(nullptr); });
        document = std::make_unique<ComicDocument>();
        document->setEditorLink(link);
        comic = makeModelObject<Comic>();
        style = comic->stylesheet()->styleWithName(StyleNameDefault, QStringLiteral("Element"));
        document->setComic(comic);
        document->_connectComicWithDocumentAndView();
        // The lambda writes to this fixture's list. The connection ends with the document, which
        // the destructor resets while the list still exists.
        QObject::connect(document.get(), &ComicDocument::soundRequested,
                         [this](const QString& name) { sounds << name; });
        for (int i = 0; i < sheets; ++i)
            addSheet();
        // With 0 sheets this stays null, and add then needs an explicit container.
        sheet = sheets > 0 ? comic->sheetAtIndex(0) : nullptr;
        // Pending events run before the list is cleared, so sounds from the set-up don't count as
        // the test's.
        settle();
        sounds.clear();
    }
    ~CommandsFixture()
    {
        // A sheet the test deleted goes while its comic is still there.
        sheet.reset();
        // The document lets go of the canvas while it still exists; the view itself is destroyed
        // after this body, with the other members.
        if (view) {
            document->_endEditing();
            document->_disconnectComicWithDocumentAndView();
            document->setComicView(nullptr);
        }
        document.reset();
        // The fixture's own reference keeps the comic alive past the document, so it can be
        // cleaned here.
        comic->clean();
        comic.reset();
        ComicDocument::setMultiEditorMaker({});
        QCoreApplication::processEvents();
    }
    // A canvas of the document's own, laid out.
    ComicView& makeView()
    {
        view = std::make_unique<ComicView>(nullptr, 72);
        // Lets show go through and the widget get its layout without a window on the screen.
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->resize(600, 400);
        view->show();
        document->setComicView(view.get());
        // The comic was filled and connected before this view existed, so the sheets and elements
        // made so far are handed over here, sheets first.
        view->comicDidAddSheets(comic->sheets());
        view->comicDidAddElements(comic->elements());
        view->adjustBoundsIfNeeded();
        settle();
        return *view;
    }
    std::shared_ptr<Sheet> addSheet(bool spread = false)
    {
        auto s = spread ? comic->newBlankTwoPageSheet() : comic->newBlankOnePageSheet();
        // The count is the index past the last sheet, so with 2 sheets the new one goes in at
        // index 2.
        comic->insertSheet(s, comic->countOfSheets());
        return s;
    }
    template <class T = Element>
    std::shared_ptr<T> add(const QString& name, ElementContext* container = nullptr, Rect frame = Rect(10, 10, 50, 50))
    {
        ElementContext* into = container ? container : sheet.get();
        std::shared_ptr<T> element;
        // The branch not taken is discarded at compile time, so T needs only the constructor its
        // own branch calls. Containers look their style up by the class name in the meta object;
        // other elements share the default Element style.
        if constexpr (std::is_base_of_v<ElementContext, T>)
            element = makeModelObject<T>(comic.get(), frame, into,
                                         comic->stylesheet()->styleWithName(StyleNameDefault, QString::fromLatin1(T::staticMetaObject.className())));
        else
            element = makeModelObject<T>(frame, into, style);
        element->setObjectName(name);
        element->setInitialized(true);
        // The element is registered twice, with its container and with the comic.
        into->addElement(element);
        comic->addElement(element);
        return element;
    }
    // Closes the undo group of the pass, as the end of an event does.
    void settle()
    {
        QCoreApplication::processEvents();
        // A second round gives work started by the first one a chance to run.
        QCoreApplication::processEvents();
    }
    UndoManager& undo() { return *document->undoManager(); }
    QStringList names(const std::vector<std::shared_ptr<Element>>& elements) const
    {
        QStringList list;
        for (const auto& e : elements)
            list << e->objectName();
        return list;
    }
    QStringList selectedNames() const { return names(document->selectedObjects()); }
    void select(std::initializer_list<Element*> elements)
    {
        document->deselectAll();
        // The current state is read again for each element, because the change before may have
        // moved it. Deselecting first keeps an earlier selection out of the result.
        for (Element* e : elements)
            document->_changeFromState(document->_currentState(), 3, e);
    }

    std::shared_ptr<CommandsLink> link;
    std::unique_ptr<ComicDocument> document;
    std::shared_ptr<Comic> comic;
    std::shared_ptr<StyleDef> style;
    std::shared_ptr<Sheet> sheet;
    QStringList sounds;
    std::unique_ptr<ComicView> view;
};
