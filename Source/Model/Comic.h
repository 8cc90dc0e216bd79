// The root of one comic in memory: the sheets in reading order, a flat list of every placed
// element (the elements on each sheet and those inside their containers), the extras (element
// copies kept for reuse), the per-type label counters, the page geometry, the view state and
// the stylesheet.
//
// Every addition or removal of a sheet, an element or an extra goes through one collection
// mutator, which tells the document before and after, records the inverse for undo and starts
// or stops the recording of the object's changes.
//
// Change recording: the comic observes each sheet, element and extra it holds (their plain
// properties, their style keys and their style's changed notification) and registers with the
// document's undo manager the change that puts the old value back. Replaying that change is
// itself observed, which gives redo. Every inverse is filed under the comic, so the comic's
// teardown removes them all from the undo manager; inverses hold their objects, so undo never
// reaches a freed one.
//
// Persistence: keyed coding of the comic with its revision history, and the link to the
// template (a comic of its own, read lazily from a ".fyntpl" package) it was built on.
//
// Threads: main thread, except that the sheets' background renderers read the sheet list, the
// page settings and page numbers; those are guarded.
#pragma once

#include "Exporter/SDK/ExportComic.h"
#include "Model/ScriptableObject.h"
#include "Model/StyledObject.h"
#include "Platform/Geometry/Geometry.h"
#include "Styles/StylesheetComic.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class DocumentServices;
class Element;
class ElementContext;
class Page;
class PageSettings;
class Sheet;
class StyleDef;
class Stylesheet;
class UndoManager;
class ViewSettings;

