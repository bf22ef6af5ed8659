/*
 * Checks the HTTP client from two sides: the functions that build query strings, header values and
 * URLs are compared with tables, and whole requests are sent to a local server that records what
 * arrived. Callbacks write into a shared Outcome, and fetch() waits until one of them has run, so
 * a test reads as a plain sequence of calls. The wire fixture gives each test a fresh server and
 * client; a test registers its answers with serve() before it sends the request. The TLS test runs
 * its own server with a certificate made on the spot, and the last tests cover sending from other
 * threads and releasing the client early.
 */
#include "platform/HTTPClient.h"
#include "support/TestHttpServer.h"
#include "support/TestUtil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;

using corvat::HTTPClient;
using corvat::test::TestHttpServer;
namespace HTTPError = corvat::HTTPError;

namespace {

// What the callbacks saw. Both kinds of callback add to calls, so a test can tell no answer (0)
// from one answer (1) and from a second one (2). After a success code stays 0, and after a failure
// body stays empty, because each callback sets only its own fields.
struct Outcome {
    int calls = 0;
    bool succeeded = false;
    QByteArray body;
    int code = 0;
    int status = 0;
    // False until a callback has run on the thread that the application object belongs to.
    bool onMainThread = false;
};

// Sends a GET and returns a shared outcome the callbacks fill in.
std::shared_ptr<Outcome> send(HTTPClient& client, const QString& path, const HTTPClient::Parameters& parameters = {}) {
    // Both lambdas keep a copy of this pointer, so a callback that comes after the test has let go
    // of its own still writes to live memory.
    auto outcome = std::make_shared<Outcome>();
    client.sendGet(
        path, parameters,
        [outcome](const QByteArray& body, int status) {
            ++outcome->calls;
            outcome->succeeded = true;
            outcome->body = body;
            outcome->status = status;
            outcome->onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        },
        [outcome](int code, int status) {
            ++outcome->calls;
            outcome->code = code;
            outcome->status = status;
            outcome->onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        });
    return outcome;
}

// Waits up to 15 s for the first callback. Running out of time records a test failure but does not
// stop the test: the untouched outcome is returned, with calls and code both 0. The result is a
// copy, so a later second callback does not show in it; tests that look for one use send() and
// keep the pointer.
Outcome fetch(HTTPClient& client, const QString& path, const HTTPClient::Parameters& parameters = {}) {
    auto outcome = send(client, path, parameters);
    EXPECT_TRUE(corvat::test::waitUntil([&] { return outcome->calls > 0; }, 15000)) << path.toStdString();
    return *outcome;
}

// Members are destroyed in reverse order, so the client goes first, while the server it may still
// be connected to exists.
class HTTPClientWireTest : public ::testing::Test {
protected:
    // The server listens first because the base URL depends on the port it got. The base ends in a
    // slash so that a relative path such as posts/all is resolved below v1/ and does not replace
    // it.
    void SetUp() override {
        ASSERT_TRUE(server.listen());
        client = HTTPClient::createClient(server.baseUrl().resolved(QUrl(u"v1/"_s)));
    }

    // ASSERT cannot be used in a function that returns a value. If nothing arrived, value(0) gives
    // a default-made request, so the caller's comparisons fail without an out-of-range read.
    TestHttpServer::Request onlyRequest() {
        EXPECT_EQ(server.requests().size(), 1);
        return server.requests().value(0);
    }

