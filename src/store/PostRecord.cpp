#include "store/PostRecord.h"

#include <simdjson.h>

namespace corvat {

namespace od = simdjson::ondemand;

namespace {

std::optional<JsonText>* slotFor(PostRecord& record, std::string_view key) {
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

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The contents of a string token as it stands in the answer, checked: its escapes must resolve.
std::optional<JsonText> stringContents(std::string_view token) {
    while (!token.empty() && isSpace(token.back())) token.remove_suffix(1);
    if (token.size() < 2 || token.front() != '"' || token.back() != '"') return std::nullopt;
    const std::string_view contents = token.substr(1, token.size() - 2);
    const bool escaped = contents.find('\\') != std::string_view::npos;
    if (escaped && !JsonText::escapesAreValid(contents)) return std::nullopt;
    return JsonText{contents, escaped};
}

// A field's key; keys written with escapes are resolved (and kept in `scratch`).
std::optional<std::string_view> keyOf(od::field& field) {
    thread_local std::string scratch;
    const char* start = field.key().raw();
    const char* end = start;
    bool escaped = false;
    while (*end != '"') {
        if (*end == '\\') {
            escaped = true;
            ++end;
        }
        ++end;
    }
    const std::string_view raw(start, std::size_t(end - start));
    if (!escaped) return raw;
    auto text = JsonText::unescape(raw);
    if (!text) return std::nullopt;
    scratch = std::move(*text);
    return std::string_view(scratch);
}

}  // namespace

PostRecord PostRecord::fromJson(const JsonValue& object) {
    PostRecord record;
    for (const auto& [key, value] : object.members()) {
        auto* slot = slotFor(record, key);
        // The first of repeated keys wins, as with lookups on parsed objects.
        if (slot && !slot->has_value() && value.isString()) *slot = JsonText{value.stringValue(), false};
    }
    return record;
}

struct PostRecordList::Buffers {
    simdjson::padded_string text;
    od::parser parser;
};

PostRecordList::PostRecordList() : buffers_(std::make_unique<Buffers>()) {}
PostRecordList::~PostRecordList() = default;

void PostRecordList::release() {
    records_ = {};
    buffers_ = std::make_unique<Buffers>();
    body_ = QByteArray();
}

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
        for (auto result : object) {
            od::field field;
            if (auto error = std::move(result).get(field)) return fail(error);
            const auto key = keyOf(field);
            if (!key) return Status::NotJson;
            od::value& fieldValue = field.value();
            od::json_type type;
            if (auto error = fieldValue.type().get(type)) return fail(error);
            if (type != od::json_type::string) continue;  // passed over by the iterator; reads as absent
            const auto text = stringContents(fieldValue.raw_json_token());
            if (!text) return Status::NotJson;
            auto* slot = slotFor(record, *key);
            if (slot && !slot->has_value()) *slot = *text;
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
