/*
 * Runs the API client and the post saver against a local HTTP server and checks both sides: the
 * exact request sent, and what ends up in the store. Each test sets the server's answer for a
 * path, starts the call through run, which waits for a callback and turns the outcome into one
 * number, then reads the last request. Checks on the live store are often repeated on a reopened
 * one, to show that the change was written to the file and not just held in memory. The saver
 * tests wait on notifications or request counts instead, as save takes no callbacks.
 */
#include "support/store/StoreTestContext.h"

#include "store/CVTAPIClient.h"
#include "store/Entities.h"
#include "store/Notifications.h"
#include "store/PostDraft.h"
#include "store/PostSaver.h"

#include "platform/NotificationCenter.h"
#include "platform/StringTable.h"

#include "support/TestHttpServer.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::StringLiterals;

using namespace corvat;
using Response = corvat::test::TestHttpServer::Response;
using corvat::test::TestHttpServer;

namespace {

Response recorded(const char* name) { return Response::recorded(QString::fromLatin1(name)); }

// Builds an answer from literal text; the body need not be valid JSON, and several tests pass
// broken text on purpose.
Response json(const QByteArray& body, int status = 200) {
    Response response;
    response.status = status;
    response.body = body;
    return response;
}

class CVTAPIClientTest : public ::testing::Test {
protected:
    // The server has to listen first, because the context is built from its base URL. A failed
    // assertion here keeps the test body from running.
    void SetUp() override {
        ASSERT_TRUE(server.listen());
        context = std::make_unique<test::StoreTestContext>(server.baseUrl().resolved(QUrl(u"v1/"_s)), server.baseUrl());
    }
    CVTAPIClient& api() { return *context->api; }
    ObjectStore& store() { return *context->store; }
    // Path and query of the newest request, or empty if there was none, so a comparison fails
    // cleanly instead of reading past an empty list.
    QByteArray lastTarget() { return server.requests().isEmpty() ? QByteArray() : server.requests().last().target; }

    // Runs a request and waits for one of its callbacks; gives the failure code, or 0 on success.
    template <class Start>
    int run(Start start) {
        // Neither 0 nor a code the tests expect, so a wait that runs out is not mistaken for
        // success.
        int code = -12345;
        bool done = false;
        start(
            [&] {
                code = 0;
                done = true;
            },
            [&](int failure) {
                code = failure;
                done = true;
            });
        EXPECT_TRUE(test::waitUntil([&] { return done; }));
        return code;
    }

    // Declared before the context, so it is destroyed after it and the client does not outlive the
    // server it talks to.
    TestHttpServer server;
    std::unique_ptr<test::StoreTestContext> context;
};

}  // namespace

// Sign-in sends name and password as Basic authorization; later calls send the token instead, both
// in a header and as auth_token. The colon in the token is plain in the header but %3A in the
// query. The spaces around and within the password must survive, which is why it is written with
// them.
TEST_F(CVTAPIClientTest, SignInSetsTheTokenAndItsHeader) {
    server.serve("/v1/user/api_token", recorded("user-api_token-099160.json"));
    QString token;
    EXPECT_EQ(run([&](auto ok, auto fail) {
                  api().authenticateWithUsername(
                      u"alice"_s, u" pass word "_s,
                      [&, ok](const QString& t) {
                          token = t;
                          ok();
                      },
                      fail);
              }),
              0);
    EXPECT_EQ(token, QStringLiteral("alice:AAAAAAAAAAAAAAAAAAAA"));
    EXPECT_EQ(api().token(), token);
    const auto signIn = server.requests().last();
    EXPECT_EQ(signIn.target, "/v1/user/api_token?format=json");
    EXPECT_EQ(signIn.header("authorization"), "Basic " + QByteArray("alice: pass word ").toBase64());

    server.serve("/v1/posts/update", recorded("posts-update-7ebbe1.json"));
    // run's success callback takes no argument, so the lambda drops the value the client passes.
    EXPECT_EQ(run([&](auto ok, auto fail) { api().getLatestUpdateTime([ok](auto) { ok(); }, fail); }), 0);
    EXPECT_EQ(server.requests().last().header("authorization"), "Token token=\"alice:AAAAAAAAAAAAAAAAAAAA\"");
    EXPECT_EQ(lastTarget(), "/v1/posts/update?auth_token=alice%3AAAAAAAAAAAAAAAAAAAAA&format=json");
}

