/*
 * Checks how a GitHub repository answer is stored as the Repo of a bookmark, and how
 * CVTSyncManager asks for missing ones one at a time. The fixture runs a local HTTP server that
 * plays both the bookmark service, under v1/, and the GitHub API, under /repos/. A test stores
 * posts with addPost(), sets the server's answers, then calls the client or the manager and waits
 * for a callback, a request or a stored change. Results are often read through context->reopen(),
 * which shows what was saved and not just what is in memory.
 */
#include "support/store/StoreTestContext.h"

#include "store/CVTSyncManager.h"
#include "store/Entities.h"
#include "store/Notifications.h"
#include "store/WZGithubAPIClient.h"

#include "platform/NotificationCenter.h"

#include "support/TestHttpServer.h"
#include "support/TestUtil.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace corvat;
using Response = corvat::test::TestHttpServer::Response;
using corvat::test::TestHttpServer;

namespace {

const QString kHelloWorld = QStringLiteral("https://github.com/octokit-fixture-org/hello-world");
const QByteArray kHelloWorldPath = "/repos/octokit-fixture-org/hello-world";

// delayMs holds the answer back, which gives a test time to act between the request and its
// answer.
Response answer(const QByteArray& bytes, int status = 200, int delayMs = 0) {
    Response response;
    response.status = status;
    response.body = bytes;
    response.delayMs = delayMs;
    response.headers = {{"content-type", "application/json; charset=utf-8"}};
    return response;
}

// The recorded repository with some of its facts replaced.
QByteArray repositoryBody(const QJsonObject& changes = {}) {
    QJsonObject body = QJsonDocument::fromJson(test::githubRepositoryBody()).object();
    // insert() replaces a key that is already there, so only the named facts differ from the
    // recording.
    for (auto it = changes.begin(); it != changes.end(); ++it) body.insert(it.key(), it.value());
    return QJsonDocument(body).toJson();
}

class RepositoryFillTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The server must listen first, because the base URL given to the context and the client
        // below comes from it.
        ASSERT_TRUE(server.listen());
        context = std::make_unique<test::StoreTestContext>(server.baseUrl().resolved(QUrl(u"v1/"_s)), server.baseUrl());
        // API requests go to the local server, while bookmark URLs are still matched against the
        // public GitHub address. Tests can therefore use ordinary repository URLs without leaving
        // the machine.
        context->github = std::make_unique<WZGithubAPIClient>(server.baseUrl(), QStringLiteral("https://github.com"),
                                                              *context->store);
    }

    // isRepo has three states: true, false and unknown (nullopt). The post is saved at once, so a
    // reopened store contains it.
    std::shared_ptr<Post> addPost(const QString& url, std::optional<bool> isRepo = true) {
        auto post = Post::insert(*context->store);
        post->setUrl(url);
        post->setIsRepo(isRepo);
        post->setUser(context->user.get());
        EXPECT_TRUE(context->store->saveAndWait());
        return post;
    }

    // Asks GitHub for the post's repository; true once the success callback ran.
    bool fetch(const std::shared_ptr<Post>& post, int timeoutMs = 3000) {
        bool done = false;
        const auto path = github().repositoryPath(*post->url());
        EXPECT_TRUE(path.has_value());
        github().getRepo(*path, ObjectHandle<Post>(post), [&done] { done = true; });
        return test::waitUntil([&] { return done; }, timeoutMs);
    }

    // The post of the URL as the next launch reads it.
    std::shared_ptr<Post> reread(ObjectStore& store, const QString& url) { return Post::findByUrl(store, url); }

    WZGithubAPIClient& github() { return *context->github; }
    // Counts only GitHub requests. The manager also sends its update request to this server, and
    // that must not be mixed in.
    int repoRequests() const {
        int count = 0;
        for (const auto& request : server.requests()) count += request.path.startsWith("/repos/") ? 1 : 0;
        return count;
    }

    TestHttpServer server;
    std::unique_ptr<test::StoreTestContext> context;
};

}  // namespace

