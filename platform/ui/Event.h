#pragma once

#include <QPointF>
#include <QString>
#include <QVariant>

class QKeyEvent;
class QInputEvent;

namespace platform {

class Window;

// Modifier flags in the platform's bit layout. On Linux the Ctrl key plays the part of the command
// key (it carries the shortcuts), and the Super key that of the control key.
enum ModifierFlag : unsigned {
    AlphaShiftKeyMask = 1u << 16,
    ShiftKeyMask = 1u << 17,
    ControlKeyMask = 1u << 18,
    AlternateKeyMask = 1u << 19,
    CommandKeyMask = 1u << 20,
    NumericPadKeyMask = 1u << 21,
    FunctionKeyMask = 1u << 23,
    DeviceIndependentModifierFlagsMask = 0xffff0000u,
};

// The platform's virtual key codes for the keys the program looks at.
namespace keycode {
enum : unsigned short {
    A = 0,
    S = 1,
    D = 2,
    F = 3,
    H = 4,
    G = 5,
    Z = 6,
    X = 7,
    C = 8,
    V = 9,
    B = 11,
    Q = 12,
    W = 13,
    E = 14,
    R = 15,
    Y = 16,
    T = 17,
    Digit1 = 18,
    Digit2 = 19,
    Digit3 = 20,
    Digit4 = 21,
    Digit6 = 22,
    Digit5 = 23,
    Equal = 24,
    Digit9 = 25,
    Digit7 = 26,
    Minus = 27,
    Digit8 = 28,
    Digit0 = 29,
    RightBracket = 30,
    O = 31,
    U = 32,
    LeftBracket = 33,
    I = 34,
    P = 35,
    Return = 36,
    L = 37,
    J = 38,
    Quote = 39,
    K = 40,
    Semicolon = 41,
    Backslash = 42,
    Comma = 43,
    Slash = 44,
    N = 45,
    M = 46,
    Period = 47,
    Tab = 48,
    Space = 49,
    Grave = 50,
    Delete = 51,
    Escape = 53,
    KeypadDecimal = 65,
    KeypadMultiply = 67,
    KeypadPlus = 69,
    KeypadClear = 71,
    KeypadDivide = 75,
    KeypadEnter = 76,
    KeypadMinus = 78,
    KeypadEquals = 81,
    Keypad0 = 82,
    Keypad1 = 83,
    Keypad2 = 84,
    Keypad3 = 85,
    Keypad4 = 86,
    Keypad5 = 87,
    Keypad6 = 88,
    Keypad7 = 89,
    Keypad8 = 91,
    Keypad9 = 92,
    F5 = 96,
    F6 = 97,
    F7 = 98,
    F3 = 99,
    F8 = 100,
    F9 = 101,
    F11 = 103,
    F10 = 109,
    F12 = 111,
    Help = 114,
    Home = 115,
    PageUp = 116,
    ForwardDelete = 117,
    F4 = 118,
    End = 119,
    F2 = 120,
    PageDown = 121,
    F1 = 122,
    LeftArrow = 123,
    RightArrow = 124,
    DownArrow = 125,
    UpArrow = 126,
    Unknown = 0xffff,
};
} // namespace keycode

// The platform key code of a Qt key; `keypad` tells the number pad's keys from the main ones.
unsigned short keyCodeForQtKey(int qtKey, bool keypad);
unsigned modifierFlagsForQt(Qt::KeyboardModifiers modifiers);

// An input event as the views see it: mouse positions in the window's base coordinates (y up).
class Event
{
public:
    enum Type {
        LeftMouseDown = 1,
        LeftMouseUp = 2,
        RightMouseDown = 3,
        RightMouseUp = 4,
        MouseMoved = 5,
        LeftMouseDragged = 6,
        RightMouseDragged = 7,
        MouseEntered = 8,
        MouseExited = 9,
        KeyDown = 10,
        KeyUp = 11,
        FlagsChanged = 12,
        ScrollWheel = 22,
        OtherMouseDown = 25,
        OtherMouseUp = 26,
        OtherMouseDragged = 27,
    };

    Event() = default;
    Event(Type type, const QPointF &locationInWindow, unsigned modifierFlags = 0, Window *window = nullptr);

    static Event keyEvent(Type type, unsigned short keyCode, const QString &characters, unsigned modifierFlags,
                          bool isRepeat = false, Window *window = nullptr);
    static Event fromQtKeyEvent(const QKeyEvent &event, Window *window);

    Type type() const { return m_type; }
    QPointF locationInWindow() const { return m_location; }
    unsigned modifierFlags() const { return m_modifierFlags; }
    Window *window() const { return m_window; }
    double timestamp() const { return m_timestamp; }

    int clickCount() const { return m_clickCount; }
    void setClickCount(int count) { m_clickCount = count; }

    unsigned short keyCode() const { return m_keyCode; }
    QString characters() const { return m_characters; }
    bool isARepeat() const { return m_repeat; }

    double deltaX() const { return m_deltaX; }
    double deltaY() const { return m_deltaY; }
    void setDelta(double dx, double dy);

    // Tracking-rectangle events carry the rectangle's tag and the owner's user data.
    int trackingNumber() const { return m_trackingNumber; }
    QVariant userData() const { return m_userData; }
    void setTracking(int trackingNumber, const QVariant &userData);

private:
    Type m_type = MouseMoved;
    QPointF m_location;
    unsigned m_modifierFlags = 0;
    Window *m_window = nullptr;
    double m_timestamp = 0.0;
    int m_clickCount = 0;
    unsigned short m_keyCode = keycode::Unknown;
    QString m_characters;
    bool m_repeat = false;
    double m_deltaX = 0.0;
    double m_deltaY = 0.0;
    int m_trackingNumber = 0;
    QVariant m_userData;
};

} // namespace platform
