// A comic for previews and prototypes that nobody edits: the layout and template browsers'
// comics and the style browser's sample comic. It keeps the comic's model but switches off
// everything that ties a comic to an open document: observation of its objects and styles,
// undo, selection, focus and change notices. It never has a document.
#pragma once

#include "Model/Comic.h"

class SimpleComic : public Comic
{
    Q_OBJECT

public:
    SimpleComic();
    // A preview built on a template (copies of its settings and stylesheet).
    SimpleComic(const std::shared_ptr<Comic>& theme, const QUrl& themeURL, DocumentServices* document);
    explicit SimpleComic(Coder& coder);
    ~SimpleComic() override;

    bool shouldRedrawRect(const Rect& rect, Sheet* fromSheet) const override;
    void observeValueForKeyPath(const QString& keyPath, Object* object, const ChangeRecord& change,
                                void* context) override;
    void stylePropertyChanged(const Notification& notification) override;
    void startObservingStyledObject(StyledObject* object) override;
    void stopObservingStyledObject(StyledObject* object) override;
    void _startObservingStyles() override;
    void stylesheetDidAddStyle(const std::shared_ptr<StyleDef>& style) override;
    void stylesheetDidAddStyles(const std::vector<std::shared_ptr<StyleDef>>& styles) override;
    void stylesheetDidRemoveStyles(const std::vector<std::shared_ptr<StyleDef>>& styles) override;
    void stylesheetDidRemoveStyle(const std::shared_ptr<StyleDef>& style) override;
    bool elementIsSelected(Element* element) const override;
    bool elementIsFocused(Element* element) const override;
    bool shouldNotifyAllChanges() const override { return false; }
    UndoManager* prepareUndoWithInvocationTarget(const void* target) override;
    bool prepareUndoWithInvocationTarget(const void* target, std::function<void()> action) override;

    // The lists change, nothing else: no undo, no observation, no document.
    void insertObjectInSheetsAtIndex(const std::shared_ptr<Sheet>& sheet, qsizetype index) override;
    void removeObjectFromSheetsAtIndex(qsizetype index) override;
    void insertObjectInElementsAtIndex(const std::shared_ptr<Element>& element, qsizetype index) override;
    void removeObjectFromElementsAtIndex(qsizetype index) override;

private:
    void _dropObservation();
};
