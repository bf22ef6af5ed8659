#include "platform/ObjectStore.h"

#include "platform/TextIndex.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>
#include <limits>
#include <thread>

namespace corvat {

namespace {

// Another connection (a second instance of the program) may hold the write lock for a moment.
constexpr int kBusyTimeoutMs = 250;
constexpr qint64 kNoId = std::numeric_limits<qint64>::min();

struct StatementDeleter {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

QString quoted(const QString& identifier) {
    QString copy = identifier;
    return QLatin1Char('"') + copy.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

QString errorText(sqlite3* db) {
    return QString::fromUtf8(sqlite3_errmsg(db));
}

bool exec(sqlite3* db, const QString& sql) {
    return sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

Statement prepare(sqlite3* db, const QString& sql) {
    sqlite3_stmt* statement = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v3(db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &statement, nullptr)
        != SQLITE_OK) {
        sqlite3_finalize(statement);
        return {};
    }
    return Statement(statement);
}

// Steps a statement that returns no rows and makes it ready for the next use.
bool run(sqlite3_stmt* statement) {
    const int rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    return rc == SQLITE_DONE;
}

std::optional<qint64> queryInt(sqlite3* db, const QString& sql) {
    Statement statement = prepare(db, sql);
    if (!statement || sqlite3_step(statement.get()) != SQLITE_ROW) return std::nullopt;
    return sqlite3_column_int64(statement.get(), 0);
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
        if (!std::isfinite(*number)) return {};
        QString literal = QString::number(*number, 'g', 17);
        if (!literal.contains(QLatin1Char('.')) && !literal.contains(QLatin1Char('e'))) literal += QLatin1String(".0");
        return QStringLiteral(" DEFAULT ") + literal;
    }
    if (const auto* flag = std::get_if<bool>(&value)) return *flag ? QStringLiteral(" DEFAULT 1") : QStringLiteral(" DEFAULT 0");
    return {};
}

void bindValue(sqlite3_stmt* statement, int index, const AttributeValue& value) {
    if (const auto* text = std::get_if<QString>(&value)) {
        if (text->isEmpty()) {
            sqlite3_bind_text(statement, index, "", 0, SQLITE_STATIC);
        } else {
            sqlite3_bind_text16(statement, index, text->utf16(), int(text->size() * sizeof(char16_t)), SQLITE_STATIC);
        }
    } else if (const auto* number = std::get_if<double>(&value)) {
        sqlite3_bind_double(statement, index, *number);
    } else if (const auto* flag = std::get_if<bool>(&value)) {
        sqlite3_bind_int(statement, index, *flag ? 1 : 0);
    } else {
        sqlite3_bind_null(statement, index);
    }
}

AttributeValue readValue(sqlite3_stmt* statement, int column, AttributeType type) {
    if (sqlite3_column_type(statement, column) == SQLITE_NULL) return {};
    switch (type) {
    case AttributeType::Text: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        return QString::fromUtf8(text, sqlite3_column_bytes(statement, column));
    }
    case AttributeType::Double: return sqlite3_column_double(statement, column);
    case AttributeType::Bool: return sqlite3_column_int64(statement, column) != 0;
    }
    return {};
}

// QString::compare(a, b, Qt::CaseInsensitive) < 0, with a quick path over the ASCII prefix, where
// folding the case is lowering A-Z. The first non-ASCII character hands the rest to Qt.
bool caselessLess(const QString& a, const QString& b) {
    const QChar* x = a.constData();
    const QChar* y = b.constData();
    const qsizetype length = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < length; ++i) {
        char16_t c = x[i].unicode();
        char16_t d = y[i].unicode();
        if (c >= 0x80 || d >= 0x80) {
            return QStringView(a).mid(i).compare(QStringView(b).mid(i), Qt::CaseInsensitive) < 0;
        }
        if (c >= u'A' && c <= u'Z') c += u'a' - u'A';
        if (d >= u'A' && d <= u'Z') d += u'a' - u'A';
        if (c != d) return c < d;
    }
    return a.size() < b.size();
}

std::optional<double> numeric(const AttributeValue& value) {
    if (const auto* number = std::get_if<double>(&value)) return *number;
    if (const auto* flag = std::get_if<bool>(&value)) return *flag ? 1.0 : 0.0;
    return std::nullopt;
}

}  // namespace

struct ObjectStore::Impl {
    struct Table {
        std::vector<ObjectPtr> objects;  // by id; deleted objects stay until the next compaction
        std::size_t dead = 0;
        qint64 nextId = 1;
        std::vector<int> toOneColumns;   // relationships stored as "<name>_id", in column order
        std::vector<int> ownedLinks;     // link tables this entity owns
        std::vector<int> targetLinks;    // link tables pointing at this entity
        std::vector<std::unique_ptr<TextIndex>> textIndexes;  // per attribute, built on first use
        Statement insert, update, remove;
    };
    struct Link {
        int owner = -1;
        int relationship = -1;  // on the owner
        int destination = -1;
        QString table, ownerColumn, destinationColumn;
        Statement insert, removeByOwner, removeByDestination;
    };

    std::vector<Table> tables;
    std::vector<Link> links;
    std::vector<ManagedObject*> changed;  // objects with pending changes, each once
    std::vector<ObjectPtr> deleted;       // kept alive until the save that removes their rows

    // The change journal of one entity: the ids of the objects touched, in the order touched, kept
    // while there are change readers. Places count from the journal's start and never go back; an
    // object already ahead of every reader is not written again.
    struct Journal {
        std::vector<qint64> ids;
        std::uint64_t base = 0;      // the place of ids[0]
        std::uint64_t furthest = 0;  // the furthest a reader has read
        std::uint64_t end() const { return base + ids.size(); }
    };
    struct ChangeReader {
        bool live = false;
        std::vector<std::uint64_t> read;   // per entity: the journal place read up to
        std::vector<qint64> nextId;        // per entity: the table's next id when last read
        std::vector<char> everything;      // per entity
    };
    std::vector<Journal> journals;         // per entity
    std::vector<ChangeReader> readers;