    TestHttpServer server;
    std::shared_ptr<HTTPClient> client;
};

// --- The wire form of parameters ---------------------------------------------------------------

TEST(HTTPClientQueryTest, QueryStringOrdersEscapesAndConvertsValues) {
    struct Case {
        const char* name;
        HTTPClient::Parameters parameters;
        QByteArray expected;
    };
    // Sorting ignores case and has to be stable: B2 comes between b and C, where plain byte order
    // would put B2 and C before a, and tag, Tag and TAG count as equal and stay as given. Text is
    // escaped byte by byte in UTF-8, so one Korean syllable becomes three escapes. The large
    // double must come out in full, not as 1.4284e+09. An invalid QVariant drops its key, while an
    // empty string keeps it as "q=".
    const std::vector<Case> cases = {
        {"empty", {}, ""},
        {"keys sorted",
         {{u"start"_s, 0}, {u"auth_token"_s, u"alice:ABC"_s}, {u"meta"_s, 1}, {u"format"_s, u"json"_s}},
         "auth_token=alice%3AABC&format=json&meta=1&start=0"},
        {"case-insensitive order",
         {{u"b"_s, u"2"_s}, {u"C"_s, u"3"_s}, {u"a"_s, u"1"_s}, {u"B2"_s, u"4"_s}},
         "a=1&b=2&B2=4&C=3"},
        {"equal keys keep their order",
         {{u"tag"_s, u"x"_s}, {u"Tag"_s, u"y"_s}, {u"TAG"_s, u"z"_s}},
         "tag=x&Tag=y&TAG=z"},
        {"reserved characters escaped",
         {{u"v"_s, u":/?&=;+!@#$()',* %"_s}},
         "v=%3A%2F%3F%26%3D%3B%2B%21%40%23%24%28%29%27%2C%2A%20%25"},
        {"other punctuation escaped", {{u"v"_s, u"\"<>\\^`{|}"_s}}, "v=%22%3C%3E%5C%5E%60%7B%7C%7D"},
        {"control characters escaped", {{u"v"_s, u"a\tb\nc"_s}}, "v=a%09b%0Ac"},
        {"unreserved and brackets left", {{u"tags[]"_s, u"a-b.c_d~e[0]"_s}}, "tags[]=a-b.c_d~e[0]"},
        {"keys escaped too", {{u"a b"_s, u"c"_s}}, "a%20b=c"},
        {"UTF-8",
         {{u"title"_s, QString::fromUtf8("무")}, {u"name"_s, QString::fromUtf8("无标题")}},
         "name=%E6%97%A0%E6%A0%87%E9%A2%98&title=%EB%AC%B4"},
        {"numbers and bools",
         {{u"a"_s, 0},
          {u"b"_s, 1428400800.0},
          {u"c"_s, 1.5},
          {u"d"_s, true},
          {u"e"_s, false},
          {u"f"_s, qlonglong(-42)},
          {u"g"_s, 0.0}},
         "a=0&b=1428400800&c=1.5&d=1&e=0&f=-42&g=0"},
        {"empty value kept", {{u"q"_s, u""_s}}, "q="},
        {"invalid values left out", {{u"a"_s, QVariant()}, {u"b"_s, u"x"_s}, {u"c"_s, QVariant()}}, "b=x"},
        {"only invalid values", {{u"a"_s, QVariant()}}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HTTPClient::queryString(c.parameters), c.expected) << c.name;
    }
}

// Text is passed through unescaped here, since escaping belongs to the query string. 0.1 must come
// out in its short form, without the digits of its binary approximation, and the largest unsigned
// 64-bit number must not pass through a signed integer or a double, as neither can hold it
// exactly.
TEST(HTTPClientQueryTest, TextFormOfValues) {
    const std::vector<std::pair<QVariant, QString>> cases = {
        {u"as is: A b%"_s, u"as is: A b%"_s},
        {0, u"0"_s},
        {-7, u"-7"_s},
        {1428400800.0, u"1428400800"_s},
        {1.5, u"1.5"_s},
        {0.1, u"0.1"_s},
        {qulonglong(18446744073709551615ULL), u"18446744073709551615"_s},
        {true, u"1"_s},
        {false, u"0"_s},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(HTTPClient::textForm(value), expected) << value.toString().toStdString();
    }
}

// The weight starts at 1 and falls by 0.1 a place, so the sixth language gets 0.5. In the last row
// g and h are dropped, and an empty list gives an empty value.
TEST(HTTPClientQueryTest, AcceptLanguageWeighsAtMostSixLanguages) {
    const std::vector<std::pair<QStringList, QByteArray>> cases = {
        {{}, ""},
        {{u"en-US"_s}, "en-US;q=1"},
        {{u"en-US"_s, u"de"_s}, "en-US;q=1, de;q=0.9"},
        {{u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s}, "a;q=1, b;q=0.9, c;q=0.8, d;q=0.7, e;q=0.6, f;q=0.5"},
        {{u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s, u"g"_s, u"h"_s},
         "a;q=1, b;q=0.9, c;q=0.8, d;q=0.7, e;q=0.6, f;q=0.5"},
    };
    for (const auto& [languages, expected] : cases) {
        EXPECT_EQ(HTTPClient::acceptLanguage(languages), expected) << languages.join(u',').toStdString();
    }
}

// The kernel version is read at run time, so the comparison holds on whichever Linux machine runs
// it. With no version set, the expected text carries 1.0.
TEST(HTTPClientQueryTest, UserAgentNamesProgramAndSystem) {
    // The test main sets the name "Corvat" and no version.
    EXPECT_EQ(HTTPClient::userAgent(), "Corvat/1.0 (Linux " + QSysInfo::kernelVersion().toUtf8() + ")");
}

TEST(HTTPClientQueryTest, RequestUrlResolvesPathAndAppendsQuery) {
    struct Case {
        QString path;
        HTTPClient::Parameters parameters;
        QByteArray expected;
    };
    // The joining character depends on the path: one that already has a query gets "&", the others
    // "?". If no parameter is valid, nothing is added, not even the question mark. The last row
    // shows that the finished query is not escaped again: "+" is %2B and its percent sign does not
    // turn into %25, while the brackets stay as they are.
    const std::vector<Case> cases = {
        {u"posts/all"_s, {}, "https://api.pinboard.in/v1/posts/all"},
        {u"posts/all"_s, {{u"x"_s, QVariant()}}, "https://api.pinboard.in/v1/posts/all"},
        {u"posts/all"_s,
         {{u"format"_s, u"json"_s}, {u"auth_token"_s, u"a:B"_s}},
         "https://api.pinboard.in/v1/posts/all?auth_token=a%3AB&format=json"},
        {u"posts/get?x=1"_s, {{u"format"_s, u"json"_s}}, "https://api.pinboard.in/v1/posts/get?x=1&format=json"},
        {u"tags/get"_s, {{u"v"_s, u"[a]+b c/d"_s}}, "https://api.pinboard.in/v1/tags/get?v=[a]%2Bb%20c%2Fd"},
    };
    // The client only supplies the base URL here; nothing is sent.
    const auto client = HTTPClient::createClient(QUrl(u"https://api.pinboard.in/v1/"_s));
    for (const Case& c : cases) {
        EXPECT_EQ(client->requestUrl(c.path, c.parameters).toEncoded(), c.expected) << c.path.toStdString();
    }
}

// --- Requests on the wire ------------------------------------------------------------------------

TEST_F(HTTPClientWireTest, RequestLineAndDefaultHeaders) {
    // A default-made response is enough, because this test looks at the request alone.
    server.serve("/v1/posts/all", {});
    fetch(*client, u"posts/all"_s,
          {{u"start"_s, 0}, {u"format"_s, u"json"_s}, {u"auth_token"_s, u"alice:ABC"_s}, {u"meta"_s, true}});

    const TestHttpServer::Request request = onlyRequest();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/v1/posts/all?auth_token=alice%3AABC&format=json&meta=1&start=0");
    EXPECT_EQ(request.header("accept-language"), HTTPClient::acceptLanguage(QLocale::system().uiLanguages()));
    // Without this check the comparison above would also hold if both sides were empty.
    EXPECT_FALSE(request.header("accept-language").isEmpty());
    EXPECT_EQ(request.header("user-agent"), HTTPClient::userAgent());
    // The token travelled as a query parameter, which must not bring about an Authorization header
    // as well.
    EXPECT_FALSE(request.hasHeader("authorization"));
    EXPECT_FALSE(request.hasHeader("cookie"));
}

// Follows the query through the URL class and the network layer, either of which could decode a
// part or escape it twice. The raw target is compared first, and then the decoded items, to show
// that the server gets the original text back.
TEST_F(HTTPClientWireTest, QueryReachesTheServerUnchanged) {
    const QString tricky = QString::fromUtf8(":/?&=;+!@#$()',* %\"<>\\^`{|}[]._~무");
    server.serve("/v1/tags/get", {});
    fetch(*client, u"tags/get"_s, {{u"tag"_s, tricky}, {u"Count"_s, 1.5}, {u"tags[]"_s, QString::fromUtf8("无标题")}});

    const TestHttpServer::Request request = onlyRequest();
    EXPECT_EQ(request.target,
              "/v1/tags/get?Count=1.5&tag=%3A%2F%3F%26%3D%3B%2B%21%40%23%24%28%29%27%2C%2A%20%25%22%3C%3E%5C%5E%60"
              "%7B%7C%7D[]._~%EB%AC%B4&tags[]=%E6%97%A0%E6%A0%87%E9%A2%98");
    const QList<QPair<QString, QString>> expectedItems = {
        {u"Count"_s, u"1.5"_s}, {u"tag"_s, tricky}, {u"tags[]"_s, QString::fromUtf8("无标题")}};
    EXPECT_EQ(request.queryItems(), expectedItems);
}

// The rule from the URL table, checked here on the target the server received, since a question
// mark could still be added or lost on the way there.
TEST_F(HTTPClientWireTest, QuestionMarkOnlyWithParameters) {
    server.serve("/v1/user/api_token", {});
    server.serve("/v1/posts/get", {});
    fetch(*client, u"user/api_token"_s);
    fetch(*client, u"user/api_token"_s, {{u"unset"_s, QVariant()}});
    fetch(*client, u"posts/get?url=x"_s, {{u"format"_s, u"json"_s}});

    const QList<TestHttpServer::Request> requests = server.requests();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].target, "/v1/user/api_token");
    EXPECT_EQ(requests[1].target, "/v1/user/api_token");
    EXPECT_EQ(requests[2].target, "/v1/posts/get?url=x&format=json");
}

