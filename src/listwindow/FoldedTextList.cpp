#include "listwindow/FoldedTextList.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>

namespace corvat {

void FoldedTextList::clear() {
    text_.clear();
    starts_.clear();
}

void FoldedTextList::append(const QByteArray& foldedUtf8) {
    starts_.push_back(std::uint32_t(text_.size()));
    text_.append(foldedUtf8.constData(), std::size_t(foldedUtf8.size()));
    text_.push_back('\0');
}

void FoldedTextList::forEachContaining(const QString& needle, const std::function<void(std::size_t place)>& found) const {
    const QByteArray bytes = needle.toUtf8();
    if (bytes.isEmpty()) return;
    const std::size_t length = std::size_t(bytes.size());
    const char* begin = text_.data();
    const char* end = begin + text_.size();
    const char* from = begin;
    std::size_t place = 0;
    while (std::size_t(end - from) >= length) {
        const void* hit = memmem(from, std::size_t(end - from), bytes.constData(), length);
        if (!hit) return;
        const std::size_t offset = std::size_t(static_cast<const char*>(hit) - begin);
        // Hits come in order: gallop from the last text found instead of searching from the start.
        std::size_t low = place, step = 1;
        while (low + step < starts_.size() && starts_[low + step] <= offset) {
            low += step;
            step *= 2;
        }
        const auto next = std::upper_bound(starts_.begin() + std::ptrdiff_t(low),
                                           starts_.begin() + std::ptrdiff_t(std::min(starts_.size(), low + step)),
                                           std::uint32_t(offset));
        place = std::size_t(next - starts_.begin()) - 1;
        const std::size_t terminator = (next == starts_.end() ? text_.size() : std::size_t(*next)) - 1;
        if (offset + length <= terminator) {
            found(place);
            from = begin + terminator + 1;
        } else {
            from = begin + offset + 1;  // the hit ran across the end of a text
        }
    }
}

}  // namespace corvat
