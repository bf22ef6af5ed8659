/*
 * Turns an entity model into a SQLite schema: the tables and link tables, the SQL text that reads
 * and writes them, and the steps that bring an existing file up to the model. The constructor
 * checks the model and lays out columns and links once; the statement builders and migrate() work
 * from those lists. The column order settled there therefore decides the parameter numbers and
 * result columns of the entity statements. Entities, relationships and links are addressed by
 * their index in these lists.
 */
#include "platform/StoreSchema.h"

#include "platform/SqlConnection.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace corvat {

namespace {

// Doubles the quotes inside the name, so a"b becomes "a""b" and stays one identifier. The copy is
// needed because replace() changes the string it is called on.
QString quoted(const QString& identifier) {
    QString copy = identifier;
    return QLatin1Char('"') + copy.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

QString columnType(AttributeType type) {
    switch (type) {
    case AttributeType::Text: return QStringLiteral("TEXT");
    case AttributeType::Double: return QStringLiteral("REAL");
    case AttributeType::Bool: return QStringLiteral("INTEGER");
    }
    return {};
}

// A DEFAULT clause for a column; the value comes from the model, never from stored data.
QString defaultClause(const AttributeValue& value) {
    if (const auto* text = std::get_if<QString>(&value)) {
        QString copy = *text;
        return QStringLiteral(" DEFAULT '") + copy.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
    }
    if (const auto* number = std::get_if<double>(&value)) {
        // Infinity and NaN have no plain SQL literal; the column then gets no default, and rows
        // that exist when it is added read NULL.
        if (!std::isfinite(*number)) return {};
        // Seventeen significant digits are enough for a double to come back unchanged. A whole
        // number prints without a point, so 3 becomes 3.0 and stays a real literal, while 1e+20 is
        // already one.
        QString literal = QString::number(*number, 'g', 17);
        if (!literal.contains(QLatin1Char('.')) && !literal.contains(QLatin1Char('e'))) literal += QLatin1String(".0");
        return QStringLiteral(" DEFAULT ") + literal;
    }
    if (const auto* flag = std::get_if<bool>(&value))
        return *flag ? QStringLiteral(" DEFAULT 1") : QStringLiteral(" DEFAULT 0");
    // An attribute without a default value gets no clause, which SQLite treats as DEFAULT NULL.
    return {};
}

QStringList tableColumns(SqlConnection& db, const QString& table) {
    QStringList columns;
    // Column 1 of table_info is the column's name. If the statement does not compile, the list is
    // empty.
    SqlStatement statement = db.prepare(QStringLiteral("PRAGMA table_info(%1)").arg(quoted(table)));
    while (statement && statement.step() == SQLITE_ROW) columns << statement.text(1);
    return columns;
}

const QString kIdColumn = QStringLiteral("id");

}  // namespace

// The first pass resolves each relationship and lays out the entity's columns; the second builds
// the link tables from the resolved relations. Both outer vectors get their full size beforehand,
// so the references into tables_ stay valid. A contradiction in the model ends the process through
// qFatal.
StoreSchema::StoreSchema(EntityModel model) : model_(std::move(model)) {
    const int count = entityCount();
    relations_.resize(count);
    tables_.resize(count);
    for (int e = 0; e < count; ++e) {
        const EntityDescription& entity = model_.entities[e];
        Table& table = tables_[e];
        for (int r = 0; r < int(entity.relationships.size()); ++r) {
            const RelationshipDescription& description = entity.relationships[r];
            StoreRelation relation;
            relation.destination = entityIndex(description.destination);
            if (relation.destination < 0) {
                qFatal("ObjectStore: %s.%s has an unknown destination", qPrintable(entity.name),
                       qPrintable(description.name));
            }
            relation.inverse = relationshipIndex(relation.destination, description.inverse);
            if (relation.inverse < 0) {
                qFatal("ObjectStore: %s.%s has an unknown inverse", qPrintable(entity.name),
                       qPrintable(description.name));
            }
            const RelationshipDescription& inverse =
                model_.entities[relation.destination].relationships[relation.inverse];
            // The pair has to point at each other: if A.items names B.parent as its inverse,
            // B.parent must have destination A and inverse items. StoreLoader fills the inverse's
            // slot from one side's rows and relies on this.
            if (inverse.destination != entity.name || inverse.inverse != description.name) {
                qFatal("ObjectStore: %s.%s and its inverse disagree", qPrintable(entity.name),
                       qPrintable(description.name));
            }
            relation.toMany = description.toMany;
            relation.inverseToMany = inverse.toMany;
            relation.cascade = description.deleteRule == DeleteRule::Cascade;
            // With one-to-one ruled out, the inverse of a to-one relationship is to-many, which is
            // why the loader can append to the target's set without asking.
            if (!relation.toMany && !relation.inverseToMany) {
                qFatal("ObjectStore: one-to-one relationship %s.%s is not supported", qPrintable(entity.name),
                       qPrintable(description.name));
            }
            if (relation.toMany && relation.inverseToMany) {
                // Both sides empty would leave the links without a table, and both named would
                // store them twice.
                if (description.joinTable.isEmpty() == inverse.joinTable.isEmpty()) {
                    qFatal("ObjectStore: exactly one side of %s.%s names the link table", qPrintable(entity.name),
                           qPrintable(description.name));
                }
                // The side that names the table is the owner; the second pass makes a StoreLink
                // for that side alone, so a many-to-many pair gets one table.
                relation.ownsLinks = !description.joinTable.isEmpty();
            }
            if (!relation.toMany) table.toOneColumns.push_back(r);
            relations_[e].push_back(relation);
        }

        // The id has to stay first: updateSql() and migrate() skip column 0, and the loader reads
        // the id from result column 0. As INTEGER PRIMARY KEY it is also the table's rowid.
        table.columns.push_back({kIdColumn, QStringLiteral("INTEGER PRIMARY KEY")});
        for (const AttributeDescription& attribute : entity.attributes) {
            table.columns.push_back(
                {attribute.name, columnType(attribute.type) + defaultClause(attribute.defaultValue)});
        }
        // The foreign keys follow the attributes in the order of toOneColumns. With 3 attributes,
        // the first of them is result column 4, where the loader looks for it. They carry no
        // REFERENCES clause, so SQLite does not check that the target exists.
        for (int r : table.toOneColumns) {
            table.columns.push_back({entity.relationships[r].name + QLatin1String("_id"), QStringLiteral("INTEGER")});
        }
    }
    for (int e = 0; e < count; ++e) {
        const EntityDescription& entity = model_.entities[e];
        for (int r = 0; r < int(entity.relationships.size()); ++r) {
            const StoreRelation& relation = relations_[e][r];
            if (!relation.ownsLinks) continue;
            StoreLink link;
            link.owner = e;
            link.relationship = r;
            link.destination = relation.destination;
            link.table = entity.relationships[r].joinTable;
            link.ownerColumn = entity.name.toLower() + QLatin1String("_id");
            link.destinationColumn = model_.entities[relation.destination].name.toLower() + QLatin1String("_id");
            // The column names are lower-cased entity names, so besides a self-join this also
            // stops two entities whose names differ only in case: Book and book would both give
            // book_id.
            if (link.ownerColumn == link.destinationColumn) {
                qFatal("ObjectStore: link table %s joins an entity to itself", qPrintable(link.table));
            }
            // The index is taken before the push, so it is the place the link is about to get.
            // Both entities record it, which lets either side find the links that mention it.
            const int index = int(links_.size());
            tables_[e].ownedLinks.push_back(index);
            tables_[relation.destination].targetLinks.push_back(index);
            links_.push_back(std::move(link));
        }
    }
}

namespace {

// The place of the description with the name, or -1.
template <class Description>
int indexByName(const std::vector<Description>& descriptions, const QString& name) {
    const auto it = std::find_if(descriptions.begin(), descriptions.end(),
                                 [&name](const Description& description) { return description.name == name; });
    return it == descriptions.end() ? -1 : int(it - descriptions.begin());
}

}  // namespace

int StoreSchema::entityIndex(const QString& name) const { return indexByName(model_.entities, name); }

int StoreSchema::attributeIndex(int entity, const QString& name) const {
    // An index out of range gives -1, so the result of a failed entityIndex() can be passed
    // straight in.
    if (entity < 0 || entity >= entityCount()) return -1;
    return indexByName(model_.entities[entity].attributes, name);
}

int StoreSchema::relationshipIndex(int entity, const QString& name) const {
    if (entity < 0 || entity >= entityCount()) return -1;
    return indexByName(model_.entities[entity].relationships, name);
}

// ---- Statements

QStringList StoreSchema::columnNames(int entity) const {
    QStringList names;
    for (const Column& column : tables_[entity].columns) names << quoted(column.name);
    return names;
}

QString StoreSchema::insertSql(int entity) const {
    const QStringList columns = columnNames(entity);
    QStringList placeholders;
    // Parameters count from 1, so column c is bound as ?c+1 and the id as ?1.
    for (int c = 0; c < columns.size(); ++c) placeholders << QStringLiteral("?%1").arg(c + 1);
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(quoted(model_.entities[entity].name), columns.join(QLatin1String(", ")),
             placeholders.join(QLatin1String(", ")));
}

// Uses the same numbers as insertSql(), so a row's values can be bound alike for both. Columns id,
// title and done give SET "title" = ?2, "done" = ?3 WHERE "id" = ?1.
QString StoreSchema::updateSql(int entity) const {
    const QStringList columns = columnNames(entity);
    QStringList assignments;
    for (int c = 1; c < columns.size(); ++c) assignments << QStringLiteral("%1 = ?%2").arg(columns[c]).arg(c + 1);
    // An entity with nothing but its id has nothing to update; the caller gets an empty text
    // instead of a statement.
    if (assignments.isEmpty()) return {};
    return QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?1")
        .arg(quoted(model_.entities[entity].name), assignments.join(QLatin1String(", ")), quoted(kIdColumn));
}

QString StoreSchema::removeSql(int entity) const {
    return QStringLiteral("DELETE FROM %1 WHERE %2 = ?1").arg(quoted(model_.entities[entity].name), quoted(kIdColumn));
}

QString StoreSchema::selectSql(int entity) const {
    // BETWEEN includes both ends, so neighbouring ranges must not share an id. For ids 1 to 10000
    // in parts of 4096, the loader makes two ranges, one up to 5000 and one from 5001. The ORDER
    // BY lets it join the parts in ascending id order without sorting.
    return QStringLiteral("SELECT %1 FROM %2 WHERE %3 BETWEEN ?1 AND ?2 ORDER BY %3")
        .arg(columnNames(entity).join(QLatin1String(", ")), quoted(model_.entities[entity].name), quoted(kIdColumn));
}

// On an empty table min and max still return one row, holding NULL; queryInt() turns that into no
// value, and the loader falls back to a single range over all ids.
QString StoreSchema::idBoundSql(int entity, bool highest) const {
    return QStringLiteral("SELECT %1(%2) FROM %3")
        .arg(highest ? QLatin1String("max") : QLatin1String("min"), quoted(kIdColumn),
             quoted(model_.entities[entity].name));
}

QString StoreSchema::linkInsertSql(int link) const {
    const StoreLink& l = links_[link];
    return QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?1, ?2)")
        .arg(quoted(l.table), quoted(l.ownerColumn), quoted(l.destinationColumn));
}

