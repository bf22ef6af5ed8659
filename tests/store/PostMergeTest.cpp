/*
 * Checks how a JSON answer listing a user's posts is merged into an ObjectStore: posts are matched
 * by hash, refilled when their meta differs, created when new and deleted when their hash is no
 * longer listed. record() and list() build the answer, merge() parses and applies it, and stored()
 * or snapshot() reads the result back for comparison. Each test builds its own StoreTestContext,
 * so no stored state passes between tests. Within a test the order of merges matters, because a
 * merge works against what the earlier ones left.
 */
#include "support/store/StoreTestContext.h"

#include "store/Entities.h"
#include "store/PostMerge.h"
#include "store/PostRecord.h"

#include <QMap>

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace corvat;

namespace {

// The arguments are pasted into the JSON as they are, so a caller may pass a JSON escape, but a
// bare quote would break the answer. Without href the URL ends in the hash. record("a", "1")
// therefore gets a URL ending in /a and the tags "t-a common", which makes "common" a tag shared
// between records.
QByteArray record(const char* hash, const char* meta, const char* href = nullptr) {
    const QByteArray url = href ? QByteArray(href) : "https://example.com/" + QByteArray(hash);
    return QByteArray("{\"href\":\"") + url + "\",\"description\":\"title " + hash + "\",\"hash\":\"" + hash +
           "\",\"meta\":\"" + meta + "\",\"tags\":\"t-" + hash + " common\"}";
}

QByteArray list(const std::vector<QByteArray>& records) {
    QByteArray body = "[";
    // The comma goes before each element but the first, so an empty vector gives "[]", a valid
    // answer that lists no posts.
    for (std::size_t k = 0; k < records.size(); ++k) body += (k ? "," : "") + records[k];
    return body + "]";
}

// EXPECT is used because a gtest ASSERT cannot stand in a function that returns a value. A merge
// that was not saved returns -1, which matches none of the expected change counts, so the caller's
// comparison fails as well.
int merge(ObjectStore& store, const QByteArray& body) {
    PostRecordList records;
    EXPECT_EQ(records.parse(body), PostRecordList::Status::Ok);
    const std::optional<int> changeCount = PostMerge::mergeAll(store, records);
    EXPECT_TRUE(changeCount) << "the merge was not saved";
    return changeCount.value_or(-1);
}

// hash -> meta of every stored post, and the count of stored posts (which must match it).
QMap<QString, QString> stored(const ObjectStore& store) {
    // A map keeps one entry per key. Two posts with the same hash, or two without a hash that both
    // become "-", leave fewer entries than stored posts, and the count check below then fails.
    QMap<QString, QString> result;
    for (const auto& post : Post::all(store))
        result.insert(post->postHash().value_or(u"-"_s), post->postMeta().value_or(u"-"_s));
    EXPECT_EQ(std::size_t(result.size()), store.count(kPostEntity));
    return result;
}

}  // namespace

TEST(PostMerge, FirstMergeCreatesEveryPostForTheUser) {
    test::StoreTestContext context;
    EXPECT_EQ(merge(*context.store, list({record("b", "1"), record("a", "1"), record("c", "1")})), 3);
    EXPECT_EQ(stored(*context.store), (QMap<QString, QString>{{u"a"_s, u"1"_s}, {u"b"_s, u"1"_s}, {u"c"_s, u"1"_s}}));
    // The records name no user, so the merge itself has to attach the context's user to the posts
    // it creates.
    for (const auto& post : Post::all(*context.store)) EXPECT_EQ(post->user(), context.user.get());
    EXPECT_FALSE(context.store->hasChanges());  // saved
    // Reopening reads the saved data, so this fails if the posts exist only in memory.
    EXPECT_EQ(context.reopen()->count(kPostEntity), 3u);
}

