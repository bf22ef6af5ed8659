#include "platform/ObjectStore.h"

#include "RawDatabase.h"
#include "StoreTestModel.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace corvat::test {
namespace {

using M = StoreTestModel;
using Status = ObjectStore::SetupStatus;

class ObjectStoreFileTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath("store.sqlite");
    }

    // A file as the first version of the program left it: no tags yet and no isRepo column.
    void writeFirstVersion(const QString& extra = {}) {
        RawDatabase db(path_);
        ASSERT_TRUE(db.exec("CREATE TABLE User (id INTEGER PRIMARY KEY, name TEXT);"
                            "CREATE TABLE Post (id INTEGER PRIMARY KEY, url TEXT, title TEXT, extended TEXT,"
                            " createdTime REAL, user_id INTEGER);"
                            "INSERT INTO User VALUES (7, 'ann');"
                            "INSERT INTO Post VALUES (3, 'https://a', 'A', '', 1.5, 7);"
                            "INSERT INTO Post VALUES (9, 'https://b', NULL, 'note', NULL, NULL);"
                            "PRAGMA user_version = 1;"));
        if (!extra.isEmpty()) {
            ASSERT_TRUE(db.exec(extra));
        }
    }

    QStringList otherFiles() const {
        QStringList names = QDir(dir_.path()).entryList(QDir::Files);
        names.removeAll("store.sqlite");
        return names;
    }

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
    EXPECT_EQ(first->text(M::PostTitle), "A");
    EXPECT_EQ(first->number(M::PostCreatedTime), 1.5);
    EXPECT_EQ(first->flag(M::PostIsRepo), true);  // the added column's default
    ASSERT_TRUE(first->toOne(M::PostUser));
    EXPECT_EQ(first->toOne(M::PostUser)->text(M::UserName), "ann");
    auto second = store_->fetchAllRecords(M::Post)[1];
    EXPECT_EQ(second->text(M::PostTitle), std::nullopt);
    EXPECT_EQ(second->flag(M::PostIsRepo), true);

    // The new parts work and the next ids follow the old rows.
    auto tag = store_->insertRecord(M::Tag);
    tag->setText(M::TagTitle, "new");
    first->addToMany(M::PostTags, tag.get());
    EXPECT_EQ(store_->insertRecord(M::Post)->objectId(), 10);
    ASSERT_TRUE(store_->saveAndWait());
    store_.reset();

    RawDatabase db(path_);
    EXPECT_EQ(db.number("PRAGMA user_version"), 2);
    EXPECT_EQ(db.column("SELECT id FROM Post"), QStringList({"3", "9", "10"}));
    EXPECT_EQ(db.columnNames("Post"), QStringList({"id", "url", "title", "extended", "createdTime", "user_id", "isRepo"}));
    EXPECT_EQ(db.columnNames("Tag"), QStringList({"id", "title", "user_id"}));
    EXPECT_EQ(db.value("SELECT post_id || '-' || tag_id FROM PostTag"), "3-1");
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
             for (int i = 0; i < bytes.size(); ++i) bytes[i] = char((i * 7919 + 13) % 251);
             file.write(bytes);
         },
         Status::CannotOpen},
        {"newer version", [](ObjectStoreFileTest& t) { t.writeFirstVersion("PRAGMA user_version = 3"); }, Status::NewerVersion},
        // A view where a table has to go makes the migration fail half way.
        {"failing migration", [](ObjectStoreFileTest& t) { t.writeFirstVersion("CREATE VIEW Tag AS SELECT 1"); },
         Status::MigrationFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path_);
        c.write(*this);
        const QByteArray before = fileBytes(path_);
        ASSERT_FALSE(before.isEmpty());

        const auto result = openWithModel();
        EXPECT_EQ(result.status, c.expected);
        EXPECT_FALSE(result.message.isEmpty());
        EXPECT_FALSE(result.message.contains("bookmarks"));
        EXPECT_FALSE(store_->isOpen());
        store_.reset();

        EXPECT_EQ(fileBytes(path_), before);
        EXPECT_EQ(otherFiles(), QStringList());
    }
}

TEST_F(ObjectStoreFileTest, MissingFolderCannotBeCreated) {
    store_ = std::make_unique<ObjectStore>(M::make());
    const auto result = store_->setUpStore(dir_.filePath("missing/store.sqlite"));
    EXPECT_EQ(result.status, Status::CannotCreate);
    EXPECT_FALSE(QFileInfo::exists(dir_.filePath("missing")));
}

TEST_F(ObjectStoreFileTest, CurrentFileOpensWithoutMigration) {
    ASSERT_TRUE(openWithModel().ok());
    store_->insertRecord(M::Post)->setText(M::PostUrl, "kept");
    ASSERT_TRUE(store_->saveAndWait());
    store_.reset();
    {
        RawDatabase db(path_);
        ASSERT_TRUE(db.exec("CREATE TABLE Unrelated (x INTEGER); INSERT INTO Unrelated VALUES (5)"));
    }
    ASSERT_TRUE(openWithModel().ok());
    EXPECT_EQ(store_->fetchFirst(M::Post)->text(M::PostUrl), "kept");
    store_.reset();
    RawDatabase db(path_);
    EXPECT_EQ(db.number("SELECT x FROM Unrelated"), 5);
    EXPECT_EQ(db.number("PRAGMA user_version"), 2);
}

}  // namespace
}  // namespace corvat::test
