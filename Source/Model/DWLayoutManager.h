// Lays an attributed text out in one DWShapeTextContainer on Qt's text engine, and justifies the
// block vertically (top, middle or bottom) by moving its first line down.
//
// The stages stay apart: the text storage (set with replaceTextStorage), the container's line
// cut, Qt's shaping and line breaking (one QTextLayout, filled line by line with setLineWidth and
// setPosition), then painting (drawGlyphsForGlyphRange through drawTextLayout, shadows included).
// Layout happens on demand (glyphRangeForTextContainer, ensureLayoutForTextContainer) and is kept
// until the text or the container's geometry changes.
//
// Glyph indexes and ranges count the UTF-16 characters of the text storage: Qt's layout breaks
// lines between characters, so a character is laid out exactly when its glyphs are.
//
// Each text part owns its layout manager and container: no typesetter is shared, so parts of
// different sheets lay out at the same time on different threads. One layout manager is used
// by one thread at a time (its sheet's draw lock). What is drawn, or handed out as a Qt layout,
// was shaped on the calling thread: the line cut is plain data any thread reads, Qt's shaping
// is not.
#pragma once

#include "Model/DWShapeTextContainer.h"
#include "Platform/Drawing/AttributedString.h"
#include "Platform/Geometry/Geometry.h"

#include <QTextLayout>

#include <memory>
#include <vector>

class QPainter;

// Vertical justification values of "text_verticalJustification".
inline constexpr int kVerticalJustificationTop = 0;
inline constexpr int kVerticalJustificationMiddle = 1;
inline constexpr int kVerticalJustificationBottom = 2;
// The bound on the refining passes of vertical justification.
inline constexpr int kVerticalJustificationMaximumPasses = 4;

class DWLayoutManager
{
public:
    DWLayoutManager();
    ~DWLayoutManager();
    DWLayoutManager(const DWLayoutManager&) = delete;
    DWLayoutManager& operator=(const DWLayoutManager&) = delete;

    // ---- Text and container ----

    const AttributedString& textStorage() const { return _textStorage; }
    // A new storage holding a copy of the text; the layout is made again when next needed.
    void replaceTextStorage(const AttributedString& text);
    // The only container (owned by the caller, who keeps it alive while attached).
    DWShapeTextContainer* textContainer() const { return _container; }
    void addTextContainer(DWShapeTextContainer* container);
    // The container's outline, margin or size changed: the layout is made again when next needed.
    void textContainerChangedGeometry(DWShapeTextContainer* container);

    int numberOfGlyphs() const { return _textStorage.length(); }

    // ---- Vertical justification ----

    int justification() const { return _justification; }
    void setJustification(int justification);
    float yOffset() const { return _yOffset; }
    void setYOffset(float offset) { _yOffset = offset; }
    bool backgroundLayoutEnabled() const { return false; }

    // ---- Layout ----

    // Lays the text out with its vertical justification: for middle and bottom the first line
    // is moved down by the offset found in at most four passes, stepped back one point at a
    // time while the last character does not fit.
    void ensureLayoutForTextContainer(DWShapeTextContainer* container);
    // The characters laid out in the container, after ensureLayoutForTextContainer.
    TextRange glyphRangeForTextContainer(DWShapeTextContainer* container);
    // The union of the lines' used rectangles (container coordinates), laying out first when
    // needed; the zero rectangle when nothing is laid out.
    Rect usedRectForTextContainer(DWShapeTextContainer* container);
    // Whether the character at index is laid out in the container (at the current layout).
    bool isGlyphLaidOut(int glyphIndex);

    // The line fragments (what the container answered) and the lines' used rectangles, in order.
    struct LineFragment
    {
        Rect fragmentRect;
        Rect usedRect;
        TextRange characterRange;
    };
    const std::vector<LineFragment>& lineFragments();

    // ---- Drawing ----

    // Draws the laid-out lines holding the range with their shadows, the container's origin at
    // the point.
    void drawGlyphsForGlyphRange(QPainter& painter, TextRange range, Point origin);
    // The Qt layout of the text (laid out first when needed), shaped on the calling thread.
    const QTextLayout& textLayout();

private:
    // The plain layout at the current offset, made only when stale.
    void _baseEnsureLayout();
    void _performLayout();
    // The layout, shaped again when another thread shaped it.
    void _ensureLayoutOfThisThread();

    AttributedString _textStorage;
    DWShapeTextContainer* _container = nullptr;
    int _justification = kVerticalJustificationTop;
    float _yOffset = 0;
    bool _valid = false;
    std::unique_ptr<QTextLayout> _layout;
    quint64 _layoutThread = 0;  // the thread that shaped _layout
    std::vector<LineFragment> _lines;
    int _laidOutLength = 0;
    bool _uniformAlignment = true;
    // The justified layout is kept until the text, the justification or the container changes.
    bool _justified = false;
    unsigned _justifiedGeneration = 0;
    unsigned _layoutGeneration = 0;
};
