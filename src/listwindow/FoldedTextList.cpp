#include "listwindow/FoldedTextList.h"

#include <QByteArray>

#include <cstring>

#include <algorithm>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace corvat {

namespace {

// The text holding the byte at offset, from the texts' starts; hits come in order, so it gallops
// from the text of the last one.
inline std::size_t placeOf(const std::vector<std::uint32_t>& starts, std::size_t offset, std::size_t low) {
    const std::size_t texts = starts.size() - 1;
    std::size_t step = 1;
    while (low + step < texts && starts[low + step] <= offset) {
        low += step;
        step *= 2;
    }
    const auto next =
        std::upper_bound(starts.begin() + std::ptrdiff_t(low),
                         starts.begin() + std::ptrdiff_t(std::min(texts, low + step)), std::uint32_t(offset));
    return std::size_t(next - starts.begin()) - 1;
}

inline bool middleMatches(const char* at, std::string_view needle) {
    return needle.size() <= 2 || std::memcmp(at + 1, needle.data() + 1, needle.size() - 2) == 0;
}

// Takes a hit at offset: the place of its text when the whole needle lies in that text. Moves
// offset on to where the search goes on: the next text after a hit, the next byte otherwise.
inline bool takeHit(const std::vector<std::uint32_t>& starts, std::size_t& offset, std::size_t length,
                    std::size_t& place) {
    place = placeOf(starts, offset, place);
    const std::size_t terminator = starts[place + 1] - 1;
    if (offset + length <= terminator) {
        offset = terminator + 1;
        return true;
    }
    ++offset;  // the hit ran across the end of a text
    return false;
}

// The search of one needle through the buffer: a vector loop compares the needle's first and
// last byte at Width starts a step (two loads, two compares) and checks the rest only where both
// match, far fewer candidates than the first byte alone; after a hit it goes on at the next text.
template <std::size_t Width, class Step>
void findAllWith(const std::string& text, const std::vector<std::uint32_t>& starts, std::string_view needle,
                 std::vector<std::uint32_t>& places, Step step) {
    const char* begin = text.data();
    const std::size_t length = needle.size();
    if (text.size() < length) return;
    const std::size_t last = text.size() - length;  // the last offset the needle can start at
    std::size_t offset = 0;
    std::size_t place = 0;
    while (offset <= last) {
        if (offset + Width - 1 <= last) {
            std::uint64_t mask = step(begin + offset);
            if (!mask) {
                offset += Width;
                continue;
            }
            const std::size_t base = offset;
            while (mask) {
                const std::size_t at = base + std::size_t(__builtin_ctzll(mask));
                mask &= mask - 1;
                if (at < offset || !middleMatches(begin + at, needle)) continue;
                offset = at;
                if (takeHit(starts, offset, length, place)) places.push_back(std::uint32_t(place));
                if (offset >= base + Width) break;
            }
            if (offset < base + Width) offset = base + Width;
            continue;
        }
        if (begin[offset] == needle.front() && begin[offset + length - 1] == needle.back() &&
            middleMatches(begin + offset, needle)) {
            if (takeHit(starts, offset, length, place)) places.push_back(std::uint32_t(place));
        } else {
            ++offset;
        }
    }
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"), flatten)) void findAllAvx2(const std::string& text,
                                                          const std::vector<std::uint32_t>& starts,
                                                          std::string_view needle, std::vector<std::uint32_t>& places) {
    const __m256i first = _mm256_set1_epi8(needle.front());
    const __m256i tail = _mm256_set1_epi8(needle.back());
    const std::size_t back = needle.size() - 1;
    findAllWith<32>(
        text, starts, needle, places, [&](const char* at) __attribute__((target("avx2"))) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + back));
            return std::uint64_t(std::uint32_t(
                _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, tail)))));
        });
}

void findAllSse2(const std::string& text, const std::vector<std::uint32_t>& starts, std::string_view needle,
                 std::vector<std::uint32_t>& places) {
    const __m128i first = _mm_set1_epi8(needle.front());
    const __m128i tail = _mm_set1_epi8(needle.back());
    const std::size_t back = needle.size() - 1;
    findAllWith<16>(text, starts, needle, places, [&](const char* at) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + back));
        return std::uint64_t(
            std::uint32_t(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, tail)))));
    });
}

