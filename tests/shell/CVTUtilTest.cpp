/*
 * Runs CVTUtil's static helpers over tables of input and expected result. Event addresses go
 * through parseEventUrl() first, and the two helpers that return only the address or only the
 * title must then agree with it. The rest covers percent decoding, the test for text that is an
 * address with a host, the pasteboard without a GUI application, and the favicon cache path.
 */
#include "shell/CVTUtil.h"

#include <QDir>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using corvat::CVTEventURL;
using corvat::CVTUtil;

namespace {

// For a refused text the url and title columns are not compared. In an accepted one, no title
// means that the marker was missing, while an empty title means that nothing followed it.
struct EventCase {
    const char* name;
    QString text;
    bool accepted;
    QString url;
    std::optional<QString> title;
};

TEST(CVTUtilEventUrl, ParseTable) {
    const QString p = CVTUtil::kEventUrlPrefix;
    // The text is split at the last "&title=" and only then decoded. So "x&title=y&title=z" gives
    // the address "x&title=y" and the title "z", while "x&title=a%26title%3Db" keeps its escaped
    // marker inside the title "a&title=b". A plus sign is not turned into a blank, and one bad
    // escape in either half refuses the whole text.
    const std::vector<EventCase> cases = {
        {"plain", p + u"https%3A%2F%2Fpinboard.in%2F&title=Pinboard"_s, true, u"https://pinboard.in/"_s, u"Pinboard"_s},
        {"unescaped url", p + u"https://pinboard.in/u:x?a=1&title=T"_s, true, u"https://pinboard.in/u:x?a=1"_s, u"T"_s},
        {"blank", p + u"https%3A%2F%2Fa.org&title=two%20words"_s, true, u"https://a.org"_s, u"two words"_s},
        {"utf-8 title", p + u"https%3A%2F%2Fa.org&title=%E4%BD%A0%E5%A5%BD"_s, true, u"https://a.org"_s,
         QStringLiteral("你好")},
        {"lowercase hex", p + u"x&title=%c3%a9"_s, true, u"x"_s, QStringLiteral("é")},
        {"plus kept", p + u"https%3A%2F%2Fa.org%2F%3Fq%3Da+b&title=a+b"_s, true, u"https://a.org/?q=a+b"_s, u"a+b"_s},
        {"escaped plus", p + u"x&title=%2B"_s, true, u"x"_s, u"+"_s},
        {"raw non-ascii kept", p + QStringLiteral("x&title=ça"), true, u"x"_s, QStringLiteral("ça")},
        {"empty title", p + u"x&title="_s, true, u"x"_s, u""_s},
        {"missing title", p + u"https%3A%2F%2Fa.org"_s, true, u"https://a.org"_s, std::nullopt},
        {"last marker counts", p + u"x&title=y&title=z"_s, true, u"x&title=y"_s, u"z"_s},
        {"escaped marker in title", p + u"x&title=a%26title%3Db"_s, true, u"x"_s, u"a&title=b"_s},
        {"leading byte-order mark", p + u"x&title=%EF%BB%BFa"_s, true, u"x"_s, QStringLiteral("\uFEFFa")},
        {"empty url", p + u"&title=T"_s, false, {}, {}},
        {"nothing after prefix", p, false, {}, {}},
        {"url escapes to nothing", p + u"%"_s, false, {}, {}},
        {"bad hex", p + u"x&title=%G1"_s, false, {}, {}},
        {"bad hex in url", p + u"%G1&title=t"_s, false, {}, {}},
        {"truncated escape", p + u"x&title=%4"_s, false, {}, {}},
        {"lone percent", p + u"x%&title=t"_s, false, {}, {}},
        {"invalid utf-8", p + u"x&title=%FF"_s, false, {}, {}},
        {"invalid utf-8 in url", p + u"%FF&title=t"_s, false, {}, {}},
        {"truncated utf-8", p + u"x&title=%E4%BD"_s, false, {}, {}},
        {"overlong utf-8", p + u"x&title=%C0%AF"_s, false, {}, {}},
        {"encoded surrogate", p + u"x&title=%ED%A0%80"_s, false, {}, {}},
        {"other scheme", u"http://add?url=x&title=t"_s, false, {}, {}},
        {"other host", u"corvat://post?url=x&title=t"_s, false, {}, {}},
        {"same length, other text", u"corvat://odd?url=x&title=t"_s, false, {}, {}},
        {"uppercase scheme", u"CORVAT://add?url=x&title=t"_s, false, {}, {}},
        {"uppercase host", u"corvat://ADD?url=x&title=t"_s, false, {}, {}},
        {"no query", u"corvat://add"_s, false, {}, {}},
        {"empty", u""_s, false, {}, {}},
        {"leading blank", u" "_s + p + u"x&title=t"_s, false, {}, {}},
    };
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<CVTEventURL> event = CVTUtil::parseEventUrl(c.text);
        // Has to be fatal, because the lines below read the event's fields; the rows after a
        // mismatch are then not run.
        ASSERT_EQ(event.has_value(), c.accepted);
        if (!event) {
            // Both helpers refuse the whole text, even when only the other half is bad.
            EXPECT_EQ(CVTUtil::urlFromEventUrl(c.text), std::nullopt);
            EXPECT_EQ(CVTUtil::titleFromEventUrl(c.text), std::nullopt);
            continue;
        }
        EXPECT_EQ(event->url, c.url);
        EXPECT_EQ(event->title, c.title);
        EXPECT_EQ(CVTUtil::urlFromEventUrl(c.text), c.url);
        // No title is the answer both for a refused text and for an accepted one without the
        // marker, so this helper alone cannot tell the two apart.
        EXPECT_EQ(CVTUtil::titleFromEventUrl(c.text), c.title);
    }
}

