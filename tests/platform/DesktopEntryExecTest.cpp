#include "platform/DesktopEntryExec.h"

#include <gtest/gtest.h>

using corvat::DesktopEntryExec;

namespace {

// Each argument list is written as an Exec value and read back by the unquoting rules.
TEST(DesktopEntryExec, QuotingRoundTripsThroughTheUnquotingRules) {
    const struct {
        QStringList arguments;
        const char* value;  // as it stands after "Exec="
    } cases[] = {
        {{"/usr/bin/corvat"}, "/usr/bin/corvat"},
        {{"/opt/My Apps/corvat"}, R"("/opt/My Apps/corvat")"},
        {{"/opt/say \"hi\"/corvat"}, R"("/opt/say \\"hi\\"/corvat")"},
        {{"/opt/$HOME/corvat"}, R"("/opt/\\$HOME/corvat")"},
        {{"/opt/back\\slash/corvat"}, R"("/opt/back\\\\slash/corvat")"},
        {{"/opt/100%/corvat"}, "/opt/100%%/corvat"},
        {{"/opt/100% sure/corvat"}, R"("/opt/100%% sure/corvat")"},
        {{"/opt/`tick`/corvat"}, R"("/opt/\\`tick\\`/corvat")"},
        {{"/opt/it's/corvat"}, R"("/opt/it's/corvat")"},
        {{"/opt/a;b&c|d/corvat"}, R"("/opt/a;b&c|d/corvat")"},
        {{"/opt/~x/(y)/*?#<>/corvat"}, R"("/opt/~x/(y)/*?#<>/corvat")"},
        {{"/opt/ünï/corvat", "0"}, "/opt/ünï/corvat 0"},
        {{"/bin/corvat", ""}, R"(/bin/corvat "")"},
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
        {"/usr/bin/corvat %u", {"/usr/bin/corvat", "%u"}},
        {"  /usr/bin/corvat\t --hidden  ", {"/usr/bin/corvat", "--hidden"}},
        {"'/opt/My Apps/corvat'", {"/opt/My Apps/corvat"}},
        {R"(/opt/My\\ Apps/corvat)", {"/opt/My Apps/corvat"}},
        {R"(\s/leading)", {"/leading"}},
        {R"("unknown \\q escape")", {"unknown \\q escape"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(DesktopEntryExec::arguments(QString::fromUtf8(c.value)), std::optional<QStringList>(c.arguments));
    }
    EXPECT_FALSE(DesktopEntryExec::arguments(QStringLiteral(R"("/opt/open quote)")).has_value());
    EXPECT_FALSE(DesktopEntryExec::arguments(QStringLiteral("'/opt/open")).has_value());
}

}  // namespace
