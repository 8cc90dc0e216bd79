// The editor of display lettering: a compound element editor whose text is typed into a plain
// single-line field over the part (the lettering assistant) instead of into the part's shape,
// whose envelope sides are found from further away in the bend tools, and which answers a
// font-size step by resizing the element itself, since lettering takes its size from its
// envelope and not from a point size.
//
// Main thread only.
#pragma once

#include "Canvas/CompoundEditor.h"

class LetteringEditor : public CompoundEditor
{
    Q_OBJECT

public:
    // The font manager's size actions: one step bigger, one step smaller.
    static constexpr int kSizeUpFontAction = 3;
    static constexpr int kSizeDownFontAction = 4;
    // A size step is this part of the element's width and height.
    static constexpr float kFontSizeStep = 0.1f;
    // Envelope sides are found this far from the pointer, points.
    static constexpr float kLetteringSideTolerance = 10.0f;

    explicit LetteringEditor(Element* element);
    ~LetteringEditor() override;

    // Registers this editor for lettering.
    static void registerEditors();

    float _bilbToleranceForPart(const Part* part) const override;
    // 3 grows the element by a tenth, 4 shrinks it by a tenth, as if its top-right handle were
    // dragged with the aspect ratio kept: the left and bottom edges stay where they are on the
    // page, turned or not. Any other value is logged and changes nothing. The document reaches
    // it by name.
    Q_INVOKABLE void changeFontSize(int action);

protected:
    std::unique_ptr<TextAsstEditor> _makeTextAsst() override;
};
