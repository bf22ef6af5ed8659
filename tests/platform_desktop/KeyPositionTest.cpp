/*
 * Feeds hand-made Qt key events, with the X key code and X state a real X11 session would attach,
 * to KeyPosition and compares the position code, modifier flags and characters it derives. Each
 * table row becomes one QKeyEvent, so a new key or modifier rule is covered by adding a row. No
 * window or display server is asked for anything; the native values are passed straight to the
 * event's constructor.
 */
#include "platform/KeyPosition.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace corvat;

namespace {

// The Lock bit of the X state, set by Caps Lock. Qt::KeyboardModifiers has no flag for it, so the
// rows can convey it only through xState.
constexpr quint32 kXLock = 0x2;

// One event and what must come out of it: the fields from type to text describe the event, code
// and flags are the expected results, and name labels a failure.
struct KeyCase {
    const char* name;
    QEvent::Type type;
    int key;
    Qt::KeyboardModifiers modifiers;
    quint32 xKeyCode;  // 0: none, as in offscreen runs
    quint32 xState;
    QString text;
    int code;
    std::uint32_t flags;
};

// A modifier key's own event needs its flag corrected by the event type. "left Ctrl up" still
// carries ControlModifier and state 0x4 but must give 0, while "left Ctrl down" carries neither
// and must give Command.
TEST(KeyPositionTest, PositionsAndFlagsOfKeyEvents) {
    using K = KeyPosition;
    // Ctrl comes out as Command, Alt as Option and Meta as Control: state 0x49 of Alt-Meta-Shift-A
    // is Shift 0x1 + Mod1 0x8 + Mod4 0x40. None means the key has no position of its own, yet its
    // flags still count, as with F5, which gives None and Function. Keypad digits are None too,
    // where the 0 of the digit row gives Digit0. Backspace is Delete without Function; forward
    // Delete is None with Function.
    const KeyCase cases[] = {
        {"F by X code", QEvent::KeyPress, Qt::Key_F, Qt::NoModifier, 41, 0, u"f"_s, K::F, 0},
        {"Ctrl-C", QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, 54, 0x4, u"\x03"_s, K::C, K::Command},
        // The position stays where the key is whatever the layout types (a Dvorak "p" on R).
        {"R position, other layout", QEvent::KeyPress, Qt::Key_P, Qt::NoModifier, 27, 0, u"p"_s, K::R, 0},
        {"Shift-T", QEvent::KeyPress, Qt::Key_T, Qt::ShiftModifier, 28, 0x1, u"T"_s, K::T, K::Shift},
        {"N, Caps Lock on", QEvent::KeyPress, Qt::Key_N, Qt::NoModifier, 57, kXLock, u"N"_s, K::N, K::CapsLock},
        {"Return", QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, 36, 0, u"\r"_s, K::Return, 0},
        {"Space", QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, 65, 0, u" "_s, K::Space, 0},
        {"Backspace", QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, 22, 0, u"\b"_s, K::Delete, 0},
        {"Left", QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier, 113, 0, u""_s, K::LeftArrow, K::Function},
        {"Right", QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, 114, 0, u""_s, K::RightArrow, K::Function},
        {"Ctrl-Down", QEvent::KeyPress, Qt::Key_Down, Qt::ControlModifier, 116, 0x4, u""_s, K::DownArrow,
         K::Command | K::Function},
        {"Up", QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier, 111, 0, u""_s, K::UpArrow, K::Function},
        {"1", QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, 10, 0, u"1"_s, K::Digit1, 0},
        {"5", QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, 14, 0, u"5"_s, K::Digit5, 0},
        {"6", QEvent::KeyPress, Qt::Key_6, Qt::NoModifier, 15, 0, u"6"_s, K::Digit6, 0},
        {"0", QEvent::KeyPress, Qt::Key_0, Qt::NoModifier, 19, 0, u"0"_s, K::Digit0, 0},
        {"keypad 4", QEvent::KeyPress, Qt::Key_4, Qt::ControlModifier | Qt::KeypadModifier, 83, 0x14, u"4"_s, K::None,
         K::Command},
        {"Alt-Meta-Shift-A", QEvent::KeyPress, Qt::Key_A, Qt::AltModifier | Qt::MetaModifier | Qt::ShiftModifier, 38,
         0x49, u"A"_s, K::None, K::Option | K::Control | K::Shift},
        {"F5", QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier, 71, 0, u""_s, K::None, K::Function},
        {"forward Delete", QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, 119, 0, u""_s, K::None, K::Function},
        {"Home", QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier, 110, 0, u""_s, K::None, K::Function},
        // Modifier keys: the flags are the state after the change, whichever state Qt reports.
        {"left Ctrl down", QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier, 37, 0, u""_s, K::LeftCommand, K::Command},
        {"left Ctrl up", QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier, 37, 0x4, u""_s, K::LeftCommand, 0},
        {"right Ctrl down", QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier, 105, 0, u""_s, K::RightCommand,
         K::Command},
        {"Shift down", QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier, 50, 0, u""_s, K::None, K::Shift},
        // Without X key codes the Qt key decides.
        {"offscreen F", QEvent::KeyPress, Qt::Key_F, Qt::ControlModifier, 0, 0, u""_s, K::F, K::Command},
        {"offscreen 6", QEvent::KeyPress, Qt::Key_6, Qt::NoModifier, 0, 0, u"6"_s, K::Digit6, 0},
        {"offscreen keypad 0", QEvent::KeyPress, Qt::Key_0, Qt::KeypadModifier, 0, 0, u"0"_s, K::None, 0},
        {"offscreen Ctrl", QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier, 0, 0, u""_s, K::LeftCommand, K::Command},
        {"Tab", QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, 23, 0, u"\t"_s, K::Tab, 0},
        {"Shift-Tab", QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier, 23, 0x1, u""_s, K::Tab, K::Shift},
        {"offscreen Tab", QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, 0, 0, u"\t"_s, K::Tab, 0},
        {"offscreen Backtab", QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier, 0, 0, u""_s, K::Tab, K::Shift},
        // Ctrl-I types a tab character but is not the Tab key.
        {"Ctrl-I", QEvent::KeyPress, Qt::Key_I, Qt::ControlModifier, 31, 0x4, u"\t"_s, K::None, K::Command},
    };
    for (const KeyCase& c : cases) {
        // Qt takes the X key code as the native scan code and the X state as the native modifiers;
        // the 0 between them is the native virtual key, unused here.
        const QKeyEvent event(c.type, c.key, c.modifiers, c.xKeyCode, 0, c.xState, c.text);
        EXPECT_EQ(KeyPosition::keyCode(event), c.code) << c.name;
        EXPECT_EQ(KeyPosition::modifierFlags(event), c.flags) << c.name;
    }
}

TEST(KeyPositionTest, ModifierChangesAndCharacters) {
    const QKeyEvent ctrl(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier, 37, 0, 0);
    // Caps Lock counts as a modifier change although Qt reports no modifier for it.
    const QKeyEvent caps(QEvent::KeyPress, Qt::Key_CapsLock, Qt::NoModifier, 66, 0, 0);
    const QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, 38, 0, 0, QStringLiteral("a"));
    EXPECT_TRUE(KeyPosition::isModifierChange(ctrl));
    EXPECT_TRUE(KeyPosition::isModifierChange(caps));
    EXPECT_FALSE(KeyPosition::isModifierChange(letter));

