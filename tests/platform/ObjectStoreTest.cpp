#include "platform/ObjectStore.h"

#include "RawDatabase.h"
#include "StoreTestModel.h"
#include "support/TestUtil.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace corvat::test {
namespace {

using M = StoreTestModel;
using ObjectPtr = ObjectStore::ObjectPtr;

class ObjectStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath("store.sqlite");
        store_ = open();
    }

    std::unique_ptr<ObjectStore> open() {
        auto store = std::make_unique<ObjectStore>(M::make());
        const auto result = store->setUpStore(path_);
        EXPECT_TRUE(result.ok()) << result.message.toStdString();
        return store;
    }

    // Saves, drops the store and opens the file again in a new one.
    void reopen() {
        ASSERT_TRUE(store_->saveAndWait());
        store_.reset();
        store_ = open();
    }

    ObjectPtr post(const QString& url, const QString& title = "title") {
        ObjectPtr post = store_->insertRecord(M::Post);
        post->setText(M::PostUrl, url);
        post->setText(M::PostTitle, title);
        return post;
    }

    ObjectPtr tag(const QString& title) {
        ObjectPtr tag = store_->insertRecord(M::Tag);
        tag->setText(M::TagTitle, title);
        return tag;
    }

    ObjectPtr byUrl(const QString& url) { return store_->fetchFirstByValue(M::Post, M::PostUrl, url); }

    static QStringList titles(const std::vector<ObjectPtr>& objects, int attribute) {
        QStringList titles;
        for (const ObjectPtr& object : objects) titles << object->text(attribute).value_or("<none>");
        return titles;
    }

    static QStringList titles(const ObjectSet& objects, int attribute) {
        QStringList titles;
        for (ManagedObject* object : objects) titles << object->text(attribute).value_or("<none>");
        titles.sort();
        return titles;
    }

    QTemporaryDir dir_;
    QString path_;
    std::unique_ptr<ObjectStore> store_;
};

TEST_F(ObjectStoreTest, ValuesSurviveTheFile) {
    struct Case {
        QString url;
        std::optional<QString> title;
        std::optional<double> time;
        std::optional<bool> isRepo;
    };
    const std::vector<Case> cases = {
        {"absent", std::nullopt, std::nullopt, std::nullopt},
        {"empty", QString(""), 0.0, false},
        {"text", QString("Ünïcødé 'quoted' \"double\" \n line"), -1234.5678901234567, true},
        {"tiny", QString(" padded "), 1e-300, false},
        {"large", QString(2000, QChar('x')), 1.7e308, true},
    };
    for (const Case& c : cases) {
        ObjectPtr post = store_->insertRecord(M::Post);
        post->setText(M::PostUrl, c.url);
        post->setText(M::PostTitle, c.title);
        post->setNumber(M::PostCreatedTime, c.time);
        post->setFlag(M::PostIsRepo, c.isRepo);
    }
    ObjectPtr defaults = store_->insertRecord(M::Post);
    defaults->setText(M::PostUrl, "defaults");

    reopen();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        ObjectPtr post = byUrl(c.url);
        ASSERT_TRUE(post);
        EXPECT_EQ(post->text(M::PostTitle), c.title);
        EXPECT_EQ(post->number(M::PostCreatedTime), c.time);
        EXPECT_EQ(post->flag(M::PostIsRepo), c.isRepo);
    }
    RawDatabase raw(path_);
    EXPECT_EQ(raw.value("SELECT title FROM Post WHERE url = 'absent'"), "NULL");
    EXPECT_EQ(raw.value("SELECT typeof(title) FROM Post WHERE url = 'empty'"), "text");

    ObjectPtr reloaded = byUrl("defaults");
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(reloaded->text(M::PostExtended), QString(""));
    EXPECT_EQ(reloaded->flag(M::PostIsRepo), true);
    EXPECT_EQ(reloaded->text(M::PostTitle), std::nullopt);
    EXPECT_FALSE(store_->hasChanges());
}

