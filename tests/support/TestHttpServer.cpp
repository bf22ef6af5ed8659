/*
 * Serves canned HTTP answers from the event loop, driven by socket signals. accept() registers
 * each connection, read() gathers bytes until head and body are complete, records the request and
 * asks respond() for an answer, and write() sends it, handing the body to trickle() when it should
 * go out in pieces. The entry in connections_ lives until the socket disconnects, and its answered
 * flag limits a connection to one answer. Since everything waits for signals and timers, the
 * caller has to keep the event loop running.
 */
#include "support/TestHttpServer.h"
#include "support/TestUtil.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace corvat::test {

namespace {

constexpr qsizetype maximumHeadSize = 64 * 1024;

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Framing headers the server always writes itself.
bool isFramingHeader(const QByteArray& name) {
    // Only content-length and connection are written anew by write(); the others are dropped. A
    // content-encoding header, for one, would make the client try to decode a body that is sent as
    // it stands.
    const QByteArray lower = name.toLower();
    return lower == "content-length" || lower == "connection" || lower == "keep-alive" ||
           lower == "transfer-encoding" || lower == "content-encoding";
}

// Parses the request head (without the blank line). False when it is not a request line.
bool parseHead(const QByteArray& head, TestHttpServer::Request& request) {
    // Splitting at the line feed leaves a carriage return on each line, which trimmed() removes.
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/")) return false;
    request.method = requestLine[0];
    request.target = requestLine[1];
    // A target of /v1/posts/all?tag=a gives the path /v1/posts/all, which routes are looked up by,
    // and the query tag=a.
    const qsizetype question = request.target.indexOf('?');
    request.path = question < 0 ? request.target : request.target.left(question);
    request.query = question < 0 ? QByteArray() : request.target.mid(question + 1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        // A repeated header is joined into one value with a comma, in the order received.
        auto existing = request.headers.find(name);
        if (existing == request.headers.end()) {
            request.headers.insert(name, value);
        } else {
            *existing += ", " + value;
        }
    }
    return true;
}

}  // namespace

TestHttpServer::Response TestHttpServer::Response::recorded(const QString& name) {
    return fromRecording(fixture(QStringLiteral("service-recordings/") + name));
}

TestHttpServer::Response TestHttpServer::Response::fromRecording(const QByteArray& recordingJson) {
    // Missing or unreadable JSON yields an empty object here, and so a response with status 200,
    // no headers and an empty body.
    const QJsonObject recorded = QJsonDocument::fromJson(recordingJson).object().value(u"response"_s).toObject();
    Response response;
    response.status = recorded.value(u"statusCode"_s).toInt(200);
    const QString body = recorded.value(u"body"_s).toString();
    response.body = recorded.value(u"bodyEncoding"_s).toString() == QLatin1String("base64")
                        ? QByteArray::fromBase64(body.toLatin1())
                        : body.toUtf8();
    const QJsonObject headers = recorded.value(u"headers"_s).toObject();
    // Drops the default content-type, so that the answer carries only recorded headers.
    response.headers.clear();
    for (auto it = headers.begin(); it != headers.end(); ++it) {
        const QByteArray name = it.key().toUtf8();
        if (isFramingHeader(name)) continue;
        // An array stands for a header that occurred several times; each value gets a header line
        // of its own.
        if (it.value().isArray()) {
            for (const QJsonValue& value : it.value().toArray())
                response.headers.append({name, value.toString().toUtf8()});
        } else {
            response.headers.append({name, it.value().toVariant().toString().toUtf8()});
        }
    }
    return response;
}

TestHttpServer::Response TestHttpServer::Response::redirect(int status, const QByteArray& location) {
    Response response;
    response.status = status;
    response.headers = {{"location", location}};
    return response;
}

QList<QPair<QString, QString>> TestHttpServer::Request::queryItems() const {
    QList<QPair<QString, QString>> items;
    // Split before decoding, so an escaped separator stays inside its value: tag=a%26b&x gives
    // (tag, a&b) and (x, empty). A plus sign is left as it is.
    for (const QByteArray& pair : query.split('&')) {
        if (pair.isEmpty()) continue;
        const qsizetype equals = pair.indexOf('=');
        const QByteArray key = equals < 0 ? pair : pair.left(equals);
        const QByteArray value = equals < 0 ? QByteArray() : pair.mid(equals + 1);
        items.append({QUrl::fromPercentEncoding(key), QUrl::fromPercentEncoding(value)});
    }
    return items;
}

TestHttpServer::TestHttpServer() {
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] { accept(); });
}

TestHttpServer::~TestHttpServer() {
    const auto connections = std::exchange(connections_, {});
    for (const auto& [socket, connection] : connections) {
        // Cuts the signal handlers first. Otherwise abort() would run the disconnected handler,
        // which schedules a deletion of the socket that is deleted right here.
        socket->disconnect();
        socket->abort();
        delete socket;
    }
    server_.close();
}

// Port 0 lets the system pick a free port, which baseUrl() then reports.
bool TestHttpServer::listen(quint16 port) { return server_.listen(QHostAddress::LocalHost, port); }

void TestHttpServer::close() { server_.close(); }

QUrl TestHttpServer::baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server_.serverPort())); }

