/*
 * Checks what ObjectStore::setUpStore does with the file it finds: an older version, a current
 * one, a newer one, something that is no database, or no folder at all. Tests prepare the file
 * through RawDatabase or plain writes, open it with openWithModel(), and after dropping the store
 * look at the file again from outside. A refused file must stay byte for byte the same, with
 * nothing left beside it. The last test writes a large store and compares a text description of it
 * before saving ended and after reopening.
 */
#include "platform/ObjectStore.h"

#include "RawDatabase.h"
#include "StoreTestModel.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvat::test {
namespace {

using M = StoreTestModel;
using Status = ObjectStore::SetupStatus;

// The members are public because the lambdas in FilesThatCannotBeUsedAreLeftAlone reach them
// through a reference to this class, which protected access from the derived test class would not
// allow.
class ObjectStoreFileTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath(u"store.sqlite"_s);
    }

    // A file as the first version of the program left it: no tags yet and no isRepo column.
    void writeFirstVersion(const QString& extra = {}) {
        RawDatabase db(path_);
        // Post 3 has a value in every column and a user, while post 9 has NULLs and no user, so
        // the migration is tried on both. The highest post id, 9, matters for the id expected
        // later.
        ASSERT_TRUE(
            db.exec(u"CREATE TABLE User (id INTEGER PRIMARY KEY, name TEXT);"
                    "CREATE TABLE Post (id INTEGER PRIMARY KEY, url TEXT, title TEXT, extended TEXT,"
                    " createdTime REAL, user_id INTEGER);"
                    "INSERT INTO User VALUES (7, 'ann');"
                    "INSERT INTO Post VALUES (3, 'https://a', 'A', '', 1.5, 7);"
                    "INSERT INTO Post VALUES (9, 'https://b', NULL, 'note', NULL, NULL);"
                    "PRAGMA user_version = 1;"_s));
        // Runs last, so it can override what was set up above: the newer version case raises
        // user_version from 1 to 3 this way.
        if (!extra.isEmpty()) {
            ASSERT_TRUE(db.exec(extra));
        }
    }

    // Lists what lies beside the store file, to show that a failed opening leaves no journal or
    // copy behind.
    QStringList otherFiles() const {
        QStringList names = QDir(dir_.path()).entryList(QDir::Files);
        names.removeAll(u"store.sqlite"_s);
        return names;
    }

    // Returns the result instead of asserting, since some tests expect the opening to fail. The
    // store stays in store_ even then, so that a test can ask whether it is open.
    ObjectStore::SetupResult openWithModel(int version = 2) {
        store_ = std::make_unique<ObjectStore>(M::make(version));
        return store_->setUpStore(path_);
    }

    QTemporaryDir dir_;
    QString path_;
    std::unique_ptr<ObjectStore> store_;
};

TEST_F(ObjectStoreFileTest, OlderFileIsMigratedInPlace) {
    writeFirstVersion();
    const auto result = openWithModel();
    ASSERT_TRUE(result.ok()) << result.message.toStdString();

    ASSERT_EQ(store_->count(M::Post), 2u);
    auto first = store_->fetchFirst(M::Post);
    EXPECT_EQ(first->objectId(), 3);
    EXPECT_EQ(first->text(M::PostTitle), u"A"_s);
    EXPECT_EQ(first->number(M::PostCreatedTime), 1.5);
    EXPECT_EQ(first->flag(M::PostIsRepo), true);  // the added column's default
    ASSERT_TRUE(first->toOne(M::PostUser));
    EXPECT_EQ(first->toOne(M::PostUser)->text(M::UserName), u"ann"_s);
    // Post 9, second in id order. Its NULL title must still be missing and not an empty text,
    // while the added column gives it the default.
    auto second = store_->fetchAllRecords(M::Post)[1];
    EXPECT_EQ(second->text(M::PostTitle), std::nullopt);
    EXPECT_EQ(second->flag(M::PostIsRepo), true);

    // The new parts work and the next ids follow the old rows.
    auto tag = store_->insertRecord(M::Tag);
    tag->setText(M::TagTitle, u"new"_s);
    first->addToMany(M::PostTags, tag.get());
    EXPECT_EQ(store_->insertRecord(M::Post)->objectId(), 10);
    ASSERT_TRUE(store_->saveAndWait());
    store_.reset();

    RawDatabase db(path_);
    EXPECT_EQ(db.number(u"PRAGMA user_version"_s), 2);
    EXPECT_EQ(db.column(u"SELECT id FROM Post"_s), QStringList({u"3"_s, u"9"_s, u"10"_s}));
    // The added column comes last, after user_id. In a file created from scratch isRepo stands
    // before user_id, so columns can't be relied on to have the same position in every file.
    EXPECT_EQ(db.columnNames(u"Post"_s),
              QStringList({u"id"_s, u"url"_s, u"title"_s, u"extended"_s, u"createdTime"_s, u"user_id"_s, u"isRepo"_s}));
    EXPECT_EQ(db.columnNames(u"Tag"_s), QStringList({u"id"_s, u"title"_s, u"user_id"_s}));
    // Post 3 with the first tag: the Tag table is new, so its ids start at 1.
    EXPECT_EQ(db.value(u"SELECT post_id || '-' || tag_id FROM PostTag"_s), u"3-1"_s);
}