using Finder = void (*)(const std::string&, const std::vector<std::uint32_t>&, std::string_view,
                        std::vector<std::uint32_t>&);
Finder pickFinder() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? findAllAvx2 : findAllSse2;
}
#else
void findAllPlain(const std::string& text, const std::vector<std::uint32_t>& starts, std::string_view needle,
                  std::vector<std::uint32_t>& places) {
    findAllWith<1>(text, starts, needle, places, [&](const char* at) {
        return std::uint64_t(*at == needle.front() && at[needle.size() - 1] == needle.back());
    });
}
#endif

}  // namespace

void FoldedTextList::fold(const QString& text, std::string& out) {
    // Folding the case of ASCII is lowering A-Z; any other character leaves the text to Qt.
    const std::size_t start = out.size();
    const std::size_t length = std::size_t(text.size());
    const auto* source = reinterpret_cast<const char16_t*>(text.constData());
    out.resize(start + length);
    char* target = out.data() + start;
    char16_t wide = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const char16_t c = source[i];
        wide |= c;
        target[i] = char(unsigned(c) - u'A' < 26u ? c + (u'a' - u'A') : c);
    }
    if (wide < 0x80) return;
    out.resize(start);
    // One normal form first: a title stored decomposed ("e" and a combining accent) and a keyword
    // typed precomposed are the same text.
    const QByteArray folded = text.normalized(QString::NormalizationForm_C).toCaseFolded().toUtf8();
    out.append(folded.constData(), std::size_t(folded.size()));
}

void FoldedTextList::clear() {
    text_.clear();
    starts_.assign(1, 0);
}

void FoldedTextList::reserve(std::size_t texts, std::size_t bytes) {
    starts_.reserve(texts + 1);
    text_.reserve(bytes);
}

void FoldedTextList::appendList(const FoldedTextList& other) {
    const auto base = std::uint32_t(text_.size());
    text_.append(other.text_);
    starts_.reserve(starts_.size() + other.size());
    for (std::size_t k = 1; k < other.starts_.size(); ++k) starts_.push_back(base + other.starts_[k]);
}

void FoldedTextList::findAll(std::string_view needle, std::vector<std::uint32_t>& places) const {
    places.clear();
    if (needle.empty()) return;
#if defined(__x86_64__) || defined(__i386__)
    static const Finder finder = pickFinder();
    finder(text_, starts_, needle, places);
#else
    findAllPlain(text_, starts_, needle, places);
#endif
}

void FoldedTextList::assignEdited(const FoldedTextList& source, const std::vector<std::uint32_t>& replaced,
                                  const FoldedTextList& replacements, const std::vector<std::uint32_t>& dropped) {
    clear();
    reserve(source.size() + replaced.size(), source.bytes() + replacements.bytes());
    const std::size_t count = source.size();
    std::size_t from = 0;  // the first place of the run of unchanged texts
    std::size_t nextReplaced = 0;
    std::size_t nextDropped = 0;
    for (;;) {
        const std::size_t edit = std::min(nextReplaced < replaced.size() ? std::size_t(replaced[nextReplaced]) : count,
                                          nextDropped < dropped.size() ? std::size_t(dropped[nextDropped]) : count);
        // The run [from, edit) is copied in one piece, its starts shifted to where it lands.
        if (edit > from) {
            const std::uint32_t begin = source.starts_[from];
            const auto landing = std::uint32_t(text_.size());
            text_.append(source.text_, begin, source.starts_[edit] - begin);
            for (std::size_t k = from + 1; k <= edit; ++k) starts_.push_back(source.starts_[k] - begin + landing);
        }
        if (edit >= count) break;
        const bool drop = nextDropped < dropped.size() && dropped[nextDropped] == edit;
        if (nextReplaced < replaced.size() && replaced[nextReplaced] == edit) {
            if (!drop) appendFolded(replacements.folded(nextReplaced));
            ++nextReplaced;
        }
        if (drop) ++nextDropped;
        from = edit + 1;
    }
}

}  // namespace corvat
