#pragma once

#include "platform/StoreTable.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace corvat {

class ManagedObject;
class SqlConnection;
class SqlStatement;
class StoreSchema;

// Reads every table of a store's file into memory at opening and wires the relationships.
//
// The tables are read in parts, entity tables in id ranges and link tables in rowid ranges, on a
// few threads at once: the calling thread on the store's connection, the others on read-only
// connections of their own (a file in WAL mode has any number of readers). The objects of a part
// are made and filled by the thread that reads it and handed over at the join, before anything
// else sees them; the relationships are then wired on threads that each own a range of the
// objects written. A file whose tables are all small is read on the calling thread alone.
class StoreLoader {
public:
    // Makes the object of an entity with an id, its slots sized and empty; called on any thread.
    using MakeObject = std::function<std::shared_ptr<ManagedObject>(int entity, qint64 id)>;

    StoreLoader(const StoreSchema& schema, MakeObject make);
    ~StoreLoader();
    StoreLoader(const StoreLoader&) = delete;
    StoreLoader& operator=(const StoreLoader&) = delete;

    // Fills tables (one per entity, without objects) from the file open on db; the other readers
    // open path. False when some table cannot be read; tables may then hold part of the file.
    bool load(SqlConnection& db, const QString& path, std::vector<StoreTable>& tables);
    // After a failed load: what SQLite said on the connection whose read failed.
    const QString& errorText() const { return error_; }

private:
    struct RowBatch;
    struct LinkRows;
    struct Part;
    bool readAll(SqlConnection& db, const QString& path);
    static SqlStatement rangeStatement(SqlConnection& db, const QString& select, const Part& part);
    void readRows(const Part& part, SqlConnection& db);
    void readLinks(const Part& part, SqlConnection& db);
    void handOver();
    void wireToOne();
    void wireLinks(int link);

    const StoreSchema& schema_;
    MakeObject make_;
    int threads_ = 1;
    std::vector<StoreTable>* tables_ = nullptr;
    std::vector<QString> entitySelects_, linkSelects_;
    std::vector<std::vector<RowBatch>> batches_;   // per entity, its parts in ascending ranges
    std::vector<std::vector<LinkRows>> linkRows_;  // per link table, likewise
    QString error_;
};

}  // namespace corvat
