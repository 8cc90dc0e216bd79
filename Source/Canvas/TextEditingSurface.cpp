/*
 * Turns keys, mouse, clipboard and input-method events into changes of an attributed string, and
 * paints that string over the edited part. A typed or deleted change is framed by _willEdit, which
 * saves the state for undo, and _didEdit, which tells the assistant so that it lays the text out
 * and can grow the part. Caret geometry, hit testing and painting read their lines back from the
 * part's own layout manager. That layout holds the displayed text with a running composition in
 * it, while _text, _cursor and _anchor leave the composition out. Layout coordinates are relative
 * to the part's origin; the part's rotation and then _elementTransform take them to the widget.
 */
#include "Canvas/TextEditingSurface.h"

#include "Canvas/MisspelledWords.h"
#include "Canvas/SpellChecker.h"
#include "Canvas/TextAsstEditor.h"
#include "Model/TextPart.h"
#include "Platform/Drawing/Color.h"
#include "Platform/Geometry/AffineTransform+DWAdditions.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QStyleHints>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

QRectF toQRect(const Rect& r)
{
    return QRectF(qreal(MinX(r)), qreal(MinY(r)), qreal(r.size.width), qreal(r.size.height));
}

// The line holding the position: the last line starting at or before it.
int lineIndexForPosition(const QTextLayout& layout, int position)
{
    const int count = layout.lineCount();
    // Without lines there is no valid index; callers test lineCount first, as -1 must not reach
    // lineAt.
    if (count == 0)
        return -1;
    for (int i = count - 1; i >= 0; --i)
        if (layout.lineAt(i).textStart() <= position)
            return i;
    return 0;
}

}  // namespace

TextEditingSurface::TextEditingSurface(TextAsstEditor* assistant, QWidget* parent)
    : QWidget(parent), _assistant(assistant)
{
    // Qt sends input-method events only to widgets with this attribute, so composing text depends
    // on it.
    setAttribute(Qt::WA_InputMethodEnabled);
    // No background is filled by the system or by the widget, so the canvas stays visible around
    // and behind the text.
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::IBeamCursor);
    // Move events then come only while a button is held, which is all that dragging a selection
    // needs.
    setMouseTracking(false);
}

TextEditingSurface::~TextEditingSurface() = default;

// ============================================================================================
// Text and selection
// ============================================================================================

void TextEditingSurface::setText(const AttributedString& text, bool keepUndo)
{
    // The selection is kept as far as the new text allows: a caret at 8 in a text of 5 characters
    // goes to 5. The assistant is not told here, unlike after an edit; the next paint lays the new
    // text out.
    _text = text;
    _cursor = std::clamp(_cursor, 0, _text.length());
    _anchor = std::clamp(_anchor, 0, _text.length());
    // Snapshots hold whole texts, so with keepUndo a later undo brings back a text from before
    // this call.
    if (!keepUndo) {
        _undo.clear();
        _redo.clear();
        _lastEdit = EditKind::Other;
    }
    _updateTypingAttributes();
    update();
}

AttributedString TextEditingSurface::displayedText() const
{
    if (_preedit.isEmpty())
        return _text;
    AttributedString shown = _text;
    // The composition goes into a copy at the caret and never into _text: "abc" with the caret at
    // 1 and the composition "xy" is shown as "axybc". It takes the typing attributes, so it is
    // measured like the text it will become.
    shown.replaceCharactersInRange(TextRange(_cursor, 0), AttributedString(_preedit, _typingAttributes));
    return shown;
}

TextRange TextEditingSurface::selectedRange() const
{
    // The caret may stand before the anchor, after selecting backwards: anchor 7 and caret 3 give
    // location 3, length 4.
    const int from = std::min(_cursor, _anchor);
    return TextRange(from, std::abs(_cursor - _anchor));
}

void TextEditingSurface::setSelectedRange(TextRange range)
{
    // The anchor takes the start and the caret the end, so extending afterwards moves the end.
    // Resetting _lastEdit makes the next typed character open a new undo step.
    _anchor = std::clamp(range.location, 0, _text.length());
    _cursor = std::clamp(range.end(), 0, _text.length());
    _goalX.reset();
    _lastEdit = EditKind::Other;
    _updateTypingAttributes();
    _restartBlink();
    update();
}

void TextEditingSurface::selectAll()
{
    setSelectedRange(TextRange(0, _text.length()));
}

void TextEditingSurface::_updateTypingAttributes()
{
    // An empty text has no character to take attributes from, so the last ones stay and the next
    // typed character uses them.
    if (_text.isEmpty())
        return;
    // New text continues the character before the selection: at position 5 the attributes come
    // from character 4. At position 0 there is none before it, so character 0 is used.
    const int at = std::clamp(std::min(_cursor, _anchor) - 1, 0, _text.length() - 1);
    _typingAttributes = _text.attributesAtIndex(at);
}

// ============================================================================================
// Editing
// ============================================================================================

