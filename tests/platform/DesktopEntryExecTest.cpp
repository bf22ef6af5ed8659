/*
 * Checks both directions of the Exec value of a desktop entry: a list of arguments written as one
 * string, and such a string split into arguments again. What the writer produces must read back as
 * the same list. The reader must also cope with forms the writer does not use, and both sides
 * return nothing when they cannot give a correct result.
 */
#include "platform/DesktopEntryExec.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using corvat::DesktopEntryExec;

namespace {

// Each argument list is written as an Exec value and read back by the unquoting rules.
TEST(DesktopEntryExec, QuotingRoundTripsThroughTheUnquotingRules) {
    // Two layers of escaping meet here. A quote inside quotes gets a backslash, and the entry's
    // string rules then double that backslash, so one backslash in a path ends up as four. A
    // percent sign is doubled but needs no quotes by itself. An empty argument is written as ""
    // because it would vanish otherwise.
    const struct {
        QStringList arguments;
        const char* value;  // as it stands after "Exec="
    } cases[] = {
        {{u"/usr/bin/corvat"_s}, "/usr/bin/corvat"},
        {{u"/opt/My Apps/corvat"_s}, R"("/opt/My Apps/corvat")"},
        {{u"/opt/say \"hi\"/corvat"_s}, R"("/opt/say \\"hi\\"/corvat")"},
        {{u"/opt/$HOME/corvat"_s}, R"("/opt/\\$HOME/corvat")"},
        {{u"/opt/back\\slash/corvat"_s}, R"("/opt/back\\\\slash/corvat")"},
        {{u"/opt/100%/corvat"_s}, "/opt/100%%/corvat"},
        {{u"/opt/100% sure/corvat"_s}, R"("/opt/100%% sure/corvat")"},
        {{u"/opt/`tick`/corvat"_s}, R"("/opt/\\`tick\\`/corvat")"},
        {{u"/opt/it's/corvat"_s}, R"("/opt/it's/corvat")"},
        {{u"/opt/a;b&c|d/corvat"_s}, R"("/opt/a;b&c|d/corvat")"},
        {{u"/opt/~x/(y)/*?#<>/corvat"_s}, R"("/opt/~x/(y)/*?#<>/corvat")"},
        {{u"/opt/ünï/corvat"_s, u"0"_s}, "/opt/ünï/corvat 0"},
        {{u"/bin/corvat"_s, u""_s}, R"(/bin/corvat "")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const std::optional<QString> value = DesktopEntryExec::execValue(c.arguments);
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(*value, QString::fromUtf8(c.value));
        EXPECT_EQ(DesktopEntryExec::arguments(*value), std::optional<QStringList>(c.arguments));
    }
}

TEST(DesktopEntryExec, ArgumentHoldingAControlCharacterIsRefused) {
    // A line break, for one, would end the entry's line in the middle of the value.
    for (const char* path : {"/opt/new\nline/corvat", "/opt/tab\there", "/opt/bell\a", "/opt/esc\x1b"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(DesktopEntryExec::execValue({QString::fromLatin1(path)}).has_value());
    }
}

// Entries written by other tools: unquoted, single-quoted, backslash-escaped, field codes.
TEST(DesktopEntryExec, ReadsValuesOfOtherWriters) {
    const struct {
        const char* value;
        QStringList arguments;
    } cases[] = {
        {"/usr/bin/corvat %u", {u"/usr/bin/corvat"_s, u"%u"_s}},
        {"  /usr/bin/corvat\t --hidden  ", {u"/usr/bin/corvat"_s, u"--hidden"_s}},
        {"'/opt/My Apps/corvat'", {u"/opt/My Apps/corvat"_s}},
        {R"(/opt/My\\ Apps/corvat)", {u"/opt/My Apps/corvat"_s}},
        {R"(\s/leading)", {u"/leading"_s}},
        {R"("unknown \\q escape")", {u"unknown \\q escape"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(DesktopEntryExec::arguments(QString::fromUtf8(c.value)), std::optional<QStringList>(c.arguments));
    }
    // A quote left open gives no list at all rather than the part read so far.
    EXPECT_FALSE(DesktopEntryExec::arguments(QStringLiteral(R"("/opt/open quote)")).has_value());
    EXPECT_FALSE(DesktopEntryExec::arguments(QStringLiteral("'/opt/open")).has_value());
}

}  // namespace
