#pragma once

#include <QString>

namespace corvat {

class ObjectStore;
class CVTAPIClient;
class WZGithubAPIClient;

// What the store, sync and window code is handed of the rest of the program: the object store,
// the two web clients, the business layer's update-time hand-over and the user notifications.
// The application delegate is the program's context; tests make their own. Whoever is handed a
// context keeps a reference to it and must not outlive it.
class AppContext {
public:
    virtual ~AppContext() = default;

    virtual ObjectStore& objectStore() = 0;
    virtual CVTAPIClient& apiClient() = 0;
    virtual WZGithubAPIClient& githubClient() = 0;
    // Stores a service time text as the last update time (the business layer).
    virtual void updateLastUpdateTime(const QString& serviceTime) = 0;
    // Shows a notification to the user (title "Corvat").
    virtual void deliverUserNotification(const QString& text) = 0;
};

}  // namespace corvat
