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

using corvat::HTTPClient;
using corvat::test::TestHttpServer;
namespace HTTPError = corvat::HTTPError;

namespace {

struct Outcome {
    int calls = 0;
    bool succeeded = false;
    QByteArray body;
    int code = 0;
    int status = 0;
    bool onMainThread = false;
};

// Sends a GET and returns a shared outcome the callbacks fill in.
std::shared_ptr<Outcome> send(HTTPClient& client, const QString& path, const HTTPClient::Parameters& parameters = {}) {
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

Outcome fetch(HTTPClient& client, const QString& path, const HTTPClient::Parameters& parameters = {}) {
    auto outcome = send(client, path, parameters);
    EXPECT_TRUE(corvat::test::waitUntil([&] { return outcome->calls > 0; }, 15000)) << path.toStdString();
    return *outcome;
}

class HTTPClientWireTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.listen());
        client = HTTPClient::createClient(server.baseUrl().resolved(QUrl("v1/")));
    }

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
    const std::vector<Case> cases = {
        {"empty", {}, ""},
        {"keys sorted", {{"start", 0}, {"auth_token", "alice:ABC"}, {"meta", 1}, {"format", "json"}},
         "auth_token=alice%3AABC&format=json&meta=1&start=0"},
        {"case-insensitive order", {{"b", "2"}, {"C", "3"}, {"a", "1"}, {"B2", "4"}}, "a=1&b=2&B2=4&C=3"},
        {"equal keys keep their order", {{"tag", "x"}, {"Tag", "y"}, {"TAG", "z"}}, "tag=x&Tag=y&TAG=z"},
        {"reserved characters escaped", {{"v", ":/?&=;+!@#$()',* %"}},
         "v=%3A%2F%3F%26%3D%3B%2B%21%40%23%24%28%29%27%2C%2A%20%25"},
        {"other punctuation escaped", {{"v", "\"<>\\^`{|}"}}, "v=%22%3C%3E%5C%5E%60%7B%7C%7D"},
        {"control characters escaped", {{"v", "a\tb\nc"}}, "v=a%09b%0Ac"},
        {"unreserved and brackets left", {{"tags[]", "a-b.c_d~e[0]"}}, "tags[]=a-b.c_d~e[0]"},
        {"keys escaped too", {{"a b", "c"}}, "a%20b=c"},
        {"UTF-8", {{"title", QString::fromUtf8("무")}, {"name", QString::fromUtf8("无标题")}},
         "name=%E6%97%A0%E6%A0%87%E9%A2%98&title=%EB%AC%B4"},
        {"numbers and bools",
         {{"a", 0}, {"b", 1428400800.0}, {"c", 1.5}, {"d", true}, {"e", false}, {"f", qlonglong(-42)}, {"g", 0.0}},
         "a=0&b=1428400800&c=1.5&d=1&e=0&f=-42&g=0"},
        {"empty value kept", {{"q", ""}}, "q="},
        {"invalid values left out", {{"a", QVariant()}, {"b", "x"}, {"c", QVariant()}}, "b=x"},
        {"only invalid values", {{"a", QVariant()}}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HTTPClient::queryString(c.parameters), c.expected) << c.name;
    }
}

TEST(HTTPClientQueryTest, TextFormOfValues) {
    const std::vector<std::pair<QVariant, QString>> cases = {
        {QString("as is: A b%"), "as is: A b%"},
        {0, "0"},
        {-7, "-7"},
        {1428400800.0, "1428400800"},
        {1.5, "1.5"},
        {0.1, "0.1"},
        {qulonglong(18446744073709551615ULL), "18446744073709551615"},
        {true, "1"},
        {false, "0"},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(HTTPClient::textForm(value), expected) << value.toString().toStdString();
    }
}

TEST(HTTPClientQueryTest, AcceptLanguageWeighsAtMostSixLanguages) {
    const std::vector<std::pair<QStringList, QByteArray>> cases = {
        {{}, ""},
        {{"en-US"}, "en-US;q=1"},
        {{"en-US", "de"}, "en-US;q=1, de;q=0.9"},
        {{"a", "b", "c", "d", "e", "f"}, "a;q=1, b;q=0.9, c;q=0.8, d;q=0.7, e;q=0.6, f;q=0.5"},
        {{"a", "b", "c", "d", "e", "f", "g", "h"}, "a;q=1, b;q=0.9, c;q=0.8, d;q=0.7, e;q=0.6, f;q=0.5"},
    };
    for (const auto& [languages, expected] : cases) {
        EXPECT_EQ(HTTPClient::acceptLanguage(languages), expected) << languages.join(',').toStdString();
    }
}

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
    const std::vector<Case> cases = {
        {"posts/all", {}, "https://api.pinboard.in/v1/posts/all"},
        {"posts/all", {{"x", QVariant()}}, "https://api.pinboard.in/v1/posts/all"},
        {"posts/all", {{"format", "json"}, {"auth_token", "a:B"}},
         "https://api.pinboard.in/v1/posts/all?auth_token=a%3AB&format=json"},
        {"posts/get?x=1", {{"format", "json"}}, "https://api.pinboard.in/v1/posts/get?x=1&format=json"},
        {"tags/get", {{"v", "[a]+b c/d"}}, "https://api.pinboard.in/v1/tags/get?v=[a]%2Bb%20c%2Fd"},
    };
    const auto client = HTTPClient::createClient(QUrl("https://api.pinboard.in/v1/"));
    for (const Case& c : cases) {
        EXPECT_EQ(client->requestUrl(c.path, c.parameters).toEncoded(), c.expected) << c.path.toStdString();
    }
}

