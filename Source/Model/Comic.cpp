/*
 * Keeps a comic's sheets beside one flat list of their elements, nested ones included, and turns
 * edits into undo steps. List edits run through the insertObject and removeObject pairs, which
 * tell the document before and after, start or stop observing the object, and file each other as
 * inverse. Value edits arrive as notices in observeValueForKeyPath or _recordStyleEdit and are
 * filed there. The template is reached through theme(), which may read it from disk on first need.
 * clean() ends observation and takes the undo steps back; the destructor runs it if it has not
 * run.
 */
#include "Model/Comic.h"

#include "Foundation/DWXMLFormat.h"
#include "Foundation/DWXMLUnarchiver.h"
#include "Foundation/FileManager+DWAdditions.h"
#include "Foundation/String+DWAdditions.h"
#include "Model/DocumentServices.h"
#include "Model/Element.h"
#include "Model/ElementContext.h"
#include "Model/Page.h"
#include "Model/PageSettings.h"
#include "Model/Sheet.h"
#include "Model/ViewSettings.h"
#include "Platform/Coding/KeyedArchiver.h"
#include "Platform/Core/Log.h"
#include "Platform/Runtime/NotificationCenter.h"
#include "Platform/Runtime/UndoManager.h"
#include "Platform/Runtime/UserDefaults.h"
#include "Styles/StyleDef.h"
#include "Styles/Stylesheet.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QTimeZone>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString DPIDefaultsKey = u"dpi"_s;
constexpr int StandardDPI = 72;

const QString RevisionHistoryKey = u"RevisionHistory"_s;
const QString UUIDKey = u"UUID"_s;
const QString EffectiveDPIKey = u"EffectiveDPI"_s;
const QString ElementLabelsKey = u"ElementLabels"_s;
const QString UsePageSetupKey = u"UsePageSetup"_s;
const QString PageSettingsKey = u"PageSettings"_s;
const QString ViewSettingsKey = u"ViewSettings"_s;
const QString StylesheetKey = u"Stylesheet"_s;
const QString SheetsKey = u"Sheets"_s;
const QString ExtrasKey = u"Extras"_s;
const QString ThemeKey = u"Theme"_s;
const QString ThemePathKey = u"ThemePath"_s;
const QString ImageResourcesKey = u"ImageResources"_s;
const QString RevisionVersionKey = u"Version"_s;
const QString RevisionDateKey = u"Date"_s;

const QString TemplateExtension = u"fyntpl"_s;
const QString TemplateIndexFile = u"index.xml"_s;
// A template's "index.xml" larger than this is not a template.
constexpr qint64 MaxTemplateIndexSize = 256LL * 1024 * 1024;

const QString StyleKey = u"style"_s;
const QString LocalizedNameKey = u"localizedName"_s;

// Guards fixedRevisionDate, which is one value for the whole process rather than one per comic.
std::mutex revisionDateMutex;
std::optional<QString> fixedRevisionDate;

// The application registers 72; a missing default (no application around, as in a tool) means
// the same, and a value that is no resolution is refused with one line.
int dpiFromDefaults()
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // An unset default returns here without a log line; a stored 0 goes on and is refused below.
    if (!defaults.objectForKey(DPIDefaultsKey).isValid())
        return StandardDPI;
    // Read in 64 bits and range-checked before the cast to int, so 5000000000 is refused instead
    // of being cut down to some other number.
    const qint64 dpi = defaults.integerForKey(DPIDefaultsKey);
    if (dpi <= 0 || dpi > 100000) {
        logFailure(u"comic: the \"dpi\" default %1 is not a resolution; %2 is used"_s.arg(dpi).arg(StandardDPI));
        return StandardDPI;
    }
    return int(dpi);
}

// Every inverse carries its object, so undo never reaches a freed one.
std::shared_ptr<Object> keepAlive(Object* object)
{
    // Gives null for an object that no shared_ptr owns, or that is already being destroyed; the
    // recording methods then file nothing.
    return object ? object->weak_from_this().lock() : nullptr;
}

// A copy of the stylesheet whose styles are new styles of the same names and values. New
// identities, since the document XML writes a style once per identity: a copy keeping the
// template's would read back as the template's own style.
std::shared_ptr<Stylesheet> copyStylesheet(const Stylesheet& source)
{
    auto copy = std::make_shared<Stylesheet>();
    copy->setName(source.name());
    const StylesByType& styles = source.styles();
    for (auto it = styles.cbegin(); it != styles.cend(); ++it)
        for (const std::shared_ptr<StyleDef>& style : it.value()) {
            // Each twin is added under the type list its source came from, so a lookup by name and
            // type finds the twin where it would have found the source.
            auto twin = std::make_shared<StyleDef>();
            twin->setName(style->name());
            for (const QString& key : style->keys())
                twin->setValueForKey(style->valueForKey(key), key);
            copy->addStyle(twin, it.key());
        }
    return copy;
}

// The elements of a container at any depth, each before its children.
void collectElements(ElementContext* container, std::vector<std::pair<std::shared_ptr<Element>, ElementContext*>>& out)
{
    for (const std::shared_ptr<Element>& child : container->elements()) {
        // For a panel on a sheet with a group in it and a photo in the group, the result is
        // (panel, sheet), (group, panel), (photo, group). rebuildElementsArray needs the pair,
        // since it sets each element's context from it.
        out.emplace_back(child, container);
        if (child->isElementContext())
            collectElements(static_cast<ElementContext*>(child.get()), out);
    }
}

}

const QStringList& Comic::defaultStyleTypes()
{
    // Styles are looked up under an object's className(), so an entry here has to match the class
    // name that adjustStyleOfNewObject or the blank sheets ask for.
    static const QStringList types = {u"Sheet"_s, u"Balloon"_s, u"Caption"_s, u"GroupElement"_s,
                                      u"Image"_s, u"Lettering"_s, u"Panel"_s};
    return types;
}

// =============================================================================================
// Construction and teardown
// =============================================================================================

Comic::Comic()
{
    _effectiveDPI = dpiFromDefaults();
    _uuid = stringWithUUID();
    setUsePageSetup(true);
    setPageSettings(std::make_shared<PageSettings>());
    setViewSettings(std::make_shared<ViewSettings>());
    setStylesheet(Stylesheet::defaultStylesheetForTypes(defaultStyleTypes()));
    // setStylesheet swaps and observes the styles but does not set the link back to the comic, so
    // whoever calls it here does that next.
    _stylesheet->setComic(this);
    setupForScriptingWithContainer(nullptr, u"comic"_s);
}

// The settings passed in are shared with the caller, not copied as in the constructor for
// templates. The delegated constructor has already set up defaults, which are replaced here.
Comic::Comic(const std::shared_ptr<PageSettings>& pageSettings, const std::shared_ptr<ViewSettings>& viewSettings,
             DocumentServices* document)
    : Comic()
{
    setDocument(document);
    setPageSettings(pageSettings);
    setViewSettings(viewSettings);
}

