/*
 * Exercises ObjectStore on a real file with posts, tags and users: values, ids, relationships and
 * their inverses, lookups, sorting, delete rules, saving and change sets. A typical test edits
 * objects in memory, checks what fetches report before any save, then calls reopen() and checks
 * the same facts as loaded from the file. Where the stored form matters, RawDatabase reads the
 * file over a connection of its own. Fetches return records in id order, which is insertion order,
 * and many expectations rest on that.
 */
#include "platform/ObjectStore.h"

#include "RawDatabase.h"
#include "StoreTestModel.h"
#include "support/TestUtil.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvat::test {
namespace {

using M = StoreTestModel;
using ObjectPtr = ObjectStore::ObjectPtr;

class ObjectStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath(u"store.sqlite"_s);
        store_ = open();
    }

    // Uses EXPECT because ASSERT can't be used in a function that returns a value. A failed
    // opening is reported, and the store is returned all the same.
    std::unique_ptr<ObjectStore> open() {
        auto store = std::make_unique<ObjectStore>(M::make());
        const auto result = store->setUpStore(path_);
        EXPECT_TRUE(result.ok()) << result.message.toStdString();
        return store;
    }

    // Saves, drops the store and opens the file again in a new one.
    void reopen() {
        // Objects obtained before this call belong to the old store. Tests have to fetch them
        // again from the new one, by URL, name or position, before comparing.
        ASSERT_TRUE(store_->saveAndWait());
        store_.reset();
        store_ = open();
    }

    // The title is filled in by default so that tests about other things needn't name one; the
    // remaining attributes keep the model's defaults.
    ObjectPtr post(const QString& url, const QString& title = u"title"_s) {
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

    // Keeps the order of the fetch, so comparing the result also checks that order. The overload
    // for sets sorts instead, because there the order means nothing.
    static QStringList titles(const std::vector<ObjectPtr>& objects, int attribute) {
        QStringList titles;
        for (const ObjectPtr& object : objects) titles << object->text(attribute).value_or(u"<none>"_s);
        return titles;
    }

    static QStringList titles(const ObjectSet& objects, int attribute) {
        QStringList titles;
        for (ManagedObject* object : objects) titles << object->text(attribute).value_or(u"<none>"_s);
        titles.sort();
        return titles;
    }

    // Declared before store_ and so destroyed after it, which keeps the folder in place until the
    // store is gone.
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
    // The first row sets every optional value to nothing, which has to replace isRepo's default of
    // true. The others cover an empty text as opposed to none, quotes and line breaks, spaces at
    // the ends, and numbers close to the limits of a double.
    const std::vector<Case> cases = {
        {u"absent"_s, std::nullopt, std::nullopt, std::nullopt},
        {u"empty"_s, u""_s, 0.0, false},
        {u"text"_s, u"Ünïcødé 'quoted' \"double\" \n line"_s, -1234.5678901234567, true},
        {u"tiny"_s, u" padded "_s, 1e-300, false},
        {u"large"_s, QString(2000, QChar(u'x')), 1.7e308, true},
    };
    for (const Case& c : cases) {
        ObjectPtr post = store_->insertRecord(M::Post);
        post->setText(M::PostUrl, c.url);
        post->setText(M::PostTitle, c.title);
        post->setNumber(M::PostCreatedTime, c.time);
        post->setFlag(M::PostIsRepo, c.isRepo);
    }
    // Only the URL is set, so what comes back for the rest are the defaults given at insertion: an
    // empty extended text, true for isRepo and no title.
    ObjectPtr defaults = store_->insertRecord(M::Post);
    defaults->setText(M::PostUrl, u"defaults"_s);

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
    // Seen from outside, a missing title is NULL and an empty one is a text. Storing both alike
    // would lose the difference on the next load.
    EXPECT_EQ(raw.value(u"SELECT title FROM Post WHERE url = 'absent'"_s), u"NULL"_s);
    EXPECT_EQ(raw.value(u"SELECT typeof(title) FROM Post WHERE url = 'empty'"_s), u"text"_s);

    ObjectPtr reloaded = byUrl(u"defaults"_s);
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(reloaded->text(M::PostExtended), u""_s);
    EXPECT_EQ(reloaded->flag(M::PostIsRepo), true);
    EXPECT_EQ(reloaded->text(M::PostTitle), std::nullopt);
    // Loading and reading alone must not mark anything as changed.
    EXPECT_FALSE(store_->hasChanges());
}