    // The expected characters undo what Ctrl does to the text but keep the case: Ctrl-T arrives as
    // 0x14 and must give "t", and "T" with Shift or with Caps Lock, which shows only in xState
    // (0x4 | 0x2). Escape's own control character must come through unchanged.
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        quint32 xState;
        QString text;
        QString characters;
    } typed[] = {
        {Qt::Key_A, Qt::NoModifier, 0, u"a"_s, u"a"_s},
        {Qt::Key_4, Qt::ControlModifier | Qt::KeypadModifier, 0x4, u"\x1c"_s,
         u"4"_s},  // X types Ctrl-4 as a control character
        {Qt::Key_T, Qt::ControlModifier, 0x4, u"\x14"_s, u"t"_s},
        {Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier, 0x5, u"\x14"_s, u"T"_s},
        {Qt::Key_T, Qt::ControlModifier, 0x4 | kXLock, u"\x14"_s, u"T"_s},
        {Qt::Key_Escape, Qt::NoModifier, 0, u"\x1b"_s, u"\x1b"_s},
        {Qt::Key_Exclam, Qt::ShiftModifier, 0x1, u"!"_s, u"!"_s},
    };
    for (const auto& t : typed) {
        // Every row has the same key code 1, so the differing results must come from the key,
        // modifiers, state and text.
        const QKeyEvent event(QEvent::KeyPress, t.key, t.modifiers, 1, 0, t.xState, t.text);
        EXPECT_EQ(KeyPosition::characters(event), t.characters) << t.key;
    }
}

}  // namespace
