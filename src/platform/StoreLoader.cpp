#include "platform/StoreLoader.h"

#include "platform/FreedMemory.h"
#include "platform/ManagedObject.h"
#include "platform/ParallelFor.h"
#include "platform/SqlConnection.h"
#include "platform/StoreSchema.h"
#include "platform/TextPacker.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <limits>
#include <optional>
#include <thread>

namespace corvat {

namespace {

constexpr qint64 kRowsPerPart = 4096;
constexpr qint64 kLinksPerPart = 16384;
constexpr int kMaxThreads = 4;
constexpr std::size_t kWiresPerThread = 16384;  // below this a wiring step stays on the calling thread
constexpr qint64 kNoId = std::numeric_limits<qint64>::min();
constexpr qint64 kLowest = std::numeric_limits<qint64>::min();
constexpr qint64 kHighest = std::numeric_limits<qint64>::max();

int threadsFor(std::size_t wires, int threads) {
    return int(std::clamp<std::size_t>(wires / kWiresPerThread, 1, std::size_t(threads)));
}

// The ids [from, to) of the k-th of n ranges of a table's loaded objects (ascending ids); the first
// begins at the lowest id possible and the last takes every id from its start up.
std::pair<qint64, qint64> idRange(const std::vector<StoreTable::ObjectPtr>& objects, int k, int n) {
    const std::size_t size = objects.size();
    const std::size_t begin = size * std::size_t(k) / std::size_t(n);
    const std::size_t end = size * std::size_t(k + 1) / std::size_t(n);
    const qint64 from = k == 0 ? kLowest : objects[begin]->objectId();
    const qint64 to = k == n - 1 ? kHighest : objects[end]->objectId();
    return {from, to};
}

// The parts of the range [low, high] of span ids: the first from the lowest possible id and the
// last to the highest, so that a row added meanwhile by another connection is not cut off.
std::vector<std::pair<qint64, qint64>> splitRange(std::optional<qint64> low, std::optional<qint64> high, qint64 perPart,
                                                  int maxParts) {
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

}  // namespace

// The rows of one part of an entity table, in ascending ids.
struct StoreLoader::RowBatch {
    std::vector<StoreTable::ObjectPtr> objects;
    std::vector<qint64> foreignKeys;      // row-major, one per to-one column
    std::vector<ManagedObject*> targets;  // the objects the foreign keys name, once wired
    std::size_t start = 0;                // where the objects went in the table, once handed over
    bool ok = true;
    QString error;  // when not ok, from the connection that read the part
};

// The rows of one part of a link table, in rowid order.
struct StoreLoader::LinkRows {
    std::vector<std::pair<qint64, qint64>> pairs;
    bool ok = true;
    QString error;
};

struct StoreLoader::Part {
    int entity = -1;  // or
    int link = -1;
    qint64 from = 0, to = 0;
    std::size_t slot = 0;  // in the entity's batches or the link's rows
};

StoreLoader::StoreLoader(const StoreSchema& schema, MakeObject make) : schema_(schema), make_(std::move(make)) {}

StoreLoader::~StoreLoader() = default;

bool StoreLoader::load(SqlConnection& db, const QString& path, std::vector<StoreTable>& tables) {
    tables_ = &tables;
    threads_ = path.isEmpty() ? 1 : int(std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, kMaxThreads));
    if (!readAll(db, path)) return false;
    handOver();
    wireToOne();
    batches_.clear();
    for (int l = 0; l < int(schema_.links().size()); ++l) wireLinks(l);
    linkRows_.clear();
    return true;
}

bool StoreLoader::readAll(SqlConnection& db, const QString& path) {
    const int entityCount = schema_.entityCount();
    const int linkCount = int(schema_.links().size());

    // The parts: every link table's, then every entity table's, each in ascending ranges.
    std::vector<Part> parts;
    linkSelects_.resize(linkCount);
    linkRows_.assign(linkCount, {});
    for (int l = 0; l < linkCount; ++l) {
        linkSelects_[l] = schema_.linkSelectSql(l);
        const auto ranges = splitRange(db.queryInt(schema_.linkRowidBoundSql(l, false)),
                                       db.queryInt(schema_.linkRowidBoundSql(l, true)), kLinksPerPart, threads_ * 2);
        for (std::size_t k = 0; k < ranges.size(); ++k) parts.push_back({-1, l, ranges[k].first, ranges[k].second, k});
        linkRows_[l].resize(ranges.size());
    }
    entitySelects_.resize(entityCount);
    batches_.assign(entityCount, {});
    for (int e = 0; e < entityCount; ++e) {
        entitySelects_[e] = schema_.selectSql(e);
        const auto ranges = splitRange(db.queryInt(schema_.idBoundSql(e, false)),
                                       db.queryInt(schema_.idBoundSql(e, true)), kRowsPerPart, threads_ * 2);
        for (std::size_t k = 0; k < ranges.size(); ++k) parts.push_back({e, -1, ranges[k].first, ranges[k].second, k});
        batches_[e].resize(ranges.size());
    }

    // A file whose tables are all small is read on this thread alone. Otherwise the objects are
    // allocated on the reading threads, from arenas of their own: memory this process freed before
    // (a closed store, a merge) is given back first rather than kept next to them.
    const bool parallel = parts.size() > std::size_t(entityCount + linkCount);
    if (parallel) returnFreedMemory();
    // Each thread takes the next part nobody has taken; a thread whose connection fails to open
    // takes none. Reading in parallel, every thread maps the file on a connection of its own, so
    // that the pages read are let go with it rather than left mapped in the store's connection.
    std::atomic<std::size_t> next{0};
    auto take = [&](SqlConnection& connection) {
        for (std::size_t p; (p = next.fetch_add(1, std::memory_order_relaxed)) < parts.size();) {
            if (parts[p].link >= 0) {
                readLinks(parts[p], connection);
            } else {
                readRows(parts[p], connection);
            }
        }
    };
    const int readers =
        parallel && !path.isEmpty() ? int(std::min<std::size_t>(std::size_t(threads_), parts.size())) : 1;
    parallelFor(readers, [&](int k, int) {
        SqlConnection reader = readers > 1 ? SqlConnection::openReader(path) : SqlConnection();
        if (reader) {
            take(reader);
        } else if (k == 0) {
            take(db);
        }
    });

    const auto failed = [this](const auto& parts) {
        for (const auto& part : parts) {
            if (!part.ok) {
                error_ = part.error;
                return true;
            }
        }
        return false;
    };
    return std::none_of(linkRows_.begin(), linkRows_.end(), failed) &&
           std::none_of(batches_.begin(), batches_.end(), failed);
}

// The select of a part with the part's range bound; a null statement when it does not compile.
SqlStatement StoreLoader::rangeStatement(SqlConnection& db, const QString& select, const Part& part) {
    SqlStatement statement = db.prepare(select);
    if (statement) {
        statement.bind(1, part.from);
        statement.bind(2, part.to);
    }
    return statement;
}

void StoreLoader::readLinks(const Part& part, SqlConnection& db) {
    LinkRows& rows = linkRows_[part.link][part.slot];
    SqlStatement statement = rangeStatement(db, linkSelects_[part.link], part);
    if (!statement) {
        rows.ok = false;
        rows.error = db.errorText();
        return;
    }
    int rc;
    while ((rc = statement.step()) == SQLITE_ROW) rows.pairs.emplace_back(statement.int64(0), statement.int64(1));
    rows.ok = rc == SQLITE_DONE;
    if (!rows.ok) rows.error = db.errorText();
}

void StoreLoader::readRows(const Part& part, SqlConnection& db) {
    const int e = part.entity;
    const EntityDescription& entity = schema_.model().entities[e];
    const int attributeCount = int(entity.attributes.size());
    const int toOneCount = int(schema_.toOneColumns(e).size());
    RowBatch& batch = batches_[e][part.slot];
    SqlStatement statement = rangeStatement(db, entitySelects_[e], part);
    if (!statement) {
        batch.ok = false;
        batch.error = db.errorText();
        return;
    }
    TextPacker texts;
    int rc;
    while ((rc = statement.step()) == SQLITE_ROW) {
        StoreTable::ObjectPtr object = make_(e, statement.int64(0));
        for (int a = 0; a < attributeCount; ++a) {
            const AttributeType type = entity.attributes[a].type;
            if (type == AttributeType::Text && !statement.isNull(a + 1)) {
                const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), a + 1));
                const int size = sqlite3_column_bytes(statement.get(), a + 1);
                if (entity.attributes[a].compactHex) {
                    if (const auto digest = HexDigest::fromText(std::string_view(bytes, std::size_t(size)))) {
                        object->values_[a] = *digest;
                        continue;
                    }
                }
                object->values_[a] = texts.packUtf8(bytes, size);
            } else {
                object->values_[a] = statement.value(a + 1, type);
            }
        }
        for (int c = 0; c < toOneCount; ++c) {
            const int column = 1 + attributeCount + c;
            batch.foreignKeys.push_back(statement.isNull(column) ? kNoId : statement.int64(column));
        }
        batch.objects.push_back(std::move(object));
    }
    batch.ok = rc == SQLITE_DONE;
    if (!batch.ok) batch.error = db.errorText();
}