TEST_F(RepositoryFillTest, AnswerBecomesTheRepoOfTheBookmark) {
    server.serve(kHelloWorldPath, answer(test::githubRepositoryBody()));
    // The post starts with isRepo unknown; the successful answer is what sets it to true.
    auto post = addPost(kHelloWorld, std::nullopt);
    ASSERT_TRUE(fetch(post));

    const auto reopened = context->reopen();
    ASSERT_EQ(reopened->count(kRepoEntity), 1u);
    const auto saved = reread(*reopened, kHelloWorld);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->isRepo(), true);
    const Repo* repo = saved->repo();
    ASSERT_NE(repo, nullptr);
    EXPECT_EQ(repo->repoID(), 1000.0);
    EXPECT_EQ(repo->name(), QStringLiteral("hello-world"));
    EXPECT_EQ(repo->fullName(), QStringLiteral("octokit-fixture-org/hello-world"));
    EXPECT_EQ(repo->repoDescription(), std::nullopt);
    // "Unknow" is the text that is actually stored, so correcting its spelling only here would
    // make the check fail.
    EXPECT_EQ(repo->language(), QStringLiteral("Unknow"));
    EXPECT_EQ(repo->sshUrl(), QStringLiteral("git@github.com:octokit-fixture-org/hello-world.git"));
    EXPECT_EQ(repo->cloneUrl(), QStringLiteral("https://github.com/octokit-fixture-org/hello-world.git"));
    EXPECT_EQ(repo->svnUrl(), QStringLiteral("https://github.com/octokit-fixture-org/hello-world"));
    EXPECT_EQ(repo->stargazersCount(), 42.0);
    EXPECT_EQ(repo->watchersCount(), 42.0);
    EXPECT_EQ(repo->forksCount(), 42.0);
    // The Repo belongs to the user of the store, not to the owner named in the repository's path.
    ASSERT_NE(repo->user(), nullptr);
    EXPECT_EQ(repo->user()->name(), QStringLiteral("alice"));
    EXPECT_EQ(server.requests().last().target, kHelloWorldPath);
}

TEST_F(RepositoryFillTest, SecondBookmarkOfTheRepositoryJoinsTheSameRepo) {
    // A page deeper inside the repository gives the same owner/name path, so both bookmarks ask
    // for the same resource.
    const QString issues = kHelloWorld + QStringLiteral("/issues/1");
    // The queue gives the first request the recording and the second one changed facts under the
    // same id. The id is what joins both posts to one Repo.
    server.serveQueue(
        kHelloWorldPath,
        {answer(test::githubRepositoryBody()),
         answer(repositoryBody({{u"stargazers_count"_s, 50}, {u"language"_s, u"C"_s}, {u"description"_s, u"hi"_s}}))});
    ASSERT_TRUE(fetch(addPost(kHelloWorld)));
    ASSERT_TRUE(fetch(addPost(issues)));

    const auto reopened = context->reopen();
    ASSERT_EQ(reopened->count(kRepoEntity), 1u);
    const Repo* first = reread(*reopened, kHelloWorld)->repo();
    const Repo* second = reread(*reopened, issues)->repo();
    ASSERT_NE(first, nullptr);
    // Comparing pointers is enough because both posts are read from the same reopened store, where
    // one record is one object.
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->posts().size(), 2u);
    // The second answer also refreshes the existing Repo: the stars go from 42 to 50, seen from
    // the first bookmark as well.
    EXPECT_EQ(first->stargazersCount(), 50.0);
    EXPECT_EQ(first->language(), QStringLiteral("C"));
    EXPECT_EQ(first->repoDescription(), QStringLiteral("hi"));
}

