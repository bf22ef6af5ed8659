#include "store/PostRecord.h"

#include <simdjson.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace corvat {

namespace od = simdjson::ondemand;

namespace {

// Whether a key of the name's length is the name, compared in words rather than by a call.
template <std::size_t N>
bool is(std::string_view key, const char (&name)[N]) {
    std::size_t k = 0;
    for (; k + 4 <= N - 1; k += 4) {
        std::uint32_t a, b;
        std::memcpy(&a, key.data() + k, 4);
        std::memcpy(&b, name + k, 4);
        if (a != b) return false;
    }
    for (; k < N - 1; ++k) {
        if (key[k] != name[k]) return false;
    }
    return true;
}

// The keys differ in length or in their first letters, so most are told apart without comparing.
RecordText* slotFor(PostRecord& record, std::string_view key) {
    switch (key.size()) {
    case 4:
        if (is(key, "href")) return &record.href;
        if (is(key, "hash")) return &record.hash;
        if (is(key, "meta")) return &record.meta;
        if (is(key, "time")) return &record.time;
        if (is(key, "tags")) return &record.tags;
        return nullptr;
    case 6:
        if (is(key, "shared")) return &record.shared;
        if (is(key, "toread")) return &record.toread;
        return nullptr;
    case 8: return is(key, "extended") ? &record.extended : nullptr;
    case 11: return is(key, "description") ? &record.description : nullptr;
    default: return nullptr;
    }
}

// Sixteen bytes of the answer at a time. The parser's padding follows the answer, so a block
// that starts inside it may reach past its end; the bytes past a text's end are never looked at.
using Block = unsigned char __attribute__((vector_size(16)));

Block blockAt(const char* at) {
    Block block;
    std::memcpy(&block, at, sizeof block);
    return block;
}

bool any(Block hits) {
    std::uint64_t halves[2];
    std::memcpy(halves, &hits, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

// The place of the first hit, or 16 for none.
unsigned firstHit(Block hits) {
    if constexpr (std::endian::native == std::endian::little) {
        std::uint64_t halves[2];
        std::memcpy(halves, &hits, sizeof halves);
        if (halves[0]) return unsigned(std::countr_zero(halves[0])) / 8;
        if (halves[1]) return 8 + unsigned(std::countr_zero(halves[1])) / 8;
        return 16;
    } else {
        for (unsigned k = 0; k < 16; ++k) {
            if (hits[k]) return k;
        }
        return 16;
    }
}

// Whether the text holds a backslash; the texts are short, and a call to the library's search
// costs more than the search.
bool hasBackslash(std::string_view text) {
    constexpr Block kPlaces = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    for (std::size_t k = 0; k < text.size(); k += 16) {
        const auto inside = static_cast<unsigned char>(std::min<std::size_t>(text.size() - k, 16));
        const auto hits = (blockAt(text.data() + k) == '\\') & (kPlaces < inside);
        if (any(Block(hits))) return true;
    }
    return false;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The contents of a string token as it stands in the answer, checked: its escapes must resolve.
std::optional<JsonText> stringContents(std::string_view token) {
    while (!token.empty() && isSpace(token.back())) token.remove_suffix(1);
    if (token.size() < 2 || token.front() != '"' || token.back() != '"') return std::nullopt;
    const std::string_view contents = token.substr(1, token.size() - 2);
    const bool escaped = hasBackslash(contents);
    if (escaped && !JsonText::escapesAreValid(contents)) return std::nullopt;
    return JsonText{contents, escaped};
}

std::optional<std::string_view> unescapedKey(std::string_view raw) {
    thread_local std::string scratch;
    auto text = JsonText::unescape(raw);
    if (!text) return std::nullopt;
    scratch = std::move(*text);
    return std::string_view(scratch);
}

// A field's key; keys written with escapes are resolved (and kept aside until the next one).
std::optional<std::string_view> keyOf(od::field& field) {
    const char* start = field.key().raw();
    // The key ends at the first quote that no backslash escapes: without a backslash before it,
    // that is the first quote.
    for (std::size_t k = 0;; k += 16) {
        const Block block = blockAt(start + k);
        const unsigned at = firstHit(Block((block == '"') | (block == '\\')));
        if (at == 16) continue;
        if (start[k + at] == '"') return std::string_view(start, k + at);
        break;
    }
    const char* end = start;
    while (*end != '"') {
        if (*end == '\\') ++end;
        ++end;
    }
    return unescapedKey(std::string_view(start, std::size_t(end - start)));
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

PostRecordList::Status PostRecordList::parse(QByteArray body) {
    body_ = std::move(body);
    const Status status = read();
    // The records point into the answer, never into the parser: its index of the answer (four
    // bytes for every token) goes now rather than with the records.
    buffers_->parser = od::parser();
    return status;
}

PostRecordList::Status PostRecordList::read() {
    records_.clear();
    const std::string_view text = Json::withoutByteOrderMark(body_);
    // The parser reads a little past the end: an answer whose own allocation has room to spare
    // after its bytes is read where it is (a full list can be tens of megabytes), any other is
    // copied once. The room is what lies after the data; capacity() also counts space freed at the
    // front, and is zero for bytes the array does not own.
    const std::size_t room = std::size_t(std::max<qsizetype>(body_.data_ptr().freeSpaceAtEnd(), 0));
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
        PostRecord& record = records_.emplace_back();
        for (auto result : object) {
            od::field field;
            if (auto error = std::move(result).get(field)) return fail(error);
            const auto key = keyOf(field);
            if (!key) return fail(simdjson::STRING_ERROR);
            od::value& fieldValue = field.value();
            od::json_type type;
            if (auto error = fieldValue.type().get(type)) return fail(error);
            if (type != od::json_type::string) continue;  // passed over by the iterator; reads as absent
            const auto text = stringContents(fieldValue.raw_json_token());
            if (!text) return fail(simdjson::STRING_ERROR);
            auto* slot = slotFor(record, *key);
            if (slot && !slot->has_value()) *slot = *text;
        }
    }
    if (document.current_location().error() != simdjson::OUT_OF_BOUNDS) {  // trailing content
        records_.clear();
        return Status::NotJson;
    }
    return Status::Ok;
}

}  // namespace corvat
