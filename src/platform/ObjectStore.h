#pragma once

#include "platform/EntityModel.h"
#include "platform/ManagedObject.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace corvat {

struct StoreRelation;

// The program's object graph on one SQLite file in WAL mode.
//
// Every object of the file is loaded at set-up and kept in memory (an identity map), so fetches
// see inserted and changed objects that are not saved yet and never touch the disk. A save writes
// the pending inserts, changes and deletes in one transaction, with bound parameters only.
// Schema: one table per entity named after it, "id INTEGER PRIMARY KEY", one column per attribute
// named after it, "<relationship>_id" for to-one relationships, and link tables for many-to-many
// pairs. The model version is the file's user_version; an older file is migrated in place (added
// tables and columns); a file that cannot be opened, is newer than the model, or fails to migrate
// is left exactly as it was.
//
// Main thread only.
class ObjectStore {
public:
    enum class SetupStatus { Ok, CannotOpen, NewerVersion, MigrationFailed, CannotCreate };
    struct SetupResult {
        SetupStatus status = SetupStatus::Ok;
        QString message;  // for the user; never holds file contents
        bool ok() const { return status == SetupStatus::Ok; }
    };
    using ObjectPtr = std::shared_ptr<ManagedObject>;
    using Predicate = std::function<bool(const ManagedObject&)>;

    explicit ObjectStore(EntityModel model);
    ~ObjectStore();
    ObjectStore(const ObjectStore&) = delete;
    ObjectStore& operator=(const ObjectStore&) = delete;

    // Opens (creating when missing; the folder must exist) and loads the whole file.
    SetupResult setUpStore(const QString& path);
    bool isOpen() const;
    QString path() const;
    const EntityModel& model() const;

    int entityIndex(const QString& name) const;                    // -1 when unknown
    int attributeIndex(int entity, const QString& name) const;     // -1 when unknown
    int relationshipIndex(int entity, const QString& name) const;  // -1 when unknown

    ObjectPtr insertRecord(int entity);  // attribute defaults applied; a new id
    ObjectPtr fetchFirst(int entity) const;
    // The first object (in store order) whose attribute equals the value exactly (text: exact,
    // case-sensitive); text attributes are looked up through a hash index.
    ObjectPtr fetchFirstByValue(int entity, int attribute, const AttributeValue& value) const;
    std::vector<ObjectPtr> fetchAllRecords(int entity) const;                                // store order (by id)
    std::vector<ObjectPtr> fetchAllSorted(int entity, int attribute, bool ascending) const;  // texts case-insensitive
    std::vector<ObjectPtr> fetchAllMatching(int entity, const Predicate& predicate) const;
    std::size_t count(int entity) const;

    // Marks the object deleted, applies the delete rules (nullify inverses, cascade) and takes it
    // out of every fetch at once; the row goes at the next save.
    void deleteRecord(ManagedObject* object);
    void deleteAllRecords(int entity);

    bool hasChanges() const;
    // Moves on with every change to any object of the store (insert, delete, any value or link);
    // never the same for two different states, across every store of the process. Saving is no
    // change. A caller may keep work derived from the store while this stays the same.
    quint64 mutationCount() const;
    // Writes every pending change in one transaction. On failure the transaction is rolled back,
    // the changes stay pending and false is returned.
    [[nodiscard]] bool saveAndWait();
    // For a caller making very many objects in one go: starts writing the rows of those inserted
    // so far on a thread of its own, in the transaction that the next saveAndWait commits, while
    // the caller goes on. Does nothing until enough are waiting. Until that save nothing else may
    // use the file.
    void writeAhead();
    // Saves, then calls done (when given) from the event loop, after the caller has returned.
    void saveAsync(std::function<void(bool ok)> done = {});

    // Every object of the entity in store order, without a copy, for a reader that walks them all
    // and fetches ahead; valid until the next change to the store.
    const std::vector<ObjectPtr>& storedObjects(int entity) const;

    // What changed in one entity since a reader last asked, for work kept up to date with the
    // store: the objects inserted, the objects changed (a value, or a relationship from either
    // side) and the ids of the objects deleted, each once and in ascending ids. An object inserted
    // and deleted in between is in none of them. everything means the reader has to look at every
    // object instead: it is the reader's first look, the store was loaded, or so much changed that
    // keeping the list cost more than a walk. Saving is no change.
    struct ChangeSet {
        bool everything = false;
        std::vector<ObjectPtr> inserted;
        std::vector<ObjectPtr> changed;
        std::vector<qint64> deleted;
        bool empty() const { return !everything && inserted.empty() && changed.empty() && deleted.empty(); }
    };
    // The store keeps the changes only while it has readers; each reader's first changes of an
    // entity say everything.
    int addChangeReader();
    void removeChangeReader(int reader);
    ChangeSet takeChanges(int reader, int entity);

private:
    friend class ManagedObject;
    struct Impl;
    // What an object tells its store about itself.
    const StoreRelation& relation(int entity, int relationship) const;
    void noteChanged(ManagedObject* object);  // pending until the next save
    void noteTouched(ManagedObject* object);  // for the change readers: a value or a relationship changed
    void noteTextChanged(ManagedObject* object, int attribute, const AttributeValue& before);
    QString packText(QString&& text);  // a text the store keeps, in its shared text blocks
    QString packUtf8(const char* bytes, qsizetype size);
    ObjectPtr makeObject(int entity, qint64 id);
    bool prepareStatements();

    std::unique_ptr<Impl> impl_;
};

}  // namespace corvat