TEST_F(RepositoryFillTest, FailuresTable) {
    // Listening and then closing yields an address on which nothing listens any more, so
    // connecting to it is refused.
    TestHttpServer closed;
    ASSERT_TRUE(closed.listen());
    const QUrl refusedUrl = closed.baseUrl();
    closed.close();

    const struct {
        const char* name;
        std::optional<int> status;  // nothing: the connection is refused
        // True for the statuses that mean there is no such repository to fetch. They set isRepo to
        // false, while the other failures leave it true.
        bool noRepository;
    } cases[] = {
        {"404", 404, true},  {"410", 410, true},  {"451", 451, true},
        {"403", 403, false}, {"500", 500, false}, {"refused", std::nullopt, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The context is shared by all cases, so each gets its own URL and path: repo1, repo2 and
        // so on.
        const QString url = QStringLiteral("https://github.com/owner/repo%1").arg(++n);
        const QByteArray path = "/repos/owner/repo" + QByteArray::number(n);
        auto post = addPost(url);
        WZGithubAPIClient refused(refusedUrl, QStringLiteral("https://github.com"), *context->store);
        WZGithubAPIClient& client = c.status ? github() : refused;
        if (c.status) server.serve(path, answer("{\"message\":\"no\"}", *c.status));
        bool succeeded = false;
        client.getRepo(*client.repositoryPath(url), ObjectHandle<Post>(post), [&] { succeeded = true; });
        if (c.noRepository) {
            ASSERT_TRUE(test::waitUntil([&] { return post->isRepo() == false; }));
        } else {
            // A refused connection never reaches the server, so there is no request to wait for.
            // In both cases the pause that follows gives an unwanted change time to appear.
            if (c.status) {
                ASSERT_TRUE(test::waitUntil([&] { return server.requestCount(path) == 1; }));
            }
            test::spin(300);
        }
        EXPECT_FALSE(succeeded);
        const auto reopened = context->reopen();
        // The 404 case must be saved as false, and the 500 case must still be true.
        EXPECT_EQ(reread(*reopened, url)->isRepo(), !c.noRepository);
        EXPECT_EQ(reopened->count(kRepoEntity), 0u);
        EXPECT_FALSE(context->store->hasChanges());
    }
}

TEST_F(RepositoryFillTest, AnswerWithoutNumericIdStoresNothing) {
    // An id given as text, an array, text that is not JSON, a missing id and a null id. None gives
    // a number to identify the Repo by.
    const QByteArray bodies[] = {"{\"id\":\"1000\"}", "[]", "not json", "{\"name\":\"hello-world\"}", "{\"id\":null}"};
    for (const auto& bytes : bodies) {
        SCOPED_TRACE(bytes.toStdString());
        server.serve(kHelloWorldPath, answer(bytes));
        // Without this the requests of earlier rounds would be counted, and the wait for exactly
        // one request would fail from the second body on.
        server.clearRequests();
        auto post = addPost(kHelloWorld);
        bool succeeded = false;
        github().getRepo(*github().repositoryPath(kHelloWorld), ObjectHandle<Post>(post), [&] { succeeded = true; });
        ASSERT_TRUE(test::waitUntil([&] { return server.requestCount(kHelloWorldPath) == 1; }));
        test::spin(200);
        EXPECT_FALSE(succeeded);
        EXPECT_EQ(post->repo(), nullptr);
        // An unusable answer does not prove that the repository is missing, so isRepo keeps its
        // value.
        EXPECT_EQ(post->isRepo(), true);
        EXPECT_EQ(context->reopen()->count(kRepoEntity), 0u);
        // Removes the post so that the next body again meets a single bookmark for this URL.
        context->store->deleteRecord(post.get());
        ASSERT_TRUE(context->store->saveAndWait());
    }
}

TEST_F(RepositoryFillTest, AnswerForADeletedBookmarkIsDropped) {
    // The 200 ms delay leaves room to delete the post after the request has arrived but before the
    // answer is sent.
    server.serve(kHelloWorldPath, answer(test::githubRepositoryBody(), 200, 200));
    auto post = addPost(kHelloWorld);
    bool succeeded = false;
    github().getRepo(*github().repositoryPath(kHelloWorld), ObjectHandle<Post>(post), [&] { succeeded = true; });
    ASSERT_TRUE(test::waitUntil([&] { return server.requestCount(kHelloWorldPath) == 1; }));
    context->store->deleteRecord(post.get());
    ASSERT_TRUE(context->store->saveAndWait());
    // Gives up the test's own reference, so this variable does not keep the post alive until the
    // answer arrives.
    post.reset();
    // Waits longer than the delay of 200 ms, so the answer has had time to arrive before the
    // checks.
    test::spin(500);
    EXPECT_FALSE(succeeded);
    EXPECT_EQ(context->store->count(kRepoEntity), 0u);
    EXPECT_EQ(context->reopen()->count(kRepoEntity), 0u);
}

TEST_F(RepositoryFillTest, RepositoryPathTable) {
    // Only an https URL on exactly this host, without user or port, gives a path. Empty segments
    // are skipped, "." and ".." are refused, and percent escapes stay as written: "a%20b/c" is not
    // decoded. The host ignores case, and its dot matches only a dot, so "githubXcom" is refused.
    const struct {
        const char* url;
        std::optional<QString> path;
    } cases[] = {
        {"https://github.com/a/b", u"a/b"_s},
        {"https://GitHub.com/a/b", u"a/b"_s},
        {"https://github.com//a//b/issues/1", u"a/b"_s},
        {"https://github.com/a/b/", u"a/b"_s},
        {"https://github.com/a%20b/c", u"a%20b/c"_s},
        {"https://github.com/a/b?x", u"a/b"_s},
        {"https://github.com/a/b#readme", u"a/b"_s},
        {"https://github.com/./b", std::nullopt},
        {"https://github.com/a/..", std::nullopt},
        {"http://github.com/a/b", std::nullopt},
        {"https://github.com.evil.example/a/b", std::nullopt},
        {"https://githubXcom/a/b", std::nullopt},
        {"https://evil.example/github.com/a/b", std::nullopt},
        {"https://user@github.com/a/b", std::nullopt},
        {"https://github.com:8443/a/b", std::nullopt},
        {"https://github.com/a", std::nullopt},
        {"https://github.com/", std::nullopt},
        {"https://github.com", std::nullopt},
        {"github.com/a/b", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(github().repositoryPath(QString::fromUtf8(c.url)), c.path) << c.url;
}

TEST_F(RepositoryFillTest, FillTickTakesTheFirstCandidateOnly) {
    // The poll and the fill timer are out of the way; the tick is called by hand.
    server.serve("/v1/posts/update", answer("{}", 500));
    // Both intervals are an hour in milliseconds, far longer than the test runs.
    CVTSyncManager manager(*context, CVTSyncManager::Intervals{3600000, 3600000});
    int finished = 0;
    QObject receiver;
    NotificationCenter::defaultCenter().observe(KCVTAddPostFinishedNotification, &receiver, [&] { ++finished; });

    // Nothing stored: no request.
    manager.fillRepoInfoForOldPost();
    test::spin(200);
    EXPECT_EQ(repoRequests(), 0);

    addPost(QStringLiteral("https://github.com/someone"));  // a user page names no repository
    addPost(QStringLiteral("https://example.com/a/b"));
    // This post and the next two are not candidates: one already has a Repo, one is known to have
    // no repository, and one has isRepo unknown. They are stored before the real candidates, so a
    // tick that failed to skip them would show.
    auto done = addPost(QStringLiteral("https://github.com/a/done"));
    auto repo = Repo::insert(*context->store);
    repo->setNumber(Repo::kRepoID, 7);
    repo->addPostsObject(done.get());
    addPost(QStringLiteral("https://github.com/a/norepo"), false);
    addPost(QStringLiteral("https://github.com/a/unknown"), std::nullopt);
    auto first = addPost(QStringLiteral("https://github.com/a/first"));
    auto second = addPost(QStringLiteral("https://github.com/a/second"));
    ASSERT_TRUE(context->store->saveAndWait());

    QStringList found;
    // The search is wider than the tick. It finds all five posts whose URL names a repository, and
    // the tick then picks from them by their state.
    for (const auto& post : manager.findGithubPosts()) found.append(*post->url());
    EXPECT_EQ(found, QStringList({u"https://github.com/a/done"_s, u"https://github.com/a/norepo"_s,
                                  u"https://github.com/a/unknown"_s, u"https://github.com/a/first"_s,
                                  u"https://github.com/a/second"_s}));

    // The two answers need different ids. With equal ids the second bookmark would join the first
    // one's Repo.
    server.serve("/repos/a/first", answer(repositoryBody({{u"id"_s, 1}, {u"full_name"_s, u"a/first"_s}})));
    server.serve("/repos/a/second", answer(repositoryBody({{u"id"_s, 2}, {u"full_name"_s, u"a/second"_s}})));

    manager.fillRepoInfoForOldPost();
    ASSERT_TRUE(test::waitUntil([&] { return finished == 1; }));
    EXPECT_EQ(repoRequests(), 1);
    EXPECT_EQ(server.requests().last().path, "/repos/a/first");
    ASSERT_NE(first->repo(), nullptr);
    EXPECT_EQ(first->repo()->fullName(), QStringLiteral("a/first"));
    EXPECT_EQ(second->repo(), nullptr);

    // "first" has its Repo now, so the same call moves on to the next candidate.
    manager.fillRepoInfoForOldPost();
    ASSERT_TRUE(test::waitUntil([&] { return finished == 2; }));
    EXPECT_EQ(repoRequests(), 2);
    EXPECT_EQ(server.requests().last().path, "/repos/a/second");
    ASSERT_NE(second->repo(), nullptr);

    // Every candidate has its repository now.
    manager.fillRepoInfoForOldPost();
    test::spin(200);
    EXPECT_EQ(repoRequests(), 2);
    // Three in all: the one made by hand with id 7, and the fetched ones with ids 1 and 2.
    EXPECT_EQ(context->reopen()->count(kRepoEntity), 3u);
}

TEST_F(RepositoryFillTest, FillTimerTicksOnItsOwn) {
    server.serve("/v1/posts/update", answer("{}", 500));
    addPost(QStringLiteral("https://github.com/a/first"));
    addPost(QStringLiteral("https://github.com/a/second"));
    server.serve("/repos/a/first", answer(repositoryBody({{u"id"_s, 1}})));
    server.serve("/repos/a/second", answer(repositoryBody({{u"id"_s, 2}})));

    // Created only after the posts and answers are in place, so the first tick already finds both.
    CVTSyncManager manager(*context, CVTSyncManager::Intervals{3600000, 150});
    test::spin(50);
    EXPECT_EQ(repoRequests(), 0);  // the first tick is one interval after creation
    // One tick fills one post, so reaching two Repos takes at least two ticks of 150 ms.
    ASSERT_TRUE(test::waitUntil([&] { return context->store->count(kRepoEntity) == 2; }));
    // One request for each path shows that a filled post is not asked for again.
    EXPECT_EQ(server.requestCount("/repos/a/first"), 1);
    EXPECT_EQ(server.requestCount("/repos/a/second"), 1);
}