TEST_F(ObjectStoreTest, IdsAreGivenAtInsertionAndKeepStoreOrder) {
    ObjectPtr a = post("a");
    ObjectPtr b = post("b");
    ObjectPtr c = post("c");
    EXPECT_GT(a->objectId(), 0);
    EXPECT_LT(a->objectId(), b->objectId());
    EXPECT_LT(b->objectId(), c->objectId());
    EXPECT_TRUE(a->isInserted());

    store_->deleteRecord(c.get());
    reopen();
    EXPECT_EQ(titles(store_->fetchAllRecords(M::Post), M::PostUrl), QStringList({"a", "b"}));
    EXPECT_EQ(store_->fetchFirst(M::Post)->text(M::PostUrl), "a");
    EXPECT_FALSE(store_->fetchFirst(M::Post)->isInserted());

    ObjectPtr d = post("d");
    EXPECT_GT(d->objectId(), byUrl("b")->objectId());
    store_->deleteRecord(store_->fetchFirst(M::Post).get());
    EXPECT_EQ(store_->fetchFirst(M::Post)->text(M::PostUrl), "b");
}

TEST_F(ObjectStoreTest, RelationshipsKeepTheirInversesAndSurviveTheFile) {
    ObjectPtr user = store_->insertRecord(M::User);
    user->setText(M::UserName, "ann");
    ObjectPtr other = store_->insertRecord(M::User);
    other->setText(M::UserName, "bob");
    ObjectPtr first = post("first");
    ObjectPtr second = post("second");
    ObjectPtr swift = tag("swift");
    ObjectPtr qt = tag("qt");
    ObjectPtr unused = tag("unused");

    first->addToMany(M::PostTags, swift.get());
    first->addToMany(M::PostTags, qt.get());
    first->addToMany(M::PostTags, qt.get());           // already there
    qt->addToMany(M::TagPosts, second.get());          // from the other side
    first->setToOne(M::PostUser, user.get());
    user->addToMany(M::UserPosts, second.get());
    second->setToOne(M::PostUser, other.get());        // moves between users
    unused->setToOne(M::TagUser, user.get());

    EXPECT_EQ(titles(qt->toMany(M::TagPosts), M::PostUrl), QStringList({"first", "second"}));
    EXPECT_EQ(titles(user->toMany(M::UserPosts), M::PostUrl), QStringList({"first"}));
    EXPECT_EQ(titles(other->toMany(M::UserPosts), M::PostUrl), QStringList({"second"}));

    reopen();

    ObjectPtr firstAgain = byUrl("first");
    ObjectPtr secondAgain = byUrl("second");
    ObjectPtr ann = store_->fetchFirstByValue(M::User, M::UserName, QString("ann"));
    ObjectPtr qtAgain = store_->fetchFirstByValue(M::Tag, M::TagTitle, QString("qt"));
    ASSERT_TRUE(firstAgain && secondAgain && ann && qtAgain);
    EXPECT_EQ(titles(firstAgain->toMany(M::PostTags), M::TagTitle), QStringList({"qt", "swift"}));
    EXPECT_EQ(titles(secondAgain->toMany(M::PostTags), M::TagTitle), QStringList({"qt"}));
    EXPECT_EQ(titles(qtAgain->toMany(M::TagPosts), M::PostUrl), QStringList({"first", "second"}));
    EXPECT_EQ(firstAgain->toOne(M::PostUser), ann.get());
    EXPECT_EQ(secondAgain->toOne(M::PostUser)->text(M::UserName), "bob");
    EXPECT_EQ(titles(ann->toMany(M::UserPosts), M::PostUrl), QStringList({"first"}));
    EXPECT_EQ(titles(ann->toMany(M::UserTags), M::TagTitle), QStringList({"unused"}));

    // Changing links of saved objects rewrites their rows.
    firstAgain->removeToMany(M::PostTags, qtAgain.get());
    EXPECT_FALSE(qtAgain->toMany(M::TagPosts).contains(firstAgain.get()));
    ann->removeToMany(M::UserPosts, firstAgain.get());
    EXPECT_EQ(firstAgain->toOne(M::PostUser), nullptr);
    qtAgain->clearToMany(M::TagPosts);
    EXPECT_TRUE(secondAgain->toMany(M::PostTags).empty());
    EXPECT_TRUE(firstAgain->hasChanges());
    EXPECT_TRUE(secondAgain->hasChanges());

    reopen();

    EXPECT_EQ(titles(byUrl("first")->toMany(M::PostTags), M::TagTitle), QStringList({"swift"}));
    EXPECT_TRUE(byUrl("second")->toMany(M::PostTags).empty());
    EXPECT_EQ(byUrl("first")->toOne(M::PostUser), nullptr);
    RawDatabase raw(path_);
    EXPECT_EQ(raw.number("SELECT count(*) FROM PostTag"), 1);
}

