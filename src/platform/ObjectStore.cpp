/*
 * Keeps the objects of one database in memory, in a table per entity, and answers fetches from
 * there. setUpStore checks and migrates the file, prepares the statements that write it and has
 * the loader fill the tables, which are emptied again if that fails. Inserts and deletes pass
 * through noteChanged, which moves the mutation count, informs the change journal and queues the
 * object for the next save. A deleted object stays in its table, flagged and counted as dead,
 * until a compaction drops it; the deleted list keeps it alive meanwhile.
 */
#include "platform/ObjectStore.h"

#include "ObjectStoreImpl.h"

#include "platform/StoreLoader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>

using namespace Qt::StringLiterals;

namespace corvat {

namespace {

// Moves on with every change of every store of the process, so that no two states share a count.
std::atomic<quint64> mutationClock{0};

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
            // Everything before i is equal, so the two tails alone decide the order.
            return QStringView(a).mid(i).compare(QStringView(b).mid(i), Qt::CaseInsensitive) < 0;
        }
        if (c >= u'A' && c <= u'Z') c += u'a' - u'A';
        if (d >= u'A' && d <= u'Z') d += u'a' - u'A';
        if (c != d) return c < d;
    }
    // One text begins with the other: "tag" comes before "Tags" as 3 < 4. Equal lengths give
    // false, which the strict order of a sort requires.
    return a.size() < b.size();
}

// Why the store's connection could not read or write the file, in the words of the open failures.
// SQLite reports a folder where its journal cannot be made as a read-only database.
QString openFailure(const SqlConnection& db) {
    // Asked first, because the plain error code does not tell this case from other read-only
    // errors, and the switch below would give the general message.
    if (sqlite3_extended_errcode(db.handle()) == SQLITE_READONLY_DIRECTORY) {
        return QStringLiteral("The database's folder cannot be written, so its journal cannot be made there.");
    }
    switch (sqlite3_errcode(db.handle())) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT: return QStringLiteral("The file is not a readable database: ") + db.errorText();
    default: return QStringLiteral("The database could not be read: ") + db.errorText();
    }
}

// Puts flags and numbers on one scale for sorting, with false as 0 and true as 1. Anything else, a
// missing value included, gives nullopt.
std::optional<double> numeric(const AttributeValue& value) {
    if (const auto* number = std::get_if<double>(&value)) return *number;
    if (const auto* flag = std::get_if<bool>(&value)) return *flag ? 1.0 : 0.0;
    return std::nullopt;
}

}  // namespace

// Takes the next tick of the shared clock instead of adding one to its own count: two stores that
// change in turn get, say, 7 and 8.
void ObjectStore::Impl::noteMutation() { mutations = ++mutationClock; }

// A count is drawn at once, so that two stores not yet opened do not share the initial 0.
ObjectStore::ObjectStore(EntityModel model) : impl_(std::make_unique<Impl>(std::move(model))) { impl_->noteMutation(); }

ObjectStore::~ObjectStore() {
    // Callers may still hold objects after the store is gone. Detaching clears their store pointer
    // and their links, which are plain pointers to objects that may be freed next.
    for (StoreTable& table : impl_->tables) {
        for (const ObjectPtr& object : table.objects) Impl::detach(*object);
    }
    // A compaction may have dropped these from their table, so the walk above can miss them.
    // Detaching an object twice does no harm.
    for (const ObjectPtr& object : impl_->deleted) Impl::detach(*object);
    // The members go in reverse order: the statements are finalized before the connection closes.
}

bool ObjectStore::isOpen() const { return bool(impl_->db); }
QString ObjectStore::path() const { return impl_->path; }
const EntityModel& ObjectStore::model() const { return impl_->schema.model(); }
quint64 ObjectStore::mutationCount() const { return impl_->mutations; }

int ObjectStore::entityIndex(const QString& name) const { return impl_->schema.entityIndex(name); }

int ObjectStore::attributeIndex(int entity, const QString& name) const {
    return impl_->schema.attributeIndex(entity, name);
}

int ObjectStore::relationshipIndex(int entity, const QString& name) const {
    return impl_->schema.relationshipIndex(entity, name);
}

const StoreRelation& ObjectStore::relation(int entity, int relationship) const {
    return impl_->schema.relation(entity, relationship);
}

// ---- Opening

