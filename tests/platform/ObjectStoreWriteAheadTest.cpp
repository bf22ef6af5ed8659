#include "platform/ObjectStore.h"

#include "RawDatabase.h"
#include "StoreTestModel.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvat::test {
namespace {

using M = StoreTestModel;
using ObjectPtr = ObjectStore::ObjectPtr;

// Far more new objects than the store hands its writer at a time, so that rows are written ahead.
constexpr int kPosts = 3000;
constexpr int kTags = 40;

// Every row of every table of the file, each as its quoted columns, in a fixed order.
QStringList dump(const QString& path) {
    RawDatabase db(path);
    QStringList rows;
    for (const QString& table : {u"User"_s, u"Tag"_s, u"Post"_s, u"PostTag"_s}) {
        QStringList columns;
        QStringList order;
        for (const QString& column : db.columnNames(table)) {
            columns << u"quote(\"%1\")"_s.arg(column);
            order << u"\"%1\""_s.arg(column);
        }
        const QStringList tableRows = db.column(
            u"SELECT %1 FROM \"%2\" ORDER BY %3"_s.arg(columns.join(u"||'|'||"_s), table, order.join(u", "_s)));
        for (const QString& row : tableRows) rows << table + u": "_s + row;
    }
    return rows;
}

// The file's tables and indexes as made, and SQLite's own check that every index agrees with its
// table's rows.
QStringList schemaOf(const QString& path) {
    RawDatabase db(path);
    return db.column(u"SELECT type || ' ' || name || ': ' || sql FROM sqlite_master ORDER BY type, name"_s) +
           db.column(u"PRAGMA integrity_check"_s);
}

// Where two dumps part: the first row that differs, or the count when one is the other's start.
std::string firstDifference(const QStringList& a, const QStringList& b) {
    for (qsizetype k = 0; k < std::min(a.size(), b.size()); ++k) {
        if (a[k] != b[k]) return QString(a[k] + u"  <>  "_s + b[k]).toStdString();
    }
    return a.size() == b.size() ? std::string()
                                : std::to_string(a.size()) + " <> " + std::to_string(b.size()) + " rows";
}

struct Account {
    explicit Account(const QString& path) : store(M::make()) {
        EXPECT_TRUE(store.setUpStore(path).ok());
        user = store.insertRecord(M::User);
        user->setText(M::UserName, u"ann"_s);
        for (int k = 0; k < kTags; ++k) {
            tags.push_back(store.insertRecord(M::Tag));
            tags.back()->setText(M::TagTitle, u"tag %1"_s.arg(k));
            tags.back()->setToOne(M::TagUser, user.get());
        }
    }
    // New posts, each on two tags; ahead: the store is let write them ahead as they come.
    void addPosts(int count, bool ahead) {
        for (int k = 0; k < count; ++k) {
            const int n = int(posts.size());
            ObjectPtr post = store.insertRecord(M::Post);
            post->setText(M::PostUrl, u"https://example.com/%1"_s.arg(n));
            // Empty titles, and now and then a broken one: half a surrogate pair.
            post->setText(M::PostTitle, n % 97 == 1 ? u"half "_s + QChar(0xD83D)
                                        : n % 5     ? u"title %1 ü"_s.arg(n)
                                                    : QString());
            post->setNumber(M::PostCreatedTime, n * 1.5);
            post->setToOne(M::PostUser, user.get());
            post->addToMany(M::PostTags, tags[std::size_t(n % kTags)].get());
            post->addToMany(M::PostTags, tags[std::size_t((n * 7 + 3) % kTags)].get());
            posts.push_back(post);
            if (ahead) store.writeAhead();
        }
    }

    ObjectStore store;
    ObjectPtr user;
    std::vector<ObjectPtr> tags;
    std::vector<ObjectPtr> posts;
};

// An account of tags only, saved to a file of its own; ready when both worked.
struct SavedAccount {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"store.sqlite"_s);
    Account account{path};
    const bool ready = dir.isValid() && account.store.saveAndWait();
};

// Objects whose rows were written ahead and then changed before the save end up in the file as a
// plain save of the same changes leaves them.
TEST(ObjectStoreWriteAheadTest, ChangesAfterWritingAheadAreSavedAsWithoutIt) {
    const std::vector<std::pair<const char*, std::function<void(Account&)>>> cases = {
        {"nothing changed", [](Account&) {}},
        {"values changed",
         [](Account& a) {
             for (int k = 0; k < kPosts; k += 7) a.posts[std::size_t(k)]->setText(M::PostTitle, u"new"_s);
             a.tags[5]->setText(M::TagTitle, u"renamed"_s);
             a.posts[1]->setFlag(M::PostIsRepo, false);
         }},
        {"links added and removed",
         [](Account& a) {
             for (int k = 0; k < kPosts; k += 11) a.posts[std::size_t(k)]->addToMany(M::PostTags, a.tags[1].get());
             for (int k = 0; k < kPosts; k += 13) a.posts[std::size_t(k)]->clearToMany(M::PostTags);
             a.posts[2]->setToOne(M::PostUser, nullptr);
         }},
        {"posts and a tag deleted",
         [](Account& a) {
             for (int k = 0; k < kPosts; k += 17) a.store.deleteRecord(a.posts[std::size_t(k)].get());
             a.store.deleteRecord(a.tags[3].get());
         }},
        {"more posts after the last hand-over", [](Account& a) { a.addPosts(10, false); }},
        {"everything deleted", [](Account& a) { a.store.deleteRecord(a.user.get()); }},
    };
    // The links go into an empty table, or into one that has rows already.
    for (const bool linkedBefore : {false, true}) {
        for (const auto& [name, change] : cases) {
            SCOPED_TRACE(name);
            SCOPED_TRACE(linkedBefore ? "links stored before" : "no links before");
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            const QString plainPath = dir.filePath(u"plain.sqlite"_s);
            const QString aheadPath = dir.filePath(u"ahead.sqlite"_s);
            for (const bool ahead : {false, true}) {
                Account account(ahead ? aheadPath : plainPath);
                if (linkedBefore) {
                    account.addPosts(5, false);
                    ASSERT_TRUE(account.store.saveAndWait());
                }
                account.addPosts(kPosts, ahead);
                change(account);
                ASSERT_TRUE(account.store.saveAndWait());
                EXPECT_FALSE(account.store.hasChanges());
            }
            const QStringList plain = dump(plainPath);
            if (std::string_view(name) == "nothing changed" && !linkedBefore) {
                EXPECT_EQ(plain.size(), 1 + kTags + 3 * kPosts);
            }
            EXPECT_EQ(firstDifference(dump(aheadPath), plain), "");
            EXPECT_EQ(schemaOf(aheadPath), schemaOf(plainPath));
            EXPECT_EQ(schemaOf(aheadPath).last(), u"ok"_s);
        }
    }
}

