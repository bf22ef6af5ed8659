#include "platform/HexDigest.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace corvat {

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// Eight digits, as read from memory (the first digit in the lowest byte), to the 32 bits they
// spell; nothing when any of them is not one of 0-9a-f.
std::optional<std::uint32_t> eightDigits(std::uint64_t x) {
    if (x & kHighBits) return std::nullopt;
    // With every high bit clear, adding less than 0x80 to each byte carries into no other byte.
    const std::uint64_t from0 = x + kOnes * (0x80 - '0');
    const std::uint64_t past9 = x + kOnes * (0x80 - '9' - 1);
    const std::uint64_t fromA = x + kOnes * (0x80 - 'a');
    const std::uint64_t pastF = x + kOnes * (0x80 - 'f' - 1);
    const std::uint64_t valid = ((from0 & ~past9) | (fromA & ~pastF)) & kHighBits;
    if (valid != kHighBits) return std::nullopt;
    // '0'-'9' are 0x30-0x39, 'a'-'f' 0x61-0x66: the low nibble, plus 9 for a letter.
    const std::uint64_t nibbles = (x & (kOnes * 0x0F)) + ((x >> 6) & kOnes) * 9;
    // Byte pairs (first, second) to first << 4 | second, then the four results side by side.
    std::uint64_t t = ((nibbles & 0x000F000F000F000FULL) << 4) | ((nibbles >> 8) & 0x000F000F000F000FULL);
    t = (t | (t >> 8)) & 0x0000FFFF0000FFFFULL;
    t = (t | (t >> 16)) & 0x00000000FFFFFFFFULL;
    // t holds the four bytes in reading order, the first lowest: big-endian is the reverse.
    return __builtin_bswap32(std::uint32_t(t));
}

std::optional<std::uint64_t> sixteenDigits(const char* digits) {
    std::uint64_t first, second;
    std::memcpy(&first, digits, 8);
    std::memcpy(&second, digits + 8, 8);
    const auto a = eightDigits(first);
    const auto b = eightDigits(second);
    if (!a || !b) return std::nullopt;
    return std::uint64_t(*a) << 32 | *b;
}

[[maybe_unused]] void writeHalf(std::uint64_t half, char* out) {
    static constexpr char kDigits[] = "0123456789abcdef";
    for (int k = 0; k < 16; ++k) out[k] = kDigits[(half >> (60 - 4 * k)) & 0xF];
}

}  // namespace

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the digits are read as little-endian words");

std::optional<HexDigest> HexDigest::fromText(std::string_view ascii) {
    if (ascii.size() != kTextSize) return std::nullopt;
    const auto high = sixteenDigits(ascii.data());
    if (!high) return std::nullopt;
    const auto low = sixteenDigits(ascii.data() + 16);
    if (!low) return std::nullopt;
    return HexDigest{*high, *low};
}

std::optional<HexDigest> HexDigest::fromText(QStringView text) {
    if (text.size() != qsizetype(kTextSize)) return std::nullopt;
    char narrow[kTextSize];
    for (std::size_t k = 0; k < kTextSize; ++k) {
        const char16_t unit = text.utf16()[k];
        if (unit >= 0x80) return std::nullopt;
        narrow[k] = char(unit);
    }
    return fromText(std::string_view(narrow, kTextSize));
}

#if defined(__SSE2__)
namespace {

// The 32 digits of a digest, the first sixteen in `first`.
void spell(std::uint64_t high, std::uint64_t low, __m128i& first, __m128i& second) {
    // The 16 bytes in reading order, split into their digits' values, spelled.
    const __m128i bytes =
        _mm_set_epi64x(static_cast<long long>(__builtin_bswap64(low)), static_cast<long long>(__builtin_bswap64(high)));
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i lowNibbles = _mm_and_si128(bytes, nibble);
    const __m128i highNibbles = _mm_and_si128(_mm_srli_epi16(bytes, 4), nibble);
    auto digits = [](__m128i values) {
        const __m128i letter = _mm_cmpgt_epi8(values, _mm_set1_epi8(9));
        return _mm_add_epi8(_mm_add_epi8(values, _mm_set1_epi8('0')),
                            _mm_and_si128(letter, _mm_set1_epi8('a' - '0' - 10)));
    };
    first = digits(_mm_unpacklo_epi8(highNibbles, lowNibbles));
    second = digits(_mm_unpackhi_epi8(highNibbles, lowNibbles));
}

}  // namespace
#endif

bool HexDigest::spelledBy(std::string_view ascii) const {
    if (ascii.size() != kTextSize) return false;
#if defined(__SSE2__)
    __m128i first, second;
    spell(high, low, first, second);
    const __m128i givenFirst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ascii.data()));
    const __m128i givenSecond = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ascii.data() + 16));
    const __m128i equal = _mm_and_si128(_mm_cmpeq_epi8(first, givenFirst), _mm_cmpeq_epi8(second, givenSecond));
    return _mm_movemask_epi8(equal) == 0xFFFF;
#else
    char digits[kTextSize];
    write(digits);
    return std::memcmp(digits, ascii.data(), kTextSize) == 0;
#endif
}

void HexDigest::write(char* out) const {
#if defined(__SSE2__)
    __m128i first, second;
    spell(high, low, first, second);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), first);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), second);
#else
    writeHalf(high, out);
    writeHalf(low, out + 16);
#endif
}

QString HexDigest::toString() const {
    char digits[kTextSize];
    write(digits);
    return QString::fromLatin1(digits, qsizetype(kTextSize));
}

}  // namespace corvat