    // Drops what every reader has read, once that is the larger part.
    void trimJournal(int entity) {
        Journal& journal = journals[entity];
        std::uint64_t lowest = journal.end();
        for (const ChangeReader& reader : readers) {
            if (reader.live) lowest = std::min(lowest, reader.read[entity]);
        }
        const std::size_t drop = std::size_t(lowest - journal.base);
        if (drop == 0 || drop * 2 < journal.ids.size()) return;
        journal.ids.erase(journal.ids.begin(), journal.ids.begin() + std::ptrdiff_t(drop));
        journal.base = lowest;
    }

    // Sends the readers that lag behind the furthest to look at the whole entity, dropping their
    // part of the journal; all of them when what the furthest has still to read is large too.
    void shedJournal(int entity, std::size_t limit) {
        Journal& journal = journals[entity];
        for (ChangeReader& reader : readers) {
            if (!reader.live || reader.read[entity] >= journal.furthest) continue;
            reader.read[entity] = journal.furthest;
            reader.everything[entity] = 1;
        }
        trimJournal(entity);
        if (journal.ids.size() > limit / 2) forgetJournal(entity);
    }

    // Gives every reader the whole entity to look at instead of the journal.
    void forgetJournal(int entity) {
        Journal& journal = journals[entity];
        journal.base = journal.end();
        journal.furthest = journal.base;
        journal.ids.clear();
        journal.ids.shrink_to_fit();
        for (ChangeReader& reader : readers) {
            if (!reader.live) continue;
            reader.read[entity] = journal.base;
            reader.everything[entity] = 1;
        }
    }

    static void compact(Table& table) {
        if (table.dead == 0) return;
        std::erase_if(table.objects, [](const ObjectPtr& object) { return object->deleted_; });
        table.dead = 0;
    }

    static ManagedObject* findLoaded(const Table& table, qint64 id) {
        const auto& objects = table.objects;
        if (objects.empty()) return nullptr;
        const qint64 offset = id - objects.front()->id_;
        if (offset >= 0 && offset < qint64(objects.size()) && objects[offset]->id_ == id) return objects[offset].get();
        auto it = std::lower_bound(objects.begin(), objects.end(), id,
                                   [](const ObjectPtr& object, qint64 value) { return object->id_ < value; });
        return it != objects.end() && (*it)->id_ == id ? it->get() : nullptr;
    }

    static void bindRow(sqlite3_stmt* statement, const ManagedObject& object, const Table& table) {
        sqlite3_bind_int64(statement, 1, object.id_);
        int index = 2;
        for (const AttributeValue& value : object.values_) bindValue(statement, index++, value);
        for (int relationship : table.toOneColumns) {
            if (const ManagedObject* target = object.toOne_[relationship]) {
                sqlite3_bind_int64(statement, index, target->id_);
            } else {
                sqlite3_bind_null(statement, index);
            }
            ++index;
        }
    }

    static bool removeLinks(sqlite3_stmt* statement, qint64 id) {
        sqlite3_bind_int64(statement, 1, id);
        return run(statement);
    }

    bool insertLinks(const ManagedObject& owner, const Link& link) {
        for (const ManagedObject* target : owner.toMany_[link.relationship]) {
            sqlite3_bind_int64(link.insert.get(), 1, owner.id_);
            sqlite3_bind_int64(link.insert.get(), 2, target->id_);
            if (!run(link.insert.get())) return false;
        }
        return true;
    }

    bool write(const ManagedObject& object) {
        Table& table = tables[object.entity_];
        if (object.deleted_) {
            if (object.inserted_) return true;  // never written
            sqlite3_bind_int64(table.remove.get(), 1, object.id_);
            if (!run(table.remove.get())) return false;
            for (int link : table.ownedLinks) {
                if (!removeLinks(links[link].removeByOwner.get(), object.id_)) return false;
            }
            for (int link : table.targetLinks) {
                if (!removeLinks(links[link].removeByDestination.get(), object.id_)) return false;
            }
            return true;
        }
        if (object.inserted_) {
            bindRow(table.insert.get(), object, table);
            if (!run(table.insert.get())) return false;
            for (int link : table.ownedLinks) {
                if (!insertLinks(object, links[link])) return false;
            }
            return true;
        }
        if (object.updated_ && table.update) {
            bindRow(table.update.get(), object, table);
            if (!run(table.update.get())) return false;
        }
        if (object.linksChanged_) {
            for (int link : table.ownedLinks) {
                if (!removeLinks(links[link].removeByOwner.get(), object.id_)) return false;
                if (!insertLinks(object, links[link])) return false;
            }
        }
        return true;
    }

    TextIndex& textIndex(int entity, int attribute) {
        Table& table = tables[entity];
        auto& index = table.textIndexes[attribute];
        if (!index) {
            index = std::make_unique<TextIndex>(table.objects.size());
            for (const ObjectPtr& object : table.objects) {
                if (!object->deleted_) index->add(object.get(), object->values_[attribute]);
            }
        }
        return *index;
    }

    void detach(ManagedObject& object) {
        object.store_ = nullptr;
        std::fill(object.toOne_.begin(), object.toOne_.end(), nullptr);
        for (ObjectSet& set : object.toMany_) set.clear();
    }
};

