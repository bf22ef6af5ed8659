#include "store/PostRecord.h"

#include <simdjson.h>

namespace corvat {

namespace od = simdjson::ondemand;

namespace {

std::optional<std::string_view>* slotFor(PostRecord& record, std::string_view key) {
    if (key == "href") return &record.href;
    if (key == "description") return &record.description;
    if (key == "extended") return &record.extended;
    if (key == "hash") return &record.hash;
    if (key == "meta") return &record.meta;
    if (key == "shared") return &record.shared;
    if (key == "toread") return &record.toread;
    if (key == "time") return &record.time;
    if (key == "tags") return &record.tags;
    return nullptr;
}

}  // namespace

PostRecord PostRecord::fromJson(const JsonValue& object) {
    PostRecord record;
    for (const auto& [key, value] : object.members()) {
        auto* slot = slotFor(record, key);
        // The first of repeated keys wins, as with lookups on parsed objects.
        if (slot && !slot->has_value() && value.isString()) *slot = std::string_view(value.stringValue());
    }
    return record;
}

struct PostRecordList::Buffers {
    simdjson::padded_string text;
    od::parser parser;
};

PostRecordList::PostRecordList() : buffers_(std::make_unique<Buffers>()) {}
PostRecordList::~PostRecordList() = default;

PostRecordList::Status PostRecordList::parse(const QByteArray& body) {
    records_.clear();
    const std::string_view text = Json::withoutByteOrderMark(body);
    // The parser reads a little past the end: an answer with room to spare is read where it is
    // (a full list can be tens of megabytes), any other is copied once. Keep the answer alive.
    body_ = body;
    const std::size_t room = std::size_t(body_.capacity() - body_.size());
    simdjson::padded_string_view input;
    if (room >= simdjson::SIMDJSON_PADDING) {
        input = simdjson::padded_string_view(text.data(), text.size(), text.size() + room);
    } else {
        buffers_->text = simdjson::padded_string(text);
        input = buffers_->text;
    }
    od::document document;
    // The parser checks the text is valid UTF-8 as it indexes it.
    if (buffers_->parser.iterate(input).get(document)) return Status::NotJson;

    auto fail = [this](simdjson::error_code error) {
        records_.clear();
        return error == simdjson::INCORRECT_TYPE ? Status::WrongShape : Status::NotJson;
    };
    od::json_type rootType;
    if (auto error = document.type().get(rootType)) return fail(error);
    if (rootType != od::json_type::array) return Status::WrongShape;
    od::array list;
    if (auto error = document.get_array().get(list)) return fail(error);
    records_.reserve(text.size() / 256);  // a record takes a few hundred bytes
    for (auto element : list) {
        od::value value;
        if (auto error = element.get(value)) return fail(error);
        od::object object;
        if (auto error = value.get_object().get(object)) return fail(error);
        PostRecord record;
        for (auto field : object) {
            std::string_view key;
            if (auto error = field.unescaped_key().get(key)) return fail(error);
            od::value fieldValue;
            if (auto error = field.value().get(fieldValue)) return fail(error);
            od::json_type type;
            if (auto error = fieldValue.type().get(type)) return fail(error);
            auto* slot = slotFor(record, key);
            if (type == od::json_type::string) {
                std::string_view string;
                if (auto error = fieldValue.get_string().get(string)) return fail(error);
                if (slot && !slot->has_value()) *slot = string;
            }  // any other value is passed over by the iterator and reads as absent
        }
        records_.push_back(record);
    }
    if (document.current_location().error() != simdjson::OUT_OF_BOUNDS) {  // trailing content
        records_.clear();
        return Status::NotJson;
    }
    return Status::Ok;
}

}  // namespace corvat