TEST_F(ObjectStoreFileTest, FilesThatCannotBeUsedAreLeftAlone) {
    struct Case {
        const char* name;
        std::function<void(ObjectStoreFileTest&)> write;
        Status expected;
    };
    const std::vector<Case> cases = {
        {"text file",
         [](ObjectStoreFileTest& t) {
             QFile file(t.path_);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("these are my bookmarks, not a database\n");
         },
         Status::CannotOpen},
        {"random bytes",
         [](ObjectStoreFileTest& t) {
             QFile file(t.path_);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             QByteArray bytes(8192, '\0');
             // A fixed formula instead of a random source keeps the bytes the same in every run.
             // They start with 13 and 151, and the largest product, 8191 * 7919, still fits in an
             // int.
             for (int i = 0; i < bytes.size(); ++i) bytes[i] = char((i * 7919 + 13) % 251);
             file.write(bytes);
         },
         Status::CannotOpen},
        {"newer version", [](ObjectStoreFileTest& t) { t.writeFirstVersion(u"PRAGMA user_version = 3"_s); },
         Status::NewerVersion},
        // A view where a table has to go makes the migration fail half way.
        {"failing migration", [](ObjectStoreFileTest& t) { t.writeFirstVersion(u"CREATE VIEW Tag AS SELECT 1"_s); },
         Status::MigrationFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path_);
        c.write(*this);
        const QByteArray before = fileBytes(path_);
        // An ASSERT inside a case's lambda returns only from that lambda, so this check also stops
        // the test when the file could not be written.
        ASSERT_FALSE(before.isEmpty());

        const auto result = openWithModel();
        EXPECT_EQ(result.status, c.expected);
        EXPECT_FALSE(result.message.isEmpty());
        // The message must not quote the file's contents; this word occurs in the text file of the
        // first case.
        EXPECT_FALSE(result.message.contains(u"bookmarks"_s));
        EXPECT_FALSE(store_->isOpen());
        // The store is dropped before the comparison, so that whatever it does on closing is
        // covered too.
        store_.reset();

        EXPECT_EQ(fileBytes(path_), before);
        EXPECT_EQ(otherFiles(), QStringList());
    }
}

TEST_F(ObjectStoreFileTest, MissingFolderCannotBeCreated) {
    store_ = std::make_unique<ObjectStore>(M::make());
    const auto result = store_->setUpStore(dir_.filePath(u"missing/store.sqlite"_s));
    EXPECT_EQ(result.status, Status::CannotCreate);
    // The store must not create the missing folder on its own.
    EXPECT_FALSE(QFileInfo::exists(dir_.filePath(u"missing"_s)));
}

TEST_F(ObjectStoreFileTest, CurrentFileOpensWithoutMigration) {
    ASSERT_TRUE(openWithModel().ok());
    store_->insertRecord(M::Post)->setText(M::PostUrl, u"kept"_s);
    ASSERT_TRUE(store_->saveAndWait());
    store_.reset();
    {
        // The block closes this connection before the store opens the file again.
        RawDatabase db(path_);
        ASSERT_TRUE(db.exec(u"CREATE TABLE Unrelated (x INTEGER); INSERT INTO Unrelated VALUES (5)"_s));
    }
    ASSERT_TRUE(openWithModel().ok());
    EXPECT_EQ(store_->fetchFirst(M::Post)->text(M::PostUrl), u"kept"_s);
    store_.reset();
    RawDatabase db(path_);
    // A table the model doesn't know survives the opening, and the version is still 2.
    EXPECT_EQ(db.number(u"SELECT x FROM Unrelated"_s), 5);
    EXPECT_EQ(db.number(u"PRAGMA user_version"_s), 2);
}