// Each setting replaces the one before, and a request carries the one in force when it is sent. As
// fetch() waits for each answer, the four recorded requests stand in the order of the settings.
TEST_F(HTTPClientWireTest, AuthorizationFollowsTheLatestSetting) {
    server.serve("/v1/posts/update", {});
    client->setBasicAuth(u"alice"_s, u"secret"_s);
    EXPECT_TRUE(client->hasAuth());
    fetch(*client, u"posts/update"_s);
    // Credentials outside ASCII are turned into UTF-8 before Base64, so ö counts as the two bytes
    // C3 B6 and not as the single Latin-1 byte F6.
    client->setBasicAuth(QString::fromUtf8("jörg"), QString::fromUtf8("pä ss"));
    fetch(*client, u"posts/update"_s);
    client->setTokenAuth(u"alice:ABC"_s);
    fetch(*client, u"posts/update"_s);
    client->clearAuth();
    EXPECT_FALSE(client->hasAuth());
    fetch(*client, u"posts/update"_s);

    const QList<TestHttpServer::Request> requests = server.requests();
    ASSERT_EQ(requests.size(), 4);
    EXPECT_EQ(requests[0].header("authorization"), "Basic YWxpY2U6c2VjcmV0");
    EXPECT_EQ(requests[1].header("authorization"), "Basic asO2cmc6cMOkIHNz");
    EXPECT_EQ(requests[2].header("authorization"), "Token token=\"alice:ABC\"");
    // Asks whether the header is there at all, because a comparison with an empty value might not
    // tell an empty header from a missing one.
    EXPECT_FALSE(requests[3].hasHeader("authorization"));
}