TEST(PostMerge, Table) {
    struct Case {
        const char* name;
        std::vector<QByteArray> before;
        std::vector<QByteArray> answer;
        // Counts posts created or refilled, not posts deleted: an answer that only removes posts
        // gives 0, as in the two deletion cases.
        int changeCount;
        QMap<QString, QString> after;
    } cases[] = {
        {"unchanged",
         {record("a", "1"), record("b", "1")},
         {record("b", "1"), record("a", "1")},
         0,
         {{u"a"_s, u"1"_s}, {u"b"_s, u"1"_s}}},
        {"one signature changed",
         {record("a", "1"), record("b", "1")},
         {record("a", "1"), record("b", "2")},
         1,
         {{u"a"_s, u"1"_s}, {u"b"_s, u"2"_s}}},
        {"deleted on the service, also past the last hash",
         {record("a", "1"), record("m", "1"), record("z", "1")},
         {record("m", "1")},
         0,
         {{u"m"_s, u"1"_s}}},
        {"empty answer deletes everything", {record("a", "1"), record("b", "1")}, {}, 0, {}},
        {"every stored hash smaller",
         {record("a", "1"), record("b", "1")},
         {record("x", "1"), record("y", "1")},
         2,
         {{u"x"_s, u"1"_s}, {u"y"_s, u"1"_s}}},
        {"c, a, b around a stored a",
         {record("a", "1")},
         {record("c", "1"), record("a", "1"), record("b", "1")},
         2,
         {{u"a"_s, u"1"_s}, {u"b"_s, u"1"_s}, {u"c"_s, u"1"_s}}},
        {"c, a, b with a changed",
         {record("a", "1")},
         {record("c", "1"), record("a", "2"), record("b", "1")},
         3,
         {{u"a"_s, u"2"_s}, {u"b"_s, u"1"_s}, {u"c"_s, u"1"_s}}},
        {"a hash repeated in the answer is taken once",
         {},
         {record("a", "1"), record("b", "1"), record("a", "1")},
         2,
         {{u"a"_s, u"1"_s}, {u"b"_s, u"1"_s}}},
        {"long shared prefixes, short and non-ASCII hashes",
         {record("abcdefghij", "1"), record("\u00e9t\u00e9", "1"), record("z", "1")},
         {record("abcdefghik", "1"), record("\u00e9t\u00e9", "1"), record("abcdefghij", "1"), record("ab", "1"),
          record("abcdefgh", "1")},
         3,
         {{u"ab"_s, u"1"_s},
          {u"abcdefgh"_s, u"1"_s},
          {u"abcdefghij"_s, u"1"_s},
          {u"abcdefghik"_s, u"1"_s},
          {QString::fromUtf8("été"), u"1"_s}}},
        {"case matters in hashes",
         {record("A", "1")},
         {record("a", "1"), record("A", "1")},
         1,
         {{u"A"_s, u"1"_s}, {u"a"_s, u"1"_s}}},
    };
    // Every case starts with an empty store. The first merge only sets up the "before" state, and
    // the second is the one measured.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::StoreTestContext context;
        merge(*context.store, list(c.before));
        EXPECT_EQ(merge(*context.store, list(c.answer)), c.changeCount);
        EXPECT_EQ(stored(*context.store), c.after);
        EXPECT_FALSE(context.store->hasChanges());
    }
}

TEST(PostMerge, AnyOrderGivesTheSameStore) {
    std::vector<QByteArray> answer = {record("d", "2"), record("b", "1"), record("e", "1"), record("a", "3")};
    // next_permutation returns false after the lexicographically last order, so the walk must
    // start from the sorted one to visit all 24 orders of the four records. From any other start
    // the earlier orders would be skipped.
    std::sort(answer.begin(), answer.end());
    QMap<QString, QString> first;
    int firstCount = -1;
    do {
        test::StoreTestContext context;
        merge(*context.store, list({record("a", "1"), record("c", "1"), record("d", "2")}));
        const int count = merge(*context.store, list(answer));
        const auto after = stored(*context.store);
        // The first order sets the reference and the later ones are compared with it; -1 marks
        // that no reference has been taken yet.
        if (firstCount < 0) {
            firstCount = count;
            first = after;
        }
        EXPECT_EQ(count, firstCount);
        EXPECT_EQ(after, first);
    } while (std::next_permutation(answer.begin(), answer.end()));
    EXPECT_EQ(firstCount, 3);  // a refilled, b and e created; d unchanged; c deleted
}

