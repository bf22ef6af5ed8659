#include "platform/SqlConnection.h"

#include "RawDatabase.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace corvat::test {
namespace {

class SqlConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath("plain.sqlite");
        ASSERT_TRUE(db_.open(path_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
        ASSERT_TRUE(db_.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, size REAL, flag INTEGER)"));
    }

    QTemporaryDir dir_;
    QString path_;
    SqlConnection db_;
};

TEST_F(SqlConnectionTest, ATransactionCommitsOnlyWhenItsBodySucceeds) {
    EXPECT_TRUE(db_.transaction([&] { return db_.exec("INSERT INTO t (id) VALUES (1)"); }));
    QString error;
    EXPECT_FALSE(db_.transaction(
        [&] { return db_.exec("INSERT INTO t (id) VALUES (2)") && db_.exec("INSERT INTO t (id) VALUES (1)"); }, &error));
    EXPECT_TRUE(error.contains("UNIQUE")) << error.toStdString();
    EXPECT_FALSE(db_.transaction([] { return false; }));
    RawDatabase raw(path_);
    EXPECT_EQ(raw.column("SELECT id FROM t"), QStringList({"1"}));
    // Nothing is left open: another transaction starts.
    EXPECT_TRUE(db_.transaction([] { return true; }));
}

TEST_F(SqlConnectionTest, ValuesGoInAndComeOutAsTheyWere) {
    SqlStatement insert = db_.prepare("INSERT INTO t (id, name, size, flag) VALUES (?1, ?2, ?3, ?4)");
    ASSERT_TRUE(insert);
    const struct {
        qint64 id;
        AttributeValue name, size, flag;
    } rows[] = {
        {1, QString("Grüße \"quoted\" 'x'"), 2.5, true},
        {2, QString(""), -0.0, false},
        {3, AttributeValue(), AttributeValue(), AttributeValue()},
    };
    for (const auto& row : rows) {
        insert.bind(1, row.id);
        insert.bind(2, row.name);
        insert.bind(3, row.size);
        insert.bind(4, row.flag);
        ASSERT_TRUE(insert.run());  // and ready again
    }
    SqlStatement select = db_.prepare("SELECT id, name, size, flag FROM t ORDER BY id");
    ASSERT_TRUE(select);
    for (const auto& row : rows) {
        ASSERT_EQ(select.step(), SQLITE_ROW);
        EXPECT_EQ(select.int64(0), row.id);
        EXPECT_EQ(select.value(1, AttributeType::Text), row.name);
        EXPECT_EQ(select.value(2, AttributeType::Double), row.size);
        EXPECT_EQ(select.value(3, AttributeType::Bool), row.flag);
    }
    EXPECT_EQ(select.step(), SQLITE_DONE);
    RawDatabase raw(path_);
    EXPECT_EQ(raw.value("SELECT typeof(name) FROM t WHERE id = 2"), "text");  // empty, not NULL
}

TEST_F(SqlConnectionTest, QueriesThatGiveNothing) {
    EXPECT_FALSE(db_.prepare("SELECT nonsense FROM"));
    EXPECT_FALSE(db_.queryInt("SELECT nonsense FROM").has_value());
    EXPECT_FALSE(db_.queryInt("SELECT max(id) FROM t").has_value());  // NULL
    EXPECT_FALSE(db_.queryInt("SELECT id FROM t").has_value());       // no row
    EXPECT_EQ(db_.queryInt("SELECT 42"), 42);
}

TEST_F(SqlConnectionTest, AReaderReadsButDoesNotWrite) {
    ASSERT_TRUE(db_.exec("INSERT INTO t (id) VALUES (5)"));
    SqlConnection reader = SqlConnection::openReader(path_);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader.queryInt("SELECT id FROM t"), 5);
    EXPECT_FALSE(reader.exec("INSERT INTO t (id) VALUES (6)"));
    EXPECT_FALSE(SqlConnection::openReader(dir_.filePath("missing.sqlite")));

    SqlConnection moved = std::move(reader);
    EXPECT_FALSE(reader);  // NOLINT: looked at after the move on purpose
    EXPECT_EQ(moved.queryInt("SELECT count(*) FROM t"), 1);
}

}  // namespace
}  // namespace corvat::test