// --- Answers -------------------------------------------------------------------------------------

TEST_F(HTTPClientWireTest, SuccessPassesTheBodyBytesExactly) {
    const QByteArray recording = corvat::test::fixture(u"service-recordings/posts-update-7ebbe1.json"_s);
    // With an empty recording the checks on the update would fail for a reason unrelated to the
    // client.
    ASSERT_FALSE(recording.isEmpty());
    server.serve("/v1/posts/update", TestHttpServer::Response::fromRecording(recording));
    TestHttpServer::Response created;
    created.status = 201;
    // The length has to be given because the first byte is zero: without it the array would end
    // there and be empty. The byte FF never occurs in UTF-8, so a body that was converted to text
    // on its way would come back changed.
    created.body = QByteArray("\0\x01\xff", 3);
    server.serve("/v1/posts/add", created);
    TestHttpServer::Response empty;
    empty.status = 204;
    server.serve("/v1/posts/delete", empty);

    const Outcome update = fetch(*client, u"posts/update"_s, {{u"format"_s, u"json"_s}});
    EXPECT_TRUE(update.succeeded);
    EXPECT_EQ(update.status, 200);
    // The newlines and the tab at the end belong to the recorded body, so they are expected back
    // untrimmed.
    EXPECT_EQ(update.body, QByteArray("{\"update_time\":\"2014-01-29T09:42:58Z\"}\n\t\n"));

    const Outcome add = fetch(*client, u"posts/add"_s);
    EXPECT_TRUE(add.succeeded);
    EXPECT_EQ(add.status, 201);
    EXPECT_EQ(add.body, QByteArray("\0\x01\xff", 3));

    const Outcome remove = fetch(*client, u"posts/delete"_s);
    // An answer without a body is still a success; the callback then gets an empty array.
    EXPECT_TRUE(remove.succeeded);
    EXPECT_EQ(remove.status, 204);
    EXPECT_TRUE(remove.body.isEmpty());
}

