#include "store/PostSaver.h"

#include "store/AppContext.h"
#include "store/CVTAPIClient.h"
#include "store/Entities.h"
#include "store/Notifications.h"
#include "store/PostDraft.h"
#include "store/WZGithubAPIClient.h"

#include "platform/NotificationCenter.h"
#include "platform/StringTable.h"

#include <QTimer>

namespace corvat {

namespace {

void postLater(const QString& notification) {
    QTimer::singleShot(0, &NotificationCenter::defaultCenter(),
                       [notification] { NotificationCenter::defaultCenter().post(notification); });
}

}  // namespace

void PostSaver::save(const PostDraft& draft) {
    AppContext* context = AppContext::current();
    const QString url = draft.url.value_or(QString());
    context->apiClient().addPost(
        draft, [url] { getPostInfo(url); },
        [](int) {
            if (AppContext* context = AppContext::current())
                context->deliverUserNotification(StringTable::text("Notification_postNotSaved"));
        });
}

void PostSaver::getGithubRepoInfo(const QString& url) {
    AppContext* context = AppContext::current();
    WZGithubAPIClient& github = context->githubClient();
    const auto path = github.repositoryPath(url);
    if (!path) return;
    auto post = Post::findByUrl(context->objectStore(), url);
    if (!post) return;
    github.getRepo(*path, ObjectHandle<Post>(post), [] { postLater(KCVTAddPostFinishedNotification); });
}

void PostSaver::getPostInfo(const QString& url) {
    AppContext::current()->apiClient().getPosts(
        std::nullopt, std::nullopt, url, true,
        [url](const std::optional<QString>& date) {
            // After the answer's callback has returned and the store was saved.
            QTimer::singleShot(0, &NotificationCenter::defaultCenter(), [url, date] {
                if (AppContext* context = AppContext::current()) {
                    if (date) context->updateLastUpdateTime(*date);
                    NotificationCenter::defaultCenter().post(KCVTAddPostFinishedNotification);
                    getGithubRepoInfo(url);
                }
            });
        },
        [](int) {});
}

}  // namespace corvat