// Moves the objects read into the tables, in store order.
void StoreLoader::handOver() {
    for (int e = 0; e < schema_.entityCount(); ++e) {
        std::size_t total = 0;
        for (const RowBatch& batch : batches_[e]) total += batch.objects.size();
        StoreTable& table = (*tables_)[e];
        table.objects.reserve(total);
        for (RowBatch& batch : batches_[e]) {
            batch.start = table.objects.size();
            std::move(batch.objects.begin(), batch.objects.end(), std::back_inserter(table.objects));
            batch.objects = {};
        }
        table.nextId = table.objects.empty() ? 1 : table.objects.back()->objectId() + 1;
    }
}

// To-one relationships: each thread sets the slots of the objects of its parts; the inverse sets,
// which collect objects of many parts, are then filled in store order on this thread.
void StoreLoader::wireToOne() {
    const std::vector<StoreTable>& tables = *tables_;
    std::vector<std::pair<int, std::size_t>> wired;  // (entity, part) with to-one columns
    std::size_t wires = 0;
    for (int e = 0; e < schema_.entityCount(); ++e) {
        if (schema_.toOneColumns(e).empty()) continue;
        for (std::size_t b = 0; b < batches_[e].size(); ++b) {
            wired.emplace_back(e, b);
            wires += batches_[e][b].foreignKeys.size();
        }
    }
    std::atomic<std::size_t> next{0};
    parallelFor(threadsFor(wires, threads_), [&](int, int) {
        for (std::size_t w; (w = next.fetch_add(1, std::memory_order_relaxed)) < wired.size();) {
            const int e = wired[w].first;
            RowBatch& batch = batches_[e][wired[w].second];
            const StoreTable& table = tables[e];
            const std::vector<int>& columns = schema_.toOneColumns(e);
            batch.targets.assign(batch.foreignKeys.size(), nullptr);
            const std::size_t count = batch.foreignKeys.size() / columns.size();
            std::size_t i = 0;
            for (std::size_t o = 0; o < count; ++o) {
                ManagedObject* object = table.objects[batch.start + o].get();
                for (std::size_t c = 0; c < columns.size(); ++c, ++i) {
                    const qint64 id = batch.foreignKeys[i];
                    if (id == kNoId) continue;
                    const int r = columns[c];
                    ManagedObject* target = tables[schema_.relation(e, r).destination].find(id);
                    object->toOneSlot(r) = target;
                    batch.targets[i] = target;
                }
            }
        }
    });
    for (const auto& [e, b] : wired) {
        const RowBatch& batch = batches_[e][b];
        const StoreTable& table = tables[e];
        const std::vector<int>& columns = schema_.toOneColumns(e);
        const std::size_t count = batch.foreignKeys.size() / columns.size();
        std::size_t i = 0;
        for (std::size_t o = 0; o < count; ++o) {
            ManagedObject* object = table.objects[batch.start + o].get();
            for (std::size_t c = 0; c < columns.size(); ++c, ++i) {
                if (ManagedObject* target = batch.targets[i]) {
                    // One row, one entry.
                    target->toManySlot(schema_.relation(e, columns[c]).inverse).appendNew(object);
                }
            }
        }
    }
}