// Apart from the 401, the answers arrive with status 200 and fail on their content: not JSON, no
// "result" key, an empty result, a number instead of text, or an array instead of an object.
TEST_F(CVTAPIClientTest, SignInFailuresTable) {
    struct Case {
        Response answer;
        int code;
    } cases[] = {
        {json("{\"error\":\"unauthorized\"}", 401), HTTPError::BadStatus},
        {json("<html>not json</html>"), KCVTErrorInvalidResponse},
        {json("{\"token\":\"x\"}"), KCVTErrorInvalidResponse},
        {json("{\"result\":\"\"}"), KCVTErrorInvalidResponse},
        {json("{\"result\":7}"), KCVTErrorInvalidResponse},
        {json("[\"result\"]"), KCVTErrorInvalidResponse},
    };
    for (const auto& c : cases) {
        server.serve("/v1/user/api_token", c.answer);
        EXPECT_EQ(run([&](auto ok, auto fail) {
                      api().authenticateWithUsername(
                          u"bob"_s, u"pw"_s, [ok](const QString&) { ok(); }, fail);
                  }),
                  c.code)
            << c.answer.body.toStdString();
        // A failed sign-in as bob must leave the token the context started with.
        EXPECT_EQ(api().token(), QStringLiteral("alice:ABC123"));
        // The password does not stay behind in the client.
        server.serve("/v1/posts/update", recorded("posts-update-7ebbe1.json"));
        // The outcome is ignored; the call is made just to produce a request whose header can be
        // checked.
        run([&](auto ok, auto fail) { api().getLatestUpdateTime([ok](auto) { ok(); }, fail); });
        EXPECT_EQ(server.requests().last().header("authorization"), QByteArray());
    }
}

// The time is optional: text that is not JSON still counts as success but gives no time, while a
// status of 500 is a failure.
TEST_F(CVTAPIClientTest, UpdateTimeAnswers) {
    std::optional<QString> time;
    auto ask = [&] {
        return run([&](auto ok, auto fail) {
            api().getLatestUpdateTime(
                [&, ok](const std::optional<QString>& t) {
                    time = t;
                    ok();
                },
                fail);
        });
    };
    server.serve("/v1/posts/update", recorded("posts-update-7ebbe1.json"));
    EXPECT_EQ(ask(), 0);
    EXPECT_EQ(time, QStringLiteral("2014-01-29T09:42:58Z"));
    server.serve("/v1/posts/update", json("not json"));
    EXPECT_EQ(ask(), 0);
    // The variable still held the time from the first answer, so finding it empty shows the
    // callback passed an empty value.
    EXPECT_EQ(time, std::nullopt);
    server.serve("/v1/posts/update", json("{}", 500));
    EXPECT_EQ(ask(), HTTPError::BadStatus);
}

// A full fetch makes the store match the answer. The order of steps matters: the good fetch fills
// the store, the refused ones must leave that count untouched, and the valid empty list at the end
// clears it.
TEST_F(CVTAPIClientTest, AllPostsMergesAndRefusesWrongShapes) {
    server.serve("/v1/posts/all", json(test::fixture(u"service-posts/all_pins_mockito.json"_s)));
    // Starts at -1 so that a callback reporting 0 changes could be told from no callback.
    int changeCount = -1;
    auto fetch = [&] {
        return run([&](auto ok, auto fail) {
            api().getAllPosts(
                [&, ok](int n) {
                    changeCount = n;
                    ok();
                },
                fail);
        });
    };
    EXPECT_EQ(fetch(), 0);
    EXPECT_EQ(lastTarget(), "/v1/posts/all?auth_token=alice%3AABC123&format=json&meta=1&start=0");
    const std::size_t count = store().count(kPostEntity);
    EXPECT_GT(count, 10u);
    // The store was empty before this fetch, so the number of changes equals the number of posts
    // now stored.
    EXPECT_EQ(std::size_t(changeCount), count);

    // The second body holds one object followed by the number 3: a single bad element makes the
    // whole answer fail, and the good one before it is not stored either.
    for (const QByteArray& body :
         {QByteArray("{\"posts\":[]}"), QByteArray("[{\"hash\":\"x\"},3]"), QByteArray("<html>")}) {
        server.serve("/v1/posts/all", json(body));
        EXPECT_EQ(fetch(), KCVTErrorInvalidResponse) << body.toStdString();
        EXPECT_EQ(store().count(kPostEntity), count);
    }
    // The body is a valid empty list, which would clear the store if the status were not checked
    // first.
    server.serve("/v1/posts/all", json("[]", 503));
    EXPECT_EQ(fetch(), HTTPError::BadStatus);
    EXPECT_EQ(context->reopen()->count(kPostEntity), count);

    server.serve("/v1/posts/all", recorded("posts-all-bdc00f.json"));  // "[]\t"
    // An empty list is a real answer, not an error: the account has no bookmarks, so the stored
    // ones go. The trailing tab must not spoil the parsing.
    EXPECT_EQ(fetch(), 0);
    EXPECT_EQ(store().count(kPostEntity), 0u);
}

