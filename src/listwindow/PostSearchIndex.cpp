#include "listwindow/PostSearchIndex.h"

#include "listwindow/WordTokenizer.h"
#include "store/Entities.h"
#include "store/StringHelpers.h"

#include <QSet>
#include <QStringView>

#include <algorithm>
#include <array>
#include <limits>
#include <unordered_map>

namespace corvat {

struct PostSearchIndex::PostEntry {
    const ManagedObject* object = nullptr;  // kept from reuse by its handle in handles_
    qint64 id = 0;
    QString title;   // shares the stored text, so a change shows as another buffer
    QByteArray folded;  // case-folded, UTF-8
    bool hasTitle = false;
    bool hasTime = false;
    double time = 0;
    std::vector<const ManagedObject*> tags;  // as the bookmark's tag set enumerates them
    std::array<const void*, 5> prefetch{};  // what the next walk reads: object, values, tag set
};

struct PostSearchIndex::TagEntry {
    const ManagedObject* object = nullptr;
    qint64 id = 0;
    ObjectHandle<Tag> handle;
    QString title;
    QByteArray folded;  // case-folded, UTF-8
    bool hasTitle = false;
    bool fresh = true;
    std::array<const void*, 2> prefetch{};
};

namespace {

constexpr std::uint32_t kNoPosition = std::numeric_limits<std::uint32_t>::max();

template <class T>
ObjectHandle<T> handleOf(const ManagedObject& object) {
    return ObjectHandle<T>(std::static_pointer_cast<T>(const_cast<ManagedObject&>(object).shared_from_this()));
}

// Takes the object's title into the entry; true when it differs from what the entry held.
template <class Entry>
bool readTitle(Entry& entry, const ManagedObject& object, int attribute) {
    const QString* title = object.textPointer(attribute);
    if (!title) {
        if (!entry.hasTitle) return false;
        entry.hasTitle = false;
        entry.title.clear();
        entry.folded.clear();
        return true;
    }
    if (entry.hasTitle && title->constData() == entry.title.constData() && title->size() == entry.title.size()) {
        return false;
    }
    entry.hasTitle = true;
    entry.title = *title;
    entry.folded = title->toCaseFolded().toUtf8();
    return true;
}

// Walks the objects of one entity in store order (ascending ids) against the entries of the last
// walk, keeping the entries of objects still there and making entries for new ones. The objects
// lie all over the heap, so the walk asks ahead for the memory the coming entries read, at the
// addresses they recorded last time (a stale address only costs a wasted prefetch).
template <class Entry, class Update>
bool merge(const ObjectStore& store, int entity, std::vector<Entry>& entries, Update update) {
    constexpr std::size_t kAhead = 12;
    std::vector<Entry> next;
    next.reserve(store.count(entity));
    std::size_t cursor = 0;
    bool changed = false;
    store.fetchAllMatching(entity, [&](const ManagedObject& object) {
        if (cursor + kAhead < entries.size()) {
            for (const void* address : entries[cursor + kAhead].prefetch) __builtin_prefetch(address);
        }
        const qint64 id = object.objectId();
        while (cursor < entries.size() && entries[cursor].id < id) {
            ++cursor;
            changed = true;
        }
        if (cursor < entries.size() && entries[cursor].id == id && entries[cursor].object == &object) {
            next.push_back(std::move(entries[cursor++]));
        } else {
            next.emplace_back();
            next.back().object = &object;
            next.back().id = id;
            changed = true;
        }
        if (update(next.back(), object)) changed = true;
        return false;
    });
    if (cursor < entries.size()) changed = true;
    entries = std::move(next);
    return changed;
}

}  // namespace

void PostSearchIndex::Found::add(qint64 id) {
    if (id < 0) return;
    const std::size_t word = std::size_t(id) / 64;
    if (word >= bits_.size()) bits_.resize(word + 1, 0);
    const std::uint64_t bit = std::uint64_t(1) << (id % 64);
    if (!(bits_[word] & bit)) {
        bits_[word] |= bit;
        ++count_;
    }
}

PostSearchIndex::PostSearchIndex(ObjectStore& store) : store_(store) {}

PostSearchIndex::~PostSearchIndex() = default;

void PostSearchIndex::refreshIfChanged() {
    if (!handles_ || store_.hasChanges() || store_.count(kPostEntity) != posts_.size() ||
        store_.count(kTagEntity) != tags_.size()) {
        refresh();
    }
}

void PostSearchIndex::refresh() {
    refreshPosts();
    refreshTags();
    if (orderStale_) rebuildOrder();
    if (tagPostsStale_) {
        rebuildTagPosts();
        displayUntagged_.resize(order_.size());
        for (std::size_t position = 0; position < order_.size(); ++position) {
            displayUntagged_[position] = posts_[order_[position]].tags.empty();
        }
    }
    if (titlesStale_) {
        titles_.clear();
        for (std::uint32_t index : order_) titles_.append(posts_[index].folded);
        titlesStale_ = false;
    }
    if (tagTitlesStale_) {
        tagTitles_.clear();
        for (const TagEntry& tag : tags_) tagTitles_.append(tag.hasTitle ? tag.folded : QByteArray());
        tagTitlesStale_ = false;
    }
}

void PostSearchIndex::refreshPosts() {
    bool titlesChanged = false;
    bool tagsChanged = false;
    const bool changed = merge(store_, kPostEntity, posts_, [&](PostEntry& entry, const ManagedObject& object) {
        bool entryChanged = false;
        const ObjectSet& tagSet = object.toMany(Post::kTags);
        entry.prefetch = {&object, object.valueAddress(Post::kTitle), object.valueAddress(Post::kCreatedTime), &tagSet,
                          tagSet.items().data()};
        if (readTitle(entry, object, Post::kTitle)) titlesChanged = true;
        const AttributeValue& value = object.value(Post::kCreatedTime);
        bool hasTime = true;
        double time = 0;
        if (const auto* number = std::get_if<double>(&value)) {
            time = *number;
        } else if (const auto* flag = std::get_if<bool>(&value)) {
            time = *flag ? 1.0 : 0.0;
        } else {
            hasTime = false;
        }
        if (hasTime != entry.hasTime || time != entry.time) {
            entry.hasTime = hasTime;
            entry.time = time;
            entryChanged = true;
        }
        const std::vector<ManagedObject*>& tags = tagSet.items();
        if (!std::equal(tags.begin(), tags.end(), entry.tags.begin(), entry.tags.end())) {
            entry.tags.assign(tags.begin(), tags.end());
            tagsChanged = true;
        }
        return entryChanged;
    });
    if (changed) {
        orderStale_ = true;
        auto handles = std::make_shared<PostRows::HandleTable>();
        handles->reserve(posts_.size());
        for (const PostEntry& entry : posts_) handles->push_back(handleOf<Post>(*entry.object));
        handles_ = std::move(handles);
    }
    if (titlesChanged) titlesStale_ = true;
    if (changed || tagsChanged) tagPostsStale_ = true;
}

void PostSearchIndex::refreshTags() {
    bool titlesChanged = false;
    const bool changed = merge(store_, kTagEntity, tags_, [&](TagEntry& entry, const ManagedObject& object) {
        if (entry.fresh) {
            entry.handle = handleOf<Tag>(object);
            entry.fresh = false;
        }
        entry.prefetch = {&object, object.valueAddress(Tag::kTitle)};
        if (readTitle(entry, object, Tag::kTitle)) titlesChanged = true;
        return false;
    });
    if (changed || titlesChanged) tagTitlesStale_ = true;
    if (changed) tagPostsStale_ = true;
}

void PostSearchIndex::rebuildTagPosts() {
    std::unordered_map<const ManagedObject*, std::uint32_t> placeOfTag;
    placeOfTag.reserve(tags_.size());
    for (std::uint32_t place = 0; place < tags_.size(); ++place) placeOfTag.emplace(tags_[place].object, place);
    tagPosts_.assign(tags_.size(), {});
    for (std::uint32_t place = 0; place < posts_.size(); ++place) {
        for (const ManagedObject* tag : posts_[place].tags) {
            const auto found = placeOfTag.find(tag);
            if (found != placeOfTag.end()) tagPosts_[found->second].push_back(posts_[place].id);
        }
    }
    tagPostsStale_ = false;
}

void PostSearchIndex::rebuildOrder() {
    order_.resize(posts_.size());
    for (std::uint32_t i = 0; i < order_.size(); ++i) order_[i] = i;
    // The entries are in ascending ids, so ties keep the store's order as a sorted fetch does.
    std::sort(order_.begin(), order_.end(), [this](std::uint32_t x, std::uint32_t y) {
        const PostEntry& a = posts_[x];
        const PostEntry& b = posts_[y];
        if (a.hasTime != b.hasTime) return a.hasTime;
        if (a.hasTime && a.time != b.time) return a.time > b.time;
        return x < y;
    });
    const qint64 maxId = posts_.empty() ? -1 : posts_.back().id;
    positionById_.assign(std::size_t(maxId + 1), kNoPosition);
    for (std::uint32_t position = 0; position < order_.size(); ++position) {
        positionById_[std::size_t(posts_[order_[position]].id)] = position;
    }
    displayIds_.resize(order_.size());
    for (std::size_t position = 0; position < order_.size(); ++position) displayIds_[position] = posts_[order_[position]].id;
    orderStale_ = false;
    titlesStale_ = true;
    tagPostsStale_ = true;
}

std::shared_ptr<const PostSearchIndex::Found> PostSearchIndex::search(const QString& keyword) {
    refreshIfChanged();
    auto found = std::make_shared<Found>();
    if (!posts_.empty()) found->bits_.assign(std::size_t(posts_.back().id) / 64 + 1, 0);
    if (keyword.isEmpty()) {
        for (const PostEntry& entry : posts_) found->add(entry.id);
        return found;
    }
    for (const QString& token : WordTokenizer::arrayWithWordTokenize(keyword)) {
        if (StringHelpers::trim(token).isEmpty()) continue;
        const QString folded = token.toCaseFolded();
        tagTitles_.forEachContaining(folded, [&](std::size_t tag) {
            for (qint64 id : tagPosts_[tag]) found->add(id);
        });
        titles_.forEachContaining(folded, [&](std::size_t position) { found->add(displayIds_[position]); });
    }
    return found;
}

std::vector<const ManagedObject*> PostSearchIndex::filterTags(const QStringList& filterKeys) const {
    std::vector<const ManagedObject*> chosen;
    if (filterKeys.isEmpty()) return chosen;
    const QSet<QString> titles(filterKeys.begin(), filterKeys.end());
    for (const TagEntry& tag : tags_) {
        if (tag.hasTitle && titles.contains(tag.title)) chosen.push_back(tag.object);
    }
    return chosen;
}

PostRows PostSearchIndex::rows(BaseRequest base, const QStringList& filterKeys, const Found* found) {
    refreshIfChanged();
    const auto passes = [&](std::size_t position) {
        if (base == BaseRequest::PostsWithoutTags && !displayUntagged_[position]) return false;
        return !found || found->contains(displayIds_[position]);
    };
    std::vector<std::uint32_t> result;
    const std::vector<const ManagedObject*> tags = filterTags(filterKeys);
    if (tags.empty()) {
        result.reserve(order_.size());
        for (std::size_t position = 0; position < order_.size(); ++position) {
            if (passes(position)) result.push_back(order_[position]);
        }
        return PostRows(handles_, std::move(result));
    }
    // Only the bookmarks of the rarest chosen tag can carry them all.
    const ManagedObject* rarest = *std::min_element(tags.begin(), tags.end(), [](const ManagedObject* a, const ManagedObject* b) {
        return a->toMany(Tag::kPosts).size() < b->toMany(Tag::kPosts).size();
    });
    std::vector<std::uint32_t> positions;
    for (ManagedObject* post : rarest->toMany(Tag::kPosts)) {
        if (post->isDeleted()) continue;
        const ObjectSet& carried = post->toMany(Post::kTags);
        const bool carriesAll = std::all_of(tags.begin(), tags.end(), [&](const ManagedObject* tag) {
            return carried.contains(const_cast<ManagedObject*>(tag));
        });
        const qint64 id = post->objectId();
        if (!carriesAll || id < 0 || std::size_t(id) >= positionById_.size()) continue;
        if (positionById_[std::size_t(id)] != kNoPosition) positions.push_back(positionById_[std::size_t(id)]);
    }
    std::sort(positions.begin(), positions.end());
    for (std::uint32_t position : positions) {
        if (passes(position)) result.push_back(order_[position]);
    }
    return PostRows(handles_, std::move(result));
}

}  // namespace corvat
