#include "platform/ObjectStore.h"

#include "platform/TextIndex.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTimer>

#include <sqlite3.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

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
    path_ = path;  // the loading readers open their own connections on it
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
        path_.clear();
        resetChangeReaders();
        return fail(SetupStatus::CannotOpen, QStringLiteral("The database could not be read: ") + error);
    }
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

// Opening reads every table in parts, entity tables in id ranges and link tables in rowid ranges,
// on a few threads at once: the calling thread on the store's connection, the others on read-only
// connections of their own (a WAL file has any number of readers). The objects of a part are made
// and filled by the thread that reads it and handed over at the join, before anything else sees
// them; the relationships are then wired on threads that each own a range of the objects written.
constexpr qint64 kRowsPerPart = 4096;
constexpr qint64 kLinksPerPart = 16384;
constexpr int kMaxThreads = 4;
constexpr std::size_t kWiresPerThread = 16384;  // below this a wiring step stays on the calling thread

// The rows of one part of an entity table, in ascending ids.
struct RowBatch {
    std::vector<ObjectStore::ObjectPtr> objects;
    std::vector<qint64> foreignKeys;   // row-major, one per to-one column
    std::vector<ManagedObject*> targets;  // the objects the foreign keys name, once wired
    std::size_t start = 0;                // where the objects went in the table, once handed over
    bool ok = true;
};

// The rows of one part of a link table, in rowid order.
struct LinkRows {
    std::vector<std::pair<qint64, qint64>> pairs;
    bool ok = true;
};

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

// Calls work(part, connection) once for every part in [0, count): on the calling thread with db
// and, given a path, on up to threads - 1 more threads with read-only connections of their own.
// Each thread takes the next part nobody has taken; a thread whose connection fails to open takes none.
template <class Work>
void readParts(sqlite3* db, const QString& path, std::size_t count, int threads, const Work& work) {
    std::atomic<std::size_t> next{0};
    auto take = [&](sqlite3* connection) {
        for (std::size_t part; (part = next.fetch_add(1, std::memory_order_relaxed)) < count;) work(part, connection);
    };
    std::vector<std::thread> helpers;
    const std::size_t helperCount = path.isEmpty() || count == 0 ? 0 : std::min<std::size_t>(std::size_t(threads), count) - 1;
    for (std::size_t k = 0; k < helperCount; ++k) {
        helpers.emplace_back([&] {
            sqlite3* reader = openReader(path);
            if (!reader) return;
            take(reader);
            sqlite3_close(reader);
        });
    }
    take(db);
    for (std::thread& helper : helpers) helper.join();
}

// Calls work(k, threads) for k in [0, threads), each on a thread of its own (k = 0 on the caller's).
template <class Work>
void onThreads(int threads, const Work& work) {
    std::vector<std::thread> helpers;
    for (int k = 1; k < threads; ++k) helpers.emplace_back([&work, k, threads] { work(k, threads); });
    work(0, threads);
    for (std::thread& helper : helpers) helper.join();
}

int threadsFor(std::size_t wires, int threads) {
    return int(std::clamp<std::size_t>(wires / kWiresPerThread, 1, std::size_t(threads)));
}

// The ids [from, to) of the k-th of n ranges of a table's loaded objects (ascending ids); the first
// begins at the lowest id possible and the last takes every id from its start up.
std::pair<qint64, qint64> idRange(const std::vector<ObjectStore::ObjectPtr>& objects, int k, int n) {
    const std::size_t size = objects.size();
    const std::size_t begin = size * std::size_t(k) / std::size_t(n);
    const std::size_t end = size * std::size_t(k + 1) / std::size_t(n);
    const qint64 from = k == 0 ? std::numeric_limits<qint64>::min() : objects[begin]->objectId();
    const qint64 to = k == n - 1 ? std::numeric_limits<qint64>::max() : objects[end]->objectId();
    return {from, to};
}

