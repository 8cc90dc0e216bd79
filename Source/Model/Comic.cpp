#include "Model/Comic.h"

#include "Foundation/String+DWAdditions.h"
#include "Model/DocumentServices.h"
#include "Model/Element.h"
#include "Model/PageSettings.h"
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
