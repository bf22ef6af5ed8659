#include "editor/TagCompletion.h"

namespace corvat {

QStringList TagCompletion::completions(const QString& typed, const QStringList& remoteSuggestions,
                                       const QStringList& localTitles, const QStringList& tokens) {
    QStringList result;
    const QString prefix = typed.toLower();
    for (const QString& title : remoteSuggestions) {
        const QString lower = title.toLower();
        if (lower.startsWith(prefix) && !tokens.contains(lower)) result.append(lower);
    }
    for (const QString& title : localTitles) {
        if (title.toLower().startsWith(prefix) && !result.contains(title) && !tokens.contains(title))
            result.append(title);
    }
    return result;
}

}  // namespace corvat
