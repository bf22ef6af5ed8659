/*
 * Checks how one received record becomes a Post with its tags, and how these objects survive a
 * save to the SQLite file. Most tests go through filled(), which parses a JSON record, inserts a
 * post for the test account and calls fillWithDict on it; that call finds or makes the tags by
 * title and links them. The store tests then save, open the same file as a second store and
 * compare what comes back. Each test, and each case of the table, has a context of its own, so
 * tags of one cannot turn up in another.
 */
#include "support/store/StoreTestContext.h"

#include "store/Entities.h"
#include "store/PostRecord.h"

#include <QSet>

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

using namespace corvat;

namespace {

// Each tag must have a title, as it is read without a check. A set is used because the order of a
// post's tags is not part of what is compared.
QSet<QString> tagTitles(const Post& post) {
    QSet<QString> titles;
    for (const Tag* tag : post.tags()) titles.insert(*tag->title());
    return titles;
}

// Fills a new post of the test account from one record written as JSON.
std::shared_ptr<Post> filled(test::StoreTestContext& context, const QByteArray& recordJson) {
    PostRecordList list;
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_EQ(list.parse("[" + recordJson + "]"), PostRecordList::Status::Ok);
    auto post = Post::insert(*context.store);
    // The user has to be set before the record is filled in: new tags take their user from the
    // post at that moment, and a post without one makes tags without one.
    post->setUser(context.user.get());
    post->fillWithDict(list.records().at(0));
    return post;
}

}  // namespace

TEST(FillWithDict, MapsEveryKey) {
    test::StoreTestContext context;
    auto post = filled(context, R"({"href":"https://a.example/","description":"News","extended":"",)"
                                R"("hash":"h1","meta":"m1","shared":"yes","toread":"no",)"
                                R"("time":"2015-04-07T10:00:00Z","tags":"mac news links","other":"x"})");
    EXPECT_EQ(post->url(), QStringLiteral("https://a.example/"));
    EXPECT_EQ(post->title(), QStringLiteral("News"));
    EXPECT_EQ(post->desc(), u""_s);  // empty, not absent
    EXPECT_EQ(post->postHash(), QStringLiteral("h1"));
    EXPECT_EQ(post->postMeta(), QStringLiteral("m1"));
    EXPECT_EQ(post->shared(), true);
    EXPECT_EQ(post->toread(), false);
    // Seconds since 1970 in UTC: 16532 days of 86400 s up to 2015-04-07, plus 36000 s for ten
    // o'clock.
    EXPECT_EQ(post->createdTime(), 1428400800.0);
    EXPECT_EQ(tagTitles(*post), (QSet<QString>{u"mac"_s, u"news"_s, u"links"_s}));
    EXPECT_EQ(post->isRepo(), true);  // untouched by the record: the entity's default
    for (const Tag* tag : post->tags()) {
        EXPECT_EQ(tag->user(), context.user.get());
        // The link is kept on both sides: a tag given to the post lists the post in turn.
        EXPECT_EQ(tag->posts(), std::vector<Post*>{post.get()});
    }
}

