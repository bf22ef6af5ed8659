#pragma once

#include "store/AppContext.h"
#include "store/CVTAPIClient.h"
#include "store/Entities.h"
#include "store/WZGithubAPIClient.h"

#include "platform/ObjectStore.h"

#include "support/TestHttpServer.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace corvat::test {

// A real store file in a temporary folder with one account, the service client aimed at a test
// server on 127.0.0.1, and the application context the editor reaches them through. The
// settings the editor reads start cleared.
class EditorTestContext : public AppContext {
public:
    EditorTestContext();
    ~EditorTestContext() override;

    ObjectStore& objectStore() override { return *store; }
    CVTAPIClient& apiClient() override { return *api; }
    WZGithubAPIClient& githubClient() override { return *github; }
    void updateLastUpdateTime(const QString&) override {}
    void deliverUserNotification(const QString& text) override { notifications.append(text); }

    // Stores tags with these titles, in this order.
    void storeTags(const QStringList& titles);
    // Answers posts/suggest with one list of these titles.
    void serveSuggestions(const QStringList& titles, int delayMs = 0);

    QString storePath() const { return dir.filePath(QStringLiteral("Corvat.sqlite")); }

    TestHttpServer server;
    QTemporaryDir dir;
    std::unique_ptr<ObjectStore> store;
    std::unique_ptr<CVTAPIClient> api;
    std::unique_ptr<WZGithubAPIClient> github;
    std::shared_ptr<User> user;
    QStringList notifications;
};

// Sets the two add-mode settings of the suite.
void setNewPostDefaults(bool makePrivate, bool makeUnread);

}  // namespace corvat::test
