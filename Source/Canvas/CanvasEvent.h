// What the canvas hands its document, its editors and its drag sessions in place of Qt's events:
// the point in canvas coordinates, the modifiers in the program's terms, the click count and,
// for keys, the first character with the special keys mapped to fixed character codes.
#pragma once

#include "Platform/Geometry/Geometry.h"

#include <QPointF>
#include <QString>
#include <Qt>

class QKeyEvent;
class QMouseEvent;

struct CanvasEvent
{
    enum class Type { MouseDown, MouseDragged, MouseUp, MouseMoved, MouseEntered, MouseExited, KeyDown, KeyUp };

    // Characters of the special keys, as the key handlers compare them.
    static constexpr char16_t EnterCharacter = 0x03;          // the keypad Enter key
    static constexpr char16_t BackspaceCharacter = 0x08;
    static constexpr char16_t TabCharacter = 0x09;
    static constexpr char16_t ReturnCharacter = 0x0D;
    static constexpr char16_t EscapeCharacter = 0x1B;
    static constexpr char16_t SpaceCharacter = 0x20;
    static constexpr char16_t DeleteCharacter = 0x7F;         // the Backspace key of a PC keyboard
    static constexpr char16_t UpArrowFunctionKey = 0xF700;
    static constexpr char16_t DownArrowFunctionKey = 0xF701;
    static constexpr char16_t LeftArrowFunctionKey = 0xF702;
    static constexpr char16_t RightArrowFunctionKey = 0xF703;
    static constexpr char16_t DeleteFunctionKey = 0xF728;     // forward delete
    static constexpr char16_t HomeFunctionKey = 0xF729;
    static constexpr char16_t EndFunctionKey = 0xF72B;
    static constexpr char16_t PageUpFunctionKey = 0xF72C;
    static constexpr char16_t PageDownFunctionKey = 0xF72D;
    static constexpr char16_t DeleteLineFunctionKey = 0xF73C;
    static constexpr char16_t DeleteCharFunctionKey = 0xF73E;

    Type type = Type::MouseMoved;
    // Canvas (content) coordinates; for keys the last pointer position known to the canvas.
    Point locationInView;
    // Viewport pixels, where the pointer was.
    QPointF viewportPosition;
    Qt::KeyboardModifiers modifiers;
    Qt::MouseButtons buttons;
    // 1 for a single press, 2 for the press of a double click; 0 for other events.
    int clickCount = 0;
    // The pen's pressure, 0 to 1, where a tablet's pen gave the event; 1 for a mouse.
    float pressure = 1.0f;
    // Keys: Qt's key code, the characters the key gives (special keys mapped as above), and
    // whether the key repeats while held.
    int key = 0;
    QString characters;
    bool isARepeat = false;

    bool shift() const { return modifiers.testFlag(Qt::ShiftModifier); }
    bool option() const { return modifiers.testFlag(Qt::AltModifier); }
    bool command() const { return modifiers.testFlag(Qt::ControlModifier); }
    bool control() const { return modifiers.testFlag(Qt::MetaModifier); }
    bool isMouse() const { return type != Type::KeyDown && type != Type::KeyUp; }
    // The first character, 0 for an event without characters.
    char16_t firstCharacter() const { return characters.isEmpty() ? char16_t(0) : characters.at(0).unicode(); }

    static CanvasEvent mouseEvent(Type type, const QMouseEvent& event, Point locationInView, int clickCount = 0);
    static CanvasEvent keyEvent(const QKeyEvent& event, Point locationInView = Point());
    // The characters a key gives: the special keys mapped to their codes, else the event's text.
    static QString charactersForKey(int key, const QString& text, Qt::KeyboardModifiers modifiers);
};
