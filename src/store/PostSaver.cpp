#include "store/PostSaver.h"

#include "store/AppContext.h"
#include "store/CVTAPIClient.h"
#include "store/Entities.h"
#include "store/Notifications.h"
#include "store/PostDraft.h"
#include "store/WZGithubAPIClient.h"

#include "platform/NotificationCenter.h"
#include "platform/StringTable.h"

#include <QPointer>
#include <QTimer>

namespace corvat {

namespace {

void postLater(const QString& notification) {
    QTimer::singleShot(0, &NotificationCenter::defaultCenter(),
                       [notification] { NotificationCenter::defaultCenter().post(notification); });
}

}  // namespace

PostSaver::PostSaver(AppContext& context, QObject* parent) : QObject(parent), context_(context) {}

void PostSaver::save(const PostDraft& draft) {
    const QString url = draft.url.value_or(QString());
    QPointer<PostSaver> self(this);
    context_.apiClient().addPost(
        draft,
        [self, url] {
            if (self) self->getPostInfo(url);
        },
        [self](int) {
            if (self) self->context_.deliverUserNotification(StringTable::text("Notification_postNotSaved"));
        });
}

void PostSaver::getGithubRepoInfo(const QString& url) {
    WZGithubAPIClient& github = context_.githubClient();
    const auto path = github.repositoryPath(url);
    if (!path) return;
    auto post = Post::findByUrl(context_.objectStore(), url);
    if (!post) return;
    github.getRepo(*path, ObjectHandle<Post>(post), [] { postLater(KCVTAddPostFinishedNotification); });
}

void PostSaver::getPostInfo(const QString& url) {
    QPointer<PostSaver> self(this);
    context_.apiClient().getPosts(
        std::nullopt, std::nullopt, url, true,
        [self, url](const std::optional<QString>& date) {
            if (!self) return;
            // After the answer's callback has returned and the store was saved.
            QTimer::singleShot(0, self, [self, url, date] {
                if (date) self->context_.updateLastUpdateTime(*date);
                NotificationCenter::defaultCenter().post(KCVTAddPostFinishedNotification);
                self->getGithubRepoInfo(url);
            });
        },
        [](int) {});
}

}  // namespace corvat
