/*
 * Sends GET requests through one QNetworkAccessManager and reports each outcome through a success
 * or a failure callback. A call from another thread is queued to the client's own thread, where
 * start() builds the request, records the reply in inFlight_ and arms a timer against silence.
 * finish() then turns the ended reply into a body or an error code. Membership in inFlight_
 * decides whether a reply may still be answered. Authorization and timeout are read when a request
 * starts, so changing them affects only later requests.
 */
#include "platform/HTTPClient.h"

#include <QCoreApplication>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringList>
#include <QSysInfo>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace corvat {

namespace {

constexpr qsizetype kParserPadding = 64;

bool isSuccessStatus(int status) { return status >= 200 && status <= 299; }

// finish() asks only when there is no failing HTTP status and the timer did not fire; an abort by
// the timer would otherwise come out here as Cancelled.
int errorCode(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError: return HTTPError::Offline;
    case QNetworkReply::TimeoutError: return HTTPError::TimedOut;
    case QNetworkReply::ConnectionRefusedError: return HTTPError::CannotConnect;
    case QNetworkReply::SslHandshakeFailedError: return HTTPError::SecureConnectionFailed;
    case QNetworkReply::OperationCanceledError: return HTTPError::Cancelled;
    default: return HTTPError::Unknown;
    }
}

// The brackets are kept on top of the characters Qt leaves alone, so "a[b]" stays as it is while
// "&" becomes "%26".
QByteArray escaped(const QString& text) { return text.toUtf8().toPercentEncoding("[]"); }

}  // namespace

// The constructor is private, which std::make_shared could not reach, hence the explicit new.
std::shared_ptr<HTTPClient> HTTPClient::createClient(const QUrl& baseUrl) {
    return std::shared_ptr<HTTPClient>(new HTTPClient(baseUrl));
}

HTTPClient::HTTPClient(const QUrl& baseUrl) : baseUrl_(baseUrl), manager_(new QNetworkAccessManager(this)) {
    manager_->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

HTTPClient::~HTTPClient() {
    // Replies still running are dropped without their callbacks, which may refer to callers that
    // are going away along with this client.
    cancelAll();
}

void HTTPClient::cancelAll() {
    const QSet<QNetworkReply*> replies = std::exchange(inFlight_, {});
    for (QNetworkReply* reply : replies) {
        // abort() emits finished() before it returns; with this connection cut, finish() is not
        // entered for a reply that is about to be deleted.
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        delete reply;
    }
}

void HTTPClient::sendGet(const QString& path, const Parameters& parameters, Success success, Failure failure) {
    if (QThread::currentThread() == thread()) {
        start(path, parameters, std::move(success), std::move(failure));
        return;
    }
    // With this client as the context object, Qt drops the queued call if the client is destroyed
    // before it runs.
    QMetaObject::invokeMethod(
        this,
        [this, path, parameters, success = std::move(success), failure = std::move(failure)]() mutable {
            start(path, parameters, std::move(success), std::move(failure));
        },
        Qt::QueuedConnection);
}

void HTTPClient::start(const QString& path, const Parameters& parameters, Success success, Failure failure) {
    QNetworkRequest request(requestUrl(path, parameters));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setTransferTimeout(0);  // the timer below decides
    const QByteArray languages = acceptLanguage(QLocale::system().uiLanguages());
    if (!languages.isEmpty()) request.setRawHeader("Accept-Language", languages);
    request.setRawHeader("User-Agent", userAgent());
    if (!authorization_.isEmpty()) request.setRawHeader("Authorization", authorization_);

    QNetworkReply* reply = manager_->get(request);
    inFlight_.insert(reply);

    // The limit is on silence, not on the whole transfer: every byte that arrives starts it again,
    // so a large answer on a slow link completes as long as it keeps coming.
    auto timedOut = std::make_shared<bool>(false);
    // As a child of the reply, the timer is deleted with it and cannot fire for a reply that is
    // gone.
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, reply, [reply, timedOut] {
        *timedOut = true;
        // The flag has to be set before this: abort() emits finished() synchronously, and finish()
        // reads the flag to tell a timeout from another abort.
        reply->abort();
    });
    // Starting a running timer begins its interval anew: with 60000 ms, data arriving at 50 s
    // moves the deadline to 110 s.
    const auto restart = [timer] { timer->start(); };
    connect(reply, &QNetworkReply::metaDataChanged, timer, restart);
    connect(reply, &QNetworkReply::downloadProgress, timer, restart);
    connect(reply, &QNetworkReply::uploadProgress, timer, restart);
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, timedOut, success = std::move(success), failure = std::move(failure)] {
                finish(reply, *timedOut, success, failure);
            });
    // A negative limit becomes 0, which does not mean "no limit": the timer then fires as soon as
    // the event loop gets to it.
    timer->setInterval(std::max(timeoutMs_, 0));
    timer->start();
}

