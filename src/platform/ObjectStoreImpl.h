#pragma once

// The object store's state, shared by the files that make up the store; not for its users.

#include "platform/ChangeJournal.h"
#include "platform/ObjectStore.h"
#include "platform/RowWriter.h"
#include "platform/SqlConnection.h"
#include "platform/StoreSchema.h"
#include "platform/StoreTable.h"
#include "platform/TextPacker.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace corvat {

constexpr std::size_t kNoAhead = ~std::size_t(0) / 2;  // a place no count of changes reaches

struct ObjectStore::Impl {
    // The prepared statements that write an entity's rows and a link table's.
    struct RowStatements {
        SqlStatement insert, update, remove;
    };
    struct LinkStatements {
        SqlStatement insert, removeByOwner, removeByDestination;
    };

    explicit Impl(EntityModel model) : schema(std::move(model)), journal(schema.entityCount()) {
        resetTables();
        for (int e = 0; e < schema.entityCount(); ++e) layouts.push_back(ManagedObject::SlotLayout::of(schema, e));
    }

    void resetTables() {
        tables.clear();
        tables.resize(std::size_t(schema.entityCount()));
        for (int e = 0; e < schema.entityCount(); ++e)
            tables[e].textIndexes.resize(schema.model().entities[e].attributes.size());
    }
    void noteMutation();  // a new state of the store, unlike any other store's
    bool validEntity(int entity) const { return entity >= 0 && entity < schema.entityCount(); }

    TextIndex& textIndex(int entity, int attribute) {
        StoreTable& table = tables[entity];
        auto& index = table.textIndexes[attribute];
        if (!index) {
            index = std::make_unique<TextIndex>(table.objects.size());
            for (const ObjectPtr& object : table.objects) {
                if (!object->deleted_) index->add(object.get(), object->values_[attribute]);
            }
        }
        return *index;
    }

    static void detach(ManagedObject& object) {
        object.store_ = nullptr;
        std::fill_n(object.toOneSlots(), object.toOneCount_, nullptr);
        std::for_each_n(object.toManySlots(), object.toManyCount_, [](ObjectSet& set) { set.clear(); });
    }

    bool write(const ManagedObject& object);
    bool insertLinks(const ManagedObject& owner, int link);
    // Inside the transaction of rows written ahead: drops the indexes of the link tables that
    // are empty, and makes them again over all their rows.
    void dropEmptyLinkIndexes();
    bool remakeLinkIndexes();

    StoreSchema schema;
    std::vector<ManagedObject::SlotLayout> layouts;  // per entity
    SqlConnection db;
    QString path;
    quint64 mutations = 0;
    std::vector<StoreTable> tables;            // per entity
    std::vector<RowStatements> rowStatements;  // per entity, while open
    std::vector<LinkStatements> linkStatements;
    std::vector<ManagedObject*> changed;  // objects with pending changes, each once
    std::vector<ObjectPtr> deleted;       // kept alive until the save that removes their rows
    ChangeJournal journal;
    TextPacker texts;
    std::unique_ptr<RowWriter> ahead;  // rows written ahead of the save: see writeAhead
    std::size_t aheadFrom = 0;         // how far it saw the changed objects; kNoAhead: not before the save
    std::vector<ManagedObject*> writtenAhead;
    std::vector<std::pair<int, bool>> droppedIndexes;  // link, by owner: until the save makes them again
};

}  // namespace corvat
