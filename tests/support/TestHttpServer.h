#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QTcpServer>
#include <QUrl>

#include <functional>
#include <map>
#include <optional>

class QTcpSocket;

namespace corvat::test {

// A small HTTP/1.1 server on 127.0.0.1 that runs on the caller's event loop. It answers one
// request per connection (always with "Connection: close") from canned responses per path.
class TestHttpServer {
public:
    struct Response {
        int status = 200;
        QByteArray body;
        // Content-Length and Connection are always written by the server itself.
        QList<QPair<QByteArray, QByteArray>> headers{{"content-type", "text/plain; charset=utf-8"}};
        bool neverAnswer = false;  // keep the connection open without a word
        int delayMs = 0;
        // Above zero: the head goes out at once and the body in pieces of trickleBytes, one piece
        // every trickleIntervalMs; stallAfterBytes >= 0 stops sending (line kept open) after that
        // many body bytes.
        int trickleIntervalMs = 0;
        qsizetype trickleBytes = 1;
        qsizetype stallAfterBytes = -1;

        // Status, headers and body of a recorded exchange (the "response" object of the JSON).
        static Response fromRecording(const QByteArray& recordingJson);
        // The same for a recording of the service in tests/fixtures/service-recordings.
        static Response recorded(const QString& name);
        static Response redirect(int status, const QByteArray& location);
    };

    struct Request {
        QByteArray method;
        QByteArray target;  // path and query exactly as on the request line
        QByteArray path;
        QByteArray query;
        QMap<QByteArray, QByteArray> headers;  // names in lower case
        QByteArray body;

        QByteArray header(const QByteArray& lowerName) const { return headers.value(lowerName); }
        bool hasHeader(const QByteArray& lowerName) const { return headers.contains(lowerName); }
        QList<QPair<QString, QString>> queryItems() const;  // percent-decoded
    };

    using Handler = std::function<std::optional<Response>(const Request&)>;

    TestHttpServer();
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    bool listen(quint16 port = 0);
    void close();
    quint16 port() const { return server_.serverPort(); }
    QUrl baseUrl() const;  // "http://127.0.0.1:<port>/"

    // Answers for an exact path such as "/v1/posts/all"; a later call for the same path wins.
    void serve(const QByteArray& path, const Response& response);
    // Successive answers for a path; the last one repeats.
    void serveQueue(const QByteArray& path, const QList<Response>& responses);
    // Asked first for every request; no value falls back to the served paths (then 404).
    void setHandler(Handler handler) { handler_ = std::move(handler); }

    QList<Request> requests() const { return requests_; }
    void clearRequests() { requests_.clear(); }
    int requestCount(const QByteArray& path) const;

private:
    struct Connection {
        QByteArray received;
        bool answered = false;  // later bytes (a second request on a kept-alive line) are ignored
    };
    struct Route {
        QList<Response> responses;
        qsizetype next = 0;
    };

    void accept();
    void read(QTcpSocket* socket);
    Response respond(const Request& request);
    static void write(QTcpSocket* socket, const Response& response);
    static void trickle(QTcpSocket* socket, const Response& response, qsizetype sent);

    QTcpServer server_;
    std::map<QTcpSocket*, Connection> connections_;  // open connections
    std::map<QByteArray, Route> routes_;
    Handler handler_;
    QList<Request> requests_;
};

}  // namespace corvat::test