void HTTPClient::finish(QNetworkReply* reply, bool timedOut, const Success& success, const Failure& failure) {
    if (!inFlight_.remove(reply)) return;  // answered already
    // The reply is still emitting finished() and its body is read below, so it can only be freed
    // later, from the event loop.
    reply->deleteLater();

    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusAttribute.isValid() ? statusAttribute.toInt() : 0;
    const QNetworkReply::NetworkError error = reply->error();

    int code = 0;
    // The order matters. A bad status wins over the network error Qt also sets for it, so a 404
    // gives BadStatus with status 404. A 200 whose body stalls passes this test and gives
    // TimedOut, still with status 200.
    if (statusAttribute.isValid() && !isSuccessStatus(status)) {
        code = HTTPError::BadStatus;
    } else if (timedOut) {
        code = HTTPError::TimedOut;
    } else if (error != QNetworkReply::NoError) {
        code = errorCode(error);
    } else if (!statusAttribute.isValid()) {
        code = HTTPError::Unknown;
    }

    // The callback may release this client; nothing below it may touch members.
    if (code == 0) {
        QByteArray body = reply->readAll();
        // Room past the end lets the JSON parser read a large answer where it is, without a copy.
        body.reserve(body.size() + kParserPadding);
        // The reference points into the closure held by the connection; the copy keeps the
        // callable alive whatever the callback tears down. An empty function is skipped.
        if (Success callback = success) callback(std::move(body), status);
    } else if (Failure callback = failure) {
        callback(code, status);
    }
}

void HTTPClient::setBasicAuth(const QString& user, const QString& password) {
    // User "a" and password "b" give "Basic YTpi". The first colon ends the user name, so the name
    // itself must not contain one.
    authorization_ = "Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64();
}

// Shares authorization_ with setBasicAuth(), so whichever was called last is in force.
void HTTPClient::setTokenAuth(const QString& token) { authorization_ = "Token token=\"" + token.toUtf8() + '"'; }

void HTTPClient::clearAuth() { authorization_.clear(); }

bool HTTPClient::hasAuth() const { return !authorization_.isEmpty(); }

QString HTTPClient::textForm(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Double:
    // Format 'f' keeps exponents out of the query: 2.0 gives "2" and 1e-7 gives "0.0000001".
    case QMetaType::Float: return QString::number(value.toDouble(), 'f', QLocale::FloatingPointShortest);
    case QMetaType::QByteArray: return QString::fromUtf8(value.toByteArray());
    default: return value.toString();
    }
}

QByteArray HTTPClient::queryString(const Parameters& parameters) {
    std::vector<std::pair<QString, QString>> pairs;
    pairs.reserve(parameters.size());
    for (const auto& [key, value] : parameters) {
        if (value.isValid()) pairs.emplace_back(key, textForm(value));
    }
    // Stable, so keys that differ only in case, or repeat, keep the order they were given in: B=1,
    // a=2, b=3 becomes a=2&B=1&b=3.
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
        return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
    });
    QByteArray query;
    for (const auto& [key, value] : pairs) {
        if (!query.isEmpty()) query += '&';
        query += escaped(key) + '=' + escaped(value);
    }
    return query;
}

QByteArray HTTPClient::acceptLanguage(const QStringList& preferredLanguages) {
    QByteArray header;
    for (qsizetype i = 0; i < preferredLanguages.size(); ++i) {
        const float weight = 1.0f - 0.1f * static_cast<float>(i);
        if (!header.isEmpty()) header += ", ";
        // One significant digit hides the rounding of the float weight, so the fourth language
        // gets 0.7.
        header +=
            QString::asprintf("%s;q=%0.1g", preferredLanguages.at(i).toUtf8().constData(), static_cast<double>(weight))
                .toUtf8();
        // Tested after the entry is added, so the sixth language, weighing 0.5, is still written
        // and a seventh is not.
        if (weight <= 0.5f) break;
    }
    return header;
}

QByteArray HTTPClient::userAgent() {
    QString name = QCoreApplication::applicationName();
    if (name.isEmpty()) name = QStringLiteral("Corvat");
    QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty()) version = QStringLiteral("1.0");
    // The multi-argument arg() fills all places in one pass, so a "%2" inside the application name
    // is not taken for a place.
    return QStringLiteral("%1/%2 (Linux %3)").arg(name, version, QSysInfo::kernelVersion()).toUtf8();
}

QUrl HTTPClient::requestUrl(const QString& path, const Parameters& parameters) const {
    // Standard URL resolution replaces the last segment of the base path: "items" against "/v1/"
    // gives "/v1/items", but against "/v1" it gives "/items".
    const QUrl resolved = baseUrl_.resolved(QUrl(path));
    QByteArray url = resolved.toEncoded();
    const QByteArray query = queryString(parameters);
    if (!query.isEmpty()) {
        url += resolved.hasQuery() ? '&' : '?';
        url += query;
    }
    // Joined and read back in encoded form, so the escapes made by queryString() are not escaped
    // again. StrictMode gives an invalid QUrl for malformed input instead of repairing it.
    return QUrl::fromEncoded(url, QUrl::StrictMode);
}

}  // namespace corvat
