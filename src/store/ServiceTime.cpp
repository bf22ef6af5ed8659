/*
 * Converts between the fixed twenty-character UTC text and seconds since 1970 with calendar
 * arithmetic of its own. parse checks shape, digits and ranges before daysFromCivil counts the
 * days; format bounds the number first, splits it into days and seconds of the day, and has
 * civilFromDays undo the count. Both day functions start the year in March, so that a leap day
 * falls at its end.
 */
#include "store/ServiceTime.h"

#include <cmath>
#include <cstdint>

namespace corvat::ServiceTime {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's civil-from-days inverse).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // January and February belong to the year before: 2000-02-29 counts as year 1999, month index
    // 11.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01 the era is 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 is 719468,
    // so the result is 0.
    return era * 146097 + std::int64_t(doe) - 719468;
}

void civilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    // The corrections take out leap days already passed: doe 1460, the leap day that ends year 3,
    // gives 1459 / 365 = 3, where a bare 1460 / 365 would give 4.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = std::int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

// The caller must have checked that at + count lies within the text.
bool digits(std::string_view text, std::size_t at, std::size_t count, unsigned& out) {
    out = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return false;
        out = out * 10 + unsigned(c - '0');
    }
    return true;
}

bool isLeap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

}  // namespace

std::optional<double> parse(std::string_view text) {
    // 0123456789012345678 9
    // yyyy-MM-ddTHH:mm:ssZ
    if (text.size() != 20) return std::nullopt;
    if (text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':' || text[19] != 'Z')
        return std::nullopt;
    unsigned year, month, day, hour, minute, second;
    if (!digits(text, 0, 4, year) || !digits(text, 5, 2, month) || !digits(text, 8, 2, day) ||
        !digits(text, 11, 2, hour) || !digits(text, 14, 2, minute) || !digits(text, 17, 2, second))
        return std::nullopt;
    // Four digits cannot exceed kLastYear, so only the year 0 has to be refused.
    if (year < unsigned(kFirstYear)) return std::nullopt;
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be in range before it indexes kDays below.
    if (month < 1 || month > 12 || day < 1) return std::nullopt;
    const unsigned monthDays = kDays[month - 1] + (month == 2 && isLeap(year) ? 1 : 0);
    if (day > monthDays || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    const std::int64_t days = daysFromCivil(year, month, day);
    return double(days * 86400 + std::int64_t(hour) * 3600 + minute * 60 + second);
}

std::optional<QString> format(double secondsSince1970) {
    // Checked as a double first: converting one outside the integer's range is undefined.
    static const double kEarliest = double(daysFromCivil(kFirstYear, 1, 1)) * 86400;
    static const double kAfterLast = double(daysFromCivil(kLastYear + 1, 1, 1)) * 86400;
    if (!std::isfinite(secondsSince1970)) return std::nullopt;
    const double seconds = std::floor(secondsSince1970);
    if (seconds < kEarliest || seconds >= kAfterLast) return std::nullopt;
    const auto total = std::int64_t(seconds);
    std::int64_t days = total / 86400;
    std::int64_t rest = total % 86400;
    // Division rounds toward zero, so a time before 1970 needs a shift: -1 gives day 0 and rest
    // -1, corrected to day -1 and rest 86399, which is 1969-12-31T23:59:59Z.
    if (rest < 0) {
        rest += 86400;
        days -= 1;
    }
    std::int64_t y;
    unsigned m, d;
    civilFromDays(days, y, m, d);
    return QString::asprintf("%04lld-%02u-%02uT%02lld:%02lld:%02lldZ", static_cast<long long>(y), m, d,
                             static_cast<long long>(rest / 3600), static_cast<long long>(rest / 60 % 60),
                             static_cast<long long>(rest % 60));
}

}  // namespace corvat::ServiceTime
