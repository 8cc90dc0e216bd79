#include "Model/Comic.h"

#include "Foundation/String+DWAdditions.h"
#include "Model/DocumentServices.h"
#include "Model/Element.h"
#include "Model/Page.h"
#include "Model/PageSettings.h"
#include "Model/Sheet.h"
#include "Model/ViewSettings.h"
#include "Platform/Core/Log.h"
#include "Platform/Runtime/NotificationCenter.h"
#include "Platform/Runtime/UndoManager.h"
#include "Platform/Runtime/UserDefaults.h"

using namespace Qt::StringLiterals;

namespace {

const QString DPIDefaultsKey = u"dpi"_s;
constexpr int StandardDPI = 72;

// The application registers 72; a missing default (no application around, as in a tool) means
// the same, and a value that is no resolution is refused with one line.
int dpiFromDefaults()
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    if (!defaults.objectForKey(DPIDefaultsKey).isValid())
        return StandardDPI;
    const qint64 dpi = defaults.integerForKey(DPIDefaultsKey);
    if (dpi <= 0 || dpi > 100000) {
        logFailure(u"comic: the \"dpi\" default %1 is not a resolution; %2 is used"_s.arg(dpi).arg(StandardDPI));
        return StandardDPI;
    }
    return int(dpi);
}

}

Comic::Comic()
{
    _effectiveDPI = dpiFromDefaults();
    _uuid = stringWithUUID();
    setUsePageSetup(true);
    setPageSettings(std::make_shared<PageSettings>());
    setViewSettings(std::make_shared<ViewSettings>());
    setupForScriptingWithContainer(nullptr, u"comic"_s);
}

Comic::Comic(const std::shared_ptr<PageSettings>& pageSettings, const std::shared_ptr<ViewSettings>& viewSettings,
             DocumentServices* document)
    : Comic()
{
    setDocument(document);
    setPageSettings(pageSettings);
    setViewSettings(viewSettings);
}

Comic::~Comic()
{
    // In case the comic was made without makeModelObject and never cleaned: nothing may call
    // back into a destroyed comic.
    NotificationCenter::defaultCenter().removeObserver(this);
    _document = nullptr;
}

void Comic::clean()
{
    if (_clean)
        return;
    NotificationCenter::defaultCenter().removeObserver(this);
    _clean = true;
}

std::shared_ptr<PageSettings> Comic::pageSettings() const
{
    std::lock_guard lock(_settingsMutex);
    return _pageSettings;
}

void Comic::setPageSettings(const std::shared_ptr<PageSettings>& pageSettings)
{
    PropertyChange change(this, u"pageSettings"_s);
    std::shared_ptr<PageSettings> old;
    std::lock_guard lock(_settingsMutex);
    old = std::exchange(_pageSettings, pageSettings);
}

std::shared_ptr<ViewSettings> Comic::viewSettings() const
{
    std::lock_guard lock(_settingsMutex);
    return _viewSettings;
}

void Comic::setViewSettings(const std::shared_ptr<ViewSettings>& viewSettings)
{
    PropertyChange change(this, u"viewSettings"_s);
    std::shared_ptr<ViewSettings> old;
    std::lock_guard lock(_settingsMutex);
    old = std::exchange(_viewSettings, viewSettings);
}

void Comic::setUsePageSetup(bool usePageSetup)
{
    PropertyChange change(this, u"usePageSetup"_s);
    _usePageSetup = usePageSetup;
}

void Comic::setEffectiveDPI(int dpi)
{
    PropertyChange change(this, u"effectiveDPI"_s);
    _effectiveDPI = dpi;
}

Size Comic::convertSizeUsingEffectiveDPI(Size size) const
{
    const double factor = double(_effectiveDPI) / 72.0;
    return Size(float(double(size.width) * factor), float(double(size.height) * factor));
}

void Comic::setDocument(DocumentServices* document)
{
    _document = document;
}

UndoManager* Comic::_undoManager() const
{
    return _document ? _document->undoManager() : nullptr;
}

bool Comic::_isUndoing() const
{
    const UndoManager* undoManager = _undoManager();
    return undoManager && (undoManager->isUndoing() || undoManager->isRedoing());
}

bool Comic::prepareUndoWithInvocationTarget(const void* target, std::function<void()> action)
{
    if (!shouldNotifyAllChanges())
        return false;
    UndoManager* undoManager = _undoManager();
    if (!undoManager)
        return false;
    undoManager->registerUndo(target, std::move(action));
    return true;
}