void TextEditingSurface::_willEdit(EditKind kind)
{
    // Must run before the text changes, since the snapshot is the state to return to. Edits of one
    // kind in a row share the first one's snapshot: typing "abc" saves once, and one undo removes
    // all three letters. EditKind::Other never merges.
    const bool merges = kind != EditKind::Other && kind == _lastEdit && !_undo.empty();
    if (!merges) {
        _undo.push_back({_text, _cursor, _anchor});
        // Over the limit the oldest snapshot is dropped, so the latest steps stay undoable.
        if (int(_undo.size()) > kMaximumUndoSteps)
            _undo.erase(_undo.begin());
    }
    // Redo states follow from the text as it was before this edit, so even a merged edit discards
    // them.
    _redo.clear();
    _lastEdit = kind;
}

void TextEditingSurface::_didEdit()
{
    // The remembered x belongs to the lines before the edit. The assistant is told here so that
    // the part can grow before the next paint.
    _goalX.reset();
    _restartBlink();
    if (_assistant)
        _assistant->textDidChange();
    update();
}

void TextEditingSurface::_replaceSelection(const AttributedString& replacement)
{
    // The range is read before the text changes, and the caret ends after the replacement; an
    // empty replacement deletes the selection. History and the assistant are not handled here, so
    // a caller has to do both around it.
    const TextRange range = selectedRange();
    _text.replaceCharactersInRange(range, replacement);
    _cursor = _anchor = range.location + replacement.length();
}

void TextEditingSurface::insertText(const QString& string)
{
    // An empty string still deletes a selection, as when an input method commits nothing over a
    // replaced range. With no selection there is nothing to do, and no undo step is made.
    if (string.isEmpty() && selectedRange().length == 0)
        return;
    const QVariantMap attributes = _typingAttributes;
    // Only a single UTF-16 unit typed at a plain caret can join a typing group. A longer string, a
    // character made of a surrogate pair or text replacing a selection is an undo step of its own.
    _willEdit(string.size() == 1 && selectedRange().length == 0 ? EditKind::Typing : EditKind::Other);
    _replaceSelection(AttributedString(string, attributes));
    _typingAttributes = attributes;
    _didEdit();
}

void TextEditingSurface::deleteBackward(bool word)
{
    TextRange range = selectedRange();
    if (range.length == 0) {
        if (_cursor == 0)
            return;
        // With a character outside the basic plane at 3 and 4 and the caret at 5, this gives 4,
        // the low half. The test below then widens the range to location 3, length 2.
        const int from = word ? _previousWordBoundary(_cursor) : _cursor - 1;
        range = TextRange(from, _cursor - from);
        // Never half of a surrogate pair.
        if (!word && from > 0 && _text.string().at(from).isLowSurrogate()
            && _text.string().at(from - 1).isHighSurrogate())
            range = TextRange(from - 1, 2);
    }
    // Only deleting single characters merges into one undo step. The selection can still be asked
    // here because nothing has been changed yet.
    _willEdit(word || selectedRange().length ? EditKind::Other : EditKind::Deleting);
    // Read before the deletion, while the range still exists, so that text typed next looks like
    // the first character that was removed.
    const QVariantMap attributes = _text.attributesAtIndex(std::max(0, range.location));
    _text.deleteCharactersInRange(range);
    _cursor = _anchor = range.location;
    if (!attributes.isEmpty())
        _typingAttributes = attributes;
    _didEdit();
}

void TextEditingSurface::deleteForward(bool word)
{
    TextRange range = selectedRange();
    if (range.length == 0) {
        if (_cursor >= _text.length())
            return;
        // If the next unit after one step is a low surrogate, the caret stood before a pair, and
        // both halves are taken: from caret 3 the range becomes 3 to 5.
        int to = word ? _nextWordBoundary(_cursor) : _cursor + 1;
        if (!word && to < _text.length() && _text.string().at(to).isLowSurrogate())
            ++to;
        range = TextRange(_cursor, to - _cursor);
    }
    // Unlike deleteBackward, each forward deletion is its own undo step.
    _willEdit(EditKind::Other);
    _text.deleteCharactersInRange(range);
    _cursor = _anchor = range.location;
    _didEdit();
}

void TextEditingSurface::changeFontOfSelection(const QFont& font)
{
    const TextRange range = selectedRange();
    // Without a selection only text typed next takes the font, and no undo step is made. Moving
    // the caret in a text that is not empty replaces this choice by the attributes found there.
    _typingAttributes.insert(FontAttributeName, QVariant::fromValue(font));
    if (range.length == 0) {
        update();
        return;
    }
    _willEdit(EditKind::Other);
    _text.addAttribute(FontAttributeName, QVariant::fromValue(font), range);
    _didEdit();
}

void TextEditingSurface::copy() const
{
    const TextRange range = selectedRange();
    // Copying nothing leaves the clipboard as it is instead of emptying it.
    if (range.length == 0)
        return;
    // Only the characters go to the clipboard, without their attributes.
    QGuiApplication::clipboard()->setText(_text.string().mid(range.location, range.length));
}

void TextEditingSurface::cut()
{
    if (selectedRange().length == 0)
        return;
    copy();
    _willEdit(EditKind::Other);
    _replaceSelection(AttributedString());
    _didEdit();
}

