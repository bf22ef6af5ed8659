/*
 * Checks that PostRecordList turns a JSON answer into records, or reports why it cannot and then
 * keeps no records, and that JsonText accepts and decodes exactly the valid escapes tried here.
 * The bodies come from recorded fixtures, inline texts and buffers placed against the end of
 * readable memory. That last group tests that parsing stays within the answer's bytes even when
 * the array does not own them or has no spare room behind them. One list may parse several answers
 * in turn, and its records then describe the latest.
 */
#include "store/PostRecord.h"

#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

using namespace Qt::StringLiterals;

using namespace corvat;

TEST(PostRecordList, ReadsRecordedAnswers) {
    PostRecordList list;
    ASSERT_EQ(list.parse(test::fixture(u"service-posts/all_pins_mockito.json"_s)), PostRecordList::Status::Ok);
    ASSERT_FALSE(list.records().empty());
    const PostRecord& first = list.records().front();
    EXPECT_EQ(first.href, "http://hamid.cc");
    EXPECT_EQ(first.tags, "tag1 tag2");
    EXPECT_EQ(first.hash, "10e8815e5240c095acb872cbb85e4f9d");

    // Korean tags in decomposed form, \u escapes and mixed scripts.
    ASSERT_EQ(list.parse(test::fixture(u"service-posts/issue-138-bookmark-1.json"_s)), PostRecordList::Status::Ok);
    ASSERT_EQ(list.records().size(), 2u);
    // The first tag is spelled out as the bytes of separate Korean letters. A parser that
    // normalised them to composed syllables would give different bytes and fail here.
    EXPECT_EQ(list.records()[0].tags,
              "\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB\xE1\x84\x80\xE1\x85\xB3\xE1\x86\xAF "
              "\xEA\xBD\x83 \xEC\x86\x8D");
    EXPECT_EQ(list.records()[1].extended, "Gmarket 韩国 No.1 购物网站,");

    // The recorded posts/all answer of an empty account: "[]" and a tab.
    const auto recording = Json::parse(test::fixture(u"service-recordings/posts-all-bdc00f.json"_s));
    ASSERT_TRUE(recording);
    // The recording is itself JSON and holds the answer as a string value, so it is parsed once to
    // get the body, which then goes through PostRecordList.
    const QByteArray body = QByteArray::fromStdString(recording->find("response")->find("body")->stringValue());
    EXPECT_EQ(list.parse(body), PostRecordList::Status::Ok);
    EXPECT_TRUE(list.records().empty());
}

TEST(PostRecordList, NonTextValuesReadAsAbsent) {
    PostRecordList list;
    // Every optional field but time has a value of another JSON type. This does not refuse the
    // record: each such field reads as absent, and the text fields around it are kept.
    ASSERT_EQ(
        list.parse(
            R"([{"href":"u","description":false,"extended":null,"hash":7,"meta":{"a":"b"},"tags":["x"],"time":"2015-04-07T10:00:00Z"}])"),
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
    // WrongShape is for valid JSON that is not an array of objects, NotJson for text that does not
    // parse to its end. One bad element spoils the whole answer: in the second case the good first
    // object is dropped too.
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
        // A broken escape after good records: no record is kept.
        {R"([{"href":"a"},{"href":"a text longer than one block \x"}])", PostRecordList::Status::NotJson},
        {R"([{"href":"a"},{"a key longer than one block \x":"b"}])", PostRecordList::Status::NotJson},
    };
    for (const auto& c : cases) {
        PostRecordList list;
        EXPECT_EQ(list.parse(c.body), c.status) << c.body.toStdString();
        EXPECT_TRUE(list.records().empty()) << c.body.toStdString();
    }
}

TEST(PostRecordList, TextsWithEscapesReadAsTheirValues) {
    PostRecordList list;
    ASSERT_EQ(list.parse(R"([{"hr\u0065f":"http:\/\/a.example\/\"q\"","description":"\ud83d\ude00 \u00e9\t\\",)"
                         R"("shared":"y\u0065s","tags":"caf\u00e9 b"}  ]  )"),
              PostRecordList::Status::Ok);
    const PostRecord& record = list.records().at(0);
    ASSERT_TRUE(record.href);
    EXPECT_EQ(record.href->toQString(), QStringLiteral("http://a.example/\"q\""));
    EXPECT_EQ(record.description->toQString(), QString::fromUtf8("\xF0\x9F\x98\x80 é\t\\"));
    EXPECT_TRUE(*record.shared == "yes");
    EXPECT_EQ(record.tags->decoded(), std::optional<std::string>("café b"));
}

TEST(JsonText, MalformedEscapesAreRefused) {
    // Covers an unknown escape, too few or non-hex digits, a high surrogate without its low half,
    // a low one alone, and a lone backslash at the end. In the parsed answer that last backslash
    // escapes the closing quote, so the string never ends.
    for (const char* contents :
         {"\\x", "\\u12", "\\u12G4", "\\ud83d", "\\ud83dx", "\\ude00", "\\ud83d\\u0041", "end\\"}) {
        EXPECT_FALSE(JsonText::unescape(contents)) << contents;
        EXPECT_FALSE(JsonText::escapesAreValid(contents)) << contents;
        PostRecordList list;
        EXPECT_EQ(list.parse(QByteArray("[{\"href\":\"") + contents + "\"}]"), PostRecordList::Status::NotJson)
            << contents;
    }
    EXPECT_EQ(JsonText::unescape(R"(\"\\\/\b\f\n\r\t\u0041)"), std::optional<std::string>("\"\\/\b\f\n\r\tA"));
    EXPECT_TRUE(JsonText::escapesAreValid(R"(a\"\\\/\b\f\n\r\t\u0041\ud83d\ude00z)"));
}