// Takes over settings, styles, extras, label counters and image list from the template, but none
// of its sheets; those are brought in one by one with addSheetInThemeAtIndex.
Comic::Comic(const std::shared_ptr<Comic>& theme, const QUrl& themeURL, DocumentServices* document)
{
    _themeURL = themeURL;
    setTheme(theme);
    if (theme) {
        // Copies, so that editing this comic never reaches the template or a sibling comic.
        setUsePageSetup(theme->usePageSetup());
        const std::shared_ptr<PageSettings> pageSettings = theme->pageSettings();
        const std::shared_ptr<ViewSettings> viewSettings = theme->viewSettings();
        setPageSettings(pageSettings ? copyObjectByArchiving(*pageSettings) : std::make_shared<PageSettings>());
        setViewSettings(viewSettings ? copyObjectByArchiving(*viewSettings) : std::make_shared<ViewSettings>());
    } else {
        logFailure(u"comic: built on a template that could not be read (%1); a new comic's settings are used"_s
                       .arg(themeURL.toString()));
        setUsePageSetup(true);
        setPageSettings(std::make_shared<PageSettings>());
        setViewSettings(std::make_shared<ViewSettings>());
    }
    std::shared_ptr<Stylesheet> stylesheet;
    if (theme && theme->stylesheet())
        stylesheet = copyStylesheet(*theme->stylesheet());
    if (!stylesheet)
        stylesheet = Stylesheet::defaultStylesheetForTypes(defaultStyleTypes());
    // From here on the template answers itself when asked for its theme, and its own style
    // observation is switched off.
    if (theme)
        theme->setIsTheme(true);
    // Observed once the comic is set up below; a template's styles are never observed.
    setStylesheet(stylesheet);
    _stylesheet->setComic(this);
    if (theme) {
        // The copies go straight into the list and not through addExtra, so the document hears
        // nothing of them; _startObservingExtras picks them up below.
        for (const std::shared_ptr<StyledObject>& extra : theme->extras())
            if (std::shared_ptr<StyledObject> copy = extra->copy()) {
                copy->setComic(this);
                // Moves the copy onto this comic's twin of its style, so that it no longer leans
                // on the template's style.
                adjustStyleOfNewObject(copy.get());
                _extras.push_back(copy);
            }
        // Numbering goes on where the template stopped: if it had counted 3 of a type, the next
        // one labelled here gets 4.
        _elementLabels = theme->_elementLabels;
        _imageResources = theme->_imageResources;
        _effectiveDPI = theme->_effectiveDPI > 0 ? theme->_effectiveDPI : dpiFromDefaults();
    } else {
        _effectiveDPI = dpiFromDefaults();
    }
    // The document comes last: building the copies is no edit of the user's.
    setDocument(document);
    setupForScriptingWithContainer(nullptr, u"comic"_s);
    _startObservingSheets();
    _startObservingExtras();
    _uuid = stringWithUUID();
}

// Values are put straight into the fields, since the setters would send change notices for a comic
// that is still half read. prepareForEdits at the end does the linking and observing that the
// setters and insert methods do elsewhere.
Comic::Comic(Coder& coder)
    : ScriptableObject(coder)
{
    _uuid = coder.decodeStringForKey(UUIDKey);
    _effectiveDPI = coder.decodeIntForKey(EffectiveDPIKey);
    // A missing key falls back to the default quietly; a stored value of zero or less falls back
    // with a log line.
    if (!coder.containsValueForKey(EffectiveDPIKey) || _effectiveDPI <= 0) {
        if (coder.containsValueForKey(EffectiveDPIKey))
            logFailure(u"comic: the effective resolution %1 read is no resolution; the default is used"_s
                           .arg(_effectiveDPI));
        _effectiveDPI = dpiFromDefaults();
    }
    _elementLabels = coder.decodeMapForKey(ElementLabelsKey);
    _usePageSetup = coder.decodeBoolForKey(UsePageSetupKey);
    _pageSettings = coder.decodeObjectOfClassForKey<PageSettings>(PageSettingsKey);
    _viewSettings = coder.decodeObjectOfClassForKey<ViewSettings>(ViewSettingsKey);
    std::shared_ptr<Stylesheet> stylesheet = coder.decodeObjectOfClassForKey<Stylesheet>(StylesheetKey);
    // A file without them opens with a new comic's defaults rather than half a comic.
    if (!_pageSettings) {
        logFailure(u"comic: the file holds no page settings; the defaults are used"_s);
        _pageSettings = std::make_shared<PageSettings>();
    }
    if (!_viewSettings) {
        logFailure(u"comic: the file holds no view settings; the defaults are used"_s);
        _viewSettings = std::make_shared<ViewSettings>();
    }
    if (!stylesheet) {
        logFailure(u"comic: the file holds no stylesheet; the default styles are used"_s);
        stylesheet = Stylesheet::defaultStylesheetForTypes(defaultStyleTypes());
    }
    _stylesheet = stylesheet;  // observed by prepareForEdits
    {
        std::lock_guard lock(_sheetsMutex);
        _sheets = coder.decodeObjectsForKey<Sheet>(SheetsKey);
    }
    _extras = coder.decodeObjectsForKey<StyledObject>(ExtrasKey);

    // Three cases, matching what encodeWithCoder writes. The "Theme" key with a value means a
    // comic built on that template, the key without one means a template, and "ThemePath" means a
    // template to be loaded later or none at all.
    if (coder.containsValueForKey(ThemeKey)) {
        _theme = coder.decodeObjectOfClassForKey<Comic>(ThemeKey);
        if (!_theme)
            _isTheme = true;
        else
            _theme->setIsTheme(true);
    } else if (coder.containsValueForKey(ThemePathKey)) {
        const QString relative = coder.decodeStringForKey(ThemePathKey);
        if (relative.isEmpty()) {
            // Built on no template, and not one itself.
            _themeLoadFailed = true;
        } else {
            QString path = convertFromRelativePath(relative);
            const QFileInfo info(path);
            // The extension is replaced whatever it was: "Comics/Noir.old" becomes
            // "Comics/Noir.fyntpl". Just the last suffix goes, so "Noir.v2.old" keeps its "v2".
            // Nothing is read here; theme() does that on first need.
            path = info.path() + u'/' + info.completeBaseName() + u'.' + TemplateExtension;
            _themeURL = QUrl::fromLocalFile(path);
        }
    } else {
        // With neither key present the comic counts as a template.
        _isTheme = true;
    }
    _imageResources = coder.decodeListForKey(ImageResourcesKey);
    if (coder.containsValueForKey(RevisionHistoryKey))
        _revisionHistory = coder.decodeListForKey(RevisionHistoryKey);
    // Needs the sheets, extras and stylesheet in place, so it comes after they are decoded.
    prepareForEdits();
}

Comic::~Comic()
{
    // In case the comic was made without makeModelObject and never cleaned: nothing may call
    // back into a destroyed comic.
    if (!_clean)
        Comic::clean();
    NotificationCenter::defaultCenter().removeObserver(this);
    // The link is cleared only while it still points here; a stylesheet taken over by another
    // comic keeps its new owner.
    if (_stylesheet && _stylesheet->comic() == this)
        _stylesheet->setComic(nullptr);
    _document = nullptr;
}

void Comic::encodeWithCoder(Coder& coder) const
{
    ScriptableObject::encodeWithCoder(coder);
    // The new entry goes to the front of a copy, newest first. The member stays as read, so saving
    // three times in one session still writes one new entry on top of the old history and not
    // three.
    QVariantList history = _revisionHistory;
    history.insert(0, _revisionInfo());
    coder.encodeValue(QVariant(history), RevisionHistoryKey);
    coder.encodeString(_uuid, UUIDKey);
    coder.encodeInt32(_effectiveDPI, EffectiveDPIKey);
    coder.encodeValue(QVariant(_elementLabels), ElementLabelsKey);
    coder.encodeBool(_usePageSetup, UsePageSetupKey);
    coder.encodeObject(pageSettings(), PageSettingsKey);
    coder.encodeObject(viewSettings(), ViewSettingsKey);
    coder.encodeObject(_stylesheet, StylesheetKey);
    coder.encodeObjects(sheets(), SheetsKey);
    coder.encodeObjects(_extras, ExtrasKey);
    // A template writes "Theme" without a value; a comic built on one writes its template,
    // read now if need be. A template that cannot be read is linked by its path instead, and a
    // comic built on none writes an empty path: writing nil would turn either into a template
    // when it is opened again.
    if (_isPosingAsTheme || _isTheme) {
        // Posing makes an ordinary comic write itself as a template without changing _isTheme.
        coder.encodeObject(nullptr, ThemeKey);
    } else if (std::shared_ptr<Comic> theme = const_cast<Comic*>(this)->theme()) {
        coder.encodeObject(theme, ThemeKey);
    } else {
        coder.encodeString(_themeURL.isLocalFile() ? convertToRelativePath(_themeURL.toLocalFile()) : QString(),
                           ThemePathKey);
    }
    // With a document, its current image map is written; the list read from the file serves only a
    // comic without one.
    QVariantList imageResources = _imageResources;
    if (_document)
        imageResources = _document->imageResourceMap();
    coder.encodeValue(QVariant(imageResources), ImageResourcesKey);
}

