#include "store/StringHelpers.h"

namespace corvat::StringHelpers {

namespace {

// QChar::isSpace covers the Unicode separators (line and paragraph separators included), tab,
// the line breaks U+000A to U+000D and U+0085.
bool isBlank(QChar c) { return c.isSpace(); }

}  // namespace

QString trim(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin))) ++begin;
    while (end > begin && isBlank(text.at(end - 1))) --end;
    return text.mid(begin, end - begin);
}

bool isEmpty(const std::optional<QString>& text) { return text && text->isEmpty(); }

bool isEmpty(const QString& text) { return text.isEmpty(); }

}  // namespace corvat::StringHelpers