// Pins the exact query text, with parameters in alphabetical order. An empty title is replaced by
// a fixed non-empty description, an empty desc is still sent as "extended=", and a space follows
// each tag, so a and b become "a%20b%20".
TEST_F(CVTAPIClientTest, AddPostWireForm) {
    PostDraft draft;
    draft.url = QStringLiteral("https://example.com/a b?x=1&y=2");
    draft.title = u""_s;
    draft.desc = u""_s;
    draft.tags = QStringList{u"a"_s, u"b"_s};
    draft.shared = true;
    // Seconds since 1970: 1428400800 is 10:00:00 UTC on 7 April 2015, sent as
    // dt=2015-04-07T10%3A00%3A00Z.
    draft.createdTime = 1428400800;
    server.serve("/v1/posts/add", recorded("posts-add-362061.json"));
    EXPECT_EQ(run([&](auto ok, auto fail) { api().addPost(draft, ok, fail); }), 0);
    EXPECT_EQ(lastTarget(),
              "/v1/posts/add?auth_token=alice%3AABC123&description=%E6%97%A0%E6%A0%87%E9%A2%98"
              "&dt=2015-04-07T10%3A00%3A00Z&extended=&format=json&shared=yes&tags=a%20b%20&toread=no"
              "&url=https%3A%2F%2Fexample.com%2Fa%20b%3Fx%3D1%26y%3D2");

    // Fields that were not set are left out, unlike those set to empty text above: no extended,
    // tags or dt. The two flags are still sent, as "no".
    PostDraft bare;
    bare.url = QStringLiteral("u");
    bare.title = QStringLiteral("T");
    EXPECT_EQ(run([&](auto ok, auto fail) { api().addPost(bare, ok, fail); }), 0);
    EXPECT_EQ(lastTarget(),
              "/v1/posts/add?auth_token=alice%3AABC123&description=T&format=json&shared=no&toread=no&url=u");
}

// The values have no usable date text: far out of range, not a number, infinite, or one second
// past the end of year 9999. The query must then have no dt at all, and the request must still
// succeed.
TEST_F(CVTAPIClientTest, AddPostLeavesOutATimeNoTextCanCarry) {
    server.serve("/v1/posts/add", recorded("posts-add-362061.json"));
    // A bookmark read back from a store file that holds such a time sends it as none.
    for (double created : {1e300, -1e300, std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity(), 253402300800.0 /* 10000-01-01 */}) {
        auto post = Post::insert(store());
        post->setUrl(QStringLiteral("u"));
        post->setTitle(QStringLiteral("T"));
        post->setCreatedTime(created);
        ASSERT_TRUE(store().saveAndWait());
        // Reading the bookmark from a reopened store sends the odd time through the file and back
        // before the draft is made from it.
        const auto reopened = context->reopen();
        auto stored = Post::findByUrl(*reopened, QStringLiteral("u"));
        ASSERT_TRUE(stored);
        EXPECT_EQ(run([&](auto ok, auto fail) { api().addPost(PostDraft::fromPost(*stored), ok, fail); }), 0);
        EXPECT_EQ(lastTarget(),
                  "/v1/posts/add?auth_token=alice%3AABC123&description=T&format=json&shared=no&toread=no&url=u")
            << created;
        // Each round uses the URL "u" again, so the old record has to go or the lookup could find
        // it; the deletion is saved by the next round's saveAndWait.
        store().deleteRecord(post.get());
    }
}

