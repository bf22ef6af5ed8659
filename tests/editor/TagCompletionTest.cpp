#include "editor/TagCompletion.h"

#include <gtest/gtest.h>

using namespace corvat;

namespace {

struct CompletionRow {
    const char* name;
    QString typed;
    QStringList remote;
    QStringList local;
    QStringList tokens;
    QStringList expected;
};

}  // namespace

TEST(TagCompletion, FollowsTheSuggestionsThenTheStoredTitles) {
    const QList<CompletionRow> rows{
        {"lower-cased suggestion, then local titles not yet offered", "de", {"Design"}, {"design", "DesignOps"}, {},
         {"design", "DesignOps"}},
        {"prefix matched case-insensitively", "DE", {"web"}, {"deploy", "Devops", "idea"}, {}, {"deploy", "Devops"}},
        {"empty typed part offers everything", "", {"Web", "apps"}, {"web", "Tools", "apps"}, {},
         {"web", "apps", "Tools"}},
        {"suggestions already tokens in lower case are left out", "", {"Web", "Apps"}, {}, {"web", "Apps"},
         {"apps"}},
        {"local titles already tokens are left out", "t", {}, {"tools", "travel"}, {"tools"}, {"travel"}},
        {"repeats among suggestions stay", "a", {"Apps", "apps"}, {}, {}, {"apps", "apps"}},
        {"local titles keep store order, no sort", "", {}, {"zeta", "alpha", "Mid"}, {}, {"zeta", "alpha", "Mid"}},
        {"nothing matches", "q", {"web"}, {"tools"}, {}, {}},
        {"local title equal to a lower-cased suggestion once", "py", {"Python"}, {"python", "Python"}, {},
         {"python", "Python"}},
    };
    for (const CompletionRow& row : rows) {
        EXPECT_EQ(TagCompletion::completions(row.typed, row.remote, row.local, row.tokens), row.expected) << row.name;
    }
}
