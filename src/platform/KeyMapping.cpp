/*
 * Translates the first key of a Qt key sequence into an X keysym and a core modifier mask. Text is
 * first parsed into a sequence and then takes the same path. The key is looked up by range, then
 * in a table, then as a Latin-1 code, and a key found nowhere makes the whole result nothing.
 */
#include "platform/KeyMapping.h"

#include <xcb/xproto.h>

#define XK_MISCELLANY
#define XK_LATIN1
#include <X11/keysym.h>

#include <array>
#include <utility>

namespace corvat {

namespace {

// Keys outside the Latin-1 range whose keysym is not derived from their Qt code.
constexpr std::array<std::pair<int, std::uint32_t>, 23> kSpecialKeys{{
    {Qt::Key_Escape, XK_Escape},
    {Qt::Key_Tab, XK_Tab},
    {Qt::Key_Backtab, XK_ISO_Left_Tab},
    {Qt::Key_Backspace, XK_BackSpace},
    {Qt::Key_Return, XK_Return},
    {Qt::Key_Enter, XK_KP_Enter},
    {Qt::Key_Insert, XK_Insert},
    {Qt::Key_Delete, XK_Delete},
    {Qt::Key_Pause, XK_Pause},
    {Qt::Key_Print, XK_Print},
    {Qt::Key_SysReq, XK_Sys_Req},
    {Qt::Key_Clear, XK_Clear},
    {Qt::Key_Home, XK_Home},
    {Qt::Key_End, XK_End},
    {Qt::Key_Left, XK_Left},
    {Qt::Key_Up, XK_Up},
    {Qt::Key_Right, XK_Right},
    {Qt::Key_Down, XK_Down},
    {Qt::Key_PageUp, XK_Prior},
    {Qt::Key_PageDown, XK_Next},
    {Qt::Key_Menu, XK_Menu},
    {Qt::Key_Help, XK_Help},
    {Qt::Key_Space, XK_space},
}};

std::optional<std::uint32_t> keysymForKey(int key) {
    // Qt codes letters as capitals, while X gives the unshifted key the small letter: Key_B (0x42)
    // becomes XK_b (0x62). Shift shows only in the modifier mask.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return XK_a + static_cast<std::uint32_t>(key - Qt::Key_A);
    // Both ranges are consecutive, so Key_F5 gives XK_F1 + 4, which is XK_F5.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35) return XK_F1 + static_cast<std::uint32_t>(key - Qt::Key_F1);
    for (const auto& [qtKey, keysym] : kSpecialKeys) {
        if (qtKey == key) return keysym;
    }
    // Qt's codes for the other printable Latin-1 keys are their keysyms.
    if ((key > Qt::Key_Space && key <= Qt::Key_AsciiTilde) ||
        (key >= Qt::Key_nobreakspace && key <= Qt::Key_ydiaeresis))
        return static_cast<std::uint32_t>(key);
    return std::nullopt;
}

}  // namespace

std::optional<KeyCombination> keyCombinationForSequence(const QKeySequence& sequence) {
    if (sequence.isEmpty()) return std::nullopt;
    // Later combinations are ignored: "Ctrl+K, Ctrl+C" counts as Ctrl+K.
    const QKeyCombination combination = sequence[0];
    const auto keysym = keysymForKey(combination.key());
    if (!keysym) return std::nullopt;

    const Qt::KeyboardModifiers qtModifiers = combination.keyboardModifiers();
    std::uint16_t modifiers = 0;
    // "Ctrl+Alt+B" gives 4 | 8 = 12 with XK_b. Qt modifiers without a branch here, such as the
    // keypad one, are dropped.
    if (qtModifiers & Qt::ShiftModifier) modifiers |= XCB_MOD_MASK_SHIFT;
    if (qtModifiers & Qt::ControlModifier) modifiers |= XCB_MOD_MASK_CONTROL;
    if (qtModifiers & Qt::AltModifier) modifiers |= XCB_MOD_MASK_1;
    if (qtModifiers & Qt::MetaModifier) modifiers |= XCB_MOD_MASK_4;
    return KeyCombination{*keysym, modifiers};
}

std::optional<KeyCombination> keyCombinationForText(const QString& text) {
    // Portable text has fixed key names, independent of the user's language. An empty text gives
    // an empty sequence and so nothing.
    return keyCombinationForSequence(QKeySequence::fromString(text, QKeySequence::PortableText));
}

}  // namespace corvat
