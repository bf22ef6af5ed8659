#pragma once

#include "platform/HTTPClient.h"
#include "platform/ManagedObject.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace corvat {

class ObjectStore;
class Post;

// The client of the GitHub REST API: fetches the repository a bookmark points at and stores it
// as the bookmark's Repo. Never authenticated.
class WZGithubAPIClient final {
public:
    // The repositories are stored in the given store, which must outlive the client.
    WZGithubAPIClient(const QUrl& apiBaseUrl, const QString& webRoot, ObjectStore& store);
    ~WZGithubAPIClient();
    WZGithubAPIClient(const WZGithubAPIClient&) = delete;
    WZGithubAPIClient& operator=(const WZGithubAPIClient&) = delete;

    static QUrl defaultBaseUrl();
    static QString defaultWebRoot();  // scheme and host, no trailing "/"

    QString webRoot() const { return webRoot_; }
    HTTPClient& httpClient() { return *httpClient_; }
    // Drops every request under way: no repository of theirs is stored.
    void cancelAllRequests() { httpClient_->cancelAll(); }

    // "owner/name" of a repository address on the web root (same scheme, host in any letter case,
    // same port): the first two non-empty path segments, neither "." nor "..", each
    // percent-encoded. Nothing for any other URL.
    std::optional<QString> repositoryPath(const QString& url) const;

    // GET repos/<path>. On an answer with a numeric "id" the Repo of that id (made when missing)
    // takes the answer's facts and the bookmark, the bookmark is marked as a repository, the store
    // is saved and, when the save succeeded, success is called. A 404, 410 or 451 marks the
    // bookmark as no repository; any other failure changes nothing. An answer for a bookmark
    // deleted meanwhile is dropped.
    void getRepo(const QString& path, const ObjectHandle<Post>& post, std::function<void()> success);

    enum class AnswerResult {
        NotTaken,  // no repository in the answer: nothing changed
        Saved,     // stored and saved
        NotSaved,  // stored, but the save failed: the changes stay pending for the next save
    };
    // An answer of GET repos/<path> for the bookmark: with a numeric "id" the Repo of that id (made
    // when missing) takes the answer's facts and the bookmark, the bookmark is marked as a
    // repository and the store is saved. Any other answer is not taken.
    [[nodiscard]] static AnswerResult storeRepoAnswer(ObjectStore& store, Post& bookmark, const QByteArray& body);

private:
    // Held by this client alone: its requests, and their callbacks, end with it.
    std::shared_ptr<HTTPClient> httpClient_;
    QString webRoot_;
    ObjectStore& store_;
};

}  // namespace corvat