// Only "done" with a good status succeeds. Two texts have codes of their own, while other texts, a
// missing result_code and unreadable bodies give the unknown error. In the last row the status 429
// outweighs a body that says "done".
TEST_F(CVTAPIClientTest, AddPostResultCodes) {
    struct Case {
        Response answer;
        int code;
    } cases[] = {
        {json("{\"result_code\":\"done\"}"), 0},
        {json("{\"result_code\":\"missing url\"}"), KCVTErrorMissingURL},
        {json("{\"result_code\":\"must provide title\"}"), KCVTErrorMissingTitle},
        {json("{\"result_code\":\"item already exists\"}"), KCVTErrorUnknown},
        {json("{}"), KCVTErrorUnknown},
        {json("not json"), KCVTErrorUnknown},
        {json("{\"result_code\":\"done\"}", 429), HTTPError::BadStatus},
    };
    PostDraft draft;
    draft.url = QStringLiteral("https://example.com/");
    for (const auto& c : cases) {
        server.serve("/v1/posts/add", c.answer);
        EXPECT_EQ(run([&](auto ok, auto fail) { api().addPost(draft, ok, fail); }), c.code)
            << c.answer.body.toStdString();
    }
}

// The local copy goes when the service says it is deleted or was not there at all; in both cases
// the two sides agree afterwards. With any other answer in the table it stays. Text that is not
// JSON gives an invalid-response error here, where adding a post gives the unknown one.
TEST_F(CVTAPIClientTest, DeleteRemovesOnlyWhatTheServiceConfirmed) {
    auto makePost = [&](const QString& url) {
        auto post = Post::insert(store());
        post->setUrl(url);
        post->setUser(context->user.get());
        EXPECT_TRUE(store().saveAndWait());
    };
    struct Case {
        Response answer;
        int code;
        bool removed;
    } cases[] = {
        {recorded("posts-delete-dfe979.json"), 0, true},
        {json("{\"result_code\":\"item not found\"}"), 0, true},
        {json("{\"result_code\":\"something went wrong\"}"), KCVTErrorUnknown, false},
        {json("{}"), KCVTErrorUnknown, false},
        {json("<html>"), KCVTErrorInvalidResponse, false},
        {json("{\"result_code\":\"done\"}", 500), HTTPError::BadStatus, false},
    };
    const QString url = QStringLiteral("http://notavalidwebsite.com/");
    for (const auto& c : cases) {
        // Made anew for each case, since a successful case removes it.
        makePost(url);
        server.serve("/v1/posts/delete", c.answer);
        EXPECT_EQ(run([&](auto ok, auto fail) { api().deletePost(url, ok, fail); }), c.code);
        EXPECT_EQ(Post::findByUrl(store(), url) == nullptr, c.removed);
        // The same check on the file: by the time the callback runs, the removal must already be
        // saved.
        EXPECT_EQ(Post::findByUrl(*context->reopen(), url) == nullptr, c.removed);
        // After a refused deletion the bookmark is still there; without this, the next case would
        // start with two of the same URL.
        if (auto post = Post::findByUrl(store(), url)) store().deleteRecord(post.get());
    }
    EXPECT_EQ(lastTarget(),
              "/v1/posts/delete?auth_token=alice%3AABC123&format=json&url=http%3A%2F%2Fnotavalidwebsite.com%2F");
    // A bookmark that is not stored: nothing to delete, still a success.
    server.serve("/v1/posts/delete", recorded("posts-delete-7674e3.json"));
    EXPECT_EQ(run([&](auto ok, auto fail) { api().deletePost(u"http://unknown.example/"_s, ok, fail); }), 0);
}