// Ends the comic's working life once; later calls return at once. Afterwards no undo is recorded,
// because prepareUndoWithInvocationTarget checks _clean.
void Comic::clean()
{
    // _cleaning stops a second entry while the teardown below is still running, when _clean is not
    // yet set.
    if (_clean || _cleaning)
        return;
    _cleaning = true;
    // No render of a sheet may still draw the elements torn down below, nor start later (a
    // comic closed while its sheets render after opening).
    for (const std::shared_ptr<Sheet>& sheet : sheets())
        sheet->cancelAllOperations();
    // Observation ends before the undo steps are removed, so a step filed by a change during the
    // objects' own clean() is still taken back below.
    _stopObservingElements();
    _stopObservingSheets();
    _stopObservingExtras();
    _stopObservingStyles();
    _removeOurUndoActions();
    NotificationCenter::defaultCenter().removeObserver(this);
    if (_stylesheet && _stylesheet->comic() == this)
        _stylesheet->setComic(nullptr);
    // Set last, because _stopObservingStyles does nothing once it is true.
    _clean = true;
}

// Takes the comic's steps out of the current undo manager and of those it used earlier. The
// inverses capture the comic as a plain pointer, so one left behind would run on a destroyed
// comic.
void Comic::_removeOurUndoActions()
{
    std::vector<UndoManager*> managers;
    if (UndoManager* current = _undoManager())
        managers.push_back(current);
    // A QPointer turns null when its manager is destroyed, so dead managers are passed over; the
    // search keeps the current one from being listed twice.
    for (const QPointer<UndoManager>& used : _undoManagersUsed)
        if (used && std::find(managers.begin(), managers.end(), used.data()) == managers.end())
            managers.push_back(used.data());
    for (UndoManager* manager : managers) {
        manager->removeAllActionsWithTarget(this);
        // Steps filed with the stylesheet as their target go too.
        if (_stylesheet)
            manager->removeAllActionsWithTarget(_stylesheet.get());
    }
    _undoManagersUsed.clear();
}

QString Comic::description() const
{
    return u"%1:[0x%2] sheets: %3  elts: %4  theme: %5"_s.arg(className())
        .arg(quintptr(this), 0, 16)
        .arg(countOfSheets())
        .arg(countOfElements())
        .arg(_isTheme ? u"YES"_s : u"NO"_s);
}

// =============================================================================================
// Settings
// =============================================================================================

std::shared_ptr<PageSettings> Comic::pageSettings() const
{
    // The caller gets its own reference under the lock, so the settings stay alive for it even if
    // they are replaced a moment later.
    std::lock_guard lock(_settingsMutex);
    return _pageSettings;
}

void Comic::setPageSettings(const std::shared_ptr<PageSettings>& pageSettings)
{
    // The order of these locals matters. They are destroyed in reverse: the lock goes first, then
    // the old settings, then the change. Neither the old object's destructor nor the end of the
    // change runs with the mutex held, so an observer may call pageSettings().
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
    // Declared in this order for the same reason as in setPageSettings.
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
    // Sizes are in 72nds of an inch. At 144 dpi the factor is 2 and 100 x 50 becomes 200 x 100.
    const double factor = double(_effectiveDPI) / 72.0;
    return Size(float(double(size.width) * factor), float(double(size.height) * factor));
}

void Comic::setStylesheet(const std::shared_ptr<Stylesheet>& stylesheet)
{
    // Setting the same stylesheet again sends no notice and leaves its observers in place.
    if (stylesheet == _stylesheet)
        return;
    PropertyChange change(this, u"stylesheet"_s);
    // The old styles are dropped before the new ones are observed, because _stopObservingStyles
    // empties the whole table and would wipe the new entries as well.
    _stopObservingStyles();
    _stylesheet = stylesheet;
    _startObservingStyles();
}

// =============================================================================================
// The document
// =============================================================================================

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
    // Redo counts as undoing too.
    return undoManager && (undoManager->isUndoing() || undoManager->isRedoing());
}