ObjectStore::SetupResult ObjectStore::setUpStore(const QString& path) {
    Impl& d = *impl_;
    // A store is set up on one file at a time; a second call leaves the loaded objects as they
    // are.
    if (d.db) return {SetupStatus::CannotOpen, QStringLiteral("The database is already open.")};
    const QFileInfo info(path);
    // Noted before SQLite can create the file, since it decides whether a failure may remove what
    // is at the path.
    const bool existed = info.exists();
    if (existed && !info.isFile()) return {SetupStatus::CannotOpen, QStringLiteral("The database path is not a file.")};
    if (!existed && !info.absoluteDir().exists()) {
        return {SetupStatus::CannotCreate, QStringLiteral("The folder for the database does not exist.")};
    }

    // The connection stays local until the file has passed every check, so an early failure leaves
    // the store's own state untouched.
    SqlConnection db;
    // Closes before removing, so that no file is deleted while SQLite has it open. Only a file
    // that this call created goes, along with SQLite's side files; one that was there before is
    // kept.
    auto fail = [&](SetupStatus status, const QString& message) {
        db.close();
        if (!existed) {
            for (const char* suffix : {"", "-wal", "-shm", "-journal"}) QFile::remove(path + QLatin1String(suffix));
        }
        return SetupResult{status, message};
    };
    if (!db.open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (existed ? 0 : SQLITE_OPEN_CREATE))) {
        return fail(existed ? SetupStatus::CannotOpen : SetupStatus::CannotCreate,
                    QStringLiteral("The database could not be opened: ") + db.errorText());
    }

    // A file the program may not write is opened read-only by SQLite: every save would fail.
    if (sqlite3_db_readonly(db.handle(), "main") == 1) {
        return fail(SetupStatus::CannotOpen, QStringLiteral("The database file cannot be written."));
    }
    // Nothing is written before the file has proven to be a readable database of a known version.
    if (!db.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
        return fail(SetupStatus::CannotOpen, openFailure(db));
    }
    // A database just created answers 0, so it takes the same way through migrate as an old file
    // and gets its tables there.
    const std::optional<qint64> version = db.queryInt(QStringLiteral("PRAGMA user_version"));
    if (!version) return fail(SetupStatus::CannotOpen, QStringLiteral("The database version could not be read."));
    // Must come before the migration, which would otherwise work on a schema this model does not
    // know.
    if (*version > model().version) {
        return fail(SetupStatus::NewerVersion,
                    QStringLiteral("The database was made by a newer version of the program."));
    }
    QString error;
    if (!d.schema.migrate(db, int(*version), &error)) {
        return fail(SetupStatus::MigrationFailed, QStringLiteral("The database could not be updated: ") + error);
    }
    // A file left in another journal mode is switched over here, which fails when its folder cannot
    // be written. (Where SQLite cannot keep a WAL it answers with the mode it stays in: that works.)
    if (db.queryText(QStringLiteral("PRAGMA journal_mode=WAL")).isEmpty()) {
        return fail(SetupStatus::CannotOpen, openFailure(db));
    }
    // In WAL mode this saves a sync at each commit: a power cut may lose the latest saves but does
    // not corrupt the file.
    db.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    // Reading the whole file at start-up and writing a full merge in one transaction both want more
    // than SQLite's small default page cache; the file is mapped for reading.
    db.exec(QStringLiteral("PRAGMA cache_size=-8192"));
    // This is 256 MiB. The negative cache size above counts in KiB, so it asks for 8 MiB.
    db.exec(QStringLiteral("PRAGMA mmap_size=268435456"));

    // From here on the members are in use, as prepareStatements and the loader work on d.db; a
    // later failure has to undo them by hand.
    d.db = std::move(db);
    d.path = path;     // the loading readers open their own connections on it
    d.noteMutation();  // a new state, unlike any other store's
    // The change readers' earlier lists say nothing about the objects about to be loaded.
    d.journal.forgetAll();
    // Loaded objects come from the same makeObject as inserted ones, so both have their store, id
    // and slots set in one place.
    StoreLoader loader(d.schema, [this](int entity, qint64 id) { return makeObject(entity, id); });
    const bool prepared = prepareStatements();
    if (!prepared || !loader.load(d.db, path, d.tables)) {
        // The text is fetched before the cleanup, which takes the connection away from d.db. If
        // preparing failed, the loader never ran and has no error to tell.
        error = prepared ? loader.errorText() : d.db.errorText();
        d.resetTables();
        // Statements have to be finalized before their connection closes, which fail does below.
        d.rowStatements.clear();
        d.linkStatements.clear();
        // Handed back to the local connection, the one that fail closes before it removes a new
        // file.
        db = std::move(d.db);
        d.path.clear();
        d.journal.forgetAll();
        return fail(SetupStatus::CannotOpen, QStringLiteral("The database could not be read: ") + error);
    }
    return {};
}

