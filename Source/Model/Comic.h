// The root of one comic in memory. This part holds the comic's page geometry and view state,
// its identity, its link to the owning document and the questions the model asks through it
// (undo state, selection, focus, redrawing). Sheets, elements, extras, labels, the stylesheet
// and persistence are added on top of it.
#pragma once

#include "Model/ScriptableObject.h"
#include "Platform/Geometry/Geometry.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class DocumentServices;
class Element;
class Page;
class PageSettings;
class Sheet;
class UndoManager;
class ViewSettings;

class Comic : public ScriptableObject
{
    Q_OBJECT
    Q_PROPERTY(std::shared_ptr<PageSettings> pageSettings READ pageSettings WRITE setPageSettings)
    Q_PROPERTY(std::shared_ptr<ViewSettings> viewSettings READ viewSettings WRITE setViewSettings)
    Q_PROPERTY(bool usePageSetup READ usePageSetup WRITE setUsePageSetup)
    Q_PROPERTY(int effectiveDPI READ effectiveDPI WRITE setEffectiveDPI)
    Q_PROPERTY(QString uuid READ uuid)

public:
    // An empty comic: a new uuid, the "dpi" user default, the page geometry following the page
    // setup, default page and view settings.
    Comic();
    Comic(const std::shared_ptr<PageSettings>& pageSettings, const std::shared_ptr<ViewSettings>& viewSettings,
          DocumentServices* document);
    ~Comic() override;

    // Teardown, once: from the owner, or at the latest from the last release (makeModelObject).
    virtual void clean();
    bool isClean() const { return _clean; }

    // Whether the comic's objects announce every change, track their styles and render their
    // backgrounds; preview comics answer false.
    virtual bool shouldNotifyAllChanges() const { return true; }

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

    // ---- The document ----

    // Not owned: the document owns the comic and clears the link before it goes.
    DocumentServices* document() const { return _document; }
    void setDocument(DocumentServices* document);

    // The document's undo manager; nil without a document.
    UndoManager* _undoManager() const;
    // Whether the document's undo manager is undoing or redoing right now.
    bool _isUndoing() const;

    // Registers action on the document's undo manager as the inverse of a change just made on
    // target; false (and nothing registered) when the comic records no undo: without a document
    // or undo manager, or in a comic that does not notify its changes.
    virtual bool prepareUndoWithInvocationTarget(const void* target, std::function<void()> action);

    // ---- Templates and labels ----

    // Whether the comic is itself a template; its objects keep their redraw rectangles.
    bool isTheme() const { return _isTheme; }
    void setIsTheme(bool isTheme);
    // Counts one more element of the element's type name and gives it the label "<type> <n>".
    void labelElement(Element* element);
    // How many elements of the type name have been labelled (counters only grow).
    int labelCountForTypeName(const QString& typeName) const { return _labelCounters.value(typeName); }

    // ---- Sheets and pages ----

    // The page number of a page whose sheet is not in the comic.
    static constexpr unsigned kPageNotFound = 0x7fffffff;

    // The sheets in reading order, as a copy: the sheets' render workers ask too.
    std::vector<std::shared_ptr<Sheet>> sheets() const;
    qsizetype countOfSheets() const;
    // Nil, with one logged line, for an index outside the list.
    std::shared_ptr<Sheet> sheetAtIndex(qsizetype index) const;
    // -1 when the sheet is not in the comic.
    qsizetype indexOfSheet(const Sheet* sheet) const;
    bool containsSheet(const Sheet* sheet) const { return indexOfSheet(sheet) >= 0; }
    // The single ways a sheet enters and leaves the list, with the document told before and
    // after. An index outside the list is refused with one logged line.
    virtual void insertObjectInSheetsAtIndex(const std::shared_ptr<Sheet>& sheet, qsizetype index);
    virtual void removeObjectFromSheetsAtIndex(qsizetype index);
    // Appends the sheet and makes the comic its comic.
    void addSheet(const std::shared_ptr<Sheet>& sheet);
    // A one-page sheet counts 1, a spread 2.
    unsigned countOfPages() const;
    // Every page in reading order: each sheet's left page, then its right page.
    std::vector<Page*> pages() const;
    // The page's 1-based number; kPageNotFound when its sheet is not in the comic.
    unsigned numberOfPage(const Page* page) const;

    // Answers of the document; without one: not selected, focused, nothing to redraw.
    bool elementIsSelected(Element* element) const;
    bool elementIsFocused(Element* element) const;
    bool shouldRedrawRect(const Rect& rect, Sheet* fromSheet) const;

protected:
    bool _clean = false;

private:
    mutable std::mutex _settingsMutex;  // guards _pageSettings and _viewSettings
    std::shared_ptr<PageSettings> _pageSettings;
    std::shared_ptr<ViewSettings> _viewSettings;
    DocumentServices* _document = nullptr;
    bool _usePageSetup = false;
    bool _isTheme = false;
    QHash<QString, int> _labelCounters;
    int _effectiveDPI = 72;
    QString _uuid;
    mutable std::mutex _sheetsMutex;  // guards _sheets: render workers read the list
    // Declared last so that the sheets go before the settings they watch.
    std::vector<std::shared_ptr<Sheet>> _sheets;
};