// What a store holds, written out: every object's values and relationships, by id (a to-many
// set as its sorted ids: a set has no order of its own).
QStringList describe(const ObjectStore& store) {
    QStringList lines;
    // Sorted as numbers, not as texts, so 9 comes before 10.
    const auto ids = [](const ObjectSet& set) {
        std::vector<qint64> sorted;
        for (ManagedObject* object : set) sorted.push_back(object->objectId());
        std::sort(sorted.begin(), sorted.end());
        QStringList list;
        for (qint64 id : sorted) list << QString::number(id);
        return list.join(u',');
    };
    const auto one = [](ManagedObject* object) { return object ? QString::number(object->objectId()) : u"-"_s; };
    for (const auto& post : store.fetchAllRecords(M::Post)) {
        lines << u"post %1 %2 %3 %4 user %5 tags %6"_s.arg(post->objectId())
                     .arg(post->text(M::PostUrl).value_or(u"(none)"_s), post->text(M::PostTitle).value_or(u"(none)"_s))
                     .arg(post->number(M::PostCreatedTime).value_or(-1))
                     .arg(one(post->toOne(M::PostUser)), ids(post->toMany(M::PostTags)));
    }
    for (const auto& tag : store.fetchAllRecords(M::Tag)) {
        lines << u"tag %1 %2 user %3 posts %4"_s.arg(tag->objectId())
                     .arg(tag->text(M::TagTitle).value_or(u"(none)"_s), one(tag->toOne(M::TagUser)),
                          ids(tag->toMany(M::TagPosts)));
    }
    for (const auto& user : store.fetchAllRecords(M::User)) {
        lines << u"user %1 posts %2 tags %3"_s.arg(user->objectId())
                     .arg(ids(user->toMany(M::UserPosts)), ids(user->toMany(M::UserTags)));
    }
    return lines;
}

// Large enough that opening reads the tables in several parts on several connections.
TEST_F(ObjectStoreFileTest, ALargeFileOpensToExactlyWhatWasSaved) {
    ASSERT_TRUE(openWithModel().ok());
    std::vector<ObjectStore::ObjectPtr> users, tags;
    for (int u = 0; u < 3; ++u) users.push_back(store_->insertRecord(M::User));
    for (int t = 0; t < 700; ++t) {
        tags.push_back(store_->insertRecord(M::Tag));
        tags.back()->setText(M::TagTitle, u"tag %1"_s.arg(t));
        tags.back()->setToOne(M::TagUser, users[t % 3].get());
    }
    for (int p = 0; p < 13000; ++p) {
        auto post = store_->insertRecord(M::Post);
        post->setText(M::PostUrl, u"https://example.org/%1"_s.arg(p));
        // The different divisors mix present and missing values: every fifth post has no title,
        // every seventh no time and every eleventh no user, so post 35 lacks title and time but
        // has a user.
        if (p % 5) post->setText(M::PostTitle, u"Bookmark %1 \u00e9"_s.arg(p));
        post->setNumber(M::PostCreatedTime, p % 7 ? std::optional<double>(p * 1.5) : std::nullopt);
        if (p % 11) post->setToOne(M::PostUser, users[p % 3].get());
        // Each post gets 0 to 3 tags. Post 3 gets tags 21, 152 and 283; steps of 131 among 700
        // tags never hit the same tag twice for one post.
        for (int k = 0; k < p % 4; ++k) post->addToMany(M::PostTags, tags[(p * 7 + k * 131) % tags.size()].get());
    }
    // Gaps in the ids, as deletions leave them.
    for (int p = 0; p < 13000; p += 97)
        store_->deleteRecord(store_->fetchFirstByValue(M::Post, M::PostUrl, u"https://example.org/%1"_s.arg(p)).get());
    // Posts 0, 97, 194 and so on up to 12998 are gone by now, 135 in all, which leaves 12865 to be
    // saved.
    ASSERT_TRUE(store_->saveAndWait());
    const QStringList saved = describe(*store_);
    users.clear();
    tags.clear();
    store_.reset();

    ASSERT_TRUE(openWithModel().ok());
    const QStringList opened = describe(*store_);
    // The sizes must match before the loop indexes both lists. Comparing line by line then reports
    // the first differing object instead of printing two lists of over 13000 lines.
    ASSERT_EQ(opened.size(), saved.size());
    for (qsizetype line = 0; line < saved.size(); ++line)
        ASSERT_EQ(opened[line].toStdString(), saved[line].toStdString());
}

}  // namespace
}  // namespace corvat::test