void TextEditingSurface::paste()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText())
        return;
    QString text = data->text();
    // The pair goes first: "a\r\nb" becomes "a\nb". With the single replacement alone it would
    // become "a\n\nb", one line too many.
    text.replace(u"\r\n"_s, u"\n"_s);
    text.replace(u'\r', u'\n');
    const QVariantMap attributes = _typingAttributes;
    _willEdit(EditKind::Other);
    // Pasted text takes the typing attributes at the caret; formatting on the clipboard is not
    // read.
    _replaceSelection(AttributedString(text, attributes));
    _didEdit();
}

void TextEditingSurface::undo()
{
    _stepHistory(_undo, _redo);
}

void TextEditingSurface::redo()
{
    _stepHistory(_redo, _undo);
}

void TextEditingSurface::_stepHistory(std::vector<Snapshot>& takeFrom, std::vector<Snapshot>& saveTo)
{
    if (takeFrom.empty())
        return;
    // The present state goes to the opposite stack, which makes undo and redo mirror images. It is
    // pushed here rather than through _willEdit, because that would clear the redo states.
    saveTo.push_back({_text, _cursor, _anchor});
    const Snapshot s = takeFrom.back();
    takeFrom.pop_back();
    _text = s.text;
    _cursor = s.cursor;
    _anchor = s.anchor;
    _lastEdit = EditKind::Other;
    _updateTypingAttributes();
    // Ends like an ordinary edit, so the assistant also lays out and fits a text that was brought
    // back.
    _didEdit();
}

// ============================================================================================
// Caret movement
// ============================================================================================

void TextEditingSurface::moveCursor(int position, bool extend)
{
    // Positions outside the text are clamped, so key handlers may pass -1 or one past the end.
    // Leaving the anchor in place is what makes a move extend the selection. _goalX is not touched
    // here.
    _cursor = std::clamp(position, 0, _text.length());
    if (!extend)
        _anchor = _cursor;
    _lastEdit = EditKind::Other;
    _updateTypingAttributes();
    _restartBlink();
    update();
}

int TextEditingSurface::_previousWordBoundary(int position) const
{
    // The finder also stops at the ends of words, so only stops marked as the start of an item
    // count. In "one two", 7 leads to 4, and 4 passes the stop at 3 and ends at 0.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, _text.string());
    finder.setPosition(position);
    while (finder.toPreviousBoundary() >= 0) {
        if (finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem)
            return finder.position();
    }
    return 0;
}

int TextEditingSurface::_nextWordBoundary(int position) const
{
    // The mirror of the search backwards: only ends of words count. In "one two", 0 leads to 3,
    // and 3 passes the stop at 4 and ends at 7.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, _text.string());
    finder.setPosition(position);
    while (finder.toNextBoundary() >= 0) {
        if (finder.boundaryReasons() & QTextBoundaryFinder::EndOfItem)
            return finder.position();
    }
    return _text.length();
}

const QTextLayout* TextEditingSurface::_layout()
{
    if (!_assistant)
        return nullptr;
    // Laid out anew on each call, so the lines match the current text and composition. The result
    // belongs to the part's layout manager and is not to be kept beyond the call; it is null when
    // no part is edited.
    _assistant->_layOut();
    TextPart* part = _assistant->editedPart();
    return part && part->layoutManager() ? &part->layoutManager()->textLayout() : nullptr;
}

int TextEditingSurface::_positionOnAdjacentLine(int position, int delta)
{
    const QTextLayout* layout = _layout();
    if (!layout || layout->lineCount() == 0)
        return position;
    const int index = lineIndexForPosition(*layout, position);
    const QTextLine line = layout->lineAt(index);
    const float x = _goalX.value_or(float(line.cursorToX(position)));
    const int target = index + delta;
    // Up from the first line goes to the start of the text, down from the last line to its end.
    if (target < 0)
        return 0;
    if (target >= layout->lineCount())
        return _text.length();
    // The layout may hold a composition as well, so its positions can exceed the text's length and
    // are bounded.
    const int found = std::min(layout->lineAt(target).xToCursor(qreal(x)), _text.length());
    _goalX = x;
    return found;
}

int TextEditingSurface::_startOfLine(int position)
{
    const QTextLayout* layout = _layout();
    if (!layout || layout->lineCount() == 0)
        return 0;
    return std::min(layout->lineAt(lineIndexForPosition(*layout, position)).textStart(), _text.length());
}

int TextEditingSurface::_endOfLine(int position)
{
    const QTextLayout* layout = _layout();
    if (!layout || layout->lineCount() == 0)
        return _text.length();
    const QTextLine line = layout->lineAt(lineIndexForPosition(*layout, position));
    // For a line "ab\n" starting at 0 the end is 3, and stepping back gives 2, so the caret stays
    // on this line instead of the start of the next. A space that ends the whole text is not
    // skipped: "ab " gives 3.
    int end = std::min(line.textStart() + line.textLength(), _text.length());
    // Before the break or the space that ends a wrapped line, not after it.
    if (end > line.textStart() && end < _text.length() + 1 && end > 0) {
        const QChar last = _text.string().at(end - 1);
        if (last == u'\n' || (last.isSpace() && end < _text.length()))
            --end;
    }
    return end;
}

// ============================================================================================
// Geometry
// ============================================================================================