TEST_F(ObjectStoreTest, FetchesSeeChangesBeforeTheSave) {
    post("kept", "Kept");
    post("gone", "Gone");
    reopen();

    ObjectPtr fresh = post("fresh", "Fresh");
    byUrl("kept")->setText(M::PostTitle, "Renamed");
    store_->deleteRecord(byUrl("gone").get());
    EXPECT_TRUE(store_->hasChanges());

    EXPECT_EQ(store_->count(M::Post), 2u);
    EXPECT_EQ(titles(store_->fetchAllRecords(M::Post), M::PostTitle), QStringList({"Renamed", "Fresh"}));
    EXPECT_EQ(titles(store_->fetchAllSorted(M::Post, M::PostTitle, true), M::PostTitle), QStringList({"Fresh", "Renamed"}));
    const auto matching = store_->fetchAllMatching(M::Post, [](const ManagedObject& object) {
        return object.text(M::PostTitle).value_or("").startsWith("Re");
    });
    EXPECT_EQ(titles(matching, M::PostUrl), QStringList({"kept"}));
    EXPECT_EQ(byUrl("gone"), nullptr);
    EXPECT_EQ(byUrl("fresh"), fresh);
    EXPECT_EQ(store_->fetchFirstByValue(M::Post, M::PostTitle, QString("Kept")), nullptr);
}

TEST_F(ObjectStoreTest, FetchByTextIsExactAndFollowsChanges) {
    ObjectPtr lower = post("https://example.com/a");
    ObjectPtr upper = post("https://EXAMPLE.com/a");
    ObjectPtr noUrl = store_->insertRecord(M::Post);
    ObjectPtr twin = post("https://example.com/a");

    struct Case {
        AttributeValue value;
        ManagedObject* expected;
    };
    const std::vector<Case> cases = {
        {QString("https://example.com/a"), lower.get()},  // lowest id of two
        {QString("https://EXAMPLE.com/a"), upper.get()},
        {QString("https://example.com/A"), nullptr},
        {QString(" https://example.com/a"), nullptr},
        {QString(""), nullptr},
        {std::monostate(), noUrl.get()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::get_if<QString>(&c.value) ? std::get<QString>(c.value).toStdString() : "<none>");
        EXPECT_EQ(store_->fetchFirstByValue(M::Post, M::PostUrl, c.value).get(), c.expected);
    }

    // The index is built now; it must follow renames, inserts and deletes.
    lower->setText(M::PostUrl, "https://example.com/moved");
    EXPECT_EQ(byUrl("https://example.com/a"), twin);
    EXPECT_EQ(byUrl("https://example.com/moved"), lower);
    noUrl->setValue(M::PostUrl, QString(""));
    EXPECT_EQ(store_->fetchFirstByValue(M::Post, M::PostUrl, std::monostate()), nullptr);
    EXPECT_EQ(byUrl(""), noUrl);
    store_->deleteRecord(twin.get());
    EXPECT_EQ(byUrl("https://example.com/a"), nullptr);
    ObjectPtr later = post("https://example.com/a");
    EXPECT_EQ(byUrl("https://example.com/a"), later);
    lower->setText(M::PostUrl, "https://example.com/a");
    EXPECT_EQ(byUrl("https://example.com/a"), lower);  // lower id wins again

    // Non-text attributes are compared by value.
    lower->setNumber(M::PostCreatedTime, 42.5);
    EXPECT_EQ(store_->fetchFirstByValue(M::Post, M::PostCreatedTime, 42.5), lower);
    upper->setFlag(M::PostIsRepo, false);
    EXPECT_EQ(store_->fetchFirstByValue(M::Post, M::PostIsRepo, false), upper);
}