TEST(CVTUtilEventUrl, LengthIsCapped) {
    const QString p = CVTUtil::kEventUrlPrefix;
    // The 8 is the length of "&title=t", so prefix, filler and ending add up to exactly the limit.
    const QString atLimit = p + QString(CVTUtil::kMaxEventUrlLength - p.size() - 8, u'a') + u"&title=t"_s;
    ASSERT_EQ(atLimit.size(), CVTUtil::kMaxEventUrlLength);
    EXPECT_TRUE(CVTUtil::parseEventUrl(atLimit));
    // The extra character only makes the title "tx", so length is the one reason left to refuse
    // it.
    EXPECT_FALSE(CVTUtil::parseEventUrl(atLimit + u"x"_s));
}

TEST(CVTUtilPercent, DecodesBytesAsUtf8) {
    EXPECT_EQ(CVTUtil::percentDecoded(u"%20"_s), u" "_s);
    EXPECT_EQ(CVTUtil::percentDecoded(u"%E4%BD%A0"_s), QStringLiteral("你"));
    EXPECT_EQ(CVTUtil::percentDecoded(u"%F0%9F%98%80"_s), QStringLiteral("😀"));
    // A zero byte gives a string of one null character, not an empty string.
    EXPECT_EQ(CVTUtil::percentDecoded(u"%00"_s), QString(QChar(0)));
    EXPECT_EQ(CVTUtil::percentDecoded(u""_s), u""_s);
    // The hex digits are fine here, but the byte FF never occurs in UTF-8.
    EXPECT_EQ(CVTUtil::percentDecoded(u"%FF"_s), std::nullopt);
    // The first percent sign is not taken literally: "%4" after it is no pair of hex digits, so
    // decoding fails before "%41" is reached.
    EXPECT_EQ(CVTUtil::percentDecoded(u"%%41"_s), std::nullopt);
}

TEST(CVTUtilPasteboard, ReadsAsUrlWithHost) {
    struct Case {
        QString text;
        bool url;
    };
    const std::vector<Case> cases = {
        {u"https://pinboard.in/"_s, true},
        {u"http://example.org/a/b?c=d#e"_s, true},
        {u"ftp://files.example.org/x"_s, true},
        {u"https://user@example.org:8080/"_s, true},
        {u"http://[::1]/"_s, true},
        {QStringLiteral("https://bücher.example/"), true},
        {u"pinboard"_s, false},
        {u"www.example.org"_s, false},
        {u"example.org/path"_s, false},
        {u"file:///etc/passwd"_s, false},
        {u"mailto:someone@example.org"_s, false},
        {u"about:blank"_s, false},
        {u"https://"_s, false},
        {u"https:///path"_s, false},
        {u"https://exa mple.org/"_s, false},
        {u"https://example.org/a b"_s, false},
        {u""_s, false},
        {u"/home/user/file"_s, false},
    };
    for (const Case& c : cases) EXPECT_EQ(CVTUtil::isUrlWithHost(c.text), c.url) << c.text.toStdString();
}

// The clipboard belongs to the GUI application object, so without one the answer has to be no
// value.
TEST(CVTUtilPasteboard, NothingWithoutAGuiApplication) { EXPECT_EQ(CVTUtil::urlFromPasteboard(), std::nullopt); }

TEST(CVTUtilCache, FaviconFolderUnderTheDataFolder) {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    EXPECT_EQ(CVTUtil::cachePath(), data + u"/Corvat/cache/favicon"_s);
    // Asking for the path must not create the folder. This holds only while nothing else has made
    // it in the data folder of the test run.
    EXPECT_FALSE(QDir(CVTUtil::cachePath()).exists());
}

}  // namespace