void Comic::setIsTheme(bool isTheme)
{
    PropertyChange change(this, u"isTheme"_s);
    _isTheme = isTheme;
}

void Comic::labelElement(Element* element)
{
    if (!element)
        return;
    const QString typeName = element->typeName();
    const int count = _labelCounters.value(typeName) + 1;
    _labelCounters.insert(typeName, count);
    element->setLabel(u"%1 %2"_s.arg(typeName).arg(count));
}

std::vector<std::shared_ptr<Sheet>> Comic::sheets() const
{
    std::lock_guard lock(_sheetsMutex);
    return _sheets;
}

qsizetype Comic::countOfSheets() const
{
    std::lock_guard lock(_sheetsMutex);
    return qsizetype(_sheets.size());
}

std::shared_ptr<Sheet> Comic::sheetAtIndex(qsizetype index) const
{
    std::lock_guard lock(_sheetsMutex);
    if (index < 0 || index >= qsizetype(_sheets.size())) {
        logFailure(u"comic: no sheet at index %1 of %2"_s.arg(index).arg(_sheets.size()));
        return nullptr;
    }
    return _sheets[size_t(index)];
}

qsizetype Comic::indexOfSheet(const Sheet* sheet) const
{
    std::lock_guard lock(_sheetsMutex);
    for (size_t i = 0; i < _sheets.size(); ++i)
        if (_sheets[i].get() == sheet)
            return qsizetype(i);
    return -1;
}

void Comic::insertObjectInSheetsAtIndex(const std::shared_ptr<Sheet>& sheet, qsizetype index)
{
    if (!sheet)
        return;
    if (index < 0 || index > countOfSheets()) {
        logFailure(u"comic: a sheet cannot be inserted at index %1 of %2"_s.arg(index).arg(countOfSheets()));
        return;
    }
    if (_document)
        _document->comicWillAddSheet(this, sheet.get());
    {
        std::lock_guard lock(_sheetsMutex);
        _sheets.insert(_sheets.begin() + index, sheet);
    }
    if (_document)
        _document->comicDidAddSheet(this, sheet.get());
}

void Comic::removeObjectFromSheetsAtIndex(qsizetype index)
{
    const std::shared_ptr<Sheet> sheet = sheetAtIndex(index);
    if (!sheet)
        return;
    if (_document)
        _document->comicWillRemoveSheet(this, sheet.get());
    {
        std::lock_guard lock(_sheetsMutex);
        _sheets.erase(_sheets.begin() + index);
    }
    if (_document)
        _document->comicDidRemoveSheet(this, sheet.get());
}

void Comic::addSheet(const std::shared_ptr<Sheet>& sheet)
{
    if (!sheet)
        return;
    sheet->setComic(this);
    insertObjectInSheetsAtIndex(sheet, countOfSheets());
}

unsigned Comic::countOfPages() const
{
    unsigned count = 0;
    for (const std::shared_ptr<Sheet>& sheet : sheets())
        count += sheet->isTwoPageSpread() ? 2 : 1;
    return count;
}

std::vector<Page*> Comic::pages() const
{
    std::vector<Page*> pages;
    for (const std::shared_ptr<Sheet>& sheet : sheets()) {
        pages.push_back(sheet->leftPage().get());
        if (sheet->isTwoPageSpread())
            pages.push_back(sheet->rightPage().get());
    }
    return pages;
}

unsigned Comic::numberOfPage(const Page* page) const
{
    if (!page || !page->sheet() || !containsSheet(page->sheet()))
        return kPageNotFound;
    unsigned number = 0;
    for (const std::shared_ptr<Sheet>& sheet : sheets()) {
        ++number;
        if (sheet->leftPage().get() == page)
            return number;
        if (const std::shared_ptr<Page> right = sheet->rightPage()) {
            ++number;
            if (right.get() == page)
                return number;
        }
    }
    return kPageNotFound;
}

bool Comic::elementIsSelected(Element* element) const
{
    return _document && _document->elementIsSelected(element);
}

bool Comic::elementIsFocused(Element* element) const
{
    return !_document || _document->elementIsFocused(element);
}

bool Comic::shouldRedrawRect(const Rect& rect, Sheet* fromSheet) const
{
    return _document && _document->shouldRedrawRect(rect, fromSheet);
}

REGISTER_OBJECT_TYPE(Comic);