TEST_F(ObjectStoreTest, SortsTextsCaselessAndNumbersByValue) {
    const std::vector<std::pair<std::optional<QString>, std::optional<double>>> rows = {
        {"beta", 3}, {std::nullopt, 1}, {"Alpha", std::nullopt}, {"alpha", -2}, {"Gamma", 10}, {"BETA", 0.5},
        {"Émile", 20}, {"éclair", 21}, {"zed", 22}, {"ÉCLAIR", 23},
    };
    for (const auto& [title, time] : rows) {
        ObjectPtr post = store_->insertRecord(M::Post);
        post->setText(M::PostTitle, title);
        post->setNumber(M::PostCreatedTime, time);
    }
    EXPECT_EQ(titles(store_->fetchAllSorted(M::Post, M::PostTitle, true), M::PostTitle),
              QStringList({"<none>", "Alpha", "alpha", "beta", "BETA", "Gamma", "zed", "éclair", "ÉCLAIR", "Émile"}));
    EXPECT_EQ(titles(store_->fetchAllSorted(M::Post, M::PostTitle, false), M::PostTitle),
              QStringList({"Émile", "éclair", "ÉCLAIR", "zed", "Gamma", "beta", "BETA", "Alpha", "alpha", "<none>"}));
    EXPECT_EQ(titles(store_->fetchAllSorted(M::Post, M::PostCreatedTime, true), M::PostTitle),
              QStringList({"Alpha", "alpha", "BETA", "<none>", "beta", "Gamma", "Émile", "éclair", "zed", "ÉCLAIR"}));

    store_->fetchAllRecords(M::Post)[0]->setFlag(M::PostIsRepo, false);
    const auto byFlag = store_->fetchAllSorted(M::Post, M::PostIsRepo, true);
    EXPECT_EQ(byFlag.front()->text(M::PostTitle), "beta");
}

TEST_F(ObjectStoreTest, DeletingAPostKeepsItsTagsAndUser) {
    ObjectPtr user = store_->insertRecord(M::User);
    ObjectPtr kept = post("kept");
    ObjectPtr doomed = post("doomed");
    ObjectPtr shared = tag("shared");
    for (const ObjectPtr& p : {kept, doomed}) {
        p->addToMany(M::PostTags, shared.get());
        p->setToOne(M::PostUser, user.get());
    }
    reopen();

    ObjectPtr doomedAgain = byUrl("doomed");
    ObjectHandle<ManagedObject> handle(doomedAgain);
    ManagedObject* raw = doomedAgain.get();
    doomedAgain.reset();
    store_->deleteRecord(raw);
    EXPECT_TRUE(raw->isDeleted());  // still alive until the save
    EXPECT_FALSE(handle.isAlive());
    EXPECT_EQ(handle.get(), nullptr);

    ObjectPtr sharedAgain = store_->fetchFirst(M::Tag);
    ObjectPtr userAgain = store_->fetchFirst(M::User);
    EXPECT_EQ(titles(sharedAgain->toMany(M::TagPosts), M::PostUrl), QStringList({"kept"}));
    EXPECT_EQ(titles(userAgain->toMany(M::UserPosts), M::PostUrl), QStringList({"kept"}));
    reopen();

    RawDatabase db(path_);
    EXPECT_EQ(db.column("SELECT url FROM Post"), QStringList({"kept"}));
    EXPECT_EQ(db.number("SELECT count(*) FROM Tag"), 1);
    EXPECT_EQ(db.number("SELECT count(*) FROM User"), 1);
    EXPECT_EQ(db.number("SELECT count(*) FROM PostTag"), 1);
}