TEST(PostMerge, DeletedPostsKeepTheirTags) {
    test::StoreTestContext context;
    merge(*context.store, list({record("a", "1"), record("b", "1")}));
    merge(*context.store, list({record("b", "1")}));
    // Only post "a" carried "t-a", yet the tag outlives it with an empty post list. "common" was
    // on both posts and drops from two posts to one.
    EXPECT_TRUE(Tag::findByTitle(*context.store, u"t-a"_s));
    EXPECT_TRUE(Tag::findByTitle(*context.store, u"t-a"_s)->posts().empty());
    EXPECT_EQ(Tag::findByTitle(*context.store, u"common"_s)->posts().size(), 1u);
}

// One tag per title, whether the answer spells it plainly or with escapes, whether it is stored
// before the merge or met first in it, and however often it comes back.
TEST(PostMerge, EachTitleIsOneTagHoweverItIsSpelled) {
    test::StoreTestContext context;
    merge(*context.store, list({record("a", "1")}));  // stores "common"
    // The tags text goes into the JSON unchanged. A doubled backslash in a C++ literal reaches the
    // parser as a JSON escape, while \xc3\xa9 reaches it as the raw UTF-8 bytes of é.
    auto tagged = [](const char* hash, const char* tags) -> QByteArray {
        return QByteArray("{\"href\":\"https://example.com/") + hash + "\",\"hash\":\"" + hash +
               "\",\"meta\":\"1\",\"tags\":\"" + tags + "\"}";
    };
    // "b" escapes the é, "c" writes é raw but escapes the m of "common", and "d" has two spaces
    // between its tags. The double space must not produce a tag with an empty title.
    merge(*context.store, list({record("a", "1"), tagged("b", "caf\\u00e9 common"),
                                tagged("c", "caf\xc3\xa9 com\\u006don"), tagged("d", "common  caf\xc3\xa9")}));
    QStringList tags;
    // Each line is a title and the number of its posts: "common 4" stands for a, b, c and d, "café
    // 3" for b, c and d. A title stored twice would appear as an extra line.
    for (const QString& title : Tag::allTagTitles(*context.store))
        tags << u"%1 %2"_s.arg(title).arg(Tag::findByTitle(*context.store, title)->posts().size());
    // Sorted here so that the order in which the store lists its titles does not affect the
    // comparison.
    tags.sort();
    EXPECT_EQ(tags, QStringList({QString::fromUtf8("café 3"), u"common 4"_s, u"t-a 1"_s}));
}

TEST(PostMerge, StoredPostsWithoutHashNeverBlockTheWalk) {
    test::StoreTestContext context;
    // Neither post inserted here has a hash, so matching by hash alone cannot find them. One
    // shares its URL with record "b" and the other with no record.
    auto local = Post::insert(*context.store);
    local->setUrl(QStringLiteral("https://example.com/b"));
    local->setUser(context.user.get());
    auto other = Post::insert(*context.store);
    other->setUrl(QStringLiteral("https://elsewhere.example/"));
    other->setUser(context.user.get());
    // The two changes are "a" created and "b" refilled into the local post.
    EXPECT_EQ(merge(*context.store, list({record("a", "1"), record("b", "1")})), 2);
    // The record of the same URL filled the local bookmark instead of making a second one.
    EXPECT_EQ(local->postHash(), QStringLiteral("b"));
    EXPECT_FALSE(local->isDeleted());
    // A post without a hash is not taken for one that the service deleted, so it survives although
    // the answer does not list it.
    EXPECT_FALSE(other->isDeleted());
    // The three posts are the new "a", the local one that became "b", and the untouched other one.
    EXPECT_EQ(context.store->count(kPostEntity), 3u);
    // The next merge walks normally.
    EXPECT_EQ(merge(*context.store, list({record("a", "1"), record("b", "1")})), 0);
    EXPECT_EQ(context.store->count(kPostEntity), 3u);
}

