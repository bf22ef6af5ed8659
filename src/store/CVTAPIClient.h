#pragma once

#include "platform/HTTPClient.h"
#include "platform/Json.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace corvat {

class ObjectStore;
struct PostDraft;

// Failure codes handed to failure callbacks besides the transport's own (HTTPError).
enum CVTError : int {
    KCVTErrorUnknown = 1,              // posts/add answered another result code, or nothing readable
    KCVTErrorInvalidResponse = 10000,  // the answer does not read as JSON, or has the wrong shape
    KCVTErrorMissingURL = 10001,
    KCVTErrorMissingTitle = 10002,
    KCVTErrorStoreNotSaved = 10003,  // the answer was applied but the store file could not be written
};

// The one client of the bookmarking service. Builds every request, reads each answer and applies
// posts/all (merge), posts/get (re-read) and posts/delete (removal) to the object store, saving
// it, before the success callback; when that save fails the request fails with
// KCVTErrorStoreNotSaved. Callbacks run on the main thread; each may be absent.
class CVTAPIClient final {
public:
    using Failure = std::function<void(int code)>;

    // The answers are applied to the given store, which must outlive the client.
    CVTAPIClient(const QUrl& baseUrl, ObjectStore& store);
    ~CVTAPIClient();
    CVTAPIClient(const CVTAPIClient&) = delete;
    CVTAPIClient& operator=(const CVTAPIClient&) = delete;

    // The service's API root, fixed at build time.
    static QUrl defaultBaseUrl();

    QString token() const { return token_; }
    void setToken(const QString& token) { token_ = token; }
    HTTPClient& httpClient() { return *httpClient_; }
    // Drops every request under way: its answer is neither applied to the store nor handed on.
    void cancelAllRequests() { httpClient_->cancelAll(); }

    // user/api_token; success gets the new auth token "user:APITOKEN".
    void authenticateWithUsername(const QString& user, const QString& password,
                                  std::function<void(const QString& token)> success, Failure failure);
    // posts/update; success gets "update_time", or nothing when the answer has none.
    void getLatestUpdateTime(std::function<void(const std::optional<QString>& updateTime)> success, Failure failure);
    // posts/all with meta data, merged into the store; success gets the count created or refilled.
    void getAllPosts(std::function<void(int changeCount)> success, Failure failure);
    void getAllPosts(const std::optional<QString>& tag, int start, int resultsCount, double fromTime, double toTime,
                     std::function<void(int changeCount)> success, Failure failure);
    // posts/add with the draft's values.
    void addPost(const PostDraft& post, std::function<void()> success, Failure failure);
    // posts/delete; the stored bookmark of that URL is removed once the service confirmed it.
    void deletePost(const QString& url, std::function<void()> success, Failure failure);
    // posts/get; the answer's bookmarks are read into the store; success gets the answer's "date".
    void getPosts(const std::optional<QString>& tag, const std::optional<QString>& date,
                  const std::optional<QString>& url, bool isMeta,
                  std::function<void(const std::optional<QString>& date)> success, Failure failure);
    // posts/suggest; success gets every suggested title, repeats kept.
    void getPostTagSuggest(const std::optional<QString>& url, std::function<void(const QStringList& tags)> success,
                           Failure failure);
    void getAllTags(std::function<void(const JsonValue& answer)> success, Failure failure);
    void deleteTag(const std::optional<QString>& tag, std::function<void()> success, Failure failure);
    void renameOldTag(const std::optional<QString>& oldTag, const std::optional<QString>& newTag,
                      std::function<void()> success, Failure failure);
    void getPostDatesWithTag(const std::optional<QString>& tag, std::function<void(const JsonValue& dates)> success,
                             Failure failure);

    // The parameters of posts/add for a draft, in the form they are sent.
    HTTPClient::Parameters addPostParameters(const PostDraft& post) const;

private:
    HTTPClient::Parameters withAuth(HTTPClient::Parameters parameters) const;
    void send(const QString& path, const HTTPClient::Parameters& parameters,
              std::function<void(QByteArray body)> answered, Failure failure);

    ObjectStore& store() const { return store_; }

    // Held by this client alone: its requests, and their callbacks, end with it.
    std::shared_ptr<HTTPClient> httpClient_;
    ObjectStore& store_;
    QString token_;
};

}  // namespace corvat