QTransform TextEditingSurface::_layoutToElement() const
{
    TextPart* part = _assistant ? _assistant->editedPart() : nullptr;
    if (!part)
        return QTransform();
    QTransform t;
    const Point origin = part->frameOrigin();
    t.translate(qreal(origin.x), qreal(origin.y));
    // Qt applies the left factor first: the layout is moved to the part's origin and then turned
    // about the part's centre, which is given in the element's coordinates. The other order would
    // turn it about the wrong point.
    if (const float a = part->angle(); a != 0)
        t = t * transformToRotateByDegrees(a, part->center()).toQTransform();
    return t;
}

Rect TextEditingSurface::caretRectInElement()
{
    TextPart* part = _assistant ? _assistant->editedPart() : nullptr;
    const QTextLayout* layout = _layout();
    if (!part || !layout)
        return ZeroRect;
    const Point origin = part->frameOrigin();
    // The layout contains the composition, so the caret inside it is the text position plus the
    // offset within the composition: 4 and 2 give 6.
    const int position = _cursor + _preeditCursor;
    if (layout->lineCount() > 0 && !displayedText().isEmpty()) {
        const int index = lineIndexForPosition(*layout, position);
        const QTextLine line = layout->lineAt(index);
        // The position is held within the line found for it. The rectangle does not include the
        // part's rotation; whoever maps or draws it adds that.
        const float x = float(line.cursorToX(std::min(position, line.textStart() + line.textLength())));
        return Rect(origin.x + x, origin.y + float(line.y()), 1, float(line.height()));
    }
    // An empty part: where a first character in the typing attributes would go.
    const Rect first = _assistant->_emptyCaretRect(_typingAttributes);
    return Rect(origin.x + first.origin.x, origin.y + first.origin.y, 1, first.size.height);
}

QRect TextEditingSurface::caretRect()
{
    const Rect r = caretRectInElement();
    TextPart* part = _assistant ? _assistant->editedPart() : nullptr;
    QTransform t = _elementTransform;
    // Rotation comes before the element's transform because the part's centre is in element
    // coordinates. The result is the upright box around the turned caret, rounded outwards to
    // whole pixels.
    if (part && part->angle() != 0)
        t = transformToRotateByDegrees(part->angle(), part->center()).toQTransform() * t;
    return t.mapRect(toQRect(r)).toAlignedRect();
}

int TextEditingSurface::positionAtPoint(QPointF widgetPoint)
{
    const QTextLayout* layout = _layout();
    if (!layout || layout->lineCount() == 0)
        return 0;
    bool invertible = false;
    // Points are mapped back from the widget through the element to the layout. A transform that
    // flattens the element has no inverse, and then the caret's present position is the answer.
    const QTransform inverse = (_layoutToElement() * _elementTransform).inverted(&invertible);
    if (!invertible)
        return _cursor;
    const QPointF p = inverse.map(widgetPoint);
    int index = layout->lineCount() - 1;
    for (int i = 0; i < layout->lineCount(); ++i)
        if (p.y() < layout->lineAt(i).y() + layout->lineAt(i).height()) {
            index = i;
            break;
        }
    return std::clamp(layout->lineAt(index).xToCursor(p.x()), 0, _text.length());
}

// ============================================================================================
// Events
// ============================================================================================

