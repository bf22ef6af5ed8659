/*
 * Runs a table of cases through TagCompletion::completions and compares each returned list with
 * the expected one, order included. Each row carries the call's four arguments and the answer, so
 * a new case needs only a new row. Together the rows fix the order of the answer: matching
 * suggestions in lower case first, then matching local titles in the order given.
 */
#include "editor/TagCompletion.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace corvat;

namespace {

struct CompletionRow {
    const char* name;
    QString typed;
    QStringList remote;
    QStringList local;
    // Titles that must not be offered again. A suggestion is lower-cased before this comparison:
    // token "web" drops suggestion "Web", but token "Apps" does not drop "apps".
    QStringList tokens;
    QStringList expected;
};

}  // namespace

TEST(TagCompletion, FollowsTheSuggestionsThenTheStoredTitles) {
    const QList<CompletionRow> rows{
        {"lower-cased suggestion, then local titles not yet offered",
         u"de"_s,
         {u"Design"_s},
         {u"design"_s, u"DesignOps"_s},
         {},
         {u"design"_s, u"DesignOps"_s}},
        {"prefix matched case-insensitively",
         u"DE"_s,
         {u"web"_s},
         {u"deploy"_s, u"Devops"_s, u"idea"_s},
         {},
         {u"deploy"_s, u"Devops"_s}},
        {"empty typed part offers everything",
         u""_s,
         {u"Web"_s, u"apps"_s},
         {u"web"_s, u"Tools"_s, u"apps"_s},
         {},
         {u"web"_s, u"apps"_s, u"Tools"_s}},
        {"suggestions already tokens in lower case are left out",
         u""_s,
         {u"Web"_s, u"Apps"_s},
         {},
         {u"web"_s, u"Apps"_s},
         {u"apps"_s}},
        {"local titles already tokens are left out",
         u"t"_s,
         {},
         {u"tools"_s, u"travel"_s},
         {u"tools"_s},
         {u"travel"_s}},
        {"repeats among suggestions stay", u"a"_s, {u"Apps"_s, u"apps"_s}, {}, {}, {u"apps"_s, u"apps"_s}},
        {"local titles keep store order, no sort",
         u""_s,
         {},
         {u"zeta"_s, u"alpha"_s, u"Mid"_s},
         {},
         {u"zeta"_s, u"alpha"_s, u"Mid"_s}},
        {"nothing matches", u"q"_s, {u"web"_s}, {u"tools"_s}, {}, {}},
        {"local title equal to a lower-cased suggestion once",
         u"py"_s,
         {u"Python"_s},
         {u"python"_s, u"Python"_s},
         {},
         {u"python"_s, u"Python"_s}},
    };
    for (const CompletionRow& row : rows) {
        // EXPECT lets the later rows run after a failure, and the row's name tells which one
        // failed.
        EXPECT_EQ(TagCompletion::completions(row.typed, row.remote, row.local, row.tokens), row.expected) << row.name;
    }
}