// Stops at the first statement that cannot be prepared, so that the connection's error text still
// belongs to it when setUpStore reads it.
bool ObjectStore::prepareStatements() {
    Impl& d = *impl_;
    const StoreSchema& schema = d.schema;
    d.rowStatements.resize(std::size_t(schema.entityCount()));
    for (int e = 0; e < schema.entityCount(); ++e) {
        Impl::RowStatements& statements = d.rowStatements[e];
        statements.insert = d.db.prepare(schema.insertSql(e));
        statements.remove = d.db.prepare(schema.removeSql(e));
        if (!statements.insert || !statements.remove) return false;
        // An entity without anything to update has no such SQL; its update statement stays unset,
        // and that is no failure.
        const QString update = schema.updateSql(e);
        if (!update.isEmpty()) {
            statements.update = d.db.prepare(update);
            if (!statements.update) return false;
        }
    }
    d.linkStatements.resize(schema.links().size());
    for (int l = 0; l < int(schema.links().size()); ++l) {
        Impl::LinkStatements& statements = d.linkStatements[l];
        statements.insert = d.db.prepare(schema.linkInsertSql(l));
        // Link rows can be removed from either side: true picks the owner's column, false the
        // destination's.
        statements.removeByOwner = d.db.prepare(schema.linkRemoveSql(l, true));
        statements.removeByDestination = d.db.prepare(schema.linkRemoveSql(l, false));
        if (!statements.insert || !statements.removeByOwner || !statements.removeByDestination) return false;
    }
    return true;
}

// The one place where objects are made. An entity may bring its own factory for a derived class;
// without one it gets a plain ManagedObject.
ObjectStore::ObjectPtr ObjectStore::makeObject(int entity, qint64 id) {
    const EntityDescription& description = model().entities[entity];
    ObjectPtr object = description.make ? description.make() : std::make_shared<ManagedObject>();
    // Ends the program, as the callers use the object without a check for null.
    if (!object) qFatal("ObjectStore: the entity %s made no object", qPrintable(description.name));
    object->store_ = this;
    object->entity_ = entity;
    object->id_ = id;
    // The slots must exist before anyone sets a value or a link. The layout was worked out once
    // per entity when the store was constructed.
    object->allocateSlots(impl_->layouts[entity]);
    return object;
}

// ---- Objects and fetches

ObjectStore::ObjectPtr ObjectStore::insertRecord(int entity) {
    if (!impl_->validEntity(entity)) return {};
    StoreTable& table = impl_->tables[entity];
    // The id is used up at once, not at the save: with nextId at 8 the object gets 8 and the next
    // one 9, even if the first is deleted again. Ids thus rise in table order, and takeChanges can
    // tell new objects by them.
    ObjectPtr object = makeObject(entity, table.nextId++);
    const auto& attributes = model().entities[entity].attributes;
    for (std::size_t a = 0; a < attributes.size(); ++a) {
        object->values_[a] = attributes[a].defaultValue;
        // Only an index that is already built needs the new object; one built later collects it
        // from the table.
        if (table.textIndexes[a]) table.textIndexes[a]->add(object.get(), object->values_[a]);
    }
    object->inserted_ = true;
    noteChanged(object.get());
    table.objects.push_back(object);
    return object;
}

ObjectStore::ObjectPtr ObjectStore::fetchFirst(int entity) const {
    if (!impl_->validEntity(entity)) return {};
    StoreTable& table = impl_->tables[entity];
    for (std::size_t i = 0; i < table.objects.size(); ++i) {
        if (table.objects[i]->deleted_) continue;
        // Up to 64 deleted objects in front are cheap to skip on each call. With the first live
        // one at position 65 or later, the table is compacted, so the next call finds it at once.
        if (i <= 64) return table.objects[i];
        // Copied out first, since the compaction moves the objects and i would no longer point at
        // this one.
        ObjectPtr first = table.objects[i];
        table.compact();  // many deleted objects in front: drop them rather than skip them again
        return first;
    }
    return {};
}

ObjectStore::ObjectPtr ObjectStore::fetchFirstByValue(int entity, int attribute, const AttributeValue& value) const {
    if (!impl_->validEntity(entity)) return {};
    if (attribute < 0 || attribute >= int(model().entities[entity].attributes.size())) return {};
    if (model().entities[entity].attributes[attribute].type == AttributeType::Text) {
        // The first lookup builds the index over the whole entity; later ones use it, and inserts,
        // deletes and text changes keep it current.
        ManagedObject* found = impl_->textIndex(entity, attribute).first(value);
        return found ? found->shared_from_this() : ObjectPtr();
    }
    for (const ObjectPtr& object : impl_->tables[entity].objects) {
        // Values of different types are never equal here: a flag that is true does not match the
        // number 1.0.
        if (!object->deleted_ && object->values_[attribute] == value) return object;
    }
    return {};
}