ObjectStore::ObjectStore(EntityModel model) : model_(std::move(model)), impl_(std::make_unique<Impl>()) {
    noteMutation();
    const int entityCount = int(model_.entities.size());
    relations_.resize(entityCount);
    impl_->tables.resize(entityCount);
    impl_->journals.resize(entityCount);
    for (int e = 0; e < entityCount; ++e) {
        const EntityDescription& entity = model_.entities[e];
        Impl::Table& table = impl_->tables[e];
        table.textIndexes.resize(entity.attributes.size());
        for (int r = 0; r < int(entity.relationships.size()); ++r) {
            const RelationshipDescription& description = entity.relationships[r];
            Relation relation;
            relation.destination = entityIndex(description.destination);
            if (relation.destination < 0) {
                qFatal("ObjectStore: %s.%s has an unknown destination", qPrintable(entity.name), qPrintable(description.name));
            }
            relation.inverse = relationshipIndex(relation.destination, description.inverse);
            if (relation.inverse < 0) {
                qFatal("ObjectStore: %s.%s has an unknown inverse", qPrintable(entity.name), qPrintable(description.name));
            }
            const RelationshipDescription& inverse = model_.entities[relation.destination].relationships[relation.inverse];
            if (inverse.destination != entity.name || inverse.inverse != description.name) {
                qFatal("ObjectStore: %s.%s and its inverse disagree", qPrintable(entity.name), qPrintable(description.name));
            }
            relation.toMany = description.toMany;
            relation.inverseToMany = inverse.toMany;
            relation.cascade = description.deleteRule == DeleteRule::Cascade;
            if (!relation.toMany && !relation.inverseToMany) {
                qFatal("ObjectStore: one-to-one relationship %s.%s is not supported", qPrintable(entity.name),
                       qPrintable(description.name));
            }
            if (relation.toMany && relation.inverseToMany) {
                if (description.joinTable.isEmpty() == inverse.joinTable.isEmpty()) {
                    qFatal("ObjectStore: exactly one side of %s.%s names the link table", qPrintable(entity.name),
                           qPrintable(description.name));
                }
                relation.ownsLinks = !description.joinTable.isEmpty();
            }
            if (!relation.toMany) table.toOneColumns.push_back(r);
            relations_[e].push_back(relation);
        }
    }
    for (int e = 0; e < entityCount; ++e) {
        const EntityDescription& entity = model_.entities[e];
        for (int r = 0; r < int(entity.relationships.size()); ++r) {
            const Relation& relation = relations_[e][r];
            if (!relation.ownsLinks) continue;
            Impl::Link link;
            link.owner = e;
            link.relationship = r;
            link.destination = relation.destination;
            link.table = entity.relationships[r].joinTable;
            link.ownerColumn = entity.name.toLower() + QLatin1String("_id");
            link.destinationColumn = model_.entities[relation.destination].name.toLower() + QLatin1String("_id");
            if (link.ownerColumn == link.destinationColumn) {
                qFatal("ObjectStore: link table %s joins an entity to itself", qPrintable(link.table));
            }
            const int index = int(impl_->links.size());
            impl_->tables[e].ownedLinks.push_back(index);
            impl_->tables[relation.destination].targetLinks.push_back(index);
            impl_->links.push_back(std::move(link));
        }
    }
}

ObjectStore::~ObjectStore() {
    for (Impl::Table& table : impl_->tables) {
        for (const ObjectPtr& object : table.objects) impl_->detach(*object);
    }
    for (const ObjectPtr& object : impl_->deleted) impl_->detach(*object);
    impl_.reset();  // finalizes the statements before the connection closes
    if (db_) sqlite3_close(db_);
}

int ObjectStore::entityIndex(const QString& name) const {
    for (int e = 0; e < int(model_.entities.size()); ++e) {
        if (model_.entities[e].name == name) return e;
    }
    return -1;
}

int ObjectStore::attributeIndex(int entity, const QString& name) const {
    if (entity < 0 || entity >= int(model_.entities.size())) return -1;
    const auto& attributes = model_.entities[entity].attributes;
    for (int a = 0; a < int(attributes.size()); ++a) {
        if (attributes[a].name == name) return a;
    }
    return -1;
}

int ObjectStore::relationshipIndex(int entity, const QString& name) const {
    if (entity < 0 || entity >= int(model_.entities.size())) return -1;
    const auto& relationships = model_.entities[entity].relationships;
    for (int r = 0; r < int(relationships.size()); ++r) {
        if (relationships[r].name == name) return r;
    }
    return -1;
}

// ---- Opening, schema and loading

namespace {

QStringList tableColumns(sqlite3* db, const QString& table) {
    QStringList columns;
    Statement statement = prepare(db, QStringLiteral("PRAGMA table_info(%1)").arg(quoted(table)));
    while (statement && sqlite3_step(statement.get()) == SQLITE_ROW) {
        columns << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 1)));
    }
    return columns;
}

QString attributeColumn(const AttributeDescription& attribute) {
    return quoted(attribute.name) + QLatin1Char(' ') + columnType(attribute.type) + defaultClause(attribute.defaultValue);
}

QString toOneColumn(const RelationshipDescription& relationship) {
    return quoted(relationship.name + QLatin1String("_id")) + QLatin1String(" INTEGER");
}

}  // namespace