TEST(PostMerge, RereadRefillsByUrlAndCreatesForTheUser) {
    test::StoreTestContext context;
    merge(*context.store, list({record("a", "1", "https://x.example/")}));
    auto before = Post::findByUrl(*context.store, u"https://x.example/"_s);
    PostRecordList records;
    // Three records are parsed successfully, but the last has no href and so nothing to look a
    // post up by. The final count of two shows that it created no post.
    ASSERT_EQ(records.parse(list({record("a", "1", "https://x.example/"), record("n", "1", "https://new.example/"),
                                  "{\"description\":\"no href\"}"})),
              PostRecordList::Status::Ok);
    // Only the title changes; the stored meta stays "1", the same as in the record, so a
    // comparison of signatures would see nothing to do.
    before->setTitle(QStringLiteral("changed locally"));
    ASSERT_TRUE(PostMerge::reread(*context.store, records.records()));
    EXPECT_EQ(before->title(), QStringLiteral("title a"));  // refilled with an unchanged signature too
    auto created = Post::findByUrl(*context.store, u"https://new.example/"_s);
    ASSERT_TRUE(created);
    EXPECT_EQ(created->user(), context.user.get());
    EXPECT_EQ(context.store->count(kPostEntity), 2u);
    EXPECT_FALSE(context.store->hasChanges());
}

TEST(PostMerge, MergesInARowSeeEveryChangeBetweenThem) {
    test::StoreTestContext context;
    EXPECT_EQ(merge(*context.store, list({record("a", "1"), record("b", "1"), record("c", "1")})), 3);
    // Merges in a row, with nothing else changing the store between them.
    EXPECT_EQ(merge(*context.store, list({record("a", "1"), record("b", "2"), record("c", "1")})), 1);
    // "a" is refilled and "d" created, which makes 2; "c" is deleted and not counted.
    EXPECT_EQ(merge(*context.store, list({record("a", "2"), record("b", "2"), record("d", "1")})), 2);
    EXPECT_EQ(stored(*context.store), (QMap<QString, QString>{{u"a"_s, u"2"_s}, {u"b"_s, u"2"_s}, {u"d"_s, u"1"_s}}));
    // A change made elsewhere between two merges is seen by the second.
    Post::findByUrl(*context.store, u"https://example.com/b"_s)->setPostMeta(QStringLiteral("local"));
    // This post has the URL of record "e" but no hash, so the next merge has to find it by URL.
    auto extra = Post::insert(*context.store);
    extra->setUrl(QStringLiteral("https://example.com/e"));
    // The two changes are "b", whose meta "local" differs from "2", and the extra post, refilled
    // as "e". A second post for "e" would raise the count below to 5.
    EXPECT_EQ(merge(*context.store, list({record("a", "2"), record("b", "2"), record("d", "1"), record("e", "1")})), 2);
    EXPECT_EQ(stored(*context.store),
              (QMap<QString, QString>{{u"a"_s, u"2"_s}, {u"b"_s, u"2"_s}, {u"d"_s, u"1"_s}, {u"e"_s, u"1"_s}}));
    EXPECT_EQ(context.store->count(kPostEntity), 4u);
    // The deletion is not saved before the merge, which must still notice that "d" is gone and
    // create it again, giving one change.
    context.store->deleteRecord(Post::findByUrl(*context.store, u"https://example.com/d"_s).get());
    EXPECT_EQ(merge(*context.store, list({record("a", "2"), record("b", "2"), record("d", "1"), record("e", "1")})), 1);
    EXPECT_EQ(context.reopen()->count(kPostEntity), 4u);
}

namespace {

// Every stored post in store order with its texts and tags, then every tag in store order.
std::string snapshot(const ObjectStore& store) {
    // Posts and tags are left in store order on purpose, so two stores that hold equal data
    // created in a different order give different snapshots. Only the tags within one post are
    // sorted.
    QStringList lines;
    for (const auto& post : Post::all(store)) {
        QStringList tags;
        for (const Tag* tag : post->tags()) tags.append(tag->title().value_or(u"-"_s));
        tags.sort();
        lines.append(QStringList{post->postHash().value_or(u"-"_s), post->postMeta().value_or(u"-"_s),
                                 post->title().value_or(u"-"_s), post->url().value_or(u"-"_s), tags.join(u' ')}
                         .join(u'|'));
    }
    for (const auto& tag : store.fetchAllRecords(kTagEntity))
        lines.append(static_cast<const Tag&>(*tag).title().value_or(u"-"_s));
    return lines.join(u'\n').toStdString();
}

}  // namespace

