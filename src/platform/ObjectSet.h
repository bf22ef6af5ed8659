#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace corvat {

class ManagedObject;

// An unordered set of objects: a vector for iteration, with a position index once it grows,
// so that adding, finding and removing stay O(1) for tags carried by thousands of bookmarks.
class ObjectSet {
public:
    using const_iterator = std::vector<ManagedObject*>::const_iterator;

    bool insert(ManagedObject* object);  // false when already present
    bool erase(ManagedObject* object);   // false when absent
    bool contains(ManagedObject* object) const;
    void clear();

    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }
    const std::vector<ManagedObject*>& items() const { return items_; }

private:
    friend class StoreLoader;
    friend class ManagedObject;
    static constexpr std::size_t kIndexThreshold = 16;
    std::size_t find(ManagedObject* object) const;
    void buildIndex() const;
    // Adds an object known not to be in the set yet (loading, the inverse side of a link), leaving
    // the index to the first lookup.
    void appendNew(ManagedObject* object);
    std::vector<ManagedObject*> items_;
    // Used once size > threshold; held by pointer, as most sets (a bookmark's few tags) never need it.
    using Positions = std::unordered_map<ManagedObject*, std::uint32_t>;
    mutable std::unique_ptr<Positions> positions_;
};

}  // namespace corvat
