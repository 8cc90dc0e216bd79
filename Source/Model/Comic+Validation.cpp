// The consistency check of a comic's element graph, run from the document's hot key and its
// validate script command. Every step and every problem is one logged line; nothing changes.
#include "Model/Comic.h"
#include "Model/Element.h"
#include "Model/ElementContext.h"
#include "Model/EditorServices.h"
#include "Model/Sheet.h"
#include "Platform/Core/Log.h"

using namespace Qt::StringLiterals;

bool Comic::validate() const
{
    logFailure(u"Beginning model validation"_s);
    // Both checks run before the verdict, so a failure among the elements does not hide one among
    // the sheets.
    const bool elementsPass = _validateComicElements();
    const bool sheetsPass = _validateSheetElements();
    if (elementsPass && sheetsPass) {
        logFailure(u"Model validation complete: things are looking good."_s);
        return true;
    }
    logFailure(u"Model validation complete: ERROR"_s);
    return false;
}

// Checks each listed element from its own side: its editor must point back to it, and it must have
// exactly one home, either one sheet or a panel or group.
bool Comic::_validateComicElements() const
{
    logFailure(u" Start validation of comic elements"_s);
    bool passed = true;
    const std::vector<std::shared_ptr<Sheet>> allSheets = sheets();
    for (const std::shared_ptr<Element>& element : elements()) {
        logFailure(u"  Start validation of %1"_s.arg(element->description()));
        const std::shared_ptr<EditorServices> editor = element->editor();
        if (!editor) {
            logFailure(u"   ERROR: Element with nil editor"_s);
            passed = false;
        }
        // The null test comes first, so the editor is not used when missing; such an element logs
        // both errors.
        if (!editor || editor->element() != element.get()) {
            logFailure(u"   ERROR: Element and editor don't point to each other"_s);
            passed = false;
        }
        int count = 0;
        // Counts the sheets that list the element themselves. A photo inside a panel is expected
        // to give 0 here and is judged by its context below.
        for (const std::shared_ptr<Sheet>& sheet : allSheets)
            if (sheet->indexOfElement(element.get()) >= 0)
                ++count;
        if (count > 1) {
            logFailure(u"   ERROR: Element is on %1 sheets"_s.arg(count));
            passed = false;
        } else if (count == 0) {
            const ElementContext* container = element->context();
            // The cast brings both pointers to the same base before they are compared. A container
            // that is its own context does not count as held by something else.
            const bool held = container && static_cast<const Element*>(container) != element.get()
                              && (container->isPanel() || container->isGroup());
            if (!held) {
                logFailure(u"   ERROR: Element is not on a sheet, but not in a panel or group"_s);
                passed = false;
            }
        }
        logFailure(u"  End validation of element"_s);
    }
    logFailure(passed ? u" Validated comic elements"_s : u" ERROR: comic elements failed validation"_s);
    logFailure(u" End validation of comic elements"_s);
    return passed;
}

// The opposite direction to _validateComicElements: starts from what each sheet lists and asks
// whether the element names that sheet and is in the comic's flat list. An element on a sheet but
// absent from that list is found only here, since the other check walks the list itself.
bool Comic::_validateSheetElements() const
{
    logFailure(u" Start validation of sheet elements"_s);
    bool passed = true;
    for (const std::shared_ptr<Sheet>& sheet : sheets()) {
        logFailure(u"  Start validation of elements on Sheet %1"_s.arg(sheet->description()));
        for (const std::shared_ptr<Element>& element : sheet->elements()) {
            logFailure(u"   Start validation of element %1"_s.arg(element->description()));
            const Sheet* onSheet = element->sheet();
            if (!onSheet) {
                logFailure(u"   ERROR: Element with nil sheet"_s);
                passed = false;
            }
            // A null sheet also differs from this one, so it logs this line as well as the one
            // above.
            if (onSheet != sheet.get()) {
                logFailure(u"   ERROR: Element and sheet don't point to each other"_s);
                passed = false;
            }
            if (indexOfElement(element.get()) < 0) {
                logFailure(u"   ERROR: element not in comic list"_s);
                passed = false;
            }
            logFailure(u"   End validation of sheet elements"_s);
        }
        logFailure(u"  End validation of sheet elements"_s);
    }
    logFailure(u" End validation of sheet elements"_s);
    return passed;
}
