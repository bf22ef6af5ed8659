// A stand-in for the bookmarking service on 127.0.0.1, for runs of the real program: it answers
// with the recorded answers of tests/fixtures and writes every request it sees to a log.
//
//   corvat_test_service PORT LOG USER PASSWORD [ALL_POSTS]
//
// posts/all answers the recorded list, or the contents of the file ALL_POSTS when one is named.
// user/api_token answers the recorded token for USER:PASSWORD (Basic) and 401 otherwise.
// posts/add keeps the bookmark it is given (and refuses one whose URL holds "refused", and the
// first add of one whose URL holds "refuse-once"); posts/get answers the kept bookmark of the
// asked URL.

#include "support/TestHttpServer.h"
#include "support/TestUtil.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSet>

#include <cstdio>

using namespace Qt::StringLiterals;

using corvat::test::TestHttpServer;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 5 && arguments.size() != 6) {
        std::fprintf(stderr, "usage: corvat_test_service PORT LOG USER PASSWORD [ALL_POSTS]\n");
        return 2;
    }
    const auto port = quint16(arguments[1].toUInt());
    QFile log(arguments[2]);
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) return 2;
    const QByteArray basic = "Basic " + QString(arguments[3] + u':' + arguments[4]).toUtf8().toBase64();

    TestHttpServer server;
    const auto recorded = [](const char* name) {
        return TestHttpServer::Response::recorded(QString::fromLatin1(name));
    };
    const TestHttpServer::Response token = recorded("user-api_token-099160.json");
    TestHttpServer::Response refused;
    refused.status = 401;
    refused.body = "{\"error\":\"unauthorized\"}";
    server.serve("/v1/posts/update", recorded("posts-update-7ebbe1.json"));
    TestHttpServer::Response all;
    if (arguments.size() == 6) {
        QFile allPosts(arguments[5]);
        if (!allPosts.open(QIODevice::ReadOnly)) return 2;
        all.body = allPosts.readAll();
    } else {
        all.body = corvat::test::fixture(QStringLiteral("service-posts/all_pins_mockito.json"));
    }
    server.serve("/v1/posts/all", all);
    server.serve("/v1/posts/suggest", recorded("posts-suggest-99dfe8.json"));
    QMap<QString, QJsonObject> added;  // by URL
    QSet<QString> refusedOnce;
    const auto json = [](const QJsonObject& object) {
        TestHttpServer::Response response;
        response.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
        return response;
    };
    server.setHandler([&](const TestHttpServer::Request& request) -> std::optional<TestHttpServer::Response> {
        log.write(request.method + ' ' + request.target + " authorization=" + request.header("authorization") + '\n');
        if (request.path == "/v1/user/api_token") return request.header("authorization") == basic ? token : refused;
        QMap<QString, QString> query;
        for (const auto& [name, value] : request.queryItems()) query.insert(name, value);
        const QString url = query.value(QStringLiteral("url"));
        if (request.path == "/v1/posts/add") {
            if (url.contains(QStringLiteral("refused")))
                return json({{QStringLiteral("result_code"), QStringLiteral("something went wrong")}});
            if (url.contains(QStringLiteral("refuse-once")) && !refusedOnce.contains(url)) {
                refusedOnce.insert(url);
                return json({{QStringLiteral("result_code"), QStringLiteral("something went wrong")}});
            }
            const QString time = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
            const QByteArray hash = QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Md5).toHex();
            added.insert(url, QJsonObject{{u"href"_s, url},
                                          {u"description"_s, query.value(QStringLiteral("description"))},
                                          {u"extended"_s, query.value(QStringLiteral("extended"))},
                                          {u"tags"_s, query.value(QStringLiteral("tags"))},
                                          {u"shared"_s, query.value(QStringLiteral("shared"), QStringLiteral("yes"))},
                                          {u"toread"_s, query.value(QStringLiteral("toread"), QStringLiteral("no"))},
                                          {u"time"_s, time},
                                          {u"hash"_s, QString::fromLatin1(hash)},
                                          {u"meta"_s, QString::fromLatin1(hash + time.toLatin1().toHex())}});
            return json({{u"result_code"_s, u"done"_s}});
        }
        if (request.path == "/v1/posts/get") {
            QJsonArray posts;
            if (added.contains(url)) posts.append(added.value(url));
            return json({{u"date"_s, QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
                         {u"user"_s, u"alice"_s},
                         {u"posts"_s, posts}});
        }
        return std::nullopt;
    });
    if (!server.listen(port)) {
        std::fprintf(stderr, "cannot listen on port %u\n", unsigned(port));
        return 1;
    }
    return app.exec();
}
