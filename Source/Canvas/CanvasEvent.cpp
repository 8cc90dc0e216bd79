/*
 * Copies the parts of a Qt mouse or key event that the canvas needs into a CanvasEvent, which
 * keeps no link to the Qt event. Each builder sets only the fields of its own kind of event and
 * leaves the rest at their defaults. Key events also pass through charactersForKey, which gives
 * special keys one fixed character whatever text Qt reports.
 */
#include "Canvas/CanvasEvent.h"

#include <QKeyEvent>
#include <QMouseEvent>

CanvasEvent CanvasEvent::mouseEvent(Type type, const QMouseEvent& event, Point locationInView, int clickCount)
{
    CanvasEvent result;
    result.type = type;
    result.locationInView = locationInView;
    result.viewportPosition = event.position();
    result.modifiers = event.modifiers();
    result.buttons = event.buttons();
    result.clickCount = clickCount;
    return result;
}

CanvasEvent CanvasEvent::keyEvent(const QKeyEvent& event, Point locationInView)
{
    CanvasEvent result;
    // Only a KeyRelease becomes KeyUp; an event of another type counts as a key press.
    result.type = event.type() == QEvent::KeyRelease ? Type::KeyUp : Type::KeyDown;
    result.locationInView = locationInView;
    result.modifiers = event.modifiers();
    result.key = event.key();
    result.characters = charactersForKey(event.key(), event.text(), event.modifiers());
    result.isARepeat = event.isAutoRepeat();
    return result;
}

// Key_Left gives the single character 0xF702 whatever its text, while an A key with the text "a"
// falls through to "a".
QString CanvasEvent::charactersForKey(int key, const QString& text, Qt::KeyboardModifiers modifiers)
{
    char16_t code = 0;
    switch (key) {
    case Qt::Key_Up: code = UpArrowFunctionKey; break;
    case Qt::Key_Down: code = DownArrowFunctionKey; break;
    case Qt::Key_Left: code = LeftArrowFunctionKey; break;
    case Qt::Key_Right: code = RightArrowFunctionKey; break;
    case Qt::Key_Delete: code = DeleteFunctionKey; break;
    case Qt::Key_Backspace: code = DeleteCharacter; break;
    case Qt::Key_Home: code = HomeFunctionKey; break;
    case Qt::Key_End: code = EndFunctionKey; break;
    case Qt::Key_PageUp: code = PageUpFunctionKey; break;
    case Qt::Key_PageDown: code = PageDownFunctionKey; break;
    case Qt::Key_Escape: code = EscapeCharacter; break;
    case Qt::Key_Tab: code = TabCharacter; break;
    case Qt::Key_Space: code = SpaceCharacter; break;
    case Qt::Key_Return: code = ReturnCharacter; break;
    case Qt::Key_Enter:
        // The keypad's Enter; some keyboards report Return with the keypad flag.
        code = EnterCharacter;
        break;
    default: break;
    }
    // This must follow the switch, which has already set 0x0D for Key_Return; with the keypad flag
    // it becomes 0x03, the same as Key_Enter.
    if (key == Qt::Key_Return && modifiers.testFlag(Qt::KeypadModifier))
        code = EnterCharacter;
    if (code != 0)
        return QString(QChar(code));
    return text;
}
