/*
 * Checks and resolves the backslash escapes in the contents of a JSON string. Bytes outside
 * escapes are copied as they stand, with no check of their UTF-8 or for control characters. The
 * reading methods go through unescape() only when `escaped` is set; otherwise they use the bytes
 * directly.
 */
#include "store/JsonText.h"

namespace corvat {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Exactly four digits, in either case: "00e9" gives 233. Fewer than four left, or another
// character among them, gives nothing.
std::optional<unsigned> readHex4(std::string_view text, std::size_t at) {
    if (at + 4 > text.size()) return std::nullopt;
    unsigned value = 0;
    for (std::size_t k = at; k < at + 4; ++k) {
        const int digit = hexValue(text[k]);
        if (digit < 0) return std::nullopt;
        value = value * 16 + unsigned(digit);
    }
    return value;
}

// The lead byte tells the length and each following byte carries six bits: 0x20AC becomes E2 82
// AC.
void appendUtf8(std::string& out, unsigned codePoint) {
    if (codePoint < 0x80) {
        out += char(codePoint);
    } else if (codePoint < 0x800) {
        out += char(0xC0 | (codePoint >> 6));
        out += char(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += char(0xE0 | (codePoint >> 12));
        out += char(0x80 | ((codePoint >> 6) & 0x3F));
        out += char(0x80 | (codePoint & 0x3F));
    } else {
        out += char(0xF0 | (codePoint >> 18));
        out += char(0x80 | ((codePoint >> 12) & 0x3F));
        out += char(0x80 | ((codePoint >> 6) & 0x3F));
        out += char(0x80 | (codePoint & 0x3F));
    }
}

}  // namespace

bool JsonText::escapesAreValid(std::string_view text) {
    // The texts are short and their escapes close together: looked for byte by byte.
    auto nextEscape = [&](std::size_t from) {
        while (from < text.size() && text[from] != '\\') ++from;
        return from < text.size() ? from : std::string_view::npos;
    };
    std::size_t k = nextEscape(0);
    while (k != std::string_view::npos) {
        if (k + 1 >= text.size()) return false;
        const char kind = text[k + 1];
        if (kind == 'u') {
            // Surrogates need the full decoding; they are rare.
            const auto unit = readHex4(text, k + 2);
            if (!unit) return false;
            // unescape() starts again from the beginning, so its result settles the whole text and
            // the scan can end here.
            if (*unit >= 0xD800 && *unit <= 0xDFFF) return unescape(text).has_value();
            k += 6;
        } else {
            switch (kind) {
            case '"':
            case '\\':
            case '/':
            case 'b':
            case 'f':
            case 'n':
            case 'r':
            // Stepping over both characters keeps the second backslash of an escaped pair from
            // being read as a new escape.
            case 't': k += 2; break;
            default: return false;
            }
        }
        k = nextEscape(k);
    }
    return true;
}

std::optional<std::string> JsonText::unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++k >= text.size()) return std::nullopt;
        switch (text[k]) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
            const auto unit = readHex4(text, k + 1);
            if (!unit) return std::nullopt;
            // Leaves k on the last digit; the loop's own step moves past it.
            k += 4;
            unsigned codePoint = *unit;
            if (codePoint >= 0xD800 && codePoint <= 0xDBFF) {
                // A high surrogate must be followed by an escaped low one.
                if (k + 2 >= text.size() || text[k + 1] != '\\' || text[k + 2] != 'u') return std::nullopt;
                const auto low = readHex4(text, k + 3);
                if (!low || *low < 0xDC00 || *low > 0xDFFF) return std::nullopt;
                k += 6;
                // Each surrogate carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 =
                // 0x1F600.
                codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (*low - 0xDC00);
            } else if (codePoint >= 0xDC00 && codePoint <= 0xDFFF) {
                return std::nullopt;
            }
            appendUtf8(out, codePoint);
            break;
        }
        default: return std::nullopt;
        }
    }
    return out;
}

std::optional<std::string> JsonText::decoded() const {
    if (!escaped) return std::string(bytes);
    return unescape(bytes);
}

QString JsonText::toQString() const {
    if (!escaped) return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    const auto text = unescape(bytes);
    // A malformed escape gives a null string here; a caller that must notice the failure uses
    // decoded().
    return text ? QString::fromStdString(*text) : QString();
}

bool JsonText::operator==(std::string_view plain) const {
    if (!escaped) return bytes == plain;
    const auto text = unescape(bytes);
    // A malformed text equals nothing, not even an empty one.
    return text && *text == plain;
}

}  // namespace corvat
