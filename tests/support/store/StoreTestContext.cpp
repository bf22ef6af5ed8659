/*
 * Builds a store on a file in the temporary folder, then both clients on that one store, and saves
 * an account if asked.
 */
#include "support/store/StoreTestContext.h"

namespace corvat::test {

StoreTestContext::StoreTestContext(const QUrl& serviceBase, const QUrl& githubBase, const QString& githubWebRoot,
                                   bool withAccount) {
    store = std::make_unique<ObjectStore>(corvatModel());
    store->setUpStore(storePath());
    api = std::make_unique<CVTAPIClient>(serviceBase, *store);
    github = std::make_unique<WZGithubAPIClient>(githubBase, githubWebRoot, *store);
    if (withAccount) {
        api->setToken(QStringLiteral("alice:ABC123"));
        user = User::insert(*store);
        user->setName(QStringLiteral("alice"));
        // Without this save, a store from reopen() would read a file lacking alice.
        if (!store->saveAndWait()) qFatal("the test store cannot be saved");
    }
}

// Members go in reverse order of declaration: user, clients, store, and the folder last.
StoreTestContext::~StoreTestContext() = default;

std::unique_ptr<ObjectStore> StoreTestContext::reopen() const {
    auto second = std::make_unique<ObjectStore>(corvatModel());
    second->setUpStore(storePath());
    return second;
}

}  // namespace corvat::test