class Comic : public ScriptableObject, public StylesheetComic, public StylePropertyObserver,
              public ExporterSDK::ExportComic
{
    Q_OBJECT
    Q_INTERFACES(ExporterSDK::ExportComic)
    Q_PROPERTY(std::shared_ptr<PageSettings> pageSettings READ pageSettings WRITE setPageSettings)
    Q_PROPERTY(std::shared_ptr<ViewSettings> viewSettings READ viewSettings WRITE setViewSettings)
    Q_PROPERTY(std::shared_ptr<Stylesheet> stylesheet READ stylesheet WRITE setStylesheet)
    Q_PROPERTY(bool usePageSetup READ usePageSetup WRITE setUsePageSetup)
    Q_PROPERTY(int effectiveDPI READ effectiveDPI WRITE setEffectiveDPI)
    Q_PROPERTY(QString uuid READ uuid)
    Q_PROPERTY(bool isTheme READ isTheme WRITE setIsTheme)
    Q_PROPERTY(bool isPosingAsTheme READ isPosingAsTheme WRITE setIsPosingAsTheme)

public:
    // The page number of a page whose sheet is not in the comic (2^31 - 1).
    static constexpr unsigned kPageNotFound = 0x7fffffff;
    // The element classes a new comic has a default style for, in this order.
    static const QStringList& defaultStyleTypes();

    // ---- Construction and teardown ----

    // An empty comic: a new uuid, the "dpi" user default, the page geometry following the page
    // setup, default page and view settings, a default stylesheet.
    Comic();
    Comic(const std::shared_ptr<PageSettings>& pageSettings, const std::shared_ptr<ViewSettings>& viewSettings,
          DocumentServices* document);
    // A comic built on a template: copies of the template's page settings, view settings,
    // stylesheet, label counters and extras (editing the new comic never changes the template),
    // its page-setup flag, picture entries and resolution; a new uuid and no sheets.
    Comic(const std::shared_ptr<Comic>& theme, const QUrl& themeURL, DocumentServices* document);
    // Reads the keys written by encodeWithCoder, then binds the comic for editing.
    explicit Comic(Coder& coder);
    ~Comic() override;

    void encodeWithCoder(Coder& coder) const override;

    // Teardown, once: stops observing and tears down the elements, sheets and extras, stops
    // observing the styles, removes the comic's inverses from the undo manager and leaves the
    // notification centre.
    virtual void clean();
    bool isClean() const { return _clean; }
    // From the start of clean() on: the comic's sheets render no more.
    bool isCleaning() const { return _cleaning || _clean; }

    // Whether the comic's objects announce every change, track their styles and render their
    // backgrounds; preview comics answer false.
    virtual bool shouldNotifyAllChanges() const { return true; }

    // "Comic:[0x...] sheets: n  elts: n  theme: YES|NO".
    QString description() const override;

    // ---- Settings (read by sheet renderers on other threads too) ----

    std::shared_ptr<PageSettings> pageSettings() const;
    void setPageSettings(const std::shared_ptr<PageSettings>& pageSettings);
    std::shared_ptr<ViewSettings> viewSettings() const;
    void setViewSettings(const std::shared_ptr<ViewSettings>& viewSettings);
    bool usePageSetup() const { return _usePageSetup; }
    void setUsePageSetup(bool usePageSetup);
    int effectiveDPI() const { return _effectiveDPI; }
    void setEffectiveDPI(int dpi);
    QString uuid() const { return _uuid; }

    // The size scaled by effectiveDPI / 72 (computed in double precision).
    Size convertSizeUsingEffectiveDPI(Size size) const;

    // ---- Stylesheet ----

    std::shared_ptr<Stylesheet> stylesheet() const { return _stylesheet; }
    // Moves the style observation to the new stylesheet; does not set its back pointer.
    void setStylesheet(const std::shared_ptr<Stylesheet>& stylesheet);

    // ---- The document ----

    // Not owned: the document owns the comic and clears the link before it goes.
    DocumentServices* document() const { return _document; }
    void setDocument(DocumentServices* document);

    // The document's undo manager; nil without a document.
    UndoManager* _undoManager() const;
    // Whether the document's undo manager is undoing or redoing right now.
    bool _isUndoing() const;

    // Answers of the document; without one: not selected, focused, nothing to redraw.
    virtual bool elementIsSelected(Element* element) const;
    virtual bool elementIsFocused(Element* element) const;
    virtual bool shouldRedrawRect(const Rect& rect, Sheet* fromSheet) const;

    // ---- Sheets ----

    // The sheets in reading order, as a copy: the sheets' render workers ask too.
    std::vector<std::shared_ptr<Sheet>> sheets() const;
    qsizetype countOfSheets() const;
    // Nil, with one logged line, for an index outside the list.
    std::shared_ptr<Sheet> sheetAtIndex(qsizetype index) const;
    // -1 when the sheet is not in the comic.
    qsizetype indexOfSheet(const Sheet* sheet) const;
    bool containsSheet(const Sheet* sheet) const { return indexOfSheet(sheet) >= 0; }
    // The single ways a sheet enters and leaves the list: document told before, observation
    // started or stopped, inverse registered, list changed, page numbers forgotten, document
    // told after. An index outside the list is refused with one logged line.
    virtual void insertObjectInSheetsAtIndex(const std::shared_ptr<Sheet>& sheet, qsizetype index);
    virtual void removeObjectFromSheetsAtIndex(qsizetype index);

    // Appends the sheet (its elements are neither bound nor listed) and makes the comic its comic.
    Comic* addSheet(const std::shared_ptr<Sheet>& sheet);
    // Inserts the sheet and binds it, its elements and their children at any depth to the
    // comic, listing every element.
    Comic* insertSheet(const std::shared_ptr<Sheet>& sheet, qsizetype index);
    // Removes the sheet's elements from the flat list (containers bottom up), then the sheet.
    Comic* deleteSheet(Sheet* sheet);
    // Moves the sheet at from so that it ends at to (counted without it), with its elements.
    void moveSheetAtIndex(qsizetype from, qsizetype to);
    // New sheets of the page size including bleed with the default sheet style, not inserted.
    std::shared_ptr<Sheet> newBlankOnePageSheet();
    std::shared_ptr<Sheet> newBlankTwoPageSheet();
    // Inserts at index a copy of the template's sheet t, adapted to this comic's page settings;
    // nil (nothing changed, one logged line) without a template or such a sheet.
    std::shared_ptr<Sheet> addSheetInThemeAtIndex(qsizetype t, qsizetype index);
    // Whether a spread may follow the sheet at index (the last sheet when beyond the end): it
    // is a spread, or its left page has an odd number. False, with a logged line, when the
    // comic has no sheets.
    bool willAcceptTwoPageSheetAtIndex(qsizetype index) const;

    // ---- Elements and extras ----

    const std::vector<std::shared_ptr<Element>>& elements() const { return _elements; }
    qsizetype countOfElements() const { return qsizetype(_elements.size()); }
    qsizetype indexOfElement(const Element* element) const;
    virtual void insertObjectInElementsAtIndex(const std::shared_ptr<Element>& element, qsizetype index);
    virtual void removeObjectFromElementsAtIndex(qsizetype index);

    const std::vector<std::shared_ptr<StyledObject>>& extras() const { return _extras; }
    qsizetype countOfExtras() const { return qsizetype(_extras.size()); }
    qsizetype indexOfExtra(const StyledObject* extra) const;
    virtual void insertObjectInExtrasAtIndex(const std::shared_ptr<StyledObject>& extra, qsizetype index);
    virtual void removeObjectFromExtrasAtIndex(qsizetype index);

    Comic* addElement(const std::shared_ptr<Element>& element);
    // Containers first delete their children (bottom up); an unlisted element logs one line.
    // The element stays in its container.
    Comic* deleteElement(Element* element);
    // The element's container deletes it and the target container adds it.
    Comic* moveElementToContext(Element* element, ElementContext* context);
    Comic* addExtra(const std::shared_ptr<StyledObject>& extra);
    // An extra that is not listed logs one line and changes nothing.
    Comic* deleteExtra(StyledObject* extra);

    // ---- Scripting ----

    // The comic as the "comic" property of its document.
    std::optional<ObjectSpecifier> objectSpecifier() const override;
    // The entry at the index of "elements" or "sheets"; nil for any other key and for an index
    // past the end.
    std::shared_ptr<Object> valueAtIndex(qsizetype index, const QString& key) const;

    // ---- Consistency check ----

    // Walks the element graph, logging one line per step and per problem: every listed
    // element has an editor pointing back to it and lies on exactly one sheet or inside a panel
    // or group; every sheet's elements point back to the sheet and are listed. Both halves
    // always run; YES when both pass. Only reads.
    bool validate() const;
    bool _validateComicElements() const;
    bool _validateSheetElements() const;

    // Counts one more element of the element's type name and labels it "<type> <n>". Counters
    // only grow.
    void labelElement(Element* element);
    int labelCountForTypeName(const QString& typeName) const { return _elementLabels.value(typeName).toInt(); }
    QVariantMap elementLabels() const { return _elementLabels; }
    // Binds the object and its sub-objects to this comic's stylesheet: the style of the same
    // name and type becomes its base style, or its own style joins the stylesheet.
    void adjustStyleOfNewObject(StyledObject* object);

    // ---- Pages (ExportComic) ----

    unsigned countOfPages() const override;
    std::vector<std::shared_ptr<Page>> pages() const;
    // The same pages as export plug-ins take them.
    std::vector<ExporterSDK::ExportPage*> exportPages() const override;
    // The 1-based number; kPageNotFound when its sheet is not in the comic. Cached per page
    // until a sheet enters or leaves; safe from render workers.
    unsigned numberOfPage(const Page* page) const;
    float bottomMargin() const override;
    float topMargin() const override;
    float rightMargin() const override;
    float leftMargin() const override;
    Size pageSize() const override;
    unsigned orientation() const override;

    // ---- Queries ----

    // Whether a sheet, the template, an extra or the stylesheet uses the picture.
    bool isUsingImage(const QString& uuid) const;
    bool nonElementsAreUsingImage(const QString& uuid) const;

    // ---- Undo ----

    // StylesheetComic: the undo manager to register the inverse with; nil when nothing is
    // recorded (no document, or a preview comic).
    UndoManager* prepareUndoWithInvocationTarget(const void* target) override;
    // Registers action as the inverse of a change just made; false (and nothing registered)
    // when the comic records no undo. The action is filed under the comic (see the top).
    virtual bool prepareUndoWithInvocationTarget(const void* target, std::function<void()> action);
    // The change undo and redo replay.
    void changeKeyPath(const QString& keyPath, const std::shared_ptr<Object>& object, const QVariant& value);
    // Brackets an interaction spanning several events (a drag) into one undo step.
    void beginUndoGrouping();
    void endUndoGrouping();

    // ---- Change recording ----

    virtual void startObservingStyledObject(StyledObject* object);
    void startObservingStyledObjects(const std::vector<std::shared_ptr<StyledObject>>& objects);
    virtual void stopObservingStyledObject(StyledObject* object);
    // Stops observing each and tears it down; only at the comic's teardown.
    void stopObservingStyledObjects(const std::vector<std::shared_ptr<StyledObject>>& objects);
    void _startObservingSheets();
    void _startObservingExtras();
    void _stopObservingSheets();
    void _stopObservingElements();
    void _stopObservingExtras();
    virtual void _startObservingStyles();
    void _stopObservingStyles();
    virtual void stylesheetDidAddStyles(const std::vector<std::shared_ptr<StyleDef>>& styles);
    virtual void stylesheetDidRemoveStyles(const std::vector<std::shared_ptr<StyleDef>>& styles);
    void stylesheetDidAddStyle(const std::shared_ptr<StyleDef>& style) override;
    void stylesheetDidRemoveStyle(const std::shared_ptr<StyleDef>& style) override;
    void observeValueForKeyPath(const QString& keyPath, Object* object, const ChangeRecord& change,
                                void* context) override;
    // An edit of the style of an object the comic holds; recorded here only for a style that is
    // not the stylesheet's (the stylesheet's the comic hears once, by _observeStyle).
    void stylePropertyChanged(const Notification& notification) override;
    // Whether some listed element has exactly that style object.
    bool _styleInUse(const StyleDef* style) const;

    // ---- Persistence and templates ----

    // The revision entry a write puts in front: {"Version", "Date"}.
    static QVariantMap _revisionInfo();
    // Fixes the "Date" of new revision entries (tests); nullopt restores the clock.
    static void setRevisionDateForTesting(const std::optional<QString>& date);
    QVariantList revisionHistory() const { return _revisionHistory; }
    QVariantList imageResources() const { return _imageResources; }
    // Binds a read comic: the stylesheet's comic, scripting, the flat list, observation.
    void prepareForEdits();
    // Rebuilds the flat list from the sheets, walking containers at any depth.
    void rebuildElementsArray();

    // The template comic; loaded on first use from themeURL (one attempt); a template answers
    // itself; nil when there is none.
    std::shared_ptr<Comic> theme();
    void setTheme(const std::shared_ptr<Comic>& theme);
    QUrl themeURL() const { return _themeURL; }
    bool isTheme() const { return _isTheme; }
    void setIsTheme(bool isTheme);
    bool isPosingAsTheme() const { return _isPosingAsTheme; }
    void setIsPosingAsTheme(bool posing);

protected:
    // Binds a container's children (at any depth) to the comic and lists them.
    void _insertChildrenOf(ElementContext* container, bool adjustStyles);
    // Lists again the children of a container at any depth (a moved sheet's).
    void _relistChildrenOf(ElementContext* container);
    void _forgetPageNumbers();
    void _loadTheme();
    // Plain list changes for comics that record nothing.
    void _insertSheetOnly(const std::shared_ptr<Sheet>& sheet, qsizetype index);
    void _removeSheetOnly(qsizetype index);
    std::vector<std::shared_ptr<Element>>& _elementsList() { return _elements; }

    bool _clean = false;
    bool _cleaning = false;

private:
    void _setLabelCount(const QString& typeName, int count);
    void _removeLabelCount(const QString& typeName);
    void _recordChange(const QString& keyPath, Object* object, const QVariant& oldValue);
    // A style value of an object: undo restores the value and whether it was the object's own.
    void _recordStyleValueChange(const QString& key, StyledObject* object, const QVariant& oldValue, bool wasOwn);
    void _styleReplaced(Object* object, const ChangeRecord& change);
    // The comic follows each style of its stylesheet itself: its "localizedName" and its edits,
    // which it records whether or not some element uses the style.
    void _observeStyle(const std::shared_ptr<StyleDef>& style);
    void _stopObservingStyle(const std::shared_ptr<StyleDef>& style);
    void _recordStyleEdit(const Notification& notification);
    void _removeOurUndoActions();

    mutable std::mutex _settingsMutex;  // guards _pageSettings and _viewSettings
    std::shared_ptr<PageSettings> _pageSettings;
    std::shared_ptr<ViewSettings> _viewSettings;
    DocumentServices* _document = nullptr;
    std::shared_ptr<Stylesheet> _stylesheet;
    bool _usePageSetup = false;
    int _effectiveDPI = 72;
    QString _uuid;
    QVariantMap _elementLabels;
    QVariantList _imageResources;
    QVariantList _revisionHistory;
    bool _isTheme = false;
    bool _isPosingAsTheme = false;
    bool _themeLoadFailed = false;
    std::shared_ptr<Comic> _theme;
    QUrl _themeURL;

    // Whether a style key of an object was overridden when its change began, by object and key
    // (a stack per key: changes of one key may nest).
    QHash<QPair<const Object*, QString>, QList<bool>> _overriddenBeforeChange;
    // Styles the comic observes, with its registration for their edits.
    struct ObservedStyle
    {
        std::weak_ptr<StyleDef> style;
        NotificationCenter::Token edits = 0;
    };
    QHash<const StyleDef*, ObservedStyle> _observedStyles;
    // Undo managers the comic registered with, so its teardown can take its inverses back.
    std::vector<QPointer<UndoManager>> _undoManagersUsed;

    std::vector<std::shared_ptr<Element>> _elements;
    std::vector<std::shared_ptr<StyledObject>> _extras;

    mutable std::mutex _pageNumbersMutex;  // guards _cachedPageNumbers
    mutable QHash<const Page*, std::pair<std::shared_ptr<Page>, unsigned>> _cachedPageNumbers;

    mutable std::mutex _sheetsMutex;  // guards _sheets: render workers read the list
    // Declared last so that the sheets go before the settings they watch.
    std::vector<std::shared_ptr<Sheet>> _sheets;
};
