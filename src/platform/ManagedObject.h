#pragma once

#include "platform/EntityModel.h"
#include "platform/ObjectSet.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace corvat {

class ObjectStore;
class StoreSchema;

// One object of the store's graph. Entity classes derive from it and give typed accessors over
// the attribute and relationship slots (indexes into their EntityDescription).
// Setting a relationship always sets its inverse too.
class ManagedObject : public std::enable_shared_from_this<ManagedObject> {
public:
    ManagedObject() = default;
    virtual ~ManagedObject();
    ManagedObject(const ManagedObject&) = delete;
    ManagedObject& operator=(const ManagedObject&) = delete;

    ObjectStore* store() const { return store_; }
    int entityIndex() const { return entity_; }
    const EntityDescription& entity() const;
    qint64 objectId() const { return id_; }  // the row id; assigned at insertion
    bool isDeleted() const { return deleted_; }
    bool isInserted() const { return inserted_; }  // not yet written to the file
    bool hasChanges() const { return inserted_ || updated_ || linksChanged_ || deleted_; }

    const AttributeValue& value(int attribute) const { return values_[attribute]; }
    void setValue(int attribute, AttributeValue value);

    std::optional<QString> text(int attribute) const;
    // The text without a copy, or nullptr when it has none or holds it as a HexDigest (see
    // hasText); valid until the attribute changes.
    const QString* textPointer(int attribute) const { return std::get_if<QString>(&values_[attribute]); }
    bool hasText(int attribute) const {
        return std::holds_alternative<QString>(values_[attribute]) ||
               std::holds_alternative<HexDigest>(values_[attribute]);
    }
    // Where an attribute's value lives, for a caller that walks many objects and fetches ahead.
    const void* valueAddress(int attribute) const { return &values_[attribute]; }
    void setText(int attribute, std::optional<QString> value);
    std::optional<double> number(int attribute) const;
    void setNumber(int attribute, std::optional<double> value);
    std::optional<bool> flag(int attribute) const;
    void setFlag(int attribute, std::optional<bool> value);

    ManagedObject* toOne(int relationship) const {  // nullptr for a to-many relationship
        const std::uint8_t slot = slotNumbers()[relationship];
        return slot & kToManySlot ? nullptr : toOneSlots()[slot];
    }
    void setToOne(int relationship, ManagedObject* object);  // nullptr clears
    const ObjectSet& toMany(int relationship) const {        // empty for a to-one relationship
        const std::uint8_t slot = slotNumbers()[relationship];
        return slot & kToManySlot ? toManySlots()[slot & (kToManySlot - 1)] : noObjects();
    }
    void addToMany(int relationship, ManagedObject* object);
    void removeToMany(int relationship, ManagedObject* object);
    void clearToMany(int relationship);

protected:
    // UTF-8 text as QString::fromUtf8 reads it, made where the store keeps its texts, so that
    // setting it takes no second copy.
    QString storedTextFromUtf8(const char* bytes, qsizetype size) const;

private:
    friend class ObjectStore;
    friend class StoreLoader;
    // Where the object's slots are kept, worked out once per entity: a relationship's slot is in
    // the to-one or in the to-many array, so that each kind is kept only where it is used.
    struct SlotLayout {
        std::uint16_t attributes = 0;
        std::uint8_t toOnes = 0, toManys = 0;
        std::vector<std::uint8_t> relationships;  // per relationship: its slot, kToManySlot set for a to-many one
        static SlotLayout of(const StoreSchema& schema, int entity);
    };
    static constexpr std::uint8_t kToManySlot = 0x80;
    // Gives the object its slots, empty, in one block: the values, then the to-many sets, then the
    // to-one pointers, then the relationships' slot numbers.
    void allocateSlots(const SlotLayout& layout);
    void releaseSlots();
    ObjectSet* toManySlots() const {
        return reinterpret_cast<ObjectSet*>(reinterpret_cast<char*>(values_) +
                                            attributeCount_ * sizeof(AttributeValue));
    }
    ManagedObject** toOneSlots() const {
        return reinterpret_cast<ManagedObject**>(reinterpret_cast<char*>(toManySlots()) +
                                                 toManyCount_ * sizeof(ObjectSet));
    }
    std::uint8_t* slotNumbers() const { return reinterpret_cast<std::uint8_t*>(toOneSlots() + toOneCount_); }
    static const ObjectSet& noObjects();
    ManagedObject*& toOneSlot(int relationship) const { return toOneSlots()[slotNumbers()[relationship]]; }
    ObjectSet& toManySlot(int relationship) const {
        return toManySlots()[slotNumbers()[relationship] & (kToManySlot - 1)];
    }

    void markUpdated();
    void markLinksChanged();
    // Sets a to-one slot and moves this object between the inverse to-many sets.
    void assignToOne(int relationship, ManagedObject* object);

    ObjectStore* store_ = nullptr;
    qint64 id_ = 0;
    std::uint64_t journalMark_ = 0;     // one past the place of its last entry in the store's change journal
    AttributeValue* values_ = nullptr;  // the start of the slot block, one value per attribute
    int entity_ = -1;
    std::uint16_t attributeCount_ = 0;
    std::uint8_t toOneCount_ = 0;
    std::uint8_t toManyCount_ = 0;
    bool inserted_ = false;
    bool updated_ = false;
    bool linksChanged_ = false;  // owner side of a link table changed
    bool deleted_ = false;
    bool pending_ = false;  // already in the store's list of changed objects
};

// A handle on an object that may be deleted meanwhile (by a merge, a removal, a logout):
// get() gives nothing once the object is deleted, instead of a dangling object.
template <class T>
class ObjectHandle {
public:
    ObjectHandle() = default;
    ObjectHandle(const std::shared_ptr<T>& object) : object_(object) {}  // NOLINT: implicit on purpose
    explicit ObjectHandle(T* object)
        : object_(object ? std::static_pointer_cast<T>(object->shared_from_this()) : std::shared_ptr<T>()) {}

    std::shared_ptr<T> get() const {
        auto object = object_.lock();
        if (!object || object->isDeleted()) return {};
        return object;
    }
    bool isAlive() const { return get() != nullptr; }
    bool operator==(const ObjectHandle& other) const {
        return !object_.owner_before(other.object_) && !other.object_.owner_before(object_);
    }

private:
    std::weak_ptr<T> object_;
};

}  // namespace corvat