TEST_F(ObjectStoreTest, IdsAreGivenAtInsertionAndKeepStoreOrder) {
    ObjectPtr a = post(u"a"_s);
    ObjectPtr b = post(u"b"_s);
    ObjectPtr c = post(u"c"_s);
    EXPECT_GT(a->objectId(), 0);
    EXPECT_LT(a->objectId(), b->objectId());
    EXPECT_LT(b->objectId(), c->objectId());
    EXPECT_TRUE(a->isInserted());

    // Deleted before it was ever saved, so c must not appear in the file at all.
    store_->deleteRecord(c.get());
    reopen();
    EXPECT_EQ(titles(store_->fetchAllRecords(M::Post), M::PostUrl), QStringList({u"a"_s, u"b"_s}));
    EXPECT_EQ(store_->fetchFirst(M::Post)->text(M::PostUrl), u"a"_s);
    EXPECT_FALSE(store_->fetchFirst(M::Post)->isInserted());

    ObjectPtr d = post(u"d"_s);
    // Ids keep rising in the new store, so an object inserted after a reload still sorts behind
    // the loaded ones.
    EXPECT_GT(d->objectId(), byUrl(u"b"_s)->objectId());
    // Deletes a, the lowest id. The next fetch has to move on to b without a save in between.
    store_->deleteRecord(store_->fetchFirst(M::Post).get());
    EXPECT_EQ(store_->fetchFirst(M::Post)->text(M::PostUrl), u"b"_s);
}

TEST_F(ObjectStoreTest, RelationshipsKeepTheirInversesAndSurviveTheFile) {
    ObjectPtr user = store_->insertRecord(M::User);
    user->setText(M::UserName, u"ann"_s);
    ObjectPtr other = store_->insertRecord(M::User);
    other->setText(M::UserName, u"bob"_s);
    ObjectPtr first = post(u"first"_s);
    ObjectPtr second = post(u"second"_s);
    ObjectPtr swift = tag(u"swift"_s);
    ObjectPtr qt = tag(u"qt"_s);
    ObjectPtr unused = tag(u"unused"_s);

    first->addToMany(M::PostTags, swift.get());
    first->addToMany(M::PostTags, qt.get());
    first->addToMany(M::PostTags, qt.get());   // already there
    qt->addToMany(M::TagPosts, second.get());  // from the other side
    first->setToOne(M::PostUser, user.get());
    user->addToMany(M::UserPosts, second.get());
    // A post has one user, so setting bob must also take the post out of ann's set, which it
    // entered on the line before.
    second->setToOne(M::PostUser, other.get());  // moves between users
    unused->setToOne(M::TagUser, user.get());

    // Both posts are listed although one link was made from the post and the other from the tag.
    // The repeated add of qt must not show up twice.
    EXPECT_EQ(titles(qt->toMany(M::TagPosts), M::PostUrl), QStringList({u"first"_s, u"second"_s}));
    EXPECT_EQ(titles(user->toMany(M::UserPosts), M::PostUrl), QStringList({u"first"_s}));
    EXPECT_EQ(titles(other->toMany(M::UserPosts), M::PostUrl), QStringList({u"second"_s}));

    reopen();

    ObjectPtr firstAgain = byUrl(u"first"_s);
    ObjectPtr secondAgain = byUrl(u"second"_s);
    ObjectPtr ann = store_->fetchFirstByValue(M::User, M::UserName, u"ann"_s);
    ObjectPtr qtAgain = store_->fetchFirstByValue(M::Tag, M::TagTitle, u"qt"_s);
    ASSERT_TRUE(firstAgain && secondAgain && ann && qtAgain);
    EXPECT_EQ(titles(firstAgain->toMany(M::PostTags), M::TagTitle), QStringList({u"qt"_s, u"swift"_s}));
    EXPECT_EQ(titles(secondAgain->toMany(M::PostTags), M::TagTitle), QStringList({u"qt"_s}));
    EXPECT_EQ(titles(qtAgain->toMany(M::TagPosts), M::PostUrl), QStringList({u"first"_s, u"second"_s}));
    EXPECT_EQ(firstAgain->toOne(M::PostUser), ann.get());
    EXPECT_EQ(secondAgain->toOne(M::PostUser)->text(M::UserName), u"bob"_s);
    EXPECT_EQ(titles(ann->toMany(M::UserPosts), M::PostUrl), QStringList({u"first"_s}));
    EXPECT_EQ(titles(ann->toMany(M::UserTags), M::TagTitle), QStringList({u"unused"_s}));

    // Changing links of saved objects rewrites their rows.
    firstAgain->removeToMany(M::PostTags, qtAgain.get());
    EXPECT_FALSE(qtAgain->toMany(M::TagPosts).contains(firstAgain.get()));
    // Removing the post from the user's set clears the to-one on the post's side.
    ann->removeToMany(M::UserPosts, firstAgain.get());
    EXPECT_EQ(firstAgain->toOne(M::PostUser), nullptr);
    // The only post left on this tag is the second one, as the first was removed above, so its
    // tags become empty.
    qtAgain->clearToMany(M::TagPosts);
    EXPECT_TRUE(secondAgain->toMany(M::PostTags).empty());
    EXPECT_TRUE(firstAgain->hasChanges());
    // The second post counts as changed although only the tag was edited: a link belongs to both
    // its ends.
    EXPECT_TRUE(secondAgain->hasChanges());

    reopen();

    EXPECT_EQ(titles(byUrl(u"first"_s)->toMany(M::PostTags), M::TagTitle), QStringList({u"swift"_s}));
    EXPECT_TRUE(byUrl(u"second"_s)->toMany(M::PostTags).empty());
    EXPECT_EQ(byUrl(u"first"_s)->toOne(M::PostUser), nullptr);
    RawDatabase raw(path_);
    // Three link rows existed after the first save. Both links to qt are gone, which leaves the
    // one between first and swift.
    EXPECT_EQ(raw.number(u"SELECT count(*) FROM PostTag"_s), 1);
}