// --- Requests on the wire ------------------------------------------------------------------------

TEST_F(HTTPClientWireTest, RequestLineAndDefaultHeaders) {
    server.serve("/v1/posts/all", {});
    fetch(*client, "posts/all", {{"start", 0}, {"format", "json"}, {"auth_token", "alice:ABC"}, {"meta", true}});

    const TestHttpServer::Request request = onlyRequest();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/v1/posts/all?auth_token=alice%3AABC&format=json&meta=1&start=0");
    EXPECT_EQ(request.header("accept-language"), HTTPClient::acceptLanguage(QLocale::system().uiLanguages()));
    EXPECT_FALSE(request.header("accept-language").isEmpty());
    EXPECT_EQ(request.header("user-agent"), HTTPClient::userAgent());
    EXPECT_FALSE(request.hasHeader("authorization"));
    EXPECT_FALSE(request.hasHeader("cookie"));
}

TEST_F(HTTPClientWireTest, QueryReachesTheServerUnchanged) {
    const QString tricky = QString::fromUtf8(":/?&=;+!@#$()',* %\"<>\\^`{|}[]._~무");
    server.serve("/v1/tags/get", {});
    fetch(*client, "tags/get", {{"tag", tricky}, {"Count", 1.5}, {"tags[]", QString::fromUtf8("无标题")}});

    const TestHttpServer::Request request = onlyRequest();
    EXPECT_EQ(request.target,
              "/v1/tags/get?Count=1.5&tag=%3A%2F%3F%26%3D%3B%2B%21%40%23%24%28%29%27%2C%2A%20%25%22%3C%3E%5C%5E%60"
              "%7B%7C%7D[]._~%EB%AC%B4&tags[]=%E6%97%A0%E6%A0%87%E9%A2%98");
    const QList<QPair<QString, QString>> expectedItems = {
        {"Count", "1.5"}, {"tag", tricky}, {"tags[]", QString::fromUtf8("无标题")}};
    EXPECT_EQ(request.queryItems(), expectedItems);
}

TEST_F(HTTPClientWireTest, QuestionMarkOnlyWithParameters) {
    server.serve("/v1/user/api_token", {});
    server.serve("/v1/posts/get", {});
    fetch(*client, "user/api_token");
    fetch(*client, "user/api_token", {{"unset", QVariant()}});
    fetch(*client, "posts/get?url=x", {{"format", "json"}});

    const QList<TestHttpServer::Request> requests = server.requests();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].target, "/v1/user/api_token");
    EXPECT_EQ(requests[1].target, "/v1/user/api_token");
    EXPECT_EQ(requests[2].target, "/v1/posts/get?url=x&format=json");
}

TEST_F(HTTPClientWireTest, AuthorizationFollowsTheLatestSetting) {
    server.serve("/v1/posts/update", {});
    client->setBasicAuth("alice", "secret");
    EXPECT_TRUE(client->hasAuth());
    fetch(*client, "posts/update");
    client->setBasicAuth(QString::fromUtf8("jörg"), QString::fromUtf8("pä ss"));
    fetch(*client, "posts/update");
    client->setTokenAuth("alice:ABC");
    fetch(*client, "posts/update");
    client->clearAuth();
    EXPECT_FALSE(client->hasAuth());
    fetch(*client, "posts/update");

    const QList<TestHttpServer::Request> requests = server.requests();
    ASSERT_EQ(requests.size(), 4);
    EXPECT_EQ(requests[0].header("authorization"), "Basic YWxpY2U6c2VjcmV0");
    EXPECT_EQ(requests[1].header("authorization"), "Basic asO2cmc6cMOkIHNz");
    EXPECT_EQ(requests[2].header("authorization"), "Token token=\"alice:ABC\"");
    EXPECT_FALSE(requests[3].hasHeader("authorization"));
}

// --- Answers -------------------------------------------------------------------------------------

