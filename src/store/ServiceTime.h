#pragma once

#include <QString>

#include <optional>
#include <string_view>

namespace corvat {

// The service's time texts, "yyyy-MM-ddTHH:mm:ssZ", always in UTC whatever the machine's time
// zone, locale or calendar.
namespace ServiceTime {

// The years a time text can carry.
constexpr int kFirstYear = 1;
constexpr int kLastYear = 9999;

// Seconds since 1970-01-01 00:00 UTC, or nothing when the text is not of that form or its year is
// outside kFirstYear to kLastYear.
std::optional<double> parse(std::string_view text);
// The text of a time given in seconds since 1970 (fractions dropped); nothing for a time that is
// not finite or lies outside kFirstYear to kLastYear.
std::optional<QString> format(double secondsSince1970);

}  // namespace ServiceTime

}  // namespace corvat