// Each round registers the same path again, and comparing the status shows that the new response
// replaced the previous one. The failure callback has no body argument, so the text sent with the
// status is not passed on.
TEST_F(HTTPClientWireTest, StatusOutsideSuccessRangeIsBadStatus) {
    for (int status : {400, 401, 403, 404, 429, 500, 503}) {
        TestHttpServer::Response response;
        response.status = status;
        response.body = "Nope";
        server.serve("/v1/posts/recent", response);
        const Outcome outcome = fetch(*client, u"posts/recent"_s);
        EXPECT_FALSE(outcome.succeeded) << status;
        EXPECT_EQ(outcome.code, HTTPError::BadStatus) << status;
        EXPECT_EQ(outcome.status, status);
    }
    // No response was registered for this path, so the test server answers 404 by itself.
    const Outcome unknown = fetch(*client, u"no/such/path"_s);
    EXPECT_EQ(unknown.code, HTTPError::BadStatus);
    EXPECT_EQ(unknown.status, 404);
}

// One limit of 200 ms is tried from both sides: a path that stays silent must fail by it, and one
// that answers after 100 ms must succeed.
TEST_F(HTTPClientWireTest, TimeoutAbortsAndAnswersOnce) {
    TestHttpServer::Response silent;
    silent.neverAnswer = true;
    server.serve("/v1/posts/all", silent);
    TestHttpServer::Response slow;
    slow.delayMs = 100;
    slow.body = "late but in time";
    server.serve("/v1/posts/dates", slow);
    client->setTimeoutMs(200);

    QElapsedTimer elapsed;
    elapsed.start();
    const Outcome timedOut = fetch(*client, u"posts/all"_s);
    // Leaves 10 ms, or 5 % of the limit, which is how early a coarse Qt timer may fire.
    EXPECT_GE(elapsed.elapsed(), 190);
    EXPECT_EQ(timedOut.code, HTTPError::TimedOut);
    // No status line ever came, and 0 stands for that.
    EXPECT_EQ(timedOut.status, 0);

    // send() instead of fetch(), because the pointer is needed to watch for a second callback
    // after the first.
    auto slowOutcome = send(*client, u"posts/dates"_s);
    EXPECT_TRUE(corvat::test::waitUntil([&] { return slowOutcome->calls > 0; }));
    corvat::test::spin(300);  // past the timeout: no second answer
    EXPECT_EQ(slowOutcome->calls, 1);
    EXPECT_TRUE(slowOutcome->succeeded);
    EXPECT_EQ(slowOutcome->body, "late but in time");
}

TEST_F(HTTPClientWireTest, AnswerThatKeepsArrivingOutlastsTheLimit) {
    // 40 pieces 50 ms apart: about 2 s in all, ten times the limit, never silent for as long as it.
    TestHttpServer::Response trickled;
    for (int i = 0; i < 40; ++i) trickled.body += "piece " + QByteArray::number(i) + ";";
    trickled.trickleIntervalMs = 50;
    // The body has 10 pieces of 8 bytes and 30 of 9, 350 bytes in all. Rounding up gives 389 / 40
    // = 9 bytes a time; rounding down to 8 would take 44 sends.
    trickled.trickleBytes = (trickled.body.size() + 39) / 40;
    server.serve("/v1/posts/all", trickled);
    client->setTimeoutMs(200);

    QElapsedTimer elapsed;
    elapsed.start();
    auto outcome = send(*client, u"posts/all"_s);
    ASSERT_TRUE(corvat::test::waitUntil([&] { return outcome->calls > 0; }, 15000));
    // Five times the limit has passed by then, which shows that the body really came in slowly and
    // that the limit is not counted from the start of the request.
    EXPECT_GE(elapsed.elapsed(), 1000);
    EXPECT_TRUE(outcome->succeeded) << "failed with " << outcome->code;
    EXPECT_EQ(outcome->body, trickled.body);
    EXPECT_EQ(outcome->calls, 1);
}