bool Comic::elementIsSelected(Element* element) const
{
    // Without a document no element is selected, whereas elementIsFocused below answers true.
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

// =============================================================================================
// Undo
// =============================================================================================

UndoManager* Comic::prepareUndoWithInvocationTarget(const void* /*target*/)
{
    // Null means that nothing is to be recorded: notices are switched off, the comic is cleaned or
    // there is no document with an undo manager. Callers go on with the edit regardless.
    if (!shouldNotifyAllChanges() || _clean)
        return nullptr;
    UndoManager* undoManager = _undoManager();
    // Each manager is remembered once, so teardown still reaches its steps after the document has
    // gone or changed.
    if (undoManager && std::none_of(_undoManagersUsed.begin(), _undoManagersUsed.end(),
                                    [&](const QPointer<UndoManager>& used) { return used == undoManager; }))
        _undoManagersUsed.emplace_back(undoManager);
    return undoManager;
}

bool Comic::prepareUndoWithInvocationTarget(const void* target, std::function<void()> action)
{
    UndoManager* undoManager = prepareUndoWithInvocationTarget(target);
    if (!undoManager)
        return false;
    // Filed under the comic whoever asked, so the comic's teardown takes every inverse back.
    undoManager->registerUndo(this, std::move(action));
    return true;
}

void Comic::changeKeyPath(const QString& keyPath, const std::shared_ptr<Object>& object, const QVariant& value)
{
    // Uses the ordinary setter, so when undo runs this on an observed object, the change is
    // observed and filed in turn, which gives redo.
    if (object)
        object->setValueForKeyPath(value, keyPath);
}

void Comic::beginUndoGrouping()
{
    // Begin and end each ask for the manager anew. The document and the notice switch must
    // therefore stay as they are between the two, or the groups do not balance.
    if (UndoManager* undoManager = prepareUndoWithInvocationTarget(this))
        undoManager->beginUndoGrouping();
}

void Comic::endUndoGrouping()
{
    if (UndoManager* undoManager = prepareUndoWithInvocationTarget(this))
        undoManager->endUndoGrouping();
}

// =============================================================================================
// Sheets
// =============================================================================================

std::vector<std::shared_ptr<Sheet>> Comic::sheets() const
{
    // Callers walk a snapshot, so inserting or removing sheets during a loop does not disturb it.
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
    // Compares identity; the pointer is not followed, so null simply gives -1.
    for (size_t i = 0; i < _sheets.size(); ++i)
        if (_sheets[i].get() == sheet)
            return qsizetype(i);
    return -1;
}

// Lists the sheet alone, leaving its context and elements untouched; insertSheet adds those. This
// is also the inverse that removeObjectFromSheetsAtIndex files, where the elements come back
// through steps of their own.
void Comic::insertObjectInSheetsAtIndex(const std::shared_ptr<Sheet>& sheet, qsizetype index)
{
    if (!sheet) {
        logFailure(u"comic: no sheet to insert"_s);
        return;
    }
    if (index < 0 || index > countOfSheets()) {
        logFailure(u"comic: a sheet cannot be inserted at index %1 of %2"_s.arg(index).arg(countOfSheets()));
        return;
    }
    // The document hears of the sheet while the list is still unchanged, and again once it is in.
    if (_document)
        _document->comicWillAddSheet(this, sheet.get());
    startObservingStyledObject(sheet.get());
    // The index suffices for the inverse because undo runs backwards: by then the list looks as it
    // does right after this insert. The sheet is captured just to keep it alive.
    prepareUndoWithInvocationTarget(this, [this, index, sheet] { removeObjectFromSheetsAtIndex(index); });
    {
        std::lock_guard lock(_sheetsMutex);
        _sheets.insert(_sheets.begin() + index, sheet);
    }
    // Forgotten before the document is told, so page numbers it asks for in the callback are
    // counted from the new list.
    _forgetPageNumbers();
    if (_document)
        _document->comicDidAddSheet(this, sheet.get());
}

void Comic::removeObjectFromSheetsAtIndex(qsizetype index)
{
    if (index < 0 || index >= countOfSheets()) {
        logFailure(u"comic: no sheet to remove at index %1 of %2"_s.arg(index).arg(countOfSheets()));
        return;
    }
    // This reference keeps the sheet alive through the last callback, after the list has let go of
    // it.
    const std::shared_ptr<Sheet> sheet = sheetAtIndex(index);
    if (_document)
        _document->comicWillRemoveSheet(this, sheet.get());
    stopObservingStyledObject(sheet.get());
    // The inverse holds the sheet itself, so a removed sheet lives on as long as the undo step
    // does.
    prepareUndoWithInvocationTarget(this, [this, sheet, index] { insertObjectInSheetsAtIndex(sheet, index); });
    {
        std::lock_guard lock(_sheetsMutex);
        _sheets.erase(_sheets.begin() + index);
    }
    _forgetPageNumbers();
    if (_document)
        _document->comicDidRemoveSheet(this, sheet.get());
}

// Changes just the list and the page numbers: no document callback, no observer, no undo. The
// index is not checked and must lie between 0 and the count.
void Comic::_insertSheetOnly(const std::shared_ptr<Sheet>& sheet, qsizetype index)
{
    {
        std::lock_guard lock(_sheetsMutex);
        _sheets.insert(_sheets.begin() + index, sheet);
    }
    _forgetPageNumbers();
}

// Bare counterpart of _insertSheetOnly; the index must be below the count.
void Comic::_removeSheetOnly(qsizetype index)
{
    {
        std::lock_guard lock(_sheetsMutex);
        _sheets.erase(_sheets.begin() + index);
    }
    _forgetPageNumbers();
}

// Appends the sheet without listing its elements or adjusting its style. A sheet that already
// holds elements goes through insertSheet.
Comic* Comic::addSheet(const std::shared_ptr<Sheet>& sheet)
{
    if (!sheet)
        return this;
    sheet->setComic(this);
    insertObjectInSheetsAtIndex(sheet, countOfSheets());
    return this;
}

// Walks depth first, listing a container before its children. Comic and context are set before
// addElement, so the document's callbacks see the element in its place.
void Comic::_insertChildrenOf(ElementContext* container, bool adjustStyles)
{
    for (const std::shared_ptr<Element>& child : container->elements()) {
        child->setComic(this);
        child->setContext(container);
        addElement(child);
        child->setInitialized(true);
        if (adjustStyles)
            adjustStyleOfNewObject(child.get());
        if (child->isElementContext())
            _insertChildrenOf(static_cast<ElementContext*>(child.get()), adjustStyles);
    }
}

// Brings in a sheet with its whole content: the sheet first, then each element followed by its
// children at any depth. Elements are appended to the comic's flat list, whose order therefore
// follows insertion and not the order of the sheets.
Comic* Comic::insertSheet(const std::shared_ptr<Sheet>& sheet, qsizetype index)
{
    if (!sheet)
        return this;
    if (index < 0 || index > countOfSheets()) {
        logFailure(u"comic: a sheet cannot be inserted at index %1 of %2"_s.arg(index).arg(countOfSheets()));
        return this;
    }
    // A sheet is its own context, as rebuildElementsArray also sets it up.
    sheet->setContext(sheet.get());
    sheet->setComic(this);
    insertObjectInSheetsAtIndex(sheet, index);
    for (const std::shared_ptr<Element>& element : sheet->elements()) {
        element->setContext(sheet.get());
        element->setComic(this);
        insertObjectInElementsAtIndex(element, countOfElements());
        // Done after the insert, when the comic observes the element, so a switch to another style
        // is noticed.
        adjustStyleOfNewObject(element.get());
        // Children at any depth, so that a group inside a panel keeps its photos' undo too.
        if (element->isElementContext())
            _insertChildrenOf(static_cast<ElementContext*>(element.get()), true);
    }
    adjustStyleOfNewObject(sheet.get());
    return this;
}

// Takes the elements out of the comic's list before the sheet, so undo, running backwards, puts
// the sheet back first and then its elements. The sheet itself keeps its elements, and
// moveSheetAtIndex relies on that.
Comic* Comic::deleteSheet(Sheet* sheet)
{
    // Null is not found either and ends in the log line below, written as "nil".
    const qsizetype index = indexOfSheet(sheet);
    if (index < 0) {
        logFailure(u"comic: asked to delete %1 which is not one of its sheets"_s
                       .arg(sheet ? sheet->description() : u"nil"_s));
        return this;
    }
    const std::vector<std::shared_ptr<Element>> elements = sheet->elements();
    for (const std::shared_ptr<Element>& element : elements)
        deleteElement(element.get());
    removeObjectFromSheetsAtIndex(index);
    return this;
}

// Lists children again for a moved sheet. Comic, context and styles are still right, so unlike
// _insertChildrenOf it leaves them alone.
void Comic::_relistChildrenOf(ElementContext* container)
{
    for (const std::shared_ptr<Element>& child : container->elements()) {
        addElement(child);
        if (child->isElementContext())
            _relistChildrenOf(static_cast<ElementContext*>(child.get()));
    }
}

// The target index is the place the sheet has afterwards. Moving 0 to 2 in A B C D gives B C D
// after the removal and B C A D after the insert.
void Comic::moveSheetAtIndex(qsizetype from, qsizetype to)
{
    const qsizetype count = countOfSheets();
    // The target must be below the count, not equal to it: once the sheet is out, count - 1 is
    // already the end of the list.
    if (from < 0 || from >= count || to < 0 || to >= count) {
        logFailure(u"comic: a sheet cannot move from index %1 to %2 of %3"_s.arg(from).arg(to).arg(count));
        return;
    }
    const std::shared_ptr<Sheet> sheet = sheetAtIndex(from);
    deleteSheet(sheet.get());
    insertObjectInSheetsAtIndex(sheet, to);
    // deleteSheet took the elements off the comic's list, so they are listed again here, children
    // included.
    for (const std::shared_ptr<Element>& element : sheet->elements()) {
        insertObjectInElementsAtIndex(element, countOfElements());
        if (element->isElementContext())
            _relistChildrenOf(static_cast<ElementContext*>(element.get()));
    }
}

// Makes the sheet but does not insert it; the caller does. The style is null when the comic has no
// stylesheet or no default sheet style.
std::shared_ptr<Sheet> Comic::newBlankOnePageSheet()
{
    const std::shared_ptr<PageSettings> settings = pageSettings();
    const Size size = settings->pageSizeIncludingBleed();
    std::shared_ptr<StyleDef> style = _stylesheet ? _stylesheet->styleWithName(StyleNameDefault, u"Sheet"_s) : nullptr;
    std::shared_ptr<Sheet> sheet = makeModelObject<Sheet>(size, this, style);
    sheet->setLeftPage(std::make_shared<Page>());
    return sheet;
}

std::shared_ptr<Sheet> Comic::newBlankTwoPageSheet()
{
    const std::shared_ptr<PageSettings> settings = pageSettings();
    const Size page = settings->pageSizeIncludingBleed();
    // One left and one right bleed are taken off, as the two pages meet without a bleed between
    // them. Pages 450 wide with bleeds of 9 give 2 * 450 - 18 = 882.
    const Size size(2 * page.width - (settings->bleedLeftMargin() + settings->bleedRightMargin()), page.height);
    std::shared_ptr<StyleDef> style = _stylesheet ? _stylesheet->styleWithName(StyleNameDefault, u"Sheet"_s) : nullptr;
    std::shared_ptr<Sheet> sheet = makeModelObject<Sheet>(size, this, style);
    sheet->setLeftPage(std::make_shared<Page>());
    sheet->setRightPage(std::make_shared<Page>());
    return sheet;
}

std::shared_ptr<Sheet> Comic::addSheetInThemeAtIndex(qsizetype t, qsizetype index)
{
    const std::shared_ptr<Comic> template_ = theme();
    // A template is its own theme, and it does not copy sheets from itself.
    if (!template_ || template_.get() == this) {
        logFailure(u"comic: no template to copy sheet %1 from"_s.arg(t));
        return nullptr;
    }
    if (t < 0 || t >= template_->countOfSheets()) {
        logFailure(u"comic: the template has no sheet at index %1 of %2"_s.arg(t).arg(template_->countOfSheets()));
        return nullptr;
    }
    // Both indexes are checked before the copy is made, so a refused call has no work to throw
    // away.
    if (index < 0 || index > countOfSheets()) {
        logFailure(u"comic: a sheet cannot be inserted at index %1 of %2"_s.arg(index).arg(countOfSheets()));
        return nullptr;
    }
    const std::shared_ptr<StyledObject> copied = template_->sheetAtIndex(t)->copy();
    auto sheet = std::dynamic_pointer_cast<Sheet>(copied);
    if (!sheet) {
        logFailure(u"comic: sheet %1 of the template could not be copied"_s.arg(t));
        return nullptr;
    }
    sheet->setComic(this);
    // The copy still has the template's page layout, so it is fitted to this comic's settings
    // before insertSheet lists it and adjusts its styles.
    sheet->updateForNewPageSettings(*pageSettings());
    insertSheet(sheet, index);
    return sheet;
}

// Tells whether a spread may follow the sheet at the index. With a single page 1, a spread on 2
// and 3 and a single page 4, the answers are yes, yes and no: the spread has to begin on an even
// page.
bool Comic::willAcceptTwoPageSheetAtIndex(qsizetype index) const
{
    const qsizetype count = countOfSheets();
    if (count == 0) {
        logFailure(u"comic: a comic without sheets has no sheet for a spread to follow"_s);
        return false;
    }
    // An index outside the list stands for the last sheet, so -1 asks about adding at the end.
    if (index < 0 || index >= count)
        index = count - 1;
    const std::shared_ptr<Sheet> sheet = sheetAtIndex(index);
    if (sheet->isTwoPageSpread())
        return true;
    const std::shared_ptr<Page> left = sheet->leftPage();
    return left && numberOfPage(left.get()) % 2 == 1;
}

// =============================================================================================
// Elements and extras
// =============================================================================================

qsizetype Comic::indexOfElement(const Element* element) const
{
    for (size_t i = 0; i < _elements.size(); ++i)
        if (_elements[i].get() == element)
            return qsizetype(i);
    return -1;
}

void Comic::insertObjectInElementsAtIndex(const std::shared_ptr<Element>& element, qsizetype index)
{
    if (!element) {
        logFailure(u"comic: no element to insert"_s);
        return;
    }
    if (index < 0 || index > countOfElements()) {
        logFailure(u"comic: an element cannot be inserted at index %1 of %2"_s.arg(index).arg(countOfElements()));
        return;
    }
    if (_document)
        _document->comicWillAddElement(this, element.get());
    // The style is marked without a search, as the element going in uses it; removal has to look
    // through the list.
    if (const std::shared_ptr<StyleDef> style = element->style())
        style->setInUse(true);
    startObservingStyledObject(element.get());
    // The element is captured to keep it alive and the index is what the inverse uses, as with
    // sheets.
    prepareUndoWithInvocationTarget(this, [this, element, index] { removeObjectFromElementsAtIndex(index); });
    _elements.insert(_elements.begin() + index, element);
    if (_document)
        _document->comicDidAddElement(this, element.get());
}

void Comic::removeObjectFromElementsAtIndex(qsizetype index)
{
    if (index < 0 || index >= countOfElements()) {
        logFailure(u"comic: no element to remove at index %1 of %2"_s.arg(index).arg(countOfElements()));
        return;
    }
    // Holds the element until the document has been told, since the list may have had the last
    // reference.
    const std::shared_ptr<Element> element = _elements[size_t(index)];
    if (_document)
        _document->comicWillRemoveElement(this, element.get());
    prepareUndoWithInvocationTarget(this, [this, element, index] { insertObjectInElementsAtIndex(element, index); });
    stopObservingStyledObject(element.get());
    _elements.erase(_elements.begin() + index);
    // Must follow the erase, or the search would find the element being removed. With two elements
    // sharing a style, the first removal leaves the flag set and the second clears it.
    if (const std::shared_ptr<StyleDef> style = element->style())
        style->setInUse(_styleInUse(style.get()));
    if (_document)
        _document->comicDidRemoveElement(this, element.get());
}

qsizetype Comic::indexOfExtra(const StyledObject* extra) const
{
    for (size_t i = 0; i < _extras.size(); ++i)
        if (_extras[i].get() == extra)
            return qsizetype(i);
    return -1;
}

// Works like the insert for elements, with the extras' own callbacks. Extras are not part of the
// flat element list, so element counts and indexes do not change.
void Comic::insertObjectInExtrasAtIndex(const std::shared_ptr<StyledObject>& extra, qsizetype index)
{
    if (!extra) {
        logFailure(u"comic: no extra to insert"_s);
        return;
    }
    if (index < 0 || index > countOfExtras()) {
        logFailure(u"comic: an extra cannot be inserted at index %1 of %2"_s.arg(index).arg(countOfExtras()));
        return;
    }
    if (_document)
        _document->comicWillAddExtra(this, extra.get());
    if (const std::shared_ptr<StyleDef> style = extra->style())
        style->setInUse(true);
    startObservingStyledObject(extra.get());
    prepareUndoWithInvocationTarget(this, [this, extra, index] { removeObjectFromExtrasAtIndex(index); });
    _extras.insert(_extras.begin() + index, extra);
    if (_document)
        _document->comicDidAddExtra(this, extra.get());
}

void Comic::removeObjectFromExtrasAtIndex(qsizetype index)
{
    if (index < 0 || index >= countOfExtras()) {
        logFailure(u"comic: no extra to remove at index %1 of %2"_s.arg(index).arg(countOfExtras()));
        return;
    }
    const std::shared_ptr<StyledObject> extra = _extras[size_t(index)];
    if (_document)
        _document->comicWillRemoveExtra(this, extra.get());
    prepareUndoWithInvocationTarget(this, [this, extra, index] { insertObjectInExtrasAtIndex(extra, index); });
    stopObservingStyledObject(extra.get());
    _extras.erase(_extras.begin() + index);
    if (const std::shared_ptr<StyleDef> style = extra->style())
        style->setInUse(_styleInUse(style.get()));
    if (_document)
        _document->comicDidRemoveExtra(this, extra.get());
}

Comic* Comic::addElement(const std::shared_ptr<Element>& element)
{
    insertObjectInElementsAtIndex(element, countOfElements());
    return this;
}

// Removes the children before their container, at any depth, so undo restores the container first.
// Just the comic's list changes here; the element stays in its context.
Comic* Comic::deleteElement(Element* element)
{
    if (!element)
        return this;
    if (element->isElementContext()) {
        // A copy, so the loop does not depend on what the removals do to the container.
        const std::vector<std::shared_ptr<Element>> children = static_cast<ElementContext*>(element)->elements();
        for (const std::shared_ptr<Element>& child : children)
            deleteElement(child.get());
    }
    const qsizetype index = indexOfElement(element);
    if (index < 0) {
        logFailure(u"***** asked to delete %1 which has no index"_s.arg(element->description()));
        return this;
    }
    removeObjectFromElementsAtIndex(index);
    return this;
}

Comic* Comic::moveElementToContext(Element* element, ElementContext* context)
{
    if (!element || !context)
        return this;
    // The old context may hold the last other reference, and its deleteElement could then free the
    // element before the new context gets it.
    const std::shared_ptr<Object> keep = keepAlive(element);
    auto shared = std::dynamic_pointer_cast<Element>(keep);
    if (!shared)
        return this;
    // An element without a context is simply added to the new one.
    if (ElementContext* current = element->context())
        current->deleteElement(element);
    context->addElement(shared);
    return this;
}

Comic* Comic::addExtra(const std::shared_ptr<StyledObject>& extra)
{
    insertObjectInExtrasAtIndex(extra, countOfExtras());
    return this;
}

Comic* Comic::deleteExtra(StyledObject* extra)
{
    const qsizetype index = indexOfExtra(extra);
    if (index < 0) {
        logFailure(u"comic: asked to delete the extra %1 which it does not hold"_s
                       .arg(extra ? extra->description() : u"nil"_s));
        return this;
    }
    removeObjectFromExtrasAtIndex(index);
    return this;
}

void Comic::labelElement(Element* element)
{
    if (!element)
        return;
    QString typeName = element->typeName();
    // A type without a name counts under its class: an empty key cannot be stored.
    if (typeName.isEmpty())
        typeName = element->className();
    // A type not counted yet reads as 0, so its first element gets 1; after three panels the next
    // is labelled with 4.
    const int count = _elementLabels.value(typeName).toInt() + 1;
    _setLabelCount(typeName, count);
    element->setLabel(u"%1 %2"_s.arg(typeName).arg(count));
}

void Comic::_setLabelCount(const QString& typeName, int count)
{
    // Undoing the step that labelled an element takes its number back with it, so an undone
    // session leaves the document as it was; deleting an element never lowers a counter.
    const QVariant old = _elementLabels.value(typeName);
    // The inverse calls a recording method again, which files the opposite step for redo. A type
    // that had no counter gets its entry removed, not set to 0, so the saved labels match the
    // earlier state.
    prepareUndoWithInvocationTarget(this, [this, typeName, old] {
        if (old.isValid())
            _setLabelCount(typeName, old.toInt());
        else
            _removeLabelCount(typeName);
    });
    _elementLabels.insert(typeName, count);
}

void Comic::_removeLabelCount(const QString& typeName)
{
    const QVariant old = _elementLabels.value(typeName);
    if (!old.isValid())
        return;
    // The old value is valid at this point, so the inverse can always be a plain set.
    prepareUndoWithInvocationTarget(this, [this, typeName, old] { _setLabelCount(typeName, old.toInt()); });
    _elementLabels.remove(typeName);
}

// Ties an object that comes from elsewhere to this comic's styles. If the stylesheet has a style
// of the same name for the object's class, the object is based on that one; otherwise its own
// style joins the stylesheet. Sub-objects follow the same rule under their own class names.
void Comic::adjustStyleOfNewObject(StyledObject* object)
{
    if (!object || !_stylesheet)
        return;
    const std::shared_ptr<StyleDef> own = object->style();
    if (!own)
        return;
    const QString type = object->className();
    if (std::shared_ptr<StyleDef> found = _stylesheet->styleWithName(own->name(), type)) {
        // An object already on the comic's style is left alone, so no needless style change is
        // noticed or recorded.
        if (found != own)
            object->setBaseStyle(found);
    } else {
        _stylesheet->addStyle(own, type);
    }
    for (const std::shared_ptr<StyledObject>& sub : object->subStyledObjects())
        adjustStyleOfNewObject(sub.get());
}

// =============================================================================================
// Pages
// =============================================================================================

unsigned Comic::countOfPages() const
{
    unsigned count = 0;
    // A single page plus a spread counts 1 + 2 = 3.
    for (const std::shared_ptr<Sheet>& sheet : sheets())
        count += sheet->isTwoPageSpread() ? 2 : 1;
    return count;
}

std::vector<std::shared_ptr<Page>> Comic::pages() const
{
    std::vector<std::shared_ptr<Page>> pages;
    for (const std::shared_ptr<Sheet>& sheet : sheets()) {
        pages.push_back(sheet->leftPage());
        if (std::shared_ptr<Page> right = sheet->rightPage())
            pages.push_back(right);
    }
    return pages;
}

// The pointers are not owned: they stay usable while the pages live, which a removal of their
// sheet may end.
std::vector<ExporterSDK::ExportPage*> Comic::exportPages() const
{
    std::vector<ExporterSDK::ExportPage*> list;
    for (const std::shared_ptr<Page>& page : pages())
        list.push_back(page.get());
    return list;
}

void Comic::_forgetPageNumbers()
{
    std::lock_guard lock(_pageNumbersMutex);
    _cachedPageNumbers.clear();
}

// Numbers start at 1 and run through the sheets, left page before right. For a single sheet
// followed by a spread, the pages are 1, 2 and 3. Answers come from a cache that each change of
// the sheet list empties.
unsigned Comic::numberOfPage(const Page* page) const
{
    if (!page)
        return kPageNotFound;
    {
        std::lock_guard lock(_pageNumbersMutex);
        const auto it = _cachedPageNumbers.constFind(page);
        if (it != _cachedPageNumbers.constEnd())
            return it->second;
    }
    // Checked before the walk, so a page of another comic gets kPageNotFound.
    if (!page->sheet() || !containsSheet(page->sheet()))
        return kPageNotFound;
    // The list is copied before the page number lock is taken, so this method does not hold both
    // mutexes at once.
    const std::vector<std::shared_ptr<Sheet>> all = sheets();
    std::lock_guard lock(_pageNumbersMutex);
    // One walk numbers every page, so asking for each page in turn costs one walk in all.
    unsigned n = 0;
    unsigned found = 0;
    for (const std::shared_ptr<Sheet>& sheet : all) {
        ++n;
        if (std::shared_ptr<Page> left = sheet->leftPage()) {
            // The number found first stays if a page turns up twice, and the search below follows
            // the same rule.
            if (!_cachedPageNumbers.contains(left.get()))
                _cachedPageNumbers.insert(left.get(), {left, n});
            if (left.get() == page && !found)
                found = n;
        }
        if (std::shared_ptr<Page> right = sheet->rightPage()) {
            ++n;
            if (!_cachedPageNumbers.contains(right.get()))
                _cachedPageNumbers.insert(right.get(), {right, n});
            if (right.get() == page && !found)
                found = n;
        }
    }
    return found ? found : n;
}

float Comic::bottomMargin() const
{
    return pageSettings()->bottomMargin();
}

float Comic::topMargin() const
{
    return pageSettings()->topMargin();
}

float Comic::rightMargin() const
{
    return pageSettings()->rightMargin();
}

float Comic::leftMargin() const
{
    return pageSettings()->leftMargin();
}

Size Comic::pageSize() const
{
    return pageSettings()->pageSize();
}

unsigned Comic::orientation() const
{
    return pageSettings()->orientation();
}

// =============================================================================================
// Queries
// =============================================================================================

bool Comic::isUsingImage(const QString& uuid) const
{
    // The sheets are asked first; template, extras and styles follow only if none of them uses the
    // image.
    for (const std::shared_ptr<Sheet>& sheet : sheets())
        if (sheet->isUsingImage(uuid))
            return true;
    return nonElementsAreUsingImage(uuid);
}

bool Comic::nonElementsAreUsingImage(const QString& uuid) const
{
    // The const_cast is needed because theme() may have to read the template from disk, so the
    // first question can cost a file read.
    const std::shared_ptr<Comic> template_ = const_cast<Comic*>(this)->theme();
    // A template is its own theme; without the identity test it would ask itself without end.
    if (template_ && template_.get() != this && template_->isUsingImage(uuid))
        return true;
    // A template answers for its sheets alone, unless it is posing, when its extras and styles are
    // looked at too.
    if (_isTheme && !_isPosingAsTheme)
        return false;
    for (const std::shared_ptr<StyledObject>& extra : _extras) {
        auto element = std::dynamic_pointer_cast<Element>(extra);
        if (element && element->isUsingImage(uuid))
            return true;
    }
    return _stylesheet && _stylesheet->isUsingImage(uuid);
}

// =============================================================================================
// Change recording
// =============================================================================================

void Comic::startObservingStyledObject(StyledObject* object)
{
    if (!object)
        return;
    // Prior notices tell whether a style key was overridden before its change.
    object->addPropertyObserver(this, KeyValueObservingOption::New | KeyValueObservingOption::Old |
                                          KeyValueObservingOption::Prior,
                                nullptr);
}

void Comic::startObservingStyledObjects(const std::vector<std::shared_ptr<StyledObject>>& objects)
{
    for (const std::shared_ptr<StyledObject>& object : objects)
        startObservingStyledObject(object.get());
}

// Ends the observation and leaves the object usable, as removal needs, because undo may bring the
// object back.
void Comic::stopObservingStyledObject(StyledObject* object)
{
    if (object)
        object->removePropertyObserver(this);
}

// For teardown: besides ending the observation it cleans each object. The single form above is the
// one for objects that may return.
void Comic::stopObservingStyledObjects(const std::vector<std::shared_ptr<StyledObject>>& objects)
{
    for (const std::shared_ptr<StyledObject>& object : objects) {
        stopObservingStyledObject(object.get());
        // Comes after the observer is gone, so changes the object makes while cleaning are not
        // recorded.
        object->clean();
    }
}

// Elements are not covered here, since insertObjectInElementsAtIndex observes each one as it is
// listed.
void Comic::_startObservingSheets()
{
    for (const std::shared_ptr<Sheet>& sheet : sheets())
        startObservingStyledObject(sheet.get());
}

void Comic::_startObservingExtras()
{
    startObservingStyledObjects(_extras);
}

void Comic::_stopObservingSheets()
{
    const std::vector<std::shared_ptr<Sheet>> all = sheets();
    stopObservingStyledObjects(std::vector<std::shared_ptr<StyledObject>>(all.begin(), all.end()));
}

void Comic::_stopObservingElements()
{
    stopObservingStyledObjects(std::vector<std::shared_ptr<StyledObject>>(_elements.begin(), _elements.end()));
}

void Comic::_stopObservingExtras()
{
    stopObservingStyledObjects(_extras);
}

void Comic::_startObservingStyles()
{
    // Edits to a template's styles are not this comic's to undo, so a template observes none.
    if (_isTheme || !_stylesheet)
        return;
    std::vector<std::shared_ptr<StyleDef>> all;
    for (const StyleList& list : _stylesheet->styles())
        all.insert(all.end(), list.begin(), list.end());
    stylesheetDidAddStyles(all);
}

void Comic::_stopObservingStyles()
{
    if (_isTheme || _clean)
        return;
    std::vector<std::shared_ptr<StyleDef>> all;
    // Collected first because _stopObservingStyle erases from the table being walked. Styles that
    // have died meanwhile cannot be locked and are left for the next step.
    for (auto it = _observedStyles.cbegin(); it != _observedStyles.cend(); ++it)
        if (std::shared_ptr<StyleDef> style = it->style.lock())
            all.push_back(style);
    stylesheetDidRemoveStyles(all);
    // What remains belongs to styles already destroyed. Their notification registrations are
    // separate from the styles and still have to be taken back.
    for (const ObservedStyle& left : std::as_const(_observedStyles))
        NotificationCenter::defaultCenter().removeObserver(left.edits);
    _observedStyles.clear();
}

void Comic::_observeStyle(const std::shared_ptr<StyleDef>& style)
{
    // The table is the guard against observing a style twice, which would file two undo steps for
    // one edit.
    if (!style || _observedStyles.contains(style.get()))
        return;
    // Two channels: the name is observed as a property, while value edits arrive as notifications
    // from this one style and go to _recordStyleEdit.
    style->addObserver(this, LocalizedNameKey, KeyValueObservingOption::Old);
    ObservedStyle observed{style, 0};
    observed.edits = NotificationCenter::defaultCenter().addObserver(
        this, StyleValueChangedNotification, static_cast<const QObject*>(style.get()),
        [this](const Notification& notification) { _recordStyleEdit(notification); });
    // The registration is kept with the entry so that it can be removed even when the style is
    // gone.
    _observedStyles.insert(style.get(), observed);
}

void Comic::_stopObservingStyle(const std::shared_ptr<StyleDef>& style)
{
    if (!style)
        return;
    const auto it = _observedStyles.find(style.get());
    // A style not in the table was never observed or is already dropped, so removing it again does
    // nothing.
    if (it == _observedStyles.end())
        return;
    style->removeObserver(this, LocalizedNameKey);
    NotificationCenter::defaultCenter().removeObserver(it->edits);
    _observedStyles.erase(it);
}

void Comic::stylesheetDidAddStyles(const std::vector<std::shared_ptr<StyleDef>>& styles)
{
    for (const std::shared_ptr<StyleDef>& style : styles)
        _observeStyle(style);
}

void Comic::stylesheetDidRemoveStyles(const std::vector<std::shared_ptr<StyleDef>>& styles)
{
    for (const std::shared_ptr<StyleDef>& style : styles)
        _stopObservingStyle(style);
}

void Comic::stylesheetDidAddStyle(const std::shared_ptr<StyleDef>& style)
{
    if (_isTheme)
        return;
    _observeStyle(style);
    if (_theme && _theme.get() != this)
        _theme->stylesheetDidAddStyle(style);
}

void Comic::stylesheetDidRemoveStyle(const std::shared_ptr<StyleDef>& style)
{
    if (_isTheme)
        return;
    _stopObservingStyle(style);
    if (_theme && _theme.get() != this)
        _theme->stylesheetDidRemoveStyle(style);
}

bool Comic::_styleInUse(const StyleDef* style) const
{
    // Compares identity, so a style of the same name in another stylesheet does not count.
    return std::any_of(_elements.begin(), _elements.end(),
                       [style](const std::shared_ptr<Element>& element) { return element->style().get() == style; });
}

void Comic::_styleReplaced(Object* object, const ChangeRecord& change)
{
    const std::shared_ptr<StyleDef> oldStyle = styleFromVariant(change.oldValue);
    const std::shared_ptr<StyleDef> newStyle = styleFromVariant(change.newValue);
    // The object's registration for the comic follows its style: StyledObject re-registers
    // the observers it holds when the style changes; here only the in-use flags move.
    Q_UNUSED(object);
    // The search runs after the change: the old style keeps its flag if another element still uses
    // it.
    if (oldStyle)
        oldStyle->setInUse(_styleInUse(oldStyle.get()));
    if (newStyle)
        newStyle->setInUse(_styleInUse(newStyle.get()));
}

// Each change of an observed object arrives twice, before and after. The first call notes whether
// the object had its own value for the key; the second combines that with the present state to
// decide who records the change and how undo restores it.
void Comic::observeValueForKeyPath(const QString& keyPath, Object* object, const ChangeRecord& change, void*)
{
    auto* styled = dynamic_cast<StyledObject*>(object);
    if (change.isPrior) {
        // A list and not a single flag, because a change can start another change of the same key
        // before it ends. The inner one ends first and takes the last entry.
        if (styled && keyPath != StyleKey)
            _overriddenBeforeChange[{object, keyPath}].append(styled->isKeyOverridden(keyPath));
        return;
    }
    bool wasOverridden = false;
    if (styled) {
        auto it = _overriddenBeforeChange.find({object, keyPath});
        if (it != _overriddenBeforeChange.end()) {
            if (!it->isEmpty())
                wasOverridden = it->takeLast();
            // Empty entries are removed, so the table does not gather raw pointers to objects that
            // may be gone.
            if (it->isEmpty())
                _overriddenBeforeChange.erase(it);
        }
    }
    if (keyPath == StyleKey)
        _styleReplaced(object, change);
    if (!styled)
        return;  // the styles' names end here
    // A style key that is the style's own value before and after is recorded once, by the
    // style's own notification. One that was or is an override is the object's and recorded
    // here, so resetting an override to the style's value undoes too.
    if (!styled->isKeyOverridden(keyPath) && !wasOverridden) {
        const std::shared_ptr<StyleDef> style = styled->style();
        if (style && style->hasKey(keyPath))
            return;
    }
    // Example: resetting an own fill to the style's value notes true before and finds no override
    // after. It reaches this line with wasOverridden true, and undo gives the object its own value
    // back. A frame change, not being a style key, takes the other branch.
    if (styled->isStyleKey(keyPath))
        _recordStyleValueChange(keyPath, styled, change.oldValue, wasOverridden);
    else
        _recordChange(keyPath, object, change.oldValue);
}

void Comic::_recordChange(const QString& keyPath, Object* object, const QVariant& oldValue)
{
    std::shared_ptr<Object> target = keepAlive(object);
    if (!target)
        return;
    // The inverse sets the old value through changeKeyPath and holds the object, which may have
    // left the comic by the time undo runs.
    prepareUndoWithInvocationTarget(this, [this, keyPath, target, oldValue] { changeKeyPath(keyPath, target, oldValue); });
}

void Comic::_recordStyleValueChange(const QString& key, StyledObject* object, const QVariant& oldValue, bool wasOwn)
{
    // The value alone cannot tell an own value from the style's when both are equal: undo puts
    // back which of the two it was.
    std::shared_ptr<Object> keep = keepAlive(object);
    if (!keep)
        return;
    prepareUndoWithInvocationTarget(this, [key, keep, oldValue, wasOwn] {
        // The cast is valid because keep was taken from the StyledObject passed in.
        static_cast<StyledObject&>(*keep).restoreStyleValue(oldValue, key, wasOwn);
    });
}

void Comic::stylePropertyChanged(const Notification& notification)
{
    // Each style heard through several objects would otherwise be recorded once per object.
    if (_observedStyles.contains(qobject_cast<StyleDef*>(notification.object)))
        return;
    _recordStyleEdit(notification);
}

void Comic::_recordStyleEdit(const Notification& notification)
{
    // Key and old value come from the notification, since the style already holds the new value.
    const QString keyPath = notification.userInfo.value(StyleValueChangedNotificationKeyPathKey).toString();
    const QVariant old = notification.userInfo.value(StyleValueChangedNotificationOldValueKey);
    auto* style = qobject_cast<StyleDef*>(notification.object);
    // The inverse holds the style, so it can still run after the style left the stylesheet.
    std::shared_ptr<Object> keep = style ? style->weak_from_this().lock() : nullptr;
    if (!keep)
        return;
    prepareUndoWithInvocationTarget(this, [this, keyPath, keep, old] { changeKeyPath(keyPath, keep, old); });
}

// =============================================================================================
// Persistence and templates
// =============================================================================================

QVariantMap Comic::_revisionInfo()
{
    QString date;
    {
        std::lock_guard lock(revisionDateMutex);
        // Copied under the lock, so a change of the fixed date from another thread cannot be read
        // halfway.
        if (fixedRevisionDate)
            date = *fixedRevisionDate;
    }
    // The test is for null, so a fixed date that is empty but not null is written as it is. The
    // time is taken in UTC, which is what the "+0000" says.
    if (date.isNull())
        date = QDateTime::currentDateTimeUtc().toString(u"yyyy-MM-dd HH:mm:ss"_s) + u" +0000"_s;
    QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty())
        version = u"1"_s;
    return {{RevisionVersionKey, version}, {RevisionDateKey, date}};
}