TEST(FillWithDict, FlagsTitlesTimesAndTagsTable) {
    // A title that is absent, empty or not a string becomes the placeholder. A flag is true only
    // for exactly "yes", so "YES" and "1" give false. A time without its closing Z gives 0, like
    // an empty or absent one. Tags are split at spaces, empty pieces are dropped and repeats
    // joined, but case counts: "a  b " gives a and b, while "Mac mac" gives two tags.
    struct Case {
        QByteArray record;
        std::optional<QString> title;
        bool shared;
        bool toread;
        double time;
        QSet<QString> tags;
    } cases[] = {
        {R"({"description":"","shared":"no","toread":"yes"})", QStringLiteral("无标题"), false, true, 0, {}},
        {R"({"shared":"YES","toread":"1"})", QStringLiteral("无标题"), false, false, 0, {}},
        {R"({"description":false,"shared":"1","time":""})", QStringLiteral("无标题"), false, false, 0, {}},
        {R"({"description":"x","time":"2015-04-07T10:00:00","tags":""})", QStringLiteral("x"), false, false, 0, {}},
        {R"({"tags":"Mac mac"})", QStringLiteral("无标题"), false, false, 0, {u"Mac"_s, u"mac"_s}},
        {R"({"tags":"a  b "})", QStringLiteral("无标题"), false, false, 0, {u"a"_s, u"b"_s}},
        {R"({"tags":" a a"})", QStringLiteral("无标题"), false, false, 0, {u"a"_s}},
    };
    for (const auto& c : cases) {
        test::StoreTestContext context;
        auto post = filled(context, c.record);
        SCOPED_TRACE(c.record.toStdString());
        EXPECT_EQ(post->title(), c.title);
        EXPECT_EQ(post->shared(), c.shared);
        EXPECT_EQ(post->toread(), c.toread);
        EXPECT_EQ(post->createdTime(), c.time);
        EXPECT_EQ(tagTitles(*post), c.tags);
        // No record of the table has an href, so the address stays absent and does not become an
        // empty text.
        EXPECT_FALSE(post->url());
        EXPECT_FALSE(Tag::findByTitle(*context.store, u""_s));  // never an empty tag
    }
}

TEST(FillWithDict, RefillReplacesTagsAndKeepsOldOnes) {
    test::StoreTestContext context;
    auto other = filled(context, R"({"href":"o","tags":"a"})");
    auto post = filled(context, R"({"href":"p","tags":"a b"})");
    const Tag* a = Tag::findByTitle(*context.store, u"a"_s).get();
    PostRecordList list;
    ASSERT_EQ(list.parse(R"([{"href":"p","description":"again","tags":"b c"}])"), PostRecordList::Status::Ok);
    post->fillWithDict(list.records()[0]);
    // From "a b" to "b c": a is unlinked, b stays and c is made. The tag a itself remains in the
    // store with the other post as its only one.
    EXPECT_EQ(tagTitles(*post), (QSet<QString>{u"b"_s, u"c"_s}));
    ASSERT_TRUE(Tag::findByTitle(*context.store, u"a"_s));
    EXPECT_EQ(a->posts(), std::vector<Post*>{other.get()});
    EXPECT_EQ(Tag::findByTitle(*context.store, u"b"_s)->posts(), std::vector<Post*>{post.get()});
}

TEST(FillWithDict, ExistingTagKeepsItsUserAndPostWithoutUserMakesTagsWithout) {
    test::StoreTestContext context;
    auto stranger = User::insert(*context.store);
    auto tag = Tag::insert(*context.store);
    // Tags are looked up by title alone, so this one is linked to the new post although it belongs
    // to another user, and filling the post does not change its owner.
    tag->setTitle(QStringLiteral("old"));
    tag->setUser(stranger.get());
    auto post = filled(context, R"({"tags":"old new"})");
    EXPECT_EQ(Tag::findByTitle(*context.store, u"old"_s)->user(), stranger.get());
    EXPECT_EQ(Tag::findByTitle(*context.store, u"new"_s)->user(), context.user.get());

    PostRecordList list;
    ASSERT_EQ(list.parse(R"([{"tags":"lonely"}])"), PostRecordList::Status::Ok);
    auto orphan = Post::insert(*context.store);
    orphan->fillWithDict(list.records()[0]);
    EXPECT_EQ(Tag::findByTitle(*context.store, u"lonely"_s)->user(), nullptr);
}

TEST(Tag, AllTagTitlesInStoreOrder) {
    test::StoreTestContext context;
    EXPECT_TRUE(Tag::allTagTitles(*context.store).isEmpty());
    filled(context, R"({"tags":"b a b"})");
    // In the order the tags were first met, not sorted, and each once: "b a b" gives b, then a.
    EXPECT_EQ(Tag::allTagTitles(*context.store), (QStringList{u"b"_s, u"a"_s}));
}

