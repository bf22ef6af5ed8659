#pragma once

#include <QString>

#include <optional>

namespace corvat::StringHelpers {

// The text without leading and trailing white space and line breaks (any Unicode kind); the
// inside is left as it is.
QString trim(const QString& text);

// True only for a text that is there and has no characters; a missing text is not empty.
bool isEmpty(const std::optional<QString>& text);
bool isEmpty(const QString& text);

}  // namespace corvat::StringHelpers