// A link table: first the owners' sets, each thread those of a range of owners, in row order; the
// owner's set is small and catches duplicate rows. Then the other side's sets, which may hold
// thousands, each thread those of a range of destinations, again in row order.
void StoreLoader::wireLinks(int l) {
    const StoreLink& link = schema_.links()[l];
    const StoreTable& owners = (*tables_)[link.owner];
    const StoreTable& targets = (*tables_)[link.destination];
    const int inverse = schema_.relation(link.owner, link.relationship).inverse;
    const std::vector<LinkRows>& rows = linkRows_[l];
    std::vector<std::size_t> offsets;
    std::size_t total = 0;
    for (const LinkRows& part : rows) {
        offsets.push_back(total);
        total += part.pairs.size();
    }
    if (owners.objects.empty() || targets.objects.empty()) return;
    std::vector<ManagedObject*> pairOwners(total, nullptr), pairTargets(total, nullptr);
    const int linkThreads = threadsFor(total, threads_);
    parallelFor(linkThreads, [&](int k, int n) {
        const auto [from, to] = idRange(owners.objects, k, n);
        for (std::size_t p = 0; p < rows.size(); ++p) {
            const auto& pairs = rows[p].pairs;
            for (std::size_t i = 0; i < pairs.size(); ++i) {
                const auto [ownerId, targetId] = pairs[i];
                if (ownerId < from || (k < n - 1 && ownerId >= to)) continue;
                ManagedObject* owner = owners.find(ownerId);
                ManagedObject* target = targets.find(targetId);
                if (!owner || !target) continue;
                if (!owner->toManySlot(link.relationship).insert(target)) continue;
                pairOwners[offsets[p] + i] = owner;
                pairTargets[offsets[p] + i] = target;
            }
        }
    });
    parallelFor(linkThreads, [&](int k, int n) {
        const auto [from, to] = idRange(targets.objects, k, n);
        for (std::size_t p = 0; p < rows.size(); ++p) {
            const auto& pairs = rows[p].pairs;
            for (std::size_t i = 0; i < pairs.size(); ++i) {
                const qint64 targetId = pairs[i].second;
                if (targetId < from || (k < n - 1 && targetId >= to)) continue;
                if (ManagedObject* target = pairTargets[offsets[p] + i]) {
                    target->toManySlot(inverse).appendNew(pairOwners[offsets[p] + i]);
                }
            }
        }
    });
}

}  // namespace corvat
