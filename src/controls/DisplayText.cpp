/*
 * Filters text for display in one pass that stops when the output is full, then marks a cut with
 * an ellipsis.
 */
#include "controls/DisplayText.h"

#include <algorithm>

namespace corvat {

namespace {

bool isDirectionalControl(char16_t c) { return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069); }

bool isLineBreak(char16_t c) {
    return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

}  // namespace

QString displayText(QStringView text, DisplayLines lines, qsizetype length) {
    QString shown;
    // The extra unit holds the ellipsis, which is added beyond length.
    shown.reserve(std::min(text.size(), length) + 1);
    qsizetype i = 0;
    for (; i < text.size() && shown.size() < length; ++i) {
        const QChar c = text[i];
        if (isDirectionalControl(c.unicode())) continue;
        // Tested before the category, because breaks such as "\n" are control characters too and
        // would become spaces even when lines are kept.
        if (isLineBreak(c.unicode())) {
            // A CR LF pair counts as one break.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            shown += lines == DisplayLines::Kept ? u'\n' : u' ';
        } else if (c.category() == QChar::Other_Control) {
            shown += u' ';
        } else {
            shown += c;
        }
    }
    while (i < text.size() && isDirectionalControl(text[i].unicode())) ++i;
    // Directional controls at the cut were skipped first, so a rest made only of them brings no
    // ellipsis. With length 3, "abcd" gives "abc…".
    if (i < text.size()) {
        // A cut inside a surrogate pair would leave half a character, so that half goes.
        if (!shown.isEmpty() && shown.back().isHighSurrogate()) shown.chop(1);
        shown += u'\u2026';
    }
    return shown;
}

}  // namespace corvat
