/*
 * Describes a Qt key event as a key position, a set of modifier flags and a text. The position
 * comes from the X key code when the event carries one, which makes it independent of the keyboard
 * layout, and from the Qt key otherwise. Ctrl is reported as Command in both positions and flags,
 * and Meta as Control in the flags. The functions read only the event and constant tables, so they
 * can be called in any order.
 */
#include "platform/KeyPosition.h"

#include <QKeyEvent>

#include <array>
#include <utility>

namespace corvat {

namespace {

// X key codes (evdev numbering plus 8) of the keys the commands use.
constexpr std::array<std::pair<quint32, int>, 25> kXKeyCodes{{
    {41, KeyPosition::F},           {54, KeyPosition::C},           {27, KeyPosition::R},
    {28, KeyPosition::T},           {57, KeyPosition::N},           {36, KeyPosition::Return},
    {65, KeyPosition::Space},       {22, KeyPosition::Delete},      {113, KeyPosition::LeftArrow},
    {114, KeyPosition::RightArrow}, {116, KeyPosition::DownArrow},  {111, KeyPosition::UpArrow},
    {10, KeyPosition::Digit1},      {11, KeyPosition::Digit2},      {12, KeyPosition::Digit3},
    {13, KeyPosition::Digit4},      {14, KeyPosition::Digit5},      {15, KeyPosition::Digit6},
    {16, KeyPosition::Digit7},      {17, KeyPosition::Digit8},      {18, KeyPosition::Digit9},
    {19, KeyPosition::Digit0},      {37, KeyPosition::LeftCommand}, {105, KeyPosition::RightCommand},
    {23, KeyPosition::Tab},
}};

// The same keys by their Qt codes, for events that carry no X key code. Left and right Ctrl
// cannot be told apart there: Ctrl counts as the left one. Shift-Tab comes as Backtab.
constexpr std::array<std::pair<int, int>, 25> kQtKeys{{
    {Qt::Key_F, KeyPosition::F},
    {Qt::Key_C, KeyPosition::C},
    {Qt::Key_R, KeyPosition::R},
    {Qt::Key_T, KeyPosition::T},
    {Qt::Key_N, KeyPosition::N},
    {Qt::Key_Return, KeyPosition::Return},
    {Qt::Key_Space, KeyPosition::Space},
    {Qt::Key_Backspace, KeyPosition::Delete},
    {Qt::Key_Left, KeyPosition::LeftArrow},
    {Qt::Key_Right, KeyPosition::RightArrow},
    {Qt::Key_Down, KeyPosition::DownArrow},
    {Qt::Key_Up, KeyPosition::UpArrow},
    {Qt::Key_1, KeyPosition::Digit1},
    {Qt::Key_2, KeyPosition::Digit2},
    {Qt::Key_3, KeyPosition::Digit3},
    {Qt::Key_4, KeyPosition::Digit4},
    {Qt::Key_5, KeyPosition::Digit5},
    {Qt::Key_6, KeyPosition::Digit6},
    {Qt::Key_7, KeyPosition::Digit7},
    {Qt::Key_8, KeyPosition::Digit8},
    {Qt::Key_9, KeyPosition::Digit9},
    {Qt::Key_0, KeyPosition::Digit0},
    {Qt::Key_Control, KeyPosition::LeftCommand},
    {Qt::Key_Tab, KeyPosition::Tab},
    {Qt::Key_Backtab, KeyPosition::Tab},
}};

// The Lock bit of the X modifier state. Qt::KeyboardModifiers has no flag for Caps Lock, so it is
// read from the native modifiers.
constexpr quint32 kXLockMask = 0x2;

// Caps Lock gives NoModifier here, which is why isModifierChange() tests for it separately.
Qt::KeyboardModifiers modifierOfKey(int key) {
    switch (key) {
    case Qt::Key_Shift: return Qt::ShiftModifier;
    case Qt::Key_Control: return Qt::ControlModifier;
    case Qt::Key_Alt: return Qt::AltModifier;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R: return Qt::MetaModifier;
    case Qt::Key_AltGr: return Qt::GroupSwitchModifier;
    default: return Qt::NoModifier;
    }
}

// Decides the Function flag in modifierFlags(). The forward Delete key counts, while Backspace,
// Tab, Return and Escape do not.
bool typesNoCharacter(int key) {
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Delete:
    case Qt::Key_Help: return true;
    default: return key >= Qt::Key_F1 && key <= Qt::Key_F35;
    }
}

}  // namespace

int KeyPosition::keyCode(const QKeyEvent& event) {
    // A nonzero key code settles the answer: if the table lacks it, the result is None and the Qt
    // key is not tried. Code 41 is position F even when the layout puts another letter there.
    if (const quint32 native = event.nativeScanCode()) {
        for (const auto& [xCode, code] : kXKeyCodes) {
            if (xCode == native) return code;
        }
        return None;
    }
    // Keypad keys share Qt codes with the main ones and differ only in this modifier, so without
    // the test keypad 1 would count as Digit1. With an X key code the two already differ.
    if (event.modifiers() & Qt::KeypadModifier) return None;
    for (const auto& [key, code] : kQtKeys) {
        if (key == event.key()) return code;
    }
    return None;
}

std::uint32_t KeyPosition::modifierFlags(const QKeyEvent& event) {
    Qt::KeyboardModifiers modifiers = event.modifiers();
    // X reports the modifier state from before the event, so a modifier key's own bit is corrected
    // here: pressing Shift alone yields Shift, and releasing it yields none.
    if (const Qt::KeyboardModifiers own = modifierOfKey(event.key()); own != Qt::NoModifier) {
        if (event.type() == QEvent::KeyRelease) modifiers &= ~own;
        else modifiers |= own;
    }
    std::uint32_t flags = 0;
    if (event.nativeModifiers() & kXLockMask) flags |= CapsLock;
    if (modifiers & Qt::ShiftModifier) flags |= Shift;
    if (modifiers & Qt::MetaModifier) flags |= Control;
    if (modifiers & Qt::AltModifier) flags |= Option;
    if (modifiers & Qt::ControlModifier) flags |= Command;
    if (event.key() == Qt::Key_Help) flags |= Help;
    // Flags add up: Ctrl with an arrow key gives Command and Function, and the Help key sets both
    // Help and Function.
    if (typesNoCharacter(event.key())) flags |= Function;
    return flags;
}

// Holds for press and release alike, since the event's type is not looked at.
bool KeyPosition::isModifierChange(const QKeyEvent& event) {
    return modifierOfKey(event.key()) != Qt::NoModifier || event.key() == Qt::Key_CapsLock;
}

QString KeyPosition::characters(const QKeyEvent& event) {
    const int key = event.key();
    // With Ctrl held, the event's text is usually a control character, U+0003 for Ctrl+C, so the
    // printable character is rebuilt from the key code. Keys outside printable ASCII keep the
    // event's text.
    if ((event.modifiers() & Qt::ControlModifier) && key >= 0x20 && key <= 0x7e) {
        QChar character(key);
        if (character.isLetter()) {
            const bool shifted = bool(event.modifiers() & Qt::ShiftModifier);
            const bool locked = bool(event.nativeModifiers() & kXLockMask);
            // Shift and Caps Lock cancel out: with Ctrl+C, either one alone gives "C", both or
            // neither give "c".
            character = shifted != locked ? character.toUpper() : character.toLower();
        }
        return QString(character);
    }
    return event.text();
}

}  // namespace corvat