TEST(PostRecordList, EscapesAreFoundWhereverTheyStand) {
    // Escapes at the edges of the sixteen-byte blocks the texts are searched in, and long keys.
    PostRecordList list;
    // After 15 characters the backslash is the last byte of the first block and its slash opens
    // the next; after 16 it is the first byte of the second block. The extended text fills two
    // whole blocks with no escape and must not be marked as escaped.
    ASSERT_EQ(list.parse(R"([{"href":"0123456789abcde\/","description":"0123456789abcdef\/",)"
                         R"("extended":"0123456789abcdef0123456789abcdef","a key longer than sixteen":"x",)"
                         R"("t\u0061gs":"\"a\" b","hash":"\u0068"}])"),
              PostRecordList::Status::Ok);
    const PostRecord& record = list.records().at(0);
    EXPECT_TRUE(record.href->escaped);
    EXPECT_EQ(record.href->toQString(), QStringLiteral("0123456789abcde/"));
    EXPECT_TRUE(record.description->escaped);
    EXPECT_EQ(record.description->toQString(), QStringLiteral("0123456789abcdef/"));
    EXPECT_FALSE(record.extended->escaped);
    EXPECT_EQ(record.tags->decoded(), std::optional<std::string>("\"a\" b"));
    EXPECT_EQ(record.hash->toQString(), QStringLiteral("h"));
}

namespace {

// An answer that ends where readable memory ends: the page after it is inaccessible, so any read
// past its last byte faults (under AddressSanitizer or not).
class AnswerAtEndOfMemory {
public:
    explicit AnswerAtEndOfMemory(const QByteArray& answer) {
        page_ = std::size_t(sysconf(_SC_PAGESIZE));
        // Two pages are mapped and the second is then closed to access. The answer has to fit in
        // the first, since it is laid out backwards from the boundary.
        base_ =
            static_cast<char*>(mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        // mmap reports failure with MAP_FAILED, which is not null. Storing null instead lets
        // valid() and the destructor use one simple test.
        if (base_ == MAP_FAILED) {
            base_ = nullptr;
            return;
        }
        mprotect(base_ + page_, page_, PROT_NONE);
        // Puts the last byte of the answer directly before the closed page. With a page of 4096
        // bytes, the 53 bytes of kShortAnswer start at offset 4043.
        start_ = base_ + page_ - answer.size();
        std::memcpy(start_, answer.constData(), std::size_t(answer.size()));
        size_ = answer.size();
    }
    ~AnswerAtEndOfMemory() {
        if (base_) munmap(base_, 2 * page_);
    }
    // The destructor unmaps the pages, so a copy would unmap them a second time.
    AnswerAtEndOfMemory(const AnswerAtEndOfMemory&) = delete;
    AnswerAtEndOfMemory& operator=(const AnswerAtEndOfMemory&) = delete;

    bool valid() const { return base_ != nullptr; }
    // fromRawData does not copy, so the array points into the mapping and must not be used after
    // this object is gone.
    QByteArray bytes() const { return QByteArray::fromRawData(start_, size_); }

private:
    std::size_t page_ = 0;
    char* base_ = nullptr;
    char* start_ = nullptr;
    qsizetype size_ = 0;
};

const QByteArray kShortAnswer = R"([{"href":"http://a.example/","hash":"h1","tags":"x"}])";

void expectShortAnswer(PostRecordList& list, const QByteArray& body, const char* what) {
    ASSERT_EQ(list.parse(body), PostRecordList::Status::Ok) << what;
    ASSERT_EQ(list.records().size(), 1u) << what;
    EXPECT_EQ(list.records()[0].href, "http://a.example/") << what;
    EXPECT_EQ(list.records()[0].hash, "h1") << what;
    EXPECT_EQ(list.records()[0].tags, "x") << what;
}

}  // namespace

TEST(PostRecordList, AnswerNotOwnedByTheArrayIsReadWithinItsBytes) {
    // The second answer begins with the three-byte UTF-8 byte order mark, which the parser has to
    // skip.
    for (const QByteArray& answer : {kShortAnswer, QByteArray(QByteArray("\xEF\xBB\xBF") + kShortAnswer)}) {
        // Declared before the list, so the mapping is released only after the list has been
        // destroyed.
        AnswerAtEndOfMemory memory(answer);
        ASSERT_TRUE(memory.valid());
        PostRecordList list;
        expectShortAnswer(list, memory.bytes(), answer.startsWith('[') ? "raw" : "raw with byte order mark");
    }
}

TEST(PostRecordList, AnswerAfterItsFrontWasRemovedIsReadWithinItsBytes) {
    // Room freed at the front of the allocation is not room after the answer.
    const QByteArray prefix(256, ' ');
    const QByteArray whole = prefix + kShortAnswer;
    // Copying by pointer and length makes a fresh allocation, so any spare room left by the
    // concatenation above is not carried over.
    QByteArray body(whole.constData(), whole.size());  // allocated to size
    body.remove(0, prefix.size());
    // Guards the premise of the test: if there were 64 or more free bytes behind the answer, the
    // tight case would not be covered.
    ASSERT_LT(body.data_ptr().freeSpaceAtEnd(), qsizetype(64));
    PostRecordList list;
    expectShortAnswer(list, body, "front removed");

    // With room reserved after it, the answer is still read correctly.
    QByteArray roomy = kShortAnswer;
    // Reserves the 64 bytes that the check above rules out, so both sides of that limit are
    // parsed.
    roomy.reserve(roomy.size() + 64);
    expectShortAnswer(list, roomy, "room after");
}