ObjectStore::SetupResult ObjectStore::setUpStore(const QString& path) {
    if (db_) return {SetupStatus::CannotOpen, QStringLiteral("The database is already open.")};
    const QFileInfo info(path);
    const bool existed = info.exists();
    if (existed && !info.isFile()) return {SetupStatus::CannotOpen, QStringLiteral("The database path is not a file.")};
    if (!existed && !info.absoluteDir().exists()) {
        return {SetupStatus::CannotCreate, QStringLiteral("The folder for the database does not exist.")};
    }

    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (existed ? 0 : SQLITE_OPEN_CREATE);
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
    auto fail = [&](SetupStatus status, const QString& message) {
        sqlite3_close(db);
        if (!existed) {
            for (const char* suffix : {"", "-wal", "-shm", "-journal"}) QFile::remove(path + QLatin1String(suffix));
        }
        return SetupResult{status, message};
    };
    if (rc != SQLITE_OK) {
        return fail(existed ? SetupStatus::CannotOpen : SetupStatus::CannotCreate,
                    QStringLiteral("The database could not be opened: ") + errorText(db));
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);

    // Nothing is written before the file has proven to be a readable database of a known version.
    if (!exec(db, QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
        return fail(SetupStatus::CannotOpen, QStringLiteral("The file is not a readable database."));
    }
    const std::optional<qint64> version = queryInt(db, QStringLiteral("PRAGMA user_version"));
    if (!version) return fail(SetupStatus::CannotOpen, QStringLiteral("The database version could not be read."));
    if (*version > model_.version) {
        return fail(SetupStatus::NewerVersion, QStringLiteral("The database was made by a newer version of the program."));
    }
    QString error;
    if (!migrate(db, int(*version), &error)) {
        return fail(SetupStatus::MigrationFailed, QStringLiteral("The database could not be updated: ") + error);
    }
    exec(db, QStringLiteral("PRAGMA journal_mode=WAL"));
    exec(db, QStringLiteral("PRAGMA synchronous=NORMAL"));
    // Reading the whole file at start-up and writing a full merge in one transaction both want more
    // than SQLite's small default page cache; the file is mapped for reading.
    exec(db, QStringLiteral("PRAGMA cache_size=-8192"));
    exec(db, QStringLiteral("PRAGMA mmap_size=268435456"));

    db_ = db;
    if (!prepareStatements() || !load()) {
        error = errorText(db);
        for (Impl::Table& table : impl_->tables) {
            table.objects.clear();
            table.insert.reset();
            table.update.reset();
            table.remove.reset();
        }
        for (Impl::Link& link : impl_->links) {
            link.insert.reset();
            link.removeByOwner.reset();
            link.removeByDestination.reset();
        }
        db_ = nullptr;
        resetChangeReaders();
        return fail(SetupStatus::CannotOpen, QStringLiteral("The database could not be read: ") + error);
    }
    path_ = path;
    return {};
}

bool ObjectStore::migrate(sqlite3* db, int version, QString* error) {
    QSet<QString> tables;
    QSet<QString> indexes;
    {
        Statement statement = prepare(db, QStringLiteral("SELECT type, name FROM sqlite_master"));
        while (statement && sqlite3_step(statement.get()) == SQLITE_ROW) {
            const QString type = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0)));
            const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 1)));
            if (type == QLatin1String("table")) tables.insert(name);
            if (type == QLatin1String("index")) indexes.insert(name);
        }
    }

    QStringList statements;
    for (int e = 0; e < int(model_.entities.size()); ++e) {
        const EntityDescription& entity = model_.entities[e];
        const Impl::Table& table = impl_->tables[e];
        if (!tables.contains(entity.name)) {
            QStringList columns{quoted(QStringLiteral("id")) + QLatin1String(" INTEGER PRIMARY KEY")};
            for (const AttributeDescription& attribute : entity.attributes) columns << attributeColumn(attribute);
            for (int r : table.toOneColumns) columns << toOneColumn(entity.relationships[r]);
            statements << QStringLiteral("CREATE TABLE %1 (%2)").arg(quoted(entity.name), columns.join(QLatin1String(", ")));
            continue;
        }
        const QStringList existing = tableColumns(db, entity.name);
        const QString alter = QStringLiteral("ALTER TABLE %1 ADD COLUMN %2");
        for (const AttributeDescription& attribute : entity.attributes) {
            if (!existing.contains(attribute.name)) statements << alter.arg(quoted(entity.name), attributeColumn(attribute));
        }
        for (int r : table.toOneColumns) {
            const RelationshipDescription& relationship = entity.relationships[r];
            if (!existing.contains(relationship.name + QLatin1String("_id"))) {
                statements << alter.arg(quoted(entity.name), toOneColumn(relationship));
            }
        }
    }
    for (const Impl::Link& link : impl_->links) {
        if (!tables.contains(link.table)) {
            statements << QStringLiteral("CREATE TABLE %1 (%2 INTEGER NOT NULL, %3 INTEGER NOT NULL)")
                              .arg(quoted(link.table), quoted(link.ownerColumn), quoted(link.destinationColumn));
        }
        for (const QString& column : {link.ownerColumn, link.destinationColumn}) {
            const QString index = link.table + QLatin1Char('_') + column;
            if (!indexes.contains(index)) {
                statements << QStringLiteral("CREATE INDEX %1 ON %2 (%3)").arg(quoted(index), quoted(link.table), quoted(column));
            }
        }
    }
    if (version == model_.version && statements.isEmpty()) return true;

    statements << QStringLiteral("PRAGMA user_version = %1").arg(model_.version);
    if (!exec(db, QStringLiteral("BEGIN IMMEDIATE"))) {
        *error = errorText(db);
        return false;
    }
    for (const QString& statement : statements) {
        if (!exec(db, statement)) {
            *error = errorText(db);
            exec(db, QStringLiteral("ROLLBACK"));
            return false;
        }
    }
    if (!exec(db, QStringLiteral("COMMIT"))) {
        *error = errorText(db);
        exec(db, QStringLiteral("ROLLBACK"));
        return false;
    }
    return true;
}

