#pragma once

#include "platform/Json.h"

#include <QByteArray>

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace corvat {

// One post record of the service's answers, as UTF-8 views into the answer it was read from.
// A key that is absent, or whose value is not a text, has no value.
struct PostRecord {
    std::optional<std::string_view> href;
    std::optional<std::string_view> description;
    std::optional<std::string_view> extended;
    std::optional<std::string_view> hash;
    std::optional<std::string_view> meta;
    std::optional<std::string_view> shared;
    std::optional<std::string_view> toread;
    std::optional<std::string_view> time;
    std::optional<std::string_view> tags;

    // Views into the texts of a parsed object (which must outlive the record).
    static PostRecord fromJson(const JsonValue& object);
};

// A posts/all answer read straight into records, without building a tree; the records' views
// point into this object, which must outlive them.
class PostRecordList {
public:
    enum class Status { Ok, NotJson, WrongShape };

    PostRecordList();
    ~PostRecordList();
    PostRecordList(const PostRecordList&) = delete;
    PostRecordList& operator=(const PostRecordList&) = delete;

    // The answer must be a list of objects; anything else is NotJson or WrongShape, and no record.
    Status parse(const QByteArray& body);
    std::vector<PostRecord>& records() { return records_; }

private:
    struct Buffers;
    std::unique_ptr<Buffers> buffers_;
    QByteArray body_;
    std::vector<PostRecord> records_;
};

}  // namespace corvat
