/*
 * Carries a bookmark's change to the service and chains what follows: save sends the draft,
 * getPostInfo reads the accepted record back, and getGithubRepoInfo then looks for a repository.
 * Deletion is a single request outside that chain. The callbacks of the add, get and delete
 * requests hold a QPointer to the saver and stop when it is gone, so a chain can end without ended
 * being called or the user being told.
 */
#include "store/PostSaver.h"

#include "store/AppContext.h"
#include "store/CVTAPIClient.h"
#include "store/Entities.h"
#include "store/FailureText.h"
#include "store/Notifications.h"
#include "store/PostDraft.h"
#include "store/WZGithubAPIClient.h"

#include "platform/NotificationCenter.h"
#include "platform/StringTable.h"

#include <QPointer>
#include <QTimer>

namespace corvat {

namespace {

// The notification center is the timer's context object, so the post runs from the event loop
// after the current call has unwound, and is dropped if the center goes first.
void postLater(const QString& notification) {
    QTimer::singleShot(0, &NotificationCenter::defaultCenter(),
                       [notification] { NotificationCenter::defaultCenter().post(notification); });
}

}  // namespace

PostSaver::PostSaver(AppContext& context, QObject* parent) : QObject(parent), context_(context) {}

QString PostSaver::notSavedText(int code) {
    return StringTable::text("Notification_postNotSaved").arg(FailureText::reason(code));
}

void PostSaver::save(const PostDraft& draft, Callbacks callbacks) {
    // Copied out now, because draft is only a reference and need not live until the answer
    // arrives.
    const QString url = draft.url.value_or(QString());
    QPointer<PostSaver> self(this);
    context_.apiClient().addPost(
        draft,
        [self, url, accepted = callbacks.accepted, ended = callbacks.ended] {
            if (!self) return;
            if (accepted) accepted();
            // ended is handed on rather than called, so it waits for the read-back and runs once.
            self->getPostInfo(url, ended);
        },
        [self, refused = callbacks.refused, ended = callbacks.ended](int code) {
            if (!self) return;
            if (refused) refused(code);
            else self->context_.deliverUserNotification(notSavedText(code));
            if (ended) ended();
        });
}

// Does nothing unless the URL yields a repository path and a bookmark with that URL is stored,
// which is why the chain calls it after the read-back.
void PostSaver::getGithubRepoInfo(const QString& url) {
    WZGithubAPIClient& github = context_.githubClient();
    const auto path = github.repositoryPath(url);
    if (!path) return;
    auto post = Post::findByUrl(context_.objectStore(), url);
    if (!post) return;
    github.getRepo(*path, ObjectHandle<Post>(post), [] { postLater(KCVTAddPostFinishedNotification); });
}

void PostSaver::getPostInfo(const QString& url, std::function<void()> ended) {
    QPointer<PostSaver> self(this);
    context_.apiClient().getPosts(
        std::nullopt, std::nullopt, url, true,
        [self, url, ended](const std::optional<QString>& date) {
            if (!self) return;
            // After the answer's callback has returned and the store was saved.
            QTimer::singleShot(0, self, [self, url, date, ended] {
                // ended runs before GitHub is asked, so the caller does not wait for that request;
                // a stored repository is announced later by a second notification of the same
                // name.
                if (date) self->context_.updateLastUpdateTime(*date);
                NotificationCenter::defaultCenter().post(KCVTAddPostFinishedNotification);
                if (ended) ended();
                self->getGithubRepoInfo(url);
            });
        },
        [self, ended](int code) {
            if (!self) return;
            // The service's time is not handed over, so the next update check fetches the list
            // again and its merge saves what this read could not.
            if (code == KCVTErrorStoreNotSaved)
                self->context_.deliverUserNotification(StringTable::text("Notification_storeNotSaved"));
            if (ended) ended();
        });
}

void PostSaver::deletePost(const QString& url, std::function<void()> deleted) {
    QPointer<PostSaver> self(this);
    context_.apiClient().deletePost(
        url,
        [self, deleted] {
            if (self && deleted) deleted();
        },
        [self, deleted](int code) {
            if (!self) return;
            if (code == KCVTErrorStoreNotSaved) {
                // Gone from the service and from the store's objects; only the file lags behind.
                if (deleted) deleted();
                self->context_.deliverUserNotification(StringTable::text("Notification_storeNotSaved"));
                return;
            }
            // For other codes deleted stays uncalled, so the caller does not take the bookmark for
            // gone.
            self->context_.deliverUserNotification(
                StringTable::text("Notification_postNotDeleted").arg(FailureText::reason(code)));
        });
}

}  // namespace corvat
