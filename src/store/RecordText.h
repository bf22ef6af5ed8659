#pragma once

#include "store/JsonText.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace corvat {

// A text of a record, or none: a JsonText in sixteen bytes, the answer's large lists hold
// hundreds of thousands of them. Reads like a std::optional<JsonText>.
class RecordText final {
public:
    RecordText() = default;
    RecordText(std::nullopt_t) {}     // NOLINT: implicit, like the optional it stands for
    RecordText(const JsonText& text)  // NOLINT: implicit on purpose
        : data_(text.bytes.data()),
          size_((std::uint64_t(text.bytes.size()) << 2) | kHas | (text.escaped ? kEscaped : 0)) {}
    RecordText(const std::optional<JsonText>& text) : RecordText() {  // NOLINT: implicit on purpose
        if (text) *this = RecordText(*text);
    }

    bool has_value() const { return size_ & kHas; }
    explicit operator bool() const { return has_value(); }
    JsonText operator*() const { return {std::string_view(data_, std::size_t(size_ >> 2)), bool(size_ & kEscaped)}; }

    // Reads a member of the text: `record.href->bytes`.
    class Member final {
    public:
        explicit Member(JsonText text) : text_(text) {}
        const JsonText* operator->() const { return &text_; }

    private:
        JsonText text_;
    };
    Member operator->() const { return Member(**this); }

    operator std::optional<JsonText>() const {  // NOLINT: implicit on purpose
        if (!has_value()) return std::nullopt;
        return **this;
    }
    friend bool operator==(const RecordText& text, std::string_view plain) { return text && *text == plain; }

private:
    static constexpr std::uint64_t kHas = 1;
    static constexpr std::uint64_t kEscaped = 2;
    const char* data_ = nullptr;
    std::uint64_t size_ = 0;  // the length in bytes, shifted past the two flags
};

}  // namespace corvat