// Removes all links of one object, seen from the owner's side or the destination's; the index on
// that same column spares a scan of the table.
QString StoreSchema::linkRemoveSql(int link, bool byOwner) const {
    const StoreLink& l = links_[link];
    return QStringLiteral("DELETE FROM %1 WHERE %2 = ?1")
        .arg(quoted(l.table), quoted(byOwner ? l.ownerColumn : l.destinationColumn));
}

QString StoreSchema::linkSelectSql(int link) const {
    const StoreLink& l = links_[link];
    // A link table has no id column of its own, so the implicit rowid serves to split it and to
    // give its rows a fixed order.
    return QStringLiteral("SELECT %1, %2 FROM %3 WHERE rowid BETWEEN ?1 AND ?2 ORDER BY rowid")
        .arg(quoted(l.ownerColumn), quoted(l.destinationColumn), quoted(l.table));
}

QString StoreSchema::linkRowidBoundSql(int link, bool highest) const {
    return QStringLiteral("SELECT %1(rowid) FROM %2")
        .arg(highest ? QLatin1String("max") : QLatin1String("min"), quoted(links_[link].table));
}

// The constructor makes the two column names differ, so the two index names do as well. migrate()
// finds indexes by this name: with another scheme, existing files would get a second set.
QString StoreSchema::linkIndexName(int link, bool byOwner) const {
    const StoreLink& l = links_[link];
    return l.table + QLatin1Char('_') + (byOwner ? l.ownerColumn : l.destinationColumn);
}

