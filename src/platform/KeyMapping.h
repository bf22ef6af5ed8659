#pragma once

#include <QKeySequence>
#include <QString>

#include <cstdint>
#include <optional>

namespace corvat {

// A key combination in X terms: the key's keysym and the core modifier mask (Shift, Control,
// Mod1 for Alt, Mod4 for Meta/Super) that must be held with it.
struct KeyCombination {
    std::uint32_t keysym = 0;
    std::uint16_t modifiers = 0;

    bool operator==(const KeyCombination&) const = default;
};

// The first key combination of the sequence; nothing when the sequence is empty or its key has no
// X equivalent (e.g. a modifier on its own).
std::optional<KeyCombination> keyCombinationForSequence(const QKeySequence& sequence);
// The same for a sequence in portable text ("Ctrl+Alt+B", "Meta+Shift+F5").
std::optional<KeyCombination> keyCombinationForText(const QString& text);

}  // namespace corvat