// The counterpart of the test above: data did arrive, but the silence after 400 of 1000 bytes must
// end the request as a timeout and not as a success with part of the body.
TEST_F(HTTPClientWireTest, TransferThatFallsSilentTimesOut) {
    TestHttpServer::Response stalled;
    stalled.body = QByteArray(1000, 'x');
    stalled.trickleIntervalMs = 50;
    stalled.trickleBytes = 100;
    stalled.stallAfterBytes = 400;  // four pieces, then nothing
    server.serve("/v1/posts/all", stalled);
    client->setTimeoutMs(200);

    QElapsedTimer elapsed;
    elapsed.start();
    const Outcome outcome = fetch(*client, u"posts/all"_s);
    // Counted from the last byte (about 150 ms in, so near 350 ms), not from the start (200 ms); a
    // coarse timer may fire a little early, and a loaded machine can hand the pieces over late.
    EXPECT_GE(elapsed.elapsed(), 250);
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_EQ(outcome.code, HTTPError::TimedOut);
}

TEST(HTTPClientFailureTest, ConnectionRefused) {
    quint16 port = 0;
    {
        // Listening yields a port that was free, and destroying the server at the end of the block
        // closes it again. Nothing listens there any more, so the connection is refused at once
        // and does not run into the timeout.
        TestHttpServer closed;
        ASSERT_TRUE(closed.listen());
        port = closed.port();
    }
    const auto client = HTTPClient::createClient(QUrl(u"http://127.0.0.1:%1/v1/"_s.arg(port)));
    const Outcome outcome = fetch(*client, u"posts/all"_s);
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_EQ(outcome.code, HTTPError::CannotConnect);
    EXPECT_EQ(outcome.status, 0);
}

// Names under .invalid are reserved and never resolve, so the lookup fails with or without a
// network. The client reports this as Offline, apart from CannotConnect for a host that was found
// but refused.
TEST(HTTPClientFailureTest, UnresolvableHostIsOffline) {
    const auto client = HTTPClient::createClient(QUrl(u"http://nonexistent.invalid/v1/"_s));
    const Outcome outcome = fetch(*client, u"posts/all"_s);
    EXPECT_EQ(outcome.code, HTTPError::Offline);
    EXPECT_EQ(outcome.status, 0);
}

// --- Redirects -----------------------------------------------------------------------------------

TEST_F(HTTPClientWireTest, RedirectToAnotherOriginIsNotFollowed) {
    // A different port is enough to make this another origin. The server would answer the path if
    // asked, so an empty request list can only mean that no request came.
    TestHttpServer other;
    ASSERT_TRUE(other.listen());
    other.serve("/v1/posts/all", {});
    const QByteArray elsewhere = other.baseUrl().resolved(QUrl(u"v1/posts/all"_s)).toEncoded();
    server.serve("/v1/posts/all", TestHttpServer::Response::redirect(302, elsewhere));
    client->setTokenAuth(u"alice:ABC"_s);

    const Outcome outcome = fetch(*client, u"posts/all"_s);
    // Leaves time for a followed redirect to reach the other server; without the pause the empty
    // list would prove little.
    corvat::test::spin(100);
    EXPECT_FALSE(outcome.succeeded);
    // The redirect itself becomes the final answer, and as 302 is outside the success range it is
    // reported like any other bad status.
    EXPECT_EQ(outcome.code, HTTPError::BadStatus);
    EXPECT_EQ(outcome.status, 302);
    EXPECT_TRUE(other.requests().isEmpty());
}