// The parts of the range [low, high] of span ids: the first from the lowest possible id and the
// last to the highest, so that a row added meanwhile by another connection is not cut off.
std::vector<std::pair<qint64, qint64>> splitRange(std::optional<qint64> low, std::optional<qint64> high, qint64 perPart,
                                                  int maxParts) {
    constexpr qint64 kLowest = std::numeric_limits<qint64>::min();
    constexpr qint64 kHighest = std::numeric_limits<qint64>::max();
    if (!low || !high || *high < *low) return {{kLowest, kHighest}};
    const qint64 span = *high - *low + 1;
    const qint64 parts = std::clamp<qint64>(span / perPart, 1, maxParts);
    const qint64 step = (span + parts - 1) / parts;
    std::vector<std::pair<qint64, qint64>> ranges;
    for (qint64 k = 0; k < parts; ++k) {
        ranges.emplace_back(k == 0 ? kLowest : *low + step * k, k == parts - 1 ? kHighest : *low + step * (k + 1) - 1);
    }
    return ranges;
}

std::optional<qint64> queryIntOrNull(sqlite3* db, const QString& sql) {
    Statement statement = prepare(db, sql);
    if (!statement || sqlite3_step(statement.get()) != SQLITE_ROW) return std::nullopt;
    if (sqlite3_column_type(statement.get(), 0) == SQLITE_NULL) return std::nullopt;
    return sqlite3_column_int64(statement.get(), 0);
}

}  // namespace

bool ObjectStore::load() {
    noteMutation();  // a new state, unlike any other store's
    resetChangeReaders();
    const int threads = path_.isEmpty() ? 1 : int(std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, kMaxThreads));
    const int entityCount = int(model_.entities.size());
    const int linkCount = int(impl_->links.size());

    // The parts: every link table's, then every entity table's.
    struct Part {
        int entity = -1;  // or
        int link = -1;
        qint64 from = 0, to = 0;
        std::size_t slot = 0;  // in batches or linkParts
    };
    std::vector<Part> parts;
    std::vector<QString> linkSelects(linkCount);
    std::vector<std::vector<std::size_t>> partsOfLink(linkCount);
    for (int l = 0; l < linkCount; ++l) {
        const Impl::Link& link = impl_->links[l];
        const QString table = quoted(link.table);
        linkSelects[l] = QStringLiteral("SELECT %1, %2 FROM %3 WHERE rowid BETWEEN ?1 AND ?2 ORDER BY rowid")
                             .arg(quoted(link.ownerColumn), quoted(link.destinationColumn), table);
        const auto ranges = splitRange(queryIntOrNull(db_, QStringLiteral("SELECT min(rowid) FROM %1").arg(table)),
                                       queryIntOrNull(db_, QStringLiteral("SELECT max(rowid) FROM %1").arg(table)),
                                       kLinksPerPart, threads * 2);
        for (const auto& [from, to] : ranges) {
            partsOfLink[l].push_back(partsOfLink[l].size());
            parts.push_back({-1, l, from, to, 0});
        }
    }
    std::vector<QString> entitySelects(entityCount);
    std::vector<std::size_t> entityPartCount(entityCount);
    for (int e = 0; e < entityCount; ++e) {
        const EntityDescription& entity = model_.entities[e];
        const Impl::Table& table = impl_->tables[e];
        const QString name = quoted(entity.name);
        QStringList columns{quoted(QStringLiteral("id"))};
        for (const AttributeDescription& attribute : entity.attributes) columns << quoted(attribute.name);
        for (int r : table.toOneColumns) columns << quoted(entity.relationships[r].name + QLatin1String("_id"));
        entitySelects[e] = QStringLiteral("SELECT %1 FROM %2 WHERE \"id\" BETWEEN ?1 AND ?2 ORDER BY \"id\"")
                               .arg(columns.join(QLatin1String(", ")), name);
        const auto ranges = splitRange(queryIntOrNull(db_, QStringLiteral("SELECT min(\"id\") FROM %1").arg(name)),
                                       queryIntOrNull(db_, QStringLiteral("SELECT max(\"id\") FROM %1").arg(name)),
                                       kRowsPerPart, threads * 2);
        entityPartCount[e] = ranges.size();
        for (const auto& [from, to] : ranges) parts.push_back({e, -1, from, to, 0});
    }
    // A file whose tables are all small is read on this thread alone. Otherwise the objects are
    // allocated on the reading threads, from arenas of their own: memory this process freed before
    // (a closed store, a merge) is given back first rather than kept next to them.
    const bool parallel = parts.size() > std::size_t(entityCount + linkCount);
#ifdef __GLIBC__
    if (parallel) malloc_trim(0);