TEST_F(HTTPClientWireTest, SuccessPassesTheBodyBytesExactly) {
    const QByteArray recording = corvat::test::fixture("service-recordings/posts-update-7ebbe1.json");
    ASSERT_FALSE(recording.isEmpty());
    server.serve("/v1/posts/update", TestHttpServer::Response::fromRecording(recording));
    TestHttpServer::Response created;
    created.status = 201;
    created.body = QByteArray("\0\x01\xff", 3);
    server.serve("/v1/posts/add", created);
    TestHttpServer::Response empty;
    empty.status = 204;
    server.serve("/v1/posts/delete", empty);

    const Outcome update = fetch(*client, "posts/update", {{"format", "json"}});
    EXPECT_TRUE(update.succeeded);
    EXPECT_EQ(update.status, 200);
    EXPECT_EQ(update.body, QByteArray("{\"update_time\":\"2014-01-29T09:42:58Z\"}\n\t\n"));

    const Outcome add = fetch(*client, "posts/add");
    EXPECT_TRUE(add.succeeded);
    EXPECT_EQ(add.status, 201);
    EXPECT_EQ(add.body, QByteArray("\0\x01\xff", 3));

    const Outcome remove = fetch(*client, "posts/delete");
    EXPECT_TRUE(remove.succeeded);
    EXPECT_EQ(remove.status, 204);
    EXPECT_TRUE(remove.body.isEmpty());
}

TEST_F(HTTPClientWireTest, StatusOutsideSuccessRangeIsBadStatus) {
    for (int status : {400, 401, 403, 404, 429, 500, 503}) {
        TestHttpServer::Response response;
        response.status = status;
        response.body = "Nope";
        server.serve("/v1/posts/recent", response);
        const Outcome outcome = fetch(*client, "posts/recent");
        EXPECT_FALSE(outcome.succeeded) << status;
        EXPECT_EQ(outcome.code, HTTPError::BadStatus) << status;
        EXPECT_EQ(outcome.status, status);
    }
    const Outcome unknown = fetch(*client, "no/such/path");
    EXPECT_EQ(unknown.code, HTTPError::BadStatus);
    EXPECT_EQ(unknown.status, 404);
}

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
    const Outcome timedOut = fetch(*client, "posts/all");
    EXPECT_GE(elapsed.elapsed(), 190);
    EXPECT_EQ(timedOut.code, HTTPError::TimedOut);
    EXPECT_EQ(timedOut.status, 0);

    auto slowOutcome = send(*client, "posts/dates");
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
    trickled.trickleBytes = (trickled.body.size() + 39) / 40;
    server.serve("/v1/posts/all", trickled);
    client->setTimeoutMs(200);

    QElapsedTimer elapsed;
    elapsed.start();
    auto outcome = send(*client, "posts/all");
    ASSERT_TRUE(corvat::test::waitUntil([&] { return outcome->calls > 0; }, 15000));
    EXPECT_GE(elapsed.elapsed(), 1000);
    EXPECT_TRUE(outcome->succeeded) << "failed with " << outcome->code;
    EXPECT_EQ(outcome->body, trickled.body);
    EXPECT_EQ(outcome->calls, 1);
}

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
    const Outcome outcome = fetch(*client, "posts/all");
    // Counted from the last byte (about 150 ms in, so near 350 ms), not from the start (200 ms); a
    // coarse timer may fire a little early.
    EXPECT_GE(elapsed.elapsed(), 300);
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_EQ(outcome.code, HTTPError::TimedOut);
}

TEST(HTTPClientFailureTest, ConnectionRefused) {
    quint16 port = 0;
    {
        TestHttpServer closed;
        ASSERT_TRUE(closed.listen());
        port = closed.port();
    }
    const auto client = HTTPClient::createClient(QUrl(QString("http://127.0.0.1:%1/v1/").arg(port)));
    const Outcome outcome = fetch(*client, "posts/all");
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_EQ(outcome.code, HTTPError::CannotConnect);
    EXPECT_EQ(outcome.status, 0);
}

TEST(HTTPClientFailureTest, UnresolvableHostIsOffline) {
    const auto client = HTTPClient::createClient(QUrl("http://nonexistent.invalid/v1/"));
    const Outcome outcome = fetch(*client, "posts/all");
    EXPECT_EQ(outcome.code, HTTPError::Offline);
    EXPECT_EQ(outcome.status, 0);
}

// --- Redirects -----------------------------------------------------------------------------------

TEST_F(HTTPClientWireTest, RedirectToAnotherOriginIsNotFollowed) {
    TestHttpServer other;
    ASSERT_TRUE(other.listen());
    other.serve("/v1/posts/all", {});
    const QByteArray elsewhere = other.baseUrl().resolved(QUrl("v1/posts/all")).toEncoded();
    server.serve("/v1/posts/all", TestHttpServer::Response::redirect(302, elsewhere));
    client->setTokenAuth("alice:ABC");

    const Outcome outcome = fetch(*client, "posts/all");
    corvat::test::spin(100);
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_EQ(outcome.code, HTTPError::BadStatus);
    EXPECT_EQ(outcome.status, 302);
    EXPECT_TRUE(other.requests().isEmpty());
}

