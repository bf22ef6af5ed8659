#pragma once

#include "platform/EntityModel.h"

#include <QString>

#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

namespace corvat {

class ManagedObject;

// The objects of one entity by the value of one text attribute, for the object store's exact
// look-ups. Each value gives its objects lowest id first; objects without value are kept too.
class TextIndex {
public:
    explicit TextIndex(std::size_t expectedValues);

    void add(ManagedObject* object, const AttributeValue& value);
    void remove(ManagedObject* object, const AttributeValue& value);
    ManagedObject* first(const AttributeValue& value) const;  // nullptr when none

private:
    struct IdLess {
        bool operator()(const ManagedObject* a, const ManagedObject* b) const;
    };
    // The objects sharing one value. Most values belong to one object; a value shared by many
    // (say the empty text) moves to a tree so that removing any of them stays cheap.
    class Bucket {
    public:
        bool empty() const { return large_ ? large_->empty() : small_.empty(); }
        ManagedObject* first() const { return large_ ? *large_->begin() : small_.front(); }
        void add(ManagedObject* object);
        void remove(ManagedObject* object);

    private:
        static constexpr std::size_t kSmallLimit = 32;
        std::vector<ManagedObject*> small_;
        std::unique_ptr<std::set<ManagedObject*, IdLess>> large_;
    };
    struct Hash {
        std::size_t operator()(const QString& text) const noexcept;
    };

    std::unordered_map<QString, Bucket, Hash> byText_;
    Bucket absent_;
};

}  // namespace corvat
