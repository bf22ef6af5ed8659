#pragma once

#include "store/PostRecord.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace corvat {

class JsonValue;

// How the service's answers are read, apart from their effect on the store.
namespace ServiceAnswer {

// user/api_token: the token ("result"); nothing when the answer has none or an empty one.
std::optional<QString> apiToken(const QByteArray& body);
// posts/update: "update_time"; nothing when the answer has none or does not read as JSON.
std::optional<QString> updateTime(const QByteArray& body);
// posts/suggest: every suggested title of every group, repeats kept; nothing when the answer is
// not a list.
std::optional<QStringList> suggestedTags(const QByteArray& body);
// posts/add: 0 when the bookmark was taken, else the failure code (CVTError).
int addResult(const QByteArray& body);
// posts/get: the records of "posts" (none when absent), as views into the answer, which must
// outlive them; nothing when the answer is not an object or "posts" is not a list of objects.
std::optional<std::vector<PostRecord>> posts(const JsonValue& answer);

}  // namespace ServiceAnswer

}  // namespace corvat