bool ObjectStore::prepareStatements() {
    for (int e = 0; e < int(model_.entities.size()); ++e) {
        const EntityDescription& entity = model_.entities[e];
        Impl::Table& table = impl_->tables[e];
        QStringList columns{quoted(QStringLiteral("id"))};
        for (const AttributeDescription& attribute : entity.attributes) columns << quoted(attribute.name);
        for (int r : table.toOneColumns) columns << quoted(entity.relationships[r].name + QLatin1String("_id"));
        QStringList placeholders;
        QStringList assignments;
        for (int c = 0; c < columns.size(); ++c) {
            placeholders << QStringLiteral("?%1").arg(c + 1);
            if (c > 0) assignments << QStringLiteral("%1 = ?%2").arg(columns[c]).arg(c + 1);
        }
        const QString name = quoted(entity.name);
        table.insert = prepare(db_, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                        .arg(name, columns.join(QLatin1String(", ")), placeholders.join(QLatin1String(", "))));
        table.remove = prepare(db_, QStringLiteral("DELETE FROM %1 WHERE \"id\" = ?1").arg(name));
        if (!table.insert || !table.remove) return false;
        if (!assignments.isEmpty()) {
            table.update = prepare(db_, QStringLiteral("UPDATE %1 SET %2 WHERE \"id\" = ?1").arg(name, assignments.join(QLatin1String(", "))));
            if (!table.update) return false;
        }
    }
    for (Impl::Link& link : impl_->links) {
        const QString name = quoted(link.table);
        link.insert = prepare(db_, QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?1, ?2)")
                                       .arg(name, quoted(link.ownerColumn), quoted(link.destinationColumn)));
        link.removeByOwner = prepare(db_, QStringLiteral("DELETE FROM %1 WHERE %2 = ?1").arg(name, quoted(link.ownerColumn)));
        link.removeByDestination =
            prepare(db_, QStringLiteral("DELETE FROM %1 WHERE %2 = ?1").arg(name, quoted(link.destinationColumn)));
        if (!link.insert || !link.removeByOwner || !link.removeByDestination) return false;
    }
    return true;
}

namespace {

// The rows of one entity table whose ids lie in [from, to], read on a connection of the caller's.
struct RowBatch {
    std::vector<ObjectStore::ObjectPtr> objects;
    std::vector<qint64> foreignKeys;  // row-major, one per to-one column
    bool ok = true;
};

// Large tables are read in id ranges on several connections at once (a WAL file has any number of
// readers); the objects are made on those threads and handed over before anything else sees them.
constexpr qint64 kRowsPerReader = 25000;

struct LinkRows {
    std::vector<std::pair<qint64, qint64>> pairs;
    bool ok = true;
};
constexpr int kMaxReaders = 4;

sqlite3* openReader(const QString& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    exec(db, QStringLiteral("PRAGMA mmap_size=268435456"));
    return db;
}

}  // namespace