TEST(PostMerge, MergesInARowGiveWhatMergesFromScratchGive) {
    // These records cover the irregular input: one without meta, one without hash, and a second
    // record for hash "b" with another meta and URL, which follows the first "b" in the answers.
    const QByteArray noMeta = "{\"href\":\"https://example.com/c\",\"hash\":\"c\",\"tags\":\"t-c\"}";
    const QByteArray noHash = "{\"href\":\"https://example.com/nohash\",\"meta\":\"1\"}";
    const QByteArray bAgain = record("b", "9", "https://example.com/b-again");
    const QByteArray bChanged =
        "{\"href\":\"https://example.com/b\",\"description\":\"new b\",\"hash\":\"b\","
        "\"meta\":\"2\",\"tags\":\"t-new common\"}";
    const QByteArray aEscaped = record("a", "\\u0031");  // the same signature, written otherwise
    const QByteArray dAccented = record("d", "\u00e9");
    const QByteArray eEscaped = record("\\u0065", "1", "https://example.com/e");
    // Puts a new tag in front of the ones record() writes: retagged("d", "2") has the tags
    // "new-2-d t-d common". The tag contains the meta, so each new signature brings a tag not seen
    // before.
    auto retagged = [](const char* hash, const char* meta, const char* href = nullptr) {
        QByteArray text = record(hash, meta, href);
        return text.replace("\"tags\":\"", QByteArray("\"tags\":\"new-" + QByteArray(meta) + "-" + hash + " "));
    };
    // Several answers come twice running, so that the second merge meets an unchanged answer;
    // their neighbours differ in a few records, in spelling or in order.
    const std::vector<std::vector<QByteArray>> answers = {
        {record("a", "1"), record("b", "1"), noMeta, record("d", "1"), noHash, bAgain},
        {record("a", "1"), record("b", "1"), noMeta, record("d", "1"), noHash, bAgain},
        {record("a", "1"), bChanged, noMeta, record("d", "1"), noHash, bAgain},
        {aEscaped, bChanged, noMeta, record("d", "1"), noHash, bAgain},
        {aEscaped, bChanged, noMeta, record("d", "1"), noHash, bAgain},
        {aEscaped, bChanged, noMeta, dAccented, noHash, bAgain},
        {aEscaped, bChanged, noMeta, dAccented, noHash, bAgain},
        {dAccented, aEscaped, bChanged, noMeta, noHash},
        {eEscaped, dAccented, bChanged, noMeta},
        {eEscaped, dAccented, bChanged, noMeta},
        // Refilled in hash order, not the answer's: their new tags are made in that order.
        {retagged("\\u0065", "2", "https://example.com/e"), retagged("d", "2"), retagged("b", "3"), noMeta},
        {},
        {},
    };
    // The merges in a row first: a merge into another store in between would leave nothing kept.
    test::StoreTestContext inARow;
    // Holds the change count and snapshot after each merge in a row, at the same index as its
    // answer, for the second loop to compare with.
    std::vector<std::pair<int, std::string>> results;
    for (const auto& answer : answers) {
        const int count = merge(*inARow.store, list(answer));
        results.emplace_back(count, snapshot(*inARow.store));
        EXPECT_FALSE(inARow.store->hasChanges());
    }
    test::StoreTestContext fromScratch;
    test::StoreTestContext elsewhere;
    for (std::size_t k = 0; k < answers.size(); ++k) {
        SCOPED_TRACE(k);
        // Merging into another store first makes the next merge into fromScratch work without
        // anything kept from the previous one. Without this line both loops would test the same
        // path.
        merge(*elsewhere.store, list({}));
        EXPECT_EQ(merge(*fromScratch.store, list(answers[k])), results[k].first);
        EXPECT_EQ(snapshot(*fromScratch.store), results[k].second);
    }
    // The last answers are empty, but tags outlive their posts, so the snapshot still has content
    // to compare after reopening.
    EXPECT_EQ(snapshot(*inARow.reopen()), results.back().second);
}
