// The text assistant of lettering. Lettering draws its text as glyph outlines warped into its
// envelope, so its text is not typed into the part's shape: a plain single-line field lies over
// the part's top-left corner instead, in the element's font at half the part's height (at least
// 9 points), on a background that contrasts with the text's colour, at least one and a half
// times as wide as the text and growing to the right as the text grows. Return ends the edit,
// as does the field losing the keyboard focus; the part itself does not grow while typing.
// Committing writes the text back to the part (an unchanged text changes nothing) and redraws
// the lettering's new extent.
//
// Frame and font follow the canvas's zoom. Main thread only.
#pragma once

#include "Canvas/TextAsstEditor.h"

#include <QFont>
#include <QLineEdit>
#include <QPointer>

#include <memory>



class LetteringAsstEditor : public TextAsstEditor
{
    Q_OBJECT

public:
    static constexpr float kMinimumFontSize = 9.0f;
    static constexpr float kFontSizeFactor = 0.5f;
    static constexpr float kMinimumWidthFactor = 1.5f;

    explicit LetteringAsstEditor(CompoundEditor* editor);
    ~LetteringAsstEditor() override;

    // The edge mask is not used: the part does not grow.
    void startEditingText(const std::shared_ptr<TextPart>& part, int expandingEdges) override;
    bool isEditing() const override;
    TextPart* editedPart() const override;
    void commitEdits() override;
    void resizeToFit() override {}
    // The canvas redraws what the field covered before the change.
    void textDidChange() override;
    void textDidEndEditing() override;

    QLineEdit* field() const { return _field.data(); }
    // The field's font in points (its pixel size follows the zoom).
    QFont editingFont() const { return _font; }
    // The field's rectangle on the canvas.
    Rect fieldFrame() const { return _frame; }
    Rect lastFrame() const { return _last; }

    // The part's frame offset by the element's origin, on the canvas.
    Rect _editingFrameForPart(const TextPart* part) const;
    // Makes the field over the canvas rectangle.
    void _configureTextViewWithFrame(const Rect& canvasFrame);
    // White, or the contrasting grey of the text's colour at its first character.
    void _configureEditingBackgroundColorForText(const AttributedString& text);
    // The field's canvas frame for its text: as high as the font's line, at least 1.5 times the
    // width the text had at the start, growing to the right.
    void _sizeToFit();
    // Places the field on the viewport for the canvas frame at the current zoom and scroll.
    void _placeField();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _removeField();

    QPointer<QLineEdit> _field;
    std::weak_ptr<TextPart> _part;
    QFont _font;
    Rect _frame;
    Rect _last;
    float _minimumWidth = 0;
    float _lineHeight = 0;
    bool _committing = false;
};
