#pragma once

#include "platform/Json.h"
#include "store/JsonText.h"
#include "store/RecordText.h"

#include <QByteArray>

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace corvat {

// One post record of the service's answers, as views into the answer it was read from.
// A key that is absent, or whose value is not a text, has no value.
struct PostRecord {
    RecordText href;
    RecordText description;
    RecordText extended;
    RecordText hash;
    RecordText meta;
    RecordText shared;
    RecordText toread;
    RecordText time;
    RecordText tags;

    // Views into the texts of a parsed object (which must outlive the record).
    static PostRecord fromJson(const JsonValue& object);
};

// A posts/all answer read straight into records, without building a tree or copying its texts:
// the records' views point into the answer, which this object keeps until it is released.
class PostRecordList final {
public:
    enum class Status { Ok, NotJson, WrongShape };

    PostRecordList();
    ~PostRecordList();
    PostRecordList(const PostRecordList&) = delete;
    PostRecordList& operator=(const PostRecordList&) = delete;

    // The answer must be a list of objects; anything else is NotJson or WrongShape, and no record.
    // The list holds the answer (a reference on the caller's bytes, or the bytes themselves when
    // handed over) until it is released.
    Status parse(QByteArray body);
    std::vector<PostRecord>& records() { return records_; }
    // Frees the records and everything they point into.
    void release();

private:
    Status read();
    struct Buffers;
    std::unique_ptr<Buffers> buffers_;
    QByteArray body_;
    std::vector<PostRecord> records_;
};

}  // namespace corvat
