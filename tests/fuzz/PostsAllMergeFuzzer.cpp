// posts/all read and merged into a store, twice: the second merge of the same answer takes the
// path for an answer with the same hashes as the last one. After each, the stored bookmarks are
// exactly one per distinct hash received, and the second merge leaves them as the first did.
// The records read are those the general JSON reader finds in the same answer.
#include "FuzzStore.h"

#include "store/Entities.h"
#include "store/PostMerge.h"
#include "store/PostRecord.h"

#include "platform/Json.h"

#include <QSet>

#include <map>
#include <tuple>

using namespace corvat;

namespace {

using Snapshot = std::map<QString, std::tuple<std::optional<QString>, std::optional<QString>, std::optional<QString>,
                                              std::optional<QString>, QStringList>>;

Snapshot snapshot(const ObjectStore& store) {
    Snapshot posts;
    for (const auto& post : Post::all(store)) {
        fuzz::check(post->postHash().has_value(), "every merged bookmark has a hash");
        QStringList tags;
        for (const Tag* tag : post->tags()) tags.append(tag->title().value_or(QString()));
        tags.sort();
        const bool added = posts
                               .emplace(*post->postHash(),
                                        std::tuple(post->url(), post->title(), post->desc(), post->postMeta(), tags))
                               .second;
        fuzz::check(added, "no two bookmarks share a hash");
    }
    return posts;
}

std::optional<std::string> decoded(const std::optional<JsonText>& text) {
    return text ? text->decoded() : std::nullopt;
}

// Where both readers take the answer, they find the same records with the same texts.
void checkSameAsTree(const QByteArray& answer, const std::vector<PostRecord>& records) {
    const auto tree = Json::parse(answer);
    if (!tree || !tree->isArray()) return;
    fuzz::check(tree->items().size() == records.size(), "both readers find as many records");
    for (std::size_t k = 0; k < records.size(); ++k) {
        const PostRecord expected = PostRecord::fromJson(tree->items()[k]);
        const PostRecord& record = records[k];
        fuzz::check(
            decoded(record.href) == decoded(expected.href) &&
                decoded(record.description) == decoded(expected.description) &&
                decoded(record.extended) == decoded(expected.extended) &&
                decoded(record.hash) == decoded(expected.hash) && decoded(record.meta) == decoded(expected.meta) &&
                decoded(record.shared) == decoded(expected.shared) &&
                decoded(record.toread) == decoded(expected.toread) && decoded(record.time) == decoded(expected.time) &&
                decoded(record.tags) == decoded(expected.tags),
            "both readers read the same texts");
    }
}

QSet<QString> hashesOf(const Snapshot& posts) {
    QSet<QString> hashes;
    for (const auto& entry : posts) hashes.insert(entry.first);
    return hashes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ObjectStore& store = fuzz::sharedStore();
    fuzz::keepSmall(store);

    // As the HTTP client hands it over: with room for the parser behind it.
    QByteArray answer = fuzz::body(data, size);
    answer.reserve(answer.size() + 64);
    PostRecordList list;
    if (list.parse(answer) != PostRecordList::Status::Ok) {
        fuzz::check(list.records().empty(), "an answer that does not read leaves no records");
        return 0;
    }
    checkSameAsTree(answer, list.records());
    QSet<QString> received;
    for (const PostRecord& record : list.records()) {
        if (record.hash) received.insert(record.hash->toQString());
    }
    fuzz::check(PostMerge::mergeAll(store, list).has_value(), "the store saves");
    const Snapshot first = snapshot(store);
    fuzz::check(hashesOf(first) == received, "the stored hashes are the distinct hashes received");

    // The same answer again, this time without room behind it (the parser then copies it).
    PostRecordList again;
    fuzz::check(again.parse(fuzz::body(data, size)) == PostRecordList::Status::Ok, "an answer reads the same twice");
    fuzz::check(PostMerge::mergeAll(store, again).has_value(), "the store saves again");
    fuzz::check(snapshot(store) == first, "merging the same answer again changes nothing");
    return 0;
}