void TextEditingSurface::paintEvent(QPaintEvent*)
{
    TextPart* part = _assistant ? _assistant->editedPart() : nullptr;
    if (!part)
        return;
    // The layout is refreshed before anything is drawn, and the range it returns is what the glyph
    // drawing below needs.
    const TextRange range = _assistant->_layOut();
    DWLayoutManager* manager = part->layoutManager();
    if (!manager)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The element's transform is set first and the rotation combined in front of it, so everything
    // below is drawn in the element's unrotated coordinates.
    painter.setTransform(_elementTransform);
    if (const float a = part->angle(); a != 0)
        painter.setTransform(transformToRotateByDegrees(a, part->center()).toQTransform(), true);
    const Point origin = part->frameOrigin();
    const QTextLayout& layout = manager->textLayout();

    // The selection under the text.
    const TextRange selection = selectedRange();
    // While composing, layout positions after the caret are shifted against those of _text, so the
    // selection is left out.
    if (selection.length > 0 && _preedit.isEmpty()) {
        const QColor highlight = palette().color(hasFocus() ? QPalette::Active : QPalette::Inactive, QPalette::Highlight);
        QColor fill = highlight;
        fill.setAlpha(110);
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            const int from = std::max(selection.location, line.textStart());
            const int to = std::min(selection.end(), line.textStart() + line.textLength());
            if (from > to || (from == to && selection.length > 0 && to != selection.end()))
                continue;
            // In right-to-left text the later position can lie further left, hence the smaller x
            // and the absolute width. The minimum of 2 keeps a very narrow piece visible.
            const qreal x0 = line.cursorToX(from), x1 = line.cursorToX(to);
            painter.fillRect(QRectF(origin.x + std::min(x0, x1), origin.y + line.y(), std::max(std::fabs(x1 - x0), 2.0),
                                    line.height()),
                             fill);
        }
    }

    manager->drawGlyphsForGlyphRange(painter, range, origin);
    _paintMisspellings(painter, layout, origin);

    // The composition, underlined where it flows.
    if (!_preedit.isEmpty()) {
        painter.save();
        painter.setPen(QPen(palette().color(QPalette::Text), 0));
        // These are positions in the displayed text, where the composition starts at the caret. It
        // is cut at line ends, so a wrapped composition is underlined on each line it touches.
        const int from = _cursor, to = _cursor + int(_preedit.size());
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            const int a = std::max(from, line.textStart()), b = std::min(to, line.textStart() + line.textLength());
            if (a >= b)
                continue;
            // Line top plus ascent is the baseline: with y 20 and ascent 10 the underline lies at
            // 31.5 below the part's origin.
            const qreal y = origin.y + line.y() + line.ascent() + 1.5;
            painter.drawLine(QPointF(origin.x + line.cursorToX(a), y), QPointF(origin.x + line.cursorToX(b), y));
        }
        painter.restore();
    }

    if (hasFocus() && _caretShown) {
        const Rect caret = caretRectInElement();
        painter.setTransform(_elementTransform);
        if (const float a = part->angle(); a != 0)
            painter.setTransform(transformToRotateByDegrees(a, part->center()).toQTransform(), true);
        // The root of the determinant is the zoom, so the caret is one pixel wide at any scale: at
        // double size the determinant is 4, the zoom 2 and the width 0.5. The lower bound prevents
        // a division by zero.
        const qreal width = 1.0 / std::max<qreal>(0.01, std::sqrt(std::fabs(_elementTransform.determinant())));
        // The caret takes the colour of the text to be typed, stored as either colour type, and is
        // black when there is none.
        QColor ink = Qt::black;
        const QVariant color = _typingAttributes.value(ForegroundColorAttributeName);
        if (color.metaType() == QMetaType::fromType<Color>())
            ink = color.value<Color>().toQColor();
        else if (color.metaType() == QMetaType::fromType<QColor>())
            ink = color.value<QColor>();
        painter.fillRect(QRectF(qreal(caret.origin.x), qreal(caret.origin.y), width, qreal(caret.size.height)), ink);
    }
}

bool TextEditingSurface::_isEditingShortcut(QKeyEvent* event)
{
    static const QKeySequence::StandardKey keys[] = {
        QKeySequence::Copy,        QKeySequence::Cut,          QKeySequence::Paste,
        QKeySequence::SelectAll,   QKeySequence::Undo,         QKeySequence::Redo,
        QKeySequence::MoveToNextWord, QKeySequence::MoveToPreviousWord, QKeySequence::SelectNextWord,
        QKeySequence::SelectPreviousWord, QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfWord,
        QKeySequence::MoveToStartOfDocument, QKeySequence::MoveToEndOfDocument,
        QKeySequence::SelectStartOfDocument, QKeySequence::SelectEndOfDocument,
    };
    for (QKeySequence::StandardKey key : keys)
        if (event->matches(key))
            return true;
    // Printable keys without Control count as well, so a plain letter is typed even where the
    // window uses it as a shortcut.
    const QString text = event->text();
    return !text.isEmpty() && text.at(0).isPrint() && !(event->modifiers() & Qt::ControlModifier);
}

