#pragma once

#include <QString>
#include <QStringList>

namespace corvat {

// The completions offered while a tag is typed: first the service's suggestions, lower-cased,
// then the stored tag titles as they are stored, each matched case-insensitively by prefix.
// A suggestion whose lower-cased form is already a token is left out (repeats among suggestions
// stay); a stored title is left out when it is already offered or a token. No sort, no limit.
class TagCompletion final {
public:
    static QStringList completions(const QString& typed, const QStringList& remoteSuggestions,
                                   const QStringList& localTitles, const QStringList& tokens);
};

}  // namespace corvat
