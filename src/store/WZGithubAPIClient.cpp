/*
 * Links stored bookmarks to GitHub repositories. repositoryPath decides from the address alone
 * whether it can name a repository, and yields the path that getRepo requests. A successful answer
 * goes to storeRepoAnswer, which finds or creates the Repo, attaches the bookmark and saves; a
 * status meaning there is no such repository marks the bookmark instead. Both callbacks get the
 * bookmark from its handle again, since it may have gone while the request ran.
 */
#include "store/WZGithubAPIClient.h"

#include "store/Entities.h"
#include "store/ServiceAddresses.h"

#include "platform/Json.h"
#include "platform/ObjectStore.h"

namespace corvat {

namespace {

std::optional<QString> textOf(const JsonValue& answer, std::string_view key) { return answer.text(key); }

std::optional<double> numberOf(const JsonValue& answer, std::string_view key) {
    const JsonValue* value = answer.find(key);
    if (!value || !value->isNumber()) return std::nullopt;
    return value->numberValue();
}

// Calls each setter even when the answer lacks the key, passing nothing as the value, so a refill
// does not skip attributes.
void fillRepo(Repo& repo, const JsonValue& answer) {
    repo.setNumber(Repo::kRepoID, numberOf(answer, "id"));
    repo.setText(Repo::kName, textOf(answer, "name"));
    repo.setText(Repo::kFullName, textOf(answer, "full_name"));
    repo.setText(Repo::kRepoDescription, textOf(answer, "description"));
    repo.setText(Repo::kSshUrl, textOf(answer, "ssh_url"));
    repo.setText(Repo::kCloneUrl, textOf(answer, "clone_url"));
    repo.setText(Repo::kSvnUrl, textOf(answer, "svn_url"));
    repo.setNumber(Repo::kStargazersCount, numberOf(answer, "stargazers_count"));
    repo.setNumber(Repo::kWatchersCount, numberOf(answer, "watchers_count"));
    repo.setNumber(Repo::kForksCount, numberOf(answer, "forks_count"));
    const JsonValue* language = answer.find("language");
    // Only an explicit null gets the fixed text; an absent key takes the other branch and passes
    // nothing.
    if (language && language->isNull()) {
        repo.setText(Repo::kLanguage, QStringLiteral("Unknow"));
    } else {
        repo.setText(Repo::kLanguage, textOf(answer, "language"));
    }
}

// GitHub's answers that mean there is no such repository (as opposed to a passing failure).
bool meansNoRepository(int status) { return status == 404 || status == 410 || status == 451; }

}  // namespace

WZGithubAPIClient::WZGithubAPIClient(const QUrl& apiBaseUrl, const QString& webRoot, ObjectStore& store)
    : httpClient_(HTTPClient::createClient(apiBaseUrl)), webRoot_(webRoot), store_(store) {}

WZGithubAPIClient::~WZGithubAPIClient() = default;

QUrl WZGithubAPIClient::defaultBaseUrl() { return QUrl(QStringLiteral(CORVAT_GITHUB_API_BASE)); }

QString WZGithubAPIClient::defaultWebRoot() { return QStringLiteral(CORVAT_GITHUB_WEB_ROOT); }

// Takes the first two non-empty path segments of an address that shares the web root's scheme,
// host and port: a path of /a//b/tree/main gives a/b.
std::optional<QString> WZGithubAPIClient::repositoryPath(const QString& url) const {
    const QUrl root(webRoot_);
    const QUrl address(url, QUrl::StrictMode);
    if (!address.isValid() || !root.isValid()) return std::nullopt;
    if (address.scheme().compare(root.scheme(), Qt::CaseInsensitive) != 0) return std::nullopt;
    if (address.host().compare(root.host(), Qt::CaseInsensitive) != 0) return std::nullopt;
    // An unstated port reads as -1, so an address that spells out its port matches only a root
    // that spells out the same one.
    if (address.port(-1) != root.port(-1) || !address.userInfo().isEmpty()) return std::nullopt;
    QStringList segments;
    for (const QString& segment : address.path(QUrl::FullyDecoded).split(QLatin1Char('/'))) {
        if (!segment.isEmpty()) segments.append(segment);
        if (segments.size() == 2) break;
    }
    if (segments.size() < 2) return std::nullopt;
    for (const QString& segment : segments) {
        // Dot segments would be read as steps within the request path rather than as names.
        if (segment == QLatin1String(".") || segment == QLatin1String("..")) return std::nullopt;
    }
    // The path was decoded for the split; encoding each segment again keeps characters such as ?
    // and # inside it instead of ending the request path.
    return QString::fromLatin1(QUrl::toPercentEncoding(segments[0])) + QLatin1Char('/') +
           QString::fromLatin1(QUrl::toPercentEncoding(segments[1]));
}

WZGithubAPIClient::AnswerResult WZGithubAPIClient::storeRepoAnswer(ObjectStore& store, Post& bookmark,
                                                                   const QByteArray& body) {
    const auto answer = Json::parse(body);
    // Without a numeric id there is no key to find the Repo by, so such an answer is refused
    // before anything is changed.
    if (!answer || !answer->isObject() || !numberOf(*answer, "id")) return AnswerResult::NotTaken;
    auto repo = Repo::findByRepoID(store, *numberOf(*answer, "id"));
    if (!repo) {
        repo = Repo::insert(store);
        // Only a new Repo is given the user; one found by its id keeps the user it has.
        repo->setUser(User::first(store).get());
    }
    // Repos are shared by id, so a second bookmark whose address leads to the same repository
    // joins the existing one.
    repo->addPostsObject(&bookmark);
    fillRepo(*repo, *answer);
    bookmark.setIsRepo(true);
    // The Repo, its link to the bookmark and the mark are all set by now, so one save covers them.
    return store.saveAndWait() ? AnswerResult::Saved : AnswerResult::NotSaved;
}

void WZGithubAPIClient::getRepo(const QString& path, const ObjectHandle<Post>& post, std::function<void()> success) {
    // The HTTP client drops the callbacks of requests still running when it goes, and it goes
    // with this client.
    httpClient_->sendGet(
        QStringLiteral("repos/") + path, {},
        [this, post, success](const QByteArray& body, int) {
            auto bookmark = post.get();
            if (!bookmark) return;
            // A repository that did not reach the file is not announced; it is written with the
            // next save that succeeds.
            if (storeRepoAnswer(store_, *bookmark, body) != AnswerResult::Saved) return;
            if (success) success();
        },
        [this, post](int, int status) {
            // Other failures, such as a lost connection or a server error, say nothing about the
            // repository, so the bookmark's mark stays as it was.
            if (!meansNoRepository(status)) return;
            auto bookmark = post.get();
            if (!bookmark) return;
            bookmark->setIsRepo(false);
            // Not written, the mark stays pending for the next save; until then the fill of this
            // run passes over the bookmark, and after a restart GitHub is asked once more.
            static_cast<void>(store_.saveAndWait());
        });
}

}  // namespace corvat