bool ObjectStore::load() {
    noteMutation();  // a new state, unlike any other store's
    resetChangeReaders();
    // The link tables are read on connections of their own while the entity tables load.
    std::vector<LinkRows> linkRows(impl_->links.size());
    std::vector<std::thread> linkReaders(impl_->links.size());
    struct JoinAll {
        std::vector<std::thread>& threads;
        ~JoinAll() {
            for (std::thread& thread : threads) {
                if (thread.joinable()) thread.join();
            }
        }
    } joinLinkReaders{linkReaders};
    for (std::size_t l = 0; l < impl_->links.size(); ++l) {
        const Impl::Link& link = impl_->links[l];
        const QString select = QStringLiteral("SELECT %1, %2 FROM %3")
                                   .arg(quoted(link.ownerColumn), quoted(link.destinationColumn), quoted(link.table));
        auto readLinks = [select](sqlite3* db, LinkRows& rows) {
            Statement statement = prepare(db, select);
            if (!statement) {
                rows.ok = false;
                return;
            }
            int rc;
            while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
                rows.pairs.emplace_back(sqlite3_column_int64(statement.get(), 0), sqlite3_column_int64(statement.get(), 1));
            }
            rows.ok = rc == SQLITE_DONE;
        };
        if (path_.isEmpty()) {
            readLinks(db_, linkRows[l]);
            continue;
        }
        linkReaders[l] = std::thread([this, readLinks, &rows = linkRows[l]] {
            sqlite3* reader = openReader(path_);
            if (!reader) {
                rows.ok = false;
                return;
            }
            readLinks(reader, rows);
            sqlite3_close(reader);
        });
    }

    const int entityCount = int(model_.entities.size());
    std::vector<std::vector<qint64>> foreignKeys(entityCount);  // per entity: row-major, one per to-one column
    for (int e = 0; e < entityCount; ++e) {
        const EntityDescription& entity = model_.entities[e];
        Impl::Table& table = impl_->tables[e];
        const QString name = quoted(entity.name);
        QStringList columns{quoted(QStringLiteral("id"))};
        for (const AttributeDescription& attribute : entity.attributes) columns << quoted(attribute.name);
        for (int r : table.toOneColumns) columns << quoted(entity.relationships[r].name + QLatin1String("_id"));
        const QString select = QStringLiteral("SELECT %1 FROM %2 WHERE \"id\" BETWEEN ?1 AND ?2 ORDER BY \"id\"")
                                   .arg(columns.join(QLatin1String(", ")), name);
        const int attributeCount = int(entity.attributes.size());
        const int toOneCount = int(table.toOneColumns.size());

        auto readRange = [this, e, &entity, &select, attributeCount, toOneCount](sqlite3* db, qint64 from, qint64 to) {
            RowBatch batch;
            Statement statement = prepare(db, select);
            if (!statement) {
                batch.ok = false;
                return batch;
            }
            sqlite3_stmt* row = statement.get();
            sqlite3_bind_int64(row, 1, from);
            sqlite3_bind_int64(row, 2, to);
            int rc;
            while ((rc = sqlite3_step(row)) == SQLITE_ROW) {
                ObjectPtr object = makeObject(e, sqlite3_column_int64(row, 0));
                for (int a = 0; a < attributeCount; ++a) {
                    object->values_[a] = readValue(row, a + 1, entity.attributes[a].type);
                }
                for (int c = 0; c < toOneCount; ++c) {
                    const int column = 1 + attributeCount + c;
                    batch.foreignKeys.push_back(sqlite3_column_type(row, column) == SQLITE_NULL
                                                    ? kNoId
                                                    : sqlite3_column_int64(row, column));
                }
                batch.objects.push_back(std::move(object));
            }
            batch.ok = rc == SQLITE_DONE;
            return batch;
        };

        const qint64 count = queryInt(db_, QStringLiteral("SELECT count(*) FROM %1").arg(name)).value_or(0);
        const qint64 minId = queryInt(db_, QStringLiteral("SELECT min(\"id\") FROM %1").arg(name)).value_or(0);
        const qint64 maxId = queryInt(db_, QStringLiteral("SELECT max(\"id\") FROM %1").arg(name)).value_or(0);
        const int readers = int(std::clamp<qint64>(count / kRowsPerReader, 1, kMaxReaders));
        std::vector<RowBatch> batches(readers);
        if (readers == 1 || path_.isEmpty()) {
            batches.resize(1);
            batches[0] = readRange(db_, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
        } else {
            const qint64 span = (maxId - minId) / readers + 1;
            std::vector<std::thread> threads;
            for (int k = 1; k < readers; ++k) {
                threads.emplace_back([&, k] {
                    sqlite3* reader = openReader(path_);
                    if (!reader) {
                        batches[k].ok = false;
                        return;
                    }
                    const qint64 to = k == readers - 1 ? maxId : minId + span * (k + 1) - 1;
                    batches[k] = readRange(reader, minId + span * k, to);
                    sqlite3_close(reader);
                });
            }
            batches[0] = readRange(db_, minId, minId + span - 1);
            for (std::thread& thread : threads) thread.join();
        }
        std::size_t total = 0;
        for (const RowBatch& batch : batches) {
            if (!batch.ok) return false;
            total += batch.objects.size();
        }
        table.objects.reserve(total);
        foreignKeys[e].reserve(total * std::size_t(toOneCount));
        for (RowBatch& batch : batches) {
            std::move(batch.objects.begin(), batch.objects.end(), std::back_inserter(table.objects));
            foreignKeys[e].insert(foreignKeys[e].end(), batch.foreignKeys.begin(), batch.foreignKeys.end());
        }
        table.nextId = table.objects.empty() ? 1 : table.objects.back()->id_ + 1;
    }

    for (int e = 0; e < entityCount; ++e) {
        Impl::Table& table = impl_->tables[e];
        const std::size_t toOneCount = table.toOneColumns.size();
        if (toOneCount == 0) continue;
        const std::vector<qint64>& keys = foreignKeys[e];
        for (std::size_t i = 0; i < table.objects.size(); ++i) {
            ManagedObject* object = table.objects[i].get();
            for (std::size_t c = 0; c < toOneCount; ++c) {
                const qint64 id = keys[i * toOneCount + c];
                if (id == kNoId) continue;
                const int r = table.toOneColumns[c];
                const Relation& relation = relations_[e][r];
                ManagedObject* target = Impl::findLoaded(impl_->tables[relation.destination], id);
                if (!target) continue;
                object->toOne_[r] = target;
                target->toMany_[relation.inverse].appendNew(object);  // one row, one entry
            }
        }
    }

    for (std::size_t l = 0; l < impl_->links.size(); ++l) {
        const Impl::Link& link = impl_->links[l];
        if (linkReaders[l].joinable()) linkReaders[l].join();
        if (!linkRows[l].ok) return false;
        const Impl::Table& owners = impl_->tables[link.owner];
        const Impl::Table& targets = impl_->tables[link.destination];
        const int inverse = relations_[link.owner][link.relationship].inverse;
        for (const auto& [ownerId, targetId] : linkRows[l].pairs) {
            ManagedObject* owner = Impl::findLoaded(owners, ownerId);
            ManagedObject* target = Impl::findLoaded(targets, targetId);
            if (!owner || !target) continue;
            // The owner's set is small and catches duplicate rows; the other side may hold thousands.
            if (owner->toMany_[link.relationship].insert(target)) target->toMany_[inverse].appendNew(owner);
        }
    }
    return true;
}

ObjectStore::ObjectPtr ObjectStore::makeObject(int entity, qint64 id) {
    const EntityDescription& description = model_.entities[entity];
    ObjectPtr object = description.make ? description.make() : std::make_shared<ManagedObject>();
    if (!object) qFatal("ObjectStore: the entity %s made no object", qPrintable(description.name));
    object->store_ = this;
    object->entity_ = entity;
    object->id_ = id;
    object->values_.resize(description.attributes.size());
    object->toOne_.assign(description.relationships.size(), nullptr);
    object->toMany_.resize(description.relationships.size());
    return object;
}

// ---- Objects and fetches

ObjectStore::ObjectPtr ObjectStore::insertRecord(int entity) {
    if (entity < 0 || entity >= int(model_.entities.size())) return {};
    Impl::Table& table = impl_->tables[entity];
    ObjectPtr object = makeObject(entity, table.nextId++);
    const auto& attributes = model_.entities[entity].attributes;
    for (std::size_t a = 0; a < attributes.size(); ++a) {
        object->values_[a] = attributes[a].defaultValue;
        if (table.textIndexes[a]) table.textIndexes[a]->add(object.get(), object->values_[a]);
    }
    object->inserted_ = true;
    noteChanged(object.get());
    table.objects.push_back(object);
    return object;
}

