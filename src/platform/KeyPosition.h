#pragma once

#include <QString>

#include <cstdint>

class QKeyEvent;

namespace corvat {

// A key event in the terms the key commands are written in: the key's position on the keyboard
// (independent of the layout) and the modifier flags held with it. The position comes from the X
// key code of the event; events without one (synthetic events, offscreen runs) fall back to the
// Qt key. Ctrl is Command, Alt is Option and Meta is Control.
class KeyPosition {
public:
    // The positions the commands use; every other key has none.
    enum Code : int {
        None = -1,
        F = 3,
        C = 8,
        R = 15,
        T = 17,
        Digit1 = 18,
        Digit2 = 19,
        Digit3 = 20,
        Digit4 = 21,
        Digit6 = 22,
        Digit5 = 23,
        Digit9 = 25,
        Digit7 = 26,
        Digit8 = 28,
        Digit0 = 29,
        Return = 36,
        Tab = 48,
        N = 45,
        Space = 49,
        Delete = 51,  // backspace
        RightCommand = 54,
        LeftCommand = 55,
        LeftArrow = 123,
        RightArrow = 124,
        DownArrow = 125,
        UpArrow = 126,
    };

    enum Flag : std::uint32_t {
        CapsLock = 0x10000,
        Shift = 0x20000,
        Control = 0x40000,
        Option = 0x80000,
        Command = 0x100000,
        Help = 0x400000,
        Function = 0x800000,
    };

    // The key's position; None for keys outside the table, the numeric keypad among them.
    static int keyCode(const QKeyEvent& event);
    // The modifier flags in effect. For the press or release of a modifier key itself, the state
    // after the change (Qt does not say the same on every platform). Keys that type no character
    // (arrows, Home, End, Page Up and Down, forward Delete, F-keys) carry Function.
    static std::uint32_t modifierFlags(const QKeyEvent& event);
    // The press or release of a modifier key (Shift, Ctrl, Alt, Meta, Caps Lock, AltGr).
    static bool isModifierChange(const QKeyEvent& event);
    // The characters the key types with its modifiers, except that Command (Ctrl) changes
    // nothing: Ctrl-4 types "4", Ctrl-Shift-T "T", not control characters.
    static QString characters(const QKeyEvent& event);
};

}  // namespace corvat
