#pragma once

#include "platform/EntityModel.h"

#include <QByteArray>
#include <QStringEncoder>
#include <QtGlobal>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace corvat {

class ManagedObject;
class SqlStatement;
class StoreSchema;

// Inserts the rows of new objects on a thread of its own while their maker goes on making more.
// Each row is copied when it is added, so the objects are not read on the writer's thread (a text
// is shared, and any later change to it detaches the object's copy); the rows are inserted in the
// order they were added. The statements are the writer's alone until
// finish() returns; the transaction they run in is the caller's.
class RowWriter final {
public:
    static constexpr std::size_t kBatchRows = 256;  // rows handed over at a time

    // inserts: per entity; linkInserts: per link table of the schema.
    RowWriter(const StoreSchema& schema, std::vector<SqlStatement*> inserts, std::vector<SqlStatement*> linkInserts);
    ~RowWriter();  // finishes
    RowWriter(const RowWriter&) = delete;
    RowWriter& operator=(const RowWriter&) = delete;

    // Copies the object's row and the rows of the links it owns.
    void add(const ManagedObject& object);
    // Hands the rows added so far to the writer; waits while it is far behind.
    void handOver();
    // Hands over the rest, waits until every row is written and tells whether all were.
    bool finish();

private:
    struct Batch {
        std::vector<std::pair<int, qint64>> rows;  // entity, id
        std::vector<AttributeValue> values;        // every row's attributes, in the entity's order
        // Per row: each to-one target as 1 and its id, or 0 for none; then per owned link the
        // count of its targets and their ids.
        std::vector<qint64> numbers;
    };
    static constexpr std::size_t kMostQueuedRows = 1024;

    void run();
    bool write(const Batch& batch);

    const StoreSchema& schema_;
    std::vector<SqlStatement*> inserts_;
    std::vector<SqlStatement*> linkInserts_;
    Batch filling_;  // the caller's
    // The writer's: a row's texts as UTF-8, converted on its thread rather than the maker's.
    QByteArray utf8Texts_;
    QStringEncoder utf8_{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Batch> queue_;
    std::size_t queuedRows_ = 0;
    bool closing_ = false;
    bool failed_ = false;
    std::thread thread_;  // last: started once everything it uses is there
};

}  // namespace corvat
