// The repository path of a bookmark's address: whatever the address, a path taken is two
// segments, neither "." nor "..", and the request for it stays two segments under /repos/.
#include "FuzzStore.h"

#include "store/WZGithubAPIClient.h"

#include <QUrl>

using namespace corvat;

namespace {

// An address without a repository path passes at once; the rules bind only a path that was taken.
void checkPath(WZGithubAPIClient& github, const QString& address) {
    const auto path = github.repositoryPath(address);
    if (!path) return;
    const QStringList segments = path->split(QLatin1Char('/'));
    fuzz::check(segments.size() == 2, "two segments");
    for (const QString& segment : segments) {
        // Decoded before comparing, so that "%2e%2e" counts as ".." too.
        const QString decoded = QUrl::fromPercentEncoding(segment.toLatin1());
        fuzz::check(!decoded.isEmpty() && decoded != QLatin1String(".") && decoded != QLatin1String(".."),
                    "a segment is neither empty, \".\" nor \"..\"");
    }
    const QUrl request = github.httpClient().requestUrl(QStringLiteral("repos/") + *path, {});
    fuzz::check(request.isValid(), "the request address is valid");
    fuzz::check(request.host() == QLatin1String("api.github.com"), "the request goes to the API host");
    // Compared fully encoded, so the path must arrive exactly as taken, with no escape undone and
    // no segment resolved away.
    fuzz::check(request.path(QUrl::FullyEncoded) == QStringLiteral("/repos/") + *path,
                "the request stays under /repos/");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::startApplication();
    // Static, so one client serves all inputs. It is built on the first call, after the
    // application object exists.
    static WZGithubAPIClient github(QUrl(QStringLiteral("https://api.github.com/")),
                                    QStringLiteral("https://github.com"), fuzz::sharedStore());
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    checkPath(github, text);
    checkPath(github, github.webRoot() + QLatin1Char('/') + text);
    return 0;
}
