#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>

namespace corvat {

// A text of exactly 32 lowercase hexadecimal digits (a hash, a change signature), held as the 16
// bytes it spells. Only that one spelling is taken, so the text it gives back is always the text
// it was made from; any other text stays a text. For such texts the order of the bytes is the
// order of the texts.
struct HexDigest {
    static constexpr std::size_t kTextSize = 32;

    // Big-endian halves: comparing them compares the texts.
    std::uint64_t high = 0;
    std::uint64_t low = 0;

    static std::optional<HexDigest> fromText(std::string_view ascii);
    static std::optional<HexDigest> fromText(QStringView text);

    // Whether `ascii` is exactly this digest's 32 digits: fromText(ascii) == *this, quicker.
    bool spelledBy(std::string_view ascii) const;
    // The 32 digits, written to `out`.
    void write(char* out) const;
    QString toString() const;

    friend bool operator==(const HexDigest&, const HexDigest&) = default;
    friend std::strong_ordering operator<=>(const HexDigest&, const HexDigest&) = default;
};

}  // namespace corvat