bool TextEditingSurface::event(QEvent* event)
{
    // Editing keys are the surface's, not the window's menu shortcuts.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (_isEditingShortcut(key) || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete
            || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape
            || key->key() == Qt::Key_Left || key->key() == Qt::Key_Right || key->key() == Qt::Key_Up
            || key->key() == Qt::Key_Down || key->key() == Qt::Key_Home || key->key() == Qt::Key_End) {
            // An accepted override makes Qt deliver the key as an ordinary key press instead of
            // triggering a shortcut that uses it.
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

bool TextEditingSurface::_handleEditingKey(QKeyEvent* e)
{
    // Key sequences are tested before single keys, because the switch below would take a word
    // movement for a plain arrow. False means the key is no command, and keyPressEvent then tries
    // it as text.
    if (e->matches(QKeySequence::Copy)) { copy(); return true; }
    if (e->matches(QKeySequence::Cut)) { cut(); return true; }
    if (e->matches(QKeySequence::Paste)) { paste(); return true; }
    if (e->matches(QKeySequence::SelectAll)) { selectAll(); return true; }
    if (e->matches(QKeySequence::Undo)) { undo(); return true; }
    if (e->matches(QKeySequence::Redo)) { redo(); return true; }
    if (e->matches(QKeySequence::DeleteStartOfWord)) { deleteBackward(true); return true; }
    if (e->matches(QKeySequence::DeleteEndOfWord)) { deleteForward(true); return true; }
    if (e->matches(QKeySequence::MoveToNextWord)) { moveCursor(_nextWordBoundary(_cursor), false); return true; }
    if (e->matches(QKeySequence::MoveToPreviousWord)) { moveCursor(_previousWordBoundary(_cursor), false); return true; }
    if (e->matches(QKeySequence::SelectNextWord)) { moveCursor(_nextWordBoundary(_cursor), true); return true; }
    if (e->matches(QKeySequence::SelectPreviousWord)) { moveCursor(_previousWordBoundary(_cursor), true); return true; }
    if (e->matches(QKeySequence::MoveToStartOfDocument)) { moveCursor(0, false); return true; }
    if (e->matches(QKeySequence::MoveToEndOfDocument)) { moveCursor(_text.length(), false); return true; }
    if (e->matches(QKeySequence::SelectStartOfDocument)) { moveCursor(0, true); return true; }
    if (e->matches(QKeySequence::SelectEndOfDocument)) { moveCursor(_text.length(), true); return true; }
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    const TextRange selection = selectedRange();
    switch (e->key()) {
    case Qt::Key_Left: {
        const std::optional<float> keep;
        // Without Shift an arrow first collapses a selection to its edge on that side: with 3 to 7
        // selected, Left goes to 3, not to one before the caret.
        if (!shift && selection.length > 0)
            moveCursor(selection.location, false);
        else
            moveCursor(_cursor > 0 && _text.string().at(_cursor - 1).isLowSurrogate() ? _cursor - 2 : _cursor - 1, shift);
        _goalX = keep;
        return true;
    }
    case Qt::Key_Right:
        if (!shift && selection.length > 0)
            moveCursor(selection.end(), false);
        else
            moveCursor(_cursor < _text.length() && _text.string().at(_cursor).isHighSurrogate() ? _cursor + 2 : _cursor + 1, shift);
        _goalX.reset();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const int to = _positionOnAdjacentLine(_cursor, e->key() == Qt::Key_Up ? -1 : 1);
        // The x that _positionOnAdjacentLine stored is put back after the move, so a run of Up and
        // Down keys keeps its column.
        const std::optional<float> goal = _goalX;
        moveCursor(to, shift);
        _goalX = goal;
        return true;
    }
    case Qt::Key_Home: moveCursor(_startOfLine(_cursor), shift); _goalX.reset(); return true;
    case Qt::Key_End: moveCursor(_endOfLine(_cursor), shift); _goalX.reset(); return true;
    // The page keys go to the ends of the whole text.
    case Qt::Key_PageUp: moveCursor(0, shift); return true;
    case Qt::Key_PageDown: moveCursor(_text.length(), shift); return true;
    case Qt::Key_Backspace: deleteBackward(); return true;
    case Qt::Key_Delete: deleteForward(); return true;
    // Tab arrives here as a key because focusNextPrevChild refuses to move the focus.
    case Qt::Key_Tab: insertText(u"\t"_s); return true;
    default: return false;
    }
}

void TextEditingSurface::keyPressEvent(QKeyEvent* event)
{
    // The keypad Enter key ends the edit; Return (with or without Shift) breaks the line.
    if (event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
        // Escape takes the same way out as Enter.
        if (_assistant)
            _assistant->textDidEnd();
        return;
    }
    if (event->key() == Qt::Key_Return) {
        insertText(u"\n"_s);
        return;
    }
    if (_handleEditingKey(event))
        return;
    const QString text = event->text();
    // Control characters are rejected. Surrogates are let through explicitly, since half of a pair
    // is not printable by itself and such characters could not be typed otherwise.
    if (!text.isEmpty() && !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
        && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint() || c.isSurrogate(); })) {
        insertText(text);
        return;
    }
    QWidget::keyPressEvent(event);
}

void TextEditingSurface::inputMethodEvent(QInputMethodEvent* event)
{
    const QString commit = event->commitString();
    // Remembered before the composition changes: it tells a composition's first event from later
    // ones, and whether an ended one has to be taken out of the layout.
    const bool hadPreedit = !_preedit.isEmpty();
    if (!commit.isEmpty() || event->replacementLength() > 0) {
        if (event->replacementLength() > 0 && selectedRange().length == 0) {
            // The range to replace is given relative to the caret: caret 6, start -3 and length 3
            // select 3 to 6, which insertText then replaces. An existing selection takes
            // precedence over it.
            const int from = std::clamp(_cursor + event->replacementStart(), 0, _text.length());
            const int to = std::clamp(from + event->replacementLength(), 0, _text.length());
            _anchor = from;
            _cursor = to;
        }
        // Cleared before inserting, because insertText has the assistant lay out the displayed
        // text, which would otherwise show both the committed text and the old composition.
        _preedit.clear();
        insertText(commit);
    }
    const QString preedit = event->preeditString();
    if (!preedit.isEmpty() && !hadPreedit && selectedRange().length > 0) {
        // Composing replaces the selection.
        _willEdit(EditKind::Other);
        // Removed only when a composition starts. The snapshot taken just before lets undo bring
        // the selected text back.
        _replaceSelection(AttributedString());
    }
    _preedit = preedit;
    // The caret stands at the end of the composition unless the input method names another place
    // in it.
    _preeditCursor = int(preedit.size());
    for (const QInputMethodEvent::Attribute& a : event->attributes())
        if (a.type == QInputMethodEvent::Cursor)
            _preeditCursor = std::clamp(a.start, 0, int(preedit.size()));
    if (_preedit.isEmpty())
        _preeditCursor = 0;
    event->accept();
    // Also told when a composition has just ended without text, since the last layout still
    // contains it.
    if (_assistant && (!_preedit.isEmpty() || hadPreedit))
        _assistant->textDidChange();
    _restartBlink();
    update();
}