void Comic::setRevisionDateForTesting(const std::optional<QString>& date)
{
    std::lock_guard lock(revisionDateMutex);
    fixedRevisionDate = date;
}

// Brings a decoded comic to the state that a comic built in memory reaches through its setters.
// The elements are listed and observed by rebuildElementsArray; sheets, extras and styles need
// their own calls.
void Comic::prepareForEdits()
{
    if (_stylesheet)
        _stylesheet->setComic(this);
    setupForScriptingWithContainer(nullptr, u"comic"_s);
    rebuildElementsArray();
    _startObservingSheets();
    _startObservingExtras();
    _startObservingStyles();
}

// Makes the flat list again from the sheets, which hold the real structure. The old entries are
// dropped without document callbacks or undo steps, while the new ones go in through addElement
// like any other.
void Comic::rebuildElementsArray()
{
    for (const std::shared_ptr<Element>& element : _elements)
        stopObservingStyledObject(element.get());
    _elements.clear();
    for (const std::shared_ptr<Sheet>& sheet : sheets()) {
        sheet->setComic(this);
        sheet->setContext(sheet.get());
        std::vector<std::pair<std::shared_ptr<Element>, ElementContext*>> all;
        // The whole sheet is gathered before anything is linked, so the loop below does not depend
        // on the containers it changes.
        collectElements(sheet.get(), all);
        for (const auto& [element, container] : all) {
            // Comic and context come before addElement and the initialised mark comes last, the
            // order _insertChildrenOf keeps too.
            element->setComic(this);
            element->setContext(container);
            addElement(element);
            element->setupForScriptingWithContainer(this, element->scriptingKey());
            element->setInitialized(true);
        }
        sheet->setupForScriptingWithContainer(this, sheet->scriptingKey());
    }
    for (const std::shared_ptr<StyledObject>& extra : _extras)
        extra->setComic(this);
}

