/*
 * Turns the service's answers into plain values or failure codes and leaves the store alone. The
 * readers that take a body parse it themselves and give a body that is not JSON the same result as
 * one without the expected value. posts takes an answer already parsed by the caller, because its
 * records point into it.
 */
#include "store/ServiceAnswer.h"

#include "store/CVTAPIClient.h"

#include "platform/Json.h"

namespace corvat::ServiceAnswer {

std::optional<QString> apiToken(const QByteArray& body) {
    const auto answer = Json::parse(body);
    const auto result = answer ? answer->text("result") : std::nullopt;
    if (!result || result->isEmpty()) return std::nullopt;
    return result;
}

std::optional<QString> updateTime(const QByteArray& body) {
    const auto answer = Json::parse(body);
    return answer ? answer->text("update_time") : std::nullopt;
}

std::optional<QStringList> suggestedTags(const QByteArray& body) {
    const auto answer = Json::parse(body);
    if (!answer || !answer->isArray()) return std::nullopt;
    // For example [{"a":["x","y"]},{"b":["x"]}] gives x, y, x: the group keys are dropped.
    QStringList tags;
    for (const JsonValue& group : answer->items()) {
        for (const auto& [key, titles] : group.members()) {
            for (const JsonValue& title : titles.items()) {
                if (title.isString()) tags.append(title.toQString());
            }
        }
    }
    return tags;
}

int addResult(const QByteArray& body) {
    const auto answer = Json::parse(body);
    const auto result = answer ? answer->text("result_code") : std::nullopt;
    // An unreadable body leaves result without a value, which equals none of these texts and ends
    // as KCVTErrorUnknown.
    if (result == QStringLiteral("done")) return 0;
    if (result == QStringLiteral("must provide title")) return KCVTErrorMissingTitle;
    if (result == QStringLiteral("missing url")) return KCVTErrorMissingURL;
    return KCVTErrorUnknown;
}

std::optional<std::vector<PostRecord>> posts(const JsonValue& answer) {
    const JsonValue* posts = answer.find("posts");
    if (!answer.isObject() || (posts && !posts->isArray())) return std::nullopt;
    std::vector<PostRecord> records;
    if (posts) {
        for (const JsonValue& item : posts->items()) {
            // One item that is not an object voids the whole answer, including records already
            // read.
            if (!item.isObject()) return std::nullopt;
            records.push_back(PostRecord::fromJson(item));
        }
    }
    return records;
}

}  // namespace corvat::ServiceAnswer