TEST_F(ObjectStoreTest, DeletingAUserCascadesToItsPostsAndTags) {
    ObjectPtr ann = store_->insertRecord(M::User);
    ObjectPtr bob = store_->insertRecord(M::User);
    for (int i = 0; i < 3; ++i) {
        ObjectPtr p = post(QString("ann%1").arg(i));
        ObjectPtr t = tag(QString("ann%1").arg(i));
        p->setToOne(M::PostUser, ann.get());
        t->setToOne(M::TagUser, ann.get());
        p->addToMany(M::PostTags, t.get());
    }
    ObjectPtr bobsPost = post("bob");
    ObjectPtr bobsTag = tag("bob");
    bobsPost->setToOne(M::PostUser, bob.get());
    bobsTag->setToOne(M::TagUser, bob.get());
    bobsPost->addToMany(M::PostTags, bobsTag.get());
    bobsPost->addToMany(M::PostTags, store_->fetchFirst(M::Tag).get());  // one of ann's tags
    reopen();

    store_->deleteRecord(store_->fetchFirst(M::User).get());
    EXPECT_EQ(titles(store_->fetchAllRecords(M::Post), M::PostUrl), QStringList({"bob"}));
    EXPECT_EQ(titles(store_->fetchAllRecords(M::Tag), M::TagTitle), QStringList({"bob"}));
    EXPECT_EQ(titles(byUrl("bob")->toMany(M::PostTags), M::TagTitle), QStringList({"bob"}));
    reopen();

    RawDatabase db(path_);
    EXPECT_EQ(db.number("SELECT count(*) FROM User"), 1);
    EXPECT_EQ(db.column("SELECT url FROM Post"), QStringList({"bob"}));
    EXPECT_EQ(db.column("SELECT title FROM Tag"), QStringList({"bob"}));
    EXPECT_EQ(db.number("SELECT count(*) FROM PostTag"), 1);
}

TEST_F(ObjectStoreTest, ObjectsDeletedBeforeTheirFirstSaveVanish) {
    ObjectPtr user = store_->insertRecord(M::User);
    ObjectPtr p = post("never");
    ObjectPtr t = tag("never");
    p->setToOne(M::PostUser, user.get());
    p->addToMany(M::PostTags, t.get());
    store_->deleteRecord(user.get());
    store_->deleteRecord(t.get());
    EXPECT_TRUE(p->isDeleted());
    post("saved");
    reopen();

    RawDatabase db(path_);
    EXPECT_EQ(db.column("SELECT url FROM Post"), QStringList({"saved"}));
    EXPECT_EQ(db.number("SELECT count(*) FROM Tag") + db.number("SELECT count(*) FROM User") +
                  db.number("SELECT count(*) FROM PostTag"),
              0);
}

TEST_F(ObjectStoreTest, DeleteAllRecordsLeavesOtherEntities) {
    ObjectPtr t = tag("stays");
    for (int i = 0; i < 40; ++i) post(QString::number(i))->addToMany(M::PostTags, t.get());
    reopen();
    store_->deleteAllRecords(M::Post);
    EXPECT_EQ(store_->count(M::Post), 0u);
    EXPECT_EQ(store_->fetchFirst(M::Post), nullptr);
    EXPECT_TRUE(store_->fetchFirst(M::Tag)->toMany(M::TagPosts).empty());
    reopen();
    EXPECT_EQ(store_->count(M::Post), 0u);
    EXPECT_EQ(store_->count(M::Tag), 1u);
    EXPECT_EQ(RawDatabase(path_).number("SELECT count(*) FROM PostTag"), 0);
}

