/*
 * Turns an argument list into the text of an Exec value and back. Writing works in layers: quotes
 * around single arguments, string escaping of the joined line, then doubling of percent signs.
 * Reading first undoes the string escaping, then splits and unquotes in one pass, and halves the
 * doubled percent signs in each finished argument.
 */
#include "platform/DesktopEntryExec.h"

namespace corvat {

namespace {

// Characters that make an argument need quotes.
const QString kReserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
// Characters escaped with a backslash inside double quotes.
const QString kEscapedInQuotes = QStringLiteral("\"`$\\");

bool isSeparator(QChar c) { return c == u' ' || c == u'\t' || c == u'\n'; }

// Pairs are taken from the left and the second sign of a pair is skipped, so "%%%%" gives "%%" and
// a single "%" stays.
QString undoublePercent(const QString& argument) {
    QString result;
    result.reserve(argument.size());
    for (qsizetype i = 0; i < argument.size(); ++i) {
        result.append(argument[i]);
        if (argument[i] == u'%' && i + 1 < argument.size() && argument[i + 1] == u'%') ++i;
    }
    return result;
}

}  // namespace

// Tab and newline count as control characters too, so execValue refuses them although escapeString
// could write them.
bool DesktopEntryExec::hasControlCharacter(const QString& text) {
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control) return true;
    return false;
}

// An empty argument becomes a pair of quotes, without which it would vanish among the separators
// when read back.
QString DesktopEntryExec::quoteArgument(const QString& argument) {
    bool needsQuotes = argument.isEmpty();
    for (const QChar c : argument) needsQuotes = needsQuotes || kReserved.contains(c);
    if (!needsQuotes) return argument;
    QString quoted(u'"');
    for (const QChar c : argument) {
        if (kEscapedInQuotes.contains(c)) quoted.append(u'\\');
        quoted.append(c);
    }
    quoted.append(u'"');
    return quoted;
}

std::optional<QString> DesktopEntryExec::execValue(const QStringList& arguments) {
    QStringList quoted;
    for (const QString& argument : arguments) {
        if (hasControlCharacter(argument)) return std::nullopt;
        quoted.append(quoteArgument(argument));
    }
    // A backslash added by quoting is doubled here: the argument a$b is quoted as "a\$b" and
    // written as "a\\$b". Neither earlier step adds a percent sign, so only those of the arguments
    // are doubled.
    return escapeString(quoted.join(u' ')).replace(u'%', QStringLiteral("%%"));
}

std::optional<QStringList> DesktopEntryExec::arguments(const QString& value) {
    const QString text = unescapeString(value);
    enum class Quote { None, Double, Single };
    Quote quote = Quote::None;
    QStringList result;
    QString current;
    // Tells an empty quoted argument from none at all: "" sets it while current stays empty,
    // whereas a run of separators leaves it false.
    bool inArgument = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool hasNext = i + 1 < text.size();
        switch (quote) {
        case Quote::Double:
            if (c == u'"') {
                quote = Quote::None;
            } else if (c == u'\\' && hasNext && kEscapedInQuotes.contains(text[i + 1])) {
                // Moving the index past the escaped character keeps an escaped quote from ending
                // the quoting. Before other characters the backslash itself is kept.
                current.append(text[++i]);
            } else {
                current.append(c);
            }
            break;
        case Quote::Single:
            // Not of the format, but written by shell-minded tools; taken literally.
            if (c == u'\'') quote = Quote::None;
            else current.append(c);
            break;
        case Quote::None:
            if (isSeparator(c)) {
                if (inArgument) result.append(undoublePercent(current));
                current.clear();
                inArgument = false;
                break;
            }
            inArgument = true;
            // Quotes only switch the mode and may open in mid-argument: a"b c"d is read as the one
            // argument ab cd.
            if (c == u'"') quote = Quote::Double;
            else if (c == u'\'') quote = Quote::Single;
            else if (c == u'\\' && hasNext) current.append(text[++i]);
            else current.append(c);
            break;
        }
    }
    if (quote != Quote::None) return std::nullopt;
    if (inArgument) result.append(undoublePercent(current));
    return result;
}

QString DesktopEntryExec::escapeString(const QString& text) {
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\\') result.append(QStringLiteral("\\\\"));
        else if (c == u'\n') result.append(QStringLiteral("\\n"));
        else if (c == u'\t') result.append(QStringLiteral("\\t"));
        else if (c == u'\r') result.append(QStringLiteral("\\r"));
        // A value's leading blank would be taken for the space around "=".
        else if (c == u' ' && i == 0) result.append(QStringLiteral("\\s"));
        else result.append(c);
    }
    return result;
}

QString DesktopEntryExec::unescapeString(const QString& text) {
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\\' || i + 1 == text.size()) {
            result.append(text[i]);
            continue;
        }
        // Taking the pair as a whole keeps an escaped backslash from joining the next letter: \\n
        // gives a backslash and n, not a newline. An unknown pair such as \x is kept as it is.
        const QChar next = text[++i];
        if (next == u's') result.append(u' ');
        else if (next == u'n') result.append(u'\n');
        else if (next == u't') result.append(u'\t');
        else if (next == u'r') result.append(u'\r');
        else if (next == u'\\') result.append(u'\\');
        else result.append(u'\\').append(next);
    }
    return result;
}

}  // namespace corvat
