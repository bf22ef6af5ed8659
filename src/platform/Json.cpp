/*
 * Turns a response body into a tree of JsonValue that owns all its data. parse() strips a
 * byte-order mark, checks the UTF-8 and starts simdjson's on-demand parser, which reads values
 * forward from a padded buffer. buildAny() branches on the type and hands containers to
 * buildArray() or buildObject(), which come back through build() for each child, one level deeper.
 * The first error ends the whole descent, so the caller gets a complete tree or nothing.
 */
#include "platform/Json.h"

#include <simdjson.h>

namespace corvat {

namespace od = simdjson::ondemand;

// Like the other factories, this sets the type and its one payload. The other fields keep their
// defaults, so reading a value as the wrong type gives false, 0 or empty.
JsonValue JsonValue::makeBool(bool value) {
    JsonValue v;
    v.type_ = Type::Bool;
    v.bool_ = value;
    return v;
}

JsonValue JsonValue::makeNumber(double value) {
    JsonValue v;
    v.type_ = Type::Number;
    v.number_ = value;
    return v;
}

JsonValue JsonValue::makeString(std::string value) {
    JsonValue v;
    v.type_ = Type::String;
    v.string_ = std::move(value);
    return v;
}

JsonValue JsonValue::makeArray(std::vector<JsonValue> items) {
    JsonValue v;
    v.type_ = Type::Array;
    v.items_ = std::move(items);
    return v;
}

JsonValue JsonValue::makeObject(std::vector<std::pair<std::string, JsonValue>> members) {
    JsonValue v;
    v.type_ = Type::Object;
    v.members_ = std::move(members);
    return v;
}

// A linear search in reading order. The pointer refers into this value and is good only while the
// value lives unchanged.
const JsonValue* JsonValue::find(std::string_view key) const {
    if (type_ != Type::Object) return nullptr;
    for (const auto& [name, value] : members_) {
        if (name == key) return &value;
    }
    return nullptr;
}

// An empty JSON string still gives a value, an empty QString, which keeps it distinct from an
// absent key.
std::optional<QString> JsonValue::text(std::string_view key) const {
    const JsonValue* value = find(key);
    if (!value || !value->isString()) return std::nullopt;
    return value->toQString();
}

namespace {

// Bounds the recursion, and so the stack a deeply nested body can use. The root is depth 0, so a
// value at depth 256 is read and one at 257 fails the parse.
constexpr int kMaxDepth = 256;

// Declared ahead because containers and their children call each other in turn.
simdjson::error_code build(od::value value, JsonValue& out, int depth);

template <class Array>
simdjson::error_code buildArray(Array array, JsonValue& out, int depth) {
    std::vector<JsonValue> items;
    for (auto element : array) {
        od::value child;
        if (auto error = element.get(child)) return error;
        JsonValue item;
        if (auto error = build(child, item, depth + 1)) return error;
        items.push_back(std::move(item));
    }
    out = JsonValue::makeArray(std::move(items));
    return simdjson::SUCCESS;
}

template <class Object>
simdjson::error_code buildObject(Object object, JsonValue& out, int depth) {
    std::vector<std::pair<std::string, JsonValue>> members;
    for (auto field : object) {
        std::string_view key;
        if (auto error = field.unescaped_key().get(key)) return error;
        // The view points into the parser's storage, so the key is copied for a tree that outlives
        // it.
        std::string name(key);
        od::value child;
        if (auto error = field.value().get(child)) return error;
        JsonValue member;
        if (auto error = build(child, member, depth + 1)) return error;
        // Repeated keys are all kept, in reading order.
        members.emplace_back(std::move(name), std::move(member));
    }
    out = JsonValue::makeObject(std::move(members));
    return simdjson::SUCCESS;
}

// A template because the root is an od::document and nested values are od::value, with the same
// accessors but different types. Taken by reference because a document cannot be copied.
template <class Source>
simdjson::error_code buildAny(Source& source, JsonValue& out, int depth) {
    if (depth > kMaxDepth) return simdjson::DEPTH_ERROR;
    od::json_type type;
    if (auto error = source.type().get(type)) return error;
    switch (type) {
    case od::json_type::array: {
        od::array array;
        if (auto error = source.get_array().get(array)) return error;
        return buildArray(array, out, depth);
    }
    case od::json_type::object: {
        od::object object;
        if (auto error = source.get_object().get(object)) return error;
        return buildObject(object, out, depth);
    }
    case od::json_type::number: {
        double number = 0;
        // Integers become doubles too, so those beyond 2^53 may be rounded: 9007199254740993 reads
        // as 9007199254740992.
        if (auto error = source.get_double().get(number)) return error;
        out = JsonValue::makeNumber(number);
        return simdjson::SUCCESS;
    }
    case od::json_type::string: {
        std::string_view text;
        if (auto error = source.get_string().get(text)) return error;
        out = JsonValue::makeString(std::string(text));
        return simdjson::SUCCESS;
    }
    case od::json_type::boolean: {
        bool flag = false;
        if (auto error = source.get_bool().get(flag)) return error;
        out = JsonValue::makeBool(flag);
        return simdjson::SUCCESS;
    }
    case od::json_type::null: {
        bool isNull = false;
        if (auto error = source.is_null().get(isNull)) return error;
        // The type is judged from the start of the token; this refuses one that turns out not to
        // be null.
        if (!isNull) return simdjson::N_ATOM_ERROR;
        out = JsonValue();
        return simdjson::SUCCESS;
    }
    }
    return simdjson::INCORRECT_TYPE;
}

simdjson::error_code build(od::value value, JsonValue& out, int depth) { return buildAny(value, out, depth); }

}  // namespace

namespace Json {

// The result is a view into the body, which must outlive it.
std::string_view withoutByteOrderMark(const QByteArray& body) {
    std::string_view text(body.constData(), std::size_t(body.size()));
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    return text;
}

std::optional<JsonValue> parse(const QByteArray& body) {
    const std::string_view text = withoutByteOrderMark(body);
    if (!simdjson::validate_utf8(text.data(), text.size())) return std::nullopt;
    // The document and its views read from this copy, so it must live until the tree is built.
    simdjson::padded_string padded(text);
    // Kept per thread so its buffers are reused from one body to the next. It serves one document
    // at a time, which holds because the tree is finished before parse() returns.
    static thread_local od::parser parser;
    od::document document;
    if (parser.iterate(padded).get(document)) return std::nullopt;
    JsonValue root;
    if (buildAny(document, root, 0)) return std::nullopt;
    // On-demand parsing stops after the root value, so what follows has to be asked for: "{} x" is
    // refused, "{} " is not.
    if (document.current_location().error() != simdjson::OUT_OF_BOUNDS) return std::nullopt;  // trailing content
    return root;
}

}  // namespace Json

}  // namespace corvat
