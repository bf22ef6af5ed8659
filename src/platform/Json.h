#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvat {

// A parsed JSON value. Texts are kept as UTF-8.
class JsonValue {
public:
    enum class Type { Null, Bool, Number, String, Array, Object };

    JsonValue() = default;
    static JsonValue makeBool(bool value);
    static JsonValue makeNumber(double value);
    static JsonValue makeString(std::string value);
    static JsonValue makeArray(std::vector<JsonValue> items);
    static JsonValue makeObject(std::vector<std::pair<std::string, JsonValue>> members);

    Type type() const { return type_; }
    bool isNull() const { return type_ == Type::Null; }
    bool isBool() const { return type_ == Type::Bool; }
    bool isNumber() const { return type_ == Type::Number; }
    bool isString() const { return type_ == Type::String; }
    bool isArray() const { return type_ == Type::Array; }
    bool isObject() const { return type_ == Type::Object; }

    bool boolValue() const { return bool_; }
    double numberValue() const { return number_; }
    const std::string& stringValue() const { return string_; }
    QString toQString() const { return QString::fromUtf8(string_.data(), qsizetype(string_.size())); }
    const std::vector<JsonValue>& items() const { return items_; }
    const std::vector<std::pair<std::string, JsonValue>>& members() const { return members_; }

    // The value of a key of an object (the first when repeated); nullptr when absent or not an object.
    const JsonValue* find(std::string_view key) const;
    // The text of a key: nothing when absent or when the value is not a text.
    std::optional<QString> text(std::string_view key) const;

private:
    Type type_ = Type::Null;
    bool bool_ = false;
    double number_ = 0;
    std::string string_;
    std::vector<JsonValue> items_;
    std::vector<std::pair<std::string, JsonValue>> members_;
};

namespace Json {

// Strips a leading UTF-8 byte-order mark; the service's answers may carry one.
std::string_view withoutByteOrderMark(const QByteArray& body);

// Reads a whole answer; nothing when the body does not read as JSON (including trailing content
// other than white space, and invalid UTF-8).
std::optional<JsonValue> parse(const QByteArray& body);

}  // namespace Json

}  // namespace corvat
