#pragma once

#include <QString>
#include <QStringList>

namespace corvat {

// Splits text at the word boundaries of the current locale (ICU's word break iterator): every
// word and every run of characters between words (spaces, punctuation) is a token of its own,
// in order. An empty text gives no token.
class WordTokenizer final {
public:
    static QStringList arrayWithWordTokenize(const QString& text);
    static QString separatedStringWithSeparator(const QString& text, const QString& separator);
};

}  // namespace corvat