ObjectStore::ObjectPtr ObjectStore::fetchFirst(int entity) const {
    if (entity < 0 || entity >= int(model_.entities.size())) return {};
    Impl::Table& table = impl_->tables[entity];
    for (std::size_t i = 0; i < table.objects.size(); ++i) {
        if (table.objects[i]->deleted_) continue;
        if (i <= 64) return table.objects[i];
        ObjectPtr first = table.objects[i];
        Impl::compact(table);  // many deleted objects in front: drop them rather than skip them again
        return first;
    }
    return {};
}

ObjectStore::ObjectPtr ObjectStore::fetchFirstByValue(int entity, int attribute, const AttributeValue& value) const {
    if (entity < 0 || entity >= int(model_.entities.size())) return {};
    if (attribute < 0 || attribute >= int(model_.entities[entity].attributes.size())) return {};
    if (model_.entities[entity].attributes[attribute].type == AttributeType::Text) {
        ManagedObject* found = impl_->textIndex(entity, attribute).first(value);
        return found ? found->shared_from_this() : ObjectPtr();
    }
    for (const ObjectPtr& object : impl_->tables[entity].objects) {
        if (!object->deleted_ && object->values_[attribute] == value) return object;
    }
    return {};
}

std::vector<ObjectStore::ObjectPtr> ObjectStore::fetchAllRecords(int entity) const {
    if (entity < 0 || entity >= int(model_.entities.size())) return {};
    Impl::Table& table = impl_->tables[entity];
    Impl::compact(table);
    return table.objects;
}

namespace {

template <class Less>
void sortStable(std::vector<ObjectStore::ObjectPtr>& objects, bool ascending, Less less) {
    if (ascending) {
        std::stable_sort(objects.begin(), objects.end(), less);
    } else {
        std::stable_sort(objects.begin(), objects.end(), [&less](const auto& x, const auto& y) { return less(y, x); });
    }
}

}  // namespace

std::vector<ObjectStore::ObjectPtr> ObjectStore::fetchAllSorted(int entity, int attribute, bool ascending) const {
    std::vector<ObjectPtr> objects = fetchAllRecords(entity);
    if (attribute < 0 || objects.empty() || attribute >= int(model_.entities[entity].attributes.size())) return objects;
    if (model_.entities[entity].attributes[attribute].type == AttributeType::Text) {
        sortStable(objects, ascending, [attribute](const ObjectPtr& x, const ObjectPtr& y) {
            const auto* a = std::get_if<QString>(&x->values_[attribute]);
            const auto* b = std::get_if<QString>(&y->values_[attribute]);
            if (!a || !b) return !a && b;
            return caselessLess(*a, *b);
        });
    } else {
        sortStable(objects, ascending, [attribute](const ObjectPtr& x, const ObjectPtr& y) {
            const std::optional<double> a = numeric(x->values_[attribute]);
            const std::optional<double> b = numeric(y->values_[attribute]);
            if (!a || !b) return !a && b;
            return *a < *b;
        });
    }
    return objects;
}

std::vector<ObjectStore::ObjectPtr> ObjectStore::fetchAllMatching(int entity, const Predicate& predicate) const {
    std::vector<ObjectPtr> result;
    if (entity < 0 || entity >= int(model_.entities.size())) return result;
    for (const ObjectPtr& object : impl_->tables[entity].objects) {
        if (!object->deleted_ && predicate(*object)) result.push_back(object);
    }
    return result;
}

std::size_t ObjectStore::count(int entity) const {
    if (entity < 0 || entity >= int(model_.entities.size())) return 0;
    const Impl::Table& table = impl_->tables[entity];
    return table.objects.size() - table.dead;
}

void ObjectStore::deleteRecord(ManagedObject* object) {
    if (!object || object->deleted_ || object->store_ != this) return;
    const int entity = object->entity_;
    Impl::Table& table = impl_->tables[entity];
    for (std::size_t a = 0; a < table.textIndexes.size(); ++a) {
        if (table.textIndexes[a]) table.textIndexes[a]->remove(object, object->values_[a]);
    }
    object->deleted_ = true;
    ++table.dead;
    noteChanged(object);
    impl_->deleted.push_back(object->shared_from_this());

    for (int r = 0; r < int(relations_[entity].size()); ++r) {
        const Relation& relation = relations_[entity][r];
        if (!relation.toMany) {
            ManagedObject* target = object->toOne_[r];
            if (!target) continue;
            object->toOne_[r] = nullptr;
            target->toMany_[relation.inverse].erase(object);
            noteTouched(target);
            if (relation.cascade) deleteRecord(target);
            continue;
        }
        if (object->toMany_[r].empty()) continue;
        const std::vector<ManagedObject*> items = object->toMany_[r].items();
        object->toMany_[r].clear();
        for (ManagedObject* item : items) {
            if (!relation.inverseToMany) {
                item->toOne_[relation.inverse] = nullptr;
                if (!relation.cascade) item->markUpdated();
            } else {
                // The link rows go with this object's row; the other side keeps its own rows.
                item->toMany_[relation.inverse].erase(object);
                noteTouched(item);
            }
        }
        if (relation.cascade) {
            for (ManagedObject* item : items) deleteRecord(item);
        }
    }
}

void ObjectStore::deleteAllRecords(int entity) {
    if (entity < 0 || entity >= int(model_.entities.size())) return;
    std::vector<ManagedObject*> objects;
    objects.reserve(count(entity));
    for (const ObjectPtr& object : impl_->tables[entity].objects) {
        if (!object->deleted_) objects.push_back(object.get());
    }
    for (ManagedObject* object : objects) deleteRecord(object);  // kept alive by the deleted list
}

