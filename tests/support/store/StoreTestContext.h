#pragma once

#include "store/AppContext.h"
#include "store/CVTAPIClient.h"
#include "store/Entities.h"
#include "store/WZGithubAPIClient.h"

#include "platform/ObjectStore.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

namespace corvat::test {

// A real store file in a temporary folder, clients aimed at the given base URLs, and the
// application context that hands them to the code under test. With an account (the default) the
// store holds the User "alice" and the service client her token; without, neither.
class StoreTestContext : public AppContext {
public:
    explicit StoreTestContext(const QUrl& serviceBase = QUrl(QStringLiteral("http://127.0.0.1:9/v1/")),
                              const QUrl& githubBase = QUrl(QStringLiteral("http://127.0.0.1:9/")),
                              const QString& githubWebRoot = QStringLiteral("https://github.com"),
                              bool withAccount = true);
    ~StoreTestContext() override;

    ObjectStore& objectStore() override { return *store; }
    CVTAPIClient& apiClient() override { return *api; }
    WZGithubAPIClient& githubClient() override { return *github; }
    void updateLastUpdateTime(const QString& time) override { updateTimes.append(time); }
    void deliverUserNotification(const QString& text) override { userNotifications.append(text); }

    QString storePath() const { return dir.filePath(QStringLiteral("Corvat.sqlite")); }
    // Opens the file anew in a second store, as the next launch would.
    std::unique_ptr<ObjectStore> reopen() const;

    QTemporaryDir dir;
    std::unique_ptr<ObjectStore> store;
    std::unique_ptr<CVTAPIClient> api;
    std::unique_ptr<WZGithubAPIClient> github;
    std::shared_ptr<User> user;
    QStringList updateTimes;
    QStringList userNotifications;
};

}  // namespace corvat::test
