#pragma once

#include <QString>

#include <optional>
#include <string_view>

namespace corvat {

// The service's time texts, "yyyy-MM-ddTHH:mm:ssZ", always in UTC whatever the machine's time
// zone, locale or calendar.
namespace ServiceTime {

// Seconds since 1970-01-01 00:00 UTC, or nothing when the text is not of that form.
std::optional<double> parse(std::string_view text);
// The text of a time given in seconds since 1970 (fractions dropped).
QString format(double secondsSince1970);

}  // namespace ServiceTime

}  // namespace corvat
