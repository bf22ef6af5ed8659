#pragma once

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

namespace corvat {

// Error codes handed to failure callbacks, in the URL-loading form the program expects.
namespace HTTPError {
constexpr int Cancelled = -999;
constexpr int Unknown = -1;
constexpr int TimedOut = -1001;
constexpr int CannotConnect = -1004;  // connection refused
constexpr int Offline = -1009;        // no network, host not found, temporary failure
constexpr int BadStatus = -1011;      // status outside 200-299
constexpr int SecureConnectionFailed = -1202;
}  // namespace HTTPError

// One HTTP client per API base URL. GET requests relative to the base URL, with query
// parameters in a fixed wire form (see queryString), default Accept-Language and User-Agent
// headers, and an optional Authorization header. TLS is always verified; redirects are followed
// only within the same origin. Callbacks always run on the main thread, at most once each.
class HTTPClient final : public QObject {
    Q_OBJECT
public:
    using Parameters = std::vector<std::pair<QString, QVariant>>;
    // The body is handed over: a callback that takes it by value may free it before it returns.
    using Success = std::function<void(QByteArray body, int status)>;
    using Failure = std::function<void(int code, int status)>;  // status 0 when no answer came

    static std::shared_ptr<HTTPClient> createClient(const QUrl& baseUrl);
    ~HTTPClient() override;

    QUrl baseUrl() const { return baseUrl_; }

    // May be called from any thread; the request is started on the main thread.
    // A parameter whose value is invalid (QVariant()) is left out.
    void sendGet(const QString& path, const Parameters& parameters, Success success, Failure failure);

    void setBasicAuth(const QString& user, const QString& password);
    void setTokenAuth(const QString& token);  // Authorization: Token token="<token>"
    void clearAuth();
    bool hasAuth() const;

    // How long a request may go without receiving a byte before it fails as timed out: 60 s
    // unless a test shortens it. A transfer that keeps receiving is never cut off.
    void setTimeoutMs(int milliseconds) { timeoutMs_ = milliseconds; }

    // Aborts every request under way; none of their callbacks runs, whatever had arrived.
    void cancelAll();
    int inFlightCount() const { return int(inFlight_.size()); }

    // The wire form, public so it can be checked on its own:
    // pairs "key=value" sorted by key compared case-insensitively, joined by "&"; each side is the
    // value's text form (a number as its shortest decimal text, true as "1", false as "0") as
    // UTF-8, percent-escaped except for letters, digits and "-._~[]".
    static QByteArray queryString(const Parameters& parameters);
    static QString textForm(const QVariant& value);
    // "en-US;q=1, de;q=0.9, ..." from the preferred languages, at most six.
    static QByteArray acceptLanguage(const QStringList& preferredLanguages);
    // "Corvat/<version> (<operating system> <version>)".
    static QByteArray userAgent();
    // The request URL: path resolved against the base, then "?" (or "&" when the path has one) and
    // the query string; no "?" without parameters.
    QUrl requestUrl(const QString& path, const Parameters& parameters) const;

private:
    explicit HTTPClient(const QUrl& baseUrl);
    void start(const QString& path, const Parameters& parameters, Success success, Failure failure);
    void finish(QNetworkReply* reply, bool timedOut, const Success& success, const Failure& failure);

    QUrl baseUrl_;
    QByteArray authorization_;
    int timeoutMs_ = 60000;
    QNetworkAccessManager* manager_ = nullptr;
    QSet<QNetworkReply*> inFlight_;  // aborted, without callbacks, when the client goes away
};

}  // namespace corvat