TEST_F(ObjectStoreTest, FetchesSeeChangesBeforeTheSave) {
    post(u"kept"_s, u"Kept"_s);
    post(u"gone"_s, u"Gone"_s);
    // Puts both posts into the file, so that below the fetches have to combine loaded rows with a
    // rename, an insert and a delete that are not saved yet.
    reopen();

    ObjectPtr fresh = post(u"fresh"_s, u"Fresh"_s);
    byUrl(u"kept"_s)->setText(M::PostTitle, u"Renamed"_s);
    store_->deleteRecord(byUrl(u"gone"_s).get());
    EXPECT_TRUE(store_->hasChanges());

    EXPECT_EQ(store_->count(M::Post), 2u);
    // The renamed post keeps its place, since the order follows the ids and not the time of the
    // change.
    EXPECT_EQ(titles(store_->fetchAllRecords(M::Post), M::PostTitle), QStringList({u"Renamed"_s, u"Fresh"_s}));
    EXPECT_EQ(titles(store_->fetchAllSorted(M::Post, M::PostTitle, true), M::PostTitle),
              QStringList({u"Fresh"_s, u"Renamed"_s}));
    const auto matching = store_->fetchAllMatching(M::Post, [](const ManagedObject& object) {
        return object.text(M::PostTitle).value_or(u""_s).startsWith(u"Re"_s);
    });
    EXPECT_EQ(titles(matching, M::PostUrl), QStringList({u"kept"_s}));
    EXPECT_EQ(byUrl(u"gone"_s), nullptr);
    EXPECT_EQ(byUrl(u"fresh"_s), fresh);
    // The file still holds the old title at this point; the lookup must go by the value in memory.
    EXPECT_EQ(store_->fetchFirstByValue(M::Post, M::PostTitle, u"Kept"_s), nullptr);
}

TEST_F(ObjectStoreTest, FetchByTextIsExactAndFollowsChanges) {
    ObjectPtr lower = post(u"https://example.com/a"_s);
    ObjectPtr upper = post(u"https://EXAMPLE.com/a"_s);
    ObjectPtr noUrl = store_->insertRecord(M::Post);
    ObjectPtr twin = post(u"https://example.com/a"_s);

    struct Case {
        AttributeValue value;
        ManagedObject* expected;
    };
    // The lookup respects case and spaces, and tells an empty text from a missing one: no post has
    // an empty URL yet, while the missing value finds the post whose URL was never set.
    const std::vector<Case> cases = {
        {u"https://example.com/a"_s, lower.get()},  // lowest id of two
        {u"https://EXAMPLE.com/a"_s, upper.get()}, {u"https://example.com/A"_s, nullptr},
        {u" https://example.com/a"_s, nullptr},    {u""_s, nullptr},
        {std::monostate(), noUrl.get()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::get_if<QString>(&c.value) ? std::get<QString>(c.value).toStdString() : "<none>");
        EXPECT_EQ(store_->fetchFirstByValue(M::Post, M::PostUrl, c.value).get(), c.expected);
    }

    // The index is built now; it must follow renames, inserts and deletes.
    lower->setText(M::PostUrl, u"https://example.com/moved"_s);
    // The lowest id no longer has this URL, so the lookup must fall back to the second post with
    // it and not report that there is none.
    EXPECT_EQ(byUrl(u"https://example.com/a"_s), twin);
    EXPECT_EQ(byUrl(u"https://example.com/moved"_s), lower);
    noUrl->setValue(M::PostUrl, u""_s);
    // Going from no value to an empty text moves the post from one lookup to the other.
    EXPECT_EQ(store_->fetchFirstByValue(M::Post, M::PostUrl, std::monostate()), nullptr);
    EXPECT_EQ(byUrl(u""_s), noUrl);
    store_->deleteRecord(twin.get());
    EXPECT_EQ(byUrl(u"https://example.com/a"_s), nullptr);
    ObjectPtr later = post(u"https://example.com/a"_s);
    EXPECT_EQ(byUrl(u"https://example.com/a"_s), later);
    lower->setText(M::PostUrl, u"https://example.com/a"_s);
    EXPECT_EQ(byUrl(u"https://example.com/a"_s), lower);  // lower id wins again

    // Non-text attributes are compared by value.
    lower->setNumber(M::PostCreatedTime, 42.5);
    EXPECT_EQ(store_->fetchFirstByValue(M::Post, M::PostCreatedTime, 42.5), lower);
    upper->setFlag(M::PostIsRepo, false);
    // The other posts still have the default true, so false can only match this one.
    EXPECT_EQ(store_->fetchFirstByValue(M::Post, M::PostIsRepo, false), upper);
}

