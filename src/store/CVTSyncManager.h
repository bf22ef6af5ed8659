#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

namespace corvat {

class AppContext;
class Post;

// How often the sync manager asks the service for its update time, and how often it fills in the
// repository of one older GitHub bookmark.
struct CVTSyncIntervals {
    int pollMs = 300000;
    int fillMs = 120000;
};

// Keeps the store in step with the service: asks for the service's update time at start and then
// every poll interval, fetches the whole list when that time differs from the stored one, and on
// each fill tick asks GitHub for the repository of one bookmark that has none yet. The time is
// stored only after a merge that reached the file; a merge that could not be saved is told to
// the user once, and the next poll fetches the list again.
class CVTSyncManager final : public QObject {
    Q_OBJECT
public:
    using Intervals = CVTSyncIntervals;

    // Starts the fill timer and the first update check at once. The context must outlive the manager.
    explicit CVTSyncManager(AppContext& context, Intervals intervals = {});
    ~CVTSyncManager() override;

    // Asks the service for its update time and reloads the list when it differs from the stored
    // one; with repeat, asks again one poll interval after the answer (or the failure).
    void checkUpdateTimeAndRepeat(bool repeat);
    // The next check, one poll interval from now.
    void recheckUpdateTime();
    // Stores the time in the settings suite; nothing removes it.
    static void setLastUpdateTime(const std::optional<QString>& time);

    // One fill tick: asks GitHub for the repository of the first stored bookmark that is marked as
    // a repository, has no Repo yet and whose URL names a repository.
    void fillRepoInfoForOldPost();
    // Every stored bookmark whose URL is a repository address on the GitHub web root, in store order.
    std::vector<std::shared_ptr<Post>> findGithubPosts() const;

private:
    void reload(const std::optional<QString>& updateTime);
    void reloaded(const std::optional<QString>& updateTime, int changeCount);

    AppContext& context_;
    Intervals intervals_;
    QTimer pollTimer_;
    QTimer fillTimer_;
    bool checkInFlight_ = false;
    bool repeatWhenDone_ = false;
    bool reloadInFlight_ = false;
    bool storeFailureShown_ = false;  // since the last reload that was saved
};

}  // namespace corvat