void TestHttpServer::serve(const QByteArray& path, const Response& response) { serveQueue(path, {response}); }

void TestHttpServer::serveQueue(const QByteArray& path, const QList<Response>& responses) {
    // Replaces the whole route, so the count of answers already given starts again at 0.
    routes_[path] = Route{responses, 0};
}

int TestHttpServer::requestCount(const QByteArray& path) const {
    return static_cast<int>(std::count_if(requests_.begin(), requests_.end(),
                                          [&](const Request& request) { return request.path == path; }));
}

void TestHttpServer::accept() {
    // One newConnection signal may stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        connections_[socket] = Connection{};
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
            connections_.erase(socket);
            // The socket is still emitting its own signal here, so its deletion has to wait for
            // the event loop.
            socket->deleteLater();
        });
        // Bytes that came in before the handler was connected may not be announced again.
        if (socket->bytesAvailable() > 0) read(socket);
    }
}

void TestHttpServer::read(QTcpSocket* socket) {
    auto found = connections_.find(socket);
    if (found == connections_.end()) return;
    Connection& connection = found->second;
    // Read even on an answered connection, so that late bytes are discarded and do not pile up in
    // the socket.
    const QByteArray data = socket->readAll();
    if (connection.answered) return;
    connection.received += data;

    const qsizetype headEnd = connection.received.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        if (connection.received.size() > maximumHeadSize) {
            connection.answered = true;
            Response tooLarge;
            tooLarge.status = 431;
            write(socket, tooLarge);
        }
        return;
    }

    Request request;
    if (!parseHead(connection.received.left(headEnd), request)) {
        connection.answered = true;
        Response bad;
        bad.status = 400;
        write(socket, bad);
        return;
    }
    bool lengthOk = true;
    // A missing or malformed length clears lengthOk, and the request is then recorded with an
    // empty body.
    const qsizetype bodyLength = request.header("content-length").toLongLong(&lengthOk);
    const qsizetype bodyStart = headEnd + 4;
    if (lengthOk && bodyLength > 0) {
        // Nothing is marked or recorded yet, so the next bytes parse the head again. With the head
        // ending at 100 and a length of 20, the body starts at 104 and the wait lasts until 124
        // bytes are in.
        if (connection.received.size() - bodyStart < bodyLength) return;  // more to come
        request.body = connection.received.mid(bodyStart, bodyLength);
    }
    connection.answered = true;
    connection.received.clear();

    // Recorded before the answer is chosen, so requests that are delayed or never answered count
    // too, while those refused above do not.
    requests_.append(request);
    const Response response = respond(request);
    if (response.neverAnswer) return;
    if (response.delayMs > 0) {
        // With the socket as context, the timer is dropped if the socket is deleted first.
        QTimer::singleShot(response.delayMs, socket, [socket, response] { write(socket, response); });
    } else {
        write(socket, response);
    }
}

TestHttpServer::Response TestHttpServer::respond(const Request& request) {
    if (handler_) {
        if (std::optional<Response> answer = handler_(request)) return *answer;
    }
    auto route = routes_.find(request.path);
    if (route == routes_.end() || route->second.responses.isEmpty()) {
        Response notFound;
        notFound.status = 404;
        notFound.body = "Not Found";
        return notFound;
    }
    Route& served = route->second;
    // The last answer repeats once the list is used up: two answers are served as index 0, 1, 1
    // and so on.
    const qsizetype index = std::min(served.next, served.responses.size() - 1);
    ++served.next;
    return served.responses[index];
}

void TestHttpServer::write(QTcpSocket* socket, const Response& response) {
    // The client may have hung up during the delay.
    if (socket->state() != QAbstractSocket::ConnectedState) return;
    QByteArray data = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    for (const auto& [name, value] : response.headers) {
        if (isFramingHeader(name)) continue;
        data += name + ": " + value + "\r\n";
    }
    // States the full body size even if trickling stalls earlier, so the client keeps expecting
    // the rest.
    data += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    data += "Connection: close\r\n\r\n";
    if (response.trickleIntervalMs > 0) {
        socket->write(data);
        trickle(socket, response, 0);
        return;
    }
    data += response.body;
    socket->write(data);
    // Closes only after the pending bytes are written.
    socket->disconnectFromHost();
}

void TestHttpServer::trickle(QTcpSocket* socket, const Response& response, qsizetype sent) {
    QTimer::singleShot(response.trickleIntervalMs, socket, [socket, response, sent] {
        if (socket->state() != QAbstractSocket::ConnectedState) return;
        // At least one byte per step keeps the body moving. For 10 bytes in pieces of 4 the ends
        // are 4, 8 and 10; with a stall after 6 they are 4 and 6, and then no new timer is set and
        // the line stays open.
        qsizetype end = std::min(sent + std::max<qsizetype>(response.trickleBytes, 1), response.body.size());
        if (response.stallAfterBytes >= 0) end = std::min(end, response.stallAfterBytes);
        socket->write(response.body.mid(sent, end - sent));
        if (end == response.body.size()) {
            socket->disconnectFromHost();
        } else if (end != response.stallAfterBytes) {
            trickle(socket, response, end);
        }
    });
}

}  // namespace corvat::test