TEST_F(ObjectStoreTest, SortsTextsCaselessAndNumbersByValue) {
    const std::vector<std::pair<std::optional<QString>, std::optional<double>>> rows = {
        {u"beta"_s, 3},   {std::nullopt, 1}, {u"Alpha"_s, std::nullopt}, {u"alpha"_s, -2}, {u"Gamma"_s, 10},
        {u"BETA"_s, 0.5}, {u"Émile"_s, 20},  {u"éclair"_s, 21},          {u"zed"_s, 22},   {u"ÉCLAIR"_s, 23},
    };
    for (const auto& [title, time] : rows) {
        ObjectPtr post = store_->insertRecord(M::Post);
        post->setText(M::PostTitle, title);
        post->setNumber(M::PostCreatedTime, time);
    }
    // A missing title sorts first. Titles that differ only in case count as equal and keep
    // insertion order, so Alpha comes before alpha and beta before BETA. Accented letters follow
    // z, and among themselves they also ignore case.
    EXPECT_EQ(titles(store_->fetchAllSorted(M::Post, M::PostTitle, true), M::PostTitle),
              QStringList({u"<none>"_s, u"Alpha"_s, u"alpha"_s, u"beta"_s, u"BETA"_s, u"Gamma"_s, u"zed"_s, u"éclair"_s,
                           u"ÉCLAIR"_s, u"Émile"_s}));
    // Not simply the list above reversed: equal titles stay in insertion order in this direction
    // too, so Alpha still comes before alpha. The missing title is now last.
    EXPECT_EQ(titles(store_->fetchAllSorted(M::Post, M::PostTitle, false), M::PostTitle),
              QStringList({u"Émile"_s, u"éclair"_s, u"ÉCLAIR"_s, u"zed"_s, u"Gamma"_s, u"beta"_s, u"BETA"_s, u"Alpha"_s,
                           u"alpha"_s, u"<none>"_s}));
    // Ordered by value with the missing time first, then -2, 0.5, 1, 3, 10 and so on. Compared as
    // texts, 10 would come before 3.
    EXPECT_EQ(titles(store_->fetchAllSorted(M::Post, M::PostCreatedTime, true), M::PostTitle),
              QStringList({u"Alpha"_s, u"alpha"_s, u"BETA"_s, u"<none>"_s, u"beta"_s, u"Gamma"_s, u"Émile"_s,
                           u"éclair"_s, u"zed"_s, u"ÉCLAIR"_s}));

    store_->fetchAllRecords(M::Post)[0]->setFlag(M::PostIsRepo, false);
    // False sorts before true, so the one post with a cleared flag, the first inserted, leads the
    // list.
    const auto byFlag = store_->fetchAllSorted(M::Post, M::PostIsRepo, true);
    EXPECT_EQ(byFlag.front()->text(M::PostTitle), u"beta"_s);
}

TEST_F(ObjectStoreTest, DeletingAPostKeepsItsTagsAndUser) {
    ObjectPtr user = store_->insertRecord(M::User);
    ObjectPtr kept = post(u"kept"_s);
    ObjectPtr doomed = post(u"doomed"_s);
    ObjectPtr shared = tag(u"shared"_s);
    for (const ObjectPtr& p : {kept, doomed}) {
        p->addToMany(M::PostTags, shared.get());
        p->setToOne(M::PostUser, user.get());
    }
    reopen();

    ObjectPtr doomedAgain = byUrl(u"doomed"_s);
    ObjectHandle<ManagedObject> handle(doomedAgain);
    ManagedObject* raw = doomedAgain.get();
    // Gives up the test's own reference, so from here on only the store can be keeping the object
    // alive.
    doomedAgain.reset();
    store_->deleteRecord(raw);
    EXPECT_TRUE(raw->isDeleted());  // still alive until the save
    // The handle reports the object as gone as soon as it is deleted, even though its memory is
    // still there.
    EXPECT_FALSE(handle.isAlive());
    EXPECT_EQ(handle.get(), nullptr);

    ObjectPtr sharedAgain = store_->fetchFirst(M::Tag);
    ObjectPtr userAgain = store_->fetchFirst(M::User);
    EXPECT_EQ(titles(sharedAgain->toMany(M::TagPosts), M::PostUrl), QStringList({u"kept"_s}));
    EXPECT_EQ(titles(userAgain->toMany(M::UserPosts), M::PostUrl), QStringList({u"kept"_s}));
    reopen();

    RawDatabase db(path_);
    EXPECT_EQ(db.column(u"SELECT url FROM Post"_s), QStringList({u"kept"_s}));
    EXPECT_EQ(db.number(u"SELECT count(*) FROM Tag"_s), 1);
    EXPECT_EQ(db.number(u"SELECT count(*) FROM User"_s), 1);
    // The link row of the deleted post goes with it, while the shared tag and its link to the
    // other post stay.
    EXPECT_EQ(db.number(u"SELECT count(*) FROM PostTag"_s), 1);
}

