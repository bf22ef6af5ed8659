#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvat {

// Case-folded texts laid end to end in one UTF-8 buffer, each followed by a NUL, so that one pass
// of a byte search finds every text holding a needle. UTF-8 lets a needle of whole characters
// match only at character boundaries, so the byte search is the text search.
class FoldedTextList final {
public:
    // Appends the case folding (QString::toCaseFolded) of text in Unicode normal form C as UTF-8
    // to out.
    static void fold(const QString& text, std::string& out);

    void clear();
    void reserve(std::size_t texts, std::size_t bytes);
    void append(const QString& text) {
        fold(text, text_);
        close();
    }
    void appendFolded(std::string_view folded) {
        text_.append(folded);
        close();
    }
    void appendList(const FoldedTextList& other);
    std::size_t size() const { return starts_.empty() ? 0 : starts_.size() - 1; }  // empty once moved from
    std::size_t bytes() const { return text_.size(); }
    std::string_view folded(std::size_t place) const {
        return std::string_view(text_.data() + starts_[place], starts_[place + 1] - starts_[place] - 1);
    }

    // Makes this list a copy of source with the texts at the places of replaced (ascending) taken
    // from replacements in turn and the texts at the places of dropped (ascending) left out.
    void assignEdited(const FoldedTextList& source, const std::vector<std::uint32_t>& replaced,
                      const FoldedTextList& replacements, const std::vector<std::uint32_t>& dropped);

    // Puts in places the place of each text containing the folded needle, in order, once per text.
    void findAll(std::string_view needle, std::vector<std::uint32_t>& places) const;

private:
    void close() {
        text_.push_back('\0');
        starts_.push_back(std::uint32_t(text_.size()));
    }

    std::string text_;
    std::vector<std::uint32_t> starts_{0};  // where each text starts, and one past the last NUL
};

}  // namespace corvat