TEST_F(HTTPClientWireTest, RedirectWithinTheOriginKeepsAuthorization) {
    server.serve("/v1/posts/old", TestHttpServer::Response::redirect(302, "/v1/posts/new?x=1"));
    TestHttpServer::Response moved;
    moved.body = "moved";
    server.serve("/v1/posts/new", moved);
    client->setTokenAuth("alice:ABC");

    const Outcome outcome = fetch(*client, "posts/old");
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
    bool start() {
        if (!dir_.isValid()) return false;
        const QString key = dir_.filePath("key.pem");
        const QString cert = dir_.filePath("cert.pem");
        QProcess openssl;
        openssl.setProcessChannelMode(QProcess::MergedChannels);
        openssl.start("/usr/bin/openssl",
                      {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                       key, "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                       "subjectAltName=IP:127.0.0.1"});
        if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0)
            return false;
        const QList<QSslCertificate> certificates = QSslCertificate::fromPath(cert);
        QFile keyFile(key);
        if (certificates.isEmpty() || !keyFile.open(QIODevice::ReadOnly)) return false;
        certificate_ = certificates.first();
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(certificate_);
        configuration.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec));
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        server_.setSslConfiguration(configuration);
        QObject::connect(&server_, &QTcpServer::pendingConnectionAvailable, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->readAll().contains("\r\n\r\n")) return;
                    ++requests_;
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: 6\r\nConnection: close\r\n\r\nsecure");
                    socket->disconnectFromHost();
                });
            }
        });
        return server_.listen(QHostAddress::LocalHost);
    }
    QUrl baseUrl() const { return QUrl(QString("https://127.0.0.1:%1/").arg(server_.serverPort())); }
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
    const Outcome refused = fetch(*untrusting, "v1/posts/all");
    EXPECT_FALSE(refused.succeeded);
    EXPECT_EQ(refused.code, HTTPError::SecureConnectionFailed);
    EXPECT_EQ(tls.requests(), 0);

    // The same server is fine once its certificate is trusted, so the failure above was verification.
    const QSslConfiguration original = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = original;
    trusting.addCaCertificate(tls.certificate());
    QSslConfiguration::setDefaultConfiguration(trusting);
    const auto trustingClient = HTTPClient::createClient(tls.baseUrl());
    const Outcome accepted = fetch(*trustingClient, "v1/posts/all");
    QSslConfiguration::setDefaultConfiguration(original);
    EXPECT_TRUE(accepted.succeeded) << accepted.code;
    EXPECT_EQ(accepted.body, "secure");
}

// --- Threads and lifetime ------------------------------------------------------------------------

TEST_F(HTTPClientWireTest, SendFromOtherThreadsAnswersOnTheMainThread) {
    server.serve("/v1/posts/all", {});
    std::shared_ptr<Outcome> fromStdThread;
    std::thread worker([&] { fromStdThread = send(*client, "posts/all", {{"from", "std"}}); });
    worker.join();

    std::shared_ptr<Outcome> fromQThread;
    QThread* qthread = QThread::create([&] { fromQThread = send(*client, "posts/all", {{"from", "qt"}}); });
    qthread->start();
    ASSERT_TRUE(qthread->wait(5000));
    delete qthread;

    for (const auto& outcome : {fromStdThread, fromQThread}) {
        ASSERT_TRUE(corvat::test::waitUntil([&] { return outcome->calls > 0; }));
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

    auto stuck = send(*client, "posts/all");
    auto late = send(*client, "posts/recent");
    ASSERT_TRUE(corvat::test::waitUntil([&] { return server.requests().size() == 2; }));
    client.reset();
    corvat::test::spin(200);
    EXPECT_EQ(stuck->calls, 0);
    EXPECT_EQ(late->calls, 0);
}

TEST_F(HTTPClientWireTest, ClientMayBeReleasedFromItsOwnCallback) {
    server.serve("/v1/posts/all", {});
    TestHttpServer::Response silent;
    silent.neverAnswer = true;
    server.serve("/v1/posts/recent", silent);
    auto pending = send(*client, "posts/recent");
    int calls = 0;
    client->sendGet(
        "posts/all", {},
        [&](const QByteArray&, int) {
            ++calls;
            client.reset();
        },
        [&](int, int) { ++calls; });
    ASSERT_TRUE(corvat::test::waitUntil([&] { return calls > 0; }));
    corvat::test::spin(100);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(client, nullptr);
    EXPECT_EQ(pending->calls, 0);
}

}  // namespace