TEST_F(ObjectStoreTest, FailedSaveKeepsChangesPending) {
    post("before");
    ASSERT_TRUE(store_->saveAndWait());
    post("during");
    byUrl("before")->setText(M::PostTitle, "changed");
    {
        RawDatabase locker(path_);
        ASSERT_TRUE(locker.exec("BEGIN EXCLUSIVE"));
        EXPECT_FALSE(store_->saveAndWait());
        EXPECT_TRUE(store_->hasChanges());
        bool asyncResult = true;
        bool called = false;
        store_->saveAsync([&](bool ok) {
            called = true;
            asyncResult = ok;
        });
        EXPECT_FALSE(called);  // only from the event loop
        EXPECT_TRUE(waitUntil([&] { return called; }));
        EXPECT_FALSE(asyncResult);
        EXPECT_EQ(locker.column("SELECT url FROM Post"), QStringList({"before"}));
        locker.exec("ROLLBACK");
    }
    bool saved = false;
    store_->saveAsync([&](bool ok) { saved = ok; });
    EXPECT_TRUE(waitUntil([&] { return saved; }));
    EXPECT_FALSE(store_->hasChanges());
    store_.reset();
    store_ = open();
    EXPECT_EQ(titles(store_->fetchAllRecords(M::Post), M::PostUrl), QStringList({"before", "during"}));
    EXPECT_EQ(byUrl("before")->text(M::PostTitle), "changed");
}