std::vector<ObjectStore::ObjectPtr> ObjectStore::fetchAllRecords(int entity) const {
    if (!impl_->validEntity(entity)) return {};
    StoreTable& table = impl_->tables[entity];
    // Afterwards the table holds live objects only, so no check for deleted ones is needed. The
    // caller gets a copy and may insert or delete while walking it.
    table.compact();
    return table.objects;
}

namespace {

// Descending order swaps the arguments instead of reversing the result, so equal objects stay in
// store order both ways. Sorting 2a, 1, 2b downwards gives 2a, 2b, 1.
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
    // The test for empty must come before the model is read: an invalid entity gives no objects
    // and so never gets to index the model. An unknown attribute leaves the store order.
    if (attribute < 0 || objects.empty() || attribute >= int(model().entities[entity].attributes.size()))
        return objects;
    if (model().entities[entity].attributes[attribute].type == AttributeType::Text) {
        sortStable(objects, ascending, [attribute](const ObjectPtr& x, const ObjectPtr& y) {
            const auto* a = std::get_if<QString>(&x->values_[attribute]);
            const auto* b = std::get_if<QString>(&y->values_[attribute]);
            // Values held as plain strings are compared in place. Only if one is not does text()
            // supply both, at the price of a copy for each.
            if (!a || !b) {
                const std::optional<QString> spelledA = x->text(attribute);
                const std::optional<QString> spelledB = y->text(attribute);
                // An object without a text comes before those with one, and two without are equal.
                // In descending order they come last.
                if (!spelledA || !spelledB) return !spelledA && spelledB;
                return caselessLess(*spelledA, *spelledB);
            }
            return caselessLess(*a, *b);
        });
    } else {
        sortStable(objects, ascending, [attribute](const ObjectPtr& x, const ObjectPtr& y) {
            const std::optional<double> a = numeric(x->values_[attribute]);
            const std::optional<double> b = numeric(y->values_[attribute]);
            // Missing numbers are placed like missing texts: first when ascending, last when
            // descending.
            if (!a || !b) return !a && b;
            return *a < *b;
        });
    }
    return objects;
}

std::vector<ObjectStore::ObjectPtr> ObjectStore::fetchAllMatching(int entity, const Predicate& predicate) const {
    std::vector<ObjectPtr> result;
    if (!impl_->validEntity(entity)) return result;
    // The predicate runs during a walk over the table's own vector, so it must not insert objects
    // of this entity or call a fetch that compacts it.
    for (const ObjectPtr& object : impl_->tables[entity].objects) {
        if (!object->deleted_ && predicate(*object)) result.push_back(object);
    }
    return result;
}

std::size_t ObjectStore::count(int entity) const {
    if (!impl_->validEntity(entity)) return 0;
    const StoreTable& table = impl_->tables[entity];
    // Counts without a walk: 10 objects in the table with 3 dead give 7.
    return table.objects.size() - table.dead;
}

void ObjectStore::deleteRecord(ManagedObject* object) {
    // The test for deleted objects also ends cascades that run in a circle or reach an object
    // twice.
    if (!object || object->deleted_ || object->store_ != this) return;
    const int entity = object->entity_;
    StoreTable& table = impl_->tables[entity];
    for (std::size_t a = 0; a < table.textIndexes.size(); ++a) {
        // Done while the object still has the values under which the index knows it.
        if (table.textIndexes[a]) table.textIndexes[a]->remove(object, object->values_[a]);
    }
    object->deleted_ = true;
    ++table.dead;
    noteChanged(object);
    // Takes shared ownership, so the plain pointers used here and in the change queue stay valid
    // even if a compaction drops the object from its table.
    impl_->deleted.push_back(object->shared_from_this());

    const std::vector<StoreRelation>& relations = impl_->schema.relations(entity);
    for (int r = 0; r < int(relations.size()); ++r) {
        const StoreRelation& relation = relations[r];
        if (!relation.toMany) {
            ManagedObject* target = object->toOneSlot(r);
            if (!target) continue;
            // Both ends of the link are cut before the cascade, so that deleting the target does
            // not come back to this object.
            object->toOneSlot(r) = nullptr;
            target->toManySlot(relation.inverse).erase(object);
            // The reference was stored in this object's row, so the target's row needs no rewrite;
            // only the change readers have to hear of it.
            noteTouched(target);
            if (relation.cascade) deleteRecord(target);
            continue;
        }
        if (object->toManySlot(r).empty()) continue;
        // A copy, because the set is cleared on the next line and the items are still needed for
        // both loops.
        const std::vector<ManagedObject*> items = object->toManySlot(r).items();
        object->toManySlot(r).clear();
        for (ManagedObject* item : items) {
            if (!relation.inverseToMany) {
                item->toOneSlot(relation.inverse) = nullptr;
                // Here the item's own row holds the reference, so it must be written again. Under
                // a cascade the item is deleted below and the update would be wasted.
                if (!relation.cascade) item->markUpdated();
            } else {
                // The link rows go with this object's row; the other side keeps its own rows.
                item->toManySlot(relation.inverse).erase(object);
                noteTouched(item);
            }
        }
        if (relation.cascade) {
            // Runs only after every item is unlinked, so no nested delete meets a half-cut
            // relationship. Items already deleted by an earlier cascade are skipped.
            for (ManagedObject* item : items) deleteRecord(item);
        }
    }
}

