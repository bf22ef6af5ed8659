#include "store/PostRecord.h"

#include "support/TestUtil.h"

#include <gtest/gtest.h>

using namespace corvat;

TEST(PostRecordList, ReadsRecordedAnswers) {
    PostRecordList list;
    ASSERT_EQ(list.parse(test::fixture("service-posts/all_pins_mockito.json")), PostRecordList::Status::Ok);
    ASSERT_FALSE(list.records().empty());
    const PostRecord& first = list.records().front();
    EXPECT_EQ(first.href, "http://hamid.cc");
    EXPECT_EQ(first.tags, "tag1 tag2");
    EXPECT_EQ(first.hash, "10e8815e5240c095acb872cbb85e4f9d");

    // Korean tags in decomposed form, \u escapes and mixed scripts.
    ASSERT_EQ(list.parse(test::fixture("service-posts/issue-138-bookmark-1.json")), PostRecordList::Status::Ok);
    ASSERT_EQ(list.records().size(), 2u);
    EXPECT_EQ(list.records()[0].tags, "\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB\xE1\x84\x80\xE1\x85\xB3\xE1\x86\xAF "
                                      "\xEA\xBD\x83 \xEC\x86\x8D");
    EXPECT_EQ(list.records()[1].extended, "Gmarket 韩国 No.1 购物网站,");

    // The recorded posts/all answer of an empty account: "[]" and a tab.
    const auto recording = Json::parse(test::fixture("service-recordings/posts-all-bdc00f.json"));
    ASSERT_TRUE(recording);
    const QByteArray body = QByteArray::fromStdString(recording->find("response")->find("body")->stringValue());
    EXPECT_EQ(list.parse(body), PostRecordList::Status::Ok);
    EXPECT_TRUE(list.records().empty());
}

TEST(PostRecordList, NonTextValuesReadAsAbsent) {
    PostRecordList list;
    ASSERT_EQ(list.parse(R"([{"href":"u","description":false,"extended":null,"hash":7,"meta":{"a":"b"},"tags":["x"],"time":"2015-04-07T10:00:00Z"}])"),
              PostRecordList::Status::Ok);
    const PostRecord& record = list.records().at(0);
    EXPECT_EQ(record.href, "u");
    EXPECT_FALSE(record.description);
    EXPECT_FALSE(record.extended);
    EXPECT_FALSE(record.hash);
    EXPECT_FALSE(record.meta);
    EXPECT_FALSE(record.tags);
    EXPECT_EQ(record.time, "2015-04-07T10:00:00Z");
}

TEST(PostRecordList, RefusesWrongShapesAndBrokenAnswers) {
    struct Case {
        QByteArray body;
        PostRecordList::Status status;
    } cases[] = {
        {"{\"posts\":[]}", PostRecordList::Status::WrongShape},
        {"[{\"href\":\"a\"}, \"b\"]", PostRecordList::Status::WrongShape},
        {"[[]]", PostRecordList::Status::WrongShape},
        {"\"text\"", PostRecordList::Status::WrongShape},
        {"<html>rate limited</html>", PostRecordList::Status::NotJson},
        {"[{\"href\":\"a\"}", PostRecordList::Status::NotJson},
        {"[{\"href\":\"a\"}] trailing", PostRecordList::Status::NotJson},
        {"", PostRecordList::Status::NotJson},
    };
    for (const auto& c : cases) {
        PostRecordList list;
        EXPECT_EQ(list.parse(c.body), c.status) << c.body.toStdString();
        EXPECT_TRUE(list.records().empty()) << c.body.toStdString();
    }
}
