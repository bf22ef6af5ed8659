#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace corvat {

// Case-folded texts laid end to end in one UTF-8 buffer, each followed by a NUL, so that one pass
// of the byte search (memmem) finds every text holding a needle. UTF-8 lets a needle of whole
// characters match only at character boundaries, so the byte search is the text search.
class FoldedTextList {
public:
    void clear();
    void append(const QByteArray& foldedUtf8);
    std::size_t size() const { return starts_.size(); }
    // Calls found with the place of each text containing the needle, in order, once per text.
    void forEachContaining(const QString& needle, const std::function<void(std::size_t place)>& found) const;

private:
    std::string text_;
    std::vector<std::uint32_t> starts_;
};

}  // namespace corvat
