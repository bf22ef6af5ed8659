/*
 * Keeps an object's attributes and relationships in one heap block and holds both sides of each
 * relationship in step. The public setters check the store, deletion and types first, then change
 * the slots and tell the store which objects changed or were merely touched. Relationships with a
 * to-one side all go through assignToOne, whichever side the caller started from; many-to-many
 * links are edited in both sets directly, and the change is recorded on the side that owns the
 * links. Slots must be allocated before any of them is read or set.
 */
#include "platform/ManagedObject.h"

#include "platform/ObjectStore.h"
#include "platform/StoreSchema.h"

namespace corvat {

namespace {

// An empty value (monostate) fits no type here; setValue lets it through before asking.
bool fitsType(const AttributeValue& value, AttributeType type) {
    switch (type) {
    case AttributeType::Text: return std::holds_alternative<QString>(value) || std::holds_alternative<HexDigest>(value);
    case AttributeType::Double: return std::holds_alternative<double>(value);
    case AttributeType::Bool: return std::holds_alternative<bool>(value);
    }
    return false;
}

// The block is as aligned as operator new makes it, which suits each of its arrays.
static_assert(alignof(AttributeValue) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__ &&
              alignof(ObjectSet) <= alignof(AttributeValue));
// The arrays lie back to back without padding, so each element size must be a multiple of the next
// array's alignment.
static_assert(sizeof(AttributeValue) % alignof(ObjectSet) == 0 && sizeof(ObjectSet) % alignof(ManagedObject*) == 0);

}  // namespace

ManagedObject::SlotLayout ManagedObject::SlotLayout::of(const StoreSchema& schema, int entity) {
    const std::size_t attributes = schema.model().entities[entity].attributes.size();
    const std::vector<StoreRelation>& relations = schema.relations(entity);
    // A slot number has seven bits beside the to-many flag, so 128 relationships (slots 0 to 127)
    // are the most that fit. Past either limit the numbers would wrap, so the program stops
    // instead.
    if (attributes > UINT16_MAX || relations.size() > kToManySlot)
        qFatal("ObjectStore: the entity %s has too many attributes or relationships",
               qPrintable(schema.model().entities[entity].name));
    SlotLayout layout;
    layout.attributes = std::uint16_t(attributes);
    // To-one and to-many slots are counted separately. Relationships that are to-one, to-many,
    // to-one get 0x00, 0x80 and 0x01: slot 0 of the pointers, slot 0 of the sets, slot 1 of the
    // pointers.
    for (const StoreRelation& relation : relations)
        layout.relationships.push_back(relation.toMany ? std::uint8_t(kToManySlot | layout.toManys++)
                                                       : layout.toOnes++);
    return layout;
}

ManagedObject::~ManagedObject() { releaseSlots(); }

void ManagedObject::allocateSlots(const SlotLayout& layout) {
    releaseSlots();
    const std::size_t bytes = layout.attributes * sizeof(AttributeValue) + layout.toManys * sizeof(ObjectSet) +
                              layout.toOnes * sizeof(ManagedObject*) + layout.relationships.size();
    if (bytes == 0) return;
    auto* block = static_cast<char*>(::operator new(bytes));
    values_ = reinterpret_cast<AttributeValue*>(block);
    // The counts must be set before the arrays are built, because toManySlots(), toOneSlots() and
    // slotNumbers() compute their addresses from them.
    attributeCount_ = layout.attributes;
    toManyCount_ = layout.toManys;
    toOneCount_ = layout.toOnes;
    std::uninitialized_value_construct_n(values_, attributeCount_);
    std::uninitialized_value_construct_n(toManySlots(), toManyCount_);
    std::uninitialized_value_construct_n(toOneSlots(), toOneCount_);
    std::uninitialized_copy(layout.relationships.begin(), layout.relationships.end(), slotNumbers());
}

void ManagedObject::releaseSlots() {
    if (!values_) return;
    // Only values and sets need destroying; pointers and slot numbers are trivial. The counts are
    // reset last since they locate the sets, and the null values_ makes a second call do nothing.
    std::destroy_n(values_, attributeCount_);
    std::destroy_n(toManySlots(), toManyCount_);
    ::operator delete(values_);
    values_ = nullptr;
    attributeCount_ = 0;
    toManyCount_ = toOneCount_ = 0;
}

const ObjectSet& ManagedObject::noObjects() {
    static const ObjectSet none;
    return none;
}

const EntityDescription& ManagedObject::entity() const {
    Q_ASSERT(store_);
    return store_->model().entities[entity_];
}

void ManagedObject::setValue(int attribute, AttributeValue value) {
    if (!store_ || deleted_) return;
    const AttributeType type = entity().attributes[attribute].type;
    // An empty value is accepted for every type and clears the attribute.
    if (!std::holds_alternative<std::monostate>(value) && !fitsType(value, type)) {
        Q_ASSERT_X(false, "ManagedObject::setValue", "value of the wrong type");
        return;
    }
    const bool compactHex = entity().attributes[attribute].compactHex;
    // The value is brought to the attribute's own form before it is compared: text that parses as
    // a digest becomes one where compactHex is set, and a digest becomes text elsewhere. Otherwise
    // equal contents in two forms would count as a change. Text that does not parse stays a
    // QString.
    if (compactHex) {
        if (const auto* text = std::get_if<QString>(&value)) {
            if (const auto digest = HexDigest::fromText(*text)) value = *digest;
        }
    } else if (const auto* digest = std::get_if<HexDigest>(&value)) {
        value = digest->toString();
    }
    AttributeValue& slot = values_[attribute];
    // Setting an equal value leaves the object unmarked, and its text is not packed.
    if (slot == value) return;
    if (type == AttributeType::Text) {
        if (auto* text = std::get_if<QString>(&value)) *text = store_->packText(std::move(*text));
        // The store is told once the slot holds the new value, so the old one is passed along
        // separately.
        AttributeValue before = std::exchange(slot, std::move(value));
        store_->noteTextChanged(this, attribute, before);
    } else {
        slot = std::move(value);
    }
    markUpdated();
}

QString ManagedObject::storedTextFromUtf8(const char* bytes, qsizetype size) const {
    return store_ ? store_->packUtf8(bytes, size) : QString::fromUtf8(bytes, size);
}

std::optional<QString> ManagedObject::text(int attribute) const {
    if (const auto* text = std::get_if<QString>(&values_[attribute])) return *text;
    if (const auto* digest = std::get_if<HexDigest>(&values_[attribute])) return digest->toString();
    return std::nullopt;
}

void ManagedObject::setText(int attribute, std::optional<QString> value) {
    setValue(attribute, value ? AttributeValue(std::move(*value)) : AttributeValue());
}

std::optional<double> ManagedObject::number(int attribute) const {
    if (const auto* number = std::get_if<double>(&values_[attribute])) return *number;
    return std::nullopt;
}

void ManagedObject::setNumber(int attribute, std::optional<double> value) {
    setValue(attribute, value ? AttributeValue(*value) : AttributeValue());
}

std::optional<bool> ManagedObject::flag(int attribute) const {
    if (const auto* flag = std::get_if<bool>(&values_[attribute])) return *flag;
    return std::nullopt;
}

void ManagedObject::setFlag(int attribute, std::optional<bool> value) {
    setValue(attribute, value ? AttributeValue(*value) : AttributeValue());
}

void ManagedObject::setToOne(int relationship, ManagedObject* object) {
    if (!store_ || deleted_) return;
    // Objects that are deleted or belong to another store are ignored, and the present link stays;
    // nullptr passes and clears it.
    if (object && (object->deleted_ || object->store_ != store_)) return;
    const auto& relation = store_->relation(entity_, relationship);
    Q_ASSERT(!relation.toMany);
    if (object && object->entity_ != relation.destination) {
        Q_ASSERT_X(false, "ManagedObject::setToOne", "object of the wrong entity");
        return;
    }
    assignToOne(relationship, object);
}

// Makes no checks of its own: callers have already verified the store, the deletion state and the
// entity.
void ManagedObject::assignToOne(int relationship, ManagedObject* object) {
    ManagedObject* old = toOneSlot(relationship);
    if (old == object) return;
    const int inverse = store_->relation(entity_, relationship).inverse;
    // Moving an object from owner A to owner B takes it out of A's set, redirects the slot, then
    // appends it to B's. A and B are only noted as touched; the changed value is this object's, so
    // it alone is marked updated.
    if (old) {
        old->toManySlot(inverse).erase(this);
        store_->noteTouched(old);
    }
    toOneSlot(relationship) = object;
    if (object) {
        // Its set holds exactly the objects whose slot names it, so this one is not in it yet:
        // appended without a lookup, which would build the index of a large set (a user's posts).
        object->toManySlot(inverse).appendNew(this);
        store_->noteTouched(object);
    }
    markUpdated();
}

void ManagedObject::addToMany(int relationship, ManagedObject* object) {
    if (!store_ || deleted_ || !object || object->deleted_ || object->store_ != store_) return;
    const auto& relation = store_->relation(entity_, relationship);
    Q_ASSERT(relation.toMany);
    if (object->entity_ != relation.destination) {
        Q_ASSERT_X(false, "ManagedObject::addToMany", "object of the wrong entity");
        return;
    }
    if (!relation.inverseToMany) {
        // The other object's to-one slot holds the link, so adding it here also takes it away from
        // any previous owner.
        object->assignToOne(relation.inverse, this);
        return;
    }
    // An object already in the set ends the call before anything is marked or touched.
    if (!toManySlot(relationship).insert(object)) return;
    // The two sides mirror each other: new on this side is new on the other, whose set (a tag's
    // posts, thousands) is then not searched and needs no index yet.
    object->toManySlot(relation.inverse).appendNew(this);
    (relation.ownsLinks ? this : object)->markLinksChanged();
    store_->noteTouched(relation.ownsLinks ? object : this);
}

void ManagedObject::removeToMany(int relationship, ManagedObject* object) {
    if (!store_ || deleted_ || !object) return;
    const auto& relation = store_->relation(entity_, relationship);
    Q_ASSERT(relation.toMany);
    if (!relation.inverseToMany) {
        // Without the membership test, removing an object that belongs to a different owner would
        // cut that other link.
        if (toManySlot(relationship).contains(object)) object->assignToOne(relation.inverse, nullptr);
        return;
    }
    if (!toManySlot(relationship).erase(object)) return;
    object->toManySlot(relation.inverse).erase(this);
    (relation.ownsLinks ? this : object)->markLinksChanged();
    store_->noteTouched(relation.ownsLinks ? object : this);
}

void ManagedObject::clearToMany(int relationship) {
    if (!store_ || deleted_ || toManySlot(relationship).empty()) return;
    const auto& relation = store_->relation(entity_, relationship);
    Q_ASSERT(relation.toMany);
    // A copy is walked because assignToOne erases each item from this very set.
    const std::vector<ManagedObject*> items = toManySlot(relationship).items();
    if (!relation.inverseToMany) {
        for (ManagedObject* item : items) item->assignToOne(relation.inverse, nullptr);
        return;
    }
    toManySlot(relationship).clear();
    for (ManagedObject* item : items) {
        item->toManySlot(relation.inverse).erase(this);
        // When the other side owns the links, every item has a change to record; otherwise this
        // object records it once, after the loop.
        if (!relation.ownsLinks) item->markLinksChanged();
        else store_->noteTouched(item);
    }
    if (relation.ownsLinks) markLinksChanged();
    else store_->noteTouched(this);
}

void ManagedObject::markUpdated() {
    updated_ = true;
    if (store_) store_->noteChanged(this);
}

void ManagedObject::markLinksChanged() {
    linksChanged_ = true;
    if (store_) store_->noteChanged(this);
}

}  // namespace corvat
