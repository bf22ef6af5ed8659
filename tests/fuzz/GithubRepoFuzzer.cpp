// GitHub's repository answer read into a store for a bookmark: an answer that is taken leaves the
// bookmark marked as a repository and linked to the Repo of the answer's id.
#include "FuzzStore.h"

#include "store/Entities.h"
#include "store/WZGithubAPIClient.h"

#include "platform/Json.h"

using namespace corvat;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ObjectStore& store = fuzz::sharedStore();
    fuzz::keepSmall(store);
    auto bookmark = Post::insert(store);
    bookmark->setUrl(QStringLiteral("https://github.com/octokit-fixture-org/hello-world"));
    bookmark->setIsRepo(false);
    const QByteArray answer = fuzz::body(data, size);
    const auto result = WZGithubAPIClient::storeRepoAnswer(store, *bookmark, answer);
    if (result == WZGithubAPIClient::AnswerResult::NotTaken) {
        fuzz::check(!bookmark->repo() && bookmark->isRepo() == false, "an answer not taken changes nothing");
        store.deleteRecord(bookmark.get());
        return 0;
    }
    const auto parsed = Json::parse(answer);
    const JsonValue* id = parsed ? parsed->find("id") : nullptr;
    fuzz::check(result == WZGithubAPIClient::AnswerResult::Saved, "the store saves");
    fuzz::check(id && id->isNumber(), "a taken answer has a numeric id");
    fuzz::check(bookmark->isRepo() == true, "the bookmark is marked as a repository");
    const Repo* repo = bookmark->repo();
    fuzz::check(repo && repo->repoID() == id->numberValue(), "the bookmark's Repo is the one of the answer's id");
    fuzz::check(Repo::findByRepoID(store, id->numberValue()).get() == repo, "one Repo per id");
    return 0;
}