void ObjectStore::deleteAllRecords(int entity) {
    if (!impl_->validEntity(entity)) return;
    // Collected first, since a delete can cascade to other objects of the same entity while the
    // loop runs.
    std::vector<ManagedObject*> objects;
    objects.reserve(count(entity));
    for (const ObjectPtr& object : impl_->tables[entity].objects) {
        if (!object->deleted_) objects.push_back(object.get());
    }
    for (ManagedObject* object : objects) deleteRecord(object);  // kept alive by the deleted list
}

void ObjectStore::noteChanged(ManagedObject* object) {
    impl_->noteMutation();
    // Comes before the pending test: a reader may have taken its changes since the object was
    // queued and must hear of this one too.
    noteTouched(object);
    // Three changes before a save move the mutation count three times but queue the object once.
    if (object->pending_) return;
    object->pending_ = true;
    impl_->changed.push_back(object);
}

void ObjectStore::noteTouched(ManagedObject* object) {
    Impl& d = *impl_;
    if (!d.journal.hasReaders()) return;
    d.journal.note(object->entity_, object->id_, object->journalMark_, d.tables[object->entity_].objects.size());
}

QString ObjectStore::packText(QString&& text) { return impl_->texts.pack(std::move(text)); }
QString ObjectStore::packUtf8(const char* bytes, qsizetype size) { return impl_->texts.packUtf8(bytes, size); }

// Call this after the new value is set: the old entry is found through before, the new one is made
// from the current value. An index not built yet has nothing to correct.
void ObjectStore::noteTextChanged(ManagedObject* object, int attribute, const AttributeValue& before) {
    auto& index = impl_->tables[object->entity_].textIndexes[attribute];
    if (!index) return;
    index->remove(object, before);
    index->add(object, object->values_[attribute]);
}

// ---- Change sets

const std::vector<ObjectStore::ObjectPtr>& ObjectStore::storedObjects(int entity) const {
    static const std::vector<ObjectPtr> none;
    if (!impl_->validEntity(entity)) return none;
    StoreTable& table = impl_->tables[entity];
    table.compact();
    return table.objects;
}

int ObjectStore::addChangeReader() { return impl_->journal.addReader(); }

void ObjectStore::removeChangeReader(int reader) { impl_->journal.removeReader(reader); }

ObjectStore::ChangeSet ObjectStore::takeChanges(int reader, int entity) {
    ChangeSet changes;
    if (!impl_->validEntity(entity)) return changes;
    const StoreTable& table = impl_->tables[entity];
    // The current nextId is handed over with the request. In the result, ids from knownNextId
    // upwards are those the reader has not met before.
    const std::optional<ChangeJournal::Unread> unread = impl_->journal.take(reader, entity, table.nextId);
    if (!unread) return changes;
    changes.everything = unread->everything;
    for (qint64 id : unread->ids) {
        ManagedObject* object = table.find(id);
        // With knownNextId at 10, a live 4 is changed and a live 12 inserted. A deleted 4 goes to
        // the deleted ids, while a deleted 15 is left out, as the reader never knew it. An object
        // dropped by a compaction is null here and counts as deleted.
        if (object && !object->deleted_) {
            (id >= unread->knownNextId ? changes.inserted : changes.changed).push_back(object->shared_from_this());
        } else if (id < unread->knownNextId) {
            changes.deleted.push_back(id);
        }
    }
    return changes;
}

}  // namespace corvat