namespace {
std::atomic<quint64> mutationClock{0};
}

void ObjectStore::noteMutation() { mutations_ = ++mutationClock; }

void ObjectStore::noteChanged(ManagedObject* object) {
    noteMutation();
    noteTouched(object);
    if (object->pending_) return;
    object->pending_ = true;
    impl_->changed.push_back(object);
}

void ObjectStore::noteTextChanged(ManagedObject* object, int attribute, const AttributeValue& before) {
    auto& index = impl_->tables[object->entity_].textIndexes[attribute];
    if (!index) return;
    index->remove(object, before);
    index->add(object, object->values_[attribute]);
}

// ---- Change sets

const std::vector<ObjectStore::ObjectPtr>& ObjectStore::storedObjects(int entity) const {
    static const std::vector<ObjectPtr> none;
    if (entity < 0 || entity >= int(model_.entities.size())) return none;
    Impl::Table& table = impl_->tables[entity];
    Impl::compact(table);
    return table.objects;
}

int ObjectStore::addChangeReader() {
    const std::size_t entityCount = model_.entities.size();
    auto& readers = impl_->readers;
    auto free = std::find_if(readers.begin(), readers.end(), [](const Impl::ChangeReader& r) { return !r.live; });
    if (free == readers.end()) free = readers.insert(readers.end(), Impl::ChangeReader{});
    free->live = true;
    free->read.resize(entityCount);
    free->nextId.assign(entityCount, 0);
    free->everything.assign(entityCount, 1);
    for (std::size_t e = 0; e < entityCount; ++e) {
        Impl::Journal& journal = impl_->journals[e];
        free->read[e] = journal.end();
        journal.furthest = journal.end();
    }
    ++changeReaders_;
    return int(free - readers.begin());
}

void ObjectStore::removeChangeReader(int reader) {
    auto& readers = impl_->readers;
    if (reader < 0 || reader >= int(readers.size()) || !readers[reader].live) return;
    readers[reader].live = false;
    if (--changeReaders_ == 0) {
        for (Impl::Journal& journal : impl_->journals) {
            journal.base = journal.end();
            journal.furthest = journal.base;
            journal.ids.clear();
            journal.ids.shrink_to_fit();
        }
        return;
    }
    for (int e = 0; e < int(impl_->journals.size()); ++e) impl_->trimJournal(e);
}

void ObjectStore::journal(ManagedObject* object) {
    Impl::Journal& journal = impl_->journals[object->entity_];
    if (object->journalMark_ > journal.furthest) return;  // no reader has read past its last entry
    journal.ids.push_back(object->id_);
    object->journalMark_ = journal.end();
    // Readers that look seldom could make the journal outgrow the entity; a walk is cheaper then.
    const std::size_t limit = 2 * impl_->tables[object->entity_].objects.size() + 4096;
    if (journal.ids.size() > limit) impl_->shedJournal(object->entity_, limit);
}

void ObjectStore::resetChangeReaders() {
    if (changeReaders_ == 0) return;
    for (int e = 0; e < int(impl_->journals.size()); ++e) impl_->forgetJournal(e);
}

ObjectStore::ChangeSet ObjectStore::takeChanges(int reader, int entity) {
    ChangeSet changes;
    auto& readers = impl_->readers;
    if (reader < 0 || reader >= int(readers.size()) || !readers[reader].live) return changes;
    if (entity < 0 || entity >= int(model_.entities.size())) return changes;
    Impl::ChangeReader& state = readers[reader];
    Impl::Journal& journal = impl_->journals[entity];
    const Impl::Table& table = impl_->tables[entity];
    if (state.everything[entity]) {
        changes.everything = true;
    } else if (state.read[entity] < journal.end()) {
        std::vector<qint64> ids(journal.ids.begin() + std::ptrdiff_t(state.read[entity] - journal.base), journal.ids.end());
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        const qint64 known = state.nextId[entity];
        for (qint64 id : ids) {
            ManagedObject* object = Impl::findLoaded(table, id);
            if (object && !object->deleted_) {
                (id >= known ? changes.inserted : changes.changed).push_back(object->shared_from_this());
            } else if (id < known) {
                changes.deleted.push_back(id);
            }
        }
    }
    state.everything[entity] = 0;
    state.read[entity] = journal.end();
    state.nextId[entity] = table.nextId;
    journal.furthest = journal.end();
    impl_->trimJournal(entity);
    return changes;
}

// ---- Saving

bool ObjectStore::hasChanges() const {
    return !impl_->changed.empty();
}

bool ObjectStore::saveAndWait() {
    if (impl_->changed.empty()) return true;
    if (!db_) return false;
    if (!exec(db_, QStringLiteral("BEGIN IMMEDIATE"))) return false;
    for (const ManagedObject* object : impl_->changed) {
        if (!impl_->write(*object)) {
            exec(db_, QStringLiteral("ROLLBACK"));
            return false;
        }
    }
    if (!exec(db_, QStringLiteral("COMMIT"))) {
        exec(db_, QStringLiteral("ROLLBACK"));
        return false;
    }
    for (ManagedObject* object : impl_->changed) {
        object->inserted_ = false;
        object->updated_ = false;
        object->linksChanged_ = false;
        object->pending_ = false;
    }
    impl_->changed.clear();
    for (Impl::Table& table : impl_->tables) Impl::compact(table);
    impl_->deleted.clear();
    return true;
}

void ObjectStore::saveAsync(std::function<void(bool ok)> done) {
    const bool ok = saveAndWait();
    if (done) QTimer::singleShot(0, [done = std::move(done), ok] { done(ok); });
}

}  // namespace corvat
