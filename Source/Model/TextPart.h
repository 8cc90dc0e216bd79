// A part that carries styled text and lays it out inside its own outline: a caption's box, a
// bubble of a balloon, lettering. Before display the text's tags are replaced by live values
// (page number, page count, date, time); the text itself keeps its tags.
//
// Each text part owns its layout manager and container (made on first need): a keystroke lays
// out one part again, and parts of different sheets lay out on different threads at once.
// Laying out and drawing happen while the element draws, under its sheet's draw lock; the text
// is set on the main thread.
#pragma once

#include "Model/DWLayoutManager.h"
#include "Model/DWShapeTextContainer.h"
#include "Model/Part.h"
#include "Platform/Drawing/AttributedString.h"

#include <QDateTime>

#include <memory>
#include <optional>

class QPainter;

extern const QString TimeTag;        // "%TIME%"
extern const QString DateTag;        // "%DATE%"
extern const QString PageCountTag;   // "%PC%"
extern const QString PageNumberTag;  // "%PN%"

// The bound on the growth passes of resizeToFitLayout.
inline constexpr int kTextPartMaximumFitPasses = 200;

class TextPart : public Part
{
    Q_OBJECT
    Q_PROPERTY(AttributedString text READ text WRITE setText)

public:
    static bool shouldObserve(const QString& key);

    // A part of the element with the text and frame (the layout objects are made at once).
    TextPart(CompoundElement* element, const AttributedString& text, const Rect& frame);
    // The same with the placeholder text "foo".
    TextPart(CompoundElement* element, const Rect& frame);
    // The keys of Part, then "_text"; the layout objects and display text are made when first
    // laid out or drawn.
    explicit TextPart(Coder& coder);
    ~TextPart() override;
    void encodeWithCoder(Coder& coder) const override;

    bool hasText() const override { return true; }

    // ---- Text ----

    AttributedString text() const;
    // Keeps a copy and announces "text" (the element records it for undo).
    virtual void setText(const AttributedString& text);
    // The text after tag substitution, as last laid out or drawn.
    AttributedString textToDraw() const;
    // The layout manager's storage follows the display text.
    void updateDisplayedText();
    // The text with every tag replaced: "%PN%" by the number of the element's page (kept when
    // the element lies on no page), "%PC%" by the comic's page count, "%DATE%" by the day, full
    // month name and year, "%TIME%" by the 12-hour time with AM or PM. Replacements take the
    // attributes of the tag's characters; tags match exactly, case included.
    AttributedString _applyTagSubstitution() const;
    AttributedString _applyTagSubstitutionAt(const QDateTime& now) const;

    // ---- Layout and drawing ----

    DWLayoutManager* layoutManager() const { return _layoutManager.get(); }
    DWShapeTextContainer* container() const { return _container.get(); }
    // Lays the display text out in the part's outline (its frame when it has none) with the
    // element's margin and vertical justification; answers the characters laid out.
    virtual TextRange doLayout();
    // Draws the laid-out text at the part's place, turned with the part; nothing while the
    // element's editor edits this part in place, or for an empty text. A display text that
    // changed since the last drawing (a new time, date or page) is refreshed without touching
    // the text or announcing anything.
    virtual void drawText(QPainter& painter);

    // ---- Fitting ----

    // The frame takes the text's drawn size with the width times 1.1 (origin kept).
    virtual void sizeToFit();
    // The frame grows to at least that size.
    virtual void sizeToFitIfNeeded();
    // Grows the frame by 10 % steps (symmetrically in x, all of the height toward smaller y)
    // until the whole text is laid out, at most to the largest element size and for a bounded
    // number of steps; then tells the element (partDidAdjustFrame) when it grew.
    virtual void resizeToFitLayout();

protected:
    // The number of the element's page and the comic's page count, for the tags.
    virtual std::optional<int> _pageNumberForTags() const;
    virtual int _pageCountForTags() const;

private:
    void _internalSetText(const AttributedString& text);
    void _initLayoutManager();

    mutable std::mutex _textMutex;  // guards _text (drawing reads it on a worker)
    AttributedString _text;
    std::optional<AttributedString> _textToDraw;  // none until first made (decoded parts)
    std::unique_ptr<DWLayoutManager> _layoutManager;
    std::unique_ptr<DWShapeTextContainer> _container;
};
