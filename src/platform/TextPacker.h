#pragma once

#include <QString>
#include <QStringDecoder>
#include <QStringView>

namespace corvat {

// Keeps many short texts in shared blocks instead of one allocation each: a packed text is an
// ordinary QString whose characters stand in a block that it holds a reference on, so a block
// lives as long as any text in it, copies share it, and a change to a text detaches it as usual.
// One packer per thread; the texts it gives may go to any thread.
class TextPacker final {
public:
    TextPacker() = default;
    TextPacker(const TextPacker&) = delete;
    TextPacker& operator=(const TextPacker&) = delete;

    // The same text, packed; an empty, null or long text, or one just packed here, comes back as it
    // was given.
    QString pack(const QString& text);
    QString pack(QString&& text);
    // UTF-8 bytes decoded as QString::fromUtf8 does, straight into a block.
    QString packUtf8(const char* bytes, qsizetype size);

private:
    bool fits(qsizetype size) const;
    bool isInBlock(const QString& text) const;  // packed into the block being filled: kept as it is
    bool makeRoom(qsizetype size);              // false when the text does not fit even a new block
    QString packed(char16_t* at, qsizetype size);
    QString copyIn(QStringView text);

    QString::DataPointer block_;  // the block being filled, with the packer's own reference
    qsizetype used_ = 0;          // characters taken, each text with its terminating null
    QStringDecoder utf8_{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
};

}  // namespace corvat
