/*
 * Keeps a bucket of objects in id order for each text, and one more for values that give no text.
 * Adding, removing and looking up all derive the key through textOf(), so a digest and a string
 * with the same spelling share a bucket. The buckets hold plain pointers and read ids through
 * them. An object must therefore outlive its entry and be removed with the value it was added
 * under.
 */
#include "platform/TextIndex.h"

#include "platform/ManagedObject.h"

#include <QHashFunctions>

#include <algorithm>

namespace corvat {

namespace {

// The text a value gives, for a value held as a HexDigest.
const QString* textOf(const AttributeValue& value, QString& spelled) {
    // The result points into the value or into the caller's buffer, so both must outlive its use.
    if (const auto* text = std::get_if<QString>(&value)) return text;
    if (const auto* digest = std::get_if<HexDigest>(&value)) {
        spelled = digest->toString();
        return &spelled;
    }
    return nullptr;
}

}  // namespace

bool TextIndex::IdLess::operator()(const ManagedObject* a, const ManagedObject* b) const {
    return a->objectId() < b->objectId();
}

std::size_t TextIndex::Hash::operator()(const QString& text) const noexcept { return qHash(text); }

void TextIndex::Bucket::add(ManagedObject* object) {
    if (large_) {
        large_->insert(object);
        return;
    }
    // Ascending ids are appended without a search. With 3 and 7 present, 9 goes to the end, while
    // 5 is placed before 7.
    if (small_.empty() || small_.back()->objectId() < object->objectId()) {
        small_.push_back(object);
    } else {
        small_.insert(std::lower_bound(small_.begin(), small_.end(), object, IdLess()), object);
    }
    // The 33rd object moves the whole bucket to the tree, where it stays even if it shrinks again.
    if (small_.size() > kSmallLimit) {
        large_ = std::make_unique<std::set<ManagedObject*, IdLess>>(small_.begin(), small_.end());
        small_ = {};
    }
}

void TextIndex::Bucket::remove(ManagedObject* object) {
    if (large_) {
        large_->erase(object);
        return;
    }
    auto it = std::lower_bound(small_.begin(), small_.end(), object, IdLess());
    // The search goes by id and may stop at another object, so the pointer is compared too;
    // removing an absent object does nothing.
    if (it != small_.end() && *it == object) small_.erase(it);
}

TextIndex::TextIndex(std::size_t expectedValues) { byText_.reserve(expectedValues); }

void TextIndex::add(ManagedObject* object, const AttributeValue& value) {
    QString spelled;
    if (const QString* text = textOf(value, spelled)) {
        byText_[*text].add(object);
    } else {
        absent_.add(object);
    }
}

void TextIndex::remove(ManagedObject* object, const AttributeValue& value) {
    QString spelled;
    if (const QString* text = textOf(value, spelled)) {
        auto it = byText_.find(*text);
        if (it == byText_.end()) return;
        it->second.remove(object);
        // first() takes the front of any bucket it finds without checking, so an emptied one must
        // not stay in the map.
        if (it->second.empty()) byText_.erase(it);
    } else {
        absent_.remove(object);
    }
}

ManagedObject* TextIndex::first(const AttributeValue& value) const {
    QString spelled;
    if (const QString* text = textOf(value, spelled)) {
        auto it = byText_.find(*text);
        return it == byText_.end() ? nullptr : it->second.first();
    }
    // Only an unset value asks for the objects without text; any other value that gives no text
    // matches nothing.
    if (!std::holds_alternative<std::monostate>(value)) return nullptr;
    return absent_.empty() ? nullptr : absent_.first();
}

}  // namespace corvat
