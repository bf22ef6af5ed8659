/*
 * Tests the SQLite wrapper on a new database file for each test: transactions, binding and reading
 * values, queries for a single number, and read-only connections. Where it matters what reached
 * the file, a RawDatabase looks at it over a second connection, which sees only committed data.
 */
#include "platform/SqlConnection.h"

#include "RawDatabase.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvat::test {
namespace {

class SqlConnectionTest : public ::testing::Test {
protected:
    // Each test starts with an empty table t; a failed ASSERT in here keeps the test body from
    // running.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath(u"plain.sqlite"_s);
        ASSERT_TRUE(db_.open(path_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
        ASSERT_TRUE(db_.exec(u"CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, size REAL, flag INTEGER)"_s));
    }

    QTemporaryDir dir_;
    QString path_;
    SqlConnection db_;
};

TEST_F(SqlConnectionTest, ATransactionCommitsOnlyWhenItsBodySucceeds) {
    EXPECT_TRUE(db_.transaction([&] { return db_.exec(u"INSERT INTO t (id) VALUES (1)"_s); }));
    QString error;
    // Row 2 goes in, then the second insert of id 1 breaks the primary key and the body gives
    // false. Row 2 must go with it, and the error must carry SQLite's own text.
    EXPECT_FALSE(db_.transaction(
        [&] { return db_.exec(u"INSERT INTO t (id) VALUES (2)"_s) && db_.exec(u"INSERT INTO t (id) VALUES (1)"_s); },
        &error));
    EXPECT_TRUE(error.contains(u"UNIQUE"_s)) << error.toStdString();
    // A body can also fail without any SQL error; the transaction is given up just the same.
    EXPECT_FALSE(db_.transaction([] { return false; }));
    RawDatabase raw(path_);
    EXPECT_EQ(raw.column(u"SELECT id FROM t"_s), QStringList({u"1"_s}));
    // Nothing is left open: another transaction starts.
    EXPECT_TRUE(db_.transaction([] { return true; }));
}

TEST_F(SqlConnectionTest, ValuesGoInAndComeOutAsTheyWere) {
    SqlStatement insert = db_.prepare(u"INSERT INTO t (id, name, size, flag) VALUES (?1, ?2, ?3, ?4)"_s);
    ASSERT_TRUE(insert);
    // Row 2 has empty text and row 3 has unset values, so the two must stay distinct on their way
    // through the database.
    const struct {
        qint64 id;
        AttributeValue name, size, flag;
    } rows[] = {
        {1, u"Grüße \"quoted\" 'x'"_s, 2.5, true},
        {2, u""_s, -0.0, false},
        {3, AttributeValue(), AttributeValue(), AttributeValue()},
    };
    for (const auto& row : rows) {
        // Parameters count from 1, as in ?1, while the result columns read below count from 0.
        insert.bind(1, row.id);
        insert.bind(2, row.name);
        insert.bind(3, row.size);
        insert.bind(4, row.flag);
        ASSERT_TRUE(insert.run());  // and ready again
    }
    SqlStatement select = db_.prepare(u"SELECT id, name, size, flag FROM t ORDER BY id"_s);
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
    EXPECT_EQ(raw.value(u"SELECT typeof(name) FROM t WHERE id = 2"_s), u"text"_s);  // empty, not NULL
}

TEST_F(SqlConnectionTest, QueriesThatGiveNothing) {
    EXPECT_FALSE(db_.prepare(u"SELECT nonsense FROM"_s));
    EXPECT_FALSE(db_.queryInt(u"SELECT nonsense FROM"_s).has_value());
    // max() over an empty table still gives one row and the query after it gives none; both must
    // come back as no value, not as 0.
    EXPECT_FALSE(db_.queryInt(u"SELECT max(id) FROM t"_s).has_value());  // NULL
    EXPECT_FALSE(db_.queryInt(u"SELECT id FROM t"_s).has_value());       // no row
    EXPECT_EQ(db_.queryInt(u"SELECT 42"_s), 42);
}

TEST_F(SqlConnectionTest, AReaderReadsButDoesNotWrite) {
    ASSERT_TRUE(db_.exec(u"INSERT INTO t (id) VALUES (5)"_s));
    SqlConnection reader = SqlConnection::openReader(path_);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader.queryInt(u"SELECT id FROM t"_s), 5);
    EXPECT_FALSE(reader.exec(u"INSERT INTO t (id) VALUES (6)"_s));
    // A reader does not create a missing file, unlike the fixture's open with SQLITE_OPEN_CREATE.
    EXPECT_FALSE(SqlConnection::openReader(dir_.filePath(u"missing.sqlite"_s)));

    // The connection goes over to the new object, which keeps working, while the old one tests
    // false. The count of 1 also confirms that the refused insert left no row.
    SqlConnection moved = std::move(reader);
    EXPECT_FALSE(reader);  // NOLINT: looked at after the move on purpose
    EXPECT_EQ(moved.queryInt(u"SELECT count(*) FROM t"_s), 1);
}

}  // namespace
}  // namespace corvat::test