TEST_F(ObjectStoreTest, SchemaIsPlainAndInWalMode) {
    post("x");
    ASSERT_TRUE(store_->saveAndWait());
    RawDatabase db(path_);
    EXPECT_EQ(db.value("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(db.number("PRAGMA user_version"), 2);
    EXPECT_EQ(db.columnNames("Post"), QStringList({"id", "url", "title", "extended", "createdTime", "isRepo", "user_id"}));
    EXPECT_EQ(db.columnNames("Tag"), QStringList({"id", "title", "user_id"}));
    EXPECT_EQ(db.columnNames("User"), QStringList({"id", "name"}));
    EXPECT_EQ(db.columnNames("PostTag"), QStringList({"post_id", "tag_id"}));
    EXPECT_EQ(db.column("PRAGMA table_info(\"Post\")", 2),
              QStringList({"INTEGER", "TEXT", "TEXT", "TEXT", "REAL", "INTEGER", "INTEGER"}));
    EXPECT_EQ(db.column("PRAGMA table_info(\"Post\")", 5), QStringList({"1", "0", "0", "0", "0", "0", "0"}));
    QStringList indexed;
    for (const QString& index : db.column("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'PostTag'")) {
        indexed << db.column(QString("PRAGMA index_info(\"%1\")").arg(index), 2);
    }
    indexed.sort();
    EXPECT_EQ(indexed, QStringList({"post_id", "tag_id"}));
    EXPECT_EQ(db.value("SELECT typeof(isRepo) || ':' || isRepo FROM Post"), "integer:1");
}

TEST_F(ObjectStoreTest, ManyPostsOnSharedTagsDeleteAndReload) {
    constexpr int kPosts = 3000;
    std::vector<ObjectPtr> tags;
    for (int i = 0; i < 20; ++i) tags.push_back(tag(QString("t%1").arg(i)));
    ObjectPtr user = store_->insertRecord(M::User);
    for (int i = 0; i < kPosts; ++i) {
        ObjectPtr p = post(QString("u%1").arg(i), i % 2 ? QString("") : QString("same"));
        p->setToOne(M::PostUser, user.get());
        for (int k = 0; k < 3; ++k) p->addToMany(M::PostTags, tags[(i + k * 7) % tags.size()].get());
    }
    reopen();
    EXPECT_EQ(RawDatabase(path_).number("SELECT count(*) FROM PostTag"), 3 * kPosts);
    EXPECT_EQ(store_->fetchFirst(M::User)->toMany(M::UserPosts).size(), std::size_t(kPosts));
    EXPECT_EQ(store_->fetchFirstByValue(M::Post, M::PostTitle, QString("same")), byUrl("u0"));

    // Delete every post with an even number, from the far end, so the tag sets shrink unevenly.
    std::vector<ObjectPtr> all = store_->fetchAllRecords(M::Post);
    for (int i = kPosts - 1; i >= 0; --i) {
        if (i % 2 == 0) store_->deleteRecord(all[i].get());
    }
    EXPECT_EQ(store_->fetchFirstByValue(M::Post, M::PostTitle, QString("same")), nullptr);
    EXPECT_EQ(store_->fetchFirstByValue(M::Post, M::PostTitle, QString("")), byUrl("u1"));
    std::size_t links = 0;
    for (const ObjectPtr& t : store_->fetchAllRecords(M::Tag)) {
        for (ManagedObject* p : t->toMany(M::TagPosts)) {
            EXPECT_FALSE(p->isDeleted());
            EXPECT_TRUE(p->toMany(M::PostTags).contains(t.get()));
        }
        links += t->toMany(M::TagPosts).size();
    }
    EXPECT_EQ(links, std::size_t(3 * kPosts / 2));
    reopen();
    EXPECT_EQ(store_->count(M::Post), std::size_t(kPosts / 2));
    EXPECT_EQ(store_->fetchFirst(M::User)->toMany(M::UserPosts).size(), std::size_t(kPosts / 2));
    EXPECT_EQ(RawDatabase(path_).number("SELECT count(*) FROM PostTag"), 3 * kPosts / 2);
}

// A change set as the object ids of its three lists, for comparing with what a test expects.
struct ChangeIds {
    bool everything = false;
    std::vector<qint64> inserted, changed, deleted;
    bool operator==(const ChangeIds&) const = default;
};

ChangeIds idsOf(const ObjectStore::ChangeSet& changes) {
    ChangeIds ids{changes.everything, {}, {}, changes.deleted};
    for (const ObjectPtr& object : changes.inserted) ids.inserted.push_back(object->objectId());
    for (const ObjectPtr& object : changes.changed) ids.changed.push_back(object->objectId());
    return ids;
}

void PrintTo(const ChangeIds& ids, std::ostream* out) {
    const auto list = [out](const char* name, const std::vector<qint64>& values) {
        *out << ' ' << name << '{';
        for (qint64 value : values) *out << value << ' ';
        *out << '}';
    };
    *out << (ids.everything ? "everything" : "");
    list("inserted", ids.inserted);
    list("changed", ids.changed);
    list("deleted", ids.deleted);
}

TEST_F(ObjectStoreTest, ChangeSetsNameWhatChangedSinceTheReaderLastAsked) {
    ObjectPtr user = store_->insertRecord(M::User);
    ObjectPtr a = post("a");
    ObjectPtr b = post("b");
    ObjectPtr red = tag("red");
    a->addToMany(M::PostTags, red.get());
    ASSERT_TRUE(store_->saveAndWait());

    const int reader = store_->addChangeReader();
    EXPECT_TRUE(store_->takeChanges(reader, M::Post).everything) << "a reader's first look is at everything";
    EXPECT_TRUE(store_->takeChanges(reader, M::Post).empty());
    EXPECT_TRUE(store_->takeChanges(reader, M::Tag).everything);

    // The tag's side of a link and the user's side of a to-one change too, though only the other
    // side is written; a save changes nothing; an object inserted and deleted in between is absent.
    ObjectPtr c = post("c");
    b->addToMany(M::PostTags, red.get());
    b->setToOne(M::PostUser, user.get());
    a->setText(M::PostTitle, "renamed");
    a->setText(M::PostTitle, "renamed again");
    ObjectPtr gone = post("gone");
    store_->deleteRecord(gone.get());
    ASSERT_TRUE(store_->saveAndWait());
    EXPECT_EQ(idsOf(store_->takeChanges(reader, M::Post)), (ChangeIds{false, {c->objectId()}, {a->objectId(), b->objectId()}, {}}));
    EXPECT_EQ(idsOf(store_->takeChanges(reader, M::Tag)), (ChangeIds{false, {}, {red->objectId()}, {}}));
    EXPECT_EQ(idsOf(store_->takeChanges(reader, M::User)), (ChangeIds{true, {}, {}, {}}));
    EXPECT_EQ(idsOf(store_->takeChanges(reader, M::User)), ChangeIds{});

    // Deleting a tag changes the bookmarks it was on, before and after the save.
    const qint64 redId = red->objectId();
    store_->deleteRecord(red.get());
    EXPECT_EQ(idsOf(store_->takeChanges(reader, M::Tag)), (ChangeIds{false, {}, {}, {redId}}));
    EXPECT_EQ(idsOf(store_->takeChanges(reader, M::Post)), (ChangeIds{false, {}, {a->objectId(), b->objectId()}, {}}));
    const qint64 bId = b->objectId();
    store_->deleteRecord(b.get());
    ASSERT_TRUE(store_->saveAndWait());
    EXPECT_EQ(idsOf(store_->takeChanges(reader, M::Post)), (ChangeIds{false, {}, {}, {bId}}));
    EXPECT_EQ(idsOf(store_->takeChanges(reader, M::User)), (ChangeIds{false, {}, {user->objectId()}, {}}));
    store_->removeChangeReader(reader);
}

TEST_F(ObjectStoreTest, ChangeReadersLookIndependently) {
    ObjectPtr a = post("a");
    ObjectPtr b = post("b");
    const int first = store_->addChangeReader();
    const int second = store_->addChangeReader();
    EXPECT_NE(first, second);
    for (int reader : {first, second}) store_->takeChanges(reader, M::Post);

    a->setText(M::PostTitle, "one");
    EXPECT_EQ(idsOf(store_->takeChanges(first, M::Post)), (ChangeIds{false, {}, {a->objectId()}, {}}));
    a->setText(M::PostTitle, "two");
    b->setText(M::PostTitle, "two");
    EXPECT_EQ(idsOf(store_->takeChanges(first, M::Post)), (ChangeIds{false, {}, {a->objectId(), b->objectId()}, {}}));
    EXPECT_EQ(idsOf(store_->takeChanges(second, M::Post)), (ChangeIds{false, {}, {a->objectId(), b->objectId()}, {}}));
    EXPECT_TRUE(store_->takeChanges(second, M::Post).empty());

    // A reader that looks seldom while another looks after every change is sent to look at
    // everything once its share of the journal outgrows the entity, instead of holding it all.
    store_->removeChangeReader(second);
    const int seldom = store_->addChangeReader();
    store_->takeChanges(seldom, M::Post);
    for (int i = 0; i < 5000; ++i) {
        a->setNumber(M::PostCreatedTime, i);
        EXPECT_EQ(store_->takeChanges(first, M::Post).changed.size(), 1u);
    }
    EXPECT_TRUE(store_->takeChanges(seldom, M::Post).everything);
    EXPECT_TRUE(store_->takeChanges(seldom, M::Post).empty());
    store_->removeChangeReader(first);
    store_->removeChangeReader(seldom);

    // The store keeps nothing without readers; a new reader starts from a look at everything.
    a->setText(M::PostTitle, "three");
    const int later = store_->addChangeReader();
    EXPECT_TRUE(store_->takeChanges(later, M::Post).everything);
    EXPECT_TRUE(store_->takeChanges(later, M::Post).empty());
    store_->removeChangeReader(later);
}

}  // namespace
}  // namespace corvat::test