// The new location is relative to the same server, so the client sends a second request with the
// same Authorization header. The callback gets only the last answer, and the query comes from the
// new location.
TEST_F(HTTPClientWireTest, RedirectWithinTheOriginKeepsAuthorization) {
    server.serve("/v1/posts/old", TestHttpServer::Response::redirect(302, "/v1/posts/new?x=1"));
    TestHttpServer::Response moved;
    moved.body = "moved";
    server.serve("/v1/posts/new", moved);
    client->setTokenAuth(u"alice:ABC"_s);

    const Outcome outcome = fetch(*client, u"posts/old"_s);
    EXPECT_TRUE(outcome.succeeded);
    EXPECT_EQ(outcome.body, "moved");
    const QList<TestHttpServer::Request> requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[1].target, "/v1/posts/new?x=1");
    EXPECT_EQ(requests[1].header("authorization"), "Token token=\"alice:ABC\"");
}

// --- TLS -----------------------------------------------------------------------------------------

// A TLS server with a freshly made self-signed certificate for 127.0.0.1 that answers "secure".
class SelfSignedServer {
public:
    // Makes a key and a certificate with the openssl program, loads them and starts listening; a
    // step that fails returns false. The TLS configuration and the connection handler are in place
    // before listen(), so the first connection already finds them.
    bool start() {
        if (!dir_.isValid()) return false;
        const QString key = dir_.filePath(u"key.pem"_s);
        const QString cert = dir_.filePath(u"cert.pem"_s);
        QProcess openssl;
        openssl.setProcessChannelMode(QProcess::MergedChannels);
        // -nodes leaves the key unencrypted, so it can be loaded without a passphrase. The client
        // connects by address, and that is matched against the IP entry in subjectAltName.
        openssl.start(u"/usr/bin/openssl"_s,
                      {u"req"_s, u"-x509"_s, u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s, u"ec_paramgen_curve:prime256v1"_s,
                       u"-nodes"_s, u"-keyout"_s, key, u"-out"_s, cert, u"-days"_s, u"2"_s, u"-subj"_s,
                       u"/CN=127.0.0.1"_s, u"-addext"_s, u"subjectAltName=IP:127.0.0.1"_s});
        // waitForFinished() is also false when the program could not be started, so a machine
        // without openssl ends here. The exit code means something only after a normal exit, hence
        // the order of the checks.
        if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0)
            return false;
        const QList<QSslCertificate> certificates = QSslCertificate::fromPath(cert);
        QFile keyFile(key);
        if (certificates.isEmpty() || !keyFile.open(QIODevice::ReadOnly)) return false;
        certificate_ = certificates.first();
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(certificate_);
        // QSslKey has to be told the algorithm, which must match the "ec" key requested above.
        configuration.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec));
        // The server asks for no client certificate; whether the client verifies the server is not
        // affected.
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        server_.setSslConfiguration(configuration);
        QObject::connect(&server_, &QTcpServer::pendingConnectionAvailable, &server_, [this] {
            // Several connections may be waiting when the signal comes, so the loop takes them
            // until none is left.
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->readAll().contains("\r\n\r\n")) return;
                    // Counted once a request's headers have arrived over TLS, so a connection
                    // broken off in the handshake leaves the number unchanged.
                    ++requests_;
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: 6\r\nConnection: close\r\n\r\nsecure");
                    // Closes after the pending bytes have been written, where abort() could cut
                    // the answer off.
                    socket->disconnectFromHost();
                });
            }
        });
        return server_.listen(QHostAddress::LocalHost);
    }
    // Useful only after start(), since there is no port before the server listens.
    QUrl baseUrl() const { return QUrl(u"https://127.0.0.1:%1/"_s.arg(server_.serverPort())); }
    QSslCertificate certificate() const { return certificate_; }
    int requests() const { return requests_; }

private:
    QTemporaryDir dir_;
    QSslServer server_;
    QSslCertificate certificate_;
    int requests_ = 0;
};

