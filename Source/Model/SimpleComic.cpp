/*
 * Replaces Comic's reactions to changes with empty methods or fixed answers and reduces its list
 * edits to plain insertions and erasures. Each constructor lets Comic build, copy or decode its
 * content first and then calls _dropObservation, because virtual calls made inside the base
 * constructor do not reach the overrides of this class. From then on the insert and remove methods
 * check the index, log and return when it is out of range, and otherwise change the list and
 * nothing else.
 */
#include "Model/SimpleComic.h"

#include "Model/Element.h"
#include "Model/Sheet.h"
#include "Platform/Core/Log.h"

using namespace Qt::StringLiterals;

// The comic's constructors run before this class's answers are in place: whatever they
// started observing is let go here.
SimpleComic::SimpleComic()
{
    _dropObservation();
}

SimpleComic::SimpleComic(const std::shared_ptr<Comic>& theme, const QUrl& themeURL, DocumentServices* document)
    : Comic(theme, themeURL, document)
{
    _dropObservation();
}

SimpleComic::SimpleComic(Coder& coder)
    : Comic(coder)
{
    _dropObservation();
}

void SimpleComic::_dropObservation()
{
    // The calls name Comic explicitly: the override in this class is empty, so a plain virtual
    // call would leave the registrations in place.
    for (const std::shared_ptr<Sheet>& sheet : sheets())
        Comic::stopObservingStyledObject(sheet.get());
    for (const std::shared_ptr<Element>& element : elements())
        Comic::stopObservingStyledObject(element.get());
    for (const std::shared_ptr<StyledObject>& extra : extras())
        Comic::stopObservingStyledObject(extra.get());
    _stopObservingStyles();
}

SimpleComic::~SimpleComic() = default;

bool SimpleComic::shouldRedrawRect(const Rect&, Sheet*) const
{
    return true;
}

void SimpleComic::observeValueForKeyPath(const QString&, Object*, const ChangeRecord&, void*) {}

void SimpleComic::stylePropertyChanged(const Notification&) {}

void SimpleComic::startObservingStyledObject(StyledObject*) {}

void SimpleComic::stopObservingStyledObject(StyledObject*) {}

void SimpleComic::_startObservingStyles() {}

void SimpleComic::stylesheetDidAddStyle(const std::shared_ptr<StyleDef>&) {}

void SimpleComic::stylesheetDidAddStyles(const std::vector<std::shared_ptr<StyleDef>>&) {}

void SimpleComic::stylesheetDidRemoveStyles(const std::vector<std::shared_ptr<StyleDef>>&) {}

void SimpleComic::stylesheetDidRemoveStyle(const std::shared_ptr<StyleDef>&) {}

bool SimpleComic::elementIsSelected(Element*) const
{
    return false;
}

bool SimpleComic::elementIsFocused(Element*) const
{
    return true;
}

UndoManager* SimpleComic::prepareUndoWithInvocationTarget(const void*)
{
    // Callers must expect null here and cannot chain a call onto the result.
    return nullptr;
}

bool SimpleComic::prepareUndoWithInvocationTarget(const void*, std::function<void()>)
{
    // The action is neither kept nor run, and false is the answer in every case.
    return false;
}

void SimpleComic::insertObjectInSheetsAtIndex(const std::shared_ptr<Sheet>& sheet, qsizetype index)
{
    // An index equal to the count is allowed and appends: with 3 sheets, 3 is accepted and 4 is
    // refused.
    if (!sheet || index < 0 || index > countOfSheets()) {
        logFailure(u"comic: a sheet cannot be inserted at index %1 of %2"_s.arg(index).arg(countOfSheets()));
        return;
    }
    _insertSheetOnly(sheet, index);
}

void SimpleComic::removeObjectFromSheetsAtIndex(qsizetype index)
{
    // Unlike insertion, the count itself is out of range here: with 3 sheets only 0 to 2 can be
    // removed.
    if (index < 0 || index >= countOfSheets()) {
        logFailure(u"comic: no sheet to remove at index %1 of %2"_s.arg(index).arg(countOfSheets()));
        return;
    }
    _removeSheetOnly(index);
}

void SimpleComic::insertObjectInElementsAtIndex(const std::shared_ptr<Element>& element, qsizetype index)
{
    if (!element || index < 0 || index > countOfElements()) {
        logFailure(u"comic: an element cannot be inserted at index %1 of %2"_s.arg(index).arg(countOfElements()));
        return;
    }
    // The check above keeps the iterator between begin and end, which the list's insert requires.
    _elementsList().insert(_elementsList().begin() + index, element);
}

void SimpleComic::removeObjectFromElementsAtIndex(qsizetype index)
{
    if (index < 0 || index >= countOfElements()) {
        logFailure(u"comic: no element to remove at index %1 of %2"_s.arg(index).arg(countOfElements()));
        return;
    }
    _elementsList().erase(_elementsList().begin() + index);
}

REGISTER_MODEL_CLASS(SimpleComic);
