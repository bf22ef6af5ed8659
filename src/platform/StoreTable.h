#pragma once

#include "platform/ManagedObject.h"
#include "platform/TextIndex.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace corvat {

// The objects of one entity in memory, in ascending ids: the store's identity map of the entity.
struct StoreTable {
    using ObjectPtr = std::shared_ptr<ManagedObject>;

    std::vector<ObjectPtr> objects;  // deleted objects stay until the next compaction
    std::size_t dead = 0;            // how many of them are deleted
    qint64 nextId = 1;
    std::vector<std::unique_ptr<TextIndex>> textIndexes;  // per attribute, built on first use

    // The object with the id, deleted or not; nullptr when there is none. Ids are mostly dense, so
    // the place is tried first.
    ManagedObject* find(qint64 id) const {
        if (objects.empty()) return nullptr;
        const qint64 offset = id - objects.front()->objectId();
        if (offset >= 0 && offset < qint64(objects.size()) && objects[offset]->objectId() == id)
            return objects[offset].get();
        auto it = std::lower_bound(objects.begin(), objects.end(), id,
                                   [](const ObjectPtr& object, qint64 value) { return object->objectId() < value; });
        return it != objects.end() && (*it)->objectId() == id ? it->get() : nullptr;
    }

    // Drops the deleted objects.
    void compact() {
        if (dead == 0) return;
        std::erase_if(objects, [](const ObjectPtr& object) { return object->isDeleted(); });
        dead = 0;
    }
};

}  // namespace corvat
