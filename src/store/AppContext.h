#pragma once

#include <QString>

#include <memory>

namespace corvat {

class ObjectStore;
class CVTAPIClient;
class WZGithubAPIClient;
class Post;

// What the store and sync code needs of the rest of the program: the object store, the two web
// clients, the business layer's update-time hand-over and the user notifications. The application
// delegate installs the program's context at start-up; tests install their own.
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
    // The presentation layer's roads that the global hot keys take.
    virtual void reopenProperWindow() {}
    virtual void addPost() {}
    // The editor on a stored bookmark (the list window's Edit).
    virtual void editPost(const std::shared_ptr<Post>& /*post*/) {}

    static AppContext* current();
    static void setCurrent(AppContext* context);
};

}  // namespace corvat
