#include "store/CVTAPIClient.h"

#include "store/PostDraft.h"
#include "store/PostMerge.h"
#include "store/PostRecord.h"
#include "store/ServiceAddresses.h"
#include "store/ServiceAnswer.h"
#include "store/ServiceTime.h"

#include "platform/ObjectStore.h"

using namespace Qt::StringLiterals;

namespace corvat {

namespace {

const QString kUntitled = QStringLiteral("无标题");

QVariant optionalText(const std::optional<QString>& text) { return text ? QVariant(*text) : QVariant(); }

}  // namespace

CVTAPIClient::CVTAPIClient(const QUrl& baseUrl, ObjectStore& store)
    : httpClient_(HTTPClient::createClient(baseUrl)), store_(store) {}

CVTAPIClient::~CVTAPIClient() = default;

QUrl CVTAPIClient::defaultBaseUrl() { return QUrl(QStringLiteral(CORVAT_SERVICE_API_BASE)); }

HTTPClient::Parameters CVTAPIClient::withAuth(HTTPClient::Parameters parameters) const {
    parameters.emplace_back(QStringLiteral("format"), QStringLiteral("json"));
    parameters.emplace_back(QStringLiteral("auth_token"), token_);
    return parameters;
}

void CVTAPIClient::send(const QString& path, const HTTPClient::Parameters& parameters,
                        std::function<void(QByteArray body)> answered, Failure failure) {
    // The HTTP client drops the callbacks of requests still running when it goes, and it goes
    // with this client.
    httpClient_->sendGet(
        path, parameters, [answered = std::move(answered)](QByteArray body, int) { answered(std::move(body)); },
        [failure = std::move(failure)](int code, int) {
            if (failure) failure(code);
        });
}

void CVTAPIClient::authenticateWithUsername(const QString& user, const QString& password,
                                            std::function<void(const QString& token)> success, Failure failure) {
    httpClient_->clearAuth();
    httpClient_->setBasicAuth(user, password);
    HTTPClient::Parameters parameters{{QStringLiteral("format"), QStringLiteral("json")}};
    auto failed = [this, failure](int code) {
        httpClient_->clearAuth();  // the password never stays in the client
        if (failure) failure(code);
    };
    send(
        QStringLiteral("user/api_token"), parameters,
        [this, user, success, failed](const QByteArray& body) {
            const auto result = ServiceAnswer::apiToken(body);
            if (!result) {
                failed(KCVTErrorInvalidResponse);
                return;
            }
            token_ = user + QLatin1Char(':') + *result;
            httpClient_->setTokenAuth(token_);
            if (success) success(token_);
        },
        failed);
}

void CVTAPIClient::getLatestUpdateTime(std::function<void(const std::optional<QString>&)> success, Failure failure) {
    send(
        QStringLiteral("posts/update"), withAuth({}),
        [success](const QByteArray& body) {
            if (success) success(ServiceAnswer::updateTime(body));
        },
        std::move(failure));
}

void CVTAPIClient::getAllPosts(std::function<void(int)> success, Failure failure) {
    getAllPosts(std::nullopt, 0, 0, 0, 0, std::move(success), std::move(failure));
}

void CVTAPIClient::getAllPosts(const std::optional<QString>& tag, int start, int resultsCount, double fromTime,
                               double toTime, std::function<void(int)> success, Failure failure) {
    HTTPClient::Parameters parameters;
    parameters.emplace_back(QStringLiteral("tag"), optionalText(tag));
    if (start >= 0) parameters.emplace_back(QStringLiteral("start"), start);
    if (resultsCount > 0) parameters.emplace_back(QStringLiteral("result"), resultsCount);
    if (fromTime != 0) parameters.emplace_back(QStringLiteral("fromdt"), fromTime);
    if (toTime != 0) parameters.emplace_back(QStringLiteral("todt"), toTime);
    parameters.emplace_back(QStringLiteral("meta"), QStringLiteral("1"));
    send(
        QStringLiteral("posts/all"), withAuth(std::move(parameters)),
        // The answer is the list's to keep and to free once its records are in the store.
        [this, success, failure](QByteArray body) {
            PostRecordList list;
            if (list.parse(std::move(body)) != PostRecordList::Status::Ok) {
                if (failure) failure(KCVTErrorInvalidResponse);
                return;
            }
            const std::optional<int> changeCount = PostMerge::mergeAll(store(), list);
            if (!changeCount) {
                if (failure) failure(KCVTErrorStoreNotSaved);
                return;
            }
            if (success) success(*changeCount);
        },
        failure);
}

HTTPClient::Parameters CVTAPIClient::addPostParameters(const PostDraft& post) const {
    HTTPClient::Parameters parameters;
    if (post.createdTime && *post.createdTime != 0) {
        // The service reads a date and time here, not a number; a time no text can carry is left
        // out, as if there were none.
        if (const auto dt = ServiceTime::format(*post.createdTime)) parameters.emplace_back(QStringLiteral("dt"), *dt);
    }
    parameters.emplace_back(QStringLiteral("shared"),
                            post.shared.value_or(false) ? QStringLiteral("yes") : QStringLiteral("no"));
    parameters.emplace_back(QStringLiteral("toread"),
                            post.toread.value_or(false) ? QStringLiteral("yes") : QStringLiteral("no"));
    parameters.emplace_back(QStringLiteral("url"), optionalText(post.url));
    parameters.emplace_back(QStringLiteral("description"),
                            post.title && !post.title->isEmpty() ? *post.title : kUntitled);
    parameters.emplace_back(QStringLiteral("extended"), optionalText(post.desc));
    QString tags;
    for (const QString& tag : post.tags) {
        if (tag.isEmpty()) continue;
        tags += tag + QLatin1Char(' ');
    }
    if (!tags.isEmpty()) parameters.emplace_back(QStringLiteral("tags"), tags);
    return withAuth(std::move(parameters));
}

void CVTAPIClient::addPost(const PostDraft& post, std::function<void()> success, Failure failure) {
    send(
        QStringLiteral("posts/add"), addPostParameters(post),
        [success, failure](const QByteArray& body) {
            const int code = ServiceAnswer::addResult(body);
            if (code == 0) {
                if (success) success();
            } else if (failure) {
                failure(code);
            }
        },
        failure);
}

void CVTAPIClient::deletePost(const QString& url, std::function<void()> success, Failure failure) {
    send(
        QStringLiteral("posts/delete"), withAuth({{QStringLiteral("url"), url}}),
        [this, url, success, failure](const QByteArray& body) {
            const auto answer = Json::parse(body);
            if (!answer) {
                if (failure) failure(KCVTErrorInvalidResponse);
                return;
            }
            // Only a confirmed deletion (or a bookmark the service no longer has) removes ours.
            const auto result = answer->text("result_code");
            if (result != QStringLiteral("done") && result != QStringLiteral("item not found")) {
                if (failure) failure(KCVTErrorUnknown);
                return;
            }
            if (!PostMerge::remove(store(), url)) {
                if (failure) failure(KCVTErrorStoreNotSaved);
                return;
            }
            if (success) success();
        },
        failure);
}

void CVTAPIClient::getPosts(const std::optional<QString>& tag, const std::optional<QString>& date,
                            const std::optional<QString>& url, bool isMeta,
                            std::function<void(const std::optional<QString>&)> success, Failure failure) {
    HTTPClient::Parameters parameters{{QStringLiteral("tag"), optionalText(tag)},
                                      {QStringLiteral("dt"), optionalText(date)},
                                      {QStringLiteral("url"), optionalText(url)}};
    if (isMeta) parameters.emplace_back(QStringLiteral("meta"), QStringLiteral("yes"));
    send(
        QStringLiteral("posts/get"), withAuth(std::move(parameters)),
        [this, success, failure](const QByteArray& body) {
            const auto answer = Json::parse(body);
            const auto records = answer ? ServiceAnswer::posts(*answer) : std::nullopt;
            if (!records) {
                if (failure) failure(KCVTErrorInvalidResponse);
                return;
            }
            if (!PostMerge::reread(store(), *records)) {
                if (failure) failure(KCVTErrorStoreNotSaved);
                return;
            }
            if (success) success(answer->text("date"));
        },
        failure);
}

void CVTAPIClient::getPostTagSuggest(const std::optional<QString>& url, std::function<void(const QStringList&)> success,
                                     Failure failure) {
    send(
        QStringLiteral("posts/suggest"), withAuth({{QStringLiteral("url"), url.value_or(QStringLiteral(""))}}),
        [success, failure](const QByteArray& body) {
            const auto tags = ServiceAnswer::suggestedTags(body);
            if (!tags) {
                if (failure) failure(KCVTErrorInvalidResponse);
                return;
            }
            if (success) success(*tags);
        },
        failure);
}

void CVTAPIClient::getAllTags(std::function<void(const JsonValue&)> success, Failure failure) {
    send(
        QStringLiteral("tags/get"), withAuth({}),
        [success, failure](const QByteArray& body) {
            const auto answer = Json::parse(body);
            if (!answer) {
                if (failure) failure(KCVTErrorInvalidResponse);
                return;
            }
            if (success) success(*answer);
        },
        failure);
}

void CVTAPIClient::deleteTag(const std::optional<QString>& tag, std::function<void()> success, Failure failure) {
    send(
        QStringLiteral("tags/delete"), withAuth({{QStringLiteral("tag"), tag.value_or(QStringLiteral(""))}}),
        [success](const QByteArray&) {
            if (success) success();
        },
        std::move(failure));
}

void CVTAPIClient::renameOldTag(const std::optional<QString>& oldTag, const std::optional<QString>& newTag,
                                std::function<void()> success, Failure failure) {
    send(
        QStringLiteral("tags/rename"),
        withAuth({{QStringLiteral("old"), oldTag.value_or(QStringLiteral(""))},
                  {QStringLiteral("new"), newTag.value_or(QStringLiteral(""))}}),
        [success](const QByteArray&) {
            if (success) success();
        },
        std::move(failure));
}

void CVTAPIClient::getPostDatesWithTag(const std::optional<QString>& tag, std::function<void(const JsonValue&)> success,
                                       Failure failure) {
    send(
        QStringLiteral("posts/dates"), withAuth({{QStringLiteral("tag"), optionalText(tag)}}),
        [success, failure](const QByteArray& body) {
            const auto answer = Json::parse(body);
            if (!answer) {
                if (failure) failure(KCVTErrorInvalidResponse);
                return;
            }
            const JsonValue* dates = answer->find("dates");
            if (success) success(dates ? *dates : JsonValue());
        },
        failure);
}

}  // namespace corvat
