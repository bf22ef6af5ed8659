// A stand-in for the bookmarking service on 127.0.0.1, for runs of the real program: it answers
// with the recorded answers of tests/fixtures and writes every request it sees to a log.
//
//   corvat_test_service PORT LOG USER PASSWORD
//
// user/api_token answers the recorded token for USER:PASSWORD (Basic) and 401 otherwise.

#include "support/TestHttpServer.h"
#include "support/TestUtil.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

using corvat::test::TestHttpServer;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 5) {
        std::fprintf(stderr, "usage: corvat_test_service PORT LOG USER PASSWORD\n");
        return 2;
    }
    const auto port = quint16(arguments[1].toUInt());
    QFile log(arguments[2]);
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) return 2;
    const QByteArray basic = "Basic " + (arguments[3] + ':' + arguments[4]).toUtf8().toBase64();

    TestHttpServer server;
    const auto recorded = [](const char* name) {
        return TestHttpServer::Response::fromRecording(corvat::test::fixture(QStringLiteral("service-recordings/") + name));
    };
    const TestHttpServer::Response token = recorded("user-api_token-099160.json");
    TestHttpServer::Response refused;
    refused.status = 401;
    refused.body = "{\"error\":\"unauthorized\"}";
    server.serve("/v1/posts/update", recorded("posts-update-7ebbe1.json"));
    TestHttpServer::Response all;
    all.body = corvat::test::fixture(QStringLiteral("service-posts/all_pins_mockito.json"));
    server.serve("/v1/posts/all", all);
    server.setHandler([&](const TestHttpServer::Request& request) -> std::optional<TestHttpServer::Response> {
        log.write(request.method + ' ' + request.target + " authorization=" + request.header("authorization") + '\n');
        if (request.path == "/v1/user/api_token") return request.header("authorization") == basic ? token : refused;
        return std::nullopt;
    });
    if (!server.listen(port)) {
        std::fprintf(stderr, "cannot listen on port %u\n", unsigned(port));
        return 1;
    }
    return app.exec();
}
