#include "store/CVTSyncManager.h"

#include "store/AppContext.h"
#include "store/CVTAPIClient.h"
#include "store/CVTDefaults.h"
#include "store/Entities.h"
#include "store/Notifications.h"
#include "store/WZGithubAPIClient.h"

#include "platform/FreedMemory.h"
#include "platform/NotificationCenter.h"
#include "platform/StringTable.h"

#include <QPointer>

namespace corvat {

CVTSyncManager::CVTSyncManager(AppContext& context, Intervals intervals) : context_(context), intervals_(intervals) {
    pollTimer_.setSingleShot(true);
    connect(&pollTimer_, &QTimer::timeout, this, [this] { checkUpdateTimeAndRepeat(true); });
    connect(&fillTimer_, &QTimer::timeout, this, &CVTSyncManager::fillRepoInfoForOldPost);
    fillTimer_.start(intervals_.fillMs);
    checkUpdateTimeAndRepeat(true);
}

CVTSyncManager::~CVTSyncManager() = default;

void CVTSyncManager::checkUpdateTimeAndRepeat(bool repeat) {
    if (checkInFlight_) {
        // The check under way re-arms the poll for this one too.
        repeatWhenDone_ = repeatWhenDone_ || repeat;
        return;
    }
    checkInFlight_ = true;
    repeatWhenDone_ = repeat;
    // The client outlives a manager replaced by a new sign-in: answers for a gone one are dropped.
    QPointer<CVTSyncManager> self(this);
    context_.apiClient().getLatestUpdateTime(
        [self](const std::optional<QString>& updateTime) {
            if (!self) return;
            self->checkInFlight_ = false;
            const auto stored = CVTDefaults::suite()->stringForKey(KCVTLastUpdateTime);
            if (!updateTime || !stored || *updateTime != *stored) self->reload(updateTime);
            if (self->repeatWhenDone_) self->recheckUpdateTime();
        },
        [self](int) {
            if (!self) return;
            self->checkInFlight_ = false;
            if (self->repeatWhenDone_) self->recheckUpdateTime();
        });
}

void CVTSyncManager::recheckUpdateTime() { pollTimer_.start(intervals_.pollMs); }

void CVTSyncManager::setLastUpdateTime(const std::optional<QString>& time) {
    const auto suite = CVTDefaults::suite();
    if (time) {
        suite->setObject(KCVTLastUpdateTime, *time);
    } else {
        suite->removeObject(KCVTLastUpdateTime);
    }
    suite->synchronize();
}

void CVTSyncManager::reload(const std::optional<QString>& updateTime) {
    // A list still on its way is not asked for twice; a newer time is seen at the next poll.
    if (reloadInFlight_) return;
    reloadInFlight_ = true;
    QPointer<CVTSyncManager> self(this);
    context_.apiClient().getAllPosts(
        [self, updateTime](int changeCount) {
            if (!self) return;
            self->reloadInFlight_ = false;
            self->reloaded(updateTime, changeCount);
        },
        [self](int code) {
            if (!self) return;
            // The stored time stays as it was, so the next poll fetches the list again.
            self->reloadInFlight_ = false;
            if (code != KCVTErrorStoreNotSaved || self->storeFailureShown_) return;
            // Told once, not at every poll while the disk stays unwritable.
            self->storeFailureShown_ = true;
            self->context_.deliverUserNotification(StringTable::text("Notification_storeNotSaved"));
        });
}

void CVTSyncManager::reloaded(const std::optional<QString>& updateTime, int changeCount) {
    // The time is stored only once the whole list has been merged and saved.
    storeFailureShown_ = false;
    setLastUpdateTime(updateTime);
    QTimer::singleShot(0, this, [this, changeCount] {
        NotificationCenter::defaultCenter().post(KCVTGetAllDataSuccessNotification);
        if (changeCount > 0) {
            context_.deliverUserNotification(StringTable::text("Notification_updateCount").arg(changeCount));
            // The merge, its answer and the readers' rebuilds have freed a good part of the heap.
            returnFreedMemory();
        }
    });
}

std::vector<std::shared_ptr<Post>> CVTSyncManager::findGithubPosts() const {
    const WZGithubAPIClient& github = context_.githubClient();
    std::vector<std::shared_ptr<Post>> result;
    for (const auto& post : Post::all(context_.objectStore())) {
        // A cheap look at the start first: most bookmarks are elsewhere.
        const QString* url = post->textPointer(Post::kUrl);
        if (url && url->startsWith(github.webRoot(), Qt::CaseInsensitive) && github.repositoryPath(*url))
            result.push_back(post);
    }
    return result;
}

void CVTSyncManager::fillRepoInfoForOldPost() {
    WZGithubAPIClient& github = context_.githubClient();
    for (const auto& post : findGithubPosts()) {
        if (post->isRepo() != true || post->repo()) continue;
        // A URL that names no repository must not hold up the bookmarks after it.
        const auto path = github.repositoryPath(post->url().value_or(QString()));
        if (!path) continue;
        github.getRepo(*path, ObjectHandle<Post>(post), [] {
            QTimer::singleShot(0, &NotificationCenter::defaultCenter(),
                               [] { NotificationCenter::defaultCenter().post(KCVTAddPostFinishedNotification); });
        });
        return;
    }
}

}  // namespace corvat