TEST(HTTPClientTlsTest, UntrustedCertificateFailsAndTrustedOneWorks) {
    if (!QSslSocket::supportsSsl()) GTEST_SKIP() << "no TLS backend";
    SelfSignedServer tls;
    ASSERT_TRUE(tls.start());

    const auto untrusting = HTTPClient::createClient(tls.baseUrl());
    const Outcome refused = fetch(*untrusting, u"v1/posts/all"_s);
    EXPECT_FALSE(refused.succeeded);
    EXPECT_EQ(refused.code, HTTPError::SecureConnectionFailed);
    // The client broke off before it sent anything of the request, so neither path nor headers
    // went to a server it could not verify.
    EXPECT_EQ(tls.requests(), 0);

    // The same server is fine once its certificate is trusted, so the failure above was verification.
    const QSslConfiguration original = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = original;
    trusting.addCaCertificate(tls.certificate());
    // The default configuration is shared by the whole process. It is set before the second client
    // is made, so it is in force whenever that client reads it, and is put back before the checks
    // so that later tests do not inherit the extra certificate.
    QSslConfiguration::setDefaultConfiguration(trusting);
    const auto trustingClient = HTTPClient::createClient(tls.baseUrl());
    const Outcome accepted = fetch(*trustingClient, u"v1/posts/all"_s);
    QSslConfiguration::setDefaultConfiguration(original);
    EXPECT_TRUE(accepted.succeeded) << accepted.code;
    EXPECT_EQ(accepted.body, "secure");
}

// --- Threads and lifetime ------------------------------------------------------------------------

TEST_F(HTTPClientWireTest, SendFromOtherThreadsAnswersOnTheMainThread) {
    server.serve("/v1/posts/all", {});
    std::shared_ptr<Outcome> fromStdThread;
    std::thread worker([&] { fromStdThread = send(*client, u"posts/all"_s, {{u"from"_s, u"std"_s}}); });
    // While join() blocks, the main thread runs no event loop, so send() has to return without
    // waiting for it. After the join the pointer written by the worker can be read without a lock.
    worker.join();

    std::shared_ptr<Outcome> fromQThread;
    QThread* qthread = QThread::create([&] { fromQThread = send(*client, u"posts/all"_s, {{u"from"_s, u"qt"_s}}); });
    qthread->start();
    // The limit turns a send() that waits for the main thread into a failure after 5 s, where an
    // endless wait would hang the run.
    ASSERT_TRUE(qthread->wait(5000));
    delete qthread;

    for (const auto& outcome : {fromStdThread, fromQThread}) {
        ASSERT_TRUE(corvat::test::waitUntil([&] { return outcome->calls > 0; }));
        // Both threads have ended by now, so their answers could only be delivered elsewhere, and
        // the flag checked next shows that it was the main thread.
        EXPECT_TRUE(outcome->succeeded);
        EXPECT_TRUE(outcome->onMainThread);
    }
    EXPECT_EQ(server.requestCount("/v1/posts/all"), 2);
}

TEST_F(HTTPClientWireTest, DestroyingTheClientDropsRequestsInFlight) {
    TestHttpServer::Response silent;
    silent.neverAnswer = true;
    server.serve("/v1/posts/all", silent);
    TestHttpServer::Response slow;
    slow.delayMs = 50;
    server.serve("/v1/posts/recent", slow);

    auto stuck = send(*client, u"posts/all"_s);
    auto late = send(*client, u"posts/recent"_s);
    // Both requests must have reached the server before the client goes; otherwise this might only
    // show that unsent requests are dropped.
    ASSERT_TRUE(corvat::test::waitUntil([&] { return server.requests().size() == 2; }));
    client.reset();
    // Well past the 50 ms delay, so the late answer would have come by now.
    corvat::test::spin(200);
    EXPECT_EQ(stuck->calls, 0);
    EXPECT_EQ(late->calls, 0);
}

TEST_F(HTTPClientWireTest, ClientMayBeReleasedFromItsOwnCallback) {
    server.serve("/v1/posts/all", {});
    TestHttpServer::Response silent;
    silent.neverAnswer = true;
    server.serve("/v1/posts/recent", silent);
    // This request is still open when the client is released, and its callback must stay silent
    // too.
    auto pending = send(*client, u"posts/recent"_s);
    int calls = 0;
    client->sendGet(
        u"posts/all"_s, {},
        [&](const QByteArray&, int) {
            ++calls;
            // Drops the test's reference while the client is still busy calling this very
            // callback, so whatever the client does after the call must not depend on that
            // reference.
            client.reset();
        },
        [&](int, int) { ++calls; });
    ASSERT_TRUE(corvat::test::waitUntil([&] { return calls > 0; }));
    // Gives a second answer, or one for the pending request, time to show up.
    corvat::test::spin(100);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(client, nullptr);
    EXPECT_EQ(pending->calls, 0);
}

}  // namespace
