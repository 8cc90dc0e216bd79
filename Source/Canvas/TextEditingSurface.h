// The editing surface of the in-place text assistant: a child widget of the canvas's viewport
// lying over the text part being edited. It keeps the text being typed with its caret,
// selection, input-method composition and typing undo, and paints through the part's own
// layout manager and shape container (the assistant lays the text out), at the canvas's zoom.
//
// Keys: typing, Backspace and Delete (with the word variants), arrows with Shift for the
// selection and the platform's word and line movements, Home and End, the clipboard, select all,
// undo and redo of typing; Return and Shift-Return break the line, the keypad Enter key and
// Escape end editing. Losing the focus ends editing unless a popup (a context menu, an input
// method's window) or another window took it. Main thread only.
#pragma once

#include "Platform/Drawing/AttributedString.h"
#include "Platform/Geometry/Geometry.h"

#include <QBasicTimer>
#include <QTransform>
#include <QVariantMap>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class MisspelledWords;
class QMenu;
class QTextLayout;
class SpellChecker;
class TextAsstEditor;

class TextEditingSurface : public QWidget
{
    Q_OBJECT

public:
    // The bound on the typing undo steps kept.
    static constexpr int kMaximumUndoSteps = 200;

    TextEditingSurface(TextAsstEditor* assistant, QWidget* parent);
    ~TextEditingSurface() override;

    // ---- Text and selection ----

    const AttributedString& text() const { return _text; }
    // Replaces the text, clamps the selection, forgets the typing undo when asked.
    void setText(const AttributedString& text, bool keepUndo = false);
    // The text as laid out: the text with a running composition at the caret.
    AttributedString displayedText() const;
    int cursorPosition() const { return _cursor; }
    int anchorPosition() const { return _anchor; }
    TextRange selectedRange() const;
    // Places the caret at the end of the range, the anchor at its start (clamped).
    void setSelectedRange(TextRange range);
    void selectAll();
    QString preeditString() const { return _preedit; }

    QVariantMap typingAttributes() const { return _typingAttributes; }
    void setTypingAttributes(const QVariantMap& attributes) { _typingAttributes = attributes; }

    // ---- Editing (each a typing undo step, announced to the assistant) ----

    // Replaces the selection with the string in the typing attributes.
    void insertText(const QString& string);
    void deleteBackward(bool word = false);
    void deleteForward(bool word = false);
    // Sets the font of the selection (of the typing attributes without one).
    void changeFontOfSelection(const QFont& font);
    void cut();
    void copy() const;
    void paste();
    bool canUndo() const { return !_undo.empty(); }
    bool canRedo() const { return !_redo.empty(); }
    void undo();
    void redo();

    // ---- Caret movement ----

    void moveCursor(int position, bool extend);
    int _previousWordBoundary(int position) const;
    int _nextWordBoundary(int position) const;
    // The position on the neighbouring line (delta -1 up, +1 down) nearest the caret's x.
    int _positionOnAdjacentLine(int position, int delta);
    int _startOfLine(int position);
    int _endOfLine(int position);

    // ---- Geometry ----

    // From the element's coordinates to this widget's pixels; set by the assistant.
    QTransform elementTransform() const { return _elementTransform; }
    void setElementTransform(const QTransform& transform) { _elementTransform = transform; }
    // The caret in the part's unturned coordinates relative to the element (the layout's
    // coordinates plus the part's origin): top point and height.
    Rect caretRectInElement();
    // The caret in this widget's pixels.
    QRect caretRect();
    // The text position under a point of this widget.
    int positionAtPoint(QPointF widgetPoint);

    // ---- Spell checking while typing ----
    //
    // While on (the comic's setting) and the checker has a dictionary, misspelt words are
    // underlined; the context menu over one offers its corrections, Ignore Spelling and Learn
    // Spelling. Without a dictionary the switch in the context menu is disabled and says why.

    bool continuousSpellCheckingEnabled() const { return _checkSpelling; }
    void setContinuousSpellCheckingEnabled(bool enabled);
    // The checker used (the user's language unless set; not owned).
    SpellChecker* spellChecker() const;
    void setSpellChecker(SpellChecker* checker);
    // The misspelt words of the text now (empty while checking is off or impossible).
    std::vector<TextRange> misspelledRanges();
    // The context menu for a text position, as the right button shows it (the caller owns it).
    QMenu* createContextMenu(int position);
    // Replaces the word by the correction (one typing step); the word is found at range.
    void replaceMisspelling(TextRange range, const QString& correction);

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct Snapshot
    {
        AttributedString text;
        int cursor = 0;
        int anchor = 0;
    };
    enum class EditKind { Typing, Deleting, Other };

    // Records the state before an edit; consecutive typing (or deleting) merges into one step.
    void _willEdit(EditKind kind);
    void _didEdit();
    void _replaceSelection(const AttributedString& replacement);
    void _updateTypingAttributes();
    // Undo and redo: the current state saved on `saveTo`, the last of `takeFrom` restored.
    void _stepHistory(std::vector<Snapshot>& takeFrom, std::vector<Snapshot>& saveTo);
    void _restartBlink();
    // The laid-out text layout of the part (after the assistant laid the displayed text out).
    const QTextLayout* _layout();
    // The element-coordinate transform of the part's layout (its rotation and origin).
    QTransform _layoutToElement() const;
    bool _handleEditingKey(QKeyEvent* event);
    static bool _isEditingShortcut(QKeyEvent* event);

    TextAsstEditor* _assistant = nullptr;
    AttributedString _text;
    int _cursor = 0;
    int _anchor = 0;
    QString _preedit;
    int _preeditCursor = 0;
    QVariantMap _typingAttributes;
    std::vector<Snapshot> _undo;
    std::vector<Snapshot> _redo;
    EditKind _lastEdit = EditKind::Other;
    bool _checkSpelling = false;
    SpellChecker* _spellChecker = nullptr;
    std::unique_ptr<MisspelledWords> _misspelled;
    // Whether the marks follow the text: checking is on and a dictionary is there.
    bool _marksMisspellings() const;
    void _paintMisspellings(QPainter& painter, const QTextLayout& layout, Point origin);
    bool _caretShown = true;
    QBasicTimer _blink;
    QTransform _elementTransform;
    // The caret's x kept across line movements.
    std::optional<float> _goalX;
};
