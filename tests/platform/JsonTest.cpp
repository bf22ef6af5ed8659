/*
 * Parses literal JSON texts and checks the values read back: what is accepted, what is refused,
 * and what a lookup gives for an absent key or another type.
 */
#include "platform/Json.h"

#include <gtest/gtest.h>

using namespace corvat;

TEST(Json, ReadsAnswersAsTheServiceSendsThem) {
    // A byte-order mark, escaped slashes, \u escapes with a surrogate pair, trailing tabs.
    const QByteArray body =
        "\xEF\xBB\xBF{\"href\":\"http:\\/\\/a.example\\/x\",\"t\":\"\\uc9c4\\ud83d\\ude00\","
        "\"n\":42,\"b\":false,\"z\":null,\"l\":[1,\"x\"]}\n\t\n\t";
    const auto value = Json::parse(body);
    ASSERT_TRUE(value);
    ASSERT_TRUE(value->isObject());
    EXPECT_EQ(value->text("href"), QStringLiteral("http://a.example/x"));
    // The surrogates D83D and DE00 join into the single code point U+1F600, which takes four bytes
    // in UTF-8.
    EXPECT_EQ(value->text("t"), QString::fromUtf8("진\xF0\x9F\x98\x80"));
    EXPECT_EQ(value->find("n")->numberValue(), 42);
    EXPECT_TRUE(value->find("b")->isBool());
    EXPECT_TRUE(value->find("z")->isNull());
    EXPECT_EQ(value->find("l")->items().size(), 2u);
    EXPECT_EQ(value->text("n"), std::nullopt);  // not a text
    EXPECT_EQ(value->text("missing"), std::nullopt);
}

TEST(Json, RefusesWhatIsNotJson) {
    // Blank input is refused too, as is text after a complete value. C3 opens a two-byte UTF-8
    // sequence, but 28 cannot continue it, and FF is never valid.
    const QByteArray bodies[] = {"",         "   ",          "<html>",           "{\"a\":1} x", "[1,2",
                                 "{\"a\":}", "\"\xC3\x28\"", "{\"a\":\"\xFF\"}", "[tru]",       "{'a':1}"};
    for (const QByteArray& body : bodies) EXPECT_FALSE(Json::parse(body)) << body.toStdString();
}

TEST(Json, ReadsScalarsAndNesting) {
    EXPECT_TRUE(Json::parse("null")->isNull());
    EXPECT_EQ(Json::parse("\"x\"")->stringValue(), "x");
    // -1.5 times 100 is -150, which a double holds exactly, so comparing for equality works.
    EXPECT_EQ(Json::parse("-1.5e2")->numberValue(), -150);
    const auto nested = Json::parse("[{\"popular\":[]},{\"recommended\":[\"a\",\"b\"]}]\t");
    ASSERT_TRUE(nested && nested->isArray());
    EXPECT_EQ(nested->items()[1].find("recommended")->items()[1].stringValue(), "b");
    // Repeated keys: the first one is read.
    EXPECT_EQ(Json::parse("{\"a\":\"1\",\"a\":\"2\"}")->text("a"), QStringLiteral("1"));
}
