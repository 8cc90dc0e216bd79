#include "Canvas/LetteringEditor.h"

#include "Canvas/LetteringAsstEditor.h"
#include "Foundation/DrawingContext.h"
#include "Platform/Coding/ClassRegistry.h"
#include "Platform/Core/Log.h"

using namespace Qt::StringLiterals;

LetteringEditor::LetteringEditor(Element* element) : CompoundEditor(element) {}

LetteringEditor::~LetteringEditor() = default;

void LetteringEditor::registerEditors()
{
    registerFactory(u"Lettering"_s, [](Element* element) -> std::shared_ptr<EditorServices> {
        return std::make_shared<LetteringEditor>(element);
    });
}

std::unique_ptr<TextAsstEditor> LetteringEditor::_makeTextAsst()
{
    return std::make_unique<LetteringAsstEditor>(this);
}

float LetteringEditor::_bilbToleranceForPart(const Part*) const
{
    return kLetteringSideTolerance;
}

void LetteringEditor::changeFontSize(int action)
{
    if (action != kSizeUpFontAction && action != kSizeDownFontAction) {
        logFailure(u"LetteringEditor called with changeFontSize: %1, ignoring"_s.arg(action));
        return;
    }
    Element* e = element();
    EditorHandle* topRight = _editorHandleWithID(kResizeTopRight);
    if (!e || !topRight || locked())
        return;
    const Rect f = frame();
    float dx = kFontSizeStep * f.size.width;
    float dy = kFontSizeStep * f.size.height;
    if (action == kSizeUpFontAction)
        dy = -dy;
    else
        dx = -dx;
    // The step is meant in the element's own upright frame; the resize takes a canvas motion and
    // turns it into that frame itself, so hand it the motion the step makes on the canvas.
    const Point from = convertPointFromEditor(f.origin);
    const Point to = convertPointFromEditor(Point(f.origin.x + dx, f.origin.y + dy));
    // The ratio of the moment: nothing left from an earlier press (or none at all) counts.
    const float kept = originalAspectRatio();
    setOriginalAspectRatio(aspectRatio());
    _resizeContentsByDelta(Point(to.x - from.x, to.y - from.y), to, topRight, true, false);
    setOriginalAspectRatio(kept);
    DrawingContext::sharedDrawingContext()->setState(DrawingContext::NoInteraction);
}

REGISTER_OBJECT_TYPE(LetteringEditor);