std::shared_ptr<Comic> Comic::theme()
{
    // Null if no shared_ptr owns the comic, as is the case while its constructor is still running.
    if (_isTheme)
        return std::static_pointer_cast<Comic>(weak_from_this().lock());
    // Loads at most once by itself: success fills _theme, and failure leaves the flag set.
    if (!_theme && !_themeLoadFailed)
        _loadTheme();
    return _theme;
}

void Comic::setTheme(const std::shared_ptr<Comic>& theme)
{
    PropertyChange change(this, u"theme"_s);
    _theme = theme;
}

void Comic::setIsTheme(bool isTheme)
{
    PropertyChange change(this, u"isTheme"_s);
    _isTheme = isTheme;
}

void Comic::setIsPosingAsTheme(bool posing)
{
    PropertyChange change(this, u"isPosingAsTheme"_s);
    _isPosingAsTheme = posing;
}

void Comic::_loadTheme()
{
    _theme.reset();
    // One attempt: a template that cannot be read is not read again on every question.
    _themeLoadFailed = true;
    if (!_themeURL.isValid() || !_themeURL.isLocalFile()) {
        // A comic built on no template has an empty URL and is passed over quietly; any other
        // unusable URL is logged.
        if (!_themeURL.isEmpty())
            logFailure(u"comic: the template %1 is not a file"_s.arg(_themeURL.toString()));
        return;
    }
    const QString package = _themeURL.toLocalFile();
    // The comparison is exact, so the same extension in capitals is refused.
    if (QFileInfo(package).suffix() != TemplateExtension) {
        logFailure(u"comic: %1 is not a template package"_s.arg(package));
        return;
    }
    const QString path = package + u'/' + TemplateIndexFile;
    const QFileInfo index(path);
    // The index has to be a regular file, not a link, and neither empty nor over the size limit.
    // This is settled before parsing starts, so an oversized file is never loaded into memory.
    if (!index.exists() || !index.isFile() || index.isSymLink() || index.size() <= 0 || index.size() > MaxTemplateIndexSize) {
        logFailure(u"comic: the template %1 has no readable \"index.xml\""_s.arg(package));
        return;
    }
    // Registered before reading, so the archive's elements in the custom namespace can be
    // resolved.
    DWXMLUnarchiver::setCustomNamespacePrefix(kDWXMLCustomNamespacePrefix, kDWXMLCustomNamespaceURI);
    // The cast also turns away an archive that was read but whose root object is something other
    // than a comic.
    auto theme = std::dynamic_pointer_cast<Comic>(DWXMLUnarchiver::unarchiveObjectWithFile(path, nullptr));
    if (!theme) {
        logFailure(u"comic: the template %1 holds no comic"_s.arg(package));
        return;
    }
    theme->setIsTheme(true);
    _theme = theme;
    // Cleared only here, so each early return above leaves the failure standing.
    _themeLoadFailed = false;
}

REGISTER_MODEL_CLASS(Comic);
