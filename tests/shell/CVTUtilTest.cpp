#include "shell/CVTUtil.h"

#include <QDir>
#include <QStandardPaths>

#include <gtest/gtest.h>

using corvat::CVTEventURL;
using corvat::CVTUtil;

namespace {

struct EventCase {
    const char* name;
    QString text;
    bool accepted;
    QString url;
    std::optional<QString> title;
};

TEST(CVTUtilEventUrl, ParseTable) {
    const QString p = CVTUtil::kEventUrlPrefix;
    const std::vector<EventCase> cases = {
        {"plain", p + "https%3A%2F%2Fpinboard.in%2F&title=Pinboard", true, "https://pinboard.in/", "Pinboard"},
        {"unescaped url", p + "https://pinboard.in/u:x?a=1&title=T", true, "https://pinboard.in/u:x?a=1", "T"},
        {"blank", p + "https%3A%2F%2Fa.org&title=two%20words", true, "https://a.org", "two words"},
        {"utf-8 title", p + "https%3A%2F%2Fa.org&title=%E4%BD%A0%E5%A5%BD", true, "https://a.org", QStringLiteral("你好")},
        {"lowercase hex", p + "x&title=%c3%a9", true, "x", QStringLiteral("é")},
        {"plus kept", p + "https%3A%2F%2Fa.org%2F%3Fq%3Da+b&title=a+b", true, "https://a.org/?q=a+b", "a+b"},
        {"escaped plus", p + "x&title=%2B", true, "x", "+"},
        {"raw non-ascii kept", p + QStringLiteral("x&title=ça"), true, "x", QStringLiteral("ça")},
        {"empty title", p + "x&title=", true, "x", QString("")},
        {"missing title", p + "https%3A%2F%2Fa.org", true, "https://a.org", std::nullopt},
        {"last marker counts", p + "x&title=y&title=z", true, "x&title=y", "z"},
        {"escaped marker in title", p + "x&title=a%26title%3Db", true, "x", "a&title=b"},
        {"leading byte-order mark", p + "x&title=%EF%BB%BFa", true, "x", QStringLiteral("\uFEFFa")},
        {"empty url", p + "&title=T", false, {}, {}},
        {"nothing after prefix", p, false, {}, {}},
        {"url escapes to nothing", p + "%", false, {}, {}},
        {"bad hex", p + "x&title=%G1", false, {}, {}},
        {"bad hex in url", p + "%G1&title=t", false, {}, {}},
        {"truncated escape", p + "x&title=%4", false, {}, {}},
        {"lone percent", p + "x%&title=t", false, {}, {}},
        {"invalid utf-8", p + "x&title=%FF", false, {}, {}},
        {"invalid utf-8 in url", p + "%FF&title=t", false, {}, {}},
        {"truncated utf-8", p + "x&title=%E4%BD", false, {}, {}},
        {"overlong utf-8", p + "x&title=%C0%AF", false, {}, {}},
        {"encoded surrogate", p + "x&title=%ED%A0%80", false, {}, {}},
        {"other scheme", "http://add?url=x&title=t", false, {}, {}},
        {"other host", "corvat://post?url=x&title=t", false, {}, {}},
        {"same length, other text", "corvat://odd?url=x&title=t", false, {}, {}},
        {"uppercase scheme", "CORVAT://add?url=x&title=t", false, {}, {}},
        {"uppercase host", "corvat://ADD?url=x&title=t", false, {}, {}},
        {"no query", "corvat://add", false, {}, {}},
        {"empty", "", false, {}, {}},
        {"leading blank", " " + p + "x&title=t", false, {}, {}},
    };
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<CVTEventURL> event = CVTUtil::parseEventUrl(c.text);
        ASSERT_EQ(event.has_value(), c.accepted);
        if (!event) {
            EXPECT_EQ(CVTUtil::urlFromEventUrl(c.text), std::nullopt);
            EXPECT_EQ(CVTUtil::titleFromEventUrl(c.text), std::nullopt);
            continue;
        }
        EXPECT_EQ(event->url, c.url);
        EXPECT_EQ(event->title, c.title);
        EXPECT_EQ(CVTUtil::urlFromEventUrl(c.text), c.url);
        EXPECT_EQ(CVTUtil::titleFromEventUrl(c.text), c.title);
    }
}

TEST(CVTUtilEventUrl, LengthIsCapped) {
    const QString p = CVTUtil::kEventUrlPrefix;
    const QString atLimit = p + QString(CVTUtil::kMaxEventUrlLength - p.size() - 8, u'a') + "&title=t";
    ASSERT_EQ(atLimit.size(), CVTUtil::kMaxEventUrlLength);
    EXPECT_TRUE(CVTUtil::parseEventUrl(atLimit));
    EXPECT_FALSE(CVTUtil::parseEventUrl(atLimit + "x"));
}

TEST(CVTUtilPercent, DecodesBytesAsUtf8) {
    EXPECT_EQ(CVTUtil::percentDecoded("%20"), " ");
    EXPECT_EQ(CVTUtil::percentDecoded("%E4%BD%A0"), QStringLiteral("你"));
    EXPECT_EQ(CVTUtil::percentDecoded("%F0%9F%98%80"), QStringLiteral("😀"));
    EXPECT_EQ(CVTUtil::percentDecoded("%00"), QString(QChar(0)));
    EXPECT_EQ(CVTUtil::percentDecoded(""), "");
    EXPECT_EQ(CVTUtil::percentDecoded("%FF"), std::nullopt);
    EXPECT_EQ(CVTUtil::percentDecoded("%%41"), std::nullopt);
}

TEST(CVTUtilPasteboard, ReadsAsUrlWithHost) {
    struct Case {
        QString text;
        bool url;
    };
    const std::vector<Case> cases = {
        {"https://pinboard.in/", true},
        {"http://example.org/a/b?c=d#e", true},
        {"ftp://files.example.org/x", true},
        {"https://user@example.org:8080/", true},
        {"http://[::1]/", true},
        {QStringLiteral("https://bücher.example/"), true},
        {"pinboard", false},
        {"www.example.org", false},
        {"example.org/path", false},
        {"file:///etc/passwd", false},
        {"mailto:someone@example.org", false},
        {"about:blank", false},
        {"https://", false},
        {"https:///path", false},
        {"https://exa mple.org/", false},
        {"https://example.org/a b", false},
        {"", false},
        {"/home/user/file", false},
    };
    for (const Case& c : cases) EXPECT_EQ(CVTUtil::isUrlWithHost(c.text), c.url) << c.text.toStdString();
}

TEST(CVTUtilPasteboard, NothingWithoutAGuiApplication) {
    EXPECT_EQ(CVTUtil::urlFromPasteboard(), std::nullopt);
}

TEST(CVTUtilCache, FaviconFolderUnderTheDataFolder) {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    EXPECT_EQ(CVTUtil::cachePath(), data + "/Corvat/cache/favicon");
    EXPECT_FALSE(QDir(CVTUtil::cachePath()).exists());
}

}  // namespace