// Fetching by URL stores the returned bookmark and passes on the answer's date. The two arguments
// given as nullopt add nothing to the query, and true becomes meta=yes.
TEST_F(CVTAPIClientTest, GetPostsRereadsTheRecordedAnswer) {
    server.serve("/v1/posts/get", recorded("posts-get-ca7782.json"));
    std::optional<QString> date;
    EXPECT_EQ(run([&](auto ok, auto fail) {
                  api().getPosts(
                      std::nullopt, std::nullopt, QStringLiteral("http://notavalidwebsite.com/"), true,
                      [&, ok](const std::optional<QString>& d) {
                          date = d;
                          ok();
                      },
                      fail);
              }),
              0);
    EXPECT_EQ(lastTarget(),
              "/v1/posts/get?auth_token=alice%3AABC123&format=json&meta=yes&url=http%3A%2F%2Fnotavalidwebsite.com%2F");
    EXPECT_EQ(date, QStringLiteral("2015-02-13T06:27:59Z"));
    // Looked up in a reopened store, so the record must have been saved before the success
    // callback ran.
    auto post = Post::findByUrl(*context->reopen(), u"http://notavalidwebsite.com/"_s);
    ASSERT_TRUE(post);
    EXPECT_EQ(post->title(), QStringLiteral("Test bookmark for `pinboard.js`"));
    EXPECT_EQ(post->postHash(), QStringLiteral("3b82c6973a0dd71ff00d359fee028046"));
    EXPECT_EQ(post->shared(), true);

    // Four wrong shapes: posts as an object, a list element that is text, an array at the top
    // level, and text that is not JSON.
    for (const QByteArray& body :
         {QByteArray("{\"posts\":{}}"), QByteArray("{\"posts\":[\"x\"]}"), QByteArray("[]"), QByteArray("x")}) {
        server.serve("/v1/posts/get", json(body));
        EXPECT_EQ(run([&](auto ok, auto fail) {
                      api().getPosts(
                          std::nullopt, std::nullopt, QStringLiteral("u"), true, [ok](auto) { ok(); }, fail);
                  }),
                  KCVTErrorInvalidResponse)
            << body.toStdString();
    }
    // Still the one bookmark from the good answer: the refused ones neither added nor removed
    // anything.
    EXPECT_EQ(store().count(kPostEntity), 1u);
}

// The groups are joined in the order received and duplicates are kept: [a, b] and [b, c] give a,
// b, b, c. A caller that wants unique tags has to filter them itself.
TEST_F(CVTAPIClientTest, SuggestCollectsEveryGroup) {
    QStringList tags;
    auto ask = [&] {
        return run([&](auto ok, auto fail) {
            api().getPostTagSuggest(
                QStringLiteral("https://pinboard.in/"),
                [&, ok](const QStringList& t) {
                    tags = t;
                    ok();
                },
                fail);
        });
    };
    server.serve("/v1/posts/suggest", json("[{\"popular\":[\"a\",\"b\"]},{\"recommended\":[\"b\",\"c\"]}]"));
    EXPECT_EQ(ask(), 0);
    EXPECT_EQ(tags, (QStringList{u"a"_s, u"b"_s, u"b"_s, u"c"_s}));
    EXPECT_EQ(lastTarget(), "/v1/posts/suggest?auth_token=alice%3AABC123&format=json&url=https%3A%2F%2Fpinboard.in%2F");
    server.serve("/v1/posts/suggest", recorded("posts-suggest-99dfe8.json"));
    EXPECT_EQ(ask(), 0);
    EXPECT_EQ(tags.size(), 10);
    EXPECT_EQ(tags.first(), QStringLiteral("bookmarking"));
    // The answer has to be a list of groups, so an object is refused even when it is empty.
    server.serve("/v1/posts/suggest", json("{}"));
    EXPECT_EQ(ask(), KCVTErrorInvalidResponse);
}

// Saving takes two requests: add, then get to read back the service's own record. The finished
// notification comes after both, and the date from the second answer goes to the context as the
// new update time.
TEST_F(CVTAPIClientTest, SaveAcceptedRereadsAndHandsTheTimeOver) {
    server.serve("/v1/posts/add", recorded("posts-add-362061.json"));
    server.serve("/v1/posts/get", recorded("posts-get-ca7782.json"));
    int finished = 0;
    QObject receiver;
    NotificationCenter::defaultCenter().observe(KCVTAddPostFinishedNotification, &receiver, [&] { ++finished; });
    PostDraft draft;
    draft.url = QStringLiteral("http://notavalidwebsite.com/");
    draft.title = QStringLiteral("Test bookmark for `pinboard.js`");
    PostSaver saver(*context);
    // Returns without waiting for the answers; the replies are handled once waitUntil runs the
    // event loop below.
    saver.save(draft);
    // Nothing is stored before the service has accepted it and its record was read back.
    EXPECT_EQ(store().count(kPostEntity), 0u);
    ASSERT_TRUE(test::waitUntil([&] { return finished == 1; }));
    EXPECT_EQ(context->updateTimes, QStringList{u"2015-02-13T06:27:59Z"_s});
    // One read for one save; a second would show up here.
    EXPECT_EQ(server.requestCount("/v1/posts/get"), 1);
    EXPECT_TRUE(Post::findByUrl(*context->reopen(), u"http://notavalidwebsite.com/"_s));
    EXPECT_TRUE(context->userNotifications.isEmpty());
}

