/*
 * Checks how a page reported by a browser script reaches a post draft. One test covers the merge
 * rule alone, without a script; the other two run a script, one written here and one the default,
 * and wait for the asynchronous callback before looking at the answer.
 */
#include "shell/WZBrowserCapture.h"
#include "store/PostDraft.h"
#include "support/TestUtil.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using corvat::BrowserRecord;
using corvat::PostDraft;
using corvat::WZBrowserCapture;

namespace {

TEST(WZBrowserCapture, PageFillsTheDraftOnlyWithoutAPost) {
    const BrowserRecord page{u"https://example.org/"_s, u"Example"_s};
    struct Case {
        const char* name;
        bool postGiven;
        std::optional<BrowserRecord> page;
        std::optional<QString> url;
        std::optional<QString> title;
    };
    const std::vector<Case> cases = {
        {"no post, page", false, page, u"https://example.org/"_s, u"Example"_s},
        {"no post, no page", false, std::nullopt, u"https://kept.org/"_s, u"Kept"_s},
        {"post, page", true, page, u"https://kept.org/"_s, u"Kept"_s},
        {"post, no page", true, std::nullopt, u"https://kept.org/"_s, u"Kept"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PostDraft draft;
        draft.url = u"https://kept.org/"_s;
        draft.title = u"Kept"_s;
        draft.desc = u"desc"_s;
        WZBrowserCapture::applyPage(draft, c.postGiven, c.page);
        EXPECT_EQ(draft.url, c.url);
        EXPECT_EQ(draft.title, c.title);
        EXPECT_EQ(draft.desc, u"desc"_s);
    }
}

TEST(WZBrowserCapture, AsksTheScript) {
    QTemporaryDir temp;
    const QString path = temp.filePath(u"browser"_s);
    QFile script(path);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nprintf 'https://example.org/\\nExample\\n'\n");
    // The text must be flushed and the file closed before the script is run; the owner's execute
    // bit set next lets it start.
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    bool done = false;
    std::optional<BrowserRecord> answer;
    WZBrowserCapture::getUrlAndTitleFromBrowser({path, 3000}, [&](std::optional<BrowserRecord> page) {
        answer = std::move(page);
        done = true;
    });
    // Waiting for done rather than for answer tells a callback without a page from one that has
    // not come yet.
    ASSERT_TRUE(corvat::test::waitUntil([&] { return done; }));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->aUrl, u"https://example.org/"_s);
    EXPECT_EQ(answer->aTitle, u"Example"_s);
}

TEST(WZBrowserCapture, ShippedScriptGivesNoPage) {
    bool done = false;
    // Starts with a record in it, so the final check passes only if the callback really replaced
    // it with nothing.
    std::optional<BrowserRecord> answer = BrowserRecord{};
    // This overload takes no script path, so the default one is used.
    WZBrowserCapture::getUrlAndTitleFromBrowser([&](std::optional<BrowserRecord> page) {
        answer = std::move(page);
        done = true;
    });
    ASSERT_TRUE(corvat::test::waitUntil([&] { return done; }));
    EXPECT_FALSE(answer);
}

}  // namespace