TEST_F(ObjectStoreTest, DeletingAUserCascadesToItsPostsAndTags) {
    ObjectPtr ann = store_->insertRecord(M::User);
    ObjectPtr bob = store_->insertRecord(M::User);
    for (int i = 0; i < 3; ++i) {
        ObjectPtr p = post(u"ann%1"_s.arg(i));
        ObjectPtr t = tag(u"ann%1"_s.arg(i));
        p->setToOne(M::PostUser, ann.get());
        t->setToOne(M::TagUser, ann.get());
        // Each of ann's posts carries one of her tags, so the cascade has to remove links whose
        // two ends are both being deleted.
        p->addToMany(M::PostTags, t.get());
    }
    ObjectPtr bobsPost = post(u"bob"_s);
    ObjectPtr bobsTag = tag(u"bob"_s);
    bobsPost->setToOne(M::PostUser, bob.get());
    bobsTag->setToOne(M::TagUser, bob.get());
    bobsPost->addToMany(M::PostTags, bobsTag.get());
    // The first tag is ann0, so a post that survives loses a link when ann's tags are deleted.
    bobsPost->addToMany(M::PostTags, store_->fetchFirst(M::Tag).get());  // one of ann's tags
    reopen();

    // Ann was inserted first, so she is the first user fetched.
    store_->deleteRecord(store_->fetchFirst(M::User).get());
    EXPECT_EQ(titles(store_->fetchAllRecords(M::Post), M::PostUrl), QStringList({u"bob"_s}));
    EXPECT_EQ(titles(store_->fetchAllRecords(M::Tag), M::TagTitle), QStringList({u"bob"_s}));
    EXPECT_EQ(titles(byUrl(u"bob"_s)->toMany(M::PostTags), M::TagTitle), QStringList({u"bob"_s}));
    reopen();

    RawDatabase db(path_);
    EXPECT_EQ(db.number(u"SELECT count(*) FROM User"_s), 1);
    EXPECT_EQ(db.column(u"SELECT url FROM Post"_s), QStringList({u"bob"_s}));
    EXPECT_EQ(db.column(u"SELECT title FROM Tag"_s), QStringList({u"bob"_s}));
    // Five link rows were saved: three among ann's objects and two on bob's post. Only the one
    // between bob's post and his own tag is left.
    EXPECT_EQ(db.number(u"SELECT count(*) FROM PostTag"_s), 1);
}

TEST_F(ObjectStoreTest, ObjectsDeletedBeforeTheirFirstSaveVanish) {
    ObjectPtr user = store_->insertRecord(M::User);
    ObjectPtr p = post(u"never"_s);
    ObjectPtr t = tag(u"never"_s);
    p->setToOne(M::PostUser, user.get());
    p->addToMany(M::PostTags, t.get());
    store_->deleteRecord(user.get());
    store_->deleteRecord(t.get());
    // The post was never deleted directly; it goes with its user. The tag has no user and is
    // deleted on its own.
    EXPECT_TRUE(p->isDeleted());
    post(u"saved"_s);
    reopen();

    RawDatabase db(path_);
    EXPECT_EQ(db.column(u"SELECT url FROM Post"_s), QStringList({u"saved"_s}));
    // The three counts are added up, so a single leftover row in any of these tables fails the
    // check.
    EXPECT_EQ(db.number(u"SELECT count(*) FROM Tag"_s) + db.number(u"SELECT count(*) FROM User"_s) +
                  db.number(u"SELECT count(*) FROM PostTag"_s),
              0);
}

TEST_F(ObjectStoreTest, DeleteAllRecordsLeavesOtherEntities) {
    ObjectPtr t = tag(u"stays"_s);
    for (int i = 0; i < 40; ++i) post(QString::number(i))->addToMany(M::PostTags, t.get());
    reopen();
    store_->deleteAllRecords(M::Post);
    EXPECT_EQ(store_->count(M::Post), 0u);
    EXPECT_EQ(store_->fetchFirst(M::Post), nullptr);
    // The tag stays but its set of 40 posts must be emptied, as the set would otherwise point to
    // deleted objects.
    EXPECT_TRUE(store_->fetchFirst(M::Tag)->toMany(M::TagPosts).empty());
    reopen();
    EXPECT_EQ(store_->count(M::Post), 0u);
    EXPECT_EQ(store_->count(M::Tag), 1u);
    EXPECT_EQ(RawDatabase(path_).number(u"SELECT count(*) FROM PostTag"_s), 0);
}

