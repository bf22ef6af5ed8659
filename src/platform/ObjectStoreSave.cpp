#include "ObjectStoreImpl.h"

#include <QTimer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace corvat {

bool ObjectStore::Impl::insertLinks(const ManagedObject& owner, int link) {
    SqlStatement& insert = linkStatements[link].insert;
    for (const ManagedObject* target : owner.toManySlot(schema.links()[link].relationship)) {
        insert.bind(1, owner.id_);
        insert.bind(2, target->id_);
        if (!insert.run()) return false;
    }
    return true;
}

bool ObjectStore::Impl::write(const ManagedObject& object) {
    const int entity = object.entity_;
    RowStatements& statements = rowStatements[entity];
    auto removeLinks = [&object](SqlStatement& statement) {
        statement.bind(1, object.id_);
        return statement.run();
    };
    // The row's columns in the schema's order: the id, the attributes, the to-one relationships.
    auto bindRow = [&object, this](SqlStatement& statement) {
        statement.bind(1, object.id_);
        int parameter = 2;
        for (int a = 0; a < object.attributeCount_; ++a) statement.bind(parameter++, object.values_[a]);
        for (int relationship : schema.toOneColumns(object.entity_)) {
            if (const ManagedObject* target = object.toOneSlot(relationship)) {
                statement.bind(parameter, target->id_);
            } else {
                statement.bindNull(parameter);
            }
            ++parameter;
        }
    };
    if (object.deleted_) {
        if (object.inserted_) return true;  // never written
        if (!removeLinks(statements.remove)) return false;
        for (int link : schema.ownedLinks(entity)) {
            if (!removeLinks(linkStatements[link].removeByOwner)) return false;
        }
        for (int link : schema.targetLinks(entity)) {
            if (!removeLinks(linkStatements[link].removeByDestination)) return false;
        }
        return true;
    }
    if (object.inserted_) {
        bindRow(statements.insert);
        if (!statements.insert.run()) return false;
        for (int link : schema.ownedLinks(entity)) {
            if (!insertLinks(object, link)) return false;
        }
        return true;
    }
    if (object.updated_ && statements.update) {
        bindRow(statements.update);
        if (!statements.update.run()) return false;
    }
    if (object.linksChanged_) {
        for (int link : schema.ownedLinks(entity)) {
            if (!removeLinks(linkStatements[link].removeByOwner)) return false;
            if (!insertLinks(object, link)) return false;
        }
    }
    return true;
}

void ObjectStore::Impl::dropEmptyLinkIndexes() {
    // An empty link table, as at the first sync, takes its rows far faster without its indexes,
    // and SQLite makes an index over all the rows at once faster than it keeps one row by row. A
    // rollback brings the indexes back as they were.
    for (int link = 0; link < int(schema.links().size()); ++link) {
        if (db.queryInt(schema.linkRowidBoundSql(link, true))) continue;  // it has rows
        for (const bool byOwner : {true, false}) {
            if (db.exec(schema.linkIndexDropSql(link, byOwner))) droppedIndexes.emplace_back(link, byOwner);
        }
    }
}

bool ObjectStore::Impl::remakeLinkIndexes() {
    const bool made = std::all_of(droppedIndexes.begin(), droppedIndexes.end(), [this](const auto& index) {
        return db.exec(schema.linkIndexSql(index.first, index.second));
    });
    droppedIndexes.clear();
    return made;
}

bool ObjectStore::hasChanges() const { return !impl_->changed.empty(); }

void ObjectStore::writeAhead() {
    Impl& d = *impl_;
    if (!d.db || d.changed.size() < d.aheadFrom + RowWriter::kBatchRows) return;
    if (!d.ahead) {
        // A busy file is not asked again before the save, which tries on its own.
        if (!d.db.exec(u"BEGIN IMMEDIATE"_s)) return void(d.aheadFrom = kNoAhead);
        d.dropEmptyLinkIndexes();
        std::vector<SqlStatement*> inserts, linkInserts;
        for (Impl::RowStatements& statements : d.rowStatements) inserts.push_back(&statements.insert);
        for (Impl::LinkStatements& statements : d.linkStatements) linkInserts.push_back(&statements.insert);
        d.ahead = std::make_unique<RowWriter>(d.schema, std::move(inserts), std::move(linkInserts));
    }
    for (; d.aheadFrom < d.changed.size(); ++d.aheadFrom) {
        ManagedObject* object = d.changed[d.aheadFrom];
        if (!object->inserted_ || object->deleted_) continue;
        d.ahead->add(*object);
        // Its row is there for the rest of the transaction: a later change is written as a stored one's.
        object->inserted_ = object->updated_ = object->linksChanged_ = false;
        d.writtenAhead.push_back(object);
    }
    d.ahead->handOver();
}

bool ObjectStore::saveAndWait() {
    Impl& d = *impl_;
    if (d.changed.empty()) return true;
    if (!d.db) return false;
    auto writeAll = [&d] {
        return std::all_of(d.changed.begin(), d.changed.end(),
                           [&d](const ManagedObject* object) { return d.write(*object); });
    };
    bool written = false;
    const bool large = bool(d.ahead);  // rows were written ahead
    if (!large) {
        written = d.db.transaction(writeAll);
    } else {
        // The rows written ahead are in a transaction already, which ends here. The indexes are
        // back before the rest is written, which may look rows up by them.
        written = std::exchange(d.ahead, {})->finish() && d.remakeLinkIndexes() && writeAll() && d.db.exec(u"COMMIT"_s);
        if (!written) {
            d.db.exec(u"ROLLBACK"_s);
            // The dropped indexes are back, and the rows written ahead are not there after all.
            d.droppedIndexes.clear();
            for (ManagedObject* object : d.writtenAhead) object->inserted_ = true;
        }
    }
    d.writtenAhead.clear();
    d.aheadFrom = 0;
    if (!written) return false;
    for (ManagedObject* object : d.changed) {
        object->inserted_ = false;
        object->updated_ = false;
        object->linksChanged_ = false;
        object->pending_ = false;
    }
    d.changed.clear();
    for (StoreTable& table : d.tables) table.compact();
    d.deleted.clear();
    // The pages a large save wrote stay in SQLite's cache; they are in the file now, and the next
    // save reads what it needs through the mapping.
    sqlite3_db_release_memory(d.db.handle());
    // Nor need the log of a large save stay as large beside the file: an open after the program
    // was killed would read all of it again.
    if (large) d.db.emptyWriteAheadLog();
    return true;
}

void ObjectStore::saveAsync(std::function<void(bool ok)> done) {
    const bool ok = saveAndWait();
    if (done) QTimer::singleShot(0, [done = std::move(done), ok] { done(ok); });
}

}  // namespace corvat