TEST(Store, RoundTripThroughTheFile) {
    test::StoreTestContext context;
    auto post = filled(context, R"({"href":"https://github.com/o/r","description":"t","extended":"",)"
                                R"("hash":"h","time":"2015-04-07T10:00:00Z","tags":"x y"})");
    auto repo = Repo::insert(*context.store);
    repo->setNumber(Repo::kRepoID, 7);
    repo->setText(Repo::kLanguage, QStringLiteral("C++"));
    repo->setUser(context.user.get());
    // Linking from the repo's side is enough: after reopening, the post's repo() has to lead back
    // to it.
    repo->addPostsObject(post.get());
    // The second store reads the file, so the save must have finished before it is opened.
    ASSERT_TRUE(context.store->saveAndWait());

    auto reopened = context.reopen();
    ASSERT_TRUE(reopened->isOpen());
    auto again = Post::findByUrl(*reopened, u"https://github.com/o/r"_s);
    ASSERT_TRUE(again);
    // The record had an empty "extended" and no "meta", and the file has to keep these apart: one
    // returns as an empty text, the other as no value.
    EXPECT_EQ(again->desc(), u""_s);
    EXPECT_FALSE(again->postMeta());  // absent stays absent
    EXPECT_EQ(again->createdTime(), 1428400800.0);
    EXPECT_EQ(again->isRepo(), true);
    EXPECT_EQ(tagTitles(*again), (QSet<QString>{u"x"_s, u"y"_s}));
    ASSERT_TRUE(again->repo());
    EXPECT_EQ(again->repo()->language(), QStringLiteral("C++"));
    ASSERT_TRUE(again->user());
    EXPECT_EQ(again->user()->name(), QStringLiteral("alice"));
}

TEST(Store, DeletingTheUserTakesEverythingOfTheAccount) {
    test::StoreTestContext context;
    filled(context, R"({"href":"a","tags":"x"})");
    auto repo = Repo::insert(*context.store);
    repo->setUser(context.user.get());
    // Saved once before the delete, so that the rows are in the file and the second save has to
    // remove them there.
    ASSERT_TRUE(context.store->saveAndWait());
    // Only the user is deleted by name; the post, its tag and the repo, which is linked to nothing
    // but the user, have to go with it.
    context.store->deleteRecord(context.user.get());
    ASSERT_TRUE(context.store->saveAndWait());
    auto reopened = context.reopen();
    for (int entity : {kPostEntity, kTagEntity, kRepoEntity, kUserEntity}) EXPECT_EQ(reopened->count(entity), 0u);
}

TEST(Store, SchemaIsReadableByAnySqliteTool) {
    test::StoreTestContext context;
    filled(context, R"({"href":"a","tags":"x"})");
    ASSERT_TRUE(context.store->saveAndWait());
    sqlite3* db = nullptr;
    // Opened read-only while the store still has the file open, so the schema must be readable
    // through a second connection.
    ASSERT_EQ(sqlite3_open_v2(context.storePath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    const char* queries[] = {
        "SELECT id, url, title, desc, postHash, postMeta, createdTime, shared, toread, isRepo, user_id, repo_id FROM "
        "Post",
        "SELECT id, title, user_id FROM Tag",
        ("SELECT id, repoID, name, fullName, repoDescription, sshUrl, cloneUrl, svnUrl, stargazersCount, "
         "watchersCount, "
         "language, forksCount, user_id FROM Repo"),
        "SELECT id, name FROM User",
        "SELECT post_id, tag_id FROM PostTag",
    };
    for (const char* query : queries) {
        sqlite3_stmt* statement = nullptr;
        // Preparing resolves every table and column name without running the query, so a renamed
        // or missing column fails here even if the table has no rows.
        EXPECT_EQ(sqlite3_prepare_v2(db, query, -1, &statement, nullptr), SQLITE_OK) << query << sqlite3_errmsg(db);
        // Does nothing when the statement is null, as it is after a failed prepare, so the loop
        // can go on to the next query.
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
}
