/*
 * Checks the conversion between the service's UTC text times and seconds since 1970, in both
 * directions. ServiceTime::parse must give one exact number or nullopt, whatever time zone the
 * process runs in, and ServiceTime::format must turn that number back into the same text. The last
 * test fixes the range both share, years 1 to 9999.
 */
#include "store/ServiceTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>

using namespace corvat;

TEST(ServiceTime, ReadsUtcWhateverTheTimeZone) {
    const char* zones[] = {"UTC", "America/New_York", "Asia/Shanghai", "Europe/London", "Pacific/Chatham"};
    for (const char* zone : zones) {
        setenv("TZ", zone, 1);
        // The C library takes up a changed TZ here; without this call some of its time functions
        // could go on using the previous zone.
        tzset();
        EXPECT_EQ(ServiceTime::parse("2015-04-07T10:00:00Z"), 1428400800.0) << zone;
        // 02:30 on 2015-03-08 does not exist in New York; it is still a valid UTC time.
        EXPECT_EQ(ServiceTime::parse("2015-03-08T02:30:00Z"), 1425781800.0) << zone;
    }
    // TZ belongs to the whole process, so the tests that follow would otherwise run in the last
    // zone of the list.
    unsetenv("TZ");
    tzset();
}

TEST(ServiceTime, Table) {
    struct Case {
        const char* text;
        std::optional<double> seconds;
    } cases[] = {
        {"1970-01-01T00:00:00Z", 0},
        {"2000-02-29T23:59:59Z", 951868799},
        {"2014-01-29T09:42:58Z", 1390988578},
        {"1969-12-31T23:59:59Z", -1},
        {"", std::nullopt},
        {"2015-04-07 10:00:00Z", std::nullopt},
        {"2015-04-07T10:00:00", std::nullopt},
        {"2015-04-07T10:00:00+01:00", std::nullopt},
        {"2015-4-07T10:00:00Z", std::nullopt},
        {"2015-13-07T10:00:00Z", std::nullopt},
        {"2015-02-29T10:00:00Z", std::nullopt},
        {"2015-04-07T24:00:00Z", std::nullopt},
        {"2015-04-07T10:60:00Z", std::nullopt},
        {"2015-04-07t10:00:00z", std::nullopt},
        {"20x5-04-07T10:00:00Z", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ServiceTime::parse(c.text), c.seconds) << c.text;
}

TEST(ServiceTime, FormatsWhatItReads) {
    // The 1969 time is negative, and the 2038 one is 2147483648, one more than a signed 32-bit
    // count can hold.
    for (const char* text : {"2015-04-07T10:00:00Z", "1970-01-01T00:00:00Z", "2000-02-29T23:59:59Z",
                             "1969-07-20T20:17:40Z", "2038-01-19T03:14:08Z"}) {
        const auto seconds = ServiceTime::parse(text);
        ASSERT_TRUE(seconds) << text;
        EXPECT_EQ(ServiceTime::format(*seconds), QString::fromLatin1(text));
    }
    // A fraction is dropped, not rounded: .75 past 10:00:00 stays 10:00:00.
    EXPECT_EQ(ServiceTime::format(1428400800.75), QStringLiteral("2015-04-07T10:00:00Z"));
}

TEST(ServiceTime, KeepsToYearsOneToNineThousandNineHundredNinetyNine) {
    const double first = *ServiceTime::parse("0001-01-01T00:00:00Z");
    const double last = *ServiceTime::parse("9999-12-31T23:59:59Z");
    EXPECT_EQ(ServiceTime::format(first), QStringLiteral("0001-01-01T00:00:00Z"));
    EXPECT_EQ(ServiceTime::format(last + 0.5), QStringLiteral("9999-12-31T23:59:59Z"));
    EXPECT_EQ(ServiceTime::parse("0000-12-31T23:59:59Z"), std::nullopt);

    // Times no text can carry, among them values a double holds but a 64-bit integer does not.
    const double outside[] = {first - 1,
                              first - 0.5,
                              last + 1,
                              1e300,
                              -1e300,
                              9.3e18,
                              -9.3e18,
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::max(),
                              std::numeric_limits<double>::lowest()};
    // first - 0.5 tells rounding down from cutting towards zero: cutting would land on first and
    // wrongly give a text. 9.3e18 lies just above 2^63, about 9.22e18.
    for (double seconds : outside) EXPECT_EQ(ServiceTime::format(seconds), std::nullopt) << seconds;
}
