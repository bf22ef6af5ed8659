#include "listwindow/WordTokenizer.h"

#include <QLocale>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>

namespace corvat {

namespace {

// Making a break iterator loads its rules; one per locale is kept for the keystrokes that follow.
icu::BreakIterator* wordIterator() {
    static std::unique_ptr<icu::BreakIterator> iterator;
    static QString localeName;
    const QString name = QLocale().name();
    if (!iterator || name != localeName) {
        UErrorCode status = U_ZERO_ERROR;
        iterator.reset(icu::BreakIterator::createWordInstance(icu::Locale(name.toLatin1().constData()), status));
        if (U_FAILURE(status)) iterator.reset();
        localeName = name;
    }
    return iterator.get();
}

}  // namespace

QStringList WordTokenizer::arrayWithWordTokenize(const QString& text) {
    QStringList tokens;
    if (text.isEmpty()) return tokens;
    icu::BreakIterator* iterator = wordIterator();
    if (!iterator) return QStringList{text};
    const icu::UnicodeString unicode(false, reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    iterator->setText(unicode);
    int32_t start = iterator->first();
    for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE; start = end, end = iterator->next()) {
        tokens.append(text.mid(start, end - start));
    }
    // The iterator must not keep pointing into the caller's text.
    iterator->setText(icu::UnicodeString());
    return tokens;
}

QString WordTokenizer::separatedStringWithSeparator(const QString& text, const QString& separator) {
    return arrayWithWordTokenize(text).join(separator);
}

}  // namespace corvat