QVariant TextEditingSurface::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // Finding the caret lays the text out, which a const query could not do otherwise.
    auto* self = const_cast<TextEditingSurface*>(this);
    switch (query) {
    case Qt::ImEnabled: return true;
    case Qt::ImCursorRectangle: return QRectF(self->caretRect());
    case Qt::ImAnchorRectangle: return QRectF(self->caretRect());
    case Qt::ImFont: {
        const QVariant font = _typingAttributes.value(FontAttributeName);
        return font.isValid() ? font : QVariant::fromValue(QWidget::font());
    }
    // Caret, anchor and surrounding text all refer to the text without the composition, so the
    // input method's offsets agree with each other.
    case Qt::ImCursorPosition: return _cursor;
    case Qt::ImAnchorPosition: return _anchor;
    case Qt::ImSurroundingText: return _text.string();
    case Qt::ImCurrentSelection: {
        const TextRange r = selectedRange();
        return _text.string().mid(r.location, r.length);
    }
    case Qt::ImHints: return int(Qt::ImhMultiLine);
    case Qt::ImMaximumTextLength: return QVariant();
    default: return QWidget::inputMethodQuery(query);
    }
}

void TextEditingSurface::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // With Shift the anchor stays, so the click extends the selection to the point; otherwise both
    // ends move there.
    moveCursor(positionAtPoint(event->position()), event->modifiers() & Qt::ShiftModifier);
    _goalX.reset();
}

void TextEditingSurface::mouseMoveEvent(QMouseEvent* event)
{
    // The press has set the anchor, and dragging moves only the caret.
    if (event->buttons() & Qt::LeftButton)
        moveCursor(positionAtPoint(event->position()), true);
}

void TextEditingSurface::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int at = positionAtPoint(event->position());
    setSelectedRange(TextRange(0, 0));
    // Searching from one further on finds the word that starts exactly at the click. In "one two"
    // a click at 4 searches from 5 and finds 4, then the end at 7; searching from 4 would give the
    // start of "one".
    const int from = _previousWordBoundary(std::min(at + 1, _text.length()));
    const int to = _nextWordBoundary(from);
    setSelectedRange(TextRange(from, std::max(0, to - from)));
}

void TextEditingSurface::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    _restartBlink();
    update();
}

void TextEditingSurface::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    _blink.stop();
    update();
    // A context menu, an input method's popup or another window leave the edit running.
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason)
        return;
    // Kept as the last step, because ending the edit removes this surface from the canvas.
    if (_assistant)
        _assistant->textDidEndEditing();
}

void TextEditingSurface::contextMenuEvent(QContextMenuEvent* event)
{
    // A menu opened from the keyboard has no meaningful pointer position, so it is about the word
    // at the caret.
    const int position = event->reason() == QContextMenuEvent::Mouse ? positionAtPoint(event->pos()) : _cursor;
    std::unique_ptr<QMenu> menu(createContextMenu(position));
    menu->exec(event->globalPos());
}

QMenu* TextEditingSurface::createContextMenu(int position)
{
    auto* menu = new QMenu(this);
    SpellChecker* checker = spellChecker();
    // Over a misspelt word: its corrections first, then ignoring or learning it.
    if (const std::optional<TextRange> word = _marksMisspellings() ? (misspelledRanges(), _misspelled->rangeAt(position))
                                                                   : std::nullopt) {
        // The condition calls misspelledRanges first for its effect: it creates and refreshes
        // _misspelled, so the range found fits the current text.
        const QString misspelt = _text.string().mid(word->location, word->length);
        const QStringList corrections = checker->suggestions(misspelt);
        for (const QString& correction : corrections)
            menu->addAction(correction, this, [this, range = *word, correction] { replaceMisspelling(range, correction); });
        if (corrections.isEmpty())
            menu->addAction(tr("No Guesses Found"))->setEnabled(false);
        menu->addSeparator();
        menu->addAction(tr("Ignore Spelling"), this, [this, checker, misspelt] {
            // The word may stand elsewhere in the text too, and an ordinary update looks only at
            // edited words, so everything is checked again.
            checker->ignoreWord(misspelt);
            _misspelled->recheckAll();
            update();
        });
        menu->addAction(tr("Learn Spelling"), this, [this, checker, misspelt] {
            checker->learnWord(misspelt);
            _misspelled->recheckAll();
            update();
        });
        menu->addSeparator();
    }
    QAction* undoAction = menu->addAction(tr("Undo Typing"), this, &TextEditingSurface::undo);
    undoAction->setEnabled(canUndo());
    QAction* redoAction = menu->addAction(tr("Redo Typing"), this, &TextEditingSurface::redo);
    redoAction->setEnabled(canRedo());
    menu->addSeparator();
    const bool selection = selectedRange().length > 0;
    menu->addAction(tr("Cut"), this, &TextEditingSurface::cut)->setEnabled(selection);
    menu->addAction(tr("Copy"), this, &TextEditingSurface::copy)->setEnabled(selection);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    menu->addAction(tr("Paste"), this, &TextEditingSurface::paste)->setEnabled(data && data->hasText());
    menu->addAction(tr("Select All"), this, &TextEditingSurface::selectAll);
    menu->addSeparator();
    QAction* spelling = menu->addAction(tr("Check Spelling While Typing"));
    spelling->setObjectName(u"checkSpellingWhileTyping"_s);
    spelling->setCheckable(true);
    spelling->setChecked(_checkSpelling);
    if (checker->isAvailable()) {
        // Connected after the check mark is set, so that building the menu does not itself count
        // as switching.
        connect(spelling, &QAction::toggled, this, &TextEditingSurface::setContinuousSpellCheckingEnabled);
    } else {
        spelling->setEnabled(false);
        spelling->setToolTip(checker->unavailableReason());
        // Said where it is seen: menus do not show tool tips of disabled items everywhere.
        QAction* reason = menu->addAction(checker->unavailableReason());
        reason->setObjectName(u"spellingUnavailableReason"_s);
        reason->setEnabled(false);
    }
    return menu;
}