// When the service refuses, the saver stops after the first request: no read back, no finished
// notification, just one message to the user.
TEST_F(CVTAPIClientTest, SaveRefusedChangesNothingAndTellsTheUser) {
    server.serve("/v1/posts/add", json("{\"result_code\":\"missing url\"}"));
    auto post = Post::insert(store());
    post->setUrl(QStringLiteral("https://example.com/"));
    post->setTitle(QStringLiteral("stored"));
    post->setUser(context->user.get());
    ASSERT_TRUE(store().saveAndWait());
    // The draft is a separate copy, so editing its title does not touch the stored bookmark. The
    // check at the end would fail if the saver wrote the edit before the service accepted it.
    PostDraft draft = PostDraft::fromPost(*post);
    draft.title = QStringLiteral("edited");
    int finished = 0;
    QObject receiver;
    NotificationCenter::defaultCenter().observe(KCVTAddPostFinishedNotification, &receiver, [&] { ++finished; });
    PostSaver saver(*context);
    saver.save(draft);
    ASSERT_TRUE(test::waitUntil([&] { return !context->userNotifications.isEmpty(); }));
    EXPECT_EQ(context->userNotifications, QStringList{PostSaver::notSavedText(KCVTErrorMissingURL)});
    EXPECT_EQ(context->userNotifications.first(),
              QStringLiteral("The bookmark was not saved: the service needs the bookmark's URL."));
    // Something that must not happen cannot be waited for, so this gives a late request or
    // notification time to appear before the counts are checked.
    test::spin(50);
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(server.requestCount("/v1/posts/get"), 0);
    EXPECT_EQ(post->title(), QStringLiteral("stored"));
    EXPECT_FALSE(store().hasChanges());
}

// After a save, the repository is requested only for a URL that names both owner and repository;
// the one with just an owner must cause no such request.
TEST_F(CVTAPIClientTest, SaveOfAGithubBookmarkAsksForItsRepository) {
    // Replaced so that API requests go to the local server, while bookmarks are still recognised
    // by the public site's address.
    context->github =
        std::make_unique<WZGithubAPIClient>(server.baseUrl(), QStringLiteral("https://github.com"), store());
    PostSaver saver(*context);
    server.serve("/v1/posts/add", json("{\"result_code\":\"done\"}"));
    server.serve("/repos/octokit-fixture-org/hello-world", json(test::githubRepositoryBody()));
    struct Case {
        const char* url;
        int githubRequests;
    } cases[] = {{"https://github.com/octokit-fixture-org/hello-world", 1},
                 {"https://github.com/octokit-fixture-org", 0}};
    for (const auto& c : cases) {
        // The record read back carries the same href as the draft, so each case is stored under
        // its own URL.
        const QByteArray record =
            QByteArray("{\"posts\":[{\"href\":\"") + c.url + "\",\"hash\":\"h\",\"meta\":\"m\"}],\"date\":\"d\"}";
        server.serve("/v1/posts/get", json(record));
        // Counts start from zero for each case; otherwise the first case's repository request
        // would be counted in the second.
        server.clearRequests();
        PostDraft draft;
        draft.url = QString::fromLatin1(c.url);
        saver.save(draft);
        ASSERT_TRUE(test::waitUntil([&] { return server.requestCount("/v1/posts/get") == 1; }));
        // A repository request can only follow once the record has been read back, so both the
        // expected one and an unwanted one need time to arrive.
        test::spin(100);
        EXPECT_EQ(server.requestCount("/repos/octokit-fixture-org/hello-world"), c.githubRequests) << c.url;
    }
}
