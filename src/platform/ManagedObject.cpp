#include "platform/ManagedObject.h"

#include "platform/ObjectStore.h"
#include "platform/StoreSchema.h"

namespace corvat {

namespace {

bool fitsType(const AttributeValue& value, AttributeType type) {
    switch (type) {
    case AttributeType::Text: return std::holds_alternative<QString>(value) || std::holds_alternative<HexDigest>(value);
    case AttributeType::Double: return std::holds_alternative<double>(value);
    case AttributeType::Bool: return std::holds_alternative<bool>(value);
    }
    return false;
}

}  // namespace

const EntityDescription& ManagedObject::entity() const {
    Q_ASSERT(store_);
    return store_->model().entities[entity_];
}

void ManagedObject::setValue(int attribute, AttributeValue value) {
    if (!store_ || deleted_) return;
    const AttributeType type = entity().attributes[attribute].type;
    if (!std::holds_alternative<std::monostate>(value) && !fitsType(value, type)) {
        Q_ASSERT_X(false, "ManagedObject::setValue", "value of the wrong type");
        return;
    }
    const bool compactHex = entity().attributes[attribute].compactHex;
    if (compactHex) {
        if (const auto* text = std::get_if<QString>(&value)) {
            if (const auto digest = HexDigest::fromText(*text)) value = *digest;
        }
    } else if (const auto* digest = std::get_if<HexDigest>(&value)) {
        value = digest->toString();
    }
    AttributeValue& slot = values_[attribute];
    if (slot == value) return;
    if (type == AttributeType::Text) {
        if (auto* text = std::get_if<QString>(&value)) *text = store_->packText(std::move(*text));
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
    if (object && (object->deleted_ || object->store_ != store_)) return;
    const auto& relation = store_->relation(entity_, relationship);
    Q_ASSERT(!relation.toMany);
    if (object && object->entity_ != relation.destination) {
        Q_ASSERT_X(false, "ManagedObject::setToOne", "object of the wrong entity");
        return;
    }
    assignToOne(relationship, object);
}

void ManagedObject::assignToOne(int relationship, ManagedObject* object) {
    ManagedObject* old = toOne_[relationship];
    if (old == object) return;
    const int inverse = store_->relation(entity_, relationship).inverse;
    if (old) {
        old->toMany_[inverse].erase(this);
        store_->noteTouched(old);
    }
    toOne_[relationship] = object;
    if (object) {
        // Its set holds exactly the objects whose slot names it, so this one is not in it yet:
        // appended without a lookup, which would build the index of a large set (a user's posts).
        object->toMany_[inverse].appendNew(this);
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
        object->assignToOne(relation.inverse, this);
        return;
    }
    if (!toMany_[relationship].insert(object)) return;
    // The two sides mirror each other: new on this side is new on the other, whose set (a tag's
    // posts, thousands) is then not searched and needs no index yet.
    object->toMany_[relation.inverse].appendNew(this);
    (relation.ownsLinks ? this : object)->markLinksChanged();
    store_->noteTouched(relation.ownsLinks ? object : this);
}

void ManagedObject::removeToMany(int relationship, ManagedObject* object) {
    if (!store_ || deleted_ || !object) return;
    const auto& relation = store_->relation(entity_, relationship);
    Q_ASSERT(relation.toMany);
    if (!relation.inverseToMany) {
        if (toMany_[relationship].contains(object)) object->assignToOne(relation.inverse, nullptr);
        return;
    }
    if (!toMany_[relationship].erase(object)) return;
    object->toMany_[relation.inverse].erase(this);
    (relation.ownsLinks ? this : object)->markLinksChanged();
    store_->noteTouched(relation.ownsLinks ? object : this);
}

void ManagedObject::clearToMany(int relationship) {
    if (!store_ || deleted_ || toMany_[relationship].empty()) return;
    const auto& relation = store_->relation(entity_, relationship);
    Q_ASSERT(relation.toMany);
    const std::vector<ManagedObject*> items = toMany_[relationship].items();
    if (!relation.inverseToMany) {
        for (ManagedObject* item : items) item->assignToOne(relation.inverse, nullptr);
        return;
    }
    toMany_[relationship].clear();
    for (ManagedObject* item : items) {
        item->toMany_[relation.inverse].erase(this);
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