TEST_F(ObjectStoreTest, FailedSaveKeepsChangesPending) {
    post(u"before"_s);
    ASSERT_TRUE(store_->saveAndWait());
    post(u"during"_s);
    byUrl(u"before"_s)->setText(M::PostTitle, u"changed"_s);
    {
        RawDatabase locker(path_);
        // A second connection holds the write lock, so the store's saves fail until the rollback
        // below.
        ASSERT_TRUE(locker.exec(u"BEGIN EXCLUSIVE"_s));
        EXPECT_FALSE(store_->saveAndWait());
        EXPECT_TRUE(store_->hasChanges());
        // Starts as true, so that the false expected later can only come from the callback.
        bool asyncResult = true;
        bool called = false;
        store_->saveAsync([&](bool ok) {
            called = true;
            asyncResult = ok;
        });
        EXPECT_FALSE(called);  // only from the event loop
        EXPECT_TRUE(waitUntil([&] { return called; }));
        EXPECT_FALSE(asyncResult);
        // The lock holder sees only the post saved earlier: neither failed attempt has written the
        // new one.
        EXPECT_EQ(locker.column(u"SELECT url FROM Post"_s), QStringList({u"before"_s}));
        locker.exec(u"ROLLBACK"_s);
    }
    // With the lock gone, the same pending changes are saved without being made again.
    bool saved = false;
    store_->saveAsync([&](bool ok) { saved = ok; });
    EXPECT_TRUE(waitUntil([&] { return saved; }));
    EXPECT_FALSE(store_->hasChanges());
    // Opened again without another save, so what is found can only have been written by the
    // asynchronous one.
    store_.reset();
    store_ = open();
    EXPECT_EQ(titles(store_->fetchAllRecords(M::Post), M::PostUrl), QStringList({u"before"_s, u"during"_s}));
    EXPECT_EQ(byUrl(u"before"_s)->text(M::PostTitle), u"changed"_s);
}

TEST_F(ObjectStoreTest, SchemaIsPlainAndInWalMode) {
    post(u"x"_s);
    ASSERT_TRUE(store_->saveAndWait());
    RawDatabase db(path_);
    EXPECT_EQ(db.value(u"PRAGMA journal_mode"_s), u"wal"_s);
    EXPECT_EQ(db.number(u"PRAGMA user_version"_s), 2);
    EXPECT_EQ(db.columnNames(u"Post"_s),
              QStringList({u"id"_s, u"url"_s, u"title"_s, u"extended"_s, u"createdTime"_s, u"isRepo"_s, u"user_id"_s}));
    EXPECT_EQ(db.columnNames(u"Tag"_s), QStringList({u"id"_s, u"title"_s, u"user_id"_s}));
    EXPECT_EQ(db.columnNames(u"User"_s), QStringList({u"id"_s, u"name"_s}));
    EXPECT_EQ(db.columnNames(u"PostTag"_s), QStringList({u"post_id"_s, u"tag_id"_s}));
    // Column 2 of table_info is the declared type, and column 5 below tells whether the column is
    // part of the primary key, which holds for id alone.
    EXPECT_EQ(db.column(u"PRAGMA table_info(\"Post\")"_s, 2),
              QStringList({u"INTEGER"_s, u"TEXT"_s, u"TEXT"_s, u"TEXT"_s, u"REAL"_s, u"INTEGER"_s, u"INTEGER"_s}));
    EXPECT_EQ(db.column(u"PRAGMA table_info(\"Post\")"_s, 5),
              QStringList({u"1"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s}));
    QStringList indexed;
    for (const QString& index :
         db.column(u"SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'PostTag'"_s)) {
        // Column 2 of index_info is the name of the indexed column. Collected over all indexes of
        // the table, each of the two columns must come up exactly once.
        indexed << db.column(u"PRAGMA index_info(\"%1\")"_s.arg(index), 2);
    }
    indexed.sort();
    EXPECT_EQ(indexed, QStringList({u"post_id"_s, u"tag_id"_s}));
    // The flag was never set by the test, so this is the default true, stored as the integer 1.
    EXPECT_EQ(db.value(u"SELECT typeof(isRepo) || ':' || isRepo FROM Post"_s), u"integer:1"_s);
}