#endif
    // Slots, in the order of the parts: per link and per entity, their parts in ascending ranges.
    std::vector<std::vector<LinkRows>> linkRows(linkCount);
    std::vector<std::vector<RowBatch>> batches(entityCount);
    for (int l = 0; l < linkCount; ++l) linkRows[l].resize(partsOfLink[l].size());
    for (int e = 0; e < entityCount; ++e) batches[e].resize(entityPartCount[e]);
    {
        std::vector<std::size_t> used(entityCount), usedLinks(linkCount);
        for (Part& part : parts) part.slot = part.link >= 0 ? usedLinks[part.link]++ : used[part.entity]++;
    }

    auto readLinks = [&](const Part& part, sqlite3* db) {
        LinkRows& rows = linkRows[part.link][part.slot];
        Statement statement = prepare(db, linkSelects[part.link]);
        if (!statement) {
            rows.ok = false;
            return;
        }
        sqlite3_stmt* row = statement.get();
        sqlite3_bind_int64(row, 1, part.from);
        sqlite3_bind_int64(row, 2, part.to);
        int rc;
        while ((rc = sqlite3_step(row)) == SQLITE_ROW) {
            rows.pairs.emplace_back(sqlite3_column_int64(row, 0), sqlite3_column_int64(row, 1));
        }
        rows.ok = rc == SQLITE_DONE;
    };
    auto readRows = [&](const Part& part, sqlite3* db) {
        const int e = part.entity;
        const EntityDescription& entity = model_.entities[e];
        const int attributeCount = int(entity.attributes.size());
        const int toOneCount = int(impl_->tables[e].toOneColumns.size());
        RowBatch& batch = batches[e][part.slot];
        Statement statement = prepare(db, entitySelects[e]);
        if (!statement) {
            batch.ok = false;
            return;
        }
        sqlite3_stmt* row = statement.get();
        sqlite3_bind_int64(row, 1, part.from);
        sqlite3_bind_int64(row, 2, part.to);
        int rc;
        while ((rc = sqlite3_step(row)) == SQLITE_ROW) {
            ObjectPtr object = makeObject(e, sqlite3_column_int64(row, 0));
            for (int a = 0; a < attributeCount; ++a) {
                object->values_[a] = readValue(row, a + 1, entity.attributes[a].type);
            }
            for (int c = 0; c < toOneCount; ++c) {
                const int column = 1 + attributeCount + c;
                batch.foreignKeys.push_back(sqlite3_column_type(row, column) == SQLITE_NULL ? kNoId
                                                                                            : sqlite3_column_int64(row, column));
            }
            batch.objects.push_back(std::move(object));
        }
        batch.ok = rc == SQLITE_DONE;
    };
    readParts(db_, path_, parts.size(), parallel ? threads : 1, [&](std::size_t p, sqlite3* db) {
        const Part& part = parts[p];
        if (part.link >= 0) {
            readLinks(part, db);
        } else {
            readRows(part, db);
        }
    });
    for (int l = 0; l < linkCount; ++l) {
        for (const LinkRows& rows : linkRows[l]) {
            if (!rows.ok) return false;
        }
    }
    for (int e = 0; e < entityCount; ++e) {
        std::size_t total = 0;
        for (const RowBatch& batch : batches[e]) {
            if (!batch.ok) return false;
            total += batch.objects.size();
        }
        Impl::Table& table = impl_->tables[e];
        table.objects.reserve(total);
        for (RowBatch& batch : batches[e]) {
            batch.start = table.objects.size();
            std::move(batch.objects.begin(), batch.objects.end(), std::back_inserter(table.objects));
            batch.objects = {};
        }
        table.nextId = table.objects.empty() ? 1 : table.objects.back()->id_ + 1;
    }

    // To-one relationships: each thread sets the slots of the objects of its parts; the inverse
    // sets, which collect objects of many parts, are then filled in store order on this thread.
    {
        std::vector<std::pair<int, std::size_t>> wired;  // (entity, part) with to-one columns
        std::size_t wires = 0;
        for (int e = 0; e < entityCount; ++e) {
            if (impl_->tables[e].toOneColumns.empty()) continue;
            for (std::size_t b = 0; b < batches[e].size(); ++b) {
                wired.emplace_back(e, b);
                wires += batches[e][b].foreignKeys.size();
            }
        }
        std::atomic<std::size_t> next{0};
        onThreads(threadsFor(wires, threads), [&](int, int) {
            for (std::size_t w; (w = next.fetch_add(1, std::memory_order_relaxed)) < wired.size();) {
                const int e = wired[w].first;
                RowBatch& batch = batches[e][wired[w].second];
                const Impl::Table& table = impl_->tables[e];
                const std::size_t toOneCount = table.toOneColumns.size();
                batch.targets.assign(batch.foreignKeys.size(), nullptr);
                const std::size_t count = batch.foreignKeys.size() / toOneCount;
                std::size_t i = 0;
                for (std::size_t o = 0; o < count; ++o) {
                    ManagedObject* object = table.objects[batch.start + o].get();
                    for (std::size_t c = 0; c < toOneCount; ++c, ++i) {
                        const qint64 id = batch.foreignKeys[i];
                        if (id == kNoId) continue;
                        const int r = table.toOneColumns[c];
                        ManagedObject* target = Impl::findLoaded(impl_->tables[relations_[e][r].destination], id);
                        object->toOne_[r] = target;
                        batch.targets[i] = target;
                    }
                }
            }
        });
        for (const auto& [e, b] : wired) {
            const RowBatch& batch = batches[e][b];
            const Impl::Table& table = impl_->tables[e];
            const std::size_t toOneCount = table.toOneColumns.size();
            const std::size_t count = batch.foreignKeys.size() / toOneCount;
            std::size_t i = 0;
            for (std::size_t o = 0; o < count; ++o) {
                ManagedObject* object = table.objects[batch.start + o].get();
                for (std::size_t c = 0; c < toOneCount; ++c, ++i) {
                    if (ManagedObject* target = batch.targets[i]) {
                        target->toMany_[relations_[e][table.toOneColumns[c]].inverse].appendNew(object);  // one row, one entry
                    }
                }
            }
        }
    }
    batches.clear();

    // Link tables: first the owners' sets, each thread those of a range of owners, in row order;
    // the owner's set is small and catches duplicate rows. Then the other side's sets, which may
    // hold thousands, each thread those of a range of destinations, again in row order.
    for (int l = 0; l < linkCount; ++l) {
        const Impl::Link& link = impl_->links[l];
        const Impl::Table& owners = impl_->tables[link.owner];
        const Impl::Table& targets = impl_->tables[link.destination];
        const int inverse = relations_[link.owner][link.relationship].inverse;
        std::vector<std::size_t> offsets;
        std::size_t total = 0;
        for (const LinkRows& rows : linkRows[l]) {
            offsets.push_back(total);
            total += rows.pairs.size();
        }
        if (owners.objects.empty() || targets.objects.empty()) continue;
        std::vector<ManagedObject*> pairOwners(total, nullptr), pairTargets(total, nullptr);
        const int linkThreads = threadsFor(total, threads);
        onThreads(linkThreads, [&](int k, int n) {
            const auto [from, to] = idRange(owners.objects, k, n);
            for (std::size_t p = 0; p < linkRows[l].size(); ++p) {
                const auto& pairs = linkRows[l][p].pairs;
                for (std::size_t i = 0; i < pairs.size(); ++i) {
                    const auto [ownerId, targetId] = pairs[i];
                    if (ownerId < from || (k < n - 1 && ownerId >= to)) continue;
                    ManagedObject* owner = Impl::findLoaded(owners, ownerId);
                    ManagedObject* target = Impl::findLoaded(targets, targetId);
                    if (!owner || !target) continue;
                    if (!owner->toMany_[link.relationship].insert(target)) continue;
                    pairOwners[offsets[p] + i] = owner;
                    pairTargets[offsets[p] + i] = target;
                }
            }
        });
        onThreads(linkThreads, [&](int k, int n) {
            const auto [from, to] = idRange(targets.objects, k, n);
            for (std::size_t p = 0; p < linkRows[l].size(); ++p) {
                const auto& pairs = linkRows[l][p].pairs;
                for (std::size_t i = 0; i < pairs.size(); ++i) {
                    const qint64 targetId = pairs[i].second;
                    if (targetId < from || (k < n - 1 && targetId >= to)) continue;
                    if (ManagedObject* target = pairTargets[offsets[p] + i]) {
                        target->toMany_[inverse].appendNew(pairOwners[offsets[p] + i]);
                    }
                }
            }
        });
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
