#pragma once

#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace corvat {

// A text of a JSON answer as it stands in the answer: UTF-8 bytes, with its JSON escapes still in
// when `escaped` is set. Reading a large answer this way leaves most texts where they are.
struct JsonText {
    std::string_view bytes;
    bool escaped = false;

    QString toQString() const;
    // The text's value as UTF-8 (escapes resolved), or nothing when an escape is malformed.
    std::optional<std::string> decoded() const;
    bool operator==(std::string_view plain) const;
    bool empty() const { return bytes.empty(); }

    // Resolves the escapes of JSON string contents; nothing when one is malformed (an unknown
    // escape, a short \u, a lone surrogate).
    static std::optional<std::string> unescape(std::string_view contents);
    // Whether every escape of JSON string contents resolves, without resolving them.
    static bool escapesAreValid(std::string_view contents);
};

}  // namespace corvat