QString StoreSchema::linkIndexSql(int link, bool byOwner) const {
    const StoreLink& l = links_[link];
    return QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
        .arg(quoted(linkIndexName(link, byOwner)), quoted(l.table),
             quoted(byOwner ? l.ownerColumn : l.destinationColumn));
}

// Fails when the index is not there. An index dropped and not created again is put back by the
// next migrate().
QString StoreSchema::linkIndexDropSql(int link, bool byOwner) const {
    return QStringLiteral("DROP INDEX %1").arg(quoted(linkIndexName(link, byOwner)));
}

// ---- Migration

bool StoreSchema::migrate(SqlConnection& db, int version, QString* error) const {
    // Compares the file with the model and collects only what is missing, then runs it in one
    // transaction. Columns and tables the model no longer has are left alone, and the type or
    // default of an existing column is not changed.
    QSet<QString> tables;
    QSet<QString> indexes;
    {
        // The block finalizes this statement before any table is changed.
        SqlStatement statement = db.prepare(QStringLiteral("SELECT type, name FROM sqlite_master"));
        while (statement && statement.step() == SQLITE_ROW) {
            const QString type = statement.text(0);
            const QString name = statement.text(1);
            if (type == QLatin1String("table")) tables.insert(name);
            if (type == QLatin1String("index")) indexes.insert(name);
        }
    }

    QStringList statements;
    for (int e = 0; e < entityCount(); ++e) {
        const QString name = quoted(model_.entities[e].name);
        const std::vector<Column>& columns = tables_[e].columns;
        // The return type is spelled out: with QStringBuilder a deduced one would keep a reference to the
        // quoted name, a temporary gone by the time the text is built.
        auto definition = [](const Column& column) -> QString {
            return quoted(column.name) + QLatin1Char(' ') + column.definition;
        };
        if (!tables.contains(model_.entities[e].name)) {
            QStringList definitions;
            for (const Column& column : columns) definitions << definition(column);
            statements << QStringLiteral("CREATE TABLE %1 (%2)").arg(name, definitions.join(QLatin1String(", ")));
            continue;
        }
        const QStringList existing = tableColumns(db, model_.entities[e].name);
        for (std::size_t c = 1; c < columns.size(); ++c) {  // the id is there with the table
            if (!existing.contains(columns[c].name)) {
                // SQLite puts the new column at the end of the table, whatever its place in the
                // model. That does no harm because the insert, update and select texts name their
                // columns. Existing rows read the column's default.
                statements << QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(name, definition(columns[c]));
            }
        }
    }
    for (int l = 0; l < int(links_.size()); ++l) {
        const StoreLink& link = links_[l];
        if (!tables.contains(link.table)) {
            // Nothing here forbids a pair from occurring twice; the loader drops the repeats when
            // it fills the owners' sets.
            statements << QStringLiteral("CREATE TABLE %1 (%2 INTEGER NOT NULL, %3 INTEGER NOT NULL)")
                              .arg(quoted(link.table), quoted(link.ownerColumn), quoted(link.destinationColumn));
        }
        // A new link table has no indexes yet, so both are added here, after the CREATE TABLE they
        // depend on.
        for (const bool byOwner : {true, false}) {
            if (!indexes.contains(linkIndexName(l, byOwner))) statements << linkIndexSql(l, byOwner);
        }
    }
    // A different version alone still goes on, so that the number is written even when no table
    // needs a change.
    if (version == model_.version && statements.isEmpty()) return true;

    statements << QStringLiteral("PRAGMA user_version = %1").arg(model_.version);
    return db.transaction(
        [&] {
            for (const QString& statement : statements) {
                // Stops at the first failure, so that the error text transaction() picks up
                // belongs to this statement.
                if (!db.exec(statement)) return false;
            }
            return true;
        },
        error);
}

}  // namespace corvat
