#include "platform/RowWriter.h"

#include "platform/ManagedObject.h"
#include "platform/SqlStatement.h"
#include "platform/StoreSchema.h"

namespace corvat {

RowWriter::RowWriter(const StoreSchema& schema, std::vector<SqlStatement*> inserts,
                     std::vector<SqlStatement*> linkInserts)
    : schema_(schema), inserts_(std::move(inserts)), linkInserts_(std::move(linkInserts)), thread_([this] { run(); }) {}

RowWriter::~RowWriter() { finish(); }

void RowWriter::add(const ManagedObject& object) {
    const int entity = object.entityIndex();
    filling_.rows.emplace_back(entity, object.objectId());
    const std::size_t attributes = schema_.model().entities[entity].attributes.size();
    for (std::size_t a = 0; a < attributes; ++a) filling_.values.push_back(object.value(int(a)));
    for (int relationship : schema_.toOneColumns(entity)) {
        if (const ManagedObject* target = object.toOne(relationship)) {
            filling_.numbers.push_back(1);
            filling_.numbers.push_back(target->objectId());
        } else {
            filling_.numbers.push_back(0);
        }
    }
    for (int link : schema_.ownedLinks(entity)) {
        const ObjectSet& targets = object.toMany(schema_.links()[link].relationship);
        filling_.numbers.push_back(qint64(targets.size()));
        for (const ManagedObject* target : targets) filling_.numbers.push_back(target->objectId());
    }
}

void RowWriter::handOver() {
    if (filling_.rows.empty()) return;
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return queuedRows_ < kMostQueuedRows || failed_; });
    queuedRows_ += filling_.rows.size();
    queue_.push_back(std::move(filling_));
    filling_ = {};
    changed_.notify_all();
}

bool RowWriter::finish() {
    if (!thread_.joinable()) return !failed_;
    handOver();
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
        changed_.notify_all();
    }
    thread_.join();
    return !failed_;
}

void RowWriter::run() {
    for (;;) {
        Batch batch;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return !queue_.empty() || closing_; });
            if (queue_.empty()) return;
            batch = std::move(queue_.front());
            queue_.pop_front();
        }
        const bool ok = !failed_ && write(batch);
        const std::size_t rows = batch.rows.size();
        batch = {};  // its texts are let go before the caller is told there is room
        std::lock_guard lock(mutex_);
        queuedRows_ -= rows;
        failed_ = failed_ || !ok;
        changed_.notify_all();
    }
}

bool RowWriter::write(const Batch& batch) {
    const AttributeValue* value = batch.values.data();
    const qint64* number = batch.numbers.data();
    for (const auto& [entity, id] : batch.rows) {
        // The row's columns in the schema's order: the id, the attributes, the to-one relationships.
        SqlStatement& insert = *inserts_[std::size_t(entity)];
        insert.bind(1, id);
        int parameter = 2;
        const std::size_t attributes = schema_.model().entities[entity].attributes.size();
        // Room for all the row's texts first, so that each is bound where it stands, without a copy.
        qsizetype room = 0;
        for (std::size_t a = 0; a < attributes; ++a) {
            if (const QString* text = std::get_if<QString>(&value[a])) room += utf8_.requiredSpace(text->size());
        }
        utf8Texts_.resize(room);
        char* at = utf8Texts_.data();
        for (std::size_t a = 0; a < attributes; ++a, ++value, ++parameter) {
            const QString* text = std::get_if<QString>(value);
            // SQLite's own conversion agrees with Qt's on valid UTF-16 only; any other text is left to it.
            if (!text || !QStringView(*text).isValidUtf16()) {
                insert.bind(parameter, *value);
                continue;
            }
            char* end = utf8_.appendToBuffer(at, *text);
            sqlite3_bind_text(insert.get(), parameter, at, int(end - at), SQLITE_STATIC);
            at = end;
        }
        for (std::size_t r = 0; r < schema_.toOneColumns(entity).size(); ++r, ++parameter) {
            if (*number++) insert.bind(parameter, *number++);
            else insert.bindNull(parameter);
        }
        if (!insert.run()) return false;
        for (int link : schema_.ownedLinks(entity)) {
            SqlStatement& linkInsert = *linkInserts_[std::size_t(link)];
            const qint64 count = *number++;
            for (qint64 k = 0; k < count; ++k) {
                linkInsert.bind(1, id);
                linkInsert.bind(2, *number++);
                if (!linkInsert.run()) return false;
            }
        }
    }
    return true;
}

}  // namespace corvat
