/*
 * Checks that the SQL made from an entity model fits the tables that the migration creates, and
 * that a model that cannot be stored ends the program. The first test migrates an empty file, then
 * compares each table's columns, as SQLite reports them, with the columns and parameters of the
 * generated statements. The second spoils a new StoreTestModel in one way per case and expects the
 * matching message as the process dies.
 */
#include "platform/StoreSchema.h"

#include "platform/SqlConnection.h"

#include "StoreTestModel.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvat::test {
namespace {

using M = StoreTestModel;

// The names are known once a statement is prepared, so it need not be stepped and the table may be
// empty.
QStringList resultColumns(const SqlStatement& statement) {
    QStringList names;
    for (int c = 0; c < sqlite3_column_count(statement.get()); ++c)
        names << QString::fromUtf8(sqlite3_column_name(statement.get(), c));
    return names;
}

// table_info lists the columns in the order they were declared, so comparing the lists checks
// order as well as names.
QStringList tableColumns(SqlConnection& db, const QString& table) {
    QStringList names;
    SqlStatement info = db.prepare(u"PRAGMA table_info(\"%1\")"_s.arg(table));
    while (info.step() == SQLITE_ROW) names << info.text(1);
    return names;
}

// Every statement of an entity names the columns the table was made with, in the same order.
TEST(StoreSchemaTest, StatementsAndTablesAgreeOnTheColumns) {
    QTemporaryDir dir;
    SqlConnection db;
    ASSERT_TRUE(db.open(dir.filePath(u"schema.sqlite"_s), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
    const StoreSchema schema(M::make());
    QString error;
    // A new file has user_version 0, and migrating raises it to the model's version, which is 2 by
    // default in StoreTestModel::make().
    ASSERT_TRUE(schema.migrate(db, 0, &error)) << error.toStdString();
    EXPECT_EQ(db.queryInt(u"PRAGMA user_version"_s), 2);

    for (int e = 0; e < schema.entityCount(); ++e) {
        const QString name = schema.model().entities[e].name;
        SCOPED_TRACE(name.toStdString());
        const QStringList columns = tableColumns(db, name);
        // One column is for the id, then one for each attribute and each to-one relationship. Post
        // has 1 + 5 + 1 = 7, Tag 1 + 1 + 1 = 3 and User, whose relationships are both to-many, 1 +
        // 1 = 2.
        ASSERT_EQ(columns.size(),
                  1 + int(schema.model().entities[e].attributes.size() + schema.toOneColumns(e).size()));
        SqlStatement select = db.prepare(schema.selectSql(e));
        ASSERT_TRUE(select);
        EXPECT_EQ(resultColumns(select), columns);
        SqlStatement insert = db.prepare(schema.insertSql(e));
        ASSERT_TRUE(insert);
        EXPECT_EQ(sqlite3_bind_parameter_count(insert.get()), columns.size());
        const QString updateSql = schema.updateSql(e);
        // An entity with only an id would have nothing to set, so its update must be empty.
        EXPECT_EQ(updateSql.isEmpty(), columns.size() == 1);
        if (!updateSql.isEmpty()) {
            SqlStatement update = db.prepare(updateSql);
            ASSERT_TRUE(update);
            // The columns to set are one fewer than the table has; the id that picks the row makes
            // up the difference.
            EXPECT_EQ(sqlite3_bind_parameter_count(update.get()), columns.size());
        }
        EXPECT_TRUE(db.prepare(schema.removeSql(e)));
        // The tables are still empty, so there is no id to give as a bound.
        EXPECT_EQ(db.queryInt(schema.idBoundSql(e, false)), std::nullopt);
    }
    // Post.tags and Tag.posts are two sides of one relationship and share a single link table.
    ASSERT_EQ(schema.links().size(), 1u);
    SqlStatement links = db.prepare(schema.linkSelectSql(0));
    ASSERT_TRUE(links);
    EXPECT_EQ(resultColumns(links), QStringList({u"post_id"_s, u"tag_id"_s}));
    EXPECT_EQ(resultColumns(links), tableColumns(db, u"PostTag"_s));
    EXPECT_TRUE(db.prepare(schema.linkInsertSql(0)));
    EXPECT_TRUE(db.prepare(schema.linkRemoveSql(0, true)));
    EXPECT_TRUE(db.prepare(schema.linkRemoveSql(0, false)));

    // A current file is left as it is.
    const qint64 changes = sqlite3_total_changes(db.handle());
    ASSERT_TRUE(schema.migrate(db, 2, &error));
    EXPECT_EQ(sqlite3_total_changes(db.handle()), changes);
}

TEST(StoreSchemaDeathTest, AModelTheStoreCannotKeepStopsTheProgram) {
    // In this style the child runs the test program anew up to the death check, instead of going
    // on from a plain fork, which is unreliable once threads are running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* what;
        std::function<void(EntityModel&)> spoil;
    };
    // Exactly one side of a many-to-many pair has to name the link table, so there are two cases
    // for it: both sides name one, then neither does.
    const Case cases[] = {
        {"unknown destination",
         [](EntityModel& m) { m.entities[M::Post].relationships[M::PostUser].destination = u"Nobody"_s; }},
        {"unknown inverse",
         [](EntityModel& m) { m.entities[M::Post].relationships[M::PostUser].inverse = u"nothing"_s; }},
        {"its inverse disagree",
         [](EntityModel& m) { m.entities[M::User].relationships[M::UserPosts].inverse = u"tags"_s; }},
        {"one-to-one", [](EntityModel& m) { m.entities[M::User].relationships[M::UserPosts].toMany = false; }},
        {"names the link table",
         [](EntityModel& m) { m.entities[M::Tag].relationships[M::TagPosts].joinTable = u"TagPost"_s; }},
        {"names the link table",
         [](EntityModel& m) { m.entities[M::Post].relationships[M::PostTags].joinTable.clear(); }},
        {"joins an entity to itself",
         [](EntityModel& m) {
             // Both directions are added, with matching inverses and one link table name, so that
             // joining Post to itself is all that is wrong. Adding at the end keeps the enum
             // positions of the existing relationships valid.
             m.entities[M::Post].relationships.push_back(
                 {u"links"_s, u"Post"_s, u"linkedFrom"_s, true, DeleteRule::Nullify, u"PostLink"_s});
             m.entities[M::Post].relationships.push_back(
                 {u"linkedFrom"_s, u"Post"_s, u"links"_s, true, DeleteRule::Nullify, u""_s});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EntityModel model = M::make();
        c.spoil(model);
        // The constructor runs in a child process, so this one lives on for the next case; the
        // text is matched as a regular expression against what the child writes to stderr.
        EXPECT_DEATH(StoreSchema{model}, c.what);
    }
}

}  // namespace
}  // namespace corvat::test