// ---- Spell checking ----

SpellChecker* TextEditingSurface::spellChecker() const
{
    return _spellChecker ? _spellChecker : &SpellChecker::shared();
}

void TextEditingSurface::setSpellChecker(SpellChecker* checker)
{
    _spellChecker = checker;
    // The found words came from the previous checker. They are dropped and found again by the new
    // one when next asked for.
    _misspelled.reset();
    update();
}

void TextEditingSurface::setContinuousSpellCheckingEnabled(bool enabled)
{
    // An unchanged setting keeps the words already checked; a real change drops them, and
    // switching on later checks the whole text afresh.
    if (enabled == _checkSpelling)
        return;
    _checkSpelling = enabled;
    _misspelled.reset();
    update();
}

bool TextEditingSurface::_marksMisspellings() const
{
    return _checkSpelling && spellChecker()->isAvailable();
}

std::vector<TextRange> TextEditingSurface::misspelledRanges()
{
    if (!_marksMisspellings())
        return {};
    // Created on first use, so nothing is checked while marking is off or no checker is available.
    // The ranges are positions in _text, without a composition.
    if (!_misspelled)
        _misspelled = std::make_unique<MisspelledWords>(spellChecker());
    // Only the words the edits since the last time touched are looked at.
    _misspelled->update(_text.string());
    return _misspelled->ranges();
}

void TextEditingSurface::replaceMisspelling(TextRange range, const QString& correction)
{
    // The range was taken when the menu was built, so one that no longer fits the text is ignored.
    // Replacing a selected word through insertText makes the correction a single undo step.
    if (range.location < 0 || range.end() > _text.length())
        return;
    setSelectedRange(range);
    insertText(correction);
}

void TextEditingSurface::_paintMisspellings(QPainter& painter, const QTextLayout& layout, Point origin)
{
    const std::vector<TextRange> ranges = misspelledRanges();
    if (ranges.empty())
        return;
    // Positions in the text, shifted past a composition at the caret as it is laid out.
    const int composing = int(_preedit.size());
    // With the caret at 4 and a composition of 2 characters, a word at 5 to 8 is laid out at 7 to
    // 10, while one at 0 to 3 stays.
    const auto laidOut = [&](int position) { return composing > 0 && position >= _cursor ? position + composing : position; };
    painter.save();
    QPen pen(QColor(230, 30, 30), 0);
    // The pen stays one pixel wide at every zoom, though the wave itself scales with the text.
    pen.setCosmetic(true);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    for (const TextRange& range : ranges) {
        const int from = laidOut(range.location), to = laidOut(range.end());
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            // A word broken across lines gets a wave on each line for the part lying there.
            const int a = std::max(from, line.textStart()), b = std::min(to, line.textStart() + line.textLength());
            if (a >= b)
                continue;
            const qreal x0 = origin.x + line.cursorToX(a), x1 = origin.x + line.cursorToX(b);
            const qreal y = origin.y + line.y() + line.ascent() + 2;
            // A wavy line of 2-point steps.
            QPainterPath wave;
            wave.moveTo(std::min(x0, x1), y);
            bool up = true;
            // From 10 to 15 the points are 12, 14 and 15: the last step is cut back to the word's
            // end, so the wave never runs past it. The direction flips at each point.
            for (qreal x = std::min(x0, x1) + 2; x < std::max(x0, x1) + 2; x += 2, up = !up)
                wave.lineTo(std::min(x, std::max(x0, x1)), up ? y - 1 : y + 1);
            painter.drawPath(wave);
        }
    }
    painter.restore();
}

void TextEditingSurface::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == _blink.timerId()) {
        _caretShown = !_caretShown;
        update();
        return;
    }
    QWidget::timerEvent(event);
}

bool TextEditingSurface::focusNextPrevChild(bool)
{
    // Tab is typed, not a way out.
    return false;
}

void TextEditingSurface::_restartBlink()
{
    // Shown at once, so the caret is visible right after a move or an edit and does not vanish in
    // the middle of its cycle.
    _caretShown = true;
    // The flash time covers a full cycle of shown and hidden: 1000 milliseconds give a switch
    // every 500. At zero the platform wants no blinking, and the caret stays shown.
    const int interval = QGuiApplication::styleHints()->cursorFlashTime() / 2;
    if (hasFocus() && interval > 0)
        _blink.start(interval, this);
    else
        _blink.stop();
}
