/*
 * Builds the platform's input events and translates Qt's keys and modifiers into the platform's
 * codes and flags. For a Qt key event, the modifiers give the flags and tell whether the number
 * pad was used, the key and that answer give the code, and keyEvent() assembles the result. The
 * constructor that takes a type stamps the time, while a default-constructed event keeps timestamp
 * 0. The key tables are built on first use and then shared by later lookups.
 */
#include "Event.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QKeyEvent>

namespace platform {

namespace {

double uptimeSeconds()
{
    // The clock starts at the first call, so timestamps count seconds from the first stamped
    // event, not from system start. Compare them with each other, not with a wall clock.
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return double(timer.nsecsElapsed()) / 1e9;
}

const QHash<int, unsigned short> &mainKeys()
{
    using namespace keycode;
    // Some names differ between the two sides: Qt's Backspace is Delete (51) here, and Qt's Delete
    // is ForwardDelete (117). Tab and Backtab share one code, so Shift-Tab can be told from Tab
    // only by the shift flag. Key_Enter gives KeypadEnter even when the keypad modifier is absent.
    static const QHash<int, unsigned short> map = {
        {Qt::Key_A, A},
        {Qt::Key_S, S},
        {Qt::Key_D, D},
        {Qt::Key_F, F},
        {Qt::Key_H, H},
        {Qt::Key_G, G},
        {Qt::Key_Z, Z},
        {Qt::Key_X, X},
        {Qt::Key_C, C},
        {Qt::Key_V, V},
        {Qt::Key_B, B},
        {Qt::Key_Q, Q},
        {Qt::Key_W, W},
        {Qt::Key_E, E},
        {Qt::Key_R, R},
        {Qt::Key_Y, Y},
        {Qt::Key_T, T},
        {Qt::Key_1, Digit1},
        {Qt::Key_2, Digit2},
        {Qt::Key_3, Digit3},
        {Qt::Key_4, Digit4},
        {Qt::Key_6, Digit6},
        {Qt::Key_5, Digit5},
        {Qt::Key_Equal, Equal},
        {Qt::Key_9, Digit9},
        {Qt::Key_7, Digit7},
        {Qt::Key_Minus, Minus},
        {Qt::Key_8, Digit8},
        {Qt::Key_0, Digit0},
        {Qt::Key_BracketRight, RightBracket},
        {Qt::Key_O, O},
        {Qt::Key_U, U},
        {Qt::Key_BracketLeft, LeftBracket},
        {Qt::Key_I, I},
        {Qt::Key_P, P},
        {Qt::Key_Return, Return},
        {Qt::Key_L, L},
        {Qt::Key_J, J},
        {Qt::Key_Apostrophe, Quote},
        {Qt::Key_K, K},
        {Qt::Key_Semicolon, Semicolon},
        {Qt::Key_Backslash, Backslash},
        {Qt::Key_Comma, Comma},
        {Qt::Key_Slash, Slash},
        {Qt::Key_N, N},
        {Qt::Key_M, M},
        {Qt::Key_Period, Period},
        {Qt::Key_Tab, Tab},
        {Qt::Key_Backtab, Tab},
        {Qt::Key_Space, Space},
        {Qt::Key_QuoteLeft, Grave},
        {Qt::Key_Backspace, Delete},
        {Qt::Key_Escape, Escape},
        {Qt::Key_Enter, KeypadEnter},
        {Qt::Key_F1, F1},
        {Qt::Key_F2, F2},
        {Qt::Key_F3, F3},
        {Qt::Key_F4, F4},
        {Qt::Key_F5, F5},
        {Qt::Key_F6, F6},
        {Qt::Key_F7, F7},
        {Qt::Key_F8, F8},
        {Qt::Key_F9, F9},
        {Qt::Key_F10, F10},
        {Qt::Key_F11, F11},
        {Qt::Key_F12, F12},
        {Qt::Key_Help, Help},
        {Qt::Key_Home, Home},
        {Qt::Key_PageUp, PageUp},
        {Qt::Key_Delete, ForwardDelete},
        {Qt::Key_End, End},
        {Qt::Key_PageDown, PageDown},
        {Qt::Key_Left, LeftArrow},
        {Qt::Key_Right, RightArrow},
        {Qt::Key_Down, DownArrow},
        {Qt::Key_Up, UpArrow},
    };
    return map;
}

const QHash<int, unsigned short> &keypadKeys()
{
    using namespace keycode;
    // Period and comma both give KeypadDecimal, as the pad's decimal key may type either,
    // depending on the keyboard layout.
    static const QHash<int, unsigned short> map = {
        {Qt::Key_0, Keypad0},
        {Qt::Key_1, Keypad1},
        {Qt::Key_2, Keypad2},
        {Qt::Key_3, Keypad3},
        {Qt::Key_4, Keypad4},
        {Qt::Key_5, Keypad5},
        {Qt::Key_6, Keypad6},
        {Qt::Key_7, Keypad7},
        {Qt::Key_8, Keypad8},
        {Qt::Key_9, Keypad9},
        {Qt::Key_Period, KeypadDecimal},
        {Qt::Key_Comma, KeypadDecimal},
        {Qt::Key_Asterisk, KeypadMultiply},
        {Qt::Key_Plus, KeypadPlus},
        {Qt::Key_Clear, KeypadClear},
        {Qt::Key_Slash, KeypadDivide},
        {Qt::Key_Enter, KeypadEnter},
        {Qt::Key_Minus, KeypadMinus},
        {Qt::Key_Equal, KeypadEquals},
    };
    return map;
}

} // namespace

unsigned short keyCodeForQtKey(int qtKey, bool keypad)
{
    // The pad's table is tried first, and a miss falls through to the main keys. Key_5 gives 87 on
    // the pad and 23 elsewhere, while Key_Left from the pad is not in the first table and still
    // gives 123.
    if (keypad) {
        const auto it = keypadKeys().constFind(qtKey);
        if (it != keypadKeys().constEnd())
            return it.value();
    }
    // An unlisted key gives 0xffff. Zero could not serve as the "no key" value, because it is the
    // code of A.
    return mainKeys().value(qtKey, keycode::Unknown);
}

unsigned modifierFlagsForQt(Qt::KeyboardModifiers modifiers)
{
    unsigned flags = 0;
    if (modifiers & Qt::ShiftModifier)
        flags |= ShiftKeyMask;
    // Ctrl with Shift therefore gives CommandKeyMask | ShiftKeyMask, and ControlKeyMask comes only
    // from Qt's Meta modifier.
    if (modifiers & Qt::ControlModifier)
        flags |= CommandKeyMask;
    if (modifiers & Qt::MetaModifier)
        flags |= ControlKeyMask;
    if (modifiers & Qt::AltModifier)
        flags |= AlternateKeyMask;
    if (modifiers & Qt::KeypadModifier)
        flags |= NumericPadKeyMask;
    return flags;
}

// Fields without a parameter keep their header defaults, such as a click count of 0 and an Unknown
// key code. The window is a plain pointer that is not cleared when the window goes, so it must
// outlive the use of window().
Event::Event(Type type, const QPointF &locationInWindow, unsigned modifierFlags, Window *window)
    : m_type(type)
    , m_location(locationInWindow)
    , m_modifierFlags(modifierFlags)
    , m_window(window)
    , m_timestamp(uptimeSeconds())
{ }

Event Event::keyEvent(Type type, unsigned short keyCode, const QString &characters, unsigned modifierFlags,
                      bool isRepeat, Window *window)
{
    // Key events carry no pointer position: the location is (0, 0).
    Event event(type, QPointF(), modifierFlags, window);
    event.m_keyCode = keyCode;
    event.m_characters = characters;
    event.m_repeat = isRepeat;
    return event;
}

Event Event::fromQtKeyEvent(const QKeyEvent &qt, Window *window)
{
    const bool keypad = qt.modifiers() & Qt::KeypadModifier;
    unsigned flags = modifierFlagsForQt(qt.modifiers());
    const unsigned short code = keyCodeForQtKey(qt.key(), keypad);
    // Codes 96 to 126 hold the function keys, Help, the navigation keys and the arrows, so one
    // range test covers them. F1 (122) passes although its number is above that of F5 (96), and
    // Unknown (0xffff) lies outside.
    if (code >= keycode::F5 && code <= keycode::UpArrow)
        flags |= FunctionKeyMask;
    // Any Qt type other than KeyRelease becomes KeyDown.
    const Type type = qt.type() == QEvent::KeyRelease ? KeyUp : KeyDown;
    return keyEvent(type, code, qt.text(), flags, qt.isAutoRepeat(), window);
}

void Event::setDelta(double dx, double dy)
{
    m_deltaX = dx;
    m_deltaY = dy;
}

void Event::setTracking(int trackingNumber, const QVariant &userData)
{
    m_trackingNumber = trackingNumber;
    m_userData = userData;
}

} // namespace platform