TEST_F(ObjectStoreTest, ManyPostsOnSharedTagsDeleteAndReload) {
    constexpr int kPosts = 3000;
    std::vector<ObjectPtr> tags;
    for (int i = 0; i < 20; ++i) tags.push_back(tag(u"t%1"_s.arg(i)));
    ObjectPtr user = store_->insertRecord(M::User);
    for (int i = 0; i < kPosts; ++i) {
        // Even posts share one title and odd ones have an empty one, so a lookup by title has 1500
        // candidates and must pick the lowest id.
        ObjectPtr p = post(u"u%1"_s.arg(i), i % 2 ? u""_s : u"same"_s);
        p->setToOne(M::PostUser, user.get());
        // Post 0 gets tags 0, 7 and 14, and post 15 gets 15, 2 and 9. The three always differ, so
        // every post adds exactly three links, 9000 in all.
        for (int k = 0; k < 3; ++k) p->addToMany(M::PostTags, tags[(i + k * 7) % tags.size()].get());
    }
    reopen();
    EXPECT_EQ(RawDatabase(path_).number(u"SELECT count(*) FROM PostTag"_s), 3 * kPosts);
    EXPECT_EQ(store_->fetchFirst(M::User)->toMany(M::UserPosts).size(), std::size_t(kPosts));
    EXPECT_EQ(store_->fetchFirstByValue(M::Post, M::PostTitle, u"same"_s), byUrl(u"u0"_s));

    // Delete every post with an even number, from the far end, so the tag sets shrink unevenly.
    std::vector<ObjectPtr> all = store_->fetchAllRecords(M::Post);
    // The fetch returned the posts in id order, so all[i] is the post with URL "u" followed by i,
    // and an even i means the title "same".
    for (int i = kPosts - 1; i >= 0; --i) {
        if (i % 2 == 0) store_->deleteRecord(all[i].get());
    }
    EXPECT_EQ(store_->fetchFirstByValue(M::Post, M::PostTitle, u"same"_s), nullptr);
    EXPECT_EQ(store_->fetchFirstByValue(M::Post, M::PostTitle, u""_s), byUrl(u"u1"_s));
    std::size_t links = 0;
    for (const ObjectPtr& t : store_->fetchAllRecords(M::Tag)) {
        for (ManagedObject* p : t->toMany(M::TagPosts)) {
            EXPECT_FALSE(p->isDeleted());
            // Checks the link from the other end too: each post in a tag's set must name that tag
            // among its own.
            EXPECT_TRUE(p->toMany(M::PostTags).contains(t.get()));
        }
        links += t->toMany(M::TagPosts).size();
    }
    // 1500 posts are left with three tags each, so the sets must add up to 4500.
    EXPECT_EQ(links, std::size_t(3 * kPosts / 2));
    reopen();
    EXPECT_EQ(store_->count(M::Post), std::size_t(kPosts / 2));
    EXPECT_EQ(store_->fetchFirst(M::User)->toMany(M::UserPosts).size(), std::size_t(kPosts / 2));
    EXPECT_EQ(RawDatabase(path_).number(u"SELECT count(*) FROM PostTag"_s), 3 * kPosts / 2);
}

// A change set as the object ids of its three lists, for comparing with what a test expects.
struct ChangeIds {
    // Defaults to false so that a plain ChangeIds{} means that nothing changed.
    bool everything = false;
    std::vector<qint64> inserted, changed, deleted;
    bool operator==(const ChangeIds&) const = default;
};

// Deleted objects arrive as ids already; the other two lists hold objects and are converted here.
// The order is kept, so comparisons also check the order of the lists.
ChangeIds idsOf(const ObjectStore::ChangeSet& changes) {
    ChangeIds ids{changes.everything, {}, {}, changes.deleted};
    for (const ObjectPtr& object : changes.inserted) ids.inserted.push_back(object->objectId());
    for (const ObjectPtr& object : changes.changed) ids.changed.push_back(object->objectId());
    return ids;
}

