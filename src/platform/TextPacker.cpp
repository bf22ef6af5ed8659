#include "platform/TextPacker.h"

#include <cstdint>
#include <cstring>

namespace corvat {

namespace {

constexpr qsizetype kBlockCharacters = 8192;
// Longer texts keep an allocation of their own, so that blocks fill well and one long text that
// changes does not hold a block.
constexpr qsizetype kLongestPacked = 256;

}  // namespace

bool TextPacker::fits(qsizetype size) const { return block_.constAllocatedCapacity() - used_ >= size + 1; }

bool TextPacker::makeRoom(qsizetype size) {
    if (fits(size)) return true;
    block_ = QString::DataPointer(QTypedArrayData<char16_t>::allocate(kBlockCharacters), 0);
    used_ = 0;
    return fits(size);
}

QString TextPacker::packed(char16_t* at, qsizetype size) {
    at[size] = u'\0';
    used_ += size + 1;
    block_.d_ptr()->ref();
    return QString(QString::DataPointer(block_.d_ptr(), at, size));
}

QString TextPacker::copyIn(QStringView text) {
    const qsizetype size = text.size();
    if (!makeRoom(size)) return text.toString();
    char16_t* at = block_.data() + used_;
    std::memcpy(at, text.utf16(), std::size_t(size) * sizeof(char16_t));
    return packed(at, size);
}

QString TextPacker::packUtf8(const char* bytes, qsizetype size) {
    // UTF-8 never takes fewer bytes than the UTF-16 code units of the same text.
    if (size == 0 || size > kLongestPacked || !makeRoom(size)) return QString::fromUtf8(bytes, size);
    char16_t* at = block_.data() + used_;
    QChar* end = utf8_.appendToBuffer(reinterpret_cast<QChar*>(at), QByteArrayView(bytes, size));
    return packed(at, qsizetype(reinterpret_cast<char16_t*>(end) - at));
}

bool TextPacker::isInBlock(const QString& text) const {
    const char16_t* begin = block_.data();
    const auto at = reinterpret_cast<std::uintptr_t>(text.constData());
    return begin && at >= reinterpret_cast<std::uintptr_t>(begin) &&
           at < reinterpret_cast<std::uintptr_t>(begin + used_);
}

QString TextPacker::pack(const QString& text) {
    if (text.isEmpty() || text.size() > kLongestPacked || isInBlock(text)) return text;
    return copyIn(text);
}

QString TextPacker::pack(QString&& text) {
    if (text.isEmpty() || text.size() > kLongestPacked || isInBlock(text)) return std::move(text);
    return copyIn(text);
}

}  // namespace corvat
