#include "platform/ObjectSet.h"

namespace corvat {

namespace {
constexpr std::size_t kAbsent = static_cast<std::size_t>(-1);
}

// The position index is in use exactly when positions_ is set; it then holds every item.
// It is built by the first lookup in a set larger than the threshold (so that sets filled while
// loading, most of which are never searched, do not pay for it) and dropped once the set has
// shrunk to half the threshold, so that a set hovering around it does not rebuild it every time.

void ObjectSet::buildIndex() const {
    positions_ = std::make_unique<Positions>();
    positions_->reserve(items_.size() * 2);
    for (std::size_t i = 0; i < items_.size(); ++i) positions_->emplace(items_[i], static_cast<std::uint32_t>(i));
}

std::size_t ObjectSet::find(ManagedObject* object) const {
    if (!positions_ && items_.size() > kIndexThreshold) buildIndex();
    if (positions_) {
        auto it = positions_->find(object);
        return it == positions_->end() ? kAbsent : it->second;
    }
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i] == object) return i;
    }
    return kAbsent;
}

bool ObjectSet::insert(ManagedObject* object) {
    if (find(object) != kAbsent) return false;
    appendNew(object);
    return true;
}

void ObjectSet::appendNew(ManagedObject* object) {
    if (positions_) positions_->emplace(object, static_cast<std::uint32_t>(items_.size()));
    items_.push_back(object);
}

bool ObjectSet::erase(ManagedObject* object) {
    const std::size_t position = find(object);
    if (position == kAbsent) return false;
    ManagedObject* last = items_.back();
    items_[position] = last;
    items_.pop_back();
    if (positions_) {
        positions_->erase(object);
        if (last != object) (*positions_)[last] = static_cast<std::uint32_t>(position);
        if (items_.size() <= kIndexThreshold / 2) positions_.reset();
    }
    return true;
}

bool ObjectSet::contains(ManagedObject* object) const { return find(object) != kAbsent; }

void ObjectSet::clear() {
    items_.clear();
    positions_.reset();
}

}  // namespace corvat