// GoogleTest finds this by its name and argument type and uses it to print both sides of a failed
// comparison. It has to stay in the namespace of ChangeIds for that.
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
    ObjectPtr a = post(u"a"_s);
    ObjectPtr b = post(u"b"_s);
    ObjectPtr red = tag(u"red"_s);
    a->addToMany(M::PostTags, red.get());
    ASSERT_TRUE(store_->saveAndWait());

    const int reader = store_->addChangeReader();
    EXPECT_TRUE(store_->takeChanges(reader, M::Post).everything) << "a reader's first look is at everything";
    EXPECT_TRUE(store_->takeChanges(reader, M::Post).empty());
    // Looks are counted per entity: having read the posts twice, the reader still gets everything
    // on its first look at the tags.
    EXPECT_TRUE(store_->takeChanges(reader, M::Tag).everything);

    // The tag's side of a link and the user's side of a to-one change too, though only the other
    // side is written; a save changes nothing; an object inserted and deleted in between is absent.
    ObjectPtr c = post(u"c"_s);
    b->addToMany(M::PostTags, red.get());
    b->setToOne(M::PostUser, user.get());
    a->setText(M::PostTitle, u"renamed"_s);
    a->setText(M::PostTitle, u"renamed again"_s);
    ObjectPtr gone = post(u"gone"_s);
    store_->deleteRecord(gone.get());
    ASSERT_TRUE(store_->saveAndWait());
    // The new post is listed as inserted only, and the one renamed twice appears once. The changed
    // posts come in id order: b was edited before a but stands after it.
    EXPECT_EQ(idsOf(store_->takeChanges(reader, M::Post)),
              (ChangeIds{false, {c->objectId()}, {a->objectId(), b->objectId()}, {}}));
    EXPECT_EQ(idsOf(store_->takeChanges(reader, M::Tag)), (ChangeIds{false, {}, {red->objectId()}, {}}));
    // This is the reader's first look at the users, so the change made through b's to-one is
    // covered by everything and not listed by id.
    EXPECT_EQ(idsOf(store_->takeChanges(reader, M::User)), (ChangeIds{true, {}, {}, {}}));
    EXPECT_EQ(idsOf(store_->takeChanges(reader, M::User)), ChangeIds{});

    // Deleting a tag changes the bookmarks it was on, before and after the save.
    const qint64 redId = red->objectId();
    // The id was copied beforehand, since a deleted object is reported by id and no longer as an
    // object.
    store_->deleteRecord(red.get());
    EXPECT_EQ(idsOf(store_->takeChanges(reader, M::Tag)), (ChangeIds{false, {}, {}, {redId}}));
    EXPECT_EQ(idsOf(store_->takeChanges(reader, M::Post)), (ChangeIds{false, {}, {a->objectId(), b->objectId()}, {}}));
    const qint64 bId = b->objectId();
    store_->deleteRecord(b.get());
    ASSERT_TRUE(store_->saveAndWait());
    // The earlier look already took b's change, so only its deletion is left to report, and the
    // save in between adds nothing.
    EXPECT_EQ(idsOf(store_->takeChanges(reader, M::Post)), (ChangeIds{false, {}, {}, {bId}}));
    // The user changed because the deleted post was in its set.
    EXPECT_EQ(idsOf(store_->takeChanges(reader, M::User)), (ChangeIds{false, {}, {user->objectId()}, {}}));
    store_->removeChangeReader(reader);
}

TEST_F(ObjectStoreTest, ChangeReadersLookIndependently) {
    ObjectPtr a = post(u"a"_s);
    ObjectPtr b = post(u"b"_s);
    const int first = store_->addChangeReader();
    const int second = store_->addChangeReader();
    EXPECT_NE(first, second);
    // Takes the first look at everything out of the way, so that the sets compared below name
    // single objects.
    for (int reader : {first, second}) store_->takeChanges(reader, M::Post);

    a->setText(M::PostTitle, u"one"_s);
    EXPECT_EQ(idsOf(store_->takeChanges(first, M::Post)), (ChangeIds{false, {}, {a->objectId()}, {}}));
    a->setText(M::PostTitle, u"two"_s);
    b->setText(M::PostTitle, u"two"_s);
    // The first reader gets a once more because it changed again after its last look.
    EXPECT_EQ(idsOf(store_->takeChanges(first, M::Post)), (ChangeIds{false, {}, {a->objectId(), b->objectId()}, {}}));
    // The second reader has not looked since both edits of a, and still gets it only once.
    EXPECT_EQ(idsOf(store_->takeChanges(second, M::Post)), (ChangeIds{false, {}, {a->objectId(), b->objectId()}, {}}));
    EXPECT_TRUE(store_->takeChanges(second, M::Post).empty());

    // A reader that looks seldom while another looks after every change is sent to look at
    // everything once its share of the journal outgrows the entity, instead of holding it all.
    store_->removeChangeReader(second);
    const int seldom = store_->addChangeReader();
    store_->takeChanges(seldom, M::Post);
    for (int i = 0; i < 5000; ++i) {
        // Each round sets a different number, so every one is a real change. With only two posts
        // in the entity, 5000 changes soon outgrow it.
        a->setNumber(M::PostCreatedTime, i);
        EXPECT_EQ(store_->takeChanges(first, M::Post).changed.size(), 1u);
    }
    EXPECT_TRUE(store_->takeChanges(seldom, M::Post).everything);
    // Being sent to look at everything settles the backlog as well, so the next look finds
    // nothing.
    EXPECT_TRUE(store_->takeChanges(seldom, M::Post).empty());
    store_->removeChangeReader(first);
    store_->removeChangeReader(seldom);

    // The store keeps nothing without readers; a new reader starts from a look at everything.
    a->setText(M::PostTitle, u"three"_s);
    // The rename just above happened while there was no reader. The new one is told of it only by
    // being sent to look at everything.
    const int later = store_->addChangeReader();
    EXPECT_TRUE(store_->takeChanges(later, M::Post).everything);
    EXPECT_TRUE(store_->takeChanges(later, M::Post).empty());
    store_->removeChangeReader(later);
}

}  // namespace
}  // namespace corvat::test