// A save that fails after rows were written ahead writes nothing and keeps every change pending;
// the next save writes them all. The failure is a row of the same id put into the file behind the
// store's back, met either by the writer or by the save's own rows.
TEST(ObjectStoreWriteAheadTest, FailedSaveAfterWritingAheadKeepsEveryChange) {
    for (const int clash : {100, kPosts - 3}) {
        SCOPED_TRACE(clash);
        SavedAccount saved;
        ASSERT_TRUE(saved.ready);
        const QString& path = saved.path;
        Account& account = saved.account;
        const qint64 clashingId = clash + 1;  // each table counts its ids from 1
        const QStringList schema = schemaOf(path);
        RawDatabase raw(path);
        ASSERT_TRUE(raw.exec(u"INSERT INTO Post (id, url) VALUES (%1, 'outside')"_s.arg(clashingId)));

        account.addPosts(kPosts, true);
        EXPECT_EQ(account.posts[std::size_t(clash)]->objectId(), clashingId);
        EXPECT_FALSE(account.store.saveAndWait());
        EXPECT_TRUE(account.store.hasChanges());
        EXPECT_EQ(raw.column(u"SELECT url FROM Post"_s), QStringList({u"outside"_s}));
        EXPECT_EQ(raw.number(u"SELECT count(*) FROM PostTag"_s), 0);
        // The link table's indexes, let go while its rows were written, are back with the rollback.
        EXPECT_EQ(schemaOf(path), schema);

        ASSERT_TRUE(raw.exec(u"DELETE FROM Post"_s));
        ASSERT_TRUE(account.store.saveAndWait());
        EXPECT_EQ(raw.number(u"SELECT count(*) FROM Post"_s), kPosts);
        EXPECT_EQ(raw.number(u"SELECT count(*) FROM PostTag"_s), 2 * kPosts);
        EXPECT_EQ(schemaOf(path), schema);
        EXPECT_EQ(raw.value(u"SELECT url FROM Post WHERE id = %1"_s.arg(clashingId)),
                  u"https://example.com/%1"_s.arg(clash));
    }
}

// A file that another connection is writing when rows could be written ahead: nothing is, and the
// save writes every row once the file is free again.
TEST(ObjectStoreWriteAheadTest, ABusyFileLeavesTheRowsToTheSave) {
    SavedAccount saved;
    ASSERT_TRUE(saved.ready);
    const QString& path = saved.path;
    Account& account = saved.account;
    RawDatabase raw(path);
    ASSERT_TRUE(raw.exec(u"BEGIN IMMEDIATE"_s));
    account.addPosts(kPosts, true);
    ASSERT_TRUE(raw.exec(u"ROLLBACK"_s));
    ASSERT_TRUE(account.store.saveAndWait());
    EXPECT_EQ(raw.number(u"SELECT count(*) FROM Post"_s), kPosts);
    EXPECT_EQ(raw.number(u"SELECT count(*) FROM PostTag"_s), 2 * kPosts);
}

// A large save leaves no large log beside the file, for an open after a kill to read again; a log
// that another connection still reads from stays, and the save is not held up by it.
TEST(ObjectStoreWriteAheadTest, ALargeSaveEmptiesTheLogUnlessAReaderHoldsOnToIt) {
    for (const bool readerHolds : {false, true}) {
        SCOPED_TRACE(readerHolds ? "a reader holds an older state" : "no reader");
        SavedAccount saved;
        ASSERT_TRUE(saved.ready);
        const QString& path = saved.path;
        Account& account = saved.account;
        RawDatabase raw(path);
        if (readerHolds) {
            ASSERT_TRUE(raw.exec(u"BEGIN"_s));
            EXPECT_EQ(raw.number(u"SELECT count(*) FROM Tag"_s), kTags);
        }
        account.addPosts(kPosts, true);
        ASSERT_TRUE(account.store.saveAndWait());
        const qint64 log = QFileInfo(path + u"-wal"_s).size();
        if (readerHolds) {
            EXPECT_GT(log, 0);
            EXPECT_EQ(raw.number(u"SELECT count(*) FROM Post"_s), 0);  // still the older state
            ASSERT_TRUE(raw.exec(u"COMMIT"_s));
        } else {
            EXPECT_EQ(log, 0);
        }
        EXPECT_EQ(raw.number(u"SELECT count(*) FROM Post"_s), kPosts);
    }
}

}  // namespace
}  // namespace corvat::test
